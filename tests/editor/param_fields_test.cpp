// The parameter tables that describe and --params use: every field walked through its
// command's validator at and beyond the ends of its range, every built-in preset inside the
// ranges, and --params values refused with the field, the value and the range.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_list.h"
#include "command_params.h"
#include "run/param_fields.h"
#include "run/plugin_table.h"

namespace zm {
namespace {

// A command's validator and its built-in presets, seen as blocks of 32-bit words.
struct Command {
    std::string name;
    // In bytes. The first test holds it to four times the number of fields and to four times the
    // number of sign letters.
    uint32_t blockSize;
    // Works on the block in place. The range test expects 1 back even when the validator had to
    // pull a value into its range, so the result does not tell whether anything changed.
    int (*validate)(int32_t* block);
    std::vector<std::vector<int32_t>> presets;
    // Indexed by the same i as the words of a preset and the fields of the table, so the letters
    // must stand in field order.
    const char* unsignedFields; // one letter per field, 'u' for a %u field
};

// Takes the preset array by reference so that its length is deduced, and copies each row's values
// out as words: a block of six fields is 24 bytes and gives six words. Only the values member is
// read, so a preset row may carry other members.
template <typename Row, size_t count>
std::vector<std::vector<int32_t>> Rows(const Row (&rows)[count]) {
    std::vector<std::vector<int32_t>> out;
    for (size_t i = 0; i < count; ++i) {
        std::vector<int32_t> block(sizeof rows[i].values / 4);
        std::memcpy(block.data(), &rows[i].values, sizeof rows[i].values);
        out.push_back(block);
    }
    return out;
}

// Gives validators of different block types one signature, so that they can share a table. The
// validator is a template argument, not a captured value, so each instance is a plain function
// whose address fits Command::validate. The caller's block must be at least sizeof(Block) bytes
// long.
template <typename Block, int (*Validate)(HWND, Block*)> int Call(int32_t* block) {
    return Validate(nullptr, reinterpret_cast<Block*>(block));
}

// The fields stored with %u in the preset store: one letter per field. A dialog command added
// to the list needs its line here before this test compiles.
template <typename Block> constexpr const char* kFieldSigns = nullptr;
template <> constexpr const char* kFieldSigns<VolumeParams> = "d";
template <> constexpr const char* kFieldSigns<InsertSilenceParams> = "dd";
template <> constexpr const char* kFieldSigns<DcOffsetParams> = "dddd";
template <> constexpr const char* kFieldSigns<DelayParams> = "dddddd";
template <> constexpr const char* kFieldSigns<DistortionParams> = "ddddd";
template <> constexpr const char* kFieldSigns<SmoothParams> = "d";
template <> constexpr const char* kFieldSigns<ChannelParams> = "dddddddd";
template <> constexpr const char* kFieldSigns<Convert8Params> = "uu";
// Read in field order: the first, third and fifth words are unsigned, the second and fourth
// signed.
template <> constexpr const char* kFieldSigns<CrossfadeParams> = "ududu";
// The assertion depends on Block, so it fires only for a block type that Commands() really uses
// and that still has the null default.
template <typename Block> const char* SignsOf() {
    static_assert(kFieldSigns<Block> != nullptr, "the block's field signs are missing above");
    return kFieldSigns<Block>;
}

// Every dialog command of the plug-in's command list.
std::vector<Command> Commands() {
// Rows without a dialog expand to nothing, and each dialog row brings its own trailing comma, so
// the expansion is a valid initializer list wherever the two kinds are mixed.
#define NO_DIALOG(...)
#define DIALOG(proc, flags, group, menuName, menuSubName, commandId, descriptionId, help, Params,  \
               validator, presets)                                                                 \
    {CommandName(menuName, menuSubName ? menuSubName : ""), sizeof(Params),                        \
     Call<Params, validator>, Rows(presets), SignsOf<Params>()},
    return {ZFX_PLUGIN_COMMANDS(NO_DIALOG, DIALOG)};
#undef DIALOG
#undef NO_DIALOG
}

TEST(ParamFields, EveryCommandWithADialogHasATableOfItsWholeBlock) {
    const auto commands = Commands();
    ASSERT_EQ(AllCommandFields().size(), commands.size());
    for (const Command& c : commands) {
        const CommandFields* table = FieldsOf(c.name);
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_EQ(table->fields.size() * 4, c.blockSize) << c.name;
        EXPECT_EQ(std::strlen(c.unsignedFields) * 4, c.blockSize) << c.name;
    }
    // A name without a dialog block gives null, which is why the lookups above are asserted before
    // they are dereferenced.
    EXPECT_EQ(FieldsOf("Mute"), nullptr);
}

TEST(ParamFields, RangesAreTheValidatorsRanges) {
    // This is global state that outlives the test, so it is put back at the end. The checks in the
    // loop are EXPECTs, which carry on after a failure; an ASSERT would return early and leave the
    // flag set for later tests.
    g_releaseLoopAvailable = 1; // Crossfade Loop's second loop may be chosen
    for (const Command& c : Commands()) {
        const CommandFields& table = *FieldsOf(c.name);
        for (size_t i = 0; i < table.fields.size(); ++i) {
            const ParamField& f = table.fields[i];
            SCOPED_TRACE(std::string(c.name) + "." + f.name);
            // value given -> value the validator leaves
            std::vector<std::pair<int64_t, int64_t>> probes = {{f.min, f.min}, {f.max, f.max}};
            // A field that is not clamped is tried only at its two ends; nothing is claimed here
            // about values outside them.
            if (f.clamped) {
                probes.push_back({f.max + 1, f.max});
                probes.push_back({f.max + 1000, f.max});
                // Below an unsigned field's 0 there is nothing to give.
                const bool isUnsigned = c.unsignedFields[i] == 'u';
                // An unsigned field with a minimum of 1 can still be given 0, and 1 is expected
                // back.
                if (!isUnsigned || f.min > 0) probes.push_back({f.min - 1, f.min});
                // Signed fields only: 1 - 1000 stored in an unsigned word would read as
                // 4294966297, a value far above the range instead of below it.
                if (!isUnsigned) probes.push_back({f.min - 1000, f.min});
            }
            for (const auto& [given, kept] : probes) {
                // Each probe starts from a fresh copy of the first preset, so only field i differs
                // from a known set of values and an earlier probe cannot leak into this one. Every
                // dialog command therefore needs at least one preset.
                std::vector<int32_t> block = c.presets[0];
                block[i] = static_cast<int32_t>(given);
                EXPECT_EQ(c.validate(block.data()), 1);
                // Both sides are compared as 32-bit patterns, so the same line serves signed and
                // unsigned fields.
                EXPECT_EQ(block[i], static_cast<int32_t>(kept)) << "given " << given;
            }
        }
    }
    g_releaseLoopAvailable = 0;
}

TEST(ParamFields, EveryBuiltInPresetIsInsideTheRanges) {
    for (const Command& c : Commands()) {
        const CommandFields& table = *FieldsOf(c.name);
        for (size_t row = 0; row < c.presets.size(); ++row) {
            std::string text;
            // Writes the row as a user would type it. The sign letter decides how the bits read: a
            // word of all ones becomes 4294967295 in a 'u' field and -1 in a 'd' field.
            for (size_t i = 0; i < c.presets[row].size(); ++i)
                text += (i ? " " : "") + std::to_string(c.unsignedFields[i] == 'u'
                                                            ? int64_t(uint32_t(c.presets[row][i]))
                                                            : int64_t(c.presets[row][i]));
            std::vector<int64_t> values;
            std::string error;
            EXPECT_TRUE(CheckParams(table, text, &values, &error))
                << c.name << " row " << row << ": " << error;
        }
    }
}

TEST(ParamFields, ExamplesAreValidParams) {
    for (const CommandFields& t : AllCommandFields()) {
        std::string example = t.example;
        // An example may end in a remark that starts with " (". Without one, find gives npos and
        // substr keeps the whole text.
        example = example.substr(0, example.find(" ("));
        std::vector<int64_t> values;
        std::string error;
        EXPECT_TRUE(CheckParams(t, example, &values, &error)) << t.command << ": " << error;
    }
}

TEST(ParamFields, BadParamsNameTheFieldTheValueAndTheRange) {
    const struct {
        const char* command;
        const char* params;
        const char* reason;
    } cases[] = {
        {"Volume", "2001", "gain 2001 is outside its range, -6000 to 2000 (0.01 dB)"},
        {"Volume", "-6001", "gain -6001 is outside its range"},
        {"Volume", "abc", "gain wants a whole number from -6000 to 2000 (0.01 dB), not \"abc\""},
        {"Volume", "1.5", "not \"1.5\""},
        {"Volume", "", "takes 1 value (gain), not 0"},
        {"Volume", "1 2", "takes 1 value (gain), not 2"},
        {"Delay/Echo/Simple", "0 0 0 100 -60 -60", "delayTime 0 is outside its range, 1 to 500000"},
        {"Delay/Echo/Simple", "0 2 100 100 -60 -60", "multiple 2 is outside its range, 0 to 1"},
        {"Insert Silence", "3 1000", "position 3 is outside its range, 0 to 2"},
        {"Insert Silence", "0 600000001", "length 600000001 is outside its range"},
        {"Crossfade Loop", "99 1 25 0 25", "whichLoop 99 is outside its range, 100 to 101"},
        {"Convert to 8-Bit", "1 0", "dither 0 is outside its range, 1 to 200 (0.01 bit)"},
        {"Channel Converter", "1 0 0 0 100 100 100 201", "rightFromRight 201"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " \"" + c.params + "\"");
        std::vector<int64_t> values;
        std::string error;
        EXPECT_FALSE(CheckParams(*FieldsOf(c.command), c.params, &values, &error));
        // The reasons are fragments, so a row may give only the part of the message it is about.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::vector<int64_t> values;
    std::string error;
    ASSERT_TRUE(
        CheckParams(*FieldsOf("Delay/Echo/Simple"), "0, 1, 25000 150000 -60 -30", &values, &error))
        << error;
    // Commas, spaces and both together separate values, and the values come back in field order.
    EXPECT_EQ(values, (std::vector<int64_t>{0, 1, 25000, 150000, -60, -30}));
}

} // namespace
} // namespace zm
