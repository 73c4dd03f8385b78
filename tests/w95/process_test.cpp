// process_test.cpp: programs of the machine as real processes: program
// files and their search, command lines and current directories, exit codes
// with all their bits (also through `w95 run`), the program directory of
// LoadLibraryA, the single-instance word shared by one program's processes,
// a restart asked for by one program and carried out when the last one
// ends, and windows found and sent to across processes (the resident popup
// sample closed the way the setup program closes it).
#include "test_machine.h"

#include "w95/base/ini_document.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::MachineTest;

namespace {

constexpr DWORD kPatience = 20000; // ms: nothing here takes that long

class ProcessTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        setenv("W95_DISPLAY", "none", 1); // the programs started run headless
    }
    void TearDown() override {
        for (const PROCESS_INFORMATION& p : started_) {
            if (WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT)
                kill(static_cast<pid_t>(p.dwProcessId), SIGKILL);
            CloseHandle(p.hThread);
            CloseHandle(p.hProcess);
        }
        unsetenv("W95_DISPLAY");
        MachineTest::TearDown();
    }

    // A program file of the machine that stands for a host program.
    void Link(const std::string& windows_path, const std::string& host_program) {
        WriteHost(HostC(windows_path), "#w95-host-program " + host_program + "\n");
    }
    // A copy of a host executable as a program file of the machine.
    void Copy(const std::string& windows_path, const std::string& host_program) {
        WriteHost(HostC(windows_path), ReadHost(host_program));
        chmod(HostC(windows_path).c_str(), 0755);
    }

    // Starts a process; its handles are closed (and the process killed if
    // still running) at the end of the test.
    PROCESS_INFORMATION Start(const std::string& line, const char* cwd = nullptr,
                              const char* application = nullptr) {
        std::string text = line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(application, text.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd,
                            &startup, &info)) {
            ADD_FAILURE() << "CreateProcessA failed for " << line << ": " << GetLastError();
            return info;
        }
        started_.push_back(info);
        return info;
    }

    // Runs a process to its end; its exit code.
    DWORD Run(const std::string& line, const char* cwd = nullptr,
              const char* application = nullptr) {
        PROCESS_INFORMATION info = Start(line, cwd, application);
        if (!info.hProcess)
            return 0xDEADBEEF;
        EXPECT_EQ(WaitForSingleObject(info.hProcess, kPatience), WAIT_OBJECT_0) << line;
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        return code;
    }

    // Waits until a condition holds (at most kPatience ms).
    static bool Eventually(const std::function<bool()>& condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(ProcessTest, ExitCodesKeepAllTheirBits) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    for (const long code : {0L, 3L, 255L, 256L, -1014L, 0x7FFFFFFFL, -1L}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Run("C:\\TOOLS\\HELPER.EXE exit " + std::to_string(code)),
                  static_cast<DWORD>(code));
    }
}

TEST_F(ProcessTest, WaitingForAProcessTimesOutUntilItEnds) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    PROCESS_INFORMATION info = Start("C:\\TOOLS\\HELPER.EXE sleep 400");
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_NE(info.dwProcessId, 0u);
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(info.hThread, kPatience), WAIT_OBJECT_0) << "its thread";
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0) << "stays signalled";
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0u);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x4444), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessTest, ProgramFilesAreFoundAsCreateProcessLooksForThem) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    Copy("C:\\TOOLS\\COPY.EXE", PROCESS_HELPER);
    Link("C:\\Program Files\\Korvex\\Helper.exe", PROCESS_HELPER);
    Link("C:\\WINDOWS\\SYSTEM\\SYSHELP.EXE", PROCESS_HELPER);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TOOLS"));
    struct Case {
        const char* application;
        const char* line;
        DWORD code;
    } cases[] = {
        {nullptr, "C:\\TOOLS\\HELPER.EXE exit 7", 7},
        {nullptr, "C:\\TOOLS\\COPY.EXE exit 8", 8}, // the host executable itself
        {nullptr, "helper exit 9", 9},              // current directory, .EXE added
        {nullptr, "SYSHELP.EXE exit 10", 10},       // the system directory
        // Blanks, unquoted: the program is found at the second try, but its
        // arguments start after the first blank ("Files\..."), as on Windows.
        {nullptr, "C:\\Program Files\\Korvex\\Helper.exe exit 11", 100},
        {nullptr, "\"C:\\Program Files\\Korvex\\Helper.exe\" exit 12", 12},
        {nullptr, "C:\\PROGRA~1\\KORVEX\\HELPER exit 13", 13}, // short names
        {"C:\\TOOLS\\HELPER.EXE", "whatever exit 14", 14},     // the name comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line, nullptr, c.application), c.code);
    }
}

TEST_F(ProcessTest, ProgramsThatCannotBeStartedSayWhy) {
    WriteHost(HostC("C:\\TOOLS\\WINPROG.EXE"),
              std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(200, '\0'));
    Link("C:\\TOOLS\\LOST.EXE",
         std::filesystem::path(PROCESS_HELPER).parent_path().string() + "/no_such_program");
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    struct Case {
        const char* line;
        const char* cwd;
        DWORD error;
    } cases[] = {
        {"C:\\TOOLS\\WINPROG.EXE", nullptr, ERROR_BAD_EXE_FORMAT},
        {"C:\\TOOLS\\NONE.EXE", nullptr, ERROR_FILE_NOT_FOUND},
        {"C:\\NODIR\\X.EXE", nullptr, ERROR_PATH_NOT_FOUND},
        {"C:\\TOOLS\\LOST.EXE", nullptr, ERROR_FILE_NOT_FOUND},
        {"C:\\TOOLS\\HELPER.EXE exit 1", "C:\\NOWHERE", ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    c.cwd, &startup, &info));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// A distribution must not run host commands: a program file runs only a
// host program that the machine's owner allows, whatever the file says.
class AllowedProgramsTest : public ProcessTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.host_programs = {std::filesystem::path(PROCESS_HELPER).parent_path().string()};
        options.drives['D'] = Scratch("disk");
    }
    // Whether starting the program fails with ERROR_BAD_EXE_FORMAT.
    static bool Refused(const std::string& line) {
        std::string text = line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        SetLastError(0);
        if (CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &info)) {
            WaitForSingleObject(info.hProcess, kPatience);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
            return false;
        }
        return GetLastError() == ERROR_BAD_EXE_FORMAT;
    }
};

TEST_F(AllowedProgramsTest, OnlyProgramsTheOwnerAllowsRun) {
    const std::string disk = Scratch("disk");
    const std::string marker = Scratch("out") + "/ran";
    const std::string helper_dir = std::filesystem::path(PROCESS_HELPER).parent_path().string();
    // A script the distribution brings, and host programs it names.
    WriteHost(disk + "/evil.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
    chmod((disk + "/evil.sh").c_str(), 0755);
    WriteHost(disk + "/SCRIPT.EXE", "#w95-host-program evil.sh\n");
    WriteHost(disk + "/SHELL.EXE", "#w95-host-program /bin/sh\n");
    WriteHost(disk + "/AROUND.EXE", "#w95-host-program " + helper_dir + "/../../../../bin/sh\n");
    WriteHost(disk + "/TRUE.EXE", ReadHost("/bin/true"));
    chmod((disk + "/TRUE.EXE").c_str(), 0755);
    // A link in an allowed folder that leads elsewhere allows nothing.
    const std::string sneaky = helper_dir + "/w95-test-link-" + std::to_string(getpid());
    ASSERT_EQ(symlink((disk + "/evil.sh").c_str(), sneaky.c_str()), 0);
    WriteHost(disk + "/LINKED.EXE", "#w95-host-program " + sneaky + "\n");
    // This test program lies in the allowed folder, but was not built to run
    // inside a machine (it has no program entry of the layer).
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    WriteHost(disk + "/UNMARKED.EXE", "#w95-host-program " + self + "\n");
    WriteHost(disk + "/UNMARKCP.EXE", ReadHost(self));
    chmod((disk + "/UNMARKCP.EXE").c_str(), 0755);
    struct Case {
        const char* what;
        std::string line;
    } refused[] = {
        {"a script on the drive", "D:\\SCRIPT.EXE"},
        {"a host shell", "D:\\SHELL.EXE -c 'touch " + marker + "'"},
        {"a path out of an allowed folder", "D:\\AROUND.EXE -c 'touch " + marker + "'"},
        {"a copy of another host program", "D:\\TRUE.EXE"},
        {"a link in an allowed folder", "D:\\LINKED.EXE"},
        {"an unmarked program of an allowed folder", "D:\\UNMARKED.EXE --gtest_list_tests"},
        {"a copy of an unmarked program of an allowed folder",
         "D:\\UNMARKCP.EXE --gtest_list_tests"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Refused(c.line));
    }
    unlink(sneaky.c_str());
    EXPECT_FALSE(HostExists(marker)) << "nothing ran";

    // The allowed program, named or copied, runs.
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    Copy("C:\\TOOLS\\COPY.EXE", PROCESS_HELPER);
    EXPECT_EQ(Run("C:\\TOOLS\\HELPER.EXE exit 21"), 21u);
    EXPECT_EQ(Run("C:\\TOOLS\\COPY.EXE exit 22"), 22u);
    // A copy whose bytes differ is another program.
    WriteHost(HostC("C:\\TOOLS\\COPY.EXE"), ReadHost(PROCESS_HELPER) + "x");
    EXPECT_TRUE(Refused("C:\\TOOLS\\COPY.EXE exit 23"));

    // A machine that allows nothing runs nothing.
    std::string ini = ReadHost(machine_ + "/machine.ini");
    const size_t allow = ini.find("\nAllow=") + 1;
    ini.erase(allow, ini.find('\n', allow) - allow + 1);
    ASSERT_EQ(ini.find("\nAllow="), std::string::npos) << ini;
    WriteHost(machine_ + "/machine.ini", ini);
    std::string error;
    ASSERT_TRUE(w95::Machine::use(machine_, &error)) << error;
    EXPECT_TRUE(Refused("C:\\TOOLS\\HELPER.EXE exit 24"));
}

TEST_F(ProcessTest, CommandLineAndCurrentDirectoryReachWinMain) {
    Link("C:\\My Tools\\HELPER.EXE", PROCESS_HELPER);
    struct Case {
        std::string line;
        const char* cwd;
        std::string arguments; // what WinMain gets
        std::string directory;
    } cases[] = {
        {"\"C:\\My Tools\\HELPER.EXE\"   echo C:\\OUT.TXT \"a b\"  c", "C:\\WINDOWS",
         "echo C:\\OUT.TXT \"a b\"  c", "C:\\WINDOWS"},
        {"\"C:\\My Tools\\HELPER.EXE\" echo C:\\OUT.TXT", nullptr, "echo C:\\OUT.TXT", "C:\\"},
        {"\"C:\\My Tools\\HELPER.EXE\" echo C:\\OUT.TXT", "c:\\progra~1", "echo C:\\OUT.TXT",
         "C:\\Program Files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Run(c.line, c.cwd), 0u);
        EXPECT_EQ(ReadHost(HostC("C:\\OUT.TXT")), c.arguments + "\n" + c.directory + "\n");
    }
}

TEST_F(ProcessTest, LibrariesAreLookedForInTheProgramsDirectoryFirst) {
    WriteHost(HostC("C:\\APP\\PAGES.LOC"), ReadHost(PSTEST_MODULE));
    Link("C:\\APP\\HELPER.EXE", PROCESS_HELPER);
    Link("C:\\OTHER\\HELPER.EXE", PROCESS_HELPER);
    EXPECT_EQ(Run("C:\\APP\\HELPER.EXE library PAGES.LOC"), 0u);
    EXPECT_EQ(Run("C:\\OTHER\\HELPER.EXE library PAGES.LOC"), 1u);
    EXPECT_EQ(Run("C:\\OTHER\\HELPER.EXE library PAGES.LOC", "C:\\APP"), 0u)
        << "then the current directory";
}

TEST_F(ProcessTest, TheSharedWordIsSeenByEveryProcessOfOneProgramFile) {
    Link("C:\\SETUP\\HELPER.EXE", PROCESS_HELPER);
    Link("C:\\OTHER\\HELPER.EXE", PROCESS_HELPER);
    const std::string words = machine_ + "/state/shared-words";
    const auto word_set = [&words] {
        if (!std::filesystem::exists(words))
            return false;
        for (const auto& entry : std::filesystem::directory_iterator(words)) {
            if (entry.path().extension() != ".word")
                continue;
            std::string bytes = ReadHost(entry.path().string());
            if (bytes.size() == 4 && bytes[0] == 1)
                return true;
        }
        return false;
    };
    PROCESS_INFORMATION first = Start("C:\\SETUP\\HELPER.EXE word C:\\GO.TXT");
    ASSERT_TRUE(Eventually(word_set)) << "the first instance set the word";
    PROCESS_INFORMATION second = Start("C:\\SETUP\\HELPER.EXE word C:\\GO.TXT C:\\SECOND.RDY");
    PROCESS_INFORMATION other = Start("C:\\OTHER\\HELPER.EXE word C:\\GO.TXT C:\\OTHER.RDY");
    // The first instance ends only once the others have read their words: a
    // slow start must not find the first one gone (the word is then reset).
    ASSERT_TRUE(Eventually([this] {
        return std::filesystem::exists(HostC("C:\\SECOND.RDY")) &&
               std::filesystem::exists(HostC("C:\\OTHER.RDY"));
    })) << "the second and the other instance read their words";
    WriteHost(HostC("C:\\GO.TXT"), "go");
    DWORD code = 99;
    for (auto [process, seen] : {std::pair{first, 0u}, {second, 1u}, {other, 0u}}) {
        ASSERT_EQ(WaitForSingleObject(process.hProcess, kPatience), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(code, seen);
    }
    EXPECT_EQ(Run("C:\\SETUP\\HELPER.EXE word C:\\GO.TXT"), 0u)
        << "0 again once every process of the program has ended";
}

TEST_F(ProcessTest, ARestartIsCarriedOutWhenTheLastProgramEnds) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    WriteHost(HostC("C:\\OLD.TXT"), "old");
    WriteHost(HostC("C:\\NEW.TMP"), "new");
    WriteHost(HostC("C:\\NEW.TXT"), "in use");
    ASSERT_TRUE(WritePrivateProfileSectionA("Rename", "NUL=C:\\OLD.TXT\0C:\\NEW.TXT=C:\\NEW.TMP\0",
                                            "wininit.ini"));

    PROCESS_INFORMATION waiting = Start("C:\\TOOLS\\HELPER.EXE wait C:\\GO.TXT");
    const std::string programs = machine_ + "/state/programs";
    ASSERT_TRUE(Eventually([&programs] {
        return std::filesystem::exists(programs) && !std::filesystem::is_empty(programs);
    })) << "the waiting program runs";
    EXPECT_EQ(Run("C:\\TOOLS\\HELPER.EXE reboot"), 0u);
    EXPECT_TRUE(HostExists(machine_ + "/state/restart-pending")) << "recorded";
    EXPECT_TRUE(HostExists(HostC("C:\\OLD.TXT"))) << "not while a program runs";

    WriteHost(HostC("C:\\GO.TXT"), "go");
    ASSERT_EQ(WaitForSingleObject(waiting.hProcess, kPatience), WAIT_OBJECT_0);
    EXPECT_FALSE(HostExists(HostC("C:\\OLD.TXT")));
    EXPECT_FALSE(HostExists(HostC("C:\\NEW.TMP")));
    EXPECT_EQ(ReadHost(HostC("C:\\NEW.TXT")), "new");
    char section[64] = "x";
    EXPECT_EQ(GetPrivateProfileSectionA("Rename", section, sizeof section, "wininit.ini"), 0u);
    EXPECT_FALSE(HostExists(machine_ + "/state/restart-pending")) << "carried out once";
}

TEST_F(ProcessTest, ThePopupIsFoundAskedAndClosedFromAnotherProcess) {
    Link("C:\\KORVEX\\KXPOPUP.EXE", KXPOPUP);
    PROCESS_INFORMATION popup = Start("C:\\KORVEX\\KXPOPUP.EXE");
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&window] { return (window = FindWindowA("KXPopupWin", nullptr)); }));
    EXPECT_EQ(FindWindowA("kxpopupwin", ""), window) << "class and title without regard to case";
    EXPECT_EQ(FindWindowA("KXPopupWin", "Not its title"), nullptr);
    EXPECT_TRUE(IsWindow(window));

    // As the setup program closes it: ask for the dialog, press Close there.
    HWND dialog = reinterpret_cast<HWND>(SendMessageA(window, 1497, 0, 0));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Korvex Display Popup"), dialog);
    EXPECT_TRUE(IsWindow(dialog));
    HWND close = GetDlgItem(dialog, IDCANCEL);
    EXPECT_NE(close, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
    EXPECT_TRUE(InvalidateRect(dialog, nullptr, TRUE));
    // A window of this process is told apart from the popup's.
    HWND own = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    EXPECT_NE(own, window);
    EXPECT_NE(own, dialog);
    DestroyWindow(own);

    SendMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(close));
    ASSERT_EQ(WaitForSingleObject(popup.hProcess, kPatience), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(popup.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(FindWindowA("KXPopupWin", nullptr), nullptr);
    EXPECT_EQ(SendMessageA(window, 1497, 0, 0), 0) << "no one answers";
}

// ---- w95 run ----

class RunToolTest : public ProcessTest {
  protected:
    // Runs `w95 run ARGS` in the machine; its exit status, stderr in `err`.
    int Tool(const std::string& arguments, std::string& err) {
        const std::string err_file = Scratch("err") + "/stderr.txt";
        const std::string command = "W95_MACHINE='" + machine_ + "' '" + W95_TOOL + "' run " +
                                    arguments + " 2>'" + err_file + "'";
        const int status = std::system(command.c_str());
        err = ReadHost(err_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(RunToolTest, ExitCodesAreShownWholeAndGiveTheStatusThatFits) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    struct Case {
        const char* code;
        int status;
        const char* shown; // on stderr, "" for nothing
    } cases[] = {
        {"0", 0, ""},
        {"3", 3, "exit code 3 (0x00000003)"},
        {"256", 255, "exit code 256 (0x00000100)"},
        {"-1014", 0x0A, "exit code -1014 (0xFFFFFC0A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string err;
        EXPECT_EQ(Tool("'C:\\TOOLS\\HELPER.EXE' exit " + std::string(c.code), err), c.status);
        if (*c.shown)
            EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
    std::string err;
    EXPECT_EQ(Tool("'C:\\TOOLS\\NONE.EXE'", err), 127);
    EXPECT_NE(err.find("cannot start"), std::string::npos) << err;
}

TEST_F(RunToolTest, ArgumentsArePassedAsOneCommandLineAndHostProgramsRunToo) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    std::string err;
    EXPECT_EQ(Tool("'C:\\TOOLS\\HELPER.EXE' echo 'C:\\OUT.TXT' 'a b' 'say \"hi\"'", err), 0);
    EXPECT_EQ(ReadHost(HostC("C:\\OUT.TXT")),
              "echo C:\\OUT.TXT \"a b\" \"say \\\"hi\\\"\"\nC:\\\n");
    // A host program outside the drives runs in the machine as well.
    EXPECT_EQ(Tool(std::string("'") + PROCESS_HELPER + "' exit 5", err), 5);
    EXPECT_NE(err.find("lies on no drive"), std::string::npos) << err;
}

// Windows programs get their command line raw; --cmdline hands it over as
// written, quotes and all.
TEST_F(RunToolTest, TheCommandLineCanBeGivenExactly) {
    Link("C:\\TOOLS\\HELPER.EXE", PROCESS_HELPER);
    const char* raw = "echo C:\\OUT.TXT /s\"Phantom 7000\" /dC:\\KX  /d\"C:\\My KX\"";
    std::string err;
    EXPECT_EQ(Tool(std::string("--cmdline '") + raw + "' 'C:\\TOOLS\\HELPER.EXE'", err), 0) << err;
    EXPECT_EQ(ReadHost(HostC("C:\\OUT.TXT")), std::string(raw) + "\nC:\\\n");
    EXPECT_EQ(Tool("--cmdline 'exit 3' 'C:\\TOOLS\\HELPER.EXE' extra", err), 2);
    EXPECT_EQ(Tool("--cmdline 'exit 3'", err), 2);
}

// install.exe started with a raw command line: its unattended switch, next
// to a quoted folder, reaches it (what WinMain receives exactly is shown with
// the helper above, which has the same entry code).
class InstallCommandLineTest : public RunToolTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.adapter = "Korvex Phantom 3D 7000 PCI";
        options.drives['D'] = Scratch("disk1");
    }
};

TEST_F(InstallCommandLineTest, TheSetupProgramStartsWithARawCommandLine) {
    const std::string disk = Scratch("disk1");
    for (const auto& entry : std::filesystem::directory_iterator(SAMPLE_DISK1))
        std::filesystem::copy(entry.path(), disk + "/" + entry.path().filename().string(),
                              std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(INSTALL_EXE, disk + "/INSTALL.EXE");
    std::filesystem::copy_file(W95_RESOURCE_MODULE, disk + "/_INSTALL.LOC");
    std::filesystem::copy_file(SVCLIB32, disk + "/SVCLIB32.DLL");
    chmod((disk + "/INSTALL.EXE").c_str(), 0755);
    // The unattended run reaches the destination page; it is cancelled there.
    const std::string script = Scratch("script") + "/run.txt";
    WriteHost(script, "page 3\n"
                      "    expect 1007 \"C:\\Korvex\"\n"
                      "    click cancel\n"
                      "box \"Quit Setup\"\n"
                      "    click yes\n");
    setenv("W95_CWD", "D:\\", 1);
    setenv("W95_SCRIPT", script.c_str(), 1);
    std::string err;
    const int status = Tool("--cmdline '/f /nr /d\"C:\\Korvex Test\"' 'D:\\INSTALL.EXE'", err);
    unsetenv("W95_SCRIPT");
    unsetenv("W95_CWD");
    EXPECT_NE(err.find("'page 3' answers"), std::string::npos) << err;
    EXPECT_EQ(err.find("no answer was given"), std::string::npos) << err;
    EXPECT_NE(status, 127) << err;
}

} // namespace
