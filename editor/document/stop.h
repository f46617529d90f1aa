// A request to stop the run in progress (an interrupt: Ctrl+C, or a signal that ./zfx turned
// into one), and the short stretch during which it must wait: putting a finished output in
// place. The interrupt arrives on a thread of its own; the work asks at each piece it loads or
// saves and between commands, and gives up with nothing written.
#pragma once

#include <string>

namespace zm {

// The line a stopped run ends with.
constexpr const char* kStoppedText = "cancelled; nothing written";

void RequestStop();
bool StopRequested();

// Brackets the replacing of outputs by their finished temporary files. BeginCommit answers
// false when a stop was asked for already (then nothing may be replaced); once it answered true
// a stop waits for EndCommit, so an output is never left half replaced. After EndCommit(true)
// the outputs are in place and a late stop lets the run end as it would have.
bool BeginCommit();
void EndCommit(bool committed);
bool Committing();
bool Committed();
// A new run begins (a batch runs several in one process): nothing of it is in place yet.
void ForgetCommit();

// The stopped run is ending by itself, which may take longer than the interrupt's grace (a
// batch waiting for its workers to stop their files): the interrupt then does not end the
// process, for up to half a minute.
void WindDown();
bool WindingDown();

// A hold of the fault plan for the interrupt tests: when the plan names `name` with a value n,
// the n-th call with that name says "zelmar: holding at NAME" on standard error and waits until
// a stop is asked for (at most a minute), so a test can interrupt a run at a known point.
// With `deaf`, the hold does not listen for the stop (work that cannot notice it in time), so
// the interrupt has to end the process itself.
void HoldPoint(const char* name, bool deaf = false);

} // namespace zm
