// profile_test.cpp: the private profile (INI) calls: look-ups, buffer cuts,
// file locations, line-preserving writes and the cache of parsed files.
#include "test_machine.h"

#include "w95/kernel/temporaries.h"
#include "w95/profile/profile.h"

#include <windows.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using testing_support::MachineTest;

namespace {

using namespace std::string_literals;

// A caller's buffer with guard bytes after it, to see every byte written.
class Buffer {
  public:
    // Fills the caller's size plus kGuard bytes with '#', so any byte the call under test leaves
    // alone still reads '#'. Buffer(6) holds 22 bytes, and the last 16 of them are guard.
    explicit Buffer(size_t size) : size_(size), bytes_(size + kGuard, '#') {}
    char* data() { return bytes_.data(); }
    // Reports only the caller's part and never the guard, so the call is told a length that ends
    // exactly where the guard begins.
    DWORD size() const { return static_cast<DWORD>(size_); }
    // The first n bytes.
    std::string bytes(size_t n) const { return std::string(bytes_.data(), n); }
    // Copies exactly size_ bytes, embedded NULs included, because the pointer-and-length string
    // constructor does not stop at a zero. Tests compare it with literals built with the s suffix
    // for the same reason.
    std::string all() const { return bytes(size_); }
    // True only when no byte from size_ to the end of the guard was changed, meaning the call
    // wrote nothing past the length it was given. With a size of 0 all 16 bytes are guard, so even
    // a lone terminator would show.
    bool guard_intact() const {
        for (size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != '#')
                return false;
        return true;
    }

  private:
    // An overrun of up to 16 bytes lands in the guard and is caught by guard_intact.
    static constexpr size_t kGuard = 16;
    size_t size_;
    std::vector<char> bytes_;
};

// Shows NULs and control bytes in failure messages.
std::string Visible(const std::string& s) {
    // Builds a printable copy so failure messages show where two strings differ even when they
    // differ only in NULs or line ends; "a\0\r\n" prints as a\0\r\n.
    std::string out;
    // Iterating as unsigned char keeps bytes 128..255 positive, so they reach the hex branch; 0xff
    // becomes \xff.
    for (unsigned char c : s) {
        if (c == 0)
            out += "\\0";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127) {
            // "\\x%02x" yields four characters plus the terminator, which fits in 8 bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// Fixture for every test below: each starts from a machine set up by MachineTest and an emptied
// profile cache.
class ProfileTest : public MachineTest {
  protected:
    // Gives the machine an A drive whose value is an empty string. NamesThatCannotBeWritten
    // expects writes to A:\x.ini to fail with ERROR_NOT_READY, and a later test puts a directory
    // there with change_disk.
    void Configure(w95::MachineOptions& o) override { o.drives['A'] = ""; }
    void SetUp() override {
        MachineTest::SetUp();
        // Drops any parsed files the cache still holds from an earlier test, so a file written
        // under the same name here is read from its new contents.
        w95::profile::flush_profile_cache();
    }

    // Host path of a file in C:\WINDOWS, where a bare name such as "korvex.ini" is found, as
    // FileNamesFindTheirFiles shows.
    std::string WinHost(const std::string& name) const { return HostC("C:\\WINDOWS\\" + name); }

    // Reads one value through a guarded buffer and returns the n characters the call reports.
    // "<default>" lets a test tell a miss from any real value, and 256 leaves room for every value
    // here unless a test passes another size.
    std::string GetString(const char* file, const char* section, const char* key,
                          const char* def = "<default>", DWORD size = 256) {
        Buffer buf(size);
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), buf.size(), file);
        EXPECT_TRUE(buf.guard_intact());
        // Byte n must be the terminator: the first n+1 bytes must equal the n returned characters
        // plus a NUL, so for n=0 the buffer must start with "\0".
        EXPECT_EQ(buf.bytes(n + 1), std::string(buf.data(), n) + '\0');
        return std::string(buf.data(), n);
    }
};

// ---- Look-ups ----

const char kLookupFile[] = "; leading comment\r\n"
                           "[General]\r\n"
                           "Name = Korvex Tools  \r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Single='x'\r\n"
                           "Mismatch=\"abc'\r\n"
                           "OneQuote=\"\r\n"
                           "Inner=a \"b\" c\r\n"
                           "Empty=\r\n"
                           "Dup=first\r\n"
                           "DUP=second\r\n"
                           ";Hidden=comment\r\n"
                           "  ; Indented=comment\r\n"
                           "NoEquals\r\n"
                           "\tTabs\t=\ttabbed\t\r\n"
                           "Eq=a=b\r\n"
                           "[ Numbers ]\r\n"
                           "Plain=42\r\n"
                           "Lead=  17abc\r\n"
                           "Neg=-5\r\n"
                           "Word=abc\r\n"
                           "Quoted=\"99\"\r\n"
                           "[general]\r\n"
                           "Other=from the second section\r\n";

// Each case names one lookup rule, checked against kLookupFile. The file is written to C:\WINDOWS
// so that its bare name finds it.
TEST_F(ProfileTest, GetStringFollowsTheLookupRules) {
    WriteHost(WinHost("korvex.ini"), kLookupFile);
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"blanks around the value", "General", "Name", "d", "Korvex Tools"},
        {"section and key without case", "GENERAL", "name", "d", "Korvex Tools"},
        {"double quotes removed, inner blanks kept", "General", "Quoted", "d", "  spaced  "},
        {"single quotes removed", "General", "Single", "d", "x"},
        {"quotes that do not match stay", "General", "Mismatch", "d", "\"abc'"},
        {"a lone quote stays", "General", "OneQuote", "d", "\""},
        {"quotes inside stay", "General", "Inner", "d", "a \"b\" c"},
        {"an empty value is not the default", "General", "Empty", "d", ""},
        {"the first of equal keys", "General", "dup", "d", "first"},
        {"a comment is not an entry", "General", "Hidden", "d", "d"},
        {"an indented comment is not an entry", "General", "Indented", "d", "d"},
        {"a line without '=' is not an entry", "General", "NoEquals", "d", "d"},
        {"tabs around key and value", "General", "Tabs", "d", "tabbed"},
        {"the value runs from the first '='", "General", "Eq", "d", "a=b"},
        {"blanks in the header and the name", " numbers ", "Plain", "d", "42"},
        {"the first of equal sections", "General", "Other", "d", "d"},
        {"missing key", "General", "Nothing", "fallback", "fallback"},
        {"missing section", "Nowhere", "Name", "fallback", "fallback"},
        {"trailing blanks of the default go", "Nowhere", "Name", " pad \t ", " pad"},
        {"null default", "Nowhere", "Name", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going through GetString means every case also checks the terminator and the guard, not
        // just the text.
        EXPECT_EQ(GetString("korvex.ini", c.section, c.key, c.def), c.expected);
    }
    // Cleared first, so the check below sees the error this read set and nothing left from an
    // earlier call.
    SetLastError(0);
    // A missing file still yields the default, trimmed of trailing blanks just as for a missing
    // key, and leaves ERROR_FILE_NOT_FOUND behind.
    EXPECT_EQ(GetString("absent.ini", "General", "Name", "fallback  "), "fallback");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Numbers come from the leading decimal digits once blanks and quotes are removed: "  17abc" gives
// 17 and "\"99\"" gives 99. "-5" and "abc" start with no digit and give 0 rather than the default.
// Only a missing key gives def, cast to UINT, so -1 comes back as 4294967295.
TEST_F(ProfileTest, GetIntReadsTheLeadingDigits) {
    WriteHost(WinHost("korvex.ini"), kLookupFile);
    struct Case {
        const char* key;
        INT def;
        UINT expected;
    } cases[] = {
        {"Plain", 7, 42},
        {"Lead", 7, 17},
        {"Neg", 7, 0},
        {"Word", 7, 0},
        {"Quoted", 7, 99},
        {"Missing", 7, 7},
        {"Missing", -1, static_cast<UINT>(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // "Numbers" matches the header "[ Numbers ]" because blanks inside the brackets are
        // trimmed.
        EXPECT_EQ(GetPrivateProfileIntA("Numbers", c.key, c.def, "korvex.ini"), c.expected);
    }
    // An absent file behaves like a missing key and returns the default.
    EXPECT_EQ(GetPrivateProfileIntA("Numbers", "Plain", 5, "absent.ini"), 5u);
}

// The value "abcdef" needs 7 bytes with its terminator. A smaller size s gives the first s-1
// characters, a NUL at index s-1 and a return of s-1; for example, size 3 gives "ab\0" and 2. Size
// 9 writes only the 7 bytes it needs and leaves "##" in the caller's part.
TEST_F(ProfileTest, GetStringCutsAtTheBuffer) {
    WriteHost(WinHost("cut.ini"), "[S]\r\nk=abcdef\r\n");
    struct Case {
        DWORD size;
        DWORD ret;
        std::string bytes; // the whole buffer afterwards
    } cases[] = {
        {1, 0, "\0"s},      {2, 1, "a\0"s},      {3, 2, "ab\0"s},
        {6, 5, "abcde\0"s}, {7, 6, "abcdef\0"s}, {9, 6, "abcdef\0##"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Buffer buf(c.size);
        EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf.data(), buf.size(), "cut.ini"), c.ret);
        // Compares the whole caller part, so a byte written after the terminator would show up
        // too.
        EXPECT_EQ(Visible(buf.all()), Visible(c.bytes));
        EXPECT_TRUE(buf.guard_intact());
    }
    // With a size of 0 nothing may be written, not even a terminator, and the count is 0.
    Buffer none(0);
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", none.data(), 0, "cut.ini"), 0u);
    EXPECT_TRUE(none.guard_intact());
}

// With a null key the call lists names, each ended by a NUL, plus one more NUL. small.ini lists
// Alpha once for both Alpha and ALPHA, and leaves out the comment, the entry with an empty key and
// the empty header. korvex.ini lists General once although "[general]" repeats it: 7+1+7+1+1 = 17
// bytes, returning 16. A list that does not fit is cut so it still ends in two NULs, returning
// size-2; for example, size 12 gives "General\0Nu\0\0" and 10.
TEST_F(ProfileTest, NullSectionOrKeyListsNames) {
    WriteHost(WinHost("korvex.ini"), kLookupFile);
    WriteHost(WinHost("small.ini"),
              "[S]\r\nAlpha=1\r\n;c=2\r\nbeta = 2\r\nALPHA=3\r\n=v\r\n[]\r\n");
    struct Case {
        const char* name;
        const char* file;
        const char* section; // null: the section names
        DWORD size;
        DWORD ret;
        std::string bytes;
    } cases[] = {
        {"section names, each once", "korvex.ini", nullptr, 17, 16, "General\0Numbers\0\0"s},
        {"section names cut", "korvex.ini", nullptr, 12, 10, "General\0Nu\0\0"s},
        {"keys, each once", "small.ini", "S", 12, 11, "Alpha\0beta\0\0"s},
        {"keys one byte short", "small.ini", "s", 11, 9, "Alpha\0bet\0\0"s},
        {"keys cut after a whole key", "small.ini", "S", 8, 6, "Alpha\0\0\0"s},
        {"keys cut inside the first key", "small.ini", "S", 4, 2, "Al\0\0"s},
        {"two characters", "small.ini", "S", 2, 0, "\0\0"s},
        {"one character", "small.ini", "S", 1, 0, "\0"s},
        {"keys of a missing section", "small.ini", "None", 6, 0, "\0\0####"s},
        {"names of a missing file", "absent.ini", nullptr, 6, 0, "\0\0####"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf(c.size);
        // The key is null in every case, so the section argument chooses between listing section
        // names (null) and listing that section's keys.
        DWORD n =
            GetPrivateProfileStringA(c.section, nullptr, "default", buf.data(), buf.size(), c.file);
        EXPECT_EQ(n, c.ret);
        // A missing section or file gets only the two NULs of an empty list, never the default
        // "default". The "####" after them shows the rest of the caller's part was left alone.
        EXPECT_EQ(Visible(buf.all()), Visible(c.bytes));
        EXPECT_TRUE(buf.guard_intact());
    }
}

// ---- Sections ----

TEST_F(ProfileTest, GetSectionGivesTheEntryLines) {
    // In [Files] the list keeps entry lines with blanks trimmed around key and value ("  a.dll =
    // 1,2  " becomes "a.dll=1,2"). It also keeps a line without '=' trimmed, keeps quotes, accepts
    // the LF-only line, and drops comments and blank lines. The strings take 10+8+8+10 bytes, plus
    // the final NUL makes 37, so the call returns 36; "files" finds [Files] regardless of case.
    WriteHost(WinHost("setup.inf"), "[Other]\r\nx=1\r\n"
                                    "[Files]\r\n"
                                    "  a.dll = 1,2  \r\n"
                                    "; a comment\r\n"
                                    "b.dll=x\n"
                                    "\r\n"
                                    "   \t\r\n"
                                    "  RawLine  \r\n"
                                    "c.dll = \"q\"\r\n"
                                    "[Empty]\r\n"
                                    "; only a comment\r\n");
    struct Case {
        const char* section;
        DWORD ret;
        std::string bytes;
    } cases[] = {
        {"files", 36, "a.dll=1,2\0b.dll=x\0RawLine\0c.dll=\"q\"\0\0"s},
        {"Empty", 0, "\0\0"s},
        {"Missing", 0, "\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        Buffer buf(64);
        EXPECT_EQ(GetPrivateProfileSectionA(c.section, buf.data(), buf.size(), "setup.inf"), c.ret);
        // Only the expected length is compared; the rest of the 64-byte buffer is not checked
        // here.
        EXPECT_EQ(Visible(buf.bytes(c.bytes.size())), Visible(c.bytes));
    }
    Buffer buf(64);
    // A missing file still gets an empty list, two NULs, and a return of 0.
    EXPECT_EQ(GetPrivateProfileSectionA("Files", buf.data(), buf.size(), "absent.inf"), 0u);
    EXPECT_EQ(buf.bytes(2), "\0\0"s);
}

// A section whose list ("key=value\0...\0\0") is exactly `length` bytes long,
// with blanks and comments in the file that the list leaves out.
struct BigSection {
    // The INI text: padded entries, with comments and blank lines, between sections Before and
    // After.
    std::string file;
    // The list the section call should produce, NULs included.
    std::string list;
};

// Each generated entry is "k", five digits, '=', 22 copies of one letter and a NUL: 30 bytes in
// all. For length 12000 the loop makes 399 entries and used ends at 11971. That leaves
// 12000-11971-6 = 23 z's, so the last entry is "last=" plus 23 z's, and 11970 + 28 + 2 NULs =
// 12000.
BigSection MakeSection(size_t length) {
    BigSection s;
    s.file = "[Before]\r\nx=1\r\n[Big]\r\n";
    size_t used = 1; // the final NUL
    // 42 is one more 30-byte entry plus 12 bytes held back, so after the loop at least 12 bytes
    // remain for the last entry whenever the loop ran; for 50000 the z run is 13 long.
    for (int i = 0; used + 30 + 12 <= length; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", i);
        std::string value(22, static_cast<char>('a' + i % 26));
        s.file += "  " + std::string(key) + " = " + value + "  \r\n";
        // Every tenth entry is followed by a comment and an empty line, which the list leaves out,
        // so the file runs longer than the list.
        if (i % 10 == 0)
            s.file += "; comment " + std::to_string(i) + "\r\n\r\n";
        s.list += std::string(key) + "=" + value + '\0';
        used += 30;
    }
    // With its own NUL this string takes length-used bytes. Together with the used-1 entry bytes
    // and the final NUL, the list comes to exactly length.
    std::string last = "last=" + std::string(length - used - 1 - 5, 'z');
    s.file += last + "\r\n[After]\r\ny=2\r\n";
    // Two NULs: one ends the "last=" string and one ends the list.
    s.list += last + '\0' + '\0';
    return s;
}

// A list that fits exactly returns size-1 (11999), like any complete list. One a byte longer is
// cut to end "\0\0" at size-2 and returns 11998, with its last string losing its tail, the same as
// a list far too long. Tiny buffers hold "k\0\0" at size 3, only the empty list at size 2, a
// single NUL at size 1 and nothing at size 0.
TEST_F(ProfileTest, GetSectionAtTheEdgeOfTheBuffer) {
    const DWORD kInfBuffer = 12000; // what the INF reader copies
    BigSection fits = MakeSection(kInfBuffer);
    BigSection over = MakeSection(kInfBuffer + 1);
    BigSection far = MakeSection(50000);
    // Guards the generator: the cases below depend on these exact lengths.
    ASSERT_EQ(fits.list.size(), kInfBuffer);
    ASSERT_EQ(over.list.size(), kInfBuffer + 1);
    struct Case {
        const char* name;
        const BigSection& section;
        DWORD size;
        DWORD ret;
        std::string bytes;
    } cases[] = {
        {"exactly fits", fits, kInfBuffer, kInfBuffer - 1, fits.list},
        {"one byte too long", over, kInfBuffer, kInfBuffer - 2,
         over.list.substr(0, kInfBuffer - 2) + "\0\0"s},
        {"far too long", far, kInfBuffer, kInfBuffer - 2,
         far.list.substr(0, kInfBuffer - 2) + "\0\0"s},
        {"three characters", far, 3, 1, "k\0\0"s},
        {"two characters", far, 2, 0, "\0\0"s},
        {"one character", far, 1, 0, "\0"s},
        {"no buffer", far, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses big.inf with different contents, so each read must pick up the text just
        // written rather than an earlier one.
        WriteHost(WinHost("big.inf"), c.section.file);
        Buffer buf(c.size);
        EXPECT_EQ(GetPrivateProfileSectionA("Big", buf.data(), buf.size(), "big.inf"), c.ret);
        // A plain equality check instead of EXPECT_EQ limits a failure message to 80 visible bytes
        // rather than a 12000-byte dump.
        EXPECT_TRUE(buf.all() == c.bytes) << Visible(buf.all().substr(0, 80));
        EXPECT_TRUE(buf.guard_intact());
    }
}

// ---- Where the file is ----

TEST_F(ProfileTest, FileNamesFindTheirFiles) {
    // Names reach their files through case-insensitive matching, either slash, 8.3 short aliases
    // of long names, names relative to the current directory (here leading to C:\conf) and ".."
    // steps.
    WriteHost(WinHost("WIN.INI"), "[windows]\r\nload=a.exe\r\n");
    WriteHost(HostC("C:\\Program Files\\Korvex Tools\\settings.ini"), "[S]\r\nk=alias\r\n");
    WriteHost(HostC("C:\\conf\\local.ini"), "[S]\r\nk=relative\r\n");
    struct Case {
        const char* file;
        const char* section;
        const char* expected;
    } cases[] = {
        {"win.ini", "windows", "a.exe"},
        {"C:\\WINDOWS\\WIN.INI", "windows", "a.exe"},
        {"c:/windows/win.ini", "windows", "a.exe"},
        {"C:\\PROGRA~1\\KORVEX~1\\SETTINGS.INI", "S", "alias"},
        {"conf\\local.ini", "S", "relative"},
        {"C:\\WINDOWS\\..\\conf\\LOCAL.INI", "S", "relative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The key depends on the section: "load" under [windows], "k" in the others.
        std::string key = c.section == std::string("windows") ? "load" : "k";
        EXPECT_EQ(GetString(c.file, c.section, key.c_str()), c.expected);
    }

    // Writes go to the file found, not to a new one spelled as given.
    ASSERT_TRUE(WritePrivateProfileStringA("windows", "run", "b.exe", "win.ini"));
    EXPECT_EQ(ReadHost(WinHost("WIN.INI")), "[windows]\r\nload=a.exe\r\nrun=b.exe\r\n");
    EXPECT_FALSE(HostExists(WinHost("win.ini")));
    // A write through the short alias changes the file under its long name.
    ASSERT_TRUE(
        WritePrivateProfileStringA("S", "k", "new", "C:\\PROGRA~1\\KORVEX~1\\SETTINGS.INI"));
    EXPECT_EQ(ReadHost(HostC("C:\\Program Files\\Korvex Tools\\settings.ini")), "[S]\r\nk=new\r\n");
}

// FindFirstFileA runs once before the write, so any cached listing predates wininit.ini. The later
// search must still find the file and show it under the spelling it was created with, and a read
// under other case must find it too.
TEST_F(ProfileTest, NewFileInTheWindowsDirectory) {
    // The directory listing is cached before the file appears.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("C:\\WINDOWS\\*.ini", &fd);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);

    // A new file takes the name as the caller spelled it and gets a CRLF header and entry.
    ASSERT_TRUE(WritePrivateProfileStringA("rename", "NUL", "C:\\OLD.DLL", "wininit.ini"));
    EXPECT_EQ(ReadHost(WinHost("wininit.ini")), "[rename]\r\nNUL=C:\\OLD.DLL\r\n");
    h = FindFirstFileA("C:\\WINDOWS\\WININIT.INI", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "wininit.ini");
    FindClose(h);
    // Section and key match without regard to case: "Rename" and "nul" find [rename] and NUL.
    EXPECT_EQ(GetString("C:\\WINDOWS\\WININIT.INI", "Rename", "nul"), "C:\\OLD.DLL");
}

// Each unwritable name must fail both write calls with the same error and leave reads returning
// the default. A missing directory or unknown drive gives ERROR_PATH_NOT_FOUND, and the empty A
// drive gives ERROR_NOT_READY. A directory name or a read-only file gives ERROR_ACCESS_DENIED, and
// '|' gives ERROR_INVALID_NAME.
TEST_F(ProfileTest, NamesThatCannotBeWritten) {
    WriteHost(WinHost("locked.ini"), "[S]\r\nk=v\r\n");
    // Set through the machine's own call, so the read-only state is what the profile code meets.
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\locked.ini", FILE_ATTRIBUTE_READONLY));
    struct Case {
        const char* file;
        DWORD error;
    } cases[] = {
        {"C:\\NoSuchDir\\x.ini", ERROR_PATH_NOT_FOUND},
        {"Q:\\x.ini", ERROR_PATH_NOT_FOUND},
        {"A:\\x.ini", ERROR_NOT_READY},
        {"C:\\WINDOWS\\SYSTEM", ERROR_ACCESS_DENIED},
        {"C:\\WINDOWS\\bad|name.ini", ERROR_INVALID_NAME},
        {"locked.ini", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", c.file));
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        // The list "k=new\0" gets its second NUL from the literal's own terminator.
        EXPECT_FALSE(WritePrivateProfileSectionA("S", "k=new\0", c.file));
        EXPECT_EQ(GetLastError(), c.error);
        // locked.ini exists and still reads as v, which is checked after the loop, so the default
        // check skips it.
        if (c.file != std::string("locked.ini")) {
            EXPECT_EQ(GetString(c.file, "S", "k", "default"), "default");
        }
    }
    // The refused writes left the read-only file byte for byte as it was.
    EXPECT_EQ(ReadHost(WinHost("locked.ini")), "[S]\r\nk=v\r\n");
    EXPECT_EQ(GetString("locked.ini", "S", "k"), "v");
    SetLastError(0);
    // A null file name with a section and key is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr)); // flush only
}

// ---- Writes ----

// Comments, CRLF and LF mixed, an odd line, no final newline.
const char kMixedFile[] = "; Korvex settings\r\n"
                          "[Display]\r\n"
                          "Mode = 640x480 ; old\r\n"
                          "\r\n"
                          "[Fonts]\n"
                          "Small=sserife.fon\r\n"
                          "; keep me\n"
                          "  odd line without equals\n"
                          "[Last]\r\n"
                          "Key=Value";

// Every case restarts from kMixedFile and checks the whole file, so any line touched beyond the
// intended one shows. A replaced line becomes key=value, keeping the file's key spelling and line
// end. Writing the same value ("; old" belongs to it) changes nothing. New keys follow the
// section's last non-blank line with CRLF. A section write replaces comments and odd lines too,
// stores entries as given ("b = 2") and keeps the blank line before the next header.
TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value; // for WritePrivateProfileStringA
        const char* list;  // not null: WritePrivateProfileSectionA with this list
        const char* expected;
    } cases[] = {
        {"replace in place, key spelled as in the file", "DISPLAY", "MODE", "800x600", nullptr,
         "; Korvex settings\r\n[Display]\r\nMode=800x600\r\n\r\n[Fonts]\nSmall=sserife.fon\r\n"
         "; keep me\n  odd line without equals\n[Last]\r\nKey=Value"},
        {"same value again: nothing changes", "Display", "Mode", "640x480 ; old", nullptr,
         kMixedFile},
        {"new key before the blank line", "Display", "Depth", "8", nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\nDepth=8\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n[Last]\r\nKey=Value"},
        {"new key after the odd line", "Fonts", "Large", "big.fon", nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\nLarge=big.fon\r\n"
         "[Last]\r\nKey=Value"},
        {"replace on the last line keeps it unterminated", "Last", "key", "Other", nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n[Last]\r\nKey=Other"},
        {"new key after the unterminated line", "Last", "Added", "1", nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n[Last]\r\nKey=Value\r\n"
         "Added=1\r\n"},
        {"new section at the end", "New", "k", "v", nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n[Last]\r\nKey=Value\r\n"
         "[New]\r\nk=v\r\n"},
        {"delete a key", "fonts", "small", nullptr, nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "; keep me\n  odd line without equals\n[Last]\r\nKey=Value"},
        {"delete a missing key", "Fonts", "Nothing", nullptr, nullptr, kMixedFile},
        {"delete a section", "Fonts", nullptr, nullptr, nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Last]\r\nKey=Value"},
        {"delete the last section", "last", nullptr, nullptr, nullptr,
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n"},
        {"delete a missing section", "Nowhere", nullptr, nullptr, nullptr, kMixedFile},
        {"replace a section's body", "Fonts", nullptr, nullptr, "a=1\0b = 2\0",
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "a=1\r\nb = 2\r\n[Last]\r\nKey=Value"},
        {"replace a body before a blank line", "Display", nullptr, nullptr, "x=1\0",
         "; Korvex settings\r\n[Display]\r\nx=1\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n[Last]\r\nKey=Value"},
        {"empty body", "Fonts", nullptr, nullptr, "\0",
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "[Last]\r\nKey=Value"},
        {"new section from a list", "Added", nullptr, nullptr, "p=1\0q=2\0",
         "; Korvex settings\r\n[Display]\r\nMode = 640x480 ; old\r\n\r\n[Fonts]\n"
         "Small=sserife.fon\r\n; keep me\n  odd line without equals\n[Last]\r\nKey=Value\r\n"
         "[Added]\r\np=1\r\nq=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHost(WinHost("mixed.ini"), kMixedFile);
        // A non-null list selects the section write; otherwise a null value deletes the key and a
        // null key deletes the section.
        BOOL ok = c.list ? WritePrivateProfileSectionA(c.section, c.list, "mixed.ini")
                         : WritePrivateProfileStringA(c.section, c.key, c.value, "mixed.ini");
        EXPECT_TRUE(ok);
        // Visible on both sides, so a differing line end shows as \r or \n in the failure.
        EXPECT_EQ(Visible(ReadHost(WinHost("mixed.ini"))), Visible(c.expected));
    }
}

// New lines use the line end the file already has: CRLF for a new or empty file, LF or CR where
// the file uses those. A final line without an end is first given one, so "x=1" becomes "x=1\r"
// before "[S]". With the section present the key goes before its blank line.
TEST_F(ProfileTest, NewLinesFollowTheFilesLineEnds) {
    struct Case {
        const char* name;
        const char* before; // null: no file
        const char* after;
    } cases[] = {
        {"no file", nullptr, "[S]\r\nk=v\r\n"},
        {"empty file", "", "[S]\r\nk=v\r\n"},
        {"LF file", "[A]\nx=1\n", "[A]\nx=1\n[S]\nk=v\n"},
        {"CR file", "[A]\rx=1", "[A]\rx=1\r[S]\rk=v\r"},
        {"CRLF file, section present", "[S]\r\n\r\n[B]\r\n", "[S]\r\nk=v\r\n\r\n[B]\r\n"},
        {"LF file, header without line end", "; c\n[S]", "; c\n[S]\nk=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host = WinHost("ends.ini");
        // Removing the file first lets "no file" start without one and keeps each case from seeing
        // the previous result.
        std::filesystem::remove(host);
        if (c.before)
            WriteHost(host, c.before);
        ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "ends.ini"));
        EXPECT_EQ(Visible(ReadHost(host)), Visible(c.after));
    }

    std::filesystem::remove(WinHost("ends.ini"));
    // A section write to a new file uses CRLF as well.
    ASSERT_TRUE(WritePrivateProfileSectionA("S", "a=1\0b=2\0", "ends.ini"));
    EXPECT_EQ(ReadHost(WinHost("ends.ini")), "[S]\r\na=1\r\nb=2\r\n");
}

// Deleting a key, a section, or a section through a null list in a missing file reports success
// and leaves no file behind.
TEST_F(ProfileTest, DeletesNeverCreateTheFile) {
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, "none.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, "none.ini"));
    EXPECT_TRUE(WritePrivateProfileSectionA("S", nullptr, "none.ini"));
    EXPECT_FALSE(HostExists(WinHost("none.ini")));
}

// The hidden and system bits set before the rewrite are still set after it, while the text did
// change.
TEST_F(ProfileTest, RewriteKeepsHiddenAndSystemBits) {
    WriteHost(WinHost("hidden.ini"), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\hidden.ini",
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "w", "hidden.ini"));
    DWORD attrs = GetFileAttributesA("C:\\WINDOWS\\hidden.ini");
    EXPECT_TRUE(attrs & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(attrs & FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(ReadHost(WinHost("hidden.ini")), "[S]\r\nk=w\r\n");
}

// Writes store values verbatim, blanks, quotes and line breaks included, so the file gains the
// lines "[T]" and "c=two". Reads then trim the blanks and the pair of quotes from a, stop b at its
// line end and find c in [T]. back.ini did not exist, so the first write creates it in C:\WINDOWS.
TEST_F(ProfileTest, WrittenValuesReadBack) {
    // Values that could be taken for other lines are read back as the file
    // now says, not as the edit meant.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "  \"quoted\"  ", "back.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "b", "one\r\n[T]\r\nc=two", "back.ini"));
    EXPECT_EQ(GetString("back.ini", "S", "a"), "quoted");
    EXPECT_EQ(GetString("back.ini", "S", "b"), "one");
    EXPECT_EQ(GetString("back.ini", "T", "c"), "two");
    EXPECT_EQ(ReadHost(WinHost("back.ini")),
              "[S]\r\na=  \"quoted\"  \r\nb=one\r\n[T]\r\nc=two\r\n");
}

// ---- Writes that must not go astray ----

// The names FindFirstFileA shows in a directory.
std::set<std::string> Listing(const std::string& pattern) {
    // Returns an empty set when nothing matches. The do/while adds the entry FindFirstFileA
    // already filled in before asking for the next one.
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(data.cFileName);
    while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

// Symbolic links named like the profile file plus ".tmp", ".tmp" with this process id, or ".new"
// point at a scratch host file. After the write that file must be unchanged. lstat, which does not
// follow links, must find the profile path is still a regular file holding the new text.
TEST_F(ProfileTest, ALinkPlantedWhereATemporaryWouldGoIsNeverWrittenThrough) {
    // A link in the drive under the name a temporary of this process could
    // take must neither receive the new text nor become the profile file.
    std::string outside = Scratch("outside") + "/victim.txt";
    WriteHost(outside, "host file\n");
    std::string host = WinHost("plant.ini");
    WriteHost(host, "[S]\r\nk=1\r\n");
    for (const std::string& name :
         {host + ".tmp" + std::to_string(getpid()), host + ".tmp", host + ".new"})
        ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0) << name;

    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", "plant.ini"));
    EXPECT_EQ(ReadHost(outside), "host file\n");
    struct stat st;
    ASSERT_EQ(lstat(host.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadHost(host), "[S]\r\nk=2\r\n");
}

// Lines the write does not touch come back byte for byte, NULs included. The rewritten line is
// built from the value as read, which ends at the NUL, so "x=1\0old" becomes "x=2". Files starting
// with the UTF-16 marks named in the cases are refused with ERROR_INVALID_DATA and left unchanged.
TEST_F(ProfileTest, UntouchedLinesSurviveByteForByte) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        BOOL result;
        std::string after; // the file after the write
    } cases[] = {
        {"NUL inside an untouched line", "[A]\r\nx=1\0hidden\r\n[B]\r\ny=2\r\n"s, "B", "z", "3",
         TRUE, "[A]\r\nx=1\0hidden\r\n[B]\r\ny=2\r\nz=3\r\n"s},
        {"NUL inside a header and a comment", "[A]\0tail\r\n;c\0c\r\nx=1\r\n"s, "A", "y", "2", TRUE,
         "[A]\0tail\r\n;c\0c\r\nx=1\r\ny=2\r\n"s},
        {"the rewritten line itself loses what followed its NUL", "[A]\r\nx=1\0old\r\n"s, "A", "x",
         "2", TRUE, "[A]\r\nx=2\r\n"s},
        {"UTF-16 file with its mark is refused and kept",
         "\xff\xfe[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"s, "S", "k", "w", FALSE,
         "\xff\xfe[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"s},
        {"big-endian UTF-16 likewise", "\xfe\xff\0[\0S\0]\0\r\0\n"s, "T", "a", "b", FALSE,
         "\xfe\xff\0[\0S\0]\0\r\0\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host = WinHost("nulbyte.ini");
        WriteHost(host, c.before);
        // Cleared so that a refused write is shown to have set ERROR_INVALID_DATA itself.
        SetLastError(0);
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, "nulbyte.ini"), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        }
        EXPECT_EQ(Visible(ReadHost(host)), Visible(c.after));
    }
    // Deleting a key of a UTF-16 file is refused the same way.
    std::string utf16 = "\xff\xfe[\0S\0]\0\r\0\n\0"s;
    WriteHost(WinHost("nulbyte.ini"), utf16);
    // A null list deletes section S; on this file the call fails and the bytes stay as written.
    EXPECT_FALSE(WritePrivateProfileSectionA("S", nullptr, "nulbyte.ini"));
    EXPECT_EQ(ReadHost(WinHost("nulbyte.ini")), utf16);
}

// Runs `body` in `count` child processes at once; true when every child
// exited with 0.
bool InChildren(int count, const std::function<int(int)>& body) {
    // In each child fork returns 0; the child runs body with its index and leaves through _exit
    // with body's result, skipping the framework's exit handlers. The parent records each pid.
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0)
            _exit(body(i));
        children.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        // ok comes last in the &&, so waitpid still runs for every child after one has failed. A
        // child passes only if it exited normally with status 0, so one killed by a signal counts
        // as a failure.
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

// Three processes each make 80 writes to race.ini at once, and each key p<process>_<i> is unique.
// Odd i goes to the shared [Race] and even i to the process's own Zero, One or Two section, which
// its first such write creates. All 240 keys must then read back their index, and the entry
// written before the fork must survive.
TEST_F(ProfileTest, ProcessesWritingOneFileAtOnceLoseNoWrite) {
    const int kProcesses = 3;
    const int kWrites = 80;
    // Written before forking, so the file and [Race] already exist when the children start.
    ASSERT_TRUE(WritePrivateProfileStringA("Race", "start", "1", "race.ini"));
    EXPECT_TRUE(InChildren(kProcesses, [&](int p) {
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
            // Every other write goes to a section of its own, so sections
            // are created while others write too.
            const char* section = i % 2 ? "Race" : (p == 0 ? "Zero" : p == 1 ? "One" : "Two");
            // Failed writes are counted and become the child's exit status, so any failure fails
            // InChildren.
            if (!WritePrivateProfileStringA(section, key.c_str(), std::to_string(i).c_str(),
                                            "race.ini"))
                ++failures;
        }
        return failures;
    }));
    int missing = 0;
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
            // Same section choice as in the children, so each key is looked for where it was
            // written.
            const char* section = i % 2 ? "Race" : (p == 0 ? "Zero" : p == 1 ? "One" : "Two");
            if (GetString("race.ini", section, key.c_str()) != std::to_string(i))
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(GetString("race.ini", "Race", "start"), "1");
}

// Fifty times, a child writes endlessly (keys k0 to k6, values of 1 to 3000 v's) and is killed
// with SIGKILL after about 0.5 to 15.5 ms. The file must then still be whole: "[S]\r\n" followed
// only by CRLF-ended k...= lines. The machine's listing must show nothing new but killed.ini, and
// one more write must clear what the killed writers left on the host.
TEST_F(ProfileTest, WritersKilledMidwayLeaveAWholeFileAndNothingVisible) {
    std::string host = WinHost("killed.ini");
    const std::set<std::string> before = Listing("C:\\WINDOWS\\*");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k0", "start", "killed.ini"));
    // A fixed seed repeats the same sleep times on every run.
    std::mt19937 rng(95);
    for (int round = 0; round < 50; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Keys cycle through seven names while value lengths keep changing, so successive
            // versions of the file differ in size.
            for (unsigned i = 0;; ++i) {
                std::string key = "k" + std::to_string(i % 7);
                WritePrivateProfileStringA("S", key.c_str(), std::string(1 + i % 3000, 'v').c_str(),
                                           "killed.ini");
            }
        }
        // 500 microseconds plus up to 14999 more.
        usleep(500 + rng() % 15000);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    // Every version written was whole: a header and key=v... lines.
    std::string text = ReadHost(host);
    ASSERT_EQ(text.substr(0, 5), "[S]\r\n");
    size_t lines = 0;
    // Each pass consumes one CRLF-ended line; a tail without CRLF means a version was left
    // part-written.
    for (size_t pos = 5; pos < text.size(); ++lines) {
        size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "torn at byte " << pos;
        std::string line = text.substr(pos, end - pos);
        // rfind with position 0 checks that the line starts with 'k'.
        EXPECT_EQ(line.rfind('k', 0), 0u) << line;
        EXPECT_NE(line.find('='), std::string::npos) << line;
        pos = end + 2;
    }
    EXPECT_GE(lines, 1u);
    EXPECT_NE(GetString("killed.ini", "S", "k0"), "<default>");

    // Nothing but the profile file itself shows in the directory, and the
    // next write clears what the killed writers left on the host.
    std::set<std::string> after = Listing("C:\\WINDOWS\\*");
    // killed.ini may be new compared with the earlier listing, so it is removed before the
    // comparison.
    after.erase("killed.ini");
    EXPECT_EQ(after, before);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k0", "end", "killed.ini"));
    // Iterates the host directory directly, which also shows files the machine's listing leaves
    // out.
    for (const auto& entry : std::filesystem::directory_iterator(HostC("C:\\WINDOWS"))) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "killed.ini" || before.count(name)) << "left on the host: " << name;
    }
}

// A busy writer holds a HostTemporary until released, and a dead writer exits with its temporary
// still on the host; the machine lists neither. The next profile write removes only the dead
// writer's temporary. Once the busy writer exits, a further write removes its temporary too.
TEST_F(ProfileTest, StaleTemporariesGoOnlyOnceTheirWriterIsGone) {
    // Temporaries of a writer that died (it never came to clean up) and of
    // one still at work, both beside the profile file.
    std::string host = WinHost("stale.ini");
    const std::set<std::string> before = Listing("C:\\WINDOWS\\*");
    // Host directory entries whose names is_layer_temporary_name accepts.
    auto temporaries = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HostC("C:\\WINDOWS"))) {
            std::string name = entry.path().filename().string();
            if (w95::is_layer_temporary_name(name))
                names.insert(name);
        }
        return names;
    };
    // The busy writer first: a new temporary clears the stale ones around it.
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    pid_t busy = fork();
    ASSERT_GE(busy, 0);
    if (busy == 0) {
        // The child closes its copy of the write end, so once the parent closes its own, read sees
        // end of file and the child goes on to exit.
        close(release[1]);
        // Created and held while the child waits on the pipe.
        w95::HostTemporary t(host);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    // Polls for up to about 5 s until the busy child's temporary appears, so it exists before the
    // dead writer starts.
    for (int wait = 0; temporaries().empty() && wait < 5000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) {
        w95::HostTemporary t(host);
        // _exit ends the process without running t's destructor, leaving the written temporary on
        // the host. Exit status 0 means the temporary was created and written.
        _exit(t.ok() && t.write_all("partial") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(dead, &status, 0), dead);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The busy child's and the dead child's temporaries.
    ASSERT_EQ(temporaries().size(), 2u);
    EXPECT_EQ(Listing("C:\\WINDOWS\\*"), before); // the machine sees neither
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "1", "stale.ini"));
    std::set<std::string> left = temporaries();
    ASSERT_EQ(left.size(), 1u);
    // Temporary names carry the owner's pid between colons, so the survivor must name the busy
    // child.
    EXPECT_NE(left.begin()->find(":" + std::to_string(busy) + ":"), std::string::npos)
        << *left.begin();

    // Closing the last write end lets the busy child's read return and the child exit.
    close(release[1]);
    ASSERT_EQ(waitpid(busy, &status, 0), busy);
    // With its writer gone that temporary is stale, and this write removes it.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", "stale.ini"));
    EXPECT_EQ(temporaries(), std::set<std::string>{});
    EXPECT_EQ(ReadHost(host), "[S]\r\nk=2\r\n");
    close(release[0]);
}

// ---- The cache ----

void SetMtime(const std::string& host, time_t sec, long nsec) {
    // Sets both access and modification time to sec seconds plus nsec nanoseconds; utimensat with
    // flags 0 follows a link at the path.
    struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

// Each case writes k=1 with the time pinned to 1000000000 s and reads twice, so a cached copy may
// exist. It then changes the file behind the process, and the next read must see the change. Fresh
// runs read right after writing; settled runs wait 150 ms first. The last case keeps the size and
// moves the time by one nanosecond only.
TEST_F(ProfileTest, ChangesBehindTheProcessAreSeen) {
    std::string host = WinHost("shared.ini");
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* expected;
    } cases[] = {
        {"same size, same inode, at once", [&] { WriteHost(host, "[S]\r\nk=2\r\n"); }, "2"},
        {"other size", [&] { WriteHost(host, "[S]\r\nk=longer\r\n"); }, "longer"},
        {"replaced by a rename",
         [&] {
             WriteHost(host + ".new", "[S]\r\nk=renamed\r\n");
             std::filesystem::rename(host + ".new", host);
         },
         "renamed"},
        {"removed", [&] { std::filesystem::remove(host); }, "<default>"},
        {"same size and an old time set back one nanosecond later",
         [&] {
             WriteHost(host, "[S]\r\nk=3\r\n");
             SetMtime(host, 1000000000, 1);
         },
         "3"},
    };
    for (bool settled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (settled ? ", settled" : ", fresh"));
            WriteHost(host, "[S]\r\nk=1\r\n");
            SetMtime(host, 1000000000, 0);
            if (settled) // long enough after the change for the stamp alone to be trusted
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            EXPECT_EQ(GetString("shared.ini", "S", "k"), "1");
            EXPECT_EQ(GetString("shared.ini", "S", "k"), "1");
            c.change();
            EXPECT_EQ(GetString("shared.ini", "S", "k"), c.expected);
        }
    }
}

// A file this process just wrote, then rewritten by the host at the same size within the same
// clock tick, must still be re-read. A write starts from the current text and keeps the host's
// "other=x". A section read after a host change returns 4 for "k=8" and writes 5 bytes, leaving
// the sixth as '#'.
TEST_F(ProfileTest, ChangesRightAfterOwnWritesAreSeen) {
    std::string host = WinHost("shared.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "1", "shared.ini"));
    EXPECT_EQ(GetString("shared.ini", "S", "k"), "1");
    WriteHost(host, "[S]\r\nk=9\r\n"); // same size, same inode, same clock tick
    EXPECT_EQ(GetString("shared.ini", "S", "k"), "9");

    // An edit starts from what the file holds now, not from the cache.
    WriteHost(host, "[S]\r\nk=9\r\nother=x\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "new", "y", "shared.ini"));
    EXPECT_EQ(ReadHost(host), "[S]\r\nk=9\r\nother=x\r\nnew=y\r\n");

    // The string's data() is writable, and '#' marks bytes the call leaves alone.
    std::string list(64, '#');
    WriteHost(host, "[S]\r\nk=8\r\n");
    EXPECT_EQ(GetPrivateProfileSectionA("S", list.data(), 64, "shared.ini"), 4u);
    EXPECT_EQ(list.substr(0, 6), "k=8\0\0#"s);
}

// Each case reads the name twice after 150 ms, then changes where the name leads without changing
// that file, and the next read must follow the name. The changes are: a new current directory for
// a relative name, a directory renamed away and replaced, a file made again in upper case, a
// retargeted link, and another disk in drive A.
TEST_F(ProfileTest, ANameReadBeforeStillLeadsWhereItLeadsNow) {
    // Each case reads a name, changes what the name leads to without
    // touching the file first read, and reads the name again.
    WriteHost(HostC("C:\\ONE\\SUB\\a.ini"), "[S]\r\nk=one\r\n");
    WriteHost(HostC("C:\\TWO\\SUB\\a.ini"), "[S]\r\nk=two\r\n");
    std::string disk1 = Scratch("disk1"), disk2 = Scratch("disk2");
    WriteHost(disk1 + "/d.ini", "[S]\r\nk=disk one\r\n");
    WriteHost(disk2 + "/d.ini", "[S]\r\nk=disk two\r\n");
    struct Case {
        const char* name;
        const char* file;
        std::function<void()> before, change;
        const char* first;
        const char* then;
    } cases[] = {
        {"a relative name after the current directory changed", "SUB\\a.ini",
         [] { ASSERT_TRUE(SetCurrentDirectoryA("C:\\ONE")); },
         [] { ASSERT_TRUE(SetCurrentDirectoryA("C:\\TWO")); }, "one", "two"},
        {"a directory on the way replaced by another", "C:\\DIR\\b.ini",
         [&] { WriteHost(HostC("C:\\DIR\\b.ini"), "[S]\r\nk=old dir\r\n"); },
         [&] {
             // The first file survives unchanged as C:\OLDDIR\b.ini; only the path leading to it
             // changed.
             std::filesystem::rename(HostC("C:\\DIR"), HostC("C:\\OLDDIR"));
             WriteHost(HostC("C:\\DIR\\b.ini"), "[S]\r\nk=new dir\r\n");
         },
         "old dir", "new dir"},
        {"the file removed and made again under other case", "C:\\c.ini",
         [&] { WriteHost(HostC("C:\\c.ini"), "[S]\r\nk=lower\r\n"); },
         [&] {
             std::filesystem::remove(HostC("C:\\c.ini"));
             WriteHost(HostC("C:\\C.INI"), "[S]\r\nk=upper\r\n");
         },
         "lower", "upper"},
        {"a link at the end of the name pointed elsewhere", "C:\\link.ini",
         [&] {
             WriteHost(HostC("C:\\first.ini"), "[S]\r\nk=first\r\n");
             WriteHost(HostC("C:\\second.ini"), "[S]\r\nk=second\r\n");
             // The relative target is resolved against the link's own directory, C:\.
             std::filesystem::create_symlink("first.ini", HostC("C:\\link.ini"));
         },
         [&] {
             std::filesystem::remove(HostC("C:\\link.ini"));
             std::filesystem::create_symlink("second.ini", HostC("C:\\link.ini"));
         },
         "first", "second"},
        {"another disk in a removable drive", "A:\\d.ini",
         [&] {
             std::string error;
             // change_disk puts a host directory into drive A and reports any failure in error.
             ASSERT_TRUE(w95::Machine::current().change_disk('A', disk1, error)) << error;
         },
         [&] {
             std::string error;
             ASSERT_TRUE(w95::Machine::current().change_disk('A', disk2, error)) << error;
         },
         "disk one", "disk two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Long after the file's last change, so its stamp alone is trusted.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(GetString(c.file, "S", "k"), c.first);
        EXPECT_EQ(GetString(c.file, "S", "k"), c.first);
        c.change();
        EXPECT_EQ(GetString(c.file, "S", "k"), c.then);
    }
}

// ---- Bad input ----

TEST_F(ProfileTest, OddBytesAreReadSafely) {
    // A NUL ends a value when read. A 100000-character value comes back whole in a 200000-byte
    // buffer and as 9 x's in a 10-byte one. Lines of control bytes or 100000 '[' do not stop the
    // parse, and [T], with CR-only lines and a last line without an end, is read too.
    std::string longValue(100000, 'x');
    // The s suffix keeps the embedded NUL in the string; a plain literal would end there.
    std::string text = "[S]\r\nkey=val\0ignored\r\nlong="s + longValue +
                       "\r\n\x01\xff\xfe junk\r\n" + std::string(100000, '[') + "\r\n" +
                       "[T]\rcr=only\rlast=noeol";
    WriteHost(WinHost("odd.ini"), text);
    EXPECT_EQ(GetString("odd.ini", "S", "key"), "val");
    // EXPECT_TRUE rather than EXPECT_EQ avoids printing 100000 characters on failure.
    EXPECT_TRUE(GetString("odd.ini", "S", "long", "", 200000) == longValue);
    EXPECT_EQ(GetString("odd.ini", "S", "long", "", 10), "xxxxxxxxx");
    EXPECT_EQ(GetString("odd.ini", "T", "cr"), "only");
    EXPECT_EQ(GetString("odd.ini", "T", "last"), "noeol");

    // A write elsewhere keeps the long and binary lines.
    ASSERT_TRUE(WritePrivateProfileStringA("T", "cr", "again", "odd.ini"));
    std::string after = ReadHost(WinHost("odd.ini"));
    // The write into [T] kept every earlier line, long and binary ones included, and [T]'s CR line
    // ends.
    EXPECT_NE(after.find("long=" + longValue + "\r\n\x01\xff\xfe junk\r\n"), std::string::npos);
    EXPECT_NE(after.find("[T]\rcr=again\rlast=noeol"), std::string::npos);
}

// Forty random files of up to 3999 bytes are read at sizes 0 to 64, as section lists, the
// section-name list and single values, checking guards and terminators. After that a write must
// succeed and read back.
TEST_F(ProfileTest, RandomBytesNeverOverrunBuffers) {
    std::mt19937 rng(1995);
    // sizeof counts the literal's terminator, which is subtracted below, while the NUL in the
    // middle stays one of the 18 choices.
    const char alphabet[] = "[]=;\r\n\t \"'\0abcAB01";
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        size_t length = rng() % 4000;
        for (size_t i = 0; i < length; ++i)
            text += rng() % 4 == 0 ? static_cast<char>(rng() % 256)
                                   : alphabet[rng() % (sizeof alphabet - 1)];
        WriteHost(WinHost("junk.ini"), text);
        for (DWORD size : {0u, 1u, 2u, 3u, 7u, 64u}) {
            SCOPED_TRACE(size);
            // Null makes the call list section names instead of a section; "" and "A" against "a"
            // exercise the empty name and case.
            const char* sections[] = {"a", "A", "", "ab", nullptr};
            for (const char* section : sections) {
                Buffer list(size);
                DWORD n = section
                              ? GetPrivateProfileSectionA(section, list.data(), size, "junk.ini")
                              : GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), size,
                                                         "junk.ini");
                EXPECT_TRUE(list.guard_intact());
                if (size >= 2) {
                    // Two NULs close the list: the one after its last string
                    // and the final one (both after the cut, or an empty list).
                    ASSERT_LE(n, size - 1);
                    EXPECT_EQ(list.data()[n], '\0');
                    // An empty list "\0\0" has n=0 and a NUL after it, and so does a cut one
                    // ending "\0\0" at size-2. A complete list "a\0b\0\0" has n=4 and a NUL before
                    // it.
                    bool closed = (n + 1 < size && list.data()[n + 1] == '\0') ||
                                  (n > 0 && list.data()[n - 1] == '\0');
                    EXPECT_TRUE(closed);
                } else {
                    // Sizes 0 and 1 leave no room for any string, so the count must be 0.
                    EXPECT_EQ(n, 0u);
                }
                Buffer value(size);
                // A null section reads from "a" instead; each value read must put its terminator
                // at index n.
                n = GetPrivateProfileStringA(section ? section : "a", "a", "dflt", value.data(),
                                             size, "junk.ini");
                EXPECT_TRUE(value.guard_intact());
                if (size > 0) {
                    EXPECT_EQ(value.data()[n], '\0');
                }
            }
        }
        // Whatever the junk held, writing b=c into [a] must succeed and read back as c.
        ASSERT_TRUE(WritePrivateProfileStringA("a", "b", "c", "junk.ini"));
        EXPECT_EQ(GetString("junk.ini", "a", "b"), "c");
    }
}

} // namespace
