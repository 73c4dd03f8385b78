// adverse_run_test.cpp: the setup program end to end against what a run may
// meet besides a good distribution: a distribution or an uninstall command
// that names the host's programs, a setup script that is a named pipe, a
// person who presses Enter, a drive that fills.
// Each run goes through `w95 run` or `w95 uninstall` in a fresh machine
// whose drive D: holds the built two-disk distribution; a run that does not
// end by itself within its time is killed and reported as such.
#include "sample_distribution.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exit status `timeout` gives a command it had to kill.
constexpr int kTimedOut = 124;

class AdverseRunTest : public testing_support::SampleDistributionTest {
  protected:
    // Runs `w95 ARGS` in the machine from `cwd` with an automation script,
    // killed after two minutes; returns its exit status, err_ its stderr.
    int Tool(const std::string& cwd, const std::string& args, const std::string& script) {
        WriteHost(script_dir_ + "/run.txt", script);
        const std::string command = "W95_MACHINE='" + machine_ + "' W95_CWD='" + cwd +
                                    "' W95_SCRIPT='" + script_dir_ +
                                    "/run.txt' timeout -k 5 120 '" + W95_TOOL + "' " + args +
                                    " >/dev/null 2>'" + script_dir_ + "/err.txt'";
        const int status = std::system(command.c_str());
        err_ = ReadHost(script_dir_ + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Install(const std::string& arguments, const std::string& script) {
        return Tool("D:\\DISK1", "run 'D:\\DISK1\\INSTALL.EXE' " + arguments, script);
    }
    std::string ExitCodeLine(int code) const { return "exit code " + std::to_string(code) + " ("; }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // A program file on the distribution that stands for a host program.
    void HostProgramFile(const std::string& name, const std::string& host_program) {
        WriteHost(dist_ + "/DISK1/" + name, "#w95-host-program " + host_program + "\n");
    }
    // The `w95` tool beside the programs of this build, in an allowed folder.
    static std::string BuildFolder() {
        return std::filesystem::path(W95_TOOL).parent_path().string();
    }

    std::string err_;
};

// ---- Host programs ----

// The build folder, which machines allow, also holds the `w95` tool and
// `infview`.  A distribution's program file naming one of them, or holding
// a copy of one, is refused like any file that is no program: the host
// command it carries never runs, and Setup offers to skip the program.
TEST_F(AdverseRunTest, ADistributionNeverRunsTheToolsOfTheBuildFolder) {
    const std::string marker = Scratch("host") + "/touched";
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> make;
    } cases[] = {
        {"the w95 tool named",
         [&](const std::string& file) { HostProgramFile(file, BuildFolder() + "/w95"); }},
        {"infview named",
         [&](const std::string& file) { HostProgramFile(file, BuildFolder() + "/infview"); }},
        {"a copy of the w95 tool",
         [&](const std::string& file) {
             const std::string host = dist_ + "/DISK1/" + file;
             std::filesystem::copy_file(W95_TOOL, host);
             chmod(host.c_str(), 0755);
         }},
    };
    const std::string inf = dist_ + "/DISK1/SETUP.INF";
    const std::string original = ReadHost(inf);
    const std::string line = "Execute=DIRECTX\\DXSETUP.EXE /silent";
    ASSERT_NE(original.find(line), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dist_ + "/DISK1/KVTOOL.EXE");
        c.make("KVTOOL.EXE");
        std::string text = original;
        text.replace(text.find(line), line.size(),
                     "Execute=KVTOOL.EXE run /usr/bin/touch " + marker);
        WriteHost(inf, text);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
        EXPECT_EQ(Install("/f /nr", "dialog 1000\n    click 1002\n"), 0) << err_;
        EXPECT_NE(err_.find("(template 1000)"), std::string::npos) << "the skip dialog\n" << err_;
        EXPECT_FALSE(HostExists(marker)) << "the host command ran";
    }
}

// An uninstall registration whose command names such a file: `w95
// uninstall` cannot start it, says so, and nothing runs on the host.
TEST_F(AdverseRunTest, ATamperedUninstallCommandNeverRunsTheTools) {
    const std::string marker = Scratch("host") + "/touched";
    HostProgramFile("KVTOOL.EXE", BuildFolder() + "/w95");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tampered",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string command = "D:\\DISK1\\KVTOOL.EXE run /usr/bin/touch " + marker;
    for (const auto& [name, value] :
         {std::pair<const char*, std::string>{"DisplayName", "Tampered Product"},
          {"UninstallString", command}})
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(Tool("C:\\", "uninstall Tampered", ""), 0) << err_;
    EXPECT_NE(err_.find("cannot start " + command), std::string::npos) << err_;
    EXPECT_FALSE(HostExists(marker)) << "the host command ran";
}

// ---- What a drive holds ----

// A setup script that is a named pipe is a file Setup cannot read: the run
// ends by itself with the one message that says so, before any page.
TEST_F(AdverseRunTest, ASetupScriptThatIsAPipeEndsTheRunWithItsMessage) {
    const std::string inf = dist_ + "/DISK1/SETUP.INF";
    std::filesystem::remove(inf);
    ASSERT_EQ(mkfifo(inf.c_str(), 0644), 0);
    const int status = Install("", "");
    // Whatever still waits on the pipe is let go.
    const int fd = open(inf.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0)
        close(fd);
    EXPECT_NE(status, kTimedOut) << "the run did not end by itself\n" << err_;
    EXPECT_NE(err_.find(ExitCodeLine(-1022)), std::string::npos) << err_;
    EXPECT_NE(err_.find("Setup cannot read its installation script D:\\DISK1\\setup.inf."),
              std::string::npos)
        << err_;
    EXPECT_EQ(Count(err_, "[message box]"), 1u) << err_;
    EXPECT_EQ(err_.find("(template "), std::string::npos) << "no page\n" << err_;
}

// ---- The keyboard ----

// Enter on the ready-to-install page starts the installation, as Next does:
// Next, not Cancel, is the default button there.
TEST_F(AdverseRunTest, EnterOnTheReadyPageStartsTheInstallation) {
    EXPECT_EQ(Install("", "page 1\n    click next\npage 2\n    click next\n"
                          "page 3\n    click next\npage 4\n    click 1004\n"
                          "page 6\n    key enter\n"
                          "page 7\n    click next\npage 8\n    click finish\n"
                          "box \"Restart Windows\"\n    click no\n"),
              0)
        << err_;
    EXPECT_NE(err_.find("(template 7)"), std::string::npos) << "the execute page followed\n"
                                                            << err_;
    EXPECT_NE(GetFileAttributesA("C:\\Korvex\\KVVIEW.EXE"), INVALID_FILE_ATTRIBUTES) << err_;
}

// ---- A drive that fills ----

// C: has room for the setup files twice (staged for the run, then copied
// into the product's folder) and for little more: the drive fills in the
// middle of the file phase.  The run ends with the file phase's status and
// one message; no file is left half-written or as a temporary copy, and the
// registry is as it was.
class FillingDriveRunTest : public AdverseRunTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        AdverseRunTest::Configure(options);
        uintmax_t setup_files = 0;
        for (const char* name : {"INSTALL.EXE", "_INSTALL.LOC", "SVCLIB32.DLL", "SETUP.INF"})
            setup_files += std::filesystem::file_size(std::string(SAMPLE_DIST) + "/DISK1/" + name);
        options.free_caps['C'] = 2 * setup_files + 8192;
    }
};

TEST_F(FillingDriveRunTest, AnInstallationOnADriveThatFillsEndsWithTheFilePhasesStatus) {
    const std::string registry = ReadHost(machine_ + "/registry.reg");
    const int status = Install("/f /nr", "box \"Korvex Setup\"\n    click ok\n");
    EXPECT_NE(status, kTimedOut) << err_;
    EXPECT_NE(err_.find(ExitCodeLine(-1021)), std::string::npos) << err_;
    EXPECT_EQ(Count(err_, "'box \"Korvex Setup\"' answers"), 1u) << err_;
    EXPECT_EQ(Count(err_, "[message box]"), 0u) << err_;

    // Every file on C: that came from the distribution is whole, and no
    // temporary copy is left.
    std::map<std::string, uintmax_t> sizes; // upper-case name -> size on the distribution
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist_))
        if (entry.is_regular_file()) {
            std::string name = entry.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            if (name.back() != '_') // compressed files are expanded on the way
                sizes[name] = entry.file_size();
        }
    size_t compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HostC("C:\\"))) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        SCOPED_TRACE(entry.path().string());
        EXPECT_FALSE(name.rfind("VER", 0) == 0 && name.size() == 11 &&
                     name.compare(7, 4, ".TMP") == 0)
            << "a temporary copy is left";
        if (auto it = sizes.find(name); it != sizes.end()) {
            EXPECT_EQ(entry.file_size(), it->second) << "a file is half-written";
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u) << "some files were copied before the drive was full";
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex\\KVSWITCH.DLL")))
        << "the drive was full before the last";
    EXPECT_EQ(ReadHost(machine_ + "/registry.reg"), registry);
}

} // namespace
