// install_run_test.cpp: the setup program end to end, as `w95 run` runs it
// in a fresh machine whose drive D: holds the sample distribution with
// install.exe and _INSTALL.LOC beside it: the unattended run goes through
// the wizard by itself (an automation script takes pictures of its first and
// last page on the way) and closes the resident popup before it starts; a
// second instance started while the first waits ends at once with 0.
#include "test_machine.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::MachineTest;

namespace {

class InstallRunTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.adapter = "Korvex Phantom 3D 7000 PCI";
        options.drives['D'] = Scratch("disk1");
    }
    void SetUp() override {
        MachineTest::SetUp();
        setenv("W95_DISPLAY", "none", 1); // the programs started run headless
        const std::string disk = Scratch("disk1");
        for (const auto& entry : std::filesystem::directory_iterator(SAMPLE_DISK1))
            std::filesystem::copy(entry.path(), disk + "/" + entry.path().filename().string(),
                                  std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(INSTALL_EXE, disk + "/INSTALL.EXE");
        std::filesystem::copy_file(W95_RESOURCE_MODULE, disk + "/_INSTALL.LOC");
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

    const DWORD ended = WaitForSingleObject(popup.hProcess, 5000);
    if (ended != WAIT_OBJECT_0)
        kill(static_cast<pid_t>(popup.dwProcessId), SIGKILL);
    EXPECT_EQ(ended, WAIT_OBJECT_0) << "the setup program closed the popup";
    EXPECT_EQ(FindWindowA("KXPopupWin", nullptr), nullptr);
    CloseHandle(popup.hThread);
    CloseHandle(popup.hProcess);
}

TEST_F(InstallRunTest, ASecondInstanceEndsAtOnceWithZero) {
    // The first instance waits on its welcome page, then is cancelled.
    const std::string first = Command("", "page 1\n"
                                          "    wait 3000\n"
                                          "    click cancel\n");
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
                               "' run 'D:\\INSTALL.EXE' 2>'" + script_dir_ + "/second.txt'";
    EXPECT_EQ(StatusOf(std::system(second.c_str())), 0);
    EXPECT_EQ(ReadHost(script_dir_ + "/second.txt"), "") << "no message, no dialog";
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

// The setup files are staged into C:\WINDOWS\TEMP while the wizard runs and
// removed when it ends.
TEST_F(InstallRunTest, SetupFilesAreStagedForTheRunAndRemovedAfterIt) {
    const std::string staged = HostC("C:\\WINDOWS\\TEMP\\SETUP.INF");
    const std::string run = Command("", "page 1\n"
                                        "    wait 2000\n"
                                        "    click cancel\n");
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

// The pages a run shows, in order, as the script saw them.
std::vector<int> PagesShown(const std::string& err) {
    std::vector<int> pages;
    const std::string mark = "(template ";
    for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1))
        pages.push_back(std::atoi(err.c_str() + at + mark.size()));
    return pages;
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
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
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
    EXPECT_EQ(StatusOf(status), 0) << err; // the refusal is shown, not the run's status
    EXPECT_NE(err.find("Korvex Setup"), std::string::npos) << err; // the error box
    EXPECT_TRUE(PagesShown(err).empty()) << err;
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\TEMP\\SETUP.INF")));
}

} // namespace
