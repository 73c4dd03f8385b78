// clock.cpp: machine time (clock.h).  Owns no state: the speed is the
// machine's setting, read with machine.ini.
#include "clock.h"

#include "machine.h"

#include <cstdint>
#include <ctime>
#include <thread>

namespace w95 {

int clock_speed() {
    const Machine* machine = Machine::loaded();
    return machine ? machine->clock_speed() : 1;
}

DWORD machine_tick_count() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t host_ns =
        static_cast<uint64_t>(ts.tv_sec) * 1000000000 + static_cast<uint64_t>(ts.tv_nsec);
    // Host nanoseconds times the speed, divided down to milliseconds: at speed 4, after 2 s of
    // host time, 2,000,000,000 * 4 / 1,000,000 gives 8000; the cast to DWORD keeps the low 32
    // bits, which makes the wrap.
    return static_cast<DWORD>(host_ns * static_cast<uint64_t>(clock_speed()) / 1000000);
}

std::chrono::nanoseconds host_duration(std::chrono::milliseconds machine_ms) {
    // Integer division by the speed truncates: 200 ms at speed 4 gives 50,000,000 ns of host time.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(machine_ms) / clock_speed();
}

std::chrono::steady_clock::time_point machine_deadline(std::chrono::milliseconds machine_ms) {
    // Built on steady_clock, so waits compare it with steady_clock::now() in host time.
    return std::chrono::steady_clock::now() + host_duration(machine_ms);
}

void machine_sleep(std::chrono::milliseconds machine_ms) {
    std::this_thread::sleep_for(host_duration(machine_ms));
}

} // namespace w95
