// sequence_test.cpp: the steps of the installation run after the file phase,
// each on a fresh machine with a small script: the INI line forms and pass
// modes, shortcuts and program groups (read back with lnkinfo), the rules of
// which component programs run and in what order, the restart-time DelFiles
// pass, and the driver install and removal of the setup services library.
#include "program_test.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/svclib.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "engine/progres.h"
#include "script/compont.h"
#include "system/execute.h"
#include "w95/kernel/inuse.h"
#include "w95/process/startup.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using testing_support::ProgramTest;

namespace {

// The board script every test writes through WriteInf; SetUp stores this path in BoardInfPath, and
// the passes below read their sections from it.
const char kInf[] = "C:\\SETUP\\SETUP.INF";

class SequenceTest : public ProgramTest {
  protected:
    // Registers the process helper as a host program so that the files PlaceHelper writes start
    // it. Without it, the Execute= lines of the component tests would have nothing to run.
    void Configure(w95::MachineOptions& options) override {
        options.host_programs.push_back(PROCESS_HELPER);
    }
    void SetUp() override {
        // The base SetUp comes first so the machine exists before the module and the globals are
        // set on it.
        ProgramTest::SetUp();
        UseModule(W95_RESOURCE_MODULE);
        // A shortcut target resolves below ProductDir, and the "!" prefix resolves to SourceDir,
        // as the lnkinfo test shows.
        CopyText(ProductDir, sizeof ProductDir, "C:\\KORVEX");
        CopyText(SourceDir, sizeof SourceDir, "C:\\SRC");
        CopyText(BoardInfPath, sizeof BoardInfPath, kInf);
    }

    // Overwrites the host file behind kInf, so each case replaces the previous case's script
    // completely.
    void WriteInf(const std::string& text) { WriteHost(HostC(kInf), text); }
    // Writes the script and builds the component catalogue into CatalogueRoot. A nonzero build
    // status fails the test, but an ASSERT inside a helper returns from the helper only.
    void Build(const std::string& inf) {
        WriteInf(inf);
        ASSERT_EQ(BuildCatalogue(kInf, &CatalogueRoot), 0);
    }
    // Walks the catalogue from CatalogueRoot with NextInWalk and returns the first component whose
    // Name equals name exactly, case included, or nullptr when none does.
    static Component* Find(const char* name) {
        for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
            if (std::string(c->Name) == name)
                return c;
        return nullptr;
    }
    // A program file of the machine that runs the process helper.
    void PlaceHelper(const std::string& windows_path) {
        // The file holds only a marker line naming PROCESS_HELPER. Together with Configure,
        // running this path on the machine starts the helper.
        WriteHost(HostC(windows_path), std::string("#w95-host-program ") + PROCESS_HELPER + "\n");
    }
    // Overrides one per-user Shell Folders entry so a test can move Startup or Programs. The
    // stored size includes the NUL: "Q:\\Programs" has 11 characters and is written as 12 bytes.
    static void SetShellFolder(const char* name, const char* folder) {
        HKEY key;
        ASSERT_EQ(
            RegOpenKeyExA(HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
        // The key must already exist, since it is opened rather than created; a failure here stops
        // the calling test.
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                                 static_cast<DWORD>(std::strlen(folder) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static std::string Ini(const char* file, const char* section, const char* key) {
        char value[256];
        GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, file);
        return value;
    }
};

// ---- INI updates ----

struct IniCase {
    const char* name;
    const char* line;
    // The pass mode handed to ApplyIniSections. The cases show 1 leaves the file alone, 2 deletes
    // the old key and writes the new one, and 3 deletes only the new key.
    int mode;
    // [windows] of C:\WINDOWS\TEST.INI afterwards: old, load, other keys.
    const char* old_value;
    const char* load_value;
};

TEST_F(SequenceTest, IniLineFormsInEachMode) {
    const IniCase cases[] = {
        {"install deletes old, writes new", "test.ini,windows,old=x,load=kxhkey.exe", 2, "<none>",
         "kxhkey.exe"},
        {"remove deletes only new", "test.ini,windows,old=x,load=kxhkey.exe", 3, "1", "<none>"},
        {"empty third field: new is old (install)", "test.ini,windows,,load=kxhkey.exe", 2, "1",
         "<none>"},
        {"empty third field: new is old (remove)", "test.ini,windows,,load=kxhkey.exe", 3, "1",
         "before"},
        {"new entry without =", "test.ini,windows,old=x,bareword", 2, "<none>", "before"},
        {"value keeps later =", "test.ini,windows,old,load=a=b", 2, "1", "a=b"},
        {"old value never compared", "test.ini,windows,old=different,load=new", 2, "<none>", "new"},
        {"same key: new value wins", "test.ini,windows,load=x,load=after", 2, "1", "after"},
        {"leave alone", "test.ini,windows,old=x,load=kxhkey.exe", 1, "1", "before"},
        {"a file on a missing drive changes nothing", "Q:\\x.ini,windows,old=x,load=y", 2, "1",
         "before"},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        // TEST.INI is rewritten in each iteration, so no case sees another case's changes.
        WriteHost(HostC("C:\\WINDOWS\\TEST.INI"), "[windows]\r\nold=1\r\nload=before\r\n");
        WriteInf(std::string("[Inis]\r\n") + c.line + "\r\n");
        // The leave-alone mode returns 1 and the other modes return 0, so the caller can tell an
        // untouched pass from a completed one.
        EXPECT_EQ(ApplyIniSections("Inis", kInf, c.mode), c.mode == 1 ? 1 : 0);
        EXPECT_EQ(Ini("C:\\WINDOWS\\TEST.INI", "windows", "old"), c.old_value);
        EXPECT_EQ(Ini("C:\\WINDOWS\\TEST.INI", "windows", "load"), c.load_value);
    }
}

TEST_F(SequenceTest, IniSectionsOfAListAreAppliedInOrderAndMissingOnesChangeNothing) {
    // Section A's second line names NEW.INI, which does not exist yet; B comes after A and also
    // writes Viewer.
    WriteInf("[A]\r\nwin.ini,Korvex,,Viewer=first\r\nnew.ini,Opt,old=1,Zoom=100\r\n"
             "[B]\r\nwin.ini,Korvex,gone=1,Viewer=second\r\n");
    // Names in the list are trimmed of the spaces around them. "Missing" has no section and is
    // passed over without failing the call, and B runs after A, so B's value wins.
    EXPECT_EQ(ApplyIniSections("A, Missing ,B", kInf, 2), 0);
    EXPECT_EQ(Ini("C:\\WINDOWS\\WIN.INI", "Korvex", "Viewer"), "second");
    EXPECT_EQ(Ini("C:\\WINDOWS\\NEW.INI", "Opt", "Zoom"), "100") << "a new file is created";
}

// The three state fields are copied into InstalledState, ModifyState and TypeState, and the
// expected Tool value shows which pass UpdateIniFiles chose.
struct PassCase {
    const char* name;
    DWORD flags;
    int installed, modify, type;
    const char* expected; // [Korvex] Tool of WIN.INI afterwards
};

TEST_F(SequenceTest, IniPassModeFollowsTheRunAndTheComponentsChoice) {
    const PassCase cases[] = {
        {"selected by type: install", MODE_TYPE_TYPICAL, 0, 0, 1, "on"},
        {"not selected by type: remove", MODE_TYPE_TYPICAL, 1, 1, 0, "<none>"},
        {"removal: remove whatever the state", MODE_REMOVE, 1, 1, 1, "<none>"},
        {"modify, unchanged: left alone", MODE_MODIFY, 1, 1, 0, "by hand"},
        {"modify, now selected: install", MODE_MODIFY, 0, 1, 0, "on"},
        {"modify, now off: remove", MODE_MODIFY, 1, 0, 0, "<none>"},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old catalogue is freed and the flags cleared before every build, and the case's
        // flags are set only after the component's states are filled in.
        FreeCatalogue(&CatalogueRoot);
        ModeFlags = 0;
        Build("[Optional Components]\r\nTool\r\n[Tool]\r\nOptionDesc=Tool\r\nUpdateInis=Ini\r\n"
              "[Ini]\r\nwin.ini,Korvex,,Tool=on\r\nwin.ini,Korvex,x=1,Tool=on\r\n");
        WriteHost(HostC("C:\\WINDOWS\\WIN.INI"), "[Korvex]\r\nTool=by hand\r\n");
        Component* tool = Find("Tool");
        ASSERT_NE(tool, nullptr);
        tool->InstalledState = c.installed;
        tool->ModifyState = c.modify;
        tool->ModifyInit = 1;
        tool->TypeState = c.type;
        ModeFlags = c.flags;
        EXPECT_EQ(UpdateIniFiles(CatalogueRoot), 0);
        EXPECT_EQ(Ini("C:\\WINDOWS\\WIN.INI", "Korvex", "Tool"), c.expected);
    }
}

TEST_F(SequenceTest, WithoutABoardScriptThePassesFindNothing) {
    Build("[Optional Components]\r\nTool\r\n[Tool]\r\nOptionDesc=Tool\r\nUpdateInis=Ini\r\n"
          "ProgramGroups=Links\r\n[Ini]\r\nwin.ini,Korvex,x=1,Tool=on\r\n"
          "[Links]\r\nKorvex,Tool,tool.exe\r\n");
    // Find's result is used without a check here, so this relies on Tool being in the script
    // above.
    Find("Tool")->TypeState = 1;
    ModeFlags = MODE_TYPE_TYPICAL;
    // Clearing the first character is enough, because BoardInfPath is read as a C string.
    BoardInfPath[0] = '\0';
    // Neither pass's return value is checked; only their effects on WIN.INI and the Start menu
    // are.
    UpdateIniFiles(CatalogueRoot);
    UpdateProgramGroups(CatalogueRoot);
    EXPECT_EQ(Ini("C:\\WINDOWS\\WIN.INI", "Korvex", "Tool"), "<none>");
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\Start Menu\\Programs\\Korvex")));
}

// ---- Shortcuts ----

// What lnkinfo reads from a link file of the machine (host path).
std::string LnkInfo(const std::string& host_path) {
    // stderr is merged into the output, so a failing lnkinfo gives text without the labels, which
    // LnkField then reports as "<missing>".
    std::string command = "lnkinfo '" + host_path + "' 2>&1";
    std::string out;
    // When popen fails, the result stays empty; otherwise the whole output is read in 512-byte
    // chunks until fread returns 0.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// The value of a "Label<tabs>: value" line of lnkinfo's output, or
// "<missing>".
std::string LnkField(const std::string& info, const std::string& label) {
    // The output is scanned line by line and lines without a colon are skipped. The label is the
    // text before the first colon, trimmed of spaces and tabs. For "\tLocal path\t:
    // C:\\KORVEX\\viewer.exe" the label is "Local path", and the value starts two characters after
    // the colon. The first matching line wins.
    size_t start = 0;
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        if (end == std::string::npos)
            end = info.size();
        const std::string line = info.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // For a line made only of blanks, find_first_not_of returns npos and erase(0, npos)
        // empties the name; the next erase then starts at npos + 1, which is 0.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == label)
            return line.substr(std::min(line.size(), colon + 2));
    }
    return "<missing>";
}

// Group names in the link sections are taken below this folder; an empty name means the folder
// itself.
const char kPrograms[] = "C:\\WINDOWS\\Start Menu\\Programs";

// Link fields are group, name, target, arguments, working directory, icon and icon index. A plain
// working directory such as "bin" resolves below ProductDir, "!" alone gives "C:\\SRC\\", and an
// empty icon gives ProductDir with a trailing backslash.
TEST_F(SequenceTest, AShortcutLineBecomesALinkFileThatLnkinfoReads) {
    WriteInf("[Links]\r\nTools,Viewer,viewer.exe,,!,,0\r\n"
             "Tools,Monitor,bin\\kvmon.exe,/tray,bin,!icons\\mon.ico,3\r\n");
    ASSERT_EQ(CreateShortcuts(kInf, "Links"), 0);
    // A successful creation shows no message box.
    EXPECT_TRUE(boxes_.empty());

    const std::string viewer = LnkInfo(HostC(std::string(kPrograms) + "\\Tools\\Viewer.lnk"));
    EXPECT_EQ(LnkField(viewer, "Description"), "Viewer") << viewer;
    EXPECT_EQ(LnkField(viewer, "Local path"), "C:\\KORVEX\\viewer.exe") << viewer;
    EXPECT_EQ(LnkField(viewer, "Working directory"), "C:\\SRC\\") << viewer;
    EXPECT_EQ(LnkField(viewer, "Icon location"), "C:\\KORVEX\\") << viewer;

    const std::string monitor = LnkInfo(HostC(std::string(kPrograms) + "\\Tools\\Monitor.lnk"));
    EXPECT_EQ(LnkField(monitor, "Local path"), "C:\\KORVEX\\bin\\kvmon.exe") << monitor;
    EXPECT_EQ(LnkField(monitor, "Command line arguments"), "/tray") << monitor;
    EXPECT_EQ(LnkField(monitor, "Working directory"), "C:\\KORVEX\\bin") << monitor;
    EXPECT_EQ(LnkField(monitor, "Icon location"), "C:\\SRC\\icons\\mon.ico") << monitor;
    EXPECT_EQ(LnkField(monitor, "Icon index"), "3") << monitor;
}

TEST_F(SequenceTest, StartupGroupIsTheStartupFolderOnlyWhenSpelledSo) {
    // The Startup shell folder is moved away from Programs\StartUp, so the two spellings below
    // land in different places.
    SetShellFolder("Startup", "C:\\WINDOWS\\Start Menu\\Autostart");
    // Only the exact spelling "Startup" selects the shell's Startup folder; "startup" is an
    // ordinary group name below Programs.
    WriteInf("[Links]\r\nStartup,Monitor,kvmon.exe\r\nstartup,Lower,kvmon.exe\r\n");
    ASSERT_EQ(CreateShortcuts(kInf, "Links"), 0);
    EXPECT_TRUE(HostExists(HostC("C:\\WINDOWS\\Start Menu\\Autostart\\Monitor.lnk")));
    // A folder named startup below Programs (names are compared without case,
    // so here it is the folder StartUp that a new machine has there).
    const std::string lower = std::string(kPrograms) + "\\startup\\Lower.lnk";
    // Checked through the machine's own file API rather than the host path, since the folder on
    // disk is spelled StartUp.
    EXPECT_NE(GetFileAttributesA(lower.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\Start Menu\\Autostart\\Lower.lnk"),
              INVALID_FILE_ATTRIBUTES);
}

// A removed shortcut takes its group folder with it when that is left
// without files; the shell's own folders (Programs, Startup, the Start menu)
// stay however empty, whatever a group's name leads to.
TEST_F(SequenceTest, RemovingShortcutsDeletesOnlyGroupFoldersLeftWithoutFiles) {
    // The lines cover a group of the product's own, a group shared with another product, the
    // Startup folder, the empty group (Programs itself), ".." (the Start menu), and a path that
    // climbs back into StartUp.
    WriteInf("[Links]\r\nKorvex,Viewer,viewer.exe\r\nShared,Tool,tool.exe\r\n"
             "Startup,Monitor,kvmon.exe\r\n,Loose,loose.exe\r\n..,Menu,menu.exe\r\n"
             "Korvex\\..\\StartUp,Again,again.exe\r\n");
    ASSERT_EQ(CreateShortcuts(kInf, "Links"), 0);
    const std::string shared = HostC(std::string(kPrograms) + "\\Shared");
    // This other product's link is left in Shared, so Shared still holds a file after the removal.
    WriteHost(shared + "/Other.lnk", "another product's link");
    struct Case {
        const char* folder; // below the Programs folder
        bool kept;
    } cases[] = {
        {"Korvex", false}, {"Shared", true}, {"StartUp", true}, {"", true}, {"..", true},
    };
    // Each folder must exist before the removal, so a folder reported missing afterwards was
    // deleted by RemoveShortcuts.
    for (const Case& c : cases)
        ASSERT_EQ(HostExists(HostC(std::string(kPrograms) + "\\" + c.folder)), true) << c.folder;

    // Only the Korvex folder is left without files, so it is the only folder removed.
    EXPECT_EQ(RemoveShortcuts(kInf, "Links"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(HostExists(HostC(std::string(kPrograms) + "\\" + c.folder)), c.kept);
    }
    for (const char* link : {"Shared\\Tool.lnk", "StartUp\\Monitor.lnk", "StartUp\\Again.lnk",
                             "Loose.lnk", "..\\Menu.lnk"}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(HostExists(HostC(std::string(kPrograms) + "\\" + link)));
    }
    EXPECT_TRUE(HostExists(shared + "/Other.lnk")) << "files of others stay, and the folder";
    // A second removal finds none of the links and still returns 0.
    EXPECT_EQ(RemoveShortcuts(kInf, "Links"), 0) << "missing links are ignored";
}

TEST_F(SequenceTest, ShortcutPassCreatesRemovesOrLeavesByMode) {
    // On and Off each have one link into the same group; the test selects only On.
    Build("[Optional Components]\r\nOn\r\nOff\r\n"
          "[On]\r\nOptionDesc=On\r\nProgramGroups=OnLinks\r\n"
          "[Off]\r\nOptionDesc=Off\r\nProgramGroups=OffLinks\r\n"
          "[OnLinks]\r\nKorvex,On,on.exe\r\n[OffLinks]\r\nKorvex,Off,off.exe\r\n");
    const std::string folder = HostC(std::string(kPrograms) + "\\Korvex");
    // A stale Off.lnk is placed first, so the custom pass has a link to remove for the unselected
    // component.
    WriteHost(folder + "/Off.lnk", "left from before");
    Find("On")->TypeState = 1;
    ModeFlags = MODE_TYPE_CUSTOM;
    EXPECT_EQ(UpdateProgramGroups(CatalogueRoot), 0);
    EXPECT_TRUE(HostExists(folder + "/On.lnk"));
    EXPECT_FALSE(HostExists(folder + "/Off.lnk"));

    // Modify mode with both choices unchanged: nothing is touched.
    WriteHost(folder + "/Off.lnk", "put back by hand");
    ModeFlags = MODE_MODIFY;
    for (Component* c : {Find("On"), Find("Off")}) {
        c->ModifyInit = 1;
        c->InstalledState = c->ModifyState = 0;
    }
    // Mode 1 leaves the group alone and returns 1, just as ApplyIniSections does.
    EXPECT_EQ(ApplyProgramGroups("OffLinks", kInf, 1), 1);
    // In modify mode, with both components' installed and modify states equal, the pass creates
    // nothing and removes nothing.
    EXPECT_EQ(UpdateProgramGroups(CatalogueRoot), 0);
    EXPECT_TRUE(HostExists(folder + "/On.lnk"));
    EXPECT_TRUE(HostExists(folder + "/Off.lnk"));
}

// A Programs folder on a drive that does not exist: the section's failure is
// shown once, the next section still runs, and the run's status says it.
TEST_F(SequenceTest, AGroupFolderThatCannotBeCreatedIsReportedAndReachesTheStatus) {
    // Both of Bad's links need the group folder under the moved Programs folder on Q:. Good's
    // Startup link goes to the Startup shell folder, which stays on C:.
    WriteInf("[Bad]\r\nKorvex,One,one.exe\r\nKorvex,Two,two.exe\r\n"
             "[Good]\r\nStartup,Three,three.exe\r\n");
    SetShellFolder("Programs", "Q:\\Programs");

    // The call itself returns 0 even though Bad failed. The failure shows only as one unowned
    // message box and a negative RunStatus.
    EXPECT_EQ(ApplyProgramGroups("Bad,Good", kInf, 2), 0);
    ASSERT_EQ(boxes_.size(), 1u) << "one message for the failed section";
    EXPECT_EQ(boxes_[0].owner, nullptr);
    EXPECT_LT(RunStatus, 0);
    EXPECT_TRUE(HostExists(HostC(std::string(kPrograms) + "\\StartUp\\Three.lnk")));
}

// ---- Component programs ----

struct RuleCase {
    const char* name;
    DWORD flags;
    // Copied into RemovalProgramsPhase. In a removal, 0 is the page check and 1 is the sequence
    // that runs programs.
    int phase;
    const char* execute;
    int installed, modify, type;
    const char* desc;
    int runs; // RunComponentPrograms starts it
    int any;  // AnyProgramToRun counts it
};

// Each Execute line starts the helper below SourceDir, which writes C:\SRC\ran.txt. In a removal
// only the sequence phase runs anything, and only a line containing PURGX (any case, as "PurgX"
// shows). A component without a description runs but is not counted by AnyProgramToRun.
TEST_F(SequenceTest, WhichProgramsRun) {
    const RuleCase cases[] = {
        {"selected", MODE_TYPE_TYPICAL, 0, "HELPER.EXE echo ran.txt", 0, 0, 1, "T", 1, 1},
        {"not selected", MODE_TYPE_TYPICAL, 0, "HELPER.EXE echo ran.txt", 0, 0, 0, "T", 0, 0},
        {"no description never counts", MODE_TYPE_TYPICAL, 0, "HELPER.EXE echo ran.txt", 0, 0, 1,
         "", 1, 0},
        {"modify, unchanged", MODE_MODIFY, 0, "HELPER.EXE echo ran.txt", 1, 1, 0, "T", 0, 0},
        {"modify, newly selected", MODE_MODIFY, 0, "HELPER.EXE echo ran.txt", 0, 1, 0, "T", 1, 1},
        {"removal, page: nothing", MODE_REMOVE, 0, "HELPER.EXE echo ran.txt PURGX", 1, 1, 1, "T", 0,
         0},
        {"removal, sequence: PURGX", MODE_REMOVE, 1, "HELPER.EXE echo ran.txt PurgX", 1, 1, 1, "T",
         1, 0},
        {"removal, sequence: others", MODE_REMOVE, 1, "HELPER.EXE echo ran.txt", 1, 1, 1, "T", 0,
         0},
    };
    PlaceHelper("C:\\SRC\\HELPER.EXE");
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreeCatalogue(&CatalogueRoot);
        ModeFlags = 0;
        Build(std::string("[Optional Components]\r\nTool\r\n[Tool]\r\nOptionDesc=") + c.desc +
              "\r\nExecute=" + c.execute + "\r\n");
        Component* tool = Find("Tool");
        tool->InstalledState = c.installed;
        tool->ModifyState = c.modify;
        tool->ModifyInit = 1;
        tool->TypeState = c.type;
        ModeFlags = c.flags;
        RemovalProgramsPhase = c.phase;
        // The marker file is deleted before each case, so the check below sees only this case's
        // run.
        DeleteFileA("C:\\SRC\\ran.txt");
        EXPECT_EQ(AnyProgramToRun(CatalogueRoot), c.any);
        EXPECT_EQ(RunComponentPrograms(CatalogueRoot, nullptr), 0);
        EXPECT_EQ(HostExists(HostC("C:\\SRC\\ran.txt")), c.runs == 1);
    }
}

// Both A and C name DXSETUP.EXE, C with a leading backslash and in lower case. Only C's, the later
// line, runs. It also runs after D: both write last.txt, and the file ends up holding C's
// arguments.
TEST_F(SequenceTest, ProgramsRunFromTheirSubdirectoryAndDirectXSetupRunsLastOnce) {
    PlaceHelper("C:\\SRC\\Tools\\SETUP.EXE");
    PlaceHelper("C:\\SRC\\DirectX\\DXSETUP.EXE");
    PlaceHelper("C:\\SRC\\DirectX\\LAST.EXE");
    Build("[Optional Components]\r\nA\r\nB\r\nC\r\nD\r\n"
          "[A]\r\nOptionDesc=A\r\nExecute=DirectX\\DXSETUP.EXE echo first-dx.txt\r\n"
          "[B]\r\nOptionDesc=B\r\nExecute=Tools\\SETUP.EXE echo tools.txt /q\r\n"
          "[C]\r\nOptionDesc=C\r\nExecute=\\DirectX\\dxsetup.exe echo last.txt dx\r\n"
          "[D]\r\nOptionDesc=D\r\nExecute=DirectX\\LAST.EXE echo last.txt d\r\n");
    ModeFlags = MODE_TYPE_TYPICAL;
    // Every component is selected, so all four qualify under the typical mode.
    SelectAll(CatalogueRoot);
    EXPECT_EQ(RunComponentPrograms(CatalogueRoot, nullptr), 0);

    // B: the program below SourceDir with its arguments, run in its
    // subdirectory.
    EXPECT_EQ(ReadHost(HostC("C:\\SRC\\Tools\\tools.txt")), "echo tools.txt /q\nC:\\SRC\\Tools\n");
    // Only the later DXSETUP ran (any case counts), and after D.
    EXPECT_FALSE(HostExists(HostC("C:\\SRC\\DirectX\\first-dx.txt")));
    EXPECT_EQ(ReadHost(HostC("C:\\SRC\\DirectX\\last.txt")),
              "echo last.txt dx\nC:\\SRC\\DirectX\n");
}

TEST_F(SequenceTest, AnEndSessionQueryEndsTheWaitAsACancel) {
    PlaceHelper("C:\\SRC\\HELPER.EXE");
    Build("[Optional Components]\r\nA\r\n[A]\r\nOptionDesc=A\r\nExecute=HELPER.EXE sleep 3000\r\n");
    ModeFlags = MODE_TYPE_TYPICAL;
    SelectAll(CatalogueRoot);
    // The page window is the child handed to RunComponentPrograms; the end-session query is posted
    // to its parent, the wizard window.
    HWND wizard = CreateWindowA("STATIC", "wizard", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    HWND page = CreateWindowA("STATIC", "page", WS_CHILD, 0, 0, 5, 5, wizard, NULL, NULL, NULL);
    ASSERT_NE(page, nullptr);
    PostMessageA(wizard, WM_QUERYENDSESSION, 0, 0);
    const DWORD started = GetTickCount();
    EXPECT_EQ(RunComponentPrograms(CatalogueRoot, page), ERR_CANCELLED);
    // The helper sleeps 3000 ms, so a return within 2500 ms shows the query ended the wait early.
    EXPECT_LT(GetTickCount() - started, 2500u) << "the wait did not sit out the program";
    DestroyWindow(wizard);
}

// ---- DelFiles ----

TEST_F(SequenceTest, OnlyTheFirstQualifyingDelFilesListIsScheduled) {
    // Off is left unselected and First and Second are both selected; id 10 places every list in
    // C:\WINDOWS. Only First's two files are scheduled as NUL= lines, and the pass returns 1.
    Build("[Optional Components]\r\nOff\r\nFirst\r\nSecond\r\n"
          "[Off]\r\nOptionDesc=Off\r\nDelFiles=OffOld\r\n"
          "[First]\r\nOptionDesc=First\r\nDelFiles=FirstOld\r\n"
          "[Second]\r\nOptionDesc=Second\r\nDelFiles=SecondOld\r\n"
          "[DestinationDirs]\r\nOffOld=10\r\nFirstOld=10\r\nSecondOld=10\r\n"
          "[OffOld]\r\nOFF.EXE\r\n[FirstOld]\r\nFIRST.EXE\r\nFIRST.HLP\r\n"
          "[SecondOld]\r\nSECOND.EXE\r\n");
    ModeFlags = MODE_TYPE_CUSTOM;
    Find("First")->TypeState = 1;
    Find("Second")->TypeState = 1;
    EXPECT_EQ(ProcessDelFiles(CatalogueRoot), 1);
    const std::string wininit = testing_support::ReadWin("C:\\WINDOWS\\WININIT.INI").value_or("");
    EXPECT_NE(wininit.find("NUL=C:\\WINDOWS\\FIRST.EXE"), std::string::npos) << wininit;
    EXPECT_NE(wininit.find("NUL=C:\\WINDOWS\\FIRST.HLP"), std::string::npos) << wininit;
    EXPECT_EQ(wininit.find("OFF.EXE"), std::string::npos) << wininit;
    EXPECT_EQ(wininit.find("SECOND.EXE"), std::string::npos) << wininit;

    // The same catalogue in removal mode schedules nothing and returns 0.
    ModeFlags = MODE_REMOVE;
    EXPECT_EQ(ProcessDelFiles(CatalogueRoot), 0) << "a removal schedules no DelFiles";
}

// ---- Driver install and removal ----

const char kClassKey[] = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";

std::string RegText(HKEY root, const std::string& subkey, const char* name) {
    char value[512] = "";
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    DWORD size = sizeof value, type = 0;
    LONG status =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD)
        return std::to_string(*reinterpret_cast<DWORD*>(value));
    return value;
}

// In [SourceDisksFiles] the third field is a subfolder of the source, so BOARD.DRV is read from
// C:\SRC\DRIVERS. Board.Files has no [DestinationDirs] entry and its files land in
// C:\WINDOWS\SYSTEM. The HKR lines write below the display class key, and %Vxd% and %Model% come
// from [Strings] without their quotes.
const char kDriverInf[] =
    "[SourceDisksFiles]\r\nBOARD.DRV=2,DRIVERS,1000\r\nBOARD.VXD=2,,1000\r\nBOARD.HLP=2,,10\r\n"
    "[DestinationDirs]\r\nBoard.Help=10\r\n"
    "[Board.Install]\r\nCopyFiles=Board.Files, Board.Help\r\nAddReg=Board.Reg\r\n"
    "[Board.Files]\r\nBOARD.VXD\r\nBOARD.DRV\r\n"
    "[Board.Help]\r\nBOARD.HLP\r\n"
    "[Board.Reg]\r\nHKR,DEFAULT,vxd,0,%Vxd%\r\nHKR,DEFAULT,RefreshRate,1,75\r\n"
    "HKLM,SOFTWARE\\Korvex\\Board,Model,0,%Model%\r\n"
    "[Strings]\r\nVxd=\"BOARD.VXD\"\r\nModel=\"Phantom\"\r\n";

// Writes the driver script over kInf and places the three source files where kDriverInf expects
// them below C:\SRC.
class DriverTest : public SequenceTest {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        WriteInf(kDriverInf);
        WriteHost(HostC("C:\\SRC\\DRIVERS\\BOARD.DRV"), "driver");
        WriteHost(HostC("C:\\SRC\\BOARD.VXD"), "vxd");
        WriteHost(HostC("C:\\SRC\\BOARD.HLP"), "help");
    }
    // Calls the install with no window, source C:\SRC and kInf. counters is a two-WORD pair of
    // total and position that the call advances.
    int Install(const char* section, WORD* counters) {
        return SvcInstallDriver(nullptr, "C:\\SRC", kInf, "Phantom 7000", "Phantom 7000", "Korvex",
                                "Korvex", section, counters);
    }
};

TEST_F(DriverTest, InstallCopiesFilesWritesRegistryAndTheDisplayClassEntry) {
    // Starting from total 10 and position 4, three copied files give 13 and 7.
    WORD counters[2] = {10, 4};
    ASSERT_EQ(Install("Board.Install", counters), 0);
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.DRV")), "driver");
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.VXD")), "vxd");
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\BOARD.HLP")), "help") << "its [DestinationDirs] id";
    EXPECT_EQ(counters[0], 13) << "the three files join the total";
    EXPECT_EQ(counters[1], 7) << "and the position moves once per file";

    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "DriverDesc"), "Phantom 7000");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "ProviderName"), "Korvex");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "InfSection"), "Board.Install");
    const std::string defaults = std::string(kClassKey) + "\\DEFAULT";
    // drv is not in Board.Reg; it holds the name of the driver file that was copied.
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, defaults, "drv"), "BOARD.DRV");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, defaults, "vxd"), "BOARD.VXD");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, defaults, "RefreshRate"), "75");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Board", "Model"), "Phantom");

    // Removal: the files go and the entry keeps the adapter's name alone.
    EXPECT_EQ(SvcRemoveDriver(nullptr), 0);
    // The removal deletes all three files, keeps DriverDesc, and drops InstalledFiles and the
    // DEFAULT key. A second removal still returns 0.
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.DRV")));
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.VXD")));
    EXPECT_FALSE(HostExists(HostC("C:\\WINDOWS\\BOARD.HLP")));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "DriverDesc"), "Phantom 7000");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "InstalledFiles"), "<none>");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, defaults, "drv"), "<no key>");
    EXPECT_EQ(SvcRemoveDriver(nullptr), 0) << "nothing left to remove";
}

// A reinstall while the driver runs: the file in use waits in C:\ and
// replaces the old one when Windows next starts, as the program's own files
// do; no temporary copy of the installer is left anywhere.  A file that is
// installed takes back the delete that a removal before the restart left.
TEST_F(DriverTest, AFileInUseIsReplacedAtTheNextStartAndNothingIsLeftBehind) {
    WORD counters[2] = {0, 0};
    ASSERT_EQ(Install("Board.Install", counters), 0);
    // Pending deletes for two of the board's files, one in lower case, and one line for a file not
    // in the script.
    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"),
              "[Rename]\r\nNUL=C:\\WINDOWS\\SYSTEM\\BOARD.VXD\r\nNUL=c:\\windows\\board.hlp\r\n"
              "NUL=C:\\WINDOWS\\SYSTEM\\OTHER.DRV\r\n");
    // A changed source driver, so the reinstall has a newer file to put in place of the held one.
    WriteHost(HostC("C:\\SRC\\DRIVERS\\BOARD.DRV"), "new driver");
    // The second run checks that the rename line is not added twice.
    for (int run = 0; run < 2; ++run) { // the same line is not added twice
        SCOPED_TRACE(run);
        // The hold keeps BOARD.DRV in use for one iteration only.
        w95::InUseHold hold;
        ASSERT_TRUE(w95::hold_in_use("C:\\WINDOWS\\SYSTEM\\BOARD.DRV", hold));
        ASSERT_EQ(Install("Board.Install", counters), 0);
        EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.DRV")), "driver");
        EXPECT_EQ(ReadHost(HostC("C:\\BOARD.DRV")), "new driver");
        // The two NUL= lines for the board's files are gone, matched without case, the other line
        // stays, and one rename line moves C:\BOARD.DRV over the system copy.
        EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\wininit.ini")),
                  "[Rename]\r\nNUL=C:\\WINDOWS\\SYSTEM\\OTHER.DRV\r\n"
                  "C:\\WINDOWS\\SYSTEM\\BOARD.DRV=C:\\BOARD.DRV\r\n");
        // No VER*.TMP copy may remain in the root, WINDOWS or SYSTEM folder.
        for (const char* folder : {"C:\\", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"}) {
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA((std::string(folder) + "\\VER*.TMP").c_str(), &found);
            EXPECT_EQ(search, INVALID_HANDLE_VALUE) << folder << " holds " << found.cFileName;
            if (search != INVALID_HANDLE_VALUE)
                FindClose(search);
        }
    }
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "InfSection"), "Board.Install");
    // Plays the next start: the pending rename puts the new driver in place, and VXD and HLP
    // survive because their deletes were taken back.
    const w95::StartupReport report = w95::carry_out_startup();
    EXPECT_EQ(report.failed(), 0) << w95::describe_startup(report);
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.DRV")), "new driver");
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\SYSTEM\\BOARD.VXD")), "vxd");
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\BOARD.HLP")), "help");
}

struct DriverFailure {
    const char* name;
    const char* extra_inf; // appended to the fixture
    const char* section;
    const char* missing_source; // host file removed first, or null
};

TEST_F(DriverTest, AnInstallThatCannotCompleteFailsAndWritesNoClassEntry) {
    // Each case must fail and leave the class entry as a new machine has it, with no InfSection
    // and the stock DriverDesc.
    const DriverFailure cases[] = {
        {"no such section", "", "Nowhere.Install", nullptr},
        {"missing copy section", "[Bad1.Install]\r\nCopyFiles=Nowhere\r\n", "Bad1.Install",
         nullptr},
        {"source file missing", "", "Board.Install", "C:\\SRC\\BOARD.VXD"},
        {"unknown root", "[Bad2.Install]\r\nAddReg=Bad2.Reg\r\n[Bad2.Reg]\r\nHKXX,Key,V,0,1\r\n",
         "Bad2.Install", nullptr},
        {"unknown kind", "[Bad3.Install]\r\nAddReg=Bad3.Reg\r\n[Bad3.Reg]\r\nHKR,,V,8,1\r\n",
         "Bad3.Install", nullptr},
        {"empty section name", "", "", nullptr},
    };
    for (const DriverFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // The script and BOARD.VXD are restored at the start of every case, since the "source file
        // missing" case deletes that file.
        WriteInf(std::string(kDriverInf) + c.extra_inf);
        WriteHost(HostC("C:\\SRC\\BOARD.VXD"), "vxd");
        if (c.missing_source) {
            ASSERT_TRUE(DeleteFileA(c.missing_source));
        }
        WORD counters[2] = {0, 0};
        EXPECT_NE(Install(c.section, counters), 0);
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "InfSection"), "<none>");
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kClassKey, "DriverDesc"),
                  "Generic VGA Display Adapter");
    }
}

} // namespace
