// The parameter blocks of the commands with a dialog, field by field: name, unit, range and
// what the values mean. One table for each dialog command of the plug-in's command list, for
// `describe`, for the help of --params and for checking --params before anything runs. The
// ranges are the commands' own limits (a test walks every field through its validator at and
// beyond its ends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zm {

struct ParamField {
    const char* name;    // the block's field name
    const char* unit;    // "0.01 dB", "microseconds", "" for a switch or a choice
    int64_t min, max;    // the range; values outside it are refused
    std::string meaning; // what the values say ("0 start, 1 end, 2 cursor"), or ""
    bool clamped;        // the validator clamps it; false: the command tests it for nonzero
};

struct CommandFields {
    std::string command; // the command's name (CommandInfo::Name())
    std::vector<ParamField> fields;
    const char* example; // a --params value, with what it does
    size_t blockSize;    // bytes: 4 for each field
};

// Every table, in the plug-in's order.
const std::vector<CommandFields>& AllCommandFields();
// The table of a command, by its name; null for a command without a dialog.
const CommandFields* FieldsOf(const std::string& command);

// Parses "v1 v2 ..." (blanks or commas between) into the block's values and checks each
// against its field's range. False with one line in `error` naming the field, the value and
// the range.
bool CheckParams(const CommandFields& table, const std::string& text, std::vector<int64_t>* values,
                 std::string* error);

} // namespace zm
