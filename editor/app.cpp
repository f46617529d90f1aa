// The verbs of zelmar.exe: list, describe, run, info, copy.
//
// A run: the input is checked before anything else is done, the plug-in is loaded from the
// editor's folder, the command found by name, the document made and its record set up (the
// selection, channel, cursor and time format of the command line; a hidden window of the editor
// as the owner of dialogs), the dialog script handed to the interface library, the command's
// procedure called, and then either everything rolled back (failure or cancel: the command's
// undo entry is undone, nothing is written) or the result measured, reported on one line and
// saved through a temporary file.
#include "app.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bytes.h"
#include "demo.h"
#include "document_io.h"
#include "options.h"
#include "plugin_table.h"
#include "wav.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

// The format is printf's own, so callers pass ready-made text as an argument to "%s"; a percent
// sign in a path would otherwise be read as a conversion.
void Error(const char* format, ...) {
    std::fputs("zelmar: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Gives back the exit status as well as printing, so a caller can report and leave in one
// statement: return UsageError(why).
int UsageError(const std::string& text) {
    Error("%s", text.c_str());
    std::fputs(UsageText(), stderr);
    return kExitUsage;
}

// Compares the resolved names as text and opens neither file, so it also works for an output that
// does not exist yet. Case is folded because Windows file names normally ignore it.
bool SameFile(const std::string& a, const std::string& b) {
    std::string x = FullPath(a), y = FullPath(b);
    // tolower is undefined for negative values other than EOF, and the bytes of a UTF-8 name above
    // 127 are negative where char is signed; hence the cast to unsigned char.
    for (auto* s : {&x, &y})
        for (char& c : *s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return x == y;
}

// A rate of zero or less gives "0.000 s" instead of a division by zero. 66150 frames at 44100 Hz
// give "1.500 s".
std::string Seconds(int32_t frames, int32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", rate > 0 ? static_cast<double>(frames) / rate : 0.0);
    return text;
}

std::string Frames(int32_t n) {
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

// Any count other than 1 is called stereo, so this relies on sounds having one or two channels.
std::string ChannelWord(int32_t channels) {
    return channels == 1 ? "mono" : "stereo";
}

// The hidden window that owns the command's dialogs and message boxes.
HWND OwnerWindow() {
    // Made on the first call and kept for the rest of the process. If creation fails the handle
    // stays null, and the next call tries again.
    static HWND window = nullptr;
    if (window) return window;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZelmarEditorOwner";
    RegisterClassW(&wc);
    // The style lacks WS_VISIBLE and nothing here shows the window, so it stays off the screen and
    // still has a real handle to own dialogs.
    window = CreateWindowExW(0, wc.lpszClassName, L"Zelmar", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    return window;
}

void PrintLoopsAndCues(const WavLayout& layout) {
    const auto& s = layout.sampler;
    // The sampler chunk has a fixed part of 36 bytes with the loop count at offset 28. Data
    // shorter than that, including none at all, counts as no loops.
    const uint32_t loops = s.size() >= 36 ? Get32(s.data() + 28) : 0;
    std::printf("loops: %u\n", loops);
    static const char* kTypes[] = {"forward", "alternating", "backward"};
    for (uint32_t i = 0; i < loops; ++i) {
        // Loop records of 24 bytes follow the fixed part, so loop 2 starts at 36 + 48 = 84. Within
        // a record the type is at 4, the first frame at 8, the last at 12 and the play count at
        // 20, where 0 means endless.
        const uint8_t* loop = s.data() + 36 + 24 * i;
        const uint32_t type = Get32(loop + 4), count = Get32(loop + 20);
        std::printf("  loop %u: frames %u to %u, %s, play count %u%s\n", i, Get32(loop + 8),
                    Get32(loop + 12), type < 3 ? kTypes[type] : "type ", count,
                    count == 0 ? " (endless)" : "");
    }
    std::printf("cues: %u\n", static_cast<unsigned>(layout.cues.size()));
    for (const ZkCue& c : layout.cues)
        std::printf("  cue %u: frame %d\n", c.id, c.position);
}

// An output must go to a folder that exists and must not name a folder itself; checked before
// any work is done, so that a run's result is not lost at the very end.
bool CheckOutputPath(const std::string& path, std::string* why) {
    const std::wstring full = Widen(FullPath(path));
    const DWORD attributes = GetFileAttributesW(full.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so it must be ruled out
    // before that bit is tested. A path where nothing exists yet passes here.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(why, "the output " + path + " is a folder");
    // The slash stays on the folder's name: C:\out.wav gives "C:\", the root, whereas "C:" alone
    // would mean the current folder of that drive.
    const size_t slash = full.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : full.substr(0, slash + 1);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
        !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(why, "the folder of the output " + path + " does not exist");
    // An existing file is accepted as the output. Whether it can really be written shows when the
    // document is saved.
    return true;
}

// The plug-in and the command the user named. Returns an exit status other than 0 on failure.
int FindPluginCommand(const std::string& name, Plugin* plugin, const CommandInfo** command) {
    // On success *command points into plugin->commands, so the plug-in object must outlive the
    // pointer and its list must not be changed meanwhile.
    std::string why;
    if (!LoadPlugin(plugin, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    const int index = FindCommand(plugin->commands, name, &why);
    // A name that finds no command is a mistake on the command line and ends with status 1; a
    // plug-in that does not load ends with status 2.
    if (index < 0) return UsageError(why);
    *command = &plugin->commands[static_cast<size_t>(index)];
    return kExitOk;
}

// Checks the input (when one is given) and makes the document.
int LoadSound(const Options& o, LoadedSound* sound, bool scanOnly = false) {
    std::string why;
    // May be called twice for one sound, first with scanOnly and later to load. Once fromFile is
    // set the scan is not repeated, and without an input there is nothing to scan.
    if (!o.input.empty() && !sound->fromFile && !ScanInput(o.input, sound, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    // Stopping here leaves the sound without a document, which is enough for callers that need
    // just the layout or want a bad file reported early.
    if (scanOnly) return kExitOk;
    if (!LoadDocument(sound, o.blockSize, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int ListVerb() {
    Plugin plugin;
    std::string why;
    if (!LoadPlugin(&plugin, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    // The version is packed as major in the top byte, minor in the next and build in the low 16
    // bits: 0x01020003 prints as "version 1.2 build 3".
    std::printf("%s, version %u.%u build %u: %u commands\n",
                plugin.name.empty() ? "ZELAFX32.DLL" : plugin.name.c_str(), plugin.version >> 24,
                (plugin.version >> 16) & 0xFF, plugin.version & 0xFFFF,
                static_cast<unsigned>(plugin.commands.size()));
    for (const CommandInfo& c : plugin.commands)
        std::printf("  %-22s %-10s %s\n", c.Path().c_str(), c.HasDialog() ? "dialog" : "no dialog",
                    c.description.c_str());
    return kExitOk;
}

int InfoVerb(const Options& o) {
    LoadedSound sound;
    // The scan alone is enough, since everything printed below comes from the layout and no
    // samples are needed.
    if (int status = LoadSound(o, &sound, true)) return status;
    const WavLayout& l = sound.layout;
    std::printf("file: %s\n", o.input.c_str());
    std::printf("format: %d-bit %s, %d Hz\n", l.format.bitsPerSample,
                ChannelWord(l.format.channels).c_str(), l.format.samplesPerSec);
    std::printf("length: %d frames (%s)\n", l.frames,
                Seconds(l.frames, l.format.samplesPerSec).c_str());
    PrintLoopsAndCues(l);
    // The precision in %.4s stops after four characters, so a chunk's id needs no terminating
    // zero.
    std::printf("chunks:");
    for (const WavChunk& c : l.chunks)
        std::printf(" '%.4s' %u", c.id, c.size);
    std::printf("\n");
    return kExitOk;
}

int CopyVerb(const Options& o) {
    // Checked before the sound is loaded. With no input there is no file to protect, so the
    // comparison is skipped.
    if (!o.input.empty() && SameFile(o.input, o.output))
        return UsageError("the output " + o.output + " is the input file, which is never written");
    std::string why;
    if (!CheckOutputPath(o.output, &why)) return UsageError(why);
    LoadedSound sound;
    if (int status = LoadSound(o, &sound)) return status;
    if (!SaveDocument(sound.sf, &sound, o.output, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

// Describing means really calling the command with a script that asks for its dialog's
// description, so a document is needed even though nothing is saved.
int DescribeVerb(const Options& o) {
    LoadedSound sound;
    if (int status = LoadSound(o, &sound, true)) return status;
    Plugin plugin;
    const CommandInfo* command = nullptr;
    if (int status = FindPluginCommand(o.command, &plugin, &command)) return status;
    std::printf("%s: %s\n", command->Path().c_str(), command->description.c_str());
    if (!command->HasDialog()) {
        std::printf("no dialog: the command runs without parameters\n");
    } else {
        // The sound was scanned above, so this second call goes straight to making the document; a
        // command without a dialog is spared that work.
        if (int status = LoadSound(o, &sound)) return status;
        SoundFile* sf = sound.sf;
        sf->hwndOwner = OwnerWindow();
        sf->selStart = 0;
        // The selection's end is its last frame, not the one after it: a sound of 1000 frames is
        // selected as 0 to 999.
        sf->selEnd = sf->lengthSamples - 1;
        sf->channelSelect = 2;
        ZkSetOption("quiet", 1);
        ZuDialogScript script{};
        script.presetIndex = -1;
        script.describe = 1;
        script.out = stdout;
        std::fflush(stdout);
        ZuSetDialogScript(&script);
        // Taken right before the call, so that a greater depth afterwards means this command
        // recorded an undo entry.
        const int32_t depth = ZkUndoDepth(sf);
        const int result = command->proc(sf);
        char why[512] = "";
        const int outcome = ZuLastDialogOutcome(why, sizeof why);
        // The script is a local variable, so it is withdrawn before this block ends; no later
        // dialog may be driven by it.
        ZuSetDialogScript(nullptr);
        std::fflush(stdout);
        // A description must leave the sound as it was, so whatever the command recorded is taken
        // back.
        if (ZkUndoDepth(sf) > depth) ZkUndo(sf);
        // An outcome of 0 means that no dialog opened. It is tested before the error text, because
        // without a dialog the command's own answer is the useful thing to report.
        if (outcome == 0) {
            Error("%s answered %d without opening its dialog (%s)", command->Name().c_str(), result,
                  ResultMeaning(result).c_str());
            return kExitFailed;
        }
        if (why[0]) {
            Error("%s: the dialog could not be described: %s", command->Name().c_str(), why);
            return kExitFailed;
        }
    }
    // Reached with and without a dialog. A sound made without an input file has no chunks to list.
    if (sound.fromFile) PrintLoopsAndCues(sound.layout);
    return kExitOk;
}

// For a stereo sound at least one flag should be set, since "right channel" is simply the answer
// left over when the left one is not.
std::string ChannelsChanged(const ChangeStats& s, int32_t channels) {
    if (channels == 1) return "mono";
    if (s.channelChanged[0] && s.channelChanged[1]) return "both channels";
    return s.channelChanged[0] ? "left channel" : "right channel";
}

std::string Summary(const std::string& name, const SoundShape& beforeShape, SoundFile* after,
                    const ChangeStats& s) {
    const SoundShape* before = &beforeShape;
    std::string text = name + ": " + ResultMeaning(0) + "; ";
    const int32_t rate = after->samplesPerSec;
    // With another length, channel count or bit depth, the change is told as old and new shape
    // instead of a count of changed frames. Going from 1000 to 1500 frames in 16-bit stereo at
    // 44100 Hz reads "length 1000 -> 1500 frames, stereo, 16-bit (0.034 s)".
    if (s.shapeChanged) {
        text += before->frames == after->lengthSamples
                    ? Frames(after->lengthSamples)
                    : "length " + std::to_string(before->frames) + " -> " +
                          Frames(after->lengthSamples);
        text += before->channels == after->channels
                    ? ", " + ChannelWord(after->channels)
                    : ", " + ChannelWord(before->channels) + " -> " + ChannelWord(after->channels);
        text += before->bitsPerSample == after->bitsPerSample
                    ? ", " + std::to_string(after->bitsPerSample) + "-bit"
                    : ", " + std::to_string(before->bitsPerSample) + "-bit -> " +
                          std::to_string(after->bitsPerSample) + "-bit";
        text += " (" + Seconds(after->lengthSamples, rate) + ")";
    } else {
        // Estimated figures name the range that was processed; a count of changed frames is given
        // just when it was really measured.
        if (s.estimated)
            text += "frames " + std::to_string(s.firstFrame) + " to " +
                    std::to_string(s.lastFrame) + " processed (" +
                    ChannelsChanged(s, after->channels) + ")";
        else if (s.changedFrames == 0)
            text += "no samples changed";
        else
            text += Frames(s.changedFrames) + " changed between " + std::to_string(s.firstFrame) +
                    " and " + std::to_string(s.lastFrame) + " (" +
                    ChannelsChanged(s, after->channels) + ")";
        text += "; " + Frames(after->lengthSamples) + ", " + ChannelWord(after->channels) + ", " +
                std::to_string(after->bitsPerSample) + "-bit (" +
                Seconds(after->lengthSamples, rate) + ")";
    }
    text += "; peak " + FormatDbfs(s.peak) + "; " + std::to_string(s.clipped) + " clipped";
    return text;
}

// Undo, check, redo, check. "" when both directions hold, else what went wrong.
std::string UndoCheck(SoundFile* sf, SoundFile* before, int32_t depthBefore, bool* hadEntry) {
    *hadEntry = ZkUndoDepth(sf) > depthBefore;
    // Having no entry is fine as long as the document still equals the original; a change without
    // an entry could not be undone by the user.
    if (!*hadEntry) {
        const std::string diff = CompareDocuments(sf, before);
        return diff.empty()
                   ? ""
                   : "the command changed the document but recorded no undo entry (" + diff + ")";
    }
    // The result must be copied before the undo, as it is the yardstick for the redo below.
    DocumentHolder after(ZkCloneDocument(sf));
    if (!after.sf) return "cannot copy the result: " + KernelError();
    if (ZkUndo(sf) != 0) return "undo failed: " + KernelError();
    std::string diff = CompareDocuments(sf, before);
    if (!diff.empty()) return "after undo the document differs from the original: " + diff;
    // The redo does more than test: it leaves sf holding the result again, and that is what
    // RunVerb saves afterwards.
    if (ZkRedo(sf) != 0) return "redo failed: " + KernelError();
    diff = CompareDocuments(sf, after.sf);
    if (!diff.empty()) return "after redo the document differs from the result: " + diff;
    return "";
}

int RunVerb(const Options& o) {
    if (!o.input.empty() && SameFile(o.input, o.output))
        return UsageError("the output " + o.output + " is the input file, which is never written");
    // The preview is written as a file of its own after the output, so a shared name would
    // overwrite the result or the input.
    if (!o.preview.empty() &&
        (SameFile(o.preview, o.output) || (!o.input.empty() && SameFile(o.preview, o.input))))
        return UsageError("the preview file must differ from the input and the output");

    std::string why;
    if (!CheckOutputPath(o.output, &why) ||
        (!o.preview.empty() && !CheckOutputPath(o.preview, &why)))
        return UsageError(why);

    LoadedSound sound;
    // The cheap checks come first: the input is scanned and the command looked up before the whole
    // document is made.
    if (int status = LoadSound(o, &sound, true)) return status;
    Plugin plugin;
    const CommandInfo* command = nullptr;
    if (int status = FindPluginCommand(o.command, &plugin, &command)) return status;
    const std::string name = command->Name();
    // Refused before the document is loaded, since these options act through a dialog and would
    // have no effect here.
    if (!command->HasDialog() &&
        (o.hasPreset || o.hasParams || !o.controls.empty() || !o.preview.empty()))
        return UsageError(name + " has no dialog: --preset, --params, --control and --preview do "
                                 "not apply");

    // The host's options and the progress display are set before the document is made, so they
    // hold for loading as well as for the command.
    ZkSetOption("interactive", o.interactive ? 1 : 0);
    ZkSetOption("answer", o.answer);
    ZkSetOption("quiet", o.quiet ? 1 : 0);
    if (o.quiet) ZuSetProgressDisplay(0);

    if (int status = LoadSound(o, &sound)) return status;
    SoundFile* sf = sound.sf;
    const int32_t length = sf->lengthSamples;
    // selLast is itself part of the selection and must lie below the length: of 1000 frames, 999
    // is the last one allowed.
    if (o.hasSelect && o.selLast >= length)
        return UsageError("--select " + std::to_string(o.selFirst) + ":" +
                          std::to_string(o.selLast) + " reaches past the end of the sound (" +
                          std::to_string(length) + " frames)");
    // A cursor stands between frames, so unlike the selection it may equal the length, which
    // places it after the last frame.
    if (o.hasCursor && o.cursor > length)
        return UsageError("--cursor " + std::to_string(o.cursor) +
                          " lies past the end of the sound (" + std::to_string(length) +
                          " frames)");
    if (o.channel == 1 && sf->channels == 1)
        return UsageError("--channel right needs a stereo sound");

    sf->hwndOwner = OwnerWindow();
    sf->selStart = o.hasSelect ? o.selFirst : 0;
    // An empty sound gets -1 here, one below the start, which marks an empty selection under the
    // inclusive end.
    sf->selEnd = o.hasSelect ? o.selLast : length - 1;
    sf->channelSelect = o.channel;
    sf->viewChannel = sf->channels == 2 ? 2 : 0;
    sf->cursorPos = o.cursor;
    sf->statusFormat = static_cast<int32_t>(o.timeFormat);
    sf->fileFlags = 0;
    sf->updateFlags = 0;

    // The copy from before the command, for the undo check. The summary (not printed by a quiet
    // run without the check) compares with the sound where it was loaded from instead.
    const bool measure = !o.quiet || o.undoCheck;
    // Kept by value, because the command works on sf itself and may change its length, channels or
    // bit depth.
    const SoundShape shape{sf->lengthSamples, sf->channels, sf->bitsPerSample};
    DocumentHolder before(o.undoCheck ? ZkCloneDocument(sf) : nullptr);
    if (!before.sf && o.undoCheck) {
        Error("cannot copy the document for the undo check: %s", KernelError().c_str());
        return kExitFailed;
    }
    DocumentHolder preview;
    if (!o.preview.empty()) {
        preview.sf = ZkCloneDocument(sf);
        // A failed clone stops the run before the command is called, so there is nothing to roll
        // back yet.
        if (!preview.sf) {
            Error("cannot make the preview copy: %s", KernelError().c_str());
            return kExitFailed;
        }
    }

    std::vector<ZuControlSetting> controls;
    // Each setting borrows its text from o.controls, and the script below borrows this list.
    // Neither may change until the script is withdrawn.
    for (const auto& c : o.controls)
        controls.push_back({c.first, c.second.c_str()});
    ZuDialogScript script{};
    script.interactive = o.interactive ? 1 : 0;
    script.presetName = o.presetName.empty() ? nullptr : o.presetName.c_str();
    // A preset name wins over a number. The index stays -1 when a name is given or no preset was
    // asked for.
    script.presetIndex = o.hasPreset && o.presetName.empty() ? o.presetIndex : -1;
    script.params = o.hasParams ? o.params.c_str() : nullptr;
    script.controlCount = static_cast<int32_t>(controls.size());
    script.controls = controls.empty() ? nullptr : controls.data();
    script.previewFile = preview.sf;
    ZuSetDialogScript(&script);

    // The later rollbacks compare with this depth, so they undo at most what this command added.
    const int32_t depth = ZkUndoDepth(sf);
    const int result = command->proc(sf);

    char scriptError[512] = "";
    const int outcome = ZuLastDialogOutcome(scriptError, sizeof scriptError);
    ZuSetDialogScript(nullptr);

    // An answer of 0 is not enough: a script that could not be played in full also counts as a
    // failure, because the command then ran with settings the user did not ask for.
    const bool failed = result != 0 || scriptError[0] != 0;
    if (failed) {
        bool rolledBack = false;
        // rolledBack turns true only when the undo succeeded, so the message does not claim a
        // rollback that did not happen.
        if (ZkUndoDepth(sf) > depth) rolledBack = ZkUndo(sf) == 0;
        const std::string rollback = rolledBack ? "; its changes were undone" : "";
        if (scriptError[0]) {
            Error("%s: the dialog script could not be played: %s%s; nothing written", name.c_str(),
                  scriptError, rollback.c_str());
            // The script comes from the command line, so a mistake in it ends with status 1, while
            // a command that fails by itself ends with status 2 below.
            return kExitUsage;
        }
        const char* unopened =
            command->HasDialog() && outcome == 0 ? " without opening its dialog" : "";
        Error("%s answered %d%s (%s)%s; nothing written", name.c_str(), result, unopened,
              ResultMeaning(result).c_str(), rollback.c_str());
        return kExitFailed;
    }

    // Options meant for the dialog must not be dropped without a word.
    if (command->HasDialog() && outcome == 0 &&
        (o.hasPreset || o.hasParams || !o.controls.empty())) {
        // The command succeeded here, but with other settings than those requested, so its result
        // is taken back as if it had failed.
        if (ZkUndoDepth(sf) > depth) ZkUndo(sf);
        Error("%s did not open its dialog, so --preset, --params and --control were not applied; "
              "nothing written",
              name.c_str());
        return kExitFailed;
    }
    if (preview.sf) {
        ZuPreviewOutcome seen{};
        ZuLastPreview(&seen);
        // The preview counts when the dialog sent one and its result is 1. A dialog without a
        // preview makes --preview a usage error; one whose preview went wrong is a failed run.
        if (!seen.sent || seen.result != 1) {
            if (ZkUndoDepth(sf) > depth) ZkUndo(sf);
            Error("%s: %s; nothing written", name.c_str(),
                  seen.sent ? "the dialog did not process the preview copy"
                            : "the dialog has no preview, so --preview does not apply");
            return seen.sent ? kExitFailed : kExitUsage;
        }
    }

    std::string undoReport;
    if (o.undoCheck) {
        bool hadEntry = false;
        // Runs before the save, so a command that cannot be undone properly leaves no output. When
        // the check passes, sf holds the result again.
        why = UndoCheck(sf, before.sf, depth, &hadEntry);
        if (!why.empty()) {
            Error("%s: undo check failed: %s; nothing written", name.c_str(), why.c_str());
            return kExitFailed;
        }
        undoReport = hadEntry ? "undo check: passed (undo gives back the original bit for bit, "
                                "redo the result)"
                              : "undo check: passed (nothing changed, nothing to undo)";
    }

    // The summary is measured on the frames the save reads anyway.
    ChangeMeter meter = before.sf ? ChangeMeter(before.sf, sf)
                                  : ChangeMeter(shape, OriginalFrames(&sound), sf);
    // The meter is filled while the frames are being written, so its figures can be read only
    // after this call. A quiet run without the check passes no meter and prints no summary.
    if (!SaveDocument(sf, &sound, o.output, &why, measure ? &meter : nullptr)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    const ChangeStats& stats = meter.stats();
    // The preview is saved after the main output, so if this fails the output has already been
    // written.
    if (preview.sf && !SaveDocument(preview.sf, &sound, o.preview, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    if (!o.quiet) {
        if (!undoReport.empty()) std::printf("%s\n", undoReport.c_str());
        std::printf("%s\n", Summary(name, shape, sf, stats).c_str());
    }
    return kExitOk;
}

// Called by Windows for a fault that nothing else handled, on the thread that faulted. The process
// may be damaged by then, so it does little: clean up, print one line, exit.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    // Comes first, so the half-written file is gone even if the printing below fails.
    DeletePendingTemporaryFile();
    const EXCEPTION_RECORD* r = info ? info->ExceptionRecord : nullptr;
    std::fprintf(
        stderr,
        "zelmar: stopped by an unexpected fault (exception 0x%08lX at %p); nothing written\n",
        r ? static_cast<unsigned long>(r->ExceptionCode) : 0ul, r ? r->ExceptionAddress : nullptr);
    std::fflush(stderr);
    // ExitProcess does not return; the return statement after it just satisfies the function's
    // type.
    ExitProcess(kExitFailed);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void InstallCrashGuard() {
    // These flags keep Windows from opening its own error boxes, which would leave an unattended
    // run waiting for a click. The guard covers just what happens after this call, so it belongs
    // at the very start.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(CrashFilter);
}

// Also supplies the "ok" of a successful run's summary. Any value not listed, positive ones
// included, gets the general text at the end.
std::string ResultMeaning(int result) {
    switch (result) {
    case 0:
        return "ok";
    case -1:
        return "cancelled, or a failure the command already reported";
    case -2:
        return "a transfer came back short, or the delay is shorter than one frame";
    case -5:
        return "the working data file could not be opened";
    case -20:
        return "cancelled from the progress display";
    case -21:
        return "no undo data could be created";
    default:
        return "an error code passed on from the host library";
    }
}

int ZelmarMain(const std::vector<std::string>& args) {
    Options o;
    std::string why;
    if (!ParseOptions(args, &o, &why)) return UsageError(why);
    if (o.verb == "help") {
        // Help that was asked for goes to standard output with status 0; after a mistake the same
        // text goes to standard error through UsageError.
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }
    if (o.verb == "list") return ListVerb();
    if (o.verb == "info") return InfoVerb(o);
    if (o.verb == "copy") return CopyVerb(o);
    if (o.verb == "describe") return DescribeVerb(o);
    // Every verb not matched above ends up as a run, so ParseOptions has to refuse unknown verbs,
    // and a new verb needs its own line before this one.
    return RunVerb(o);
}

} // namespace zm
