// Loading, saving, comparing and measuring documents.
#include "document/document_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/bytes.h"
#include "document/demo.h"
#include "document/frame_scan.h"
#include "document/stop.h"
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// The kernel hands out a pointer to its own chunk, so the bytes are copied here and the result
// stays valid whatever happens to the document later. A document without sampler loops gives an
// empty vector, which the save and the comparison take as it is.
std::vector<uint8_t> SamplerOf(SoundFile* sf) {
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    if (size == 0 || !data) return {};
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

// Asks the kernel twice: with no buffer it only gives the count, then a buffer of that size is
// filled. A count of zero or below gives an empty list.
std::vector<WavCue> CuesOf(SoundFile* sf) {
    const int32_t n = ZkGetCues(sf, nullptr, 0);
    if (n <= 0) return {};
    std::vector<ZkCue> cues(static_cast<size_t>(n));
    const int32_t got = ZkGetCues(sf, cues.data(), n);
    // The second answer may differ from the first. A negative one becomes 0 and a larger one n, so
    // the resize can only shrink the list and never adds cues that were not read.
    cues.resize(static_cast<size_t>(std::clamp(got, 0, n)));
    std::vector<WavCue> out;
    for (const ZkCue& c : cues)
        out.push_back({c.id, c.position});
    return out;
}

// Returns the kernel's code, 0 on success. Only the id and the position of a cue go across.
int SetCues(SoundFile* sf, const std::vector<WavCue>& cues) {
    std::vector<ZkCue> kernel;
    for (const WavCue& c : cues)
        kernel.push_back({c.id, c.position});
    return ZkSetCues(sf, kernel.data(), static_cast<int32_t>(kernel.size()));
}

} // namespace

// A null and an empty text are both replaced, so the result can be joined into any message.
std::string KernelError() {
    const char* text = ZkLastError();
    return text && *text ? text : "no reason given";
}

// The body of a destructor runs before the members go, so the document is closed while `file` is
// still open. That order matters after LoadOnDemand, where the kernel holds this object as the
// context it reads the input through.
LoadedSound::~LoadedSound() {
    if (sf) ZkCloseDocument(sf);
}

// A holder that was moved from has a null `sf` and closes nothing. Move assignment swaps, so the
// document held before is closed by the other holder.
DocumentHolder::~DocumentHolder() {
    if (sf) ZkCloseDocument(sf);
}

std::string ShownInput(const std::string& path) {
    return IsStandardStream(path) ? "standard input" : path;
}

std::string ShownOutput(const std::string& path) {
    return IsStandardStream(path) ? "standard output" : path;
}

// The opened file stays in a local pointer until every check has passed, so a failed scan leaves
// `file` and `fromFile` as they were. The layout and the warnings may already be partly filled by
// then, so a sound whose scan failed should not be loaded.
bool ScanInput(const std::string& path, LoadedSound* sound, std::string* error, WideFormat wide) {
    auto file = std::make_unique<FileSource>();
    std::string why;
    const std::string shown = ShownInput(path);
    if (IsStandardStream(path) ? !file->OpenStandardInput(&why) : !file->Open(path, &why)) {
        // The command line expands a name with '*' or '?' in its last part unless a file has
        // that very name: one that does not open is a pattern that matched nothing.
        if (path.find_first_of("*?", LastNameStart(path)) != std::string::npos)
            return Fail(error, "no file matches " + path);
        // An empty path is harmless here, since indexing a string at its length gives the null
        // character.
        if (path[0] == '/' && path.find('\\') != std::string::npos)
            return Fail(error, "cannot open " + shown + ": " + why +
                                   " (Wine opens a name that holds a backslash only through its "
                                   "short name, which must not hold one as well)");
        return Fail(error, "cannot open " + shown + ": " + why);
    }
    if (!ScanWav(*file, &sound->layout, &why, wide)) return Fail(error, shown + ": " + why);
    for (const std::string& w : sound->layout.warnings)
        sound->warnings.push_back(shown + ": " + w);
    // Only these two conversions are counted, and counting means a pass over the samples. The
    // total is multiplied in 64 bits: 1,200,000,000 stereo frames are 2,400,000,000 samples, more
    // than 32 bits with a sign can hold.
    if (wide == WideFormat::Dither || wide == WideFormat::Round) {
        const int64_t clipped = CountClipped(*file, sound->layout);
        if (clipped > 0)
            sound->warnings.push_back(
                shown + ": " + std::to_string(clipped) + " of " +
                std::to_string(static_cast<int64_t>(sound->layout.frames) *
                               sound->layout.format.channels) +
                " samples lie beyond full scale and were clipped to it in the 16-bit samples");
    }
    sound->file = std::move(file);
    sound->fromFile = true;
    return true;
}

namespace {

// An empty document of the sound's format (the demo sound's without a file).
SoundFile* CreateFor(LoadedSound* sound, uint32_t blockSize, std::string* error,
                     const DataPlace& place = {}) {
    // The braces zero every field not set below. The folder pointer is borrowed from `place`,
    // which outlives the create call.
    ZkDocumentSetup setup{};
    setup.blockSize = blockSize != 0 ? blockSize : kEditorBlockSize;
    setup.folderIn = place.folder.empty() ? nullptr : place.folder.c_str();
    setup.dataOffset = place.dataOffset;
    if (sound->fromFile) {
        setup.samplesPerSec = sound->layout.format.samplesPerSec;
        setup.channels = sound->layout.format.channels;
        setup.bitsPerSample = sound->layout.format.bitsPerSample;
    } else {
        setup.samplesPerSec = kDemoRate;
        setup.channels = kDemoChannels;
        setup.bitsPerSample = 16;
    }
    SoundFile* sf = ZkCreateDocument(&setup, nullptr, 0);
    if (!sf) Fail(error, "cannot create a document: " + KernelError());
    // The sound owns the document from here on, so callers that fail later just return and leave
    // the closing to the destructor. After a failed create this stores null.
    sound->sf = sf;
    return sf;
}

// The input's sampler loops and cue points, into its document.
bool TakeMarkers(LoadedSound* sound, std::string* error) {
    // Empty lists are not passed on, since a new document has no markers to replace. The loops and
    // cues are handed over exactly as the scan found them.
    const auto& sampler = sound->layout.sampler;
    if (!sampler.empty() &&
        ZkSetSamplerChunk(sound->sf, sampler.data(), static_cast<uint32_t>(sampler.size())) != 0)
        return Fail(error, "the document did not take the sampler loops: " + KernelError());
    const auto& cues = sound->layout.cues;
    if (!cues.empty() && SetCues(sound->sf, cues) != 0)
        return Fail(error, "the document did not take the cue points: " + KernelError());
    return true;
}

} // namespace

bool LoadDocument(LoadedSound* sound, uint32_t blockSize, std::string* error,
                  const FrameObserver& observer) {
    // Copies every sample into the document through `append`, then sets the markers, then checks
    // the length. On failure the partly filled document stays in `sound` and is closed with it.
    SoundFile* sf = CreateFor(sound, blockSize, error);
    if (!sf) return false;
    // A stop is looked for after the holds and before the append, so one requested during a hold
    // takes effect before another piece goes in. The observer comes last and never sees frames the
    // kernel refused.
    auto append = [sf, &observer](const int16_t* frames, int32_t count) {
        HoldPoint("hold-load");
        HoldPoint("stuck-load", true);
        if (StopRequested() || ZkAppendFrames(sf, frames, count) != 0) return false;
        if (observer) observer(frames, count);
        return true;
    };
    std::string why;
    if (sound->fromFile) {
        // Both reasons are reported because `append` returns only false: a refusal by the kernel
        // shows in its own error text, a bad read in `why`.
        if (!ReadWavFrames(*sound->file, sound->layout, append, &why))
            return Fail(error, "cannot load the samples: " + why + " (" + KernelError() + ")");
        if (!TakeMarkers(sound, error)) return false;
    } else {
        std::vector<int16_t> piece(static_cast<size_t>(kPieceFrames) * kDemoChannels);
        // The demo's 132300 frames are made in pieces too, the last one cut to what remains, so
        // one buffer serves for all of them.
        for (int32_t done = 0; done < kDemoFrames;) {
            const int32_t count = std::min(kPieceFrames, kDemoFrames - done);
            DemoFrames(done, count, piece.data());
            if (!append(piece.data(), count))
                return Fail(error, "cannot make the demo sound: " + KernelError());
            done += count;
        }
        const auto sampler = DemoSampler();
        const auto cues = DemoCues();
        if (ZkSetSamplerChunk(sf, sampler.data(), static_cast<uint32_t>(sampler.size())) != 0 ||
            ZkSetCues(sf, cues.data(), static_cast<int32_t>(cues.size())) != 0)
            return Fail(error, "cannot give the demo sound its loop and cue: " + KernelError());
    }
    // Both branches are checked against the length expected, so a load that ended short without an
    // error still fails.
    if (sf->lengthSamples != (sound->fromFile ? sound->layout.frames : kDemoFrames))
        return Fail(error, "the document holds " + std::to_string(sf->lengthSamples) +
                               " frames after loading");
    return true;
}

namespace {

// The input's samples for its document (ZkAttachSource), from sample index `first`. The holds
// of a load are here: this is where the samples are read from the input.
int WINAPI ReadInputSamples(void* context, int64_t first, int32_t count, int16_t* out) {
    // The kernel asks by sample index while the reader works in whole frames. Returns 1 when all
    // `count` samples were delivered and 0 otherwise, a stop included.
    auto* sound = static_cast<LoadedSound*>(context);
    HoldPoint("hold-load");
    HoldPoint("stuck-load", true);
    if (StopRequested() || !sound->file || count < 0) return 0;
    const int ch = sound->layout.format.channels;
    // The range is widened to whole frames, down at the start and up at the end. In stereo,
    // samples 5 to 8 (first 5, count 4) give f0 = 2 and f1 = 5, so frames 2 to 4 are read, which
    // are samples 4 to 9.
    const int64_t f0 = first / ch, f1 = (first + count + ch - 1) / ch;
    // A range that already falls on frame borders is read straight into the caller's buffer,
    // without the extra copy.
    if (f0 * ch == first && f1 * ch == first + count)
        return ReadWavFrameRange(*sound->file, sound->layout, int32_t(f0), int32_t(f1 - f0), out);
    std::vector<int16_t> frames(static_cast<size_t>(f1 - f0) * ch);
    if (!ReadWavFrameRange(*sound->file, sound->layout, int32_t(f0), int32_t(f1 - f0),
                           frames.data()))
        return 0;
    // Skips the samples in front of the range: in the example above 5 - 2 * 2 = 1, and then four
    // are copied.
    std::copy_n(frames.data() + (first - f0 * ch), count, out);
    return 1;
}

} // namespace

bool LoadOnDemand(LoadedSound* sound, uint32_t blockSize, std::string* error,
                  const DataPlace& place) {
    if (!sound->fromFile) return LoadDocument(sound, blockSize, error);
    SoundFile* sf = CreateFor(sound, blockSize, error, place);
    if (!sf) return false;
    // The length is reserved before the source is attached, so the document has its full size with
    // no sample read. The context is the address of `sound`, which must therefore stay where it is
    // for as long as the document can read.
    if (ZkReserveFrames(sf, sound->layout.frames) != 0 ||
        ZkAttachSource(sf, ReadInputSamples, sound) != 0)
        return Fail(error, "cannot make the document of the input: " + KernelError());
    // Set only once the document stands. A non-empty value is what lets SaveDocument try the
    // one-pass save.
    if (!place.folder.empty()) sound->dataFor = place.output;
    return TakeMarkers(sound, error);
}

// Both functions give false for a range they cannot deliver. The one for a file keeps the pointer
// to `sound`, so it must not be called after the sound is gone.
FrameSource OriginalFrames(LoadedSound* sound) {
    if (!sound->fromFile)
        return [](int32_t first, int32_t count, int16_t* out) {
            // Comparing `count` with what is left avoids the sum first + count, which could
            // overflow. From frame 132000 a count of 300 passes and 301 is refused.
            if (first < 0 || count < 0 || count > kDemoFrames - first) return false;
            DemoFrames(first, count, out);
            return true;
        };
    return [sound](int32_t first, int32_t count, int16_t* out) {
        return ReadWavFrameRange(*sound->file, sound->layout, first, count, out);
    };
}

namespace {

// What the save writes of a document, all but its samples.
WavSaveData SaveDataOf(SoundFile* sf, const LoadedSound* original) {
    // Format and length come from the document, since a command may have changed them; only the
    // chunks to copy and the wish to keep the format come from the input. The pointers are
    // borrowed, so `original` must outlive the write.
    WavSaveData data;
    data.format.samplesPerSec = sf->samplesPerSec;
    data.format.channels = sf->channels;
    data.format.bitsPerSample = sf->bitsPerSample;
    data.frames = sf->lengthSamples;
    data.sampler = SamplerOf(sf);
    data.cues = CuesOf(sf);
    if (original && original->fromFile) {
        data.original = &original->layout;
        data.originalFile = original->file.get();
        data.keepFormat = original->layout.keepFormat;
    }
    return data;
}

// Puts a file into `together`, or alone, in place at once. False with the reason.
bool IntoSet(PendingSaves* together, const std::function<bool(PendingSaves&, std::string*)>& put,
             std::string* why) {
    // Without a set from the caller, a local one is filled and committed at once. With one, the
    // commit is skipped and a true result means only that the file is ready to go in place.
    PendingSaves alone;
    return put(together ? *together : alone, why) && (together || alone.Commit(why));
}

// The plain ASCII form of a path (the kernel's data path is a narrow string), or "".
std::string AsciiPath(const std::string& path) {
    // One byte outside ASCII, or one control character, refuses the whole path. Dropping it
    // instead would name a different folder.
    for (const char c : path)
        if (static_cast<unsigned char>(c) >= 0x80 || c < 32) return "";
    return path;
}

// The one-pass save (SaveDocument). Nothing is tried, and *tried says false, when the layout
// does not put the samples where they lie in the data file.
bool SaveAroundData(SoundFile* sf, const LoadedSound* original, const std::string& path,
                    std::string* error, ChangeMeter* meter, PendingSaves* together, bool* tried) {
    WavSaveData data = SaveDataOf(sf, original);
    // Must be set before the offset is asked for, because WavSamplesOffset works from the same
    // data that WriteWav gets later.
    data.samplesInPlace = sf->dataOffset;
    *tried = WavSamplesOffset(data) == sf->dataOffset;
    if (!*tried) return false;
    // Everything still in the input goes into the data file, and nothing stays in the window.
    char fault[512] = "";
    // When the flush itself fails, the second call is skipped and `fault` stays empty, so the
    // message falls back to the kernel's error. Otherwise the write fault's own text is used.
    if (FlushBuffer(sf) != 0 || ZkWriteFault(sf, fault, sizeof fault))
        return Fail(error, "cannot save " + path + ": " + (*fault ? fault : KernelError()));
    // The summary's measure, piece by piece as a save reads them, with a save's holds.
    for (int32_t done = 0; done < sf->lengthSamples;) {
        HoldPoint("hold-save");
        HoldPoint("stuck-save", true);
        if (StopRequested()) return Fail(error, kStoppedText);
        // Advanced before measuring, because MeasureUpTo takes an end that is not included. The
        // last round ends at the document's length, so the meter is complete without a call to
        // Finish.
        done += std::min(kPieceFrames, sf->lengthSamples - done);
        if (meter && !meter->MeasureUpTo(done, error)) return false;
    }
    // The data file is the save's from here on: the set deletes it unless it goes in place.
    const std::string dataFile = sf->dataPath;
    // This comes after all measuring, since the meter reads through the document. It is also the
    // point of no return: a failure from here on cannot fall back to the ordinary save.
    if (ZkReleaseDataFile(sf) != 0)
        return Fail(error, "cannot save " + path + ": " + KernelError());
    const auto write = [&](ByteSink& sink, std::string* e) { return WriteWav(sink, data, e); };
    std::string why;
    const auto put = [&](PendingSaves& saves, std::string* e) {
        return saves.WriteAround(dataFile, path, write, e);
    };
    return IntoSet(together, put, &why) || Fail(error, "cannot save " + path + ": " + why);
}

} // namespace

bool SaveDocument(SoundFile* sf, const LoadedSound* original, const std::string& path,
                  std::string* error, ChangeMeter* meter, PendingSaves* together) {
    // All of this must hold: the document is the input's own and not a clone, and the path is the
    // very string its data file was placed for. Another spelling of the same file takes the
    // ordinary save.
    if (original && original->sf == sf && !original->dataFor.empty() && original->dataFor == path) {
        bool tried = false;
        if (SaveAroundData(sf, original, path, error, meter, together, &tried)) return true;
        // An attempt that began has already set the error and may have given up the data file, so
        // the document cannot be saved again below. With `tried` still false nothing was touched,
        // and the ordinary save follows.
        if (tried) return false;
    }
    WavSaveData data = SaveDataOf(sf, original);
    std::string meterError;
    // Each piece is measured from the same buffer the writer is about to use, which saves a second
    // read. The writer learns only that the callback failed, so the meter's reason is kept aside
    // in `meterError`.
    data.readFrames = [sf, meter, &meterError](int32_t first, int32_t count, int16_t* out) {
        HoldPoint("hold-save");
        HoldPoint("stuck-save", true);
        return !StopRequested() && ZkReadFrames(sf, first, count, out) == count &&
               (!meter || meter->Add(first, count, out, &meterError));
    };
    // The writer counts straight into the meter's statistics. Without a kept format the pointer is
    // not set and the count stays -1.
    if (meter && data.keepFormat && data.original) data.framesWritten16 = meter->FramesWritten16();
    // Finish measures whatever the writer did not ask for in order. It runs inside the write, so a
    // failed measurement fails the save before a file is put in place.
    const auto write = [&](ByteSink& sink, std::string* e) {
        return WriteWav(sink, data, e) && (!meter || meter->Finish(e));
    };
    // Standard output is written as it goes; a file waits in its set until it is committed.
    std::string why;
    const bool saved =
        IsStandardStream(path)
            ? SaveToStandardOutput(write, &why)
            : IntoSet(
                  together,
                  [&](PendingSaves& saves, std::string* e) { return saves.Write(path, write, e); },
                  &why);
    // A measuring failure during the write is reported first, since `why` would then tell only of
    // its consequence. Errors from Finish arrive in `why`.
    if (!saved)
        return Fail(error, !meterError.empty()      ? meterError
                           : IsStandardStream(path) ? "cannot write to standard output: " + why
                                                    : "cannot save " + path + ": " + why);
    return true;
}

// Describes the WAV as if the document were saved unchanged, because none exists yet to ask. If a
// command later shifts the layout, the offset check in SaveAroundData notices and the place goes
// unused.
DataPlace PlaceBesideOutput(const LoadedSound& sound, const std::string& output) {
    if (!sound.fromFile || IsStandardStream(output)) return {};
    WavSaveData data;
    data.format = sound.layout.format;
    data.frames = sound.layout.frames;
    data.sampler = sound.layout.sampler;
    data.cues = sound.layout.cues;
    data.original = &sound.layout;
    data.originalFile = sound.file.get();
    data.keepFormat = sound.layout.keepFormat;
    const int64_t at = WavSamplesOffset(data);
    // Named as written (the kernel's folder and files are new names in the output's folder),
    // in plain ASCII (the record's data path is a narrow string) and short enough that the
    // data file's folder and name (an owner tag and a number each) fit its 260 characters.
    const std::string full = AsciiPath(LiteralPath(output));
    const size_t slash = full.find_last_of('\\');
    // The missing backslash is tested before the sum, where npos + 1 would wrap to 0 and pass.
    // With 260 characters and 96 kept for the names, a folder of 163 characters with its backslash
    // fits and one of 164 does not.
    if (at < 8 || at > (1 << 20) || slash == std::string::npos ||
        slash + 1 + 96 >= sizeof(SoundFile::dataPath))
        return {};
    // The output is kept as the caller wrote it, not in its full form, because SaveDocument
    // compares it with its own path letter by letter.
    return DataPlace{full.substr(0, slash + 1), static_cast<int32_t>(at), output};
}

// The cheap properties come first and the samples last. The messages give the value of `a` as
// found and that of `b` as expected.
std::string CompareDocuments(SoundFile* a, SoundFile* b) {
    auto differ = [](const char* what, int32_t x, int32_t y) {
        return std::string(what) + " " + std::to_string(x) + " instead of " + std::to_string(y);
    };
    if (a->lengthSamples != b->lengthSamples)
        return differ("length", a->lengthSamples, b->lengthSamples);
    if (a->channels != b->channels) return differ("channels", a->channels, b->channels);
    if (a->bitsPerSample != b->bitsPerSample)
        return differ("bits", a->bitsPerSample, b->bitsPerSample);
    if (a->samplesPerSec != b->samplesPerSec)
        return differ("sample rate", a->samplesPerSec, b->samplesPerSec);
    if (SamplerOf(a) != SamplerOf(b)) return "the sampler loops differ";
    const auto ca = CuesOf(a), cb = CuesOf(b);
    if (ca.size() != cb.size())
        return differ("cue count", static_cast<int32_t>(ca.size()),
                      static_cast<int32_t>(cb.size()));
    // Cues are compared by position in the list, so the same cues in another order count as
    // different.
    for (size_t i = 0; i < ca.size(); ++i)
        if (ca[i].id != cb[i].id || ca[i].position != cb[i].position)
            return "cue point " + std::to_string(ca[i].id) + " differs";
    const int32_t ch = a->channels;
    // One channel count sizes both buffers, which holds only because the channels were found equal
    // above.
    std::vector<int16_t> pa(static_cast<size_t>(kPieceFrames) * ch), pb(pa.size());
    for (int32_t done = 0; done < a->lengthSamples;) {
        const int32_t count = std::min(kPieceFrames, a->lengthSamples - done);
        if (ZkReadFrames(a, done, count, pa.data()) != count ||
            ZkReadFrames(b, done, count, pb.data()) != count)
            return "the samples could not be read: " + KernelError();
        // The index runs over interleaved samples. In stereo, i = 7 in a piece starting at frame
        // 1000 is reported as frame 1003, channel 1.
        for (int32_t i = 0; i < count * ch; ++i)
            if (pa[i] != pb[i])
                return "sample " + std::to_string(pa[i]) + " instead of " + std::to_string(pb[i]) +
                       " at frame " + std::to_string(done + i / ch) + ", channel " +
                       std::to_string(i % ch);
        done += count;
    }
    return "";
}

// Wraps the earlier document as a frame source. A null `before` gives an empty source, which the
// other constructor takes as the sign to estimate. The sample rate is left out of the shape, as it
// is not compared.
ChangeMeter::ChangeMeter(SoundFile* before, SoundFile* after)
    : ChangeMeter(before
                      ? SoundShape{before->lengthSamples, before->channels, before->bitsPerSample}
                      : SoundShape{},
                  before ? FrameSource([before](int32_t first, int32_t count, int16_t* out) {
                      return ZkReadFrames(before, first, count, out) == count;
                  })
                         : FrameSource(),
                  after) {}

// Picks one of three ways of measuring. Without earlier frames the selection stands for the
// change, with another shape the whole file does, and in both cases the range is settled here.
// Only with equal shapes does Add compare samples and find the range itself.
ChangeMeter::ChangeMeter(const SoundShape& before, FrameSource beforeFrames, SoundFile* after)
    : beforeFrames_(std::move(beforeFrames)), after_(after) {
    ChangeStats* stats = &stats_;
    const int32_t ch = after->channels;
    const int32_t length = after->lengthSamples;
    rangeFirst_ = 0;
    rangeLast_ = length - 1;
    // Tests the member, since the parameter has been moved from.
    if (!beforeFrames_) {
        stats->estimated = true;
        rangeFirst_ = std::clamp(after->selStart, 0, std::max(length - 1, 0));
        // The lower bound of one before the first frame lets an empty selection through: 100 to 99
        // gives 0 changed frames, 100 to 199 gives 100. For an empty document the range becomes 0
        // to -1, again none.
        rangeLast_ = std::clamp(after->selEnd, rangeFirst_ - 1, length - 1);
        stats->firstFrame = rangeFirst_;
        stats->lastFrame = rangeLast_;
        stats->changedFrames = std::max(rangeLast_ - rangeFirst_ + 1, 0);
        // A value of 0 marks the first channel alone, 1 the second alone, and others both. Mono is
        // forced to 0, so its single channel counts as changed whatever the selection says.
        const int cs = ch == 1 ? 0 : after->channelSelect;
        stats->channelChanged[0] = cs != 1;
        stats->channelChanged[1] = ch == 2 && cs != 0;
    } else if (before.frames != length || before.channels != ch ||
               before.bitsPerSample != after->bitsPerSample) {
        stats->shapeChanged = true;
        // An empty result gets -1 for both ends and a count of 0, the same as no change.
        stats->firstFrame = length > 0 ? 0 : -1;
        stats->lastFrame = length - 1;
        stats->changedFrames = length;
        stats->channelChanged[0] = true;
        stats->channelChanged[1] = ch == 2;
    } else {
        compare_ = true;
    }
}

// Takes each frame at most once. A piece that repeats or skips frames is passed over with true and
// leaves `next_` alone, so the caller may read in any order and Finish fills the gaps.
bool ChangeMeter::Add(int32_t first, int32_t count, const int16_t* frames, std::string* error) {
    if (first != next_ || count <= 0) return true; // not the next piece: Finish reads it
    ChangeStats* stats = &stats_;
    const int32_t ch = after_->channels;
    if (compare_) {
        theirs_.resize(static_cast<size_t>(count) * ch);
        if (!beforeFrames_(first, count, theirs_.data()))
            return Fail(error,
                        "cannot read the sound as it was before the command: " + KernelError());
    }
    const int32_t samples = count * ch;
    int32_t startClip = 0, splitClip = 0; // clipped samples count in [startClip, samples),
                                          // for stats->clipped only up to splitClip
    if (compare_) {
        const FrameDiff diff = CompareFrames(frames, theirs_.data(), count, ch);
        if (diff.changed > 0) {
            // The positions in `diff` count from the start of the piece, so `first` is added. The
            // first changed frame is set once, while the last moves on with each piece that
            // differs.
            if (stats->firstFrame < 0) stats->firstFrame = first + diff.first;
            stats->lastFrame = first + diff.last;
            stats->changedFrames += diff.changed;
            if (diff.channel[0]) stats->channelChanged[0] = true;
            if (diff.channel[1]) stats->channelChanged[1] = true;
        }
        // Full-scale samples count from the first changed frame on, up to the last one.
        startClip = stats->firstFrame < 0 ? samples : std::max(stats->firstFrame - first, 0) * ch;
        // One sample past the last changed frame of this piece, or 0 if nothing differs.
        splitClip = diff.changed > 0 ? (diff.last + 1) * ch : 0;
    } else {
        // Cuts the fixed range to this piece. For frames 100 to 199 and a piece of 100 frames from
        // 150, it gives 0 and 50 frames, each times the channels.
        startClip = std::clamp(rangeFirst_ - first, 0, count) * ch;
        splitClip = std::clamp(rangeLast_ + 1 - first, 0, count) * ch;
    }
    // The peak is taken over the whole piece, whether or not its frames changed.
    stats->peak = std::max(stats->peak, PeakMagnitude(frames, samples));
    if (compare_) {
        if (splitClip > startClip) {
            // Full-scale samples after the latest change count only if another change follows. In
            // mono, with changes from frame 2 to 5 and full scale at 3 and 8, `clipped` is 1 and
            // the running count 2. A change in a later piece then starts from that 2 and so takes
            // in frame 8.
            stats->clipped = clippedFromFirst_ + CountFullScale(frames, startClip, splitClip);
            clippedFromFirst_ = stats->clipped + CountFullScale(frames, splitClip, samples);
        } else if (startClip < samples) {
            // Nothing differs in this piece but something did earlier, so its full-scale samples
            // wait in the running count. Before the first change `startClip` equals `samples` and
            // nothing is added.
            clippedFromFirst_ += CountFullScale(frames, startClip, samples);
        }
    } else if (splitClip > startClip) {
        stats->clipped += CountFullScale(frames, startClip, splitClip);
    }
    next_ = first + count;
    return true;
}

bool ChangeMeter::Finish(std::string* error) {
    return MeasureUpTo(after_->lengthSamples, error);
}

// Frames already measured are not read again, and an `end` beyond the document is cut to its
// length. The loop advances because a successful Add moves `next_` past the piece.
bool ChangeMeter::MeasureUpTo(int32_t end, std::string* error) {
    const int32_t ch = after_->channels;
    const int32_t length = std::min(end, after_->lengthSamples);
    PieceBuffer<int16_t> pieceBuffer;
    std::vector<int16_t>& piece = *pieceBuffer;
    while (next_ < length) {
        const int32_t count = std::min(kPieceFrames, length - next_);
        piece.resize(static_cast<size_t>(count) * ch);
        if (ZkReadFrames(after_, next_, count, piece.data()) != count)
            return Fail(error, "cannot read the document: " + KernelError());
        if (!Add(next_, count, piece.data(), error)) return false;
    }
    return true;
}

// The result is cleared first and filled only at the end, so a failed measurement leaves the
// default values and not half a count.
bool MeasureChange(SoundFile* before, SoundFile* after, ChangeStats* stats, std::string* error) {
    ChangeMeter meter(before, after);
    *stats = ChangeStats{};
    if (!meter.Finish(error)) return false;
    *stats = meter.stats();
    return true;
}

// The peak is measured against 32768: 16384 gives -6.0 dBFS and 1 gives -90.3. Zero is answered
// first, as its logarithm is not finite.
std::string FormatDbfs(int32_t peak) {
    if (peak <= 0) return "-inf dBFS";
    char text[32];
    double db = 20.0 * std::log10(peak / 32768.0);
    // 32767 lies about 0.0003 dB below full scale, which one decimal would round to a zero with a
    // minus sign.
    if (db > -0.05) db = 0.0; // never "-0.0"
    std::snprintf(text, sizeof text, "%.1f dBFS", db);
    return text;
}

} // namespace zm
