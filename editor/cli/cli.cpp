// The verbs of zelmar.exe: list, describe, run, info, copy. A run is handed to the run layer
// (run/job.h) as a job; this file turns the command line into that job and reports what it did.
#include "cli/cli.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "document/bytes.h"
#include "document/demo.h"
#include "document/document_io.h"
#include "cli/options.h"
#include "run/plugin_table.h"
#include "document/wav.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

void Error(const char* format, ...) {
    std::fputs("zelmar: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int UsageError(const std::string& text) {
    Error("%s", text.c_str());
    std::fputs(UsageText(), stderr);
    return kExitUsage;
}

std::string Seconds(int32_t frames, int32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", rate > 0 ? static_cast<double>(frames) / rate : 0.0);
    return text;
}

std::string Frames(int32_t n) {
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

std::string ChannelWord(int32_t channels) {
    return channels == 1 ? "mono" : "stereo";
}

void PrintLoopsAndCues(const WavLayout& layout) {
    const auto& s = layout.sampler;
    const uint32_t loops = s.size() >= 36 ? Get32(s.data() + 28) : 0;
    std::printf("loops: %u\n", loops);
    static const char* kTypes[] = {"forward", "alternating", "backward"};
    for (uint32_t i = 0; i < loops; ++i) {
        const uint8_t* loop = s.data() + 36 + 24 * i;
        const uint32_t type = Get32(loop + 4), count = Get32(loop + 20);
        std::printf("  loop %u: frames %u to %u, %s, play count %u%s\n", i, Get32(loop + 8),
                    Get32(loop + 12), type < 3 ? kTypes[type] : "type ", count,
                    count == 0 ? " (endless)" : "");
    }
    std::printf("cues: %u\n", static_cast<unsigned>(layout.cues.size()));
    for (const ZkCue& c : layout.cues)
        std::printf("  cue %u: frame %d\n", c.id, c.position);
}

// The plug-in and the command the user named. Returns an exit status other than 0 on failure.
int FindPluginCommand(const std::string& name, const CommandInfo** command) {
    std::string why;
    const Plugin* plugin = ThePlugin(&why);
    if (!plugin) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    const int index = FindCommand(plugin->commands, name, &why);
    if (index < 0) return UsageError(why);
    *command = &plugin->commands[static_cast<size_t>(index)];
    return kExitOk;
}

// Checks the input (when one is given) and makes the document.
int LoadSound(const Options& o, LoadedSound* sound, bool scanOnly = false) {
    std::string why;
    if (!o.input().empty() && !sound->fromFile && !ScanInput(o.input(), sound, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    if (scanOnly) return kExitOk;
    if (!LoadDocument(sound, o.run.blockSize, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int ListVerb() {
    std::string why;
    const Plugin* found = ThePlugin(&why);
    if (!found) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    const Plugin& plugin = *found;
    std::printf("%s, version %u.%u build %u: %u commands\n",
                plugin.name.empty() ? "ZELAFX32.DLL" : plugin.name.c_str(), plugin.version >> 24,
                (plugin.version >> 16) & 0xFF, plugin.version & 0xFFFF,
                static_cast<unsigned>(plugin.commands.size()));
    for (const CommandInfo& c : plugin.commands)
        std::printf("  %-22s %-10s %s\n", c.Path().c_str(), c.HasDialog() ? "dialog" : "no dialog",
                    c.description.c_str());
    return kExitOk;
}

int InfoVerb(const Options& o) {
    LoadedSound sound;
    if (int status = LoadSound(o, &sound, true)) return status;
    const WavLayout& l = sound.layout;
    std::printf("file: %s\n", o.input().c_str());
    std::printf("format: %d-bit %s, %d Hz\n", l.format.bitsPerSample,
                ChannelWord(l.format.channels).c_str(), l.format.samplesPerSec);
    std::printf("length: %d frames (%s)\n", l.frames,
                Seconds(l.frames, l.format.samplesPerSec).c_str());
    PrintLoopsAndCues(l);
    std::printf("chunks:");
    for (const WavChunk& c : l.chunks)
        std::printf(" '%.4s' %u", c.id, c.size);
    std::printf("\n");
    return kExitOk;
}

int CopyVerb(const Options& o) {
    if (!o.input().empty() && SameFile(o.input(), o.output))
        return UsageError("the output " + o.output + " is the input file, which is never written");
    std::string why;
    if (!CheckOutputPath(o.output, &why)) return UsageError(why);
    LoadedSound sound;
    if (int status = LoadSound(o, &sound)) return status;
    if (!SaveDocument(sound.sf, &sound, o.output, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int DescribeVerb(const Options& o) {
    LoadedSound sound;
    if (int status = LoadSound(o, &sound, true)) return status;
    const CommandInfo* command = nullptr;
    if (int status = FindPluginCommand(o.steps[0].command, &command)) return status;
    std::printf("%s: %s\n", command->Path().c_str(), command->description.c_str());
    if (!command->HasDialog()) {
        std::printf("no dialog: the command runs without parameters\n");
    } else {
        if (int status = LoadSound(o, &sound)) return status;
        SoundFile* sf = sound.sf;
        sf->hwndOwner = HiddenOwner();
        sf->selStart = 0;
        sf->selEnd = sf->lengthSamples - 1;
        sf->channelSelect = 2;
        ZkSetOption("quiet", 1);
        ZuDialogScript script{};
        script.presetIndex = -1;
        script.describe = 1;
        script.out = stdout;
        std::fflush(stdout);
        ZuSetDialogScript(&script);
        const int32_t depth = ZkUndoDepth(sf);
        const int result = command->proc(sf);
        char why[512] = "";
        const int outcome = ZuLastDialogOutcome(why, sizeof why);
        ZuSetDialogScript(nullptr);
        std::fflush(stdout);
        if (ZkUndoDepth(sf) > depth) ZkUndo(sf);
        if (outcome == 0) {
            Error("%s answered %d without opening its dialog (%s)", command->Name().c_str(), result,
                  ResultMeaning(result).c_str());
            return kExitFailed;
        }
        if (why[0]) {
            Error("%s: the dialog could not be described: %s", command->Name().c_str(), why);
            return kExitFailed;
        }
    }
    if (sound.fromFile) PrintLoopsAndCues(sound.layout);
    return kExitOk;
}

std::string ChannelsChanged(const ChangeStats& s, int32_t channels) {
    if (channels == 1) return "mono";
    if (s.channelChanged[0] && s.channelChanged[1]) return "both channels";
    return s.channelChanged[0] ? "left channel" : "right channel";
}

std::string Summary(const std::string& name, const SoundShape& beforeShape,
                    const SoundShape& afterShape, const ChangeStats& s) {
    const SoundShape* before = &beforeShape;
    const SoundShape* after = &afterShape;
    std::string text = name + ": " + ResultMeaning(0) + "; ";
    const int32_t rate = after->samplesPerSec;
    if (s.shapeChanged) {
        text += before->frames == after->frames
                    ? Frames(after->frames)
                    : "length " + std::to_string(before->frames) + " -> " +
                          Frames(after->frames);
        text += before->channels == after->channels
                    ? ", " + ChannelWord(after->channels)
                    : ", " + ChannelWord(before->channels) + " -> " + ChannelWord(after->channels);
        text += before->bitsPerSample == after->bitsPerSample
                    ? ", " + std::to_string(after->bitsPerSample) + "-bit"
                    : ", " + std::to_string(before->bitsPerSample) + "-bit -> " +
                          std::to_string(after->bitsPerSample) + "-bit";
        text += " (" + Seconds(after->frames, rate) + ")";
    } else {
        if (s.estimated)
            text += "frames " + std::to_string(s.firstFrame) + " to " +
                    std::to_string(s.lastFrame) + " processed (" +
                    ChannelsChanged(s, after->channels) + ")";
        else if (s.changedFrames == 0)
            text += "no samples changed";
        else
            text += Frames(s.changedFrames) + " changed between " + std::to_string(s.firstFrame) +
                    " and " + std::to_string(s.lastFrame) + " (" +
                    ChannelsChanged(s, after->channels) + ")";
        text += "; " + Frames(after->frames) + ", " + ChannelWord(after->channels) + ", " +
                std::to_string(after->bitsPerSample) + "-bit (" +
                Seconds(after->frames, rate) + ")";
    }
    text += "; peak " + FormatDbfs(s.peak) + "; " + std::to_string(s.clipped) + " clipped";
    return text;
}

int RunVerb(const Options& o) {
    Job job;
    job.input = o.input();
    job.output = o.output;
    job.steps = o.steps;
    JobReport report;
    std::string why;
    const int status = RunJob(job, o.run, &report, &why);
    if (status == kExitUsage) return UsageError(why);
    if (status != kExitOk) {
        Error("%s", why.c_str());
        return status;
    }
    if (!o.run.quiet) {
        for (const StepReport& step : report.steps)
            if (!step.undoReport.empty()) std::printf("%s\n", step.undoReport.c_str());
        std::string name = report.steps[0].name;
        for (size_t i = 1; i < report.steps.size(); ++i)
            name += ", " + report.steps[i].name;
        std::printf("%s\n", Summary(name, report.before, report.after, report.stats).c_str());
    }
    return kExitOk;
}

} // namespace

int ZelmarMain(const std::vector<std::string>& args) {
    Options o;
    std::string why;
    if (!ParseOptions(args, &o, &why)) return UsageError(why);
    if (o.verb == "help") {
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }
    if (o.verb == "list") return ListVerb();
    if (o.verb == "info") return InfoVerb(o);
    if (o.verb == "copy") return CopyVerb(o);
    if (o.verb == "describe") return DescribeVerb(o);
    return RunVerb(o);
}

} // namespace zm
