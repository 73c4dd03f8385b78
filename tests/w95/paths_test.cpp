// paths_test.cpp: Windows paths over the machine's drives.
#include "test_machine.h"

#include "w95/base/ini_document.h"
#include "w95/kernel/path.h"

#include <windows.h>

using testing_support::MachineTest;

namespace {

class PathTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& o) override {
        o.drives['A'] = "";                       // no disk
        o.drives['D'] = root_ + "/cdrom";          // a CD with the distribution
    }
    void SetUp() override {
        MachineTest::SetUp();
        WriteHost(root_ + "/cdrom/SETUP.INF", "[x]\n");
        WriteHost(HostC("C:\\Program Files\\Korvex Tools\\readme.txt"), "hi");
    }
};

TEST_F(PathTest, FullPathsStayWithinTheirDrive) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\WINDOWS\\..\\..\\..\\x", "C:\\x"},
        {"c:/windows/./system", "c:\\windows\\system"},
        {"\\WINDOWS", "C:\\WINDOWS"},
        {"D:SETUP.INF", "D:\\SETUP.INF"},
        {"temp\\", "C:\\temp"},
        {"C:\\name. . ", "C:\\name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string full;
        DWORD err = 0;
        ASSERT_TRUE(w95::full_windows_path(c.in, full, err));
        EXPECT_TRUE(w95::equal_nocase(full, c.out)) << full;
    }
}

} // namespace
