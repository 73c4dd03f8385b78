// programs.h: the programs running in a machine, and the machine's restart.
//
// A process that runs a program of the machine (w95main, before WinMain)
// registers itself: a file under <machine>/state/programs named by its
// process id, locked (flock) for as long as the process lives, so a
// crashed program never counts as running.
//
// ExitWindowsEx(EWX_REBOOT) records a restart request in the machine
// (<machine>/state/restart-pending).  The restart is carried out (the
// start-up processing of startup.h) by the last program of the machine to
// end, after it has let go of its files, or by `w95 run` once the program it
// ran has ended; never while a program of the machine still runs.  Exactly
// one process carries out a request.
#pragma once

#include "startup.h"

#include <optional>
#include <string>

namespace w95 {

// Registers this process as a running program of the current machine (once;
// later calls do nothing).
void register_running_program();
// Ends the registration (the process is about to end).
void unregister_running_program();
// Whether a program of the machine other than this process runs.
bool other_programs_running();

// Records a restart request; false when the machine's state cannot hold it.
bool request_restart();
bool restart_pending();
// Carries out a pending restart when no other program of the machine runs;
// the report of the start-up processing, or nullopt when there was nothing
// to do (no request, a program still running, another process doing it).
std::optional<StartupReport> carry_out_pending_restart();

} // namespace w95
