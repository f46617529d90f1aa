// The run verb: the command line turned into a job for the run layer, and the summary of what it
// did.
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
namespace {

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
                    : "length " + std::to_string(before->frames) + " -> " + Frames(after->frames);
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
                std::to_string(after->bitsPerSample) + "-bit (" + Seconds(after->frames, rate) +
                ")";
    }
    text += "; peak " + FormatDbfs(s.peak) + "; " + std::to_string(s.clipped) + " clipped";
    return text;
}

} // namespace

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

} // namespace zm
