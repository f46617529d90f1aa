// Batches: one job per input, run one after the other in this process (-j 1) or by worker
// processes of the editor taking files from one queue, so the cost of starting the editor is
// paid once per worker rather than once per file.
//
// A worker is zelmar.exe started with the hidden verb and the batch's own command line (so it
// parses the steps and settings exactly as the parent did). The parent talks to it over its
// standard input and output, one line a message, fields split by tabs, with `\`, tab and line
// feed escaped:
//   parent -> worker   B <step> <hex>             the block chosen for a step (--interactive)
//                      J <id> <input> <output> [<free>]   run the job (free: 1 when the
//                                                 output's name is known to be no folder); end
//                                                 of input: no more jobs
//                      S                          stop (an interrupt reached the parent)
//   worker -> parent   L <text>                   a line of the job's summary
//                      R <id> <status> <error>    the job's exit status and its error line
// A worker's standard error is a third pipe, whose lines the parent prints whole, between the
// redraws of its progress line. A worker that dies fails the file it held, and a fresh one takes
// its place.
//
// An interrupt stops the batch: the files in progress stop as a single run would (nothing
// written for them), no further file is begun, the files already done stay written, and the
// batch ends with exit status 130. A worker stops when it is told to, or when its input ends
// while a job it was handed is still unanswered: the parent closes its end only between jobs, so
// that end means the parent has gone. An end of input with every job answered is the end of the
// batch, whichever of the worker's threads happens to be where.
#include "cli/batch.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cli/verbs.h"
#include "cli/worker_servers.h"
#include "document/bytes.h"
#include "document/stop.h"
#include "document/wav.h"
#include "run/interrupt.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

// ---- Names ----

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?", LastNameStart(name)) != std::string::npos;
}

bool Exists(const std::string& name) {
    return GetFileAttributesW(Widen(FullPath(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& name) {
    const DWORD a = GetFileAttributesW(Widen(FullPath(name)).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string BaseName(const std::string& path) {
    return path.substr(LastNameStart(path));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// A name as the file system compares it (without case).
std::string LowerName(const std::string& name) {
    std::wstring wide = Widen(name);
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Narrow(wide);
}

// What a batch needs to know of its output folder, from one read of it: every name in it under
// its LowerName, with the names written so (a Linux folder may hold several that differ in case
// only; a folder's name is marked by a trailing '/').
std::multimap<std::string, std::string> NamesIn(const std::string& folder) {
    std::multimap<std::string, std::string> out;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Widen(FullPath(JoinPath(folder, "*"))).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = Narrow(data.cFileName);
        out.emplace(LowerName(name),
                    name + (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ""));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return out;
}

// Whether `name` can be saved as written into the folder listed: nothing there is a folder of
// its name or another name that differs from it only in case (the file of that very name may
// be there, and is replaced).
bool FreeName(const std::multimap<std::string, std::string>& names, const std::string& name) {
    const auto [first, last] = names.equal_range(LowerName(name));
    return std::all_of(first, last, [&](const auto& entry) { return entry.second == name; });
}

// ---- The wire between parent and worker ----

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool Unhex(const std::string& text, std::vector<uint8_t>* bytes) {
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() % 2) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Lines from a pipe or a file handle.
class LineReader {
  public:
    explicit LineReader(HANDLE h) : handle_(h) {}
    bool Next(std::string* line) {
        for (;;) {
            const size_t end = buffer_.find('\n', start_);
            if (end != std::string::npos) {
                *line = buffer_.substr(start_, end - start_);
                start_ = end + 1;
                return true;
            }
            buffer_.erase(0, start_);
            start_ = 0;
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
            buffer_.append(chunk, got);
        }
    }

  private:
    HANDLE handle_;
    std::string buffer_;
    size_t start_ = 0;
};

bool WriteAll(HANDLE h, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD wrote = 0;
        if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote,
                       nullptr) ||
            wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

// ---- What a batch shows ----

bool StderrIsTerminal() {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetFileType(err) == FILE_TYPE_CHAR || GetConsoleMode(err, &mode);
}

// What the user sees while a batch runs: the files' summaries on standard output in the order
// of the inputs (whichever worker finishes first), a failed file's line on standard error at
// once, and on a terminal one line of progress for the whole batch. Called from the workers'
// threads.
class BatchProgress {
  public:
    BatchProgress(const std::vector<Job>& jobs, bool quiet)
        : jobs_(jobs), failed_(jobs.size(), false), finished_(jobs.size(), false),
          lines_(jobs.size()), showProgress_(!quiet && StderrIsTerminal()) {
        Show();
    }

    void Done(size_t index, int status, const std::vector<std::string>& lines,
              const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearProgress();
        finished_[index] = true;
        lines_[index] = lines;
        for (; printed_ < jobs_.size() && finished_[printed_]; ++printed_)
            for (const std::string& line : lines_[printed_])
                std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (status == kExitInterrupted) {
            ++cancelled_;
        } else if (status != kExitOk) {
            failed_[index] = true;
            ++failures_;
            // The error names the file already when it is about reading or writing it.
            const std::string& name = jobs_[index].input;
            if (error.compare(0, name.size() + 1, name + ":") == 0)
                Error("%s", error.c_str());
            else
                Error("%s: %s", name.c_str(), error.c_str());
        }
        if (status != kExitInterrupted) ++done_;
        Show();
    }

    // A line a worker wrote on its standard error.
    void Say(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearProgress();
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        Show();
    }

    // The end of the batch: exit 2 with the count and the names when files failed, 130 when
    // it was stopped before every file was done.
    int Finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearProgress();
        // A stop that came once every file was done (the last one written) stopped nothing.
        if (StopRequested() && (cancelled_ > 0 || done_ < jobs_.size())) {
            Error("cancelled after %zu of %zu files (%zu failed); the files in progress and the "
                  "rest were not written",
                  done_, jobs_.size(), failures_);
            return kExitInterrupted;
        }
        if (failures_ == 0) return kExitOk;
        std::string names;
        for (size_t i = 0; i < jobs_.size(); ++i)
            if (failed_[i]) names += (names.empty() ? "" : ", ") + jobs_[i].input;
        Error("%zu of %zu files failed: %s", failures_, jobs_.size(), names.c_str());
        return kExitFailed;
    }

  private:
    void Show() {
        if (!showProgress_) return;
        std::fprintf(stderr, "\r%zu/%zu files, %zu failed", done_, jobs_.size(), failures_);
        std::fflush(stderr);
        shown_ = true;
    }
    void ClearProgress() {
        if (!shown_) return;
        std::fprintf(stderr, "\r%40s\r", "");
        shown_ = false;
    }

    const std::vector<Job>& jobs_;
    std::vector<bool> failed_, finished_;
    std::vector<std::vector<std::string>> lines_; // summaries waiting for an earlier file
    size_t printed_ = 0;                          // the files whose summaries are out
    bool showProgress_;
    bool shown_ = false;
    size_t done_ = 0, failures_ = 0, cancelled_ = 0;
    std::mutex mutex_;
};

// ---- Worker processes ----

// Why a worker did not answer for the file it held. A worker ends with status 0 only after its
// last file was answered, so a 0 here is a process ended from outside (killed by a signal, as
// Wine reports it); one that has not ended after the wait no longer answers.
std::string WorkerLost(bool known, DWORD code) {
    if (!known) return "the worker process stopped while it worked on this file";
    if (code == STILL_ACTIVE)
        return "the worker process stopped answering while it worked on this file";
    if (code == 0)
        return "the worker process was killed (it ended without an exit status) while it worked "
               "on this file";
    return "the worker process stopped (exit status " + std::to_string(code) +
           ") while it worked on this file";
}

struct Worker {
    HANDLE process = nullptr;
    HANDLE toWorker = nullptr;   // its standard input
    HANDLE fromWorker = nullptr; // its standard output
    HANDLE errors = nullptr;     // its standard error

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { Close(); }
    void Close() {
        for (HANDLE* h : {&toWorker, &fromWorker, &errors, &process})
            if (*h) CloseHandle(*h), *h = nullptr;
    }

    // Starts `zelmar --batch-worker ARGS...` (on the server of the workers' prefix for `slot`
    // when the launcher named prefixes, else on this process's) and hands it the chosen blocks.
    bool Start(const std::vector<std::string>& args, const std::vector<Step>& steps, size_t slot,
               std::string* error) {
        const WorkerServers& servers = TheWorkerServers();
        if (servers.prefixes.empty()) {
            if (!StartHere(args)) {
                *error = SystemErrorText(GetLastError());
                return false;
            }
        } else {
            std::wstring line;
            for (const std::string& a : args)
                line += L" " + QuoteArgument(Widen(a));
            if (!StartOnServer(servers, servers.prefixes[slot % servers.prefixes.size()], line,
                               &toWorker, &fromWorker, &errors, error))
                return false;
        }
        std::string blocks;
        for (size_t i = 0; i < steps.size(); ++i)
            if (!steps[i].chosenBlock.empty())
                blocks += "B\t" + std::to_string(i) + "\t" + Hex(steps[i].chosenBlock) + "\n";
        return blocks.empty() || WriteAll(toWorker, blocks);
    }

    // A worker process of this process's own, on its pipes.
    bool StartHere(const std::vector<std::string>& args) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
        if (!CreatePipe(&childIn, &toWorker, &inherit, 0)) return false;
        if (!CreatePipe(&fromWorker, &childOut, &inherit, 0)) {
            CloseHandle(childIn);
            return false;
        }
        if (!CreatePipe(&errors, &childErr, &inherit, 0)) {
            CloseHandle(childIn);
            CloseHandle(childOut);
            return false;
        }
        SetHandleInformation(toWorker, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromWorker, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errors, HANDLE_FLAG_INHERIT, 0);
        wchar_t exe[MAX_PATH * 2];
        const DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
        std::wstring line = QuoteArgument(std::wstring(exe, n)) + L" " + Widen(kWorkerVerb);
        for (const std::string& a : args)
            line += L" " + QuoteArgument(Widen(a));
        // The worker inherits its own three pipe ends and nothing else: an end of another
        // worker's pipe, made inheritable at the same time on another thread, would keep that
        // pipe open past its end. Without a handle list, workers start one at a time.
        HANDLE own[3] = {childIn, childOut, childErr};
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<uint8_t> listBytes(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
        const bool listed = size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                      own, sizeof own, nullptr, nullptr);
        static std::mutex starting;
        std::unique_lock<std::mutex> oneAtATime(starting, std::defer_lock);
        if (!listed) oneAtATime.lock();
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = listed ? sizeof si : sizeof si.StartupInfo;
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = childIn;
        si.StartupInfo.hStdOutput = childOut;
        si.StartupInfo.hStdError = childErr;
        si.lpAttributeList = listed ? list : nullptr;
        PROCESS_INFORMATION pi{};
        const BOOL started =
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                           nullptr, &si.StartupInfo, &pi);
        if (listed) DeleteProcThreadAttributeList(list);
        CloseHandle(childIn);
        CloseHandle(childOut);
        CloseHandle(childErr);
        if (!started) return false;
        CloseHandle(pi.hThread);
        process = pi.hProcess;
        return true;
    }

    // Hands over one job and waits for its answer. False when the worker is gone.
    bool Run(size_t id, const Job& job, int* status, std::vector<std::string>* lines,
             std::string* error, LineReader* reader) {
        if (!WriteAll(toWorker, "J\t" + std::to_string(id) + "\t" + Escape(job.input) + "\t" +
                                    Escape(job.output) + "\t" + (job.outputFree ? "1" : "0") +
                                    "\n"))
            return false;
        std::string line;
        while (reader->Next(&line)) {
            const std::vector<std::string> f = SplitFields(line);
            if (f[0] == "L" && f.size() == 2) {
                lines->push_back(f[1]);
            } else if (f[0] == "R" && f.size() == 4 && f[1] == std::to_string(id)) {
                *status = std::atoi(f[2].c_str());
                *error = f[3];
                return true;
            }
        }
        return false;
    }
};

// The parent's side: one thread per worker, each taking the next file from the queue.
int RunWithWorkers(const std::vector<Job>& jobs, const Options& o,
                   const std::vector<std::string>& args, const std::vector<Step>& steps,
                   BatchProgress* progress) {
    std::mutex queueLock;
    size_t next = 0;
    // The workers at work, to be told when the batch stops.
    std::vector<HANDLE> busy;
    auto take = [&](size_t* index) {
        std::lock_guard<std::mutex> lock(queueLock);
        if (next >= jobs.size() || StopRequested()) return false;
        *index = next++;
        return true;
    };
    const size_t count = std::min(jobs.size(), static_cast<size_t>(o.jobs));
    auto serve = [&](size_t slot) {
        size_t index;
        while (take(&index)) {
            Worker worker;
            std::string why;
            if (!worker.Start(args, steps, slot, &why)) {
                progress->Done(index, kExitFailed, {},
                               "no worker process could be started: " + why);
                continue;
            }
            LineReader reader(worker.fromWorker);
            // Ends when the worker has ended (its end of the pipe closes with it).
            std::thread relay([&progress, h = worker.errors] {
                LineReader errors(h);
                std::string line;
                while (errors.Next(&line))
                    progress->Say(line);
            });
            {
                std::lock_guard<std::mutex> lock(queueLock);
                busy.push_back(worker.toWorker);
                // A worker that was starting when the stop was passed on gets it now: it holds
                // a file already and would work on it to the end.
                if (StopRequested()) WriteAll(worker.toWorker, "S\n");
            }
            auto retire = [&] {
                std::lock_guard<std::mutex> lock(queueLock);
                busy.erase(std::find(busy.begin(), busy.end(), worker.toWorker));
                CloseHandle(worker.toWorker); // no more jobs: the worker ends
                worker.toWorker = nullptr;
            };
            // This worker works through files until the queue is empty or it dies.
            for (;;) {
                int status = kExitFailed;
                std::vector<std::string> lines;
                std::string error;
                if (!worker.Run(index, jobs[index], &status, &lines, &error, &reader)) {
                    DWORD code = 0;
                    retire();
                    WaitForSingleObject(worker.process, 5000);
                    relay.join();
                    // (A worker on a server of its own has no handle here: no status.)
                    const bool known = worker.process && GetExitCodeProcess(worker.process, &code);
                    progress->Done(index, kExitFailed, {}, WorkerLost(known, code));
                    break;
                }
                progress->Done(index, status, lines, error);
                if (!take(&index)) {
                    retire();
                    WaitForSingleObject(worker.process, INFINITE);
                    relay.join();
                    return;
                }
            }
        }
    };
    std::mutex doneLock;
    std::condition_variable allDone;
    size_t running = count;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            serve(i);
            std::lock_guard<std::mutex> lock(doneLock);
            --running;
            allDone.notify_all();
        });
    // The interrupt arrives on a thread of its own: watch for it while the workers work.
    bool told = false;
    std::unique_lock<std::mutex> wait(doneLock);
    while (!allDone.wait_for(wait, std::chrono::milliseconds(20), [&] { return running == 0; }))
        if (!told && StopRequested()) {
            told = true;
            WindDown(); // the workers stop their files and end, and then this process
            std::lock_guard<std::mutex> lock(queueLock);
            for (HANDLE h : busy)
                WriteAll(h, "S\n");
        }
    wait.unlock();
    for (std::thread& t : threads)
        t.join();
    return progress->Finish();
}

} // namespace

std::vector<std::string> ExpandInputs(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        if (!HasWildcard(name) || Exists(name)) {
            out.push_back(name);
            continue;
        }
        const std::string folder = name.substr(0, LastNameStart(name));
        std::vector<std::string> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(Widen(FullPath(name)).c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    found.push_back(folder + Narrow(data.cFileName));
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        if (found.empty()) found.push_back(name);
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

namespace {

// The whole of a file, or of standard input for "-".
bool ReadWhole(const std::string& name, std::string* out, std::string* error) {
    const bool standard = IsStandardStream(name);
    HANDLE h = standard ? GetStdHandle(STD_INPUT_HANDLE)
                        : CreateFileW(Widen(FullPath(name)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return Fail(error, "cannot read the list " + name + ": " + SystemErrorText(GetLastError()));
    char chunk[65536];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
            // A pipe whose writer has gone is the end of the list.
            ok = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        if (got == 0) break;
        out->append(chunk, got);
    }
    const DWORD code = GetLastError();
    if (!standard) CloseHandle(h);
    return ok || Fail(error, "cannot read the list " + name + ": " + SystemErrorText(code));
}

} // namespace

bool AddListedInputs(Options* o, std::string* error) {
    if (!o->filesFrom.empty()) {
        std::string text;
        if (!ReadWhole(o->filesFrom, &text, error)) return false;
        const char end = o->filesFromNul ? '\0' : '\n';
        size_t start = 0;
        while (start < text.size()) {
            size_t stop = text.find(end, start);
            if (stop == std::string::npos) stop = text.size();
            std::string name = text.substr(start, stop - start);
            if (!o->filesFromNul && !name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) o->inputs.push_back(std::move(name));
            start = stop + 1;
        }
    }
    if (o->shardCount > 0) {
        std::vector<std::string> part;
        for (size_t i = static_cast<size_t>(o->shardIndex - 1); i < o->inputs.size();
             i += static_cast<size_t>(o->shardCount))
            part.push_back(o->inputs[i]);
        o->inputs = std::move(part);
    }
    return true;
}

bool IsBatch(const Options& o) {
    return o.inputs.size() > 1 || !o.outputDir.empty() || o.inPlace;
}

int MakeJobs(const Options& o, std::vector<Job>* jobs, std::string* error) {
    if (!IsBatch(o)) {
        Job job;
        job.input = o.input();
        job.output = o.output;
        job.steps = o.steps;
        jobs->push_back(std::move(job));
        return kExitOk;
    }
    if (!o.outputDir.empty() && !IsFolder(o.outputDir)) {
        Fail(error, "the output folder " + o.outputDir + " does not exist");
        return kExitUsage;
    }
    // The output folder is read once, instead of a lookup of every output's name: a result
    // cannot take a folder's name, and one that no other name matches without case is saved
    // under its name as written.
    const std::multimap<std::string, std::string> names =
        o.outputDir.empty() ? std::multimap<std::string, std::string>() : NamesIn(o.outputDir);
    std::map<std::string, size_t> inputs, outputs; // the files' keys (SameFile's), and whose
    for (size_t i = 0; i < o.inputs.size(); ++i)
        inputs.emplace(FileKey(o.inputs[i]), i);
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        Job job;
        job.input = o.inputs[i];
        job.inPlace = o.inPlace;
        job.backupSuffix = o.backupSuffix;
        job.output = o.inPlace ? job.input : JoinPath(o.outputDir, BaseName(job.input));
        job.steps = o.steps;
        job.outputFree =
            !o.inPlace && !o.outputDir.empty() && FreeName(names, BaseName(job.output));
        const std::string key = FileKey(job.output);
        const auto [earlier, fresh] = outputs.emplace(key, i);
        if (!fresh) {
            const std::string& first = o.inputs[earlier->second];
            Fail(error, o.inPlace ? job.input + " is given twice"
                                  : "the results of " + first + " and " + job.input +
                                        " would both be written to " + job.output);
            return kExitUsage;
        }
        const auto input = inputs.find(key);
        if (!o.inPlace && input != inputs.end()) {
            Fail(error, "the result of " + job.input + " would overwrite the input " +
                            o.inputs[input->second] + "; choose another folder for -d");
            return kExitUsage;
        }
        jobs->push_back(std::move(job));
    }
    return kExitOk;
}

int ChooseOnce(std::vector<Job>* jobs, RunSettings* settings) {
    if (!settings->interactive || jobs->empty() || jobs->front().steps.empty() ||
        (jobs->size() == 1 && jobs->front().steps.size() == 1))
        return kExitOk;
    std::vector<Step> steps = jobs->front().steps;
    std::string why;
    const int status = ChooseSettings(jobs->front().input, &steps, *settings, &why);
    if (status == kExitUsage) return UsageError(why);
    if (status != kExitOk) {
        Error("%s", why.c_str());
        return status;
    }
    settings->interactive = false;
    for (Job& job : *jobs)
        job.steps = steps;
    return kExitOk;
}

int RunOne(const Job& job, const RunSettings& settings, bool batch, std::vector<std::string>* lines,
           std::string* error) {
    JobReport report;
    const int status = RunJob(job, settings, &report, error);
    PrintWarnings(report.warnings); // each names its file; a worker's come through the parent
    ReportStaleFiles(settings.quiet, report);
    if (status == kExitOk && !settings.quiet && !job.steps.empty())
        *lines = JobSummary(report, batch ? job.input + ": " : "", settings.timeFormat);
    return status;
}

std::vector<std::string> WorkerArguments(const std::vector<std::string>& args,
                                         const std::vector<std::string>& named) {
    std::vector<std::string> out = args;
    // The files stand after the options as a rule: each name is taken from the end.
    for (size_t i = 1; i < named.size(); ++i)
        for (size_t k = out.size(); k-- > 1;)
            if (out[k] == named[i]) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
    return out;
}

int BatchVerb(const Options& o, const std::vector<std::string>& args) {
    std::vector<Job> jobs;
    std::string why;
    if (MakeJobs(o, &jobs, &why) != kExitOk) return UsageError(why);
    RunSettings settings = o.run;
    if (int status = ChooseOnce(&jobs, &settings)) return status;
    settings.reuseDialogs = true;
    const std::vector<Step>& steps = jobs[0].steps;
    if (o.jobs > 1 && jobs.size() > 1) {
        // The folders of the outputs are swept here, once, before any worker saves there.
        uint64_t stale = 0;
        for (const Job& job : jobs) {
            stale += RemoveStaleFilesBeside(job.output);
            for (const Step& step : job.steps)
                if (!step.preview.empty()) stale += RemoveStaleFilesBeside(step.preview);
        }
        const std::string line = StaleFilesLine(stale);
        if (!settings.quiet && !line.empty()) Error("%s", line.c_str());
    }
    // The batch's own progress line stands in for the commands' progress bars.
    ZuSetProgressDisplay(0);
    BatchProgress progress(jobs, settings.quiet);
    if (o.jobs > 1 && jobs.size() > 1) return RunWithWorkers(jobs, o, args, steps, &progress);
    for (size_t i = 0; i < jobs.size() && !StopRequested(); ++i) {
        std::vector<std::string> lines;
        std::string error;
        const int status = RunOne(jobs[i], settings, true, &lines, &error);
        progress.Done(i, status, lines, error);
    }
    return progress.Finish();
}

int WorkerVerb(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    // A worker on a server of its own talks to its parent over three connections instead.
    if (args.size() >= 2 && args[0] == kConnectOption) {
        if (!ConnectToParent(args[1])) return kExitFailed;
        args.erase(args.begin(), args.begin() + 2);
    }
    Options o;
    std::string why;
    if (!ParseOptions(args, &o, &why)) {
        Error("worker: %s", why.c_str());
        return kExitUsage;
    }
    ZuSetProgressDisplay(0);
    RunSettings settings = o.run;
    settings.interactive = false;
    settings.reuseDialogs = true;
    settings.sweepBeside = false;
    std::vector<Step> steps = o.steps;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);

    // The parent's messages are read on a thread of their own, so a stop reaches a job at work.
    // The thread may outlive this function (it sits in a read until the process ends), so what
    // it shares lives on the heap for as long as the process.
    struct Inbox {
        std::mutex lock;
        std::condition_variable arrived;
        std::deque<std::vector<std::string>> messages;
        bool ended = false;
        size_t unanswered = 0; // jobs read from the parent and not yet answered
    };
    Inbox* inbox = new Inbox;
    std::mutex& lock = inbox->lock;
    std::condition_variable& arrived = inbox->arrived;
    std::deque<std::vector<std::string>>& messages = inbox->messages;
    bool& ended = inbox->ended;
    size_t& unanswered = inbox->unanswered;
    std::thread reader([inbox] {
        std::mutex& lock = inbox->lock;
        std::condition_variable& arrived = inbox->arrived;
        LineReader in(GetStdHandle(STD_INPUT_HANDLE));
        std::string line;
        bool more;
        while ((more = in.Next(&line))) {
            std::vector<std::string> f = SplitFields(line);
            if (f[0] == "S") {
                RequestStop();
                ZuCancelProgress();
                continue;
            }
            std::lock_guard<std::mutex> guard(lock);
            if (f[0] == "J" && (f.size() == 4 || f.size() == 5)) ++inbox->unanswered;
            inbox->messages.push_back(std::move(f));
            arrived.notify_one();
        }
        std::lock_guard<std::mutex> guard(lock);
        inbox->ended = true;
        if (inbox->unanswered > 0) { // the parent has gone while a file was in hand: stop it
            RequestStop();
            ZuCancelProgress();
        }
        arrived.notify_one();
    });
    reader.detach(); // it may sit in a read of the pipe until the process ends

    for (;;) {
        std::vector<std::string> f;
        {
            std::unique_lock<std::mutex> guard(lock);
            arrived.wait(guard, [&] { return ended || !messages.empty(); });
            if (messages.empty()) break;
            f = std::move(messages.front());
            messages.pop_front();
        }
        if (f[0] == "B" && f.size() == 3) {
            const size_t step = static_cast<size_t>(std::atoi(f[1].c_str()));
            if (step < steps.size()) Unhex(f[2], &steps[step].chosenBlock);
            continue;
        }
        if (f[0] != "J" || (f.size() != 4 && f.size() != 5)) continue;
        Job job;
        job.input = f[2];
        job.output = f[3];
        job.outputFree = f.size() == 5 && f[4] == "1";
        job.inPlace = o.inPlace;
        job.backupSuffix = o.backupSuffix;
        job.steps = steps;
        std::vector<std::string> lines;
        std::string error;
        const int status =
            StopRequested() ? kExitInterrupted : RunOne(job, settings, true, &lines, &error);
        if (status == kExitInterrupted) error = kStoppedText;
        std::string answer;
        for (const std::string& l : lines)
            answer += "L\t" + Escape(l) + "\n";
        answer += "R\t" + f[1] + "\t" + std::to_string(status) + "\t" + Escape(error) + "\n";
        {
            // Answered before the answer leaves: the parent may close its end as soon as it
            // has read it, and that end must then read as the end of the batch.
            std::lock_guard<std::mutex> guard(lock);
            --unanswered;
        }
        if (!WriteAll(out, answer) || StopRequested()) break;
    }
    return StopRequested() ? kExitInterrupted : kExitOk;
}

} // namespace zm
