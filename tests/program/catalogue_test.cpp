// catalogue_test.cpp: the component catalogue built from setup.inf, the
// selection states and the dependency checks.
#include "program_test.h"

#include "control/errors.h"
#include "control/globals.h"
#include "prompts/depend.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "w95/user/automation_hooks.h"
#include "w95/user/msgbox.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

using testing_support::ProgramTest;

namespace {

// Windows-side path that every test here writes its script to and builds from; components and the
// board record it as their InfPath.
const char kInf[] = "C:\\SETUP\\setup.inf";

// Fixture over the global CatalogueRoot: tests that build more than once free the previous tree
// with FreeCatalogue(&CatalogueRoot) first, so each walk sees one build only.
class CatalogueTest : public ProgramTest {
  protected:
    // Writes the script text to the host file behind kInf, then builds into CatalogueRoot; the
    // BuildCatalogue status (0, or an ERR_ code) is returned so a test can assert either.
    int Build(const std::string& inf) {
        WriteHost(HostC(kInf), inf);
        return BuildCatalogue(kInf, &CatalogueRoot);
    }
    // The walk as "name(parent)" entries.
    static std::vector<std::string> Walk() {
        // Follows NextInWalk from the root; the root and top-level components have no parent and
        // print as "name()", and an empty catalogue gives an empty vector.
        std::vector<std::string> out;
        for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
            out.push_back(std::string(c->Name) + "(" + (c->ParentNode ? c->ParentNode->Name : "") +
                          ")");
        return out;
    }
    // Linear search in walk order by exact name; nullptr when no component matches, so callers
    // assert before dereferencing where it matters.
    static Component* Find(const char* name) {
        for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
            if (std::string(c->Name) == name)
                return c;
        return nullptr;
    }
};

// Top-level components keep their listing order and are linked as siblings; a component whose
// section names a Parent becomes that parent's child, in listing order.
TEST_F(CatalogueTest, TreeFollowsOptionalComponents) {
    ASSERT_EQ(Build("[Optional Components]\r\nA\r\nB\r\nC\r\nD\r\n"
                    "[C]\r\nParent=A\r\n[D]\r\nParent=A\r\n"),
              0);
    // Children come right after their parent and before the parent's next sibling, so B is walked
    // last although it was listed before C and D.
    std::vector<std::string> expected = {"A()", "C(A)", "D(A)", "B()"};
    EXPECT_EQ(Walk(), expected);
    Component* a = Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ChildCount, 2);
    EXPECT_EQ(a->FirstChild, Find("C"));
    EXPECT_EQ(Find("D")->PrevSibling, Find("C"));
    EXPECT_EQ(a->NextSibling, Find("B"));
    // LastSibling and FirstSibling move along the sibling chain in either direction; FirstSibling
    // of nullptr gives nullptr instead of failing.
    EXPECT_EQ(LastSibling(Find("C")), Find("D"));
    EXPECT_EQ(FirstSibling(Find("D")), Find("C"));
    EXPECT_EQ(FirstSibling(nullptr), nullptr);
}

TEST_F(CatalogueTest, ParentsMustComeFirst) {
    struct Case {
        const char* inf;
        int status;
        std::vector<std::string> walk;
    } cases[] = {
        // A child listed before its parent stops the build; it is dropped.
        {"[Optional Components]\r\nA\r\nC\r\nB\r\n[C]\r\nParent=B\r\n", ERR_BAD_PARENT, {"A()"}},
        // The first component becomes the root whatever its Parent says.
        {"[Optional Components]\r\nC\r\nA\r\n[C]\r\nParent=A\r\n", 0, {"C()", "A()"}},
        // A Parent matches the first component whose name begins it.
        {"[Optional Components]\r\nTool\r\nTools\r\nX\r\n[X]\r\nParent=Tools\r\n",
         0,
         {"Tool()", "X(Tool)", "Tools()"}},
        {"[Optional Components]\r\n", 0, {}},
        {"[Other]\r\nx=1\r\n", 0, {}},
    };
    // Each case starts from an empty tree; in the first case the build stops at C with
    // ERR_BAD_PARENT, but A, built before it, stays and is walked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inf);
        FreeCatalogue(&CatalogueRoot);
        EXPECT_EQ(Build(c.inf), c.status);
        EXPECT_EQ(Walk(), c.walk);
    }
    FreeCatalogue(&CatalogueRoot);
    // A missing script gives ERR_FILE_MISSING and leaves the root null; freeing through a null
    // root pointer gives ERR_NO_CATALOGUE.
    EXPECT_EQ(BuildCatalogue("C:\\NOWHERE\\setup.inf", &CatalogueRoot), ERR_FILE_MISSING);
    EXPECT_EQ(CatalogueRoot, nullptr);
    EXPECT_EQ(FreeCatalogue(nullptr), ERR_NO_CATALOGUE);
}

// Each key of the component's section lands in its own field, and OptionDesc also fills
// ScriptDesc; an empty CopyFiles names no file list, so Size stays 0 and no box appears.
TEST_F(CatalogueTest, ComponentKeysAreRead) {
    ASSERT_EQ(Build("[Optional Components]\r\nViewer\r\n"
                    "[Viewer]\r\nOptionDesc=Picture Viewer\r\nTip=Shows pictures\r\n"
                    "CopyFiles=\r\nDelFiles=Old.Files\r\nUpdateInis=V.Inis\r\n"
                    "ProgramGroups=V.Groups\r\nAddReg=V.Reg\r\nDelReg=V.UnReg\r\n"
                    "Uninstall=V.Files\r\nExecute=kvsetup.exe /q\r\nDependency=12\r\n"
                    "Type=1234\r\n"),
              0);
    Component* v = Find("Viewer");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->OptionDesc, "Picture Viewer");
    EXPECT_STREQ(v->ScriptDesc, "Picture Viewer");
    EXPECT_STREQ(v->Tip, "Shows pictures");
    EXPECT_STREQ(v->DelFiles, "Old.Files");
    EXPECT_STREQ(v->UpdateInis, "V.Inis");
    EXPECT_STREQ(v->ProgramGroups, "V.Groups");
    EXPECT_STREQ(v->AddReg, "V.Reg");
    EXPECT_STREQ(v->DelReg, "V.UnReg");
    EXPECT_STREQ(v->Uninstall, "V.Files");
    EXPECT_STREQ(v->Execute, "kvsetup.exe /q");
    EXPECT_STREQ(v->InfPath, kInf);
    // Dependency and Type are read as numbers, and Type from no more than its first characters:
    // "1234" becomes 123.
    EXPECT_EQ(v->Dependency, 12u);
    EXPECT_EQ(v->Type, 123u); // three characters at most
    EXPECT_EQ(v->Size, 0);
    EXPECT_TRUE(boxes_.empty());
}

// X's Size is the sum of the third field of every file in its CopyFiles sections, e.g. 1500 + 2500
// + 3500 = 7500; a file with no declaration or no third field raises a box with its name and adds
// nothing, and an empty third field adds 0.
TEST_F(CatalogueTest, SizesComeFromSourceDisksFiles) {
    const std::string files = "[One]\r\na.dll\r\nb.dll\r\n[Two]\r\nc.exe\r\n";
    struct Case {
        const char* declarations;
        int size;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a.dll=1,,1500\r\nb.dll=1,,2500\r\nc.exe=2,,3500\r\n", 7500, {}},
        {"a.dll=1,,1500\r\nc.exe=2,,3500\r\n", 5000, {"b.dll"}},
        {"a.dll=1,,1500\r\nb.dll=1\r\nc.exe=2,,\r\n", 1500, {"b.dll"}}, // an empty third field is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        FreeCatalogue(&CatalogueRoot);
        // Boxes are cleared per case so each case's expected list of names is compared on its own.
        boxes_.clear();
        ASSERT_EQ(Build("[Optional Components]\r\nX\r\n[X]\r\nCopyFiles=One, Two\r\n" + files +
                        "[SourceDisksFiles]\r\n" + c.declarations),
                  0);
        EXPECT_EQ(Find("X")->Size, c.size);
        // Sizes are compared first so the indexed loop below never reads past either vector.
        ASSERT_EQ(boxes_.size(), c.boxes.size());
        for (size_t i = 0; i < boxes_.size(); ++i) {
            EXPECT_EQ(boxes_[i].text, c.boxes[i]);
            EXPECT_EQ(boxes_[i].caption, "File not declared in SourceDiskFiles");
        }
    }
}

// The board component is added as an unnamed top-level component after A. Its descriptions and
// maker come from the arguments; from its install section Dependency, Uninstall and the CopyFiles
// size (9000) are taken, while AddReg and OptionDesc are not. It gets Type 1 and starts ON.
TEST_F(CatalogueTest, BoardComponentJoinsAndLeaves) {
    ASSERT_EQ(Build("[Optional Components]\r\nA\r\n"
                    "[Vx4.Install]\r\nCopyFiles=Drv\r\nUninstall=Drv\r\nAddReg=Ignored\r\n"
                    "Dependency=4\r\nOptionDesc=Ignored too\r\n"
                    "[Drv]\r\nvx4.drv\r\n[SourceDisksFiles]\r\nvx4.drv=1,,9000\r\n"),
              0);
    ASSERT_EQ(AddBoardComponent(kInf, "Korvex Systems", "Korvex Vx4 PCI", "Vx4 (PCI)",
                                "Vx4.Install", CatalogueRoot),
              0);
    ASSERT_NE(BoardComponent, nullptr);
    std::vector<std::string> walk = {"A()", "()"};
    EXPECT_EQ(Walk(), walk);
    EXPECT_EQ(BoardComponent->IsBoard, 1);
    EXPECT_EQ(BoardComponent->Type, 1u);
    EXPECT_EQ(BoardComponent->Dependency, 4u);
    EXPECT_STREQ(BoardComponent->OptionDesc, "Korvex Vx4 PCI");
    EXPECT_STREQ(BoardComponent->ScriptDesc, "Vx4 (PCI)");
    EXPECT_STREQ(BoardComponent->Maker, "Korvex Systems");
    EXPECT_STREQ(BoardComponent->InstallSection, "Vx4.Install");
    EXPECT_STREQ(BoardComponent->AddReg, "");
    EXPECT_STREQ(BoardComponent->Uninstall, "Drv");
    EXPECT_EQ(BoardComponent->Size, 9000);
    EXPECT_STREQ(BoardInfPath, kInf);
    EXPECT_EQ(StateOf(BoardComponent), STATE_ON);

    // Unlinks the board component from the tree and clears the global BoardComponent.
    RemoveBoardComponents(CatalogueRoot);
    EXPECT_EQ(BoardComponent, nullptr);
    walk = {"A()"};
    EXPECT_EQ(Walk(), walk);
}

// With an empty catalogue the board component becomes its root, so walks see
// it and freeing the catalogue frees it.
TEST_F(CatalogueTest, BoardComponentOfAnEmptyCatalogue) {
    // A script without [Optional Components] builds an empty tree, yet its sections are still read
    // for the board.
    ASSERT_EQ(Build("[Board.Install]\r\nExecute=drvsetup.exe\r\n"), 0);
    ASSERT_EQ(CatalogueRoot, nullptr);
    // With a null root the board component itself becomes CatalogueRoot.
    ASSERT_EQ(AddBoardComponent(kInf, "Korvex Systems", "Vx8", "Vx8", "Board.Install", nullptr), 0);
    EXPECT_EQ(CatalogueRoot, BoardComponent);
    EXPECT_STREQ(CatalogueRoot->Execute, "drvsetup.exe");
    RemoveBoardComponents(CatalogueRoot);
    EXPECT_EQ(CatalogueRoot, nullptr);
    EXPECT_EQ(BoardComponent, nullptr);

    ASSERT_EQ(AddBoardComponent(kInf, "Korvex Systems", "Vx8", "Vx8", "Board.Install", nullptr), 0);
    // Freeing the catalogue also resets BoardComponent, since the board was its only member.
    EXPECT_EQ(FreeCatalogue(&CatalogueRoot), 0);
    EXPECT_EQ(CatalogueRoot, nullptr);
    EXPECT_EQ(BoardComponent, nullptr);
}

// For each section in the comma list, each file line gets a "NUL=" line appended below the
// existing [Rename] lines of wininit.ini. Destination 11 resolves to C:\WINDOWS\SYSTEM, and text
// after a ';' is dropped from a file name.
TEST_F(CatalogueTest, RestartDeletesNameEveryFile) {
    WriteHost(HostC("C:\\WINDOWS\\wininit.ini"), "[Rename]\r\nNUL=C:\\OLD.TXT\r\n");
    WriteHost(HostC(kInf), "[DestinationDirs]\r\nSys.Files=11\r\nTool.Files=C:\\KORVEX\r\n"
                           "[Sys.Files]\r\nvx4.drv\r\nvx4.vxd;driver\r\n"
                           "[Tool.Files]\r\nkvview.exe\r\n");
    EXPECT_EQ(ScheduleRestartDeletes("Sys.Files, Tool.Files", kInf), 0);
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\wininit.ini")), "[Rename]\r\nNUL=C:\\OLD.TXT\r\n"
                                                           "NUL=C:\\WINDOWS\\SYSTEM\\vx4.drv\r\n"
                                                           "NUL=C:\\WINDOWS\\SYSTEM\\vx4.vxd\r\n"
                                                           "NUL=C:\\KORVEX\\kvview.exe\r\n");

    // Snapshot taken so the empty list can be shown to write nothing at all.
    const std::string before = ReadHost(HostC("C:\\WINDOWS\\wininit.ini"));
    EXPECT_EQ(ScheduleRestartDeletes("", kInf), 0);
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\wininit.ini")), before);
}

// A name too long for the list of files to delete is said and skipped, never
// cut: cut to 13 characters, KVSWITCH.DLL.OLD would name KVSWITCH.DLL.  A
// relative folder lies below the product directory, so every line names a
// full path.
TEST_F(CatalogueTest, RestartDeletesSkipNamesTooLongAndNameFullPaths) {
    // The resource module is loaded before the run because the boxes about skipped names are
    // checked for their text below.
    UseModule(W95_RESOURCE_MODULE);
    // The current directory differs from the product directory, so a path built relative to it
    // would not match the expected lines.
    std::snprintf(ProductDir, sizeof ProductDir, "C:\\KORVEX");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    WriteHost(HostC(kInf), "[DestinationDirs]\r\nOld.Files=.\r\nHelp.Old=HELP\r\n"
                           "[Old.Files]\r\nKVSWITCH.DLL.OLD\r\nKVVIEW32.EXE\r\n"
                           "KVVIEWER_1995.EXE  ; an old build\r\nABCDEFGH.ABCD\r\n"
                           "[Help.Old]\r\nKVVIEW32.HLP\r\n");
    EXPECT_EQ(ScheduleRestartDeletes("Old.Files, Help.Old", kInf), 0);
    // KVVIEW32.EXE (12 characters) and ABCDEFGH.ABCD (13) fit; KVSWITCH.DLL.OLD (16) and
    // KVVIEWER_1995.EXE (17, after its comment is dropped) are skipped. "." resolves to the
    // product directory and HELP to a folder below it.
    EXPECT_EQ(ReadHost(HostC("C:\\WINDOWS\\wininit.ini")),
              "[Rename]\r\n"
              "NUL=C:\\KORVEX\\KVVIEW32.EXE\r\n"
              "NUL=C:\\KORVEX\\ABCDEFGH.ABCD\r\n"
              "NUL=C:\\KORVEX\\HELP\\KVVIEW32.HLP\r\n");
    // One box for each skipped name, in the order the files are met.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[0].text.find("KVSWITCH.DLL.OLD when Windows restarts"), std::string::npos)
        << boxes_[0].text;
    EXPECT_NE(boxes_[1].text.find("KVVIEWER_1995.EXE when"), std::string::npos) << boxes_[1].text;
}

// ---- Selection states ----

TEST_F(CatalogueTest, CurrentStateFollowsTheMode) {
    // StateOf reads and StateRef writes one of three fields chosen by ModeFlags. With no type bit
    // it is InstalledState, with a type bit TypeState, and in modify mode ModifyState. Reinstall
    // and remove read InstalledState but write TypeState.
    ASSERT_EQ(Build("[Optional Components]\r\nA\r\n"), 0);
    Component* a = Find("A");
    struct Case {
        DWORD mode;
        int* read;
        int* written;
    } cases[] = {
        {0, &a->InstalledState, &a->InstalledState},
        {MODE_FIRST_INSTALL | MODE_BOARD_FOUND, &a->InstalledState, &a->InstalledState},
        {MODE_TYPE_MINIMAL, &a->TypeState, &a->TypeState},
        {MODE_TYPE_TYPICAL, &a->TypeState, &a->TypeState},
        {MODE_TYPE_CUSTOM | MODE_REMOVE, &a->TypeState, &a->TypeState},
        {MODE_REINSTALL, &a->InstalledState, &a->TypeState},
        {MODE_REMOVE, &a->InstalledState, &a->TypeState},
        {MODE_MODIFY | MODE_TYPE_CUSTOM, &a->ModifyState, &a->ModifyState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ModeFlags = c.mode;
        // Each field gets a distinct value so the value read tells which field was used;
        // ModifyInit = 1 keeps modify mode from copying InstalledState over ModifyState.
        a->InstalledState = 11;
        a->TypeState = 12;
        a->ModifyState = 13;
        a->ModifyInit = 1;
        EXPECT_EQ(StateOf(a), *c.read);
        EXPECT_EQ(StateRef(a), c.written);
    }
    // The write of 1 goes to TypeState while the read still returns InstalledState, 0.
    ModeFlags = MODE_REMOVE; // writes and reads differ
    a->InstalledState = 0;
    *StateRef(a) = 1;
    EXPECT_EQ(StateOf(a), 0);

    // A null component reads as 0, and StateRef(nullptr) hands out a scratch word, so writing
    // through it is allowed.
    EXPECT_EQ(StateOf(nullptr), 0);
    *StateRef(nullptr) = 1; // a scratch word: no component changes
    EXPECT_EQ(StateOf(nullptr), 0);
}

// The first read in modify mode copies InstalledState into ModifyState. Later modify reads keep
// ModifyState, until a StateRef call with none of the type and choice bits clears the copy, so the
// next modify read takes InstalledState (1) again.
TEST_F(CatalogueTest, ModifyModeTakesTheInstalledStateOnce) {
    ASSERT_EQ(Build("[Optional Components]\r\nA\r\n"), 0);
    Component* a = Find("A");
    a->InstalledState = 1;
    ModeFlags = MODE_MODIFY;
    EXPECT_EQ(StateOf(a), 1);
    *StateRef(a) = 0;
    ModeFlags = MODE_TYPE_CUSTOM; // out of modify mode and back
    ModeFlags = MODE_MODIFY;
    EXPECT_EQ(StateOf(a), 0); // not copied again
    ModeFlags = 0;
    StateRef(a); // used with none of the type and choice bits: modify starts afresh
    ModeFlags = MODE_MODIFY;
    EXPECT_EQ(StateOf(a), 1);
}

// P has three children whose single files weigh 1000, 2000 and 3500, and Q stands alone; custom
// mode keeps every state in TypeState.
class SelectionTest : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ASSERT_EQ(Build("[Optional Components]\r\nP\r\nC1\r\nC2\r\nC3\r\nQ\r\n"
                        "[C1]\r\nParent=P\r\nCopyFiles=F1\r\n[C2]\r\nParent=P\r\nCopyFiles=F2\r\n"
                        "[C3]\r\nParent=P\r\nCopyFiles=F3\r\n"
                        "[F1]\r\none\r\n[F2]\r\ntwo\r\n[F3]\r\nthree\r\n"
                        "[SourceDisksFiles]\r\none=1,,1000\r\ntwo=1,,2000\r\nthree=1,,3500\r\n"),
                  0);
        ModeFlags = MODE_TYPE_CUSTOM;
    }
};

// The parent's state follows its children: all ON gives ON, none gives OFF, and a mix gives
// PARTIAL, with SelectedChildren holding the count.
TEST_F(SelectionTest, ParentsFollowTheirChildren) {
    Component* p = Find("P");
    struct Case {
        int c1, c2, c3;
        int state, selected;
    } cases[] = {
        {1, 1, 0, STATE_PARTIAL, 2},
        {1, 1, 1, STATE_ON, 3},
        {0, 0, 0, STATE_OFF, 0},
        {0, 0, 1, STATE_PARTIAL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.c1) + std::to_string(c.c2) + std::to_string(c.c3));
        *StateRef(Find("C1")) = c.c1;
        *StateRef(Find("C2")) = c.c2;
        *StateRef(Find("C3")) = c.c3;
        // Called from C1 only, yet P's count covers all three siblings.
        UpdateAncestors(Find("C1"));
        EXPECT_EQ(StateOf(p), c.state);
        EXPECT_EQ(p->SelectedChildren, c.selected);
    }
    // CountSelected counts over C1's sibling group; only C3 is still ON from the last case, so 1.
    EXPECT_EQ(CountSelected(Find("C1")), 1); // only C3, from the last case
    *StateRef(Find("C2")) = STATE_PARTIAL;
    // AnyPartial reports 1 once any sibling, here C2, is PARTIAL.
    EXPECT_EQ(AnyPartial(Find("C1")), 1);
}

// A parent's size stays within 0 and the 32-bit limit that a component's
// own size is kept at; it never wraps.
TEST_F(SelectionTest, SizesStayWithinTheirLimits) {
    // Each case sets P's size and adds a delta. The sum is clamped, never wrapped: 1200 - 3500
    // gives 0, not -2300, and INT_MAX - 10 + 11 stays INT_MAX.
    Component* p = Find("P");
    struct Case {
        int start;
        int delta;
        int expected;
    } cases[] = {
        {1200, -3500, 0},
        {0, 1000, 1000},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX - 10, 11, INT_MAX},
        {INT_MAX, -INT_MAX, 0},
        {0, INT_MIN + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.delta));
        p->Size = c.start;
        AddSizeToAncestors(p, Find("C3"), c.delta);
        EXPECT_EQ(p->Size, c.expected);
    }
}

// Two children at the size limit: selecting both keeps the parent at the
// limit instead of wrapping around to nothing.
TEST_F(SelectionTest, TwoSaturatedChildrenSaturateTheParent) {
    // INT_MAX + INT_MAX would overflow an int; selecting both children must leave P at INT_MAX.
    Component* p = Find("P");
    p->Size = 0;
    Find("C1")->Size = INT_MAX;
    Find("C2")->Size = INT_MAX;
    Find("C3")->Size = 0;
    SelectSubtree(p, STATE_ON);
    EXPECT_EQ(p->Size, INT_MAX);
}

TEST_F(SelectionTest, SubtreeSelectionWithoutDependencies) {
    Component* p = Find("P");
    // P's size is reset so the expected total is only its children's sum, 1000 + 2000 + 3500 =
    // 6500.
    p->Size = 0;
    SelectSubtree(p, STATE_ON);
    for (const char* name : {"C1", "C2", "C3"})
        EXPECT_EQ(StateOf(Find(name)), STATE_ON) << name;
    EXPECT_EQ(p->Size, 6500);
    // Q lies outside P's subtree and keeps its state.
    EXPECT_EQ(StateOf(Find("Q")), STATE_OFF);

    SelectSubtree(p, STATE_OFF);
    for (const char* name : {"C1", "C2", "C3"})
        EXPECT_EQ(StateOf(Find(name)), STATE_OFF) << name;
    EXPECT_EQ(p->Size, 0);
}

// SelectAll turns every component ON. After everything is set OFF, SelectBoardComponents turns ON
// only those with IsBoard set.
TEST_F(SelectionTest, SelectAllAndBoards) {
    SelectAll(CatalogueRoot);
    for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
        EXPECT_EQ(StateOf(c), STATE_ON) << c->Name;
    ModeFlags = MODE_TYPE_MINIMAL;
    // Minimal mode is set first, so the board's state and the resets below all use TypeState.
    // "None" names no section in this script, and the board is still added with status 0.
    ASSERT_EQ(AddBoardComponent(kInf, "Korvex Systems", "Vx4", "Vx4", "None", CatalogueRoot), 0);
    for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
        *StateRef(c) = STATE_OFF;
    SelectBoardComponents(CatalogueRoot);
    for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
        EXPECT_EQ(StateOf(c), c->IsBoard ? STATE_ON : STATE_OFF) << c->Name;
}

// ---- Dependency checks ----

class DependencyTest : public CatalogueTest {
  protected:
    // A depends on 2; B, Six, P and Kid have Types 2, 6, 8 and 2, and Zero has 0 for both. A Type
    // matches a dependency when they share a bit, so 6 matches 2 and 4, while 8 and 0 match
    // neither.
    void SetUp() override {
        CatalogueTest::SetUp();
        ASSERT_EQ(
            Build("[Optional Components]\r\nA\r\nB\r\nZero\r\nSix\r\nP\r\nKid\r\n"
                  "[A]\r\nDependency=2\r\n[B]\r\nType=2\r\n[Zero]\r\nType=0\r\nDependency=0\r\n"
                  "[Six]\r\nType=6\r\n[P]\r\nType=8\r\n[Kid]\r\nParent=P\r\nType=2\r\n"),
            0);
        ModeFlags = MODE_TYPE_CUSTOM;
    }
    // Gives a component the description the dialog shows.
    static void ScriptDescOf(const char* name) {
        Component* c = Find(name);
        std::string text = std::string(name) + " desc";
        lstrcpynA(c->ScriptDesc, text.c_str(), sizeof c->ScriptDesc);
    }
    // Collects marked names in walk order and clears every mark on the way, so the next check
    // starts unmarked.
    static std::vector<std::string> Marked() {
        std::vector<std::string> out;
        for (Component* c = CatalogueRoot; c; c = NextInWalk(c)) {
            if (c->Marked)
                out.push_back(c->Name);
            c->Marked = 0;
        }
        return out;
    }
};

// FindRequired returns 1 when it marks any component whose Type matches the dependency and which
// is not yet in the requested state, and 0 when none qualifies.
TEST_F(DependencyTest, FindMarksTheRelatedComponents) {
    using V = std::vector<std::string>;
    EXPECT_EQ(FindRequired(2, STATE_ON, CatalogueRoot), 1);
    EXPECT_EQ(Marked(), (V{"B", "Six", "Kid"}));
    EXPECT_EQ(FindRequired(4, STATE_ON, CatalogueRoot), 1); // Type 6 and Dependency 4 share 4
    EXPECT_EQ(Marked(), (V{"Six"}));
    EXPECT_EQ(FindRequired(1, STATE_ON, CatalogueRoot), 0); // Type 1 would be needed: none
    EXPECT_EQ(Marked(), V{});
    // The Outside variant leaves out the subtree of the given component, so Kid under P is not
    // marked.
    EXPECT_EQ(FindRequiredOutside(2, STATE_ON, Find("P"), CatalogueRoot), 1);
    EXPECT_EQ(Marked(), (V{"B", "Six"})); // children of P are left out

    *StateRef(Find("B")) = STATE_ON; // already in the requested state: not listed
    EXPECT_EQ(FindRequired(2, STATE_ON, CatalogueRoot), 1);
    EXPECT_EQ(Marked(), (V{"Six", "Kid"}));

    *StateRef(Find("A")) = STATE_ON;
    // FindDependents marks ON components whose Dependency shares a bit with the given Type: A (2)
    // for B; nothing depends on 8.
    EXPECT_EQ(FindDependents(2, STATE_OFF, CatalogueRoot), 1); // deselecting B: A needs it
    EXPECT_EQ(Marked(), (V{"A"}));
    EXPECT_EQ(FindDependents(8, STATE_OFF, CatalogueRoot), 0);
    // A lies outside P's subtree, so it is still marked.
    EXPECT_EQ(FindDependentsOutside(2, STATE_OFF, Find("P"), CatalogueRoot), 1);
    EXPECT_EQ(Marked(), (V{"A"}));
}

} // namespace

// ---- The dependents dialog ----

namespace {

// Answers dialog 105 with a click on Yes or No (after an Escape, which the
// dialog ignores), recording what it showed.
class DependentsDialogTest : public DependencyTest {
  protected:
    // The handler answers the dependents dialog once per Ask, guarded by answered_. Before
    // clicking answer_ it records the message and every list entry, and it returns false for any
    // other dialog.
    void SetUp() override {
        DependencyTest::SetUp();
        UseModule(W95_RESOURCE_MODULE);
        w95::set_modal_idle_handler([this](const w95::ModalDialog& d) {
            if (d.template_id != IDD_DEPENDENTS || answered_)
                return false;
            answered_ = true;
            char text[512];
            GetDlgItemTextA(d.content, IDC_DEPENDENTS_MESSAGE, text, sizeof text);
            message_ = text;
            HWND list = GetDlgItem(d.content, IDC_DEPENDENTS_LIST);
            int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                listed_.push_back(text);
            }
            // Escape does nothing: the dialog can only be left with Yes or No.
            w95::press_key(VK_ESCAPE);
            w95::click(GetDlgItem(d.content, answer_));
            return true;
        });
    }
    // The handler captures this, so it is removed before the base teardown.
    void TearDown() override {
        w95::set_modal_idle_handler(nullptr);
        DependencyTest::TearDown();
    }
    // Clears the record, then asks about component c and the given state over the whole catalogue
    // with no owner window; the dialog's button id is returned.
    int Ask(Component* c, int state) {
        answered_ = false;
        listed_.clear();
        DependentsRequest request{state, c, CatalogueRoot};
        return ConfirmDependents(NULL, &request);
    }

    int answer_ = IDYES;
    bool answered_ = false;
    std::string message_;
    std::vector<std::string> listed_;
};

// The marks set by FindRequired decide the list: B, Six and Kid, by ScriptDesc in walk order. The
// message names A, Yes turns them ON, P follows Kid as its only child, and the marks are cleared.
TEST_F(DependentsDialogTest, YesChangesTheListedComponents) {
    for (const char* n : {"A", "B", "Zero", "Six", "P", "Kid"}) {
        ScriptDescOf(n);
    }
    Component* a = Find("A");
    // Marks must be in place before Ask, as the dialog shows the marked components.
    ASSERT_EQ(FindRequired(a->Dependency, STATE_ON, CatalogueRoot), 1);
    answer_ = IDYES;
    EXPECT_EQ(Ask(a, STATE_ON), IDYES);
    EXPECT_EQ(listed_, (std::vector<std::string>{"B desc", "Six desc", "Kid desc"}));
    EXPECT_NE(message_.find("A desc"), std::string::npos) << message_;
    for (const char* n : {"B", "Six", "Kid"})
        EXPECT_EQ(StateOf(Find(n)), STATE_ON) << n;
    EXPECT_EQ(StateOf(Find("P")), STATE_ON); // its only child was selected
    for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
        EXPECT_EQ(c->Marked, 0) << c->Name; // marks cleared when the dialog closes
}

// No changes nothing: A stays ON, B's deselection is not applied, and A's mark is still cleared.
TEST_F(DependentsDialogTest, NoLeavesEverything) {
    for (const char* n : {"A", "B", "Zero", "Six", "P", "Kid"})
        ScriptDescOf(n);
    *StateRef(Find("A")) = STATE_ON;
    *StateRef(Find("B")) = STATE_ON;
    ASSERT_EQ(FindDependents(Find("B")->Type, STATE_OFF, CatalogueRoot), 1);
    answer_ = IDNO;
    EXPECT_EQ(Ask(Find("B"), STATE_OFF), IDNO);
    EXPECT_EQ(listed_, (std::vector<std::string>{"A desc"}));
    EXPECT_EQ(StateOf(Find("A")), STATE_ON);
    EXPECT_EQ(StateOf(Find("B")), STATE_ON);
    EXPECT_EQ(Find("A")->Marked, 0);
}

} // namespace

namespace {

// Q1 depends on B's Type 2, so selecting Q asks once about Q1. No leaves Q1 OFF and keeps its 1000
// out of Q's size (500 from Q2). Yes selects Q1 and B, giving 1000 + 500 = 1500.
TEST_F(DependentsDialogTest, SubtreeSelectionAsksPerChild) {
    FreeCatalogue(&CatalogueRoot);
    ASSERT_EQ(Build("[Optional Components]\r\nB\r\nQ\r\nQ1\r\nQ2\r\n[B]\r\nType=2\r\n"
                    "[Q]\r\nType=8\r\n[Q1]\r\nParent=Q\r\nDependency=2\r\nCopyFiles=F1\r\n"
                    "[Q2]\r\nParent=Q\r\nCopyFiles=F2\r\n[F1]\r\none\r\n[F2]\r\ntwo\r\n"
                    "[SourceDisksFiles]\r\none=1,,1000\r\ntwo=1,,500\r\n"),
              0);
    struct Case {
        int answer;
        int q1, b, size;
    } cases[] = {
        {IDNO, STATE_OFF, STATE_OFF, 500}, // the declined child keeps its state and size
        {IDYES, STATE_ON, STATE_ON, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Every state and Q's size are reset per case so the Yes case does not start from the No
        // case's selections.
        for (Component* n = CatalogueRoot; n; n = NextInWalk(n))
            *StateRef(n) = STATE_OFF;
        Find("Q")->Size = 0;
        answer_ = c.answer;
        // answered_ is reset by hand because SelectSubtree opens the dialog itself rather than
        // through Ask.
        answered_ = false;
        SelectSubtree(Find("Q"), STATE_ON);
        EXPECT_TRUE(answered_);
        EXPECT_EQ(StateOf(Find("Q1")), c.q1);
        EXPECT_EQ(StateOf(Find("Q2")), STATE_ON); // the walk goes on with the next child
        EXPECT_EQ(StateOf(Find("B")), c.b);
        EXPECT_EQ(Find("Q")->Size, c.size);
    }
}

} // namespace

namespace {

// A maintenance run starts with the leaves whose "Installed" value is "1"
// selected and their parents following them.
TEST_F(SelectionTest, InstalledStatesComeFromTheRegistry) {
    // One registry key per component, each with an "Installed" value; C3's value is binary and Q
    // is top-level.
    struct Value {
        const char* component;
        const char* text;
        DWORD type;
    } values[] = {
        {"C1", "1", REG_SZ}, {"C2", "0", REG_SZ}, {"C3", "1", REG_BINARY}, {"Q", "1", REG_SZ}};
    for (const Value& v : values) {
        HKEY key;
        std::string name = std::string("SOFTWARE\\Korvex\\Installed\\") + v.component;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Two bytes store the digit and its terminating zero.
        RegSetValueExA(key, "Installed", 0, v.type, reinterpret_cast<const BYTE*>(v.text), 2);
        RegCloseKey(key);
    }
    // Maintenance mode takes each component's state from its key. C3's binary value counts as not
    // installed, so P has one selected child of three and is PARTIAL, and a component with no key
    // reads as 0.
    ModeFlags = MODE_MAINTENANCE;
    LoadInstalledStates(CatalogueRoot);
    EXPECT_EQ(StateOf(Find("C1")), STATE_ON);
    EXPECT_EQ(StateOf(Find("C2")), STATE_OFF);
    EXPECT_EQ(StateOf(Find("C3")), STATE_OFF); // not a text: counts as not installed
    EXPECT_EQ(StateOf(Find("Q")), STATE_ON);
    EXPECT_EQ(StateOf(Find("P")), STATE_PARTIAL);
    EXPECT_EQ(Find("P")->SelectedChildren, 1);
    EXPECT_EQ(ReadInstalledFlag("Nothing"), 0);
}

} // namespace
