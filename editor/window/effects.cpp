// The Effects menu: built at start from the plug-in's table (a menu path becomes a submenu, in
// table order), with Repeat Last Command at its top. Every item runs its command through the run
// layer's RunStep, as the command line does: the window hands it the selection, channel and
// cursor in the step and itself as the owner of the dialog and the message boxes, then reads
// back what the command changed.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/wav.h"
#include "run/job.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

namespace zm {

// The journal: every command the window runs, one line in the words of the command line
// (`NAME --select FROMs..TOs --channel C --cursor Ps [--params "..."]`) followed by "# ok",
// "# cancelled" or "# failed: WHY", appended to the file that ZELMAR_JOURNAL names. Positions are
// written in frames, which read back exactly at any rate, so a session at the window can be run
// again as a chain on the command line and gives the same bytes.
void Journal(const std::string& name, const Step& step, bool withParams, const std::string& values,
             const std::string& outcome) {
    wchar_t path[MAX_PATH] = L"";
    const DWORD n = GetEnvironmentVariableW(L"ZELMAR_JOURNAL", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    const char* channels[] = {"left", "right", "both"};
    std::string line = "\"" + name + "\"";
    if (step.hasSelect) line += " --select " + FramesRange(step.selFirst, step.selLast);
    line += std::string(" --channel ") + channels[std::clamp(step.channel, 0, 2)];
    line += " --cursor " + std::to_string(step.cursor) + "s";
    if (withParams) line += " --params \"" + values + "\"";
    line += " # " + outcome + "\n";
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
}

namespace {

const Plugin* PluginOrSay() {
    std::string why;
    const Plugin* plugin = ThePlugin(&why);
    if (!plugin) MessageBoxW(g_editor.main, Widen(why).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
    return plugin;
}

// The step of a command on the window's selection: nothing selected means the whole sound.
Step StepFromWindow(const CommandInfo& command) {
    SoundFile* sf = Document();
    Step step;
    step.command = command.Path();
    const bool selected = g_editor.selLast >= g_editor.selFirst;
    step.hasSelect = sf->lengthSamples > 0;
    step.selFirst = selected ? g_editor.selFirst : 0;
    step.selLast = selected ? g_editor.selLast : sf->lengthSamples - 1;
    step.hasChannel = true;
    step.channel = sf->channels == 2 ? g_editor.channel : 0;
    step.hasCursor = true;
    step.cursor = std::clamp(g_editor.cursor, 0, sf->lengthSamples);
    return step;
}

// A block's 32-bit fields as the command line's --params takes them.
std::string BlockText(const std::vector<uint8_t>& block) {
    std::string text;
    for (size_t at = 0; at + 4 <= block.size(); at += 4) {
        int32_t v;
        std::memcpy(&v, block.data() + at, 4);
        text += (text.empty() ? "" : " ") + std::to_string(v);
    }
    return text;
}

// The selection after a command that inserted room (Insert Silence, or any insertion its undo
// entry records) covers the sound it covered before: room before it moves it on, room inside it
// widens it. The plug-in leaves the selection's frame numbers as they were.
void FollowInsertions(SoundFile* sf, int32_t* first, int32_t* last) {
    std::vector<int32_t> pairs(2 * 16);
    const int n = std::min(ZkEntryInsertions(sf, pairs.data(), 16), 16);
    for (int i = 0; i < n; ++i) {
        const int32_t at = pairs[2 * i], frames = pairs[2 * i + 1];
        if (at <= *first) {
            *first += frames;
            *last += frames;
        } else if (at <= *last) {
            *last += frames;
        }
    }
}

// Runs the step; on success reads back the selection, cursor and what changed. A cancel says
// nothing; any other failure shows the run's one line.
void RunInWindow(int index, const Step& step, bool showDialog) {
    const Plugin* plugin = PluginOrSay();
    SoundFile* sf = Document();
    if (!plugin || !sf || index < 0 || index >= static_cast<int>(plugin->commands.size())) return;
    const CommandInfo& command = plugin->commands[static_cast<size_t>(index)];
    StopPlayback();
    RunSettings settings;
    settings.interactive = true;
    settings.showDialogs = showDialog;
    settings.owner = g_editor.main;
    settings.timeFormat = g_editor.timeFormat;
    const bool hadSelection = g_editor.selLast >= g_editor.selFirst;
    const int32_t depth = ZkUndoDepth(sf);
    const uint32_t entryBefore = ZkUndoEntryId(sf);
    StepReport report;
    std::string why;
    const int status = RunStep(g_editor.sound.get(), command, step, settings, &report, &why);
    SetForegroundWindow(g_editor.main);
    if (status != kExitOk) {
        // The command's own messages and the user's cancel need no second word.
        const bool cancelled = report.result == -1 || report.result == -20;
        Journal(command.Name(), step, false, "", cancelled ? "cancelled" : "failed: " + why);
        if (!cancelled)
            MessageBoxW(g_editor.main, Widen(why).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        MarkNewEntries(depth, false);
        UpdateStatus();
        return;
    }
    g_editor.lastCommand = index;
    g_editor.lastBlock = report.confirmedBlock;
    Journal(command.Name(), step, !report.confirmedBlock.empty(), BlockText(report.confirmedBlock),
            "ok");
    // A command that found nothing to do (DC Offset on a sound without an offset) says so by
    // changing nothing and making no entry: the document is still its file.
    MarkNewEntries(depth, report.updateFlags != 0 || ZkUndoDepth(sf) < depth);
    g_editor.cursor = std::clamp(sf->cursorPos, 0, sf->lengthSamples);
    if (hadSelection || sf->lengthSamples != report.before.frames) {
        int32_t first = sf->selStart, last = sf->selEnd;
        if (hadSelection && ZkUndoEntryId(sf) != entryBefore) FollowInsertions(sf, &first, &last);
        SetSelection(first, last, sf->channelSelect);
    }
    // The peaks are rebuilt where the entry saved samples (Crossfade Loop works around its loop,
    // not on the selection), or wholly.
    int32_t first = 0, last = sf->lengthSamples - 1;
    uint32_t flags = report.updateFlags;
    if (flags == kUpdateInPlace && !ZkEntrySpan(sf, 0, &first, &last)) flags = kUpdateLength;
    if (flags != 0 && first <= last) OnDocumentChanged(flags, first, last);
    UpdateTitle();
    UpdateStatus();
}

} // namespace

bool IsEffectId(int id) {
    return id >= IDM_EFFECT_FIRST && id < IDM_EFFECT_FIRST + IDM_EFFECT_COUNT;
}

int EffectIndexOf(int id) {
    return id - IDM_EFFECT_FIRST;
}

void BuildEffectsMenu(HMENU bar) {
    std::string why;
    const Plugin* plugin = ThePlugin(&why);
    HMENU effects = GetSubMenu(bar, 3);
    if (!plugin || !effects) return;
    for (const CommandInfo& c : plugin->commands) {
        if (c.index >= IDM_EFFECT_COUNT) break; // no id of its own is left
        const UINT id = static_cast<UINT>(IDM_EFFECT_FIRST + c.index);
        if (c.subName.empty()) {
            AppendMenuW(effects, MF_STRING, id, Widen(c.menuName).c_str());
            continue;
        }
        // The submenu of this path, made by the first command in it.
        HMENU sub = nullptr;
        const std::wstring name = Widen(c.menuName);
        for (int i = 0, n = GetMenuItemCount(effects); i < n && !sub; ++i) {
            wchar_t text[256] = L"";
            GetMenuStringW(effects, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
            std::wstring plain(text);
            plain.erase(std::remove(plain.begin(), plain.end(), L'&'), plain.end());
            if (plain == name) sub = GetSubMenu(effects, i);
        }
        if (!sub) {
            sub = CreatePopupMenu();
            AppendMenuW(effects, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), name.c_str());
        }
        AppendMenuW(sub, MF_STRING, id, Widen(c.subName).c_str());
    }
}

void RunEffect(int index) {
    const Plugin* plugin = PluginOrSay();
    if (!plugin || !Document() || index < 0 || index >= static_cast<int>(plugin->commands.size()))
        return;
    RunInWindow(index, StepFromWindow(plugin->commands[static_cast<size_t>(index)]), true);
}

void RepeatLastEffect() {
    const Plugin* plugin = PluginOrSay();
    if (!plugin || !Document() || g_editor.lastCommand < 0) return;
    const CommandInfo& command = plugin->commands[static_cast<size_t>(g_editor.lastCommand)];
    Step step = StepFromWindow(command);
    step.chosenBlock = g_editor.lastBlock;
    RunInWindow(g_editor.lastCommand, step, false);
}

} // namespace zm
