// The verbs that show or copy a sound: list, info, copy, describe.
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/json.h"
#include "cli/options.h"
#include "cli/verbs.h"
#include "document/bytes.h"
#include "document/demo.h"
#include "document/document_io.h"
#include "document/wav.h"
#include "run/host_ops.h"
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
    if (o.json) {
        JsonWriter commands(true);
        for (const CommandInfo& c : plugin.commands)
            commands.Item(JsonWriter()
                              .Str("name", c.Name())
                              .Str("path", c.Path())
                              .Bool("hasDialog", c.HasDialog())
                              .Str("description", c.description)
                              .End());
        JsonWriter out;
        out.Str("plugin", plugin.name.empty() ? "ZELAFX32.DLL" : plugin.name);
        out.Str("version", std::to_string(plugin.version >> 24) + "." +
                               std::to_string((plugin.version >> 16) & 0xFF) + "." +
                               std::to_string(plugin.version & 0xFFFF));
        JsonWriter operations(true);
        for (const HostOperation& op : HostOperations())
            operations.Item(JsonWriter().Str("name", op.name).Str("description", op.summary).End());
        out.Add("commands", commands.End()).Add("operations", operations.End());
        std::printf("%s\n", out.End().c_str());
        return kExitOk;
    }
    std::printf("%s, version %u.%u build %u: %u commands\n",
                plugin.name.empty() ? "ZELAFX32.DLL" : plugin.name.c_str(), plugin.version >> 24,
                (plugin.version >> 16) & 0xFF, plugin.version & 0xFFFF,
                static_cast<unsigned>(plugin.commands.size()));
    for (const CommandInfo& c : plugin.commands)
        std::printf("  %-22s %-10s %s\n", c.Path().c_str(), c.HasDialog() ? "dialog" : "no dialog",
                    c.description.c_str());
    std::printf("the editor's own operations (steps of run like the commands):\n");
    for (const HostOperation& op : HostOperations())
        std::printf("  %-33s %s\n", op.name, op.summary);
    return kExitOk;
}

namespace {

// Whether and how the editor works on the file, in words: "as it is", "with --bits 16 ...",
// or "no: ..." with the reason.
std::string Editing(const WavLayout& l) {
    if (!l.tooLong.empty()) return "no: " + l.tooLong;
    if (l.format.channels > 2)
        return "no: " + std::to_string(l.format.channels) +
               " channels (the editor works on mono and stereo)";
    if (TakenAsItIs(l.storage)) return "as it is";
    return "with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)";
}

// The file's format line: "16-bit stereo" for the files the editor takes as they are (as it
// always was), the coding spelled out for the others.
std::string FormatWords(const WavLayout& l) {
    const WavStorage& st = l.storage;
    if (TakenAsItIs(st) && st.validBits == st.containerBits && st.tag != 0xFFFE && !st.rf64)
        return std::to_string(st.containerBits) + "-bit " + ChannelWord(l.format.channels);
    return DescribeStorage(st) + ", " + ChannelWord(l.format.channels);
}

// The facts of one file as JSON.
std::string InfoJson(const std::string& name, const WavLayout& l) {
    JsonWriter chunks(true);
    for (const WavChunk& c : l.chunks)
        chunks.Item(JsonWriter()
                        .Str("id", Printable(c.id))
                        .Num("size", static_cast<int64_t>(c.size))
                        .End());
    const WavStorage& st = l.storage;
    JsonWriter out;
    out.Str("file", ShownInput(name)).Num("bits", st.containerBits);
    out.Str("coding", st.coding == SampleCoding::Float ? "float" : "pcm");
    out.Num("validBits", st.validBits).Bool("extensible", st.tag == 0xFFFE).Bool("rf64", st.rf64);
    out.Str("editing", Editing(l));
    out.Num("channels", l.format.channels).Num("rate", l.format.samplesPerSec);
    out.Num("frames", l.fileFrames);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f",
                  l.format.samplesPerSec > 0 ? double(l.fileFrames) / l.format.samplesPerSec : 0.0);
    out.Add("seconds", seconds);
    AddLoopsAndCues(&out, l);
    out.Add("chunks", chunks.End());
    return out.End();
}

// The facts of one file; false when it cannot be read (its line already on standard error).
// With `json`, the file's JSON object goes to `json` instead of its lines to standard output.
bool InfoFile(const std::string& name, std::string* json) {
    LoadedSound sound;
    std::string why;
    const bool scanned = ScanInput(name, &sound, &why, WideFormat::Describe);
    PrintWarnings(sound.warnings);
    if (!scanned) {
        Error("%s", why.c_str());
        return false;
    }
    const WavLayout& l = sound.layout;
    if (json) {
        *json = InfoJson(name, l);
        return true;
    }
    std::printf("file: %s\n", ShownInput(name).c_str());
    std::printf("format: %s, %d Hz\n", FormatWords(l).c_str(), l.format.samplesPerSec);
    std::printf("editing: %s\n", Editing(l).c_str());
    std::printf("length: %lld frames (%.3f s)\n", static_cast<long long>(l.fileFrames),
                l.format.samplesPerSec > 0 ? double(l.fileFrames) / l.format.samplesPerSec : 0.0);
    PrintLoopsAndCues(l);
    // One line built whole: a file may hold a million chunks.
    std::string chunks = "chunks:";
    for (const WavChunk& c : l.chunks)
        chunks += " '" + Printable(c.id) + "' " + std::to_string(c.size);
    std::printf("%s\n", chunks.c_str());
    std::fflush(stdout);
    return true;
}

} // namespace

int InfoVerb(const Options& o) {
    // Several files: a blank line between them, and one that cannot be read stops nothing.
    std::string failed;
    size_t failures = 0;
    JsonWriter files(true);
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        if (i > 0 && !o.json) std::printf("\n");
        std::string json;
        if (!InfoFile(o.inputs[i], o.json ? &json : nullptr)) {
            failed += (failures++ ? ", " : "") + o.inputs[i];
        } else if (o.json) {
            files.Item(json);
        }
    }
    // One JSON document for every file, those that could be read.
    if (o.json) std::printf("%s\n", JsonWriter().Add("files", files.End()).End().c_str());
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

} // namespace zm
