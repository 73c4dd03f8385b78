// run_outcome_test.cpp: what a run leaves when it does not go to plan, end
// to end on the built two-disk distribution (`w95 run` and `w95 uninstall`
// in a fresh machine): a cancelled or failed run adds no INI lines,
// shortcuts or restart-time deletions after its failure, and the next run
// completes the product; a removal keeps the shell's own folders and
// rewrites no value; every value the run writes reads back into a buffer of
// its own size; staging that runs out of room ends with a documented code.
#include "sample_distribution.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>

using testing_support::ReadWin;

namespace {

const char kStartMenu[] = "C:\\WINDOWS\\Start Menu";
const char kPrograms[] = "C:\\WINDOWS\\Start Menu\\Programs";
const char kStartup[] = "C:\\WINDOWS\\Start Menu\\Programs\\StartUp";
const char kGroup[] = "C:\\WINDOWS\\Start Menu\\Programs\\Korvex Display Tools";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KorvexSetup";

class RunOutcomeTest : public testing_support::SampleDistributionTest {
  protected:
    // Runs `w95 ARGS` in the machine, in the directory cwd, with an
    // automation script; returns the exit status; err_ keeps its stderr.
    int Tool(const std::string& cwd, const std::string& args, const std::string& script) {
        WriteHost(script_dir_ + "/run.txt", script);
        const std::string command = "W95_MACHINE='" + machine_ + "' W95_CWD='" + cwd +
                                    "' W95_SCRIPT='" + script_dir_ + "/run.txt' '" + W95_TOOL +
                                    "' " + args + " >/dev/null 2>'" + script_dir_ + "/err.txt'";
        const int status = std::system(command.c_str());
        err_ = ReadHost(script_dir_ + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Install(const std::string& args, const std::string& script) {
        return Tool("D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE' " + args, script);
    }
    static std::string ExitCode(int code) { return "exit code " + std::to_string(code) + " ("; }
    static bool Exists(const char* path) {
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }
    // Every shortcut file below the Start menu, by its path there.
    std::vector<std::string> Shortcuts() const {
        std::vector<std::string> found;
        const std::string root = HostC(kStartMenu);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.path().extension() == ".lnk")
                found.push_back(std::filesystem::relative(entry.path(), root).string());
        return found;
    }
    // A value's type and bytes, read with a buffer of exactly the size the
    // registry reports; "found" false when it cannot be read so.
    struct Value {
        bool found = false;
        DWORD type = REG_NONE;
        std::string data;
    };
    static Value Read(HKEY root, const char* subkey, const char* name) {
        Value value;
        HKEY key;
        if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return value;
        DWORD size = 0;
        if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
            value.data.resize(size);
            value.found = RegQueryValueExA(key, name, nullptr, &value.type,
                                           reinterpret_cast<BYTE*>(value.data.data()),
                                           &size) == ERROR_SUCCESS &&
                          size == value.data.size();
        }
        RegCloseKey(key);
        return value;
    }
    static bool KeyExists(HKEY root, const char* subkey) {
        HKEY key;
        if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    std::string err_;
};

// ---- A run that fails or is cancelled ----

// One way for the file phase to end early: spoil the distribution, answer
// what the run then asks, and put the distribution right again.
struct Failure {
    const char* name;
    const char* moved; // below the distribution's folder: moved away, then back
    const char* script;
    int exit_code;
    const char* kept; // a file copied before the failure, which stays
};

const Failure kFailures[] = {
    // Disk 2 is not where the run looks: the disk prompt comes, and is
    // cancelled after the files of disk 1 are in.
    {"CancelledDiskPrompt", "DISK2", "dialog 108\n    click cancel\n", -1008,
     "C:\\Korvex\\KVVIEW.EXE"},
    // The board's driver cannot be installed.
    {"FailedCopy", "DISK1/PHANTOM.DRV", "box \"Korvex Setup\"\n    click ok\n", -1021,
     "C:\\Korvex\\KVVIEW.EXE"},
};

void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailedRunTest : public RunOutcomeTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailedRunTest, AddsNothingAfterItsFailureAndTheNextRunCompletes) {
    const Failure& failure = GetParam();
    WriteHost(HostC("C:\\WINDOWS\\KVVIEW32.EXE"), "old viewer"); // the viewer's DelFiles
    const std::string win_ini = ReadWin("C:\\WINDOWS\\WIN.INI").value_or("");
    const std::string moved = dist_ + "/" + failure.moved;
    std::filesystem::rename(moved, moved + ".away");

    EXPECT_NE(Install("/f /nr", failure.script), 0) << err_;
    EXPECT_NE(err_.find(ExitCode(failure.exit_code)), std::string::npos) << err_;
    EXPECT_TRUE(Exists(failure.kept)) << "work done before the failure stays\n" << err_;
    // Nothing of the three passes: no INI line, no shortcut (a Startup entry
    // would start a program that is not there), no restart-time deletion.
    EXPECT_EQ(ReadWin("C:\\WINDOWS\\WIN.INI").value_or(""), win_ini);
    EXPECT_FALSE(Exists("C:\\WINDOWS\\KVVIEW.INI"));
    EXPECT_EQ(Shortcuts(), std::vector<std::string>{});
    EXPECT_EQ(ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("").find("KVVIEW32"), std::string::npos);
    EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").found);

    // With the distribution whole again, Setup completes the product.
    std::filesystem::rename(moved + ".away", moved);
    ASSERT_EQ(Install("/f /nr", ""), 0) << err_;
    EXPECT_EQ(Shortcuts().size(), 3u);
    char viewer[32] = "";
    GetPrivateProfileStringA("Korvex", "Viewer", "", viewer, sizeof viewer, "C:\\WINDOWS\\WIN.INI");
    EXPECT_STREQ(viewer, "KVVIEW.EXE");
    EXPECT_TRUE(Read(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").found);
    EXPECT_NE(
        ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("").find("NUL=C:\\WINDOWS\\KVVIEW32.EXE"),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedRunTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             return std::string(info.param.name);
                         });

// ---- The removal ----

const char kRemove[] =
    "page 1\n    click next\npage 2\n    click next\n"
    "page 1002\n    click 1014\n"
    "page 6\n    click next\npage 7 always\n    click next\n"
    "page 8\n    expect 1033 \"Korvex has been removed from your computer.\"\n    click finish\n"
    "box \"Restart Windows\"\n    click no\n";

// The Startup shortcut was the Startup folder's only file, and the group's
// shortcuts the only files of the product's group: the group goes, the
// shell's folders stay.  No registry line is applied in adding mode, so the
// values the components leave keep what the installation wrote.
TEST_F(RunOutcomeTest, ARemovalKeepsTheShellsFoldersAndRewritesNoValue) {
    ASSERT_EQ(Install("/f /nr", ""), 0) << err_;
    ASSERT_TRUE(Exists((std::string(kStartup) + "\\Refresh Monitor.lnk").c_str()));
    const char* const kept[][2] = {{"SOFTWARE\\Korvex\\Viewer", "Program"},
                                   {"SOFTWARE\\Korvex\\Viewer", "Version"},
                                   {"SOFTWARE\\Korvex\\Monitor", "RefreshCheck"}};
    std::vector<Value> before;
    for (const auto& value : kept)
        before.push_back(Read(HKEY_LOCAL_MACHINE, value[0], value[1]));
    ASSERT_EQ(before[0].data, std::string("C:\\KORVEX\\KVVIEW.EXE", 21));

    ASSERT_EQ(Tool("C:\\WINDOWS", "uninstall KorvexSetup", kRemove), 0) << err_;

    for (const char* folder : {kStartMenu, kPrograms, kStartup}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(Exists(folder));
    }
    EXPECT_FALSE(Exists(kGroup));
    EXPECT_EQ(Shortcuts(), std::vector<std::string>{});
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(kept[i][1]);
        const Value after = Read(HKEY_LOCAL_MACHINE, kept[i][0], kept[i][1]);
        EXPECT_TRUE(after.found);
        EXPECT_EQ(after.type, before[i].type);
        EXPECT_EQ(after.data, before[i].data);
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Korvex"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// ---- Values as ordinary readers read them ----

// Every value stored with its true size: a text and its NUL, a number's 4
// bytes, so a MAX_PATH buffer takes a path and a DWORD takes a number.
TEST_F(RunOutcomeTest, EveryValueReadsBackIntoABufferOfItsOwnSize) {
    ASSERT_EQ(Install("/f /nr", ""), 0) << err_;
    struct Case {
        HKEY root;
        const char* subkey;
        const char* name;
        DWORD type;
        std::string data; // a text without its NUL, or a number
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "Setup Path", REG_SZ, "C:\\KORVEX\\SETUP"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "Install From", REG_SZ, "D:\\DISK1"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "Korvex Dir", REG_SZ, "C:\\Korvex"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "InitialInstall", REG_SZ, "1"},
        {HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", REG_SZ, "Korvex Display Utilities"},
        {HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", REG_SZ,
         "C:\\KORVEX\\SETUP\\install.exe uninstall"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Viewer", "Version", REG_SZ, "1.20"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Viewer", "Program", REG_SZ,
         "C:\\KORVEX\\KVVIEW.EXE"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Monitor", "RefreshCheck", REG_DWORD,
         std::string("\x3c\0\0\0", 4)},
        {HKEY_CURRENT_USER, "Software\\Korvex\\Switcher", "Hotkeys", REG_DWORD,
         std::string("\x01\0\0\0", 4)},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed\\Help Files", "Installed", REG_SZ, "1"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed", "Help Files", REG_SZ, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(c.root, c.subkey, 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD type = REG_NONE, size = 0;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        if (c.type == REG_DWORD) {
            DWORD number = 0;
            size = sizeof number;
            EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&number), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&number), size), c.data);
        } else {
            EXPECT_EQ(size, c.data.size() + 1);
            char text[MAX_PATH];
            size = sizeof text;
            EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                                       &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::string(text, size), c.data + '\0');
        }
        RegCloseKey(key);
    }
    // The time stamps: decimal texts with their NUL.
    const Value last = Read(HKEY_LOCAL_MACHINE,
                            "Software\\Korvex\\Products\\Korvex Phantom 3D 7000 PCI\\Configuration",
                            "LastInstall");
    ASSERT_TRUE(last.found);
    EXPECT_EQ(last.data.find('\0'), last.data.size() - 1) << last.data;
    EXPECT_GT(std::atol(last.data.c_str()), 0);
}

// ---- Staging ----

// The script's sizes of the setup files fit the temporary drive, the files
// themselves do not: the file installer's failure ends the run with the
// status of a temporary drive without room, one of the documented codes.
class CrowdedStagingTest : public RunOutcomeTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        RunOutcomeTest::Configure(options);
        options.free_caps['C'] = 400000; // the script names 101,376 bytes
    }
};

TEST_F(CrowdedStagingTest, StagingThatRunsOutOfRoomEndsWithADocumentedCode) {
    ASSERT_GT(std::filesystem::file_size(dist_ + "/DISK1/INSTALL.EXE"), 400000u);
    EXPECT_NE(Install("/f /nr", "box \"Korvex Setup\"\n    click ok\n"), 0) << err_;
    EXPECT_NE(err_.find(ExitCode(-1014)), std::string::npos) << err_;
    EXPECT_EQ(err_.find("(template "), std::string::npos) << "no page\n" << err_;
    EXPECT_FALSE(Exists("C:\\WINDOWS\\TEMP\\SETUP.INF"));
}

} // namespace
