// A log of the calls that the plug-in's code makes into the two host libraries, for tests that
// check call sequences (undo records, progress calls, host operations).
//
// While a HostCallLog is alive, the import slots of the test program for the functions below
// point at recorders that write one line per call and then call the real stand-in function,
// so the commands still run against the real host libraries. The slots are restored when the
// log ends. Header-only, so every test program that wants it can include it.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import_slot.h"
#include "preset_dialog.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace calllog {

inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void Add(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Lines().emplace_back(text);
}

inline std::string Quote(const char* s) {
    return s ? "\"" + std::string(s) + "\"" : "null";
}
inline const char* Callback(ZmProgressCallback cb) {
    return cb == nullptr ? "none" : (cb == ProgressCallback ? "ProgressCallback" : "other");
}

// The real functions, taken from the import slots before they are replaced.
struct Real {
    decltype(&::ProgressPrepare) progressPrepare;
    decltype(&::ProgressInitEx) progressInitEx;
    decltype(&::ProgressUpdateEx) progressUpdateEx;
    decltype(&::ProgressEnd) progressEnd;
    decltype(&::ProgressUnprepare) progressUnprepare;
    decltype(&::PresetDialogBox) presetDialogBox;
    decltype(&::CheckUndoOK) checkUndoOK;
    decltype(&::AddUndoOperation) addUndoOperation;
    decltype(&::HandleUndoError) handleUndoError;
    decltype(&::ZmSetUndoText) setUndoText;
    decltype(&::SampleModify) sampleModify;
    decltype(&::SampleFade) sampleFade;
    decltype(&::FlushBuffer) flushBuffer;
    decltype(&::ZmMsgBox) msgBox;
    decltype(&::MessageBeep) messageBeep;
};
inline Real& R() {
    static Real real;
    return real;
}

// What the last PresetDialogBox call was given, and what it answered.
inline PresetDialogInfo& LastDialogRecord() {
    static PresetDialogInfo info;
    return info;
}

inline int WINAPI ProgressPrepareSpy(HWND w, ProgressRecord* p, int r1, int r2, int mode) {
    Add("ProgressPrepare(%s, 0x%x)", w ? "window" : "0", mode);
    return R().progressPrepare(w, p, r1, r2, mode);
}
inline int WINAPI ProgressInitExSpy(HWND w, ProgressRecord* p, const char* title, int total) {
    Add("ProgressInitEx(%s, %d)", Quote(title).c_str(), total);
    return R().progressInitEx(w, p, title, total);
}
inline int WINAPI ProgressUpdateExSpy(ProgressRecord* p, int r, int position, int one) {
    const int answer = R().progressUpdateEx(p, r, position, one);
    Add("ProgressUpdateEx(%d) -> %d", position, answer);
    return answer;
}
inline int WINAPI ProgressEndSpy(ProgressRecord* p) {
    Add("ProgressEnd");
    return R().progressEnd(p);
}
inline int WINAPI ProgressUnprepareSpy(ProgressRecord* p) {
    Add("ProgressUnprepare");
    return R().progressUnprepare(p);
}
// When set, PresetDialogBox is not called: this plays the user (it may change the block at
// info->params) and its answer is the dialog's.
inline std::function<int(PresetDialogInfo*)>& DialogFake() {
    static std::function<int(PresetDialogInfo*)> fake;
    return fake;
}

// Plays the user of the dialog: it confirms `block` as its live block and answers `result`.
template <class Block> void ConfirmWith(const Block& block, int result = 0) {
    DialogFake() = [block, result](PresetDialogInfo* info) {
        std::memcpy(info->params, &block, sizeof block);
        return result;
    };
}

inline int WINAPI PresetDialogBoxSpy(HWND owner, PresetDialogInfo* info) {
    LastDialogRecord() = *info;
    const int answer = DialogFake() ? DialogFake()(info) : R().presetDialogBox(owner, info);
    Add("PresetDialogBox(%u) -> %d", info->dialogId, answer);
    return answer;
}
inline int WINAPI CheckUndoOKSpy(SoundFile* sf, int count) {
    const int answer = R().checkUndoOK(sf, count);
    Add("CheckUndoOK(%d) -> %d", count, answer);
    return answer;
}
inline int WINAPI AddUndoOperationSpy(SoundFile* sf, const UndoOp* op, int value,
                                      ZmProgressCallback cb) {
    const int answer = R().addUndoOperation(sf, op, value, cb);
    switch (op->code) {
    case kUndoBegin:
        Add("AddUndoOperation(1, %d, %s) -> %d", value, Callback(cb), answer);
        break;
    case kUndoBits:
        Add("AddUndoOperation(6 bits %d, %d, %s) -> %d", op->value2, value, Callback(cb), answer);
        break;
    default:
        Add("AddUndoOperation(%d %d %d, %d, %s) -> %d", op->code, op->value1, op->value2, value,
            Callback(cb), answer);
    }
    return answer;
}
inline int WINAPI HandleUndoErrorSpy(SoundFile* sf, int error) {
    const int answer = R().handleUndoError(sf, error);
    Add("HandleUndoError(%d) -> %d", error, answer);
    return answer;
}
inline void WINAPI SetUndoTextSpy(SoundFile* sf, const char* text) {
    Add("ZmSetUndoText(%s)", Quote(text).c_str());
    R().setUndoText(sf, text);
}
inline int WINAPI SampleModifySpy(SoundFile* sf, int op, int frame, int frames, int cs, INT_PTR a,
                                  int b, ZmProgressCallback cb) {
    const int answer = R().sampleModify(sf, op, frame, frames, cs, a, b, cb);
    if (op == kModifyDistort) {
        Add("SampleModify(9, %d, %d, %d, block, %d, %s) -> %d", frame, frames, cs, b, Callback(cb),
            answer);
    } else {
        Add("SampleModify(%d, %d, %d, %d, %d, %d, %s) -> %d", op, frame, frames, cs,
            static_cast<int>(a), b, Callback(cb), answer);
    }
    return answer;
}
inline int WINAPI SampleFadeSpy(SoundFile* sf, int frame, int frames, int from, int to, int cs,
                                int zero, ZmProgressCallback cb) {
    const int answer = R().sampleFade(sf, frame, frames, from, to, cs, zero, cb);
    Add("SampleFade(%d, %d, %d, %d, %d, %d, %s) -> %d", frame, frames, from, to, cs, zero,
        Callback(cb), answer);
    return answer;
}
inline int WINAPI FlushBufferSpy(SoundFile* sf) {
    Add("FlushBuffer");
    return R().flushBuffer(sf);
}
inline int __cdecl MsgBoxSpy(HWND owner, UINT style, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Add("ZmMsgBox(%s, 0x%x, %s)", owner ? "window" : "0", style, Quote(text).c_str());
    return R().msgBox(owner, style, "%s", text);
}
inline BOOL WINAPI MessageBeepSpy(UINT type) {
    Add("MessageBeep(%u)", type);
    return TRUE; // silent in tests
}

} // namespace calllog

class HostCallLog {
  public:
    HostCallLog() {
        calllog::Lines().clear();
        using namespace calllog;
        Hook("ZELUSR32.dll", "ProgressPrepare", &R().progressPrepare, ProgressPrepareSpy);
        Hook("ZELUSR32.dll", "ProgressInitEx", &R().progressInitEx, ProgressInitExSpy);
        Hook("ZELUSR32.dll", "ProgressUpdateEx", &R().progressUpdateEx, ProgressUpdateExSpy);
        Hook("ZELUSR32.dll", "ProgressEnd", &R().progressEnd, ProgressEndSpy);
        Hook("ZELUSR32.dll", "ProgressUnprepare", &R().progressUnprepare, ProgressUnprepareSpy);
        Hook("ZELUSR32.dll", "PresetDialogBox", &R().presetDialogBox, PresetDialogBoxSpy);
        Hook("ZELKRN32.dll", "CheckUndoOK", &R().checkUndoOK, CheckUndoOKSpy);
        Hook("ZELKRN32.dll", "AddUndoOperation", &R().addUndoOperation, AddUndoOperationSpy);
        Hook("ZELKRN32.dll", "HandleUndoError", &R().handleUndoError, HandleUndoErrorSpy);
        Hook("ZELKRN32.dll", "ZmSetUndoText", &R().setUndoText, SetUndoTextSpy);
        Hook("ZELKRN32.dll", "SampleModify", &R().sampleModify, SampleModifySpy);
        Hook("ZELKRN32.dll", "SampleFade", &R().sampleFade, SampleFadeSpy);
        Hook("ZELKRN32.dll", "FlushBuffer", &R().flushBuffer, FlushBufferSpy);
        Hook("ZELKRN32.dll", "ZmMsgBox", &R().msgBox, MsgBoxSpy);
        Hook("USER32.dll", "MessageBeep", &R().messageBeep, MessageBeepSpy);
    }
    ~HostCallLog() {
        calllog::DialogFake() = nullptr;
        while (!hooks_.empty())
            hooks_.pop_back(); // the last hooked first
    }
    HostCallLog(const HostCallLog&) = delete;
    HostCallLog& operator=(const HostCallLog&) = delete;

    // The lines so far, optionally without the ProgressUpdateEx lines (whose number depends on
    // the block size).
    std::vector<std::string> Lines(bool withUpdates = true) const {
        std::vector<std::string> out;
        for (const std::string& line : calllog::Lines()) {
            if (!withUpdates && line.rfind("ProgressUpdateEx", 0) == 0) continue;
            out.push_back(line);
        }
        return out;
    }
    // The calls a command makes itself, without answers: the lines without " -> answer", and
    // without what ProgressCallback does while a host operation reports (ProgressUpdateEx and
    // the re-initialising ProgressInitEx(null, total)), whose number depends on the block size.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (std::string line : calllog::Lines()) {
            if (line.rfind("ProgressUpdateEx", 0) == 0 ||
                line.rfind("ProgressInitEx(null", 0) == 0) {
                continue;
            }
            const size_t arrow = line.find(" -> ");
            if (arrow != std::string::npos) line.erase(arrow);
            out.push_back(line);
        }
        return out;
    }
    // The calls that start with `prefix`, without answers.
    std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (std::string line : calllog::Lines()) {
            if (line.rfind(prefix, 0) != 0) continue;
            const size_t arrow = line.find(" -> ");
            if (arrow != std::string::npos) line.erase(arrow);
            out.push_back(line);
        }
        return out;
    }
    void Clear() { calllog::Lines().clear(); }

  private:
    template <class F> void Hook(const char* dll, const char* name, F* real, F spy) {
        hooks_.push_back(std::make_unique<ImportSlot>(dll, name, reinterpret_cast<void*>(spy)));
        if (hooks_.back()->installed()) *real = hooks_.back()->original<F>();
    }
    std::vector<std::unique_ptr<ImportSlot>> hooks_;
};
