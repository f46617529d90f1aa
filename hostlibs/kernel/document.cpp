// Documents of the stand-in kernel: the SoundFile record, its working data file, the sampler
// chunk and cue points, the editor's options, the fault plan and the last error.
//
// The working data file holds a 64-byte header ("ZKDATA" and the format), or as much of it as
// fits in the room the setup asked for, and then the samples as raw interleaved signed 16-bit
// little-endian values, so dataOffset is never 0. It lives in the setup's workDir (or a folder
// of its own in folderIn or the temp folder) under a fresh name and is deleted when the
// document closes, unless it was handed over (ZkReleaseDataFile). The kernel keeps it open, shared
// for reading and writing, because the plug-in opens it directly as well; the plug-in must open it
// with FILE_SHARE_READ | FILE_SHARE_WRITE.
//
// The fault plan: ZELMAR_FAULTS="name=value,name=value" makes the kernel fail on purpose so
// tests drive the failure paths of the commands through the real code. Read once, again on
// ZkFaultReload. Names handled in this part of the kernel:
//   undo-check=N   CheckUndoOK answers N (1: go on without undo, 2: give up)
//   undo-error=N   HandleUndoError answers N (2: give up, anything else: go on without text)
//   undo-add=N     AddUndoOperation fails with N (a negative code; -3 otherwise) for every
//                  code, so no entry is opened and the older entries are dropped
// Other kernel files name their own faults at the top of their file.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "document.h"
#include "kept_buffer.h"

namespace zk {
namespace {

std::string g_lastError;
std::map<std::string, int32_t> g_options;
std::map<std::string, int32_t> g_faults;
bool g_faultsLoaded = false;
LONG g_fileCounter = 0;
// Every live document: DocOf answers from here, so a foreign record is never read beyond its end.
std::set<const Document*> g_documents;

void LoadFaults() {
    g_faults.clear();
    g_faultsLoaded = true;
    char buffer[4096];
    const DWORD n = GetEnvironmentVariableA("ZELMAR_FAULTS", buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return;
    std::string plan(buffer, n);
    size_t start = 0;
    while (start <= plan.size()) {
        size_t end = plan.find(',', start);
        if (end == std::string::npos) end = plan.size();
        std::string item = plan.substr(start, end - start);
        const size_t eq = item.find('=');
        std::string name = item.substr(0, eq);
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        int32_t value = 1; // a bare name means 1
        if (eq != std::string::npos) value = std::strtol(item.c_str() + eq + 1, nullptr, 0);
        if (!name.empty()) g_faults[name] = value;
        start = end + 1;
    }
}

// Creates a fresh data file in `dir` and opens it, its samples from byte `dataOffset`. Without
// a folder, the data file gets a folder of its own in `folderIn` or else the temp folder
// (removed when the document closes): commands keep work files beside the data file under
// fixed names, and two documents open at once, in one editor or in two, must not share them.
bool CreateDataFile(Document* doc, const std::string& dirIn, const char* folderIn,
                    int32_t dataOffset) {
    std::string dir = dirIn;
    if (dir.empty()) {
        char temp[MAX_PATH + 1];
        if (folderIn != nullptr && *folderIn != 0) {
            if (std::strlen(folderIn) >= MAX_PATH - 1) {
                SetLastErrorText("the folder %s is too long for a data file", folderIn);
                return false;
            }
            std::strcpy(temp, folderIn);
            if (temp[std::strlen(temp) - 1] != '\\' && temp[std::strlen(temp) - 1] != '/')
                std::strcat(temp, "\\");
        } else {
            const DWORD n = GetTempPathA(sizeof temp, temp);
            if (n == 0 || n > MAX_PATH) {
                SetLastErrorText("no temporary folder");
                return false;
            }
        }
        for (int attempt = 0;; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "zelmar%s_%lx", OwnerTag(),
                          static_cast<unsigned long>(InterlockedIncrement(&g_fileCounter)));
            dir = std::string(temp) + name;
            if (CreateDirectoryA(dir.c_str(), nullptr)) break;
            if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) {
                SetLastErrorText("cannot create a folder for the data file in %s (error %lu)", temp,
                                 GetLastError());
                return false;
            }
        }
        doc->ownFolder = dir;
    }
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "zk%s_%lx.dat", OwnerTag(),
                      static_cast<unsigned long>(InterlockedIncrement(&g_fileCounter)));
        const std::string path = dir + name;
        if (path.size() >= sizeof doc->sf.dataPath) {
            SetLastErrorText("the data file path is too long (%u characters)",
                             unsigned(path.size()));
            return false;
        }
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            SetLastErrorText("cannot create the data file %s (error %lu)", path.c_str(),
                             GetLastError());
            return false;
        }
        doc->data = h;
        std::memcpy(doc->sf.dataPath, path.c_str(), path.size() + 1);
        doc->sf.dataOffset = dataOffset;
        if (!WriteHeader(h, doc->sf)) {
            SetLastErrorText("cannot write the data file %s", path.c_str());
            return false;
        }
        return true;
    }
    SetLastErrorText("no free name for a data file in %s", dir.c_str());
    return false;
}

// The cache buffer of the last document closed, for the next one: under Wine a block larger
// than about 127 KB is mapped afresh by every allocation and each of its pages faults in again,
// which a batch of short files paid for every file.
std::vector<int16_t>& SpareCache() {
    static auto* spare = new std::vector<int16_t>; // documents may close at the process's end
    return *spare;
}

void DestroyDocument(Document* doc) {
    DestroyUndo(doc);
    if (doc->cacheBuffer.capacity() > SpareCache().capacity()) SpareCache().swap(doc->cacheBuffer);
    if (doc->data != INVALID_HANDLE_VALUE) {
        CloseHandle(doc->data);
        DeleteFileA(doc->sf.dataPath);
    }
    if (!doc->ownFolder.empty()) RemoveDirectoryA(doc->ownFolder.c_str());
    doc->magic = 0;
    g_documents.erase(doc);
    delete doc;
}

} // namespace

bool WriteHeader(HANDLE file, const SoundFile& sf) {
    // As much of the header as fits in front of the samples, the rest of that room zeros.
    std::vector<uint8_t> header(size_t(std::max<int32_t>(sf.dataOffset, 0)), 0);
    uint8_t own[kDataHeaderSize] = {};
    std::memcpy(own, "ZKDATA\r\n", 8);
    const int32_t fields[4] = {sf.samplesPerSec, sf.channels, sf.bitsPerSample, sf.dataOffset};
    std::memcpy(own + 8, fields, sizeof fields);
    std::memcpy(header.data(), own, std::min(header.size(), sizeof own));
    LARGE_INTEGER zero{};
    DWORD done = 0;
    return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) &&
           WriteFile(file, header.data(), DWORD(header.size()), &done, nullptr) &&
           done == header.size();
}

void CloseAllDocuments() {
    while (!g_documents.empty())
        DestroyDocument(const_cast<Document*>(*g_documents.begin()));
}

Document* DocOf(SoundFile* sf) {
    if (sf == nullptr) return nullptr;
    Document* doc = reinterpret_cast<Document*>(sf);
    return g_documents.count(doc) != 0 && doc->magic == 0x4B444F43 ? doc : nullptr;
}

void SetLastErrorText(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_lastError = buffer;
}

bool Fault(const char* name, int32_t* value) {
    if (!g_faultsLoaded) LoadFaults();
    const auto it = g_faults.find(name ? name : "");
    if (it == g_faults.end()) return false;
    if (value) *value = it->second;
    return true;
}

void NoteWriteFault(Document* doc, DWORD error) {
    SetLastErrorText(error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                         ? "the disk of the data file is full"
                         : "cannot write the data file (error %lu)",
                     error);
    if (doc->writeFault.empty()) doc->writeFault = ZkLastError();
}

// Puts the data file's position on sample index `first`.
static bool SeekData(Document* doc, int64_t first) {
    LARGE_INTEGER at;
    at.QuadPart = doc->sf.dataOffset + first * 2;
    if (SetFilePointerEx(doc->data, at, nullptr, FILE_BEGIN)) return true;
    SetLastErrorText("cannot seek in the data file (error %lu)", GetLastError());
    return false;
}

// The data file's samples [first, first + count), inside the data.
static bool ReadFileSamples(Document* doc, int64_t first, int64_t count, int16_t* out) {
    if (!SeekData(doc, first)) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    int64_t left = count * 2;
    while (left > 0) {
        const DWORD want = left > (1 << 30) ? (1 << 30) : DWORD(left);
        DWORD got = 0;
        if (!ReadFile(doc->data, bytes, want, &got, nullptr) || got != want) {
            SetLastErrorText("cannot read the data file (error %lu)", GetLastError());
            return false;
        }
        bytes += got;
        left -= got;
    }
    return true;
}

static bool WriteFileSamples(Document* doc, int64_t first, int64_t count, const int16_t* in) {
    if (!SeekData(doc, first)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(in);
    int64_t left = count * 2;
    while (left > 0) {
        const DWORD want = left > (1 << 30) ? (1 << 30) : DWORD(left);
        DWORD done = 0;
        // A write the disk had room for only in part says so by a short count; the rest is
        // tried again, which then fails with the reason.
        const BOOL wrote = WriteFile(doc->data, bytes, want, &done, nullptr);
        if (!wrote || done == 0) {
            NoteWriteFault(doc, wrote ? DWORD(ERROR_DISK_FULL) : GetLastError());
            return false;
        }
        bytes += done;
        left -= done;
    }
    return true;
}

// Whether the data file holds chunk `c` (see Document::written).
static bool ChunkWritten(const Document* doc, int64_t c) {
    return doc->sourceRead == nullptr || c >= int64_t(doc->written.size()) ||
           doc->written[size_t(c)];
}

// Samples [first, first + count) as the source has them: zeros from sourceLimit on.
static bool ReadSourceSamples(Document* doc, int64_t first, int64_t count, int16_t* out) {
    const int64_t fromSource = std::clamp<int64_t>(doc->sourceLimit - first, 0, count);
    for (int64_t done = 0; done < fromSource;) {
        const int32_t n = int32_t(std::min<int64_t>(fromSource - done, int64_t(1) << 24));
        if (!doc->sourceRead(doc->sourceContext, first + done, n, out + done)) {
            SetLastErrorText("cannot read the samples from where the sound was loaded from");
            return false;
        }
        done += n;
    }
    std::fill(out + fromSource, out + count, int16_t(0));
    return true;
}

// Samples of chunk `c` that lie inside the data: [*first, *end).
static void ChunkRange(const Document* doc, int64_t c, int64_t* first, int64_t* end) {
    *first = c * doc->sourceChunk;
    *end = std::min((c + 1) * doc->sourceChunk, SampleCount(doc));
}

// Copies chunks [c, c + n) from the source into the data file (they are not written yet).
static bool WriteChunksFromSource(Document* doc, int64_t c, int64_t n) {
    int64_t first = 0, end = 0, last = 0;
    ChunkRange(doc, c, &first, &end);
    ChunkRange(doc, c + n - 1, &last, &end);
    std::vector<int16_t> piece(size_t(std::min(end - first, kIoSamples)));
    for (int64_t at = first; at < end;) {
        const int64_t k = std::min<int64_t>(int64_t(piece.size()), end - at);
        if (!ReadSourceSamples(doc, at, k, piece.data()) ||
            !WriteFileSamples(doc, at, k, piece.data()))
            return false;
        at += k;
    }
    for (int64_t i = c; i < c + n; ++i)
        doc->written[size_t(i)] = true;
    return true;
}

bool WriteSourceChunks(Document* doc) {
    if (doc->sourceRead == nullptr) return true;
    // (A cut shortens `written` with the data, and what grows after it is in the file.)
    const int64_t chunks = int64_t(doc->written.size());
    for (int64_t c = 0; c < chunks;) {
        if (doc->written[size_t(c)]) {
            ++c;
            continue;
        }
        int64_t n = 1;
        while (c + n < chunks && !doc->written[size_t(c + n)])
            ++n;
        if (!WriteChunksFromSource(doc, c, n)) return false;
        c += n;
    }
    DetachSource(doc);
    return true;
}

bool ReadSamples(Document* doc, int64_t first, int64_t count, int16_t* out) {
    if (count == 0) return true;
    if (first < 0 || count < 0 || first + count > SampleCount(doc)) {
        SetLastErrorText("read of samples %lld..%lld outside the data (%lld samples)",
                         (long long)first, (long long)(first + count), (long long)SampleCount(doc));
        return false;
    }
    if (doc->sourceRead == nullptr) return ReadFileSamples(doc, first, count, out);
    // Runs of chunks in the file and runs still in the source, each read in one go.
    const int64_t end = first + count;
    for (int64_t at = first; at < end;) {
        const bool inFile = ChunkWritten(doc, at / doc->sourceChunk);
        int64_t runEnd = (at / doc->sourceChunk + 1) * doc->sourceChunk;
        while (runEnd < end && ChunkWritten(doc, runEnd / doc->sourceChunk) == inFile)
            runEnd += doc->sourceChunk;
        runEnd = std::min(runEnd, end);
        if (!(inFile ? ReadFileSamples(doc, at, runEnd - at, out + (at - first))
                     : ReadSourceSamples(doc, at, runEnd - at, out + (at - first))))
            return false;
        at = runEnd;
    }
    return true;
}

bool WriteSamples(Document* doc, int64_t first, int64_t count, const int16_t* in) {
    if (count == 0) return true;
    if (first < 0 || count < 0 || first + count > SampleCount(doc)) {
        SetLastErrorText("write of samples %lld..%lld outside the data (%lld samples)",
                         (long long)first, (long long)(first + count), (long long)SampleCount(doc));
        return false;
    }
    if (doc->sourceRead != nullptr) {
        // A chunk the write covers in part is copied in first; the chunks between are covered.
        const int64_t c0 = first / doc->sourceChunk, c1 = (first + count - 1) / doc->sourceChunk;
        for (const int64_t c : {c0, c1}) {
            int64_t from = 0, to = 0;
            ChunkRange(doc, c, &from, &to);
            if (!ChunkWritten(doc, c) && (first > from || first + count < to) &&
                !WriteChunksFromSource(doc, c, 1))
                return false;
        }
        if (!WriteFileSamples(doc, first, count, in)) return false;
        for (int64_t c = c0; c <= c1 && c < int64_t(doc->written.size()); ++c)
            doc->written[size_t(c)] = true;
        return true;
    }
    return WriteFileSamples(doc, first, count, in);
}

bool SetLengthFrames(Document* doc, int32_t frames, bool writeSilence) {
    if (frames < 0) {
        SetLastErrorText("negative length %d", frames);
        return false;
    }
    if (!FlushCache(doc)) return false;
    const int64_t oldSamples = SampleCount(doc);
    const int64_t newSamples = int64_t(frames) * doc->sf.channels;
    if (newSamples * 2 > 0x7FFFFFFE - doc->sf.dataOffset) {
        SetLastErrorText("a length of %d frames is too long", frames);
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = doc->sf.dataOffset + newSamples * 2;
    if (!SetFilePointerEx(doc->data, end, nullptr, FILE_BEGIN) || !SetEndOfFile(doc->data)) {
        SetLastErrorText("cannot change the length of the data file (error %lu)", GetLastError());
        return false;
    }
    doc->sf.lengthSamples = frames;
    doc->sf.dataLength = int32_t(newSamples * 2);
    if (doc->sourceRead != nullptr && newSamples < oldSamples) {
        // What is cut off is gone from the source too: it reads as silence if the length grows.
        doc->sourceLimit = std::min(doc->sourceLimit, newSamples);
        // Only ever shorter: the chunks past its end are in the file (a document that grew and
        // shrinks again must not take them for the source's).
        const size_t chunks = size_t((newSamples + doc->sourceChunk - 1) / doc->sourceChunk);
        if (chunks < doc->written.size()) doc->written.resize(chunks);
    }
    if (newSamples > oldSamples && writeSilence) {
        // The extension reads as zeros on every file system we use; write them anyway so the
        // silence does not depend on it.
        std::vector<int16_t> zeros(size_t(std::min<int64_t>(newSamples - oldSamples, kIoSamples)));
        for (int64_t at = oldSamples; at < newSamples;) {
            const int64_t n = std::min<int64_t>(int64_t(zeros.size()), newSamples - at);
            if (!WriteSamples(doc, at, n, zeros.data())) return false;
            at += n;
        }
    }
    SoundFile& sf = doc->sf;
    if (frames == 0) {
        sf.selStart = 0;
        sf.selEnd = -1; // nothing to select
    } else {
        sf.selStart = std::clamp(sf.selStart, 0, frames - 1);
        sf.selEnd = std::clamp(sf.selEnd, sf.selStart, frames - 1);
    }
    sf.cursorPos = std::clamp(sf.cursorPos, 0, frames);
    return true;
}

bool AppendSamples(Document* doc, const int16_t* in, int64_t count) {
    if (count == 0) return true;
    SoundFile& sf = doc->sf;
    const int32_t oldFrames = sf.lengthSamples;
    const int64_t newSamples = SampleCount(doc) + count;
    if (count < 0 || count % sf.channels != 0) {
        SetLastErrorText("cannot append %lld samples to a document of %d channels",
                         (long long)count, sf.channels);
        return false;
    }
    if (newSamples / sf.channels > 0x7FFFFFFF || newSamples * 2 > 0x7FFFFFFE - sf.dataOffset) {
        SetLastErrorText("a length of %lld frames is too long",
                         (long long)(newSamples / sf.channels));
        return false;
    }
    if (!FlushCache(doc)) return false;
    const int64_t at = SampleCount(doc);
    sf.lengthSamples = int32_t(newSamples / sf.channels);
    sf.dataLength = int32_t(newSamples * 2);
    if (WriteSamples(doc, at, count, in)) return true;
    const std::string reason = ZkLastError();
    const int32_t selStart = sf.selStart, selEnd = sf.selEnd, cursor = sf.cursorPos;
    SetLengthFrames(doc, oldFrames);
    sf.selStart = selStart;
    sf.selEnd = selEnd;
    sf.cursorPos = cursor;
    SetLastErrorText("%s", reason.c_str());
    return false;
}

int ForEachBlock(Document* doc, int64_t first, int64_t count,
                 void (*work)(int16_t* block, int32_t samples, int64_t firstSample, void* context),
                 void* context, ZmProgressCallback callback) {
    if (!FlushCache(doc)) return -1;
    if (first < 0 || count < 0 || first + count > SampleCount(doc)) {
        SetLastErrorText("samples %lld..%lld outside the data", (long long)first,
                         (long long)(first + count));
        return -1;
    }
    const int32_t blockSamples = int32_t(std::max<uint32_t>(doc->sf.blockSize / 2, 2));
    const int64_t pieceSamples = std::max<int64_t>(kIoSamples / blockSamples, 1) * blockSamples;
    // Kept by the thread for its next pass (every command's pass needs one), and placed in its
    // page as the data file's samples are (and a WAV input's, at the same offset); with the
    // default window a piece is a whole number of pages.
    KeptBuffer<int16_t> kept;
    int16_t* piece = PlaceInPage(*kept, static_cast<size_t>(std::min(pieceSamples, count)),
                                 uint64_t(doc->sf.dataOffset) + uint64_t(first) * 2);
    if (!Continue(callback, 0, int(count))) return -20;
    int64_t done = 0;
    while (done < count) {
        const int64_t n = std::min<int64_t>(pieceSamples, count - done);
        if (!ReadSamples(doc, first + done, n, piece)) return -1;
        // Block by block, as the progress display counts them; a stop keeps the blocks done.
        int64_t worked = 0;
        bool stop = false;
        while (worked < n && !stop) {
            const int32_t b = int32_t(std::min<int64_t>(blockSamples, n - worked));
            work(piece + worked, b, first + done + worked, context);
            worked += b;
            stop = !Continue(callback, 1, int(done + worked));
        }
        if (!WriteSamples(doc, first + done, worked, piece)) return -1;
        done += worked;
        if (stop) return -20;
    }
    return 0;
}

} // namespace zk

using namespace zk;

ZK_API SoundFile* WINAPI ZkCreateDocument(const ZkDocumentSetup* setup, const int16_t* frames,
                                          int32_t frameCount) {
    if (setup == nullptr) {
        SetLastErrorText("no document setup");
        return nullptr;
    }
    if (setup->channels != 1 && setup->channels != 2) {
        SetLastErrorText("%d channels: only mono and stereo documents exist", setup->channels);
        return nullptr;
    }
    if (setup->bitsPerSample != 8 && setup->bitsPerSample != 16) {
        SetLastErrorText("%d bits per sample: only 8 and 16 exist", setup->bitsPerSample);
        return nullptr;
    }
    if (setup->samplesPerSec <= 0) {
        SetLastErrorText("a sample rate of %d Hz", setup->samplesPerSec);
        return nullptr;
    }
    const uint32_t blockSize = setup->blockSize ? setup->blockSize : kDefaultBlockSize;
    if (blockSize < kZkMinBlockSize || blockSize % 4 != 0 || blockSize > kZkMaxBlockSize) {
        SetLastErrorText("a cache block of %u bytes: it must be a multiple of 4 from 4 to 16 MB",
                         blockSize);
        return nullptr;
    }
    if (frameCount < 0) {
        SetLastErrorText("a negative frame count");
        return nullptr;
    }
    const int32_t dataOffset = setup->dataOffset != 0 ? setup->dataOffset : kDataHeaderSize;
    if (dataOffset < 8 || dataOffset > kMaxDataOffset) {
        SetLastErrorText("the samples at byte %d of the data file: from 8 to %d", dataOffset,
                         kMaxDataOffset);
        return nullptr;
    }
    auto* doc = new Document();
    g_documents.insert(doc);
    SoundFile& sf = doc->sf;
    std::memset(&sf, 0, sizeof sf);
    sf.samplesPerSec = setup->samplesPerSec;
    sf.channels = setup->channels;
    sf.bitsPerSample = setup->bitsPerSample;
    sf.channelSelect = sf.channels == 2 ? 2 : 0;
    sf.viewChannel = sf.channelSelect;
    sf.blockSize = blockSize;
    doc->cacheBuffer.swap(SpareCache());
    doc->cacheBuffer.assign(blockSize / 2, 0);
    sf.cacheData = doc->cacheBuffer.data();
    sf.cacheFirst = 0x7FFFFFFF;
    sf.cacheLast = -1;
    doc->workDir = setup->workDir ? setup->workDir : "";
    if (!CreateDataFile(doc, doc->workDir, doc->workDir.empty() ? setup->folderIn : nullptr,
                        dataOffset)) {
        DestroyDocument(doc);
        return nullptr;
    }
    if (frameCount > 0 && ZkAppendFrames(&sf, frames, frameCount) != 0) {
        const std::string reason = ZkLastError();
        DestroyDocument(doc);
        SetLastErrorText("%s", reason.c_str());
        return nullptr;
    }
    sf.selStart = 0;
    sf.selEnd = frameCount - 1; // -1 for an empty document: nothing selected
    sf.cursorPos = 0;
    return &sf;
}

namespace {

// ZkAppendFrames and ZkReserveFrames: `frameCount` more frames, from `frames`, or else silence,
// written or (without `writeSilence`) only made room for.
int GrowDocument(SoundFile* sf, const int16_t* frames, int32_t frameCount, bool writeSilence) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || frameCount < 0) {
        SetLastErrorText("not a document, or a negative frame count");
        return -1;
    }
    if (frameCount == 0) return 0;
    const int32_t oldFrames = sf->lengthSamples;
    // A process that dies while it loads a sound of this length: how a batch copes with a lost
    // worker is tested through it.
    int32_t dieAt = 0;
    if (Fault("exit-at-length", &dieAt) && dieAt == oldFrames + frameCount) ExitProcess(3);
    if (int64_t(oldFrames) + frameCount > 0x7FFFFFFF) {
        SetLastErrorText("the document would be too long");
        return -1;
    }
    // Keep the selection and cursor where they were: appending is loading, not editing.
    const int32_t selStart = sf->selStart, selEnd = sf->selEnd, cursor = sf->cursorPos;
    if (frames == nullptr) {
        if (!SetLengthFrames(doc, oldFrames + frameCount, writeSilence)) return -1;
        sf->selStart = selStart;
        sf->selEnd = selEnd;
        sf->cursorPos = cursor;
        return 0;
    }
    // The samples extend the file as they are written: no silence is written first.
    return AppendSamples(doc, frames, int64_t(frameCount) * sf->channels) ? 0 : -1;
}

} // namespace

ZK_API int WINAPI ZkAppendFrames(SoundFile* sf, const int16_t* frames, int32_t frameCount) {
    return GrowDocument(sf, frames, frameCount, true);
}

ZK_API int WINAPI ZkReserveFrames(SoundFile* sf, int32_t frameCount) {
    return GrowDocument(sf, nullptr, frameCount, false);
}

ZK_API int WINAPI ZkWriteFault(SoundFile* sf, char* buffer, int32_t size) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->writeFault.empty()) return 0;
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(doc->writeFault.size(), size_t(size) - 1);
        std::memcpy(buffer, doc->writeFault.data(), n);
        buffer[n] = 0;
    }
    doc->writeFault.clear();
    return 1;
}

ZK_API int WINAPI ZkAttachSource(SoundFile* sf, ZkSourceRead read, void* context) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || read == nullptr || doc->sourceRead != nullptr) {
        SetLastErrorText("not a document, no source, or a document that has one already");
        return -1;
    }
    if (!FlushCache(doc)) return -1;
    doc->sourceRead = read;
    doc->sourceContext = context;
    const int32_t chunk = ZkGetOption("source-chunk");
    doc->sourceChunk = chunk >= 1 ? chunk : kSourceChunk;
    doc->sourceLimit = SampleCount(doc);
    doc->written.assign(size_t((doc->sourceLimit + doc->sourceChunk - 1) / doc->sourceChunk),
                        false);
    return 0;
}

ZK_API SoundFile* WINAPI ZkCloneDocument(SoundFile* sf) {
    Document* src = DocOf(sf);
    if (src == nullptr) {
        SetLastErrorText("not a document");
        return nullptr;
    }
    if (!FlushCache(src)) return nullptr;
    ZkDocumentSetup setup{sf->samplesPerSec, sf->channels, sf->bitsPerSample, sf->blockSize,
                          src->workDir.empty() ? nullptr : src->workDir.c_str()};
    SoundFile* copy = ZkCreateDocument(&setup, nullptr, 0);
    if (copy == nullptr) return nullptr;
    Document* dst = DocOf(copy);
    const std::string path = copy->dataPath;
    // Every field of the record, then the kernel's own pointers and the fresh data file.
    std::memcpy(copy, sf, sizeof *copy);
    std::memcpy(copy->dataPath, path.c_str(), path.size() + 1);
    copy->dataOffset = kDataHeaderSize;
    copy->cacheData = dst->cacheBuffer.data();
    copy->cacheFirst = 0x7FFFFFFF;
    copy->cacheLast = -1;
    copy->cacheDirty = 0;
    copy->lengthSamples = 0;
    copy->dataLength = 0;
    dst->sampler = src->sampler;
    SyncSampler(dst);
    dst->cues = src->cues;
    const int64_t total = SampleCount(src);
    std::vector<int16_t> buffer(size_t(std::min(total, kIoSamples)));
    for (int64_t at = 0; at < total;) {
        const int64_t n = std::min<int64_t>(kIoSamples, total - at);
        if (!ReadSamples(src, at, n, buffer.data()) || !AppendSamples(dst, buffer.data(), n)) {
            ZkCloseDocument(copy);
            return nullptr;
        }
        at += n;
    }
    copy->selStart = sf->selStart;
    copy->selEnd = sf->selEnd;
    copy->cursorPos = sf->cursorPos;
    copy->dataLength = sf->dataLength;
    return copy;
}

ZK_API void WINAPI ZkCloseDocument(SoundFile* sf) {
    if (Document* doc = DocOf(sf)) DestroyDocument(doc);
}

ZK_API int WINAPI ZkReleaseDataFile(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->data == INVALID_HANDLE_VALUE) {
        SetLastErrorText("not a document, or one whose data file was handed over");
        return -1;
    }
    if (!FlushCache(doc) || !WriteSourceChunks(doc)) return -1;
    CloseHandle(doc->data);
    doc->data = INVALID_HANDLE_VALUE;
    return 0;
}

namespace {

// The document and the number of frames a ZkReadFrames/ZkWriteFrames call moves (the part of
// the range inside the sound), with the window written back; -1 with the reason set.
int32_t FrameTransfer(SoundFile* sf, int32_t firstFrame, int32_t frameCount, const void* buffer,
                      const char* who, Document** doc) {
    *doc = DocOf(sf);
    if (*doc == nullptr || firstFrame < 0 || frameCount < 0 || firstFrame > sf->lengthSamples) {
        SetLastErrorText("bad arguments to %s", who);
        return -1;
    }
    const int32_t n = std::min(frameCount, sf->lengthSamples - firstFrame);
    if (n > 0 && buffer == nullptr) {
        SetLastErrorText("no buffer for %s", who);
        return -1;
    }
    return FlushCache(*doc) ? n : -1;
}

} // namespace

ZK_API int32_t WINAPI ZkReadFrames(SoundFile* sf, int32_t firstFrame, int32_t frameCount,
                                   int16_t* out) {
    Document* doc = nullptr;
    const int32_t n = FrameTransfer(sf, firstFrame, frameCount, out, "ZkReadFrames", &doc);
    if (n < 0 ||
        !ReadSamples(doc, int64_t(firstFrame) * sf->channels, int64_t(n) * sf->channels, out))
        return -1;
    return n;
}

ZK_API int32_t WINAPI ZkWriteFrames(SoundFile* sf, int32_t firstFrame, int32_t frameCount,
                                    const int16_t* in) {
    Document* doc = nullptr;
    const int32_t n = FrameTransfer(sf, firstFrame, frameCount, in, "ZkWriteFrames", &doc);
    if (n < 0 ||
        !WriteSamples(doc, int64_t(firstFrame) * sf->channels, int64_t(n) * sf->channels, in))
        return -1;
    return n;
}

ZK_API int WINAPI ZkSetSamplerChunk(SoundFile* sf, const void* data, uint32_t size) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || (size > 0 && data == nullptr)) {
        SetLastErrorText("bad arguments to ZkSetSamplerChunk");
        return -1;
    }
    if (size > 0) {
        // 36 bytes of fields, then 24 bytes per loop: the loop count must fit the chunk, since
        // readers of sampleLoops trust it.
        uint32_t loops = 0;
        if (size >= 36) std::memcpy(&loops, static_cast<const uint8_t*>(data) + 28, 4);
        if (size < 36 || loops > (size - 36) / 24) {
            SetLastErrorText("a sampler chunk of %u bytes cannot hold %u loops", size, loops);
            return -1;
        }
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    doc->sampler.assign(bytes, bytes + size);
    SyncSampler(doc);
    return 0;
}

ZK_API uint32_t WINAPI ZkGetSamplerChunk(SoundFile* sf, const void** data) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) {
        if (data) *data = nullptr;
        return 0;
    }
    if (data) *data = doc->sampler.empty() ? nullptr : doc->sampler.data();
    return uint32_t(doc->sampler.size());
}

ZK_API int WINAPI ZkSetCues(SoundFile* sf, const ZkCue* cues, int32_t count) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || count < 0 || (count > 0 && cues == nullptr)) {
        SetLastErrorText("bad arguments to ZkSetCues");
        return -1;
    }
    doc->cues.assign(cues, cues + count);
    return 0;
}

ZK_API int32_t WINAPI ZkGetCues(SoundFile* sf, ZkCue* out, int32_t max) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return 0;
    const int32_t n = int32_t(doc->cues.size());
    for (int32_t i = 0; i < n && i < max && out != nullptr; ++i)
        out[i] = doc->cues[size_t(i)];
    return n;
}

ZK_API void WINAPI ZkSetOption(const char* name, int32_t value) {
    if (name) g_options[name] = value;
}

ZK_API int32_t WINAPI ZkGetOption(const char* name) {
    if (name == nullptr) return 0;
    const auto it = g_options.find(name);
    return it == g_options.end() ? 0 : it->second;
}

ZK_API int WINAPI ZkFault(const char* name, int32_t* value) {
    return Fault(name, value) ? 1 : 0;
}

ZK_API void WINAPI ZkFaultReload(void) {
    LoadFaults();
}

ZK_API const char* WINAPI ZkLastError(void) {
    return g_lastError.c_str();
}
