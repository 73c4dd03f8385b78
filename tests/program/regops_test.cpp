// regops_test.cpp: the setup program's registry operations, read back from
// the machine's registry (and for some cases its REGEDIT4 file): AddReg
// lines, sections and lists, the configuration stamps, the product key, the
// uninstall registration and the plain readers.
#include "program_test.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "system/registry.h"
#include "w95/user/msgbox.h"
#include "wizard/utils.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using testing_support::ProgramTest;

namespace {

// The script's path inside the emulated machine; WriteInf places the text there through HostC.
const char kInfPath[] = "C:\\SETUP\\setup.inf";
// Copied into ProductDir in SetUp; path-kind AddReg values (kinds 4 and 6) are resolved against
// it, e.g. Bin\Long Tool.exe becomes C:\PROGRA~1\KORVEX~1\BIN\LONGTO~1.EXE.
const char kProductDir[] = "C:\\Program Files\\Korvex Tools";
// The key under which RegisterUninstall stores DisplayName and UninstallString, and which
// UnregisterUninstall deletes.
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KorvexSetup";

// A value as the registry holds it.
struct Stored {
    // Stays false when either the key or the value cannot be read, so an absent value is told
    // apart from an empty one.
    bool found = false;
    DWORD type = REG_NONE;
    // The raw bytes exactly as stored, a REG_SZ's trailing NUL included; compare texts through Sz.
    std::string data;
};

// A text as a REG_SZ holds it: the text and its NUL, nothing more.
std::string Sz(const std::string& text) {
    // E.g. Sz("2.0") is the four bytes 2, ., 0, NUL.
    return text + '\0';
}

// Loads the resource texts and sets ProductDir; its helpers read and write the registry through
// the ordinary Win32 calls, so they see what any other reader of the machine sees.
class RegOpsTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        UseModule(W95_RESOURCE_MODULE);
        // Must be set before any path-kind AddReg line is applied.
        CopyText(ProductDir, sizeof ProductDir, kProductDir);
    }

    void WriteInf(const std::string& text) { WriteHost(HostC(kInfPath), text); }
    // The machine's registry as a REGEDIT4 text file, read from the host side to check what is
    // persisted.
    std::string RegistryFile() const { return ReadHost(machine_ + "/registry.reg"); }

    // Reads one value with two queries: the first asks only for its size, the second fills a
    // buffer of that size.
    static Stored Query(HKEY root, const char* subkey, const char* name) {
        Stored stored;
        HKEY key;
        if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return stored;
        // A null data pointer makes RegQueryValueExA report the size without copying anything.
        DWORD type = REG_NONE, size = 0;
        if (RegQueryValueExA(key, name, NULL, &type, NULL, &size) == ERROR_SUCCESS) {
            std::string data(size, '\0');
            if (RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<LPBYTE>(data.data()),
                                 &size) == ERROR_SUCCESS) {
                stored.found = true;
                stored.type = type;
                // Trimmed to the size the second query reports, in case it is smaller than the
                // first.
                stored.data = data.substr(0, size);
            }
        }
        RegCloseKey(key);
        return stored;
    }
    static bool KeyExists(HKEY root, const char* subkey) {
        HKEY key;
        if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Stores a REG_SZ with its NUL, creating the key.
    static void SetText(HKEY root, const char* subkey, const char* name, const std::string& text) {
        HKEY key;
        DWORD disposition;
        ASSERT_EQ(
            RegCreateKeyExA(root, subkey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, &disposition),
            ERROR_SUCCESS);
        // The size counts the NUL, matching what Sz builds for comparison.
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The result is ignored, so deleting a key that is not there is harmless when resetting a
    // case.
    static void DeleteKey(HKEY root, const char* subkey) { RegDeleteKeyA(root, subkey); }
};

// ---- AddReg lines ----

// Each value with its true size, as an ordinary reader expects it: a text
// and its NUL, a number's 4 bytes.
TEST_F(RegOpsTest, AddRegLineStoresEachKindWithItsTrueSize) {
    // The file must exist for the path kinds to yield its short form; Gone.exe is deliberately
    // never created.
    WriteHost(HostC("C:\\Program Files\\Korvex Tools\\Bin\\Long Tool.exe"), "tool");
    const std::string longText(2000, 'k');
    // 300 is 0x12C, stored little-endian in four bytes.
    const std::string dword300("\x2c\x01\x00\x00", 4);
    struct Case {
        const char* name;
        std::string line;
        const char* subkey;
        const char* value;
        DWORD type;
        std::string data; // a text without its NUL, or a number's 4 bytes
    } cases[] = {
        {"text", "HKLM,Software\\Korvex\\Panelwise,Version,0,2.0", "Software\\Korvex\\Panelwise",
         "Version", REG_SZ, "2.0"},
        {"number", "HKLM,Software\\Korvex\\Number,Count,1,300", "Software\\Korvex\\Number", "Count",
         REG_DWORD, dword300},
        {"negative number", "HKLM,Software\\Korvex\\Number,Minus,1,-2", "Software\\Korvex\\Number",
         "Minus", REG_DWORD, std::string("\xfe\xff\xff\xff", 4)},
        {"number longer than 4 digits", "HKLM,Software\\Korvex\\Number,Big,1,70000",
         "Software\\Korvex\\Number", "Big", REG_DWORD, std::string("\x70\x11\x01\x00", 4)},
        {"path", "HKLM,Software\\Korvex\\Path,Tool,4,Bin\\Long Tool.exe", "Software\\Korvex\\Path",
         "Tool", REG_SZ, "C:\\PROGRA~1\\KORVEX~1\\BIN\\LONGTO~1.EXE"},
        {"no-clobber text, new key", "HKLM,Software\\Korvex\\New2,Version,2,2.0",
         "Software\\Korvex\\New2", "Version", REG_SZ, "2.0"},
        {"no-clobber number, new key", "HKLM,Software\\Korvex\\New3,Count,3,300",
         "Software\\Korvex\\New3", "Count", REG_DWORD, dword300},
        {"no-clobber path, new key", "HKLM,Software\\Korvex\\New6,Tool,6,Bin\\Long Tool.exe",
         "Software\\Korvex\\New6", "Tool", REG_SZ, "C:\\PROGRA~1\\KORVEX~1\\BIN\\LONGTO~1.EXE"},
        // No short form of a file that is not there: the full path, never the
        // bare text, which would name a file relative to any directory.
        {"path of a missing file", "HKLM,Software\\Korvex\\Path,Gone,4,Bin\\Gone.exe",
         "Software\\Korvex\\Path", "Gone", REG_SZ,
         "C:\\Program Files\\Korvex Tools\\Bin\\Gone.exe"},
        {"four fields", "HKLM,Software\\Korvex\\Four,Empty,0", "Software\\Korvex\\Four", "Empty",
         REG_SZ, ""},
        {"four fields, number", "HKLM,Software\\Korvex\\Four,Zero,1", "Software\\Korvex\\Four",
         "Zero", REG_DWORD, std::string(4, '\0')},
        {"three fields", "HKLM,Software\\Korvex\\Three,NoFlags", "Software\\Korvex\\Three",
         "NoFlags", REG_SZ, ""},
        {"default value", "HKLM,Software\\Korvex\\Default,,0,standard", "Software\\Korvex\\Default",
         "", REG_SZ, "standard"},
        {"long text", "HKLM,Software\\Korvex\\Long,Text,0," + longText, "Software\\Korvex\\Long",
         "Text", REG_SZ, longText},
    };
    // The flags field picks the kind: 0 text, 1 number, 2 and 3 their no-clobber forms, 4 a path,
    // 6 a no-clobber path. A missing data field gives an empty text or a zero number, and -2 is
    // stored as 0xFFFFFFFE, 70000 as 0x11170.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument 0 is adding mode; 1 is removal mode, tested below.
        EXPECT_EQ(ApplyAddRegLine(c.line.c_str(), 0), 0);
        Stored stored = Query(HKEY_LOCAL_MACHINE, c.subkey, c.value);
        ASSERT_TRUE(stored.found);
        EXPECT_EQ(stored.type, c.type);
        EXPECT_EQ(stored.data, c.type == REG_DWORD ? c.data : Sz(c.data));
    }
    // A successful line shows no message.
    EXPECT_TRUE(boxes_.empty());

    // What the registry file holds: a plain text and a dword (SOFTWARE keeps
    // the case the fresh machine gave it).
    std::string file = RegistryFile();
    // The file writes a number as dword with eight hex digits, so 300 appears as 0000012c.
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Panelwise]\r\n"
                        "\"Version\"=\"2.0\"\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("\"Count\"=dword:0000012c\r\n"), std::string::npos);
}

// Kinds 5, 8 and 10 give ERR_REG_KIND and too few fields give ERR_FIELD_MISSING, both positive.
// Once the root and key fields are present the key is created before the failure is found, but no
// value is written; a line holding only the root changes nothing.
TEST_F(RegOpsTest, AddRegLineFailuresWriteNoValue) {
    struct Case {
        const char* name;
        const char* line;
        int status;
        const char* createdKey; // null: none
    } cases[] = {
        {"flags 8", "HKLM,Software\\Korvex\\Kind8,Value,8,x", ERR_REG_KIND,
         "Software\\Korvex\\Kind8"},
        {"flags 10", "HKLM,Software\\Korvex\\Kind10,Value,10,x", ERR_REG_KIND,
         "Software\\Korvex\\Kind10"},
        {"flags 5", "HKLM,Software\\Korvex\\Kind5,Value,5,x", ERR_REG_KIND,
         "Software\\Korvex\\Kind5"},
        {"two fields", "HKLM,Software\\Korvex\\Two", ERR_FIELD_MISSING, "Software\\Korvex\\Two"},
        {"one field", "HKLM", ERR_FIELD_MISSING, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Snapshot of the file, used to prove the one-field line wrote nothing at all.
        const std::string before = RegistryFile();
        EXPECT_EQ(ApplyAddRegLine(c.line, 0), c.status);
        if (c.createdKey) {
            EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, c.createdKey));
            EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, c.createdKey, "Value").found);
            EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, c.createdKey, "").found);
        } else {
            EXPECT_EQ(RegistryFile(), before);
        }
    }
    EXPECT_TRUE(boxes_.empty()); // shown by the caller, not here
}

// The value 2 bit means no-clobber: flags 2, 3 and 6 leave an existing value alone, 0 and 1
// overwrite it.
TEST_F(RegOpsTest, NoClobberBitLeavesAnExistingKeyAlone) {
    struct Case {
        const char* flags;
        bool written;
    } cases[] = {{"0", true}, {"1", true}, {"2", false}, {"3", false}, {"6", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flags ") + c.flags);
        // Deleted and recreated so every case starts from Version=1.0.
        DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Panelwise");
        SetText(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Panelwise", "Version", "1.0");
        std::string line =
            std::string("HKLM,Software\\Korvex\\Panelwise,Version,") + c.flags + ",2";
        EXPECT_EQ(ApplyAddRegLine(line.c_str(), 0), 0);
        Stored stored = Query(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Panelwise", "Version");
        ASSERT_TRUE(stored.found);
        if (c.written)
            EXPECT_NE(stored.data, std::string("1.0", 4));
        else
            EXPECT_EQ(stored.data, std::string("1.0", 4));
    }
}

// Only the leading characters of the root field are compared, so HKLMX acts as HKLM, HKUS as HKU
// and HKCUSTOM as HKCU. The file shows where each lands: HKCR under
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, HKCU under HKEY_USERS\.DEFAULT.
TEST_F(RegOpsTest, RootsAreMatchedOnTheirLeadingCharacters) {
    struct Case {
        const char* root;
        HKEY key;
        const char* fileKey; // the key's section in the registry file
    } cases[] = {
        {"HKCR", HKEY_CLASSES_ROOT, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\KorvexRootHKCR]"},
        {"HKCU", HKEY_CURRENT_USER, "[HKEY_USERS\\.DEFAULT\\KorvexRootHKCU]"},
        {"HKLM", HKEY_LOCAL_MACHINE, "[HKEY_LOCAL_MACHINE\\KorvexRootHKLM]"},
        {"HKU", HKEY_USERS, "[HKEY_USERS\\KorvexRootHKU]"},
        {"HKUS", HKEY_USERS, "[HKEY_USERS\\KorvexRootHKUS]"},
        {"HKLMX", HKEY_LOCAL_MACHINE, "[HKEY_LOCAL_MACHINE\\KorvexRootHKLMX]"},
        {"HKCUSTOM", HKEY_CURRENT_USER, "[HKEY_USERS\\.DEFAULT\\KorvexRootHKCUSTOM]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        std::string subkey = std::string("KorvexRoot") + c.root;
        std::string line = std::string(c.root) + "," + subkey + ",Name,0,x";
        EXPECT_EQ(ApplyAddRegLine(line.c_str(), 0), 0);
        Stored stored = Query(c.key, subkey.c_str(), "Name");
        ASSERT_TRUE(stored.found);
        EXPECT_EQ(stored.data, Sz("x"));
        EXPECT_NE(RegistryFile().find(c.fileKey), std::string::npos);
    }
    EXPECT_TRUE(boxes_.empty());
}

// ParseRegistryRoot returns -ERR_REG_ROOT, sets the root to null and shows a box naming the root
// field, owned by CurrentPageWindow. The match is case-sensitive, at most five characters of the
// field are shown, and an empty field is named as empty.
TEST_F(RegOpsTest, UnknownRootIsShownNamingIt) {
    UseModule(ROOT_MESSAGE_MODULE);
    // An arbitrary handle, used only to check the box's owner.
    CurrentPageWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"HKXX,KorvexUnknown,Name,0,x", "HKXX"},
        {"hklm,KorvexUnknown,Name,0,x", "hklm"},                // compared with case
        {"HKEY_LOCAL_MACHINE,KorvexUnknown,Name,0,x", "HKEY_"}, // field 1 holds 5 characters
        {"HK,KorvexUnknown,Name,0,x", "HK"},
        {",KorvexUnknown,Name,0,x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        boxes_.clear();
        // Preset to a real root so the test can see that it is cleared.
        HKEY root = HKEY_LOCAL_MACHINE;
        EXPECT_EQ(ParseRegistryRoot(c.line, &root), -ERR_REG_ROOT);
        EXPECT_EQ(root, nullptr);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, std::string("Unknown registry root ") + c.shown + ".");
        EXPECT_EQ(boxes_[0].owner, CurrentPageWindow);
        EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONHAND));

        boxes_.clear();
        // The negated status passes through ApplyAddRegLine with exactly one box, and no key is
        // created under any root.
        EXPECT_EQ(ApplyAddRegLine(c.line, 0), -ERR_REG_ROOT);
        EXPECT_EQ(boxes_.size(), 1u);
        for (HKEY key : {HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT})
            EXPECT_FALSE(KeyExists(key, "KorvexUnknown"));
    }
}

// With mode 1 the value-name field names a subkey of the line's key, and that subkey is deleted
// with all below it, the name matched without case. No-clobber on an existing key, an invalid
// kind, a missing subkey or an empty name delete nothing, and no value is written in any case.
TEST_F(RegOpsTest, RemovalModeDeletesTheNamedSubkey) {
    const char kKey[] = "Software\\Korvex\\Panelwise";
    struct Case {
        const char* name;
        const char* line;
        int status;
        bool oldKept;
    } cases[] = {
        {"flags 0", "HKLM,Software\\Korvex\\Panelwise,Old,0,x", 0, false},
        {"flags 1", "HKLM,Software\\Korvex\\Panelwise,Old,1,5", 0, false},
        {"name compared without case", "HKLM,Software\\Korvex\\Panelwise,OLD,0,x", 0, false},
        {"no-clobber, key exists", "HKLM,Software\\Korvex\\Panelwise,Old,2,x", 0, true},
        {"another subkey", "HKLM,Software\\Korvex\\Panelwise,Missing,0,x", 0, true},
        {"invalid kind", "HKLM,Software\\Korvex\\Panelwise,Old,8,x", ERR_REG_KIND, true},
        // An empty value name names no subkey: the line's own key survives.
        {"default value", "HKLM,Software\\Korvex\\Panelwise,,0,x", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteKey(HKEY_LOCAL_MACHINE, kKey);
        // Old holds a deeper subkey, so the deletion must remove a tree and not only an empty key.
        SetText(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Panelwise\\Old\\Deeper", "Mark", "1");
        SetText(HKEY_LOCAL_MACHINE, kKey, "Keep", "1");
        EXPECT_EQ(ApplyAddRegLine(c.line, 1), c.status);
        EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Panelwise\\Old"), c.oldKept);
        EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, kKey, "Keep").found);
        EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, kKey, "Old").found); // nothing is written
    }

    // A missing key is created, then there is nothing to delete.
    EXPECT_EQ(ApplyAddRegLine("HKLM,Software\\Korvex\\Absent,Old,0,x", 1), 0);
    // Even in removal mode the line's own key is created.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Absent"));
    EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Absent", "Old").found);
}

// ---- AddReg sections ----

TEST_F(RegOpsTest, AFailingLineEndsItsSectionOnly) {
    // First has a bad root in its middle line, Second is good, and BadKind starts with an invalid
    // kind before a good line.
    WriteInf("[First]\r\n"
             "HKLM,Software\\Korvex\\Sec,One,0,1\r\n"
             "HKXX,Software\\Korvex\\Sec,Two,0,2\r\n"
             "HKLM,Software\\Korvex\\Sec,Three,0,3\r\n"
             "[Second]\r\n"
             "HKLM,Software\\Korvex\\Sec,Four,0,4\r\n"
             "[BadKind]\r\n"
             "HKLM,Software\\Korvex\\Sec,Five,8,5\r\n"
             "HKLM,Software\\Korvex\\Sec,Six,0,6\r\n");
    // A failing line ends only its section, so Three and Six are never written. A shown error
    // (-ERR_REG_ROOT) is kept whatever later sections return, while ERR_REG_KIND counts only if
    // its section comes last. A missing section counts as success, a space after a comma is
    // tolerated, and count limits how many names are read from the list.
    struct Case {
        const char* list;
        int count;
        int status; // the last section's, unless an error was shown before
        size_t boxes;
        std::vector<std::string> written;
    } cases[] = {
        // The unknown root was shown: a later good section does not hide it.
        {"First,Second", 2, -ERR_REG_ROOT, 1, {"One", "Four"}},
        {"Second, First", 2, -ERR_REG_ROOT, 1, {"Four", "One"}},
        {"BadKind,Second", 2, 0, 0, {"Four"}},
        {"Second,BadKind", 2, ERR_REG_KIND, 0, {"Four"}},
        {"Missing,Second", 2, 0, 0, {"Four"}},
        {"Second,First", 1, 0, 0, {"Four"}}, // only count names are taken
    };
    // All six names are checked, so every value not listed as written is proven absent.
    const char* all[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + std::to_string(c.count));
        DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Sec");
        boxes_.clear();
        EXPECT_EQ(ApplyAddRegSections(kInfPath, c.list, c.count, 0), c.status);
        EXPECT_EQ(boxes_.size(), c.boxes);
        for (const char* name : all) {
            bool expected = false;
            for (const std::string& w : c.written)
                expected = expected || w == name;
            EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Sec", name).found, expected)
                << name;
        }
    }
}

// ---- AddReg lists of the catalogue ----

class RegistryListsTest : public RegOpsTest {
  protected:
    // Frees the catalogue that Build made before the base fixture tears down.
    void TearDown() override {
        if (root_)
            FreeCatalogue(&root_);
        RegOpsTest::TearDown();
    }
    // Four components: Viewer is a child of Tools, Extras has two AddReg sections and Plain has
    // none. Each Reg section writes a value named after itself under Software\Korvex\Reg;
    // regToolsSection lets a test supply Reg.Tools' own lines.
    void Build(const std::string& regToolsSection) {
        WriteInf("[Optional Components]\r\n"
                 "Tools\r\n"
                 "Extras\r\n"
                 "Viewer\r\n"
                 "Plain\r\n"
                 "[Tools]\r\n"
                 "OptionDesc=Tools\r\n"
                 "AddReg=Reg.Tools\r\n"
                 "[Extras]\r\n"
                 "OptionDesc=Extras\r\n"
                 "AddReg=Reg.Extras1, Reg.Extras2\r\n"
                 "[Viewer]\r\n"
                 "OptionDesc=Viewer\r\n"
                 "Parent=Tools\r\n"
                 "AddReg=Reg.Viewer\r\n"
                 "[Plain]\r\n"
                 "OptionDesc=Plain\r\n"
                 "[Reg.Tools]\r\n" +
                 regToolsSection +
                 "[Reg.Extras1]\r\n"
                 "HKLM,Software\\Korvex\\Reg,Extras1,0,on\r\n"
                 "[Reg.Extras2]\r\n"
                 "HKLM,Software\\Korvex\\Reg,Extras2,0,on\r\n"
                 "[Reg.Viewer]\r\n"
                 "HKLM,Software\\Korvex\\Reg,Viewer,0,on\r\n");
        ASSERT_EQ(BuildCatalogue(kInfPath, &root_), 0);
        tools_ = FindComponent(root_, "Tools");
        extras_ = FindComponent(root_, "Extras");
        viewer_ = FindComponent(root_, "Viewer");
        plain_ = FindComponent(root_, "Plain");
        ASSERT_TRUE(tools_ && extras_ && viewer_ && plain_);
        // The parent link fixes the walk order on which AFailingComponentStopsTheWalk depends.
        ASSERT_EQ(viewer_->ParentNode, tools_);
    }
    // Each section's subkey, with a mark, before the lists are applied.
    void ResetKeys() {
        // Each section's value name also names a subkey with a Mark, so removal mode, which
        // deletes the subkey the value name names, leaves a visible trace.
        DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Reg");
        for (const char* name : kSections)
            SetText(HKEY_LOCAL_MACHINE, (std::string("Software\\Korvex\\Reg\\") + name).c_str(),
                    "Mark", "1");
    }
    // 'A' added (value written, subkey kept), 'R' removed (subkey deleted),
    // '-' untouched; one letter per section in kSections order.
    std::string Outcome() {
        std::string outcome;
        for (const char* name : kSections) {
            bool value = Query(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Reg", name).found;
            bool subkey = KeyExists(HKEY_LOCAL_MACHINE,
                                    (std::string("Software\\Korvex\\Reg\\") + name).c_str());
            // A value written while its subkey is gone fits neither mode and shows as '?'.
            outcome += value && subkey ? 'A' : !value && !subkey ? 'R' : !value ? '-' : '?';
        }
        return outcome;
    }
    // ModifyInit is set along with the three states on every call.
    static void SetStates(Component* c, int installed, int type, int modify) {
        c->InstalledState = installed;
        c->TypeState = type;
        c->ModifyState = modify;
        c->ModifyInit = 1;
    }

    // The order of the letters in each Outcome string.
    static constexpr const char* kSections[] = {"Tools", "Viewer", "Extras1", "Extras2"};
    Component* root_ = nullptr;
    Component *tools_ = nullptr, *extras_ = nullptr, *viewer_ = nullptr, *plain_ = nullptr;
};

// In the table, a first custom install adds only the component whose type state is 1, Viewer.
// Modify adds where the modify state is 1 and removes the rest. Removal removes every list.
// Reinstall adds only installed components. Maintenance with no choice adds Viewer, the one with
// installed state 1.
TEST_F(RegistryListsTest, ModeAndStateChooseAddingOrRemoval) {
    ASSERT_NO_FATAL_FAILURE(Build("HKLM,Software\\Korvex\\Reg,Tools,0,on\r\n"));
    struct Case {
        const char* name;
        DWORD mode;
        int tools[3]; // installed, type, modify
        int viewer[3];
        int extras[3];
        const char* outcome; // Tools, Viewer, Extras1, Extras2
    } cases[] = {
        {"custom type",
         MODE_FIRST_INSTALL | MODE_TYPE_CUSTOM,
         {0, 2, 0},
         {0, 1, 0},
         {1, 0, 1},
         "-A--"},
        {"modify", MODE_MAINTENANCE | MODE_MODIFY, {1, 1, 0}, {1, 1, 1}, {1, 1, 0}, "RARR"},
        // Installed or not, a removal takes away: adding the lines of an
        // installed component after its files are gone would rewrite them.
        {"removal: every list removes",
         MODE_MAINTENANCE | MODE_REMOVE,
         {1, 0, 0},
         {0, 0, 1},
         {1, 0, 0},
         "RRRR"},
        {"reinstall", MODE_MAINTENANCE | MODE_REINSTALL, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, "A---"},
        {"no choice made", MODE_MAINTENANCE, {0, 1, 1}, {1, 0, 0}, {0, 1, 1}, "-A--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeys();
        // ModeFlags is the global that ApplyRegistryLists reads to choose between adding and
        // removal.
        ModeFlags = c.mode;
        SetStates(tools_, c.tools[0], c.tools[1], c.tools[2]);
        SetStates(viewer_, c.viewer[0], c.viewer[1], c.viewer[2]);
        SetStates(extras_, c.extras[0], c.extras[1], c.extras[2]);
        // Plain has no AddReg, so its states should not matter.
        SetStates(plain_, 0, 0, 0);
        EXPECT_EQ(ApplyRegistryLists(root_), 0);
        EXPECT_EQ(Outcome(), c.outcome);
        // Where Viewer was added, its value holds the line's text and NUL.
        Stored added = Query(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Reg", "Viewer");
        if (added.found) {
            EXPECT_EQ(added.data, Sz("on"));
        }
    }
    EXPECT_TRUE(boxes_.empty());
}

// Reg.Tools writes its first line, then fails on the bad root. The walk returns -ERR_REG_ROOT
// after one box, and Viewer and Extras stay untouched even though they are selected.
TEST_F(RegistryListsTest, AFailingComponentStopsTheWalk) {
    ASSERT_NO_FATAL_FAILURE(Build("HKLM,Software\\Korvex\\Reg,Tools,0,on\r\n"
                                  "HKXX,Software\\Korvex\\Reg,Bad,0,on\r\n"));
    ResetKeys();
    ModeFlags = MODE_FIRST_INSTALL | MODE_TYPE_CUSTOM;
    for (Component* c : {tools_, viewer_, extras_, plain_})
        SetStates(c, 0, 1, 0);
    EXPECT_EQ(ApplyRegistryLists(root_), -ERR_REG_ROOT);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(Outcome(), "A---"); // Viewer and Extras come after Tools in the walk
}

// Components without AddReg leave the registry file unchanged in every mode, and a null catalogue
// returns 0.
TEST_F(RegistryListsTest, ComponentsWithoutAddRegTouchNothing) {
    WriteInf("[Optional Components]\r\n"
             "Plain\r\n"
             "Child\r\n"
             "[Plain]\r\n"
             "OptionDesc=Plain\r\n"
             "[Child]\r\n"
             "Parent=Plain\r\n");
    ASSERT_EQ(BuildCatalogue(kInfPath, &root_), 0);
    const std::string before = RegistryFile();
    for (DWORD mode : {DWORD(MODE_REMOVE), DWORD(MODE_MODIFY), DWORD(MODE_TYPE_TYPICAL)}) {
        SCOPED_TRACE(mode);
        ModeFlags = mode;
        EXPECT_EQ(ApplyRegistryLists(root_), 0);
        EXPECT_EQ(RegistryFile(), before);
    }
    EXPECT_EQ(ApplyRegistryLists(nullptr), 0);
}

// ---- Configuration stamps ----

TEST_F(RegOpsTest, WriteConfigValueKeepsOrReplacesTheStamp) {
    const char kKey[] = "Software\\Korvex\\Products\\Board X\\Configuration";
    const std::string longOld(300, 'o');
    // With an existing value, overwrite 0 keeps it and returns 1, while overwrite 1 replaces it
    // and returns 0; a new value is written with 0 either way. An old value longer than 256 bytes
    // is replaced even with overwrite 0.
    struct Case {
        const char* name;
        const char* old; // null: no value yet
        int overwrite;
        int status;
        bool written;
    } cases[] = {
        {"new, overwrite 0", nullptr, 0, 0, true},
        {"new, overwrite 1", nullptr, 1, 0, true},
        {"existing, overwrite 0", "111", 0, 1, false},
        {"existing, overwrite 1", "111", 1, 0, true},
        // An existing stamp is looked for in 256 bytes; a longer one is replaced.
        {"existing beyond 256 bytes, overwrite 0", longOld.c_str(), 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the whole Products tree so each case starts without the value.
        DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvex\\Products");
        if (c.old)
            SetText(HKEY_LOCAL_MACHINE, kKey, "InitInstall", c.old);
        EXPECT_EQ(
            WriteConfigValue(HKEY_LOCAL_MACHINE, kKey, "InitInstall", "946684800", c.overwrite),
            c.status);
        Stored stored = Query(HKEY_LOCAL_MACHINE, kKey, "InitInstall");
        ASSERT_TRUE(stored.found);
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        if (c.written)
            EXPECT_EQ(stored.data, Sz("946684800"));
        else
            EXPECT_EQ(stored.data, std::string(c.old) + '\0');
    }
    // The stamp is persisted as a plain string.
    EXPECT_NE(RegistryFile().find("\"InitInstall\"=\"946684800\"\r\n"), std::string::npos);
}

// ---- The product key ----

TEST_F(RegOpsTest, ProductValuesAreReadAndWrittenUnderTheirNames) {
    char recorded[PATH_BUFFER] = {};
    CopyText(recorded, sizeof recorded, "C:\\KORVEX");
    // Setup Path and Shortcut Path have no dedicated writer here, so WriteProductValue stores them
    // under the same name.
    struct Case {
        const char* value;
        int (*read)(char*, DWORD);
        int (*write)(const char*, DWORD);
    } cases[] = {
        {"Setup Path", ReadSetupPath, nullptr},
        {"Shortcut Path", ReadShortcutPath, nullptr},
        {"Install From", ReadInstallFrom, WriteInstallFrom},
        {"Korvex Dir", ReadKorvexDir, WriteKorvexDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char buffer[PATH_BUFFER];
        // Before anything is written, every reader fails with a nonzero status.
        EXPECT_NE(c.read(buffer, sizeof buffer), 0); // never recorded
        // 10 bytes: nine characters and the NUL.
        const DWORD bytes = sizeof "C:\\KORVEX";     // the text and its NUL
        if (c.write)
            EXPECT_EQ(c.write(recorded, bytes), 0);
        else
            EXPECT_EQ(WriteProductValue(c.value, recorded, bytes), 0);
        Stored stored = Query(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", c.value);
        ASSERT_TRUE(stored.found);
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(stored.data, Sz("C:\\KORVEX"));
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(c.read(buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "C:\\KORVEX");
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(c.read(buffer, bytes), 0); // a buffer of exactly its size
        EXPECT_STREQ(buffer, "C:\\KORVEX");
        // One byte short gives ERROR_MORE_DATA, so the readers pass the registry's status straight
        // back.
        EXPECT_EQ(c.read(buffer, bytes - 1), ERROR_MORE_DATA);
    }

    // The generic pair, with the in/out size and a one-byte stamp.
    EXPECT_EQ(WriteProductValue("InitialInstall", "1", 1), 0);
    char stamp[8] = {};
    DWORD size = sizeof stamp;
    EXPECT_EQ(ReadProductValue("InitialInstall", stamp, &size), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_STREQ(stamp, "1");
    size = sizeof stamp;
    // An absent value returns ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(ReadProductValue("Absent", stamp, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_NE(RegistryFile().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex]"), std::string::npos);
    EXPECT_NE(RegistryFile().find("\"InitialInstall\"=hex(1):31\r\n"), std::string::npos);
}

// The setup.copy entry under DestinationDirs names a directory below ProductDir, which is stored
// in short form as Setup Path. The same directory, with install.exe uninstall appended, becomes
// the uninstall command, and DisplayName comes from IDS_DISPLAY_NAME.
TEST_F(RegOpsTest, RecordSetupLocationWritesTheSetupPathAndUninstallEntry) {
    WriteInf("[DestinationDirs]\r\n"
             "setup.copy=Setup Files\r\n");
    // Creating install.exe makes the Setup Files directory exist, so its short form can be found.
    WriteHost(HostC("C:\\Program Files\\Korvex Tools\\Setup Files\\install.exe"), "MZ");
    const std::string shortDir = "C:\\PROGRA~1\\KORVEX~1\\SETUPF~1";

    EXPECT_EQ(RecordSetupLocation(kInfPath, ProductDir), 0);

    Stored setupPath = Query(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "Setup Path");
    ASSERT_TRUE(setupPath.found);
    EXPECT_EQ(setupPath.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(setupPath.data, Sz(shortDir));

    const std::string displayName = String(IDS_DISPLAY_NAME);
    // Guards the DisplayName comparison from passing with two empty texts.
    ASSERT_FALSE(displayName.empty());
    Stored name = Query(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName");
    ASSERT_TRUE(name.found);
    EXPECT_EQ(name.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(name.data, displayName + '\0');

    Stored command = Query(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString");
    ASSERT_TRUE(command.found);
    EXPECT_EQ(command.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(command.data, Sz(shortDir + "\\install.exe uninstall"));

    std::string file = RegistryFile();
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                        "Uninstall\\KorvexSetup]\r\n\"DisplayName\"=\"" +
                        displayName + "\"\r\n"),
              std::string::npos);
}

// The suffix is appended in place to the caller's buffer, and the buffer's new text is what gets
// stored.
TEST_F(RegOpsTest, RegisterUninstallAppendsToTheCallersBuffer) {
    char path[PATH_BUFFER] = {};
    CopyText(path, sizeof path, "C:\\KX\\SETUP");
    EXPECT_EQ(RegisterUninstall(path, PATH_BUFFER), 0);
    EXPECT_STREQ(path, "C:\\KX\\SETUP\\install.exe uninstall");
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").data,
              Sz("C:\\KX\\SETUP\\install.exe uninstall"));
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").data,
              String(IDS_DISPLAY_NAME) + '\0');

    // A path that leaves no room keeps what fits.
    std::string longDir = "C:\\" + std::string(250, 'D');
    // A 253-character directory plus the 22-character suffix exceeds PATH_BUFFER, so what is
    // stored is cut to PATH_BUFFER - 1 characters and a NUL, PATH_BUFFER bytes in all.
    CopyText(path, sizeof path, longDir.c_str());
    EXPECT_EQ(RegisterUninstall(path, PATH_BUFFER), 0);
    Stored command = Query(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString");
    EXPECT_EQ(command.data.size(), static_cast<size_t>(PATH_BUFFER));
    EXPECT_EQ(command.data.substr(0, PATH_BUFFER - 1),
              (longDir + "\\install.exe uninstall").substr(0, PATH_BUFFER - 1));
    EXPECT_EQ(command.data.back(), '\0');
}

// Only the entry is deleted, together with its Extra subkey; the Uninstall key above it stays, and
// a second call returns ERROR_FILE_NOT_FOUND.
TEST_F(RegOpsTest, UnregisterUninstallDeletesOnlyTheEntry) {
    char path[PATH_BUFFER] = "C:\\KX\\SETUP";
    ASSERT_EQ(RegisterUninstall(path, PATH_BUFFER), 0);
    SetText(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\Extra").c_str(), "Mark", "1");
    EXPECT_EQ(UnregisterUninstall(), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(
        KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_EQ(UnregisterUninstall(), ERROR_FILE_NOT_FOUND);
}

// A key goes with everything below it, deepest first (Windows NT refuses to
// delete a key that still has subkeys); its siblings and parent stay.
TEST_F(RegOpsTest, DeleteKeyTreeTakesTheWholeTree) {
    // Installed gets subkeys four levels deep as well as a value of its own, so the tree must be
    // removed deepest first.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed\\Viewer", "Installed", "1");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed\\Monitor\\A\\B\\C", "Deep", "1");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed", "Viewer", "1");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Kept", "Mark", "1");
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed"), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed"));
    EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Kept", "Mark").found);
    // Nothing under Installed remains in the file either.
    EXPECT_EQ(RegistryFile().find("Installed"), std::string::npos);

    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed"),
              ERROR_FILE_NOT_FOUND);
    // An empty name names no key: the root's own keys stay.
    EXPECT_NE(DeleteKeyTree(HKEY_LOCAL_MACHINE, ""), 0);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Kept"));
}

// ---- Plain readers ----

TEST_F(RegOpsTest, ReadRegistryStringReturnsTheRegistryStatus) {
    // The fresh machine's open command for rtffile; the empty value name reads the key's default
    // value.
    const std::string wordpad = "C:\\Program Files\\Accessories\\WORDPAD.EXE \"%1\"";
    char buffer[PATH_BUFFER];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, "rtffile\\shell\\open\\command", "", buffer,
                                 sizeof buffer),
              0);
    EXPECT_EQ(std::string(buffer), wordpad);

    // A missing key or value returns ERROR_FILE_NOT_FOUND and leaves the buffer as it was. A
    // 10-byte buffer returns ERROR_MORE_DATA, and what it then holds is not checked.
    struct Case {
        const char* subkey;
        const char* value;
        DWORD size;
        int status;
        bool untouched; // the buffer keeps its text
    } cases[] = {
        {"rtffile\\shell\\open\\missing", "", PATH_BUFFER, ERROR_FILE_NOT_FOUND, true},
        {"rtffile\\shell\\open\\command", "Absent", PATH_BUFFER, ERROR_FILE_NOT_FOUND, true},
        {"rtffile\\shell\\open\\command", "", 10, ERROR_MORE_DATA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subkey) + "/" + c.value);
        CopyText(buffer, sizeof buffer, "before");
        EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, c.subkey, c.value, buffer, c.size),
                  c.status);
        if (c.untouched) {
            EXPECT_STREQ(buffer, "before");
        }
    }
}

// Both folders are read from HKCU's Explorer Shell Folders key; these are a fresh machine's
// values.
TEST_F(RegOpsTest, ShellFoldersOfAFreshMachine) {
    char startup[PATH_BUFFER] = {};
    char programs[PATH_BUFFER] = {};
    GetStartupFolder(startup, sizeof startup);
    GetProgramsFolder(programs, sizeof programs);
    EXPECT_STREQ(startup, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp");
    EXPECT_STREQ(programs, "C:\\WINDOWS\\Start Menu\\Programs");

    // Without the values the callers' buffers keep what they held.
    DeleteKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                                 "Folders");
    CopyText(startup, sizeof startup, "unchanged");
    CopyText(programs, sizeof programs, "unchanged");
    GetStartupFolder(startup, sizeof startup);
    GetProgramsFolder(programs, sizeof programs);
    EXPECT_STREQ(startup, "unchanged");
    EXPECT_STREQ(programs, "unchanged");
}

} // namespace
