// shell_link_test.cpp: shortcuts through COM: the library's rules
// (initialisation, creation, interfaces, references), .lnk files written by
// IPersistFile::Save and read back by lnkinfo (an independent reader) and by
// Load, damaged files refused, and the code-page conversions a caller uses
// to hand Save its path.
#include "test_machine.h"

#include "w95/shell/lnk_format.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

// Runs a COM shell-link object through Save and Load, checking each file against the external
// lnkinfo reader and against byte-level damage, and then checks the COM and code-page rules
// underneath. ShellLinkTest gives each test one IShellLinkA and its IPersistFile, created after
// CoInitialize in SetUp and released before CoUninitialize in TearDown. Its Save and Load helpers
// turn a machine path into wide text with Wide, and the getter helpers copy the object's texts
// into strings. Files saved inside the machine are handed to lnkinfo through their host path from
// HostC, and LnkField picks single values out of its report. Wide sizes its buffer at one wide
// character per byte plus a terminator, drops the converted terminator, and returns an empty
// string when the conversion reports 0.
std::wstring Wide(const std::string& text) {
    std::wstring out(text.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

// What lnkinfo prints for a host file, and its exit status.
std::string LnkInfo(const std::string& host_path, int* status = nullptr) {
    // The path is wrapped in single quotes for the shell, and stderr is merged so that lnkinfo's
    // error text ends up in the report shown by failing assertions.
    std::string command = "lnkinfo '" + host_path + "' 2>&1";
    std::string out;
    // If popen fails, *status is never written, so a caller that set it to -1 still fails its
    // status check.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose returns the wait status, which is 0 only when lnkinfo exited normally with code 0.
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// The value lnkinfo shows after "label" and a colon on some line, or "".
std::string LnkField(const std::string& report, const std::string& label) {
    size_t at = 0;
    while ((at = report.find(label, at)) != std::string::npos) {
        // Only a label at the start of a line or after a tab counts, so the same words inside
        // another line's value are skipped.
        const bool line_start = at == 0 || report[at - 1] == '\n' || report[at - 1] == '\t';
        size_t colon = at + label.size();
        // Blanks between the label and the colon are allowed, so "File size   : 1234 bytes" gives
        // "1234 bytes".
        while (colon < report.size() && (report[colon] == ' ' || report[colon] == '\t'))
            ++colon;
        if (line_start && colon < report.size() && report[colon] == ':') {
            size_t start = colon + 1;
            while (start < report.size() && (report[start] == ' ' || report[start] == '\t'))
                ++start;
            const size_t end = report.find('\n', start);
            // The value runs to the end of its line, or to the end of the report on the last line.
            return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        at += label.size();
    }
    // An absent field and an empty one both give "", so tests that expect "" for a text left out
    // of the file pass either way.
    return "";
}

class ShellLinkTest : public MachineTest {
  protected:
    // CoInitialize must return S_OK rather than S_FALSE, so each test starts with COM
    // uninitialised, and TearDown's single CoUninitialize balances it.
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link_)),
                  S_OK);
        // QueryInterface adds its own reference, so file_ and link_ are each released separately
        // in TearDown.
        ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)), S_OK);
    }
    // A failed ASSERT in SetUp leaves one or both pointers null, which is why each release is
    // guarded; both happen before CoUninitialize.
    void TearDown() override {
        if (file_)
            file_->Release();
        if (link_)
            link_->Release();
        CoUninitialize();
        MachineTest::TearDown();
    }

    // fRemember is TRUE, so the saved path becomes the object's current file.
    HRESULT Save(const std::string& path) { return file_->Save(Wide(path).c_str(), TRUE); }
    HRESULT Load(const std::string& path) { return file_->Load(Wide(path).c_str(), STGM_READ); }

    // Each getter writes into a MAX_PATH buffer and its HRESULT is ignored; the helper returns
    // whatever text was written.
    std::string Path() {
        char text[MAX_PATH];
        link_->GetPath(text, MAX_PATH, nullptr, 0);
        return text;
    }
    std::string Arguments() {
        char text[MAX_PATH];
        link_->GetArguments(text, MAX_PATH);
        return text;
    }
    std::string WorkingDirectory() {
        char text[MAX_PATH];
        link_->GetWorkingDirectory(text, MAX_PATH);
        return text;
    }
    std::string Description() {
        char text[MAX_PATH];
        link_->GetDescription(text, MAX_PATH);
        return text;
    }
    std::string Icon(int* index) {
        char text[MAX_PATH];
        link_->GetIconLocation(text, MAX_PATH, index);
        return text;
    }

    IShellLinkA* link_ = nullptr;
    IPersistFile* file_ = nullptr;
};

struct LinkCase {
    const char* name;
    const char* link;      // where it is saved
    const char* target;    // SetPath
    const char* arguments; // "" leaves it out of the file
    const char* directory;
    const char* description;
    const char* icon;
    int icon_index;
    const char* relative; // what lnkinfo must show as the relative path
};

// The links the setup program makes, read back by lnkinfo.
TEST_F(ShellLinkTest, SavedLinksReadByLnkinfo) {
    // CreateDirectoryA returns FALSE when the folder already exists, so this requires C:\Korvex to
    // be absent.
    ASSERT_TRUE(CreateDirectoryA("C:\\Korvex", nullptr));
    ASSERT_TRUE(testing_support::WriteWin("C:\\Korvex\\KV.EXE", "MZ program"));
    ASSERT_TRUE(CreateDirectoryA("C:\\WINDOWS\\Start Menu\\Programs\\Korvex Tools", nullptr));
    const LinkCase cases[] = {
        {"group", "C:\\WINDOWS\\Start Menu\\Programs\\Korvex Tools\\Display Tools.lnk",
         "C:\\Korvex\\KV.EXE", "/popup /q", "C:\\Korvex", "Display Tools", "C:\\Korvex\\KV.EXE", 2,
         "..\\..\\..\\..\\Korvex\\KV.EXE"},
        {"beside the target", "C:\\Korvex\\KV.lnk", "C:\\Korvex\\KV.EXE", "", "", "", "", 0,
         ".\\KV.EXE"},
        {"missing target, product folder only",
         "C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\KV.lnk", "C:\\Korvex\\", "", "C:\\Korvex",
         "Popup", "C:\\Korvex\\", 0, "..\\..\\..\\..\\Korvex"},
    };
    // One object serves every case; each setter runs on every pass, so empty texts overwrite the
    // previous case's values rather than leaving them behind.
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        link_->SetDescription(c.description);
        link_->SetPath(c.target);
        link_->SetArguments(c.arguments);
        link_->SetWorkingDirectory(c.directory);
        link_->SetIconLocation(c.icon, c.icon_index);
        ASSERT_EQ(Save(c.link), S_OK);
        int status = -1;
        const std::string report = LnkInfo(HostC(c.link), &status);
        ASSERT_EQ(status, 0) << report;
        EXPECT_EQ(LnkField(report, "Local path"), c.target) << report;
        EXPECT_EQ(LnkField(report, "Relative path"), c.relative) << report;
        EXPECT_EQ(LnkField(report, "Command line arguments"), c.arguments) << report;
        EXPECT_EQ(LnkField(report, "Working directory"), c.directory) << report;
        EXPECT_EQ(LnkField(report, "Description"), c.description) << report;
        EXPECT_EQ(LnkField(report, "Icon location"), c.icon) << report;
        // The icon index is compared as decimal text, e.g. "2".
        EXPECT_EQ(LnkField(report, "Icon index"), std::to_string(c.icon_index)) << report;
        // Empty texts are left out of the file, not written empty.
        EXPECT_EQ(report.find("Command line arguments") != std::string::npos, c.arguments[0] != 0);
    }
}

// The size and attributes in the link's header are the target's own.
TEST_F(ShellLinkTest, HeaderDescribesTheTarget) {
    ASSERT_TRUE(CreateDirectoryA("C:\\Korvex", nullptr));
    ASSERT_TRUE(testing_support::WriteWin("C:\\Korvex\\KV.EXE", std::string(1234, 'x')));
    // This replaces all of the file's attributes with read-only alone, so the header's attribute
    // field is expected to show READ_ONLY.
    ASSERT_TRUE(SetFileAttributesA("C:\\Korvex\\KV.EXE", FILE_ATTRIBUTE_READONLY));
    link_->SetPath("C:\\Korvex\\KV.EXE");
    ASSERT_EQ(Save("C:\\KV.lnk"), S_OK);
    const std::string report = LnkInfo(HostC("C:\\KV.lnk"));
    EXPECT_EQ(LnkField(report, "File size"), "1234 bytes") << report;
    EXPECT_NE(report.find("FILE_ATTRIBUTE_READ_ONLY"), std::string::npos) << report;
}

// What Save wrote, Load gives back, through a second object.
TEST_F(ShellLinkTest, LoadReadsWhatSaveWrote) {
    // The description holds bytes above 0x7F and the icon index is negative, so both must pass
    // through the file unchanged.
    struct Case {
        const char* name;
        const char* target;
        const char* arguments;
        const char* directory;
        const char* description;
        const char* icon;
        int icon_index;
        int show;
        WORD hotkey;
    } cases[] = {
        {"every property", "C:\\Korvex\\KV.EXE", "/popup \"C:\\My Files\"", "C:\\Korvex",
         "Display Tools \xE9t\xE9", "C:\\WINDOWS\\SYSTEM\\KVICONS.DLL", -3, SW_SHOWMINNOACTIVE,
         0x0641},
        {"nothing but the target", "D:\\SETUP.EXE", "", "", "", "", 0, SW_SHOWNORMAL, 0},
        {"maximised", "C:\\Korvex\\KV.EXE", "", "", "", "", 7, SW_SHOWMAXIMIZED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link_->SetPath(c.target);
        link_->SetArguments(c.arguments);
        link_->SetWorkingDirectory(c.directory);
        link_->SetDescription(c.description);
        link_->SetIconLocation(c.icon, c.icon_index);
        link_->SetShowCmd(c.show);
        link_->SetHotkey(c.hotkey);
        // Every case saves to the same file, so each Save must replace the previous case's
        // contents completely.
        ASSERT_EQ(Save("C:\\Round.lnk"), S_OK);

        IShellLinkA* other = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&other)),
                  S_OK);
        IPersistFile* other_file = nullptr;
        ASSERT_EQ(other->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&other_file)),
                  S_OK);
        // The name is given in different case; the file is still found, and GetCurFile later
        // returns it with only the drive letter upper-cased.
        ASSERT_EQ(other_file->Load(Wide("c:\\round.LNK").c_str(), STGM_READ), S_OK);
        // A freshly loaded object has no unsaved changes.
        EXPECT_EQ(other_file->IsDirty(), S_FALSE);

        // One buffer is reused, so each getter must write its own terminator, or the previous text
        // would show through.
        char text[MAX_PATH];
        int number = 0;
        WORD key = 0;
        EXPECT_EQ(other->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
        EXPECT_STREQ(text, c.target);
        other->GetArguments(text, MAX_PATH);
        EXPECT_STREQ(text, c.arguments);
        other->GetWorkingDirectory(text, MAX_PATH);
        EXPECT_STREQ(text, c.directory);
        other->GetDescription(text, MAX_PATH);
        EXPECT_STREQ(text, c.description);
        other->GetIconLocation(text, MAX_PATH, &number);
        EXPECT_STREQ(text, c.icon);
        EXPECT_EQ(number, c.icon_index);
        other->GetShowCmd(&number);
        EXPECT_EQ(number, c.show);
        other->GetHotkey(&key);
        EXPECT_EQ(key, c.hotkey);

        LPOLESTR current = nullptr;
        EXPECT_EQ(other_file->GetCurFile(&current), S_OK);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(std::wstring(current), L"C:\\round.LNK");
        // GetCurFile hands back memory from the COM task allocator, which the caller frees.
        CoTaskMemFree(current);
        other_file->Release();
        // other_file is released first, so this drops the last reference, proving that Load and
        // the getters left no extra references.
        EXPECT_EQ(other->Release(), 0u);
    }
}

// A link saved again under the same name is written anew, and getters
// never write more than the buffer they are given.
TEST_F(ShellLinkTest, SavedAgainAndReadIntoSmallBuffers) {
    // The second Save writes shorter arguments to the same name, so any tail left over from the
    // first file would show up on Load.
    link_->SetPath("C:\\Korvex\\KV.EXE");
    link_->SetArguments("/a-rather-long-argument-text");
    ASSERT_EQ(Save("C:\\Again.lnk"), S_OK);
    link_->SetArguments("/q");
    ASSERT_EQ(Save("C:\\Again.lnk"), S_OK);
    // A successful Load replaces this in-memory change with the file's "/q".
    link_->SetArguments("changed in memory only");
    ASSERT_EQ(Load("C:\\Again.lnk"), S_OK);
    EXPECT_EQ(Arguments(), "/q");

    char small[8];
    std::memset(small, '#', sizeof small);
    // With a length of 5, the getter fits four characters and the terminator, giving "C:\K";
    // small[5] keeps its '#', showing nothing was written beyond the given length.
    EXPECT_EQ(link_->GetPath(small, 5, nullptr, 0), S_OK);
    EXPECT_STREQ(small, "C:\\K");
    EXPECT_EQ(small[5], '#');
}

// Damaged or foreign files are refused by Load, which then leaves the
// object as it was.
TEST_F(ShellLinkTest, DamagedFilesAreRefused) {
    link_->SetDescription("Display Tools");
    link_->SetPath("C:\\Korvex\\KV.EXE");
    link_->SetArguments("/popup");
    link_->SetWorkingDirectory("C:\\Korvex");
    link_->SetIconLocation("C:\\Korvex\\KV.EXE", 1);
    ASSERT_EQ(Save("C:\\Good.lnk"), S_OK);
    // The bytes of a good file serve as the base for every damaged variant.
    const std::string good = *testing_support::ReadWin("C:\\Good.lnk");
    // The file must hold at least the 0x4C-byte header, the LinkInfo size field and the terminal
    // block for the offsets below to fall inside it.
    ASSERT_GT(good.size(), 0x4Cu + 4);
    // Changed after Save, so a Load that went wrong but still altered the object would show
    // "Display Tools" here instead of "kept".
    link_->SetDescription("kept");

    // Overwrites in place, keeping the file's length, so each case damages exactly one field.
    auto with = [&](size_t at, std::string bytes) {
        std::string damaged = good;
        damaged.replace(at, bytes.size(), bytes);
        return damaged;
    };
    // Offsets into the LinkInfo are counted from here.
    const size_t info = 0x4C; // the LinkInfo follows the header: no item list
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"text file", "[InternetShortcut]\r\nURL=http://example.com/\r\n"},
        {"header size", with(0, std::string("\x4D\0\0\0", 4))},
        {"class id", with(4, std::string("\x02", 1))},
        {"item list past the end", with(0x14, std::string("\x01", 1))},
        {"link info size past the end", with(info, std::string("\xFF\xFF\0\0", 4))},
        {"link info smaller than its header", with(info, std::string("\x08\0\0\0", 4))},
        {"volume size past the link info", with(info + 0x1C, std::string("\xFF\0\0\0", 4))},
        {"base path offset past the link info", with(info + 0x10, std::string("\xF0\0\0\0", 4))},
        {"string count past the end", with(good.size() - 4 - 18, std::string("\xFF\x7F", 2))},
        {"extra block past the end",
         good.substr(0, good.size() - 4) + std::string("\x40\0\0\0xx", 6)},
    };
    // Every cut inside the structures (the terminal block aside).
    for (size_t length = 1; length + 4 < good.size(); length += 1)
        cases.push_back({"cut at " + std::to_string(length), good.substr(0, length)});
    // The list also holds every truncation from 1 byte up to the file size less 5, so each cut
    // loses the terminal block plus at least one byte before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::WriteWin("C:\\Bad.lnk", c.bytes));
        // Any failing HRESULT is accepted, but the object's texts must stay as they were before
        // the call.
        EXPECT_TRUE(FAILED(Load("C:\\Bad.lnk")));
        EXPECT_EQ(Description(), "kept");
        EXPECT_EQ(Arguments(), "/popup");
    }
    // A file that does not exist is refused as well.
    EXPECT_TRUE(FAILED(Load("C:\\Missing.lnk")));
}

// A link from another writer: an item list, no link information, UTF-16
// texts; the target is found through the relative path.
TEST_F(ShellLinkTest, LinksOfOtherWritersAreRead) {
    // Writes a 16-bit value low byte first.
    auto put16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    // A text is stored as its count of UTF-16 units, followed by the units themselves, each
    // written with put16.
    auto put_text = [&](std::string& s, const std::u16string& t) {
        put16(s, static_cast<unsigned>(t.size()));
        for (char16_t ch : t)
            put16(s, ch);
    };
    // Header size 0x4C, followed by the class id, so that the header checks in Load pass.
    std::string bytes("\x4C\0\0\0", 4);
    bytes += std::string("\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16);
    bytes += std::string("\xAD\0\0\0", 4); // item list, name, relative path, arguments, Unicode
    // Zero-fill the rest of the 0x4C-byte header; only the show command at offset 0x3C is then
    // set.
    bytes += std::string(0x4C - bytes.size(), '\0');
    bytes[0x3C] = 3; // SW_SHOWMAXIMIZED
    // The list size of 6 covers one item (its 2-byte size 4 plus the 2 bytes 0xBEEF) and the
    // 2-byte zero that ends the list.
    put16(bytes, 6); // the item list: one item of 4 bytes, then the end
    put16(bytes, 4);
    put16(bytes, 0xBEEF);
    put16(bytes, 0);
    put_text(bytes, u"Caf\u00e9 \u20ac");
    put_text(bytes, u"..\\Korvex\\KV.EXE");
    put_text(bytes, u"/x");
    // The block's first four bytes give its size as 12, matching the 12 bytes appended.
    bytes += std::string("\x0C\0\0\0\x02\0\0\xA0\0\0\0\0", 12); // an extra block
    // Four zero bytes form the terminal block.
    bytes += std::string(4, '\0');
    ASSERT_TRUE(CreateDirectoryA("C:\\Links", nullptr));
    ASSERT_TRUE(testing_support::WriteWin("C:\\Links\\Foreign.lnk", bytes));

    int status = -1;
    const std::string report = LnkInfo(HostC("C:\\Links\\Foreign.lnk"), &status);
    // Confirms that the hand-built bytes are a valid link before Load's reading of them is judged.
    ASSERT_EQ(status, 0) << "the hand-made file is not a valid link: " << report;

    ASSERT_EQ(Load("C:\\Links\\Foreign.lnk"), S_OK);
    // The relative path is resolved from the link's folder C:\Links: one level up to C:\, then
    // Korvex\KV.EXE.
    EXPECT_EQ(Path(), "C:\\Korvex\\KV.EXE");
    // The UTF-16 description comes back in the ANSI code page, where U+00E9 is 0xE9 and U+20AC is
    // 0x80, matching the CodePages table below.
    EXPECT_EQ(Description(), "Caf\xE9 \x80");
    EXPECT_EQ(Arguments(), "/x");
    int show = 0;
    link_->GetShowCmd(&show);
    EXPECT_EQ(show, SW_SHOWMAXIMIZED);
}

// Save fails, and leaves no file, where the file cannot be written.
TEST_F(ShellLinkTest, SaveFailuresAreReported) {
    link_->SetPath("C:\\Korvex\\KV.EXE");
    const char* places[] = {"C:\\No Such Folder\\KV.lnk", "A:\\KV.lnk", "Q:\\KV.lnk"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        // Every place listed here must make Save fail.
        EXPECT_TRUE(FAILED(Save(place)));
        // A failed Save must not leave a partial file behind.
        EXPECT_EQ(GetFileAttributesA(place), INVALID_FILE_ATTRIBUTES);
    }
    // A null name means the current file, which the object does not have yet because every Save
    // above failed.
    EXPECT_EQ(file_->Save(nullptr, TRUE), E_INVALIDARG); // no file loaded or saved yet
}

// The COM library's rules for creating the object and asking it for
// interfaces.
TEST(ComLibrary, CreationAndInterfaces) {
    // Preset to a non-null value to show that the failing call clears its out pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A second CoInitialize on the same thread returns S_FALSE but still counts, so one
    // CoUninitialize balances it and leaves the first in force until the end of the test.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();

    const CLSID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    struct Case {
        const char* name;
        const CLSID* clsid;
        DWORD context;
        const IID* iid;
        bool aggregate;
        HRESULT expected;
    } cases[] = {
        {"shell link", &CLSID_ShellLink, CLSCTX_INPROC_SERVER, &IID_IShellLinkA, false, S_OK},
        {"through IUnknown", &CLSID_ShellLink, CLSCTX_ALL, &IID_IUnknown, false, S_OK},
        {"straight to IPersistFile", &CLSID_ShellLink, CLSCTX_INPROC_SERVER, &IID_IPersistFile,
         false, S_OK},
        {"unknown class", &unknown, CLSCTX_INPROC_SERVER, &IID_IUnknown, false,
         REGDB_E_CLASSNOTREG},
        {"only a local server", &CLSID_ShellLink, CLSCTX_LOCAL_SERVER, &IID_IShellLinkA, false,
         REGDB_E_CLASSNOTREG},
        {"aggregation", &CLSID_ShellLink, CLSCTX_INPROC_SERVER, &IID_IUnknown, true,
         CLASS_E_NOAGGREGATION},
        {"interface it lacks", &CLSID_ShellLink, CLSCTX_INPROC_SERVER, &IID_IMalloc, false,
         E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown* got = nullptr;
        IUnknown* outer = nullptr;
        // A real IUnknown from a second shell link gives the request a non-null outer object to
        // refuse.
        if (c.aggregate) {
            ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&outer)),
                      S_OK);
        }
        EXPECT_EQ(
            CoCreateInstance(*c.clsid, outer, c.context, *c.iid, reinterpret_cast<void**>(&got)),
            c.expected);
        // Exactly the successful cases return an interface; each failure must leave got null.
        EXPECT_EQ(got != nullptr, c.expected == S_OK);
        if (got) {
            // A count of 0 after one Release shows that creation handed out exactly one reference.
            EXPECT_EQ(got->Release(), 0u);
        }
        if (outer)
            outer->Release();
    }

    // One object behind both interfaces: each reference counts.
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    IShellLinkA* back = nullptr;
    ASSERT_EQ(file->QueryInterface(IID_IShellLinkA, reinterpret_cast<void**>(&back)), S_OK);
    // Asking for the same interface again gives back the same pointer.
    EXPECT_EQ(back, link);
    CLSID clsid{};
    EXPECT_EQ(file->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ShellLink));
    // The counts run link 1, then 2 after the IPersistFile query, then 3 after the query back;
    // each Release lowers them to 2, 1 and 0.
    EXPECT_EQ(back->Release(), 2u);
    EXPECT_EQ(file->Release(), 1u);
    EXPECT_EQ(link->Release(), 0u);
    CoUninitialize();
}

// The conversions a caller uses to give Save its wide path, in the
// machine's code page (1252) and in UTF-8.
TEST(CodePages, MultiByteToWideChar) {
    struct Case {
        const char* name;
        UINT code_page;
        std::string in;
        // in_size is the count of input bytes to convert.
        int in_size; // -1: up to the terminator
        std::wstring expected;
    } cases[] = {
        {"with the terminator", CP_ACP, "C:\\A.lnk", -1, std::wstring(L"C:\\A.lnk") + L'\0'},
        {"counted, no terminator", CP_ACP, "abcdef", 3, L"abc"},
        {"1252 high half", CP_ACP, "\x80\x85\x9F\xE9\xFF", 5, L"\u20AC\u2026\u0178\u00E9\u00FF"},
        {"1252 undefined byte", CP_ACP, "\x81", 1, L"\u0081"},
        {"UTF-8", CP_UTF8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9,
         std::wstring(L"\u00E9\u20AC") + static_cast<wchar_t>(0x1F600)},
        {"malformed UTF-8", CP_UTF8, "a\xC3(\xFF", 4, L"a\uFFFD(\uFFFD"},
        {"overlong UTF-8", CP_UTF8, "\xC0\xAF", 2, L"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null buffer of length 0 asks only for the number of wide characters needed.
        const int needed = MultiByteToWideChar(c.code_page, 0, c.in.c_str(), c.in_size, nullptr, 0);
        EXPECT_EQ(needed, static_cast<int>(c.expected.size()));
        // Two spare slots stay '#' so that any write past needed can be seen.
        std::vector<wchar_t> out(c.expected.size() + 2, L'#');
        ASSERT_EQ(MultiByteToWideChar(c.code_page, 0, c.in.c_str(), c.in_size, out.data(), needed),
                  needed);
        EXPECT_EQ(std::wstring(out.data(), static_cast<size_t>(needed)), c.expected);
        EXPECT_EQ(out[static_cast<size_t>(needed)], L'#'); // nothing written past it
    }
    wchar_t small[3];
    SetLastError(0);
    // "abcd" with -1 needs 5 wide characters including the terminator, which a buffer of 3 cannot
    // hold.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, small, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Here code page 1251 is rejected as an invalid parameter rather than converted.
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "abcd", -1, small, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The first call returns 4, the three bytes plus the terminator, with no default used. U+4E00 has
// no 1252 byte, so the given "*" replaces it and defaulted turns TRUE. With a count of 3 rather
// than -1, no terminator is written. For UTF-8, U+00E9 becomes 2 bytes plus the terminator. UTF-8
// accepts no default character, so the last call fails with ERROR_INVALID_PARAMETER.
TEST(CodePages, WideCharToMultiByte) {
    char out[16];
    BOOL defaulted = TRUE;
    EXPECT_EQ(
        WideCharToMultiByte(CP_ACP, 0, L"\u20AC\u00E9x", -1, out, sizeof out, nullptr, &defaulted),
        4);
    EXPECT_STREQ(out, "\x80\xE9x");
    EXPECT_FALSE(defaulted);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\u4E00b", 3, out, sizeof out, "*", &defaulted), 3);
    EXPECT_EQ(std::string(out, 3), "a*b");
    EXPECT_TRUE(defaulted);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00E9", -1, out, sizeof out, nullptr, nullptr), 3);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"x", -1, out, sizeof out, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
