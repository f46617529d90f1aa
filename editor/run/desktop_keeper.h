// The desktop keeper: one zelmar.exe that holds the default desktop between runs.
//
// Wine closes a desktop a second after the last program on it ends, and the next program that
// needs it starts the desktop's process anew, as its own child, and waits for it (about a tenth
// of a second). That child gets the starting program's Unix standard error, whatever it is, and
// lives as long as the desktop: after a run whose output went into a pipe, the pipe's reader
// waited until the desktop closed again. So zfx starts a keeper with the server it keeps warm,
// with its standard handles on /dev/null and its current folder /: the desktop and its process
// are the keeper's, and a run only joins them.
//
// `zelmar --keep-desktop SECONDS` is the launcher: it starts the keeper proper as a program of
// its own (detached, no console, the same standard handles) and returns once the keeper holds
// the desktop, so no run can start the desktop's process in between. The keeper ends once no
// Wine program of the server but Wine's own services, the desktop's process and itself has run
// for SECONDS seconds (it looks at the process list every second, and each run of the editor
// tells it as it ends, so a short run between two looks counts too); then the desktop closes.
// There is one keeper per server: one started while another runs leaves at once. A server
// without a keeper works as before, only its runs are slower.
#pragma once

#include <string>
#include <vector>

namespace zm {

constexpr const char* kKeepDesktopVerb = "--keep-desktop";

// The hidden verb; `args` follow the verb: SECONDS (the launcher), or SECONDS and the handle of
// the event to set once the desktop is held (the keeper itself).
int KeepDesktopVerb(const std::vector<std::string>& args);

// Said by every run as it ends: the keeper's wait starts again from now.
void TellDesktopKeeper();

// Whether a process of this image name (as a process list gives it) is part of Wine itself
// rather than a program someone ran: the base services, the desktop's process, a console host.
bool IsWineServiceImage(const std::wstring& image);

} // namespace zm
