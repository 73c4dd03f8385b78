// restart_test.cpp: [Rename] edits of wininit.ini and drive A: before a restart.
#include "test_machine.h"

#include "control/globals.h"

#include <string>

using testing_support::MachineTest;

namespace {

class RenameTest : public MachineTest {
  protected:
    std::string WininitPath() { return HostC("C:\\WINDOWS\\wininit.ini"); }
};

TEST_F(RenameTest, NewLinesFollowTheExistingOnes) {
    WriteHost(WininitPath(), "[Rename]\r\n"
                             "NUL=C:\\OLD\\A.DLL\r\n"
                             "C:\\WINDOWS\\SYSTEM\\B.DRV=C:\\B.DRV\r\n");
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\KORVEX\\SETUP.EXE"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), "[Rename]\r\n"
                                       "NUL=C:\\OLD\\A.DLL\r\n"
                                       "C:\\WINDOWS\\SYSTEM\\B.DRV=C:\\B.DRV\r\n"
                                       "NUL=C:\\KORVEX\\SETUP.EXE\r\n");
}

TEST_F(RenameTest, SectionIsCreatedWhenMissing) {
    WriteHost(WininitPath(), "; kept\r\n[Other]\r\nx=1\r\n");
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\A"), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\B"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()),
              "; kept\r\n[Other]\r\nx=1\r\n[Rename]\r\nNUL=C:\\A\r\nNUL=C:\\B\r\n");
}

TEST_F(RenameTest, EditThatAddsNothingKeepsTheSection) {
    const std::string text = "[Rename]\r\nNUL=C:\\A\r\nC:\\X=C:\\Y\r\n";
    WriteHost(WininitPath(), text);
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), text);
}

TEST_F(RenameTest, NothingHappensOutsideAnEdit) {
    const std::string text = "[Rename]\r\nNUL=C:\\A\r\n";
    WriteHost(WininitPath(), text);
    EXPECT_EQ(AddRenameLine("NUL=C:\\B"), 0);
    EXPECT_EQ(EndRenameEdit(), 0);
    EXPECT_EQ(EditRenameSection(7, "NUL=C:\\B"), 1); // an unknown operation does nothing
    EXPECT_EQ(ReadHost(WininitPath()), text);

    ASSERT_EQ(BeginRenameEdit(), 1);
    EXPECT_EQ(AddRenameLine(nullptr), 0);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(EndRenameEdit(), 0); // the edit is closed
}

TEST_F(RenameTest, BeginAgainDropsUnwrittenLines) {
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\DROPPED"), 1);
    ASSERT_EQ(BeginRenameEdit(), 1);
    ASSERT_EQ(AddRenameLine("NUL=C:\\KEPT"), 1);
    ASSERT_NE(EndRenameEdit(), 0);
    EXPECT_EQ(ReadHost(WininitPath()), "[Rename]\r\nNUL=C:\\KEPT\r\n");
}

TEST_F(RenameTest, LineThatDoesNotFitIsRefused) {
    ASSERT_EQ(BeginRenameEdit(), 1);
    std::string line = "NUL=C:\\" + std::string(200, 'F');
    int added = 0;
    while (AddRenameLine(line.c_str()))
        ++added;
    // 30000 bytes hold this many lines with their NULs and the final NUL.
    EXPECT_EQ(added, static_cast<int>((30000 - 1) / (line.size() + 1)));
    EXPECT_EQ(AddRenameLine("NUL=C:\\SHORT"), 1); // a shorter one still fits
    ASSERT_NE(EndRenameEdit(), 0);
    std::string text = ReadHost(WininitPath());
    size_t lines = 0;
    for (size_t at = 0; (at = text.find("NUL=", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(added) + 1);
}

class DriveATest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& o) override {
        if (disk_)
            o.drives['A'] = Scratch("floppy");
    }
    bool disk_ = false;
};

TEST_F(DriveATest, NoDiskInTheDrive) {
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
    WriteHost(root_ + "/floppy/SETUP.INF", "[x]\r\n");
    EXPECT_EQ(DiskInDriveA(), 1);
}

} // namespace
