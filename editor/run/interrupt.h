// Interrupts of a run: Ctrl+C or Ctrl+Break on the console (under Wine, SIGINT; ./zfx turns
// SIGTERM and SIGHUP into it as well) stops the run wherever it is. A command at work sees it as
// the Cancel of its progress display and returns; loading and saving see it at their next piece.
// The run then removes everything it made (its temporary files, the kernel's documents) and ends
// with "cancelled; nothing written" and exit status 130. Should the work not come to a stop
// within the second, the interrupt ends the process itself after the same clean-up.
#pragma once

namespace zm {

constexpr int kExitInterrupted = 130;

// Installs the console handler; once per process, before any run.
void InstallInterruptHandler();

} // namespace zm
