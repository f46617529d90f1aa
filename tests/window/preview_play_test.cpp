// The preview of a real command dialog played through the editor's player: Crossfade Loop's
// dialog in the real modal frame, its Preview button pressed as a user would, playback into the
// WAV-file setting. What was played is the processed copy's play range: the loop itself twice
// over in "Loop the Loop", the rest of the file or the whole file once in the other modes.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "crossfade/crossfade.h"
#include "document/wav.h"
#include "document/wav_file.h"
#include "frame_user.h"
#include "plugin.h"
#include "test_doc.h"
#include "window/player.h"
#include "zelusr32_ext.h"

namespace {

constexpr int32_t kFrames = 20000;
constexpr int32_t kLoopStart = 5000, kLoopEnd = 8999;

int16_t Tone(int32_t frame, int channel) {
    return static_cast<int16_t>(((frame * (channel ? 53 : 31)) % 20000) - 10000);
}

void GiveLoop(SoundFile* sf) {
    std::vector<uint8_t> chunk(36 + 24, 0);
    const uint32_t fields[][2] = {{12, 60}, {28, 1}, {36 + 8, kLoopStart}, {36 + 12, kLoopEnd}};
    for (const auto& f : fields)
        std::memcpy(&chunk[f[0]], &f[1], 4);
    ASSERT_EQ(ZkSetSamplerChunk(sf, chunk.data(), static_cast<uint32_t>(chunk.size())), 0);
}

struct ModeCase {
    int32_t mode;
    int32_t first, count;
    int passes;
};

class CrossfadePreview : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CrossfadePreview, PlaysThePlayRangeOfTheProcessedCopy) {
    const ModeCase& c = GetParam();
    g_hInstance = GetModuleHandleA(nullptr);
    TestDoc doc(2, kFrames, Tone);
    GiveLoop(doc);
    const std::vector<int16_t> original = doc.Samples();

    // What the preview must sound like: the command's own processing of a copy.
    SoundFile* expected = ZkCloneDocument(doc);
    ASSERT_NE(expected, nullptr);
    CrossfadeParams params = g_crossfadePresets[0].values;
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    ASSERT_EQ(CrossfadeLoop(doc, expected, &params, 1), 0);
    ProgressUnprepare(g_progress);
    std::vector<int16_t> processed(static_cast<size_t>(kFrames) * 2);
    ASSERT_EQ(ZkReadFrames(expected, 0, kFrames, processed.data()), kFrames);
    ZkCloseDocument(expected);
    ASSERT_NE(processed, original); // the crossfade changed something to hear

    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string out =
        std::string(dir) + "zfx_preview_" + std::to_string(GetCurrentProcessId()) + ".wav";
    DeleteFileA(out.c_str());
    zm::Player player;
    player.SetOutputFile(out);
    zm::ConnectPreviewPlayer(&player);
    ZuSetPreviewPlayback(1);
    ZuDialogScript script{};
    script.interactive = 1;
    script.presetIndex = -1;
    ZuSetDialogScript(&script);
    g_previewMode = c.mode;
    std::string status;
    WhenFrameShows([&](HWND frame) {
        PressButton(frame, kFramePreview);
        for (int i = 0; i < 2000 && player.playing(); ++i)
            Sleep(5);
        char text[128];
        GetDlgItemTextA(frame, kFrameStatus, text, sizeof text);
        status = text;
        PressButton(frame, IDCANCEL);
    });
    doc->hwndOwner = nullptr;
    EXPECT_EQ(CrossfadeLoopProc(doc), -1); // cancelled after the preview
    ZuSetDialogScript(nullptr);
    ZuSetPreviewPlayback(0);
    zm::ConnectPreviewPlayer(nullptr);
    EXPECT_EQ(status, "Playing the preview.");
    EXPECT_TRUE(SamplesEqual(original, doc.Samples()));

    std::vector<int16_t> played;
    {
        zm::FileSource file;
        zm::WavLayout layout;
        std::string error;
        ASSERT_TRUE(file.Open(out, &error)) << error;
        ASSERT_TRUE(zm::ScanWav(file, &layout, &error)) << error;
        ASSERT_EQ(layout.format.channels, 2);
        ASSERT_EQ(layout.frames, c.count * c.passes);
        played.resize(static_cast<size_t>(layout.frames) * 2);
        ASSERT_TRUE(zm::ReadWavFrameRange(file, layout, 0, layout.frames, played.data()));
    }
    std::vector<int16_t> want;
    for (int pass = 0; pass < c.passes; ++pass)
        want.insert(want.end(), processed.begin() + 2 * c.first,
                    processed.begin() + 2 * (c.first + c.count));
    EXPECT_TRUE(SamplesEqual(want, played));
    DeleteFileA(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Modes, CrossfadePreview,
                         ::testing::Values(ModeCase{0, kLoopStart, kLoopEnd - kLoopStart + 1,
                                                    zm::Player::kFileLoopPasses},
                                           ModeCase{1, kLoopStart, kFrames - kLoopStart, 1},
                                           ModeCase{2, 0, kFrames, 1}));

} // namespace
