// The run verb: the command line turned into a job for the run layer, and the summary of what it
// did.
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/verbs.h"
#include "document/bytes.h"
#include "document/demo.h"
#include "document/document_io.h"
#include "document/wav_file.h"
#include "run/job.h"
#include "run/plugin_table.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

// Turns the parsed options into a job, runs it and words what happened to the sound. RunVerb goes
// through MakeJobs, ChooseOnce and RunOne in that order, each one stopping the verb when it fails,
// and prints the collected lines only after success. CatVerb does no joining itself: it compares
// the formats of all inputs, rewrites the options as a chain of Insert File steps and passes them
// to RunVerb. JobSummary builds the report text, with StepLine for the single steps of a chain and
// Summary for the whole job.
std::string ChannelsChanged(const ChangeStats& s, int32_t channels) {
    if (channels == 1) return "mono";
    if (s.channelChanged[0] && s.channelChanged[1]) return "both channels";
    return s.channelChanged[0] ? "left channel" : "right channel";
}

// The frames `first` to `last` as times in the run's time format, as a range the options take
// (", 00:00:01.000..00:00:02.000", rounded to the millisecond: the frames before them are the
// exact form); nothing when the format is samples.
std::string RangeTimes(int32_t first, int32_t last, int32_t rate, TimeFormat format) {
    const int32_t kind = static_cast<int32_t>(format);
    if (format == TimeFormat::Samples) return "";
    // The last frame is inclusive but the printed end is not, hence the 1 added: frames 44100 to
    // 88199 at 44100 Hz end at the time of frame 88200, two seconds. Widening to 64 bits comes
    // first, so the addition cannot overflow at the largest 32-bit frame number.
    return ", " + FormatFrames(first, rate, kind) + ".." +
           FormatFrames(static_cast<int64_t>(last) + 1, rate, kind);
}

std::string Summary(const std::string& name, const SoundShape& beforeShape,
                    const SoundShape& afterShape, const ChangeStats& s, TimeFormat format) {
    const SoundShape* before = &beforeShape;
    const SoundShape* after = &afterShape;
    std::string text = name + ": " + ResultMeaning(0) + "; ";
    const int32_t rate = after->samplesPerSec;
    // When the shape changed, only shapes are compared and the counts of changed samples are left
    // out. Each property is given once if it is the same on both sides and as "old -> new" if not.
    // Halving one second of 16-bit stereo at 44100 Hz reads "length 44100 -> 22050 frames, stereo,
    // 16-bit (0.500 s)".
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
        // Tested before changedFrames, because an estimated result names only the range that was
        // processed and must not be worded as a count of changed frames.
        if (s.estimated)
            text += "processed " + FramesRange(s.firstFrame, s.lastFrame) + " (" +
                    ChannelsChanged(s, after->channels) + ")" +
                    RangeTimes(s.firstFrame, s.lastFrame, rate, format);
        else if (s.changedFrames == 0)
            text += "no samples changed";
        else
            text += Frames(s.changedFrames) + " changed in " +
                    FramesRange(s.firstFrame, s.lastFrame) + " (" +
                    ChannelsChanged(s, after->channels) + ")" +
                    RangeTimes(s.firstFrame, s.lastFrame, rate, format);
        // The shape is unchanged on this path, so the values after the run stand for both sides.
        text += "; " + Frames(after->frames) + ", " + ChannelWord(after->channels) + ", " +
                std::to_string(after->bitsPerSample) + "-bit (" + Seconds(after->frames, rate) +
                ")";
    }
    text += "; peak " + FormatDbfs(s.peak) + "; " + std::to_string(s.clipped) + " clipped";
    // A negative count means the clause does not apply and is dropped; zero is a real count and is
    // printed.
    if (s.framesWritten16 >= 0)
        text += "; " + std::to_string(s.framesWritten16) +
                (s.framesWritten16 == 1 ? " frame" : " frames") +
                " written at 16-bit precision, the others as they were";
    return text;
}

// A step of a chain: what it did to the document's shape (the samples are measured for the
// whole chain only, on the way of the save).
std::string StepLine(size_t index, const std::string& name, const SoundShape& before,
                     const SoundShape& after, int32_t updateFlags) {
    // The index counts from 0 and the text from 1, to match the numbering JobSummary puts before
    // an undo report.
    std::string text =
        "step " + std::to_string(index + 1) + ", " + name + ": " + ResultMeaning(0) + "; ";
    text += before.frames == after.frames
                ? Frames(after.frames)
                : "length " + std::to_string(before.frames) + " -> " + Frames(after.frames);
    text += before.channels == after.channels
                ? ", " + ChannelWord(after.channels)
                : ", " + ChannelWord(before.channels) + " -> " + ChannelWord(after.channels);
    text += before.bitsPerSample == after.bitsPerSample
                ? ", " + std::to_string(after.bitsPerSample) + "-bit"
                : ", " + std::to_string(before.bitsPerSample) + "-bit -> " +
                      std::to_string(after.bitsPerSample) + "-bit";
    // The shape alone cannot show whether samples were touched, so the remark rests on the update
    // flags: only a step that reported none of them gets it.
    return text + (updateFlags == 0 ? " (nothing changed)" : "");
}

} // namespace

std::vector<std::string> JobSummary(const JobReport& report, const std::string& prefix,
                                    TimeFormat format) {
    std::vector<std::string> lines;
    const size_t n = report.steps.size();
    for (size_t i = 0; i < n; ++i) {
        const StepReport& step = report.steps[i];
        // Comes ahead of the step's own line and appears even for a single step, then without the
        // step number.
        if (!step.undoReport.empty())
            lines.push_back(prefix + (n > 1 ? "step " + std::to_string(i + 1) + ", " : "") +
                            step.undoReport);
        // A step records only its shape before, so its shape after is taken from the next step,
        // and from the report for the last one. With three steps, step 2 is described by
        // steps[1].before and steps[2].before. A single step gets no such line, since the summary
        // would repeat it.
        if (n > 1)
            lines.push_back(prefix + StepLine(i, step.name, step.before,
                                              i + 1 < n ? report.steps[i + 1].before : report.after,
                                              step.updateFlags));
    }
    std::string name = n ? report.steps[0].name : "";
    for (size_t i = 1; i < n; ++i)
        name += ", " + report.steps[i].name;
    // Always the last line and always present, whatever the number of steps; it spans the first
    // shape to the final one.
    lines.push_back(prefix + Summary(name, report.before, report.after, report.stats, format));
    return lines;
}

int RunVerb(const Options& o) {
    std::vector<Job> jobs;
    std::string why;
    if (MakeJobs(o, &jobs, &why) != kExitOk) return UsageError(why);
    // A copy, because ChooseOnce gets a pointer to the settings and may alter them, while the
    // options are const.
    RunSettings settings = o.run;
    // Any status other than 0 ends the verb here without a message from this function.
    if (int status = ChooseOnce(&jobs, &settings)) return status;
    std::vector<std::string> lines;
    // Runs the first job alone, so the list must hold at least one when MakeJobs reports success.
    const int status = RunOne(jobs[0], settings, false, &lines, &why);
    // Kept apart from other failures so that the hint to the help follows the reason.
    if (status == kExitUsage) return UsageError(why);
    if (status != kExitOk) {
        Error("%s", why.c_str());
        return status;
    }
    // With the sound on standard output, what a person reads goes to standard error.
    FILE* out = IsStandardStream(o.output) ? stderr : stdout;
    for (const std::string& line : lines)
        std::fprintf(out, "%s\n", line.c_str());
    return kExitOk;
}

int CatVerb(const Options& o) {
    // One format: the rate, the channels and the sample size of the first file. (Insert File
    // refuses another rate itself; the channels and sizes are checked here, before any work.)
    LoadedSound first;
    std::string why;
    // Reads inputs[0] unconditionally, so at least one input must have been named before this verb
    // is called.
    if (!ScanInput(o.inputs[0], &first, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    // A reference into `first`, which therefore has to live until the comparisons are done.
    const WavFormat& format = first.layout.format;
    for (size_t i = 1; i < o.inputs.size(); ++i) {
        LoadedSound other;
        if (!ScanInput(o.inputs[i], &other, &why)) {
            Error("%s", why.c_str());
            return kExitFailed;
        }
        const WavFormat& l = other.layout.format;
        // Rate, channels and sample size must all match: a 48000 Hz file after a 44100 Hz one is
        // refused even if both are 16-bit stereo. Since this loop finishes before RunVerb is
        // called, a mismatch in the last file stops the verb before anything is joined.
        if (l.samplesPerSec != format.samplesPerSec || l.channels != format.channels ||
            l.bitsPerSample != format.bitsPerSample) {
            Error("cannot join %s (%d Hz, %s, %d-bit) to %s (%d Hz, %s, %d-bit): the files must "
                  "have one format; nothing written",
                  ShownInput(o.inputs[i]).c_str(), int(l.samplesPerSec),
                  ChannelWord(l.channels).c_str(), int(l.bitsPerSample),
                  ShownInput(o.inputs[0]).c_str(), int(format.samplesPerSec),
                  ChannelWord(format.channels).c_str(), int(format.bitsPerSample));
            return kExitFailed;
        }
    }
    // A chain on the first file: each later file inserted at its end, loops and cues along.
    Options run = o;
    run.verb = "run";
    // The other files reach the run through the steps alone; left among the inputs they would be
    // named twice.
    run.inputs = {o.inputs[0]};
    run.steps.clear();
    // The steps keep the order of the command line: inputs a, b and c give two steps, b and then
    // c. A single input gives none.
    for (size_t i = 1; i < o.inputs.size(); ++i) {
        Step step;
        step.command = "Insert File";
        step.file = o.inputs[i];
        step.clipMarkers = true;
        step.answer = IDNO;
        step.hasCursor = true;
        // Every step gets the position "end", so each insertion goes behind what is already there
        // instead of in front of it.
        ParsePosition("end", &step.cursorAt, &why);
        run.steps.push_back(step);
    }
    return RunVerb(run);
}

} // namespace zm
