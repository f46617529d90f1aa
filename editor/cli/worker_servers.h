// Batch workers on Wine servers of their own. Every window and file call of a Wine program goes
// through the server of its prefix, and one server serves its clients one request at a time:
// eight workers on one server kept it about 80 % busy, so more workers could not help. When the
// launcher names prefixes for the workers (ZELMAR_WORKER_PREFIXES, Unix paths separated by ':',
// made once from the main prefix and kept; ZELMAR_WINE, the Unix path of the wine loader), worker
// i runs in prefix i modulo their count, on that prefix's server.
//
// Such a worker is a Unix process (`sh -c 'exec WINE zelmar.exe --batch-worker ...'` with its
// own WINEPREFIX): Wine starts a Unix program with the environment it is given but not with the
// parent's pipes as its standard handles. So the parent listens on 127.0.0.1 on a port of its
// own for each worker, and the worker connects back three times, in order: the parent's
// messages, its answers, its standard error. The three connections stand where the three pipes
// stand otherwise; the worker has no process handle the parent could wait on, and its end shows
// as the end of its connections.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zm {

// An argument quoted for a Windows command line (as CommandLineToArgvW splits it).
std::wstring QuoteArgument(const std::wstring& arg);

// The workers' prefixes and the wine loader from the environment; empty when not named (the
// workers then run on the parent's server).
struct WorkerServers {
    std::vector<std::string> prefixes;
    std::string wine;
};
const WorkerServers& TheWorkerServers();

// Starts `wine EXE --batch-worker --connect PORT ARGS...` in `prefix` and takes its three
// connections. False with the reason when it could not start or did not connect in time.
bool StartOnServer(const WorkerServers& servers, const std::string& prefix,
                   const std::wstring& argsLine, HANDLE* toWorker, HANDLE* fromWorker,
                   HANDLE* errors, std::string* error);

// The worker's side: connects to the parent's PORT and makes the three connections its standard
// input, output and error (the C runtime's too). False when it cannot.
bool ConnectToParent(const std::string& port);
constexpr const char* kConnectOption = "--connect";

} // namespace zm
