// The stop request (see stop.h). Plain interlocked words: the interrupt's thread writes them,
// the work reads them.
#include "document/stop.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "zelkrn32_ext.h"

namespace zm {
namespace {

volatile LONG g_stop = 0;
volatile LONG g_committing = 0;
volatile LONG g_committed = 0;
volatile LONG g_windingDown = 0;

} // namespace

void RequestStop() {
    InterlockedExchange(&g_stop, 1);
}

bool StopRequested() {
    // Swapping 0 for 0 changes nothing, so this is an atomic read with a full barrier.
    return InterlockedCompareExchange(&g_stop, 0, 0) != 0;
}

bool BeginCommit() {
    // Raised before the stop is read: either this call sees the stop, or a thread that requests
    // one and then asks Committing() sees 1. The reverse order could miss both.
    InterlockedExchange(&g_committing, 1);
    if (!StopRequested()) return true;
    InterlockedExchange(&g_committing, 0);
    return false;
}

void EndCommit(bool committed) {
    // Set first, so whoever sees g_committing back at 0 already finds this at 1.
    if (committed) InterlockedExchange(&g_committed, 1);
    InterlockedExchange(&g_committing, 0);
}

bool Committing() {
    return InterlockedCompareExchange(&g_committing, 0, 0) != 0;
}

void HoldPoint(const char* name, bool deaf) {
    static std::map<std::string, int32_t> calls;
    int32_t at = 0;
    // Counts only calls for which ZkFault answers true: with `at` 3, the third holds and later
    // ones pass.
    if (!ZkFault(name, &at) || ++calls[name] != at) return;
    std::fprintf(stderr, "zelmar: holding at %s\n", name);
    std::fflush(stderr);
    for (int waited = 0; waited < 60000 && (deaf || !StopRequested()); waited += 10)
        Sleep(10);
}

bool Committed() {
    return InterlockedCompareExchange(&g_committed, 0, 0) != 0;
}

void ForgetCommit() {
    // g_stop stays set, so a stop carries over into the next run.
    InterlockedExchange(&g_committed, 0);
}

void WindDown() {
    InterlockedExchange(&g_windingDown, 1);
}

bool WindingDown() {
    return InterlockedCompareExchange(&g_windingDown, 0, 0) != 0;
}

} // namespace zm
