// Channel conversions and remixes of the whole document.
//
// Six operations change what the channels hold: the plain conversions MonoToStereoConvert and
// StereoToMonoConvert, and the four mixes with weights in hundredths of a percent (10000 = the
// source channel at full level, negative weights invert it):
//
//   ZmMonoToMonoMix      out  = M * LL
//   ZmMonoToStereoMix    left = M * LL,          right = M * RL
//   ZmStereoToMonoMix    out  = L * LL + R * LR
//   ZmStereoToStereoMix  left = L * LL + R * LR, right = L * RL + R * RR
//
// Each output sample is the weighted sum in 64-bit integers divided by 10000, rounded to the
// nearest integer with halves away from zero, then clamped to -32768..32767. The plain
// conversions are the same arithmetic with fixed weights: mono to stereo copies the mono
// channel into both (10000, 10000), stereo to mono takes the average (5000, 5000).
//
// A conversion (mono <-> stereo) rewrites the whole file and changes `channels` and
// `dataLength`; a remix that keeps the channel count covers the selected frames (selStart to
// selEnd, kept inside the file) on every channel. Either way a cancel from the progress
// callback (or a failure on the way) leaves the document exactly as it was: a conversion, and a
// remix of the whole file, build a new data file beside the old one and rename it over the old
// one when complete (the new data is written once, never copied); a remix of part of the file
// rewrites the range in place and keeps the originals of the pieces it changed in a temporary
// file, to put them back when it stops early. A stereo remix that only swaps the channels (or
// keeps both) works in place over any range in one pass and needs no copy: swapping the pieces
// done once more puts them back.
//
// Results: 0 on success, -20 when the callback said stop, -1 on a wrong channel count or a file
// error (reason in ZkLastError). Fault plan: "channel-mix=N" makes all six answer N untouched.
#include <cstring>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <vector>

#include "document.h"

namespace zk {
namespace {

constexpr int32_t kUnityWeight = 10000;
constexpr int32_t kChunkFrames = 16384;             // frames per progress report
constexpr int32_t kPieceFrames = 16 * kChunkFrames; // frames per read/write of a remix

struct MixWeights {
    int32_t ll, lr, rl, rr;
};

int16_t RoundScaled(int64_t sum) {
    const int64_t half = kUnityWeight / 2;
    const int64_t q = sum >= 0 ? (sum + half) / kUnityWeight : -((-sum + half) / kUnityWeight);
    return static_cast<int16_t>(q < -32768 ? -32768 : (q > 32767 ? 32767 : q));
}

// The same rounding for a sum known to lie within +-(2^31 - 1): its magnitude plus the half
// stays below 2^32, so one unsigned 32-bit division by the constant unit (a multiplication
// for the compiler) gives exactly the quotient of the 64-bit one.
// The sign is applied without a branch (audio changes sign too often for a guess to pay):
// `sign` is all ones for a negative sum, and (v ^ sign) - sign negates v exactly then.
inline int16_t RoundScaled32(int32_t sum) {
    const uint32_t sign = static_cast<uint32_t>(sum >> 31);
    const uint32_t magnitude = (static_cast<uint32_t>(sum) ^ sign) - sign;
    const uint32_t q = (magnitude + uint32_t{kUnityWeight / 2}) / uint32_t{kUnityWeight};
    const int32_t r = static_cast<int32_t>((q ^ sign) - sign);
    return static_cast<int16_t>(r < -32768 ? -32768 : (r > 32767 ? 32767 : r));
}

// Weights whose magnitudes add up to at most this keep every sum of samples times weights
// within 32768 * 65535 < 2^31, so the sums fit 32-bit integers.
constexpr int64_t kNarrowWeightSum = 65535;

bool Narrow(int64_t a, int64_t b) {
    return (a < 0 ? -a : a) + (b < 0 ? -b : b) <= kNarrowWeightSum;
}

// One converter per (input channels, output channels); `context` is the MixWeights. Each takes
// the 32-bit way when the weights allow it and the 64-bit one otherwise.
void MonoToMono(const int16_t* in, int16_t* out, int32_t frames, void* context) {
    const auto* w = static_cast<const MixWeights*>(context);
    const int32_t ll = w->ll;
    if (Narrow(ll, 0)) {
        for (int32_t i = 0; i < frames; ++i)
            out[i] = RoundScaled32(in[i] * ll);
        return;
    }
    for (int32_t i = 0; i < frames; ++i)
        out[i] = RoundScaled(int64_t{in[i]} * ll);
}

void MonoToStereo(const int16_t* in, int16_t* out, int32_t frames, void* context) {
    const auto* w = static_cast<const MixWeights*>(context);
    const int32_t ll = w->ll, rl = w->rl;
    if (Narrow(ll, 0) && Narrow(rl, 0)) {
        for (int32_t i = 0; i < frames; ++i) {
            out[2 * i] = RoundScaled32(in[i] * ll);
            out[2 * i + 1] = RoundScaled32(in[i] * rl);
        }
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        out[2 * i] = RoundScaled(int64_t{in[i]} * ll);
        out[2 * i + 1] = RoundScaled(int64_t{in[i]} * rl);
    }
}

void StereoToMono(const int16_t* in, int16_t* out, int32_t frames, void* context) {
    const auto* w = static_cast<const MixWeights*>(context);
    const int32_t ll = w->ll, lr = w->lr;
    if (Narrow(ll, lr)) {
        for (int32_t i = 0; i < frames; ++i)
            out[i] = RoundScaled32(in[2 * i] * ll + in[2 * i + 1] * lr);
        return;
    }
    for (int32_t i = 0; i < frames; ++i)
        out[i] = RoundScaled(int64_t{in[2 * i]} * ll + int64_t{in[2 * i + 1]} * lr);
}

// Which input channel an output takes whole when its two weights are one full weight and one
// zero (s * 10000 / 10000 rounds to s exactly): 0 left, 1 right, -1 when it mixes.
int32_t WholeChannel(int32_t fromLeft, int32_t fromRight) {
    if (fromLeft == kUnityWeight && fromRight == 0) return 0;
    if (fromLeft == 0 && fromRight == kUnityWeight) return 1;
    return -1;
}

void StereoToStereo(const int16_t* in, int16_t* out, int32_t frames, void* context) {
    const auto* w = static_cast<const MixWeights*>(context);
    const int32_t ll = w->ll, lr = w->lr, rl = w->rl, rr = w->rr;
    const int32_t left = WholeChannel(ll, lr), right = WholeChannel(rl, rr);
    if (left >= 0 && right >= 0) {
        // Channels copied or swapped: no arithmetic (a swap of the channels is the usual case).
        for (int32_t i = 0; i < frames; ++i) {
            const int16_t l = in[2 * i + left], r = in[2 * i + right];
            out[2 * i] = l;
            out[2 * i + 1] = r;
        }
        return;
    }
    if (Narrow(ll, lr) && Narrow(rl, rr)) {
        for (int32_t i = 0; i < frames; ++i) {
            const int32_t l = in[2 * i], r = in[2 * i + 1];
            out[2 * i] = RoundScaled32(l * ll + r * lr);
            out[2 * i + 1] = RoundScaled32(l * rl + r * rr);
        }
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t l = in[2 * i], r = in[2 * i + 1];
        out[2 * i] = RoundScaled(l * ll + r * lr);
        out[2 * i + 1] = RoundScaled(l * rl + r * rr);
    }
}

// A scratch file that deletes itself when closed. It goes beside the data file, in the
// document's own folder when it has one, so a killed run's scratch goes with that folder.
class ScratchFile {
  public:
    explicit ScratchFile(Document* doc) : doc_(doc) {
        char dir[MAX_PATH];
        const std::string& beside = doc->ownFolder.empty() ? doc->workDir : doc->ownFolder;
        if (!beside.empty() && beside.size() < MAX_PATH - 14) {
            std::strcpy(dir, beside.c_str());
        } else if (GetTempPathA(MAX_PATH, dir) == 0) {
            return;
        }
        char path[MAX_PATH];
        if (GetTempFileNameA(dir, "zch", 0, path) == 0) return;
        handle_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) DeleteFileA(path);
    }
    ~ScratchFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Write(const int16_t* data, int32_t samples) {
        DWORD done = 0;
        const DWORD bytes = static_cast<DWORD>(samples) * 2;
        const BOOL wrote = WriteFile(handle_, data, bytes, &done, nullptr);
        if (wrote && done == bytes) return true;
        NoteWriteFault(doc_, wrote ? DWORD(ERROR_DISK_FULL) : GetLastError());
        return false;
    }
    bool Read(int16_t* data, int32_t samples) {
        DWORD done = 0;
        const DWORD bytes = static_cast<DWORD>(samples) * 2;
        return ReadFile(handle_, data, bytes, &done, nullptr) && done == bytes;
    }
    bool Rewind() { return SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) == 0; }

  private:
    Document* doc_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Reports the frames of a piece [done, done + n) every kChunkFrames frames and at its end;
// false when the callback said stop.
bool ReportPiece(ZmProgressCallback callback, int32_t done, int32_t n) {
    for (int32_t reported = done; reported < done + n;) {
        reported = done + n - reported < kChunkFrames ? done + n : reported + kChunkFrames;
        if (!Continue(callback, 1, reported)) return false;
    }
    return true;
}

// A new working data file beside the document's, for data built whole. Replace() renames it
// over the document's data file and makes it the document's; otherwise it is deleted when it
// goes, and the document keeps its file untouched.
class NewDataFile {
  public:
    explicit NewDataFile(Document* doc) : doc_(doc) {
        std::string dir = doc->sf.dataPath;
        const size_t slash = dir.find_last_of("\\/");
        dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
        if (dir.size() >= MAX_PATH - 14 || GetTempFileNameA(dir.c_str(), "zcv", 0, path_) == 0) {
            path_[0] = 0;
            return;
        }
        // Shared for deleting as the document's own file is, so it can be renamed while open.
        handle_ = CreateFileA(path_, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) DeleteFileA(path_);
    }
    ~NewDataFile() {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle_);
        DeleteFileA(path_);
    }
    NewDataFile(const NewDataFile&) = delete;
    NewDataFile& operator=(const NewDataFile&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Start(const SoundFile& format) { return WriteHeader(handle_, format); }
    bool Write(const int16_t* data, int32_t samples) {
        DWORD done = 0;
        const DWORD bytes = static_cast<DWORD>(samples) * 2;
        const BOOL wrote = WriteFile(handle_, data, bytes, &done, nullptr);
        if (wrote && done == bytes) return true;
        NoteWriteFault(doc_, wrote ? DWORD(ERROR_DISK_FULL) : GetLastError());
        return false;
    }
    // A file that is open cannot be replaced, so the document's handle is closed first and, when
    // the rename fails, the old file opened again.
    bool Replace() {
        CloseHandle(doc_->data);
        if (!MoveFileExA(path_, doc_->sf.dataPath, MOVEFILE_REPLACE_EXISTING)) {
            const DWORD error = GetLastError();
            doc_->data = CreateFileA(doc_->sf.dataPath, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            SetLastErrorText("cannot put the new data in place of %s (error %lu)",
                             doc_->sf.dataPath, error);
            return false;
        }
        doc_->data = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return true;
    }

  private:
    Document* doc_;
    char path_[MAX_PATH] = "";
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

enum class BuildResult { kOk, kCancelled, kFailed };

// Converts frames [first, first + count) of the document (inChannels each) into `target`
// (outChannels each), a piece at a time, reporting progress every kChunkFrames frames.
BuildResult BuildConverted(Document* doc, int32_t first, int32_t count, int32_t inChannels,
                           int32_t outChannels,
                           void (*convert)(const int16_t*, int16_t*, int32_t, void*), void* context,
                           ZmProgressCallback callback, NewDataFile& target) {
    if (!Continue(callback, 0, count)) return BuildResult::kCancelled;
    const int32_t piece = count < kPieceFrames ? count : kPieceFrames;
    std::vector<int16_t> in(static_cast<size_t>(piece) * inChannels);
    std::vector<int16_t> out(static_cast<size_t>(piece) * outChannels);
    for (int32_t done = 0; done < count;) {
        const int32_t n = count - done < piece ? count - done : piece;
        if (!ReadSamples(doc, int64_t{first + done} * inChannels, int64_t{n} * inChannels,
                         in.data()))
            return BuildResult::kFailed;
        convert(in.data(), out.data(), n, context);
        if (!target.Write(out.data(), n * outChannels)) {
            SetLastErrorText("cannot write the new data file");
            return BuildResult::kFailed;
        }
        if (!ReportPiece(callback, done, n)) return BuildResult::kCancelled;
        done += n;
    }
    return BuildResult::kOk;
}

// Builds the whole data anew with `newChannels` and puts it in place of the old; the record's
// channels and dataLength follow. False with *cancelled when the callback said stop; the
// document is as it was on any failure.
bool Rebuild(Document* doc, int32_t newChannels,
             void (*convert)(const int16_t*, int16_t*, int32_t, void*), void* context,
             ZmProgressCallback callback, bool* cancelled) {
    SoundFile& sf = doc->sf;
    const int32_t oldChannels = sf.channels;
    const int32_t frames = sf.lengthSamples < 0 ? 0 : sf.lengthSamples;
    if (!FlushCache(doc)) return false;
    NewDataFile target(doc);
    SoundFile format = sf;
    format.channels = newChannels;
    if (!target.ok() || !target.Start(format)) {
        SetLastErrorText("cannot create a new data file beside %s", sf.dataPath);
        return false;
    }
    const BuildResult built = BuildConverted(doc, 0, frames, oldChannels, newChannels, convert,
                                             context, callback, target);
    if (built != BuildResult::kOk) {
        if (cancelled != nullptr) *cancelled = built == BuildResult::kCancelled;
        return false;
    }
    if (!target.Replace()) return false;
    DetachSource(doc); // the new file holds every sample
    sf.channels = newChannels;
    sf.dataLength = static_cast<int32_t>(int64_t{frames} * newChannels * 2);
    return true;
}

// Copies `samples` samples from the start of `scratch` to sample index `first` of the document.
bool CopyBack(Document* doc, ScratchFile& scratch, int64_t first, int64_t samples) {
    if (!scratch.Rewind()) {
        SetLastErrorText("cannot read the temporary channel file");
        return false;
    }
    // A stereo piece at a time: nothing is reported while copying back.
    const int64_t most = int64_t{kPieceFrames} * 2;
    std::vector<int16_t> buffer(static_cast<size_t>(samples < most ? samples : most));
    for (int64_t done = 0; done < samples;) {
        const int32_t n = static_cast<int32_t>(
            samples - done < int64_t(buffer.size()) ? samples - done : int64_t(buffer.size()));
        if (!scratch.Read(buffer.data(), n)) {
            SetLastErrorText("cannot read the temporary channel file");
            return false;
        }
        if (!WriteSamples(doc, first + done, n, buffer.data())) return false;
        done += n;
    }
    return true;
}

// A remix that keeps the channel count works in place, a piece at a time, keeping the
// original of every piece in `scratch` before it is overwritten: a cancel or a failure puts the
// originals of the pieces done back, and a run to the end needs no second pass. Progress is
// reported every kChunkFrames frames, after the piece holding them has been written.
BuildResult RemixInPlace(Document* doc, int32_t first, int32_t count, int32_t channels,
                         void (*convert)(const int16_t*, int16_t*, int32_t, void*), void* context,
                         ZmProgressCallback callback, ScratchFile& scratch) {
    if (!Continue(callback, 0, count)) return BuildResult::kCancelled;
    const int32_t piece = count < kPieceFrames ? count : kPieceFrames;
    std::vector<int16_t> in(static_cast<size_t>(piece) * channels);
    std::vector<int16_t> out(static_cast<size_t>(piece) * channels);
    const int64_t base = int64_t{first} * channels;
    int32_t written = 0; // frames already holding the remix
    const auto undo = [&](BuildResult result) {
        // Best effort: the reason of the first failure stays the one reported.
        if (written > 0) CopyBack(doc, scratch, base, int64_t{written} * channels);
        return result;
    };
    for (int32_t done = 0; done < count;) {
        const int32_t n = count - done < piece ? count - done : piece;
        const int64_t at = base + int64_t{done} * channels;
        if (!ReadSamples(doc, at, int64_t{n} * channels, in.data()))
            return undo(BuildResult::kFailed);
        if (!scratch.Write(in.data(), n * channels)) {
            SetLastErrorText("cannot write the temporary channel file");
            return undo(BuildResult::kFailed);
        }
        convert(in.data(), out.data(), n, context);
        written = done + n; // on a failed write, part of this piece may have been written
        if (!WriteSamples(doc, at, int64_t{n} * channels, out.data())) {
            return undo(BuildResult::kFailed);
        }
        if (!ReportPiece(callback, done, n)) return undo(BuildResult::kCancelled);
        done += n;
    }
    return BuildResult::kOk;
}

// True when a stereo remix only moves whole channels, each output from a different input: a
// swap of the channels (*swap set), or both kept as they are.
bool RearrangesChannels(const MixWeights& w, bool* swap) {
    const int32_t left = WholeChannel(w.ll, w.lr), right = WholeChannel(w.rl, w.rr);
    *swap = left == 1;
    return left >= 0 && right >= 0 && left != right;
}

// Swaps the two samples of each frame in place: a frame read as one little-endian 32-bit value
// turned by 16 bits (four frames at a time where SSE2 is there). Swapping twice gives the
// original back.
void SwapFrames(int16_t* frames, int32_t count) {
    int32_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(frames + 2 * i);
        const __m128i v = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1));
    }
#endif
    for (; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, frames + 2 * i, 4);
        v = v >> 16 | v << 16;
        std::memcpy(frames + 2 * i, &v, 4);
    }
}

// A stereo remix that rearranges the channels (RearrangesChannels), in place in one pass: each
// piece is read, swapped and written back (a remix that keeps both channels has nothing to
// write). A cancel or a failure swaps the pieces done once more, which puts them back as they
// were; a piece whose write failed part way gets its originals written back. Progress as in
// RemixInPlace.
BuildResult RearrangeInPlace(Document* doc, int32_t first, int32_t count, bool swap,
                             ZmProgressCallback callback) {
    if (!Continue(callback, 0, count)) return BuildResult::kCancelled;
    const int32_t piece = count < kPieceFrames ? count : kPieceFrames;
    std::vector<int16_t> buffer(swap ? static_cast<size_t>(piece) * 2 : 0);
    const int64_t base = int64_t{first} * 2;
    // Best effort: the reason of the first failure stays the one reported.
    const auto undo = [&](int32_t done, BuildResult result) {
        for (int32_t back = 0; swap && back < done;) {
            const int32_t n = done - back < piece ? done - back : piece;
            const int64_t at = base + int64_t{back} * 2;
            if (!ReadSamples(doc, at, int64_t{n} * 2, buffer.data())) break;
            SwapFrames(buffer.data(), n);
            if (!WriteSamples(doc, at, int64_t{n} * 2, buffer.data())) break;
            back += n;
        }
        return result;
    };
    for (int32_t done = 0; done < count;) {
        const int32_t n = count - done < piece ? count - done : piece;
        if (swap) {
            const int64_t at = base + int64_t{done} * 2;
            if (!ReadSamples(doc, at, int64_t{n} * 2, buffer.data()))
                return undo(done, BuildResult::kFailed);
            SwapFrames(buffer.data(), n);
            if (!WriteSamples(doc, at, int64_t{n} * 2, buffer.data())) {
                SwapFrames(buffer.data(), n);
                WriteSamples(doc, at, int64_t{n} * 2, buffer.data());
                return undo(done, BuildResult::kFailed);
            }
        }
        if (!ReportPiece(callback, done, n)) return undo(done + n, BuildResult::kCancelled);
        done += n;
    }
    return BuildResult::kOk;
}

int ResultOf(bool ok, bool cancelled) {
    return ok ? 0 : (cancelled ? -20 : -1);
}

Document* CheckedDoc(SoundFile* sf, int32_t channels, const char* operation) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) {
        SetLastErrorText("%s: not a document of this kernel", operation);
        return nullptr;
    }
    if (doc->sf.channels != channels) {
        SetLastErrorText("%s: the file has %d channel(s), not %d", operation, doc->sf.channels,
                         channels);
        return nullptr;
    }
    return doc;
}

int FaultAnswer(int32_t* value) {
    return ZkFault("channel-mix", value);
}

int Convert(SoundFile* sf, int32_t from, int32_t to, MixWeights weights,
            void (*convert)(const int16_t*, int16_t*, int32_t, void*), ZmProgressCallback callback,
            const char* operation) {
    int32_t fault = 0;
    if (FaultAnswer(&fault)) return fault;
    Document* doc = CheckedDoc(sf, from, operation);
    if (doc == nullptr) return -1;
    bool cancelled = false;
    const bool ok = Rechannel(doc, to, convert, &weights, callback, &cancelled);
    return ResultOf(ok, cancelled);
}

int Remix(SoundFile* sf, int32_t channels, MixWeights weights,
          void (*convert)(const int16_t*, int16_t*, int32_t, void*), ZmProgressCallback callback,
          const char* operation) {
    int32_t fault = 0;
    if (FaultAnswer(&fault)) return fault;
    Document* doc = CheckedDoc(sf, channels, operation);
    if (doc == nullptr) return -1;
    const int32_t first = doc->sf.selStart < 0 ? 0 : doc->sf.selStart;
    const int32_t last =
        doc->sf.selEnd >= doc->sf.lengthSamples ? doc->sf.lengthSamples - 1 : doc->sf.selEnd;
    if (first > last) return 0;
    const int32_t count = last - first + 1;
    bool swap = false;
    if (channels == 2 && RearrangesChannels(weights, &swap)) {
        if (!FlushCache(doc)) return -1;
        const BuildResult built = RearrangeInPlace(doc, first, count, swap, callback);
        return built == BuildResult::kOk ? 0 : (built == BuildResult::kCancelled ? -20 : -1);
    }
    if (count == doc->sf.lengthSamples) {
        bool cancelled = false;
        const bool ok = Rebuild(doc, channels, convert, &weights, callback, &cancelled);
        return ResultOf(ok, cancelled);
    }
    if (!FlushCache(doc)) return -1;
    ScratchFile scratch(doc);
    if (!scratch.ok()) {
        SetLastErrorText("%s: cannot create a temporary file", operation);
        return -1;
    }
    const BuildResult built =
        RemixInPlace(doc, first, count, channels, convert, &weights, callback, scratch);
    if (built != BuildResult::kOk) return built == BuildResult::kCancelled ? -20 : -1;
    return 0;
}

} // namespace

bool Rechannel(Document* doc, int32_t newChannels,
               void (*convert)(const int16_t* in, int16_t* out, int32_t frames, void* context),
               void* context, ZmProgressCallback callback, bool* cancelled) {
    if (cancelled != nullptr) *cancelled = false;
    SoundFile& sf = doc->sf;
    const int32_t oldChannels = sf.channels;
    if (oldChannels < 1 || oldChannels > 2 || newChannels < 1 || newChannels > 2) {
        SetLastErrorText("channel conversion from %d to %d channels is not supported", oldChannels,
                         newChannels);
        return false;
    }
    const int32_t frames = sf.lengthSamples < 0 ? 0 : sf.lengthSamples;
    if (int64_t{frames} * newChannels * 2 > int64_t{0x7FFFFFFE} - sf.dataOffset) {
        SetLastErrorText("%d frames of %d channels are too long for the data file", frames,
                         newChannels);
        return false;
    }
    return Rebuild(doc, newChannels, convert, context, callback, cancelled);
}

} // namespace zk

using zk::MixWeights;

ZK_API int WINAPI MonoToStereoConvert(SoundFile* sf, int zero, ZmProgressCallback callback) {
    return zk::Convert(sf, 1, 2, MixWeights{zk::kUnityWeight, 0, zk::kUnityWeight, 0},
                       zk::MonoToStereo, callback, "MonoToStereoConvert");
}

ZK_API int WINAPI StereoToMonoConvert(SoundFile* sf, int zero, ZmProgressCallback callback) {
    return zk::Convert(sf, 2, 1, MixWeights{zk::kUnityWeight / 2, zk::kUnityWeight / 2, 0, 0},
                       zk::StereoToMono, callback, "StereoToMonoConvert");
}

ZK_API int WINAPI ZmMonoToMonoMix(SoundFile* sf, int ll, ZmProgressCallback callback) {
    return zk::Remix(sf, 1, MixWeights{ll, 0, 0, 0}, zk::MonoToMono, callback, "ZmMonoToMonoMix");
}

ZK_API int WINAPI ZmMonoToStereoMix(SoundFile* sf, int ll, int rl, ZmProgressCallback callback) {
    return zk::Convert(sf, 1, 2, MixWeights{ll, 0, rl, 0}, zk::MonoToStereo, callback,
                       "ZmMonoToStereoMix");
}

ZK_API int WINAPI ZmStereoToMonoMix(SoundFile* sf, int ll, int lr, ZmProgressCallback callback) {
    return zk::Convert(sf, 2, 1, MixWeights{ll, lr, 0, 0}, zk::StereoToMono, callback,
                       "ZmStereoToMonoMix");
}

ZK_API int WINAPI ZmStereoToStereoMix(SoundFile* sf, int ll, int lr, int rl, int rr,
                                      ZmProgressCallback callback) {
    return zk::Remix(sf, 2, MixWeights{ll, lr, rl, rr}, zk::StereoToStereo, callback,
                     "ZmStereoToStereoMix");
}
