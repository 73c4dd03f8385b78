// new_machine_test.cpp: a machine as `w95 new` makes it, with the built
// sample distribution in D:.  It comes with the system's programs that open
// text and rich-text files, so the welcome page's Read Me shows the
// distribution's read-me; and `w95 diff` shows what an installation added.
#include "w95/kernel/machine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class NewMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/w95-new-machine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        machine_ = root_ + "/m";
        // Both disks in one folder, as when the disks are copied to a drive.
        for (const char* disk : {"DISK1", "DISK2"})
            std::filesystem::copy(std::string(SAMPLE_DIST) + "/" + disk, root_ + "/dist",
                                  std::filesystem::copy_options::recursive);
        ASSERT_EQ(W95("new '" + machine_ + "' --drive 'D=" + root_ +
                      "/dist' --adapter 'Korvex Phantom 3D 7000 PCI'"),
                  0)
            << err_;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Runs `w95 ARGS` in the machine, headless, with an automation script;
    // returns the exit status and keeps what it wrote.
    int W95(const std::string& args, const std::string& script = "") {
        std::ofstream(root_ + "/script.txt") << script;
        const std::string command = "W95_DISPLAY=none W95_MACHINE='" + machine_ +
                                    "' W95_CWD='D:\\' W95_SCRIPT='" + root_ + "/script.txt' '" +
                                    W95_TOOL + "' " + args + " >'" + root_ + "/out.txt' 2>'" +
                                    root_ + "/err.txt'";
        const int status = std::system(command.c_str());
        out_ = Read(root_ + "/out.txt");
        err_ = Read(root_ + "/err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The run log once it holds `wanted` (or after ten seconds).
    std::string RunLogWith(const std::string& wanted) {
        std::string log;
        for (int i = 0; i < 1000 && log.find(wanted) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            log = Read(machine_ + "/drive_c/WINDOWS/TEMP/RUNLOG.TXT");
        }
        return log;
    }
    // Closes the viewers the run left open (a viewer runs until its window
    // closes) and forgets the run log.
    void CloseViewers() {
        ASSERT_TRUE(w95::Machine::use(machine_));
        for (int i = 0; i < 100; ++i) {
            HWND viewer = FindWindowA("KXTextViewer", nullptr);
            if (!viewer)
                break;
            SendMessageA(viewer, WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::filesystem::remove(machine_ + "/drive_c/WINDOWS/TEMP/RUNLOG.TXT");
    }

    std::string root_, machine_, out_, err_;
};

// Read Me on the welcome page: the rich-text read-me with the program the
// registry names for .rtf files, else the text read-me with notepad; both
// are the machine's own viewer.
TEST_F(NewMachineTest, ReadMeOpensTheDistributionsReadMeInTheMachinesViewer) {
    for (const char* program : {"WINDOWS/NOTEPAD.EXE", "Program Files/Accessories/WORDPAD.EXE"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(std::filesystem::exists(machine_ + "/drive_c/" + program));
    }
    const std::string read_me = "page 1\n    click 1061\n    wait 300\n    click cancel\n";
    const auto rtf_size = std::filesystem::file_size(root_ + "/dist/README.RTF");
    const auto txt_size = std::filesystem::file_size(root_ + "/dist/README.TXT");
    struct Case {
        const char* name;
        bool remove_rtf_program;
        std::string shown;
    } cases[] = {
        {"rich text, as the registry says", false,
         "VIEWER shows readme.rtf (" + std::to_string(rtf_size) + " bytes)"},
        {"no program for rich text: notepad", true,
         "VIEWER shows readme.txt (" + std::to_string(txt_size) + " bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove_rtf_program) {
            ASSERT_TRUE(w95::Machine::use(machine_));
            ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "rtffile\\shell"), ERROR_SUCCESS);
        }
        EXPECT_EQ(W95("run 'D:\\INSTALL.EXE'", read_me), 0) << err_;
        const std::string log = RunLogWith(c.shown);
        EXPECT_NE(log.find(c.shown), std::string::npos) << log << err_;
        EXPECT_EQ(log.find("cannot open"), std::string::npos) << log;
        CloseViewers();
    }
}

// The diff of an installation: the product's files, its INI entries and
// shortcuts, its registration; and the text viewer the machine came with
// is not among them.
TEST_F(NewMachineTest, DiffShowsWhatTheInstallationAdded) {
    ASSERT_EQ(W95("snapshot before-setup"), 0) << err_;
    ASSERT_EQ(W95("run 'D:\\INSTALL.EXE' /f /nr"), 0) << err_;
    ASSERT_EQ(W95("diff before-setup"), 0) << err_;
    for (const char* expected : {
             "  added    C:\\Korvex\\KVVIEW.EXE   ",
             "  WIN.INI [Korvex] ",
             "   (added)\n",
             "  added    Programs\\Korvex Display Tools\\Picture Viewer.lnk\n"
             "      target:            C:\\Korvex\\KVVIEW.EXE\n",
             "  HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
             "KorvexSetup   (key added)\n"
             "    + DisplayName    REG_SZ    Korvex Display Utilities\n",
         }) {
        SCOPED_TRACE(expected);
        EXPECT_NE(out_.find(expected), std::string::npos) << out_;
    }
    EXPECT_EQ(out_.find("NOTEPAD.EXE"), std::string::npos) << out_;
}

} // namespace
