// The describe verb: everything a user needs to script a command. The parameter block comes from
// the editor's own tables (names, units, ranges); the defaults, the presets and the dialog's
// controls come from the dialog itself, made hidden by the interface library in its describe
// mode, which writes them as records that are read back here.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/help.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/verbs.h"
#include "document/bytes.h"
#include "document/document_io.h"
#include "document/wav_file.h"
#include "run/host_ops.h"
#include "run/job.h"
#include "run/param_fields.h"
#include "run/plugin_table.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

// One control of the dialog, as read from its `control` record. `min`, `max` and `pos` mean
// something only while `hasRange` is true; without a range they stay 0, which is not a real
// position.
struct ControlRecord {
    int id = 0;
    std::string cls, kind, caption;
    bool hasRange = false;
    long long min = 0, max = 0, pos = 0;
    bool enabled = true;
    // Radio buttons with the same number form one choice; PrintText gathers them by it.
    int group = 0;
    // Filled by later `item` records, not by the control's own record.
    std::vector<std::string> items;
};

// One row of settings, either numbered (`preset` records) or saved under a name (`stored`
// records). The values stay text from the record to the output, so no digits are lost or
// reformatted on the way.
struct PresetRecord {
    // Stays -1 for a stored preset, so the searches for row 0 can't take one for the defaults.
    int index = -1;
    std::string name; // empty: the defaults (row 0)
    std::vector<std::string> values;
    bool stored = false;
};

// Everything ReadDialog learns about one dialog. A command without a dialog leaves it at these
// initial values, and DescribeVerb then prints none of it.
struct DialogRecords {
    int id = 0;
    std::string caption, title, format;
    unsigned help = 0, flags = 0, blockSize = 0;
    std::vector<ControlRecord> controls;
    std::vector<PresetRecord> presets;
};

// Turns the two-character escapes of a field back into tab, newline and CR. Must run after the
// line is split: an escaped tab inside a caption would otherwise become a field separator.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to escape and is kept as it is.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        // Any other escaped character stands for itself, which is also how a doubled backslash
        // becomes a single one.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Keeps empty parts, since the position of a field decides its meaning: with a tab as separator,
// "a", tab, tab, "b" gives "a", "" and "b". An empty line still gives one empty part, so the
// result is never empty and ParseRecords may read f[0] unchecked.
std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t next = line.find(by, at);
        parts.push_back(line.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) return parts;
        at = next + 1;
    }
}

// A caption as a user reads it: no '&' marks, one line.
std::string Readable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&') out += c == '\n' ? ' ' : c;
    return out;
}

// Reads one record per line, its first field naming the kind. A line of an unknown kind or with
// too few fields is skipped without an error, and so is the empty part after the last newline;
// fields beyond those read here are ignored.
DialogRecords ParseRecords(const std::string& text) {
    DialogRecords d;
    for (const std::string& line : Split(text, '\n')) {
        std::vector<std::string> f = Split(line, '\t');
        for (std::string& s : f)
            s = Unescape(s);
        if (f[0] == "dialog" && f.size() >= 8) {
            d.id = std::atoi(f[1].c_str());
            d.caption = f[2];
            d.title = f[3];
            d.format = f[4];
            d.help = static_cast<unsigned>(std::strtoul(f[5].c_str(), nullptr, 10));
            d.flags = static_cast<unsigned>(std::strtoul(f[6].c_str(), nullptr, 10));
            d.blockSize = static_cast<unsigned>(std::strtoul(f[7].c_str(), nullptr, 10));
        } else if (f[0] == "control" && f.size() >= 10) {
            ControlRecord c;
            c.id = std::atoi(f[1].c_str());
            c.cls = f[2];
            c.kind = f[3];
            c.caption = Readable(f[4]);
            // An empty minimum marks a control without a range; atoll then makes 0 of the empty
            // text.
            c.hasRange = !f[5].empty();
            c.min = std::atoll(f[5].c_str());
            c.max = std::atoll(f[6].c_str());
            c.pos = std::atoll(f[7].c_str());
            c.enabled = f[8] == "1";
            c.group = std::atoi(f[9].c_str());
            d.controls.push_back(c);
        } else if (f[0] == "item" && f.size() >= 3) {
            // An item names its control by id and joins the controls read so far, so its record
            // has to come after the control's. Items keep the order of their records.
            const int id = std::atoi(f[1].c_str());
            for (ControlRecord& c : d.controls)
                if (c.id == id) c.items.push_back(f[2]);
        } else if ((f[0] == "preset" && f.size() >= 4) || (f[0] == "stored" && f.size() >= 3)) {
            PresetRecord p;
            p.stored = f[0] == "stored";
            // A stored record has no index field, so its name and values stand one place earlier:
            // name in f[1] and values in f[2], against f[2] and f[3] for a numbered preset.
            p.index = p.stored ? -1 : std::atoi(f[1].c_str());
            p.name = f[p.stored ? 1 : 2];
            // Split keeps empty parts, so a doubled space would shift every later value to the
            // wrong parameter; the empty ones are dropped here.
            for (const std::string& v : Split(f[p.stored ? 2 : 3], ' '))
                if (!v.empty()) p.values.push_back(v);
            d.presets.push_back(p);
        }
    }
    return d;
}

// Asks the command's dialog for its records: the command runs on the document with the
// interface library in describe mode, which cancels the dialog after writing them.
int ReadDialog(const CommandInfo& command, SoundFile* sf, DialogRecords* out) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    FILE* file = nullptr;
    // GetTempFileNameW with 0 as its number creates the file itself, under a name not yet in use;
    // _wfopen then reopens it for both writing and reading.
    if (GetTempPathW(MAX_PATH, folder) && GetTempFileNameW(folder, L"zmd", 0, path))
        file = _wfopen(path, L"w+bD"); // deleted when closed
    if (!file) {
        Error("cannot make a temporary file for the dialog's description");
        return kExitFailed;
    }
    sf->hwndOwner = HiddenOwner();
    // The selection covers the whole sound. The end is the last sample itself, not one past it:
    // 1000 samples give 0 to 999.
    sf->selStart = 0;
    sf->selEnd = sf->lengthSamples - 1;
    sf->channelSelect = 2;
    ZkSetOption("quiet", 1);
    ZuDialogScript script{};
    script.presetIndex = -1;
    script.describe = 2;
    script.out = file;
    // The library is handed the address of a local variable, so the script has to be taken back
    // before this function returns. For that reason nothing between here and the reset returns
    // early.
    ZuSetDialogScript(&script);
    // Noted before the command runs, so that an undo step it adds can be recognised afterwards and
    // undone, leaving the document as it was.
    const int32_t depth = ZkUndoDepth(sf);
    const int result = command.proc(sf);
    char why[512] = "";
    const int outcome = ZuLastDialogOutcome(why, sizeof why);
    ZuSetDialogScript(nullptr);
    if (ZkUndoDepth(sf) > depth) ZkUndo(sf);
    std::string text;
    // C requires a flush or a reposition between writing and reading on one stream; the rewind
    // also brings reading back to the first record.
    std::fflush(file);
    std::rewind(file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    // Closing deletes the file, so its text must be complete in memory by now. The outcome is
    // judged only after this point, which lets the error returns below leave without cleanup of
    // their own.
    std::fclose(file);
    if (outcome == 0) {
        Error("%s answered %d without opening its dialog (%s)", command.Name().c_str(), result,
              ResultMeaning(result).c_str());
        return kExitFailed;
    }
    if (why[0]) {
        Error("%s: the dialog could not be described: %s", command.Name().c_str(), why);
        return kExitFailed;
    }
    *out = ParseRecords(text);
    return kExitOk;
}

std::string Range(const ParamField& f) {
    return std::to_string(f.min) + " to " + std::to_string(f.max);
}

// What a --control value is for a control of this kind.
std::string ControlValue(const ControlRecord& c) {
    // The kinds are compared with the very words in the record's third field; a kind not named
    // here falls to the last line and is described as something to press.
    if (c.kind == "edit") return "the text typed";
    if (c.kind == "check box") return "0 or 1";
    if (c.kind == "radio button") return "1 chooses it";
    if (c.kind == "list") return "an item or its index";
    if (c.kind == "fader" || c.kind == "trackbar")
        return "a position, " + std::to_string(c.min) + " to " + std::to_string(c.max);
    if (c.kind == "spinner") return "presses, +N up or -N down";
    return "pressed with any value";
}

// Leaves out labels and frames, and controls whose id is 0 or negative. Both the text and the JSON
// listing ask this, so they show the same controls.
bool Settable(const ControlRecord& c) {
    return c.kind != "static" && c.kind != "group box" && c.id > 0;
}

// The example's values, and what they do (the words in its parentheses).
std::string Example(const CommandFields& t) {
    const std::string e = t.example;
    // The first space followed by a parenthesis divides values from explanation. An example
    // without one is all values, and ExampleDoes then returns an empty string.
    const size_t paren = e.find(" (");
    return paren == std::string::npos ? e : e.substr(0, paren);
}
std::string ExampleDoes(const CommandFields& t) {
    const std::string e = t.example;
    const size_t paren = e.find(" (");
    // Takes off the space and parenthesis in front and one character at the end, so the text must
    // end with its closing parenthesis. For "100 (some words)", size 16 and paren 3, it takes 10
    // characters from position 5: "some words".
    return paren == std::string::npos ? "" : e.substr(paren + 2, e.size() - paren - 3);
}

// `table` may be null for a command whose fields are not known; the parameter list and the closing
// example are then left out, and preset values appear without names.
void PrintText(const CommandInfo& command, const CommandFields* table, const DialogRecords& d) {
    std::printf("dialog %d \"%s\": title \"%s\", format \"%s\", help %u, flags 0x%x, block %u "
                "bytes\n",
                d.id, d.caption.c_str(), d.title.c_str(), d.format.c_str(), d.help, d.flags,
                d.blockSize);
    // Points into `d`, which stays unchanged while this runs; null when no record has index 0, and
    // then no defaults are shown.
    const std::vector<std::string>* defaults = nullptr;
    for (const PresetRecord& p : d.presets)
        if (p.index == 0) defaults = &p.values;
    if (table) {
        std::printf("parameters: --params takes them in this order\n");
        for (size_t i = 0; i < table->fields.size(); ++i) {
            const ParamField& f = table->fields[i];
            const std::string unit = *f.unit ? std::string(" (") + f.unit + ")" : "";
            const std::string def =
                defaults && i < defaults->size() ? ", default " + (*defaults)[i] : "";
            std::printf("  %-16s %s%s%s%s%s\n", f.name, Range(f).c_str(), unit.c_str(), def.c_str(),
                        f.meaning.empty() ? "" : ": ", f.meaning.c_str());
        }
    }
    std::printf("presets: --preset NAME or N\n");
    for (const PresetRecord& p : d.presets) {
        std::string values;
        for (size_t i = 0; i < p.values.size(); ++i) {
            // Values and fields are matched by position alone. With two fields and three values,
            // the first two print as name=value and the third bare.
            const std::string name =
                table && i < table->fields.size() ? std::string(table->fields[i].name) + "=" : "";
            values += (i ? " " : "") + name + p.values[i];
        }
        const std::string label = p.name.empty() ? "(defaults)" : "\"" + p.name + "\"";
        if (p.stored)
            std::printf("  stored %-28s %s\n", label.c_str(), values.c_str());
        else
            std::printf("  %3d  %-28s %s\n", p.index, label.c_str(), values.c_str());
    }
    std::printf("controls: --control ID=VALUE\n");
    for (const ControlRecord& c : d.controls) {
        if (!Settable(c)) continue;
        std::string extra;
        if (c.hasRange) extra += ", at " + std::to_string(c.pos);
        if (c.kind == "radio button") {
            std::string group;
            // The list includes the button itself, so each button of a group shows the same
            // complete set of ids.
            for (const ControlRecord& o : d.controls)
                if (o.group == c.group && o.kind == "radio button")
                    group += (group.empty() ? "" : ", ") + std::to_string(o.id);
            extra += "; one of " + group;
        }
        if (!c.items.empty()) {
            std::string items;
            for (const std::string& item : c.items)
                items += (items.empty() ? "" : ", ") + ("\"" + item + "\"");
            extra += "; items " + items;
        }
        std::printf("  %6d  %-12s %-12s \"%s\": %s%s%s\n", c.id, c.cls.c_str(), c.kind.c_str(),
                    c.caption.c_str(), ControlValue(c).c_str(), extra.c_str(),
                    c.enabled ? "" : " (disabled at first)");
    }
    if (table) {
        std::string names;
        for (const ParamField& f : table->fields)
            names += std::string(names.empty() ? "" : " ") + f.name;
        std::printf(
            "--params takes %zu value%s, \"%s\"; for example\n  %s run \"%s\" --params \"%s\" "
            "IN.wav -o OUT.wav   # %s\n",
            table->fields.size(), table->fields.size() == 1 ? "" : "s", names.c_str(),
            ProgramName().c_str(), command.Name().c_str(), Example(*table).c_str(),
            ExampleDoes(*table).c_str());
    }
}

// Adds the dialog's parts to the caller's object, which DescribeVerb has begun and will end.
// Without a table, `fields` is still written, as an empty array, and the two example entries are
// left out.
void JsonDialog(JsonWriter* out, const CommandFields* table, const DialogRecords& d) {
    const std::vector<std::string>* defaults = nullptr;
    for (const PresetRecord& p : d.presets)
        if (p.index == 0) defaults = &p.values;
    JsonWriter fields(true);
    for (size_t i = 0; table && i < table->fields.size(); ++i) {
        const ParamField& f = table->fields[i];
        JsonWriter field;
        field.Str("name", f.name).Str("unit", f.unit).Num("min", f.min).Num("max", f.max);
        if (defaults && i < (*defaults).size()) field.Add("default", (*defaults)[i]);
        fields.Item(field.Str("meaning", f.meaning).End());
    }
    JsonWriter presets(true);
    for (const PresetRecord& p : d.presets) {
        // The same row is given twice: `values` by field name, holding only the values that have a
        // field, and `list` by position, holding them all.
        JsonWriter values;
        JsonWriter list(true);
        for (size_t i = 0; i < p.values.size(); ++i) {
            list.Item(p.values[i]);
            if (table && i < table->fields.size()) values.Add(table->fields[i].name, p.values[i]);
        }
        JsonWriter preset;
        // A stored preset has no row number, so the key is left out rather than written as -1.
        if (!p.stored) preset.Num("index", p.index);
        preset.Str("name", p.name).Bool("stored", p.stored).Add("values", values.End());
        presets.Item(preset.Add("list", list.End()).End());
    }
    JsonWriter controls(true);
    for (const ControlRecord& c : d.controls) {
        if (!Settable(c)) continue;
        JsonWriter control;
        control.Num("id", c.id).Str("class", c.cls).Str("kind", c.kind).Str("caption", c.caption);
        if (c.hasRange) control.Num("min", c.min).Num("max", c.max).Num("pos", c.pos);
        control.Bool("enabled", c.enabled).Num("group", c.group);
        // A list always gets its `items`, even an empty array, so a reader can tell an empty list
        // from a control that has none.
        if (c.kind == "list") {
            JsonWriter items(true);
            for (const std::string& item : c.items)
                items.Item(JsonString(item));
            control.Add("items", items.End());
        }
        controls.Item(control.End());
    }
    JsonWriter dialog;
    dialog.Num("id", d.id).Str("caption", d.caption).Str("title", d.title).Str("format", d.format);
    dialog.Num("help", d.help).Num("flags", d.flags).Num("blockSize", d.blockSize);
    out->Add("dialog", dialog.End()).Add("fields", fields.End()).Add("presets", presets.End());
    out->Add("controls", controls.End());
    if (table)
        out->Str("paramsExample", Example(*table)).Str("paramsExampleDoes", ExampleDoes(*table));
}

} // namespace

// Needs at least one step in the options and describes only the first. The editor's own operations
// are looked up before the plug-in commands, so they win over a command of the same name and need
// no sound.
int DescribeVerb(const Options& o) {
    if (const HostOperation* op = FindHostOperation(o.steps[0].command)) {
        if (o.json) {
            JsonWriter out;
            out.Str("name", op->name).Str("description", op->summary).Str("usage", op->usage);
            std::printf("%s\n", out.Str("details", op->details).End().c_str());
            return kExitOk;
        }
        return PrintHostOperation(*op);
    }
    LoadedSound sound;
    if (int status = LoadSound(o, &sound, true)) return status;
    const CommandInfo* command = nullptr;
    // The name is resolved before the second load, so an unknown command ends here without its
    // cost.
    if (int status = FindPluginCommand(o.steps[0].command, &command)) return status;
    const CommandFields* table = FieldsOf(command->Name());
    DialogRecords dialog;
    if (command->HasDialog()) {
        // Only a command with a dialog gets this load, because ReadDialog runs the command on
        // `sound.sf`.
        if (int status = LoadSound(o, &sound)) return status;
        if (int status = ReadDialog(*command, sound.sf, &dialog)) return status;
    }
    if (o.json) {
        JsonWriter out;
        out.Str("name", command->Name()).Str("path", command->Path());
        out.Str("description", command->description).Bool("hasDialog", command->HasDialog());
        if (command->HasDialog()) JsonDialog(&out, table, dialog);
        // Loops and cues belong to the input rather than the command, so they are shown only when
        // the sound came from a file, with or without a dialog.
        if (sound.fromFile) AddLoopsAndCues(&out, sound.layout);
        std::printf("%s\n", out.End().c_str());
        return kExitOk;
    }
    std::printf("%s: %s\n", command->Path().c_str(), command->description.c_str());
    if (!command->HasDialog())
        std::printf("no dialog: the command runs without parameters\n");
    else
        PrintText(*command, table, dialog);
    if (sound.fromFile) PrintLoopsAndCues(sound.layout);
    return kExitOk;
}

} // namespace zm
