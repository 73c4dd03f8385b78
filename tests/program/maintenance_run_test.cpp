// maintenance_run_test.cpp: the life of an installation, end to end, as
// `w95 run` and `w95 uninstall` run the setup program in a fresh machine:
// a first installation with the custom type and some components cleared in
// the check list; a modification started from the recorded setup directory
// that adds one component and removes another (with the dependents dialog
// answered both ways); a reinstallation that restores damaged files; and the
// removal, started as the list of removable programs starts it.  After each
// step the machine, as `w95 report` shows it, is compared with the one
// before.
#include "sample_distribution.h"

#include "w95/kernel/inuse.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using testing_support::ReadWin;

namespace {

class MaintenanceRunTest : public testing_support::SampleDistributionTest {
  protected:
    // Runs `w95 ARGS` in the machine with an automation script; returns the
    // exit status and keeps what it wrote.
    int Tool(const std::string& cwd, const std::string& args, const std::string& script) {
        WriteHost(script_dir_ + "/run.txt", script);
        const std::string command = "W95_MACHINE='" + machine_ + "' W95_CWD='" + cwd +
                                    "' W95_SCRIPT='" + script_dir_ + "/run.txt' '" + W95_TOOL +
                                    "' " + args + " >'" + script_dir_ + "/out.txt' 2>'" +
                                    script_dir_ + "/err.txt'";
        const int status = std::system(command.c_str());
        out_ = ReadHost(script_dir_ + "/out.txt");
        err_ = ReadHost(script_dir_ + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // `w95 report` without what changes from run to run: the machine's
    // place, free space, the run log, time stamps and file counts.
    std::vector<std::string> Report() {
        Tool("C:\\", "report", "");
        std::vector<std::string> lines;
        std::istringstream in(out_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Machine ", 0) == 0 || line.find(" free)") != std::string::npos ||
                line.find("RUNLOG.TXT") != std::string::npos ||
                line.find("wininit.ini ") != std::string::npos ||
                line.find("InitInstall") != std::string::npos ||
                line.find("LastInstall") != std::string::npos ||
                (line.rfind("  (", 0) == 0 && line.find(" files)") != std::string::npos) ||
                line.empty())
                continue;
            lines.push_back(line);
        }
        return lines;
    }
    // Lines of `after` missing from `before` ("+ ") and the other way ("- ").
    static std::set<std::string> Changes(const std::vector<std::string>& before,
                                         const std::vector<std::string>& after) {
        std::multiset<std::string> b(before.begin(), before.end()), a(after.begin(), after.end());
        std::set<std::string> out;
        for (const std::string& line : a)
            if (b.count(line) < a.count(line))
                out.insert("+ " + Squeeze(line));
        for (const std::string& line : b)
            if (a.count(line) < b.count(line))
                out.insert("- " + Squeeze(line));
        return out;
    }
    // A line with its runs of blanks made one blank.
    static std::string Squeeze(const std::string& line) {
        std::string out;
        for (char c : line)
            if (c != ' ' || (!out.empty() && out.back() != ' '))
                out += c;
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }
    static bool Has(const std::set<std::string>& changes, const std::string& start) {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const std::string& c) { return c.rfind(start, 0) == 0; });
    }
    static bool Exists(const char* path) {
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }

    std::string out_, err_;
};

// The whole wizard of a first installation, the custom type: Help Files is
// cleared on the page; in the Display Tools dialog the viewer is cleared,
// and Yes in the dependents dialog clears the switcher that needs it.
const char kFirstInstall[] =
    "page 1\n    click next\npage 2\n    click next\npage 3\n    click next\n"
    "page 4\n    click 1005\n"
    "page 5\n"
    "    select 1013 2\n    key space\n"
    "    select 1013 0\n    click 1012\n"
    "    shot \"custom.png\"\n"
    "    click next\n"
    "dialog 100\n    select 1013 0\n    key space\n    click ok\n"
    "dialog 105\n    expect 1009 \"If you remove Picture Viewer*\"\n    click yes\n"
    "page 6\n    click next\npage 7 always\n    click next\n"
    "page 8\n    expect 1033 \"Korvex has been installed on your computer.\"\n    click finish\n"
    "box \"Restart Windows\"\n    click no\n";

// Modify: Help Files is added (it needs the viewer: No first, which leaves
// it cleared, so the second space asks again; then Yes), the monitor is
// removed in the Display Tools dialog.
const char kModify[] =
    "page 1\n    click next\npage 2\n    click next\n"
    "page 1002\n    click 1012\n"
    "page 5\n"
    "    expect 1024 \"Check the components you want to keep*\"\n"
    "    select 1013 2\n    key space\n    key space\n"
    "    select 1013 0\n    click 1012\n    click next\n"
    "dialog 105\n    expect 1009 \"To install Help Files*\"\n    click no\n"
    "dialog 105\n    click yes\n"
    "dialog 100\n    select 1013 1\n    key space\n    click ok\n"
    "page 6\n    click next\npage 7 always\n    click next\n"
    "page 8\n    expect 1033 \"The Korvex components have been changed as you chose.\"\n"
    "    click finish\n"
    "box \"Restart Windows\"\n    click no\n";

// Reinstall what is installed: custom, clearing the switcher and the
// monitor that the type's full selection brings.
const char kReinstall[] =
    "page 1\n    click next\npage 2\n    click next\n"
    "page 1002\n    click 1013\n"
    "page 3\n    click next\npage 4\n    click 1005\n"
    "page 5\n    select 1013 1\n    key space\n    select 1013 0\n    click 1012\n    click next\n"
    "dialog 100\n    select 1013 1\n    key space\n    click ok\n"
    "page 6\n    click next\npage 7 always\n    click next\n"
    "page 8\n    expect 1033 \"Korvex has been reinstalled on your computer.\"\n    click finish\n"
    "box \"Restart Windows\"\n    click no\n";

const char kRemove[] =
    "page 1\n    click next\npage 2\n    click next\n"
    "page 1002\n    click 1014\n"
    "page 6\n    click next\npage 7 always\n    click next\n"
    "page 8\n    expect 1033 \"Korvex has been removed from your computer.\"\n    click finish\n"
    "box \"Restart Windows\"\n    click no\n";

// The life of one installation, a test for each stage: each test brings a
// fresh machine to the stage before its own by the runs of the earlier
// stages (their checks are their own tests'), so a failure names its stage.
class InstallationLifeTest : public MaintenanceRunTest {
  protected:
    enum Stage { first_install, modify, reinstall, removal };

    void SetUp() override {
        MaintenanceRunTest::SetUp();
        // A foreign key, written before anything else: no stage touches it.
        HKEY foreign;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Foreign", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &foreign, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(foreign, "Kept", 0, REG_SZ, reinterpret_cast<const BYTE*>("yes"), 4);
        RegCloseKey(foreign);
        reports_.push_back(Report());
    }

    // The setup program's run of a stage before removal (with what the
    // stage does to the machine first); its exit status.
    int RunStage(Stage stage) {
        switch (stage) {
        case first_install:
            return Tool("D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE'", kFirstInstall);
        case modify:
            return Tool("C:\\KORVEX\\SETUP", "run 'C:\\KORVEX\\SETUP\\INSTALL.EXE'", kModify);
        case reinstall:
            // A damaged and a deleted file, for the reinstallation to restore.
            WriteHost(HostC("C:\\Korvex\\KVVIEW.EXE"), "damaged");
            std::filesystem::remove(HostC("C:\\Korvex\\README.TXT"));
            return Tool("C:\\KORVEX\\SETUP", "run 'C:\\KORVEX\\SETUP\\INSTALL.EXE'", kReinstall);
        case removal:
            break;
        }
        return -1;
    }
    // Runs the stages before `stage`; reports_ then holds the machine fresh
    // and after each of them.
    void PrepareFor(Stage stage) {
        static const char* const names[] = {"first installation", "modification", "reinstallation"};
        for (int s = first_install; s < stage; ++s) {
            ASSERT_EQ(RunStage(Stage(s)), 0) << "preparing: the " << names[s] << " failed\n"
                                             << err_;
            reports_.push_back(Report());
        }
    }

    std::vector<std::vector<std::string>> reports_;
};

// A first installation, custom.
TEST_F(InstallationLifeTest, FirstInstallation) {
    ASSERT_EQ(RunStage(first_install), 0) << err_;
    EXPECT_TRUE(HostExists(script_dir_ + "/custom.png")) << err_;
    const std::set<std::string> changes = Changes(reports_.back(), Report());
    EXPECT_TRUE(Has(changes, "+ C:\\Korvex\\KVMON.EXE")) << err_;
    EXPECT_TRUE(Has(changes, "+ C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV"));
    EXPECT_TRUE(Has(changes, "+ Programs\\StartUp\\Refresh Monitor.lnk"));
    EXPECT_TRUE(
        Has(changes, "+ HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Display Tools Monitor"));
    for (const char* absent :
         {"+ C:\\Korvex\\KVVIEW.EXE", "+ C:\\Korvex\\KVSWITCH.EXE",
          "+ C:\\Korvex\\HELP\\KVVIEW.HLP", "+ WIN.INI [Korvex] Viewer",
          "+ HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Help Files",
          "+ HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Display Tools Viewer"}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(Has(changes, absent));
    }
}

// A modification, from the recorded setup directory.
TEST_F(InstallationLifeTest, Modification) {
    ASSERT_NO_FATAL_FAILURE(PrepareFor(modify));
    ASSERT_EQ(RunStage(modify), 0) << err_;
    // The dependents dialog came twice: No left Help Files cleared.
    EXPECT_NE(err_.find("\"To install Help Files*\"; click no"), std::string::npos) << err_;
    EXPECT_NE(err_.find("(template 105): click yes"), std::string::npos) << err_;
    const std::set<std::string> changes = Changes(reports_.back(), Report());
    const std::set<std::string> files_expected = {
        "+ C:\\Korvex\\HELP\\KVVIEW.HLP 1327",
        "+ C:\\Korvex\\KVVIEW.EXE 3072",
        "+ C:\\Korvex\\README.TXT 127",
        "+ C:\\WINDOWS\\kvview.ini 39",
        "+ C:\\WINDOWS\\Start Menu\\Programs\\Korvex Display Tools\\Picture Viewer.lnk 228",
        "- C:\\Korvex\\KVMON.EXE 3072",
        "- C:\\WINDOWS\\Start Menu\\Programs\\Korvex Display Tools\\Refresh Monitor.lnk 226",
        "- C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\Refresh Monitor.lnk 233",
        "+ C:\\WINDOWS\\WIN.INI 84",
        "- C:\\WINDOWS\\WIN.INI 55", // its [Korvex] line
    };
    std::set<std::string> files_changed;
    for (const std::string& c : changes)
        if (c.find(" C:\\") == 1 && c.back() != '\\')
            files_changed.insert(c);
    EXPECT_EQ(files_changed, files_expected) << err_;
    for (const char* line :
         {"+ kvview.ini [Display] Zoom=100 (added)", "+ WIN.INI [Korvex] Viewer=KVVIEW.EXE (added)",
          "+ HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Help Files",
          "+ HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Display Tools Viewer",
          // The removed monitor's state goes, so the next run starts without it.
          "- HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Display Tools Monitor",
          "- Programs\\StartUp\\Refresh Monitor.lnk"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(changes.count(line)) << err_;
    }
}

// A reinstallation: the damaged and the deleted file come back; nothing
// else changes.
TEST_F(InstallationLifeTest, Reinstallation) {
    ASSERT_NO_FATAL_FAILURE(PrepareFor(reinstall));
    ASSERT_EQ(RunStage(reinstall), 0) << err_;
    // Nothing else differs: the viewer's old files are pending for deletion
    // already, and a pending line is not added twice.
    EXPECT_EQ(Changes(reports_.back(), Report()), std::set<std::string>{}) << err_;
    EXPECT_EQ(ReadHost(HostC("C:\\Korvex\\KVVIEW.EXE")), ReadHost(dist_ + "/DISK1/KVVIEW.EXE"));
}

// The removal, as the list of removable programs does it, with a product
// file in use and a file of the user's in the product directory.
TEST_F(InstallationLifeTest, Removal) {
    ASSERT_NO_FATAL_FAILURE(PrepareFor(removal));
    WriteHost(HostC("C:\\Korvex\\MYNOTES.TXT"), "mine");
    ASSERT_EQ(Tool("C:\\", "uninstall", ""), 0);
    EXPECT_NE(out_.find("KorvexSetup\n    name:    Korvex Display Utilities\n"
                        "    command: C:\\KORVEX\\SETUP\\install.exe uninstall"),
              std::string::npos)
        << out_;
    {
        w95::InUseHold held(HostC("C:\\Korvex\\KVVIEW.EXE"));
        ASSERT_EQ(Tool("C:\\WINDOWS", "uninstall 'Korvex Display Utilities'", kRemove), 0) << err_;
    }
    EXPECT_TRUE(Exists("C:\\Korvex\\KVVIEW.EXE")) << "in use: deleted at the next start";
    std::string wininit = ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("");
    std::transform(wininit.begin(), wininit.end(), wininit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(wininit.find("NUL=C:\\KORVEX\\KVVIEW.EXE"), std::string::npos) << wininit;
    EXPECT_NE(wininit.find("NUL=C:\\KORVEX\\SETUP\\INSTALL.EXE"), std::string::npos) << wininit;
    ASSERT_EQ(Tool("C:\\", "boot", ""), 0) << out_ << err_;
    const std::set<std::string> changes = Changes(reports_.front(), Report());
    for (const std::string& c : changes) {
        SCOPED_TRACE(c);
        // Left: the user's file, the folders, the product's own key with the
        // recorded paths; nothing of the files, INI lines, shortcuts,
        // installed states or the registration.
        const bool allowed =
            c == "+ C:\\Korvex\\MYNOTES.TXT 4" || c.back() == '\\' ||
            // the INI files themselves, not their entries
            (c.find(" C:\\WINDOWS\\") == 1 && (c.find("WIN.INI") != std::string::npos ||
                                               c.find("kvview.ini") != std::string::npos)) ||
            c.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex") == 2 ||
            c.find("Setup Path") != std::string::npos ||
            c.find("Install From") != std::string::npos ||
            c.find("Korvex Dir") != std::string::npos ||
            c.find("InitialInstall") != std::string::npos ||
            c.find("RefreshCheck") != std::string::npos ||
            c.find("Version REG_SZ 1.20") != std::string::npos ||
            c.find("Program REG_SZ") != std::string::npos;
        EXPECT_TRUE(allowed);
        EXPECT_EQ(c.find("Installed\\"), std::string::npos);
        EXPECT_EQ(c.find("Uninstall\\KorvexSetup"), std::string::npos);
        EXPECT_EQ(c.find(".lnk"), std::string::npos);
        EXPECT_EQ(c.find("PHANTOM"), std::string::npos);
    }
    EXPECT_FALSE(Has(changes, "- HKEY_LOCAL_MACHINE\\SOFTWARE\\Foreign"));
    EXPECT_TRUE(Exists("C:\\Korvex\\MYNOTES.TXT"));
    EXPECT_FALSE(Exists("C:\\Korvex\\KVVIEW.EXE"));
    EXPECT_FALSE(Exists("C:\\Korvex\\SETUP\\INSTALL.EXE"));
}

// The same first installation with the machine's screen on the interactive
// display (SDL's dummy driver stands in for a screen): every page is drawn
// and answered there, and the machine ends as the headless run leaves it.
TEST_F(MaintenanceRunTest, TheFirstInstallationRunsOnTheInteractiveDisplay) {
    const std::vector<std::string> fresh = Report();
    setenv("W95_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const int status = Tool("D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE'", kFirstInstall);
    setenv("W95_DISPLAY", "none", 1);
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(status, 0) << err_;
    EXPECT_TRUE(HostExists(script_dir_ + "/custom.png")) << err_;
    const std::set<std::string> changes = Changes(fresh, Report());
    EXPECT_TRUE(Has(changes, "+ C:\\Korvex\\KVMON.EXE")) << err_;
    EXPECT_TRUE(Has(changes, "+ Programs\\StartUp\\Refresh Monitor.lnk"));
    EXPECT_FALSE(Has(changes, "+ C:\\Korvex\\KVVIEW.EXE"));
    EXPECT_FALSE(Has(changes, "+ HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Installed\\Help Files"));
}

// `w95 uninstall` names what it cannot do, and touches nothing then.
TEST_F(MaintenanceRunTest, AnUninstallThatCannotRunChangesNothing) {
    ASSERT_EQ(Tool("D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE' /f /nr", ""), 0) << err_;
    const std::vector<std::string> installed = Report();

    EXPECT_EQ(Tool("C:\\", "help uninstall", ""), 0);
    EXPECT_NE(out_.find("UninstallString"), std::string::npos) << out_;
    EXPECT_EQ(Tool("C:\\", "uninstall 'No Such Program'", ""), 1);
    EXPECT_NE(err_.find("no program named 'No Such Program' can be removed"), std::string::npos)
        << err_;

    // The recorded setup directory is gone: the recorded command cannot start.
    std::filesystem::remove_all(HostC("C:\\Korvex\\SETUP"));
    EXPECT_EQ(Tool("C:\\", "uninstall KorvexSetup", kRemove), 127);
    EXPECT_NE(err_.find("cannot start C:\\KORVEX\\SETUP\\install.exe uninstall"), std::string::npos)
        << err_;
    std::set<std::string> changes = Changes(installed, Report());
    for (const std::string& c : changes)
        EXPECT_EQ(c.rfind("- C:\\Korvex\\SETUP\\", 0), 0u) << c << " (only the deleted folder)";
}

// The setup program is still there but its script is not: the run says so
// and removes nothing.
TEST_F(MaintenanceRunTest, AnUninstallWithoutItsScriptSaysSoAndRemovesNothing) {
    ASSERT_EQ(Tool("D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE' /f /nr", ""), 0) << err_;
    std::filesystem::remove(HostC("C:\\Korvex\\SETUP\\SETUP.INF"));
    const std::vector<std::string> before = Report();
    EXPECT_NE(Tool("C:\\", "uninstall KorvexSetup",
                   "box \"Korvex Setup\"\n"
                   "    expect message \"Setup cannot find its installation script*\"\n"
                   "    click ok\n"),
              0);
    EXPECT_NE(err_.find("exit code -1007"), std::string::npos) << err_;
    EXPECT_EQ(Changes(before, Report()), std::set<std::string>{}) << err_;
}

} // namespace
