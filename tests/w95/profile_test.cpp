// profile_test.cpp: the private profile (INI) calls: look-ups, buffer cuts,
// file locations, line-preserving writes and the cache of parsed files.
#include "test_machine.h"

#include "w95/profile/profile.h"

#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using testing_support::MachineTest;

namespace {

using namespace std::string_literals;

// A caller's buffer with guard bytes after it, to see every byte written.
class Buffer {
  public:
    explicit Buffer(size_t size) : size_(size), bytes_(size + kGuard, '#') {}
    char* data() { return bytes_.data(); }
    DWORD size() const { return static_cast<DWORD>(size_); }
    // The first n bytes.
    std::string bytes(size_t n) const { return std::string(bytes_.data(), n); }
    std::string all() const { return bytes(size_); }
    bool guard_intact() const {
        for (size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != '#')
                return false;
        return true;
    }

  private:
    static constexpr size_t kGuard = 16;
    size_t size_;
    std::vector<char> bytes_;
};

// Shows NULs and control bytes in failure messages.
std::string Visible(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 0)
            out += "\\0";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

class ProfileTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& o) override { o.drives['A'] = ""; }
    void SetUp() override {
        MachineTest::SetUp();
        w95::profile::flush_profile_cache();
    }

    std::string WinHost(const std::string& name) const { return HostC("C:\\WINDOWS\\" + name); }

    std::string GetString(const char* file, const char* section, const char* key,
                          const char* def = "<default>", DWORD size = 256) {
        Buffer buf(size);
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), buf.size(), file);
        EXPECT_TRUE(buf.guard_intact());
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
        EXPECT_EQ(GetString("korvex.ini", c.section, c.key, c.def), c.expected);
    }
    SetLastError(0);
    EXPECT_EQ(GetString("absent.ini", "General", "Name", "fallback  "), "fallback");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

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
        EXPECT_EQ(GetPrivateProfileIntA("Numbers", c.key, c.def, "korvex.ini"), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileIntA("Numbers", "Plain", 5, "absent.ini"), 5u);
}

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
        EXPECT_EQ(Visible(buf.all()), Visible(c.bytes));
        EXPECT_TRUE(buf.guard_intact());
    }
    Buffer none(0);
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", none.data(), 0, "cut.ini"), 0u);
    EXPECT_TRUE(none.guard_intact());
}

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
        DWORD n =
            GetPrivateProfileStringA(c.section, nullptr, "default", buf.data(), buf.size(), c.file);
        EXPECT_EQ(n, c.ret);
        EXPECT_EQ(Visible(buf.all()), Visible(c.bytes));
        EXPECT_TRUE(buf.guard_intact());
    }
}

// ---- Sections ----

TEST_F(ProfileTest, GetSectionGivesTheEntryLines) {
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
        EXPECT_EQ(Visible(buf.bytes(c.bytes.size())), Visible(c.bytes));
    }
    Buffer buf(64);
    EXPECT_EQ(GetPrivateProfileSectionA("Files", buf.data(), buf.size(), "absent.inf"), 0u);
    EXPECT_EQ(buf.bytes(2), "\0\0"s);
}

// A section whose list ("key=value\0...\0\0") is exactly `length` bytes long,
// with blanks and comments in the file that the list leaves out.
struct BigSection {
    std::string file;
    std::string list;
};

BigSection MakeSection(size_t length) {
    BigSection s;
    s.file = "[Before]\r\nx=1\r\n[Big]\r\n";
    size_t used = 1; // the final NUL
    for (int i = 0; used + 30 + 12 <= length; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", i);
        std::string value(22, static_cast<char>('a' + i % 26));
        s.file += "  " + std::string(key) + " = " + value + "  \r\n";
        if (i % 10 == 0)
            s.file += "; comment " + std::to_string(i) + "\r\n\r\n";
        s.list += std::string(key) + "=" + value + '\0';
        used += 30;
    }
    std::string last = "last=" + std::string(length - used - 1 - 5, 'z');
    s.file += last + "\r\n[After]\r\ny=2\r\n";
    s.list += last + '\0' + '\0';
    return s;
}

TEST_F(ProfileTest, GetSectionAtTheEdgeOfTheBuffer) {
    const DWORD kInfBuffer = 12000; // what the INF reader copies
    BigSection fits = MakeSection(kInfBuffer);
    BigSection over = MakeSection(kInfBuffer + 1);
    BigSection far = MakeSection(50000);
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
        WriteHost(WinHost("big.inf"), c.section.file);
        Buffer buf(c.size);
        EXPECT_EQ(GetPrivateProfileSectionA("Big", buf.data(), buf.size(), "big.inf"), c.ret);
        EXPECT_TRUE(buf.all() == c.bytes) << Visible(buf.all().substr(0, 80));
        EXPECT_TRUE(buf.guard_intact());
    }
}

// ---- Where the file is ----

TEST_F(ProfileTest, FileNamesFindTheirFiles) {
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
        std::string key = c.section == std::string("windows") ? "load" : "k";
        EXPECT_EQ(GetString(c.file, c.section, key.c_str()), c.expected);
    }

    // Writes go to the file found, not to a new one spelled as given.
    ASSERT_TRUE(WritePrivateProfileStringA("windows", "run", "b.exe", "win.ini"));
    EXPECT_EQ(ReadHost(WinHost("WIN.INI")), "[windows]\r\nload=a.exe\r\nrun=b.exe\r\n");
    EXPECT_FALSE(HostExists(WinHost("win.ini")));
    ASSERT_TRUE(
        WritePrivateProfileStringA("S", "k", "new", "C:\\PROGRA~1\\KORVEX~1\\SETTINGS.INI"));
    EXPECT_EQ(ReadHost(HostC("C:\\Program Files\\Korvex Tools\\settings.ini")), "[S]\r\nk=new\r\n");
}

TEST_F(ProfileTest, NewFileInTheWindowsDirectory) {
    // The directory listing is cached before the file appears.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("C:\\WINDOWS\\*.ini", &fd);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);

    ASSERT_TRUE(WritePrivateProfileStringA("rename", "NUL", "C:\\OLD.DLL", "wininit.ini"));
    EXPECT_EQ(ReadHost(WinHost("wininit.ini")), "[rename]\r\nNUL=C:\\OLD.DLL\r\n");
    h = FindFirstFileA("C:\\WINDOWS\\WININIT.INI", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "wininit.ini");
    FindClose(h);
    EXPECT_EQ(GetString("C:\\WINDOWS\\WININIT.INI", "Rename", "nul"), "C:\\OLD.DLL");
}

TEST_F(ProfileTest, NamesThatCannotBeWritten) {
    WriteHost(WinHost("locked.ini"), "[S]\r\nk=v\r\n");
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
        EXPECT_FALSE(WritePrivateProfileSectionA("S", "k=new\0", c.file));
        EXPECT_EQ(GetLastError(), c.error);
        if (c.file != std::string("locked.ini")) {
            EXPECT_EQ(GetString(c.file, "S", "k", "default"), "default");
        }
    }
    EXPECT_EQ(ReadHost(WinHost("locked.ini")), "[S]\r\nk=v\r\n");
    EXPECT_EQ(GetString("locked.ini", "S", "k"), "v");
    SetLastError(0);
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
        BOOL ok = c.list ? WritePrivateProfileSectionA(c.section, c.list, "mixed.ini")
                         : WritePrivateProfileStringA(c.section, c.key, c.value, "mixed.ini");
        EXPECT_TRUE(ok);
        EXPECT_EQ(Visible(ReadHost(WinHost("mixed.ini"))), Visible(c.expected));
    }
}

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
        std::filesystem::remove(host);
        if (c.before)
            WriteHost(host, c.before);
        ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "ends.ini"));
        EXPECT_EQ(Visible(ReadHost(host)), Visible(c.after));
    }

    std::filesystem::remove(WinHost("ends.ini"));
    ASSERT_TRUE(WritePrivateProfileSectionA("S", "a=1\0b=2\0", "ends.ini"));
    EXPECT_EQ(ReadHost(WinHost("ends.ini")), "[S]\r\na=1\r\nb=2\r\n");
}

TEST_F(ProfileTest, DeletesNeverCreateTheFile) {
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, "none.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, "none.ini"));
    EXPECT_TRUE(WritePrivateProfileSectionA("S", nullptr, "none.ini"));
    EXPECT_FALSE(HostExists(WinHost("none.ini")));
}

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

// ---- The cache ----

void SetMtime(const std::string& host, time_t sec, long nsec) {
    struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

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

    std::string list(64, '#');
    WriteHost(host, "[S]\r\nk=8\r\n");
    EXPECT_EQ(GetPrivateProfileSectionA("S", list.data(), 64, "shared.ini"), 4u);
    EXPECT_EQ(list.substr(0, 6), "k=8\0\0#"s);
}

// ---- Bad input ----

TEST_F(ProfileTest, OddBytesAreReadSafely) {
    std::string longValue(100000, 'x');
    std::string text = "[S]\r\nkey=val\0ignored\r\nlong="s + longValue +
                       "\r\n\x01\xff\xfe junk\r\n" + std::string(100000, '[') + "\r\n" +
                       "[T]\rcr=only\rlast=noeol";
    WriteHost(WinHost("odd.ini"), text);
    EXPECT_EQ(GetString("odd.ini", "S", "key"), "val");
    EXPECT_TRUE(GetString("odd.ini", "S", "long", "", 200000) == longValue);
    EXPECT_EQ(GetString("odd.ini", "S", "long", "", 10), "xxxxxxxxx");
    EXPECT_EQ(GetString("odd.ini", "T", "cr"), "only");
    EXPECT_EQ(GetString("odd.ini", "T", "last"), "noeol");

    // A write elsewhere keeps the long and binary lines.
    ASSERT_TRUE(WritePrivateProfileStringA("T", "cr", "again", "odd.ini"));
    std::string after = ReadHost(WinHost("odd.ini"));
    EXPECT_NE(after.find("long=" + longValue + "\r\n\x01\xff\xfe junk\r\n"), std::string::npos);
    EXPECT_NE(after.find("[T]\rcr=again\rlast=noeol"), std::string::npos);
}

TEST_F(ProfileTest, RandomBytesNeverOverrunBuffers) {
    std::mt19937 rng(1995);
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
                    bool closed = (n + 1 < size && list.data()[n + 1] == '\0') ||
                                  (n > 0 && list.data()[n - 1] == '\0');
                    EXPECT_TRUE(closed);
                } else {
                    EXPECT_EQ(n, 0u);
                }
                Buffer value(size);
                n = GetPrivateProfileStringA(section ? section : "a", "a", "dflt", value.data(),
                                             size, "junk.ini");
                EXPECT_TRUE(value.guard_intact());
                if (size > 0) {
                    EXPECT_EQ(value.data()[n], '\0');
                }
            }
        }
        ASSERT_TRUE(WritePrivateProfileStringA("a", "b", "c", "junk.ini"));
        EXPECT_EQ(GetString("junk.ini", "a", "b"), "c");
    }
}

} // namespace
