// files_test.cpp: the file, directory, attribute, search and in-use
// behaviour of the kernel calls, and its string formatting (wsprintfA).
#include "test_machine.h"

#include "w95/kernel/inuse.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testing_support::MachineTest;
using testing_support::ReadWin;
using testing_support::WriteWin;

namespace {

// Every entry a search finds, by name; empty with the error in `error`.
std::map<std::string, WIN32_FIND_DATAA> Find(const char* spec, DWORD* error = nullptr) {
    // Keyed by cFileName, so the result is sorted and a name reported twice becomes one entry;
    // callers compare sets and sizes, never the order of the search.
    std::map<std::string, WIN32_FIND_DATAA> found;
    WIN32_FIND_DATAA fd;
    // On failure the map stays empty, and the error goes to `error` when one is asked for. It is
    // read at once, before any other call could overwrite it.
    HANDLE h = FindFirstFileA(spec, &fd);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return found;
    }
    // A do-while because FindFirstFileA has already filled fd with the first match; a plain while
    // loop would drop that entry.
    do
        found[fd.cFileName] = fd;
    while (FindNextFileA(h, &fd));
    // When the loop ends, FindNextFileA has just failed, so this error is why the search stopped
    // (ERROR_NO_MORE_FILES in the normal case). It is read before FindClose, which could change
    // it.
    if (error)
        *error = GetLastError();
    FindClose(h);
    return found;
}

// Keeps only the names of Find's result. A failed search gives an empty set, which the tables use
// to mean "matched nothing".
std::set<std::string> Names(const char* spec) {
    std::set<std::string> names;
    for (const auto& [name, data] : Find(spec))
        names.insert(name);
    return names;
}

// A directory C:\Work holding a few files and directories, made again for
// each case of a table.
class FileTest : public MachineTest {
  protected:
    // Maps drive D to a host directory under root_, giving the tests a second drive for
    // cross-drive copies and moves. SetUp creates the directory itself.
    void Configure(w95::MachineOptions& o) override { o.drives['D'] = root_ + "/cdrom"; }
    void SetUp() override {
        MachineTest::SetUp();
        // Created before Reset, since Reset removes a file from it.
        std::filesystem::create_directories(root_ + "/cdrom");
        Reset();
    }
    // Rebuilds C:\Work in a fixed state so every table case starts alike: file.txt ("content"),
    // other.txt ("other"), readonly.txt ("ro") with only the read-only bit, an empty directory
    // Empty, and Full holding inner.txt.
    void Reset() {
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
        // Errors go into ec and are ignored. On the first run C:\Work does not exist yet, and a
        // missing path must not stop the reset.
        std::error_code ec;
        std::filesystem::path work = HostC("C:\\Work");
        // Before removal, owner read, write and search rights are added to every entry under Work.
        // A case may leave entries without those rights, and that would keep remove_all from
        // deleting them.
        for (auto it = std::filesystem::recursive_directory_iterator(work, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(work, ec);
        // Copy and move cases leave file.txt on drive D. Removing it lets the next CopyFileA to D
        // with fail_if_exists TRUE succeed again.
        std::filesystem::remove_all(root_ + "/cdrom/file.txt", ec);
        // The tree is built with the emulated calls, not on the host, so its attributes (archive
        // on each new file, read-only on readonly.txt) are the ones those calls produce.
        ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
        ASSERT_TRUE(WriteWin("C:\\Work\\file.txt", "content"));
        ASSERT_TRUE(WriteWin("C:\\Work\\other.txt", "other"));
        ASSERT_TRUE(WriteWin("C:\\Work\\readonly.txt", "ro"));
        // Sets readonly.txt to the read-only bit alone, replacing the archive bit. MoveFileResults
        // compares against FILE_ATTRIBUTE_READONLY exactly, so it relies on this.
        ASSERT_TRUE(SetFileAttributesA("C:\\Work\\readonly.txt", FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(CreateDirectoryA("C:\\Work\\Empty", nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\Work\\Full", nullptr));
        ASSERT_TRUE(WriteWin("C:\\Work\\Full\\inner.txt", "inner"));
    }
};

// Expected result of a call that returns BOOL. error is compared only when ok is false; the
// success cases' 0 is never checked.
struct Outcome {
    bool ok;
    DWORD error; // GetLastError after a failure
};

// GetLastError is read before any EXPECT macro runs, so the code compared is the one the call
// under test left.
void ExpectOutcome(BOOL result, const Outcome& expected) {
    DWORD error = GetLastError();
    EXPECT_EQ(result != 0, expected.ok);
    if (!expected.ok) {
        EXPECT_EQ(error, expected.error);
    }
}

// ---- Directories ----

TEST_F(FileTest, CreateDirectoryResults) {
    // Lower-case paths must reach the existing Work and Empty directories. A path through a file
    // or a missing directory gives ERROR_PATH_NOT_FOUND, and '|' gives ERROR_INVALID_NAME.
    struct Case {
        const char* path;
        Outcome outcome;
    } cases[] = {
        {"C:\\Work\\New", {true, 0}},
        {"c:\\work\\new folder", {true, 0}},
        {"C:\\Work\\Empty", {false, ERROR_ALREADY_EXISTS}},
        {"C:\\WORK\\EMPTY", {false, ERROR_ALREADY_EXISTS}},
        {"C:\\Work\\file.txt", {false, ERROR_ALREADY_EXISTS}},
        {"C:\\Work\\Missing\\New", {false, ERROR_PATH_NOT_FOUND}},
        {"C:\\Work\\file.txt\\New", {false, ERROR_PATH_NOT_FOUND}},
        {"C:\\Work\\bad|name", {false, ERROR_INVALID_NAME}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags each failure with the path, since one test body runs every case.
        SCOPED_TRACE(c.path);
        // Reset before each case, so a directory made by one successful case cannot turn a later
        // case into ERROR_ALREADY_EXISTS.
        Reset();
        ExpectOutcome(CreateDirectoryA(c.path, nullptr), c.outcome);
        if (c.outcome.ok) {
            // A new directory carries only the directory bit, with no archive bit, unlike a new
            // file.
            EXPECT_EQ(GetFileAttributesA(c.path), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
            // A search on the new path finds exactly one entry. This shows the lower-case
            // "c:\work\new folder" landed in the existing Work directory.
            EXPECT_EQ(Names(c.path).size(), 1u);
        }
    }
    // A new name is stored as given.
    ASSERT_TRUE(CreateDirectoryA("C:\\Work\\New Folder", nullptr));
    // Checks the host name through HostC, so the capitals of "New Folder" are kept as given rather
    // than folded.
    EXPECT_TRUE(HostExists(HostC("C:\\Work\\New Folder")));
}

// A trailing backslash is accepted, a file path gives ERROR_DIRECTORY, a missing last part gives
// ERROR_FILE_NOT_FOUND while a missing parent gives ERROR_PATH_NOT_FOUND, and the drive root is
// refused with ERROR_ACCESS_DENIED.
TEST_F(FileTest, RemoveDirectoryResults) {
    struct Case {
        const char* path;
        Outcome outcome;
    } cases[] = {
        {"C:\\Work\\Empty", {true, 0}},
        {"c:\\work\\empty\\", {true, 0}},
        {"C:\\Work\\Full", {false, ERROR_DIR_NOT_EMPTY}},
        {"C:\\Work\\Missing", {false, ERROR_FILE_NOT_FOUND}},
        {"C:\\Work\\Missing\\Sub", {false, ERROR_PATH_NOT_FOUND}},
        {"C:\\Work\\file.txt", {false, ERROR_DIRECTORY}},
        {"C:\\", {false, ERROR_ACCESS_DENIED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Reset();
        ExpectOutcome(RemoveDirectoryA(c.path), c.outcome);
        // Read for every case but compared only on success, where the directory must be gone.
        DWORD after = GetFileAttributesA(c.path);
        if (c.outcome.ok) {
            EXPECT_EQ(after, INVALID_FILE_ATTRIBUTES);
        }
    }
    // Checked after the final case, the refused removal of C:\, which must leave the tree below it
    // in place.
    EXPECT_TRUE(HostExists(HostC("C:\\Work\\Full\\inner.txt")));
    EXPECT_TRUE(HostExists(HostC("C:\\Work\\file.txt")));
}

// ---- Deleting, copying, moving ----

TEST_F(FileTest, DeleteFileResults) {
    struct Case {
        const char* path;
        Outcome outcome;
    } cases[] = {
        {"C:\\Work\\file.txt", {true, 0}},
        {"C:\\WORK\\FILE.TXT", {true, 0}},
        {"C:\\Work\\missing.txt", {false, ERROR_FILE_NOT_FOUND}},
        {"C:\\Work\\Missing\\x.txt", {false, ERROR_PATH_NOT_FOUND}},
        {"C:\\Work\\Empty", {false, ERROR_ACCESS_DENIED}},
        {"C:\\Work\\readonly.txt", {false, ERROR_ACCESS_DENIED}},
        {"C:\\Work\\a?.txt", {false, ERROR_INVALID_NAME}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Reset();
        // The cases mix case-insensitive success, missing file versus missing directory, a
        // directory, a read-only file, and a wildcard in the name.
        ExpectOutcome(DeleteFileA(c.path), c.outcome);
        if (c.outcome.ok) {
            EXPECT_EQ(GetFileAttributesA(c.path), INVALID_FILE_ATTRIBUTES);
        }
    }
    // After the last case (an invalid name), the directory and the read-only file are still on the
    // host, and the latter keeps its content.
    EXPECT_TRUE(HostExists(HostC("C:\\Work\\Empty")));
    EXPECT_EQ(ReadHost(HostC("C:\\Work\\readonly.txt")), "ro");
    // Clearing the read-only bit lets it go.
    ASSERT_TRUE(SetFileAttributesA("C:\\Work\\readonly.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("C:\\Work\\readonly.txt"));
    EXPECT_FALSE(HostExists(HostC("C:\\Work\\readonly.txt")));
}

// host_to is the Windows path checked afterwards, or null for the drive D target. content is what
// must be there afterwards, or null when nothing may exist.
TEST_F(FileTest, CopyFileResults) {
    struct Case {
        const char* from;
        const char* to;
        // Passed as CopyFileA's third argument. TRUE refuses an existing target with
        // ERROR_FILE_EXISTS; FALSE overwrites it.
        BOOL fail_if_exists;
        Outcome outcome;
        // Spelled as the host stores it. The OTHER.TXT cases match other.txt without regard to
        // case, so the existing file is kept or overwritten under its own name.
        const char* host_to; // the target afterwards
        const char* content; // its content afterwards; null: missing
    } cases[] = {
        {"C:\\Work\\file.txt",
         "C:\\Work\\new.txt",
         FALSE,
         {true, 0},
         "C:\\Work\\new.txt",
         "content"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\new.txt",
         TRUE,
         {true, 0},
         "C:\\Work\\new.txt",
         "content"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\OTHER.TXT",
         TRUE,
         {false, ERROR_FILE_EXISTS},
         "C:\\Work\\other.txt",
         "other"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\OTHER.TXT",
         FALSE,
         {true, 0},
         "C:\\Work\\other.txt",
         "content"},
        {"C:\\Work\\missing.txt",
         "C:\\Work\\new.txt",
         FALSE,
         {false, ERROR_FILE_NOT_FOUND},
         "C:\\Work\\new.txt",
         nullptr},
        {"C:\\Work\\file.txt",
         "C:\\Work\\Missing\\new.txt",
         FALSE,
         {false, ERROR_PATH_NOT_FOUND},
         "C:\\Work\\Missing\\new.txt",
         nullptr},
        {"C:\\Work\\file.txt",
         "C:\\Work\\readonly.txt",
         FALSE,
         {false, ERROR_ACCESS_DENIED},
         "C:\\Work\\readonly.txt",
         "ro"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\Empty",
         FALSE,
         {false, ERROR_ACCESS_DENIED},
         "C:\\Work\\Empty\\file.txt",
         nullptr},
        {"C:\\Work\\Full",
         "C:\\Work\\new.txt",
         FALSE,
         {false, ERROR_ACCESS_DENIED},
         "C:\\Work\\new.txt",
         nullptr},
        {"C:\\Work\\file.txt", "D:\\file.txt", TRUE, {true, 0}, nullptr, "content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Reset();
        ExpectOutcome(CopyFileA(c.from, c.to, c.fail_if_exists), c.outcome);
        // A null host_to selects the drive D copy, whose host path is built from root_ because it
        // lies outside C:.
        std::string host = c.host_to ? HostC(c.host_to) : root_ + "/cdrom/file.txt";
        if (c.content)
            EXPECT_EQ(ReadHost(host), c.content);
        else
            EXPECT_FALSE(HostExists(host));
        // The source must be unchanged in every case, failures included.
        EXPECT_EQ(ReadHost(HostC("C:\\Work\\file.txt")), "content");
        // Nothing else appears in the directory.
        std::set<std::string> names = Names("C:\\Work\\*");
        // new.txt is allowed because the successful cases create it; erase does nothing when it is
        // absent.
        names.erase("new.txt");
        EXPECT_EQ(names, (std::set<std::string>{".", "..", "file.txt", "other.txt", "readonly.txt",
                                                "Empty", "Full"}));
    }
}

// A copy gets the source's bits plus archive: hidden becomes hidden|archive, and read-only becomes
// read-only|archive.
TEST_F(FileTest, CopyFileKeepsTheAttributes) {
    // SetFileAttributesA replaces the whole set, so file.txt carries hidden alone before the copy.
    ASSERT_TRUE(SetFileAttributesA("C:\\Work\\file.txt", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CopyFileA("C:\\Work\\file.txt", "C:\\Work\\hidden copy.txt", TRUE));
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\hidden copy.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(CopyFileA("C:\\Work\\readonly.txt", "C:\\Work\\ro copy.txt", TRUE));
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\ro copy.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // The read-only copy can still be read. A failed ReadWin yields "(failed)", so the mismatch
    // shows in the message.
    EXPECT_EQ(ReadWin("C:\\Work\\ro copy.txt").value_or("(failed)"), "ro");
}

// moved names the file whose content is checked afterwards. On a refused move it is the source,
// which must still hold its content. It is null only when the source never existed.
TEST_F(FileTest, MoveFileResults) {
    struct Case {
        const char* from;
        const char* to;
        Outcome outcome;
        const char* moved;    // a file holding the moved content afterwards (C: path)
        const char* expected; // its content
    } cases[] = {
        {"C:\\Work\\file.txt",
         "C:\\Work\\renamed.txt",
         {true, 0},
         "C:\\Work\\renamed.txt",
         "content"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\Empty\\file.txt",
         {true, 0},
         "C:\\Work\\Empty\\file.txt",
         "content"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\other.txt",
         {false, ERROR_ALREADY_EXISTS},
         "C:\\Work\\file.txt",
         "content"},
        {"C:\\Work\\file.txt",
         "C:\\Work\\Empty",
         {false, ERROR_ALREADY_EXISTS},
         "C:\\Work\\file.txt",
         "content"},
        {"C:\\Work\\missing.txt",
         "C:\\Work\\x.txt",
         {false, ERROR_FILE_NOT_FOUND},
         nullptr,
         nullptr},
        {"C:\\Work\\file.txt",
         "C:\\Work\\Missing\\x.txt",
         {false, ERROR_PATH_NOT_FOUND},
         "C:\\Work\\file.txt",
         "content"},
        {"C:\\Work\\readonly.txt",
         "C:\\Work\\still readonly.txt",
         {true, 0},
         "C:\\Work\\still readonly.txt",
         "ro"},
        {"C:\\Work\\Full",
         "C:\\Work\\Moved Full",
         {true, 0},
         "C:\\Work\\Moved Full\\inner.txt",
         "inner"},
    };
    // An existing target, file or directory, is refused with ERROR_ALREADY_EXISTS. A directory
    // moves with its contents, as the Full case checks through inner.txt.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Reset();
        ExpectOutcome(MoveFileA(c.from, c.to), c.outcome);
        if (c.moved) {
            EXPECT_EQ(ReadHost(HostC(c.moved)), c.expected);
        }
        if (c.outcome.ok) {
            // On success the source name no longer resolves.
            EXPECT_EQ(GetFileAttributesA(c.from), INVALID_FILE_ATTRIBUTES);
        }
        // other.txt is the target of a refused move, so it must keep "other" in every case.
        EXPECT_EQ(ReadHost(HostC("C:\\Work\\other.txt")), "other");
        // A read-only file keeps its bit when it moves.
        if (std::string(c.from) == "C:\\Work\\readonly.txt") {
            // The moved file reads back with the read-only bit alone, as Reset set it.
            EXPECT_EQ(GetFileAttributesA(c.to), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        }
    }

    // A change of case only renames the file.
    Reset();
    // A rename that only changes case succeeds. A search for the old spelling then finds one
    // entry, now spelled FILE.TXT, not two.
    ASSERT_TRUE(MoveFileA("C:\\Work\\file.txt", "C:\\Work\\FILE.TXT"));
    EXPECT_EQ(Names("C:\\Work\\file.txt"), std::set<std::string>{"FILE.TXT"});
    // To another drive.
    ASSERT_TRUE(MoveFileA("C:\\Work\\FILE.TXT", "D:\\file.txt"));
    // The cross-drive move leaves the content in D's host directory and nothing at the source.
    EXPECT_EQ(ReadHost(root_ + "/cdrom/file.txt"), "content");
    EXPECT_FALSE(HostExists(HostC("C:\\Work\\FILE.TXT")));
}

// Each way of deleting, replacing, truncating or writing file.txt is tried while it is held in
// use. Every one must fail with ERROR_SHARING_VIOLATION and leave both files as they were.
TEST_F(FileTest, FilesInUseCannotBeDeletedOrReplaced) {
    struct Case {
        const char* what;
        std::function<BOOL()> call;
    } cases[] = {
        {"delete", [] { return DeleteFileA("C:\\Work\\file.txt"); }},
        {"copy onto", [] { return CopyFileA("C:\\Work\\other.txt", "C:\\Work\\FILE.TXT", FALSE); }},
        {"move onto", [] { return MoveFileA("C:\\Work\\other.txt", "C:\\Work\\file.txt"); }},
        {"move away", [] { return MoveFileA("C:\\Work\\file.txt", "C:\\Work\\away.txt"); }},
        {"open for writing",
         [] {
             // Write access with share mode 0. A handle, if one is returned, is closed at once so
             // it cannot affect later cases. The lambda returns whether the open succeeded.
             HANDLE h = CreateFileA("C:\\Work\\file.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    0, nullptr);
             if (h != INVALID_HANDLE_VALUE)
                 CloseHandle(h);
             return h != INVALID_HANDLE_VALUE;
         }},
        {"replace by creating",
         [] { return WriteWin("C:\\Work\\file.txt", "new") ? TRUE : FALSE; }},
        {"truncate",
         [] {
             // TRUNCATE_EXISTING would empty the file. The content check after each case shows the
             // refusal came before any truncation.
             HANDLE h = CreateFileA("C:\\Work\\file.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    TRUNCATE_EXISTING, 0, nullptr);
             if (h != INVALID_HANDLE_VALUE)
                 CloseHandle(h);
             return h != INVALID_HANDLE_VALUE;
         }},
    };
    // The hold stays in effect until this variable is given a fresh InUseHold further down.
    w95::InUseHold hold;
    // The hold is taken in a spelling and case unlike the calls that follow. Matching a file in
    // use must therefore ignore case.
    ASSERT_TRUE(w95::hold_in_use("c:\\work\\FILE.TXT", hold));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each call, so a failure that sets no error cannot pass on the
        // ERROR_SHARING_VIOLATION left by the previous case.
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(ReadHost(HostC("C:\\Work\\file.txt")), "content");
        EXPECT_EQ(ReadHost(HostC("C:\\Work\\other.txt")), "other");
    }
    // Reading and copying it away still work.
    EXPECT_EQ(ReadWin("C:\\Work\\file.txt").value_or("(failed)"), "content");
    // Copying from a held file is allowed. The copy is deleted right away, so only the held file
    // remains in question.
    EXPECT_TRUE(CopyFileA("C:\\Work\\file.txt", "C:\\Work\\copy.txt", TRUE));
    EXPECT_TRUE(DeleteFileA("C:\\Work\\copy.txt"));

    // Replacing the hold with a default one ends the in-use state, as the delete that follows
    // expects.
    hold = w95::InUseHold();
    EXPECT_TRUE(DeleteFileA("C:\\Work\\file.txt"));
}

// A forked child takes the hold and reports it through a pipe. The parent checks that a delete is
// refused, then lets the child exit and checks that the delete now succeeds.
TEST_F(FileTest, AFileHeldByAnotherProcessIsInUse) {
    // held carries the child's one-byte report to the parent. release is never written to: the
    // child waits on it until the parent closes its write end.
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Each side closes the ends it does not use. If the child kept release's write end open,
        // its read would never see end of file.
        close(held[0]);
        close(release[1]);
        w95::InUseHold hold;
        // 'h' when the hold was taken, 'n' otherwise, so the parent can tell a failed hold from a
        // delete refused for another reason.
        char c = w95::hold_in_use("C:\\Work\\file.txt", hold) ? 'h' : 'n';
        // _exit keeps the forked child from running the parent's exit handlers and test teardown.
        // Codes 2 and 3 mark a failed write and an unexpected read.
        if (write(held[1], &c, 1) != 1)
            _exit(2);
        // read returns 0 only at end of file, that is, once the parent's write end is closed.
        ssize_t n = read(release[0], &c, 1); // until the parent closes its end
        _exit(n == 0 ? 0 : 3);
    }
    close(held[1]);
    close(release[0]);
    char c = 0;
    // Blocks until the child reports, so the delete below is never tried before the hold exists.
    ASSERT_EQ(read(held[0], &c, 1), 1);
    EXPECT_EQ(c, 'h');
    EXPECT_FALSE(DeleteFileA("C:\\Work\\file.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Closing the last write end of release gives the child end of file, so it exits.
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exit status 0 proves the child's read saw end of file, not a byte or an error.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(held[0]);
    // Once the child has exited, the file is no longer in use.
    EXPECT_TRUE(DeleteFileA("C:\\Work\\file.txt"));
}

// ---- Attributes ----

TEST_F(FileTest, AttributesRoundTrip) {
    // A new file has the archive bit alone; a directory and the drive root have the directory bit
    // alone.
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\file.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\Empty"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The four bits that set and get back unchanged on a file.
    const DWORD all = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_ARCHIVE;
    struct Case {
        const char* path;
        DWORD set;
        DWORD get;
    } cases[] = {
        {"C:\\Work\\file.txt", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        {"C:\\Work\\file.txt", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
        {"C:\\Work\\file.txt", FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM},
        {"C:\\Work\\file.txt", FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\Work\\file.txt", all, all},
        {"C:\\Work\\file.txt", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
        {"C:\\Work\\file.txt", 0, FILE_ATTRIBUTE_NORMAL},
        {"C:\\Work\\file.txt", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN,
         FILE_ATTRIBUTE_HIDDEN},
        {"C:\\Work\\Empty", FILE_ATTRIBUTE_HIDDEN,
         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"C:\\Work\\Empty", FILE_ATTRIBUTE_READONLY,
         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
        {"C:\\Work\\Empty", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\Work\\Empty", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_DIRECTORY},
    };
    // There is no Reset between cases. Each set replaces the whole set of bits, so after "all" the
    // following FILE_ATTRIBUTE_NORMAL case must read back NORMAL and keep nothing from before. A 0
    // also reads back as NORMAL, a directory bit given for a file is dropped, and a directory
    // always keeps its directory bit.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.set));
        ASSERT_TRUE(SetFileAttributesA(c.path, c.set));
        EXPECT_EQ(GetFileAttributesA(c.path), c.get);
        // A search reports the same.
        auto found = Find(c.path);
        // A search for the exact path returns one entry, and its dwFileAttributes must equal what
        // GetFileAttributesA gave.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.begin()->second.dwFileAttributes, c.get);
    }

    struct Failure {
        const char* path;
        DWORD error;
    } failures[] = {
        {"C:\\Work\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\Work\\Missing\\x.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.path);
        EXPECT_FALSE(SetFileAttributesA(f.path, FILE_ATTRIBUTE_HIDDEN));
        // Set and Get report the same error: ERROR_FILE_NOT_FOUND for a missing file,
        // ERROR_PATH_NOT_FOUND for a missing parent directory.
        EXPECT_EQ(GetLastError(), f.error);
        EXPECT_EQ(GetFileAttributesA(f.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), f.error);
    }
}

TEST_F(FileTest, AReadOnlyFileRefusesChangesAndAReadOnlyDirectoryDoesNot) {
    // Both an open of the existing file and a replace are refused, and the content stays "ro".
    EXPECT_FALSE(WriteWin("C:\\Work\\readonly.txt", "changed", OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WriteWin("C:\\Work\\readonly.txt", "changed", CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadWin("C:\\Work\\readonly.txt").value_or("(failed)"), "ro");

    // On Windows the read-only bit of a directory keeps nothing out of it.
    ASSERT_TRUE(SetFileAttributesA("C:\\Work\\Full", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(WriteWin("C:\\Work\\Full\\added.txt", "added"));
    EXPECT_TRUE(DeleteFileA("C:\\Work\\Full\\inner.txt"));
    EXPECT_TRUE(CreateDirectoryA("C:\\Work\\Full\\Sub", nullptr));
    // The read-only bit is still set after the changes made inside the directory.
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\Full"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// ---- Searches ----

class FindTest : public FileTest {
  protected:
    // Builds C:\Find directly on the host. Only readme.txt has content, "hello" at five bytes,
    // which FindDataDescribesEachEntry checks as the size.
    void SetUp() override {
        FileTest::SetUp();
        // The names mix case, leave the extension out, use one and two characters, hold several
        // dots, have a four-letter extension, and run past eight characters, so each rule of
        // matching and aliasing has an entry to work on.
        for (const char* name :
             {"readme.txt", "data.TXT", "SETUP.INF", "NOEXT", "x", "xy", "a.b.c.txt", "index.html",
              "KORVEX.INI", "KORVEX1.INI", "KORVEX12.INI", "1.dat", "22.dat"})
            WriteHost(HostC("C:\\Find\\") + name, name == std::string("readme.txt") ? "hello" : "");
        std::filesystem::create_directories(HostC("C:\\Find\\Korvex Tools"));
        std::filesystem::create_directories(HostC("C:\\Find\\Sub"));
    }
};

TEST_F(FindTest, PatternsMatchLikeDos) {
    using S = std::set<std::string>;
    // Includes "." and "..", because C:\Find is not a drive root.
    const S everything = {".",
                          "..",
                          "readme.txt",
                          "data.TXT",
                          "SETUP.INF",
                          "NOEXT",
                          "x",
                          "xy",
                          "a.b.c.txt",
                          "index.html",
                          "KORVEX.INI",
                          "KORVEX1.INI",
                          "KORVEX12.INI",
                          "1.dat",
                          "22.dat",
                          "Korvex Tools",
                          "Sub"};
    struct Case {
        const char* pattern;
        S names;
    } cases[] = {
        {"*", everything},
        {"*.*", everything},
        {"*.txt", {"readme.txt", "data.TXT", "a.b.c.txt"}},
        {"*.TXT", {"readme.txt", "data.TXT", "a.b.c.txt"}},
        {"?", {"x"}},
        {"??", {"x", "xy"}},
        {"?.dat", {"1.dat"}},
        {"??.dat", {"1.dat", "22.dat"}},
        {"NOEXT.*", {"NOEXT"}},
        {"noext.*", {"NOEXT"}},
        {"x.*", {"x"}},
        {"SETUP.*", {"SETUP.INF"}},
        {"KORVEX?.INI", {"KORVEX.INI", "KORVEX1.INI"}},
        {"korvex*", {"KORVEX.INI", "KORVEX1.INI", "KORVEX12.INI", "Korvex Tools"}},
        {"*.htm", {"index.html"}},      // through its alias INDEX~1.HTM
        {"KORVEX~1", {"Korvex Tools"}}, // the alias itself
        {"KORVEX~1.*", {"Korvex Tools"}},
        {"*s", {"Korvex Tools"}},
        {"S*", {"SETUP.INF", "Sub"}},
        {"README.TXT", {"readme.txt"}},
        {"readme.txt. ", {"readme.txt"}},
        {"*.", {".", "..", "NOEXT", "x", "xy", "Korvex Tools", "Sub"}},
        {".", {"."}},
        {"..", {".."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Names(("C:\\Find\\" + std::string(c.pattern)).c_str()), c.names);
    }
    // Relative to the current directory, and drive-relative.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Find"));
    // A bare pattern resolves against the current directory, and "C:*.dat" against the current
    // directory of drive C.
    EXPECT_EQ(Names("*.dat"), (S{"1.dat", "22.dat"}));
    EXPECT_EQ(Names("C:*.dat"), (S{"1.dat", "22.dat"}));
    // An empty subdirectory with a space in its name lists just "." and "..".
    EXPECT_EQ(Names("Korvex Tools\\*"), (S{".", ".."}));
}

TEST_F(FindTest, FindDataDescribesEachEntry) {
    auto found = Find("C:\\Find\\*");
    ASSERT_EQ(found.count("readme.txt"), 1u);
    // operator[] would insert a zeroed entry for a missing name, so the count check above proves
    // readme.txt really was found.
    const WIN32_FIND_DATAA& readme = found["readme.txt"];
    // Five bytes, the length of "hello".
    EXPECT_EQ(readme.nFileSizeLow, 5u);
    EXPECT_EQ(readme.nFileSizeHigh, 0u);
    EXPECT_EQ(readme.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_NE(readme.ftLastWriteTime.dwHighDateTime, 0u);
    // A name that already fits 8.3 gets an empty alternate name. A long name, or one with a space,
    // gets a "~1" alias.
    EXPECT_EQ(found["SETUP.INF"].cAlternateFileName, std::string());
    EXPECT_EQ(found["Korvex Tools"].cAlternateFileName, std::string("KORVEX~1"));
    EXPECT_EQ(found["index.html"].cAlternateFileName, std::string("INDEX~1.HTM"));
    // The alias of "a.b.c.txt" keeps only the last dot: the inner dots are dropped, giving
    // ABC~1.TXT.
    EXPECT_EQ(found["a.b.c.txt"].cAlternateFileName, std::string("ABC~1.TXT"));
    // Each directory, including "." and "..", carries the directory bit and a size of zero.
    for (const char* dir : {"Korvex Tools", "Sub", ".", ".."}) {
        SCOPED_TRACE(dir);
        EXPECT_TRUE(found[dir].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(found[dir].nFileSizeLow, 0u);
    }
    // A drive's root lists no "." or "..".
    auto root = Find("C:\\*.*");
    // A search at the drive root reports no "." or "..", yet still finds the entries the machine
    // provides there, with their aliases.
    EXPECT_EQ(root.count("."), 0u);
    EXPECT_EQ(root.count(".."), 0u);
    EXPECT_EQ(root.count("WINDOWS"), 1u);
    EXPECT_EQ(root["Program Files"].cAlternateFileName, std::string("PROGRA~1"));
}

TEST_F(FindTest, SearchErrorsAndTheEndOfASearch) {
    // A backslash with nothing after it gives ERROR_FILE_NOT_FOUND, a path through a file or a
    // missing directory gives ERROR_PATH_NOT_FOUND, and '|' in either part gives
    // ERROR_INVALID_NAME.
    struct Case {
        const char* spec;
        DWORD error;
    } cases[] = {
        {"C:\\Find\\nothing*", ERROR_FILE_NOT_FOUND},
        {"C:\\Find\\", ERROR_FILE_NOT_FOUND},
        {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\Missing\\Deeper\\*.*", ERROR_PATH_NOT_FOUND},
        {"C:\\Find\\readme.txt\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\Find\\a|b", ERROR_INVALID_NAME},
        {"C:\\Fi|nd\\*", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        WIN32_FIND_DATAA fd;
        // Cleared first, so each expected error must come from this FindFirstFileA call.
        SetLastError(0);
        EXPECT_EQ(FindFirstFileA(c.spec, &fd), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }

    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("C:\\Find\\*.dat", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The two .dat files may arrive in either order, so they are gathered into a set.
    std::set<std::string> seen = {fd.cFileName};
    ASSERT_TRUE(FindNextFileA(h, &fd));
    seen.insert(fd.cFileName);
    EXPECT_EQ(seen, (std::set<std::string>{"1.dat", "22.dat"}));
    // After the last match FindNextFileA fails with ERROR_NO_MORE_FILES, and it does so again when
    // called once more.
    EXPECT_FALSE(FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_FALSE(FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    // A second FindClose on the same handle fails with ERROR_INVALID_HANDLE, as does FindNextFileA
    // on INVALID_HANDLE_VALUE.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- Device names ----

// CON, NUL, AUX, PRN, COM1 to COM4 and LPT1 to LPT3 name devices in every
// folder of Windows 95, in any case and with any extension: no call makes a
// file or folder of such a name, as a folder it is a path that does not
// exist, and a host file that has one is out of reach.  Names that only look
// alike are ordinary names.
TEST_F(FileTest, DeviceNamesAreNeverFilesOrFolders) {
    // True only when both the open and the close succeed. It asks for write access and no sharing.
    auto create_file = [](const std::string& path, DWORD disposition) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
        return h != INVALID_HANDLE_VALUE && CloseHandle(h);
    };
    // Each operation takes a bare name and builds its path under C:\Work. error is the code
    // expected for a device name; 0 skips that check.
    struct Operation {
        const char* name;
        std::function<BOOL(const std::string& name)> call;
        DWORD error; // for a device name
    } operations[] = {
        {"CreateDirectoryA",
         [](const std::string& n) { return CreateDirectoryA(("C:\\Work\\" + n).c_str(), nullptr); },
         ERROR_ACCESS_DENIED},
        {"CreateFileA CREATE_ALWAYS",
         [&](const std::string& n) { return create_file("C:\\Work\\" + n, CREATE_ALWAYS); },
         ERROR_ACCESS_DENIED},
        {"CreateFileA OPEN_ALWAYS",
         [&](const std::string& n) { return create_file("C:\\Work\\" + n, OPEN_ALWAYS); },
         ERROR_ACCESS_DENIED},
        {"CopyFileA",
         [](const std::string& n) {
             return CopyFileA("C:\\Work\\file.txt", ("C:\\Work\\" + n).c_str(), FALSE);
         },
         ERROR_ACCESS_DENIED},
        {"MoveFileA",
         [](const std::string& n) {
             return MoveFileA("C:\\Work\\other.txt", ("C:\\Work\\" + n).c_str());
         },
         ERROR_ACCESS_DENIED},
        {"a file in it",
         [&](const std::string& n) {
             // The result of CreateDirectoryA is ignored. For a device name no directory is made,
             // so the file inside meets a path that does not exist.
             CreateDirectoryA(("C:\\Work\\" + n).c_str(), nullptr);
             return create_file("C:\\Work\\" + n + "\\x.txt", CREATE_NEW);
         },
         ERROR_PATH_NOT_FOUND},
        {"WritePrivateProfileStringA",
         [](const std::string& n) {
             return WritePrivateProfileStringA("Section", "Key", "Value",
                                               ("C:\\Work\\" + n).c_str());
         },
         0},
    };
    // CON .TXT counts as a device, since the part before the dot, with its trailing space dropped,
    // is CON. COM5, LPT4, CONSOLE, NULL.TXT, AUX1 and PRN_OLD.INI are ordinary names, so every
    // operation on them must succeed.
    struct Name {
        const char* name;
        bool device;
    } names[] = {
        {"CON", true},       {"nul", true},      {"Aux.txt", true},      {"PRN.", true},
        {"com1", true},      {"COM4.DLL", true}, {"lpt3", true},         {"Lpt1.Txt", true},
        {"CON .TXT", true},  {"COM5", false},    {"LPT4", false},        {"CONSOLE", false},
        {"NULL.TXT", false}, {"AUX1", false},    {"PRN_OLD.INI", false},
    };
    const std::set<std::string> before = {"Empty", "Full", "file.txt", "other.txt", "readonly.txt"};
    // Lists the host directory directly, not through the emulated calls, so an entry made under
    // any host name would show up.
    auto host_names = [this] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(HostC("C:\\Work")))
            found.insert(entry.path().filename().string());
        return found;
    };
    for (const Name& n : names) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(n.name) + " by " + op.name);
            // Reset for each pair. MoveFileA moves other.txt away, and without a Reset the next
            // name's move would find no source.
            Reset();
            SetLastError(0);
            const BOOL done = op.call(n.name);
            const DWORD error = GetLastError();
            if (!n.device) {
                // For an ordinary name only success is checked; on failure the error code is
                // printed.
                EXPECT_TRUE(done) << error;
                continue;
            }
            EXPECT_FALSE(done);
            if (op.error) {
                EXPECT_EQ(error, op.error);
            }
            // For a device name, the host directory must still hold exactly Reset's entries,
            // whatever the call returned.
            EXPECT_EQ(host_names(), before) << "nothing was made on the host";
        }
    }

    // A host file with such a name (on a distribution, say) is out of reach.
    Reset();
    // Written on the host in lower case. Through the emulated calls, the name is out of reach in
    // any case.
    WriteHost(HostC("C:\\Work") + "/nul.txt", "host");
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\NUL.TXT"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadWin("C:\\Work\\nul.txt"), std::nullopt);
    EXPECT_FALSE(DeleteFileA("C:\\Work\\nul.txt"));
    // The refused delete leaves the host file and its content as written.
    EXPECT_EQ(ReadHost(HostC("C:\\Work") + "/nul.txt"), "host");
}

// A drive holds files and folders only: a named pipe or a socket on it is
// no file.  Every call that would open one fails at once as a file that
// cannot be read, and none waits for a writer.  (Were one to block, the
// watchdog opens the pipe itself after a few seconds, so the case fails
// rather than hangs.)
TEST_F(FileTest, PipesAndSocketsAreNeverOpened) {
    // A FIFO and a Unix socket are made on the host inside C:\Work, each with an ordinary-looking
    // extension.
    const std::string pipe = HostC("C:\\Work") + "/pipe.inf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const std::string socket_path = HostC("C:\\Work") + "/socket.inf";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path with its terminator, which the memcpy copies too.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    // Binding is what creates the socket entry at that path on the host.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Returns a callable for one access mode and disposition. It is true only when the open and
    // the close both succeed.
    auto open_with = [](DWORD access, DWORD disposition) {
        return [access, disposition](const char* path) {
            HANDLE h = CreateFileA(path, access, 0, nullptr, disposition, 0, nullptr);
            return h != INVALID_HANDLE_VALUE && CloseHandle(h);
        };
    };
    struct Operation {
        const char* name;
        std::function<BOOL(const char* path)> call;
    } operations[] = {
        {"CreateFileA to read", open_with(GENERIC_READ, OPEN_EXISTING)},
        {"CreateFileA to write", open_with(GENERIC_WRITE, OPEN_EXISTING)},
        {"CreateFileA CREATE_ALWAYS", open_with(GENERIC_WRITE, CREATE_ALWAYS)},
        {"CopyFileA",
         [](const char* path) { return CopyFileA(path, "C:\\Work\\copy.inf", FALSE); }},
        {"GetFileVersionInfoSizeA",
         [](const char* path) {
             // A size of 0 means failure, so it maps to FALSE.
             DWORD handle = 0;
             return GetFileVersionInfoSizeA(path, &handle) != 0 ? TRUE : FALSE;
         }},
        {"LoadLibraryA",
         [](const char* path) {
             HMODULE module = LoadLibraryA(path);
             return module && FreeLibrary(module);
         }},
        {"CreateProcessA",
         [](const char* path) {
             STARTUPINFOA startup{};
             startup.cb = sizeof startup;
             PROCESS_INFORMATION info{};
             // CreateProcessA takes a writable command line, so the path is copied into a
             // std::string and passed through data().
             std::string line = path;
             if (!CreateProcessA(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info))
                 return FALSE;
             CloseHandle(info.hThread);
             CloseHandle(info.hProcess);
             return TRUE;
         }},
    };
    // Every operation runs against both the FIFO and the socket.
    for (const char* path : {"C:\\Work\\pipe.inf", "C:\\Work\\socket.inf"}) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(path) + " by " + op.name);
            std::atomic<bool> done{false}, released{false};
            // Polls done up to 500 times, 10 ms apart, about five seconds in all. If the call has
            // not returned by then, it opens the FIFO read-write, which gives a blocked open its
            // peer, and records this in released.
            std::thread watchdog([&] {
                for (int i = 0; i < 500 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!done) {
                    released = true;
                    // O_NONBLOCK keeps the watchdog itself from waiting on the FIFO.
                    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
                    if (fd >= 0)
                        close(fd);
                }
            });
            const BOOL result = op.call(path);
            done = true;
            // Joined before the checks, because the thread captures done, released and pipe by
            // reference.
            watchdog.join();
            EXPECT_FALSE(released) << "the call waited on the pipe";
            EXPECT_FALSE(result);
            // No operation may leave a copy.inf, including a CopyFileA that fails partway.
            EXPECT_FALSE(HostExists(HostC("C:\\Work\\copy.inf")));
        }
    }
    // A copy over one, or a read of one, leaves it what it was.
    struct stat st;
    // lstat on the FIFO after every operation shows it is still a FIFO and was never replaced by a
    // regular file.
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    close(listener);
}

// ---- Byte access ----

TEST_F(FileTest, CreateFileDispositions) {
    // CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed yet leave ERROR_ALREADY_EXISTS.
    // Every other success must write ERROR_SUCCESS.
    struct Case {
        DWORD disposition;
        bool exists;
        Outcome outcome;
        DWORD last_error_on_success;
        const char* content; // afterwards; null: missing
    } cases[] = {
        {CREATE_NEW, false, {true, 0}, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, {false, ERROR_FILE_EXISTS}, 0, "content"},
        {CREATE_ALWAYS, false, {true, 0}, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, {true, 0}, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, {false, ERROR_FILE_NOT_FOUND}, 0, nullptr},
        {OPEN_EXISTING, true, {true, 0}, ERROR_SUCCESS, "content"},
        {OPEN_ALWAYS, false, {true, 0}, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, {true, 0}, ERROR_ALREADY_EXISTS, "content"},
        {TRUNCATE_EXISTING, false, {false, ERROR_FILE_NOT_FOUND}, 0, nullptr},
        {TRUNCATE_EXISTING, true, {true, 0}, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.disposition) + (c.exists ? " existing" : " missing"));
        Reset();
        // file.txt stands for an existing target and fresh.txt for a missing one.
        const char* path = c.exists ? "C:\\Work\\file.txt" : "C:\\Work\\fresh.txt";
        // A nonzero value set beforehand, so a success that leaves the last error untouched fails
        // the ERROR_SUCCESS check.
        SetLastError(12345);
        HANDLE h =
            CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        DWORD error = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.outcome.ok);
        EXPECT_EQ(error, c.outcome.ok ? c.last_error_on_success : c.outcome.error);
        if (h != INVALID_HANDLE_VALUE) {
            // Starts at 1, so the check that GetFileSize writes 0 here means something.
            DWORD high = 1;
            // 7 bytes for "content" and 0 after a create or a truncate. A null content goes with a
            // failed open, so this line is never reached then.
            EXPECT_EQ(GetFileSize(h, &high), c.content ? std::strlen(c.content) : 0u);
            EXPECT_EQ(high, 0u);
            EXPECT_TRUE(CloseHandle(h));
        }
        std::string host = HostC(path);
        if (c.content)
            EXPECT_EQ(ReadHost(host), c.content);
        else
            EXPECT_FALSE(HostExists(host));
    }
}

TEST_F(FileTest, HandlesKeepToTheirAccess) {
    HANDLE h =
        CreateFileA("C:\\Work\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // A handle opened for reading refuses a write with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    char buf[16];
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "content");
    // At end of file ReadFile still succeeds, but it reports zero bytes.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // at the end: success, no bytes
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(h));
    // Closing a handle that is already closed fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    h = CreateFileA("C:\\Work\\file.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(h));

    // Opening a directory as a file is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(CreateFileA("C:\\Work\\Empty", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A null pointer for the high part is accepted. With an invalid handle the result is
    // INVALID_FILE_SIZE and ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- wsprintfA ----

int Format(char* out, const char* fmt, ...) {
    // Packs its variadic arguments into a va_list, so the cases below can reach wvsprintfA as well
    // as wsprintfA.
    va_list ap;
    va_start(ap, fmt);
    int n = wvsprintfA(out, fmt, ap);
    va_end(ap);
    return n;
}

// The memory macros of windows.h, with the argument orders Win32 code uses
// (FillMemory takes the length before the byte).
TEST(MemoryMacrosTest, FillCopyMoveAndZeroBlocks) {
    // 12 bytes: eleven letters and the terminator, which the string checks rely on.
    char block[12] = "abcdefghijk";
    // The length comes before the byte: 3 copies of 'x' from index 1.
    FillMemory(block + 1, 3, 'x');
    EXPECT_STREQ(block, "axxxefghijk");
    CopyMemory(block, "0123", 4);
    EXPECT_STREQ(block, "0123efghijk");
    // Copies six bytes, "0123ef", from index 0 to index 2. The result is "01" + "0123ef" + "ijk" =
    // "010123efijk".
    MoveMemory(block + 2, block, 6); // overlapping: copied as if through a buffer
    EXPECT_STREQ(block, "010123efijk");
    // Copies "123ef" from index 3 down to index 0, leaving "3efijk" after it.
    MoveMemory(block, block + 3, 5);
    EXPECT_STREQ(block, "123ef3efijk");
    // Zeroes indices 4 through 10. Index 11 is already the terminator, so eight zero bytes follow
    // "123e".
    ZeroMemory(block + 4, 7);
    EXPECT_EQ(std::string(block, sizeof block), std::string("123e\0\0\0\0\0\0\0\0", 12));
    struct {
        int a;
        char b[3];
    } record = {7, {'a', 'b', 'c'}};
    ZeroMemory(&record, sizeof record);
    EXPECT_EQ(record.a, 0);
    EXPECT_EQ(record.b[2], 0);
}

TEST(WsprintfTest, FormatsLikeWindows) {
    struct Case {
        // Worked cases: "%05d" of -42 counts the sign toward the width, giving "-0042". "%.0d" of
        // 0 still prints "0". "%hd" of 65535 keeps the low 16 bits as signed, -1. "%hu" of 65537
        // gives 1. An unknown "%y" prints the letter.
        const char* expected;
        std::function<int(char*)> call;
    } cases[] = {
        {"42", [](char* b) { return wsprintfA(b, "%d", 42); }},
        {"-42", [](char* b) { return wsprintfA(b, "%i", -42); }},
        {"   42|", [](char* b) { return wsprintfA(b, "%5d|", 42); }},
        {"42   |", [](char* b) { return wsprintfA(b, "%-5d|", 42); }},
        {"00042", [](char* b) { return wsprintfA(b, "%05d", 42); }},
        {"-0042", [](char* b) { return wsprintfA(b, "%05d", -42); }},
        {"007", [](char* b) { return wsprintfA(b, "%.3d", 7); }},
        {"0", [](char* b) { return wsprintfA(b, "%.0d", 0); }},
        {"0", [](char* b) { return wsprintfA(b, "%.u", 0u); }},
        {"4294967295", [](char* b) { return wsprintfA(b, "%u", 0xFFFFFFFFu); }},
        {"ff FF", [](char* b) { return wsprintfA(b, "%x %X", 255u, 255u); }},
        {"0xff 0XFF", [](char* b) { return wsprintfA(b, "%#x %#X", 255u, 255u); }},
        {"0000BEEF", [](char* b) { return wsprintfA(b, "%08X", 0xBEEFu); }},
        {"-7", [](char* b) { return wsprintfA(b, "%ld", static_cast<LONG>(-7)); }},
        {"3000000000",
         [](char* b) { return wsprintfA(b, "%lu", static_cast<DWORD>(3000000000u)); }},
        {"dead BEEF", [](char* b) { return wsprintfA(b, "%lx %lX", 0xDEADu, 0xBEEFu); }},
        {"-1 1", [](char* b) { return wsprintfA(b, "%hd %hu", 65535, 65537u); }},
        {"abc", [](char* b) { return wsprintfA(b, "%s", "abc"); }},
        {"  abc|", [](char* b) { return wsprintfA(b, "%5s|", "abc"); }},
        {"abc  |", [](char* b) { return wsprintfA(b, "%-5s|", "abc"); }},
        {"ab", [](char* b) { return wsprintfA(b, "%.2s", "abc"); }},
        {"   ab|", [](char* b) { return wsprintfA(b, "%5.2s|", "abc"); }},
        {"|", [](char* b) { return wsprintfA(b, "%.0s|", "abc"); }},
        {"A  A|A  |", [](char* b) { return wsprintfA(b, "%c%3c|%-3c|", 'A', 'A', 'A'); }},
        {"100%", [](char* b) { return wsprintfA(b, "%d%%", 100); }},
        {"y5", [](char* b) { return wsprintfA(b, "%y%d", 5); }},
        {"C:\\WINDOWS\\x.ini=3",
         [](char* b) { return wsprintfA(b, "%s\\%s=%d", "C:\\WINDOWS", "x.ini", 3); }},
        {"v1.2 (build 0034)", [](char* b) { return Format(b, "v%d.%d (build %04u)", 1, 2, 34u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char buf[1024];
        // Filled with '#', so a missing terminator shows up in EXPECT_STREQ.
        std::memset(buf, '#', sizeof buf);
        int n = c.call(buf);
        EXPECT_STREQ(buf, c.expected);
        // The return value must be the length written, without the terminator.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
}

// Output is capped at 1024 bytes with the terminator, so 1023 characters come back. This holds for
// a long argument, a long format, wide fields, widths and precisions too large for an int, and the
// va_list form.
TEST(WsprintfTest, OutputStopsAt1024Bytes) {
    const std::string long_text(2000, 'a');
    struct Case {
        const char* what;
        std::function<int(char*)> call;
    } cases[] = {
        {"a long argument", [&](char* b) { return wsprintfA(b, "<%s>", long_text.c_str()); }},
        {"a long format", [&](char* b) { return wsprintfA(b, long_text.c_str()); }},
        {"a wide field", [](char* b) { return wsprintfA(b, "%1500d", 1); }},
        {"a huge width", [](char* b) { return wsprintfA(b, "%99999999999999999999d", 1); }},
        {"a huge precision",
         [&](char* b) { return wsprintfA(b, "%.99999999999s", long_text.c_str()); }},
        {"through wvsprintfA", [&](char* b) { return Format(b, "%s%s", long_text.c_str(), "b"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1100 bytes of '#', so a byte written past the first 1024 is caught.
        std::vector<char> buf(1100, '#');
        int n = c.call(buf.data());
        EXPECT_EQ(n, 1023);
        EXPECT_EQ(std::strlen(buf.data()), 1023u);
        // Every byte from index 1024 on must still be '#'.
        for (size_t i = 1024; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], '#') << i;
    }
}

TEST(LstrcmpiTest, ComparesWithoutCase) {
    EXPECT_EQ(lstrcmpiA("Korvex Tools", "KORVEX TOOLS"), 0);
    EXPECT_LT(lstrcmpiA("apple", "Banana"), 0);
    EXPECT_GT(lstrcmpiA("banana", "APPLE"), 0);
    // A string that extends a shorter one compares greater, and the empty string is less than any
    // non-empty one.
    EXPECT_GT(lstrcmpiA("abc", "AB"), 0);
    EXPECT_LT(lstrcmpiA("", "a"), 0);
}

} // namespace
