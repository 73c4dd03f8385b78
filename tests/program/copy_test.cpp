// copy_test.cpp: the file phase: the plan built from small scripts, and the
// copy walk over the built two-disk sample distribution (both disks in one
// folder, sibling DISK1/DISK2 folders, one floppy drive with the disk
// changed at the prompt), with the disk prompt, the file-not-found dialog
// and the file-version question answered through the modal idle hook; files
// in use, compressed sources, damaged sources, full and missing drives, and
// a cancel, which ends the process.
#include "dialog_steps.h"
#include "program_test.h"

#include "control/errors.h"
#include "engine/filecopy.h"
#include "prompts/errdlgs.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "w95/kernel/inuse.h"
#include "w95/process/startup.h"
#include "w95/shell/folder_picker.h"
#include "w95/user/automation_hooks.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::ProgramTest;
using testing_support::ReadWin;
using testing_support::WriteWin;

namespace {

// File contents are compared without printing them whole.
#define EXPECT_SAME(actual, expected) EXPECT_TRUE((actual) == (expected)) << #actual

// ---- The plan ----

// The plan is never freed by the program (it lives to the end of the
// process, reachable from SourceDiskList); a test that starts a new plan
// frees the old one, whose disks and entries point at each other.
void DropPlan() {
    for (SourceDisk* d = SourceDiskList; d;) {
        for (CopyEntry* e = d->files; e;) {
            CopyEntry* next = e->next;
            free(e);
            e = next;
        }
        SourceDisk* next = d->next;
        free(d);
        d = next;
    }
    SourceDiskList = nullptr;
}

class PlanTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyText(SourceDir, sizeof SourceDir, "D:\\SRC");
    }
    void TearDown() override {
        DropPlan();
        ProgramTest::TearDown();
    }
    static void CopyText(char* out, size_t size, const char* text) {
        std::snprintf(out, size, "%s", text);
    }
    // Writes C:\S\SETUP.INF and builds its catalogue.
    void Script(const std::string& text) {
        CreateDirectoryA("C:\\S", nullptr);
        ASSERT_TRUE(WriteWin("C:\\S\\SETUP.INF", text));
        ASSERT_EQ(BuildCatalogue("C:\\S\\SETUP.INF", &CatalogueRoot), 0);
    }
    int Build() {
        BuildSourceDisks("C:\\S\\SETUP.INF", &SourceDiskList);
        return BuildCopyList("C:\\S\\SETUP.INF", CatalogueRoot, &SourceDiskList);
    }
    Component* Find(const char* name) { return FindComponent(CatalogueRoot, name); }
    // The plan as "disk:+NAME@dest\sub" lines ('-' for a removal, DRIVER for
    // the driver entry).
    std::vector<std::string> Plan() const {
        std::vector<std::string> out;
        for (SourceDisk* d = SourceDiskList; d; d = d->next)
            for (CopyEntry* e = d->files; e; e = e->next)
                out.push_back(std::to_string(d->number) + ":" + (e->install ? "+" : "-") +
                              (e->kind == ENTRY_DRIVER
                                   ? std::string("DRIVER ") + e->section
                                   : std::string(e->name) + "@" + e->destDir + e->subDir));
        return out;
    }
};

const char kComponents[] = "[Optional Components]\r\nA\r\nB\r\n"
                           "[A]\r\nCopyFiles=A.Files\r\nUninstall=A.Old\r\n"
                           "[B]\r\nCopyFiles=B.Files, A.Files\r\nUninstall=B.Files\r\n";

TEST_F(PlanTest, FilesGoToTheirDisksWithTheirSubdirectories) {
    Script(std::string(kComponents) +
           "[SourceDisksNames]\r\n1=\"Disk One\",x\r\n2=Disk Two\r\n4=Disk Four\r\n"
           "[SourceDisksFiles]\r\nONE.EXE=1\r\nTWO.DLL=2,DATA,100\r\nOLD.TXT=2,\r\n"
           "[DestinationDirs]\r\nA.Files=10,SUB\r\nB.Files=BIN\r\nA.Old=0\r\n"
           "[A.Files]\r\nONE.EXE   \r\n[B.Files]\r\nTWO.DLL\r\n[A.Old]\r\nOLD.TXT\r\n");
    Find("A")->TypeState = STATE_ON;
    Find("B")->TypeState = STATE_ON;
    ASSERT_EQ(Build(), 0);

    // Keys 1 and 2 only: the missing 3 ends the table.
    ASSERT_NE(SourceDiskList, nullptr);
    EXPECT_STREQ(SourceDiskList->label, "Disk One");
    EXPECT_STREQ(SourceDiskList->path, "D:\\SRC");
    ASSERT_NE(SourceDiskList->next, nullptr);
    EXPECT_EQ(SourceDiskList->next->next, nullptr);
    EXPECT_EQ(FindSourceDisk(SourceDiskList, 4), nullptr);
    // A.Files twice (A's own list, then B's); trailing blanks trimmed; the
    // logical id 10 with ",SUB" unused; a relative directory kept relative.
    EXPECT_EQ(Plan(), (std::vector<std::string>{"1:+ONE.EXE@C:\\WINDOWS", "1:+ONE.EXE@C:\\WINDOWS",
                                                "2:+TWO.DLL@BIN\\DATA"}));
    EXPECT_EQ(FileTotal, 3);

    // Not selected: the Uninstall lists, planned as removals, behind the first run.
    Find("A")->TypeState = STATE_OFF;
    Find("B")->TypeState = STATE_OFF;
    FileTotal = 0;
    ASSERT_EQ(BuildCopyList("C:\\S\\SETUP.INF", CatalogueRoot, &SourceDiskList), 0);
    EXPECT_EQ(Plan().back(), "2:-TWO.DLL@BIN\\DATA");
    EXPECT_EQ(Plan()[3], "2:-OLD.TXT@0") << "a value of 0 is the directory named 0";
    EXPECT_EQ(FileTotal, 2);
}

TEST_F(PlanTest, BadDiskNumbersStopThePlan) {
    struct Case {
        const char* value;
        int status;
    } cases[] = {
        {"4", ERR_DISK_UNDEFINED}, // no key 3 in [SourceDisksNames], so no disk 4
        {"3", ERR_DISK_UNDEFINED},
        {"0", ERR_DISK_NUMBER},
        {"-1,X", ERR_DISK_NUMBER},
        {"", ERR_DISK_NUMBER}, // the file has no line
        {"2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TearDown();
        SetUp();
        std::string line = *c.value ? std::string("F.DAT=") + c.value + "\r\n" : "";
        Script(std::string(kComponents) + "[SourceDisksNames]\r\n1=One\r\n2=Two\r\n4=Four\r\n" +
               "[SourceDisksFiles]\r\nG.DAT=1\r\n" + line + "[A.Files]\r\nG.DAT\r\nF.DAT\r\n");
        Find("A")->TypeState = STATE_ON;
        EXPECT_EQ(Build(), c.status);
        EXPECT_EQ(FileTotal, c.status ? 1 : 2) << "entries added before the error stay";
    }
}

TEST_F(PlanTest, ModesChooseWhatIsPlanned) {
    const std::string script =
        std::string(kComponents) +
        "[SourceDisksNames]\r\n1=One\r\n2=Two\r\n"
        "[SourceDisksFiles]\r\nSETUP.EXE=1\r\nA1=1\r\nB1=1\r\nOLD=1\r\n"
        "[DestinationDirs]\r\nsetup.copy=SETUP\r\nsetup.remove=SETUP\r\n"
        "[setup.copy]\r\nSETUP.EXE\r\n[setup.remove]\r\nSETUP.EXE\r\n"
        "[A.Files]\r\nA1\r\n[A.Old]\r\nOLD\r\n[B.Files]\r\nB1\r\n"
        "[Board.Install]\r\nDiskNumber=2\r\n[Other.Install]\r\nCopyFiles=X\r\n";
    struct Case {
        const char* name;
        DWORD mode;
        int a_installed, a_modify, b_installed, b_modify;
        const char* board_section;
        std::vector<std::string> plan;
    } cases[] = {
        {"first installation",
         MODE_FIRST_INSTALL,
         0,
         0,
         0,
         0,
         "Board.Install",
         {"1:+SETUP.EXE@SETUP", "1:+A1@", "1:-B1@", "2:+DRIVER Board.Install"}},
        {"removal",
         MODE_MAINTENANCE | MODE_REMOVE,
         1,
         1,
         1,
         1,
         "Other.Install",
         {"1:-SETUP.EXE@SETUP", "1:-OLD@", "1:-B1@", "1:-DRIVER Other.Install"}},
        {"modify", MODE_MAINTENANCE | MODE_MODIFY, 1, 1, 1, 0, "Board.Install", {"1:-B1@"}},
        {"modify, board added",
         MODE_MAINTENANCE | MODE_MODIFY,
         0,
         1,
         0,
         0,
         "Board.Install",
         {"1:+A1@", "2:+DRIVER Board.Install"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Script(script);
        ASSERT_EQ(AddBoardComponent("C:\\S\\SETUP.INF", "Maker", "Board", "Board", c.board_section,
                                    CatalogueRoot),
                  0);
        ModeFlags = c.mode;
        Find("A")->TypeState = STATE_ON;
        Find("A")->InstalledState = c.a_installed;
        Find("A")->ModifyState = c.a_modify;
        Find("B")->InstalledState = c.b_installed;
        Find("B")->ModifyState = c.b_modify;
        for (Component* x = CatalogueRoot; x; x = NextInWalk(x))
            if (x->IsBoard) {
                x->TypeState = STATE_ON;
                x->InstalledState = c.a_installed;
                x->ModifyState = c.a_modify;
            }
        ASSERT_EQ(Build(), 0);
        EXPECT_EQ(Plan(), c.plan);
        int files = 0;
        for (const std::string& p : c.plan)
            files += p.find("DRIVER") == std::string::npos;
        EXPECT_EQ(FileTotal, files) << "the driver entry is not counted";
    }
}

// ---- The copy walk over the sample distribution ----

// The dialogs of the copy walk as the idle handler records them.
const std::string kDiskPrompt = std::to_string(IDD_DISK_PROMPT);
const std::string kFileNotFound = std::to_string(IDD_FILE_NOT_FOUND);
const std::string kFileVersion = std::to_string(IDD_FILE_VERSION);

std::string ControlText(HWND dialog, int id) {
    char text[512];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class CopyWalkTest : public ProgramTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.drives['D'] = Scratch("cd");
        options.drives['A'] = Scratch("floppy");
        options.drives['E'] = Scratch("small");
        options.free_caps['E'] = 2000;
    }
    void SetUp() override {
        ProgramTest::SetUp();
        UseModule(W95_RESOURCE_MODULE);
        std::snprintf(ProductDir, sizeof ProductDir, "C:\\KORVEX");
        std::snprintf(InstallingText, sizeof InstallingText, "Copying file:");
        steps_.Install(
            [](const w95::ModalDialog& d) { PostMessageA(d.window, WM_COMMAND, IDCANCEL, 0); });
    }
    void TearDown() override {
        steps_.Uninstall();
        DropPlan();
        ProgramTest::TearDown();
    }

    // Lays a built disk (DISK1, DISK2, NEWER) into a host folder.
    static void Lay(const std::string& disk, const std::string& host) {
        fs::create_directories(host);
        fs::copy(std::string(SAMPLE_DIST) + "/" + disk, host,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    static std::string Built(const std::string& file) {
        return ReadHost(std::string(SAMPLE_DIST) + "/" + file);
    }

    // Reads the sample script from `inf` and selects every component (or
    // only `only`); a custom run without the setup program's own files
    // unless `first` is set.
    void Catalogue(const char* inf, const char* only = nullptr, bool first = false) {
        std::snprintf(SetupInfPath, sizeof SetupInfPath, "%s", inf);
        ASSERT_EQ(BuildCatalogue(SetupInfPath, &CatalogueRoot), 0);
        ModeFlags = MODE_TYPE_CUSTOM | (first ? MODE_FIRST_INSTALL : 0);
        for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
            c->TypeState = !only || std::string(c->Name) == only ? STATE_ON : STATE_OFF;
    }
    int Run() { return PrepareAndCopyFiles(SetupInfPath, CatalogueRoot, NULL); }

    // The files below a host folder, relative, with their sizes.
    static std::map<std::string, uintmax_t> Files(const std::string& host) {
        std::map<std::string, uintmax_t> out;
        if (!fs::exists(host))
            return out;
        for (const auto& e : fs::recursive_directory_iterator(host))
            if (e.is_regular_file())
                out[fs::relative(e.path(), host).string()] = e.file_size();
        return out;
    }
    void ExpectSampleInstalled() {
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVVIEW.EXE"), Built("DISK1/KVVIEW.EXE"));
        EXPECT_SAME(ReadWin("C:\\KORVEX\\README.TXT"), Built("DISK1/README.TXT"));
        // Expanded from KVMON.EX_, KVSWITCH.EX_ and HELP\KVVIEW.HL_, byte for byte.
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVMON.EXE"), ReadHost(SAMPLE_PE "/KVMON.EXE"));
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"), ReadHost(SAMPLE_PE "/KVSWITCH.EXE"));
        EXPECT_SAME(ReadWin("C:\\KORVEX\\HELP\\KVVIEW.HLP"), ReadHost(SAMPLE_HELP));
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.DLL"), Built("DISK2/KVSWITCH.DLL"));
        EXPECT_EQ(FilePosition, FileTotal) << "one progress step per file";
    }

    // The dialogs shown so far: template ids, or titles of dialogs without one.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const w95::ModalDialog& d : steps_.seen)
            shown.push_back(d.template_id ? std::to_string(d.template_id) : d.title);
        return shown;
    }

    testing_support::DialogSteps steps_;
};

TEST_F(CopyWalkTest, BothDisksInOneFolder) {
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF", nullptr, true);
    ASSERT_EQ(Run(), 0);
    ExpectSampleInstalled();
    EXPECT_SAME(ReadWin("C:\\KORVEX\\SETUP\\SETUP.INF"), Built("DISK1/SETUP.INF"));
    EXPECT_EQ(FileTotal, 10);
    EXPECT_TRUE(steps_.seen.empty()) << "no prompt: every file was where its disk is";
    // Only the installed files: no temporary copies left anywhere.
    EXPECT_EQ(Files(HostC("C:\\KORVEX")).size(), 10u);
}

TEST_F(CopyWalkTest, SiblingDiskFoldersNeedNoPrompt) {
    Lay("DISK1", Scratch("cd") + "/KVX/DISK1");
    Lay("DISK2", Scratch("cd") + "/KVX/DISK2");
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\KVX\\DISK1");
    Catalogue("D:\\KVX\\DISK1\\SETUP.INF");
    ASSERT_EQ(Run(), 0);
    ExpectSampleInstalled();
    EXPECT_TRUE(steps_.seen.empty());
}

// One floppy drive: disk 1 in A:, and disk 2 inserted when the prompt asks.
TEST_F(CopyWalkTest, TheDiskIsChangedAtThePrompt) {
    Lay("DISK1", Scratch("disk1"));
    Lay("DISK2", Scratch("disk2"));
    std::string error;
    ASSERT_TRUE(w95::Machine::current().change_disk('A', Scratch("disk1"), error)) << error;
    std::snprintf(SourceDir, sizeof SourceDir, "A:\\");
    Catalogue("A:\\SETUP.INF");
    std::string message, label, path;
    steps_ = {
        // OK with disk 1 still in: the prompt stays.
        [&](const w95::ModalDialog& d) {
            message = ControlText(d.content, IDC_DISK_MESSAGE);
            label = ControlText(d.content, IDC_DISK_LABEL);
            path = ControlText(d.content, IDC_DISK_PATH);
            w95::click(GetDlgItem(d.content, IDOK));
        },
        [&](const w95::ModalDialog& d) {
            EXPECT_TRUE(IsWindowVisible(d.window)) << "shown again after the check";
            std::string e;
            EXPECT_TRUE(w95::Machine::current().change_disk('A', Scratch("disk2"), e)) << e;
            w95::click(GetDlgItem(d.content, IDOK));
        },
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{kDiskPrompt, kDiskPrompt}));
    EXPECT_EQ(message, "Please insert Korvex Setup disk 2, then click OK.");
    EXPECT_EQ(label, "Korvex Display Utilities Disk 2");
    EXPECT_EQ(path, "A:\\");
    EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"), ReadHost(SAMPLE_PE "/KVSWITCH.EXE"));
    EXPECT_SAME(ReadWin("C:\\KORVEX\\HELP\\KVVIEW.HLP"), ReadHost(SAMPLE_HELP));
}

TEST_F(CopyWalkTest, CancelAtTheDiskPromptEndsTheWalk) {
    Lay("DISK1", Scratch("disk1"));
    std::string error;
    ASSERT_TRUE(w95::Machine::current().change_disk('A', Scratch("disk1"), error)) << error;
    std::snprintf(SourceDir, sizeof SourceDir, "A:\\");
    Catalogue("A:\\SETUP.INF");
    steps_ = {[](const w95::ModalDialog& d) {
        w95::press_key(VK_ESCAPE);
        (void)d;
    }};
    EXPECT_EQ(Run(), ERR_CANCELLED);
    EXPECT_EQ(Shown(), (std::vector<std::string>{kDiskPrompt}));
    EXPECT_SAME(ReadWin("C:\\KORVEX\\KVVIEW.EXE"), Built("DISK1/KVVIEW.EXE"))
        << "disk 1 stays done";
    EXPECT_FALSE(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"));
}

// A file of disk 2 is missing; the user browses to the folder that has it.
TEST_F(CopyWalkTest, AMissingFileIsFoundThroughBrowse) {
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    fs::create_directories(Scratch("cd") + "/ELSEWHERE");
    fs::rename(Scratch("cd") + "/KVSWITCH.DLL", Scratch("cd") + "/ELSEWHERE/KVSWITCH.DLL");
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF", "Resolution Switcher");
    std::string fileLine, message;
    steps_ = {
        // The disk prompt for disk 2 first: the disk is where it was.
        [](const w95::ModalDialog& d) { w95::click(GetDlgItem(d.content, IDOK)); },
        [&](const w95::ModalDialog& d) {
            fileLine = ControlText(d.content, IDC_MISSING_FILE);
            message = ControlText(d.content, IDC_MISSING_MESSAGE);
            EXPECT_EQ(ControlText(d.content, IDC_PATH), "D:\\");
            w95::click(GetDlgItem(d.content, IDC_BROWSE));
        },
        [](const w95::ModalDialog& d) {
            EXPECT_EQ(d.title, w95::kFolderPickerTitle);
            SetDlgItemTextA(d.window, w95::kPickerPathId, "D:\\ELSEWHERE");
            w95::click(GetDlgItem(d.window, IDOK));
        },
        [](const w95::ModalDialog& d) {
            EXPECT_EQ(ControlText(d.content, IDC_PATH), "D:\\ELSEWHERE");
            w95::click(GetDlgItem(d.content, IDC_RETRY));
        },
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{kDiskPrompt, kFileNotFound,
                                                 w95::kFolderPickerTitle, kFileNotFound}));
    EXPECT_EQ(fileLine, "Missing file: KVSWITCH.DLL");
    EXPECT_NE(message.find("Korvex Display Utilities Disk 2"), std::string::npos) << message;
    EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.DLL"), Built("DISK2/KVSWITCH.DLL"));
    EXPECT_STREQ(SourceDir, "D:\\ELSEWHERE");
}

TEST_F(CopyWalkTest, AMissingFileCanBeSkippedOrTheRunCancelled) {
    struct Case {
        const char* name;
        int button;  // in the file-not-found dialog
        int confirm; // answer to "Quit Setup"
        int status;
        size_t boxes;
    } cases[] = {
        {"skip", IDC_SKIP, IDYES, 0, 0},
        {"cancel, confirmed", IDCANCEL, IDYES, ERR_CANCELLED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Scratch("cd"));
        Lay("DISK1", Scratch("cd"));
        Lay("DISK2", Scratch("cd"));
        fs::remove(Scratch("cd") + "/KVSWITCH.DLL");
        std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
        FreeCatalogue(&CatalogueRoot);
        DropPlan();
        boxes_.clear();
        steps_.seen.clear();
        answer_ = c.confirm;
        Catalogue("D:\\SETUP.INF", "Resolution Switcher");
        const int button = c.button;
        steps_ = {
            [](const w95::ModalDialog& d) { w95::click(GetDlgItem(d.content, IDOK)); },
            [button](const w95::ModalDialog& d) { w95::click(GetDlgItem(d.content, button)); }};
        EXPECT_EQ(Run(), c.status);
        EXPECT_EQ(boxes_.size(), c.boxes);
        EXPECT_FALSE(ReadWin("C:\\KORVEX\\KVSWITCH.DLL"));
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"), ReadHost(SAMPLE_PE "/KVSWITCH.EXE"));
    }
}

// The installed KVSWITCH.DLL is a later build than the one on the disk.
TEST_F(CopyWalkTest, AnOlderFileAsksBeforeReplacingANewerOne) {
    struct Case {
        const char* name;
        int button;
        const char* expected; // built file left installed
    } cases[] = {
        {"keep", IDC_KEEP, "NEWER/KVSWITCH.DLL"},
        {"replace", IDC_REPLACE, "DISK2/KVSWITCH.DLL"},
        {"escape replaces", 0, "DISK2/KVSWITCH.DLL"},
    };
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateDirectoryA("C:\\KORVEX", nullptr);
        ASSERT_TRUE(WriteWin("C:\\KORVEX\\KVSWITCH.DLL", Built("NEWER/KVSWITCH.DLL")));
        std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
        FreeCatalogue(&CatalogueRoot);
        DropPlan();
        steps_.seen.clear();
        Catalogue("D:\\SETUP.INF", "Resolution Switcher");
        std::string name, description, version;
        const int button = c.button;
        steps_ = {[&, button](const w95::ModalDialog& d) {
            name = ControlText(d.content, IDC_FILE_NAME);
            description = ControlText(d.content, IDC_FILE_DESCRIPTION);
            version = ControlText(d.content, IDC_FILE_VERSION);
            if (button)
                w95::click(GetDlgItem(d.content, button));
            else
                w95::press_key(VK_ESCAPE);
        }};
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(Shown(), (std::vector<std::string>{kFileVersion}));
        EXPECT_EQ(name, "kvswitch.dll");
        EXPECT_EQ(description, "Korvex Resolution Switcher Library");
        EXPECT_EQ(version, "1.30");
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.DLL"), Built(c.expected));
        EXPECT_EQ(Files(HostC("C:\\KORVEX")).size(), 2u) << "no temporary copy left";
    }
}

// The installed file is in use: the new copy waits in C:\ and replaces it
// when Windows next starts.
TEST_F(CopyWalkTest, AFileInUseIsReplacedAtTheNextStart) {
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    CreateDirectoryA("C:\\KORVEX", nullptr);
    ASSERT_TRUE(WriteWin("C:\\KORVEX\\KVSWITCH.EXE", "the running switcher"));
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF", "Resolution Switcher");
    {
        w95::InUseHold hold;
        ASSERT_TRUE(w95::hold_in_use("C:\\KORVEX\\KVSWITCH.EXE", hold));
        ASSERT_EQ(Run(), 0);
        EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"), "the running switcher");
        EXPECT_SAME(ReadWin("C:\\KVSWITCH.EXE"), ReadHost(SAMPLE_PE "/KVSWITCH.EXE"));
        char rename[512];
        GetPrivateProfileSectionA("Rename", rename, sizeof rename, "wininit.ini");
        EXPECT_STREQ(rename, "C:\\KORVEX\\KVSWITCH.EXE=C:\\KVSWITCH.EXE");
    }
    const w95::StartupReport report = w95::carry_out_startup();
    EXPECT_EQ(report.failed(), 0);
    EXPECT_SAME(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"), ReadHost(SAMPLE_PE "/KVSWITCH.EXE"));
    EXPECT_FALSE(ReadWin("C:\\KVSWITCH.EXE"));
}

// A file in use in a subfolder of the product is deleted when Windows next
// starts: the line names its full path, since the current directory of the
// removal means nothing then.
TEST_F(CopyWalkTest, AFileInUseInASubfolderIsDeletedAtTheNextStart) {
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF", "Help Files");
    ASSERT_EQ(Run(), 0);
    ASSERT_TRUE(ReadWin("C:\\KORVEX\\HELP\\KVVIEW.HLP"));

    FreeCatalogue(&CatalogueRoot);
    DropPlan();
    Catalogue("D:\\SETUP.INF");
    ModeFlags = MODE_REMOVE;
    {
        w95::InUseHold hold;
        ASSERT_TRUE(w95::hold_in_use("C:\\KORVEX\\HELP\\KVVIEW.HLP", hold));
        ASSERT_EQ(Run(), 0);
    }
    char rename[512] = "";
    GetPrivateProfileSectionA("Rename", rename, sizeof rename, "wininit.ini");
    EXPECT_STREQ(rename, "NUL=C:\\KORVEX\\HELP\\KVVIEW.HLP");
    fs::remove_all(HostC("C:\\KORVEX\\SETUP"));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS")); // as at the next start
    const w95::StartupReport report = w95::carry_out_startup();
    EXPECT_EQ(report.failed(), 0) << w95::describe_startup(report);
    EXPECT_FALSE(ReadWin("C:\\KORVEX\\HELP\\KVVIEW.HLP"));
}

// A file that was in use at its installation, and is removed before the
// restart: the copy waiting in C:\ must not bring it back.
TEST_F(CopyWalkTest, ARemovedFileIsNotBroughtBackByTheCopyWaitingForIt) {
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    CreateDirectoryA("C:\\KORVEX", nullptr);
    ASSERT_TRUE(WriteWin("C:\\KORVEX\\KVSWITCH.EXE", "the running switcher"));
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF", "Resolution Switcher");
    {
        w95::InUseHold hold;
        ASSERT_TRUE(w95::hold_in_use("C:\\KORVEX\\KVSWITCH.EXE", hold));
        ASSERT_EQ(Run(), 0);
    }
    ASSERT_TRUE(ReadWin("C:\\KVSWITCH.EXE"));

    FreeCatalogue(&CatalogueRoot);
    DropPlan();
    Catalogue("D:\\SETUP.INF");
    ModeFlags = MODE_REMOVE;
    ASSERT_EQ(Run(), 0);
    char rename[512] = "";
    GetPrivateProfileSectionA("Rename", rename, sizeof rename, "wininit.ini");
    EXPECT_STREQ(rename, "");
    EXPECT_FALSE(ReadWin("C:\\KVSWITCH.EXE")) << "the waiting copy goes with its line";
    w95::carry_out_startup();
    EXPECT_FALSE(ReadWin("C:\\KORVEX\\KVSWITCH.EXE"));
}

// Damaged sources are not installed: the walk treats them as not found and
// asks; nothing is left at the destination.  Full and missing drives end
// the walk with the failure.
TEST_F(CopyWalkTest, BadSourcesAndDestinationsLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(const std::string& cd)> spoil;
        const char* product;
        const char* spoiled; // must not be installed
        bool asked;          // the file-not-found dialog came (and was cancelled)
        int status;          // 0: any failure other than a cancel
    } cases[] = {
        {"truncated compressed file",
         [](const std::string& cd) {
             std::string bytes = ReadHost(cd + "/KVSWITCH.EX_");
             WriteHost(cd + "/KVSWITCH.EX_", bytes.substr(0, bytes.size() / 2));
         },
         "C:\\KORVEX", "KVSWITCH.EXE", true, ERR_CANCELLED},
        {"damaged version resource",
         [](const std::string& cd) {
             std::string bytes = ReadHost(cd + "/KVSWITCH.DLL");
             size_t at = bytes.find("\xBD\x04\xEF\xFE");
             ASSERT_NE(at, std::string::npos);
             bytes.replace(at + 8, 8, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
             bytes.replace(at - 40, 2, "\xFF\x7F"); // the block's length
             WriteHost(cd + "/KVSWITCH.DLL", bytes);
         },
         "C:\\KORVEX", "KVSWITCH.DLL", true, ERR_CANCELLED},
        {"source is a folder",
         [](const std::string& cd) {
             fs::remove(cd + "/KVSWITCH.EX_");
             fs::create_directories(cd + "/KVSWITCH.EXE");
         },
         "C:\\KORVEX", "KVSWITCH.EXE", true, ERR_CANCELLED},
        {"drive that does not exist", [](const std::string&) {}, "Q:\\KORVEX", "", false, 0},
        {"full drive", [](const std::string&) {}, "E:\\KORVEX", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Scratch("cd"));
        fs::remove_all(HostC("C:\\KORVEX"));
        Lay("DISK1", Scratch("cd"));
        Lay("DISK2", Scratch("cd"));
        c.spoil(Scratch("cd"));
        const std::string registry = ReadHost(machine_ + "/registry.reg");
        std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
        std::snprintf(ProductDir, sizeof ProductDir, "%s", c.product);
        FreeCatalogue(&CatalogueRoot);
        DropPlan();
        steps_.seen.clear();
        boxes_.clear();
        answer_ = IDYES;
        Catalogue("D:\\SETUP.INF", "Resolution Switcher");
        steps_ = {[](const w95::ModalDialog& d) { w95::click(GetDlgItem(d.content, IDOK)); },
                  [](const w95::ModalDialog& d) { w95::click(GetDlgItem(d.content, IDCANCEL)); }};
        const int status = Run();
        if (c.status)
            EXPECT_EQ(status, c.status);
        else
            EXPECT_TRUE(status != 0 && status != ERR_CANCELLED) << status;
        EXPECT_EQ(!Shown().empty() && Shown().back() == kFileNotFound, c.asked);
        steps_.clear();
        EXPECT_EQ(ReadHost(machine_ + "/registry.reg"), registry);
        char rename[64];
        EXPECT_EQ(GetPrivateProfileSectionA("Rename", rename, sizeof rename, "wininit.ini"), 0u);
        // Whatever the switcher's entries left: complete files only.
        for (const auto& [file, size] : Files(Scratch("small")))
            ADD_FAILURE() << "left on the full drive: " << file;
        for (const auto& [file, size] : Files(HostC("C:\\KORVEX"))) {
            EXPECT_EQ(file.find(".TMP"), std::string::npos) << file;
            EXPECT_NE(file, c.spoiled) << "a damaged source was installed";
        }
        EXPECT_TRUE(Files(HostC("C:\\")).count("KVSWITCH.EXE") == 0 &&
                    Files(HostC("C:\\")).count("KVSWITCH.DLL") == 0);
    }
}

TEST_F(CopyWalkTest, RemovalDeletesAndKeepsTheRunningSetupCopy) {
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF", nullptr, true);
    ASSERT_EQ(Run(), 0);

    // The maintenance run started from C:\KORVEX\SETUP removes everything;
    // the setup program's own files there are only recorded.
    FreeCatalogue(&CatalogueRoot);
    DropPlan();
    std::snprintf(ProductDirAtStart, sizeof ProductDirAtStart, "c:\\korvex");
    std::snprintf(SetupCopyDir, sizeof SetupCopyDir, "SETUP");
    std::snprintf(SetupInfPath, sizeof SetupInfPath, "C:\\KORVEX\\SETUP\\SETUP.INF");
    ASSERT_EQ(BuildCatalogue(SetupInfPath, &CatalogueRoot), 0);
    ModeFlags = MODE_MAINTENANCE | MODE_REMOVE;
    EXPECT_EQ(Run(), 0);
    for (const char* gone : {"KVVIEW.EXE", "KVMON.EXE", "KVSWITCH.EXE", "HELP\\KVVIEW.HLP"})
        EXPECT_FALSE(ReadWin((std::string("C:\\KORVEX\\") + gone).c_str())) << gone;
    EXPECT_TRUE(ReadWin("C:\\KORVEX\\SETUP\\INSTALL.EXE")) << "the running copy stays";
    ASSERT_EQ(SelfDeleteCount, 4);
    EXPECT_STREQ(SelfDeleteList[0], "INSTALL.EXE");
    EXPECT_STREQ(SelfDeleteList[3], "SETUP.INF");
}

// Cancel on the wizard, or a quit in the queue, ends the process before the
// next file.
TEST_F(CopyWalkTest, CancelEndsTheProcessWithExitCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Lay("DISK1", Scratch("cd"));
    Lay("DISK2", Scratch("cd"));
    std::snprintf(SourceDir, sizeof SourceDir, "D:\\");
    Catalogue("D:\\SETUP.INF");
    EXPECT_EXIT(
        {
            CancelRequested = 1;
            Run();
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            PostQuitMessage(0);
            Run();
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(ReadWin("C:\\KORVEX\\KVVIEW.EXE")) << "nothing was copied";
}

} // namespace
