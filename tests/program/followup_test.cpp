// followup_test.cpp: the sample programs a setup starts after installing or
// before removing: a further setup whose window outlives its process (seen
// from another process with FindWindowA, coming and going), the removal
// tool deleting what it is told, and the graphics runtime's setup; each
// records its runs in the machine's run log.
#include "test_machine.h"

#include <windows.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

using testing_support::MachineTest;

namespace {

constexpr DWORD kPatience = 20000; // ms: nothing here takes that long

class FollowUpTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        setenv("W95_DISPLAY", "none", 1);
    }
    void TearDown() override {
        unsetenv("W95_DISPLAY");
        MachineTest::TearDown();
    }

    // A program file of the machine that stands for a built sample.
    void Install(const std::string& windows_path, const std::string& host_program) {
        WriteHost(HostC(windows_path), "#w95-host-program " + host_program + "\n");
    }

    // A copy of a built sample's bytes, as a distribution carries it.
    void Copy(const std::string& windows_path, const std::string& host_program) {
        WriteHost(HostC(windows_path), ReadHost(host_program));
        chmod(HostC(windows_path).c_str(), 0755);
    }

    // Runs a command line to its end; the exit code (0xDEADBEEF when it did
    // not start or end).
    DWORD Run(const std::string& line, const char* cwd) {
        std::string text = line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                            nullptr, cwd, &startup, &info)) {
            ADD_FAILURE() << "cannot start " << line << ": " << GetLastError();
            return 0xDEADBEEF;
        }
        DWORD code = 0xDEADBEEF;
        if (WaitForSingleObject(info.hProcess, kPatience) == WAIT_OBJECT_0)
            GetExitCodeProcess(info.hProcess, &code);
        else
            kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }

    std::vector<std::string> RunLog() {
        std::vector<std::string> lines;
        std::istringstream in(
            testing_support::ReadWin("C:\\WINDOWS\\TEMP\\RUNLOG.TXT").value_or(""));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

// Waits until `done` holds, for at most kPatience; whether it did.
template <typename F> bool Eventually(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

TEST_F(FollowUpTest, SetupWindowOutlivesItsProcess) {
    Install("C:\\SETUP\\ISSETUP.EXE", ISSETUP);
    struct Case {
        const char* name;
        const char* options;
        const char* window_class;
    } cases[] = {
        {"default class", "/wait 1500 /q", "InstallShield_Win"},
        {"the older class", "/class InstallSHIELD /wait 1500", "InstallSHIELD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA("C:\\WINDOWS\\TEMP\\RUNLOG.TXT");
        // Started from another directory: it still finds itself for its
        // second process.
        ASSERT_EQ(Run(std::string("C:\\SETUP\\ISSETUP.EXE ") + c.options, "C:\\WINDOWS"), 0u);
        HWND window = FindWindowA(c.window_class, nullptr);
        EXPECT_NE(window, nullptr) << "the window is open when the first process has ended";
        const char* other =
            std::string(c.window_class) == "InstallSHIELD" ? "InstallShield_Win" : "InstallSHIELD";
        EXPECT_EQ(FindWindowA(other, nullptr), nullptr);
        EXPECT_TRUE(Eventually([&] { return FindWindowA(c.window_class, nullptr) == nullptr; }))
            << "the window closes by itself";
        EXPECT_FALSE(IsWindow(window));
        const std::string window_line = std::string("ISSETUP.EXE window ") + c.window_class;
        const std::vector<std::string> expected = {
            std::string("ISSETUP.EXE ") + c.options + " (in C:\\WINDOWS)",
            window_line + " opened",
            window_line + " closed",
        };
        EXPECT_TRUE(Eventually([&] { return RunLog().size() >= 3; }));
        EXPECT_EQ(RunLog(), expected);
    }
}

TEST_F(FollowUpTest, RemovalToolDeletesTheFilesItIsGiven) {
    Install("C:\\Korvex\\PURGXKV.EXE", PURGXKV);
    ASSERT_TRUE(testing_support::WriteWin("C:\\Korvex\\KV.INI", "x"));
    ASSERT_TRUE(testing_support::WriteWin("C:\\Korvex\\Long Name.DAT", "x"));
    ASSERT_TRUE(testing_support::WriteWin("C:\\WINDOWS\\KVPOP.INI", "x"));
    EXPECT_EQ(
        Run("C:\\Korvex\\PURGXKV.EXE /s KV.INI \"Long Name.DAT\" C:\\WINDOWS\\KVPOP.INI GONE.TXT",
            "C:\\Korvex"),
        1u)
        << "one file could not be deleted";
    for (const char* path :
         {"C:\\Korvex\\KV.INI", "C:\\Korvex\\Long Name.DAT", "C:\\WINDOWS\\KVPOP.INI"})
        EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_NE(GetFileAttributesA("C:\\Korvex\\PURGXKV.EXE"), INVALID_FILE_ATTRIBUTES);
    const std::vector<std::string> expected = {
        "PURGXKV.EXE /s KV.INI \"Long Name.DAT\" C:\\WINDOWS\\KVPOP.INI GONE.TXT (in C:\\Korvex)",
        "PURGXKV.EXE deleted KV.INI",
        "PURGXKV.EXE deleted Long Name.DAT",
        "PURGXKV.EXE deleted C:\\WINDOWS\\KVPOP.INI",
        "PURGXKV.EXE kept GONE.TXT",
    };
    EXPECT_EQ(RunLog(), expected);
}

// Programs run one after another add to one log, in the order they ran;
// a copy of a sample on a distribution runs like the sample.
TEST_F(FollowUpTest, RunLogKeepsTheOrderOfRuns) {
    Copy("C:\\DirectX\\DXSETUP.EXE", DXSETUP);
    Install("C:\\Korvex\\PURGXKV.EXE", PURGXKV);
    EXPECT_EQ(Run("C:\\Korvex\\PURGXKV.EXE", "C:\\Korvex"), 0u);
    EXPECT_EQ(Run("C:\\DirectX\\DXSETUP.EXE /silent", "C:\\DirectX"), 0u);
    EXPECT_EQ(Run("C:\\DirectX\\DXSETUP.EXE", "C:\\"), 0u);
    const std::vector<std::string> expected = {
        "PURGXKV.EXE (in C:\\Korvex)",
        "DXSETUP.EXE /silent (in C:\\DirectX)",
        "DXSETUP.EXE (in C:\\)",
    };
    EXPECT_EQ(RunLog(), expected);
}

} // namespace
