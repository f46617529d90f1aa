// The scripted mode of PresetDialogBox: the command's dialog is created hidden and played as a
// user would work it, through the messages a user's actions send:
//   1. PDM_SETPARAMS with the command's block (the dialog shows its defaults);
//   2. a preset: a built-in one by index or name (PDM_GETPARAMS i, then PDM_SETPARAMS), or a
//      stored one by name (its values parsed with the command's format, then PDM_SETPARAMS);
//   3. --params values parsed with the format, then PDM_SETPARAMS; the block they (and the
//      preset) gave is kept beside what the controls give back for it (ZuLastGivenBlock);
//   4. controls, in order: text typed into edits, buttons clicked, list items chosen, slider
//      thumbs dragged, spinner arrows pressed; then a whole block confirmed earlier, shown as
//      it is (PDM_SETPARAMS);
//   5. the block read back from the controls (PDM_GETPARAMS -1) and validated (PDM_VALIDATE), as
//      the frame's OK button does;
//   6. a preview when the script has a preview document and the dialog has one (flag 0x8);
//   7. OK (0) or Cancel (-1); a confirmed block may be stored as a user preset.
// Describe mode writes the controls and every preset instead, then cancels. Anything that
// cannot be played (an unknown preset, values that do not parse, a missing or disabled control)
// cancels the dialog with the reason in ZuLastDialogOutcome.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls_internal.h"
#include "frame_internal.h"

namespace {

bool ParseInt(const char* text, long long* value) {
    if (text == nullptr || *text == 0) return false;
    char* end;
    errno = 0;
    *value = strtoll(text, &end, 10);
    while (*end == ' ')
        ++end;
    return end != text && *end == 0 && errno != ERANGE;
}

std::string ClassOf(HWND control) {
    char name[64] = "";
    GetClassNameA(control, name, sizeof name);
    return name;
}

void Notify(HWND dialog, HWND control, int code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

// A click on a button; falls back on setting the state and telling the dialog when the button
// did not take the click (a hidden window).
void ClickButton(HWND dialog, HWND button, int wantedCheck) {
    SendMessageA(button, BM_CLICK, 0, 0);
    PumpMessages();
    if (wantedCheck < 0 || SendMessageA(button, BM_GETCHECK, 0, 0) == wantedCheck) return;
    const LONG type = GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
        for (HWND other = GetNextDlgGroupItem(dialog, button, FALSE); other && other != button;
             other = GetNextDlgGroupItem(dialog, other, FALSE))
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessageA(button, BM_SETCHECK, wantedCheck, 0);
    Notify(dialog, button, BN_CLICKED);
}

// The items of a combo box or list box, quoted and separated by commas.
std::string ListItems(HWND control, bool combo) {
    const LRESULT count = SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    std::string items;
    for (LRESULT i = 0; i < count; ++i) {
        char text[256] = "";
        const LRESULT length = SendMessageA(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        if (length >= 0 && length < static_cast<LRESULT>(sizeof text))
            SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i,
                         reinterpret_cast<LPARAM>(text));
        items += std::string(i ? ", " : "") + "\"" + text + "\"";
    }
    return items;
}

// A number as an edit shows it: decimal, or a time with ':' between fields of 60; `step` is
// half the unit of its last digit (how far two texts may differ and still say the same).
bool EditNumber(const std::string& text, double* value, double* step) {
    double total = 0, field = 0, scale = 1;
    bool digits = false, dot = false, negative = false;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (dot) {
                scale /= 10;
                field += (c - '0') * scale;
            } else {
                field = field * 10 + (c - '0');
            }
        } else if (c == '.' && !dot) {
            dot = true;
        } else if (c == ',' && digits && !dot) {
            // a thousands separator, as the dialogs write large numbers
        } else if (c == ':' && digits && !dot) {
            total = (total + field) * 60;
            field = 0;
            digits = false;
        } else if (c == ' ') {
            break;
        } else {
            return false;
        }
    }
    for (; i < text.size(); ++i)
        if (text[i] != ' ') return false;
    if (!digits) return false;
    *value = (negative ? -1 : 1) * (total + field);
    *step = scale / 2;
    return true;
}

// The text of the static caption nearest before a control, for messages.
std::string CaptionBefore(HWND control) {
    for (HWND w = GetWindow(control, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        char text[256] = "";
        GetWindowTextA(w, text, sizeof text);
        const std::string cls = ClassOf(w);
        if (text[0] &&
            (lstrcmpiA(cls.c_str(), "Static") == 0 || lstrcmpiA(cls.c_str(), "Button") == 0)) {
            std::string caption;
            for (const char* p = text; *p; ++p)
                if (*p != '&') caption += *p == '\n' ? ' ' : *p;
            return caption;
        }
    }
    return "";
}

// What was typed into edits must be what the dialog takes: once every control is set, the block
// the dialog would confirm is shown and each edit's text compared with what was typed. A text
// that is not a number, or one outside the field's range (the dialog shows the end of the range
// instead), is refused rather than dropped or clamped without a word. An edit changed again
// later in the script (typed twice, or stepped by its spinner) is not compared: its last value
// is no longer the typed one.
bool CheckTypedEdits(HWND dialog, PresetDialogInfo* info, const ZuDialogScript& script,
                     std::string* error) {
    std::vector<int> edits;
    for (int i = 0; i < script.controlCount && script.controls != nullptr; ++i) {
        HWND control = GetDlgItem(dialog, script.controls[i].id);
        if (!control || lstrcmpiA(ClassOf(control).c_str(), "Edit") != 0) continue;
        bool changedLater = false;
        for (int j = i + 1; j < script.controlCount; ++j) {
            HWND later = GetDlgItem(dialog, script.controls[j].id);
            changedLater |=
                later == control ||
                (later && KindOf(later) == ControlKind::Spinner &&
                 reinterpret_cast<HWND>(SendMessageA(later, FCM_GETBUDDY, 0, 0)) == control);
        }
        if (!changedLater) edits.push_back(i);
    }
    if (edits.empty()) return true;
    std::vector<int32_t> block(info->paramsSize / 4);
    memcpy(block.data(), info->params, info->paramsSize);
    if (SendPdm(dialog, PDM_GETPARAMS, 0xFFFF, block.data()) == 0) return true;
    SendPdm(dialog, PDM_SETPARAMS, 0, block.data());
    PumpMessages();
    for (int i : edits) {
        const ZuControlSetting& setting = script.controls[i];
        HWND control = GetDlgItem(dialog, setting.id);
        const std::string typed = setting.value ? setting.value : "";
        char shown[256] = "";
        GetWindowTextA(control, shown, sizeof shown);
        const std::string caption = CaptionBefore(control);
        const std::string what = "--control " + std::to_string(setting.id) + "=" + typed +
                                 ": edit " + std::to_string(setting.id) +
                                 (caption.empty() ? "" : " (\"" + caption + "\")");
        double a = 0, b = 0, stepA = 0, stepB = 0;
        if (!EditNumber(typed, &a, &stepA)) {
            *error = what + " takes a number";
            return false;
        }
        if (!EditNumber(shown, &b, &stepB)) continue; // the dialog shows words: nothing to compare
        const double tolerance = (stepA > stepB ? stepA : stepB) * 1.0001;
        if (a - b > tolerance || b - a > tolerance) {
            *error = what + " is outside its range; the dialog would take \"" + shown + "\"";
            return false;
        }
    }
    return true;
}

bool SetControl(HWND dialog, const ZuControlSetting& setting, std::string* error) {
    const std::string id = std::to_string(setting.id);
    HWND control = GetDlgItem(dialog, setting.id);
    if (control == nullptr) {
        *error = "the dialog has no control " + id;
        return false;
    }
    if (!IsWindowEnabled(control)) {
        *error = "control " + id + " is disabled";
        return false;
    }
    const char* value = setting.value ? setting.value : "";
    const std::string cls = ClassOf(control);
    long long number = 0;
    const bool isNumber = ParseInt(value, &number);

    if (lstrcmpiA(cls.c_str(), "Edit") == 0) {
        SetWindowTextA(control, value); // the edit tells the dialog (EN_UPDATE, EN_CHANGE)
        Notify(dialog, control, EN_KILLFOCUS);
        return true;
    }
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
        const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                           type == BS_AUTO3STATE;
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        if (check) {
            const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
            if (!isNumber || number < 0 || number > (threeState ? 2 : 1)) {
                *error = "check box " + id + " takes 0 or 1" + (threeState ? " (2: both)" : "") +
                         ", not \"" + value + "\"";
                return false;
            }
            if (SendMessageA(control, BM_GETCHECK, 0, 0) != number)
                ClickButton(dialog, control, static_cast<int>(number));
            return true;
        }
        if (radio) {
            if (!isNumber || number != 1) {
                *error = "radio button " + id + " is chosen with 1; choose another one instead";
                return false;
            }
            ClickButton(dialog, control, BST_CHECKED);
            return true;
        }
        ClickButton(dialog, control, -1);
        return true;
    }
    const bool combo = lstrcmpiA(cls.c_str(), "ComboBox") == 0;
    if (combo || lstrcmpiA(cls.c_str(), "ListBox") == 0) {
        LRESULT index = SendMessageA(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                                     static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value));
        const LRESULT count = SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        if (index < 0 && isNumber && number >= 0 && number < count)
            index = static_cast<LRESULT>(number);
        if (index < 0) {
            *error = "list " + id + " has no item \"" + value +
                     "\" (its items: " + ListItems(control, combo) + ")";
            return false;
        }
        SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
        Notify(dialog, control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
        return true;
    }
    const ControlKind kind = KindOf(control);
    if (kind == ControlKind::Fader || kind == ControlKind::Trackbar) {
        const ControlState* st = ControlOf(control);
        const long long low = st ? st->min : INT32_MIN, high = st ? st->max : INT32_MAX;
        if (!isNumber || number < low || number > high) {
            *error = "--control " + id + "=" + value + ": slider " + id +
                     " takes a position from " + std::to_string(low) + " to " +
                     std::to_string(high);
            return false;
        }
        SliderDragTo(control, static_cast<int32_t>(number));
        return true;
    }
    if (kind == ControlKind::Spinner) {
        if (!isNumber || number == 0 || number < -100000 || number > 100000) {
            *error = "spinner " + id + " takes a number of presses (+N up, -N down), not \"" +
                     value + "\"";
            return false;
        }
        for (long long i = 0; i < (number < 0 ? -number : number); ++i)
            SpinnerPress(control, number > 0 ? 1 : -1);
        return true;
    }
    *error = "control " + id + " (" + cls + ") is not something a user sets";
    return false;
}

// A text with its line ends, tabs and backslashes (and, with `quotes`, its double quotes)
// written as escapes, so it stays on one line of describe's output.
std::string Escape(const std::string& s, bool quotes = true) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if ((quotes && c == '"') || c == '\\')
            (out += '\\') += c;
        else
            out += c;
    }
    return out;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(child);
    return TRUE;
}

std::string Describe(HWND dialog, PresetDialogInfo* info) {
    std::string out;
    char caption[256] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    char line[512];
    snprintf(line, sizeof line,
             "dialog %u \"%s\": title \"%s\", format \"%s\", help %u, flags 0x%x, block %u bytes\n",
             info->dialogId, Escape(caption).c_str(), info->title ? info->title : "",
             info->format ? info->format : "", info->helpContext, info->flags, info->paramsSize);
    out += line;
    out += "controls:\n";
    std::vector<HWND> children;
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND c : children) {
        if (GetParent(c) != dialog) continue; // parts of a combo box
        char text[256] = "";
        GetWindowTextA(c, text, sizeof text);
        const int id = static_cast<short>(GetDlgCtrlID(c));
        char range[64] = "";
        const ControlKind kind = KindOf(c);
        if (kind == ControlKind::Fader || kind == ControlKind::Trackbar ||
            kind == ControlKind::Spinner) {
            const ControlState* st = ControlOf(c);
            snprintf(range, sizeof range, " %ld to %ld, at %ld", static_cast<long>(st->min),
                     static_cast<long>(st->max), static_cast<long>(st->pos));
        }
        snprintf(line, sizeof line, "  %6d  %-12s \"%s\"%s%s\n", id, ClassOf(c).c_str(),
                 Escape(text).c_str(), range, IsWindowEnabled(c) ? "" : " (disabled)");
        out += line;
    }
    out += "presets:\n";
    for (const BuiltinPreset& p : ListBuiltinPresets(dialog, info)) {
        const std::string values =
            FormatValues(info->format, p.values.data(), static_cast<uint32_t>(p.values.size() * 4));
        snprintf(line, sizeof line, "  %3d  %-28s %s\n", p.index,
                 p.name.empty() ? "(defaults)" : ("\"" + Escape(p.name) + "\"").c_str(),
                 values.c_str());
        out += line;
    }
    const std::vector<StoredPreset> stored = ListStoredPresets(info);
    if (!stored.empty()) {
        out += "stored presets:\n";
        for (const StoredPreset& p : stored) {
            snprintf(line, sizeof line, "       %-28s %s\n", ("\"" + Escape(p.name) + "\"").c_str(),
                     p.values.c_str());
            out += line;
        }
    }
    return out;
}

// A text for a tab-separated record.
std::string Field(const std::string& text) {
    return Escape(text, false);
}

std::string KindWord(HWND c) {
    const std::string cls = ClassOf(c);
    switch (KindOf(c)) {
    case ControlKind::Fader:
        return "fader";
    case ControlKind::Trackbar:
        return "trackbar";
    case ControlKind::Spinner:
        return "spinner";
    case ControlKind::Static:
        return "static";
    case ControlKind::None:
        break;
    }
    if (lstrcmpiA(cls.c_str(), "Edit") == 0) return "edit";
    if (lstrcmpiA(cls.c_str(), "ComboBox") == 0 || lstrcmpiA(cls.c_str(), "ListBox") == 0)
        return "list";
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        switch (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return "check box";
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return "radio button";
        case BS_GROUPBOX:
            return "group box";
        default:
            return "push button";
        }
    }
    return "static";
}

// Describe mode 2: the dialog as records (see zelusr32_ext.h).
std::string DescribeRecords(HWND dialog, PresetDialogInfo* info) {
    char caption[256] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    std::string out = "dialog\t" + std::to_string(info->dialogId) + "\t" + Field(caption) + "\t" +
                      Field(info->title ? info->title : "") + "\t" +
                      Field(info->format ? info->format : "") + "\t" +
                      std::to_string(info->helpContext) + "\t" + std::to_string(info->flags) +
                      "\t" + std::to_string(info->paramsSize) + "\n";
    std::vector<HWND> children;
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    int group = 0;
    for (HWND c : children) {
        if (GetParent(c) != dialog) continue;
        if (group == 0 || (GetWindowLongA(c, GWL_STYLE) & WS_GROUP)) ++group;
        const int id = static_cast<short>(GetDlgCtrlID(c));
        char text[256] = "";
        GetWindowTextA(c, text, sizeof text);
        const std::string kind = KindWord(c);
        // An edit's or a list's text is its value: its caption is the label before it.
        const bool valued = kind == "edit" || kind == "list";
        const std::string label = (text[0] && !valued) || kind == "static" || kind == "group box"
                                      ? text
                                      : CaptionBefore(c);
        std::string range = "\t\t";
        if (kind == "fader" || kind == "trackbar" || kind == "spinner") {
            const ControlState* st = ControlOf(c);
            range = std::to_string(st->min) + "\t" + std::to_string(st->max) + "\t" +
                    std::to_string(st->pos);
        }
        out += "control\t" + std::to_string(id) + "\t" + Field(ClassOf(c)) + "\t" + kind + "\t" +
               Field(label) + "\t" + range + "\t" + (IsWindowEnabled(c) ? "1" : "0") + "\t" +
               std::to_string(group) + "\n";
        if (kind == "list") {
            const bool combo = lstrcmpiA(ClassOf(c).c_str(), "ComboBox") == 0;
            const LRESULT count = SendMessageA(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                char item[256] = "";
                const LRESULT length =
                    SendMessageA(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
                if (length >= 0 && length < static_cast<LRESULT>(sizeof item))
                    SendMessageA(c, combo ? CB_GETLBTEXT : LB_GETTEXT, i,
                                 reinterpret_cast<LPARAM>(item));
                out += "item\t" + std::to_string(id) + "\t" + Field(item) + "\n";
            }
        }
    }
    for (const BuiltinPreset& p : ListBuiltinPresets(dialog, info))
        out += "preset\t" + std::to_string(p.index) + "\t" + Field(p.name) + "\t" +
               FormatValues(info->format, p.values.data(),
                            static_cast<uint32_t>(p.values.size() * 4)) +
               "\n";
    for (const StoredPreset& p : ListStoredPresets(info))
        out += "stored\t" + Field(p.name) + "\t" + Field(p.values) + "\n";
    return out;
}

// The block the script's preset or params put into the dialog, before the dialog's validation
// clamps it (PDM_SETPARAMS): what the script gave.
std::vector<int32_t> g_givenBlock;

void NoteGiven(const PresetDialogInfo* info) {
    g_givenBlock.resize(info->paramsSize / 4);
    memcpy(g_givenBlock.data(), info->params, info->paramsSize);
}

// Keeps what the script gave beside what the dialog's controls give back for it.
void KeepRoundTrip(HWND dialog, PresetDialogInfo* info) {
    PumpMessages();
    std::vector<int32_t> shown(info->paramsSize / 4);
    memcpy(shown.data(), info->params, info->paramsSize);
    if (g_givenBlock.size() == shown.size() &&
        SendPdm(dialog, PDM_GETPARAMS, 0xFFFF, shown.data()) != 0)
        KeepGivenBlock(g_givenBlock, shown);
}

// Loads the script's preset into info->params and shows it.
bool LoadPreset(HWND dialog, PresetDialogInfo* info, const ZuDialogScript& script,
                std::string* error) {
    int index = -1;
    if (script.presetName != nullptr) {
        for (const BuiltinPreset& p : ListBuiltinPresets(dialog, info))
            if (!p.name.empty() && lstrcmpiA(p.name.c_str(), script.presetName) == 0)
                index = p.index;
        if (index < 0) {
            for (const StoredPreset& p : ListStoredPresets(info)) {
                if (lstrcmpiA(p.name.c_str(), script.presetName) != 0) continue;
                std::vector<int32_t> block(info->paramsSize / 4);
                memcpy(block.data(), info->params, info->paramsSize);
                std::string why;
                if (!ParseValues(info->format, p.values.c_str(), block.data(), info->paramsSize,
                                 &why)) {
                    *error = "stored preset \"" + p.name + "\" does not fit: " + why;
                    return false;
                }
                memcpy(info->params, block.data(), info->paramsSize);
                NoteGiven(info);
                SendPdm(dialog, PDM_SETPARAMS, 0, info->params);
                return true;
            }
            *error = std::string("no preset is named \"") + script.presetName + "\"";
            return false;
        }
    } else if (script.presetIndex >= 0) {
        index = script.presetIndex;
    } else {
        return true;
    }
    if (index > 0x7FFF ||
        SendPdm(dialog, PDM_GETPARAMS, static_cast<WORD>(index), info->params) == 0) {
        *error = "there is no built-in preset " + std::to_string(index);
        return false;
    }
    NoteGiven(info);
    SendPdm(dialog, PDM_SETPARAMS, 0, info->params);
    return true;
}

} // namespace

bool PlayChoices(HWND dialog, PresetDialogInfo* info, const ZuDialogScript& script,
                 std::string* error) {
    g_givenBlock.clear();
    if (!LoadPreset(dialog, info, script, error)) return false;
    PumpMessages();
    if (script.params != nullptr) {
        std::vector<int32_t> block(info->paramsSize / 4);
        memcpy(block.data(), info->params, info->paramsSize);
        std::string why;
        if (!ParseValues(info->format, script.params, block.data(), info->paramsSize, &why)) {
            *error =
                "--params: " + why + " (format \"" + (info->format ? info->format : "") + "\")";
            return false;
        }
        memcpy(info->params, block.data(), info->paramsSize);
        NoteGiven(info);
        if (SendPdm(dialog, PDM_SETPARAMS, 0, info->params) == 0) {
            *error = "the dialog rejected the values \"" + std::string(script.params) + "\"";
            return false;
        }
    }
    if (!g_givenBlock.empty()) KeepRoundTrip(dialog, info);
    for (int i = 0; i < script.controlCount && script.controls != nullptr; ++i) {
        if (!SetControl(dialog, script.controls[i], error)) return false;
        PumpMessages();
    }
    if (!CheckTypedEdits(dialog, info, script, error)) return false;
    if (script.block != nullptr) {
        if (script.blockSize != static_cast<int32_t>(info->paramsSize)) {
            *error = "the chosen settings have " + std::to_string(script.blockSize) +
                     " bytes, the dialog's block " + std::to_string(info->paramsSize);
            return false;
        }
        memcpy(info->params, script.block, info->paramsSize);
        if (SendPdm(dialog, PDM_SETPARAMS, 0, info->params) == 0) {
            *error = "the dialog rejected the chosen settings";
            return false;
        }
        PumpMessages();
    }
    return true;
}

namespace {

bool Play(HWND dialog, PresetDialogInfo* info, const ZuDialogScript& script, std::string* error) {
    if (!PlayChoices(dialog, info, script, error)) return false;
    // What OK does: read the controls into a copy, validate, then hand the block over.
    std::vector<int32_t> block(info->paramsSize / 4);
    memcpy(block.data(), info->params, info->paramsSize);
    if (SendPdm(dialog, PDM_GETPARAMS, 0xFFFF, block.data()) == 0 ||
        SendPdm(dialog, PDM_VALIDATE, 0, block.data()) == 0) {
        *error = "the dialog does not accept its values";
        return false;
    }
    memcpy(info->params, block.data(), info->paramsSize);
    if (script.previewFile != nullptr && (info->flags & kDialogPreview)) {
        std::vector<int32_t> previewBlock(block);
        RunPreview(dialog, info, script.previewFile, previewBlock.data());
        PumpMessages();
    }
    return true;
}

} // namespace

int RunScriptedDialog(HWND owner, PresetDialogInfo* info, const ZuDialogScript& script) {
    std::string error;
    // A hidden child of the owner where there is one: the same dialog, played by the same
    // messages, made at half the cost of a top-level window (a batch makes one per file).
    HWND dialog = owner ? CreateCommandDialog(info, owner, true, &error, false)
                        : CreateCommandDialog(info, owner, false, &error);
    if (dialog == nullptr) {
        SetOutcome(2, error);
        return -1;
    }
    PumpMessages();
    SendPdm(dialog, PDM_SETPARAMS, 0, info->params);

    int result = -1;
    if (script.describe) {
        const std::string text =
            script.describe == 2 ? DescribeRecords(dialog, info) : Describe(dialog, info);
        if (script.out != nullptr) {
            fwrite(text.data(), 1, text.size(), static_cast<FILE*>(script.out));
            fflush(static_cast<FILE*>(script.out));
        }
        SetOutcome(2, "");
    } else if (!Play(dialog, info, script, &error)) {
        SetOutcome(2, error);
    } else if (script.cancel) {
        SetOutcome(2, "");
    } else {
        result = 0;
        SetOutcome(1, "");
        if (script.savePresetAs != nullptr &&
            !StorePreset(info, script.savePresetAs, info->params, &error))
            SetOutcome(1, "the preset was not stored: " + error);
    }
    DestroyWindow(dialog);
    PumpMessages();
    return result;
}
