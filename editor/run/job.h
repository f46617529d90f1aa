// The run: one way to run a command, whoever asks for it.
//
// A step is a command with its settings (a preset, the block's values, controls, the selection,
// the channel, the cursor, how message boxes are answered, a preview file). A job is an input, a
// chain of steps and an output. RunStep runs one step on a loaded document: it fills the record,
// hands the dialog its script (or shows it to the user), calls the command's procedure and, when
// the command failed or was cancelled, undoes what it recorded, so the document is as it was.
// RunJob loads the input once, runs every step in order and saves once; a failed step fails the
// job and nothing is written. The command line, a batch worker and the window's Effects menu and
// Repeat Last Command all come through here.
//
// Undo: a run that nobody can undo (a command line without --undo-check) answers the commands'
// undo question with "no undo" (RunSettings::keepUndo false), which spares a copy of the data.
// A step that fails then cannot be rolled back and may leave the document changed; its job
// saves nothing, so what is on disk is as it was. Whoever keeps a document after a failed step
// (the window) must keep undo.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/document_io.h"
#include "run/markers.h"
#include "run/plugin_table.h"
#include "run/positions.h"

namespace zm {

// 130 (kExitInterrupted, run/interrupt.h): stopped by an interrupt, nothing written.
enum ExitStatus { kExitOk = 0, kExitUsage = 1, kExitFailed = 2 };

enum class TimeFormat { Hms = 0, Samples = 1, Seconds = 2 };

// A command and its settings.
struct Step {
    std::string command; // as the user named it (FindCommand's words)
    bool hasPreset = false;
    std::string presetName;   // by name (empty when given by index)
    int32_t presetIndex = -1; // by index
    bool hasParams = false;
    std::string params;                                    // the block's values "v1 v2 ..."
    std::vector<std::pair<int32_t, std::string>> controls; // dialog control id, value
    bool hasSelect = false;
    int32_t selFirst = 0, selLast = 0; // the first and last frame; default: everything
    bool hasChannel = false;
    int32_t channel = 2; // 0 left, 1 right, 2 both
    bool hasCursor = false;
    int32_t cursor = 0;
    // The selection and cursor as written (run/positions.h), when given so; RunStep places them
    // on the sound into the frames above.
    PositionRange selectAt;
    Position cursorAt;
    int32_t answer = 0;  // message boxes: IDYES, IDNO, or 0 (the box's default)
    std::string preview; // save the dialog's preview copy here (empty: no preview)
    // The host's operations (run/host_ops.h): the WAV file Insert File and Paste Mix take, Paste
    // Mix's level of each lane in hundredths of a dB, and whether an insertion brings the
    // file's loops and cues along (cat).
    std::string file;
    bool hasLevel = false;
    int32_t levels[2] = {0, 0};
    bool clipMarkers = false;
    // The whole block a dialog confirmed when a batch's settings were chosen (ChooseSettings);
    // shown after everything above, so it is what the command runs with.
    std::vector<uint8_t> chosenBlock;

    bool UsesDialog() const {
        return hasPreset || hasParams || !controls.empty() || !chosenBlock.empty();
    }
};

// What holds for every step of a run.
struct RunSettings {
    uint32_t blockSize = 0; // the document's cache window; 0: the kernel's default
    bool undoCheck = false; // undo and redo each step and compare
    bool keepUndo = true;   // record undo data; false answers "no undo" (see above)
    TimeFormat timeFormat = TimeFormat::Hms;
    bool quiet = false;       // no message texts, no progress, no summary
    bool interactive = false; // the real dialog frame and message boxes
    HWND owner = nullptr;     // owner of dialogs and message boxes; null: a hidden window
    uint32_t fileFlags = 0;   // the record's host flags (kPresetMaking while choosing)
    std::string tempFolder;   // where the working files go; empty: the temp folder
    WideFormat wide = WideFormat::Refuse; // what a file wider than 16 bits becomes (--bits 16)
    bool keepFormat = false;              // --keep-format: saved in its own wider format
    MarkerEdit markers;        // loops and cues that replace the input's before the first step
    bool showDialogs = true;   // with interactive: false plays the dialog from the step unseen
                               // (Repeat Last Command), message boxes still shown
    bool sweepBeside = true;   // remove the stale temporary files beside the outputs (a
                               // worker leaves that to its parent: a worker on another Wine
                               // server cannot see the others, whose saves would look stale)
    bool reuseDialogs = false; // a batch: a step's scripted dialog, once confirmed on a file,
                               // is not made again for a file of the same kind (ZuDialogScript)
};

// fileFlags: the settings are being chosen for a batch of files. Commands without a dialog
// refuse to run; Crossfade Loop words its messages for a batch.
constexpr uint32_t kPresetMaking = 0x200;

struct Job {
    std::string input;  // empty: the built-in demo sound
    std::string output; // the WAV written when every step succeeded
    std::vector<Step> steps;
    bool inPlace = false;     // the result replaces the input (output is the input then)
    std::string backupSuffix; // with inPlace: the old file is kept under its name + this
    bool outputFree = false;  // a batch listed the output's folder and found neither a folder
                              // of the output's name nor another name that differs from it
                              // only in case: the name is not looked up again and is put in
                              // place as written (a lookup of a name that does not exist, and
                              // a rename to one, read the whole folder under Wine)
};

// What a step did.
struct StepReport {
    std::string name;       // the command's name ("Fade/In")
    std::string undoReport; // the undo check's line, when it ran
    SoundShape before;      // the document's shape before the step
    int32_t updateFlags = 0;
    DocumentHolder preview;              // the processed preview copy, when the step asked for one
    std::vector<uint8_t> confirmedBlock; // the block the dialog confirmed (empty: no dialog)
    int32_t result = 0;                  // what the command's procedure answered
    std::vector<std::string> warnings;   // a selection that is likely a slip (PlaceRange)
};

// The plug-in of this process, loaded on first use. Null with the reason on failure.
const Plugin* ThePlugin(std::string* error);

// The hidden window that owns dialogs and message boxes of runs without a window.
HWND HiddenOwner();

// The command a step names, or null with a usage error in `error`.
const CommandInfo* StepCommand(const Plugin& plugin, const Step& step, std::string* error);

// The commands of a chain's steps, checked before anything is loaded: a plug-in command, or
// null for one of the host's operations (run/host_ops.h). The plug-in is loaded only when a
// step names one of its commands. kExitOk, or an exit status with one line in `error` that
// names the step when there are several.
int ResolveSteps(const std::vector<Step>& steps, std::vector<const CommandInfo*>* commands,
                 std::string* error);

// The step's selection and cursor placed on the sound (times and "end" become frames) and,
// with the channel, checked against it. A selection that is likely a slip adds a warning.
bool PlaceStep(Step* step, SoundFile* sf, std::vector<std::string>* warnings, std::string* error);
// Undo, check, redo, check, for --undo-check: "" when both directions hold, else what went
// wrong. `before` is a copy of the document before the step, `depthBefore` its undo depth.
std::string UndoCheck(SoundFile* sf, SoundFile* before, int32_t depthBefore, bool* hadEntry);

// Runs one step on `sound`. Returns kExitOk, or kExitUsage / kExitFailed with one line in
// `error` (without the program's name); on failure the document is as it was before when undo
// was kept (see above).
int RunStep(LoadedSound* sound, const CommandInfo& command, const Step& step,
            const RunSettings& settings, StepReport* report, std::string* error);

// What a job did, for the face to show.
struct JobReport {
    std::vector<StepReport> steps;
    ChangeStats stats; // the whole chain's change, measured during the save
    SoundShape before; // the loaded sound's shape
    SoundShape after;
    bool measured = false;
    std::vector<std::string> warnings; // what the reader mended in the input (also on failure)
    uint64_t staleBytes = 0; // removed before the run: temporary files of runs that were killed
};

// Removes from the temp folder the files of runs that no longer run, once per process (a later
// call returns 0); the bytes freed. RunJob calls it; the window calls it when it opens.
uint64_t RemoveStaleTempFiles();
// The same in the folder of `path` (where a save of it puts its temporary file), once per
// folder and process. RunJob calls it for its outputs; the window for the file it opens or
// saves.
uint64_t RemoveStaleFilesBeside(const std::string& path);
// The line that says what was freed: empty at 1 MB or less.
std::string StaleFilesLine(uint64_t bytesFreed);

// Loads, runs the steps, saves. Returns an exit status with one line in `error` on failure;
// nothing is written then. An interrupt stops it wherever it is: kExitInterrupted and
// kStoppedText. Before the work, the temporary files of runs that no longer run are removed
// from the temp folder (once per process) and from the output's folder.
int RunJob(const Job& job, const RunSettings& settings, JobReport* report, std::string* error);

// Chooses a batch's settings once, before any file is touched: runs the chain on a document of
// `input` (never saved) with the record in preset-making mode, showing each dialog as
// `settings` says, and fixes each step with a dialog to the block that was confirmed. Commands
// without a dialog take no part. Returns an exit status with one line in `error`.
int ChooseSettings(const std::string& input, std::vector<Step>* steps, const RunSettings& settings,
                   std::string* error);

// What a command procedure's result means, in words.
std::string ResultMeaning(int result);

// An output must go to a folder that exists and must not name a folder itself.
bool CheckOutputPath(const std::string& path, std::string* why);
// Two names of the same file.
bool SameFile(const std::string& a, const std::string& b);
// What SameFile compares: the same for two names of one file.
std::string FileKey(const std::string& path);

// A fault anywhere in the process (the plug-in's or a host library's included) ends it with one
// line on standard error and exit status 2, after removing a half-written output; no crash
// dialog is shown.
void InstallCrashGuard();

} // namespace zm
