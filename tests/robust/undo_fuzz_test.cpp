// Undo fuzz: seeded random sequences of the fourteen commands, each with a random selection,
// channel, cursor, preset and message-box answer, run through the run layer on a document with a
// sampler loop and a cue point, and of the editor's own edits (delete, crop, insert, paste over a
// range, mix, one lane; now and then with a write that fails), mixed with random undos and redos.
// Every state of the document (samples, length, channels, bits, rate, loops, cues) has a checksum
// recorded when the state was first reached; whenever the history comes back to a state, the
// document must match it, and the kernel's undo and redo depths must match the history. A failed
// command must leave the document as it was.
//
// Each seed is independent; a failure names its seed and step. ZELMAR_UNDO_FUZZ_SEED=S replays
// seed S alone; ZELMAR_UNDO_FUZZ_SEEDS=N and ZELMAR_UNDO_FUZZ_STEPS=M make a longer campaign
// (bench/undo_fuzz runs one).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "document/bytes.h"
#include "document/document_io.h"
#include "run/host_ops.h"
#include "run/job.h"
#include "run/plugin_table.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

namespace {

using namespace zm;

uint64_t Mix(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The checksum of everything undo must give back.
uint64_t Checksum(SoundFile* sf) {
    uint64_t h = 1469598103934665603ull;
    const int32_t shape[4] = {sf->lengthSamples, sf->channels, sf->bitsPerSample,
                              sf->samplesPerSec};
    h = Mix(h, shape, sizeof shape);
    std::vector<int16_t> piece(size_t(65536) * sf->channels);
    for (int32_t at = 0; at < sf->lengthSamples;) {
        const int32_t n = std::min<int32_t>(65536, sf->lengthSamples - at);
        if (ZkReadFrames(sf, at, n, piece.data()) != n) return 0;
        h = Mix(h, piece.data(), size_t(n) * sf->channels * 2);
        at += n;
    }
    const void* sampler = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &sampler);
    if (size) h = Mix(h, sampler, size);
    std::vector<ZkCue> cues(size_t(ZkGetCues(sf, nullptr, 0)));
    if (!cues.empty()) ZkGetCues(sf, cues.data(), int32_t(cues.size()));
    for (const ZkCue& c : cues)
        h = Mix(h, &c, sizeof c);
    return h;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The samples a document was made from, served to the kernel as its source.
int WINAPI ServeSamples(void* context, int64_t first, int32_t count, int16_t* out) {
    const auto* samples = static_cast<const std::vector<int16_t>*>(context);
    if (first < 0 || count < 0 || first + count > int64_t(samples->size())) return 0;
    std::copy_n(samples->data() + first, count, out);
    return 1;
}

// A fresh document for a seed: mono or stereo, 8 or 16 bits, a few thousand frames of noise
// and tones, one forward loop inside it and one cue point. With `source`, the document keeps
// its samples there until they are written, in chunks of `chunk` samples (the command line's
// way, made small so that operations cross many chunks); the vector must outlive it.
void MakeDocument(std::mt19937& rng, LoadedSound* sound, uint32_t blockSize,
                  std::vector<int16_t>* source, int32_t chunk) {
    const int32_t channels = 1 + int32_t(rng() % 2);
    const int32_t frames = 2000 + int32_t(rng() % 6000);
    ZkDocumentSetup setup{22050, channels, rng() % 4 == 0 ? 8 : 16, blockSize, nullptr};
    std::vector<int16_t> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(int32_t(rng() % 50000) - 25000);
    if (source) {
        *source = samples;
        sound->sf = ZkCreateDocument(&setup, nullptr, 0);
        ASSERT_NE(sound->sf, nullptr) << ZkLastError();
        ZkSetOption("source-chunk", chunk);
        const int attached = ZkReserveFrames(sound->sf, frames) == 0 &&
                             ZkAttachSource(sound->sf, ServeSamples, source) == 0;
        ZkSetOption("source-chunk", 0);
        ASSERT_TRUE(attached) << ZkLastError();
    } else {
        sound->sf = ZkCreateDocument(&setup, samples.data(), frames);
        ASSERT_NE(sound->sf, nullptr) << ZkLastError();
    }
    std::vector<uint8_t> sampler(36 + 24, 0);
    Put32(sampler.data() + 28, 1);
    const uint32_t start = 200 + rng() % uint32_t(frames / 2);
    Put32(sampler.data() + 36 + 8, start);
    Put32(sampler.data() + 36 + 12, start + 100 + rng() % uint32_t(frames / 3));
    ASSERT_EQ(ZkSetSamplerChunk(sound->sf, sampler.data(), uint32_t(sampler.size())), 0);
    const ZkCue cue{1, int32_t(rng() % uint32_t(frames))};
    ASSERT_EQ(ZkSetCues(sound->sf, &cue, 1), 0);
}

// A random step: one of the commands, with a preset for one with a dialog (an index that may be
// past its table: a failure the run must roll back), a selection, a channel, a cursor, an answer.
Step RandomStep(std::mt19937& rng, const Plugin& plugin, SoundFile* sf) {
    const CommandInfo& command = plugin.commands[rng() % plugin.commands.size()];
    Step step;
    step.command = command.Name();
    if (command.HasDialog() && rng() % 4 != 0) {
        step.hasPreset = true;
        step.presetIndex = int32_t(rng() % 9);
    }
    const int32_t length = sf->lengthSamples;
    if (length > 0 && rng() % 3 != 0) {
        step.hasSelect = true;
        step.selFirst = int32_t(rng() % uint32_t(length));
        step.selLast = step.selFirst + int32_t(rng() % uint32_t(length - step.selFirst));
    }
    step.channel = sf->channels == 2 ? int32_t(rng() % 3) : (rng() % 2 == 0 ? 0 : 2);
    step.hasChannel = true;
    step.cursor = int32_t(rng() % uint32_t(length + 1));
    step.hasCursor = true;
    const int32_t answers[3] = {0, IDYES, IDNO};
    step.answer = answers[rng() % 3];
    return step;
}

// A random edit of the editor's own (delete, crop, insert, paste over a range, mix, one lane),
// with a clip copied out of the document itself; `clip` keeps it for the edit.
HostEdit RandomEdit(std::mt19937& rng, SoundFile* sf, DocumentHolder* clip, std::string* did) {
    HostEdit edit;
    const int32_t length = sf->lengthSamples;
    const int32_t first = length ? int32_t(rng() % uint32_t(length)) : 0;
    const int32_t frames = length ? 1 + int32_t(rng() % uint32_t(length - first)) : 0;
    const unsigned kind = rng() % 5;
    const int32_t lane = sf->channels == 2 && kind == 4 ? int32_t(rng() % 2) : 2;
    *clip = DocumentHolder(
        ZkCopyFrames(sf, first, std::min(frames, 1 + int32_t(rng() % 3000)), lane, nullptr));
    edit.clip = clip->sf;
    edit.at = int32_t(rng() % uint32_t(length + 1));
    edit.first = first;
    edit.frames = frames;
    edit.levels[0] = int32_t(rng() % 1200) - 900;
    edit.levels[1] = int32_t(rng() % 1200) - 900;
    const char* names[5] = {"Delete", "Crop", "Insert", "Paste Mix", "Replace Lane"};
    edit.kind = kind == 0   ? HostEdit::Kind::Delete
                : kind == 1 ? HostEdit::Kind::Crop
                : kind == 2 ? HostEdit::Kind::Insert
                : kind == 3 ? HostEdit::Kind::Mix
                : lane != 2 ? HostEdit::Kind::ReplaceLane
                            : HostEdit::Kind::Insert;
    if (edit.kind == HostEdit::Kind::Insert) {
        edit.first = edit.at = std::min(edit.at, first);
        edit.frames = rng() % 2 ? 0 : std::min(frames, length - edit.at);
        if (!edit.clip || edit.clip->lengthSamples == 0) edit.kind = HostEdit::Kind::Delete;
    }
    if (edit.kind == HostEdit::Kind::Delete || edit.kind == HostEdit::Kind::Crop)
        edit.frames = std::min(frames, length - first);
    *did = std::string(names[kind]) + " " + std::to_string(edit.first) + "+" +
           std::to_string(edit.frames) + " at " + std::to_string(edit.at);
    return edit;
}

std::string Describe(const Step& s) {
    std::string text = s.command;
    if (s.hasPreset) text += " --preset " + std::to_string(s.presetIndex);
    if (s.hasSelect) text += " --select " + FramesRange(s.selFirst, s.selLast);
    text +=
        " --channel " + std::to_string(s.channel) + " --cursor " + std::to_string(s.cursor) + "s";
    return text;
}

// What the sequences did, so a run shows it exercised something.
struct Tally {
    int changed = 0, unchanged = 0, failed = 0, undos = 0, redos = 0, refused = 0;
};

// One seed's sequence. Returns "" or what went wrong, with the step.
std::string RunSeed(uint32_t seed, int steps, Tally* tally) {
    std::string why;
    const Plugin* plugin = ThePlugin(&why);
    if (!plugin) return "no plug-in: " + why;
    std::mt19937 rng(seed);
    const uint32_t blockSizes[3] = {0, 64, 4096};
    RunSettings settings;
    settings.quiet = true;
    settings.blockSize = blockSizes[rng() % 3];
    // Odd seeds keep their samples in a source, in chunks of 1 to 3000 samples (drawn apart
    // from the sequence, which stays the same for every seed).
    std::vector<int16_t> source;
    const int32_t chunk = 1 + int32_t(std::mt19937(seed ^ 0x5eed)() % 3000);
    LoadedSound sound;
    MakeDocument(rng, &sound, settings.blockSize, seed % 2 ? &source : nullptr, chunk);
    if (!sound.sf) return "no document";
    SoundFile* sf = sound.sf;
    std::vector<uint64_t> states{Checksum(sf)};
    size_t at = 0; // the history's present state
    for (int i = 0; i < steps; ++i) {
        const unsigned kind = rng() % 10;
        std::string did;
        if (kind < 6) {
            // A command of the plug-in, or now and then an edit of the editor's own.
            const bool edit = kind == 5 && sf->lengthSamples > 0;
            DocumentHolder clip;
            HostEdit hostEdit;
            Step step;
            const CommandInfo* command = nullptr;
            std::string error;
            if (edit) {
                hostEdit = RandomEdit(rng, sf, &clip, &did);
            } else {
                step = RandomStep(rng, *plugin, sf);
                did = Describe(step);
                command = StepCommand(*plugin, step, &error);
                if (!command) return "step " + std::to_string(i) + ": " + did + ": " + error;
            }
            // Now and then the user cancels from the progress display partway (the fault plan's
            // cancel-at), after the command has recorded its undo data; or a write of the edit
            // fails on the way. Either must be taken back.
            const unsigned faultAt = rng() % 4 == 0 ? 1 + rng() % (edit ? 3 : 4) : 0;
            const std::string plan =
                (edit ? "edit-write=" : "cancel-at=") + std::to_string(faultAt);
            SetEnvironmentVariableA("ZELMAR_FAULTS", faultAt ? plan.c_str() : nullptr);
            ZkFaultReload();
            if (faultAt) did += " (" + plan + ")";
            const int32_t depth = ZkUndoDepth(sf);
            StepReport report;
            const int status = edit ? ApplyHostEdit(sf, hostEdit, nullptr, &error)
                                    : RunStep(&sound, *command, step, settings, &report, &error);
            SetEnvironmentVariableA("ZELMAR_FAULTS", nullptr);
            ZkFaultReload();
            const uint64_t now = Checksum(sf);
            if (status == kExitOk && ZkUndoDepth(sf) > depth) {
                states.resize(at + 1);
                states.push_back(now);
                ++at;
                ++tally->changed;
            } else if (now != states[at]) {
                return "step " + std::to_string(i) + ": " + did +
                       (status == kExitOk ? " recorded no undo entry but changed the document"
                                          : " failed (" + error + ") and changed the document");
            } else {
                ++(status == kExitOk ? tally->unchanged : tally->failed);
                // A command that recorded undo data ended the redo history, even when it was
                // rolled back afterwards: the entries ahead described the document before it.
                if (status != kExitOk && ZkRedoDepth(sf) == 0) states.resize(at + 1);
            }
        } else if (kind < 8) {
            did = "undo";
            const int result = ZkUndo(sf);
            if ((result == 0) != (at > 0))
                return "step " + std::to_string(i) + ": undo answered " + std::to_string(result) +
                       " with " + std::to_string(at) + " states to go back to";
            if (result == 0) --at;
            ++(result == 0 ? tally->undos : tally->refused);
        } else {
            did = "redo";
            const int result = ZkRedo(sf);
            if ((result == 0) != (at + 1 < states.size()))
                return "step " + std::to_string(i) + ": redo answered " + std::to_string(result) +
                       " with " + std::to_string(states.size() - 1 - at) + " states ahead";
            if (result == 0) ++at;
            ++(result == 0 ? tally->redos : tally->refused);
        }
        if (Checksum(sf) != states[at])
            return "step " + std::to_string(i) + ": after " + did +
                   " the document is not the state it had when first reached (state " +
                   std::to_string(at) + ")";
        if (ZkUndoDepth(sf) != int32_t(at) || ZkRedoDepth(sf) != int32_t(states.size() - 1 - at))
            return "step " + std::to_string(i) + ": after " + did + " the kernel has " +
                   std::to_string(ZkUndoDepth(sf)) + " undo and " +
                   std::to_string(ZkRedoDepth(sf)) + " redo entries, the history " +
                   std::to_string(at) + " and " + std::to_string(states.size() - 1 - at);
    }
    return "";
}

TEST(UndoFuzz, EveryStateComesBackBitForBit) {
    const int replay = EnvInt("ZELMAR_UNDO_FUZZ_SEED", -1);
    const int seeds = replay >= 0 ? 1 : EnvInt("ZELMAR_UNDO_FUZZ_SEEDS", 12);
    const int steps = EnvInt("ZELMAR_UNDO_FUZZ_STEPS", 40);
    Tally tally;
    for (int i = 0; i < seeds; ++i) {
        const uint32_t seed = replay >= 0 ? uint32_t(replay) : uint32_t(i + 1);
        const std::string why = RunSeed(seed, steps, &tally);
        ASSERT_EQ(why, "") << "seed " << seed
                           << " failed (replay with ZELMAR_UNDO_FUZZ_SEED=" << seed
                           << " ZELMAR_UNDO_FUZZ_STEPS=" << steps << ")";
    }
    std::printf("%d seeds of %d steps: %d commands changed the document, %d left it as it was, "
                "%d failed and were rolled back; %d undos, %d redos, %d refused with nothing to "
                "undo or redo\n",
                seeds, steps, tally.changed, tally.unchanged, tally.failed, tally.undos,
                tally.redos, tally.refused);
}

} // namespace
