// entry_test.cpp: the command line and the start mode.
#include "test_machine.h"

#include "control/globals.h"
#include "system/registry.h"

#include <windows.h>

#include <string>

using testing_support::MachineTest;

namespace {

class EntryTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ModeFlags = 0;
        DestinationOverride[0] = '\0';
        BoardOverride[0] = '\0';
    }
    void TearDown() override {
        ModeFlags = 0;
        MachineTest::TearDown();
    }
    void RecordSetupPath(const char* path) {
        WriteHost(HostC(std::string(path) + "\\SETUP.EXE"), "x");
        char value[260] = {};
        lstrcpynA(value, path, sizeof value);
        ASSERT_EQ(WriteProductValue("Setup Path", value, sizeof value), 0);
    }
};

TEST_F(EntryTest, CommandLineSwitches) {
    struct Case {
        const char* line;
        DWORD flags;
        const char* destination;
        const char* board;
    } cases[] = {
        {"", 0, "", ""},
        {"/F /D\"C:\\KX Tools\" /NR", MODE_UNATTENDED_F | MODE_NO_RESTART, "c:\\kx tools", ""},
        {"/m", MODE_UNATTENDED_M | MODE_RESTART, "", ""},
        {"/f /m", MODE_UNATTENDED_F | MODE_RESTART, "", ""},
        {"/d\"C:\\X\"", 0, "", ""},                       // /d alone is not looked at
        {"/d\"C:\\X\" /nr", 0, "", ""},
        {"/f /d \"C:\\Y\"", MODE_UNATTENDED_F | MODE_RESTART, "c:\\y", ""},
        {"/f /d\"C:\\open", MODE_UNATTENDED_F | MODE_RESTART, "", ""}, // no closing quote
        {"/s\"Korvex Vx4 PCI\"", 0, "", "korvex vx4 pci"},
        {"/s \"Korvex Vx4 PCI\"", 0, "", ""},               // a blank before the quote
        {"/s\"unclosed", 0, "", ""},
        {"uninstall /f", 0, "", ""},                         // "uninstall" hides /f and /m
        {"/f /d\"C:\\uninstall\"", 0, "", ""},               // ... even inside a folder name
        {"/M /S\"Vx8\"", MODE_UNATTENDED_M | MODE_RESTART, "", "vx8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ModeFlags = 0;
        DestinationOverride[0] = '\0';
        BoardOverride[0] = '\0';
        char line[512];
        lstrcpynA(line, c.line, sizeof line);
        ParseCommandLine(line);
        EXPECT_EQ(ModeFlags, c.flags);
        EXPECT_STREQ(DestinationOverride, c.destination);
        EXPECT_STREQ(BoardOverride, c.board);
    }
}

TEST_F(EntryTest, UninstallEntersTheSetupDirectory) {
    RecordSetupPath("C:\\KORVEX\\SETUP");
    char line[] = "Uninstall";
    ParseCommandLine(line);
    char current[260];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_STREQ(current, "C:\\KORVEX\\SETUP");
    DetermineStartMode(current);
    EXPECT_EQ(ModeFlags, static_cast<DWORD>(MODE_MAINTENANCE));
}

TEST_F(EntryTest, StartMode) {
    struct Case {
        const char* recorded; // nullptr: no "Setup Path"
        const char* current;
        DWORD unattended;
        DWORD expected;
    } cases[] = {
        {nullptr, "C:\\KORVEX\\SETUP", 0, MODE_FIRST_INSTALL},
        {"C:\\KORVEX\\SETUP", "c:\\korvex\\setup", 0, MODE_MAINTENANCE},
        {"C:\\KORVEX\\SETUP", "D:\\", 0, MODE_FIRST_INSTALL},
        {"C:\\KORVEX\\SETUP", "C:\\KORVEX\\SETUP", MODE_UNATTENDED_M, MODE_FIRST_INSTALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
        if (c.recorded)
            RecordSetupPath(c.recorded);
        ModeFlags = c.unattended;
        DetermineStartMode(c.current);
        EXPECT_EQ(ModeFlags & (MODE_FIRST_INSTALL | MODE_MAINTENANCE), c.expected);
    }
}

} // namespace
