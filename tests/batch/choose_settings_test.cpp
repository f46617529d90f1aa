// A batch's settings chosen once on the first file in preset-making mode and then applied to
// every file: the block each dialog confirmed is what the later runs process with, the commands
// without a dialog take no part in the choosing, and the record carries the batch bit. The
// dialogs are played by their scripts here; showing them to a user is the same frame with the
// same hand-back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/bytes.h"
#include "run/job.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// Runs real jobs on small generated WAV files and compares the output files byte by byte. A test
// writes its input, describes the steps, lets ChooseSettings fill each step's chosenBlock, and
// passes the steps to RunJob through RunChain. Equal bytes from a run with blocks and a run with
// the original settings show that the block holds the same choice. The refusal tests look at exit
// codes and error texts instead.
std::string TempFolder() {
    // The lambda runs on the first call only, so the folder is created once per process. The
    // process id keeps test programs running side by side apart, and the trailing backslash lets
    // callers append a bare file name.
    static std::string folder = [] {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        std::string f = std::string(base) + "zfx_batch_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(f.c_str(), nullptr);
        return f + "\\";
    }();
    return folder;
}

std::vector<char> Bytes(const std::string& path) {
    // Binary mode keeps Windows from translating line ends. A file that cannot be opened gives an
    // empty vector, so the tests assert the exit code of a run before they compare its output.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A plain 16-bit stereo WAV file without loops, its samples from `seed`.
std::string WriteWav(const std::string& name, int seed, int32_t frames = 3000) {
    // 44 header bytes and 4 bytes per frame (two channels of 16 bits): 3000 frames make 12044
    // bytes.
    std::vector<uint8_t> b(44 + frames * 4);
    // Stores the low byte first, as RIFF requires: 22050 is 0x5622 and becomes 22 56 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(&b[0], "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 12044 - 8 = 12036.
    put32(4, static_cast<uint32_t>(b.size() - 8));
    std::memcpy(&b[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Two 16-bit fields in one write: the low half, 1, lands at offset 20 and the high half, 2, at
    // offset 22. The write at offset 32 packs its two fields the same way.
    put32(20, 1 | 2u << 16);  // PCM, stereo
    put32(24, 22050);         // rate
    put32(28, 22050 * 4);     // bytes per second
    put32(32, 4 | 16u << 16); // block align, bits
    std::memcpy(&b[36], "data", 4);
    put32(40, static_cast<uint32_t>(frames * 4));
    for (int32_t i = 0; i < frames * 2; ++i) {
        // A sawtooth between -12000 and 11999 whose slope and start both depend on the seed, so
        // files with different seeds differ. With seed 1 the first two values are -11000 and
        // -10962.
        const int16_t v = static_cast<int16_t>((i * (37 + seed) + seed * 1000) % 24000 - 12000);
        b[44 + 2 * i] = static_cast<uint8_t>(v);
        b[45 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    const std::string path = TempFolder() + name;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(b.data()), b.size());
    return path;
}

Step Command(const std::string& name) {
    Step s;
    s.command = name;
    return s;
}

RunSettings Quiet() {
    RunSettings settings;
    settings.quiet = true;
    return settings;
}

int RunChain(const std::string& in, const std::string& out, const std::vector<Step>& steps,
             std::string* error) {
    Job job;
    job.input = in;
    job.output = out;
    job.steps = steps;
    // RunJob fills a report, which is dropped here: the callers need only the exit code and the
    // error text.
    JobReport report;
    return RunJob(job, Quiet(), &report, error);
}

TEST(ChooseSettings, TheConfirmedBlocksGiveEveryFileTheResultOfTheChoices) {
    // Choices a user makes in the dialogs: a fader dragged, a trackbar set, a preset loaded.
    Step volume = Command("Volume");
    volume.controls = {{202, "-950"}};
    Step smooth = Command("Smooth/Enhance");
    smooth.controls = {{101, "-3"}};
    Step delay = Command("Delay/Echo/Simple");
    delay.hasPreset = true;
    delay.presetIndex = 2;
    const std::vector<Step> asked = {volume, Command("Reverse"), smooth, delay};

    const std::string first = WriteWav("first.wav", 1), second = WriteWav("second.wav", 2);
    // ChooseSettings writes into this copy. The list in asked keeps its controls and preset but
    // gets no blocks, and so serves as the yardstick below.
    std::vector<Step> chosen = asked;
    std::string error;
    ASSERT_EQ(kExitOk, ChooseSettings(first, &chosen, Quiet(), &error)) << error;
    EXPECT_FALSE(chosen[0].chosenBlock.empty());
    EXPECT_TRUE(chosen[1].chosenBlock.empty()) << "Reverse has no dialog and takes no part";
    EXPECT_FALSE(chosen[2].chosenBlock.empty());
    EXPECT_FALSE(chosen[3].chosenBlock.empty());
    // An assertion rather than an expectation, because the memcpy below reads exactly 4 bytes from
    // the block.
    ASSERT_EQ(4u, chosen[0].chosenBlock.size());
    int32_t gain;
    std::memcpy(&gain, chosen[0].chosenBlock.data(), 4);
    EXPECT_NE(0, gain) << "the fader's position is in the block";

    // The choosing touched no file.
    const std::vector<char> firstBefore = Bytes(first);
    // The second file was not seen while the settings were chosen, so its equal result shows that
    // the blocks do not depend on the first file.
    for (const std::string& in : {first, second}) {
        const std::string a = in + ".chosen.wav", b = in + ".asked.wav";
        ASSERT_EQ(kExitOk, RunChain(in, a, chosen, &error)) << error;
        ASSERT_EQ(kExitOk, RunChain(in, b, asked, &error)) << error;
        EXPECT_EQ(Bytes(a), Bytes(b)) << in;
    }
    EXPECT_EQ(firstBefore, Bytes(first));
}

TEST(ChooseSettings, AChosenBlockOutranksTheOtherSettingsOfItsStep) {
    const std::string in = WriteWav("outrank.wav", 3);
    Step loud = Command("Volume");
    loud.hasParams = true;
    loud.params = "-1200";
    std::vector<Step> chosen = {loud};
    std::string error;
    ASSERT_EQ(kExitOk, ChooseSettings(in, &chosen, Quiet(), &error)) << error;
    Step other = Command("Volume");
    other.hasParams = true;
    other.params = "300";
    // The step now carries two settings that disagree: its own params, 300, and the block made
    // from -1200. The output must match the run with -1200.
    other.chosenBlock = chosen[0].chosenBlock;
    const std::string a = in + ".a.wav", b = in + ".b.wav";
    ASSERT_EQ(kExitOk, RunChain(in, a, {other}, &error)) << error;
    ASSERT_EQ(kExitOk, RunChain(in, b, {loud}, &error)) << error;
    EXPECT_EQ(Bytes(a), Bytes(b));
}

TEST(ChooseSettings, CommandsWithoutADialogRefuseInPresetMakingMode) {
    std::string error;
    const Plugin* plugin = ThePlugin(&error);
    ASSERT_NE(nullptr, plugin) << error;
    RunSettings settings = Quiet();
    // The flag is set by hand and RunStep called directly, because ChooseSettings passes over
    // commands without a dialog, as it does with Reverse above.
    settings.fileFlags = kPresetMaking;
    for (const char* name : {"Mute", "Invert/Flip", "Fade/In", "Fade/Out", "Reverse"}) {
        SCOPED_TRACE(name);
        LoadedSound sound;
        ASSERT_TRUE(ScanInput(WriteWav("plain.wav", 4), &sound, &error)) << error;
        ASSERT_TRUE(LoadDocument(&sound, 0, &error)) << error;
        // Cloned after loading and before the step, so that the comparison at the end shows
        // whether the refusing command changed the document.
        DocumentHolder before(ZkCloneDocument(sound.sf));
        const Step step = Command(name);
        const CommandInfo* command = StepCommand(*plugin, step, &error);
        ASSERT_NE(nullptr, command) << error;
        StepReport report;
        // The command's own answer of -1 becomes kExitFailed, and the number survives in the error
        // text.
        EXPECT_EQ(kExitFailed, RunStep(&sound, *command, step, settings, &report, &error));
        EXPECT_NE(std::string::npos, error.find("answered -1")) << error;
        EXPECT_EQ("", CompareDocuments(sound.sf, before.sf));
    }
}

TEST(ChooseSettings, CrossfadeLoopWordsItsMessageForTheBatchAndTheChoiceFails) {
    const std::string in = WriteWav("noloops.wav", 5);
    std::vector<Step> steps = {Command("Volume"), Command("Crossfade Loop")};
    RunSettings settings; // not quiet: the message box's text reaches standard error
    std::string error;
    testing::internal::CaptureStderr();
    const int status = ChooseSettings(in, &steps, settings, &error);
    // Ends the capture, so it comes before the checks, whose own output would otherwise be
    // swallowed.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kExitFailed, status);
    // A find result of 0 means that the error begins with this text. Steps are counted from 1 in
    // the message, so step 2 is steps[1].
    EXPECT_EQ(0u, error.find("step 2, Crossfade Loop answered -1")) << error;
    EXPECT_NE(std::string::npos, error.find("while the settings were chosen")) << error;
    EXPECT_NE(std::string::npos, said.find("To create a batchable preset")) << said;
    EXPECT_TRUE(steps[1].chosenBlock.empty());
}

} // namespace
} // namespace zm
