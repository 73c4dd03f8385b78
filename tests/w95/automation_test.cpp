// automation_test.cpp: automation scripts driving real dialogs of a test
// module (USERTEST.LOC) and message boxes: what a rule does to its dialog,
// which rule answers which showing, failed expectations, mistakes in
// scripts, the headless rule for what no rule answers, pictures taken by
// scripts, the W95_SCRIPT of a process, and the `w95 shot` command.
#include "png_reader.h"
#include "test_machine.h"

#include "w95/automation/picture.h"
#include "w95/automation/runner.h"
#include "w95/automation/script.h"
#include "w95/user/automation_hooks.h"
#include "w95/user/modal.h"

#include <windows.h>
#include <commctrl.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

using testing_support::MachineTest;
namespace automation = w95::automation;

namespace {

using Picture = w95::Surface;
using testing_support::ReadPng;

// ---- What the dialogs saw ----

// The test dialog procedure: fills the list box of template 200 with three
// items, ends the dialog on IDOK and IDCANCEL with their id, and notes what
// the dialog held at that moment.
struct DialogRecord {
    // Read only when the dialog ends on IDOK or IDCANCEL, just before EndDialog, while the
    // controls still exist; if neither 302 nor 70000 exists it is set to empty.
    std::string edit_text;     // control 302 (template 200) or 70000 (201)
    bool checked = false;      // check box 303
    // Stays LB_ERR when the list box never had a selection, since LB_GETCURSEL reports LB_ERR
    // then; the case table uses LB_ERR to mean "nothing chosen".
    LRESULT selected = LB_ERR; // list box 304
    // Counted at every notification during the dialog, not at its end, so each selection step of a
    // script shows up: "select 304 0" then "key down" gives 2.
    int selection_changes = 0; // LBN_SELCHANGE from 304
    // Taken by GetWindowRect at OK or Cancel, so the picture test can compare the PNG's size with
    // right - left and bottom - top, and find the dialog inside a full-screen picture.
    RECT window{};             // the dialog's place on the screen
    // Called with every message before the procedure's own handling. A test can add timers,
    // disable buttons or show a message box this way without writing a second procedure; it is
    // empty by default.
    std::function<void(HWND, UINT, WPARAM)> extra;
};

// Global because a dialog procedure gets no pointer to the fixture. SetUp points it at record_ and
// TearDown clears it; while it is null the procedure returns FALSE for every message.
DialogRecord* g_record = nullptr;

// Text longer than 511 characters is cut. Because the buffer starts empty, a failed GetWindowTextA
// yields "".
std::string TextOf(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    // Dialogs shown after TearDown, or by a child process before SetUp, get default handling only.
    if (!g_record)
        return FALSE;
    // Runs before the switch, so on WM_INITDIALOG a timer set or a button disabled by extra is in
    // place before the list box is filled.
    if (g_record->extra)
        g_record->extra(dialog, message, wparam);
    switch (message) {
    case WM_INITDIALOG:
        // Exactly three items, so a script can select indexes 0 to 2; "select 304 3" is the
        // past-the-end case ("3 items, no item 3").
        for (const char* item : {"Alpha", "Beta", "Gamma"})
            SendDlgItemMessageA(dialog, 304, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == 304 && HIWORD(wparam) == LBN_SELCHANGE)
            ++g_record->selection_changes;
        // The button id becomes DialogBoxParamA's result through EndDialog, which is what the
        // cases compare with IDOK or IDCANCEL.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            // Template 200 has 302 and template 201 has 70000, so one procedure serves both
            // dialogs.
            HWND edit =
                GetDlgItem(dialog, 302) ? GetDlgItem(dialog, 302) : GetDlgItem(dialog, 70000);
            g_record->edit_text = edit ? TextOf(edit) : "";
            g_record->checked = IsDlgButtonChecked(dialog, 303) == BST_CHECKED;
            g_record->selected = SendDlgItemMessageA(dialog, 304, LB_GETCURSEL, 0, 0);
            GetWindowRect(dialog, &g_record->window);
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- Pictures ----

constexpr uint32_t kNavy = 0x000080;  // the caption of the active window
constexpr uint32_t kWhite = 0xFFFFFF; // its title text

// Whether the picture shows an active caption bar across the top of a
// window whose top-left corner is at (left, top): navy rows under the frame,
// with white title text on their left.
bool ShowsActiveCaption(const Picture& p, int left, int top) {
    // The frame width and caption height come from the running system's metrics, so the check
    // holds at whatever sizes the machine draws.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    bool white = false;
    // Scans from just under the frame to one row short of the caption's bottom. For example, with
    // frame 3 and caption 18 and top 0, the rows run from y 3 to y 19.
    for (int y = top + frame; y < top + frame + caption - 1; ++y) {
        // Samples one column in every row: left + 200 when the picture is wider than that,
        // otherwise 30 pixels from the right edge. A picture 160 wide at left 0 is sampled at x
        // 130. Any non-navy row fails at once.
        if (p.at(p.width > left + 200 ? left + 200 : p.width - 30, y) != kNavy)
            return false;
        // A single white pixel anywhere in the first 60 columns past the frame, on any scanned
        // row, counts as title text.
        for (int x = left + frame; x < left + frame + 60; ++x)
            white |= p.at(x, y) == kWhite;
    }
    return white;
}

// ---- The fixture ----

class AutomationTest : public MachineTest {
  protected:
    void SetUp() override {
        // The machine comes up first. g_record is bound before any dialog can run, and the test
        // module is loaded under a machine path.
        MachineTest::SetUp();
        g_record = &record_;
        module_ = LoadBuiltModule(USER_TEST_MODULE, "C:\\TEST\\USERTEST.LOC");
        // A fatal failure here stops the test before its body runs, so no case runs against a null
        // module.
        ASSERT_NE(module_, nullptr);
        scripts_ = Scratch("scripts");
    }

    void TearDown() override {
        // Cleared first, while the machine still exists, so no handler set during this test is
        // left for the next.
        w95::set_modal_idle_handler(nullptr);
        g_record = nullptr;
        // Each pass destroys one top-level window that FindWindowA still finds, until none is
        // left. This removes sheets, pages and dialogs left open by a failed case.
        while (HWND left = FindWindowA(nullptr, nullptr))
            DestroyWindow(left);
        // Drains the queue so no message posted during this test is delivered after it.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        // module_ stays null when loading failed in SetUp.
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }

    // Writes a script file and returns its host path.
    std::string WriteScript(const std::string& text, const std::string& name = "test.w95") {
        // Uses the same default name each time, so every Run overwrites test.w95; that is why the
        // logs and failures name "test.w95:LINE".
        const std::string path = scripts_ + "/" + name;
        WriteHost(path, text);
        return path;
    }

    // Makes the script answer this process's dialogs.
    void Run(const std::string& text) {
        // Loads from the written file rather than parsing the text directly, so load_script's path
        // handling is exercised too.
        automation::ScriptError error;
        auto script = automation::load_script(WriteScript(text), error);
        // A failure here returns from Run only. The calling test goes on, and its dialog then
        // meets whatever rules were already in force.
        ASSERT_TRUE(script) << error.to_string();
        // The parsed script is moved into run_script; this fixture keeps no copy of it.
        automation::run_script(std::move(*script));
    }

    INT_PTR RunDialog(int id) {
        // Shows the dialog modally with no owner. The result is the EndDialog value, or -1 if the
        // template cannot be shown.
        return DialogBoxParamA(module_, MAKEINTRESOURCEA(id), nullptr, RecordingDialogProc, 0);
    }

    // Runs `w95 ARGS` on this test's machine; standard output and error.
    std::pair<int, std::string> W95(const std::string& args) {
        // When W95_TEST_BIN is unset, the tool is looked for as ./w95 in the current directory.
        const char* bin = std::getenv("W95_TEST_BIN");
        return Shell("W95_MACHINE='" + machine_ + "' '" + std::string(bin ? bin : ".") + "/w95' " +
                     args);
    }

    // Standard error is merged into the captured output. The exit status is -1 when popen fails or
    // the command did not exit normally, for example when it was killed by a signal.
    static std::pair<int, std::string> Shell(const std::string& command) {
        std::string out;
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        if (!p)
            return {-1, out};
        char buf[4096];
        size_t n;
        // Reads until end of file, so the whole output of the command is returned only after it
        // has finished.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int status = pclose(p);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    HMODULE module_ = nullptr;
    DialogRecord record_;
    std::string scripts_;
};

// ---- What a rule does to its dialog ----

TEST_F(AutomationTest, ActionsFillTheDialogAndEndIt) {
    // Each row scripts one showing of template 200. In the first row the script text is "C:\Korvex
    // ""Tools""" and doubled quotes read as one, giving C:\Korvex "Tools". In the fifth row 0x12F
    // is 303 in hex and "click 1" is IDOK. In the third row "select 304 2" gives selected 2 and
    // one change.
    struct Case {
        const char* name;
        const char* script;
        INT_PTR result;
        const char* edit_text;
        bool checked;
        LRESULT selected;
        int selection_changes;
    } cases[] = {
        {"set a text, click OK",
         "dialog 200\n    set 302 \"C:\\Korvex \"\"Tools\"\"\"\n    click ok\n", IDOK,
         "C:\\Korvex \"Tools\"", false, LB_ERR, 0},
        {"type into the edit with the focus, Enter presses the default button",
         "dialog 200\n  click 302\n  type \"Disk 2: A-Z\"\n  key enter\n", IDOK, "Disk 2: A-Z",
         false, LB_ERR, 0},
        {"check, select, then Cancel by its name",
         "dialog 200\n  check 303\n  select 304 2\n  click cancel\n", IDCANCEL, "", true, 2, 1},
        {"select gives the list box the focus: the arrow keys move on from there",
         "dialog 200\n  select 304 0\n  key down\n  click ok\n", IDOK, "", false, 1, 2},
        {"check twice leaves it checked; uncheck clears it",
         "dialog 200\n  check 303\n  check 303\n  uncheck 303\n  check 303\n  check 0x12F\n"
         "  click 1\n",
         IDOK, "", true, LB_ERR, 0},
        {"escape is Cancel", "dialog 200\n  key escape\n", IDCANCEL, "", false, LB_ERR, 0},
        {"passing expectations do not stop the run",
         "dialog 200\n  set 302 \"abc\"\n  select 304 1\n  expect 302 \"abc\"\n"
         "  expect 302 \"ab*\"\n  expect 304 \"Beta\"\n  expect title \"Test Dialog\"\n"
         "  expect ok \"OK\"\n  click ok\n",
         IDOK, "abc", false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case, so no value left by one case can make a later case pass.
        record_ = DialogRecord{};
        // Installs the script before the dialog exists; the rule answers when RunDialog shows
        // template 200.
        Run(c.script);
        EXPECT_EQ(RunDialog(200), c.result);
        EXPECT_EQ(record_.edit_text, c.edit_text);
        EXPECT_EQ(record_.checked, c.checked);
        EXPECT_EQ(record_.selected, c.selected);
        // Equal counts show that a scripted select sends LBN_SELCHANGE just as a user's click
        // would.
        EXPECT_EQ(record_.selection_changes, c.selection_changes)
            << "select tells the dialog as a click on the item would";
    }
}

TEST_F(AutomationTest, WaitLetsTheDialogsTimersRun) {
    // The timer fires after 50 ms and writes "ticked". The expectation passes only if the script's
    // "wait 300" let the dialog's timers run.
    record_.extra = [](HWND dialog, UINT message, WPARAM wparam) {
        if (message == WM_INITDIALOG)
            SetTimer(dialog, 9, 50, nullptr);
        if (message == WM_TIMER && wparam == 9) {
            KillTimer(dialog, 9);
            SetDlgItemTextA(dialog, 302, "ticked");
        }
    };
    Run("dialog 200\n  wait 300\n  expect 302 \"ticked\"\n  click ok\n");
    EXPECT_EQ(RunDialog(200), IDOK);
    EXPECT_EQ(record_.edit_text, "ticked");
}

// Each row shows one message box against a fresh script. In the last row the dialog rule is passed
// over for a box, "Other" does not match, and the first "Quit Setup" rule answers Cancel, so the
// later "click no" never runs.
TEST_F(AutomationTest, BoxRulesAnswerMessageBoxesByCaption) {
    struct Case {
        const char* name;
        const char* script;
        const char* caption;
        UINT type;
        int result;
    } cases[] = {
        {"exact caption, a click on No", "box \"Quit Setup\"\n  click no\n", "Quit Setup",
         MB_YESNO | MB_ICONQUESTION, IDNO},
        {"a prefix, a mnemonic", "box \"Quit*\"\n  key alt+y\n", "Quit Setup", MB_YESNO, IDYES},
        {"the text checked first", "box \"*\"\n  expect message \"Are you sure*\"\n  click retry\n",
         "Anything", MB_RETRYCANCEL, IDRETRY},
        {"a box rule passes over dialogs; the first matching rule answers",
         "dialog \"Quit Setup\"\n  click cancel\nbox \"Other\"\n  click yes\n"
         "box \"Quit Setup\"\n  click cancel\nbox \"Quit Setup\"\n  click no\n",
         "Quit Setup", MB_YESNOCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.script);
        EXPECT_EQ(MessageBoxA(nullptr, "Are you sure you want to quit Setup?", c.caption, c.type),
                  c.result);
    }
}

TEST_F(AutomationTest, RulesByTemplateIdOrTitleAnswerOnlyTheirDialogs) {
    // The trailing "# template 200" is a comment. The log line below quotes the header without it.
    Run("# two dialogs, each with its own rule\n"
        "dialog 201\n"
        "    set 70000 \"extended\"\n"
        "    click ok\n"
        "\n"
        "dialog \"Test*\"  # template 200\n"
        "    set 302 \"by title\"\n"
        "    click cancel\n");
    // Captures standard error around both showings, because each rule that fires logs one line
    // there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDialog(200), IDCANCEL);
    EXPECT_EQ(record_.edit_text, "by title");
    EXPECT_EQ(RunDialog(201), IDOK);
    EXPECT_EQ(record_.edit_text, "extended");
    const std::string log = testing::internal::GetCapturedStderr();
    // One line for each rule that fired, naming the rule and the dialog.
    EXPECT_NE(log.find("test.w95:6: 'dialog \"Test*\"' answers \"Test Dialog\" (template 200): "
                       "set 302 \"by title\"; click cancel\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("test.w95:2: 'dialog 201' answers \"Extended Dialog\" (template 201): "
                       "set 70000 \"extended\"; click ok\n"),
              std::string::npos)
        << log;
}

TEST_F(AutomationTest, OnceRulesFireOnceAndAlwaysRulesEveryTime) {
    // A rule without "always" fires once. The first showing takes the OK rule, and later showings
    // fall to the "always" rule.
    Run("dialog 200\n  click ok\n"
        "dialog 200 always\n  set 302 \"again\"\n  click cancel\n");
    EXPECT_EQ(RunDialog(200), IDOK);
    EXPECT_EQ(record_.edit_text, "");
    for (int showing = 2; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        EXPECT_EQ(RunDialog(200), IDCANCEL);
        EXPECT_EQ(record_.edit_text, "again");
    }
    // With only a rule that fires once, the second showing has no answer.
    EXPECT_EXIT(
        {
            Run("dialog 200 once\n  click ok\n");
            const bool first = RunDialog(200) == IDOK;
            RunDialog(200);
            std::exit(first ? 0 : 1);
        },
        testing::ExitedWithCode(w95::kUnansweredDialogExitCode),
        "\"Test Dialog\" \\(template 200\\)(.|\n)*no answer was given");
}

TEST_F(AutomationTest, MessageBoxInsideADialogIsAnsweredBeforeTheDialogGoesOn) {
    // A click on 303 shows a message box from inside the dialog's WM_COMMAND. The text becomes
    // "replaced" only if the box rule answered No, and that happens before the script's "click ok"
    // ends the dialog.
    record_.extra = [](HWND dialog, UINT message, WPARAM wparam) {
        if (message == WM_COMMAND && LOWORD(wparam) == 303 && HIWORD(wparam) == BN_CLICKED &&
            MessageBoxA(dialog, "Keep the old file?", "Newer File Found", MB_YESNO) == IDNO)
            SetDlgItemTextA(dialog, 302, "replaced");
    };
    Run("dialog 200\n  click 303\n  click ok\n"
        "box \"Newer File Found\"\n  click no\n");
    EXPECT_EQ(RunDialog(200), IDOK);
    EXPECT_EQ(record_.edit_text, "replaced");
}

// A wizard made by hand: a window with Back, Next and Finish buttons that
// shows one dialog after another (templates 203, 201) as its pages, run
// modally as a property sheet; the pages it showed and the text of edit
// 70000 each time page 201 was left.
struct HandWizard {
    // The module the page templates are loaded from; the test sets it to the fixture's module.
    HMODULE module = nullptr;
    // The window made in the test, which is both the parent of every page and the window given to
    // the modal loop.
    HWND sheet = nullptr;
    HWND page = nullptr;
    // Index into kPages of the page now shown.
    int index = 0;
    bool finished = false;
    // Template ids in the order they were shown, starting with the first Show.
    std::vector<int> shown;
    std::vector<std::string> left_with;
    static constexpr int kPages[] = {203, 201};

    // The leaving page's edit text is read before DestroyWindow, while the control still exists.
    // Each new page is a fresh dialog, so an edit starts empty on every visit.
    void Show(int new_index) {
        if (page) {
            if (HWND edit = GetDlgItem(page, 70000))
                left_with.push_back(TextOf(edit));
            DestroyWindow(page);
        }
        index = new_index;
        page = CreateDialogParamA(module, MAKEINTRESOURCEA(kPages[index]), sheet,
                                  RecordingDialogProc, 0);
        // Moves the page to the sheet's top-left corner and shows it, keeping its size.
        SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        shown.push_back(kPages[index]);
    }
};

HandWizard* g_wizard = nullptr;

// Button 11 always goes to index 0 and button 12 to index 1, since the wizard has only two pages.
// Finish only sets the flag that loop.ended polls.
LRESULT CALLBACK HandWizardProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && g_wizard && HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case 11:
            g_wizard->Show(0);
            return 0;
        case 12:
            g_wizard->Show(1);
            return 0;
        case 13:
            g_wizard->finished = true;
            return 0;
        }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(AutomationTest, PageRulesFollowTheSheetFromPageToPage) {
    HandWizard wizard;
    wizard.module = module_;
    g_wizard = &wizard;
    WNDCLASSA wc{};
    wc.lpfnWndProc = HandWizardProc;
    wc.lpszClassName = "HandWizard";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // The class is registered with no instance handle, and the sheet is created the same way.
    RegisterClassA(&wc);
    wizard.sheet = CreateWindowExA(0, "HandWizard", "Hand Wizard", WS_POPUP | WS_CAPTION, 300, 300,
                                   320, 160, nullptr, nullptr, nullptr, nullptr);
    // The & marks each mnemonic. The button ids are 11 + i, which matches HandWizardProc's cases.
    const char* labels[] = {"< &Back", "&Next >", "Finish"}; // ids 11, 12, 13
    for (int i = 0; i < 3; ++i)
        CreateWindowExA(0, "Button", labels[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20 + i * 90,
                        90, 80, 23, wizard.sheet,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(11 + i)), nullptr, nullptr);
    ShowWindow(wizard.sheet, SW_SHOW);
    wizard.Show(0);

    // Trace: 203 then next, 201 with "first visit" then back, 203 again through the "always" rule
    // then next, then 201 taken by the second once-rule, which finds the edit empty on the fresh
    // page and clicks finish. The result is shown 203, 201, 203, 201, and left_with holds one
    // entry, because Finish does not call Show.
    Run("page 203 always\n"
        "  expect 601 \"Setup has finished*\"\n"
        "  click next\n"
        "page 201\n"
        "  set 70000 \"first visit\"\n"
        "  click back\n"
        "page 201\n"
        "  expect 70000 \"\"\n"
        "  click finish\n"
        "dialog 203 always\n"
        "  click cancel\n");
    w95::ModalLoop loop;
    // Called whenever the loop needs the current state, and it reads wizard.index and wizard.page
    // on each call, so the rules follow the sheet as its page changes.
    loop.describe = [&wizard] {
        w95::ModalDialog d;
        d.kind = w95::ModalKind::property_sheet;
        d.window = wizard.sheet;
        d.content = wizard.page;
        d.template_id = HandWizard::kPages[wizard.index];
        d.title = TextOf(wizard.sheet);
        return d;
    };
    // The loop ends only when this returns true, that is, after button 13 was clicked.
    loop.ended = [&wizard] { return wizard.finished; };
    EXPECT_EQ(w95::run_modal_loop(loop), w95::ModalEnd::ended);
    EXPECT_EQ(wizard.shown, (std::vector<int>{203, 201, 203, 201}));
    EXPECT_EQ(wizard.left_with, (std::vector<std::string>{"first visit"}));
    // Cleared before the sheet is destroyed, so HandWizardProc acts on no message sent during
    // destruction.
    g_wizard = nullptr;
    DestroyWindow(wizard.sheet);
}

// The real wizard of the window system with two pages of the resource
// module (the welcome page, template 1, and the destination page, 3): each
// page shows the wizard buttons it needs; Finish notes the folder typed.
std::string* g_finished_folder = nullptr;

// Outside WM_NOTIFY it returns TRUE only for WM_INITDIALOG. Every notification is answered with
// TRUE and DWL_MSGRESULT 0.
INT_PTR CALLBACK WizardPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
    if (message != WM_NOTIFY)
        return message == WM_INITDIALOG;
    const auto* notify = reinterpret_cast<const NMHDR*>(lparam);
    // The destination page is told apart from the welcome page by the presence of control 1007.
    const bool last = GetDlgItem(page, 1007) != nullptr;
    if (notify->code == PSN_SETACTIVE)
        SendMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0,
                     last ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_NEXT);
    // The folder is taken from control 1007 at PSN_WIZFINISH, while the page still exists.
    if (notify->code == PSN_WIZFINISH && g_finished_folder)
        *g_finished_folder = TextOf(GetDlgItem(page, 1007));
    SetWindowLongA(page, DWL_MSGRESULT, 0);
    return TRUE;
}

TEST_F(AutomationTest, ScriptDrivesTheWizardOfTheRealModule) {
    // Loaded under the machine path C:\SETUP\_INSTALL.LOC, and freed at the end of the test.
    HMODULE real = LoadBuiltModule(W95_RESOURCE_MODULE, "C:\\SETUP\\_INSTALL.LOC");
    ASSERT_NE(real, nullptr);
    std::string folder;
    g_finished_folder = &folder;
    PROPSHEETPAGEA pages[2]{};
    const int templates[] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEA);
        pages[i].hInstance = real;
        pages[i].pszTemplate = MAKEINTRESOURCEA(templates[i]);
        pages[i].pfnDlgProc = WizardPageProc;
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE;
    header.hInstance = real;
    header.pszCaption = "Korvex Setup";
    header.nPages = 2;
    header.ppsp = pages;
    // Page rules are matched by the template ids 1 and 3 of the real module, and "next" and
    // "finish" name the wizard's own buttons.
    Run("page 1\n"
        "  expect 1051 \"Welcome to Korvex Setup.*\"\n"
        "  click next\n"
        "page 3\n"
        "  set 1007 \"C:\\Korvex Tools\"\n"
        "  click finish\n");
    EXPECT_EQ(PropertySheetA(&header), 1);
    EXPECT_EQ(folder, "C:\\Korvex Tools");
    g_finished_folder = nullptr;
    FreeLibrary(real);
}

// ---- Failures ----

TEST_F(AutomationTest, FailedExpectationEndsTheRunWithItsOwnExitCode) {
    // The constant's value is pinned here, so a change to it shows up as a failure of this test.
    EXPECT_EQ(automation::kExpectationFailedExitCode, 88);
    EXPECT_EXIT(
        {
            Run("dialog 200\n  set 302 \"C:\\Korvex\"\n  expect 302 \"C:\\Program Files\"\n"
                "  click ok\n");
            RunDialog(200);
            std::exit(0);
        },
        testing::ExitedWithCode(automation::kExpectationFailedExitCode),
        "test.w95:3: expected control 302 of \"Test Dialog\" \\(template 200\\) to be "
        "\"C:.Program Files\", but it is \"C:.Korvex\"(.|\n)*Edit +id 302");
}

TEST_F(AutomationTest, ActionsThatCannotBeCarriedOutEndTheRun) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"no such control", "dialog 200\n  set 999 \"x\"\n",
         "test.w95:2: \"Test Dialog\" \\(template 200\\) has no control 999"},
        {"a disabled button", "dialog 200\n  click 2\n", "test.w95:2: control 2 is disabled"},
        {"select past the end", "dialog 200\n  select 304 3\n",
         "test.w95:2: control 304 has 3 items, no item 3"},
        {"select in an edit", "dialog 200\n  select 302 0\n",
         "test.w95:2: control 302 \\(class Edit\\) is not a list box"},
        {"no wizard buttons in a dialog", "dialog 200\n  click next\n",
         "test.w95:2: \"Test Dialog\" \\(template 200\\) has no visible next button"},
        {"a picture that cannot be written", "dialog 200\n  shot \"/nonexistent/dir/x.png\"\n",
         "test.w95:2: cannot write the picture /nonexistent/dir/x.png"},
    };
    // Cancel is disabled at WM_INITDIALOG, so "click 2" in the cases (2 is IDCANCEL) meets a
    // disabled button.
    record_.extra = [](HWND dialog, UINT message, WPARAM) {
        if (message == WM_INITDIALOG)
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in its own child process, because a script error ends the run with
        // kScriptErrorExitCode.
        EXPECT_EXIT(
            {
                Run(c.script);
                RunDialog(200);
                std::exit(0);
            },
            testing::ExitedWithCode(automation::kScriptErrorExitCode), c.message);
    }
}

TEST_F(AutomationTest, UnansweredDecisionMeetsTheHeadlessRule) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"no rule matches", "dialog 201\n  click ok\nbox \"Test Dialog\"\n  click ok\n"},
        {"the rule's actions are done and the dialog still waits",
         "dialog 200\n  set 302 \"only this\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                Run(c.script);
                RunDialog(200);
                std::exit(0);
            },
            testing::ExitedWithCode(86), "\"Test Dialog\" \\(template 200\\)(.|\n)*no answer");
    }
    // An OK-only dialog that no rule answers is dismissed.
    Run("dialog 200\n  click ok\n");
    EXPECT_EQ(RunDialog(203), IDOK);
}

// ---- Mistakes in scripts ----

TEST_F(AutomationTest, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"dialog 200\n  click ok\n  frobnicate 3\n", 3, "unknown action 'frobnicate'"},
        {"# answers\n\n  click ok\n", 3, "'click' comes before any rule"},
        {"window 200\n  click ok\n", 1, "unknown rule 'window'"},
        {"dialog 200\n  set 302 \"unclosed\n", 2, "a quoted text is not closed"},
        {"dialog 200\n  set 302 unquoted\n", 2, "the text must be in double quotes"},
        {"dialog 200\n  set 302\n", 2, "'set' takes a control and a text"},
        {"dialog 200\n  click okay\n", 2, "'okay' is not a control id or a name"},
        {"dialog 200\n  key ctrl+hyper\n", 2, "unknown key 'ctrl+hyper'"},
        {"dialog 200\n  type \"caf\xE9\"\n", 2, "no key of the keyboard types"},
        {"dialog 200\n  wait soon\n", 2, "'soon' is not a time in milliseconds"},
        {"dialog 200\n  select 304 -1\n", 2, "'-1' is not an item index"},
        {"dialog 200\n  expect 302\n", 2, "'expect' takes a control and a text"},
        {"dialog 0\n  click ok\n", 1, "'0' is not a template id"},
        {"dialog 200 twice\n  click ok\n", 1, "unexpected 'twice' after the rule"},
        {"box 5\n  click ok\n", 1, "a message box has no template id"},
        {"page\n  click next\n", 1, "'page' needs a template id or a title"},
        {"dialog 200\n  click ok\ndialog 201\n\nbox \"X\"\n  click ok\n", 3,
         "the rule 'dialog 201' has no actions"},
        {"dialog 200\n", 1, "the rule 'dialog 200' has no actions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        automation::ScriptError error;
        EXPECT_FALSE(automation::parse_script(c.script, "bad.w95", error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        // The message must begin with "bad.w95:LINE: ", in the name given to parse_script.
        EXPECT_EQ(error.to_string().rfind("bad.w95:" + std::to_string(c.line) + ": ", 0), 0u)
            << error.to_string();
    }
    automation::ScriptError error;
    // A missing file is reported with its full path and no line number.
    EXPECT_FALSE(automation::load_script(scripts_ + "/missing.w95", error));
    EXPECT_EQ(error.to_string(), scripts_ + "/missing.w95: the script does not exist");
}

TEST_F(AutomationTest, ScriptReadsAsWritten) {
    automation::ScriptError error;
    // Covers a UTF-8 byte order mark, CRLF endings, tabs, a trailing comment, # inside quotes, a
    // hex id, and mixed-case keys and names (Shift+Tab, f10, NEXT).
    auto script = automation::parse_script("\xEF\xBB\xBF# a comment line\r\n"
                                           "dialog \"Insert Disk\" always   # a comment\r\n"
                                           "\tset 0x3F7 \"a # is text \"\"here\"\"\"\r\n"
                                           "\tkey Shift+Tab\r\n"
                                           "\tkey f10\r\n"
                                           "\tshot \"pictures/disk.png\"\r\n"
                                           "page 3\r\n"
                                           "\tclick NEXT\r\n",
                                           "/scripts/run.w95", error);
    ASSERT_TRUE(script) << error.to_string();
    ASSERT_EQ(script->rules.size(), 2u);
    const automation::Rule& disk = script->rules[0];
    EXPECT_EQ(disk.kind, w95::ModalKind::dialog);
    EXPECT_EQ(disk.title, "Insert Disk");
    EXPECT_FALSE(disk.prefix);
    EXPECT_TRUE(disk.always);
    EXPECT_EQ(disk.line, 2);
    // The header keeps the rule as written, minus the trailing comment and the spaces before it.
    EXPECT_EQ(disk.header, "dialog \"Insert Disk\" always");
    ASSERT_EQ(disk.actions.size(), 4u);
    EXPECT_EQ(disk.actions[0].control.id, 0x3F7);
    EXPECT_EQ(disk.actions[0].text, "a # is text \"here\"");
    EXPECT_EQ(disk.actions[0].source, "set 0x3F7 \"a # is text \"\"here\"\"\"");
    EXPECT_EQ(disk.actions[1].key.vk, UINT{VK_TAB});
    EXPECT_TRUE(disk.actions[1].key.shift);
    EXPECT_EQ(disk.actions[2].key.vk, UINT{VK_F10});
    // The relative path of a "shot" is resolved against the script's directory /scripts.
    EXPECT_EQ(disk.actions[3].text, "/scripts/pictures/disk.png") << "next to the script";
    const automation::Rule& page = script->rules[1];
    EXPECT_EQ(page.kind, w95::ModalKind::property_sheet);
    EXPECT_EQ(page.template_id, 3);
    EXPECT_FALSE(page.always);
    EXPECT_EQ(page.actions[0].control.kind, automation::ControlRef::Kind::sheet_button);
}

// ---- Pictures taken by scripts ----

TEST_F(AutomationTest, ScreenshotAndShotWritePicturesOfTheDialog) {
    Run("dialog 200\n"
        "  shot \"pictures/dialog.png\"\n"
        "  screenshot \"pictures/screen.png\"\n"
        "  click ok\n");
    // The folder is made after Run but before the dialog shows, because the pictures are written
    // during the showing.
    Scratch("scripts/pictures");
    EXPECT_EQ(RunDialog(200), IDOK);
    const RECT& r = record_.window;
    auto dialog = ReadPng(scripts_ + "/pictures/dialog.png");
    ASSERT_TRUE(dialog) << "relative to the script's directory";
    EXPECT_EQ(dialog->width, r.right - r.left);
    EXPECT_EQ(dialog->height, r.bottom - r.top);
    EXPECT_TRUE(ShowsActiveCaption(*dialog, 0, 0));
    auto screen = ReadPng(scripts_ + "/pictures/screen.png");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen->height, GetSystemMetrics(SM_CYSCREEN));
    // The full-screen picture must show the same caption at the dialog's place on the screen.
    EXPECT_TRUE(ShowsActiveCaption(*screen, r.left, r.top)) << "the dialog where it stood";
    // A pixel just past the dialog's bottom-right corner must not be caption navy.
    EXPECT_NE(screen->at(r.right + 2, r.bottom + 2), kNavy);
}

// ---- W95_SCRIPT ----

// Run as a child of the test below (W95_AUTOMATION_CHILD set, W95_SCRIPT
// naming a script): shows dialog 200 with nothing installed by the test, so
// only what the layer loaded by itself can answer it.
TEST_F(AutomationTest, EnvironmentScriptAnswersTheProcessesDialogs) {
    // Only the child started below takes this branch. It has no script installed by Run, so only
    // W95_SCRIPT can answer the dialog.
    if (std::getenv("W95_AUTOMATION_CHILD")) {
        EXPECT_EQ(RunDialog(200), IDOK);
        EXPECT_EQ(record_.edit_text, "from the environment");
        return;
    }
    // Reruns this same test binary through /proc/PID/exe, filtered to this test, with the marker
    // variable set.
    const std::string self = "W95_AUTOMATION_CHILD=1 /proc/" + std::to_string(getpid()) +
                             "/exe --gtest_filter=AutomationTest.EnvironmentScript*";
    auto [status, out] = Shell(
        "W95_SCRIPT='" +
        WriteScript("dialog 200\n  set 302 \"from the environment\"\n  click ok\n") + "' " + self);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("'dialog 200' answers \"Test Dialog\""), std::string::npos) << out;

    // The second child gets a script with a mistake and must end with the script-error code,
    // naming the file and line.
    std::tie(status, out) =
        Shell("W95_SCRIPT='" + WriteScript("dialog 200\n  click ok\n  frobnicate\n", "bad.w95") +
              "' " + self);
    EXPECT_EQ(status, automation::kScriptErrorExitCode) << out;
    EXPECT_NE(out.find(scripts_ + "/bad.w95:3: unknown action 'frobnicate'"), std::string::npos)
        << out;

    // The third child names a script that does not exist.
    std::tie(status, out) = Shell("W95_SCRIPT='" + scripts_ + "/none.w95' " + self);
    EXPECT_EQ(status, automation::kScriptErrorExitCode) << out;
    EXPECT_NE(out.find(scripts_ + "/none.w95: the script does not exist"), std::string::npos)
        << out;
}

// ---- w95 shot ----

TEST_F(AutomationTest, ShotCommandWritesDialogsAndMessageBoxes) {
    const std::string out = Scratch("out");
    // A dialog of a module given as a host path, with a text set.
    auto [status, output] = W95("shot '" + std::string(USER_TEST_MODULE) + "' 200 '" + out +
                                "/dialog.png' --set 302=hello --item 304=Alpha");
    ASSERT_EQ(status, 0) << output;
    // A dialog made in the test from the same template gives the size the written picture must
    // have.
    HWND reference =
        CreateDialogParamA(module_, MAKEINTRESOURCEA(200), nullptr, RecordingDialogProc, 0);
    RECT r;
    GetWindowRect(reference, &r);
    DestroyWindow(reference);
    auto dialog = ReadPng(out + "/dialog.png");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width, r.right - r.left);
    EXPECT_EQ(dialog->height, r.bottom - r.top);
    EXPECT_TRUE(ShowsActiveCaption(*dialog, 0, 0));

    // A page of the real module in the machine, as the one page of a
    // wizard: the wizard picture (bitmap 103, 120 x 226) inside.
    WriteHost(HostC("C:\\SETUP\\_INSTALL.LOC"), ReadHost(W95_RESOURCE_MODULE));
    std::tie(status, output) =
        W95("shot 'C:\\SETUP\\_INSTALL.LOC' 1 '" + out + "/page.png' --buttons next");
    ASSERT_EQ(status, 0) << output;
    auto page = ReadPng(out + "/page.png");
    ASSERT_TRUE(page);
    EXPECT_TRUE(ShowsActiveCaption(*page, 0, 0));
    EXPECT_GT(page->width, 120);
    // The page must be taller than the wizard picture plus one caption.
    EXPECT_GT(page->height, 226 + GetSystemMetrics(SM_CYCAPTION));

    // A message box.
    std::tie(status, output) = W95("shot --message 'Setup could not finish.' --caption 'Korvex "
                                   "Setup' --icon stop --type yesno '" +
                                   out + "/box.png'");
    ASSERT_EQ(status, 0) << output;
    auto box = ReadPng(out + "/box.png");
    ASSERT_TRUE(box);
    EXPECT_TRUE(ShowsActiveCaption(*box, 0, 0));
    // Any pure red pixel counts as the stop icon.
    bool red = false; // the stop icon
    for (uint32_t pixel : box->pixels)
        red |= pixel == 0xFF0000;
    EXPECT_TRUE(red);

    struct Bad {
        const char* args;
        int status;
        const char* message;
    } bad[] = {
        {"shot '" USER_TEST_MODULE "' 999 x.png", 1, "no dialog template 999"},
        {"shot '" USER_TEST_MODULE "' 200 x.png --set 999=x", 1, "has no control 999"},
        {"shot '" USER_TEST_MODULE "' 200 x.png --item 302=x", 1, "has no list box 302"},
        {"shot /nonexistent/MODULE.LOC 200 x.png", 1, "no such file"},
        {"shot '" USER_TEST_MODULE "' 200", 2, "takes a module, a template id and an output"},
        {"shot --message hi --type maybe x.png", 2, "unknown message box type 'maybe'"},
        {"shot '" USER_TEST_MODULE "' 200 x.png --buttons next,later", 2,
         "unknown wizard button 'later'"},
        {"shot '" USER_TEST_MODULE "' 200 /nonexistent/x.png", 1, "cannot write"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        std::tie(status, output) = W95(b.args);
        EXPECT_EQ(status, b.status) << output;
        EXPECT_NE(output.find(b.message), std::string::npos) << output;
    }
    // The help for the command must print its usage line.
    std::tie(status, output) = W95("help shot");
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("usage: w95 shot"), std::string::npos) << output;
}

} // namespace
