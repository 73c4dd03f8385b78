// clock.h: machine time.
//
// A machine's clock may run faster than the host's: with [Clock] Speed=N in
// machine.ini, N milliseconds of machine time pass in each host millisecond.
// Everything a program of the machine measures or waits in goes through
// here: GetTickCount, Sleep, timers, waits with a timeout (processes,
// automation waits).  A program's own logic is unchanged (its 200 ms are 200
// ms of machine time); only the host time they take shrinks.  Every process
// of a machine counts the same machine time: GetTickCount is the host's
// monotonic clock times the speed, so ticks taken in two programs compare.
#pragma once

#include <windows.h>

#include <chrono>

namespace w95 {

// The clock speed of this process's machine (1 when no machine is loaded).
int clock_speed();

// Milliseconds of machine time since the host started, wrapping at 2^32 as
// GetTickCount does.
DWORD machine_tick_count();

// The host time that `machine_ms` milliseconds of machine time take.
std::chrono::nanoseconds host_duration(std::chrono::milliseconds machine_ms);

// Host time point `machine_ms` milliseconds of machine time from now.
std::chrono::steady_clock::time_point machine_deadline(std::chrono::milliseconds machine_ms);

// Sleeps for `machine_ms` milliseconds of machine time.
void machine_sleep(std::chrono::milliseconds machine_ms);

} // namespace w95
