// Playback through the wave output device itself. Skipped without a device, unless
// ZFX_EXPECT_AUDIO is set: tests/window/device_playback.sh gives Wine a null ALSA device (it
// takes the sound and throws it away) and runs these tests there.
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_doc.h"
#include "window/player.h"

namespace {

constexpr UINT kEnded = WM_APP + 11;

class PlayerDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!zm::AudioDeviceAvailable(44100, &why)) {
            if (std::getenv("ZFX_EXPECT_AUDIO")) FAIL() << "expected an audio device: " << why;
            GTEST_SKIP() << why;
        }
        window =
            CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        player.SetNotify(window, kEnded);
    }
    void TearDown() override {
        player.Stop();
        if (window) DestroyWindow(window);
    }
    // The end notices posted so far, in order: how each playback ended, and which it was.
    std::vector<std::pair<WPARAM, LPARAM>> Notices() {
        std::vector<std::pair<WPARAM, LPARAM>> got;
        MSG msg;
        while (PeekMessageA(&msg, window, kEnded, kEnded, PM_REMOVE))
            got.emplace_back(msg.wParam, msg.lParam);
        return got;
    }
    using Notice = std::pair<WPARAM, LPARAM>;
    // Samples the position until the player stops or `enough` says so (bounded).
    std::vector<int32_t> Watch(const std::function<bool(const std::vector<int32_t>&)>& enough) {
        std::vector<int32_t> seen;
        for (int i = 0; i < 3000 && player.playing(); ++i) {
            const int32_t at = player.Position();
            if (at >= 0) seen.push_back(at);
            if (enough(seen)) break;
            Sleep(5);
        }
        return seen;
    }

    HWND window = nullptr;
    zm::Player player;
};

int16_t Saw(int32_t frame, int channel) {
    return static_cast<int16_t>((frame * (channel ? 90 : 60)) % 30000 - 15000);
}

TEST_F(PlayerDevice, ARangeOncePlaysToItsEnd) {
    TestDoc doc(2, 44100, Saw);
    std::string error;
    // A fifth of a second from frame 10000, the right channel alone.
    ASSERT_EQ(player.Play(doc, zm::PlayRange{10000, 8820, 1, false}, &error),
              zm::PlayStart::Started)
        << error;
    const std::vector<int32_t> seen = Watch([](const std::vector<int32_t>&) { return false; });
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.Position(), -1);
    EXPECT_EQ(player.LastError(), "");
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 10000);
        EXPECT_LT(seen[i], 18820);
        if (i > 0) {
            EXPECT_GE(seen[i], seen[i - 1]) << "the position went back";
        }
    }
    EXPECT_GT(seen.back(), seen.front()) << "the position never moved";
    EXPECT_EQ(Notices(), (std::vector<Notice>{{1, player.playId()}}));
}

TEST_F(PlayerDevice, ALoopGoesRoundUntilStopped) {
    TestDoc doc(1, 20000, Saw);
    std::string error;
    // 50 ms looped: the position comes back to the start again and again.
    ASSERT_EQ(player.Play(doc, zm::PlayRange{1000, 2205, 2, true}, &error), zm::PlayStart::Started)
        << error;
    int wraps = 0;
    const std::vector<int32_t> seen = Watch([&](const std::vector<int32_t>& s) {
        if (s.size() >= 2 && s.back() < s[s.size() - 2]) ++wraps;
        return wraps >= 3;
    });
    EXPECT_GE(wraps, 3);
    EXPECT_TRUE(player.playing()) << "a loop ended on its own";
    for (int32_t at : seen) {
        EXPECT_GE(at, 1000);
        EXPECT_LT(at, 3205);
    }
    player.Stop();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.Position(), -1);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{2, player.playId()}}));
}

TEST_F(PlayerDevice, PlayingAgainReplacesWhatPlayed) {
    TestDoc doc(2, 44100, Saw);
    std::string error;
    ASSERT_EQ(player.Play(doc, zm::PlayRange{0, 44100, 2, true}, &error), zm::PlayStart::Started);
    const LPARAM first = player.playId();
    ASSERT_EQ(player.Play(doc, zm::PlayRange{30000, 4410, 0, false}, &error),
              zm::PlayStart::Started);
    const LPARAM second = player.playId();
    EXPECT_NE(first, second);
    const std::vector<int32_t> seen = Watch([](const std::vector<int32_t>&) { return false; });
    for (int32_t at : seen)
        EXPECT_GE(at, 30000);
    // The first one's notice comes while the second plays: its id tells it apart.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{2, first}, {1, second}}));
}

} // namespace
