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

// --files-from and --shard: the names of the list (its lines, or with -0 its NUL-ended names;
// empty ones skipped, a line's CR dropped) added after the inputs, then with a shard only the
// inputs K, K+N, K+2N, ... (counted from 1) kept. False with one line when the list cannot be
// read.
bool AddListedInputs(Options* o, std::string* error);

// Whether the command line asks for a batch (several inputs, -d or --in-place).
bool IsBatch(const Options& o);

// The command line turned into jobs: one for -o, one per input for a batch. kExitUsage with one
// line in `error` when a batch's result would overwrite an input, two results would land on one
// name, or -d names no folder.
int MakeJobs(const Options& o, std::vector<Job>* jobs, std::string* error);

// With --interactive and a chain or several inputs: each step's dialog once, on the first
// input in preset-making mode, and every job given the chosen settings (the run goes on
// without dialogs). Prints its own error and returns the exit status.
int ChooseOnce(std::vector<Job>* jobs, RunSettings* settings);

// Runs one job; the summary lines (each starting with the input's name in a batch) and the
// error line come back.
int RunOne(const Job& job, const RunSettings& settings, bool batch, std::vector<std::string>* lines,
           std::string* error);

// The lines a finished job shows on standard output: one per step of a chain, then the
// file's line. `prefix` starts every line (the input's name in a batch).
std::vector<std::string> JobSummary(const JobReport& report, const std::string& prefix,
                                    TimeFormat format = TimeFormat::Hms);

// run and copy with several inputs, -d or --in-place; `workerArgs` is the command line the
// workers parse (WorkerArguments).
int BatchVerb(const Options& o, const std::vector<std::string>& workerArgs);

// The command line without the inputs after the first, as the names stood in it (`named`): a
// worker takes its files from the queue, and a long list of inputs would otherwise stand in
// every worker's command line, which Windows bounds at 32767 characters.
std::vector<std::string> WorkerArguments(const std::vector<std::string>& args,
                                         const std::vector<std::string>& named);

// The hidden verb of a worker process (`zelmar --batch-worker ARGS...`): takes jobs from
// standard input and answers on standard output, see batch.cpp.
int WorkerVerb(const std::vector<std::string>& args);
constexpr const char* kWorkerVerb = "--batch-worker";

} // namespace zm
