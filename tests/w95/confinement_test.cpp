// confinement_test.cpp: the drive-confinement rule on its own: which real
// paths lie within a root, which host paths (links followed) lie on a
// drive, and the Windows path of a host file.  The rule as the Win32 calls
// show it is in paths_test.cpp (LinkTest).
#include "test_machine.h"

#include "w95/kernel/confinement.h"

#include <optional>
#include <string>
#include <unistd.h>

using testing_support::MachineTest;

namespace {

TEST(ConfinementRule, ARealPathIsWithinItsRootOrBelowIt) {
    struct Case {
        const char* real;
        const char* root;
        bool within;
    } cases[] = {
        {"/m/drive_c", "/m/drive_c", true},
        {"/m/drive_c/WINDOWS", "/m/drive_c", true},
        {"/m/drive_c/WINDOWS/WIN.INI", "/m/drive_c", true},
        {"/m/drive_c2", "/m/drive_c", false}, // a longer name is not below
        {"/m/drive_c2/x", "/m/drive_c", false},
        {"/m/drive", "/m/drive_c", false},
        {"/m", "/m/drive_c", false},
        {"/", "/m/drive_c", false},
        {"/etc/passwd", "/m/drive_c", false},
        {"/etc/passwd", "/", true}, // a drive on the host's root holds everything
        {"/", "/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.real) + " within " + c.root);
        EXPECT_EQ(w95::real_path_within(c.real, c.root), c.within);
    }
}

class ConfinementTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& o) override {
        o.drives['A'] = "";                  // a floppy drive with no disk
        o.drives['D'] = root_ + "/cdrom";    // a CD with the distribution
        o.drives['E'] = root_ + "/via_link"; // a drive whose root is a link
    }
    void SetUp() override {
        MachineTest::SetUp();
        outside_ = Scratch("outside");
        WriteHost(outside_ + "/secret.txt", "secret");
        WriteHost(root_ + "/cdrom/SETUP.INF", "[x]\n");
        WriteHost(root_ + "/cdrom2/SETUP.INF", "[y]\n"); // beside D:, not on it
        WriteHost(root_ + "/real_e/DATA.TXT", "e");
        Link(root_ + "/real_e", root_ + "/via_link");
        Link(outside_, HostC("C:\\out"));
        Link(outside_ + "/secret.txt", HostC("C:\\outfile"));
        Link(outside_ + "/missing.txt", HostC("C:\\dangling"));
        Link("..", HostC("C:\\up")); // the machine directory
        Link(HostC("C:\\WINDOWS"), HostC("C:\\in"));
        Link("WINDOWS/WIN.INI", HostC("C:\\infile"));
        Link(root_ + "/cdrom2/SETUP.INF", root_ + "/cdrom/beside");
    }
    static void Link(const std::string& target, const std::string& link) {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    }
    static std::string Real(const std::string& host) {
        std::string real;
        EXPECT_TRUE(w95::real_host_path(host, real)) << host;
        return real;
    }
    std::string outside_;
};

TEST_F(ConfinementTest, AHostPathIsOnItsDriveOnlyWhenItsRealPathIs) {
    struct Case {
        char drive;
        std::string host;
        std::optional<std::string> real; // nullopt: refused
    } cases[] = {
        {'C', HostC("C:\\WINDOWS\\WIN.INI"), Real(HostC("C:\\WINDOWS\\WIN.INI"))},
        {'C', HostC("C:\\"), Real(HostC("C:\\"))},
        {'C', HostC("C:\\in"), Real(HostC("C:\\WINDOWS"))},
        {'C', HostC("C:\\infile"), Real(HostC("C:\\WINDOWS\\WIN.INI"))},
        {'C', HostC("C:\\in\\SYSTEM.INI"), Real(HostC("C:\\WINDOWS\\SYSTEM.INI"))},
        {'E', root_ + "/via_link/DATA.TXT", Real(root_ + "/real_e/DATA.TXT")},
        {'C', HostC("C:\\out"), std::nullopt},
        {'C', HostC("C:\\out\\secret.txt"), std::nullopt},
        {'C', HostC("C:\\outfile"), std::nullopt},
        {'C', HostC("C:\\dangling"), std::nullopt},
        {'C', HostC("C:\\up"), std::nullopt},
        {'C', HostC("C:\\up\\machine.ini"), std::nullopt},
        {'C', HostC("C:\\missing.txt"), std::nullopt},
        {'D', root_ + "/cdrom/beside", std::nullopt},    // a name that only begins like D:'s root
        {'C', root_ + "/cdrom/SETUP.INF", std::nullopt}, // on a drive, but another one
        {'A', root_ + "/cdrom/SETUP.INF", std::nullopt}, // no medium
        {'Q', HostC("C:\\WINDOWS\\WIN.INI"), std::nullopt}, // no such drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.drive) + ": " + c.host);
        std::string real = "(untouched)";
        const bool on_drive = w95::real_path_on_drive(c.drive, c.host, real);
        EXPECT_EQ(on_drive, c.real.has_value());
        if (c.real) {
            EXPECT_EQ(real, *c.real);
        }
    }
}

TEST_F(ConfinementTest, AHostFileOnADriveHasAWindowsPath) {
    Link(HostC("C:\\WINDOWS\\WIN.INI"), outside_ + "/to_win_ini");
    struct Case {
        std::string host;
        std::optional<std::string> windows;
    } cases[] = {
        {HostC("C:\\WINDOWS\\WIN.INI"), "C:\\WINDOWS\\WIN.INI"},
        {HostC("C:\\WINDOWS"), "C:\\WINDOWS"},
        {root_ + "/cdrom/SETUP.INF", "D:\\SETUP.INF"},
        {root_ + "/cdrom", "D:\\"}, // a drive's root itself
        {HostC("C:\\"), "C:\\"},
        {root_ + "/via_link/DATA.TXT", "E:\\DATA.TXT"},
        {root_ + "/real_e/DATA.TXT", "E:\\DATA.TXT"},       // the real path of E:'s root
        {outside_ + "/to_win_ini", "C:\\WINDOWS\\WIN.INI"}, // a link into a drive: its target
        {HostC("C:\\in\\WIN.INI"), "C:\\WINDOWS\\WIN.INI"},
        {root_ + "/cdrom2/SETUP.INF", std::nullopt}, // beside D:'s root, not below it
        {root_ + "/cdrom/beside", std::nullopt},     // a link off the drive
        {outside_ + "/secret.txt", std::nullopt},
        {HostC("C:\\outfile"), std::nullopt},
        {HostC("C:\\dangling"), std::nullopt},
        {HostC("C:\\missing.txt"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(w95::windows_path_of_host_file(c.host), c.windows);
    }
}

} // namespace
