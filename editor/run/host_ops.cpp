// The host's editing operations (see host_ops.h).
#include "run/host_ops.h"

#include <windows.h>

#include <cctype>

#include "document/bytes.h"
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// Carries out the host's own editing operations: a table of them is looked up by name, a step's
// options are checked, and the edit is made through the kernel's ZkEdit calls. FindHostOperation
// gives the table entry and CheckHostStep tests the options without needing a sound. RunHostStep
// then places the step on the loaded sound, loads the clip if there is one and fills a HostEdit,
// which ApplyHostEdit turns into one kernel call and readable notes. RunHostStep does not repeat
// the checks of CheckHostStep and uses the selection or file as given, so the check has to come
// first.
std::string Plural(int32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a removal did to loops and cues, as a line (empty: nothing).
std::string MarkerNote(const ZkEditReport& r) {
    std::string note;
    // The separator goes in only before a second or later part, and zero counts add none: one loop
    // shortened and two cues removed give "1 loop cut through and shortened, 2 cue points inside
    // the range removed".
    auto add = [&note](const std::string& part) { note += (note.empty() ? "" : ", ") + part; };
    if (r.loopsShortened)
        add(Plural(r.loopsShortened, "loop", "loops") + " cut through and shortened");
    if (r.loopsRemoved) add(Plural(r.loopsRemoved, "loop", "loops") + " inside the range removed");
    if (r.cuesRemoved)
        add(Plural(r.cuesRemoved, "cue point", "cue points") + " inside the range removed");
    return note;
}

// Reduces a name to its bare lower-case letters, so that "Insert File", "insert-file" and
// "INSERT_FILE" all compare as "insertfile". The cast to unsigned char is needed because tolower
// is undefined for the negative values a plain char can have.
std::string Normal(const std::string& words) {
    std::string out;
    for (char c : words)
        if (c != ' ' && c != '-' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The flags of a clip of another channel count: converted when the user agrees.
bool ClipFlags(SoundFile* sf, SoundFile* clip, uint32_t* flags, std::string* error) {
    *flags = 0;
    // Rates are never converted, so this comes before the channel question: nobody is asked about
    // a clip that would be refused anyway.
    if (clip->samplesPerSec != sf->samplesPerSec)
        return Fail(error, "the clip is at " + std::to_string(clip->samplesPerSec) +
                               " Hz and the sound at " + std::to_string(sf->samplesPerSec) +
                               " Hz; it would play at the wrong speed, so it was not used");
    if (clip->channels == sf->channels) return true;
    const bool toStereo = clip->channels == 1;
    const char* question =
        toStereo ? "The clip is mono and the sound is stereo.\nPut the clip into both channels?"
                 : "The clip is stereo and the sound is mono.\nMix the clip's two channels "
                   "into one?";
    // Only IDNO declines; every other answer goes on to the conversion.
    if (ZmMsgBox(sf->hwndOwner, MB_YESNO | MB_ICONQUESTION, "%s", question) == IDNO)
        return Fail(error, std::string("the clip is ") + (toStereo ? "mono" : "stereo") +
                               " and the sound " + (toStereo ? "stereo" : "mono") +
                               ", and converting it was declined");
    *flags = kZkEditConvertChannels;
    return true;
}

// The kernel's answer as an exit status.
int EditResult(int r, std::string* error) {
    if (r == 0) return kExitOk;
    Fail(error, KernelError());
    return kExitFailed;
}

} // namespace

// The table is built on the first call and never changes afterwards, so the pointers
// FindHostOperation returns into it stay valid.
const std::vector<HostOperation>& HostOperations() {
    static const std::vector<HostOperation> ops = {
        {HostOpKind::Delete, "Delete", "removes the selection; the sound closes up",
         "--select RANGE",
         "Removes the frames of --select (needed); what follows moves back. Loops and cue points "
         "behind the range move back with the sound, a cue inside it goes, a loop cut through "
         "is shortened and one wholly inside goes (a warning line says which). Both channels "
         "keep one length, so --channel left or right is refused."},
        {HostOpKind::Crop, "Crop", "keeps only the selection", "--select RANGE",
         "Keeps the frames of --select (needed) and removes the rest; loops and cues as for "
         "Delete. --channel left or right is refused."},
        {HostOpKind::InsertFile, "Insert File", "inserts a WAV file at the cursor",
         "--file FILE.wav [--cursor POS | --select RANGE] [--channel left|right] [--yes|--no]",
         "Inserts the samples of --file at --cursor (default: the start), or in place of the "
         "frames of --select; loops and cues behind it move on. With --channel left or right "
         "and a mono file, the file replaces that channel's samples from the cursor and the "
         "length stays. The file must have the sound's sample rate; a file of the other channel "
         "count is converted (mono into both channels, stereo as the mean of its two) unless "
         "--no declines."},
        {HostOpKind::PasteMix, "Paste Mix", "mixes a WAV file into the sound from the cursor",
         "--file FILE.wav [--cursor POS] [--level DB | --level LEFT,RIGHT] [--channel "
         "left|right] [--yes|--no]",
         "Adds the samples of --file, at --level dB (default 0; one level for both channels or "
         "one for each), to the sound's from --cursor (default: the start), rounded and clamped "
         "to 16 bits; a file that runs past the end makes the sound longer. --channel left or "
         "right mixes into that channel alone. Rate and channel count as for Insert File."},
    };
    return ops;
}

// Whole names are compared, so "paste" does not find "Paste Mix"; null when no operation matches.
const HostOperation* FindHostOperation(const std::string& words) {
    const std::string want = Normal(words);
    for (const HostOperation& op : HostOperations())
        if (Normal(op.name) == want) return &op;
    return nullptr;
}

// Settles the clip's conversion first, so a declined or unsuitable clip ends the call before any
// edit is made. `notes` may be null, which drops the remarks, and it is added to only after the
// kernel reported success.
int ApplyHostEdit(SoundFile* sf, const HostEdit& edit, std::vector<std::string>* notes,
                  std::string* error) {
    const char* text = edit.undoText.empty() ? nullptr : edit.undoText.c_str();
    ZkEditReport report{};
    uint32_t flags = 0;
    // ReplaceLane has no flags to pass, so it skips the conversion question; RunHostStep accepts
    // only a mono clip for it.
    if (edit.clip != nullptr && edit.kind != HostEdit::Kind::ReplaceLane &&
        !ClipFlags(sf, edit.clip, &flags, error))
        return kExitFailed;
    if (edit.clipMarkers) flags |= kZkEditClipMarkers;
    // Starts as a failure, so a kind that matches no case cannot pass for a successful edit.
    int r = -1;
    switch (edit.kind) {
    case HostEdit::Kind::Delete:
        r = ZkEditDelete(sf, edit.first, edit.frames, text, &report);
        break;
    case HostEdit::Kind::Crop:
        r = ZkEditCrop(sf, edit.first, edit.frames, text, &report);
        break;
    case HostEdit::Kind::Insert:
        r = ZkEditInsert(sf, edit.at, edit.frames, edit.clip, flags, text, &report);
        break;
    case HostEdit::Kind::Mix: {
        int32_t levels[2] = {edit.levels[0], edit.levels[1]};
        // Mixing into one channel is done by turning the other one's level off: channel 0 sets
        // levels[1], channel 1 sets levels[0], and 2 leaves both as given. The levels are copied
        // first because `edit` is const.
        if (edit.channel == 0 || edit.channel == 1) levels[1 - edit.channel] = kZkLevelOff;
        r = ZkEditMix(sf, edit.at, edit.clip, levels, flags, text, &report);
        break;
    }
    case HostEdit::Kind::ReplaceLane:
        r = ZkEditReplaceLane(sf, edit.at, edit.channel, edit.clip, text, &report);
        break;
    }
    if (r != 0) return EditResult(r, error);
    const std::string note = MarkerNote(report);
    if (!note.empty() && notes) notes->push_back(note);
    if (report.framesLeftOut > 0 && notes)
        notes->push_back(Plural(report.framesLeftOut, "frame", "frames") +
                         " of the clip fell past the end of the sound and were left out");
    return kExitOk;
}

// Looks at the step alone, and the first rule broken gives the message. Delete and Crop need a
// range and take no file; the other two need a file, and of these only Insert File may also have a
// range.
bool CheckHostStep(const HostOperation& op, const Step& step, std::string* error) {
    const std::string name = op.name;
    const bool ranged = op.kind == HostOpKind::Delete || op.kind == HostOpKind::Crop;
    if (step.UsesDialog() || !step.preview.empty())
        return Fail(error, name + " is an operation of the editor, not a command with a dialog: "
                                  "--preset, --params, --control and --preview do not apply");
    if (ranged && !step.hasSelect) return Fail(error, name + " needs --select");
    if (ranged && !step.file.empty()) return Fail(error, name + " takes no --file");
    if (!ranged && step.file.empty()) return Fail(error, name + " needs --file");
    if (op.kind != HostOpKind::PasteMix && step.hasLevel)
        return Fail(error, "--level applies to Paste Mix only");
    if (op.kind == HostOpKind::PasteMix && step.hasSelect)
        return Fail(error, "Paste Mix mixes from --cursor; it takes no --select");
    return true;
}

// Returns kExitUsage when the step does not fit the sound and kExitFailed when loading, editing or
// the undo check fails.
int RunHostStep(LoadedSound* sound, const HostOperation& op, const Step& given,
                const RunSettings& settings, StepReport* report, std::string* error) {
    SoundFile* sf = sound->sf;
    Step step = given;
    report->name = op.name;
    // Taken before the edit, which can change the length.
    report->before =
        SoundShape{sf->lengthSamples, sf->channels, sf->bitsPerSample, sf->samplesPerSec};
    if (!PlaceStep(&step, sf, &report->warnings, error)) return kExitUsage;
    const std::string name = op.name;
    const bool ranged = op.kind == HostOpKind::Delete || op.kind == HostOpKind::Crop;
    // Naming a channel matters only in a stereo sound; on a mono one, --channel left counts as the
    // whole sound, so Delete and Crop are not refused there.
    const bool oneLane = step.hasChannel && step.channel != 2 && sf->channels == 2;
    // The comma expression lets Fail set the message, drops its result and returns the exit
    // status.
    if (ranged && oneLane)
        return Fail(error, name +
                               " works on both channels: they must keep one length "
                               "(--channel " +
                               (step.channel == 0 ? "left" : "right") + " refused)"),
               kExitUsage;

    ZkSetOption("interactive", settings.interactive ? 1 : 0);
    // Without --yes or --no the answer is IDYES, in line with the help text: a clip is converted
    // unless --no declines.
    ZkSetOption("answer", step.answer == 0 ? IDYES : step.answer);
    ZkSetOption("quiet", settings.quiet ? 1 : 0);
    // The option is a negative one: undo is switched off only when neither the caller nor the undo
    // check needs it.
    ZkSetOption("no-undo", settings.keepUndo || settings.undoCheck ? 0 : 1);
    sf->hwndOwner = settings.owner ? settings.owner : HiddenOwner();

    HostEdit edit;
    // `edit.clip` is a plain pointer taken from this object, so it must stay in scope until
    // ApplyHostEdit has returned.
    LoadedSound clip;
    if (!ranged) {
        if (!ScanInput(step.file, &clip, error, settings.wide) ||
            !LoadOnDemand(&clip, settings.blockSize, error)) {
            *error = "--file " + step.file + ": " + *error;
            return kExitFailed;
        }
        for (const std::string& w : clip.warnings)
            report->warnings.push_back(w);
        edit.clip = clip.sf;
        edit.at = step.hasCursor ? step.cursor : 0;
    }
    switch (op.kind) {
    case HostOpKind::Delete:
    case HostOpKind::Crop:
        edit.kind = op.kind == HostOpKind::Delete ? HostEdit::Kind::Delete : HostEdit::Kind::Crop;
        edit.first = step.selFirst;
        // The selection includes its last frame: 100:199 is 199 - 100 + 1 = 100 frames.
        edit.frames = step.selLast - step.selFirst + 1;
        break;
    case HostOpKind::InsertFile:
        if (oneLane) {
            if (clip.sf->channels != 1)
                return Fail(error, name + " into one channel takes a mono file"), kExitUsage;
            edit.kind = HostEdit::Kind::ReplaceLane;
            edit.channel = step.channel;
            // Only the start of a selection counts here and takes precedence over the cursor; its
            // length is not passed on.
            if (step.hasSelect) edit.at = step.selFirst;
        } else {
            edit.kind = HostEdit::Kind::Insert;
            // A selection overrides the cursor and gives the number of frames the clip takes the
            // place of.
            if (step.hasSelect) {
                edit.at = step.selFirst;
                edit.frames = step.selLast - step.selFirst + 1;
            }
        }
        edit.clipMarkers = step.clipMarkers;
        break;
    case HostOpKind::PasteMix:
        edit.kind = HostEdit::Kind::Mix;
        // Uses `oneLane` rather than the step's channel: on a mono sound, --channel right would
        // otherwise make ApplyHostEdit turn off levels[0], the only channel there is.
        edit.channel = oneLane ? step.channel : 2;
        if (step.hasLevel) {
            edit.levels[0] = step.levels[0];
            edit.levels[1] = step.levels[1];
        }
        break;
    }
    edit.undoText = name;

    // The undo depth and the copy both have to be taken before the edit, since UndoCheck compares
    // against them.
    const int32_t depth = ZkUndoDepth(sf);
    DocumentHolder before(settings.undoCheck ? ZkCloneDocument(sf) : nullptr);
    if (settings.undoCheck && !before.sf)
        return Fail(error,
                    name + ": cannot copy the document for the undo check: " + KernelError()),
               kExitFailed;
    std::vector<std::string> notes;
    if (ApplyHostEdit(sf, edit, &notes, error) != kExitOk) {
        *error = name + ": " + *error;
        return kExitFailed;
    }
    for (const std::string& note : notes)
        report->warnings.push_back(name + ": " + note);
    report->updateFlags = 7;
    if (settings.undoCheck) {
        bool hadEntry = false;
        // An empty answer means the check passed. It runs after the edit has been made, so a
        // failure here is not a refusal to edit.
        const std::string why = UndoCheck(sf, before.sf, depth, &hadEntry);
        if (!why.empty()) return Fail(error, name + ": undo check failed: " + why), kExitFailed;
        report->undoReport = "undo check: passed (undo gives back the original bit for bit, "
                             "redo the result)";
    }
    return kExitOk;
}

} // namespace zm
