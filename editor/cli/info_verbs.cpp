// The verbs that show or copy a sound: list, info, copy, describe.
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/options.h"
#include "cli/verbs.h"
#include "document/bytes.h"
#include "document/demo.h"
#include "document/document_io.h"
#include "document/wav.h"
#include "run/job.h"
#include "run/plugin_table.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {

int ListVerb(const Options& o) {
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

namespace {

// The facts of one file; false when it cannot be read (its line already on standard error).
bool InfoFile(const std::string& name) {
    LoadedSound sound;
    std::string why;
    const bool scanned = ScanInput(name, &sound, &why);
    PrintWarnings(sound.warnings);
    if (!scanned) {
        Error("%s", why.c_str());
        return false;
    }
    const WavLayout& l = sound.layout;
    std::printf("file: %s\n", ShownInput(name).c_str());
    std::printf("format: %d-bit %s, %d Hz\n", l.format.bitsPerSample,
                ChannelWord(l.format.channels).c_str(), l.format.samplesPerSec);
    std::printf("length: %d frames (%s)\n", l.frames,
                Seconds(l.frames, l.format.samplesPerSec).c_str());
    PrintLoopsAndCues(l);
    std::printf("chunks:");
    for (const WavChunk& c : l.chunks)
        std::printf(" '%.4s' %u", c.id, c.size);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

} // namespace

int InfoVerb(const Options& o) {
    // Several files: a blank line between them, and one that cannot be read stops nothing.
    std::string failed;
    size_t failures = 0;
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        if (i > 0) std::printf("\n");
        if (!InfoFile(o.inputs[i])) {
            failed += (failures++ ? ", " : "") + o.inputs[i];
        }
    }
    if (failures == 0) return kExitOk;
    if (o.inputs.size() > 1)
        Error("%zu of %zu files failed: %s", failures, o.inputs.size(), failed.c_str());
    return kExitFailed;
}

// A job without steps: the load and the save of every run, with its clean-up and interrupts.
int CopyVerb(const Options& o) {
    Job job;
    job.input = o.input();
    job.output = o.output;
    RunSettings settings = o.run;
    settings.quiet = true; // nothing to summarise
    JobReport report;
    std::string why;
    const int status = RunJob(job, settings, &report, &why);
    PrintWarnings(report.warnings);
    ReportStaleFiles(o, report);
    if (status == kExitUsage) return UsageError(why);
    if (status != kExitOk) Error("%s", why.c_str());
    return status;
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

} // namespace zm
