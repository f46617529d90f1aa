// The host's kernel library, ZELKRN32.dll: sample access, in-place operations, insertion of room,
// channel conversions, audio streams, undo, number formatting and parsing, message boxes.
//
// Standard Windows calling convention, except ZmMsgBox and ZmSetDlgItemText, which take variable
// argument lists removed by the caller. Everything is called on the host's interface thread.
// Operations that report progress call the callback with phase 0 (value = total steps) and
// phase 1 (value = position); a 0 from the callback stops them with -20.
#pragma once

#include <windows.h>

#include <cstdint>

#ifdef ZELKRN32_BUILD
#define ZK_API extern "C" __declspec(dllexport)
#else
#define ZK_API extern "C" __declspec(dllimport)
#endif

struct SoundFile;
struct UndoOp;

typedef int(WINAPI* ZmProgressCallback)(int phase, int value);

// What FixListsAndLoops is told about a change of length: `kind` 0 = `count` frames were
// inserted at frame `position`.
struct ZmListShift {
    int32_t kind;
    int32_t position;
    int32_t count;
};

// The document's position format for parsing and formatting times (filled by pcmFillPosFmt).
struct ZmPosFormat {
    int32_t kind; // 0 hh:mm:ss.xxx, 1 samples, 2 seconds
    int32_t samplesPerSec;
    int32_t lengthSamples;
    int32_t reserved;
};

// SampleModify operations.
enum {
    kModifyScale = 3,  // a / b
    kModifyOffset = 5, // + a (left), + b (right)
    kModifySilence = 6,
    kModifyNegate = 8,
    kModifyDistort = 9, // a = address of the converted distortion block
};

struct ZmAudioStream;

// ---- Samples (cache window) ----
ZK_API int WINAPI GetSampleValue16(SoundFile* sf, int frame, int channel, int one);
ZK_API void WINAPI SetSampleValue16(SoundFile* sf, int frame, int channel, int value);
ZK_API int WINAPI FlushBuffer(SoundFile* sf);

// ---- In place ----
ZK_API int WINAPI SampleModify(SoundFile* sf, int op, int frame, int frames, int channelSelect,
                               INT_PTR a, int b, ZmProgressCallback callback);
ZK_API int WINAPI SampleFade(SoundFile* sf, int frame, int frames, int fromLevel, int toLevel,
                             int channelSelect, int zero, ZmProgressCallback callback);

// ---- Length and format ----
ZK_API int WINAPI InsertSpaceInTmpFile(SoundFile* sf, int firstSample, int sampleCount,
                                       ZmProgressCallback callback);
ZK_API int WINAPI AddBlanksToTmpFile(SoundFile* sf, int sampleCount, ZmProgressCallback callback);
ZK_API uint32_t WINAPI FixListsAndLoops(SoundFile* sf, const ZmListShift* shift, int one);
ZK_API int WINAPI MonoToStereoConvert(SoundFile* sf, int zero, ZmProgressCallback callback);
ZK_API int WINAPI StereoToMonoConvert(SoundFile* sf, int zero, ZmProgressCallback callback);
ZK_API int WINAPI ZmMonoToMonoMix(SoundFile* sf, int ll, ZmProgressCallback callback);
ZK_API int WINAPI ZmMonoToStereoMix(SoundFile* sf, int ll, int rl, ZmProgressCallback callback);
ZK_API int WINAPI ZmStereoToMonoMix(SoundFile* sf, int ll, int lr, ZmProgressCallback callback);
ZK_API int WINAPI ZmStereoToStereoMix(SoundFile* sf, int ll, int lr, int rl, int rr,
                                      ZmProgressCallback callback);

// ---- Undo ----
ZK_API int WINAPI CheckUndoOK(SoundFile* sf, int sampleCount);
ZK_API int WINAPI AddUndoOperation(SoundFile* sf, const UndoOp* op, int value,
                                   ZmProgressCallback callback);
ZK_API int WINAPI HandleUndoError(SoundFile* sf, int error);
ZK_API void WINAPI ZmSetUndoText(SoundFile* sf, const char* text);
ZK_API void WINAPI ZmUndoMakeDescription(SoundFile* sf, char* description, const char* name,
                                         int position, int frames);
ZK_API void WINAPI ZmSetUndoTextExt(SoundFile* sf, const char* name, const char* description);

// ---- Audio streams ----
ZK_API int WINAPI ZmAudioStream_OpenBuffers(ZmAudioStream** stream, SoundFile* sf, int bits,
                                            int reserved1, int reserved2, int bufferCount,
                                            void** buffers, int mode, int reserved3);
ZK_API int WINAPI ZmAudioStream_GetMetric(ZmAudioStream* stream, int metric);
ZK_API int WINAPI ZmAudioStream_Seek(ZmAudioStream* stream, int frame, int* reserved);
ZK_API int WINAPI ZmAudioStream_Read(ZmAudioStream* stream, void* buffer, int frames, int* got);
ZK_API int WINAPI ZmAudioStream_Write(ZmAudioStream* stream, const void* buffer, int frames,
                                      int* written);
ZK_API int WINAPI ZmAudioStream_Close(ZmAudioStream* stream);

// ---- File services ----
ZK_API int WINAPI ZmPeak_Rebuild(SoundFile* sf, ZmProgressCallback callback);
ZK_API void* WINAPI GetPcmRiffLoop(SoundFile* sf);
ZK_API int WINAPI ZmChannelSelectToMask(int channelSelect);
ZK_API int WINAPI ZmGetPathNameFromFilePath(const char* path, char* buffer, int size);

// ---- Levels and text ----
ZK_API int WINAPI ZmGetPercentFromdB(int level, int unitDigits, int scaleDigits, int minimum);
ZK_API void WINAPI ZmFormatdBPercent(char* buffer, int level, int unitDigits, int scaleDigits,
                                     int minimum);
ZK_API void WINAPI ZmFormatStatusStringEx(SoundFile* sf, char* text, int samples, int format,
                                          int reserved, int withUnits);
ZK_API int WINAPI ParsePositionStringEx(const char* text, const ZmPosFormat* fmt, int* samples,
                                        int one);
ZK_API void WINAPI PrettyNumber(char* text);
ZK_API void WINAPI InternationalizeFmt(char* dest, const char* format, char decimalMark,
                                       char thousandsMark);
ZK_API int WINAPI myatof(const char* text, double* value);
ZK_API int WINAPI myatol(const char* text, long* value);

// ---- Dialogs ----
ZK_API int WINAPI DlgWhichRadioButton(HWND window, int first, int last, int fallback);
ZK_API void __cdecl ZmSetDlgItemText(HWND window, int id, const char* format, ...);
ZK_API int __cdecl ZmMsgBox(HWND owner, UINT style, const char* format, ...);
ZK_API void WINAPI ShowLowMemory(int reserved1, int reserved2);
