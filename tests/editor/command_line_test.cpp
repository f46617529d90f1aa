// The editor's command line: options parsed into their values, bad command lines refused with
// their reason and exit status 1, and commands found by the words a user types.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/help.h"
#include "cli/options.h"
#include "run/nearest_name.h"
#include "run/plugin_table.h"

namespace zm {
namespace {

using Args = std::vector<std::string>;

// Parses a command line that should be accepted. A refusal is recorded as a test failure with its
// reason, but the options are still returned, possibly half filled, and the caller goes on with
// them.
Options Parse(const Args& args) {
    Options o;
    std::string error;
    EXPECT_TRUE(ParseOptions(args, &o, &error)) << error;
    return o;
}

TEST(CommandLine, RunTakesEveryOption) {
    // Names and values holding spaces arrive as single arguments, so nothing here depends on shell
    // quoting. The options are mixed so that run settings and settings of the step are told apart
    // by name, not by place.
    const Options o = Parse(
        {"run",          "Fade In",       "in.wav",    "-o",        "out.wav",      "--preset",
         "Slap Back",    "--params",      "1 2 3",     "--control", "1001=-6",      "--control",
         "7=a=b",        "--select",      "10s..100s", "--channel", "right",        "--cursor",
         "5s",           "--no",          "--preview", "p.wav",     "--block-size", "4096",
         "--undo-check", "--time-format", "seconds",   "-q"});
    EXPECT_EQ(o.verb, "run");
    EXPECT_EQ(o.steps[0].command, "Fade In");
    EXPECT_EQ(o.input(), "in.wav");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_TRUE(o.steps[0].hasPreset);
    EXPECT_EQ(o.steps[0].presetName, "Slap Back");
    EXPECT_EQ(o.steps[0].params, "1 2 3");
    ASSERT_EQ(o.steps[0].controls.size(), 2u);
    EXPECT_EQ(o.steps[0].controls[0], (std::pair<int32_t, std::string>{1001, "-6"}));
    // Only the first equals sign separates the control id from its value, so 7=a=b is control 7
    // with the value a=b.
    EXPECT_EQ(o.steps[0].controls[1], (std::pair<int32_t, std::string>{7, "a=b"}));
    EXPECT_TRUE(o.steps[0].hasSelect);
    // The suffix s counts sample frames, not seconds: 10s is frame 10.
    EXPECT_EQ(o.steps[0].selectAt.from.frames, 10);
    EXPECT_EQ(o.steps[0].selectAt.to.frames, 100);
    EXPECT_EQ(o.steps[0].channel, 1);
    EXPECT_EQ(o.steps[0].cursorAt.frames, 5);
    EXPECT_EQ(o.steps[0].answer, IDNO);
    EXPECT_EQ(o.steps[0].preview, "p.wav");
    EXPECT_EQ(o.run.blockSize, 4096u);
    EXPECT_TRUE(o.run.undoCheck);
    EXPECT_TRUE(o.run.keepUndo); // the check needs the entry
    EXPECT_EQ(o.run.timeFormat, TimeFormat::Seconds);
    EXPECT_TRUE(o.run.quiet);
}

TEST(CommandLine, DefaultsAndShortForms) {
    const Options demo = Parse({"run", "Mute", "-o", "out.wav"});
    EXPECT_TRUE(demo.input().empty()); // the demo sound
    EXPECT_EQ(demo.steps[0].channel, 2);
    EXPECT_EQ(demo.steps[0].answer, 0);
    EXPECT_FALSE(demo.steps[0].hasSelect);
    EXPECT_EQ(demo.run.timeFormat, TimeFormat::Hms);
    EXPECT_FALSE(demo.run.keepUndo); // nothing can undo a command-line run

    // A preset given as a number is an index and leaves the name empty, whereas "Slap Back" above
    // is kept as a name.
    const Options byIndex = Parse({"run", "Volume", "--preset", "2", "-o", "o.wav", "--yes"});
    EXPECT_EQ(byIndex.steps[0].presetIndex, 2);
    EXPECT_TRUE(byIndex.steps[0].presetName.empty());
    EXPECT_EQ(byIndex.steps[0].answer, IDYES);

    EXPECT_EQ(Parse({"describe", "Volume", "in.wav"}).input(), "in.wav");
    EXPECT_EQ(Parse({"--help"}).verb, "help");
    EXPECT_EQ(Parse({"list"}).verb, "list");
}

TEST(CommandLine, BadCommandLinesAreRefused) {
    // Each reason is a fragment that must occur somewhere in the message, so the wording around it
    // may change freely. Many rows are otherwise complete command lines, so that the one fault in
    // them is what gets reported. Of the numeric limits, 65 is one above the most jobs allowed,
    // and a block size of 1022 is refused because it leaves 2 when divided by 4. The message for
    // 0:2 suggests 0s..3s because the old form included its last frame and the new one stops
    // before its end.
    const struct {
        Args args;
        const char* reason;
    } cases[] = {
        {{}, "no verb"},
        {{"frobnicate"}, "unknown verb"},
        {{"run"}, "needs a command name"},
        {{"run", "Mute"}, "needs an output file"},
        {{"run", "Mute", "a.wav", "b.wav", "-o", "c.wav"}, "-o names one output, but 2 inputs"},
        {{"copy", "a.wav", "b.wav", "-o", "c.wav"}, "-o names one output"},
        {{"describe", "Volume", "a.wav", "b.wav"}, "unexpected argument \"b.wav\""},
        {{"run", "Mute", "a.wav", "-o", "x.wav", "-d", "out"}, "-o and -d exclude each other"},
        {{"run", "Mute", "a.wav", "--in-place", "-o", "x.wav"}, "-o and --in-place exclude"},
        {{"run", "Mute", "a.wav", "--in-place", "-d", "out"}, "-d and --in-place exclude"},
        {{"run", "Mute", "a.wav", "-d", "out", "--backup", ".bak"}, "--backup needs --in-place"},
        {{"run", "Mute", "a.wav", "--in-place", "--backup", ""}, "suffix"},
        {{"run", "Mute", "a.wav", "--in-place", "--backup", "old/x"}, "suffix"},
        {{"run", "Mute", "-d", "out"}, "-d needs input files"},
        {{"copy", "--in-place"}, "--in-place needs input files"},
        {{"run", "Mute", "a.wav", "b.wav"},
         "needs an output file: -o OUT.wav, -d OUTDIR or --in-place"},
        {{"run", "Mute", "a.wav", "-d", "o", "-j", "0"},
         "-j wants a number of files at once from 1"},
        {{"run", "Mute", "a.wav", "-d", "o", "-j", "65"}, "from 1 to 64"},
        {{"run", "Mute", "a.wav", "-d", "o", "-j", "two"}, "not \"two\""},
        {{"run", "Mute", "a.wav", "-d", "o", "-j", "2", "--jobs", "3"}, "-j given twice"},
        {{"run", "Mute", "a.wav", "-d", "o", "-d", "p"}, "-d given twice"},
        {{"run", "Mute", "a.wav", "-o", "x.wav", "--output", "y.wav"}, "-o given twice"},
        {{"run", "Mute", "-o", "x.wav", "--block-size", "8", "--block-size", "8"}, "given twice"},
        {{"run", "Mute", "-o", "x.wav", "--time-format", "hms", "--time-format", "hms"}, "twice"},
        {{"run", "Mute", "-o", "x.wav", "--select", "1..2", "--select", "3..4"},
         "--select given twice"},
        {{"run", "Mute", "-o", "x.wav", "--channel", "left", "--channel", "right"}, "twice"},
        {{"run", "Mute", "-o", "x.wav", "--cursor", "1", "--cursor", "2"}, "--cursor given twice"},
        {{"run", "Mute", "-o", "x.wav", "--params", "1", "--params", "2"}, "--params given twice"},
        {{"run", "Mute", "--then", "Reverse", "--cursor", "1", "--cursor", "2", "-o", "x.wav"},
         "--cursor given twice for step 2"},
        {{"run", "Mute", "a.wav", "b.wav", "-d", "o", "--preview", "p.wav"}, "one input, not 2"},
        {{"info", "a.wav", "-d", "o"}, "does not apply to 'info'"},
        {{"run", "Mute", "-o"}, "-o needs a value"},
        {{"run", "Mute", "-o", "x.wav", "--bogus"}, "unknown option --bogus"},
        {{"run", "Mute", "-o", "x.wav", "--select", "10"}, "--select wants a range, FROM..TO"},
        {{"run", "Mute", "-o", "x.wav", "--select", "0:2"},
         "option --select no longer takes FIRST:LAST (0:2): write 0s..3s for frames 0 to 2, or "
         "0..2 for two seconds"},
        {{"run", "Mute", "-o", "x.wav", "--select", "0..1234567890123s"}, "FROM..TO"},
        {{"run", "Mute", "-o", "x.wav", "--channel", "middle"}, "left, right or both"},
        {{"run", "Mute", "-o", "x.wav", "--cursor", "1.5.2"}, "--cursor wants a time"},
        {{"run", "Mute", "-o", "x.wav", "--cursor", "--3"}, "--cursor wants a time"},
        {{"run", "Mute", "-o", "x.wav", "--yes", "--no"}, "exclude each other"},
        {{"run", "Mute", "-o", "x.wav", "--block-size", "0"}, "--block-size"},
        {{"run", "Mute", "-o", "x.wav", "--block-size", "1022"}, "multiple of 4"},
        {{"run", "Mute", "-o", "x.wav", "--control", "volume=3"}, "numeric control id"},
        {{"run", "Mute", "-o", "x.wav", "--control", "12"}, "ID=VALUE"},
        {{"run", "Mute", "-o", "x.wav", "--time-format", "frames"}, "hms, samples or seconds"},
        {{"run", "Mute", "-o", "x.wav", "--preset", "1", "--preset", "2"}, "given twice"},
        {{"list", "--undo-check"}, "does not apply to 'list'"},
        {{"describe", "Volume", "-o", "x.wav"}, "does not apply to 'describe'"},
        {{"info"}, "needs a file"},
        {{"run", "Mute", "a.wav", "-o", "x.flac"}, "the output name x.flac does not end in .wav"},
        {{"copy", "a.wav", "-o", "x.WAV.txt"}, "does not end in .wav or .wave"},
        {{"run", "Volume", "--preview", "p.mp3", "-o", "x.wav"}, "the preview name p.mp3"},
        {{"run", "Volume", "--preview", "-", "-o", "x.wav"}, "the preview name -"},
        {{"run", "Mute", "-", "-", "-o", "x.wav"}, "-o names one output"},
        {{"info", "-", "-"}, "standard input (-) can be read only once"},
        {{"run", "Mute", "-", "--in-place"}, "has no file for --in-place"},
        {{"copy", "a.wav", "-", "-d", "out"}, "has no file for -d"},
        {{"run", "Mute", "--interactive", "--then", "Reverse", "-", "-o", "-"},
         "--interactive with --then reads the input twice"},
    };
    for (const auto& c : cases) {
        // The joined arguments only label a failure, since the rows have no names of their own.
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        // Fresh options and a fresh message for each row keep one row's error from satisfying the
        // next row's check.
        Options o;
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, &o, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A lone dash is accepted as a file name in both places, and as an output it needs no .wav ending.
// For a named output the ending is compared without regard to case, so OUT.Wave passes.
TEST(CommandLine, ADashIsStandardInputOrOutput) {
    const Options piped = Parse({"run", "Mute", "-", "-o", "-"});
    EXPECT_EQ(piped.inputs, std::vector<std::string>{"-"});
    EXPECT_EQ(piped.output, "-");
    const Options named = Parse({"copy", "-", "-o", "OUT.Wave"});
    EXPECT_EQ(named.inputs, std::vector<std::string>{"-"});
    EXPECT_EQ(named.output, "OUT.Wave");
}

TEST(CommandLine, BatchesTakeSeveralInputsAndOneWayOut) {
    // Input files may stand between options and even after --then. The first free word after
    // --then is the next command, and c.wav, which follows it, joins the one input list that all
    // steps share.
    const Options dir = Parse({"run", "Volume", "--preset", "1", "a.wav", "-j", "3", "b.wav",
                               "--then", "Reverse", "-d", "out", "c.wav"});
    EXPECT_EQ(dir.inputs, (Args{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(dir.outputDir, "out");
    EXPECT_EQ(dir.jobs, 3);
    EXPECT_TRUE(dir.jobsGiven);
    EXPECT_FALSE(dir.inPlace);
    ASSERT_EQ(dir.steps.size(), 2u);
    EXPECT_EQ(dir.steps[1].command, "Reverse");

    // 64 is the largest number of jobs accepted, and --jobs is the long name of -j.
    const Options place =
        Parse({"copy", "a.wav", "b.wav", "--in-place", "--backup", ".orig", "--jobs", "64"});
    EXPECT_TRUE(place.inPlace);
    EXPECT_EQ(place.backupSuffix, ".orig");
    EXPECT_EQ(place.jobs, 64);
    EXPECT_TRUE(place.output.empty());

    // Without -j: the processors, never more than the default's cap.
    const Options byDefault = Parse({"run", "Mute", "a.wav", "--in-place"});
    EXPECT_FALSE(byDefault.jobsGiven);
    // The default depends on the machine running the test, so only its limits can be checked.
    EXPECT_GE(byDefault.jobs, 1);
    EXPECT_LE(byDefault.jobs, kDefaultMaxJobs);

    EXPECT_EQ(Parse({"info", "a.wav", "b.wav"}).inputs.size(), 2u);
    // The same step option in two steps is two settings, not one given twice.
    const Options twoSteps = Parse(
        {"run", "Mute", "--select", "1..2", "--then", "Mute", "--select", "3..4", "-o", "x.wav"});
    // A plain number is a time in seconds, so 3..4 starts at wholeSeconds 3, unlike 3s, which
    // would be frame 3.
    EXPECT_EQ(twoSteps.steps[1].selectAt.from.wholeSeconds, 3);
}

TEST(CommandLine, StepOptionsFollowTheirCommandAndRunOptionsStandAnywhere) {
    // The first --select stands before any command name and must still belong to Volume. Later
    // step options go to the step opened by the last --then, while -q, --block-size, --loop and
    // --cue apply to the run wherever they are written.
    const Options o =
        Parse({"run",     "-q",           "--select", "1s..2s",  "Volume",   "--preset", "1",
               "in.wav",  "--block-size", "64",       "--then",  "Mute",     "--cursor", "end",
               "--loop",  "0.5..1.0",     "--then",   "Reverse", "--select", "10+5",     "-o",
               "out.wav", "--cue",        "3",        "--cue",   "1:00"});
    ASSERT_EQ(o.steps.size(), 3u);
    EXPECT_TRUE(o.run.quiet);
    EXPECT_EQ(o.run.blockSize, 64u);
    EXPECT_EQ(o.steps[0].command, "Volume");
    EXPECT_TRUE(o.steps[0].hasSelect);
    EXPECT_EQ(o.steps[0].selectAt.to.frames, 2);
    EXPECT_EQ(o.steps[0].presetIndex, 1);
    // A selection is not inherited: the step that gives none has none, even though the step before
    // it does.
    EXPECT_FALSE(o.steps[1].hasSelect);
    EXPECT_TRUE(o.steps[1].hasCursor);
    EXPECT_EQ(o.steps[1].cursorAt.kind, Position::Kind::End);
    EXPECT_FALSE(o.steps[2].hasCursor);
    // 10+5 is a start and a length. The flag tells it from a range whose second number is an end.
    EXPECT_TRUE(o.steps[2].selectAt.isLength);
    EXPECT_EQ(o.input(), "in.wav");
    ASSERT_EQ(o.run.markers.loops.size(), 1u);
    EXPECT_EQ(o.run.markers.loops[0].from.kind, Position::Kind::Time);
    ASSERT_EQ(o.run.markers.cues.size(), 2u);
    // 1:00 is minutes and seconds, so it gives 60 whole seconds.
    EXPECT_EQ(o.run.markers.cues[1].wholeSeconds, 60);
    EXPECT_TRUE(o.run.markers.setCues);

    // Removing markers is a setting in itself: setLoops is true while the list is empty. Without a
    // marker option Any() is false, which is how leaving the markers alone differs from clearing
    // them.
    const Options none = Parse({"copy", "in.wav", "--no-loops", "--no-cues", "-o", "x.wav"});
    EXPECT_TRUE(none.run.markers.setLoops);
    EXPECT_TRUE(none.run.markers.loops.empty());
    EXPECT_TRUE(none.run.markers.setCues);
    EXPECT_FALSE(Parse({"copy", "-o", "x.wav"}).run.markers.Any());
}

TEST(CommandLine, LongOptionsTakeTheirValueAfterAnEqualsSign) {
    // The option name ends at the first equals sign and the rest is its value, so
    // --control=202=-600 passes on 202=-600, which is then split again into id 202 and value -600.
    // The word a=b.wav does not begin with a dash and stays an input file.
    const Options o =
        Parse({"run", "Volume", "--preset=Mute", "--control=202=-600", "--select=1.0..2.0",
               "a=b.wav", "--output=out.wav", "--time-format=samples"});
    EXPECT_EQ(o.steps[0].presetName, "Mute");
    EXPECT_EQ(o.steps[0].controls[0], (std::pair<int32_t, std::string>{202, "-600"}));
    EXPECT_EQ(o.steps[0].selectAt.from.wholeSeconds, 1);
    EXPECT_EQ(o.input(), "a=b.wav");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.run.timeFormat, TimeFormat::Samples);
    Options bad;
    std::string error;
    // An option without a value must refuse one rather than ignore it.
    EXPECT_FALSE(ParseOptions({"run", "Mute", "-o", "x.wav", "--undo-check=1"}, &bad, &error));
    EXPECT_NE(error.find("option --undo-check takes no value"), std::string::npos) << error;
    EXPECT_FALSE(ParseOptions({"run", "Mute", "-o", "x.wav", "--bogus=1"}, &bad, &error));
    EXPECT_NE(error.find("unknown option --bogus"), std::string::npos) << error;
}

TEST(CommandLine, HelpVersionAndJson) {
    // The verb asked about is stored as an input of help, so help takes at most one such word.
    EXPECT_EQ(Parse({"help", "run"}).inputs, (Args{"run"}));
    EXPECT_EQ(Parse({"--version"}).verb, "version");
    EXPECT_TRUE(Parse({"list", "--json"}).json);
    EXPECT_TRUE(Parse({"info", "a.wav", "--json"}).json);
    EXPECT_TRUE(Parse({"describe", "--json", "Volume"}).json);
    // The block size 16777220 is a multiple of 4, so only the upper limit of 16777216 can refuse
    // it. --cue together with --no-cues is refused instead of letting the later one win.
    const struct {
        Args args;
        const char* reason;
    } cases[] = {
        {{"run", "Mute", "--json", "-o", "x.wav"}, "option --json does not apply to 'run'"},
        {{"help", "run", "copy"}, "unexpected argument \"copy\""},
        {{"--version", "x"}, "unexpected argument"},
        {{"info", "a.wav", "--loop", "1..2"}, "option --loop does not apply to 'info'"},
        {{"run", "Mute", "-o", "x.wav", "--loop", "5"}, "option --loop wants a range, FROM..TO"},
        {{"run", "Mute", "-o", "x.wav", "--loop", "1:2"},
         "option --loop no longer takes FIRST:LAST"},
        {{"run", "Mute", "-o", "x.wav", "--cue", "x"}, "option --cue wants a time"},
        {{"run", "Mute", "-o", "x.wav", "--cue", "1", "--no-cues"}, "exclude each other"},
        {{"run", "Mute", "-o", "x.wav", "--block-size", "16777220"}, "from 4 to 16777216"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, &o, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CommandLine, ShortOptionsTakeAttachedValuesAndDoubleDashEndsTheOptions) {
    // In -qj4 the flag q is read first, then j takes the rest of the argument, 4, as its value;
    // -dout works the same way. After the double dash even --json is a file name.
    const Options o = Parse({"run", "Mute", "-qj4", "-dout", "a.wav", "--", "-b.wav", "--json"});
    EXPECT_TRUE(o.run.quiet);
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(o.inputs, (Args{"a.wav", "-b.wav", "--json"}));
    EXPECT_EQ(Parse({"copy", "-oout.wav"}).output, "out.wav");
    // A value may begin with '-': the option takes the next argument whatever it is.
    EXPECT_EQ(Parse({"run", "Mute", "-o", "-"}).output, "-");
    // After --, a word is the command name when the step has none yet.
    EXPECT_EQ(Parse({"run", "-o", "x.wav", "--", "Mute"}).steps[0].command, "Mute");
}

TEST(CommandLine, HelpAnywhereAfterAVerbIsThatVerbsHelp) {
    // Asking for help wins over whatever else is wrong with the line: a missing output, the
    // unknown --bogus, or a value attached to --help. In -qh the h is found behind another short
    // flag.
    const Args asks[] = {
        {"run", "Mute", "--help"}, {"run", "Mute", "-o", "x.wav", "-h"}, {"copy", "--bogus", "-qh"},
        {"info", "--help=x"},      {"edit", "a.wav", "--help"},
    };
    for (const Args& a : asks) {
        SCOPED_TRACE(a[0]);
        const Options o = Parse(a);
        EXPECT_EQ(o.verb, "help");
        // The result is the same as for "help run": the verb becomes help and the original verb
        // its only input.
        EXPECT_EQ(o.inputs, Args{a[0]});
    }
    // Not help: the value of an option, or a file after --.
    EXPECT_EQ(Parse({"run", "Mute", "-o", "--help.wav"}).output, "--help.wav");
    EXPECT_EQ(Parse({"copy", "-o", "x.wav", "--", "-h"}).inputs, Args{"-h"});
}

TEST(CommandLine, AMistypedOptionOrVerbGetsTheNearestName) {
    // The row with -json shows how short options are read: it is -j with the attached value son,
    // and since info has no -j the message points to --json. For -qx the message also quotes the
    // whole argument, because the unknown letter is only a part of it.
    const struct {
        Args args;
        const char* reason;
    } cases[] = {
        {{"run", "Mute", "--prest", "1"}, "unknown option --prest; did you mean --preset?"},
        {{"info", "a.wav", "--jsno"}, "unknown option --jsno; did you mean --json?"},
        {{"run", "Mute", "--in-plce"}, "did you mean --in-place?"},
        {{"lsit"}, "unknown verb \"lsit\"; did you mean list?"},
        {{"run", "Mute", "-x"}, "unknown option -x"},
        {{"run", "Mute", "-qx"}, "unknown option -x in -qx"},
        {{"run", "Mute", "-j"}, "option -j needs a value"},
        {{"info", "a.wav", "-json"}, "option -j does not apply to 'info'; did you mean --json?"},
        {{"run", "Mute", "--quiet=1"}, "option --quiet takes no value"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, &o, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions({"run", "Mute", "--frobnicate"}, &o, &error));
    // A name that resembles no option gets no suggestion.
    EXPECT_EQ(error.find("did you mean"), std::string::npos) << error;
    EXPECT_EQ(NearestName("--prest", {"--preset", "--params"}), "--preset");
    // Upper and lower case do not count as a difference, and the name comes back as it is spelled
    // in the list.
    EXPECT_EQ(NearestName("fade/inn", {"Fade/In", "Fade/Out"}), "Fade/In");
    // An empty result means that no name is near enough.
    EXPECT_EQ(NearestName("x", {"-q", "-o"}), "");
}

// The verbs a row names (every verb for "*").
std::vector<std::string> RowVerbs(const OptionRow& row) {
    std::vector<std::string> verbs;
    const std::string list = row.verbs;
    if (list == "*") return VerbNames();
    for (size_t at = 0; at < list.size();) {
        // find gives npos after the last word, and min turns that into the end of the list. For
        // "run copy" the words end at 3 and 8; then at becomes 9, past the size, and the loop
        // stops.
        const size_t end = std::min(list.find(' ', at), list.size());
        verbs.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return verbs;
}

// Every row of the option table is a verb's option for the parser and in that verb's help, by
// both its names; no name stands in two rows, and no row names a verb that does not exist.
TEST(CommandLine, EveryOptionRowIsParsedAndShownInItsVerbsHelp) {
    // Collects the long and short forms of the rows seen so far, so that each new form is compared
    // with all earlier ones.
    std::vector<std::string> names;
    for (const OptionRow* row = OptionRowsBegin(); row != OptionRowsEnd(); ++row) {
        SCOPED_TRACE(row->name);
        // The long name is always forms[0], and forms[1] exists only if the row has a short name.
        // The help check below relies on that order.
        std::vector<std::string> forms = {row->name};
        if (row->shortName) forms.push_back(std::string("-") + row->shortName);
        for (const std::string& form : forms) {
            for (const std::string& seen : names)
                EXPECT_NE(seen, form);
            names.push_back(form);
        }
        for (const std::string& verb : RowVerbs(*row)) {
            SCOPED_TRACE(verb);
            // This has to be an assertion that ends the test, since the help and the parser are
            // asked about the verb next.
            ASSERT_NE(FindVerb(verb), nullptr);
            // Rows marked "*" also reach help and version, which are left out of the checks that
            // follow.
            if (verb == "help" || verb == "version") continue;
            // The help line must start with two spaces and then the short form, a comma and the
            // long name, or just the long name where there is no short one.
            EXPECT_NE(
                VerbHelp(verb).find("  " + (row->shortName ? forms[1] + ", " : "") + row->name),
                std::string::npos);
            for (const std::string& form : forms) {
                Args args = {verb, form};
                if (row->value) args.push_back("x");
                Options o;
                std::string error;
                // The line holds only the verb and one option, often with the meaningless value x,
                // so a refusal is expected for many rows. It counts as a failure only if the
                // parser does not know the option or denies it to this verb.
                if (ParseOptions(args, &o, &error)) continue;
                EXPECT_EQ(error.find("unknown option"), std::string::npos) << error;
                EXPECT_EQ(error.find("does not apply"), std::string::npos) << error;
            }
        }
    }
    // help copy lists only what copy takes.
    EXPECT_EQ(VerbHelp("copy").find("--preset"), std::string::npos);
    EXPECT_EQ(VerbHelp("info").find("--output"), std::string::npos);
    // Every verb's help ends with its exit statuses, the launcher's verbs' too.
    std::vector<std::string> verbs = VerbNames();
    for (const char* verb : {"install", "uninstall", "stop", "test", "build", "bench"})
        verbs.push_back(verb);
    for (const std::string& verb : verbs) {
        const std::string help = VerbHelp(verb);
        EXPECT_NE(help.rfind("\nexit status: 0"), std::string::npos) << verb;
    }
}

TEST(CommandLine, BadCommandLineExitsWithOne) {
    EXPECT_EQ(ZelmarMain({"run", "Mute", "-o", "x.wav", "--channel", "middle"}), kExitUsage);
    // An empty command line is a usage error, while asking for help is a success.
    EXPECT_EQ(ZelmarMain({}), kExitUsage);
    EXPECT_EQ(ZelmarMain({"help"}), kExitOk);
}

TEST(CommandLine, AnInputThatIsTheOutputIsRefused) {
    // The names are compared as Windows treats them, without regard to case.
    EXPECT_EQ(ZelmarMain({"run", "Mute", "same.wav", "-o", "SAME.WAV"}), kExitUsage);
    // Paths are resolved before they are compared: dir\.. cancels out and leaves same.wav.
    EXPECT_EQ(ZelmarMain({"copy", "dir\\..\\same.wav", "-o", "same.wav"}), kExitUsage);
}

// The plug-in's table as far as names go.
std::vector<CommandInfo> Table() {
    // The order matters, because the lookup tests below name commands by their position here:
    // Volume is 0, Fade/In is 9, Convert to 8-Bit is 13. Insert a row and those numbers have to
    // move with it.
    const std::pair<const char*, const char*> names[] = {
        {"Volume...", nullptr},
        {"Insert Silence...", nullptr},
        {"DC Offset...", nullptr},
        {"Delay/Echo", "Simple..."},
        {"Distortion...", nullptr},
        {"Invert/Flip", nullptr},
        {"Mute", nullptr},
        {"Reverse", nullptr},
        {"Smooth/Enhance...", nullptr},
        {"Fade", "In"},
        {"Fade", "Out"},
        {"Crossfade Loop...", nullptr},
        {"Channel Converter...", nullptr},
        {"Convert to 8-Bit...", nullptr},
    };
    std::vector<CommandInfo> table;
    for (const auto& [menu, sub] : names) {
        CommandInfo c;
        // The size before the push is the position the command is about to take.
        c.index = static_cast<int>(table.size());
        c.menuName = menu;
        // A std::string must not be built from a null pointer, so a command without a submenu gets
        // an empty one.
        c.subName = sub ? sub : "";
        table.push_back(c);
    }
    return table;
}

TEST(CommandLookup, MenuTextsFindTheirCommands) {
    // Case, repeated spaces and the closing dots make no difference, and the menu and submenu
    // texts may be joined by a slash or a space. Delay/Echo alone finds command 3 because no other
    // command has that menu text, although the command also has a submenu text. The slash inside
    // Delay/Echo belongs to the menu name itself, so it cannot simply be taken as the border
    // between the two parts.
    const struct {
        const char* query;
        int index;
    } cases[] = {
        {"Volume", 0},
        {"volume...", 0},
        {"VOLUME...", 0},
        {"Insert Silence", 1},
        {"insert   silence", 1},
        {"Delay/Echo", 3},
        {"Delay/Echo/Simple", 3},
        {"delay/echo/simple...", 3},
        {"Delay / Echo", 3},
        {"Delay/Echo Simple", 3},
        {"Invert/Flip", 5},
        {"Smooth/Enhance", 8},
        {"Fade/In", 9},
        {"Fade In", 9},
        {"fade/out", 10},
        {"Fade Out", 10},
        {"Convert to 8-Bit", 13},
        {"crossfade loop", 11},
    };
    const auto table = Table();
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(FindCommand(table, c.query, &error), c.index) << c.query << ": " << error;
    }
}

TEST(CommandLookup, UnknownAndAmbiguousNamesAreExplained) {
    // A menu text shared by several commands is refused with the candidates listed instead of
    // picking the first. Parts of a name do not match either: Vol is only the beginning of Volume,
    // and Echo and Invert are each one half of a menu text.
    const struct {
        const char* query;
        const char* reason;
    } cases[] = {
        {"Fade", "ambiguous: Fade/In, Fade/Out"},
        {"Echo", "no command named \"Echo\""},
        {"Vol", "no command named"},
        {"Invert", "no command named"},
        {"", "no command name"},
        {"Fade/Sideways", "no command named"},
    };
    const auto table = Table();
    for (const auto& c : cases) {
        std::string error;
        // -1 marks a failed lookup, since 0 is a valid index.
        EXPECT_EQ(FindCommand(table, c.query, &error), -1) << c.query;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.query << ": " << error;
    }
}

TEST(CommandLookup, NamesDropTheDialogDots) {
    const auto table = Table();
    // Path keeps the menu text as written, while Name drops the dots at the end; both join menu
    // and submenu with a slash.
    EXPECT_EQ(table[3].Path(), "Delay/Echo/Simple...");
    EXPECT_EQ(table[3].Name(), "Delay/Echo/Simple");
    EXPECT_EQ(table[9].Name(), "Fade/In");
    EXPECT_EQ(table[0].Name(), "Volume");
}

// Gives the table entries below a procedure that is not null, which the descriptor check requires.
int WINAPI NoOp(SoundFile*) {
    return 0;
}

TEST(PluginTable, DescriptorsAreCheckedBeforeTheirEntriesAreRead) {
    EffectEntryView entries[2] = {};
    entries[0] = {0, NoOp, 100, "Volume...", nullptr, 30, 5010, 2121, {}};
    entries[1] = {0x80, NoOp, 100, "Fade", "In", 32, 5002, 2108, {}};
    // The first number is the descriptor's size, which has to be 48, and the last two members are
    // the number of entries and the table itself. The bad descriptors below vary these, the four
    // letters or the entries.
    const PluginDescriptorView good = {
        48, 0, {'Z', 'M', 'P', 'X'}, 0x040000B6, 0x040000B6, 0, 0, 10, 0, 5, 2, entries};
    Plugin plugin;
    std::string error;
    ASSERT_TRUE(ReadDescriptor(&good, nullptr, &plugin, &error)) << error;
    ASSERT_EQ(plugin.commands.size(), 2u);
    EXPECT_TRUE(plugin.commands[0].HasDialog());
    EXPECT_FALSE(plugin.commands[1].HasDialog());
    EXPECT_EQ(plugin.commands[1].Path(), "Fade/In");
    EXPECT_EQ(plugin.version, 0x040000B6u);

    // These tables have one entry each, so the descriptors that use them must give a count of 1.
    EffectEntryView noName[1] = {{0, NoOp, 100, nullptr, nullptr, 1, 1, 1, {}}};
    EffectEntryView noProc[1] = {{0, nullptr, 100, "Mute", nullptr, 1, 1, 1, {}}};
    // The row without a table claims 2 commands with a null pointer, so it has to be refused
    // before an entry is read. The last two rows have a sound header and fail only on the entry
    // behind it.
    const struct {
        const char* name;
        PluginDescriptorView descriptor;
        const char* reason;
    } cases[] = {
        {"wrong size", {44, 0, {'Z', 'M', 'P', 'X'}, 0, 0, 0, 0, 0, 0, 0, 2, entries}, "size 44"},
        {"wrong magic", {48, 0, {'Z', 'M', 'P', 'Y'}, 0, 0, 0, 0, 0, 0, 0, 2, entries}, "not one"},
        {"no entries",
         {48, 0, {'Z', 'M', 'P', 'X'}, 0, 0, 0, 0, 0, 0, 0, 0, entries},
         "0 commands"},
        {"no table", {48, 0, {'Z', 'M', 'P', 'X'}, 0, 0, 0, 0, 0, 0, 0, 2, nullptr}, "2 commands"},
        {"no menu text",
         {48, 0, {'Z', 'M', 'P', 'X'}, 0, 0, 0, 0, 0, 0, 0, 1, noName},
         "no menu text"},
        {"no procedure",
         {48, 0, {'Z', 'M', 'P', 'X'}, 0, 0, 0, 0, 0, 0, 0, 1, noProc},
         "no procedure"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadDescriptor(&c.descriptor, nullptr, &plugin, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // A null descriptor is refused as well, not read.
    EXPECT_FALSE(ReadDescriptor(nullptr, nullptr, &plugin, &error));
}

} // namespace
} // namespace zm
