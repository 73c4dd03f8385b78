// tree_test.cpp: removing and counting directory trees.
#include "test_machine.h"

#include "engine/filecopy.h"
#include "w95/kernel/inuse.h"

#include <windows.h>

#include <filesystem>
#include <string>

using testing_support::MachineTest;

namespace {

// Each test builds its tree through the host-side helpers, calls DeleteTree or CountFiles with a
// machine path, and then checks what is left through the HostC paths.
class TreeTest : public MachineTest {
  protected:
    // C:\Korvex Tools with read-only files, long names and nested empty folders.
    void MakeTree() {
        // There are four files at three depths, and two of them have spaces in their names, so
        // CountFiles must go down through every level to reach 4.
        const char* files[] = {
            "Korvex Tools\\readme.txt",
            "Korvex Tools\\Display Utilities\\Long File Name.dll",
            "Korvex Tools\\Display Utilities\\deep\\er\\x.bin",
            "Korvex Tools\\Help\\big help file.hlp",
        };
        for (const char* f : files)
            WriteHost(HostC(std::string("C:\\") + f), "data");
        // This chain of folders holds no files, so it must add nothing to the count and must still
        // be removed with the rest.
        std::filesystem::create_directories(HostC("C:\\Korvex Tools\\empty\\nested\\folders"));
        // A read-only file, and below a read-only hidden one, make the removal deal with files
        // that a plain Windows delete refuses.
        ASSERT_TRUE(SetFileAttributesA("C:\\Korvex Tools\\readme.txt", FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(SetFileAttributesA("C:\\Korvex Tools\\Help\\big help file.hlp",
                                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }
};

TEST_F(TreeTest, RemovesAWholeTree) {
    MakeTree();
    // Only files count, so the folders of the tree add nothing to the 4.
    EXPECT_EQ(CountFiles("C:\\Korvex Tools"), 4);
    // A nonzero result means the whole tree went. The WINDOWS check shows that the removal stayed
    // inside the named path.
    EXPECT_NE(DeleteTree("C:\\Korvex Tools"), 0);
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools")));
    EXPECT_TRUE(HostExists(HostC("C:\\WINDOWS")));
}

TEST_F(TreeTest, WorksThroughShortNames) {
    MakeTree();
    // The same tree reached by its short 8.3 spelling gives the same count and is removed under
    // its long name as well.
    EXPECT_EQ(CountFiles("C:\\KORVEX~1"), 4);
    EXPECT_NE(DeleteTree("C:\\KORVEX~1"), 0);
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools")));
}

TEST_F(TreeTest, CountsOnlyFiles) {
    std::filesystem::create_directories(HostC("C:\\Folders\\a\\b"));
    std::filesystem::create_directories(HostC("C:\\Folders\\c"));
    EXPECT_EQ(CountFiles("C:\\Folders"), 0);
    // A path that does not exist counts as 0.
    EXPECT_EQ(CountFiles("C:\\Nowhere"), 0);
    WriteHost(HostC("C:\\Folders\\a\\b\\one"), "1");
    WriteHost(HostC("C:\\Folders\\two.txt"), "2");
    EXPECT_EQ(CountFiles("C:\\Folders"), 2);
}

TEST_F(TreeTest, MissingDirectoryGivesZero) {
    // Zero is the failure result, and a path that does not exist gives it too.
    EXPECT_EQ(DeleteTree("C:\\Nowhere"), 0);
}

TEST_F(TreeTest, FileInUseStaysAndTheRestGoes) {
    MakeTree();
    w95::InUseHold hold;
    ASSERT_TRUE(w95::hold_in_use("C:\\Korvex Tools\\Display Utilities\\Long File Name.dll", hold));
    // A held file makes the result 0, but the walk still removes everything it can.
    EXPECT_EQ(DeleteTree("C:\\Korvex Tools"), 0);
    EXPECT_TRUE(HostExists(HostC("C:\\Korvex Tools\\Display Utilities\\Long File Name.dll")));
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools\\readme.txt")));
    // The Help branch, with its read-only hidden file, is gone as a whole, so one failing branch
    // does not stop the others.
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools\\Help")));
    // Only the held file is left to count.
    EXPECT_EQ(CountFiles("C:\\Korvex Tools"), 1);
}

// A registry value could name a drive's root; removing it would erase the
// whole drive, so every spelling of a root is refused.
TEST_F(TreeTest, DriveRootsAreRefused) {
    MakeTree();
    // These are absolute, drive-relative, slash-spelled and dot-resolved spellings of the root.
    // Each must give 0 and leave both files in place.
    const char* roots[] = {"", "C:\\", "C:", "c:/", "\\", "C:\\WINDOWS\\..", "C:\\.", "."};
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        EXPECT_EQ(DeleteTree(root), 0);
        // Both checks run after every spelling, so the trace names the first spelling that deleted
        // anything.
        EXPECT_TRUE(HostExists(HostC("C:\\Korvex Tools\\readme.txt")));
        EXPECT_TRUE(HostExists(HostC("C:\\WINDOWS\\WIN.INI")));
    }
}

// "C:" alone names the drive's current directory, but the walk lists "C:\*",
// the root: with the current directory below the root, the drive-relative
// spellings must be refused too, while a relative folder still goes.
TEST_F(TreeTest, DriveRelativeRootsAreRefusedBelowTheRoot) {
    MakeTree();
    // The current directory moves below the root, so bare drive spellings no longer resolve to the
    // root by themselves.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Korvex Tools"));
    const char* roots[] = {"C:", "c:", "C:.\\..", "\\", "..", "Help\\..\\.."};
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        EXPECT_EQ(DeleteTree(root), 0);
        EXPECT_TRUE(HostExists(HostC("C:\\Korvex Tools\\readme.txt")));
        EXPECT_TRUE(HostExists(HostC("C:\\WINDOWS\\WIN.INI")));
    }
    // A plain relative name resolves against the current directory and removes only that folder.
    EXPECT_NE(DeleteTree("Help"), 0);
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools\\Help")));
    EXPECT_TRUE(HostExists(HostC("C:\\Korvex Tools\\readme.txt")));
}

TEST_F(TreeTest, LinksAreRemovedNotFollowed) {
    MakeTree();
    std::string outside = Scratch("outside");
    WriteHost(outside + "/precious.txt", "keep me");
    // This directory link inside the tree points at a scratch folder outside it.
    std::filesystem::create_directory_symlink(outside, HostC("C:\\Korvex Tools\\link"));
    EXPECT_NE(DeleteTree("C:\\Korvex Tools"), 0);
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools")));
    // The target still holds its file, so the walk removed the link without going down through it.
    EXPECT_EQ(ReadHost(outside + "/precious.txt"), "keep me");
}

} // namespace
