// The stand-in kernel's document: the SoundFile record the plug-in sees, followed by the
// kernel's own state. Shared by every file of the kernel; nothing outside the kernel includes it.
//
// Sample positions here are in 16-bit samples of the interleaved data ("sample index" =
// frame * channels + channel) unless a name says frames.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sound_file.h"
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace zk {

struct UndoStore;

// Samples of a source chunk (the option "source-chunk" sets another at ZkAttachSource, for the
// tests): a write that covers part of a chunk whose samples are still in the source first
// copies the chunk into the data file.
constexpr int64_t kSourceChunk = int64_t(1) << 16;

struct Document {
    SoundFile sf;                       // first member: a SoundFile* is a Document*
    HANDLE data = INVALID_HANDLE_VALUE; // the working data file, open for reading and writing
                                        // (shared for reading and writing: the plug-in opens
                                        // it as well)
    std::vector<uint8_t> sampler;       // 'smpl' body; sf.sampleLoops points at it when not empty
                                        // (call SyncSampler after resizing it)
    std::vector<ZkCue> cues;
    UndoStore* undo = nullptr;
    std::vector<int16_t> cacheBuffer; // sf.cacheData points at it
    std::string workDir;
    std::string ownFolder; // the data file's own folder, if any
    // The window in force, in samples of the data (windowCount 0: none). The record's
    // cacheFirst/cacheLast mirror it in bytes; the kernel trusts its own copy.
    int64_t windowFirst = 0;
    int32_t windowCount = 0;
    // Samples of the window, in data indexes, that a dirty window it replaced carried over
    // without writing them back (empty: carriedEnd <= carriedFirst). They are written with the
    // window, dirty or not, so every changed sample goes to the file once.
    int64_t carriedFirst = 0, carriedEnd = 0;
    // Samples that are still where the document was made from (ZkAttachSource): the data file
    // holds a chunk of sourceChunk samples only once `written` says so; until then the chunk's
    // samples below sourceLimit are the source's samples at the same index, and zeros above.
    // Chunks past the end of `written` are in the file. sourceRead null: everything is.
    ZkSourceRead sourceRead = nullptr;
    void* sourceContext = nullptr;
    int64_t sourceLimit = 0;
    int64_t sourceChunk = kSourceChunk;
    std::vector<bool> written;
    // The reason of the first write to the data file that failed since ZkWriteFault last asked
    // (empty: none). While it stands, the cache window is not moved: a command that stores its
    // samples one by one through the window would otherwise try to write the window back at
    // every sample and go on for ever on a full disk.
    std::string writeFault;
    uint32_t magic = 0x4B444F43; // checks that a SoundFile came from this kernel
};

// Size of the small header in front of the samples of a working data file (dataOffset), unless
// its setup asked for other room there; that room is at most kMaxDataOffset bytes.
constexpr int32_t kDataHeaderSize = 64;
constexpr int32_t kMaxDataOffset = 1 << 20;
// Default cache window when a setup asks for 0.
constexpr uint32_t kDefaultBlockSize = 32768;
// Samples moved by one read or write of the data file in the kernel's whole-data passes
// (1 MB): large pieces keep the number of file calls low without holding the sound in memory.
constexpr int64_t kIoSamples = int64_t(1) << 19;

// The document of a record, or null when the record is not one of ours.
Document* DocOf(SoundFile* sf);

// Samples (16-bit values of all channels) in the document's data.
inline int64_t SampleCount(const Document* doc) {
    return int64_t(doc->sf.lengthSamples) * doc->sf.channels;
}

// Points sf.sampleLoops at the kernel's sampler chunk (null when empty).
inline void SyncSampler(Document* doc) {
    doc->sf.sampleLoops = doc->sampler.empty() ? nullptr : doc->sampler.data();
}

// The fault plan (ZELMAR_FAULTS="name=value,..."): true and the value when the plan names
// `name`. The names in use are listed at the top of document.cpp.
bool Fault(const char* name, int32_t* value = nullptr);

// Deletes the undo and redo entries of a document and their files (undo.cpp).
void DestroyUndo(Document* doc);

// The owner tag in the names of this process's temporary files ("1a4-01dd9319bc93dd82": the
// process id and its start time; owner.cpp).
const char* OwnerTag();
// Closes every document still open (the end of the process), deleting their files.
void CloseAllDocuments();

// Records the reason of a failure for ZkLastError (printf-style).
void SetLastErrorText(const char* format, ...);

// ---- The data file (always through these, never around the cache) ----

// Writes back a dirty window and drops the window (cacheFirst > cacheLast afterwards).
bool FlushCache(Document* doc);
// Reads / writes `count` samples at sample index `first`, bypassing the window; the caller has
// flushed. False on a read or write error (with the reason set).
bool ReadSamples(Document* doc, int64_t first, int64_t count, int16_t* out);
bool WriteSamples(Document* doc, int64_t first, int64_t count, const int16_t* in);
// Records a failed write of the document's working data (the data file, or one built to replace
// it): its reason as the last error and, the first time since ZkWriteFault asked, as the fault.
void NoteWriteFault(Document* doc, DWORD error);
// Copies every chunk still in the source into the data file and forgets the source, so the
// data file holds the whole sound (FlushBuffer: a plug-in may read the file itself then).
bool WriteSourceChunks(Document* doc);
// Forgets the source once the data file holds every sample (a new data file was put in place).
inline void DetachSource(Document* doc) {
    doc->sourceRead = nullptr;
    doc->sourceContext = nullptr;
    doc->written.clear();
}
// Appends `count` samples (whole frames) after the data, extending the file by writing them.
// On a write error the data is cut back to its old length.
bool AppendSamples(Document* doc, const int16_t* in, int64_t count);
// Sets the length in frames: truncates or extends the data file with silence, updates
// dataLength and lengthSamples, keeps selStart/selEnd/cursorPos inside (an empty document
// selects 0..-1). Drops the window. Without `writeSilence` the extension is only made (it
// reads as zeros on the file systems we use) and nothing is written.
bool SetLengthFrames(Document* doc, int32_t frames, bool writeSilence = true);
// Opens room: moves the frames from `atFrame` on by `frames` towards the end and fills the gap
// with silence. Reports progress through `callback` (phase 0 total, phase 1 position); false
// with *cancelled = true when it said stop, in which case the document is as before.
bool InsertFrames(Document* doc, int32_t atFrame, int32_t frames, ZmProgressCallback callback,
                  bool* cancelled);
// Removes `frames` frames at `atFrame` (the inverse of InsertFrames; undo uses it).
bool RemoveFrames(Document* doc, int32_t atFrame, int32_t frames);
// Writes the header of a working data file (the format of `sf`) in the sf.dataOffset bytes at
// its start, as much of it as fits; the file pointer is left after it.
bool WriteHeader(HANDLE file, const SoundFile& sf);
// Rewrites the whole data with a new channel count: `convert` maps one input frame block to
// output frames (in and out interleaved, `frames` frames). Updates channels and dataLength.
// The new data goes into a new data file that replaces the old one when complete.
bool Rechannel(Document* doc, int32_t newChannels,
               void (*convert)(const int16_t* in, int16_t* out, int32_t frames, void* context),
               void* context, ZmProgressCallback callback, bool* cancelled);

// ---- The undo of the host's editing operations (undo.cpp; the operations are in edit.cpp) ----

// The steps of an editing operation, as its undo entry records them.
enum class EditStepKind { Remove, Insert, Overwrite };
// Opens the undo entry of an editing operation named `text` that will save about `sampleCount`
// samples, asking CheckUndoOK first: 1 when the entry records, 0 when the operation goes on
// without undo (the history is dropped), -1 when it must give up.
int BeginEdit(Document* doc, const char* text, int64_t sampleCount);
// Records a step just before it is made: the samples a removal or an overwrite of frames
// [frame, frame + frames) will take are saved. True without an entry recording; false when the
// samples could not be saved.
bool RecordEditStep(Document* doc, EditStepKind kind, int32_t frame, int32_t frames);
// The step just recorded was not made after all (it failed): its record goes.
void ForgetEditStep(Document* doc);
// The operation is complete: its entry takes no more steps.
void EndEdit(Document* doc);
// The operation failed on the way: the steps it made are taken back and its entry dropped.
// 1 when the document is as before; -1 (history dropped) when it could not be; 0 when the
// operation recorded no undo (nothing to take back with: the history is dropped).
int AbortEdit(Document* doc);

// Runs `work` over samples [first, first + count) of the data file in whole blocks of the
// cache buffer's size, letting `work` change each block in place. The file is read and written
// in pieces of several blocks (about kIoSamples). `work` gets the block, its sample count and
// the sample index of its first sample. Progress: phase 0 with `count`, phase 1 after each
// block; a 0 from the callback stops the run (returns -20) with every block done so far written
// back and the rest untouched. Returns 0, -20, or -1 on a file error.
int ForEachBlock(Document* doc, int64_t first, int64_t count,
                 void (*work)(int16_t* block, int32_t samples, int64_t firstSample, void* context),
                 void* context, ZmProgressCallback callback);

// Asks the progress callback; true when it says go on (a null callback always goes on).
inline bool Continue(ZmProgressCallback callback, int phase, int value) {
    return callback == nullptr || callback(phase, value) != 0;
}

} // namespace zk
