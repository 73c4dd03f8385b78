// wizard_test.cpp: the component check list, the custom page's saved
// states and sub-component dialog, the choose, welcome and finished pages,
// and the installed states a maintenance run starts from.  Dialogs come
// from the real resource module; modal ones are driven through the modal
// idle hook, pages are created under a stand-in sheet that records what
// they send it.
#include "program_test.h"

#include "control/errors.h"
#include "prompts/depend.h"
#include "resources/resource.h"
#include "w95/user/automation_hooks.h"
#include "wizard/clistbox.h"
#include "wizard/custom.h"
#include "wizard/pageops.h"
#include "wizard/pages.h"
#include "wizard/state.h"

#include <commctrl.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testing_support::ProgramTest;
using testing_support::ReadWin;
using testing_support::WriteWin;

namespace {

// Tools has two children; Switcher needs a kind that Tools, Viewer and
// Monitor are (2); Help needs the viewer's kind 16; Locked ends with "!".
const char kScript[] =
    "[Optional Components]\r\nTools\r\nViewer\r\nMonitor\r\nSwitcher\r\nHelp\r\n"
    "Hidden\r\nLocked\r\n"
    "[Tools]\r\nOptionDesc=Display Tools\r\nTip=The tools\r\nType=2\r\n"
    "[Viewer]\r\nOptionDesc=Viewer\r\nParent=Tools\r\nType=18\r\n"
    "[Monitor]\r\nOptionDesc=Monitor\r\nParent=Tools\r\nType=2\r\n"
    "[Switcher]\r\nOptionDesc=Switcher\r\nTip=Switches\r\nDependency=2\r\nType=4\r\n"
    "[Help]\r\nOptionDesc=Help\r\nDependency=16\r\nType=8\r\n"
    "[Hidden]\r\n"
    "[Locked]\r\nOptionDesc=Locked!\r\n";

// Builds the catalogue from kScript before each test and drives the modal sub-component dialog.
// RunDialog queues the steps, Idle runs one step per idle call, and then Idle clicks close_with_.
class WizardTest : public ProgramTest {
  protected:
    // This gives C: 3 * 1048576 bytes free, which the space texts show as 3.0 MB.
    void Configure(w95::MachineOptions& options) override {
        options.free_caps['C'] = 3 * 1048576ull;
    }
    void SetUp() override {
        ProgramTest::SetUp();
        // Strings and dialog templates come from the resource module chosen here, so it is set
        // before LoadRunStrings.
        UseModule(W95_RESOURCE_MODULE);
        ASSERT_EQ(LoadRunStrings(), 0);
        std::strcpy(ProductDrive, "C:\\");
        ASSERT_TRUE(WriteWin("C:\\SETUP\\SETUP.INF", kScript));
        // The script must be on the machine's disk before the catalogue is built from it; 0 is
        // success.
        ASSERT_EQ(BuildCatalogue("C:\\SETUP\\SETUP.INF", &CatalogueRoot), 0);
        // The handler captures this, so TearDown removes it before the fixture goes away.
        w95::set_modal_idle_handler([this](const w95::ModalDialog& d) { return Idle(d); });
    }
    void TearDown() override {
        w95::set_modal_idle_handler(nullptr);
        ProgramTest::TearDown();
    }

    // Walks the whole catalogue in NextInWalk order, children included. A name that is not found
    // records a non-fatal failure and returns nullptr.
    static Component* Find(const char* name) {
        for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
            if (std::strcmp(c->Name, name) == 0)
                return c;
        ADD_FAILURE() << "no component " << name;
        return nullptr;
    }
    static void Set(const char* name, int state) {
        Component* c = Find(name);
        *StateRef(c) = state;
        // For a child, UpdateAncestors recomputes the parents' states, so setting only Viewer on
        // leaves Tools partial.
        if (c->ParentNode)
            UpdateAncestors(c);
    }
    static int State(const char* name) { return StateOf(Find(name)); }

    // What the idle hook does: the steps in the sub-component dialog, one at
    // a time, then its closing button; the dependents dialog is answered from
    // `answers_` (and its list recorded).
    bool Idle(const w95::ModalDialog& d) {
        // For the dependents dialog, its list goes into asked_ and then the next queued answer is
        // clicked, or IDNO when no answers are left.
        if (d.template_id == IDD_DEPENDENTS) {
            char text[256];
            HWND list = GetDlgItem(d.content, IDC_DEPENDENTS_LIST);
            std::vector<std::string> listed;
            for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
            }
            asked_.push_back(listed);
            const int answer = answers_.empty() ? IDNO : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            w95::click(GetDlgItem(d.content, answer));
            return true;
        }
        // Returning false leaves every other dialog to run without the hook.
        if (d.template_id != IDD_SUBCOMPONENTS)
            return false;
        // Only one step runs per idle call, so each step sees the dialog after the messages of the
        // previous step have been handled.
        if (!steps_.empty()) {
            auto step = steps_.front();
            steps_.pop_front();
            step(d.content);
            return true;
        }
        // This is cleared after the click, so a later idle call before the dialog closes does not
        // click again.
        if (close_with_) {
            w95::click(GetDlgItem(d.content, close_with_));
            close_with_ = 0;
            return true;
        }
        return false;
    }

    // Runs the sub-component dialog over the level starting at `first` with
    // the steps, then closes it with OK or Cancel.
    void RunDialog(Component* first, std::vector<std::function<void(HWND)>> steps, int close) {
        // SubcomponentRoot chooses the level the dialog lists. OpenSubcomponents is modal and
        // returns when the dialog closes.
        SubcomponentRoot = first;
        steps_.assign(steps.begin(), steps.end());
        close_with_ = close;
        OpenSubcomponents(NULL);
        // Any steps left over mean the dialog closed before they could run.
        EXPECT_TRUE(steps_.empty()) << "every step ran";
    }

    static HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_COMPONENTS); }
    // Finds a row by the Component pointer stored as its item data, because the row text is the
    // description and not the name.
    static int IndexOf(HWND dialog, const char* name) {
        HWND list = List(dialog);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
            if (std::strcmp(
                    reinterpret_cast<Component*>(SendMessageA(list, LB_GETITEMDATA, i, 0))->Name,
                    name) == 0)
                return i;
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    // A click at a point of the list, as the mouse makes it.
    static void ClickAt(HWND dialog, POINT at) {
        HWND list = List(dialog);
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    // Returns the centre of the component's square; for example left 4, right 16, top 2 and bottom
    // 14 give (10, 8).
    static POINT SquareOf(const char* name) {
        const RECT r = Find(name)->CheckRect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static std::function<void(HWND)> ClickSquare(const char* name) {
        return [name](HWND d) { ClickAt(d, SquareOf(name)); };
    }
    // The point is 30 pixels to the right of the square, on the row's text.
    static std::function<void(HWND)> ClickText(const char* name) {
        return [name](HWND d) {
            const RECT r = Find(name)->CheckRect;
            ClickAt(d, {r.right + 30, (r.top + r.bottom) / 2});
        };
    }
    // Makes the row current and then presses space on it, which is the keyboard path to the same
    // toggle.
    static std::function<void(HWND)> Space(const char* name) {
        return [name](HWND d) {
            SendMessageA(List(d), LB_SETCURSEL, IndexOf(d, name), 0);
            SendMessageA(List(d), WM_KEYDOWN, VK_SPACE, 0);
        };
    }
    static std::string Text(HWND dialog, int id) {
        char text[256] = "";
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }

    // Actions queued for the sub-component dialog, taken from the front by Idle.
    std::deque<std::function<void(HWND)>> steps_;
    // The button id clicked once the steps are used up; 0 means no click.
    int close_with_ = 0;
    // Replies for the dependents dialog, used one per appearance.
    std::deque<int> answers_;
    // The lists that each dependents dialog showed, in order.
    std::vector<std::vector<std::string>> asked_;
};

using Names = std::vector<std::string>;

// ---- The check list ----

TEST_F(WizardTest, ListsTheDescribedComponentsOfOneLevel) {
    Names shown;
    std::string tip, change, count;
    // With Viewer on, Tools is partly selected, which the count text reports for the current item.
    Set("Viewer", STATE_ON);
    RunDialog(CatalogueRoot, {[&](HWND d) {
                  for (int i = 0; i < SendMessageA(List(d), LB_GETCOUNT, 0, 0); ++i) {
                      char text[256];
                      SendMessageA(List(d), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                      shown.push_back(text);
                  }
                  tip = Text(d, IDC_TIP);
                  change = IsWindowEnabled(GetDlgItem(d, IDC_CHANGE)) ? "enabled" : "disabled";
                  count = Text(d, IDC_SELECTED_COUNT);
              }},
              IDOK);
    // Hidden has no description; the level below Tools is not shown here.
    EXPECT_EQ(shown, (Names{"Display Tools", "Switcher", "Help", "Locked!"}));
    EXPECT_EQ(tip, "The tools");
    EXPECT_EQ(change, "enabled");
    // Tools is the current item, and one of its two children, Viewer, is selected.
    EXPECT_EQ(count, "1 of 2 components selected");
    // After OK, SubcomponentRoot points at Viewer, the first child of the current item Tools.
    EXPECT_EQ(SubcomponentRoot, Find("Viewer"));
}

// Clicks and the space bar, each case from a fresh selection: what each
// component's state is afterwards, and what the dependents dialog listed.
TEST_F(WizardTest, ClicksAndTheSpaceBarToggleThroughTheDependencyChecks) {
    // Switcher's Dependency 2 matches Type 2 of Tools and Monitor and Type 18 of Viewer, because
    // 18 = 16 + 2. So selecting Switcher lists all three, and deselecting Tools lists Switcher.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> before;
        std::function<void(HWND)> act;
        std::deque<int> answers;
        std::vector<std::pair<const char*, int>> after;
        std::vector<Names> asked;
    } cases[] = {
        {"a click on the text only makes the item current",
         {{"Help", STATE_ON}},
         ClickText("Help"),
         {},
         {{"Help", STATE_ON}},
         {}},
        {"a click in the square of a selected component clears it",
         {{"Help", STATE_ON}},
         ClickSquare("Help"),
         {},
         {{"Help", STATE_OFF}},
         {}},
        {"the space bar toggles the current item",
         {},
         Space("Locked"),
         {},
         {{"Locked", STATE_ON}},
         {}},
        {"No to the components a selection needs leaves it unselected",
         {},
         ClickSquare("Switcher"),
         {IDNO},
         {{"Switcher", STATE_OFF}, {"Tools", STATE_OFF}, {"Viewer", STATE_OFF}},
         {{"Display Tools", "Viewer", "Monitor"}}},
        {"Yes selects it with them",
         {},
         ClickSquare("Switcher"),
         {IDYES},
         {{"Switcher", STATE_ON}, {"Tools", STATE_ON}, {"Viewer", STATE_ON}, {"Monitor", STATE_ON}},
         {{"Display Tools", "Viewer", "Monitor"}}},
        {"a partly selected parent is cleared with its children",
         {{"Viewer", STATE_ON}},
         ClickSquare("Tools"),
         {},
         {{"Tools", STATE_OFF}, {"Viewer", STATE_OFF}, {"Monitor", STATE_OFF}},
         {}},
        {"a parent is selected with its children",
         {},
         Space("Tools"),
         {},
         {{"Tools", STATE_ON}, {"Viewer", STATE_ON}, {"Monitor", STATE_ON}},
         {}},
        // A declined deselection of a partly selected parent: it stays
        // partly selected and its children keep their states.
        {"a declined deselection of a partly selected parent changes nothing",
         {{"Viewer", STATE_ON}, {"Switcher", STATE_ON}},
         ClickSquare("Tools"),
         {IDNO},
         {{"Tools", STATE_PARTIAL},
          {"Viewer", STATE_ON},
          {"Monitor", STATE_OFF},
          {"Switcher", STATE_ON}},
         {{"Switcher"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every state goes back to off, so each case starts from the same selection and not from
        // what the last case left.
        for (Component* n = CatalogueRoot; n; n = NextInWalk(n))
            *StateRef(n) = STATE_OFF;
        // Set also updates the parents, so a before of Viewer on gives Tools partial.
        for (auto [name, state] : c.before)
            Set(name, state);
        answers_ = c.answers;
        asked_.clear();
        // The empty first step uses up one idle call before the action runs.
        RunDialog(CatalogueRoot, {[](HWND) {}, c.act}, IDOK);
        for (auto [name, state] : c.after)
            EXPECT_EQ(State(name), state) << name;
        EXPECT_EQ(asked_, c.asked);
        // No component may stay marked once the dialog has closed, whichever path the case took.
        for (Component* n = CatalogueRoot; n; n = NextInWalk(n))
            EXPECT_EQ(n->Marked, 0) << n->Name;
    }
}

TEST_F(WizardTest, AnInstalledComponentMarkedWithABangIsLockedInAModifyRun) {
    // The component is installed and its description ends in '!', so in a modify run neither a
    // click nor space may clear it.
    Find("Locked")->InstalledState = STATE_ON;
    ModeFlags = MODE_MODIFY;
    RunDialog(CatalogueRoot, {[](HWND) {}, ClickSquare("Locked"), Space("Locked")}, IDOK);
    EXPECT_EQ(State("Locked"), STATE_ON);

    ModeFlags = MODE_TYPE_CUSTOM; // outside a modify run the "!" locks nothing
    Set("Locked", STATE_ON);
    RunDialog(CatalogueRoot, {[](HWND) {}, ClickSquare("Locked")}, IDOK);
    EXPECT_EQ(State("Locked"), STATE_OFF);
}

// The squares as drawn: white, white with the mark, grey with the mark.
TEST_F(WizardTest, TheSquareShowsTheThreeStates) {
    // With Viewer on, Tools is partial, so the three rows checked are off, on and partial.
    Set("Viewer", STATE_ON);
    Set("Switcher", STATE_ON);
    struct Seen {
        COLORREF inside;
        int dark;
    };
    std::vector<Seen> seen;
    RunDialog(CatalogueRoot, {[&](HWND d) {
                  HDC dc = GetDC(List(d));
                  for (const char* name : {"Help", "Switcher", "Tools"}) {
                      const RECT r = Find(name)->CheckRect;
                      // The pixel just inside the corner gives the fill, and black pixels inside
                      // the border are counted as the mark.
                      Seen s{GetPixel(dc, r.left + 2, r.top + 2), 0};
                      for (int y = r.top + 1; y < r.bottom - 1; ++y)
                          for (int x = r.left + 1; x < r.right - 1; ++x)
                              s.dark += GetPixel(dc, x, y) == RGB(0, 0, 0);
                      seen.push_back(s);
                  }
                  ReleaseDC(List(d), dc);
              }},
              IDOK);
    // The order is Help off, Switcher on, Tools partial.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].inside, RGB(255, 255, 255));
    EXPECT_EQ(seen[0].dark, 0) << "no mark";
    EXPECT_EQ(seen[1].inside, RGB(255, 255, 255));
    EXPECT_GT(seen[1].dark, 4) << "the mark";
    EXPECT_EQ(seen[2].inside, RGB(192, 192, 192));
    EXPECT_GT(seen[2].dark, 4) << "the mark on grey";
}

TEST_F(WizardTest, SpaceTextsInMegabytes) {
    // 1572864 bytes is 1.5 * 1048576, shown as 1.5 MB, and Help adds 0.
    Find("Switcher")->Size = 1572864;
    Find("Help")->Size = 0;
    Set("Switcher", STATE_ON);
    Set("Help", STATE_ON);
    std::string required, available, after;
    RunDialog(CatalogueRoot,
              {[&](HWND d) {
                   required = Text(d, IDC_SPACE_NEEDED);
                   available = Text(d, IDC_SPACE_FREE);
               },
               ClickSquare("Switcher"), [&](HWND d) { after = Text(d, IDC_SPACE_NEEDED); }},
              IDOK);
    EXPECT_EQ(required, "1.5 MB");
    EXPECT_EQ(available, "3.0 MB"); // the drive's cap
    // Once Switcher is cleared, only the 0-byte Help is left selected, which gives 0.0 MB.
    EXPECT_EQ(after, "0.0 MB");
}

// A level whose components all lack descriptions lists nothing: the dialog
// cannot start and the run's status says why.
TEST_F(WizardTest, AnEmptyLevelEndsTheDialogWithNoCurrentItem) {
    // Without any description, nothing at this level can be listed.
    for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
        c->ScriptDesc[0] = '\0';
    SubcomponentRoot = CatalogueRoot;
    // A close button is queued in case the dialog starts after all.
    close_with_ = IDOK;
    OpenSubcomponents(NULL);
    // The failure is reported through RunStatus, not through a return value.
    EXPECT_EQ(RunStatus, ERR_NO_CURRENT_ITEM);
    MSG quit;
    // The run ends through a quit message left in the queue, which this PeekMessage removes.
    EXPECT_TRUE(PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the wizard ends";
}

// ---- Saved states and the sub-component dialog ----

TEST_F(WizardTest, CancelRestoresTheLevelAndOkKeepsIt) {
    Component* viewer = Find("Viewer");
    // The sizes show which children the parent counted: 3000 for Viewer alone, 3000 + 500 = 3500
    // with both.
    viewer->Size = 3000;
    Find("Monitor")->Size = 500;
    Set("Viewer", STATE_ON);
    // Viewer is cleared and Monitor set, then Cancel puts the whole level back to its saved
    // states.
    RunDialog(viewer, {[](HWND) {}, ClickSquare("Viewer"), ClickSquare("Monitor")}, IDCANCEL);
    EXPECT_EQ(State("Viewer"), STATE_ON);
    EXPECT_EQ(State("Monitor"), STATE_OFF);
    // The parent's state and size are recomputed from the restored children, not left at what the
    // clicks made them.
    EXPECT_EQ(State("Tools"), STATE_PARTIAL);
    EXPECT_EQ(Find("Tools")->Size, 3000) << "the sum of the selected children";

    // On the same level, adding only Monitor and pressing OK makes Tools fully on.
    RunDialog(viewer, {[](HWND) {}, ClickSquare("Monitor")}, IDOK);
    EXPECT_EQ(State("Monitor"), STATE_ON);
    EXPECT_EQ(State("Tools"), STATE_ON);
    EXPECT_EQ(Find("Tools")->Size, 3500);
}

TEST_F(WizardTest, RestoringGivesEachComponentItsOwnState) {
    // "Tools" begins "Tools Extra"; the board component's name is empty.
    FreeCatalogue(&CatalogueRoot);
    ASSERT_TRUE(WriteWin("C:\\SETUP\\NAMES.INF",
                         "[Optional Components]\r\nTools Extra\r\nTools\r\n"
                         "[Tools Extra]\r\nOptionDesc=Extra\r\n[Tools]\r\nOptionDesc=Tools\r\n"));
    ASSERT_EQ(BuildCatalogue("C:\\SETUP\\NAMES.INF", &CatalogueRoot), 0);
    // calloc zeroes the record, so the board component has an empty name and no parent.
    Component* board = static_cast<Component*>(calloc(1, sizeof(Component)));
    board->IsBoard = 1;
    LinkComponent(&CatalogueRoot, board);
    Set("Tools Extra", STATE_OFF);
    Set("Tools", STATE_ON);
    *StateRef(board) = STATE_ON;

    StateRecord* head = nullptr;
    // Saves every component's state into a list that starts at head; 0 is success.
    ASSERT_EQ(SaveStates(CatalogueRoot, &head), 0);
    for (Component* c = CatalogueRoot; c; c = NextInWalk(c))
        *StateRef(c) = STATE_PARTIAL;
    RestoreStates(CatalogueRoot, head);
    EXPECT_EQ(State("Tools Extra"), STATE_OFF);
    EXPECT_EQ(State("Tools"), STATE_ON);
    // The component with the empty name must get its own record's state.
    EXPECT_EQ(StateOf(board), STATE_ON) << "not the first record's state";
    // Lookups ignore case but need the whole name, so TOOLS matches and Tool gives -1.
    EXPECT_EQ(FindSavedState("TOOLS", head), STATE_ON) << "names compare without case";
    EXPECT_EQ(FindSavedState("Tool", head), -1);
    // FreeStates also clears the caller's pointer.
    FreeStates(&head);
    EXPECT_EQ(head, nullptr);
}

// ---- Pages under a stand-in sheet ----

// A window standing in for the property sheet: it records the PSM_
// messages its pages send or post.
struct SheetLog {
    // The wParam of each PSM_SETCURSEL, which is the page index a page asked the sheet to move to.
    std::vector<std::pair<UINT, WPARAM>> sent;
    // The lParam of each PSM_SETWIZBUTTONS, which holds the wizard button flags a page asked for.
    std::vector<LPARAM> buttons;
};
// The window procedure has no context of its own, so it logs through this pointer, which is set
// only while a PageTest runs.
SheetLog* g_sheet = nullptr;

// Only these two messages are logged. Everything goes on to DefWindowProcA, which is what the
// sender gets back.
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_sheet && message == PSM_SETCURSEL)
        g_sheet->sent.push_back({message, wParam});
    if (g_sheet && message == PSM_SETWIZBUTTONS)
        g_sheet->buttons.push_back(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class PageTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        WNDCLASSA c{};
        c.lpfnWndProc = SheetProc;
        c.lpszClassName = "TestSheet";
        RegisterClassA(&c);
        sheet_ =
            CreateWindowExA(0, "TestSheet", "", WS_POPUP, 0, 0, 600, 400, NULL, NULL, NULL, NULL);
        // This is set once the sheet window exists, and TearDown clears it after the sheet is
        // destroyed.
        g_sheet = &log_;
    }
    void TearDown() override {
        // The page was created with the sheet as its parent, so it is destroyed first.
        if (page_)
            DestroyWindow(page_);
        DestroyWindow(sheet_);
        g_sheet = nullptr;
        WizardTest::TearDown();
    }
    HWND Create(int id, DLGPROC procedure) {
        // A zeroed descriptor with the version 1 size and the template is passed as the init
        // lParam, as a property sheet passes its page descriptor.
        std::memset(&descriptor_, 0, sizeof descriptor_);
        descriptor_.dwSize = PROPSHEETPAGEA_V1_SIZE;
        descriptor_.pszTemplate = MAKEINTRESOURCEA(id);
        page_ = CreateDialogParamA(ResourceModule, MAKEINTRESOURCEA(id), sheet_, procedure,
                                   reinterpret_cast<LPARAM>(&descriptor_));
        return page_;
    }
    // The page's answer goes to DWLP_MSGRESULT or its return value, which a
    // sheet reads; the tests look at what the page did.
    LRESULT Notify(UINT code) {
        // The notification appears to come from the sheet window, with control id 0.
        NMHDR header{sheet_, 0, code};
        return SendMessageA(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }
    void Pump() {
        // Dispatches queued messages, so that anything posted to the sheet reaches SheetProc
        // before the log is read.
        MSG m;
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }

    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
    PROPSHEETPAGEA descriptor_{};
    SheetLog log_;
};

TEST_F(PageTest, TheChoosePageRecordsTheChoiceAndJumps) {
    // These are the indices the choose page jumps to: modify goes to the custom page 5, reinstall
    // to the path page 3, remove to the progress page 6.
    ChooseIndex = 2;
    PathIndex = 3;
    CustomIndex = 5;
    ProgressIndex = 6;
    struct Case {
        int button;
        DWORD flag;
        short target;
    } cases[] = {{IDC_MODIFY, MODE_MODIFY, 5},
                 {IDC_REINSTALL, MODE_REINSTALL, 3},
                 {IDC_REMOVE, MODE_REMOVE, 6}};
    ModeFlags = MODE_MAINTENANCE | MODE_BOARD_FOUND;
    ASSERT_NE(Create(IDD_CHOOSE, ChoosePageProc), nullptr);
    // Cleared first, so a non-null value afterwards would show that the page recorded itself.
    CurrentPageWindow = NULL;
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(CurrentPageWindow, nullptr) << "the choose page is never recorded";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // All the choice bits are set before each click, so the check shows that a click leaves
        // only its own bit.
        ModeFlags |= MODE_CHOICES;
        log_.sent.clear();
        SendMessageA(page_, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, c.button)));
        EXPECT_EQ(ModeFlags & MODE_CHOICES, c.flag);
        // Each click makes exactly one jump, whose wParam is the target index.
        ASSERT_EQ(log_.sent.size(), 1u);
        EXPECT_EQ(log_.sent[0].second, static_cast<WPARAM>(c.target));
    }
    // Pumping delivers the posted button request before the buttons are checked.
    Pump();
    EXPECT_EQ(log_.buttons, std::vector<LPARAM>{PSWIZB_BACK}) << "Next stays disabled";
}

TEST_F(PageTest, WithoutABoardOnlyRemovalIsOffered) {
    ModeFlags = MODE_MAINTENANCE | MODE_BOARD_MISSING;
    ASSERT_NE(Create(IDD_CHOOSE, ChoosePageProc), nullptr);
    // With the board missing, these four controls are disabled and the next two stay enabled.
    for (int id : {1012, 1013, 1019, 1020})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, id))) << id;
    for (int id : {1014, 1021})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, id))) << id;
    EXPECT_EQ(Text(page_, IDC_CHOOSE_TEXT), String(IDS_BOARD_MISSING_TEXT));
    // A board found on a second pass offers everything again.
    ModeFlags = MODE_MAINTENANCE | MODE_BOARD_FOUND;
    // WM_SHOWWINDOW makes the page read ModeFlags again and turn the choices back on.
    SendMessageA(page_, WM_SHOWWINDOW, TRUE, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, IDC_MODIFY)));
    EXPECT_EQ(Text(page_, IDC_CHOOSE_TEXT), String(IDS_BOARD_FOUND_TEXT));
}

TEST_F(PageTest, TheFinishedPageSaysWhatTheRunDid) {
    // Each run type maps to one result string; a first install counts as installed even though its
    // flags also hold MODE_REINSTALL.
    struct Case {
        DWORD flags;
        UINT string;
    } cases[] = {{MODE_FIRST_INSTALL | MODE_REINSTALL, IDS_INSTALLED},
                 {MODE_MAINTENANCE | MODE_REINSTALL | MODE_MODIFY, IDS_REINSTALLED},
                 {MODE_MAINTENANCE | MODE_MODIFY, IDS_MODIFIED},
                 {MODE_MAINTENANCE | MODE_REMOVE, IDS_REMOVED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        ModeFlags = c.flags;
        ASSERT_NE(Create(IDD_FINISHED, FinishedPageProc), nullptr);
        EXPECT_EQ(Text(page_, IDC_RESULT_TEXT), String(c.string));
        // Each case reads its text from a freshly created page.
        DestroyWindow(page_);
        page_ = nullptr;
    }
}

TEST_F(PageTest, FinishDecidesTheRestart) {
    // Unattended runs follow MODE_RESTART or MODE_NO_RESTART and ask nothing, whatever answer_
    // holds. Otherwise one yes/no question decides.
    struct Case {
        DWORD flags;
        int answer;
        int restart;
        size_t boxes;
    } cases[] = {
        {MODE_UNATTENDED_F | MODE_RESTART, IDNO, 1, 0},
        {MODE_UNATTENDED_F | MODE_NO_RESTART, IDYES, 0, 0},
        {0, IDYES, 1, 1},
        {0, IDNO, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.answer);
        ModeFlags = c.flags;
        WizardCompleted = 0;
        // Starts at -1, so a case that never sets the restart choice fails.
        RestartRequested = -1;
        boxes_.clear();
        answer_ = c.answer;
        ASSERT_NE(Create(IDD_FINISHED, FinishedPageProc), nullptr);
        Notify(PSN_WIZFINISH);
        EXPECT_EQ(RestartRequested, c.restart);
        // Finish marks the wizard completed in each case.
        EXPECT_EQ(WizardCompleted, 1);
        ASSERT_EQ(boxes_.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes_[0].owner, nullptr) << "the question has no owner";
            EXPECT_EQ(boxes_[0].text, String(IDS_RESTART_QUESTION));
            EXPECT_EQ(boxes_[0].caption, String(IDS_RESTART_CAPTION));
            EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        }
        DestroyWindow(page_);
        page_ = nullptr;
    }
}

// Back from the custom page undoes the visit and, in a modify run, lands
// on the choose page; Next keeps the changes.
TEST_F(PageTest, TheCustomPageUndoesAVisitOnBack) {
    ChooseIndex = 2;
    // For the custom type outside a modify run, Back restores the states but asks the sheet for no
    // jump.
    ModeFlags = MODE_TYPE_CUSTOM;
    Set("Help", STATE_ON);
    ASSERT_NE(Create(IDD_CUSTOM, CustomPageProc), nullptr);
    EXPECT_EQ(CustomPageWindow, page_);
    EXPECT_EQ(Text(page_, IDC_CUSTOM_HEADING), String(IDS_CUSTOM_HEADING));
    // The page records itself as current when it is activated, and Back restores the states as
    // they were at that point.
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(CurrentPageWindow, page_);
    Set("Help", STATE_OFF);
    Notify(PSN_WIZBACK); // the sheet steps back to the type page by itself
    EXPECT_EQ(State("Help"), STATE_ON);
    // There is no PSM_SETCURSEL outside a modify run.
    EXPECT_TRUE(log_.sent.empty());

    Notify(PSN_SETACTIVE);
    Set("Help", STATE_OFF);
    // Next keeps the change made during the visit.
    Notify(PSN_WIZNEXT);
    EXPECT_EQ(State("Help"), STATE_OFF);

    ModeFlags = MODE_MODIFY;
    Notify(PSN_SETACTIVE);
    // Shown again in a modify run, the page switches to the modify heading.
    SendMessageA(page_, WM_SHOWWINDOW, TRUE, 0);
    EXPECT_EQ(Text(page_, IDC_CUSTOM_HEADING), String(IDS_MODIFY_HEADING));
    *StateRef(Find("Switcher")) = STATE_ON;
    Notify(PSN_WIZBACK);
    EXPECT_EQ(StateOf(Find("Switcher")), STATE_OFF);
    ASSERT_EQ(log_.sent.size(), 1u);
    // In a modify run, Back asks the sheet for ChooseIndex + 1, which is 3 here.
    EXPECT_EQ(log_.sent[0].second, static_cast<WPARAM>(ChooseIndex + 1));
}

// The board page replaces the board component between visits: the page
// lists the new one, never the freed one.
TEST_F(PageTest, TheCustomPageFollowsAReplacedBoardComponent) {
    // Adds a board component named Board A to the catalogue.
    ASSERT_EQ(AddBoardComponent("C:\\SETUP\\SETUP.INF", "Korvex", "Board A", "Board A", "None",
                                CatalogueRoot),
              0);
    ASSERT_NE(Create(IDD_CUSTOM, CustomPageProc), nullptr);
    HWND list = GetDlgItem(page_, IDC_COMPONENTS);
    // The four described top-level components plus the board make 5 rows.
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
    Notify(PSN_WIZBACK);
    // Between the visits, the first board component is removed and a second one is added.
    RemoveBoardComponents(CatalogueRoot);
    ASSERT_EQ(AddBoardComponent("C:\\SETUP\\SETUP.INF", "Korvex", "Board B", "Board B", "None",
                                CatalogueRoot),
              0);
    // Activation rebuilds the list from the catalogue as it is now.
    Notify(PSN_SETACTIVE);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
    // Row 4 now holds the new BoardComponent.
    EXPECT_EQ(reinterpret_cast<Component*>(SendMessageA(list, LB_GETITEMDATA, 4, 0)),
              BoardComponent);
    char text[256];
    SendMessageA(list, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Board B");
    Notify(PSN_WIZNEXT);
}

// ---- The read-me ----

// The viewer of this build stands in for the editor under both names; what
// started, and with what, is read from the run log.
class ReadmeTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The same stub program is placed at both editor paths.
        const std::string stub = std::string("#w95-host-program ") + TEXT_VIEWER + "\n";
        ASSERT_TRUE(WriteWin("C:\\WINDOWS\\NOTEPAD.EXE", stub));
        ASSERT_TRUE(WriteWin("C:\\Program Files\\Accessories\\WORDPAD.EXE", stub));
        CreateDirectoryA("C:\\DIST", nullptr);
        ASSERT_TRUE(WriteWin("C:\\DIST\\README.TXT", "Read me first.\r\n"));
        ASSERT_TRUE(WriteWin("C:\\DIST\\README.RTF", "{\\rtf1 Read me.}"));
        // The read-me files are found relative to this folder, which the log shows as (in
        // C:\DIST).
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\DIST"));
    }
    // The log once it has `lines` lines (or after five seconds); closes the
    // viewers still open.
    static std::string LogAfter(size_t lines) {
        std::string log;
        // 500 polls 10 ms apart make the five seconds.
        for (int i = 0; i < 500; ++i) {
            log = ReadWin("C:\\WINDOWS\\TEMP\\RUNLOG.TXT").value_or("");
            size_t n = 0;
            // Counts line ends only, so a half-written last line does not count.
            for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
                ++n;
            if (n >= lines)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Viewers still open are closed one at a time, so the next case starts without them.
        while (HWND viewer = FindWindowA("KXTextViewer", nullptr)) {
            SendMessageA(viewer, WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The log is deleted, so each case reads only its own lines.
        DeleteFileA("C:\\WINDOWS\\TEMP\\RUNLOG.TXT");
        return log;
    }
};

// Both files are 16 bytes, which the log repeats. Only the first command, whose first quote comes
// after the unquoted program path, opens the RTF file; the others, and the unregistered case, open
// the text file.
TEST_F(ReadmeTest, TheRtfCommandIsCutAtItsFirstQuoteElseNotepadOpensTheText) {
    struct Case {
        const char* command; // nullptr: no RTF program registered
        const char* log;
    } cases[] = {
        // The program's command line keeps the rest of the unquoted path, as
        // on Windows.
        {"C:\\Program Files\\Accessories\\WORDPAD.EXE \"%1\"",
         "VIEWER Files\\Accessories\\WORDPAD.EXE  readme.rtf (in C:\\DIST)\r\n"
         "VIEWER shows readme.rtf (16 bytes)\r\n"},
        {"\"C:\\Program Files\\Accessories\\WORDPAD.EXE\" \"%1\"",
         "VIEWER readme.txt (in C:\\DIST)\r\nVIEWER shows readme.txt (16 bytes)\r\n"},
        {"C:\\Program Files\\Accessories\\WORDPAD.EXE %1",
         "VIEWER readme.txt (in C:\\DIST)\r\nVIEWER shows readme.txt (16 bytes)\r\n"},
        {nullptr, "VIEWER readme.txt (in C:\\DIST)\r\nVIEWER shows readme.txt (16 bytes)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command ? c.command : "(none)");
        // Each case starts with no RTF command registered.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "rtffile\\shell\\open\\command");
        if (c.command) {
            HKEY key;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "rtffile\\shell\\open\\command", 0,
                                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.command),
                           static_cast<DWORD>(std::strlen(c.command) + 1));
            RegCloseKey(key);
        }
        ShowReadme();
        // Two lines are expected: the program start and what the program showed.
        EXPECT_EQ(LogAfter(2), c.log);
    }
}

// ---- Installed states of a maintenance run ----

TEST_F(WizardTest, InstalledValuesAreReadAsTheScriptStoresThem) {
    // Only REG_SZ data of at most 2048 bytes holding 1 reads as installed. Other types, longer
    // data, 0 and empty data all give 0.
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        int installed;
    } cases[] = {
        {"as AddReg stores it", REG_SZ, std::string("1") + std::string(2047, '\0'), 1},
        {"short text", REG_SZ, std::string("1\0", 2), 1},
        {"zero", REG_SZ, std::string("0") + std::string(2047, '\0'), 0},
        {"longer than 2048 bytes", REG_SZ, std::string("1") + std::string(3000, '\0'), 0},
        {"a number", REG_DWORD, std::string("\1\0\0\0", 4), 0},
        {"binary", REG_BINARY, std::string("1\0", 2), 0},
        {"empty", REG_SZ, std::string(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key;
        // The same key is reused, and each case overwrites the value.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed\\Help", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Installed", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                       static_cast<DWORD>(c.data.size()));
        RegCloseKey(key);
        EXPECT_EQ(ReadInstalledFlag("Help"), c.installed);
    }
    EXPECT_EQ(ReadInstalledFlag("Switcher"), 0) << "no key";
}

TEST_F(WizardTest, AMaintenanceRunStartsFromTheInstalledStates) {
    for (const char* name : {"Viewer", "Help"}) {
        HKEY key;
        const std::string subkey = std::string("SOFTWARE\\Korvex\\Installed\\") + name;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // 2048 bytes made of a 1 followed by zeros, the form of the AddReg case above.
        const std::string data = std::string("1") + std::string(2047, '\0');
        RegSetValueExA(key, "Installed", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                       2048);
        RegCloseKey(key);
    }
    // Tools has no value of its own and comes out partial because only one of its children is on.
    LoadInstalledStates(CatalogueRoot);
    EXPECT_EQ(State("Viewer"), STATE_ON);
    EXPECT_EQ(State("Monitor"), STATE_OFF);
    EXPECT_EQ(State("Tools"), STATE_PARTIAL);
    EXPECT_EQ(State("Help"), STATE_ON);
    EXPECT_EQ(State("Switcher"), STATE_OFF);
    // Changing the mode leaves the loaded states unchanged.
    ModeFlags = MODE_MODIFY; // the modify run starts from them
    EXPECT_EQ(State("Tools"), STATE_PARTIAL);
    EXPECT_EQ(State("Help"), STATE_ON);
}

} // namespace
