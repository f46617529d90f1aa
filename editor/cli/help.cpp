// The texts of `help`: written once with "zelmar" as the program's name, which is replaced by
// the name the user called the program by when they are shown. A verb's help is its row of
// kVerbRows and the rows of the option table that apply to it (cli/options.cpp).
#include "cli/help.h"

#include <cstdio>
#include <cstdlib>

#include "cli/options.h"
#include "cli/verbs.h"
#include "run/host_ops.h"
#include "run/job.h"
#include "run/nearest_name.h"

namespace zm {
namespace {

// Set by SetHelpTopic and read by HelpHint. It starts empty, and while it is empty the hint names
// no verb.
std::string g_topic;

// Runs once over a finished text, after Wrap has placed the line ends, so a name longer or shorter
// than six letters changes the line lengths but not the breaks. The search minds case:
// "ZELMAR_SETTINGS" and "Zelmar" stay as they are.
std::string Named(std::string text) {
    const std::string name = ProgramName();
    if (name == "zelmar") return text;
    const std::string word = "zelmar";
    // The program's name, not a folder of that name ("PREFIX/lib/zelmar").
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        const size_t end = at + word.size();
        // A slash on either side marks a path, so "PREFIX/lib/zelmar" and
        // "XDG_DATA_HOME/zelmar/wineprefix" keep the word. The bounds are tested first because the
        // word may open or close the text.
        if ((at > 0 && text[at - 1] == '/') || (end < text.size() && text[end] == '/')) {
            // Without this step the next find would return the same place and the loop would not
            // end.
            at = end;
            continue;
        }
        text.replace(at, word.size(), name);
        // Goes on behind the inserted name, so a name that itself contains "zelmar" is not
        // replaced again and again.
        at += name.size();
    }
    return text;
}

// OptionsHelp appends this to the help of a verb that has a RANGE or POS option. It is laid out by
// hand and must not go through Wrap, which knows only blanks as breaks and would spoil the
// columns.
const char kPositions[] =
    "positions (--cursor, --cue, the ends of a range), as sox writes them:\n"
    "  90, 1:30.5 a time [[hh:]mm:]ss[.frac]: a bare number is seconds; a time becomes the\n"
    "             nearest frame, a half frame going up\n"
    "  12345s     a count of frames\n"
    "  end        the end of the sound (a cursor there stands after the last frame)\n"
    "  -5, -100s  counted back from the end\n"
    "ranges (--select, --loop): FROM..TO, TO not included (0..2 is two seconds, 0s..100s\n"
    "  frames 0 to 99, 1:30.5..end to the end), or FROM+LENGTH (1:30+2.5)\n";

// The exit statuses, as the verbs' help lines give them.
#define EXIT_USAGE "1 a bad command line"
// A macro, not a constant, so that it joins the string literals beside it in the table's exits.
// Its "zfx" is fixed text: Named replaces only "zelmar".
#define EXIT_STOPPED                                                                               \
    "130 stopped by Ctrl+C (143 and 129: SIGTERM and SIGHUP sent to zfx); nothing written"

// Every verb, in the usage's order. To add one: a row here, its function beside the others
// (cli/verbs.h) and its call in ZelmarMain; its options name it in their rows' verbs.
constexpr VerbRow kVerbRows[] = {
    {"list", "list",
     "Shows the plug-in's name and version and its commands, with or without a dialog, and "
     "the editor's own operations that run takes as steps beside them.",
     "0 done, " EXIT_USAGE ", 2 the plug-in could not be loaded", 0, false, false, false},
    {"describe", "describe COMMAND [IN.wav]",
     "Explains a command: its parameter block (every field's name, unit, range and default), "
     "its presets, the controls of its dialog, and what --params expects; with IN.wav, the "
     "file's loops and cue points too.",
     "0 done, " EXIT_USAGE " (an unknown command), 2 the plug-in or IN.wav could not be read", 1,
     false, true, false},
    {"run",
     "run COMMAND [step options] [--then COMMAND [step options]]... [IN.wav...]\n"
     "    (-o OUT.wav | -d OUTDIR | --in-place) [run options]",
     "Runs the commands in order on each input (without one: a built-in demo sound) and saves "
     "each result once. A COMMAND is one of the plug-in's or one of the editor's own "
     "operations: Delete, Crop, \"Insert File\", \"Paste Mix\" ('zelmar describe Delete'). "
     "Options may stand anywhere after the verb; step options belong to the "
     "command they follow. A long option's value may follow it after '=' (--select=1.0..2.0), a "
     "short option's may be attached (-j4); -- ends the options (a file named -x.wav).",
     "0 done, " EXIT_USAGE
     ", 2 a bad input file or a command that failed (nothing written), " EXIT_STOPPED,
     -1, false, true, false},
    {"info", "info IN.wav...",
     "Shows the format, length, loops, cue points and chunks of each file; nothing is loaded "
     "into a document.",
     "0 every file read, " EXIT_USAGE ", 2 a file that could not be read", -1, true, false, false},
    {"copy", "copy [IN.wav...] (-o OUT.wav | -d OUTDIR | --in-place) [options]",
     "Loads each file (without one: the demo sound) into a document and saves it again, "
     "without a command; with the loop and cue options, that changes the file's loops and cues.",
     "0 done, " EXIT_USAGE ", 2 a bad input file or an output that could not be written "
     "(nothing written), " EXIT_STOPPED,
     -1, false, false, false},
    {"cat", "cat A.wav B.wav... -o OUT.wav [options]",
     "Joins files of one format (rate, channels, sample size) end to end into OUT.wav, keeping "
     "the first file's chunks and moving the later files' loops and cue points to their new "
     "places (a cue id an earlier file uses already gets the next free one).",
     "0 done, " EXIT_USAGE ", 2 a file that could not be read, files of two formats, or an "
     "output that could not be written (nothing written), " EXIT_STOPPED,
     -1, true, false, false},
    {"edit", "edit [IN.wav]",
     "Opens the waveform window on IN.wav (without one: the demo sound): the plug-in's "
     "commands in the Effects menu, undo and redo, the loops and cue points (Special > Edit "
     "Sample), playback, open and save. It needs a display (DISPLAY); 'zelmar run' works "
     "without one. Settings from the environment: ZELMAR_PLAYBACK_FILE=FILE.wav plays (Space, "
     "L and the dialogs' Preview) into that WAV file instead of the audio device, each play "
     "replacing it; ZELMAR_SETTINGS=FILE names the settings file (recent files, the undo "
     "store's bound) instead of %APPDATA%\\Zelmar\\editor.ini; ZELMAR_JOURNAL=FILE appends "
     "one line for each command or edit run at the window, in the command line's words.",
     "0 the window was closed, " EXIT_USAGE " or no display, 2 the window could not be made", 1,
     false, false, false},
    {"help", "help [VERB | COMMAND]",
     "Without a word, the usage; with a verb, its options; with a command, what it does. "
     "--help or -h after any verb shows that verb's help.",
     "0 done, " EXIT_USAGE " (no verb or command of that name)", 1, false, false, false},
    {"version", "--version", "Shows the editor's name and version.", "0", 0, false, false, false},
    // The launcher's verbs.
    {"install", "install [--] [PREFIX]",
     "Copies the built programs and a zfx launcher to PREFIX/lib/zelmar and links "
     "PREFIX/bin/zfx to it (PREFIX: ~/.local), building first what is not built; the installed "
     "zfx runs the editor from any folder. A PREFIX that begins with '-' is taken only after "
     "--. In the source tree only.",
     "0 installed, " EXIT_USAGE " or a build or copy that failed (nothing installed)", 1, false,
     false, true},
    {"uninstall", "uninstall [--yes] [--] [PREFIX]",
     "Removes what 'zelmar install PREFIX' put there (PREFIX: ~/.local; for an installed zfx, "
     "its own) and the folders install made when they are left empty. It then stops the Wine "
     "server and the desktop keeper of the installed zfx's Wine prefix "
     "(XDG_DATA_HOME/zelmar/wineprefix) and, after a question on the terminal, removes that "
     "prefix and the folders it made when they are left empty; --yes (-y) removes it without "
     "asking, and without a terminal to ask on it is kept.",
     "0 removed, " EXIT_USAGE " or nothing of zfx installed there", 1, false, false, true},
    {"stop", "stop",
     "Ends the Wine server of the prefix zfx runs in, its services and the desktop keeper now, "
     "instead of ZFX_WINE_IDLE seconds (default 600) after the last run.",
     "0 stopped (or nothing was running), " EXIT_USAGE, 0, false, false, true},
    {"test", "test [CTEST ARGS...]",
     "Installs what is missing (scripts/bootstrap.sh), builds everything and runs every test "
     "with ctest; the arguments go to ctest (-R NAME, -j 8). In the source tree only.",
     "0 every test passed, 1 the build failed, 8 a test failed (ctest's status)", -1, false, false,
     true},
    {"build", "build [BUILD TOOL ARGS...]",
     "Installs what is missing and builds everything; the arguments go to the build tool. In "
     "the source tree only.",
     "0 built, 1 the build failed", -1, false, false, true},
    {"bench", "bench [--minutes N] [--repeat R] [--no-plot] [COMMAND...]",
     "Builds what is not built and times each command against the closest SoX effect on a "
     "long stereo file (bench/run). In the source tree only.",
     "0 done, " EXIT_USAGE " or a step that failed", -1, false, false, true},
};

// The launcher's verbs that this launcher has (none without a launcher).
bool LauncherHas(const char* verb) {
    // When the variable is not set, the launcher's rows drop out of UsageText and VerbNames, while
    // FindVerb and VerbHelp still know them.
    const char* list = std::getenv("ZELMAR_LAUNCHER_VERBS");
    if (!list) return false;
    // Blanks at both ends let the first and last verbs match as whole words. With the list
    // "uninstall stop", "install" is not found, because the letter before it is 'n' and not a
    // blank.
    const std::string padded = std::string(" ") + list + " ";
    return padded.find(std::string(" ") + verb + " ") != std::string::npos;
}

// Decides what is listed or suggested, not what can be explained: VerbHelp does not ask it, so
// 'help install' answers without a launcher too.
bool Shown(const VerbRow& row) {
    return !row.launcher || LauncherHas(row.name);
}

constexpr size_t kWidth = 79;  // the width the help is wrapped to
constexpr size_t kColumn = 25; // where an option's help line begins

// `text` wrapped to kWidth, every line after the first indented by `indent`, the first line
// starting at column `at`.
std::string Wrap(const std::string& text, size_t indent, size_t at) {
    // Fills each line greedily, word by word. `column` counts the characters already on the
    // current line, beginning with what the caller has put before the text.
    std::string out;
    size_t column = at;
    bool lineEmpty = true;
    for (size_t i = 0; i < text.size();) {
        // Words end at single blanks. Two blanks in a row yield an empty word, which keeps the
        // second blank when it stays within a line; a line end inside the text would be counted as
        // an ordinary character.
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const size_t length = end - i;
        // The 1 is the blank before the word. At column 70 a word of 8 letters ends at 79 and
        // stays; one of 9 goes to the next line. A word too long for any line is still written
        // whole, since an empty line takes whatever comes.
        if (!lineEmpty && column + 1 + length > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        // The blank is written only once the next word is known to stay on this line, so wrapping
        // leaves no blank at a line's end.
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out.append(text, i, length);
        column += length;
        lineEmpty = false;
        // After the last word this is one past the size, which the loop's `<` takes as the end.
        i = end + 1;
    }
    return out;
}

// "  -o, --output OUT.wav   the output ...", wrapped.
std::string OptionLine(const OptionRow& row) {
    std::string left = "  ";
    if (row.shortName) left += std::string("-") + row.shortName + ", ";
    left += row.name;
    if (row.value) left += std::string(" ") + row.value;
    // Up to 23 characters the help starts on the same line, at least two blanks away: "  -o,
    // --output OUT.wav" has 22 and gets 3. From 24 on it starts on a line of its own, as for "
    // --time-format hms|samples|seconds" with 35.
    left += left.size() + 1 < kColumn ? std::string(kColumn - left.size(), ' ')
                                      : "\n" + std::string(kColumn, ' ');
    // Both branches above leave the text at kColumn, which is why Wrap starts counting there.
    return left + Wrap(row.help, kColumn, kColumn) + "\n";
}

// The verb's options, under a heading for each scope.
std::string OptionsHelp(const VerbRow& verb) {
    // Needs its own pass before the headings are chosen: the Run group is called "run options:"
    // only where step options stand beside it, and plain "options:" otherwise.
    bool steps = false;
    for (const OptionRow* row = OptionRowsBegin(); row != OptionRowsEnd(); ++row)
        steps |= row->scope == OptionScope::Step && row->AppliesTo(verb.name);
    // The groups are printed in this order, and the rows of a group in the option table's order. A
    // new OptionScope needs an entry here, or its options are missing from every verb's help.
    const struct {
        OptionScope scope;
        const char* heading;
    } groups[] = {{OptionScope::Output, "where results go (exactly one):"},
                  {OptionScope::Step, "step options:"},
                  {OptionScope::Run, steps ? "run options:" : "options:"}};
    std::string out;
    bool positions = false;
    for (const auto& group : groups) {
        std::string lines;
        for (const OptionRow* row = OptionRowsBegin(); row != OptionRowsEnd(); ++row) {
            if (row->scope != group.scope || !row->AppliesTo(verb.name)) continue;
            lines += OptionLine(*row);
            // A flag's value is null and must be tested before a string is made of it. The words
            // are compared whole, so a new option that takes positions must call its value RANGE
            // or POS to bring in kPositions.
            positions |= row->value &&
                         (std::string(row->value) == "RANGE" || std::string(row->value) == "POS");
        }
        if (!lines.empty()) out += std::string(group.heading) + "\n" + lines;
    }
    return positions ? out + kPositions : out;
}

// What a synopsis says of the options, from the option table: each option of a verb that has
// three at most (beside --help), "[options]" for one that has more; nothing when the synopsis
// says it itself (run, copy) or for the launcher's verbs, whose options the launcher reads.
std::string InlineOptions(const VerbRow& verb) {
    // The ending "options]" covers "[options]" as well as "[step options]" and "[run options]".
    if (verb.launcher || std::string(verb.synopsis).find("options]") != std::string::npos)
        return "";
    std::string out;
    int count = 0;
    for (const OptionRow* row = OptionRowsBegin(); row != OptionRowsEnd(); ++row) {
        // A row for "*" applies to every verb, so naming it in each synopsis would tell nothing.
        if (std::string(row->verbs) == "*" || !row->AppliesTo(verb.name)) continue;
        ++count;
        out += " [" + row->Shown() + (row->value ? std::string(" ") + row->value : "") + "]";
    }
    // describe has exactly three and shows " [--block-size BYTES] [--json] [-q]"; a fourth would
    // turn that into " [options]". A verb without options gets an empty string.
    return count <= 3 ? out : " [options]";
}

// The verb's synopsis after `lead` ("usage: " or as many blanks), its further lines indented.
std::string Synopsis(const VerbRow& verb, const std::string& lead) {
    std::string out = lead + "zelmar ";
    for (const char* c = verb.synopsis; *c; ++c) {
        out += *c;
        // 7 is the length of "zelmar ", as Named has not run yet. With "usage: " as the lead that
        // makes 14 blanks, and the second line of run adds the 4 of its own synopsis.
        if (*c == '\n') out += std::string(lead.size() + 7, ' ');
    }
    return out + InlineOptions(verb) + "\n";
}

} // namespace

// Compares exactly and also finds launcher rows that are not shown, which lets TakeVerb say that
// such a verb belongs to the launcher. The pointer is into the constant table and stays valid.
const VerbRow* FindVerb(const std::string& name) {
    for (const VerbRow& row : kVerbRows)
        if (name == row.name) return &row;
    return nullptr;
}

// These are the candidates DidYouMean gets, so a launcher verb the user cannot give is not
// suggested.
std::vector<std::string> VerbNames() {
    std::vector<std::string> names;
    for (const VerbRow& row : kVerbRows)
        if (Shown(row)) names.push_back(row.name);
    return names;
}

// The word is not checked against the table and stays until the next call; an empty one brings
// back the general hint.
void SetHelpTopic(const std::string& verb) {
    g_topic = verb;
}

std::string HelpHint() {
    return "try '" + ProgramName() + " help" + (g_topic.empty() ? "" : " " + g_topic) + "'";
}

std::string UsageText() {
    std::string text, launcher;
    for (const VerbRow& row : kVerbRows) {
        if (!Shown(row)) continue;
        std::string& to = row.launcher ? launcher : text;
        // Only the first editor verb gets "usage: "; the others get seven blanks, the same width.
        // The launcher's rows are gathered apart because their heading comes between the two
        // lists.
        to += Synopsis(row, to.empty() && !row.launcher ? "usage: " : "       ");
    }
    if (!launcher.empty()) text += "the launcher's own verbs:\n" + launcher;
    return Named(
        text + "Without IN.wav, run, describe and copy work on a built-in demo sound. IN.wav may\n"
               "be - (a WAV on standard input) and -o - writes the WAV to standard output.\n"
               "'zelmar help VERB' shows the options of a verb; 'zelmar list' the commands.\n"
               "exit status: 0 success, " EXIT_USAGE ", 2 a bad input or a failed run,\n"
               "  130 an interrupt (nothing written)\n");
}

std::string VerbHelp(const std::string& name) {
    const VerbRow* verb = FindVerb(name);
    if (!verb) return "";
    // "exit status: " is 13 characters long, hence the start column given to Wrap; its further
    // lines are indented by 2.
    return Named(Synopsis(*verb, "usage: ") + Wrap(verb->text, 0, 0) + "\n" + OptionsHelp(*verb) +
                 "exit status: " + Wrap(verb->exits, 2, 13) + "\n");
}

std::string VersionLine() {
    return ProgramName() + " 1.1 (the Zelmar reference editor, for ZELAFX32.DLL 4.0)";
}

// Puts the name in through ProgramName, not Named, so the operation's own texts are printed as
// they stand. The quotes are for names with a blank, such as "Insert File".
int PrintHostOperation(const HostOperation& op) {
    std::printf("%s: %s (an operation of the editor)\nusage: %s run \"%s\" %s IN.wav -o "
                "OUT.wav\n%s\n",
                op.name, op.summary, ProgramName().c_str(), op.name, op.usage, op.details);
    return kExitOk;
}

// Tries the word as a verb, then as one of the editor's operations, then as a plug-in command.
// ThePlugin is asked for only in the last case, so the usage and a verb's help do not depend on
// it, and a verb hides a command of the same name.
int HelpVerb(const Options& o) {
    if (o.inputs.empty()) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    // There is one word at most: the help row allows 1, and ParseOptions puts just the verb here
    // for --help.
    const std::string& word = o.inputs[0];
    const std::string verb = VerbHelp(word);
    if (!verb.empty()) {
        std::fputs(verb.c_str(), stdout);
        return kExitOk;
    }
    // Not a verb: a command's description, found by the words `run` takes.
    if (const HostOperation* op = FindHostOperation(word)) return PrintHostOperation(*op);
    std::string why;
    const Plugin* plugin = ThePlugin(&why);
    if (!plugin) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    const int index = FindCommand(plugin->commands, word, &why);
    if (index < 0) {
        const std::string none = "no verb or command is named \"" + word + "\"";
        // Tests how FindCommand's reason begins. Only a plain unknown name leads on to a
        // suggestion; any other reason is shown in brackets. The test hangs on that wording, so
        // the two must change together.
        if (why.rfind("no command named", 0) != 0) return UsageError(none + " (" + why + ")");
        // The word may be a mistyped verb or a mistyped command, so both kinds are offered to
        // DidYouMean.
        std::vector<std::string> names = VerbNames();
        for (const CommandInfo& c : plugin->commands)
            names.push_back(c.Name());
        return UsageError(none + DidYouMean(word, names));
    }
    const CommandInfo& c = plugin->commands[static_cast<size_t>(index)];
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
