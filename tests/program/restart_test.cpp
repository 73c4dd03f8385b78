// restart_test.cpp: [Rename] edits of wininit.ini and drive A: before a restart.
#include "test_machine.h"

#include "control/globals.h"

#include <cstdio>
#include <string>

using testing_support::MachineTest;

namespace {

// Gives each test the host file behind the machine's wininit.ini, so a test can seed it with exact
// bytes before an edit and compare the raw text after it, CRLF endings included.
class RenameTest : public MachineTest {
  protected:
    std::string WininitPath() { return HostC("C:\\WINDOWS\\wininit.ini"); }
};

// Lines added in an edit go after the lines already in [Rename], in their order; the file changes
// only at EndRenameEdit, which returns nonzero when it has written.
TEST_F(RenameTest, NewLinesFollowTheExistingOnes) {
    WriteHost(WininitPath(), "[Rename]\r\n"
                             "NUL=C:\\OLD\\A.DLL\r\n"
                             "C:\\WINDOWS\\SYSTEM\\B.DRV=C:\\B.DRV\r\n");
    // Returns 1 when the edit opens; until EndRenameEdit the added lines are held by the edit, not
    // in the file.
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\KORVEX\\SETUP.EXE"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), "[Rename]\r\n"
                                       "NUL=C:\\OLD\\A.DLL\r\n"
                                       "C:\\WINDOWS\\SYSTEM\\B.DRV=C:\\B.DRV\r\n"
                                       "NUL=C:\\KORVEX\\SETUP.EXE\r\n");
}

// With no [Rename] section, the end of the edit appends one after everything already there,
// keeping the comment line and the other section as they were.
TEST_F(RenameTest, SectionIsCreatedWhenMissing) {
    WriteHost(WininitPath(), "; kept\r\n[Other]\r\nx=1\r\n");
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\A"), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\B"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()),
              "; kept\r\n[Other]\r\nx=1\r\n[Rename]\r\nNUL=C:\\A\r\nNUL=C:\\B\r\n");
}

// An edit that adds nothing leaves the file byte for byte as it was.
TEST_F(RenameTest, EditThatAddsNothingKeepsTheSection) {
    const std::string text = "[Rename]\r\nNUL=C:\\A\r\nC:\\X=C:\\Y\r\n";
    WriteHost(WininitPath(), text);
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), text);
}

// Outside an open edit, adding and ending return 0 and the file is untouched; EditRenameSection
// with operation 7 returns 1 without writing.
TEST_F(RenameTest, NothingHappensOutsideAnEdit) {
    const std::string text = "[Rename]\r\nNUL=C:\\A\r\n";
    WriteHost(WininitPath(), text);
    EXPECT_EQ(AddRenameLine("NUL=C:\\B"), 0);
    EXPECT_EQ(EndRenameEdit(), 0);
    EXPECT_EQ(EditRenameSection(7, "NUL=C:\\B"), 1); // an unknown operation does nothing
    EXPECT_EQ(ReadHost(WininitPath()), text);

    ASSERT_EQ(BeginRenameEdit(), 1);
    // A null line is refused with 0 even inside an open edit.
    EXPECT_EQ(AddRenameLine(nullptr), 0);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(EndRenameEdit(), 0); // the edit is closed
}

// A second Begin while an edit is open returns 1 and discards the lines added so far, so only
// lines added after it reach the file.
TEST_F(RenameTest, BeginAgainDropsUnwrittenLines) {
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\DROPPED"), 1);
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\KEPT"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), "[Rename]\r\nNUL=C:\\KEPT\r\n");
}

// The edit holds its lines in 30000 bytes, each line taking its length plus a NUL, and one final
// NUL ends the list.
TEST_F(RenameTest, LineThatDoesNotFitIsRefused) {
    ASSERT_EQ(BeginRenameEdit(), 1);
    // Lines of one length, each naming another file.
    auto line_of = [](int n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        // Each line is "NUL=C:\" (7) plus 196 F's plus 4 digits, 207 characters; with its NUL, 208
        // bytes.
        return "NUL=C:\\" + std::string(196, 'F') + number;
    };
    int added = 0;
    while (AddRenameLine(line_of(added).c_str()))
        ++added;
    // 30000 bytes hold this many lines with their NULs and the final NUL.
    EXPECT_EQ(added, static_cast<int>((30000 - 1) / (line_of(0).size() + 1)));
    // "NUL=C:\SHORT" needs 13 more bytes, 29966 in all, so it fits after the refused long line.
    EXPECT_EQ(AddRenameLine("NUL=C:\\SHORT"), 1); // a shorter one still fits
    ASSERT_NE(EndRenameEdit(), 0);
    std::string text = ReadHost(WininitPath());
    size_t lines = 0;
    // Counts "NUL=" once per line; the F padding and the digits never form it.
    for (size_t at = 0; (at = text.find("NUL=", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(added) + 1);
}

// A line already pending is not added again, however it names its files:
// letters in another case, the short form of a folder, a relative path.
TEST_F(RenameTest, ALinePendingAlreadyIsNotAddedAgain) {
    // The folder must exist, and the current directory must be its parent, so that the short form
    // and the relative path in the cases resolve to the file named by the pending line.
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Korvex Tools", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
    const std::string pending =
        "[Rename]\r\n"
        "NUL=C:\\KORVEX\\SETUP\\INSTALL.EXE\r\n"
        "C:\\Program Files\\Korvex Tools\\KVSWITCH.DLL=C:\\KVSWITCH.DLL\r\n";
    const struct {
        // Both sides of a line are compared: the same destination with another source, or the same
        // file as source instead of destination, is a new line.
        const char* line;
        bool added;
    } cases[] = {
        {"NUL=C:\\KORVEX\\SETUP\\INSTALL.EXE", false},
        {"nul=c:\\korvex\\setup\\install.exe", false},
        {"NUL=C:\\KORVEX\\SETUP\\..\\SETUP\\INSTALL.EXE", false},
        {"C:\\PROGRA~1\\KORVEX~1\\KVSWITCH.DLL=C:\\KVSWITCH.DLL", false},
        {"Korvex Tools\\kvswitch.dll=C:\\KVSWITCH.DLL", false},
        {"NUL=C:\\KORVEX\\SETUP\\SETUP.INF", true},
        {"C:\\PROGRA~1\\KORVEX~1\\KVSWITCH.DLL=C:\\OTHER.DLL", true},
        {"NUL=C:\\PROGRA~1\\KORVEX~1\\KVSWITCH.DLL", true},
        {"C:\\KORVEX\\SETUP\\INSTALL.EXE=C:\\INSTALL.EXE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteHost(WininitPath(), pending);
        ASSERT_EQ(BeginRenameEdit(), 1);
        // AddRenameLine returns 1 whether it appends the line or drops it as already pending; only
        // the file shows which.
        EXPECT_EQ(AddRenameLine(c.line), 1);
        ASSERT_NE(EndRenameEdit(), 0);
        EXPECT_EQ(ReadHost(WininitPath()), c.added ? pending + c.line + "\r\n" : pending);
    }
    // Nor twice in one edit.
    WriteHost(WininitPath(), "");
    ASSERT_EQ(BeginRenameEdit(), 1);
    EXPECT_EQ(AddRenameLine("NUL=C:\\A.DLL"), 1);
    // Differs only in case from the line before it, so the edit drops it.
    EXPECT_EQ(AddRenameLine("NUL=c:\\a.dll"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), "[Rename]\r\nNUL=C:\\A.DLL\r\n");
}

// A file just installed takes out every pending line that would delete it,
// put another copy over it, or move it away; the copy that waited to
// replace it goes too.  Lines about other files stay, in their order.
TEST_F(RenameTest, InstallingAFileCancelsWhatIsPendingForIt) {
    // These files must exist for their short and long names to resolve to the names in the pending
    // lines.
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Korvex Tools", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\KORVEX", nullptr));
    for (const char* file : {"C:\\Program Files\\Korvex Tools\\KVVIEW.EXE", "C:\\KORVEX\\A.DLL",
                             "C:\\A.DLL", "C:\\B.DLL", "C:\\KORVEX\\B.DLL"})
        ASSERT_TRUE(testing_support::WriteWin(file, "x")) << file;
    const std::string pending = "[Rename]\r\n"
                                "NUL=C:\\PROGRA~1\\KORVEX~1\\KVVIEW.EXE\r\n"
                                "C:\\KORVEX\\A.DLL=C:\\A.DLL\r\n"
                                "NUL=C:\\KORVEX\\OTHER.DLL\r\n"
                                "C:\\ELSEWHERE\\B.DLL=C:\\B.DLL\r\n"
                                "NUL=c:\\korvex\\a.dll\r\n";
    const struct {
        const char* installed;
        const char* left;      // the section afterwards
        const char* copy_gone; // the copy that waited, deleted; or null
    } cases[] = {
        {"C:\\Program Files\\Korvex Tools\\kvview.exe",
         "[Rename]\r\nC:\\KORVEX\\A.DLL=C:\\A.DLL\r\nNUL=C:\\KORVEX\\OTHER.DLL\r\n"
         "C:\\ELSEWHERE\\B.DLL=C:\\B.DLL\r\nNUL=c:\\korvex\\a.dll\r\n",
         nullptr},
        {"C:\\KORVEX\\A.DLL",
         "[Rename]\r\nNUL=C:\\PROGRA~1\\KORVEX~1\\KVVIEW.EXE\r\nNUL=C:\\KORVEX\\OTHER.DLL\r\n"
         "C:\\ELSEWHERE\\B.DLL=C:\\B.DLL\r\n",
         "C:\\A.DLL"},
        // A file installed where a copy waited to be moved away from.
        {"C:\\B.DLL",
         "[Rename]\r\nNUL=C:\\PROGRA~1\\KORVEX~1\\KVVIEW.EXE\r\nC:\\KORVEX\\A.DLL=C:\\A.DLL\r\n"
         "NUL=C:\\KORVEX\\OTHER.DLL\r\nNUL=c:\\korvex\\a.dll\r\n",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        WriteHost(WininitPath(), pending);
        // Rewritten on each pass because the second case deletes C:\A.DLL as the copy that waited.
        ASSERT_TRUE(testing_support::WriteWin("C:\\A.DLL", "x"));
        // For C:\KORVEX\A.DLL, two lines go: "C:\KORVEX\A.DLL=C:\A.DLL", whose waiting copy
        // C:\A.DLL is deleted, and the lower-case "NUL=c:\korvex\a.dll".
        EXPECT_EQ(CancelRenameLines(c.installed), 1);
        EXPECT_EQ(ReadHost(WininitPath()), c.left);
        if (c.copy_gone) {
            EXPECT_EQ(GetFileAttributesA(c.copy_gone), INVALID_FILE_ATTRIBUTES);
        }
        // In the third case C:\B.DLL was the source of the removed line; the file itself stays.
        EXPECT_NE(GetFileAttributesA("C:\\B.DLL"), INVALID_FILE_ATTRIBUTES) << "installed: kept";
    }
    // Nothing pending for the file: the section is not rewritten, nor made.
    WriteHost(WininitPath(), pending);
    // Returns 0 when no line concerns the file, and leaves the text as it was.
    EXPECT_EQ(CancelRenameLines("C:\\KORVEX\\B.DLL"), 0);
    EXPECT_EQ(ReadHost(WininitPath()), pending);
    DeleteFileA("C:\\WINDOWS\\wininit.ini");
    // With no wininit.ini at all, it returns 0 and does not create one.
    EXPECT_EQ(CancelRenameLines("C:\\KORVEX\\B.DLL"), 0);
    EXPECT_FALSE(HostExists(WininitPath()));
}

// Drive A: is mapped to the scratch folder "floppy" only when disk_ is set; DiskInDriveATest sets
// it before the base SetUp runs.
class DriveATest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& o) override {
        if (disk_)
            o.drives['A'] = Scratch("floppy");
    }
    bool disk_ = false;
};

TEST_F(DriveATest, NoDiskInTheDrive) {
    // With no folder behind A:, DiskInDriveA returns 0.
    EXPECT_EQ(DiskInDriveA(), 0);
}

class DiskInDriveATest : public DriveATest {
  protected:
    void SetUp() override {
        disk_ = true;
        DriveATest::SetUp();
    }
};

TEST_F(DiskInDriveATest, EmptyOrFullDiskIsADisk) {
    EXPECT_EQ(DiskInDriveA(), 1); // formatted and empty
    // root_ + "/floppy" is the host folder behind A:; a file written there still counts as a disk.
    WriteHost(root_ + "/floppy/SETUP.INF", "[x]\r\n");
    EXPECT_EQ(DiskInDriveA(), 1);
}

} // namespace
