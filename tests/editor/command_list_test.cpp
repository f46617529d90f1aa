// The editor's view of the plug-in is the command list: the loaded library's table gives, row
// by row, the list's texts and flags; each command is found by its name; the commands that
// --params and describe know are exactly the list's dialog commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_list.h"
#include "plugin.h"
#include "run/job.h"
#include "run/param_fields.h"
#include "run/plugin_table.h"

namespace zm {
namespace {

struct Row {
    uint32_t flags;
    const char* menuName;
    const char* menuSubName;
    bool dialog;
};

std::vector<Row> ListedRows() {
#define ROW(proc, flags, group, menuName, menuSubName, ...) {flags, menuName, menuSubName, false},
#define DIALOG_ROW(proc, flags, group, menuName, menuSubName, ...)                                 \
    {flags, menuName, menuSubName, true},
    return {ZFX_PLUGIN_COMMANDS(ROW, DIALOG_ROW)};
#undef DIALOG_ROW
#undef ROW
}

TEST(CommandList, TheLoadedTableIsTheList) {
    std::string error;
    const Plugin* plugin = ThePlugin(&error);
    ASSERT_NE(plugin, nullptr) << error;
    const std::vector<Row> rows = ListedRows();
    ASSERT_EQ(plugin->commands.size(), rows.size());
    size_t dialogs = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommandInfo& c = plugin->commands[i];
        SCOPED_TRACE(c.Name());
        EXPECT_EQ(c.flags, rows[i].flags);
        EXPECT_EQ(c.menuName, rows[i].menuName);
        EXPECT_EQ(c.subName, rows[i].menuSubName ? rows[i].menuSubName : "");
        EXPECT_EQ(c.HasDialog(), rows[i].dialog);
        EXPECT_EQ(FindCommand(plugin->commands, c.Name(), &error), static_cast<int>(i)) << error;
        // describe and --params know a command's block exactly when it has a dialog.
        EXPECT_EQ(FieldsOf(c.Name()) != nullptr, rows[i].dialog);
        dialogs += rows[i].dialog ? 1 : 0;
    }
    EXPECT_EQ(AllCommandFields().size(), dialogs);
}

} // namespace
} // namespace zm
