// Which Wine graphics driver the editor's windows get, chosen per run.
//
// The project's Wine prefix lists the drivers "x11,null": the first one that loads serves a
// desktop. Wine loads the driver once per desktop, in the desktop's own process, started from
// the environment of the first program that needs the desktop; every program on that desktop
// uses the same driver for as long as the desktop lives, which is as long as the Wine server
// runs. A process takes its driver with its first window class, which the interface library
// registers as soon as it is loaded, before main() runs. So a run that shows windows and a
// headless run must never share a desktop, and the choice is made when the process starts:
// - a run that shows windows (`zelmar edit`, `run --interactive`) runs on the desktop
//   "Zelmar display DISPLAY", whose driver is x11 on that display: a process that started on
//   another desktop starts itself again there and passes on its exit status;
// - every other run stays where it started: the default desktop, which stays headless because
//   zfx starts no Wine program with DISPLAY (it hands the display over as ZELMAR_DISPLAY), and
//   runs that show windows never use it. Only when that desktop cannot make windows (a program
//   started with a display gave it the x11 driver, and this run has no display) does the run
//   start itself again on "Zelmar headless", without DISPLAY, where only the null driver loads.
// A Wine server kept alive between runs therefore serves both kinds in any order.
#pragma once

#include <string>

namespace zm {

// The display the run may show windows on: DISPLAY, else ZELMAR_DISPLAY ("" when none).
std::string DisplayName();

// Puts the run on its desktop; call it first thing, before any window is made. True: go on in
// this process. False: the run is over with `*exitStatus`: a copy of this process ran it on the
// right desktop, or (with the reason in `error` and status 1) windows were asked for and cannot
// be shown (no display, or Wine could not open it).
bool EnterDesktop(bool showsWindows, int* exitStatus, std::string* error);

// True when the calling process draws on a real display (Wine's x11 driver is loaded).
bool OnRealDisplay();

} // namespace zm
