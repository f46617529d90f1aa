// The command line face: the verb chosen and its function called.
#include "cli/cli.h"

#include <cstdio>

#include "cli/batch.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/verbs.h"
#include "run/desktop.h"
#include "run/desktop_keeper.h"

namespace zm {
namespace {

// What the command line says about the commands (their names, dialog options for a command
// without a dialog, the block's values) holds for every file: it is checked once, before any
// file is read, so a batch is refused as a bad command line rather than failing file by file.
int CheckCommands(const Options& o) {
    if (o.verb != "run" || o.steps.empty()) return kExitOk;
    std::string why;
    std::vector<const CommandInfo*> commands;
    const int status = ResolveSteps(o.steps, &commands, &why);
    if (status == kExitUsage) return UsageError(why);
    if (status != kExitOk) Error("%s", why.c_str());
    return status;
}

} // namespace

int ZelmarMain(const std::vector<std::string>& args, WindowVerb edit) {
    if (!args.empty() && args[0] == kWorkerVerb)
        return WorkerVerb(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == kKeepDesktopVerb)
        return KeepDesktopVerb(std::vector<std::string>(args.begin() + 1, args.end()));
    Options o;
    std::string why;
    const bool parsed = ParseOptions(args, &o, &why);
    SetHelpTopic(o.verb == "help" || o.verb == "version" ? "" : o.verb);
    if (!parsed) return UsageError(why);
    if (o.verb == "help") return HelpVerb(o);
    if (o.verb == "version") {
        std::printf("%s\n", VersionLine().c_str());
        return kExitOk;
    }
    if (o.verb == "edit") {
        if (edit) return edit(o.input());
        Error("this program has no window");
        return kExitFailed;
    }
    // Before the first window: only --interactive may use the display.
    int status = kExitOk;
    if (!EnterDesktop(o.run.interactive, &status, &why)) {
        if (!why.empty())
            Error("--interactive shows the dialog on a display: %s; run it in a desktop session "
                  "(or under xvfb-run), or leave out --interactive",
                  why.c_str());
        return status;
    }
    if (o.verb == "list") return ListVerb(o);
    if (o.verb == "describe") return DescribeVerb(o);
    // A Windows console hands `*` and `?` over as they are: the editor expands them itself.
    const std::vector<std::string> named = o.inputs;
    o.inputs = ExpandInputs(named);
    if (!AddListedInputs(&o, &why)) {
        Error("%s", why.c_str());
        return kExitFailed;
    }
    if ((!o.filesFrom.empty() || o.shardCount > 0) && o.inputs.empty()) {
        // An empty part of a split list is work done, for the engine that handed it out.
        if (!o.run.quiet)
            Error(o.shardCount > 0 ? "shard %d/%d holds no file; nothing to do"
                                   : "the list names no file; nothing to do",
                  o.shardIndex, o.shardCount);
        return kExitOk;
    }
    if (!CheckInputCount(o, &why)) return UsageError(why);
    if (o.verb == "info") return InfoVerb(o);
    if (int status = CheckCommands(o)) return status;
    if (o.verb == "cat") return CatVerb(o);
    if (IsBatch(o)) return BatchVerb(o, WorkerArguments(args, named));
    if (o.verb == "copy") return CopyVerb(o);
    return RunVerb(o);
}

} // namespace zm
