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

// The one join of the program: one backslash at the seam, whatever either
// side brings, and a result that says whether it is whole.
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
        {"A:\\", "setup.inf", "A:\\setup.inf"},
        {"A:", "setup.inf", "A:\\setup.inf"},
        {"A:\\", "\\setup.inf", "A:\\setup.inf"},
        {"C:\\WINDOWS\\TEMP", "setup.inf", "C:\\WINDOWS\\TEMP\\setup.inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        char out[260];
        EXPECT_EQ(ConcatPath(out, c.dir, c.name), 1);
        EXPECT_STREQ(out, c.expected);
    }
}

// Long parts are cut to 255 characters each and the result to the buffer;
// the result then says the join is not whole.
TEST(ProgramPaths, ConcatPathCutsToItsBoundsAndSaysSo) {
    struct Case {
        size_t dir, name;
        int whole;
        std::string expected;
    } cases[] = {
        {300, 300, 0, std::string(255, 'd') + "\\" + std::string(3, 'n')},
        {256, 1, 0, std::string(255, 'd') + "\\n"}, // fits the buffer, but not the directory
        {1, 256, 0, "d\\" + std::string(255, 'n')},
        {200, 58, 1, std::string(200, 'd') + "\\" + std::string(58, 'n')}, // 259 characters
        {200, 59, 0, std::string(200, 'd') + "\\" + std::string(58, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir) + " + " + std::to_string(c.name));
        const std::string dir(c.dir, 'd'), name(c.name, 'n');
        char out[260 + 16];
        memset(out, 'x', sizeof out);
        EXPECT_EQ(ConcatPath(out, dir.c_str(), name.c_str()), c.whole);
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_EQ(out[260], 'x'); // nothing written past the 260-byte buffer
    }
}

} // namespace
