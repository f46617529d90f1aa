// Playback into the WAV-file setting: the frames played are the selection's, channel for
// channel, a loop twice over; a stop leaves a complete file or none; the device answers
// started or "no audio device", never a failure the window cannot explain.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/wav.h"
#include "document/wav_file.h"
#include "test_doc.h"
#include "window/player.h"

namespace {

// The process id keeps test programs running at once out of each other's folders. Within one
// program the tests share the folder: creating it again fails, and that result is ignored. The
// path has no backslash at its end, so callers add one.
std::string TempDir() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "zfx_player_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Gives bare names without the folder. A folder that can't be searched yields an empty list, just
// like an empty one.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// Waits (bounded) for the player's thread to end; the test then checks what it left.
void WaitUntilDone(const zm::Player& player) {
    // At least 2000 waits of 5 ms, so ten seconds or more. If the player is still busy after that
    // the function returns all the same, and the checks that follow it have to notice.
    for (int i = 0; i < 2000 && player.playing(); ++i)
        Sleep(5);
}

struct WavRead {
    zm::WavLayout layout;
    std::vector<int16_t> frames;
};

// The scan comes first because its layout gives the size of the buffer: frames times channels,
// interleaved. The samples are read as 16-bit values.
bool ReadWav(const std::string& path, WavRead* out, std::string* error) {
    zm::FileSource file;
    if (!file.Open(path, error) || !zm::ScanWav(file, &out->layout, error)) return false;
    out->frames.resize(static_cast<size_t>(out->layout.frames) * out->layout.format.channels);
    return zm::ReadWavFrameRange(file, out->layout, 0, out->layout.frames, out->frames.data());
}

// The left channel climbs by 7 a frame from -20000 and the right falls by 3 from 0, so swapped
// channels or a start one frame off can't match. Over 5000 frames nothing wraps: the last values
// are 14993 and -14997. Longer sounds wrap in the cast.
int16_t Ramp(int32_t frame, int channel) {
    return static_cast<int16_t>(channel ? -frame * 3 : frame * 7 - 20000);
}

struct PlayCase {
    const char* name;
    int channels;
    int32_t first, count;
    // 0 is the left channel, 1 the right and 2 both; a mono sound is played whole whatever stands
    // here.
    int channelSelect;
    bool looped;
};

class PlayerToFile : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayerToFile, PlaysTheSelectionExactly) {
    const PlayCase& c = GetParam();
    TestDoc doc(TestDoc::Setup{c.channels, 16, 4096, 22050}, {});
    std::vector<int16_t> all;
    for (int32_t f = 0; f < 5000; ++f)
        for (int ch = 0; ch < c.channels; ++ch)
            all.push_back(Ramp(f, ch));
    ASSERT_EQ(ZkAppendFrames(doc, all.data(), 5000), 0);
    // A change still in the cache window is played too.
    SetSampleValue16(doc, c.first, c.channelSelect == 1 ? 1 : 0, 12345);
    const std::vector<int16_t> samples = doc.Samples();

    const std::string dir = TempDir();
    const std::string out = dir + "\\played.wav";
    // A file left by an earlier run must not pass for the one played now.
    DeleteFileA(out.c_str());
    zm::Player player;
    player.SetOutputFile(out);
    zm::PlayRange range{c.first, c.count, c.channelSelect, c.looped};
    std::string error;
    ASSERT_EQ(player.Play(doc, range, &error), zm::PlayStart::Started) << error;
    WaitUntilDone(player);
    EXPECT_EQ(player.Position(), -1);
    // The position is -1 after a failure as well, so the empty error is what tells a finished
    // playback from a broken one.
    EXPECT_EQ(player.LastError(), "");

    WavRead wav;
    ASSERT_TRUE(ReadWav(out, &wav, &error)) << error;
    // One channel is picked out only from a stereo sound with 0 or 1 selected. For the right
    // channel, frame 4000 is then sample 4000 * 2 + 1 = 8001. A mono sound with 1 selected keeps
    // its one channel, at offset 0.
    const bool one = c.channels == 2 && c.channelSelect != 2;
    const int outChannels = one ? 1 : c.channels;
    EXPECT_EQ(wav.layout.format.channels, outChannels);
    EXPECT_EQ(wav.layout.format.samplesPerSec, 22050);
    EXPECT_EQ(wav.layout.format.bitsPerSample, 16);
    std::vector<int16_t> want;
    for (int pass = 0; pass < (c.looped ? zm::Player::kFileLoopPasses : 1); ++pass)
        for (int32_t f = c.first; f < c.first + c.count; ++f)
            for (int ch = 0; ch < outChannels; ++ch)
                want.push_back(
                    samples[static_cast<size_t>(f) * c.channels + (one ? c.channelSelect : ch)]);
    EXPECT_TRUE(SamplesEqual(want, wav.frames));
    DeleteFileA(out.c_str());
    RemoveDirectoryA(dir.c_str());
}

// StereoRight ends exactly at the document's 5000 frames and OneFrame plays the very last of them,
// so an end taken one frame too far or too short shows.
INSTANTIATE_TEST_SUITE_P(Ranges, PlayerToFile,
                         ::testing::Values(PlayCase{"Mono", 1, 100, 3000, 2, false},
                                           PlayCase{"StereoBoth", 2, 0, 5000, 2, false},
                                           PlayCase{"StereoLeft", 2, 1234, 777, 0, false},
                                           PlayCase{"StereoRight", 2, 4000, 1000, 1, false},
                                           PlayCase{"MonoIgnoresTheChannel", 1, 10, 50, 1, false},
                                           PlayCase{"LoopedTwice", 2, 1000, 1000, 2, true},
                                           PlayCase{"OneFrame", 2, 4999, 1, 2, false}),
                         [](const ::testing::TestParamInfo<PlayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Player, NothingToPlayIsRefused) {
    TestDoc doc(1, std::vector<int16_t>(100, 1));
    zm::Player player;
    player.SetOutputFile(TempDir() + "\\never.wav");
    std::string error;
    // An empty range, a start just past the last frame, 99, and a negative count. Each is refused
    // by Play itself, before anything is playing.
    for (const zm::PlayRange& r : {zm::PlayRange{0, 0, 2, false}, zm::PlayRange{100, 10, 2, false},
                                   zm::PlayRange{50, -5, 2, true}}) {
        EXPECT_EQ(player.Play(doc, r, &error), zm::PlayStart::Failed);
        EXPECT_EQ(error, "there is nothing to play");
        EXPECT_FALSE(player.playing());
    }
}

TEST(Player, AStopLeavesACompleteFileOrNone) {
    // Long enough that a stop may arrive while the file is being written: two channels of 400000
    // 16-bit frames make 1.6 MB for each pass of the loop.
    TestDoc doc(2, 400000, Ramp);
    const std::string dir = TempDir();
    const std::string out = dir + "\\stopped.wav";
    zm::Player player;
    player.SetOutputFile(out);
    for (int attempt = 0; attempt < 3; ++attempt) {
        DeleteFileA(out.c_str());
        std::string error;
        ASSERT_EQ(player.Play(doc, zm::PlayRange{0, 400000, 2, true}, &error),
                  zm::PlayStart::Started)
            << error;
        // The attempts stop after 0, 10 and 20 ms, to catch the playback at different stages.
        if (attempt > 0) Sleep(attempt * 10);
        player.Stop();
        EXPECT_FALSE(player.playing());
        const std::vector<std::string> left = FilesIn(dir);
        // Both outcomes are right, depending on how far the playback got. If anything is left it
        // must be the one file under its final name, holding every pass of the loop; a partial
        // file under another name fails the comparison.
        if (left.empty()) continue;
        ASSERT_EQ(left, std::vector<std::string>{"stopped.wav"});
        WavRead wav;
        ASSERT_TRUE(ReadWav(out, &wav, &error)) << error;
        EXPECT_EQ(wav.layout.frames, 400000 * zm::Player::kFileLoopPasses);
    }
    DeleteFileA(out.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(Player, EndsWithANoticeToTheWindow) {
    // A message-only window is enough: it is never shown but has a queue for posted messages. The
    // peek below must run on the thread that created it.
    HWND window =
        CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    constexpr UINT kDone = WM_APP + 7;
    TestDoc doc(1, 2000, Ramp);
    const std::string dir = TempDir();
    zm::Player player;
    player.SetOutputFile(dir + "\\notice.wav");
    player.SetNotify(window, kDone);
    std::string error;
    ASSERT_EQ(player.Play(doc, zm::PlayRange{0, 2000, 2, false}, &error), zm::PlayStart::Started);
    WaitUntilDone(player);
    MSG msg;
    // The peek looks once and doesn't wait, so the notice has to be posted by the time playing()
    // turns false.
    ASSERT_TRUE(PeekMessageA(&msg, window, kDone, kDone, PM_REMOVE));
    // 1 stands for a playback that reached its end, and lParam carries the id of that playback.
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(player.playId()));
    player.Stop();
    DestroyWindow(window);
    DeleteFileA((dir + "\\notice.wav").c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(Player, TheDeviceStartsOrSaysThereIsNone) {
    TestDoc doc(2, 44100, Ramp);
    zm::Player player;
    std::string why, error;
    const bool available = zm::AudioDeviceAvailable(44100, &why);
    // No output file is set, so this goes to the wave device. The answer must agree with the check
    // just made: the same reason when there is no device, a running loop when there is one.
    const zm::PlayStart start = player.Play(doc, zm::PlayRange{0, 44100, 2, true}, &error);
    if (!available) {
        EXPECT_EQ(why, "no audio device");
        EXPECT_EQ(start, zm::PlayStart::NoDevice);
        EXPECT_EQ(error, "no audio device");
        EXPECT_FALSE(player.playing());
        return;
    }
    ASSERT_EQ(start, zm::PlayStart::Started) << error;
    const int32_t at = player.Position();
    EXPECT_GE(at, 0);
    EXPECT_LT(at, 44100);
    player.Stop();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.Position(), -1);
}

} // namespace

namespace {

// Run by tests/window/full_disk_playback.sh with ZFX_FULL_DIR naming a folder on a small
// tmpfs that holds an earlier playback file: a playback that does not fit fails with its
// reason, and the folder holds the earlier file, unchanged, and nothing else.
TEST(PlayerFullDisk, APlaybackThatDoesNotFitLeavesTheEarlierFile) {
    const char* dir = std::getenv("ZFX_FULL_DIR");
    if (dir == nullptr) GTEST_SKIP() << "run by tests/window/full_disk_playback.sh";
    const std::string out = std::string(dir) + "\\played.wav";
    WavRead before;
    std::string error;
    // The earlier file is read before the playback, as it is compared sample by sample afterwards.
    ASSERT_TRUE(ReadWav(out, &before, &error)) << error;
    HWND window =
        CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    constexpr UINT kDone = WM_APP + 9;
    TestDoc doc(2, 88200, Ramp); // 350 kB of sound
    zm::Player player;
    player.SetOutputFile(out);
    player.SetNotify(window, kDone);
    // Play still answers Started, because the disk fills up only later, while the file is written.
    // The reason is therefore found in LastError() and not in error.
    ASSERT_EQ(player.Play(doc, zm::PlayRange{0, 88200, 2, false}, &error), zm::PlayStart::Started)
        << error;
    WaitUntilDone(player);
    EXPECT_NE(player.LastError().find("cannot write the playback file"), std::string::npos)
        << player.LastError();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, window, kDone, kDone, PM_REMOVE));
    // 0 marks a playback that failed, where one that reached its end sends 1.
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"played.wav"});
    WavRead after;
    ASSERT_TRUE(ReadWav(out, &after, &error)) << error;
    EXPECT_TRUE(SamplesEqual(before.frames, after.frames));
    DestroyWindow(window);
}

} // namespace
