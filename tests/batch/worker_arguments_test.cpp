// The command line a batch's workers get: the inputs after the first left out (a worker takes
// its files from the queue), everything else as it was, so the worker parses the same steps and
// settings as the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/options.h"

namespace zm {
namespace {

using Args = std::vector<std::string>;

struct Case {
    const char* what;
    Args args;
    Args named; // the inputs as they stood on the command line
    Args want;
};

TEST(WorkerArguments, LeaveOutTheInputsAfterTheFirstAndNothingElse) {
    const Case cases[] = {
        {"files after the options",
         {"run", "Volume", "--params", "-600", "a.wav", "b.wav", "c.wav", "-d", "out"},
         {"a.wav", "b.wav", "c.wav"},
         {"run", "Volume", "--params", "-600", "a.wav", "-d", "out"}},
        {"a pattern stands for its files",
         {"run", "Mute", "in*.wav", "-d", "o", "-j", "4"},
         {"in*.wav"},
         {"run", "Mute", "in*.wav", "-d", "o", "-j", "4"}},
        {"a file named like the command: the file goes, the command stays",
         {"run", "Mute", "x.wav", "Mute", "--in-place"},
         {"x.wav", "Mute"},
         {"run", "Mute", "x.wav", "--in-place"}},
        {"a chain with files between the steps",
         {"run", "Reverse", "a.wav", "--then", "Fade/Out", "b.wav", "--in-place", "--backup", ".b"},
         {"a.wav", "b.wav"},
         {"run", "Reverse", "a.wav", "--then", "Fade/Out", "--in-place", "--backup", ".b"}},
        {"copy",
         {"copy", "a.wav", "b.wav", "-d", "o"},
         {"a.wav", "b.wav"},
         {"copy", "a.wav", "-d", "o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Args got = WorkerArguments(c.args, c.named);
        EXPECT_EQ(c.want, got);
        // The worker parses what the parent parsed, but for the inputs.
        Options parent, worker;
        std::string why;
        ASSERT_TRUE(ParseOptions(c.args, &parent, &why)) << why;
        ASSERT_TRUE(ParseOptions(got, &worker, &why)) << why;
        ASSERT_EQ(parent.steps.size(), worker.steps.size());
        for (size_t i = 0; i < parent.steps.size(); ++i) {
            EXPECT_EQ(parent.steps[i].command, worker.steps[i].command);
            EXPECT_EQ(parent.steps[i].params, worker.steps[i].params);
        }
        EXPECT_EQ(parent.outputDir, worker.outputDir);
        EXPECT_EQ(parent.inPlace, worker.inPlace);
        EXPECT_EQ(parent.backupSuffix, worker.backupSuffix);
        EXPECT_EQ(parent.jobs, worker.jobs);
        EXPECT_EQ(Args{parent.inputs.front()}, worker.inputs);
    }
}

} // namespace
} // namespace zm
