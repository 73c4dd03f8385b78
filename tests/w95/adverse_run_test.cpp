// adverse_run_test.cpp: the setup program end to end against what a run may
// meet besides a good distribution: a setup script that is a named pipe.
// Each run goes through `w95 run` or `w95 uninstall` in a fresh machine
// whose drive D: holds the built two-disk distribution; a run that does not
// end by itself within its time is killed and reported as such.
#include "sample_distribution.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

} // namespace
