// listing_test.cpp: the directory listings the layer keeps between look-ups.
// A kept listing must never hide a change, whoever made it: this process,
// another program on the host, a forked child, or this process through
// another path to the same directory; and the aliases of a listing kept up
// to date change by change must be those a fresh listing gives.  The tests
// set a directory's time back after changing it, so that time stamps alone
// cannot tell that it changed.
#include "test_machine.h"

#include "w95/kernel/path.h"

#include <windows.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>

using testing_support::MachineTest;

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every entry of a directory as a search reports it: "name|alias".
std::set<std::string> Listed(const std::string& dir) {
    std::set<std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        std::string name = fd.cFileName;
        if (name != "." && name != "..")
            out.insert(name + "|" + fd.cAlternateFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ShortPath(const std::string& path) {
    char buf[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

class ListingTest : public MachineTest {
  protected:
    // Gives a host directory a time an hour in the past.
    static void SetTimeBack(const std::string& host_dir) {
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, host_dir.c_str(), times, 0), 0) << host_dir;
    }
};

// Each kind of change a program on the host can make, looked up in another
// case than the host's (so the look-up goes through the listing).
TEST_F(ListingTest, HostChangesAreSeenWhenTheDirectoryTimeTellsNothing) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* before;                     // files there at first ("" none)
        void (*change)(const std::string& dir); // on the host
        const char* present;                    // must be found after
        const char* absent;                     // must not be found after
    } cases[] = {
        {"an upper-case name added", "",
         [](const std::string& d) { WriteHost(d + "/NEW.TXT", "n"); }, "new.txt", nullptr},
        {"a lower-case name added", "",
         [](const std::string& d) { WriteHost(d + "/lower.txt", "l"); }, "LOWER.TXT", nullptr},
        {"a long name added", "",
         [](const std::string& d) { WriteHost(d + "/A long new name.txt", "x"); }, "ALONGN~1.TXT",
         nullptr},
        {"a name removed", "OLD.TXT", [](const std::string& d) { fs::remove(d + "/OLD.TXT"); },
         nullptr, "old.txt"},
        {"a name renamed", "KEEP.TXT",
         [](const std::string& d) { fs::rename(d + "/KEEP.TXT", d + "/kept.txt"); }, "KEPT.TXT",
         "keep.txt"},
        {"a file replaced by a folder", "THING",
         [](const std::string& d) {
             fs::remove(d + "/THING");
             WriteHost(d + "/THING/INNER.TXT", "i");
         },
         "thing\\inner.txt", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string win = "C:\\CASE" + std::to_string(n++);
        const std::string host = HostC(win);
        ASSERT_TRUE(CreateDirectoryA(win.c_str(), nullptr));
        if (*c.before)
            WriteHost(host + "/" + c.before, "b");
        SetTimeBack(host);
        // The listing is read now, before the change.
        EXPECT_FALSE(Exists(win + "\\missing.txt"));
        if (*c.before) {
            EXPECT_TRUE(Exists(win + "\\" + Lower(c.before)));
        }
        c.change(host);
        SetTimeBack(host);
        if (c.present) {
            EXPECT_TRUE(Exists(win + "\\" + c.present)) << c.present;
        }
        if (c.absent) {
            EXPECT_FALSE(Exists(win + "\\" + c.absent)) << c.absent;
        }
    }
}

// A forked child has its own view: reading the changes it makes must not
// take them from its parent.
TEST_F(ListingTest, AChildProcessLeavesItsParentTheNewsOfItsChanges) {
    ASSERT_TRUE(CreateDirectoryA("C:\\FORK", nullptr));
    const std::string host = HostC("C:\\FORK");
    SetTimeBack(host);
    ASSERT_FALSE(Exists("C:\\FORK\\fromchild.txt")); // listed by the parent
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        WriteHost(host + "/FROMCHILD.TXT", "c");
        _exit(Exists("C:\\fork\\fromchild.txt") ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    SetTimeBack(host);
    EXPECT_TRUE(Exists("C:\\FORK\\fromchild.txt"));
}

// One directory listed under two host paths (a link to it within the drive):
// a change made through one is seen through the other.
TEST_F(ListingTest, TwoPathsToOneDirectorySeeEachOthersChanges) {
    ASSERT_TRUE(CreateDirectoryA("C:\\REAL", nullptr));
    ASSERT_EQ(symlink("REAL", HostC("C:\\VIA").c_str()), 0);
    SetTimeBack(HostC("C:\\REAL"));
    ASSERT_FALSE(Exists("C:\\REAL\\both.txt"));
    ASSERT_FALSE(Exists("C:\\VIA\\both.txt"));
    ASSERT_TRUE(testing_support::WriteWin("C:\\REAL\\BOTH.TXT", "b"));
    SetTimeBack(HostC("C:\\REAL"));
    EXPECT_TRUE(Exists("C:\\VIA\\both.txt"));
    ASSERT_TRUE(DeleteFileA("C:\\via\\BOTH.TXT"));
    SetTimeBack(HostC("C:\\REAL"));
    EXPECT_FALSE(Exists("C:\\REAL\\both.txt"));
}

// Changes of every kind, by this process and by the host, one after the
// other: the listing kept up to date gives every name the alias a fresh
// listing gives, and no alias twice.
TEST_F(ListingTest, AliasesOfAListingKeptUpToDateAreThoseOfAFreshOne) {
    ASSERT_TRUE(CreateDirectoryA("C:\\MIX", nullptr));
    const std::string host = HostC("C:\\MIX");
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(testing_support::WriteWin(("C:\\MIX\\FILE" + n + ".DAT").c_str(), n));
        ASSERT_TRUE(testing_support::WriteWin(("C:\\MIX\\lower" + n + ".txt").c_str(), n));
        ASSERT_TRUE(
            testing_support::WriteWin(("C:\\MIX\\Long name number " + n + ".txt").c_str(), n));
        EXPECT_FALSE(Listed("C:\\MIX").empty());
        if (i % 3 == 0) {
            ASSERT_TRUE(DeleteFileA(("C:\\MIX\\file" + n + ".dat").c_str())) << n;
        }
        if (i % 4 == 0 && i < 36) { // LONGNA~1 to LONGNA~9
            const std::string from = "C:\\MIX\\LONGNA~" + std::to_string(i / 4 + 1) + ".TXT";
            ASSERT_TRUE(MoveFileA(from.c_str(), ("C:\\MIX\\MOVED" + n + ".TXT").c_str()))
                << from << " " << GetLastError() << " "
                << ::testing::PrintToString(Listed("C:\\MIX"));
        }
    }
    // The host adds a name that another name has as its alias.
    const std::string taken = ShortPath("C:\\MIX\\Long name number 39.txt");
    ASSERT_FALSE(taken.empty());
    WriteHost(host + "/" + taken.substr(taken.rfind('\\') + 1), "own");
    const std::set<std::string> kept = Listed("C:\\MIX");
    std::set<std::string> aliases;
    for (const std::string& entry : kept)
        aliases.insert(entry.substr(entry.find('|') + 1) == "" ? entry.substr(0, entry.find('|'))
                                                               : entry.substr(entry.find('|') + 1));
    EXPECT_EQ(aliases.size(), kept.size());
    EXPECT_EQ(testing_support::ReadWin(taken.c_str()).value_or("(failed)"), "own");

    w95::drop_directory_listing(host);
    EXPECT_EQ(Listed("C:\\MIX"), kept);
}

} // namespace
