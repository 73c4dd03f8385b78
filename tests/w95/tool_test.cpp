// tool_test.cpp: the w95 command as a user runs it.
#include "test_machine.h"

#include <objbase.h>
#include <shlobj.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

using testing_support::MachineTest;

namespace {

// status is -1 when the command could not be started or did not exit normally. out holds
// everything it wrote, with standard error merged in by the 2>&1.
struct ToolRun {
    int status;
    std::string out;
};

class ToolTest : public MachineTest {
  protected:
    // Runs `w95 ARGS` on this test's machine, capturing standard output.
    ToolRun W95(const std::string& args) {
        // W95_TEST_BIN names the folder that holds the built w95. Without it, the current
        // directory is used.
        const char* bin = std::getenv("W95_TEST_BIN");
        // The machine folder goes in W95_MACHINE for this one command. The quotes keep spaces in
        // both paths, while args is pasted unquoted, so each test quotes its own paths.
        std::string cmd = "W95_MACHINE='" + machine_ + "' '" + std::string(bin ? bin : ".") +
                          "/w95' " + args + " 2>&1";
        ToolRun r{-1, ""};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return r;
        char buf[4096];
        size_t n;
        // The output is read to the end before pclose, so a command that writes more than the pipe
        // holds is not left blocked.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        int st = pclose(p);
        // WEXITSTATUS is only meaningful after a normal exit, so a command ended by a signal gives
        // -1.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
};

TEST_F(ToolTest, BootCarriesOutRenameLines) {
    WriteHost(HostC("C:\\WINDOWS\\SYSTEM\\KVX.DRV"), "old driver");
    WriteHost(HostC("C:\\KVX.DRV"), "new driver");
    WriteHost(HostC("C:\\Korvex Tools\\SETUP.EXE"), "setup");
    // Four rename lines: a replacement, a delete of a file that exists under its short name, a
    // delete of a file that does not exist, and a rename whose source is missing.
    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"), "[Rename]\r\n"
                                                 "C:\\WINDOWS\\SYSTEM\\KVX.DRV=C:\\KVX.DRV\r\n"
                                                 "NUL=C:\\KORVEX~1\\SETUP.EXE\r\n"
                                                 "NUL=C:\\KORVEX~1\\KVSWITCH.DL\r\n"
                                                 "C:\\WINDOWS\\GONE.DLL=C:\\NOSUCH.DLL\r\n"
                                                 "[Other]\r\nkept=1\r\n");
    ToolRun r = W95("boot");
    // Status 1 comes from the one failed line. The missing delete is reported separately and does
    // not count as a failure.
    EXPECT_EQ(r.status, 1) << r.out; // one line could not be carried out
    EXPECT_NE(r.out.find("FAILED: C:\\WINDOWS\\GONE.DLL=C:\\NOSUCH.DLL"), std::string::npos)
        << r.out;
    // A file to delete that is not there is said, not counted as done.
    EXPECT_NE(r.out.find("not there: NUL=C:\\KORVEX~1\\KVSWITCH.DL"), std::string::npos) << r.out;
    // The 2 carried out are the replacement and the delete of the file that exists.
    EXPECT_NE(r.out.find("start-up: 2 rename lines carried out, 1 file to delete not there, 1 "
                         "failed"),
              std::string::npos)
        << r.out;
    // A line has the form destination=source, so the new driver's contents land at the SYSTEM path
    // and the source file is gone.
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\KVX.DRV")), "new driver");
    EXPECT_FALSE(HostExists(HostC("C:\\KVX.DRV")));
    EXPECT_FALSE(HostExists(HostC("C:\\Korvex Tools\\SETUP.EXE")));
    // Only the lines under [Rename] go. Its header and the other sections stay.
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\wininit.ini")), "[Rename]\r\n[Other]\r\nkept=1\r\n");

    r = W95("boot"); // nothing left to do
    // With no lines left, boot succeeds with status 0.
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(ToolTest, NewMachineTakesItsOptions) {
    std::string dir = root_ + "/second";
    std::string cd = Scratch("cd");
    ToolRun r = W95("new '" + dir + "' --adapter 'Korvex Vx8 AGP' --drive D=" + cd +
                    " --free C=1000000 --screen 800x600 --clock-speed 10");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string ini = ReadHost(dir + "/machine.ini");
    // A=\r\n: drive A is written with an empty value when no folder is given for it.
    for (const char* expected : {"Adapter=Korvex Vx8 AGP", "ScreenWidth=800", "C=1000000", "A=\r\n",
                                 "[Clock]\r\nSpeed=10\r\n"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(ini.find(expected), std::string::npos) << ini;
    }
    EXPECT_NE(ini.find("D=" + cd), std::string::npos) << ini;
    EXPECT_TRUE(HostExists(dir + "/drive_c/WINDOWS/Start Menu/Programs/StartUp"));
    // The programs built beside the command may run in the machine.
    char bin[PATH_MAX];
    // The Allow line holds the resolved absolute form of W95_TEST_BIN.
    ASSERT_NE(realpath(std::getenv("W95_TEST_BIN"), bin), nullptr);
    EXPECT_NE(ini.find("[HostPrograms]\r\nAllow=" + std::string(bin) + "\r\n"), std::string::npos)
        << ini;

    // More host programs by hand.
    const std::string tools = Scratch("tools");
    // --allow adds the given host folder as an Allow line of its own.
    ASSERT_EQ(W95("new '" + root_ + "/third' --allow '" + tools + "'").status, 0);
    EXPECT_NE(ReadHost(root_ + "/third/machine.ini").find("Allow=" + tools + "\r\n"),
              std::string::npos);

    // new refuses a folder that already holds a machine with status 1, while the argument errors
    // below give 2.
    EXPECT_EQ(W95("new '" + dir + "'").status, 1); // already a machine
    struct Bad {
        const char* args;
    } bad[] = {{"new"},
               {"new x --drive 1=y"},
               {"new x --free C=lots"},
               {"new x --bogus"},
               {"new x --screen 100000x100000"},
               {"new x --screen 319x200"},
               {"new x --allow /nonexistent/program"},
               {"new x --clock-speed 0"},
               {"new x --clock-speed 101"},
               {"new x --clock-speed 2x"},
               {"frobnicate"}};
    // Each bad argument gives status 2: a missing folder, a drive name that is not a letter, free
    // space that is not a number, an unknown option, a screen size too large or under 320 wide, an
    // allow path that does not exist, a clock speed of 0, 101 or not a whole number, and an
    // unknown verb.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        EXPECT_EQ(W95(b.args).status, 2);
    }
}

TEST_F(ToolTest, RegAndReportShowTheMachine) {
    ToolRun reg = W95("reg");
    ASSERT_EQ(reg.status, 0) << reg.out;
    // rfind with a start of 0 can only match at the front, so this is a starts-with test.
    EXPECT_EQ(reg.out.rfind("REGEDIT4\r\n", 0), 0u);
    EXPECT_NE(reg.out.find("[HKEY_USERS\\.DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion"
                           "\\Explorer\\Shell Folders]"),
              std::string::npos);

    // A pending delete, for the report to show as "delete C:\OLD.DLL".
    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"), "[Rename]\r\nNUL=C:\\OLD.DLL\r\n");
    ToolRun report = W95("report");
    ASSERT_EQ(report.status, 0) << report.out;
    for (const char* expected : {"A:\\  (no disk)", "C:\\WINDOWS\\WIN.INI", "delete C:\\OLD.DLL",
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.rtf"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(report.out.find(expected), std::string::npos) << report.out;
    }

    WriteHost(machine_ + "/registry.reg",
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"v\"=junk\r\n");
    reg = W95("reg");
    EXPECT_EQ(reg.status, 1);
    EXPECT_NE(reg.out.find("line 4"), std::string::npos) << reg.out;
}

// What an installation did, at a glance: INI entries that differ from a new
// machine's, and the Start menu's shortcuts decoded.
TEST_F(ToolTest, ReportShowsIniChangesAndShortcuts) {
    // A new machine's load= is empty, so it shows as changed with (was ""). The new [Korvex]
    // section shows as added, while Wallpaper, RUN and the comment must not appear.
    WriteHost(HostC("C:\\WINDOWS\\WIN.INI"), "[windows]\r\nload=C:\\KORVEX\\KXPOPUP.EXE\r\n"
                                             "RUN=\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n"
                                             "[Korvex]\r\nPath=C:\\KORVEX\r\n; a comment\r\n");
    // A [boot] section without shell= makes the new machine's shell=Explorer.exe show as removed.
    WriteHost(HostC("C:\\WINDOWS\\SYSTEM.INI"), "[boot]\r\n\r\n[386Enh]\r\n");
    // An INI file that a new machine lacks shows each of its entries as added.
    WriteHost(HostC("C:\\WINDOWS\\KORVEX.INI"), "[Options]\r\nPopup=1\r\n");
    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"), "[Rename]\r\nNUL=C:\\OLD.DLL\r\n");

    // The shortcut is made through the machine's shell link object and saved under the Start menu,
    // as an installer would.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    link->SetPath("C:\\Korvex\\KV.EXE");
    link->SetArguments("/popup");
    link->SetWorkingDirectory("C:\\Korvex");
    link->SetDescription("Display Tools");
    link->SetIconLocation("C:\\Korvex\\KV.EXE", 1);
    // The folder for the shortcut file is made first.
    ASSERT_TRUE(CreateDirectoryA("C:\\WINDOWS\\Start Menu\\Programs\\Korvex", nullptr));
    EXPECT_EQ(file->Save(L"C:\\WINDOWS\\Start Menu\\Programs\\Korvex\\Display Tools.lnk", TRUE),
              S_OK);
    file->Release();
    link->Release();
    CoUninitialize();
    // A file that is not a usable shell link, which the report must list as such and then carry
    // on.
    WriteHost(HostC("C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\Broken.lnk"), "L\0\0\0junk");

    ToolRun report = W95("report");
    ASSERT_EQ(report.status, 0) << report.out;
    const size_t ini_at = report.out.find("INI entries that differ from a new machine");
    const size_t links_at = report.out.find("Shortcuts in C:\\WINDOWS\\Start Menu");
    ASSERT_NE(ini_at, std::string::npos) << report.out;
    ASSERT_NE(links_at, std::string::npos) << report.out;
    // The INI section is the text between the two headings and the links section is the rest, so
    // no expectation can be met by text from the other section.
    const std::string ini = report.out.substr(ini_at, links_at - ini_at);
    const std::string links = report.out.substr(links_at);
    for (const char* expected : {
             "WIN.INI [windows] load=C:\\KORVEX\\KXPOPUP.EXE   (was \"\")",
             "WIN.INI [Korvex] Path=C:\\KORVEX   (added)",
             "SYSTEM.INI [boot] shell=Explorer.exe   (removed)",
             "KORVEX.INI [Options] Popup=1   (added)",
         }) {
        SCOPED_TRACE(expected);
        EXPECT_NE(ini.find(expected), std::string::npos) << ini;
    }
    // Unchanged entries (keys match without regard to case), comments and
    // the pending renames are not INI changes.
    for (const char* absent : {"Wallpaper", "RUN", "comment", "WININIT", "OLD.DLL"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(ini.find(absent), std::string::npos) << ini;
    }
    // The target is marked missing because no KV.EXE exists on the machine. The icon is shown as
    // path,index.
    for (const char* expected : {
             "  Programs\\Korvex\\Display Tools.lnk\n"
             "      target:            C:\\Korvex\\KV.EXE   (missing)\n"
             "      arguments:         /popup\n"
             "      working directory: C:\\Korvex\n"
             "      description:       Display Tools\n"
             "      icon:              C:\\Korvex\\KV.EXE,1\n",
             "  Programs\\StartUp\\Broken.lnk\n      (not a usable shortcut: not a shell link)",
         }) {
        SCOPED_TRACE(expected);
        EXPECT_NE(links.find(expected), std::string::npos) << links;
    }
}

// A new machine has neither INI changes nor shortcuts to show.
TEST_F(ToolTest, ReportOfANewMachineShowsNoChanges) {
    // A new machine: each of the two sections has only its (none) line.
    ToolRun report = W95("report");
    ASSERT_EQ(report.status, 0) << report.out;
    EXPECT_NE(
        report.out.find("INI entries that differ from a new machine (C:\\WINDOWS)\n  (none)\n"),
        std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("Shortcuts in C:\\WINDOWS\\Start Menu\n  (none)\n"),
              std::string::npos)
        << report.out;
}

// A setting out of its range is refused by every command with the file,
// the key and the range, instead of failing somewhere later.
TEST_F(ToolTest, ASettingOutOfItsRangeIsReportedByName) {
    std::string ini = ReadHost(machine_ + "/machine.ini");
    // 15 is the length of "ScreenWidth=640" (12 characters plus 3 digits).
    ini.replace(ini.find("ScreenWidth=640"), 15, "ScreenWidth=100000");
    WriteHost(machine_ + "/machine.ini", ini);
    const std::string picture = Scratch("shots") + "/box.png";
    // The report and the shot both check the machine before doing anything. Each exits with 70 and
    // names the file, section, key=value and the allowed range.
    for (const std::string& verb :
         {std::string("report"), "shot --message hello '" + picture + "'"}) {
        SCOPED_TRACE(verb);
        ToolRun r = W95(verb);
        EXPECT_EQ(r.status, 70) << r.out;
        EXPECT_NE(r.out.find(machine_ + "/machine.ini: [Machine] ScreenWidth=100000 is out of "
                                        "range: a whole number of pixels from 320 to 4096"),
                  std::string::npos)
            << r.out;
    }
}

// Links on a drive are shown as files: the report's walk of a distribution
// whose links lead back to itself ends.
class ToolDriveTest : public ToolTest {
  protected:
    // Drive D is the host folder Scratch("cd"), the same folder the test fills.
    void Configure(w95::MachineOptions& options) override { options.drives['D'] = Scratch("cd"); }
};

TEST_F(ToolDriveTest, TheReportDoesNotWalkThroughLinks) {
    const std::string cd = Scratch("cd");
    WriteHost(cd + "/SETUP.INF", "[x]\n");
    // Two links to "." form a cycle: a walk that followed them would never end.
    ASSERT_EQ(symlink(".", (cd + "/a").c_str()), 0);
    ASSERT_EQ(symlink(".", (cd + "/b").c_str()), 0);
    ToolRun r = W95("report 'D:\\'"); // the test's time limit ends it otherwise
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
    // Three files: the two links are listed as entries of their own and are not entered.
    for (const char* expected : {"D:\\a ", "D:\\b ", "D:\\SETUP.INF ", "(3 files)"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out.substr(0, 2000);
    }
}

TEST_F(ToolTest, HelpForEveryVerb) {
    // Every way of asking for help, before or after the verb, gives status 0 and the usage text.
    for (const char* args : {"--help", "help new", "new --help", "boot --help", "reg --help",
                             "report --help", "help boot"}) {
        SCOPED_TRACE(args);
        ToolRun r = W95(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: w95"), std::string::npos) << r.out;
    }
    ToolRun run = W95("help run");
    // Help for run names its --cmdline option.
    EXPECT_NE(run.out.find("w95 run --cmdline TEXT PROGRAM"), std::string::npos) << run.out;
    EXPECT_NE(W95("help new").out.find("--allow HOSTPATH"), std::string::npos);
}

// ---- snapshot and diff ----

// Sets a value under HKLM\SOFTWARE\Test (or a subkey); a null data removes it.
void SetTestValue(const char* subkey, const char* name, DWORD type, const std::string* data) {
    HKEY key;
    // KEY_ALL_ACCESS lets one handle both set and delete the value.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (data)
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data->data()),
                                 static_cast<DWORD>(data->size())),
                  ERROR_SUCCESS);
    else
        EXPECT_EQ(RegDeleteValueA(key, name), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A run between the snapshot and the diff adds, changes and removes a file,
// a registry value and an INI entry, adds and removes a key, and schedules a
// rename; the diff shows each once, decoded, and nothing that stayed.
TEST_F(ToolTest, DiffShowsWhatChangedSinceTheSnapshot) {
    // Each string is built with an explicit length so that it keeps its zero bytes: REG_SZ text
    // with its terminator, and seven as a four-byte little-endian DWORD.
    const std::string text_old("old\0", 4), text_new("new\0", 4), text_kept("kept\0", 5);
    const std::string seven("\7\0\0\0", 4), bytes("\1\2", 2), w("w\0", 2), v("v\0", 2);
    WriteHost(HostC("C:\\KEEP.TXT"), "same");
    WriteHost(HostC("C:\\CHANGE.TXT"), "before");
    WriteHost(HostC("C:\\GONE.TXT"), "gone");
    SetTestValue("SOFTWARE\\Test", "Kept", REG_SZ, &text_kept);
    SetTestValue("SOFTWARE\\Test", "Changed", REG_SZ, &text_old);
    SetTestValue("SOFTWARE\\Test", "Gone", REG_DWORD, &seven);
    SetTestValue("SOFTWARE\\Test\\OldKey", "W", REG_SZ, &w);
    // A bare file name makes the profile calls write to WIN.INI in the Windows folder, which the
    // diff shows as WIN.INI [Test].
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "Kept", "1", "WIN.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "Changed", "old", "WIN.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "Gone", "x", "WIN.INI"));
    ToolRun snap = W95("snapshot before");
    ASSERT_EQ(snap.status, 0) << snap.out;
    // Nothing changed yet: each of the five sections says so.
    const std::string unchanged = W95("diff before").out;
    size_t nones = 0;
    for (size_t at = unchanged.find("  (none)\n"); at != std::string::npos;
         at = unchanged.find("  (none)\n", at + 1))
        ++nones;
    EXPECT_EQ(nones, 5u) << unchanged;

    WriteHost(HostC("C:\\NEW\\ADDED.TXT"), "added");
    // "after!" is six bytes, like "before", so only the hash can show the change.
    WriteHost(HostC("C:\\CHANGE.TXT"), "after!"); // the same size
    ASSERT_TRUE(DeleteFileA("C:\\GONE.TXT"));
    SetTestValue("SOFTWARE\\Test", "Added", REG_BINARY, &bytes);
    SetTestValue("SOFTWARE\\Test", "Changed", REG_SZ, &text_new);
    SetTestValue("SOFTWARE\\Test", "Gone", REG_DWORD, nullptr);
    SetTestValue("SOFTWARE\\Test\\NewKey", "V", REG_SZ, &v);
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\OldKey"), ERROR_SUCCESS);
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "Added", "1", "WIN.INI"));
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "Changed", "new", "WIN.INI"));
    // A null value deletes Gone from [Test].
    ASSERT_TRUE(WritePrivateProfileStringA("Test", "Gone", nullptr, "WIN.INI"));
    // Schedules C:\OLD.DLL for deletion at the next start. The diff lists this in its own pending
    // section, not among the INI changes.
    ASSERT_TRUE(WritePrivateProfileStringA("Rename", "NUL", "C:\\OLD.DLL", "WININIT.INI"));

    ToolRun diff = W95("diff before");
    ASSERT_EQ(diff.status, 0) << diff.out;
    // A new folder is shown once, with a trailing backslash. A registry value is marked ~, + or -
    // with the old data under "was:", a DWORD appears in hex and decimal, binary data as hex
    // bytes, and an added or removed key lists its values.
    for (const char* expected : {
             "Changes since snapshot before (taken ",
             "  added    C:\\NEW\\   (folder)\n",
             "  added    C:\\NEW\\ADDED.TXT   5 bytes, hash ",
             "  changed  C:\\CHANGE.TXT   6 -> 6 bytes, hash ",
             "  removed  C:\\GONE.TXT   4 bytes, hash ",
             "Pending at the next start (WININIT.INI [Rename])\n  added    delete C:\\OLD.DLL\n\n",
             "  WIN.INI [Test] Added=1   (added)\n",
             "  WIN.INI [Test] Changed=new   (was \"old\")\n",
             "  WIN.INI [Test] Gone=x   (removed)\n",
             "  HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\n"
             "    ~ Changed    REG_SZ    new\n"
             "      was: Changed    REG_SZ    old\n"
             "    + Added    REG_BINARY    01 02\n"
             "    - Gone    REG_DWORD    0x00000007 (7)\n",
             "  HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\NewKey   (key added)\n    + V    REG_SZ    v\n",
             "  HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\OldKey   (key removed)\n    - W    REG_SZ    "
             "w\n",
         }) {
        SCOPED_TRACE(expected);
        EXPECT_NE(diff.out.find(expected), std::string::npos) << diff.out;
    }
    // The unchanged file, the unchanged value and INI entry named Kept, and an INI file that was
    // not touched must all be missing from the diff.
    for (const char* absent : {"KEEP.TXT", "Kept", "C:\\WINDOWS\\SYSTEM.INI"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(diff.out.find(absent), std::string::npos) << diff.out;
    }
}

// FNV-1a, as the snapshot's last line sums the file.
std::string SnapshotSum(const std::string& body) {
    // The 64-bit FNV-1a offset basis and prime. Each byte is XORed in before the multiply, and the
    // product wraps modulo 2^64 as unsigned arithmetic does.
    uint64_t h = 14695981039346656037ull;
    for (char c : body) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char text[17];
    // Sixteen lower-case hex digits, zero-padded. text has room for them plus the terminator.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

TEST_F(ToolTest, DiffRefusesAnUnknownOrDamagedSnapshot) {
    ASSERT_EQ(W95("snapshot good").status, 0);
    const std::string folder = machine_ + "/state/snapshots/";
    const std::string good = ReadHost(folder + "good.snap");
    ASSERT_FALSE(good.empty());
    std::string changed = good;
    // Changes one folder name without changing its length, so the size still fits but the sum no
    // longer matches.
    changed.replace(changed.find("C:\\WINDOWS"), 10, "C:\\WINDOWZ");
    // A registry that does not parse, under a sum that matches.
    std::string body = good.substr(0, good.rfind("end "));
    body.replace(body.find("REGEDIT4"), 8, "REGEDIT9");
    const std::string bad_registry = body + "end " + SnapshotSum(body) + "\n";
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    } cases[] = {
        {"cut in half", good.substr(0, good.size() / 2), "the file was cut"},
        {"a byte changed", changed, "the file was changed"},
        {"empty", "", "does not begin with"},
        {"another kind of file", "REGEDIT4\r\n", "does not begin with"},
        {"a registry that does not parse", bad_registry, "its registry"},
    };
    // Each damaged file gives status 1, the "is damaged" message and its own reason: a cut file, a
    // changed byte, or an empty file or another kind of file that fails the header check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHost(folder + "bad.snap", c.content);
        ToolRun r = W95("diff bad");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("w95 diff: snapshot 'bad' is damaged"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    }
    ToolRun list = W95("snapshot");
    EXPECT_EQ(list.status, 0);
    // Given no name, snapshot lists the snapshots, with bad marked as damaged and listed before
    // good.
    EXPECT_NE(list.out.find("bad  (damaged)\ngood  taken "), std::string::npos) << list.out;

    ToolRun unknown = W95("diff other");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.out.find("no snapshot named 'other'"), std::string::npos) << unknown.out;
    struct Bad {
        const char* args;
        int status;
    } bad[] = {{"diff", 2},           {"diff a b", 2},         {"snapshot a b", 2},
               {"snapshot ../up", 2}, {"snapshot .hidden", 2}, {"diff ../good", 1}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        EXPECT_EQ(W95(b.args).status, b.status);
    }
    // A damaged snapshot does not affect a good one next to it.
    EXPECT_EQ(W95("diff good").status, 0) << "the good one still works";
}

} // namespace
