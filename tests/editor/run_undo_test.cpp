// The run's answer to the commands' undo question: a run that keeps undo records an entry that
// gives the sound back; one that does not records nothing and leaves the undo history empty,
// whatever the command records (a selection copy, a format change); the undo check always keeps
// undo.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "document/demo.h"
#include "document/document_io.h"
#include "run/job.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

struct UndoCase {
    const char* command;
    int32_t preset; // -1: no dialog
    bool keepUndo;
    bool undoCheck;
    bool entryWanted;
    int32_t channelsAfter;
};

class RunUndo : public ::testing::TestWithParam<UndoCase> {};

TEST_P(RunUndo, RecordsAnEntryOnlyWhenUndoIsKept) {
    const UndoCase& c = GetParam();
    std::string error;
    const Plugin* plugin = ThePlugin(&error);
    ASSERT_NE(plugin, nullptr) << error;
    LoadedSound sound;
    ASSERT_TRUE(LoadDocument(&sound, 4096, &error)) << error;
    std::vector<int16_t> original(2 * 1000);
    ASSERT_EQ(ZkReadFrames(sound.sf, 50000, 1000, original.data()), 1000);

    Step step;
    step.command = c.command;
    if (c.preset >= 0) {
        step.hasPreset = true;
        step.presetIndex = c.preset;
    }
    RunSettings settings;
    settings.quiet = true;
    settings.keepUndo = c.keepUndo;
    settings.undoCheck = c.undoCheck;
    const CommandInfo* command = StepCommand(*plugin, step, &error);
    ASSERT_NE(command, nullptr) << error;
    StepReport report;
    ASSERT_EQ(RunStep(&sound, *command, step, settings, &report, &error), kExitOk) << error;
    EXPECT_EQ(sound.sf->channels, c.channelsAfter);

    EXPECT_EQ(ZkUndoDepth(sound.sf), c.entryWanted ? 1 : 0);
    if (!c.entryWanted) return;
    ASSERT_EQ(ZkUndo(sound.sf), 0) << KernelError();
    std::vector<int16_t> restored(2 * 1000);
    ASSERT_EQ(ZkReadFrames(sound.sf, 50000, 1000, restored.data()), 1000);
    EXPECT_EQ(restored, original);
}

// Commands without a dialog (a dialog needs the editor's own program): a selection copy, a
// stream over the whole file, an in-place fade. Every command asks through CreateSelectionUndo
// or CheckUndoOK, whose answers the kernel's tests cover.
INSTANTIATE_TEST_SUITE_P(Commands, RunUndo,
                         ::testing::Values(UndoCase{"Mute", -1, true, false, true, 2},
                                           UndoCase{"Mute", -1, false, false, false, 2},
                                           UndoCase{"Mute", -1, false, true, true, 2},
                                           UndoCase{"Reverse", -1, true, false, true, 2},
                                           UndoCase{"Reverse", -1, false, false, false, 2},
                                           UndoCase{"Fade In", -1, false, false, false, 2},
                                           UndoCase{"Invert/Flip", -1, false, true, true, 2}));

// A history from before survives a run that keeps undo and is dropped by one that does not
// (its entries could no longer be undone in order).
TEST(RunUndo, ANoUndoRunDropsTheHistory) {
    std::string error;
    const Plugin* plugin = ThePlugin(&error);
    ASSERT_NE(plugin, nullptr) << error;
    LoadedSound sound;
    ASSERT_TRUE(LoadDocument(&sound, 4096, &error)) << error;
    Step mute;
    mute.command = "Mute";
    const CommandInfo* command = StepCommand(*plugin, mute, &error);
    ASSERT_NE(command, nullptr) << error;
    RunSettings settings;
    settings.quiet = true;
    StepReport report;
    ASSERT_EQ(RunStep(&sound, *command, mute, settings, &report, &error), kExitOk) << error;
    ASSERT_EQ(ZkUndoDepth(sound.sf), 1);
    settings.keepUndo = false;
    ASSERT_EQ(RunStep(&sound, *command, mute, settings, &report, &error), kExitOk) << error;
    EXPECT_EQ(ZkUndoDepth(sound.sf), 0);
}

} // namespace
} // namespace zm
