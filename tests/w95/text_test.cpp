// text_test.cpp: the layer's small text helpers: ASCII case, and the text
// of Windows and host paths.
#include "w95/base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only A to Z and a to z change case. Bytes above 0x7F, digits, punctuation and spaces pass
// through unchanged, and equal_nocase uses the same rule, so two different high bytes stay
// unequal.
TEST(TextTest, CaseChangesTouchOnlyAsciiLetters) {
    const std::string mixed = "Setup-1.inf \xC4\xE4~z";
    EXPECT_EQ(w95::ascii_upper(mixed), "SETUP-1.INF \xC4\xE4~Z");
    EXPECT_EQ(w95::ascii_lower(mixed), "setup-1.inf \xC4\xE4~z");
    EXPECT_EQ(w95::ascii_upper('q'), 'Q');
    EXPECT_EQ(w95::ascii_upper('\xE4'), '\xE4');
    EXPECT_TRUE(w95::equal_nocase("WIN.INI", "win.ini"));
    EXPECT_FALSE(w95::equal_nocase("\xC4", "\xE4"));
}

// join_windows_path adds one backslash only when dir is non-empty and ends in neither a slash, a
// backslash nor a drive colon. A forward slash is kept as written, and an empty name still gets
// the backslash.
TEST(TextTest, AWindowsPathIsJoinedWithOneBackslash) {
    struct Case {
        const char* dir;
        const char* name;
        const char* joined;
    } cases[] = {
        {"C:\\WINDOWS", "WIN.INI", "C:\\WINDOWS\\WIN.INI"},
        {"C:\\", "AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
        {"C:", "FILE.TXT", "C:FILE.TXT"}, // drive-relative stays so
        {"D:/SETUP/", "SETUP.INF", "D:/SETUP/SETUP.INF"},
        {"", "SETUP.EXE", "SETUP.EXE"},
        {"SUB", "", "SUB\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        EXPECT_EQ(w95::join_windows_path(c.dir, c.name), c.joined);
    }
}

// windows_directory_of cuts at the last backslash but keeps the backslash of a root, and gives ""
// when there is no backslash, as in every host path. host_directory_of cuts at the last slash,
// giving "." when there is none and "/" at the top level.
TEST(TextTest, TheDirectoryOfAPathKeepsARootWhole) {
    struct Case {
        const char* path;
        const char* windows_dir;
        const char* host_dir;
    } cases[] = {
        {"C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS", "."},
        {"C:\\WIN.INI", "C:\\", "."},
        {"C:\\", "C:\\", "."},
        {"WIN.INI", "", "."},
        {"/m/drive_c/WINDOWS", "", "/m/drive_c"},
        {"/m", "", "/"},
        {"/", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(w95::windows_directory_of(c.path), c.windows_dir);
        EXPECT_EQ(w95::host_directory_of(c.path), c.host_dir);
    }
}

// A pointer value up to 0xFFFF counts as a number, while 0x10000 does not. A real string address
// is never one, even when the text spells a number.
TEST(TextTest, OrdinalsAreNumbersBelow0x10000) {
    EXPECT_TRUE(w95::is_ordinal(reinterpret_cast<const void*>(uintptr_t{1})));
    EXPECT_TRUE(w95::is_ordinal(reinterpret_cast<const void*>(uintptr_t{0xFFFF})));
    EXPECT_FALSE(w95::is_ordinal(reinterpret_cast<const void*>(uintptr_t{0x10000})));
    EXPECT_FALSE(w95::is_ordinal("#100"));
}

} // namespace
