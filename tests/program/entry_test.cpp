// entry_test.cpp: the command line and the start mode.
#include "test_machine.h"

#include "control/globals.h"
#include "system/registry.h"

#include <windows.h>

#include <cstring>
#include <string>

using testing_support::MachineTest;

namespace {

// Each test starts and ends with ModeFlags cleared and both override strings emptied, because
// these globals outlive a single test and ParseCommandLine only sets what it finds.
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
        // The folder gets a SETUP.EXE on host C, so the recorded path names a folder that exists
        // when uninstall changes into it.
        WriteHost(HostC(std::string(path) + "\\SETUP.EXE"), "x");
        char value[260] = {};
        lstrcpynA(value, path, sizeof value);
        // All 260 bytes of the zero-filled buffer are written, so the stored value carries NUL
        // padding after the path, not just the text.
        ASSERT_EQ(WriteProductValue("Setup Path", value, sizeof value), 0);
    }
};

// Expected results in the table: texts come back lowercased, /d and /nr count only beside /f or
// /m, /f wins over /m, and MODE_RESTART joins either unless /nr is given.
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
        {"/d\"C:\\X\"", 0, "", ""}, // /d alone is not looked at
        {"/d\"C:\\X\" /nr", 0, "", ""},
        {"/f /d \"C:\\Y\"", MODE_UNATTENDED_F | MODE_RESTART, "c:\\y", ""},
        {"/f /d\"C:\\open", MODE_UNATTENDED_F | MODE_RESTART, "", ""}, // no closing quote
        {"/s\"Korvex Vx4 PCI\"", 0, "", "korvex vx4 pci"},
        {"/s \"Korvex Vx4 PCI\"", 0, "", ""}, // a blank before the quote
        {"/s\"unclosed", 0, "", ""},
        {"uninstall /f", 0, "", ""},           // "uninstall" hides /f and /m
        {"/f /d\"C:\\uninstall\"", 0, "", ""}, // ... even inside a folder name
        {"/M /S\"Vx8\"", MODE_UNATTENDED_M | MODE_RESTART, "", "vx8"},
    };
    // Every case clears the globals first, since a case that sets nothing would otherwise see the
    // previous case's values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ModeFlags = 0;
        DestinationOverride[0] = '\0';
        BoardOverride[0] = '\0';
        char line[512];
        // ParseCommandLine takes a non-const char*, so each literal is copied into a writable
        // 512-byte buffer.
        lstrcpynA(line, c.line, sizeof line);
        ParseCommandLine(line);
        EXPECT_EQ(ModeFlags, c.flags);
        EXPECT_STREQ(DestinationOverride, c.destination);
        EXPECT_STREQ(BoardOverride, c.board);
    }
}

// After "Uninstall" the current directory is the recorded Setup Path, and that directory alone
// then yields maintenance mode.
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

// Maintenance needs a recorded path that matches the current directory regardless of case and no
// /m; a missing record, another folder or /m gives first install.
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
        // The key is removed each round so that the first case really runs with no "Setup Path"
        // and later cases don't inherit one.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
        if (c.recorded)
            RecordSetupPath(c.recorded);
        ModeFlags = c.unattended;
        DetermineStartMode(c.current);
        // The mask drops the unattended bit, which stays set in ModeFlags next to the chosen mode.
        EXPECT_EQ(ModeFlags & (MODE_FIRST_INSTALL | MODE_MAINTENANCE), c.expected);
    }
}

// A value holds the bytes its writer gave: a recorded path of 260 bytes with
// no NUL, or no bytes at all, must still come back as a text that ends within
// the reader's buffer (the start mode and "uninstall" compare and use it).
TEST_F(EntryTest, RecordedTextsEndWithinTheBuffer) {
    // Every path reader fills a caller buffer of the given size and returns 0 on success.
    typedef int (*Reader)(char*, DWORD);
    struct Case {
        const char* value;
        Reader read;
        std::string stored; // the value's bytes, as written
        std::string text;   // what the reader gives
    } cases[] = {
        {"Setup Path", ReadSetupPath, std::string(260, 'S'), std::string(259, 'S')},
        {"Install From", ReadInstallFrom, std::string(260, 'I'), std::string(259, 'I')},
        {"Korvex Dir", ReadKorvexDir, std::string(260, 'K'), std::string(259, 'K')},
        {"Shortcut Path", ReadShortcutPath, std::string(260, 'P'), std::string(259, 'P')},
        {"Setup Path", ReadSetupPath, std::string("C:\\KX", 5), "C:\\KX"},
        {"Setup Path", ReadSetupPath, std::string("C:\\KX\0\0", 7), "C:\\KX"},
        {"Install From", ReadInstallFrom, std::string(), ""},
    };
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " of " + std::to_string(c.stored.size()) + " bytes");
        // The size excludes any terminator: 260 letters leave no NUL, the 7-byte case ends in two
        // NULs, and the empty string writes zero bytes.
        ASSERT_EQ(RegSetValueExA(key, c.value, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(c.stored.data()),
                                 static_cast<DWORD>(c.stored.size())),
                  ERROR_SUCCESS);
        // The reader is told 260 bytes; the 8 extra bytes are a guard that must stay untouched.
        char buffer[260 + 8];
        // Filling with 'x' makes both a missing terminator and a write past 260 visible.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(c.read(buffer, 260), 0);
        // This check comes before std::string(buffer), which would otherwise read past the buffer
        // looking for a NUL.
        ASSERT_NE(memchr(buffer, '\0', 260), nullptr) << "no NUL within the buffer";
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(std::string(buffer + 260, 8), std::string(8, 'x')) << "written past the buffer";
    }
    RegCloseKey(key);

    // The plain reader ends its text the same way.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Korvex", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 16 letters into a 16-byte limit: the reader keeps 15 and ends with a NUL in the last byte.
    const std::string full(16, 'F');
    ASSERT_EQ(RegSetValueExA(key, "Full", 0, REG_SZ, reinterpret_cast<const BYTE*>(full.data()),
                             static_cast<DWORD>(full.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    char small[16 + 4];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Korvex", "Full", small, 16), 0);
    EXPECT_EQ(std::string(small), std::string(15, 'F'));
    // The four bytes past the stated size of 16 must still be 'x'.
    EXPECT_EQ(std::string(small + 16, 4), "xxxx");
}

} // namespace
