// The fuzz target of the WAV reader and writer, built natively (clang's libFuzzer with the address
// and undefined-behaviour sanitizers) from the same portable code the editor uses.
//
// What must hold for any bytes:
// - a refusal is one reason: a non-empty line, no crash, no leak, no sanitizer report;
// - a file read for the editor (refusing wider formats, or converting them to 16 bits rounded or
//   dithered, as the input's size picks) can be read for its description too;
// - a wider file read rounded and saved in its own format without a change keeps every sample
//   byte and reads back the same;
// - a file that is read is read whole: every frame streams, and any range of frames read alone is
//   the same as in the stream;
// - what was read is written again (as a save without a change), and that file reads back with no
//   warning to the same format, samples, loops, cue points and kept chunks; writing it once more
//   gives the same bytes;
// - written with a cue point moved, or as a new file, it reads back with what the document held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/wav.h"

namespace {

using zm::WavLayout;

[[noreturn]] void Broken(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "wav_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

void Check(bool ok, const char* what, const std::string& detail = "") {
    if (!ok) Broken(what, detail);
}

struct Read {
    WavLayout layout;
    std::vector<int16_t> frames;
};

// Scans and streams; false (with the reason checked) when the reader refuses.
bool ReadAll(zm::ByteSource& source, Read* r, zm::WideFormat wide = zm::WideFormat::Refuse) {
    std::string error;
    if (!zm::ScanWav(source, &r->layout, &error, wide)) {
        Check(!error.empty(), "a refusal without a reason");
        Check(error.find('\n') == std::string::npos, "a reason of more than one line", error);
        return false;
    }
    const int channels = r->layout.format.channels;
    Check(channels == 1 || channels == 2, "a channel count that cannot be");
    Check(r->layout.frames >= 0, "a negative length");
    const bool streamed = zm::ReadWavFrames(
        source, r->layout,
        [&](const int16_t* f, int32_t n) {
            Check(n > 0 && n <= zm::kPieceFrames, "a piece of a wrong size");
            r->frames.insert(r->frames.end(), f, f + static_cast<size_t>(n) * channels);
            return true;
        },
        &error);
    Check(streamed, "a scanned file whose samples cannot be read", error);
    Check(r->frames.size() == static_cast<size_t>(r->layout.frames) * channels,
          "the stream gave another number of frames");
    return true;
}

// Writes what was read as a save of the document would: as it came (with the file it came from),
// or as a new file (`original` null: no kept chunks, new format and cue records).
std::vector<uint8_t> Write(const Read& r, zm::ByteSource* original,
                           const std::vector<zm::WavCue>* cues = nullptr, bool keepFormat = false,
                           int64_t* written16 = nullptr) {
    const int channels = r.layout.format.channels;
    zm::WavSaveData d;
    d.format = r.layout.format;
    d.frames = r.layout.frames;
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        if (first < 0 || count < 0 || first + count > r.layout.frames) return false;
        std::memcpy(out, r.frames.data() + static_cast<size_t>(first) * channels,
                    static_cast<size_t>(count) * channels * 2);
        return true;
    };
    d.sampler = r.layout.sampler;
    d.cues = cues ? *cues : r.layout.cues;
    d.original = original ? &r.layout : nullptr;
    d.originalFile = original;
    d.keepFormat = keepFormat;
    d.framesWritten16 = written16;
    zm::MemorySink sink;
    std::string error;
    Check(zm::WriteWav(sink, d, &error), "a file that was read cannot be written", error);
    return sink.bytes;
}

// The bytes of the chunks kept as they are, in file order.
std::vector<std::vector<uint8_t>> KeptChunks(const WavLayout& layout, zm::ByteSource& source) {
    std::vector<std::vector<uint8_t>> kept;
    for (const zm::WavChunk& c : layout.chunks) {
        if (c.kind != zm::ChunkKind::Other) continue;
        std::vector<uint8_t> bytes(4 + static_cast<size_t>(c.size));
        std::memcpy(bytes.data(), c.id, 4);
        Check(c.size == 0 || source.Read(c.offset, bytes.data() + 4, static_cast<uint32_t>(c.size)),
              "a kept chunk cannot be read");
        kept.push_back(std::move(bytes));
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zm::MemorySource source(std::vector<uint8_t>(data, data + size));
    // Any file read for the editor is read for its description too.
    WavLayout described;
    std::string why;
    const bool describable = zm::ScanWav(source, &described, &why, zm::WideFormat::Describe);
    Check(describable || (!why.empty() && why.find('\n') == std::string::npos),
          "a description refused without one line of reason");
    // Files wider than 16 bits are refused, or converted as they are read, rounded or dithered
    // (the input's size picks which).
    const zm::WideFormat wide = size % 3 == 0   ? zm::WideFormat::Refuse
                                : size % 3 == 1 ? zm::WideFormat::Round
                                                : zm::WideFormat::Dither;
    Read first;
    if (!ReadAll(source, &first, wide)) return 0;
    Check(describable, "a file read for the editor cannot be described", why);

    // A range read alone is the same as in the stream (the editor's summary reads this way).
    const int channels = first.layout.format.channels;
    if (first.layout.frames > 0) {
        const int32_t at = static_cast<int32_t>(size % static_cast<size_t>(first.layout.frames));
        const int32_t count = std::min<int32_t>(first.layout.frames - at, 17);
        std::vector<int16_t> range(static_cast<size_t>(count) * channels);
        Check(zm::ReadWavFrameRange(source, first.layout, at, count, range.data()),
              "a range of the data cannot be read");
        Check(std::memcmp(range.data(), first.frames.data() + static_cast<size_t>(at) * channels,
                          range.size() * 2) == 0,
              "a range differs from the stream");
    }

    const std::vector<uint8_t> saved = Write(first, &source);
    zm::MemorySource savedSource(saved);
    Read back;
    if (!ReadAll(savedSource, &back)) {
        std::string error;
        WavLayout again;
        zm::ScanWav(savedSource, &again, &error);
        Broken("the saved file is refused", error);
    }
    Check(back.layout.warnings.empty(), "the saved file needs mending",
          back.layout.warnings.empty() ? "" : back.layout.warnings[0]);
    Check(back.layout.format.samplesPerSec == first.layout.format.samplesPerSec &&
              back.layout.format.channels == first.layout.format.channels &&
              back.layout.format.bitsPerSample == first.layout.format.bitsPerSample,
          "the saved file has another format");
    Check(back.frames == first.frames, "the saved file has other samples");
    Check(back.layout.sampler == first.layout.sampler, "the saved file has other loops");
    Check(back.layout.cues.size() == first.layout.cues.size(), "the saved file has other cues");
    for (size_t i = 0; i < back.layout.cues.size(); ++i)
        Check(back.layout.cues[i].id == first.layout.cues[i].id &&
                  back.layout.cues[i].position == first.layout.cues[i].position,
              "the saved file has another cue point");
    Check(KeptChunks(back.layout, savedSource) == KeptChunks(first.layout, source),
          "the saved file lost or changed a kept chunk");
    const uint32_t riffSize = static_cast<uint32_t>(saved[4]) | (saved[5] << 8) | (saved[6] << 16) |
                              (static_cast<uint32_t>(saved[7]) << 24);
    Check(riffSize == saved.size() - 8, "the saved file's RIFF size is wrong");

    // Saved unchanged once more: the same bytes.
    Check(Write(back, &savedSource) == saved, "a second save gives other bytes");

    // A cue point moved (as a command that shifts cues does): its record keeps its place and
    // takes the new frame, the others stay.
    if (!first.layout.cues.empty()) {
        std::vector<zm::WavCue> moved = first.layout.cues;
        moved[0].position = (moved[0].position + 1) % (first.layout.frames + 1);
        const std::vector<uint8_t> shifted = Write(first, &source, &moved);
        zm::MemorySource shiftedSource(shifted);
        Read again;
        Check(ReadAll(shiftedSource, &again), "a file with a moved cue point is refused");
        Check(again.layout.cues.size() == moved.size() &&
                  again.layout.cues[0].position == moved[0].position &&
                  again.layout.cues[0].id == moved[0].id,
              "the moved cue point did not come back");
    }

    // A wider file read rounded and saved in its own format without a change: every frame keeps
    // its bytes, and the file reads back to the same samples.
    if (wide == zm::WideFormat::Round && !zm::TakenAsItIs(first.layout.storage)) {
        int64_t written16 = -1;
        const std::vector<uint8_t> kept = Write(first, &source, nullptr, true, &written16);
        Check(written16 == 0, "a frame of an unchanged document was written at 16-bit precision");
        zm::MemorySource keptSource(kept);
        Read same;
        Check(ReadAll(keptSource, &same, zm::WideFormat::Round),
              "the file saved in its own format is refused");
        Check(same.frames == first.frames, "the file saved in its own format has other samples");
        std::vector<uint8_t> a(static_cast<size_t>(first.layout.dataSize)),
            b(static_cast<size_t>(same.layout.dataSize));
        Check(a.size() == b.size() &&
                  (a.empty() || (source.Read(first.layout.dataOffset, a.data(),
                                             static_cast<uint32_t>(a.size())) &&
                                 keptSource.Read(same.layout.dataOffset, b.data(),
                                                 static_cast<uint32_t>(b.size())) &&
                                 a == b)),
              "the file saved in its own format has other sample bytes");
    }

    // As a new file: only what the document holds, in new records.
    const std::vector<uint8_t> fresh = Write(first, nullptr);
    zm::MemorySource freshSource(fresh);
    Read anew;
    Check(ReadAll(freshSource, &anew), "the document saved as a new file is refused");
    Check(anew.layout.warnings.empty(), "the new file needs mending");
    Check(anew.frames == first.frames && anew.layout.sampler == first.layout.sampler,
          "the new file has other samples or loops");
    Check(anew.layout.cues.size() == first.layout.cues.size(), "the new file has other cues");
    for (size_t i = 0; i < anew.layout.cues.size(); ++i)
        Check(anew.layout.cues[i].id == first.layout.cues[i].id &&
                  anew.layout.cues[i].position == first.layout.cues[i].position,
              "the new file has another cue point");
    Check(KeptChunks(anew.layout, freshSource).empty(), "the new file has chunks of the old one");
    return 0;
}
