// paths_test.cpp: Windows paths over the machine's drives: drive letters,
// separators, '.' and '..', case, 8.3 aliases, the current directory, links
// that lead off a drive, the system directories and free space.
#include "test_machine.h"

#include "engine/filecopy.h"
#include "w95/base/ini_document.h"
#include "w95/kernel/inuse.h"
#include "w95/kernel/path.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using testing_support::MachineTest;
using testing_support::ReadWin;
using testing_support::WriteWin;

namespace {

// GetShortPathNameA's answer, or "" when it fails.
std::string ShortPath(const char* path) {
    // GetShortPathNameA returns 0 on failure and the size it needs, NUL included, when the buffer
    // is too small. Both cases come back as an empty string, so every test reads an empty answer
    // as a failed lookup.
    char buf[MAX_PATH];
    DWORD n = GetShortPathNameA(path, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Names a search finds (with their aliases as "name|alias"); empty with the
// error in `error` when it finds nothing.
std::set<std::string> Found(const char* spec, DWORD* error = nullptr, bool with_alias = false) {
    // Names go into a set, so the order the search returns them in never matters to the
    // comparisons, and a name reported twice counts once.
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(spec, &fd);
    // When the first search fails, the error is read at once, before any later call can replace
    // the last error.
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    do {
        std::string entry = fd.cFileName;
        // For a name that is already 8.3, cAlternateFileName is empty, so the entry ends in a bare
        // '|', as in "UPPER.TXT|". A long name gives "index.html|INDEX~1.HTM".
        if (with_alias)
            entry += std::string("|") + fd.cAlternateFileName;
        names.insert(entry);
    } while (FindNextFileA(h, &fd));
    // After the loop the last error is whatever ended FindNextFileA. It is read before FindClose
    // so that the close cannot overwrite it.
    if (error)
        *error = GetLastError();
    FindClose(h);
    return names;
}

// Same convention as ShortPath: a failure, or a directory too long for MAX_PATH, comes back as an
// empty string.
std::string CurrentDirectory() {
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Adds three drives to the machine the base fixture builds. One is a floppy with no disk, one is a
// CD folder and one is a drive whose host folder is never made, so the tests can check not-ready
// and missing-path errors against them.
class PathTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& o) override {
        // The tests expect ERROR_NOT_READY from this drive for every path on it.
        o.drives['A'] = "";                   // a floppy drive with no disk
        o.drives['D'] = root_ + "/cdrom";     // a CD with the distribution
        // No code in this file creates this folder, so E: is configured but has no host directory,
        // and the tests expect ERROR_NOT_READY from it, as from A:.
        o.drives['E'] = root_ + "/unplugged"; // a directory that is not there
    }
    // Writes the two files the PathTest cases read. D:\SETUP.INF holds "[x]\n", and a two-byte
    // file "hi" sits in a folder whose long name needs an 8.3 alias.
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
        {"..\\..", "C:\\"},
        {"C:\\WINDOWS\\SYSTEM\\..\\.\\TEMP\\", "C:\\WINDOWS\\TEMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string full;
        DWORD err = 0;
        // The last argument receives an error code; every case here must succeed, so it is not
        // checked.
        ASSERT_TRUE(w95::full_windows_path(c.in, full, err));
        // Compared without case, because the expected strings keep the input's own spelling, such
        // as "c:\windows\system", and the test does not fix the drive letter's case.
        EXPECT_TRUE(w95::equal_nocase(full, c.out)) << full;
    }
}

// With the current directory at C:\WINDOWS, "C:" alone means that directory and "C:SYSTEM\x.dll"
// is relative to it. A drive letter whose drive has had no current directory set starts from that
// drive's root.
TEST_F(PathTest, GetFullPathNameWorksFromTheCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    struct Case {
        const char* in;
        const char* out;
        const char* file_part; // null: none
    } cases[] = {
        {"readme.txt", "C:\\WINDOWS\\readme.txt", "readme.txt"},
        {"..\\x.ini", "C:\\x.ini", "x.ini"},
        {"..\\..\\..\\x", "C:\\x", "x"},
        {"\\a\\b", "C:\\a\\b", "b"},
        {"C:", "C:\\WINDOWS", "WINDOWS"},
        {"C:SYSTEM\\x.dll", "C:\\WINDOWS\\SYSTEM\\x.dll", "x.dll"},
        {"D:x", "D:\\x", "x"}, // another drive: from its root
        {"d:/setup/./disk1/", "D:\\setup\\disk1", "disk1"},
        {"C:\\", "C:\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[MAX_PATH];
        // The pointer is seeded with a value that is neither null nor inside buf, so the checks
        // below prove GetFullPathNameA wrote it, both when it points into buf and when it is set
        // to null.
        char* part = reinterpret_cast<char*>(1);
        DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &part);
        // On success the return is the length without the NUL, the same length the expected string
        // has.
        ASSERT_EQ(n, std::strlen(c.out));
        EXPECT_TRUE(w95::equal_nocase(buf, c.out)) << buf;
        if (c.file_part) {
            ASSERT_NE(part, nullptr);
            // The file part must point into buf itself, not at some other copy of the name.
            ASSERT_GE(part, buf);
            EXPECT_TRUE(w95::equal_nocase(part, c.file_part)) << part;
        } else {
            EXPECT_EQ(part, nullptr);
        }
    }
    // Too small a buffer: the size needed, with the NUL.
    char small[8] = "unused";
    // "C:\WINDOWS\readme.txt" is 21 characters and small holds 8 bytes, so the call returns 22,
    // the size with the NUL. A zero size with no buffer gives the same 22.
    EXPECT_EQ(GetFullPathNameA("readme.txt", sizeof small, small, nullptr),
              std::strlen("C:\\WINDOWS\\readme.txt") + 1);
    EXPECT_EQ(GetFullPathNameA("readme.txt", 0, nullptr, nullptr),
              std::strlen("C:\\WINDOWS\\readme.txt") + 1);
    // 22 bytes is exactly 21 characters plus the NUL, the smallest buffer that succeeds, so the
    // return drops back to the length, 21.
    char exact[22];
    EXPECT_EQ(GetFullPathNameA("readme.txt", sizeof exact, exact, nullptr), 21u);
    EXPECT_STREQ(exact, "C:\\WINDOWS\\readme.txt");
}

// Every spelling names the one file written in SetUp. The spellings cover changes of case, forward
// slashes, the PROGRA~1 and KORVEX~1 aliases, '.' and '..', '..' above the root, trailing dots and
// blanks on components, a doubled separator, and paths relative to the root or to C:'s current
// directory.
TEST_F(PathTest, EveryComponentIsFoundWithoutRegardToCase) {
    const char* paths[] = {
        "C:\\Program Files\\Korvex Tools\\readme.txt",
        "c:\\PROGRAM FILES\\korvex tools\\README.TXT",
        "C:/Program Files/Korvex Tools/readme.txt",
        "C:\\PROGRA~1\\KORVEX~1\\readme.txt",
        "c:\\progra~1\\korvex~1\\ReadMe.Txt",
        "C:\\WINDOWS\\..\\Program Files\\.\\Korvex Tools\\readme.txt",
        "C:\\..\\..\\Program Files\\Korvex Tools\\readme.txt",
        "C:\\Program Files\\Korvex Tools\\readme.txt.",
        "C:\\Program Files. \\Korvex Tools  \\readme.txt . .",
        "\\Program Files\\Korvex Tools\\readme.txt",
        "Program Files\\Korvex Tools\\readme.txt",
        "C:Program Files\\Korvex Tools\\readme.txt",
        "C:\\Program Files\\\\Korvex Tools\\readme.txt",
    };
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(ReadWin(p).value_or("(failed)"), "hi");
        // Each spelling must also report the same attributes, archive only, which shows the path
        // reached the file and not a folder.
        EXPECT_EQ(GetFileAttributesA(p), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    }
    // The same from another current directory, and on the D: drive.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS\\SYSTEM"));
    // From C:\WINDOWS\SYSTEM, two '..' steps reach C:\. "C:..\.." does the same relative to C:'s
    // current directory, and a leading backslash ignores it.
    for (const char* p : {"..\\..\\Program Files\\Korvex Tools\\readme.txt",
                          "C:..\\..\\PROGRA~1\\KORVEX~1\\README.TXT",
                          "\\program files\\korvex tools\\readme.txt"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(ReadWin(p).value_or("(failed)"), "hi");
    }
    // D: has had no current directory set, so "D:SETUP.INF" and "d:setup.inf" resolve from D:'s
    // root.
    for (const char* p : {"D:SETUP.INF", "d:setup.inf", "D:\\.\\Setup.Inf", "d:/SETUP.INF"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(ReadWin(p).value_or("(failed)"), "[x]\n");
    }
}

// Each path is tried with GetFileAttributesA, CreateFileA and, unless the error is file-not-found,
// CreateDirectoryA, and all three must set the same error. The cases separate a missing last
// component (file not found) from a missing or non-folder component above it (path not found).
// They also cover reserved characters anywhere in the path, a drive "letter" that is a digit or is
// not configured, drives with no disk or no host folder, and network paths. The two '..' cases
// above C:'s root stay on the root, so the machine's own files beside drive_c are never reached.
TEST_F(PathTest, BadPathsFailWithTheirErrorCodes) {
    struct Case {
        const char* path;
        DWORD error;
    } cases[] = {
        {"C:\\Program Files\\Korvex Tools\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\Program Files\\Missing\\readme.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\Program Files\\Korvex Tools\\readme.txt\\x", ERROR_PATH_NOT_FOUND},
        {"C:\\a<b", ERROR_INVALID_NAME},
        {"C:\\a>b", ERROR_INVALID_NAME},
        {"C:\\a|b", ERROR_INVALID_NAME},
        {"C:\\a\"b", ERROR_INVALID_NAME},
        {"C:\\a*b", ERROR_INVALID_NAME},
        {"C:\\a?b", ERROR_INVALID_NAME},
        {"C:\\WINDOWS\\a:b", ERROR_INVALID_NAME},
        {"C:\\a\tb", ERROR_INVALID_NAME},
        {"C:\\bad|dir\\x.txt", ERROR_INVALID_NAME},
        {"1:\\x", ERROR_INVALID_NAME},
        {"Q:\\x", ERROR_PATH_NOT_FOUND},
        {"q:x", ERROR_PATH_NOT_FOUND},
        {"A:\\x", ERROR_NOT_READY},
        {"A:x", ERROR_NOT_READY},
        {"E:\\x", ERROR_NOT_READY},
        {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {"//server/share/x", ERROR_BAD_NETPATH},
        {"C:\\..\\machine.ini", ERROR_FILE_NOT_FOUND}, // never the machine's own files
        {"C:\\..\\drive_c\\WINDOWS", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The last error is cleared before each call, so the check proves that this call set it.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(CreateFileA(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        // CreateDirectoryA is skipped for file-not-found cases: their parent folder exists, so
        // creating the name would succeed.
        if (c.error != ERROR_FILE_NOT_FOUND) {
            // Creating fails the same way.
            SetLastError(0);
            EXPECT_FALSE(CreateDirectoryA(c.path, nullptr));
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // A drive with no disk, as a search sees it.
    WIN32_FIND_DATAA fd;
    // A search reports the same errors as the path calls above for the no-disk, unknown and
    // network cases.
    EXPECT_EQ(FindFirstFileA("A:\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(FindFirstFileA("Q:\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA("\\\\server\\share\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
}

// The limit applies to the whole Windows path. MAX_PATH - 1 characters fit; MAX_PATH or more fail
// with ERROR_FILENAME_EXCED_RANGE from CreateFile, GetFileAttributesA and GetFullPathNameA alike.
TEST_F(PathTest, PathsOfMaxPathCharactersOrMoreAreRefused) {
    const std::string dir = "C:\\" + std::string(200, 'd'); // 203 characters
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    struct Case {
        size_t length; // of the whole path
        bool fits;
    } cases[] = {{MAX_PATH - 1, true}, {MAX_PATH, false}, {MAX_PATH + 40, false}};
    for (const Case& c : cases) {
        // For a length of 259 the file name is 259 - 203 - 1 = 55 letters; for 260 it is 56.
        std::string path = dir + "\\" + std::string(c.length - dir.size() - 1, 'f');
        ASSERT_EQ(path.size(), c.length);
        SCOPED_TRACE(c.length);
        if (c.fits) {
            EXPECT_TRUE(WriteWin(path.c_str(), "x", CREATE_NEW));
            EXPECT_EQ(GetFileAttributesA(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
            EXPECT_TRUE(DeleteFileA(path.c_str()));
        } else {
            EXPECT_FALSE(WriteWin(path.c_str(), "x", CREATE_NEW));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
            char buf[MAX_PATH];
            EXPECT_EQ(GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr), 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
        }
    }
    // A relative name counts with the current directory in front of it.
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    // From the 203-character folder, a relative name of 55 letters makes 203 + 1 + 55 = 259
    // characters, which fits. 56 letters makes 260, which is refused just as the absolute path of
    // that length was.
    EXPECT_TRUE(WriteWin(std::string(55, 'r').c_str(), "x", CREATE_NEW));
    EXPECT_FALSE(WriteWin(std::string(56, 'r').c_str(), "x", CREATE_NEW));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // One name longer than 255 characters, in a path that is short enough.
    EXPECT_FALSE(CreateDirectoryA(("C:\\" + std::string(256, 'n')).c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_TRUE(CreateDirectoryA(("C:\\" + std::string(255, 'n')).c_str(), nullptr));
}

// ---- 8.3 aliases ----

TEST_F(PathTest, ShortPathsUseVfatAliases) {
    // The names exercise each rule of the alias. Blanks and all but the last dot are dropped, a
    // leading dot is removed, and + , ; = [ ] become '_'. The extension is cut to three letters
    // and the basis to six letters plus "~1". For example, "my.long.file.name.txt" loses its inner
    // dots, becomes MYLONG~1.TXT, and a name that is already 8.3 in any case becomes its
    // upper-case self with no number.
    const char* names[] = {"readme.txt",
                           "my.long.file.name.txt",
                           ".profile",
                           "a b c.t x t",
                           "x+y,z;w=v[u]t.dat",
                           "index.html",
                           "Mixed.Txt",
                           "UPPER.TXT",
                           "ab",
                           "12345678.123",
                           "123456789.txt",
                           "a.bcde",
                           "Long Name With Blanks.doc"};
    // The files are made on the host, so the machine first meets these names when it lists
    // C:\Names.
    for (const char* n : names)
        WriteHost(HostC("C:\\Names\\") + n, "");
    struct Case {
        const char* path;
        const char* short_path;
    } cases[] = {
        {"C:\\Program Files", "C:\\PROGRA~1"},
        {"C:\\Program Files\\Korvex Tools", "C:\\PROGRA~1\\KORVEX~1"},
        {"c:\\program files\\korvex tools\\readme.txt", "C:\\PROGRA~1\\KORVEX~1\\README.TXT"},
        {"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\SYSTEM"},
        {"C:\\windows\\win.ini", "C:\\WINDOWS\\WIN.INI"},
        {"C:\\WINDOWS\\Start Menu\\Programs\\StartUp", "C:\\WINDOWS\\STARTM~1\\PROGRAMS\\STARTUP"},
        {"C:\\", "C:\\"},
        {"D:\\setup.inf", "D:\\SETUP.INF"},
        {"C:\\Names\\readme.txt", "C:\\NAMES\\README.TXT"},
        {"C:\\Names\\my.long.file.name.txt", "C:\\NAMES\\MYLONG~1.TXT"},
        {"C:\\Names\\.profile", "C:\\NAMES\\PROFIL~1"},
        {"C:\\Names\\a b c.t x t", "C:\\NAMES\\ABC~1.TXT"},
        {"C:\\Names\\x+y,z;w=v[u]t.dat", "C:\\NAMES\\X_Y_Z_~1.DAT"},
        {"C:\\Names\\index.html", "C:\\NAMES\\INDEX~1.HTM"},
        {"C:\\Names\\Mixed.Txt", "C:\\NAMES\\MIXED.TXT"},
        {"C:\\Names\\UPPER.TXT", "C:\\NAMES\\UPPER.TXT"},
        {"C:\\Names\\ab", "C:\\NAMES\\AB"},
        {"C:\\Names\\12345678.123", "C:\\NAMES\\12345678.123"},
        {"C:\\Names\\123456789.txt", "C:\\NAMES\\123456~1.TXT"},
        {"C:\\Names\\a.bcde", "C:\\NAMES\\A~1.BCD"},
        {"C:\\Names\\Long Name With Blanks.doc", "C:\\NAMES\\LONGNA~1.DOC"},
        {"C:\\Program Files\\", "C:\\PROGRA~1\\"},
    };
    // Each alias is also looked up by attributes, so a short path that merely looked right but
    // named nothing would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShortPath(c.path), c.short_path);
        // The alias names the same file or directory.
        EXPECT_NE(GetFileAttributesA(c.short_path), INVALID_FILE_ATTRIBUTES);
    }
    // A search reports the alias of a long name and none for an 8.3 name.
    std::set<std::string> found = Found("C:\\Names\\*", nullptr, true);
    // "x+y,z;w=v[u]t.dat" keeps its first six characters after replacement, X_Y_Z_, so its alias
    // is X_Y_Z_~1.DAT. UPPER.TXT is a valid upper-case 8.3 name and gets an empty alternate name.
    EXPECT_TRUE(found.count("index.html|INDEX~1.HTM"));
    EXPECT_TRUE(found.count("UPPER.TXT|"));
    EXPECT_TRUE(found.count("x+y,z;w=v[u]t.dat|X_Y_Z_~1.DAT"));
}

// A relative path keeps its relative form: the short names of what lies
// below the current directory; one that leaves it comes back whole.
TEST_F(PathTest, ARelativePathStaysRelativeInItsShortForm) {
    // A current directory with a long name holds one short and one long subfolder. Names below it
    // shorten while staying relative, and a path that climbs out with '..' comes back absolute.
    ASSERT_TRUE(CreateDirectoryA("C:\\Long Folder", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\Long Folder\\Sub Folder", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\Long Folder\\SETUP", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Long Folder"));
    struct Case {
        const char* path;
        const char* short_path;
    } cases[] = {
        {"SETUP", "SETUP"},
        {"Sub Folder", "SUBFOL~1"},
        {"Sub Folder\\", "SUBFOL~1\\"},
        {"..\\WINDOWS", "C:\\WINDOWS"},
        {"C:\\Long Folder\\SETUP", "C:\\LONGFO~1\\SETUP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // SETUP is its own alias, and "Sub Folder" gives SUBFOL~1 with no drive or folder in
        // front, keeping a trailing backslash when the input has one.
        EXPECT_EQ(ShortPath(c.path), c.short_path);
    }
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(ShortPath("WINDOWS"), "WINDOWS");
}

// GetShortPathNameA follows the usual buffer rule. It returns the needed size with the NUL when
// the buffer is absent or too small, and the length without the NUL when the result fits.
TEST_F(PathTest, GetShortPathNameReturnConventions) {
    const char* path = "C:\\Program Files\\Korvex Tools\\readme.txt";
    const std::string expected = "C:\\PROGRA~1\\KORVEX~1\\README.TXT";
    // The expected short path is 31 characters, so a null buffer and the 10-byte one both give 32,
    // and the exact 32-byte buffer gives 31.
    EXPECT_EQ(GetShortPathNameA(path, nullptr, 0), expected.size() + 1);
    char small[10] = "unused";
    EXPECT_EQ(GetShortPathNameA(path, small, sizeof small), expected.size() + 1);
    std::vector<char> exact(expected.size() + 1);
    EXPECT_EQ(GetShortPathNameA(path, exact.data(), static_cast<DWORD>(exact.size())),
              expected.size());
    EXPECT_EQ(std::string(exact.data()), expected);
    // The output buffer may be the input string.
    char inplace[MAX_PATH] = "C:\\Program Files\\Korvex Tools";
    // The same buffer is the input and the output. The short form, 20 characters, replaces the
    // longer input in place.
    EXPECT_EQ(GetShortPathNameA(inplace, inplace, sizeof inplace), 20u);
    EXPECT_STREQ(inplace, "C:\\PROGRA~1\\KORVEX~1");

    struct Case {
        const char* path;
        DWORD error;
    } failures[] = {
        {"C:\\Program Files\\Korvex Tools\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\Program Files\\Missing\\readme.txt", ERROR_PATH_NOT_FOUND},
        {"A:\\x", ERROR_NOT_READY},
        {"C:\\a|b", ERROR_INVALID_NAME},
    };
    // The failures give the same errors the other path calls give: missing file, missing folder,
    // no disk and bad character.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        char buf[MAX_PATH];
        EXPECT_EQ(GetShortPathNameA(c.path, buf, sizeof buf), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Aliases of one basis take numbers in the order the names first got aliases, not in sort order. A
// number stays with its name until the name is removed.
TEST_F(PathTest, AliasesOfOneBasisAreNumberedAndKeptWhileTheNameExists) {
    const char* tools = "C:\\Program Files\\Korvex Tools";
    ASSERT_EQ(ShortPath(tools), "C:\\PROGRA~1\\KORVEX~1");

    // A later name of the same basis takes the next number; the first keeps
    // its alias even though the new name sorts before it.
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Korvex Apps", nullptr));
    // "Korvex Apps" sorts before "Korvex Tools" yet gets ~2, because Tools already took ~1 in the
    // assertion above.
    EXPECT_EQ(ShortPath("C:\\Program Files\\Korvex Apps"), "C:\\PROGRA~1\\KORVEX~2");
    EXPECT_EQ(ShortPath(tools), "C:\\PROGRA~1\\KORVEX~1");
    ASSERT_TRUE(WriteWin("C:\\Program Files\\Korvex Extras", "file"));
    EXPECT_EQ(ShortPath("C:\\Program Files\\Korvex Extras"), "C:\\PROGRA~1\\KORVEX~3");

    // Removing a name frees its alias for the next new name only.
    ASSERT_TRUE(RemoveDirectoryA("C:\\Program Files\\Korvex Apps"));
    EXPECT_EQ(ShortPath(tools), "C:\\PROGRA~1\\KORVEX~1");
    EXPECT_EQ(ShortPath("C:\\Program Files\\Korvex Extras"), "C:\\PROGRA~1\\KORVEX~3");
    // The ~2 freed by removing Apps goes to the next new name. Korvex Extras keeps ~3 and is not
    // renumbered.
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Korvex Beta", nullptr));
    EXPECT_EQ(ShortPath("C:\\Program Files\\Korvex Beta"), "C:\\PROGRA~1\\KORVEX~2");

    // Replacing a file's content keeps its alias.
    ASSERT_TRUE(CopyFileA("C:\\WINDOWS\\WIN.INI", "C:\\Program Files\\Korvex Extras", FALSE));
    // CopyFileA over an existing file replaces its content but keeps the name, and with it the
    // alias ~3.
    EXPECT_EQ(ShortPath("C:\\Program Files\\Korvex Extras"), "C:\\PROGRA~1\\KORVEX~3");

    // Each alias names its own entry.
    EXPECT_EQ(Found("C:\\PROGRA~1\\KORVEX~1"), std::set<std::string>{"Korvex Tools"});
    // A search on an alias finds exactly the one long name it stands for.
    EXPECT_EQ(Found("C:\\PROGRA~1\\KORVEX~2"), std::set<std::string>{"Korvex Beta"});
    EXPECT_EQ(Found("C:\\PROGRA~1\\KORVEX~3"), std::set<std::string>{"Korvex Extras"});

    // More than nine names of one basis.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(WriteWin(("C:\\Program Files\\Korvex File " + std::to_string(i)).c_str(), ""));
    // With Tools at 1, Beta at 2 and Extras at 3, the eight new files take 4 through 11, so File 7
    // gets 11. A two-digit number shortens the basis from six letters to five, keeping eight
    // characters: KORVE~11.
    EXPECT_EQ(ShortPath("C:\\Program Files\\Korvex File 7"), "C:\\PROGRA~1\\KORVE~11");
}

// Every call here spells its paths with aliases, and each effect is checked on the host under the
// long names. The calls cover reading, attributes, wildcard searches, the in-use hold, copy, move,
// delete, folder creation and removal, and the current directory.
TEST_F(PathTest, EveryPathServiceAcceptsAliases) {
    WriteHost(HostC("C:\\Program Files\\Korvex Tools\\Long File Name.dll"), "dll");
    const std::string tools_host = HostC("C:\\Program Files\\Korvex Tools");

    EXPECT_EQ(ReadWin("C:\\PROGRA~1\\KORVEX~1\\README.TXT").value_or("(failed)"), "hi");
    EXPECT_EQ(ReadWin("C:\\PROGRA~1\\KORVEX~1\\LONGFI~1.DLL").value_or("(failed)"), "dll");
    EXPECT_EQ(GetFileAttributesA("C:\\PROGRA~1\\KORVEX~1"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Setting hidden through the alias must change the long-named file, with hidden replacing
    // archive as its only attribute.
    EXPECT_TRUE(SetFileAttributesA("C:\\PROGRA~1\\KORVEX~1\\LONGFI~1.DLL", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA("C:\\Program Files\\Korvex Tools\\Long File Name.dll"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Found("C:\\PROGRA~1\\KORVEX~1\\*.dll"), std::set<std::string>{"Long File Name.dll"});
    // A wildcard on the alias basis, "LONGFI~1.*", matches by alias as well as by the long name.
    EXPECT_EQ(Found("C:\\PROGRA~1\\KORVEX~1\\LONGFI~1.*"),
              std::set<std::string>{"Long File Name.dll"});

    // While the hold made through the alias lasts, deleting through the long name is refused as a
    // sharing violation, so the hold covers the file whichever way it is named.
    w95::InUseHold hold;
    ASSERT_TRUE(w95::hold_in_use("C:\\PROGRA~1\\KORVEX~1\\LONGFI~1.DLL", hold));
    EXPECT_FALSE(DeleteFileA("C:\\Program Files\\Korvex Tools\\Long File Name.dll"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Replacing the hold with an empty one lets go of the file; the deletion through the alias
    // below depends on it.
    hold = w95::InUseHold();

    ASSERT_TRUE(
        CopyFileA("C:\\PROGRA~1\\KORVEX~1\\README.TXT", "C:\\PROGRA~1\\KORVEX~1\\copy.txt", TRUE));
    EXPECT_EQ(ReadHost(tools_host + "/copy.txt"), "hi");
    // The move gives the copy a long name by way of an alias path. It is then deleted through its
    // own new alias, MOVEDC~1.TXT.
    ASSERT_TRUE(
        MoveFileA("C:\\PROGRA~1\\KORVEX~1\\COPY.TXT", "C:\\PROGRA~1\\KORVEX~1\\Moved Copy.txt"));
    EXPECT_EQ(ReadHost(tools_host + "/Moved Copy.txt"), "hi");
    ASSERT_TRUE(DeleteFileA("C:\\PROGRA~1\\KORVEX~1\\MOVEDC~1.TXT"));
    EXPECT_FALSE(HostExists(tools_host + "/Moved Copy.txt"));
    ASSERT_TRUE(DeleteFileA("C:\\PROGRA~1\\KORVEX~1\\LONGFI~1.DLL"));
    EXPECT_FALSE(HostExists(tools_host + "/Long File Name.dll"));

    ASSERT_TRUE(CreateDirectoryA("C:\\PROGRA~1\\KORVEX~1\\Sub Folder", nullptr));
    EXPECT_TRUE(HostExists(tools_host + "/Sub Folder"));
    // The current directory may be an alias path, and a relative name written there lands in the
    // long-named host folder.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\PROGRA~1\\KORVEX~1\\SUBFOL~1"));
    ASSERT_TRUE(WriteWin("made here.txt", "here"));
    EXPECT_EQ(ReadHost(tools_host + "/Sub Folder/made here.txt"), "here");
    // The test leaves the folder first, because the current directory cannot be removed.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    ASSERT_TRUE(DeleteFileA("C:\\PROGRA~1\\KORVEX~1\\SUBFOL~1\\MADEHE~1.TXT"));
    ASSERT_TRUE(RemoveDirectoryA("C:\\PROGRA~1\\KORVEX~1\\SUBFOL~1"));
    EXPECT_FALSE(HostExists(tools_host + "/Sub Folder"));
}

// Aliases must not depend on which process assigned them. The child creates Apps after Zeta got
// ~2, and both the child's report and this process's later answers must agree, with Apps at ~3.
TEST_F(PathTest, ASecondProcessSeesTheSameAliases) {
    const char* paths[] = {"C:\\Program Files\\Korvex Tools", "C:\\Program Files\\Korvex Apps",
                           "C:\\Program Files\\Korvex Zeta",  "C:\\WINDOWS\\Start Menu",
                           "C:\\Fresh\\Long Name One.txt",    "C:\\Fresh\\Long Name Two.txt"};
    ASSERT_EQ(ShortPath(paths[0]), "C:\\PROGRA~1\\KORVEX~1");
    ASSERT_TRUE(CreateDirectoryA(paths[2], nullptr));
    ASSERT_EQ(ShortPath(paths[2]), "C:\\PROGRA~1\\KORVEX~2");
    // A directory this process has never listed.
    WriteHost(HostC("C:\\Fresh\\Long Name One.txt"), "1");
    // C:\Fresh is made on the host only, so neither process has listed it when the child asks for
    // its aliases.
    WriteHost(HostC("C:\\Fresh\\Long Name Two.txt"), "2");

    // The child adds a name of the same basis and reports every alias it sees.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, a failure ends with its own exit code instead of a test assertion: 3 if the
    // folder could not be made, 4 on a short write. _exit ends the child without running the exit
    // handlers it inherited.
    if (pid == 0) {
        close(pipefd[0]);
        std::string report;
        if (!CreateDirectoryA(paths[1], nullptr))
            _exit(3);
        for (const char* p : paths)
            report += ShortPath(p) + "\n";
        ssize_t n = write(pipefd[1], report.data(), report.size());
        _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
    }
    // The parent closes its write end before reading, so read returns 0 once the child has closed
    // its end too.
    close(pipefd[1]);
    std::string child;
    char buf[512];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        child.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // This process then asks for the same paths and must see the child's new folder with the alias
    // the child gave it.
    std::string here;
    for (const char* p : paths)
        here += ShortPath(p) + "\n";
    EXPECT_EQ(child, here);
    EXPECT_EQ(ShortPath(paths[0]), "C:\\PROGRA~1\\KORVEX~1");
    EXPECT_EQ(ShortPath(paths[1]), "C:\\PROGRA~1\\KORVEX~3");
    EXPECT_EQ(ShortPath(paths[2]), "C:\\PROGRA~1\\KORVEX~2");
    EXPECT_EQ(ShortPath(paths[3]), "C:\\WINDOWS\\STARTM~1");
    // Which of the two fresh files gets ~1 is not fixed, so only the pair is compared.
    std::set<std::string> fresh = {ShortPath(paths[4]), ShortPath(paths[5])};
    EXPECT_EQ(fresh, (std::set<std::string>{"C:\\FRESH\\LONGNA~1.TXT", "C:\\FRESH\\LONGNA~2.TXT"}));
}

// The short path a registry value or a [Rename] line holds must keep naming
// its file: neither the number of names in the directory nor the coming and
// going of other names may move an alias to another file.
TEST_F(PathTest, AnAliasNamesItsFileForTheFilesLifeInABigDirectory) {
    // 300 names of one basis push the number to three digits. The basis shortens to keep eight
    // characters: REPORT~1, REPOR~20, REPO~300.
    const int kFiles = 300; // far more aliases than fit in a few kilobytes
    std::vector<std::string> paths;
    std::map<std::string, std::string> alias_of;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back("C:\\Reports\\Report number " + std::to_string(i) +
                        " of the quarterly series.txt");
        // The folder is made on the first pass; later passes accept ERROR_ALREADY_EXISTS.
        ASSERT_TRUE(CreateDirectoryA("C:\\Reports", nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(WriteWin(paths.back().c_str(), paths.back()));
        alias_of[paths.back()] = ShortPath(paths.back().c_str());
        ASSERT_FALSE(alias_of[paths.back()].empty()) << paths.back();
    }
    // The numbers follow creation order: file 0 gets ~1, file 19 gets ~20 with a five-letter
    // basis, and file 299 gets ~300 with four letters.
    EXPECT_EQ(alias_of[paths[0]], "C:\\REPORTS\\REPORT~1.TXT");
    EXPECT_EQ(alias_of[paths[19]], "C:\\REPORTS\\REPOR~20.TXT");
    EXPECT_EQ(alias_of[paths[299]], "C:\\REPORTS\\REPO~300.TXT");

    // Other files go: the first, and every seventh.
    std::set<std::string> gone;
    // Deletes files 0, 7, 14 and so on up to 294, 43 files in all, including the first, whose ~1
    // is then free.
    for (int i = 0; i < kFiles; i += 7) {
        ASSERT_TRUE(DeleteFileA(paths[i].c_str())) << paths[i];
        gone.insert(paths[i]);
    }
    // What this process and one that has never listed the directory see.
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "listed afresh" : "listed again");
        // drop_directory_listing is called on C:\Reports before the second pass, so that pass
        // checks the aliases as a process that has never listed the folder would see them.
        if (fresh)
            w95::drop_directory_listing(HostC("C:\\Reports"));
        for (const std::string& path : paths) {
            if (gone.count(path))
                continue;
            SCOPED_TRACE(path);
            // Each remaining file keeps the alias it was given, and that alias still opens it.
            // Each file's content is its own long path, so a read through a moved alias would show
            // the wrong path.
            ASSERT_EQ(ShortPath(path.c_str()), alias_of[path]);
            EXPECT_EQ(ReadWin(alias_of[path].c_str()).value_or("(failed)"), path);
        }
    }
    // A new name takes a freed alias, never one still in use.
    ASSERT_TRUE(WriteWin("C:\\Reports\\Report of a new kind.txt", "new"));
    // The new name shares the basis and takes ~1, freed by deleting file 0. File 1's ~2 still
    // opens file 1.
    EXPECT_EQ(ShortPath("C:\\Reports\\Report of a new kind.txt"), "C:\\REPORTS\\REPORT~1.TXT");
    EXPECT_EQ(ReadWin(alias_of[paths[1]].c_str()).value_or("(failed)"), paths[1]);
}

// Names that only the host tells apart (its file names have case) must not
// share an alias, or the short path of one would open the other.
TEST_F(PathTest, NamesThatDifferOnlyInCaseHaveAliasesOfTheirOwn) {
    // D:\SETUP.INF holds "[x]\n".
    WriteHost(root_ + "/cdrom/setup.inf", "lower");
    // The host now holds five distinct files whose names are equal without case: three spellings
    // of SETUP.INF and two of a long name. Each needs an alias of its own that opens its own
    // content.
    WriteHost(root_ + "/cdrom/Setup.Inf", "mixed");
    WriteHost(root_ + "/cdrom/Read Me First.txt", "long");
    WriteHost(root_ + "/cdrom/READ ME FIRST.TXT", "LONG");
    struct Case {
        const char* path;
        const char* content;
    } cases[] = {{"D:\\SETUP.INF", "[x]\n"},
                 {"D:\\setup.inf", "lower"},
                 {"D:\\Setup.Inf", "mixed"},
                 {"D:\\Read Me First.txt", "long"},
                 {"D:\\READ ME FIRST.TXT", "LONG"}};
    std::set<std::string> aliases;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string alias = ShortPath(c.path);
        ASSERT_FALSE(alias.empty());
        aliases.insert(alias);
        EXPECT_EQ(ReadWin(alias.c_str()).value_or("(failed)"), c.content) << alias;
    }
    // Five cases must give five distinct aliases.
    EXPECT_EQ(aliases.size(), std::size(cases));
    // The name in upper case is its own alias; a search reports the others'.
    EXPECT_EQ(ShortPath("D:\\SETUP.INF"), "D:\\SETUP.INF");
    // Only the upper-case SETUP.INF is its own alias, so it is the entry with an empty alternate
    // name; the others have numbered aliases that a search reports.
    std::set<std::string> found = Found("D:\\*", nullptr, true);
    EXPECT_TRUE(found.count("SETUP.INF|")) << ::testing::PrintToString(found);
    std::set<std::string> alternates;
    // Each entry is cut to its alternate name. If two entries shared an alias, or more than one
    // had none, this set would be smaller than the listing.
    for (const std::string& entry : found)
        alternates.insert(entry.substr(entry.find('|') + 1));
    EXPECT_EQ(alternates.size(), found.size()) << ::testing::PrintToString(found);
}

// A distribution may be read-only or shared by several machines: listing it
// and asking for its short names leaves it exactly as it was.
TEST_F(PathTest, ListingADistributionWritesNothingIntoIt) {
    // The snapshot records, for every entry under the distribution folder and for the folder
    // itself, the modification time to the nanosecond and the list of extended attribute names. A
    // new file, a touched timestamp or an added attribute would all change it.
    const std::string disk = root_ + "/cdrom";
    WriteHost(disk + "/Display Tools Viewer.exe", "viewer");
    WriteHost(disk + "/Sub Folder/Long File Name.dll", "dll");
    WriteHost(disk + "/lower.txt", "lower");
    auto snapshot = [&] {
        std::string out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(disk)) {
            struct stat st;
            lstat(e.path().c_str(), &st);
            char attrs[1024];
            // llistxattr returns -1 on error, and that counts as an empty list, so the snapshot
            // can still be compared.
            ssize_t n = llistxattr(e.path().c_str(), attrs, sizeof attrs);
            out += e.path().string() + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec) + " [" +
                   std::string(attrs, n > 0 ? static_cast<size_t>(n) : 0) + "]\n";
        }
        char attrs[1024];
        ssize_t n = llistxattr(disk.c_str(), attrs, sizeof attrs);
        return out + "root [" + std::string(attrs, n > 0 ? static_cast<size_t>(n) : 0) + "]\n";
    };
    const std::string before = snapshot();
    // The four entries are SETUP.INF from SetUp and the three top-level names written here; the
    // subfolder counts once and its file is not listed.
    EXPECT_EQ(Found("D:\\*").size(), 4u);
    EXPECT_EQ(ShortPath("D:\\Sub Folder\\Long File Name.dll"), "D:\\SUBFOL~1\\LONGFI~1.DLL");
    EXPECT_EQ(ShortPath("D:\\Display Tools Viewer.exe"), "D:\\DISPLA~1.EXE");
    EXPECT_EQ(ReadWin("D:\\SUBFOL~1\\LONGFI~1.DLL").value_or("(failed)"), "dll");
    // Listing and asking for aliases must leave the snapshot identical.
    EXPECT_EQ(snapshot(), before);
}

// Processes that add names to one directory at the same time still give
// every name an alias of its own, and each keeps the alias first seen.
TEST_F(PathTest, ProcessesAddingNamesTogetherAgreeOnTheirAliases) {
    // Four processes each write 25 long names of one basis into the same folder at the same time,
    // and report the alias they saw for each.
    ASSERT_TRUE(CreateDirectoryA("C:\\Shared", nullptr));
    const int kProcesses = 4, kNames = 25;
    std::vector<std::pair<pid_t, int>> children;
    for (int p = 0; p < kProcesses; ++p) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            std::string report;
            for (int i = 0; i < kNames; ++i) {
                const std::string path = "C:\\Shared\\Shared long name " + std::to_string(p) + "-" +
                                         std::to_string(i) + ".txt";
                if (!WriteWin(path.c_str(), path))
                    _exit(3);
                report += path + "=" + ShortPath(path.c_str()) + "\n";
            }
            ssize_t n = write(fds[1], report.data(), report.size());
            _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
        }
        close(fds[1]);
        // Each child's read end is kept with its pid, and the parent reads only after starting all
        // four, so the children run together.
        children.emplace_back(pid, fds[0]);
    }
    std::map<std::string, std::string> seen; // path -> alias its process saw
    for (auto [pid, fd] : children) {
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        close(fd);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Each report line is "path=alias". The path is split at the first '=', and the generated
        // paths contain none.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
            at = end + 1;
        }
    }
    // 4 × 25 = 100 paths, with none lost or repeated.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kProcesses * kNames));
    std::set<std::string> distinct;
    for (const auto& [path, alias] : seen) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(alias.empty());
        distinct.insert(alias);
        // Each alias must still be the one its process saw when this process asks now, and it must
        // open that path's file. The distinct count below proves that no two paths share an alias.
        EXPECT_EQ(ShortPath(path.c_str()), alias);
        EXPECT_EQ(ReadWin(alias.c_str()).value_or("(failed)"), path);
    }
    EXPECT_EQ(distinct.size(), seen.size());
}

// Each round first searches for a name that does not exist yet, so the folder has just been
// listed. It then writes the file on the host and searches again. The second search, the alias and
// a read through the alias must all see the new file at once.
TEST_F(PathTest, ANameCreatedByAnotherProgramIsSeenAtOnce) {
    // A listing read just before another program adds a name must not hide it.
    for (int round = 0; round < 20; ++round) {
        std::string name = "Added Later " + std::to_string(round) + ".txt";
        SCOPED_TRACE(name);
        DWORD error = 0;
        EXPECT_EQ(Found(("C:\\Program Files\\Korvex Tools\\" + name).c_str(), &error).size(), 0u);
        WriteHost(HostC("C:\\Program Files\\Korvex Tools\\") + name, "x");
        EXPECT_EQ(Found(("C:\\Program Files\\Korvex Tools\\" + name).c_str()),
                  std::set<std::string>{name});
        std::string alias = ShortPath(("C:\\Program Files\\Korvex Tools\\" + name).c_str());
        ASSERT_FALSE(alias.empty());
        EXPECT_EQ(ReadWin(alias.c_str()).value_or("(failed)"), "x");
    }
}

// ---- Links that lead off a drive ----

class LinkTest : public PathTest {
  protected:
    // Host symbolic links are made in C:'s folder. They lead to a folder and a file outside the
    // drive, to a missing file outside it, and to the machine folder. Two more stay within C:, one
    // by absolute host path and one by a path relative to C:'s root folder.
    void SetUp() override {
        PathTest::SetUp();
        outside_ = Scratch("outside");
        WriteHost(outside_ + "/secret.txt", "secret");
        Link(outside_, "C:\\out");
        Link(outside_ + "/secret.txt", "C:\\outfile");
        Link(outside_ + "/missing.txt", "C:\\dangling");
        Link("..", "C:\\up"); // the machine directory itself
        Link(HostC("C:\\WINDOWS"), "C:\\in");
        Link("WINDOWS/WIN.INI", "C:\\infile");
    }
    void Link(const std::string& target, const char* windows_path) {
        // symlink stores the target as given, so a relative target such as ".." or
        // "WINDOWS/WIN.INI" is resolved from the link's own host folder.
        ASSERT_EQ(symlink(target.c_str(), HostC(windows_path).c_str()), 0) << windows_path;
    }
    // Checked after every attempt. The outside file keeps its content, no name was added beside
    // it, and its owner-write bit is still set, so a read-only attribute set through a link would
    // be caught.
    void ExpectOutsideUntouched() {
        EXPECT_EQ(ReadHost(outside_ + "/secret.txt"), "secret");
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(outside_))
            names.insert(e.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"secret.txt"});
        struct stat st;
        ASSERT_EQ(stat((outside_ + "/secret.txt").c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IWUSR);
    }
    std::string outside_;
};

// Every way to reach the outside folder or the machine folder through a link must fail and leave
// the outside folder unchanged. Each failing call must also set ERROR_ACCESS_DENIED, except the
// in-use hold.
TEST_F(LinkTest, LinksLeavingTheDriveAreRefused) {
    struct Case {
        const char* what;
        std::function<bool()> call;
    } cases[] = {
        {"read through a directory link",
         [] { return ReadWin("C:\\out\\secret.txt").has_value(); }},
        {"read a file link", [] { return ReadWin("C:\\OUTFILE").has_value(); }},
        {"read the machine's files", [] { return ReadWin("C:\\up\\machine.ini").has_value(); }},
        {"write a file link", [] { return WriteWin("C:\\outfile", "changed"); }},
        {"write through a directory link",
         [] { return WriteWin("C:\\out\\secret.txt", "changed", OPEN_EXISTING); }},
        {"create below a link", [] { return WriteWin("C:\\out\\new.txt", "new", CREATE_NEW); }},
        {"create through a dangling link", [] { return WriteWin("C:\\dangling", "new"); }},
        {"read a dangling link", [] { return ReadWin("C:\\dangling").has_value(); }},
        {"make a directory below a link",
         [] { return CreateDirectoryA("C:\\out\\sub", nullptr) != 0; }},
        {"list through a link",
         [] {
             // The handle is closed when the search succeeded, so the case can report success
             // without leaving a search open.
             WIN32_FIND_DATAA fd;
             HANDLE h = FindFirstFileA("C:\\out\\*", &fd);
             if (h != INVALID_HANDLE_VALUE)
                 FindClose(h);
             return h != INVALID_HANDLE_VALUE;
         }},
        {"attributes through a link",
         [] { return GetFileAttributesA("C:\\out\\secret.txt") != INVALID_FILE_ATTRIBUTES; }},
        {"attributes of a file link",
         [] { return GetFileAttributesA("C:\\outfile") != INVALID_FILE_ATTRIBUTES; }},
        {"set attributes of a file link",
         [] { return SetFileAttributesA("C:\\outfile", FILE_ATTRIBUTE_READONLY) != 0; }},
        {"copy from a link", [] { return CopyFileA("C:\\outfile", "C:\\copy.txt", FALSE) != 0; }},
        {"copy onto a link",
         [] { return CopyFileA("C:\\WINDOWS\\WIN.INI", "C:\\outfile", FALSE) != 0; }},
        {"copy below a link",
         [] { return CopyFileA("C:\\WINDOWS\\WIN.INI", "C:\\out\\WIN.INI", FALSE) != 0; }},
        {"move below a link",
         [] { return MoveFileA("C:\\WINDOWS\\SYSTEM.INI", "C:\\out\\SYSTEM.INI") != 0; }},
        {"move out of a link",
         [] { return MoveFileA("C:\\out\\secret.txt", "C:\\stolen.txt") != 0; }},
        {"delete through a link", [] { return DeleteFileA("C:\\out\\secret.txt") != 0; }},
        {"enter a link", [] { return SetCurrentDirectoryA("C:\\out") != 0; }},
        {"short name through a link", [] { return !ShortPath("C:\\out\\secret.txt").empty(); }},
        {"hold in use through a link",
         [] {
             w95::InUseHold hold;
             return w95::hold_in_use("C:\\outfile", hold);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_FALSE(c.call());
        // hold_in_use is not a Windows call, so it is the one case whose last error is left
        // unchecked.
        if (std::string(c.what) != "hold in use through a link") {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        ExpectOutsideUntouched();
    }
    // The copy from the link and the move out of it left no file on C:, and the refused
    // SetCurrentDirectoryA left the current directory at C:\.
    EXPECT_FALSE(HostExists(HostC("C:\\copy.txt")));
    EXPECT_FALSE(HostExists(HostC("C:\\stolen.txt")));
    EXPECT_EQ(CurrentDirectory(), "C:\\");
}

// DeleteFileA on a link removes the link itself, whether it leads to a file, to nothing or to a
// folder, and the outside folder stays whole.
TEST_F(LinkTest, DeletingALinkRemovesOnlyTheLink) {
    for (const char* link : {"C:\\outfile", "C:\\DANGLING", "C:\\out"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(DeleteFileA(link));
        EXPECT_FALSE(HostExists(HostC(link)));
        ExpectOutsideUntouched();
    }
    // What remains on C: is the two links inside the drive, the link to the machine folder and the
    // two original folders.
    EXPECT_EQ(Found("C:\\*"),
              (std::set<std::string>{"in", "infile", "Program Files", "up", "WINDOWS"}));
}

// Links that resolve inside C: read, list, write and serve as the current directory just as their
// targets do.
TEST_F(LinkTest, LinksWithinTheDriveWork) {
    EXPECT_EQ(ReadWin("C:\\in\\WIN.INI"), ReadHost(HostC("C:\\WINDOWS\\WIN.INI")));
    EXPECT_EQ(ReadWin("C:\\INFILE"), ReadHost(HostC("C:\\WINDOWS\\WIN.INI")));
    EXPECT_EQ(GetFileAttributesA("C:\\infile"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(Found("C:\\in\\*.INI").count("SYSTEM.INI"));
    ASSERT_TRUE(WriteWin("C:\\in\\NEW.TXT", "new"));
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\NEW.TXT")), "new");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\in\\SYSTEM"));
    // From C:\in\SYSTEM, '..' goes to C:\in, which is the link to WINDOWS, so NEW.TXT is found
    // there.
    EXPECT_EQ(ReadWin("..\\NEW.TXT").value_or("(failed)"), "new");

    // A search shows a link to a file as that file.
    WIN32_FIND_DATAA fd;
    // FindFirstFileA on a file link reports the target's size.
    HANDLE h = FindFirstFileA("C:\\infile", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(fd.nFileSizeLow, ReadHost(HostC("C:\\WINDOWS\\WIN.INI")).size());
    // Listing through a link to a directory shows that directory as ".".
    EXPECT_TRUE(Found("C:\\in\\*").count("."));
}

// Windows 95 had no links: a link to a directory is shown as a plain file
// of no size (to searches and to GetFileAttributesA), so no walk of the tree
// goes through it, into another part of the drive or round in a circle.
TEST_F(LinkTest, WalksOfTheTreeDoNotEnterLinks) {
    // One link leads up to WINDOWS and one to its own folder; a walk that followed the second
    // would loop forever.
    WriteHost(HostC("C:\\Korvex\\tool.exe"), "tool");
    Link("../WINDOWS", "C:\\Korvex\\windows");
    Link(".", "C:\\Korvex\\self");
    // The attributes are kept to prove, after the folder and its links are removed, that
    // C:\WINDOWS is unchanged.
    const DWORD windows_attributes = GetFileAttributesA("C:\\WINDOWS");
    struct Case {
        const char* link;
        DWORD attributes; // what GetFileAttributesA says
    } cases[] = {
        {"C:\\Korvex\\windows", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\Korvex\\self", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\in", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\up", INVALID_FILE_ATTRIBUTES}, // off the drive: refused
        {"C:\\out", INVALID_FILE_ATTRIBUTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(c.link, &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FindClose(h);
        // A search finds every link, even those that lead off the drive. It shows each as a file
        // of no size, never as a folder, so a walk does not descend into it.
        ASSERT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        EXPECT_EQ(fd.nFileSizeLow, 0u);
        // GetFileAttributesA gives archive for a link inside the drive and refuses a link that
        // leads off it.
        EXPECT_EQ(GetFileAttributesA(c.link), c.attributes);
    }
    // The links count as files; the walk ends.
    EXPECT_EQ(CountFiles("C:\\Korvex"), 3);
    // Removing the folder removes the links and leaves what they lead to.
    EXPECT_NE(DeleteTree("C:\\Korvex"), 0);
    // The count of three is tool.exe and the two links, none of them entered, and DeleteTree
    // removed the folder without following the link into WINDOWS.
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex")));
    EXPECT_TRUE(HostExists(HostC("C:\\WINDOWS\\WIN.INI")));
    EXPECT_TRUE(HostExists(HostC("C:\\WINDOWS\\SYSTEM")));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS"), windows_attributes);

    // Two links that lead back up, on a distribution drive.
    ASSERT_EQ(symlink(".", (root_ + "/cdrom/a").c_str()), 0);
    // Both a and b lead to the CD's root, so a walk that followed them would never end.
    ASSERT_EQ(symlink(".", (root_ + "/cdrom/b").c_str()), 0);
    // Three is SETUP.INF, a and b. A read by path still follows the links: D:\a\b\SETUP.INF is
    // D:\SETUP.INF.
    EXPECT_EQ(CountFiles("D:\\"), 3);
    EXPECT_EQ(ReadWin("D:\\a\\b\\SETUP.INF").value_or("(failed)"), "[x]\n");
}

// ---- Machine settings ----

// Every value of machine.ini has a range; a value outside it stops the
// machine from loading with a message naming the file, the key and the range
// (a screen of 100000 x 100000 pixels would make every drawing program fail
// to allocate its screen).
TEST_F(PathTest, MachineSettingsOutOfTheirRangeAreRefused) {
    // Each case rewrites machine.ini from the original with one value changed, then tries to load
    // the machine. A non-empty message must appear in the error together with the file's path; an
    // empty one means the machine must load.
    const std::string ini_path = machine_ + "/machine.ini";
    const std::string original = ReadHost(ini_path);
    // Replaces the first occurrence of `from`. If the original lacks it, that case fails here and
    // gets the unchanged ini.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = original;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string ini;
        const char* message; // "" when the machine loads
    } cases[] = {
        {"huge screen", with("ScreenWidth=640", "ScreenWidth=100000"),
         "[Machine] ScreenWidth=100000 is out of range: a whole number of pixels from 320 to "
         "4096"},
        {"no height", with("ScreenHeight=480", "ScreenHeight=0"),
         "[Machine] ScreenHeight=0 is out of range: a whole number of pixels from 200 to 4096"},
        {"negative", with("ScreenHeight=480", "ScreenHeight=-480"), "ScreenHeight=-480"},
        {"not a number", with("ScreenWidth=640", "ScreenWidth=640px"), "ScreenWidth=640px"},
        {"smallest screen", with("ScreenWidth=640", "ScreenWidth=320"), ""},
        {"largest screen", with("ScreenHeight=480", "ScreenHeight=4096"), ""},
        {"long adapter",
         with("Adapter=Generic VGA Display Adapter", "Adapter=" + std::string(256, 'x')),
         "[Machine] Adapter=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... is out of range: a text of "
         "at most 255 characters"},
        {"relative Windows directory", with("WindowsDir=C:\\WINDOWS", "WindowsDir=WINDOWS"),
         "[Machine] WindowsDir=WINDOWS"},
        {"free space overflow",
         with("[FreeSpace]\r\n", "[FreeSpace]\r\nC=18446744073709551616\r\n"),
         "[FreeSpace] C=18446744073709551616 is out of range: a whole number of bytes from 0 to "
         "18446744073709551615"},
        {"free space in words", with("[FreeSpace]\r\n", "[FreeSpace]\r\nC=lots\r\n"),
         "[FreeSpace] C=lots"},
        {"largest free space", with("[FreeSpace]\r\n", "[FreeSpace]\r\nC=18446744073709551615\r\n"),
         ""},
        {"drive of two letters", with("[Drives]\r\n", "[Drives]\r\nCD=/tmp\r\n"),
         "[Drives] CD=/tmp is out of range: the key must be a drive letter"},
        {"relative host program", with("[HostPrograms]\r\n", "[HostPrograms]\r\nAllow=bin\r\n"),
         "[HostPrograms] Allow=bin is out of range"},
        {"unknown host program key", with("[HostPrograms]\r\n", "[HostPrograms]\r\nRun=/bin\r\n"),
         "[HostPrograms] Run=/bin"},
        {"stopped clock", with("Speed=1", "Speed=0"),
         "[Clock] Speed=0 is out of range: a whole number from 1 to 100"},
        {"clock too fast", with("Speed=1", "Speed=101"), "[Clock] Speed=101"},
        {"clock in words", with("Speed=1", "Speed=fast"), "[Clock] Speed=fast"},
        {"fastest clock", with("Speed=1", "Speed=100"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHost(ini_path, c.ini);
        std::string error;
        const bool loaded = w95::Machine::use(machine_, &error);
        // The cases with an empty message sit at the edges of their ranges: 320 wide, 4096 high,
        // the largest free space and clock speed 100. Each must load.
        if (!*c.message) {
            EXPECT_TRUE(loaded) << error;
            continue;
        }
        EXPECT_FALSE(loaded);
        // The error starts with the ini file's host path and ': ' before the message.
        EXPECT_NE(error.find(ini_path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The original is written back and must load again before the create checks.
    WriteHost(ini_path, original);
    std::string error;
    ASSERT_TRUE(w95::Machine::use(machine_, &error)) << error;

    // A new machine is never written out of range.
    w95::MachineOptions big;
    // Machine::create refuses out-of-range options before writing anything. Its error gives the
    // largest screen, 4096x4096, and no machine.ini is left behind.
    big.screen_width = 100000;
    big.screen_height = 100000;
    EXPECT_FALSE(w95::Machine::create(root_ + "/big", big, error));
    EXPECT_NE(error.find("4096x4096"), std::string::npos) << error;
    EXPECT_FALSE(HostExists(root_ + "/big/machine.ini"));
    w95::MachineOptions racing;
    // 101 is one past the clock range the [Clock] cases above check.
    racing.clock_speed = 101;
    EXPECT_FALSE(w95::Machine::create(root_ + "/racing", racing, error));
    EXPECT_FALSE(HostExists(root_ + "/racing/machine.ini"));
}

// ---- Current directory ----

TEST_F(PathTest, CurrentDirectoryFollowsSetCurrentDirectory) {
    // A new machine starts in C:\, which is 3 characters.
    char buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 3u);
    EXPECT_STREQ(buf, "C:\\");

    // The trailing backslash is not kept in the stored directory.
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\windows\\system\\"));
    std::string cwd = CurrentDirectory();
    EXPECT_TRUE(w95::equal_nocase(cwd, "C:\\WINDOWS\\SYSTEM")) << cwd;
    // The needed size counts the NUL: C:\WINDOWS\SYSTEM is 17 characters, so 18 comes back.
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
    char small[5] = "xxxx";
    // small holds 5 bytes, too few, so the needed size comes back again.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), cwd.size() + 1);

    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    EXPECT_TRUE(w95::equal_nocase(CurrentDirectory(), "C:\\WINDOWS"));
    EXPECT_NE(GetFileAttributesA("WIN.INI"), INVALID_FILE_ATTRIBUTES);
    // Setting D:'s root makes D: the current drive, and relative names and a leading backslash
    // then resolve on D:.
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    EXPECT_EQ(CurrentDirectory(), "D:\\");
    EXPECT_EQ(ReadWin("setup.inf").value_or("(failed)"), "[x]\n");
    EXPECT_EQ(ReadWin("\\SETUP.INF").value_or("(failed)"), "[x]\n");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));

    struct Case {
        const char* path;
        // 0 marks the two failures whose error the test does not fix: a missing last folder and a
        // path that names a file.
        DWORD error; // 0: any failure
    } failures[] = {
        {"C:\\Missing", 0},
        {"C:\\WINDOWS\\WIN.INI", 0},
        {"C:\\Missing\\Deeper", ERROR_PATH_NOT_FOUND},
        {"A:\\", ERROR_NOT_READY},
        {"Q:\\", ERROR_PATH_NOT_FOUND},
        {"C:\\a|b", ERROR_INVALID_NAME},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(SetCurrentDirectoryA(c.path));
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        // A failed change keeps the previous current directory.
        EXPECT_EQ(CurrentDirectory(), "C:\\Program Files");
    }
}

// RemoveDirectoryA refuses the current directory by any spelling, whether in another case or as
// '.', with ERROR_CURRENT_DIRECTORY. After moving up, the same folder can be removed.
TEST_F(PathTest, TheCurrentDirectoryCannotBeRemoved) {
    ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WORK"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\Work"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CURRENT_DIRECTORY));
    EXPECT_FALSE(RemoveDirectoryA("."));
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    EXPECT_TRUE(RemoveDirectoryA("Work"));
}

// ---- System directories ----

TEST_F(PathTest, SystemDirectoriesFollowTheBufferConvention) {
    // Each of the three getters returns the length without the NUL when the result fits, and the
    // size with the NUL when the buffer is too small or absent. The temp path keeps its trailing
    // backslash.
    struct Case {
        const char* what;
        // Each getter is wrapped to one signature; GetTempPathA takes the size before the buffer,
        // so its lambda swaps them.
        std::function<DWORD(char*, DWORD)> call;
        const char* expected;
    } cases[] = {
        {"windows", [](char* b, DWORD n) { return GetWindowsDirectoryA(b, n); }, "C:\\WINDOWS"},
        {"system", [](char* b, DWORD n) { return GetSystemDirectoryA(b, n); },
         "C:\\WINDOWS\\SYSTEM"},
        {"temp", [](char* b, DWORD n) { return GetTempPathA(n, b); }, "C:\\WINDOWS\\TEMP\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DWORD len = static_cast<DWORD>(std::strlen(c.expected));
        char buf[MAX_PATH];
        ASSERT_EQ(c.call(buf, sizeof buf), len);
        EXPECT_STREQ(buf, c.expected);
        // Each reported directory exists on the machine as a plain folder.
        EXPECT_EQ(GetFileAttributesA(buf), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        // Just large enough, one too small, none.
        std::vector<char> exact(len + 1, '#');
        // len + 1 bytes is an exact fit. len bytes is one short, and it must return len + 1, as a
        // null buffer does.
        EXPECT_EQ(c.call(exact.data(), len + 1), len);
        EXPECT_STREQ(exact.data(), c.expected);
        std::vector<char> tight(len, '#');
        EXPECT_EQ(c.call(tight.data(), len), len + 1);
        EXPECT_EQ(c.call(nullptr, 0), len + 1);
    }
}

// ---- Free space ----

class DiskTest : public PathTest {
  protected:
    // Adds F: on an empty host folder with a free cap of 0 and caps C: at 10,000,000 bytes,
    // leaving D: uncapped. It also makes the CD and F: folders so both drives have host folders.
    void Configure(w95::MachineOptions& o) override {
        PathTest::Configure(o);
        std::filesystem::create_directories(root_ + "/cdrom");
        std::filesystem::create_directories(root_ + "/full");
        o.drives['F'] = root_ + "/full";
        o.free_caps['C'] = 10'000'000;
        o.free_caps['F'] = 0;
    }
};

// Holds GetDiskFreeSpaceA's four answers. The free bytes are sectors per cluster × bytes per
// sector × free clusters, computed in 64 bits.
struct FreeSpace {
    DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
    uint64_t cluster() const { return uint64_t(sectors_per_cluster) * bytes_per_sector; }
    uint64_t free_bytes() const { return cluster() * free_clusters; }
};

// True when GetDiskFreeSpaceA succeeds, in which case all four fields are filled.
bool GetFree(const char* root, FreeSpace& f) {
    return GetDiskFreeSpaceA(root, &f.sectors_per_cluster, &f.bytes_per_sector, &f.free_clusters,
                             &f.total_clusters) != 0;
}

// Whatever geometry a drive reports, its free bytes must lie within one cluster below the cap: at
// most the cap, and more than the cap less a cluster. For example, with 512-byte sectors and 8
// sectors a cluster (4096 bytes), a cap of 10,000,000 gives 2441 free clusters, 9,998,336 bytes.
TEST_F(DiskTest, FreeSpaceRespectsTheDriveCaps) {
    struct Case {
        const char* root;
        std::optional<uint64_t> cap;
    } cases[] = {{"C:\\", 10'000'000}, {"F:\\", 0}, {"D:\\", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        FreeSpace f;
        ASSERT_TRUE(GetFree(c.root, f));
        EXPECT_EQ(f.bytes_per_sector, 512u);
        EXPECT_GE(f.sectors_per_cluster, 1u);
        EXPECT_LE(f.sectors_per_cluster, 64u);
        // x & (x - 1) is zero only for a power of two or for zero, and zero is ruled out above.
        EXPECT_EQ(f.sectors_per_cluster & (f.sectors_per_cluster - 1), 0u); // a power of two
        EXPECT_LE(f.free_clusters, f.total_clusters);
        EXPECT_GT(f.total_clusters, 0u);
        EXPECT_LE(f.total_clusters, 65525u);
        if (c.cap) {
            EXPECT_LE(f.free_bytes(), *c.cap);
            EXPECT_GT(f.free_bytes() + f.cluster(), *c.cap);
        } else {
            std::error_code ec;
            // D: has no cap, so its free space is held to what the host reports as available for
            // its folder, and it must not be zero.
            auto host = std::filesystem::space(root_ + "/cdrom", ec);
            ASSERT_FALSE(ec);
            EXPECT_LE(f.free_bytes(), host.available);
            EXPECT_GT(f.free_clusters, 0u);
        }
    }
    // No root: the current drive.
    ASSERT_TRUE(SetCurrentDirectoryA("F:\\"));
    FreeSpace f;
    // A null root asks about the current drive, here F:, whose cap of 0 leaves no free cluster.
    ASSERT_TRUE(GetDiskFreeSpaceA(nullptr, &f.sectors_per_cluster, &f.bytes_per_sector,
                                  &f.free_clusters, &f.total_clusters));
    EXPECT_EQ(f.free_clusters, 0u);

    struct Failure {
        const char* root;
        DWORD error;
    } failures[] = {
        {"A:\\", ERROR_NOT_READY}, {"E:\\", ERROR_NOT_READY}, {"Q:\\", ERROR_PATH_NOT_FOUND}};
    // The no-disk, missing-folder and unknown drives fail with the same errors as in the path
    // tests.
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.root);
        FreeSpace g;
        EXPECT_FALSE(GetFree(c.root, g));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// A capped drive fills as a disk does: what the machine's programs write
// takes room, what they delete or overwrite gives it back, whichever
// process did it; a write, copy, move or installation that does not fit
// fails as on a full disk and leaves no file behind.
class FillingDiskTest : public PathTest {
  protected:
    // One MiB is 1 << 20 = 1,048,576 bytes, and C: is capped at 8 of them.
    static constexpr int64_t kMiB = 1 << 20;
    void Configure(w95::MachineOptions& o) override {
        PathTest::Configure(o);
        o.free_caps['C'] = 8 * kMiB;
    }
    // n bytes of 'x', used to make files of an exact size.
    static std::string Bytes(int64_t n) { return std::string(static_cast<size_t>(n), 'x'); }
    // The names in C:'s host folder, compared at the end so that a leftover temporary file from a
    // failed step would show.
    std::set<std::string> HostNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HostC("C:\\")))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// The steps run in order on the 8 MiB drive, and each names the MiB in use afterwards. Two copies
// of a.bin use 6 MiB; a third needs 3 with 2 left and fails. Deleting b.bin frees 3, and shrinking
// a.bin to 1 brings the use to 1. The child's 2 MiB makes 3, moving that file to D: and back gives
// 1 then 3, and installing two.bin makes 5. big.bin needs 6 with 3 left and fails.
TEST_F(FillingDiskTest, WritesTakeRoomAndDeletionsGiveItBack) {
    const std::set<std::string> before = HostNames();
    WriteHost(root_ + "/cdrom/big.bin", Bytes(6 * kMiB));
    WriteHost(root_ + "/cdrom/two.bin", Bytes(2 * kMiB));
    auto install = [](const char* name) {
        char temp[MAX_PATH] = "";
        UINT size = sizeof temp;
        return VerInstallFileA(VIFF_FORCEINSTALL, name, name, "D:\\", "C:\\", "C:\\", temp, &size);
    };
    struct Step {
        const char* what;
        std::function<BOOL()> action;
        bool ok;
        int64_t used;                 // MiB taken on C: afterwards
        DWORD error = 0;              // the error of a failed step, when it says one
        const char* absent = nullptr; // a file the failed step must not leave
    } steps[] = {
        {"write 3 MiB", [] { return WriteWin("C:\\a.bin", Bytes(3 * kMiB)) ? TRUE : FALSE; }, true,
         3},
        {"copy it", [] { return CopyFileA("C:\\a.bin", "C:\\b.bin", FALSE); }, true, 6},
        {"copy it over the copy", [] { return CopyFileA("C:\\a.bin", "C:\\b.bin", FALSE); }, true,
         6},
        {"a copy that does not fit", [] { return CopyFileA("C:\\a.bin", "C:\\c.bin", FALSE); },
         false, 6, ERROR_DISK_FULL, "C:\\c.bin"},
        {"a write that does not fit",
         [] { return WriteWin("C:\\d.bin", Bytes(3 * kMiB)) ? TRUE : FALSE; }, false, 6},
        {"delete the copy", [] { return DeleteFileA("C:\\b.bin"); }, true, 3},
        {"overwrite with less", [] { return WriteWin("C:\\a.bin", Bytes(kMiB)) ? TRUE : FALSE; },
         true, 1},
        {"another process writes 2 MiB",
         [] {
             // The child writes the file through its own process and reports only by exit status.
             // The parent's free-space check after this step must count those 2 MiB.
             const pid_t child = fork();
             if (child == 0)
                 _exit(WriteWin("C:\\e.bin", Bytes(2 * kMiB)) ? 0 : 1);
             int status = 0;
             waitpid(child, &status, 0);
             return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
         },
         true, 3},
        {"move to another drive", [] { return MoveFileA("C:\\e.bin", "D:\\e.bin"); }, true, 1},
        {"move back", [] { return MoveFileA("D:\\e.bin", "C:\\e.bin"); }, true, 3},
        {"install 2 MiB", [&] { return install("two.bin") == 0 ? TRUE : FALSE; }, true, 5},
        {"an installation that does not fit",
         [&] { return install("big.bin") == 0 ? TRUE : FALSE; }, false, 5, 0, "C:\\big.bin"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        SetLastError(0);
        // The step's result is compared as a bool, and ok false means the step must fail.
        EXPECT_EQ(step.action() != FALSE, step.ok);
        if (step.error) {
            EXPECT_EQ(GetLastError(), step.error);
        }
        if (step.absent) {
            EXPECT_EQ(GetFileAttributesA(step.absent), INVALID_FILE_ATTRIBUTES);
        }
        FreeSpace f;
        ASSERT_TRUE(GetFree("C:\\", f));
        // For example, after "copy it" used is 6, so at most 2 MiB (2,097,152 bytes) may be free,
        // and more than that less one cluster.
        const uint64_t left = static_cast<uint64_t>((8 - step.used) * kMiB);
        EXPECT_LE(f.free_bytes(), left);
        EXPECT_GT(f.free_bytes() + f.cluster(), left);
    }
    // What is on C: is what the steps made: no temporary of a failed copy
    // or installation is left.
    std::set<std::string> expected = before;
    // The expected names are a.bin and e.bin from the steps, two.bin from the installation that
    // fit, and d.bin, the name of the write that did not fit. b.bin was deleted, and c.bin and
    // big.bin are absent.
    expected.insert({"a.bin", "d.bin", "e.bin", "two.bin"});
    EXPECT_EQ(HostNames(), expected);
}

} // namespace
