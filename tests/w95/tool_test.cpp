// tool_test.cpp: the w95 command as a user runs it.
#include "test_machine.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using testing_support::MachineTest;

namespace {

struct ToolRun {
    int status;
    std::string out;
};

class ToolTest : public MachineTest {
  protected:
    // Runs `w95 ARGS` on this test's machine, capturing standard output.
    ToolRun W95(const std::string& args) {
        const char* bin = std::getenv("W95_TEST_BIN");
        std::string cmd = "W95_MACHINE='" + machine_ + "' '" + std::string(bin ? bin : ".") +
                          "/w95' " + args + " 2>&1";
        ToolRun r{-1, ""};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
};

TEST_F(ToolTest, BootCarriesOutRenameLines) {
    WriteHost(HostC("C:\\WINDOWS\\SYSTEM\\KVX.DRV"), "old driver");
    WriteHost(HostC("C:\\KVX.DRV"), "new driver");
    WriteHost(HostC("C:\\Korvex Tools\\SETUP.EXE"), "setup");
    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"),
              "[Rename]\r\n"
              "C:\\WINDOWS\\SYSTEM\\KVX.DRV=C:\\KVX.DRV\r\n"
              "NUL=C:\\KORVEX~1\\SETUP.EXE\r\n"
              "C:\\WINDOWS\\GONE.DLL=C:\\NOSUCH.DLL\r\n"
              "[Other]\r\nkept=1\r\n");
    ToolRun r = W95("boot");
    EXPECT_EQ(r.status, 1) << r.out; // one line could not be carried out
    EXPECT_NE(r.out.find("FAILED: C:\\WINDOWS\\GONE.DLL=C:\\NOSUCH.DLL"), std::string::npos)
        << r.out;
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\KVX.DRV")), "new driver");
    EXPECT_FALSE(HostExists(HostC("C:\\KVX.DRV")));
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools\\SETUP.EXE")));
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\wininit.ini")), "[Rename]\r\n[Other]\r\nkept=1\r\n");

    r = W95("boot"); // nothing left to do
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(ToolTest, NewMachineTakesItsOptions) {
    std::string dir = root_ + "/second";
    std::string cd = Scratch("cd");
    ToolRun r = W95("new '" + dir + "' --adapter 'Korvex Vx8 AGP' --drive D=" + cd +
                " --free C=1000000 --screen 800x600");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string ini = ReadHost(dir + "/machine.ini");
    for (const char* expected : {"Adapter=Korvex Vx8 AGP", "ScreenWidth=800", "C=1000000",
                                 "A=\r\n"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(ini.find(expected), std::string::npos) << ini;
    }
    EXPECT_NE(ini.find("D=" + cd), std::string::npos) << ini;
    EXPECT_TRUE(HostExists(dir + "/drive_c/WINDOWS/Start Menu/Programs/StartUp"));

    EXPECT_EQ(W95("new '" + dir + "'").status, 1); // already a machine
    struct Bad {
        const char* args;
    } bad[] = {{"new"}, {"new x --drive 1=y"}, {"new x --free C=lots"}, {"new x --bogus"},
               {"frobnicate"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        EXPECT_EQ(W95(b.args).status, 2);
    }
}

TEST_F(ToolTest, RegAndReportShowTheMachine) {
    ToolRun reg = W95("reg");
    ASSERT_EQ(reg.status, 0) << reg.out;
    EXPECT_EQ(reg.out.rfind("REGEDIT4\r\n", 0), 0u);
    EXPECT_NE(reg.out.find("[HKEY_USERS\\.DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion"
                           "\\Explorer\\Shell Folders]"),
              std::string::npos);

    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"), "[Rename]\r\nNUL=C:\\OLD.DLL\r\n");
    ToolRun report = W95("report");
    ASSERT_EQ(report.status, 0) << report.out;
    for (const char* expected : {"A:\\  (no disk)", "C:\\WINDOWS\\WIN.INI", "delete C:\\OLD.DLL",
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.rtf"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(report.out.find(expected), std::string::npos) << report.out;
    }

    WriteHost(machine_ + "/registry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"v\"=junk\r\n");
    reg = W95("reg");
    EXPECT_EQ(reg.status, 1);
    EXPECT_NE(reg.out.find("line 4"), std::string::npos) << reg.out;
}

TEST_F(ToolTest, HelpForEveryVerb) {
    for (const char* args : {"--help", "help new", "new --help", "boot --help", "reg --help",
                             "report --help", "help boot"}) {
        SCOPED_TRACE(args);
        ToolRun r = W95(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: w95"), std::string::npos) << r.out;
    }
}

} // namespace
