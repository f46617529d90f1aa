// What the command line's verbs share: the one-line errors, the words for lengths and formats,
// the loops and cues of a file, finding the command and loading the sound.
#include <cstdarg>

#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/help.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/verbs.h"
#include "document/bytes.h"
#include "document/demo.h"
#include "document/document_io.h"
#include "document/wav.h"
#include "run/job.h"
#include "run/plugin_table.h"
#include "run/program_name.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {

// Collects the helpers the command line's verbs lean on for messages and for loading. Every error
// text ends in Error, which writes one line to standard error; UsageError, PrintWarnings and the
// stale-file report are built on it. The small formatters return strings that other verbs put into
// longer sentences. FindPluginCommand and LoadSound print their own failures and hand back an exit
// status, so a caller just returns it when it is not kExitOk. Texts made elsewhere go through a
// "%s" format, because a percent sign in a file name would otherwise be read as a conversion.
void Error(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The layers below name the program 'zelmar' in their hints; the user may know it by
    // another name.
    std::string line = text;
    // Swaps the six letters after the opening quote, so with the name zm2 the text 'zelmar help'
    // becomes 'zm2 help'. The search needs the quote and the trailing space, which leaves other
    // uses of the word alone, such as a path.
    const std::string name = ProgramName();
    for (size_t at = line.find("'zelmar "); name != "zelmar" && at != std::string::npos;
         at = line.find("'zelmar ", at + 1))
        line.replace(at + 1, 6, name);
    std::fprintf(stderr, "%s%s\n", MessagePrefix(), line.c_str());
    std::fflush(stderr);
}

void PrintWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        Error("warning: %s", w.c_str());
}

void ReportStaleFiles(const Options& o, const JobReport& report) {
    ReportStaleFiles(o.run.quiet, report);
}

void ReportStaleFiles(bool quiet, const JobReport& report) {
    // An empty line means there is nothing worth reporting; the threshold lies in StaleFilesLine,
    // not here.
    const std::string line = StaleFilesLine(report.staleBytes);
    if (!quiet && !line.empty()) Error("%s", line.c_str());
}

int UsageError(const std::string& text) {
    Error("%s", text.c_str());
    std::fprintf(stderr, "%s\n", HelpHint().c_str());
    std::fflush(stderr);
    // Returned so that a verb can write "return UsageError(...)" and leave in one step.
    return kExitUsage;
}

std::string Seconds(int32_t frames, int32_t rate) {
    char text[32];
    // A rate of zero or less gives "0.000 s" instead of a division by zero; 66150 frames at 44100
    // Hz give "1.500 s".
    std::snprintf(text, sizeof text, "%.3f s", rate > 0 ? static_cast<double>(frames) / rate : 0.0);
    return text;
}

std::string Frames(int32_t n) {
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

std::string ChannelWord(int32_t channels) {
    return channels == 1   ? "mono"
           : channels == 2 ? "stereo"
                           : std::to_string(channels) + " channels";
}

void PrintLoopsAndCues(const WavLayout& layout) {
    const auto& s = layout.sampler;
    // The sampler body has a 36-byte head with the loop count at offset 28. A shorter body, an
    // empty one included, counts as no loops, so the read at 28 stays inside the data.
    const uint32_t loops = s.size() >= 36 ? Get32(s.data() + 28) : 0;
    std::printf("loops: %u\n", loops);
    static const char* kTypes[] = {"forward", "alternating", "backward"};
    for (uint32_t i = 0; i < loops; ++i) {
        // Loop records are 24 bytes each and follow the head: loop 0 starts at byte 36, loop 1 at
        // 60. AddLoopsAndCues walks the same layout, so a change to these offsets belongs in both.
        const uint8_t* loop = s.data() + 36 + 24 * i;
        const uint32_t type = Get32(loop + 4), count = Get32(loop + 20);
        const uint32_t first = Get32(loop + 8), last = Get32(loop + 12);
        // The range as --loop takes it too (the chunk's last frame is inclusive).
        const std::string range = first <= last ? " (" + FramesRange(first, last) + ")" : "";
        // Only types 0 to 2 index the table; a larger one is shown by its number, as in "type 7".
        const std::string kind = type < 3 ? kTypes[type] : "type " + std::to_string(type);
        std::printf("  loop %u: frames %u to %u%s, %s, play count %u%s\n", i, first, last,
                    range.c_str(), kind.c_str(), count, count == 0 ? " (endless)" : "");
    }
    std::printf("cues: %u\n", static_cast<unsigned>(layout.cues.size()));
    for (const WavCue& c : layout.cues)
        std::printf("  cue %u: frame %d\n", c.id, c.position);
}

void AddLoopsAndCues(JsonWriter* out, const WavLayout& layout) {
    const auto& s = layout.sampler;
    const uint32_t count = s.size() >= 36 ? Get32(s.data() + 28) : 0;
    static const char* kTypes[] = {"forward", "alternating", "backward"};
    JsonWriter loops(true);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* loop = s.data() + 36 + 24 * i;
        const uint32_t type = Get32(loop + 4);
        JsonWriter one;
        one.Num("first", Get32(loop + 8)).Num("last", Get32(loop + 12));
        // An unlisted type is still written as a string, "7" without the word "type", so the
        // member keeps one JSON type for its readers.
        one.Str("type", type < 3 ? kTypes[type] : std::to_string(type));
        loops.Item(one.Num("playCount", Get32(loop + 20)).End());
    }
    JsonWriter cues(true);
    for (const WavCue& c : layout.cues)
        cues.Item(JsonWriter().Num("id", c.id).Num("frame", c.position).End());
    out->Add("loops", loops.End()).Add("cues", cues.End());
}

// The plug-in and the command the user named. Returns an exit status other than 0 on failure.
int FindPluginCommand(const std::string& name, const CommandInfo** command,
                      const std::string& notFound) {
    std::string why;
    const Plugin* plugin = ThePlugin(&why);
    // A plug-in that cannot be had is a failed run, while an unknown command name further down is
    // a usage error with the help hint; the two give different exit statuses.
    if (!plugin) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    const int index = FindCommand(plugin->commands, name, &why);
    // On success the caller's pointer refers to an entry of the plug-in's own command list, not to
    // a copy. On failure it is left untouched.
    if (index < 0) return UsageError(notFound.empty() ? why : notFound + " (" + why + ")");
    *command = &plugin->commands[static_cast<size_t>(index)];
    return kExitOk;
}

// Checks the input (when one is given) and makes the document.
int LoadSound(const Options& o, LoadedSound* sound, bool scanOnly) {
    std::string why;
    // A sound already marked fromFile is not scanned a second time. With no input named the scan
    // is skipped too, and LoadDocument still runs below.
    if (!o.input().empty() && !sound->fromFile) {
        const bool scanned = ScanInput(o.input(), sound, &why);
        // Printed before the result is looked at, so warnings gathered ahead of a failure still
        // reach the user, followed by the error itself.
        PrintWarnings(sound->warnings);
        if (!scanned) {
            Error("%s", why.c_str());
            return kExitFailed;
        }
    }
    if (scanOnly) return kExitOk;
    if (!LoadDocument(sound, o.run.blockSize, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace zm
