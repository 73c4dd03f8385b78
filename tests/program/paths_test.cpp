// paths_test.cpp: the program's path joins.
#include "control/globals.h"
#include "wizard/utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramPaths, DrivePrefix) {
    struct Case {
        const char* path;
        int size;
        const char* expected;
    } cases[] = {
        {"C:\\WINDOWS\\TEMP", 4, "C:\\"},
        {"C:\\", 4, "C:\\"},
        {"D:\\X", 4, "D:\\"},
        {"\\WINDOWS", 4, "\\"},
        {"ABCDEF", 4, "ABC"}, // no backslash in the first three characters
        {"", 4, ""},
        {"C:\\X", 2, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[8];
        memset(out, 'x', sizeof out);
        DrivePrefix(c.path, out, c.size);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(ProgramPaths, JoinDirAndName) {
    struct Case {
        const char* dir;
        const char* name;
        int size;
        const char* expected;
    } cases[] = {
        {"A:\\", "setup.inf", 260, "A:\\setup.inf"},
        {"A:", "setup.inf", 260, "A:\\setup.inf"},
        {"A:\\", "\\setup.inf", 260, "A:\\setup.inf"},
        {"C:\\WINDOWS\\TEMP", "setup.inf", 260, "C:\\WINDOWS\\TEMP\\setup.inf"},
        {"C:\\WINDOWS", "setup.inf", 12, "C:\\WINDOWS\\"},
        {"", "x", 260, "\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        char out[260];
        JoinDirAndName(c.dir, c.name, out, c.size);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(ProgramPaths, ConcatPath) {
    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    } cases[] = {
        {"C:\\KORVEX\\", "\\viewer.exe", "C:\\KORVEX\\viewer.exe"},
        {"C:\\KORVEX", "viewer.exe", "C:\\KORVEX\\viewer.exe"},
        {"C:\\KORVEX\\", "viewer.exe", "C:\\KORVEX\\viewer.exe"},
        {"C:\\KORVEX", "\\viewer.exe", "C:\\KORVEX\\viewer.exe"},
        {"C:\\KORVEX", "", "C:\\KORVEX\\"},
        {"", "viewer.exe", "\\viewer.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        char out[260];
        ConcatPath(out, c.dir, c.name);
        EXPECT_STREQ(out, c.expected);
    }
    // Long parts are cut to 255 characters each and the result to the buffer.
    std::string dir(300, 'd');
    std::string name(300, 'n');
    char out[260 + 16];
    memset(out, 'x', sizeof out);
    ConcatPath(out, dir.c_str(), name.c_str());
    EXPECT_EQ(std::string(out), std::string(255, 'd') + "\\" + std::string(3, 'n'));
    EXPECT_EQ(out[260], 'x'); // nothing written past the 260-byte buffer
}

} // namespace
