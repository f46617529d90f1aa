// The stand-in kernel's own interface for the editor and the tests: documents, their data file,
// loops and cue points, undo and redo, settings and the fault plan. The plug-in never uses it.
// Exported by ZELKRN32.dll beside the host interface; listed in zelkrn32_ext.def.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"

// The cache window a document accepts: from 4 bytes (one stereo frame) to 16 MB, a multiple of
// 4 (whole frames of either channel count).
constexpr uint32_t kZkMinBlockSize = 4;
constexpr uint32_t kZkMaxBlockSize = 1u << 24;

struct ZkDocumentSetup {
    int32_t samplesPerSec;
    int32_t channels;      // 1 or 2
    int32_t bitsPerSample; // 8 or 16 (the working data is 16-bit either way)
    uint32_t blockSize;    // cache window in bytes; 0 takes the default
    const char* workDir;   // folder of the working data file; null takes the temp folder
    // Without a workDir, where the data file's folder of its own is made; null: the temp
    // folder. (The editor puts it in the output's folder when the data file is to become the
    // output.)
    const char* folderIn;
    // Bytes in front of the samples in the data file (dataOffset), at least 8; 0 takes the
    // kernel's header (64 bytes). The kernel writes its header over the first of them only.
    int32_t dataOffset;
};

// One cue point of a document: its id and its frame.
struct ZkCue {
    uint32_t id;
    int32_t position;
};

// Creates a document with `frameCount` interleaved frames (null `frames` makes silence). The
// working data file starts with a small header, so dataOffset is never 0. Null on failure, with
// the reason in ZkLastError.
ZK_API SoundFile* WINAPI ZkCreateDocument(const ZkDocumentSetup* setup, const int16_t* frames,
                                          int32_t frameCount);
// Appends frames at the end (loading a long file piece by piece). 0 on success.
ZK_API int WINAPI ZkAppendFrames(SoundFile* sf, const int16_t* frames, int32_t frameCount);
// Makes the document `frameCount` frames longer without writing them: the data file is only
// extended (it reads as silence), for a document whose samples then come from a source
// (ZkAttachSource). 0 on success.
ZK_API int WINAPI ZkReserveFrames(SoundFile* sf, int32_t frameCount);
// 1 when a write to the document's data file failed since the last call (the reason of the
// first in `buffer`, cut to `size`), else 0. A plug-in is not told of every such failure: a
// sample it stores through the window is lost when the window cannot be written back, and
// FlushBuffer's result is often not looked at; the editor asks after every command.
ZK_API int WINAPI ZkWriteFault(SoundFile* sf, char* buffer, int32_t size);
// Reads `count` samples of the source from sample index `first` (interleaved 16-bit, as the
// data file holds them) into `out`; nonzero on success.
typedef int(WINAPI* ZkSourceRead)(void* context, int64_t first, int32_t count, int16_t* out);
// Lets a document's samples stay where it was made from until something writes them: the
// document's frames so far (made with ZkReserveFrames) read from `read` until they are written,
// and only what is written goes to the data file; FlushBuffer copies the rest in. The source
// must serve every sample of the document's present length for as long as the document lives
// or until FlushBuffer. A read that fails fails the operation that needed it. 0 on success.
ZK_API int WINAPI ZkAttachSource(SoundFile* sf, ZkSourceRead read, void* context);
// An independent copy of a document (its own data file), for previews.
ZK_API SoundFile* WINAPI ZkCloneDocument(SoundFile* sf);
// Deletes the document's data and undo files and frees it.
ZK_API void WINAPI ZkCloseDocument(SoundFile* sf);
// Hands the data file over to the caller (a save that makes the output of it): the cache is
// written back and every sample still in the source copied in, the kernel's handle is closed,
// and the file is no longer deleted with the document, whose samples cannot be read or
// written any more (its record and markers stay). 0 on success; on failure the document is as
// it was.
ZK_API int WINAPI ZkReleaseDataFile(SoundFile* sf);

// Interleaved 16-bit frames of the data file (the cache is written back first). Both return
// the number of frames moved, or -1.
ZK_API int32_t WINAPI ZkReadFrames(SoundFile* sf, int32_t firstFrame, int32_t frameCount,
                                   int16_t* out);
ZK_API int32_t WINAPI ZkWriteFrames(SoundFile* sf, int32_t firstFrame, int32_t frameCount,
                                    const int16_t* in);

// The document's sampler chunk (the 'smpl' body as stored in a WAV file); sampleLoops points at
// the kernel's copy, or is null when `size` is 0.
ZK_API int WINAPI ZkSetSamplerChunk(SoundFile* sf, const void* data, uint32_t size);
ZK_API uint32_t WINAPI ZkGetSamplerChunk(SoundFile* sf, const void** data);
ZK_API int WINAPI ZkSetCues(SoundFile* sf, const ZkCue* cues, int32_t count);
// Copies up to `max` cue points and returns how many the document has.
ZK_API int32_t WINAPI ZkGetCues(SoundFile* sf, ZkCue* out, int32_t max);

// Undo and redo of whole entries. ZkUndo/ZkRedo return 0 on success, -1 when there is nothing
// to undo or redo or the undo data could not be read back.
ZK_API int32_t WINAPI ZkUndoDepth(SoundFile* sf);
ZK_API int32_t WINAPI ZkRedoDepth(SoundFile* sf);
// The id of the newest undo entry (0 when there is none): every entry gets its own when it
// begins and keeps it through undo and redo, so a host can tell a new entry from an old one
// even when the bound dropped the oldest and the depth stayed the same.
ZK_API uint32_t WINAPI ZkUndoEntryId(SoundFile* sf);
ZK_API int WINAPI ZkUndo(SoundFile* sf);
ZK_API int WINAPI ZkRedo(SoundFile* sf);
// The text of the newest undo entry ("" when there is none).
ZK_API int WINAPI ZkUndoText(SoundFile* sf, char* buffer, int32_t size);
// The description of the newest undo entry (ZmSetUndoTextExt; "" when it has none).
ZK_API int WINAPI ZkUndoDescription(SoundFile* sf, char* buffer, int32_t size);
// Drops the newest entry without applying it (a command that failed after recording).
ZK_API int WINAPI ZkDiscardUndo(SoundFile* sf);
// The frames an entry's saved samples cover: the newest undo entry (redo 0: what the last
// command or redo changed) or the newest redo entry (redo 1: what the last undo changed back).
// 1 with the frames [first, last] (first > last: no samples, loops or cues only) when the
// entry changed samples in place; 0 when it changed the length, channels or format, or there
// is no such entry: then anything may have changed.
ZK_API int WINAPI ZkEntrySpan(SoundFile* sf, int32_t redo, int32_t* first, int32_t* last);
// The room the newest undo entry of a command inserted, in the order it was recorded: up to `max`
// pairs (first frame, frames) into `pairs`; answers how many there are (0 for none, for a host
// edit and without an entry).
ZK_API int WINAPI ZkEntryInsertions(SoundFile* sf, int32_t* pairs, int32_t max);
// Drops the newest redo entry (a failed command that was undone must not come back by redo).
ZK_API int WINAPI ZkDiscardRedo(SoundFile* sf);
// The text of the entry the next ZkRedo brings back ("" when there is none).
ZK_API int WINAPI ZkRedoText(SoundFile* sf, char* buffer, int32_t size);
// The size of the document's undo file in bytes (0 while it has none).
ZK_API int64_t WINAPI ZkUndoFileBytes(SoundFile* sf);

// The host's editing operations. Each is one undo entry of the document's store, named
// `undoText` (null: the operation's own name), bounded and asked about (CheckUndoOK) as the
// commands' entries are; undo and redo give back the exact samples, length, loops and cues.
// They work on the data file in pieces: neither the sound nor its undo data is held in memory.
// Loops and cue points follow the sound (edit.cpp says how); `report` (may be null) counts
// what a removal took. Each returns 0, -1 on failure with the reason in ZkLastError (the
// document as it was), or -2 when the user gave up for want of undo space.
struct ZkEditReport {
    int32_t cuesRemoved;    // cues inside a removed range
    int32_t loopsRemoved;   // loops wholly inside it
    int32_t loopsShortened; // loops it cut through
    int32_t framesLeftOut;  // clip frames that fell past the end of the sound (a lane's paste)
};
// Flags of the clip operations.
constexpr uint32_t kZkEditConvertChannels = 1; // a mono clip into a stereo sound goes to both
                                               // lanes, a stereo clip into a mono sound as the
                                               // mean of its lanes; without it they are refused
constexpr uint32_t kZkEditClipMarkers = 2;     // the clip's cues and loops come along
// A lane's level that leaves the lane as it is (ZkEditMix).
constexpr int32_t kZkLevelOff = INT32_MIN;

// Removes frames [first, first + frames); the cursor goes to `first`, nothing selected.
ZK_API int WINAPI ZkEditDelete(SoundFile* sf, int32_t first, int32_t frames, const char* undoText,
                               ZkEditReport* report);
// Keeps only frames [first, first + frames), which become the selection.
ZK_API int WINAPI ZkEditCrop(SoundFile* sf, int32_t first, int32_t frames, const char* undoText,
                             ZkEditReport* report);
// Replaces frames [at, at + replaceFrames) by the clip's (0: inserts at `at`); the inserted
// frames become the selection, the cursor goes behind them. The clip is another document of the
// same rate (and channel count, see the flags); it is only read.
ZK_API int WINAPI ZkEditInsert(SoundFile* sf, int32_t at, int32_t replaceFrames, SoundFile* clip,
                               uint32_t flags, const char* undoText, ZkEditReport* report);
// Mixes the clip into the sound from frame `at`: each lane c becomes the sound's sample plus the
// clip's times 10^(levels[c] / 2000) (levels in hundredths of a dB; null: 0 dB both; kZkLevelOff:
// the lane is kept), rounded half away from zero and clamped to 16 bits. A clip that runs past
// the end makes the sound longer. The mixed frames become the selection.
ZK_API int WINAPI ZkEditMix(SoundFile* sf, int32_t at, SoundFile* clip, const int32_t* levels,
                            uint32_t flags, const char* undoText, ZkEditReport* report);
// Replaces the samples of lane `channel` (0 left, 1 right) of a stereo sound from frame `at` by
// a mono clip's; the length does not change (what runs past the end is left out and counted).
ZK_API int WINAPI ZkEditReplaceLane(SoundFile* sf, int32_t at, int32_t channel, SoundFile* clip,
                                    const char* undoText, ZkEditReport* report);
// A new document of frames [first, first + frames): channel 0 or 1 of a stereo sound takes that
// lane alone as a mono document, anything else every channel. Its data file goes into
// `workDir` (null: a folder of its own in the temp folder). Null on failure.
ZK_API SoundFile* WINAPI ZkCopyFrames(SoundFile* sf, int32_t first, int32_t frames, int32_t channel,
                                      const char* workDir);

// Settings of the editor, by name. Known names:
//   "answer"       what message boxes answer on the command line: IDOK, IDYES, IDNO, IDCANCEL
//                  (0 = the box's default button; IDOK/IDYES stand for either, as do
//                  IDNO/IDCANCEL, when the box lacks the one named)
//   "interactive"  1: message boxes are real windows; 0 (default): text on standard error
//   "quiet"        1: message box texts are not printed
//   "undo-limit-mb" the undo store's bound in megabytes (0 or less: 2048); when a new entry
//                  begins, the oldest entries go until the rest fit
ZK_API void WINAPI ZkSetOption(const char* name, int32_t value);
ZK_API int32_t WINAPI ZkGetOption(const char* name);

// The fault plan, read once from ZELMAR_FAULTS ("name=value,name=value"). Returns 1 and the
// value when the plan names `name`; 0 otherwise. ZkFaultReload reads the variable again (tests
// change it between cases).
ZK_API int WINAPI ZkFault(const char* name, int32_t* value);
ZK_API void WINAPI ZkFaultReload(void);

// Temporary files and folders carry their owner in their name: the process id and its start
// time, the tag ZkOwnerTag gives ("1a4-01dd9319bc93dd82"; the editor names its own temporary
// files with it too). ZkRemoveStaleFiles removes from `folder` the kernel's data folders and
// files and the editor's save files whose owner no longer runs (a killed run's), never those of
// a process that runs; it answers how many it removed and the bytes they held.
ZK_API const char* WINAPI ZkOwnerTag(void);
ZK_API int32_t WINAPI ZkRemoveStaleFiles(const char* folder, uint64_t* bytesFreed);

// The last failure of a Zk call, in words.
ZK_API const char* WINAPI ZkLastError(void);
