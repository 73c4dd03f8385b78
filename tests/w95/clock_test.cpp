// clock_test.cpp: a machine whose clock runs faster than the host's.  Every
// way a program waits (Sleep, a timer, a wait for a process with a timeout,
// an automation script's wait) takes its machine milliseconds in a fraction
// of the host's time, GetTickCount counts machine time, and a program the
// machine starts runs on the same clock.
#include "test_machine.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include <signal.h>

using testing_support::MachineTest;

namespace {

using HostClock = std::chrono::steady_clock;

constexpr int kSpeed = 20;

class FastClockTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& options) override { options.clock_speed = kSpeed; }
    void SetUp() override {
        MachineTest::SetUp();
        setenv("W95_DISPLAY", "none", 1);
    }
    void TearDown() override {
        unsetenv("W95_DISPLAY");
        MachineTest::TearDown();
    }

    // What a wait took, in machine milliseconds (GetTickCount) and in host
    // milliseconds.
    struct Took {
        DWORD ticks;
        double host_ms;
    };
    static Took Measure(const std::function<void()>& wait) {
        const auto host_start = HostClock::now();
        const DWORD tick_start = GetTickCount();
        wait();
        const DWORD ticks = GetTickCount() - tick_start;
        const std::chrono::duration<double, std::milli> host = HostClock::now() - host_start;
        return {ticks, host.count()};
    }

    PROCESS_INFORMATION Start(const std::string& line) {
        WriteHost(HostC("C:\\HELPER.EXE"),
                  std::string("#w95-host-program ") + PROCESS_HELPER + "\n");
        std::string text = "C:\\HELPER.EXE " + line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &info))
            << GetLastError();
        return info;
    }
    static void End(const PROCESS_INFORMATION& info) {
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
            kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
};

// Each wait of 1000 machine milliseconds: at least that much machine time
// passes, and the host sees about a twentieth of it (at speed 1 it would see
// the whole second).  GetTickCount runs kSpeed times as fast as the host's
// clock over the same stretch.
TEST_F(FastClockTest, EveryWaitTakesMachineTime) {
    const PROCESS_INFORMATION sleeper = Start("sleep 600000");
    HWND window =
        CreateWindowExA(0, "STATIC", "timers", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* what;
        std::function<void()> wait;
    } cases[] = {
        {"Sleep", [] { Sleep(1000); }},
        {"a process that does not end",
         [&] { EXPECT_EQ(WaitForSingleObject(sleeper.hProcess, 1000), DWORD{WAIT_TIMEOUT}); }},
        {"a window's timer",
         [&] {
             ASSERT_EQ(SetTimer(window, 3, 1000, nullptr), UINT_PTR{3});
             MSG m;
             ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
             EXPECT_EQ(m.message, UINT{WM_TIMER});
             KillTimer(window, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Took took = Measure(c.wait);
        EXPECT_GE(took.ticks, 999u);
        EXPECT_LT(took.host_ms, 700.0) << "the wait took host time, not machine time";
        ASSERT_GT(took.host_ms, 20.0);
        const double rate = took.ticks / took.host_ms;
        EXPECT_GT(rate, kSpeed * 0.9) << took.ticks << " ticks in " << took.host_ms << " ms";
        EXPECT_LT(rate, kSpeed * 1.1) << took.ticks << " ticks in " << took.host_ms << " ms";
    }
    DestroyWindow(window);
    End(sleeper);
}

// A program started in the machine sleeps on the machine's clock too: its
// 4000 ms take a fraction of that on the host, start-up included.
TEST_F(FastClockTest, ProgramsOfTheMachineShareItsClock) {
    const PROCESS_INFORMATION child = Start("sleep 4000");
    const Took took = Measure(
        [&] { EXPECT_EQ(WaitForSingleObject(child.hProcess, 600000), DWORD{WAIT_OBJECT_0}); });
    EXPECT_GE(took.ticks, 4000u);
    EXPECT_LT(took.host_ms, 3000.0) << "the program slept in host time";
    End(child);
}

} // namespace
