// Many files in one run: the command line turned into one job per input, run here or by worker
// processes of the editor, with a line for each file that failed and the batch's progress.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "run/job.h"

namespace zm {

// The inputs with `*` and `?` in their last part replaced by the files they match, in name
// order (a name that exists as it is stays as it is: Linux names may hold both). A pattern that
// matches nothing stays too, so it fails as a file that cannot be opened.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& names);

// Whether the command line asks for a batch (several inputs, -d or --in-place).
bool IsBatch(const Options& o);

// The jobs of a batch (the steps left empty), or kExitUsage with one line in `error` when an
// output would overwrite an input, two results would land on one name, or -d is no folder.
int MakeBatchJobs(const Options& o, std::vector<Job>* jobs, std::string* error);

// The lines a finished job shows on standard output: one per step of a chain, then the
// file's line. `prefix` starts every line (the input's name in a batch).
std::vector<std::string> JobSummary(const JobReport& report, const std::string& prefix);

// run and copy with several inputs, -d or --in-place; `args` is the whole command line, for the
// workers.
int BatchVerb(const Options& o, const std::vector<std::string>& args);

// The hidden verb of a worker process (`zelmar --batch-worker ARGS...`): takes jobs from
// standard input and answers on standard output, see batch.cpp.
int WorkerVerb(const std::vector<std::string>& args);
constexpr const char* kWorkerVerb = "--batch-worker";

} // namespace zm
