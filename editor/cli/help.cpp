// The texts of `help`: written once with "zelmar" as the program's name, which is replaced by
// the name the user called the program by when they are shown.
#include "cli/help.h"

#include <cstdio>
#include <cstdlib>

#include "cli/verbs.h"
#include "run/job.h"

namespace zm {
namespace {

std::string g_topic;

std::string Named(std::string text) {
    const std::string name = ProgramName();
    if (name == "zelmar") return text;
    const std::string word = "zelmar";
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        text.replace(at, word.size(), name);
        at += name.size();
    }
    return text;
}

const char kPositions[] =
    "positions (--cursor, --cue, the ends of a range), as sox writes them:\n"
    "  90, 1:30.5 a time [[hh:]mm:]ss[.frac]: a bare number is seconds; a time becomes the\n"
    "             nearest frame, a half frame going up\n"
    "  12345s     a count of frames\n"
    "  end        the end of the sound (a cursor there stands after the last frame)\n"
    "  -5, -100s  counted back from the end\n"
    "ranges (--select, --loop): FROM..TO, TO not included (0..2 is two seconds, 0s..100s\n"
    "  frames 0 to 99, 1:30.5..end to the end), or FROM+LENGTH (1:30+2.5)\n";

const char kRunHelp[] =
    "usage: zelmar run COMMAND [step options] [--then COMMAND [step options]]... [IN.wav...]\n"
    "                  (-o OUT.wav | -d OUTDIR | --in-place) [run options]\n"
    "Runs the commands in order on each input (without one: a built-in demo sound) and saves\n"
    "each result once. Options may stand anywhere after the verb; step options belong to the\n"
    "command they follow. A long option's value may follow it after '=' (--select=1.0..2.0).\n"
    "where results go (exactly one):\n"
    "  -o OUT.wav             the output of one input (or of the demo sound); -o - writes\n"
    "                         the WAV to standard output (the summary goes to standard error)\n"
    "  -d OUTDIR              each result under its input's name into the folder OUTDIR\n"
    "  --in-place             each result replaces its input\n"
    "step options:\n"
    "  --preset NAME|N        load a built-in preset by name or index\n"
    "  --params \"v1 v2 ...\"   the parameter block's values ('zelmar describe COMMAND')\n"
    "  --control ID=VALUE     set a dialog control (repeatable)\n"
    "  --select RANGE         the selection (default: everything)\n"
    "  --channel left|right|both\n"
    "  --cursor POS           the cursor (default 0)\n"
    "  --yes | --no           how message boxes are answered (default: their default)\n"
    "  --preview PREVIEW.wav  run the dialog's preview on a copy and save that copy\n"
    "  --then COMMAND         the next step: COMMAND, then its own step options\n"
    "run options:\n"
    "  --backup SUFFIX        with --in-place: keep each old file as NAME+SUFFIX\n"
    "  -j N                   process N files at once, 1 to 64 (default: the processors,\n"
    "                         at most 16)\n"
    "  --block-size BYTES     the document's cache window, 4 to 16777216, a multiple of 4\n"
    "  --undo-check           undo and redo each command and check the document\n"
    "  --temp FOLDER          the folder for the working files (default: the temp folder)\n"
    "  --time-format hms|samples|seconds\n"
    "  --loop RANGE           a sampler loop (repeatable; replaces the file's loops)\n"
    "  --no-loops             no sampler loops\n"
    "  --cue POS              a cue point (repeatable; replaces the file's cues)\n"
    "  --no-cues              no cue points\n"
    "  --interactive          show the dialogs and message boxes to the user\n"
    "  -q                     no summary line, no message texts, no progress\n";

const char kCopyHelp[] =
    "usage: zelmar copy [IN.wav...] (-o OUT.wav | -d OUTDIR | --in-place) [options]\n"
    "Loads each file (without one: the demo sound) into a document and saves it again, without\n"
    "a command; with the loop and cue options, that changes the file's loops and cues.\n"
    "options: -o, -d, --in-place, --backup SUFFIX, -j N, --block-size BYTES, --temp FOLDER,\n"
    "  --loop RANGE, --no-loops, --cue POS, --no-cues, -q (as for 'zelmar help run')\n";

const char kInfoHelp[] =
    "usage: zelmar info IN.wav... [--json]\n"
    "Shows the format, length, loops, cue points and chunks of each file; nothing is loaded\n"
    "into a document. --json writes one JSON document for scripts.\n";

const char kListHelp[] =
    "usage: zelmar list [--json]\n"
    "Shows the plug-in's name and version and its commands, with or without a dialog.\n";

const char kDescribeHelp[] =
    "usage: zelmar describe COMMAND [IN.wav] [--json]\n"
    "Explains a command: its parameter block (every field's name, unit, range and default),\n"
    "its presets, the controls of its dialog, and what --params expects; with IN.wav, the\n"
    "file's loops and cue points too.\n";

const char kEditHelp[] =
    "usage: zelmar edit [IN.wav]\n"
    "Opens the waveform window on IN.wav (without one: the demo sound): the plug-in's commands\n"
    "in the Effects menu, undo and redo, the loops and cue points (Special > Edit Sample),\n"
    "playback, open and save. It needs a display (DISPLAY); 'zelmar run' works without one.\n";

const char kHelpHelp[] =
    "usage: zelmar help [VERB | COMMAND]\n"
    "Without a word, the usage; with a verb, its options; with a command, what it does.\n";

} // namespace

std::string ProgramName() {
    const char* name = std::getenv("ZELMAR_PROGRAM");
    return name && *name ? name : "zelmar";
}

void SetHelpTopic(const std::string& verb) {
    g_topic = verb;
}

std::string HelpHint() {
    return "try '" + ProgramName() + " help" + (g_topic.empty() ? "" : " " + g_topic) + "'";
}

std::string UsageText() {
    return Named(
        "usage: zelmar list [--json]\n"
        "       zelmar describe COMMAND [IN.wav] [--json]\n"
        "       zelmar run COMMAND [options] [--then COMMAND [options]]... [IN.wav...]\n"
        "                  (-o OUT.wav | -d OUTDIR | --in-place) [options]\n"
        "       zelmar info IN.wav... [--json]\n"
        "       zelmar copy [IN.wav...] (-o OUT.wav | -d OUTDIR | --in-place)\n"
        "       zelmar edit [IN.wav]            (the window; needs a display)\n"
        "       zelmar help [VERB | COMMAND]\n"
        "       zelmar --version\n"
        "Without IN.wav, run, describe and copy work on a built-in demo sound. IN.wav may\n"
        "be - (a WAV on standard input) and -o - writes the WAV to standard output.\n"
        "'zelmar help VERB' shows the options of a verb; 'zelmar list' the commands.\n");
}

std::string VerbHelp(const std::string& verb) {
    if (verb == "run") return Named(std::string(kRunHelp) + kPositions);
    if (verb == "copy") return Named(std::string(kCopyHelp) + kPositions);
    if (verb == "info") return Named(kInfoHelp);
    if (verb == "list") return Named(kListHelp);
    if (verb == "describe") return Named(kDescribeHelp);
    if (verb == "edit") return Named(kEditHelp);
    if (verb == "help") return Named(kHelpHelp);
    return "";
}

std::string VersionLine() {
    return ProgramName() + " 1.1 (the Zelmar reference editor, for ZELAFX32.DLL 4.0)";
}

int HelpVerb(const Options& o) {
    if (o.inputs.empty()) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    const std::string& word = o.inputs[0];
    const std::string verb = VerbHelp(word);
    if (!verb.empty()) {
        std::fputs(verb.c_str(), stdout);
        return kExitOk;
    }
    // Not a verb: a command's description, found by the words `run` takes.
    const CommandInfo* command = nullptr;
    if (int status =
            FindPluginCommand(word, &command, "no verb or command is named \"" + word + "\""))
        return status;
    const CommandInfo& c = *command;
    std::printf("%s: %s\n", c.Name().c_str(), c.description.c_str());
    if (c.HasDialog())
        std::printf("Its parameters, presets and dialog: '%s describe \"%s\"'.\n",
                    ProgramName().c_str(), c.Name().c_str());
    else
        std::printf("It has no dialog and takes no parameters.\n");
    std::printf("Run it: '%s run \"%s\" IN.wav -o OUT.wav'; options: '%s help run'.\n",
                ProgramName().c_str(), c.Name().c_str(), ProgramName().c_str());
    return kExitOk;
}

} // namespace zm
