// Running steps and jobs (see job.h).
//
// A step: the record is set up from the step (selection, channel, cursor, time format, the
// owner of dialogs), the dialog script handed to the interface library, the command's procedure
// called, and then either everything rolled back (failure or cancel: the command's undo entry is
// undone) or, with the undo check, the entry undone and redone and the document compared with
// the copies from before and after.
#include "run/job.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "document/bytes.h"
#include "document/stop.h"
#include "document/wav_file.h"
#include "run/host_ops.h"
#include "run/interrupt.h"
#include "run/param_fields.h"
#include "run/program_name.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {

std::string UndoCheck(SoundFile* sf, SoundFile* before, int32_t depthBefore, bool* hadEntry) {
    *hadEntry = ZkUndoDepth(sf) > depthBefore;
    if (!*hadEntry) {
        const std::string diff = CompareDocuments(sf, before);
        return diff.empty()
                   ? ""
                   : "the command changed the document but recorded no undo entry (" + diff + ")";
    }
    DocumentHolder after(ZkCloneDocument(sf));
    if (!after.sf) return "cannot copy the result: " + KernelError();
    if (ZkUndo(sf) != 0) return "undo failed: " + KernelError();
    std::string diff = CompareDocuments(sf, before);
    if (!diff.empty()) return "after undo the document differs from the original: " + diff;
    if (ZkRedo(sf) != 0) return "redo failed: " + KernelError();
    diff = CompareDocuments(sf, after.sf);
    if (!diff.empty()) return "after redo the document differs from the result: " + diff;
    return "";
}

bool PlaceStep(Step* step, SoundFile* sf, std::vector<std::string>* warnings, std::string* error) {
    const int32_t length = sf->lengthSamples, rate = sf->samplesPerSec;
    if (step->hasSelect && step->selectAt.Given()) {
        std::string warning;
        if (!PlaceRange(step->selectAt, "--select", rate, length, &step->selFirst, &step->selLast,
                        error, &warning))
            return false;
        if (!warning.empty()) warnings->push_back(warning);
    } else if (step->hasSelect && step->selLast >= length) {
        return Fail(error, "--select " + FramesRange(step->selFirst, step->selLast) +
                               " reaches past the end of the sound (" + std::to_string(length) +
                               " frames)");
    }
    if (step->hasCursor && step->cursorAt.Given()) {
        if (!PlacePoint(step->cursorAt, "--cursor", rate, length, &step->cursor, error))
            return false;
    } else if (step->hasCursor && step->cursor > length) {
        return Fail(error, "--cursor " + std::to_string(step->cursor) +
                               "s lies past the end of the sound (" + std::to_string(length) +
                               " frames)");
    }
    if (step->channel == 1 && sf->channels == 1)
        return Fail(error, "--channel right needs a stereo sound");
    return true;
}

namespace {

// The fields whose values the dialog's controls changed from what the preset or --params gave
// (an edit that shows whole milliseconds, a fader's steps, a range the control clamps to), as
// the command received them: one line naming each field and both values, or "" when the block
// came through as given.
std::string ChangedFieldsLine(const std::string& name, const Step& step,
                              const std::vector<uint8_t>& received) {
    const int32_t size = ZuLastGivenBlock(nullptr, nullptr, 1 << 16);
    if (size <= 0 || static_cast<size_t>(size) != received.size()) return "";
    std::vector<int32_t> given(static_cast<size_t>(size) / 4), shown(given.size()),
        got(given.size());
    ZuLastGivenBlock(given.data(), shown.data(), size);
    std::memcpy(got.data(), received.data(), received.size());
    const CommandFields* table = FieldsOf(name);
    std::string changes;
    for (size_t i = 0; i < given.size(); ++i) {
        if (shown[i] == given[i] || got[i] == given[i]) continue;
        const ParamField* field = table && i < table->fields.size() ? &table->fields[i] : nullptr;
        const auto text = [field](int32_t v) {
            return field && field->min >= 0 ? std::to_string(static_cast<uint32_t>(v))
                                            : std::to_string(v);
        };
        changes += std::string(changes.empty() ? "" : ", ") +
                   (field ? field->name : "field " + std::to_string(i + 1)) + " " + text(given[i]) +
                   " became " + text(got[i]) +
                   (field && *field->unit ? std::string(" (") + field->unit + ")" : "");
    }
    if (changes.empty()) return "";
    const std::string source = step.hasParams ? "--params"
                               : step.presetName.empty()
                                   ? "preset " + std::to_string(step.presetIndex)
                                   : "preset \"" + step.presetName + "\"";
    return name + ": its dialog rounds or clamps what " + source + " gave: " + changes;
}

// Undoes what a command recorded after `depth`; true when something was undone. The entry does
// not stay to be redone: a redo would bring back a command that failed or was cancelled.
bool RollBack(SoundFile* sf, int32_t depth) {
    if (ZkUndoDepth(sf) <= depth || ZkUndo(sf) != 0) return false;
    ZkDiscardRedo(sf);
    return true;
}

} // namespace

const Plugin* ThePlugin(std::string* error) {
    static Plugin plugin;
    static bool loaded = false;
    static std::string why;
    if (!loaded) {
        loaded = true;
        if (!LoadPlugin(&plugin, &why)) plugin.module = nullptr;
    }
    if (!plugin.module) return Fail(error, why), nullptr;
    return &plugin;
}

HWND HiddenOwner() {
    static HWND window = nullptr;
    if (window) return window;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZelmarEditorOwner";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"Zelmar", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    return window;
}

int ResolveSteps(const std::vector<Step>& steps, std::vector<const CommandInfo*>* commands,
                 std::string* error) {
    const Plugin* plugin = nullptr;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const HostOperation* op = FindHostOperation(step.command);
        if (!op && !plugin && !(plugin = ThePlugin(error))) return kExitFailed;
        const CommandInfo* command = op ? nullptr : StepCommand(*plugin, step, error);
        if (op ? !CheckHostStep(*op, step, error) : !command) {
            if (steps.size() > 1) *error = "step " + std::to_string(i + 1) + ", " + *error;
            return kExitUsage;
        }
        commands->push_back(command);
    }
    return kExitOk;
}

const CommandInfo* StepCommand(const Plugin& plugin, const Step& step, std::string* error) {
    const int index = FindCommand(plugin.commands, step.command, error);
    if (index < 0) return nullptr;
    const CommandInfo* command = &plugin.commands[static_cast<size_t>(index)];
    if (!command->HasDialog() && (step.UsesDialog() || !step.preview.empty())) {
        Fail(error, command->Name() +
                        " has no dialog: --preset, --params, --control and --preview do not apply");
        return nullptr;
    }
    // The block's values are checked here, before anything is loaded, against the ranges the
    // validator would clamp them into without a word.
    if (step.hasParams) {
        std::vector<int64_t> values;
        const CommandFields* table = FieldsOf(command->Name());
        if (table && !CheckParams(*table, step.params, &values, error)) return nullptr;
    }
    return command;
}

int RunStep(LoadedSound* sound, const CommandInfo& command, const Step& given,
            const RunSettings& settings, StepReport* report, std::string* error) {
    SoundFile* sf = sound->sf;
    Step placed = given;
    const Step& step = placed;
    const std::string name = command.Name();
    report->name = name;
    report->before =
        SoundShape{sf->lengthSamples, sf->channels, sf->bitsPerSample, sf->samplesPerSec};
    if (!PlaceStep(&placed, sf, &report->warnings, error)) return kExitUsage;
    // Crossfade Loop on a sound without a loop would explain, in a message box meant for the
    // window, where the window's loops are made; on the command line they come from --loop.
    // (While a batch's settings are chosen the command words its message for the batch.)
    if (!settings.interactive && !(settings.fileFlags & kPresetMaking) &&
        command.commandId == kCrossfadeLoopCommandId && SamplerLoopCount(sf) == 0) {
        Fail(error, name + ": the sound has no sampler loop to crossfade; give it one with "
                           "--loop FROM..TO");
        return kExitFailed;
    }

    ZkSetOption("interactive", settings.interactive ? 1 : 0);
    ZkSetOption("answer", step.answer);
    ZkSetOption("quiet", settings.quiet ? 1 : 0);
    ZkSetOption("no-undo", settings.keepUndo || settings.undoCheck ? 0 : 1);
    if (settings.quiet) ZuSetProgressDisplay(0);

    sf->hwndOwner = settings.owner ? settings.owner : HiddenOwner();
    sf->selStart = step.hasSelect ? step.selFirst : 0;
    sf->selEnd = step.hasSelect ? step.selLast : sf->lengthSamples - 1;
    sf->channelSelect = step.channel;
    sf->viewChannel = sf->channels == 2 ? 2 : 0;
    sf->cursorPos = step.cursor;
    sf->statusFormat = static_cast<int32_t>(settings.timeFormat);
    sf->fileFlags = settings.fileFlags;
    sf->updateFlags = 0;

    DocumentHolder before(settings.undoCheck ? ZkCloneDocument(sf) : nullptr);
    if (!before.sf && settings.undoCheck) {
        Fail(error, "cannot copy the document for the undo check: " + KernelError());
        return kExitFailed;
    }
    if (!step.preview.empty()) {
        report->preview = DocumentHolder(ZkCloneDocument(sf));
        if (!report->preview.sf) {
            Fail(error, "cannot make the preview copy: " + KernelError());
            return kExitFailed;
        }
    }

    std::vector<ZuControlSetting> controls;
    for (const auto& c : step.controls)
        controls.push_back({c.first, c.second.c_str()});
    ZuDialogScript script{};
    script.interactive = settings.interactive && settings.showDialogs ? 1 : 0;
    script.presetName = step.presetName.empty() ? nullptr : step.presetName.c_str();
    script.presetIndex = step.hasPreset && step.presetName.empty() ? step.presetIndex : -1;
    script.params = step.hasParams ? step.params.c_str() : nullptr;
    script.controlCount = static_cast<int32_t>(controls.size());
    script.controls = controls.empty() ? nullptr : controls.data();
    script.previewFile = report->preview.sf;
    script.block = step.chosenBlock.empty() ? nullptr : step.chosenBlock.data();
    script.blockSize = static_cast<int32_t>(step.chosenBlock.size());
    script.reuse = settings.reuseDialogs ? 1 : 0;
    ZuSetDialogScript(&script);

    const int32_t depth = ZkUndoDepth(sf);
    ZkWriteFault(sf, nullptr, 0); // forget earlier faults: the one asked after is this command's
    const int result = command.proc(sf);
    report->updateFlags = sf->updateFlags;
    report->result = result;

    char scriptError[512] = "";
    const int outcome = ZuLastDialogOutcome(scriptError, sizeof scriptError);
    ZuSetDialogScript(nullptr);
    if (outcome == 1) {
        report->confirmedBlock.resize(static_cast<size_t>(ZuLastConfirmedBlock(nullptr, 0)));
        ZuLastConfirmedBlock(report->confirmedBlock.data(),
                             static_cast<int32_t>(report->confirmedBlock.size()));
        const std::string changed =
            settings.interactive ? "" : ChangedFieldsLine(name, step, report->confirmedBlock);
        if (!changed.empty()) report->warnings.push_back(changed);
    }

    // Undoes what the command recorded, and says so for the error.
    const auto rollBack = [sf, depth] {
        return RollBack(sf, depth) ? std::string("; its changes were undone") : std::string();
    };
    // A write the working data file could not take (a full disk) is the reason, whatever the
    // command answered: a command that stored its samples through the cache window is not
    // always told (it would look like one that changed nothing), and one that was told answers
    // only a code.
    char writeFault[256] = "";
    if (scriptError[0] == 0 && ZkWriteFault(sf, writeFault, sizeof writeFault)) {
        Fail(error, name + ": its changes could not be written to the working data (" + writeFault +
                        ")" + rollBack());
        return kExitFailed;
    }
    if (result != 0 || scriptError[0] != 0) {
        const std::string rollback = rollBack();
        if (scriptError[0]) {
            Fail(error,
                 name + ": the dialog script could not be played: " + scriptError + rollback);
            return kExitUsage;
        }
        const char* unopened =
            command.HasDialog() && outcome == 0 ? " without opening its dialog" : "";
        Fail(error, name + " answered " + std::to_string(result) + unopened + " (" +
                        ResultMeaning(result) + ")" + rollback);
        return kExitFailed;
    }

    // Options meant for the dialog must not be dropped without a word.
    if (command.HasDialog() && outcome == 0 && step.UsesDialog()) {
        RollBack(sf, depth);
        Fail(error, name + " did not open its dialog, so --preset, --params and --control were "
                           "not applied");
        return kExitFailed;
    }
    if (report->preview.sf) {
        ZuPreviewOutcome seen{};
        ZuLastPreview(&seen);
        if (!seen.sent || seen.result != 1) {
            RollBack(sf, depth);
            Fail(error, name + ": " +
                            (seen.sent ? "the dialog did not process the preview copy"
                                       : "the dialog has no preview, so --preview does not apply"));
            return seen.sent ? kExitFailed : kExitUsage;
        }
    }

    if (settings.undoCheck) {
        bool hadEntry = false;
        const std::string why = UndoCheck(sf, before.sf, depth, &hadEntry);
        if (!why.empty()) {
            Fail(error, name + ": undo check failed: " + why);
            return kExitFailed;
        }
        report->undoReport = hadEntry ? "undo check: passed (undo gives back the original bit "
                                        "for bit, redo the result)"
                                      : "undo check: passed (nothing changed, nothing to undo)";
    }
    return kExitOk;
}

namespace {

// The paths of a job checked before anything is loaded.
int CheckJobPaths(const Job& job, std::string* error) {
    if (job.inPlace ? job.input.empty() || !SameFile(job.input, job.output)
                    : !job.input.empty() && SameFile(job.input, job.output)) {
        Fail(error, job.inPlace ? "an in-place run needs its input as its output"
                                : "the output " + job.output +
                                      " is the input file, which is never written");
        return kExitUsage;
    }
    for (const Step& step : job.steps)
        if (!step.preview.empty() && (SameFile(step.preview, job.output) ||
                                      (!job.input.empty() && SameFile(step.preview, job.input)))) {
            Fail(error, "the preview file must differ from the input and the output");
            return kExitUsage;
        }
    if (!job.outputFree && !CheckOutputPath(job.output, error)) return kExitUsage;
    for (const Step& step : job.steps)
        if (!step.preview.empty() && !CheckOutputPath(step.preview, error)) return kExitUsage;
    return kExitOk;
}

// Loads the input (or the demo sound) and finds the command of every step.
int LoadJob(const std::string& input, const std::vector<Step>& steps, const RunSettings& settings,
            LoadedSound* sound, std::vector<const CommandInfo*>* commands, std::string* error,
            const std::string& output = "") {
    // The command line is checked before the input is read. A job without steps (a copy)
    // needs no plug-in.
    if (int status = ResolveSteps(steps, commands, error)) return status;
    // A file the editor works on only once the user said how (a 24-bit file): a choice the
    // command line lacks.
    if (!input.empty() && !ScanInput(input, sound, error, settings.wide))
        return sound->layout.needsChoice ? kExitUsage : kExitFailed;
    sound->layout.keepFormat = settings.keepFormat;
    // The working data goes beside the output, where it becomes the output, unless the user
    // named a folder for it or undo data is kept (the window's way, and --undo-check).
    DataPlace place;
    if (!output.empty() && !steps.empty() && settings.tempFolder.empty() && !settings.keepUndo &&
        !settings.undoCheck)
        place = PlaceBesideOutput(*sound, output);
    // The samples stay in the input until a command writes them or the save copies them.
    return LoadOnDemand(sound, settings.blockSize, error, place) ? kExitOk : kExitFailed;
}

// Runs one step of a chain, naming the step in the error when there are several.
int RunChainStep(LoadedSound* sound, const CommandInfo* command, const Step& step, size_t index,
                 size_t count, const RunSettings& settings, StepReport* report,
                 std::string* error) {
    const HostOperation* op = command ? nullptr : FindHostOperation(step.command);
    const int status = op ? RunHostStep(sound, *op, step, settings, report, error)
                          : RunStep(sound, *command, step, settings, report, error);
    if (status != kExitOk && count > 1)
        *error = "step " + std::to_string(index + 1) + ", " + *error;
    return status;
}

// Saves over the input, keeping the old file under the backup name when one is asked for: the
// result and the backup join `saves`, which the caller commits once the input is closed (it is
// read during the save for the chunks it keeps and for the summary). The input is replaced in
// one step, never missing; a failed save leaves it, and any earlier backup, as they were.
bool SaveInPlace(SoundFile* sf, LoadedSound* sound, const Job& job, ChangeMeter* meter,
                 PendingSaves* saves, std::string* error) {
    if (!job.backupSuffix.empty() &&
        !saves->WriteCopy(job.input, job.input + job.backupSuffix, error))
        return false;
    return SaveDocument(sf, sound, job.input, error, meter, saves);
}

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const std::string full = FullPath(path);
    const size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? "." : full.substr(0, slash + 1);
}

} // namespace

uint64_t RemoveStaleTempFiles() {
    static bool swept = false;
    if (swept) return 0;
    swept = true;
    char temp[MAX_PATH + 1];
    uint64_t bytes = 0;
    const DWORD n = GetTempPathA(sizeof temp, temp);
    return n > 0 && n <= MAX_PATH && ZkRemoveStaleFiles(temp, &bytes) > 0 ? bytes : 0;
}

std::string StaleFilesLine(uint64_t bytesFreed) {
    if (bytesFreed <= (1u << 20)) return "";
    char line[96];
    std::snprintf(line, sizeof line,
                  "removed %.1f MB of temporary files left by runs that were stopped",
                  static_cast<double>(bytesFreed) / (1 << 20));
    return line;
}

// Each folder once per process: a batch writes many files into one folder, and sweeping it
// again for each of them would cost in proportion to the files there.
uint64_t RemoveStaleFilesBeside(const std::string& path) {
    static std::set<std::string> swept;
    const std::string folder = FolderOf(path);
    uint64_t bytes = 0;
    return swept.insert(FileKey(folder)).second && ZkRemoveStaleFiles(folder.c_str(), &bytes) > 0
               ? bytes
               : 0;
}

namespace {

// The temporary files that killed runs left: in the temp folder and in the folders of the
// outputs (where the saves happen).
uint64_t RemoveStaleFiles(const Job& job, bool beside) {
    uint64_t total = RemoveStaleTempFiles();
    if (!beside) return total;
    total += RemoveStaleFilesBeside(job.output);
    for (const Step& step : job.steps)
        if (!step.preview.empty()) total += RemoveStaleFilesBeside(step.preview);
    return total;
}

int RunJobWork(const Job& job, const RunSettings& settings, JobReport* report, std::string* error) {
    if (int status = CheckJobPaths(job, error)) return status;
    LoadedSound sound;
    std::vector<const CommandInfo*> commands;
    const int loaded = LoadJob(job.input, job.steps, settings, &sound, &commands, error,
                               job.inPlace ? job.input : job.output);
    report->warnings = sound.warnings;
    if (loaded != kExitOk) return loaded;
    SoundFile* sf = sound.sf;
    if (!ApplyMarkerEdit(sf, settings.markers, &report->warnings, error)) return kExitUsage;
    report->before =
        SoundShape{sf->lengthSamples, sf->channels, sf->bitsPerSample, sf->samplesPerSec};

    for (size_t i = 0; i < job.steps.size(); ++i) {
        if (StopRequested()) return kExitFailed;
        StepReport step;
        const int status = RunChainStep(&sound, commands[i], job.steps[i], i, job.steps.size(),
                                        settings, &step, error);
        report->warnings.insert(report->warnings.end(), step.warnings.begin(), step.warnings.end());
        if (status != kExitOk) {
            *error += "; nothing written";
            return status;
        }
        report->steps.push_back(std::move(step));
    }

    if (StopRequested()) return kExitFailed;
    // The summary is measured on the frames the save reads anyway, against the sound where it
    // was loaded from.
    report->measured = !settings.quiet;
    ChangeMeter meter(report->before, OriginalFrames(&sound), sf);
    ChangeMeter* measure = report->measured ? &meter : nullptr;
    // The output and the previews go in place together, or none of them.
    PendingSaves saves;
    if (job.outputFree) saves.NameAsWritten(job.output);
    const auto unsaved = [error] {
        *error += "; nothing written";
        return kExitFailed;
    };
    if (!(job.inPlace ? SaveInPlace(sf, &sound, job, measure, &saves, error)
                      : SaveDocument(sf, &sound, job.output, error, measure, &saves)))
        return unsaved();
    for (size_t i = 0; i < job.steps.size(); ++i) {
        DocumentHolder& preview = report->steps[i].preview;
        if (preview.sf &&
            !SaveDocument(preview.sf, &sound, job.steps[i].preview, error, nullptr, &saves))
            return unsaved();
    }
    sound.file.reset(); // an input being replaced must be closed
    if (!saves.Commit(error)) return unsaved();
    HoldPoint("hold-committed"); // (the fault plan's hold for the interrupt tests)
    report->stats = meter.stats();
    report->after =
        SoundShape{sf->lengthSamples, sf->channels, sf->bitsPerSample, sf->samplesPerSec};
    return kExitOk;
}

} // namespace

int RunJob(const Job& job, const RunSettings& settings, JobReport* report, std::string* error) {
    if (!settings.tempFolder.empty()) {
        const DWORD attributes = GetFileAttributesW(Widen(settings.tempFolder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            Fail(error, "the temporary folder " + settings.tempFolder + " does not exist");
            return kExitUsage;
        }
        // The kernel makes its working files in the temp folder of the process.
        const std::wstring folder = Widen(FullPath(settings.tempFolder));
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ForgetCommit();
    report->staleBytes = RemoveStaleFiles(job, settings.sweepBeside);
    const int status = RunJobWork(job, settings, report, error);
    if (status != kExitOk && StopRequested()) {
        *error = kStoppedText;
        return kExitInterrupted;
    }
    return status;
}

int ChooseSettings(const std::string& input, std::vector<Step>* steps, const RunSettings& settings,
                   std::string* error) {
    LoadedSound sound;
    std::vector<const CommandInfo*> commands;
    if (int status = LoadJob(input, *steps, settings, &sound, &commands, error)) return status;
    RunSettings choosing = settings;
    choosing.fileFlags |= kPresetMaking;
    choosing.undoCheck = false;
    for (size_t i = 0; i < steps->size(); ++i) {
        Step& step = (*steps)[i];
        if (!commands[i] || !commands[i]->HasDialog()) continue;
        Step shown = step;
        shown.preview.clear(); // previews belong to the files of the batch, not to the choice
        StepReport report;
        const int status =
            RunChainStep(&sound, commands[i], shown, i, steps->size(), choosing, &report, error);
        if (status != kExitOk) {
            *error += " while the settings were chosen on " +
                      (input.empty() ? "the demo sound" : input) + "; nothing written";
            return status;
        }
        if (report.confirmedBlock.empty()) {
            Fail(error, "step " + std::to_string(i + 1) + ", " + report.name +
                            " did not open its dialog, so no settings were chosen; nothing "
                            "written");
            return kExitFailed;
        }
        step.chosenBlock = std::move(report.confirmedBlock);
    }
    return kExitOk;
}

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

bool CheckOutputPath(const std::string& path, std::string* why) {
    if (IsStandardStream(path))
        return !IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ||
               Fail(why, "standard output is a terminal: -o - writes the WAV only to a pipe or a "
                         "redirected file");
    const std::wstring full = Widen(FullPath(path));
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(why, "the output " + path + " is a folder");
    // A file Wine lists under a short name can be replaced; a new one cannot be named so.
    if (attributes == INVALID_FILE_ATTRIBUTES &&
        path.find('\\', LastNameStart(path)) != std::string::npos && path[0] == '/')
        return Fail(why, "cannot write " + path +
                             ": Wine makes no file whose name holds a backslash (one that exists "
                             "can be replaced)");
    const size_t slash = full.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : full.substr(0, slash + 1);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
        !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(why, "the folder of the output " + path + " does not exist");
    return true;
}

std::string FileKey(const std::string& path) {
    std::string key = FullPath(path);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (IsStandardStream(a) || IsStandardStream(b)) return false; // two different streams
    return FileKey(a) == FileKey(b);
}

namespace {

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    DeletePendingTemporaryFile();
    const EXCEPTION_RECORD* r = info ? info->ExceptionRecord : nullptr;
    std::fprintf(stderr,
                 "%sstopped by an unexpected fault (exception 0x%08lX at %p); nothing written\n",
                 MessagePrefix(), r ? static_cast<unsigned long>(r->ExceptionCode) : 0ul,
                 r ? r->ExceptionAddress : nullptr);
    std::fflush(stderr);
    ExitProcess(kExitFailed);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void InstallCrashGuard() {
    MessagePrefix(); // made now, not first inside the fault filter
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(CrashFilter);
}

} // namespace zm
