// The command line face: the verb chosen and its function called.
#include "cli/cli.h"

#include <cstdio>

#include "cli/options.h"
#include "cli/verbs.h"

namespace zm {

int ZelmarMain(const std::vector<std::string>& args) {
    Options o;
    std::string why;
    if (!ParseOptions(args, &o, &why)) return UsageError(why);
    if (o.verb == "help") {
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }
    if (o.verb == "list") return ListVerb();
    if (o.verb == "info") return InfoVerb(o);
    // Until batches run, a command line that asks for one is refused rather than half done.
    if ((o.verb == "run" || o.verb == "copy" || o.verb == "info") &&
        (o.inputs.size() > 1 || !o.outputDir.empty() || o.inPlace))
        return UsageError("several inputs, -d and --in-place are not built yet");
    if (o.verb == "copy") return CopyVerb(o);
    if (o.verb == "describe") return DescribeVerb(o);
    return RunVerb(o);
}

} // namespace zm
