// install_run_test.cpp: the setup program end to end, as `w95 run` runs it
// in a fresh machine whose drive D: holds the sample distribution with
// install.exe, _INSTALL.LOC and SVCLIB32.DLL beside it: the unattended run
// goes through the wizard by itself (an automation script takes pictures of
// its first and last page on the way) and closes the resident popup before
// it starts; a second instance started while the first waits ends at once
// with a code of its own; what stops a run before the wizard (no instance word, no DLL, no
// usable setup.inf, no room for staging) is said once and fails the run.
#include "sample_distribution.h"
#include "test_machine.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::MachineTest;

namespace {

// The machines' clock runs this many times as fast as the host's: the
// wizard's page timers take a fraction of the time.  A script's wait that
// must last on the host is multiplied by it.
constexpr int kClockSpeed = 10;

std::string WaitHostMilliseconds(int ms) {
    return "    wait " + std::to_string(ms * kClockSpeed) + "\n";
}

class InstallRunTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.adapter = "Korvex Phantom 3D 7000 PCI";
        options.drives['D'] = Scratch("disk1");
        options.clock_speed = kClockSpeed;
    }
    void SetUp() override {
        MachineTest::SetUp();
        setenv("W95_DISPLAY", "none", 1); // the programs started run headless
        const std::string disk = Scratch("disk1");
        // The built two-disk distribution, both disks in one folder, with the
        // program of this build on it.
        const auto replace = std::filesystem::copy_options::recursive |
                             std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy(std::string(SAMPLE_DIST) + "/DISK1", disk, replace);
        std::filesystem::copy(std::string(SAMPLE_DIST) + "/DISK2", disk, replace);
        std::filesystem::copy_file(INSTALL_EXE, disk + "/INSTALL.EXE", replace);
        std::filesystem::copy_file(W95_RESOURCE_MODULE, disk + "/_INSTALL.LOC", replace);
        std::filesystem::copy_file(SVCLIB32, disk + "/SVCLIB32.DLL", replace);
        chmod((disk + "/INSTALL.EXE").c_str(), 0755);
        script_dir_ = Scratch("script");
    }

    // The shell command that runs `w95 run D:\INSTALL.EXE ARGS` in the
    // directory D:\ with a script; stderr goes to err_file().
    std::string Command(const std::string& arguments, const std::string& script) const {
        WriteHost(script_dir_ + "/run.txt", script);
        return "W95_MACHINE='" + machine_ + "' W95_CWD='D:\\' W95_SCRIPT='" + script_dir_ +
               "/run.txt' '" + W95_TOOL + "' run 'D:\\INSTALL.EXE' " + arguments + " 2>'" +
               err_file() + "'";
    }
    std::string err_file() const { return script_dir_ + "/stderr.txt"; }
    void TearDown() override {
        unsetenv("W95_DISPLAY");
        MachineTest::TearDown();
    }

    static int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

    std::string script_dir_;
};

// The pages a run shows, in order, as the script saw them.
// How many message boxes a headless run printed.
size_t MessageBoxes(const std::string& err) {
    size_t boxes = 0;
    for (size_t at = err.find("[message box]"); at != std::string::npos;
         at = err.find("[message box]", at + 1))
        ++boxes;
    return boxes;
}

std::vector<int> PagesShown(const std::string& err) {
    std::vector<int> pages;
    const std::string mark = "(template ";
    for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1))
        pages.push_back(std::atoi(err.c_str() + at + mark.size()));
    return pages;
}

TEST_F(InstallRunTest, TheUnattendedRunGoesThroughTheWizardAndClosesThePopup) {
    // The resident popup of an earlier installation runs in the machine.
    WriteHost(HostC("C:\\Program Files\\Korvex\\KXPOPUP.EXE"),
              std::string("#w95-host-program ") + KXPOPUP + "\n");
    std::string popup_line = "\"C:\\Program Files\\Korvex\\KXPOPUP.EXE\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION popup{};
    ASSERT_TRUE(CreateProcessA(nullptr, popup_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &popup));
    for (int i = 0; i < 2000 && !FindWindowA("KXPopupWin", nullptr); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(FindWindowA("KXPopupWin", nullptr), nullptr);

    const int status = std::system(Command("/f", "page 1\n"
                                                 "    shot \"welcome.png\"\n"
                                                 "page 8\n"
                                                 "    expect title \"Korvex Setup\"\n"
                                                 "    shot \"finished.png\"\n")
                                       .c_str());
    const std::string err = ReadHost(err_file());
    EXPECT_EQ(StatusOf(status), 0) << err;
    EXPECT_EQ(err.find("no answer was given"), std::string::npos) << err;
    EXPECT_TRUE(HostExists(script_dir_ + "/welcome.png")) << err;
    EXPECT_TRUE(HostExists(script_dir_ + "/finished.png")) << "the last page was reached\n" << err;

    const DWORD ended = WaitForSingleObject(popup.hProcess, 5000 * kClockSpeed);
    if (ended != WAIT_OBJECT_0)
        kill(static_cast<pid_t>(popup.dwProcessId), SIGKILL);
    EXPECT_EQ(ended, WAIT_OBJECT_0) << "the setup program closed the popup";
    EXPECT_EQ(FindWindowA("KXPopupWin", nullptr), nullptr);
    CloseHandle(popup.hThread);
    CloseHandle(popup.hProcess);
}

// The second instance did nothing: its exit code says so (0 would read as
// "installed" to a deployment tool), in all its bits and in the low eight a
// POSIX shell sees, which no other code shares.
TEST_F(InstallRunTest, ASecondInstanceEndsAtOnceWithACodeOfItsOwn) {
    // The first instance waits on its welcome page, then is cancelled.
    const std::string first =
        Command("", "page 1\n" + WaitHostMilliseconds(3000) + "    click cancel\n");
    std::thread running([&first] { std::system(first.c_str()); });
    // Once the first has put its welcome page up, a second one starts.
    const std::string words = machine_ + "/state/shared-words";
    bool first_is_up = false;
    for (int i = 0; i < 500 && !first_is_up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        first_is_up = ReadHost(err_file()).find("(template 1)") != std::string::npos;
    }
    ASSERT_TRUE(first_is_up) << ReadHost(err_file());
    const std::string second = "W95_MACHINE='" + machine_ + "' W95_CWD='D:\\' '" + W95_TOOL +
                               "' run 'D:\\INSTALL.EXE' /f /nr 2>'" + script_dir_ + "/second.txt'";
    EXPECT_EQ(StatusOf(std::system(second.c_str())), 250);
    const std::string said = ReadHost(script_dir_ + "/second.txt");
    EXPECT_NE(said.find("exit code -1030 ("), std::string::npos) << said;
    EXPECT_EQ(said.find("[message box]"), std::string::npos) << "no message\n" << said;
    EXPECT_TRUE(PagesShown(said).empty()) << "no dialog\n" << said;
    running.join();
}

TEST_F(InstallRunTest, AMissingResourceModuleIsReportedInEnglish) {
    std::filesystem::remove(Scratch("disk1") + "/_INSTALL.LOC");
    const int status = std::system(Command("", "box \"Install Error\"\n"
                                               "    expect message \"_INSTALL.LOC file missing\"\n"
                                               "    click ok\n")
                                       .c_str());
    const std::string err = ReadHost(err_file());
    EXPECT_EQ(StatusOf(status), 0) << err;
    EXPECT_NE(err.find("'box \"Install Error\"' answers"), std::string::npos) << err;
}

// Without its state file the program cannot tell whether another copy runs:
// it says so and fails, rather than crash or run twice.
TEST_F(InstallRunTest, AnUnusableInstanceWordEndsTheRunWithAMessage) {
    WriteHost(machine_ + "/state/shared-words", "a file where the folder of words belongs");
    const int status = std::system(
        Command("",
                "box \"Install Error\"\n"
                "    expect message \"Setup cannot check whether another copy of it is running.\"\n"
                "    click ok\n")
            .c_str());
    const std::string err = ReadHost(err_file());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal\n" << err;
    EXPECT_NE(StatusOf(status), 0) << err;
    EXPECT_NE(err.find("exit code -1001"), std::string::npos) << err;
    EXPECT_NE(err.find("'box \"Install Error\"' answers"), std::string::npos) << err;
    EXPECT_TRUE(PagesShown(err).empty()) << err;
}

// The program's DLL is looked for as Windows looks for it: beside the
// program, then in the machine's system directory; a distribution without
// it does not start, and the loader names the missing DLL.
TEST_F(InstallRunTest, SvclibIsFoundBesideTheProgramOrInTheSystemDirectory) {
    const std::string beside = Scratch("disk1") + "/SVCLIB32.DLL";
    std::filesystem::remove(beside);
    int status = std::system(Command("", "").c_str());
    std::string err = ReadHost(err_file());
    EXPECT_NE(StatusOf(status), 0) << err;
    EXPECT_NE(err.find("SVCLIB32.DLL"), std::string::npos) << "the DLL is named\n" << err;
    EXPECT_TRUE(PagesShown(err).empty()) << err;

    // In the system directory it is found (the distribution then no longer
    // lists it among the setup files it stages).
    std::string inf = ReadHost(Scratch("disk1") + "/SETUP.INF");
    const size_t listed = inf.find("\nSVCLIB32.DLL", inf.find("[setup.copy]"));
    ASSERT_NE(listed, std::string::npos);
    inf.erase(listed, inf.find('\n', listed + 1) - listed);
    WriteHost(Scratch("disk1") + "/SETUP.INF", inf);
    std::filesystem::copy_file(SVCLIB32, HostC("C:\\WINDOWS\\SYSTEM\\SVCLIB32.DLL"));
    status = std::system(Command("", "page 1\n    click cancel\n").c_str());
    err = ReadHost(err_file());
    EXPECT_EQ(StatusOf(status), 0) << err;
    EXPECT_EQ(PagesShown(err), std::vector<int>{1}) << err;
}

// A distribution's file named like the program's DLL is never run as host
// code: the host loader takes the build's own copy, and a copy found by the
// machine's search with other bytes stops the start as an invalid image.
TEST_F(InstallRunTest, ADistributionsOwnLibraryNeverRunsAsHostCode) {
    const std::string beside = Scratch("disk1") + "/SVCLIB32.DLL";
    std::string bytes = ReadHost(beside);
    ASSERT_FALSE(bytes.empty());
    bytes.push_back('\x90'); // still a loadable host library, but not the build's
    WriteHost(beside, bytes);
    const int status = std::system(Command("", "").c_str());
    const std::string err = ReadHost(err_file());
    EXPECT_NE(StatusOf(status), 0) << err;
    EXPECT_NE(err.find("SVCLIB32.DLL is not a valid Windows image"), std::string::npos) << err;
    EXPECT_NE(err.find("(0xC000007B)"), std::string::npos) << err;
    EXPECT_TRUE(PagesShown(err).empty()) << err;
}

// Started from the host, outside every drive, the program file finds
// SVCLIB32.DLL beside it in the build folder; the machine's search (here the
// current directory C:\, then the system and Windows directories) does not,
// so the start stops before WinMain, naming the DLL.  In the system
// directory it is found and the program runs.
TEST_F(InstallRunTest, TheMachinesSearchDecidesEvenWhenTheHostFindsTheDll) {
    const std::string run = "W95_MACHINE='" + machine_ + "' W95_CWD='C:\\' '" + INSTALL_EXE +
                            "' 2>'" + err_file() + "'";
    int status = std::system(run.c_str());
    std::string err = ReadHost(err_file());
    EXPECT_NE(StatusOf(status), 0) << err;
    EXPECT_NE(err.find("a required DLL file, SVCLIB32.DLL, was not found"), std::string::npos)
        << err;
    EXPECT_NE(err.find("exit code -1073741515 (0xC0000135)"), std::string::npos) << err;

    std::filesystem::copy_file(SVCLIB32, HostC("C:\\WINDOWS\\SYSTEM\\SVCLIB32.DLL"));
    status = std::system(run.c_str());
    err = ReadHost(err_file());
    EXPECT_EQ(err.find("SVCLIB32.DLL"), std::string::npos) << err;
    // It ran: its resource module is not in C:\, which it says.
    EXPECT_NE(err.find("_INSTALL.LOC file missing"), std::string::npos) << err;
}

// The setup files are staged into C:\WINDOWS\TEMP while the wizard runs and
// removed when it ends.
TEST_F(InstallRunTest, SetupFilesAreStagedForTheRunAndRemovedAfterIt) {
    const std::string staged = HostC("C:\\WINDOWS\\TEMP\\SETUP.INF");
    const std::string run =
        Command("", "page 1\n" + WaitHostMilliseconds(2000) + "    click cancel\n");
    std::thread running([&run] { std::system(run.c_str()); });
    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = HostExists(staged) && HostExists(HostC("C:\\WINDOWS\\TEMP\\_INSTALL.LOC"));
    }
    running.join();
    EXPECT_TRUE(seen) << ReadHost(err_file());
    EXPECT_FALSE(HostExists(staged)) << "removed at the end of the run";
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\TEMP\\INSTALL.EXE")));
}

// Next from the welcome and board pages, then Back to the board page and
// Next again, then Cancel: the page after the board page is the path page
// in a first installation and the choose page in a maintenance run.
const char kWalk[] = "page 1\n"
                     "    click next\n"
                     "page 2 always\n"
                     "    click next\n"
                     "page 3\n"
                     "    click back\n"
                     "page 1002\n"
                     "    click back\n"
                     "page 3\n"
                     "    click cancel\n"
                     "page 1002\n"
                     "    click cancel\n";

TEST_F(InstallRunTest, AFirstInstallationWalksTheEightPageList) {
    const int status = std::system(Command("", kWalk).c_str());
    const std::string err = ReadHost(err_file());
    EXPECT_EQ(StatusOf(status), 0) << err;
    EXPECT_EQ(PagesShown(err), (std::vector<int>{1, 2, 3, 2, 3})) << err;
}

TEST_F(InstallRunTest, AMaintenanceRunWalksTheNinePageList) {
    // The values an installation recorded: started in its setup directory
    // (D:\ here), the run is a maintenance run.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"Setup Path", "D:\\"},
                                      {"Install From", "D:\\"},
                                      {"Korvex Dir", "C:\\KORVEX"}})
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1)),
                  ERROR_SUCCESS);
    RegCloseKey(key);
    const int status = std::system(Command("", kWalk).c_str());
    const std::string err = ReadHost(err_file());
    EXPECT_EQ(StatusOf(status), 0) << err;
    EXPECT_EQ(PagesShown(err), (std::vector<int>{1, 2, 1002, 2, 1002})) << err;
}

// With too little room on the temporary directory's drive the run stops
// with its message before the wizard, and stages nothing.
class CrowdedInstallRunTest : public InstallRunTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        InstallRunTest::Configure(options);
        options.free_caps['C'] = 4096;
    }
};

TEST_F(CrowdedInstallRunTest, StagingThatDoesNotFitIsRefused) {
    const int status = std::system(Command("", "").c_str());
    const std::string err = ReadHost(err_file());
    EXPECT_NE(StatusOf(status), 0) << err; // the run failed, and its exit code says so
    EXPECT_NE(err.find("exit code -1014"), std::string::npos) << err;
    EXPECT_NE(err.find("Korvex Setup"), std::string::npos) << err; // the error box
    EXPECT_EQ(MessageBoxes(err), 1u) << "one message\n" << err;
    EXPECT_TRUE(PagesShown(err).empty()) << err;
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\TEMP\\SETUP.INF")));
}

// A distribution whose setup.inf is missing, unreadable or not a setup
// script: one message that names the problem and the file, before any
// page, and an exit code that says the run failed.
TEST_F(InstallRunTest, AnUnusableScriptIsNamedBeforeTheWizard) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& inf);
        const char* message;
        int exit_code;
    } cases[] = {
        {"missing", [](const std::string& inf) { std::filesystem::remove(inf); },
         "Setup cannot find its installation script D:\\setup.inf.", -1007},
        {"unreadable",
         [](const std::string& inf) {
             std::filesystem::remove(inf);
             std::filesystem::create_directory(inf);
         },
         "Setup cannot read its installation script D:\\setup.inf.", -1022},
        {"garbage",
         [](const std::string& inf) {
             WriteHost(inf, std::string("MZ\x90\0\x03\0\0\0garbage", 15));
         },
         "is not a Korvex installation script", -1022},
        {"no components",
         [](const std::string& inf) { WriteHost(inf, "[version]\r\nSignature=\"$CHICAGO$\"\r\n"); },
         "is not a Korvex installation script", -1022},
    };
    const std::string inf = Scratch("disk1") + "/SETUP.INF";
    const std::string original = ReadHost(inf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(inf);
        WriteHost(inf, original);
        c.spoil(inf);
        const int status = std::system(Command("", "").c_str());
        const std::string err = ReadHost(err_file());
        EXPECT_NE(StatusOf(status), 0) << err;
        EXPECT_NE(err.find("exit code " + std::to_string(c.exit_code)), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(PagesShown(err).empty()) << err;
        EXPECT_EQ(err.find("Display Board Not Found"), std::string::npos) << err;
        EXPECT_EQ(MessageBoxes(err), 1u) << "one message\n" << err;
    }
}

} // namespace

// ---- The installation run end to end, on the built two-disk distribution ----
//
// Drive D: holds DISK1 and DISK2 as the build lays them out; the run starts
// in D:\DISK1.  What a run leaves is read back from the machine: files, the
// registry, INI files, shortcuts (with lnkinfo), WININIT.INI and the run log
// that the sample follow-up programs keep in C:\WINDOWS\TEMP\RUNLOG.TXT.
namespace {

using testing_support::ReadWin;

class DistributionRunTest : public testing_support::SampleDistributionTest {
  protected:
    // Runs D:\DISK1\INSTALL.EXE with the arguments and an automation script;
    // returns the exit status; err_ holds what it wrote on stderr.
    int Run(const std::string& arguments, const std::string& script) {
        WriteHost(script_dir_ + "/run.txt", script);
        const std::string command = "W95_MACHINE='" + machine_ +
                                    "' W95_CWD='D:\\DISK1' W95_SCRIPT='" + script_dir_ +
                                    "/run.txt' '" + W95_TOOL + "' run 'D:\\DISK1\\INSTALL.EXE' " +
                                    arguments + " 2>'" + script_dir_ + "/stderr.txt'";
        const int status = std::system(command.c_str());
        err_ = ReadHost(script_dir_ + "/stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A value as text (AddReg lines store 2048 bytes); "<none>" when missing.
    static std::string Reg(HKEY root, const std::string& subkey, const char* name) {
        char value[4096] = "";
        HKEY key;
        if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<no key>";
        DWORD size = sizeof value - 1, type = 0;
        const LONG status =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return "<none>";
        if (type == REG_DWORD)
            return std::to_string(*reinterpret_cast<DWORD*>(value));
        value[size] = '\0';
        return value;
    }
    static std::string Ini(const char* file, const char* section, const char* key) {
        char value[256];
        GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, file);
        return value;
    }
    static bool Exists(const char* path) {
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }
    static bool Absent(const std::string& value) {
        return value == "<none>" || value == "<no key>";
    }
    // The lines of the run log.
    static std::vector<std::string> RunLog() {
        std::vector<std::string> lines;
        const std::string text = ReadWin("C:\\WINDOWS\\TEMP\\RUNLOG.TXT").value_or("");
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // The index of the first log line that starts with `prefix`, or -1.
    static int LogIndex(const std::vector<std::string>& log, const std::string& prefix) {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }
    static std::string Lnk(const std::string& host_path) {
        std::string out;
        if (FILE* pipe = popen(("lnkinfo '" + host_path + "' 2>&1").c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
    std::string ExitCodeLine(int code) const { return "exit code " + std::to_string(code) + " ("; }

    std::string err_;
};

const char kProductKey[] = "SOFTWARE\\Korvex";
const char kClassKey[] = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KorvexSetup";
const char kGroup[] = "C:\\WINDOWS\\Start Menu\\Programs\\Korvex Display Tools";

TEST_F(DistributionRunTest, TheUnattendedFirstInstallationLeavesTheWholeProduct) {
    // Files of an older viewer, which the run schedules for deletion.
    WriteHost(HostC("C:\\WINDOWS\\KVVIEW32.EXE"), "old viewer");
    ASSERT_EQ(Run("/f /nr", ""), 0) << err_;
    EXPECT_EQ(err_.find("no answer was given"), std::string::npos) << err_;

    // Files, the driver among them.
    for (const char* file :
         {"C:\\Korvex\\KVVIEW.EXE", "C:\\Korvex\\KVMON.EXE", "C:\\Korvex\\KVSWITCH.EXE",
          "C:\\Korvex\\SETUP\\INSTALL.EXE", "C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV",
          "C:\\WINDOWS\\SYSTEM\\PHANTOM.VXD"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(Exists(file));
    }
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kClassKey, "DriverDesc"), "Korvex Phantom 3D 7000 PCI");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kClassKey, "InfSection"), "Phantom7000.Install");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\DEFAULT", "drv"), "PHANTOM.DRV");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\DEFAULT", "RefreshRate"), "75");

    // The product's values, the components' "Installed" values, the
    // uninstall registration and the stamps of a completed run.
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kProductKey, "Setup Path"), "C:\\KORVEX\\SETUP");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kProductKey, "Install From"), "D:\\DISK1");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kProductKey, "Korvex Dir"), "C:\\Korvex");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kProductKey, "InitialInstall"), "1");
    for (const char* component :
         {"Display Tools Viewer", "Display Tools Monitor", "Resolution Switcher", "Help Files"}) {
        SCOPED_TRACE(component);
        EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, std::string(kProductKey) + "\\Installed\\" + component,
                      "Installed"),
                  "1");
    }
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Korvex Display Utilities");
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
              "C:\\KORVEX\\SETUP\\install.exe uninstall");
    EXPECT_NE(Reg(HKEY_LOCAL_MACHINE,
                  "Software\\Korvex\\Products\\Korvex Phantom 3D 7000 PCI\\Configuration",
                  "LastInstall"),
              "<none>");

    // INI entries.
    EXPECT_EQ(Ini("C:\\WINDOWS\\WIN.INI", "Korvex", "Viewer"), "KVVIEW.EXE");
    EXPECT_EQ(Ini("C:\\WINDOWS\\KVVIEW.INI", "Display", "Zoom"), "100");
    EXPECT_EQ(Ini("C:\\WINDOWS\\KVVIEW.INI", "Display", "Mode"), "Full screen");

    // Shortcuts in the group and in the Startup folder.
    const std::string viewer = Lnk(HostC(std::string(kGroup) + "\\Picture Viewer.lnk"));
    EXPECT_NE(viewer.find("C:\\Korvex\\KVVIEW.EXE"), std::string::npos) << viewer;
    EXPECT_NE(viewer.find("Icon location\t\t\t: C:\\Korvex\\KVVIEW.EXE"), std::string::npos)
        << viewer;
    EXPECT_TRUE(Exists((std::string(kGroup) + "\\Refresh Monitor.lnk").c_str()));
    const std::string startup =
        Lnk(HostC("C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\Refresh Monitor.lnk"));
    EXPECT_NE(startup.find("/tray"), std::string::npos) << startup;

    // The programs ran one after another, the follow-up setup's window was
    // waited for, and the graphics runtime's setup came last.
    const std::vector<std::string> log = RunLog();
    const int purge = LogIndex(log, "PURGXKV.EXE");
    const int closed = LogIndex(log, "ISSETUP.EXE window InstallShield_Win closed");
    const int directx = LogIndex(log, "DXSETUP.EXE /silent (in D:\\DISK1\\DIRECTX)");
    EXPECT_GE(purge, 0);
    EXPECT_GT(closed, purge);
    EXPECT_EQ(directx, static_cast<int>(log.size()) - 1);
    EXPECT_GT(directx, closed);

    // No restart with /nr: the old viewer waits in [Rename].
    EXPECT_TRUE(Exists("C:\\WINDOWS\\KVVIEW32.EXE"));
    const std::string wininit = ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("");
    EXPECT_NE(wininit.find("NUL=C:\\WINDOWS\\KVVIEW32.EXE"), std::string::npos) << wininit;
}

TEST_F(DistributionRunTest, WithoutNoRestartTheRunRestartsWindows) {
    WriteHost(HostC("C:\\WINDOWS\\KVVIEW32.EXE"), "old viewer");
    ASSERT_EQ(Run("/f", ""), 0) << err_;
    EXPECT_FALSE(Exists("C:\\WINDOWS\\KVVIEW32.EXE")) << "deleted at the restart\n" << err_;
    const std::string wininit = ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("");
    EXPECT_EQ(wininit.find("NUL="), std::string::npos) << wininit;
}

// Cancel on the progress page before Next: nothing is installed or stamped,
// and the staged files go.
TEST_F(DistributionRunTest, ACancelledRunLeavesNothingBehind) {
    EXPECT_EQ(Run("", "page 1\n    click next\npage 2\n    click next\npage 3\n    click next\n"
                      "page 4\n    click 1004\npage 6\n    click cancel\n"),
              0)
        << err_;
    EXPECT_FALSE(Exists("C:\\Korvex"));
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kProductKey, "Setup Path")));
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
    EXPECT_FALSE(Exists("C:\\WINDOWS\\TEMP\\SETUP.INF"));
    EXPECT_FALSE(Exists("C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV"));
}

// Cancel on the execute page, after the files are in: the product is not
// completely set up, so the run ends with -1008 and without the stamps.
TEST_F(DistributionRunTest, ACancelAfterTheInstallationRunEndsWithACancelStatus) {
    EXPECT_NE(Run("/f /nr", "page 7\n    click cancel\n"), 0) << err_;
    EXPECT_NE(err_.find(ExitCodeLine(-1008)), std::string::npos) << err_;
    EXPECT_TRUE(Exists("C:\\Korvex\\KVVIEW.EXE"));
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kProductKey, "InitialInstall")));
    EXPECT_TRUE(RunLog().empty()) << "no follow-up program ran";
}

// After the typical setup type, Back on the progress page shows the type page.
TEST_F(DistributionRunTest, BackFromTheProgressPageShowsTheTypePage) {
    EXPECT_EQ(Run("", "page 1\n    click next\npage 2\n    click next\npage 3\n    click next\n"
                      "page 4\n    click 1004\npage 6\n    click back\n"
                      "page 4\n    click cancel\n"),
              0)
        << err_;
    std::vector<int> pages;
    const std::string mark = "(template ";
    for (size_t at = err_.find(mark); at != std::string::npos; at = err_.find(mark, at + 1))
        pages.push_back(std::atoi(err_.c_str() + at + mark.size()));
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 6, 4})) << err_;
}

// The board's driver cannot be installed: one message, the registry steps
// never run, no stamps, and the exit code says so.
TEST_F(DistributionRunTest, AFailedDriverInstallEndsTheRunWithItsStatus) {
    std::filesystem::remove(dist_ + "/DISK1/PHANTOM.DRV");
    EXPECT_NE(Run("/f /nr", "box \"Korvex Setup\"\n    click ok\n"), 0) << err_;
    EXPECT_NE(err_.find(ExitCodeLine(-1021)), std::string::npos) << err_;
    EXPECT_NE(err_.find("'box \"Korvex Setup\"' answers"), std::string::npos) << err_;
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kProductKey, "Setup Path")));
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kProductKey, "InitialInstall")));
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kClassKey, "InfSection")));
    EXPECT_TRUE(RunLog().empty()) << "no program ran";
    // Nor do the INI and shortcut passes: a failed run adds nothing after
    // its failure.
    EXPECT_EQ(Ini("C:\\WINDOWS\\WIN.INI", "Korvex", "Viewer"), "<none>");
    EXPECT_FALSE(Exists((std::string(kGroup) + "\\Picture Viewer.lnk").c_str()));
}

// Without a program to run, the progress page goes straight on to the
// finished page; with one, the execute page comes between.
TEST_F(DistributionRunTest, TheExecutePageIsShownOnlyWhenAProgramWillRun) {
    const char script[] = "page 7\n    shot \"execute.png\"\npage 8\n    shot \"finished.png\"\n";
    ASSERT_EQ(Run("/f /nr", script), 0) << err_;
    EXPECT_TRUE(HostExists(script_dir_ + "/execute.png")) << err_;
    EXPECT_TRUE(HostExists(script_dir_ + "/finished.png")) << err_;

    std::filesystem::remove(script_dir_ + "/execute.png");
    std::filesystem::remove(script_dir_ + "/finished.png");
    const std::string inf = dist_ + "/DISK1/SETUP.INF";
    std::string text = ReadHost(inf);
    for (size_t at; (at = text.find("\nExecute=")) != std::string::npos;)
        text.erase(at + 1, text.find('\n', at + 1) - at);
    WriteHost(inf, text);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
    ASSERT_EQ(Run("/f /nr", script), 0) << err_;
    EXPECT_FALSE(HostExists(script_dir_ + "/execute.png")) << err_;
    EXPECT_TRUE(HostExists(script_dir_ + "/finished.png")) << err_;
}

// A follow-up program that is not on the disk: the file-not-found dialog
// names it; Skip goes on without it, Cancel (confirmed) ends the run with
// -1008 and without the stamps of a completed run, even though the graphics
// runtime's setup still runs after it.
TEST_F(DistributionRunTest, AFollowUpProgramThatCannotBeFoundCanBeSkippedOrCancelled) {
    std::filesystem::remove(dist_ + "/DISK1/ISSETUP/ISSETUP.EXE");
    EXPECT_EQ(Run("/f /nr", "dialog 1000\n    click 1002\n"), 0) << err_;
    EXPECT_NE(err_.find("(template 1000)"), std::string::npos) << err_;
    std::vector<std::string> log = RunLog();
    EXPECT_EQ(LogIndex(log, "ISSETUP.EXE"), -1);
    EXPECT_GE(LogIndex(log, "DXSETUP.EXE"), 0) << "the others still ran";
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kProductKey, "InitialInstall"), "1");

    // The same on a fresh product key: Cancel, then Yes to the question.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
    DeleteFileA("C:\\WINDOWS\\TEMP\\RUNLOG.TXT");
    EXPECT_NE(Run("/f /nr", "dialog 1000\n    click cancel\nbox \"Quit Setup\"\n    click yes\n"),
              0)
        << err_;
    EXPECT_NE(err_.find(ExitCodeLine(-1008)), std::string::npos) << err_;
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kProductKey, "InitialInstall")));
    log = RunLog();
    EXPECT_EQ(LogIndex(log, "ISSETUP.EXE"), -1);
}

// An AddReg line naming an unknown root: its message names the root, and the
// run's exit code says it.
TEST_F(DistributionRunTest, AnUnknownRegistryRootIsReportedAndEndsTheRun) {
    const std::string inf = dist_ + "/DISK1/SETUP.INF";
    std::string text = ReadHost(inf);
    const std::string section = "[Help.Reg]\r\n";
    size_t at = text.find(section);
    if (at == std::string::npos)
        at = text.find("[Help.Reg]\n");
    ASSERT_NE(at, std::string::npos);
    text.insert(text.find('\n', at) + 1, "HKXX,Software\\Korvex\\Bad,Value,0,1\r\n");
    WriteHost(inf, text);
    EXPECT_NE(Run("/f /nr", "box \"Korvex Setup\"\n    click ok\n"), 0) << err_;
    EXPECT_NE(err_.find(ExitCodeLine(-1016)), std::string::npos) << err_;
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Bad", "Value"), "<no key>");
    EXPECT_TRUE(Absent(Reg(HKEY_LOCAL_MACHINE, kProductKey, "Setup Path")));
}

} // namespace
