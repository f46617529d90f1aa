// The host's own editing operations, beside the plug-in's commands: Delete, Crop, Insert File
// and Paste Mix as steps of a run, and the edits the window's Edit menu makes (Cut, Paste, ...)
// through the same function. The work itself is the kernel's (ZkEdit*): one undo entry each, in
// the document's store, with loops and cues following the sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/job.h"

namespace zm {

enum class HostOpKind { Delete, Crop, InsertFile, PasteMix };

// One operation as `list` and `describe` show it.
struct HostOperation {
    HostOpKind kind;
    const char* name;    // as a step names it: "Insert File"
    const char* summary; // one line for list
    const char* usage;   // the options it takes, for describe
    const char* details; // what it does, for describe
};

const std::vector<HostOperation>& HostOperations();
// The operation a user means (case and blanks, hyphens or underscores between its words do not
// matter: "insert-file"), or null.
const HostOperation* FindHostOperation(const std::string& words);

// One edit on a document, as both faces make it.
struct HostEdit {
    enum class Kind { Delete, Crop, Insert, Mix, ReplaceLane } kind = Kind::Delete;
    int32_t first = 0, frames = 0; // Delete, Crop: the range; Insert: the range it replaces
    int32_t at = 0;                // Insert, Mix, ReplaceLane: where the clip goes
    int32_t channel = 2;           // ReplaceLane: the lane; Mix: a lane alone (0, 1) or both
    SoundFile* clip = nullptr;     // Insert, Mix, ReplaceLane
    int32_t levels[2] = {0, 0};    // Mix: hundredths of a dB for each lane
    bool clipMarkers = false;      // Insert: the clip's loops and cues come along
    std::string undoText;          // the entry's name ("Cut"); empty: the operation's own
};

// Makes the edit. A clip of another channel count is converted when the user agrees (a message
// box: the window's, or on the command line the answer of --yes/--no, yes by default), else
// refused; a clip of another rate is refused. What the edit did to loops and cues goes to
// `notes`, one line each. kExitOk, or kExitFailed with one line in `error` (the document as
// it was).
int ApplyHostEdit(SoundFile* sf, const HostEdit& edit, std::vector<std::string>* notes,
                  std::string* error);

// What a step of the operation asks for that holds for any sound (its options), checked before
// anything is loaded. False with one line in `error`.
bool CheckHostStep(const HostOperation& op, const Step& step, std::string* error);

// Runs an operation as a step of a run: places the step's selection and cursor, loads its
// --file, makes the edit, and checks undo with --undo-check. As RunStep.
int RunHostStep(LoadedSound* sound, const HostOperation& op, const Step& step,
                const RunSettings& settings, StepReport* report, std::string* error);

} // namespace zm
