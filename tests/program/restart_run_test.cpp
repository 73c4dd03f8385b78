// restart_run_test.cpp: what waits for the next start of Windows, end to
// end: runs of the setup program on the built sample distribution leave
// lines in [Rename] of WININIT.INI, then `w95 boot` carries them out as
// Windows does at its next start.  Each case is a sequence of runs (some
// with a file held in use, as a running program holds it), and after the
// restart the machine must hold what the last run installed.  In every
// case no line is pending twice, no temporary copy of the file installer
// is left, the restart carries out every line, and an uninstall
// registration names a program that exists.
#include "sample_distribution.h"

#include "w95/kernel/inuse.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using testing_support::ReadWin;

namespace {

// The removal as the list of removable programs starts it, restart later.
const char kRemove[] = "page 1\n    click next\npage 2\n    click next\n"
                       "page 1002\n    click 1014\n"
                       "page 6\n    click next\npage 7 always\n    click next\n"
                       "page 8\n    click finish\n"
                       "box \"Restart Windows\"\n    click no\n";

struct Step {
    const char* cwd;
    const char* args; // of `w95`
    const char* script;
    const char* held; // a file held in use while the step runs, or null
};

const Step kInstall = {"D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE' /f /nr", "", nullptr};
const Step kUninstall = {"C:\\", "uninstall KorvexSetup", kRemove, nullptr};

struct Case {
    const char* name;
    // Changes the distribution (its host folder) and the machine's C: (its
    // host folder) first; or null.
    void (*prepare)(const std::string& dist, const std::string& drive_c);
    std::vector<Step> steps;
    std::vector<const char*> present; // after the restart
    std::vector<const char*> absent;  // after the restart
    const char* run_says;             // in the output of the last step, or null
    const char* boot_says;            // in the output of `w95 boot`, or null
};

class RestartRunTest : public testing_support::SampleDistributionTest,
                       public ::testing::WithParamInterface<Case> {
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
        out_ = ReadHost(script_dir_ + "/out.txt") + ReadHost(script_dir_ + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The lines of [Rename], upper-cased.
    static std::vector<std::string> PendingLines() {
        std::string text = ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("");
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::vector<std::string> lines;
        std::istringstream in(text);
        bool in_rename = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] == '[')
                in_rename = line == "[RENAME]";
            else if (in_rename && !line.empty())
                lines.push_back(line);
        }
        return lines;
    }
    // Temporary copies of the file installer ("VERnnnn.TMP") anywhere on C:.
    std::vector<std::string> InstallerTemporaries() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(HostC("C:\\"))) {
            const std::string name = e.path().filename().string();
            if (name.size() == 11 && name.rfind("VER", 0) == 0 && name.substr(7) == ".TMP")
                found.push_back(e.path().string());
        }
        return found;
    }
    // The program the uninstall registration starts, or "" without one.
    static std::string RegisteredProgram() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KorvexSetup", 0,
                          KEY_READ, &key) != ERROR_SUCCESS)
            return "";
        char command[512] = "";
        DWORD size = sizeof command - 1;
        RegQueryValueExA(key, "UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(command),
                         &size);
        RegCloseKey(key);
        std::string program = command;
        return program.substr(0, program.find(' '));
    }
    static bool Exists(const char* path) {
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }

    std::string out_;
};

const Case kCases[] = {
    {"removed, then installed again before the restart",
     nullptr,
     {kInstall, kUninstall, kInstall},
     {"C:\\KORVEX\\SETUP\\INSTALL.EXE", "C:\\KORVEX\\SETUP\\SETUP.INF",
      "C:\\KORVEX\\SETUP\\_INSTALL.LOC", "C:\\KORVEX\\SETUP\\SVCLIB32.DLL",
      "C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV", "C:\\WINDOWS\\SYSTEM\\PHANTOM.VXD",
      "C:\\KORVEX\\KVVIEW.EXE"},
     {},
     nullptr,
     nullptr},
    {"the same installation three times",
     nullptr,
     {kInstall, kInstall, kInstall},
     {"C:\\KORVEX\\SETUP\\INSTALL.EXE", "C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV"},
     {"C:\\WINDOWS\\KVVIEW32.EXE"},
     nullptr,
     nullptr},
    {"a name too long for the list of files to delete",
     [](const std::string& dist, const std::string& drive_c) {
         // The old viewer's files lie in the product folder, and one of
         // them would be KVSWITCH.DLL if its name were cut to 13.  (A
         // relative folder is covered elsewhere; here the lines must name
         // the files the restart would delete whatever its directory.)
         std::ifstream in(dist + "/DISK1/SETUP.INF", std::ios::binary);
         std::string inf((std::istreambuf_iterator<char>(in)), {});
         inf.replace(inf.find("Viewer.Old=10"), 13, "Viewer.Old=C:\\KORVEX");
         inf.replace(inf.find("KVVIEW32.HLP"), 12, "KVVIEW32.HLP\r\nKVSWITCH.DLL.OLD");
         std::ofstream(dist + "/DISK1/SETUP.INF", std::ios::binary) << inf;
         std::filesystem::create_directories(drive_c + "/KORVEX");
         std::ofstream(drive_c + "/KORVEX/KVSWITCH.DLL.OLD") << "the old library";
     },
     {kInstall},
     {"C:\\KORVEX\\KVSWITCH.DLL", "C:\\KORVEX\\KVSWITCH.DLL.OLD"},
     {},
     "KVSWITCH.DLL.OLD when Windows restarts",
     nullptr},
    {"a file in use in a subfolder at the removal",
     nullptr,
     {kInstall, {"C:\\", "uninstall KorvexSetup", kRemove, "C:\\KORVEX\\HELP\\KVVIEW.HLP"}},
     {},
     {"C:\\KORVEX\\HELP\\KVVIEW.HLP", "C:\\KORVEX\\KVVIEW.EXE"},
     nullptr,
     "done: NUL=C:\\KORVEX\\HELP\\KVVIEW.HLP"},
    {"the driver in use at a reinstall",
     nullptr,
     {kInstall,
      {"D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE' /f /nr", "", "C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV"}},
     {"C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV", "C:\\WINDOWS\\SYSTEM\\PHANTOM.VXD"},
     {"C:\\PHANTOM.DRV"},
     nullptr,
     "done: C:\\WINDOWS\\SYSTEM\\PHANTOM.DRV=C:\\PHANTOM.DRV"},
};

TEST_P(RestartRunTest, WhatWaitsForTheRestartNeverUndoesALaterRun) {
    const Case& c = GetParam();
    if (c.prepare)
        c.prepare(dist_, HostC("C:\\"));

    for (const Step& step : c.steps) {
        SCOPED_TRACE(step.args);
        w95::InUseHold hold;
        if (step.held) {
            ASSERT_TRUE(w95::hold_in_use(step.held, hold)) << step.held;
        }
        ASSERT_EQ(Tool(step.cwd, step.args, step.script), 0) << out_;
    }
    if (c.run_says) {
        EXPECT_NE(out_.find(c.run_says), std::string::npos) << out_;
    }

    std::map<std::string, int> seen;
    for (const std::string& line : PendingLines()) {
        EXPECT_EQ(++seen[line], 1) << "pending twice: " << line;
    }
    EXPECT_EQ(InstallerTemporaries(), std::vector<std::string>{});

    EXPECT_EQ(Tool("C:\\", "boot", ""), 0) << out_;
    if (c.boot_says) {
        EXPECT_NE(out_.find(c.boot_says), std::string::npos) << out_;
    }
    for (const char* path : c.present) {
        EXPECT_TRUE(Exists(path)) << path << " is gone after the restart\n" << out_;
    }
    for (const char* path : c.absent) {
        EXPECT_FALSE(Exists(path)) << path << " is still there after the restart\n" << out_;
    }
    const std::string program = RegisteredProgram();
    if (!program.empty()) {
        EXPECT_TRUE(Exists(program.c_str())) << "registered: " << program;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* at = info.param.name; *at; ++at)
                                 if (std::isalnum(static_cast<unsigned char>(*at)))
                                     name += *at;
                             return name;
                         });

} // namespace
