// user_test.cpp: the window system driven as a program and a person drive
// it: dialogs from templates (USERTEST.LOC, and the real _INSTALL.LOC),
// their controls, keyboard and mouse through the message protocol and the
// automation hooks, the message queue, timers and painting, message boxes,
// the headless rule, and pictures of the screen.
#include "dialog_steps.h"
#include "png_reader.h"
#include "test_machine.h"

#include "w95/gdi/surface.h"
#include "w95/resource/modules.h"
#include "w95/user/automation_hooks.h"
#include "w95/user/dialog_template.h"
#include "w95/user/msgbox.h"
#include "w95/user/screen.h"

#include <windows.h>
#include <commctrl.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

using Picture = w95::Surface;
using testing_support::ReadPng;

// ---- What test procedures saw ----

struct Seen {
    // The window the message was addressed to; with the three fields below, a record keeps one
    // procedure call's arguments unchanged, and the vectors that hold records keep them in the
    // order the calls arrived.
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// The record of the test dialog procedure, and what it does beyond
// recording: IDOK and IDCANCEL end the dialog with their id; `extra` may
// handle a message first (a non-zero result says it did).
struct DialogLog {
    // Appended to before `extra` or the switch runs, so messages that `extra` handles, and ones
    // that end the dialog, are recorded too.
    std::vector<Seen> messages;
    // What WM_INITDIALOG returns unless `extra` handles it first; under the usual Win32 rule, TRUE
    // lets the dialog manager give the focus to the control passed in wParam.
    INT_PTR init_result = TRUE;
    // Called after recording and before the switch; a non-zero result is returned as the
    // procedure's result and skips the switch, while FALSE lets IDOK and IDCANCEL still end the
    // dialog.
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> extra;

    // Filters WM_COMMAND records by the control id in the low word of wParam and the notification
    // code in the high word; for example, a click on the check box gives wParam MAKEWPARAM(303,
    // BN_CLICKED) and the button's handle in lParam.
    std::vector<Seen> commands(WORD id, WORD code) const {
        std::vector<Seen> out;
        for (const Seen& s : messages)
            if (s.message == WM_COMMAND && LOWORD(s.wparam) == id && HIWORD(s.wparam) == code)
                out.push_back(s);
        return out;
    }
    // Counts records of one message over every window the procedure served, in the order they were
    // recorded; zero when none arrived.
    size_t count(UINT message) const {
        size_t n = 0;
        for (const Seen& s : messages)
            n += s.message == message;
        return n;
    }
};

// Set in SetUp and cleared in TearDown; while it is null TestDialogProc returns FALSE for
// everything, so `extra` lambdas that capture a finished test's locals by reference are never
// called.
DialogLog* g_log = nullptr;

// Shared by every dialog the tests create, modal or modeless, so all of them record into the one
// log that g_log names.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!g_log)
        return FALSE;
    // Recording comes first, so even a message that `extra` answers with a non-zero result appears
    // in the log.
    g_log->messages.push_back({dialog, message, wparam, lparam});
    if (g_log->extra) {
        // Only a non-zero value counts as handled; an `extra` that acts on a message but returns
        // FALSE (EndDialog during WM_INITDIALOG, for instance) still falls through to the switch.
        if (INT_PTR handled = g_log->extra(dialog, message, wparam, lparam))
            return handled;
    }
    switch (message) {
    case WM_INITDIALOG:
        return g_log->init_result;
    case WM_COMMAND:
        // This is why RunDialog returns IDOK for a click on OK and IDCANCEL for Escape: the id in
        // the low word becomes the EndDialog value.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        // FALSE hands the message to the dialog manager's default handling, as for every message
        // not named above.
        return FALSE;
    default:
        return FALSE;
    }
}

// A window procedure that records and otherwise does what DefWindowProcA does.
std::vector<Seen>* g_window_log = nullptr;

// Records only while a test points g_window_log at its own vector; TearDown clears the pointer
// before leftover windows are destroyed, so their last messages never touch a vector that has
// gone.
LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_window_log)
        g_window_log->push_back({window, message, wparam, lparam});
    return DefWindowProcA(window, message, wparam, lparam);
}

// ---- Pixels ----

int Round(int value, int numerator, int denominator) {
    // Scales value by numerator/denominator in double precision and rounds halfway cases away from
    // zero; for example, Round(7, 13, 8) is 11.375, which gives 11, and Round(1, 6, 4) is 1.5,
    // which gives 2.
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// A rectangle in dialog units as pixels of the template font "MS Sans Serif" 8.
RECT DluRect(int x, int y, int cx, int cy, bool bold = false) {
    // Horizontal dialog units are quarters of the font's base width and vertical ones are eighths
    // of its base height, which is why the divisors below are 4 and 8.
    const SIZE base = w95::font_base_units(w95::dialog_font("MS Sans Serif", 8, bold));
    const int left = Round(x, base.cx, 4);
    const int top = Round(y, base.cy, 8);
    // The width and height are rounded apart from the position, not as one sum. With a base width
    // of 6, x 1 and cx 1 give left 2 and right 4, while Round(2, 6, 4) would be 3.
    return {left, top, left + Round(cx, base.cx, 4), top + Round(cy, base.cy, 8)};
}

// A control's window rectangle in its dialog's client coordinates.
RECT ControlRect(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // GetWindowRect gives screen coordinates; mapping both corners as two POINTs into the dialog
    // turns them into its client coordinates, the space the template's positions are measured in.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Text(HWND window) {
    // Texts longer than 511 characters come back cut by GetWindowTextA; every text the tests
    // compare is far shorter.
    char text[512];
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    // Class names here are short, like "#32770" or "msctls_progress32", so 64 bytes hold them with
    // the terminator.
    char name[64];
    GetClassNameA(window, name, sizeof name);
    return name;
}

DWORD StyleOf(HWND window) {
    // GetWindowLongA returns a signed LONG; the cast lets style bits be masked and compared as
    // DWORD constants without sign trouble.
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

// Named colours compared directly with w95::Surface::at and with pixels read back from PNG files;
// the screenshot and progress tests depend on them matching the surface's packing.
constexpr uint32_t kNavy = 0x000080;
constexpr uint32_t kButtonFace = 0xC0C0C0;
constexpr uint32_t kTeal = 0x008080;

// ---- The fixture ----

class UserTest : public MachineTest {
  protected:
    // The machine comes up first, then g_log points at this test's log before anything can create
    // a dialog, then the module with the test templates is loaded, and last the step hooks are
    // installed; ASSERT_NE stops the test here when the module cannot be loaded.
    void SetUp() override {
        MachineTest::SetUp();
        g_log = &log_;
        module_ = LoadBuiltModule(USER_TEST_MODULE, "C:\\TEST\\USERTEST.LOC");
        ASSERT_NE(module_, nullptr);
        // The lambda given to Install ends a waiting dialog with -2, a value that is not IDOK,
        // IDCANCEL or the -1 of a failed template, so a result coming from it is easy to tell
        // apart.
        steps_.Install([](const w95::ModalDialog& d) { EndDialog(d.window, -2); });
    }

    // Order matters: the hooks and the message box handler go first, and g_log and g_window_log
    // are cleared before leftover windows are destroyed, so no lambda or vector from the finished
    // test body is used during that cleanup.
    void TearDown() override {
        steps_.Uninstall();
        w95::set_message_box_handler(nullptr);
        g_log = nullptr;
        g_window_log = nullptr;
        // The expectation reports a leaked window as a failure; the loop below still destroys it,
        // so the next test starts with no top-level windows.
        EXPECT_EQ(FindWindowA(nullptr, nullptr), nullptr) << "a window was left behind";
        while (HWND left = FindWindowA(nullptr, nullptr))
            DestroyWindow(left);
        MSG m;
        // Drains posted messages and a pending WM_QUIT, which otherwise would reach the next
        // test's first PeekMessageA or GetMessageA.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Freed last, after every window made from its templates is gone.
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }

    // What the idle handler does the next time a modal loop waits.
    void Then(testing_support::DialogStep step) { steps_.push_back(std::move(step)); }

    // The param reaches the procedure as WM_INITDIALOG's lParam; the result is the EndDialog
    // value, or -1 when the dialog cannot be made, as the missing-template test shows.
    INT_PTR RunDialog(int id, HWND owner = nullptr, LPARAM param = 0) {
        return DialogBoxParamA(module_, MAKEINTRESOURCEA(id), owner, TestDialogProc, param);
    }

    // The test templates have no WS_VISIBLE, so the dialog is shown here and the queue is pumped
    // once, letting the messages that showing produces be handled before the caller inspects
    // focus, selection or pixels. A null dialog is returned as is, and Pump then runs without a
    // dialog.
    HWND ShowModeless(int id) {
        HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(id), nullptr, TestDialogProc, 0);
        if (dialog)
            ShowWindow(dialog, SW_SHOWNORMAL);
        Pump(dialog);
        return dialog;
    }

    // Runs the queue's messages (through the dialog's keyboard interface).
    static void Pump(HWND dialog = nullptr) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // IsWindow guards against a message that has already destroyed the dialog; when
            // IsDialogMessageA takes a message (Tab, Enter, Escape, mnemonics, arrows) it also
            // dispatches it, so `continue` keeps it from being dispatched twice.
            if (dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &m))
                continue;
            // Turns WM_KEYDOWN into WM_CHAR for messages the dialog did not take, which is how
            // typing reaches windows with no dialog around them.
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    HWND TopWindow(const char* title) {
        // Zero-initialised, so the class has no extra window bytes; the window-longs test depends
        // on that when index 8 fails with ERROR_INVALID_INDEX.
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingWindowProc;
        wc.lpszClassName = "UserTestWindow";
        // The usual Win32 rule: a system colour index plus one given as a brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc); // once per process; later calls fail harmlessly
        // Created hidden, with no parent or owner, at (20, 20) and 300 by 200 pixels; the geometry
        // test works from these numbers, and tests that need it visible call ShowWindow
        // themselves.
        return CreateWindowExA(0, "UserTestWindow", title, WS_OVERLAPPEDWINDOW, 20, 20, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    }

    // Loaded in SetUp and freed in TearDown after all windows are destroyed; RunDialog and
    // ShowModeless take their templates from it.
    HMODULE module_ = nullptr;
    // The record that g_log points at while the test runs; tests set its `extra` to add behaviour
    // for one test only.
    DialogLog log_;
    // Holds the queued steps and, in `seen`, the modal windows it was asked about, which tests
    // count to learn how often a loop waited.
    testing_support::DialogSteps steps_;
};

// ---- Dialogs from templates ----

TEST_F(UserTest, TemplateControlsHaveTheirIdsClassesTextsAndPlaces) {
    // The parameter 77 is checked further down as the lParam of WM_INITDIALOG; the dialog is
    // modeless, so it stays hidden and the test destroys it itself.
    HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(200), nullptr, TestDialogProc, 77);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog), "Test Dialog");
    EXPECT_EQ(ClassOf(dialog), "#32770");
    RECT client;
    GetClientRect(dialog, &client);
    // Only the right and bottom are compared, because a client rectangle always starts at (0, 0);
    // the template's size in dialog units must become exactly these pixels.
    const RECT size = DluRect(0, 0, 220, 120);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // Each control's template id, class, text and rectangle in dialog units, in template order;
    // DluRect turns the rectangle into the pixels ControlRect should report.
    struct Expected {
        int id;
        const char* cls;
        const char* text;
        int x, y, cx, cy;
    } controls[] = {
        {301, "Static", "&Name:", 7, 7, 40, 8},
        {302, "Edit", "", 50, 5, 100, 12},
        {303, "Button", "&Check", 7, 24, 60, 10},
        {304, "ListBox", "", 7, 40, 100, 40},
        {IDOK, "Button", "OK", 160, 7, 50, 14},
        {IDCANCEL, "Button", "Cancel", 160, 25, 50, 14},
        {305, "Button", "&First", 120, 50, 60, 10},
        {306, "Button", "&Second", 120, 62, 60, 10},
        {307, "Static", "Centred", 7, 86, 100, 8},
        {308, "Static", "Right", 120, 86, 90, 8},
        {309, "msctls_progress32", "", 7, 100, 100, 10},
        {310, "Static", "", 120, 104, 90, 2},
    };
    // Handles are compared, not font attributes, so dialog_font must give back the same HFONT for
    // the same name and size as the one the dialog manager sent with WM_SETFONT.
    HFONT font = w95::dialog_font("MS Sans Serif", 8);
    for (const Expected& c : controls) {
        SCOPED_TRACE(c.id);
        HWND control = GetDlgItem(dialog, c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetDlgCtrlID(control), c.id);
        EXPECT_EQ(GetParent(control), dialog);
        EXPECT_EQ(ClassOf(control), c.cls);
        EXPECT_EQ(Text(control), c.text);
        const RECT want = DluRect(c.x, c.y, c.cx, c.cy);
        const RECT got = ControlRect(dialog, control);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(got.bottom, want.bottom);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), font)
            << "WM_SETFONT";
        EXPECT_TRUE(StyleOf(control) & WS_CHILD);
    }
    // The dialog procedure got the template's font, then WM_INITDIALOG with
    // the first tab stop and the parameter; the focus went to that control.
    ASSERT_GE(log_.count(WM_INITDIALOG), 1u);
    // One WM_SETFONT to the dialog itself, the template's font, sent before WM_INITDIALOG.
    EXPECT_EQ(log_.count(WM_SETFONT), 1u);
    for (const Seen& s : log_.messages) {
        if (s.message == WM_INITDIALOG) {
            // wParam is the first tab stop, the edit 302, not the label 301 that comes before it
            // in the template.
            EXPECT_EQ(reinterpret_cast<HWND>(s.wparam), GetDlgItem(dialog, 302));
            EXPECT_EQ(s.lparam, 77);
        }
    }
    // The procedure returned TRUE (init_result), so the dialog manager put the focus on the
    // control it named in wParam.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 302));
    // Windows 95's look: a bordered edit box is drawn sunken instead.
    HWND edit = GetDlgItem(dialog, 302);
    // The template's WS_BORDER is taken off and WS_EX_CLIENTEDGE added in its place.
    EXPECT_FALSE(StyleOf(edit) & WS_BORDER);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "the template has no WS_VISIBLE";
    // Position: dialog units from the screen origin (no owner).
    RECT window;
    GetWindowRect(dialog, &window);
    // Only the offset matters: DluRect(10, 20, 0, 0) turns the template's position into pixels,
    // and with no owner those pixels are counted from the screen origin.
    const RECT place = DluRect(10, 20, 0, 0);
    EXPECT_EQ(window.left, place.left);
    EXPECT_EQ(window.top, place.top);
    DestroyWindow(dialog);
}

TEST_F(UserTest, ExtendedTemplateGivesBoldFontLongIdsAndCentre) {
    HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(201), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog), "Extended Dialog");
    HWND found = nullptr;
    // Walks the child list and compares GWL_ID as a full LONG, so the item is found only if all 32
    // bits of its id were kept; an id cut to 16 bits would not match 70000.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongA(c, GWL_ID) == 70000)
            found = c;
    ASSERT_NE(found, nullptr) << "the 32-bit id of the extended item";
    EXPECT_EQ(ClassOf(found), "Edit");
    EXPECT_TRUE(GetWindowLongA(found, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    HFONT bold = w95::dialog_font("MS Sans Serif", 8, true);
    // The extended template asks for the bold face, and the dialog's own WM_GETFONT must return
    // that handle, not the regular one.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), bold);
    // Positions must use the bold font's base units, which can differ from the regular font's;
    // passing true to DluRect accounts for that.
    const RECT want = DluRect(7, 7, 80, 8, true);
    const RECT got = ControlRect(dialog, GetDlgItem(dialog, 401));
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // DS_CENTER: in the middle of the screen.
    RECT window;
    GetWindowRect(dialog, &window);
    // Integer centring; for example, a screen 640 pixels wide and a dialog 301 wide give (640 -
    // 301) / 2 = 169.
    EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2);
    EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 2);
    DestroyWindow(dialog);
}

TEST_F(UserTest, EveryTemplateOfTheRealModuleMakesItsControls) {
    // Loaded from its own path next to the test module and freed at the end of this test, after
    // all its dialogs are destroyed.
    HMODULE real = LoadBuiltModule(W95_RESOURCE_MODULE, "C:\\SETUP\\_INSTALL.LOC");
    ASSERT_NE(real, nullptr);
    // Every page is created as a child-less modeless dialog owned by this hidden window.
    HWND sheet = TopWindow("Sheet");
    // Only some controls of each template are listed, those the program looks up by id, with the
    // class each must have.
    struct Expected {
        int dialog;
        std::vector<std::pair<int, const char*>> controls;
    } templates[] = {
        {1, {{1051, "Static"}, {1061, "Button"}, {1100, "Static"}}},
        {2, {{1036, "Static"}, {1000, "msctls_progress32"}}},
        {1002, {{1012, "Button"}, {1013, "Button"}, {1014, "Button"}}},
        {3, {{1007, "Edit"}, {1008, "Button"}}},
        {4, {{1003, "Button"}, {1004, "Button"}, {1005, "Button"}}},
        {5, {{1013, "ListBox"}, {1012, "Button"}, {1014, "Static"}, {1017, "Static"}}},
        {6, {{1050, "Static"}, {1009, "msctls_progress32"}}},
        {7, {{1063, "Static"}}},
        {8, {{1033, "Static"}, {1034, "Static"}}},
        {100, {{1013, "ListBox"}, {IDOK, "Button"}, {IDCANCEL, "Button"}}},
        {105, {{1013, "ListBox"}, {IDYES, "Button"}, {IDNO, "Button"}}},
        {108, {{1015, "Edit"}, {IDOK, "Button"}, {IDCANCEL, "Button"}}},
        {1000, {{1007, "Edit"}, {1001, "Button"}, {1002, "Button"}, {IDCANCEL, "Button"}}},
        {1004, {{1058, "Button"}, {1059, "Button"}}},
    };
    for (const Expected& t : templates) {
        SCOPED_TRACE(t.dialog);
        HWND dialog =
            CreateDialogParamA(real, MAKEINTRESOURCEA(t.dialog), sheet, TestDialogProc, 0);
        // GetLastError is streamed into the failure message so a refused template shows why it was
        // refused.
        ASSERT_NE(dialog, nullptr) << GetLastError();
        for (const auto& [id, cls] : t.controls) {
            SCOPED_TRACE(id);
            HWND control = GetDlgItem(dialog, id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(ClassOf(control), cls);
        }
        // Only templates that have control 1100 get this check; the static must hold bitmap 103
        // and have been resized to its width and height.
        if (HWND picture = GetDlgItem(dialog, 1100)) {
            // The page picture loads bitmap 103 and takes its size.
            auto bitmap =
                reinterpret_cast<HBITMAP>(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
            ASSERT_NE(bitmap, nullptr);
            BITMAP info{};
            ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
            RECT r;
            GetClientRect(picture, &r);
            EXPECT_EQ(r.right, info.bmWidth);
            EXPECT_EQ(r.bottom, info.bmHeight);
        }
        DestroyWindow(dialog);
    }
    DestroyWindow(sheet);
    FreeLibrary(real);
}

TEST_F(UserTest, DialogBoxRunsModallyAndReturnsTheEndDialogValue) {
    HWND owner = TopWindow("Owner");
    ShowWindow(owner, SW_SHOW);
    HWND dialog = nullptr;
    // The step keeps the dialog's handle so that, after RunDialog returns, IsWindow can show the
    // dialog was destroyed.
    Then([&](const w95::ModalDialog& d) {
        dialog = d.window;
        EXPECT_EQ(d.kind, w95::ModalKind::dialog);
        EXPECT_EQ(d.content, d.window);
        EXPECT_EQ(d.template_id, 200);
        EXPECT_EQ(d.title, "Test Dialog");
        EXPECT_TRUE(IsWindowVisible(d.window));
        EXPECT_EQ(GetActiveWindow(), d.window);
        // The owner passed to DialogBoxParamA is disabled for as long as the modal loop runs and
        // enabled again before RunDialog returns, as checked below.
        EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner is disabled while the dialog runs";
        // Placed in dialog units from the owner's client area.
        RECT r;
        GetWindowRect(d.window, &r);
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        // With an owner, the template's (10, 20) dialog units are measured from the owner's client
        // origin, not from the screen as in the first test.
        const RECT offset = DluRect(10, 20, 0, 0);
        EXPECT_EQ(r.left, origin.x + offset.left);
        EXPECT_EQ(r.top, origin.y + offset.top);
        // 42 is what RunDialog must return; the dialog procedure never sees IDOK or IDCANCEL in
        // this test.
        EndDialog(d.window, 42);
    });
    EXPECT_EQ(RunDialog(200, owner, 1234), 42);
    EXPECT_FALSE(IsWindow(dialog)) << "the dialog is destroyed when it ends";
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Activation goes back to the owner once the dialog is gone.
    EXPECT_EQ(GetActiveWindow(), owner);
    for (const Seen& s : log_.messages) {
        if (s.message == WM_INITDIALOG) {
            EXPECT_EQ(s.lparam, 1234);
        }
    }
    DestroyWindow(owner);
}

TEST_F(UserTest, EndDialogDuringInitialisationNeverShowsTheDialog) {
    // EndDialog inside WM_INITDIALOG; the FALSE result still lets the switch return init_result,
    // and the loop must end before it ever shows the dialog or waits.
    log_.extra = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG)
            EndDialog(dialog, 5);
        return FALSE;
    };
    EXPECT_EQ(RunDialog(200), 5);
    // `seen` stays empty because the idle handler is asked only when the modal loop waits, and
    // this loop never did.
    EXPECT_TRUE(steps_.seen.empty()) << "the loop never waited";
}

TEST_F(UserTest, MissingOrDamagedTemplatesFail) {
    // Template 999 does not exist in the module: -1 and ERROR_RESOURCE_NAME_NOT_FOUND, and the
    // modeless form gives a null handle.
    EXPECT_EQ(RunDialog(999), -1);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
    EXPECT_EQ(CreateDialogParamA(module_, MAKEINTRESOURCEA(999), nullptr, TestDialogProc, 0),
              nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(200), nullptr, TestDialogProc, 0), -1)
        << "the program's own module has no templates here";

    for (int id : {200, 201}) {
        SCOPED_TRACE(id);
        // Type 5 is the standard RT_DIALOG resource type; the raw bytes are parsed directly,
        // without a window.
        auto bytes = w95::module_resource(module_, w95::ResourceId(5),
                                          w95::ResourceId(static_cast<uint16_t>(id)));
        ASSERT_TRUE(bytes);
        auto whole = w95::parse_dialog_template(bytes->data(), bytes->size());
        ASSERT_TRUE(whole);
        // A parsed template with items makes the cuts below meaningful; for a 300-byte resource
        // the loop tries every length from 0 to 295, and each must be refused.
        EXPECT_FALSE(whole->items.empty());
        // Cut anywhere before its last item's end, a template is refused.
        for (size_t size = 0; size + 4 < bytes->size(); ++size)
            EXPECT_FALSE(w95::parse_dialog_template(bytes->data(), size)) << "cut at " << size;
    }
}

// ---- Keyboard and mouse in dialogs ----

TEST_F(UserTest, ClicksOnButtonsReachTheDialogProcedure) {
    // The clicks go in as input; their effects are checked in the next step, after the modal loop
    // has run the messages they produced.
    Then([](const w95::ModalDialog& d) {
        EXPECT_TRUE(w95::click(GetDlgItem(d.window, 303)));
        EXPECT_TRUE(w95::click(GetDlgItem(d.window, 306)));
    });
    Then([this](const w95::ModalDialog& d) {
        HWND check = GetDlgItem(d.window, 303);
        EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
        // Exactly one BN_CLICKED from the check box, whose lParam is the button's own handle.
        auto clicks = log_.commands(303, BN_CLICKED);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(reinterpret_cast<HWND>(clicks[0].lparam), check);
        EXPECT_EQ(IsDlgButtonChecked(d.window, 306), UINT{BST_CHECKED});
        EXPECT_EQ(GetFocus(), GetDlgItem(d.window, 306)) << "a click gives the focus";
        // Clicking 305 should uncheck 306 in the same group, and a second click on the check box
        // should clear it; both are checked at the next wait.
        w95::click(GetDlgItem(d.window, 305));
        w95::click(check);
    });
    Then([this](const w95::ModalDialog& d) {
        EXPECT_EQ(IsDlgButtonChecked(d.window, 305), UINT{BST_CHECKED});
        EXPECT_EQ(IsDlgButtonChecked(d.window, 306), UINT{BST_UNCHECKED})
            << "one radio button of a group";
        EXPECT_EQ(IsDlgButtonChecked(d.window, 303), UINT{BST_UNCHECKED});
        EXPECT_EQ(log_.commands(303, BN_CLICKED).size(), 2u);
        // A click that leaves the button before the release is no click.
        RECT r;
        GetWindowRect(GetDlgItem(d.window, 303), &r);
        // Press inside the check box, move 40 pixels past its bottom right corner, release there:
        // the button must not send BN_CLICKED, so the count stays at 2.
        w95::post_mouse_input({r.left + 2, r.top + 2}, WM_LBUTTONDOWN);
        w95::post_mouse_input({r.right + 40, r.bottom + 40}, WM_MOUSEMOVE);
        w95::post_mouse_input({r.right + 40, r.bottom + 40}, WM_LBUTTONUP);
    });
    Then([this](const w95::ModalDialog& d) {
        EXPECT_EQ(log_.commands(303, BN_CLICKED).size(), 2u);
        // The click on OK ends the dialog through TestDialogProc's IDOK case.
        w95::click(GetDlgItem(d.window, IDOK));
    });
    EXPECT_EQ(RunDialog(200), IDOK);
    EXPECT_EQ(log_.commands(IDOK, BN_CLICKED).size(), 1u);
}

TEST_F(UserTest, TabAndShiftTabMoveTheFocusInTabOrder) {
    // The order Tab visits from the edit box; 306 never gets the focus from Tab, and the last
    // entry shows the wrap from 305 back to 302.
    const std::vector<int> forward = {302, 303, 304, IDOK, IDCANCEL, 305, 302};
    std::vector<int> focus;
    // Called at the start of every step, so each entry is where the focus was when the loop
    // waited, before that step's key.
    const auto record = [&focus](const w95::ModalDialog&) {
        focus.push_back(GetDlgCtrlID(GetFocus()));
    };
    for (size_t i = 0; i + 1 < forward.size(); ++i)
        Then([&](const w95::ModalDialog& d) {
            // Six Tab steps record 302, 303, 304, IDOK, IDCANCEL and 305 and leave the focus back
            // on 302; the six Shift+Tab steps then record 302, 305, IDCANCEL, IDOK, 304 and 303.
            record(d);
            w95::press_key(VK_TAB);
        });
    for (size_t i = 0; i + 1 < forward.size(); ++i)
        Then([&](const w95::ModalDialog& d) {
            record(d);
            w95::press_key(VK_TAB, true);
        });
    Then([&](const w95::ModalDialog& d) {
        record(d);
        // Disabled and hidden controls are passed over.
        EnableWindow(GetDlgItem(d.window, 303), FALSE);
        ShowWindow(GetDlgItem(d.window, 304), SW_HIDE);
        w95::press_key(VK_TAB);
    });
    Then([&](const w95::ModalDialog& d) {
        record(d);
        EndDialog(d.window, 0);
    });
    RunDialog(200);
    std::vector<int> expected = forward;
    // i starts at 6 and `i-- > 0` yields 5 down to 0, appending 305, IDCANCEL, IDOK, 304, 303 and
    // 302; then IDOK, for fourteen entries in all, matching the fourteen steps.
    for (size_t i = forward.size() - 1; i-- > 0;)
        expected.push_back(forward[i]);
    expected.push_back(IDOK);
    EXPECT_EQ(focus, expected);
}

TEST_F(UserTest, EscapeEndsTheDialogWithCancel) {
    Then([](const w95::ModalDialog&) { w95::press_key(VK_ESCAPE); });
    EXPECT_EQ(RunDialog(200), IDCANCEL);
    auto cancels = log_.commands(IDCANCEL, BN_CLICKED);
    ASSERT_EQ(cancels.size(), 1u);
    // Escape becomes a WM_COMMAND as if Cancel were clicked, with the button's handle, not zero,
    // in lParam.
    EXPECT_NE(cancels[0].lparam, 0) << "lParam is the Cancel button";
}

TEST_F(UserTest, EnterPressesTheDefaultButton) {
    struct Case {
        const char* name;
        // Enter is handled differently depending on where the focus is, so each case starts from a
        // different control.
        int focus;      // control given the focus first
        int default_id; // DM_SETDEFID, 0 for none
        int result;
    } cases[] = {
        {"from an edit box: the template's default button", 302, 0, IDOK},
        {"from a push button: that button", IDCANCEL, 0, IDCANCEL},
        {"after DM_SETDEFID", 302, IDCANCEL, IDCANCEL},
        {"from a check box: the default button", 303, 0, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One step per case and one RunDialog per case; c refers into the array, which lives for
        // the whole loop.
        Then([&c](const w95::ModalDialog& d) {
            // Before any change, the template's default button is IDOK, reported with DC_HASDEFID
            // in the high word.
            EXPECT_EQ(SendMessageA(d.window, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
            if (c.default_id) {
                SendMessageA(d.window, DM_SETDEFID, c.default_id, 0);
                EXPECT_EQ(SendMessageA(d.window, DM_GETDEFID, 0, 0),
                          MAKELRESULT(c.default_id, DC_HASDEFID));
            }
            SetFocus(GetDlgItem(d.window, c.focus));
            // The default look follows the focus among push buttons.
            const int looks_default =
                c.focus == IDCANCEL || c.default_id == IDCANCEL ? IDCANCEL : IDOK;
            for (int id : {IDOK, IDCANCEL})
                EXPECT_EQ(StyleOf(GetDlgItem(d.window, id)) & BS_TYPEMASK,
                          DWORD(id == looks_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON))
                    << id;
            w95::press_key(VK_RETURN);
        });
        EXPECT_EQ(RunDialog(200), c.result);
    }
}

TEST_F(UserTest, SpaceBarClicksTheFocusedButton) {
    Then([](const w95::ModalDialog& d) {
        // The space bar toggles the focused check box and sends one BN_CLICKED; on Cancel it ends
        // the dialog with IDCANCEL.
        SetFocus(GetDlgItem(d.window, 303));
        w95::press_key(VK_SPACE);
    });
    Then([this](const w95::ModalDialog& d) {
        EXPECT_EQ(IsDlgButtonChecked(d.window, 303), UINT{BST_CHECKED});
        EXPECT_EQ(log_.commands(303, BN_CLICKED).size(), 1u);
        SetFocus(GetDlgItem(d.window, IDCANCEL));
        w95::press_key(VK_SPACE);
    });
    EXPECT_EQ(RunDialog(200), IDCANCEL);
}

TEST_F(UserTest, MnemonicsChooseTheirControl) {
    Then([](const w95::ModalDialog& d) {
        // The focus goes to OK first so the plain letter is not typed into the edit box, which had
        // the focus; then 'S' picks the radio button whose text marks S.
        SetFocus(GetDlgItem(d.window, IDOK));
        w95::press_key('S'); // "&Second"
    });
    Then([](const w95::ModalDialog& d) {
        EXPECT_EQ(IsDlgButtonChecked(d.window, 306), UINT{BST_CHECKED});
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 306);
        // The Alt mnemonic of a static label moves the focus to the next control after it, the
        // edit box 302.
        w95::press_key('N', false, false, true); // Alt+N: the label "&Name:" leads to the edit box
    });
    Then([](const w95::ModalDialog& d) {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 302);
        EndDialog(d.window, 0);
    });
    RunDialog(200);
}

TEST_F(UserTest, TypingIntoAnEditChangesItsTextAndSendsEnChange) {
    const auto changes = [this] { return log_.commands(302, EN_CHANGE).size(); };
    std::string text;
    // Twelve characters, each typed as its own key, so twelve EN_CHANGE notifications.
    Then([](const w95::ModalDialog&) { EXPECT_TRUE(w95::type_text("C:\\Korvex 95")); });
    Then([&](const w95::ModalDialog& d) {
        char buffer[64];
        GetDlgItemTextA(d.window, 302, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "C:\\Korvex 95");
        EXPECT_EQ(changes(), 12u) << "one EN_CHANGE for each character";
        // Three backspaces remove the space and two digits at the end, Home then Delete remove the
        // first character (8 characters left), Right puts the caret at 1, and Shift+End selects 1
        // to 8; that is 16 changes so far.
        for (int i = 0; i < 3; ++i)
            w95::press_key(VK_BACK);
        w95::press_key(VK_HOME);
        w95::press_key(VK_DELETE);
        w95::press_key(VK_RIGHT);
        w95::press_key(VK_END, true); // Shift+End selects to the end
    });
    Then([&](const w95::ModalDialog& d) {
        char buffer[64];
        GetDlgItemTextA(d.window, 302, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, ":\\Korvex");
        EXPECT_EQ(changes(), 16u);
        DWORD start = 0, end = 0;
        SendDlgItemMessageA(d.window, 302, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 1u);
        EXPECT_EQ(end, 8u);
        // Typing over a selection replaces it: ":" followed by "D".
        w95::type_text("D"); // replaces the selection
    });
    Then([&](const w95::ModalDialog& d) {
        char buffer[64];
        GetDlgItemTextA(d.window, 302, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, ":D");
        // With a limit of 4 and ":D" already there, only "x" and "y" fit; the refused "z" must
        // bring at least one EN_MAXTEXT.
        SendDlgItemMessageA(d.window, 302, EM_LIMITTEXT, 4, 0);
        w95::type_text("xyz");
    });
    Then([&](const w95::ModalDialog& d) {
        char buffer[64];
        GetDlgItemTextA(d.window, 302, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, ":Dxy") << "the limit holds";
        EXPECT_GE(log_.commands(302, EN_MAXTEXT).size(), 1u);
        const size_t before = changes();
        SetDlgItemTextA(d.window, 302, "C:\\WINDOWS");
        EXPECT_EQ(changes(), before + 1) << "WM_SETTEXT changes the text too";
        // Selects from index 3 to the end (-1), so EM_REPLACESEL keeps the first three characters
        // and the result is seven long.
        SendDlgItemMessageA(d.window, 302, EM_SETSEL, 3, -1);
        SendDlgItemMessageA(d.window, 302, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("TEMP"));
        GetDlgItemTextA(d.window, 302, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "C:\\TEMP");
        EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(d.window, 302)), 7);
        EndDialog(d.window, 0);
    });
    RunDialog(200);
}

TEST_F(UserTest, EditBoxSelectsAllWhenTabbedInto) {
    Then([](const w95::ModalDialog& d) {
        SetDlgItemTextA(d.window, 302, "abc");
        SetFocus(GetDlgItem(d.window, 303));
        // Shift+Tab from the check box lands on the edit box, which selects all its text: start 0,
        // end 3 in EM_GETSEL's packed result.
        w95::press_key(VK_TAB, true);
    });
    Then([](const w95::ModalDialog& d) {
        EXPECT_EQ(SendDlgItemMessageA(d.window, 302, EM_GETSEL, 0, 0), MAKELRESULT(0, 3));
        EndDialog(d.window, 0);
    });
    RunDialog(200);
}

// ---- List boxes ----

TEST_F(UserTest, ListBoxMessages) {
    HWND parent = TopWindow("Lists");
    // LBS_SORT sorts LB_ADDSTRING without regard to case, and LBS_NOTIFY is set; the tests below
    // trace the order item by item.
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0,
                                0, 150, 100, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    const auto add = [list](const char* text) {
        return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    };
    EXPECT_EQ(add("pear"), 0);
    // "Apple" sorts before "pear" and takes index 0; "fig" then goes between them at 1, so the
    // list is Apple, fig, pear.
    EXPECT_EQ(add("Apple"), 0) << "LBS_SORT: before pear, whatever the case";
    EXPECT_EQ(add("fig"), 1);
    // Inserted at index 1 as given, making Apple, banana, fig, pear; index 9 with four items is
    // refused.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("banana")), 1)
        << "LB_INSERTSTRING does not sort";
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    const char* order[] = {"Apple", "banana", "fig", "pear"};
    for (int i = 0; i < 4; ++i) {
        char text[32];
        // LB_GETTEXT returns the length it copied, the same number LB_GETTEXTLEN reports.
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text)),
                  static_cast<LRESULT>(std::strlen(order[i])));
        EXPECT_STREQ(text, order[i]);
        EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, i, 0),
                  static_cast<LRESULT>(std::strlen(order[i])));
    }
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 4, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    // An index past the end is refused and the selection stays on 2, which the deletions below
    // depend on.
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 3, 0x12345678), TRUE);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 3, 0), 0x12345678);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 4, 1), LB_ERR);
    EXPECT_EQ(
        SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BAN")),
        1);
    // The search starts after index 1 and wraps around to the start, so the prefix match at 1
    // itself is found last.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("ban")), 1)
        << "wraps around";
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("fi")),
              LB_ERR);
    // Item rectangles from the top index, and the item under a point.
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    RECT r{};
    // With the top index at 0, item 2 spans 2 to 3 item heights and the full client width.
    EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), TRUE);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(r.top, 2 * height);
    EXPECT_EQ(r.bottom, 3 * height);
    EXPECT_EQ(r.right, client.right);
    // The low word is the index and a high word of 0 means the point is on an item; the second
    // query expects a high word of 1.
    EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 2 * height + 1)),
              MAKELRESULT(2, 0));
    EXPECT_EQ(HIWORD(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 90))), 1)
        << "below the items";
    // Deleting moves the selection with its item.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 3);
    // Deleting "Apple" (index 0) leaves three items and moves the selected "fig" from 2 to 1;
    // deleting "fig" itself leaves no selection and two items.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 5, 0), LB_ERR);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);

    // Owner-drawn without LBS_HASSTRINGS: an item is its data.
    HWND drawn = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 150, 100,
                                 parent, reinterpret_cast<HMENU>(8), nullptr, nullptr);
    // Without LBS_HASSTRINGS the lParam is stored as the item; LB_GETTEXT writes those 4 bytes and
    // returns 4, and LB_FINDSTRING compares data.
    EXPECT_EQ(SendMessageA(drawn, LB_ADDSTRING, 0, 0x2468), 0);
    EXPECT_EQ(SendMessageA(drawn, LB_GETITEMDATA, 0, 0), 0x2468);
    DWORD data = 0;
    EXPECT_EQ(SendMessageA(drawn, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&data)), 4);
    EXPECT_EQ(data, 0x2468u);
    EXPECT_EQ(SendMessageA(drawn, LB_FINDSTRING, static_cast<WPARAM>(-1), 0x2468), 0);
    DestroyWindow(parent);
}

TEST_F(UserTest, ListBoxFollowsKeysAndClicks) {
    HWND dialog = ShowModeless(200);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 304);
    // Twelve items, more than the list shows at once, so End and Page Down must scroll.
    for (int i = 0; i < 12; ++i) {
        const std::string item = "Item " + std::to_string(i);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SetFocus(list);
    const auto selection_changes = [this] { return log_.commands(304, LBN_SELCHANGE).size(); };
    struct Step {
        UINT key;
        int selected;
    } steps[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 11},
                 {VK_UP, 10},  {VK_HOME, 0}, {VK_NEXT, -2}};
    size_t notified = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        w95::press_key(s.key);
        Pump(dialog);
        const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (s.selected >= 0)
            EXPECT_EQ(selected, s.selected);
        else
            EXPECT_GT(selected, 1) << "Page Down moves by a page";
        // Every key in the table changes the selection, so each brings exactly one LBN_SELCHANGE.
        EXPECT_EQ(selection_changes(), ++notified);
        // The selection stays in view.
        const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        RECT r;
        SendMessageA(list, LB_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&r));
        RECT client;
        GetClientRect(list, &client);
        // The selected item must be at or below the top index and end inside the client area.
        EXPECT_LE(top, selected);
        EXPECT_LE(r.bottom, client.bottom);
    }
    // A click selects the item under the mouse; a double click notifies.
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    RECT item;
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    POINT p{item.left + 5, item.top + 2};
    ClientToScreen(list, &p);
    w95::click_at(p);
    Pump(dialog);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    // Item 2 is already selected; the double click must bring one LBN_DBLCLK.
    EXPECT_TRUE(w95::double_click(list));
    Pump(dialog);
    EXPECT_EQ(log_.commands(304, LBN_DBLCLK).size(), 1u);
    DestroyWindow(dialog);
}

// The list box subclass of the next test: records, then passes each message on.
std::vector<Seen> g_list_messages;

LRESULT CALLBACK RecordingListProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
    // Only key messages are recorded; everything goes on to the procedure saved in the property,
    // so the list box keeps working.
    if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_KEYUP)
        g_list_messages.push_back({list, message, wparam, lparam});
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(list, "Test_OldListProc"));
    return CallWindowProcA(previous, list, message, wparam, lparam);
}

TEST_F(UserTest, SpaceBarReachesASubclassedListBox) {
    g_list_messages.clear();
    // Filled in during WM_INITDIALOG by `extra` and used by the second step to restore the
    // procedure.
    LONG previous = 0;
    log_.extra = [&previous](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        HWND list = GetDlgItem(dialog, 304);
        for (const char* item : {"one", "two", "three"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The Win32 way: the new procedure's address as a LONG, the old one
        // kept in a property.
        previous = SetWindowLongA(list, GWL_WNDPROC, (LONG)(LONG_PTR)RecordingListProc);
        SetPropA(list, "Test_OldListProc", (HANDLE)(LONG_PTR)previous);
        return FALSE;
    };
    Then([](const w95::ModalDialog& d) {
        HWND list = GetDlgItem(d.window, 304);
        EXPECT_EQ(GetWindowLongA(list, GWL_WNDPROC), (LONG)(LONG_PTR)RecordingListProc);
        SetFocus(list);
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        w95::press_key(VK_SPACE);
    });
    Then([&previous](const w95::ModalDialog& d) {
        // Exactly key down, character, key up: the dialog's keyboard handling lets the space reach
        // the list box instead of treating it as a button press.
        ASSERT_EQ(g_list_messages.size(), 3u);
        EXPECT_EQ(g_list_messages[0].message, UINT{WM_KEYDOWN});
        EXPECT_EQ(g_list_messages[0].wparam, WPARAM{VK_SPACE});
        EXPECT_EQ(g_list_messages[1].message, UINT{WM_CHAR});
        EXPECT_EQ(g_list_messages[1].wparam, WPARAM{' '});
        EXPECT_EQ(g_list_messages[2].message, UINT{WM_KEYUP});
        HWND list = GetDlgItem(d.window, 304);
        // The list box still works through the old procedure.
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1)
            << "the space bar does not move the selection";
        // Putting the old procedure back.
        EXPECT_EQ(SetWindowLongA(list, GWL_WNDPROC, previous), (LONG)(LONG_PTR)RecordingListProc);
        g_list_messages.clear();
        w95::press_key(VK_DOWN);
    });
    Then([](const w95::ModalDialog& d) {
        EXPECT_TRUE(g_list_messages.empty());
        EXPECT_EQ(SendDlgItemMessageA(d.window, 304, LB_GETCURSEL, 0, 0), 2);
        EndDialog(d.window, 0);
    });
    RunDialog(200);
}

TEST_F(UserTest, OwnerDrawnListBoxSendsDrawItemForEachVisibleItem) {
    struct Drawn {
        DRAWITEMSTRUCT item;
        LONG text_height;
    };
    std::vector<Drawn> drawn;
    std::vector<MEASUREITEMSTRUCT> measured;
    log_.extra = [&](HWND dialog, UINT message, WPARAM, LPARAM lparam) -> INT_PTR {
        switch (message) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
            measured.push_back(*m);
            // Every item is 20 pixels high, which the rectangles checked later rely on.
            m->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            TEXTMETRICA tm{};
            GetTextMetricsA(d->hDC, &tm);
            // The DC's text height is recorded at the moment of drawing, to prove the list's font
            // was already selected into it.
            drawn.push_back({*d, tm.tmHeight});
            return TRUE;
        }
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(dialog, 501);
            for (int i = 0; i < 10; ++i) {
                const std::string text = "Component " + std::to_string(i);
                const LRESULT index =
                    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
                // Item data is 100 plus the index; the names sort in the order they are added, so
                // the data matches the position whether the list sorts or not.
                SendMessageA(list, LB_SETITEMDATA, index, 100 + index);
            }
            SendMessageA(list, LB_SETCURSEL, 1, 0);
            return FALSE;
        }
        default:
            return FALSE;
        }
    };
    Then([&](const w95::ModalDialog& d) {
        HWND list = GetDlgItem(d.window, 501);
        // A single WM_MEASUREITEM for the whole list, with control type ODT_LISTBOX and id 501.
        ASSERT_EQ(measured.size(), 1u);
        EXPECT_EQ(measured[0].CtlType, UINT{ODT_LISTBOX});
        EXPECT_EQ(measured[0].CtlID, 501u);
        EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 20);
        EXPECT_EQ(GetFocus(), list) << "the first tab stop";
        RECT client;
        GetClientRect(list, &client);
        // Rounds up; for example, a client area 90 pixels high gives (90 + 19) / 20 = 5, items 0
        // to 4, the last one shown only to 10 pixels.
        const int visible = (client.bottom + 19) / 20; // a partly shown item is drawn too
        // Fewer than ten visible, so some items are out of view and must never have been drawn.
        ASSERT_LT(visible, 10);
        TEXTMETRICA font_metrics{};
        HDC dc = GetDC(list);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc, &font_metrics);
        ReleaseDC(list, dc);
        // The last full paint drew each visible item once, in its place.
        std::vector<const Drawn*> last(10, nullptr);
        for (const Drawn& x : drawn)
            if (x.item.itemAction == ODA_DRAWENTIRE && x.item.itemID < 10)
                last[x.item.itemID] = &x;
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            if (i >= visible) {
                EXPECT_EQ(last[i], nullptr) << "items out of view are not drawn";
                continue;
            }
            ASSERT_NE(last[i], nullptr);
            const DRAWITEMSTRUCT& item = last[i]->item;
            EXPECT_EQ(item.CtlType, UINT{ODT_LISTBOX});
            EXPECT_EQ(item.CtlID, 501u);
            EXPECT_EQ(item.hwndItem, list);
            EXPECT_EQ(item.itemData, ULONG_PTR(100 + i));
            EXPECT_EQ(item.rcItem.left, 0);
            EXPECT_EQ(item.rcItem.top, 20 * i);
            EXPECT_EQ(item.rcItem.right, client.right);
            EXPECT_EQ(item.rcItem.bottom, 20 * (i + 1));
            // Item 1 was selected in WM_INITDIALOG and the list has the focus, so it alone is
            // drawn selected and focused.
            EXPECT_EQ(item.itemState, UINT(i == 1 ? ODS_SELECTED | ODS_FOCUS : 0));
            EXPECT_EQ(last[i]->text_height, font_metrics.tmHeight)
                << "the list's font is in the DC";
        }
        drawn.clear();
        w95::press_key(VK_DOWN);
    });
    Then([&](const w95::ModalDialog& d) {
        // Moving the selection redraws the two items at once.
        ASSERT_EQ(drawn.size(), 2u);
        for (const Drawn& x : drawn)
            EXPECT_EQ(x.item.itemAction, UINT{ODA_SELECT});
        EXPECT_EQ(drawn[0].item.itemID, 1u);
        EXPECT_EQ(drawn[0].item.itemState, 0u);
        EXPECT_EQ(drawn[1].item.itemID, 2u);
        EXPECT_EQ(drawn[1].item.itemState, UINT{ODS_SELECTED | ODS_FOCUS});
        EXPECT_EQ(log_.commands(501, LBN_SELCHANGE).size(), 1u);
        drawn.clear();
        // Losing the focus redraws the focus item's focus.
        SetFocus(GetDlgItem(d.window, IDOK));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].item.itemAction, UINT{ODA_FOCUS});
        EXPECT_EQ(drawn[0].item.itemState, UINT{ODS_SELECTED});
        EndDialog(d.window, 0);
    });
    RunDialog(202);
}

// ---- The message queue ----

TEST_F(UserTest, PeekMessageFiltersAndLeavesMessagesWithNoRemove) {
    HWND a = TopWindow("A");
    HWND b = TopWindow("B");
    // A child of `a`, so filtering on `a` must find the message posted to this child.
    HWND child =
        CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
    PostMessageA(b, WM_USER + 1, 1, 0);
    PostMessageA(child, WM_USER + 2, 2, 0);
    // A message with no window is a thread message, which only the -1 filter picks out.
    PostMessageA(nullptr, WM_USER + 3, 3, 0);
    PostMessageA(a, WM_APP, 4, 0);
    MSG m;
    struct Case {
        const char* name;
        HWND window;
        UINT first, last;
        WPARAM expected; // wParam of the message found; 0 for none
    } cases[] = {
        {"any window, any message: the first posted", nullptr, 0, 0, 1},
        {"one window takes its children's too", a, 0, 0, 2},
        {"a range", nullptr, WM_APP, WM_APP, 4},
        {"thread messages only", reinterpret_cast<HWND>(-1), 0, 0, 3},
        {"nothing in the range", nullptr, WM_KEYFIRST, WM_KEYLAST, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PM_NOREMOVE leaves all four messages queued, so every case sees the same queue.
        const BOOL found = PeekMessageA(&m, c.window, c.first, c.last, PM_NOREMOVE);
        EXPECT_EQ(found != FALSE, c.expected != 0);
        if (found) {
            EXPECT_EQ(m.wParam, c.expected);
        }
    }
    // PM_REMOVE takes them away in order.
    std::vector<WPARAM> order;
    // The range WM_USER to WM_APP covers all four, and they come out in the order posted: 1, 2, 3,
    // 4.
    while (PeekMessageA(&m, nullptr, WM_USER, WM_APP, PM_REMOVE))
        order.push_back(m.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3, 4}));
    // WM_QUIT comes after the posted messages, whatever the range, and makes
    // GetMessageA return FALSE.
    PostQuitMessage(9);
    // Posted after the quit request but returned before it: WM_QUIT waits until the posted
    // messages are gone.
    PostMessageA(a, WM_USER + 5, 5, 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_USER + 5});
    // WM_QUIT is returned even though the filter asks only for keyboard messages.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT{WM_QUIT});
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, WPARAM{9});
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // An invalid handle fails with ERROR_INVALID_WINDOW_HANDLE rather than being queued.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(UserTest, PaintComesOnlyWhenTheQueueIsEmpty) {
    std::vector<Seen> log;
    g_window_log = &log;
    HWND window = TopWindow("Paint");
    ShowWindow(window, SW_SHOW);
    // Handles the paint that showing the window caused, so the log starts empty before the next
    // invalidation.
    Pump();
    log.clear();
    InvalidateRect(window, nullptr, TRUE);
    PostMessageA(window, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_USER}) << "posted messages first";
    // WM_PAINT appears only once the posted WM_USER has been removed.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT{WM_PAINT});
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_PAINT}) << "WM_PAINT stays until the window is painted";
    // DefWindowProcA's painting validates the window; TRUE in InvalidateRect means the background
    // is erased once, in a single WM_ERASEBKGND.
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "painted: no more WM_PAINT";
    size_t erased = 0;
    for (const Seen& s : log)
        erased += s.message == WM_ERASEBKGND;
    EXPECT_EQ(erased, 1u);
    // UpdateWindow paints at once, without the queue.
    log.clear();
    RECT part{0, 0, 10, 10};
    InvalidateRect(window, &part, FALSE);
    // UpdateWindow sends WM_PAINT straight to the procedure, so the log has it at once and none is
    // left queued.
    UpdateWindow(window);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().message, UINT{WM_PAINT});
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(window);
}

std::vector<std::pair<HWND, UINT_PTR>> g_timer_calls;

// Records only WM_TIMER calls, with the window and the timer id.
void CALLBACK RecordTimer(HWND window, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER)
        g_timer_calls.push_back({window, id});
}

TEST_F(UserTest, TimersFire) {
    HWND window = TopWindow("Timers");
    // With a window, the given id 7 is the id, returned by SetTimer and carried in wParam.
    EXPECT_EQ(SetTimer(window, 7, 15, nullptr), UINT_PTR{7});
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT{WM_TIMER});
    EXPECT_EQ(m.hwnd, window);
    EXPECT_EQ(m.wParam, WPARAM{7});
    EXPECT_TRUE(KillTimer(window, 7));
    // The second KillTimer fails: the timer is already gone.
    EXPECT_FALSE(KillTimer(window, 7));
    // A timer with a procedure and no window: DispatchMessageA calls it.
    g_timer_calls.clear();
    // With no window the id is chosen by the system and must not be 0; DispatchMessageA passes the
    // message to RecordTimer.
    const UINT_PTR id = SetTimer(nullptr, 0, 10, RecordTimer);
    ASSERT_NE(id, UINT_PTR{0});
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT{WM_TIMER});
    EXPECT_EQ(m.wParam, id);
    DispatchMessageA(&m);
    ASSERT_EQ(g_timer_calls.size(), 1u);
    EXPECT_EQ(g_timer_calls[0].second, id);
    // A timer that is due again is one WM_TIMER, not a pile of them.
    Sleep(40);
    int timers = 0;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++timers;
    EXPECT_EQ(timers, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
    // After KillTimer, 20 ms is two periods with no WM_TIMER.
    Sleep(20);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        << "a killed timer is silent";
    DestroyWindow(window);
}

TEST_F(UserTest, TranslateMessageMakesCharactersFromKeys) {
    std::vector<Seen> log;
    g_window_log = &log;
    HWND window = TopWindow("Keys");
    ShowWindow(window, SW_SHOW);
    Pump();
    // The shown top window takes the focus, so the keys go to RecordingWindowProc.
    ASSERT_EQ(GetFocus(), window);
    log.clear();
    // With Shift set, press_key wraps the key in Shift down and up, as the expected list shows;
    // TranslateMessage in Pump makes the WM_CHAR between key down and key up.
    w95::press_key('A', true);
    w95::press_key('1');
    w95::press_key(VK_OEM_5, true); // '|'
    Pump();
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const Seen& s : log)
        if (s.message >= WM_KEYFIRST && s.message <= WM_KEYLAST)
            keys.push_back({s.message, s.wparam});
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'},      {WM_CHAR, 'A'}, {WM_KEYUP, 'A'},
        {WM_KEYUP, VK_SHIFT},   {WM_KEYDOWN, '1'},      {WM_CHAR, '1'}, {WM_KEYUP, '1'},
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_OEM_5}, {WM_CHAR, '|'}, {WM_KEYUP, VK_OEM_5},
        {WM_KEYUP, VK_SHIFT},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(w95::type_text("\xE9")) << "no key types it";
    DestroyWindow(window);
}

// ---- Windows ----

TEST_F(UserTest, DestroyWindowDestroysTheParentThenItsChildren) {
    std::vector<Seen> log;
    g_window_log = &log;
    HWND parent = TopWindow("Parent");
    HWND first = CreateWindowExA(0, "UserTestWindow", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                 nullptr, nullptr);
    HWND second = CreateWindowExA(0, "UserTestWindow", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                  nullptr, nullptr);
    HWND grandchild = CreateWindowExA(0, "UserTestWindow", "", WS_CHILD, 0, 0, 5, 5, first, nullptr,
                                      nullptr, nullptr);
    // A popup with `parent` as owner, not as parent: it is destroyed first, with both its
    // messages, before the parent gets WM_DESTROY.
    HWND owned = CreateWindowExA(0, "UserTestWindow", "Owned", WS_POPUP, 0, 0, 5, 5, parent,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(first && second && grandchild && owned);
    EXPECT_EQ(GetParent(owned), parent) << "a popup's owner";
    EXPECT_EQ(GetWindow(parent, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_TRUE(IsChild(parent, grandchild));
    log.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : log)
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            order.push_back({s.window, s.message});
    // The parent gets WM_DESTROY before its children and WM_NCDESTROY after them, and each child
    // does the same for its own children, depth first.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY},    {owned, WM_NCDESTROY},    {parent, WM_DESTROY},
        {first, WM_DESTROY},    {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
        {first, WM_NCDESTROY},  {second, WM_DESTROY},     {second, WM_NCDESTROY},
        {parent, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND w : {parent, first, second, grandchild, owned})
        EXPECT_FALSE(IsWindow(w));
    // The handle is gone, so a second call fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
}

TEST_F(UserTest, PropertiesBelongToTheirWindow) {
    HWND a = TopWindow("A");
    HWND b = TopWindow("B");
    int x = 1, y = 2;
    // The same name on two windows keeps two separate values.
    EXPECT_TRUE(SetPropA(a, "Korvex_OldListProc", &x));
    EXPECT_TRUE(SetPropA(b, "Korvex_OldListProc", &y));
    EXPECT_EQ(GetPropA(a, "korvex_oldlistproc"), &x) << "names ignore case";
    EXPECT_EQ(GetPropA(b, "Korvex_OldListProc"), &y);
    EXPECT_TRUE(SetPropA(a, "Korvex_OldListProc", &y));
    EXPECT_EQ(GetPropA(a, "Korvex_OldListProc"), &y) << "set again: replaced";
    EXPECT_EQ(GetPropA(a, "Missing"), nullptr);
    // Removing returns the value held; removing again finds nothing and returns null.
    EXPECT_EQ(RemovePropA(a, "Korvex_OldListProc"), &y);
    EXPECT_EQ(GetPropA(a, "Korvex_OldListProc"), nullptr);
    EXPECT_EQ(RemovePropA(a, "Korvex_OldListProc"), nullptr);
    // Setting a property on a handle that names no window fails.
    EXPECT_FALSE(SetPropA(reinterpret_cast<HWND>(0x4444), "X", &x));
    DestroyWindow(a);
    DestroyWindow(b);
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Answered here without calling the saved procedure; all other messages go through the
    // "Previous" property.
    if (message == WM_USER + 9)
        return 99;
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, "Previous"));
    return CallWindowProcA(previous, window, message, wparam, lparam);
}

TEST_F(UserTest, WindowLongsAndSubclassing) {
    HWND window = TopWindow("Longs");
    const LONG original = GetWindowLongA(window, GWL_WNDPROC);
    ASSERT_NE(original, 0);
    // The original procedure must be stored before subclassing, since CountingProc reads it from
    // the first message it receives.
    SetPropA(window, "Previous", (HANDLE)(LONG_PTR)original);
    EXPECT_EQ(SetWindowLongA(window, GWL_WNDPROC, (LONG)(LONG_PTR)CountingProc), original);
    EXPECT_EQ(SendMessageA(window, WM_USER + 9, 0, 0), 99);
    SetWindowTextA(window, "through the old procedure");
    EXPECT_EQ(Text(window), "through the old procedure");
    // "through the old procedure" is 25 characters; the LONG from GetWindowLongA, cast back, must
    // be callable through CallWindowProcA.
    EXPECT_EQ(CallWindowProcA((WNDPROC)(LONG_PTR)original, window, WM_GETTEXTLENGTH, 0, 0), 25)
        << "CallWindowProcA takes what GetWindowLongA gave";
    EXPECT_EQ(SetWindowLongA(window, GWL_WNDPROC, original), (LONG)(LONG_PTR)CountingProc);

    struct Case {
        int index;
        LONG value;
    } cases[] = {{GWL_USERDATA, 0x5A5A}, {GWL_ID, 1234}, {GWL_EXSTYLE, WS_EX_TOOLWINDOW}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const LONG before = GetWindowLongA(window, c.index);
        EXPECT_EQ(SetWindowLongA(window, c.index, c.value), before);
        EXPECT_EQ(GetWindowLongA(window, c.index), c.value);
    }
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION);
    SetLastError(0);
    // The class has no extra window bytes, so index 8 fails with 0 and ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongA(window, 8), 0) << "no extra bytes";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_INDEX});

    // A dialog's longs: DWL_USER, DWL_MSGRESULT, and DWL_DLGPROC as a cookie.
    HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(203), window, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // DWL_USER starts at 0 and keeps what is set.
    EXPECT_EQ(SetWindowLongA(dialog, DWL_USER, 0x1357), 0);
    EXPECT_EQ(GetWindowLongA(dialog, DWL_USER), 0x1357);
    EXPECT_EQ(GetWindowLongA(dialog, DWL_DLGPROC), (LONG)(LONG_PTR)TestDialogProc);
    log_.extra = [](HWND d, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_USER + 20)
            return FALSE;
        // The dialog procedure returns TRUE, so the value in DWL_MSGRESULT becomes SendMessageA's
        // result.
        SetWindowLongA(d, DWL_MSGRESULT, 4321);
        return TRUE;
    };
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 20, 0, 0), 4321) << "the result of a handled message";
    // TestDialogProc returns FALSE for this message, so the default handling must return a
    // non-zero brush.
    EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dialog)) != 0, true);
    DestroyWindow(dialog);
    DestroyWindow(window);
}

TEST_F(UserTest, GeometryOfWindows) {
    std::vector<Seen> log;
    g_window_log = &log;
    HWND top = TopWindow("Geometry"); // at (20, 20), 300 by 200, with a caption
    RECT frame{0, 0, 100, 50};
    // AdjustWindowRectEx makes a 100 by 50 client rectangle into its frame, so the differences are
    // the border and caption sizes. For instance, a frame of (-4, -23, 104, 54) would give a
    // client area 292 by 173 and a client origin at (24, 43).
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW | WS_CAPTION, FALSE, 0);
    RECT window, client;
    GetWindowRect(top, &window);
    GetClientRect(top, &client);
    EXPECT_EQ(window.left, 20);
    EXPECT_EQ(window.right - window.left, 300);
    EXPECT_EQ(client.right, 300 - (frame.right - frame.left - 100));
    EXPECT_EQ(client.bottom, 200 - (frame.bottom - frame.top - 50));
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    EXPECT_EQ(origin.x, 20 - frame.left);
    EXPECT_EQ(origin.y, 20 - frame.top);
    HWND child = CreateWindowExA(0, "UserTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 15, 40, 30,
                                 top, nullptr, nullptr, nullptr);
    POINT p{1, 2};
    // The child is at (10, 15) in the parent's client area, so its point (1, 2) becomes (11, 17).
    MapWindowPoints(child, top, &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 17);
    // origin is still the parent's client origin on the screen, which lies (-10, -15) from the
    // child's.
    ScreenToClient(child, &origin);
    EXPECT_EQ(origin.x, -10);
    EXPECT_EQ(origin.y, -15);
    log.clear();
    EXPECT_TRUE(MoveWindow(child, 5, 6, 70, 80, TRUE));
    RECT moved = ControlRect(top, child);
    EXPECT_EQ(moved.left, 5);
    // A top of 6 plus a height of 80 gives a bottom of 86.
    EXPECT_EQ(moved.bottom, 86);
    bool sized = false, placed = false;
    for (const Seen& s : log) {
        // The child has no border, so WM_SIZE carries the full 70 by 80 and WM_MOVE carries the
        // new position (5, 6).
        sized |= s.window == child && s.message == WM_SIZE && s.lparam == MAKELPARAM(70, 80);
        placed |= s.window == child && s.message == WM_MOVE && s.lparam == MAKELPARAM(5, 6);
    }
    EXPECT_TRUE(sized);
    EXPECT_TRUE(placed);
    // SWP_NOSIZE moves the window and keeps its 300-pixel width.
    SetWindowPos(top, HWND_TOP, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    GetWindowRect(top, &window);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.right - window.left, 300);
    DestroyWindow(top);
}

TEST_F(UserTest, ClassesStatesTextsAndFindWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingWindowProc;
    wc.lpszClassName = "UserTestWindow";
    // The first call may fail if another test already registered the class; only the second call's
    // failure is checked.
    RegisterClassA(&wc);
    EXPECT_EQ(RegisterClassA(&wc), ATOM{0});
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CLASS_ALREADY_EXISTS});
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CANNOT_FIND_WND_CLASS});
    EXPECT_EQ(
        CreateWindowExA(0, "Button", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr)
        << "a child needs a parent";

    HWND window = TopWindow("Korvex Popup");
    // Class names match without regard to case, and a title alone is enough to find a window.
    EXPECT_EQ(FindWindowA("usertestwindow", nullptr), window);
    EXPECT_EQ(FindWindowA(nullptr, "Korvex Popup"), window);
    EXPECT_EQ(FindWindowA("UserTestWindow", "Other"), nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    // ShowWindow returns whether the window was visible before the call: false the first time,
    // true when hiding it.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    HWND button = CreateWindowExA(0, "Button", "&Go", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window,
                                  nullptr, nullptr, nullptr);
    // WS_VISIBLE is set, but a window counts as visible only when its parent chain is visible too.
    EXPECT_FALSE(IsWindowVisible(button)) << "its parent is hidden";
    EXPECT_TRUE(IsWindowEnabled(button));
    // EnableWindow returns whether the window was disabled before: FALSE when disabling an enabled
    // button, TRUE when enabling it again.
    EXPECT_FALSE(EnableWindow(button, FALSE));
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_TRUE(EnableWindow(button, TRUE));
    EXPECT_EQ(GetWindowTextLengthA(button), 3);
    char small[3];
    // A 3-byte buffer holds two characters and the terminator, so "&Go" comes back as "&G" with
    // length 2.
    EXPECT_EQ(GetWindowTextA(button, small, sizeof small), 2);
    EXPECT_STREQ(small, "&G");
    DestroyWindow(window);
}

TEST_F(UserTest, DialogItemHelpers) {
    HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(200), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* text;
        BOOL is_signed;
        UINT value;
        BOOL translated;
    } cases[] = {
        {"42", FALSE, 42, TRUE},        {"  -17", TRUE, UINT(-17), TRUE},
        {"-17", FALSE, 0, FALSE},       {"12ab", FALSE, 12, TRUE},
        {"", FALSE, 0, FALSE},          {"4294967296", FALSE, 0, FALSE},
        {"2147483648", TRUE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetDlgItemTextA(dialog, 302, c.text);
        // Starts at the opposite of the expected flag, so a call that never writes it fails the
        // check.
        BOOL translated = !c.translated;
        EXPECT_EQ(GetDlgItemInt(dialog, 302, &translated, c.is_signed), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // A signed -5 is written as "-5".
    SetDlgItemInt(dialog, 302, UINT(-5), TRUE);
    char text[16];
    GetDlgItemTextA(dialog, 302, text, sizeof text);
    EXPECT_STREQ(text, "-5");
    EXPECT_TRUE(CheckDlgButton(dialog, 303, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 303), UINT{BST_CHECKED});
    // Checks 306 and clears every other button from 305 to 306.
    EXPECT_TRUE(CheckRadioButton(dialog, 305, 306, 306));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 305), UINT{BST_UNCHECKED});
    EXPECT_EQ(IsDlgButtonChecked(dialog, 306), UINT{BST_CHECKED});
    EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CONTROL_ID_NOT_FOUND});
    // A missing id gives length 0 and an empty string in the buffer.
    EXPECT_EQ(GetDlgItemTextA(dialog, 4242, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    RECT r{4, 8, 8, 16};
    ASSERT_TRUE(MapDialogRect(dialog, &r));
    // The corners are whole base units (4 and 8 across, 8 and 16 down), so MapDialogRect's
    // corner-by-corner conversion and DluRect's left plus width agree exactly, with no rounding
    // difference.
    const RECT want = DluRect(4, 8, 4, 8);
    EXPECT_EQ(r.left, want.left);
    EXPECT_EQ(r.bottom, want.bottom);
    DestroyWindow(dialog);
}

TEST_F(UserTest, ProgressBarKeepsRangePositionAndStep) {
    HWND parent = TopWindow("Progress");
    InitCommonControls();
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 16,
                               parent, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT result;
        int position_after; // by PBM_DELTAPOS 0
    } cases[] = {
        {"start: 0 to 100", PBM_SETPOS, 30, 0, 0, 30},
        {"set returns the old position", PBM_SETPOS, 50, 0, 30, 50},
        {"delta", PBM_DELTAPOS, 25, 0, 50, 75},
        {"kept in range", PBM_SETPOS, 250, 0, 75, 100},
        {"new range clamps", PBM_SETRANGE, 0, MAKELPARAM(0, 40), MAKELRESULT(0, 100), 40},
        {"step", PBM_SETSTEP, 15, 0, 10, 40},
        {"step it: past the end starts over", PBM_STEPIT, 0, 0, 40, 15},
        {"step it again", PBM_STEPIT, 0, 0, 15, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendMessageA(bar, c.message, c.wparam, c.lparam), c.result);
        EXPECT_EQ(SendMessageA(bar, PBM_DELTAPOS, 0, 0), c.position_after);
    }
    // Drawn as navy blocks up to the position (30 of 40: three quarters).
    ShowWindow(parent, SW_SHOW);
    // The screen surface is drawn again so it reflects the bar's position of 30 out of 40.
    w95::redraw_screen();
    RECT r;
    GetWindowRect(bar, &r);
    const w95::Surface& screen = w95::screen_surface();
    const int middle = (r.top + r.bottom) / 2;
    const int width = r.right - r.left;
    int navy_before = 0, navy_after = 0;
    // Counts navy pixels on the middle row. For a 200-pixel bar the first 140 need more than 93
    // navy ones, allowing for gaps between blocks, and none may be navy from pixel 160 on; the
    // band between is not checked.
    for (int x = r.left; x < r.right; ++x) {
        const bool navy = screen.at(x, middle) == kNavy;
        if (x < r.left + width * 7 / 10)
            navy_before += navy;
        else if (x >= r.left + width * 4 / 5)
            navy_after += navy;
    }
    EXPECT_GT(navy_before, width * 7 / 10 * 2 / 3) << "blocks with small gaps up to three quarters";
    EXPECT_EQ(navy_after, 0);
    // The row just inside the bar's top edge stays button face, above the blocks.
    EXPECT_EQ(screen.at(r.left + 4, r.top + 1), kButtonFace) << "a margin above the blocks";
    DestroyWindow(parent);
}

// ---- Message boxes ----

TEST_F(UserTest, MessageBoxShowsItsButtonsWhileTheHandlerAnswers) {
    struct Case {
        const char* name;
        UINT type;
        std::vector<std::pair<int, const char*>> buttons; // left to right
        int default_id;
        int answer;
        int result;
    } cases[] = {
        {"OK", MB_OK | MB_ICONINFORMATION, {{IDOK, "OK"}}, IDOK, IDCANCEL, IDOK},
        {"OK, Cancel", MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, IDOK, IDCANCEL, IDCANCEL},
        {"Yes, No; No first",
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
         {{IDYES, "&Yes"}, {IDNO, "&No"}},
         IDNO,
         IDYES,
         IDYES},
        {"Yes, No, Cancel",
         MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3,
         {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}},
         IDCANCEL,
         IDNO,
         IDNO},
        {"Abort, Retry, Ignore",
         MB_ABORTRETRYIGNORE | MB_ICONHAND,
         {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}},
         IDABORT,
         IDIGNORE,
         IDIGNORE},
        {"Retry, Cancel",
         MB_RETRYCANCEL,
         {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}},
         IDRETRY,
         IDRETRY,
         IDRETRY},
    };
    HWND owner = TopWindow("Owner");
    ShowWindow(owner, SW_SHOW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        w95::set_message_box_handler(
            [&](HWND given, const std::string& text, const std::string& caption, UINT type) {
                asked = true;
                EXPECT_EQ(given, owner);
                EXPECT_EQ(text, "Insert the disk labelled Korvex Setup Disk 2 and click OK.");
                EXPECT_EQ(type, c.type);
                HWND box = GetActiveWindow();
                EXPECT_EQ(ClassOf(box), "#32770");
                EXPECT_EQ(Text(box), caption);
                EXPECT_FALSE(IsWindowEnabled(owner));
                // The message text is in the box's child with id 0xFFFF.
                EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), text);
                std::vector<std::pair<LONG, HWND>> buttons;
                for (HWND child = GetWindow(box, GW_CHILD); child;
                     child = GetWindow(child, GW_HWNDNEXT)) {
                    if (ClassOf(child) == "Button") {
                        RECT r;
                        GetWindowRect(child, &r);
                        buttons.push_back({r.left, child});
                    }
                }
                // Sorting on the left edge puts the buttons in left-to-right order to match the
                // case's list.
                std::sort(buttons.begin(), buttons.end());
                EXPECT_EQ(buttons.size(), c.buttons.size());
                for (size_t i = 0; i < buttons.size() && i < c.buttons.size(); ++i) {
                    EXPECT_EQ(GetDlgCtrlID(buttons[i].second), c.buttons[i].first);
                    EXPECT_EQ(Text(buttons[i].second), c.buttons[i].second);
                }
                // MB_DEFBUTTON2 and MB_DEFBUTTON3 choose which button has the focus and the
                // default style.
                HWND def = GetDlgItem(box, c.default_id);
                EXPECT_EQ(GetFocus(), def);
                EXPECT_EQ(StyleOf(def) & BS_TYPEMASK, DWORD{BS_DEFPUSHBUTTON});
                return c.answer;
            });
        // In the first case the handler answers IDCANCEL, yet an OK-only box still returns IDOK.
        EXPECT_EQ(MessageBoxA(owner, "Insert the disk labelled Korvex Setup Disk 2 and click OK.",
                              "Insert Disk", c.type),
                  c.result);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetActiveWindow(), owner);
    }
    // Also done in TearDown; resetting here keeps the handler from reaching later code in this
    // test.
    w95::set_message_box_handler(nullptr);
    DestroyWindow(owner);
}

TEST_F(UserTest, MessageBoxAnsweredByAutomation) {
    struct Case {
        const char* name;
        UINT type;
        std::vector<std::function<void(HWND)>> actions; // one each time the box waits
        int result;
    } cases[] = {
        {"a click on No", MB_YESNO, {[](HWND box) { w95::click(GetDlgItem(box, IDNO)); }}, IDNO},
        {"Escape is Cancel", MB_YESNOCANCEL, {[](HWND) { w95::press_key(VK_ESCAPE); }}, IDCANCEL},
        {"Escape closes an OK box", MB_OK, {[](HWND) { w95::press_key(VK_ESCAPE); }}, IDOK},
        {"Escape does nothing to Yes and No",
         MB_YESNO,
         {[](HWND) { w95::press_key(VK_ESCAPE); },
          [](HWND box) {
              EXPECT_TRUE(IsWindow(box));
              w95::press_key(VK_RETURN);
          }},
         IDYES},
        {"Enter presses the second default",
         MB_OKCANCEL | MB_DEFBUTTON2,
         {[](HWND) { w95::press_key(VK_RETURN); }},
         IDCANCEL},
        {"a mnemonic", MB_ABORTRETRYIGNORE, {[](HWND) { w95::press_key('R'); }}, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `seen` accumulates across MessageBoxA calls, so it is cleared for each case before
        // counting waits.
        steps_.seen.clear();
        for (const auto& action : c.actions)
            Then([action](const w95::ModalDialog& d) { action(d.window); });
        EXPECT_EQ(MessageBoxA(nullptr, "Do you want to continue?", "Korvex Setup", c.type),
                  c.result);
        ASSERT_EQ(steps_.seen.size(), c.actions.size());
        EXPECT_EQ(steps_.seen[0].kind, w95::ModalKind::message_box);
        EXPECT_EQ(steps_.seen[0].title, "Korvex Setup");
        // A message box comes from no template, so its template id is 0.
        EXPECT_EQ(steps_.seen[0].template_id, 0);
    }
}

TEST_F(UserTest, MessageBoxOverADialogIsAnsweredFirst) {
    // A click in a dialog opens a message box; the box's loop runs inside.
    log_.extra = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
        // The message box is opened inside the dialog procedure, so its modal loop runs nested in
        // the dialog's loop and waits first.
        if (message == WM_COMMAND && LOWORD(wparam) == 303 && HIWORD(wparam) == BN_CLICKED) {
            const int answer = MessageBoxA(dialog, "Really?", "Question", MB_YESNO);
            EndDialog(dialog, answer == IDYES ? 100 : 200);
            return TRUE;
        }
        return FALSE;
    };
    Then([](const w95::ModalDialog& d) { w95::click(GetDlgItem(d.window, 303)); });
    Then([](const w95::ModalDialog& d) {
        EXPECT_EQ(d.kind, w95::ModalKind::message_box);
        // The box is owned by the dialog whose click opened it.
        EXPECT_EQ(GetWindow(d.window, GW_OWNER), FindWindowA("#32770", "Test Dialog"));
        // Alt+Y chooses Yes, so the dialog ends with 100.
        w95::press_key('Y', false, false, true);
    });
    EXPECT_EQ(RunDialog(200), 100);
}

// ---- No one to answer ----

TEST_F(UserTest, HeadlessDialogNeedingADecisionEndsTheProcess) {
    // The exit code is fixed at 86, and the test below expects a child process to end with it.
    EXPECT_EQ(w95::kUnansweredDialogExitCode, 86);
    // Runs in a child process with no idle handler: the dialog has an edit box and a Cancel
    // button, so no one gives an answer and the process ends with 86. std::exit(0) runs only if
    // RunDialog returns, which would fail the exit-code check.
    EXPECT_EXIT(
        {
            w95::set_modal_idle_handler(nullptr);
            RunDialog(200);
            std::exit(0);
        },
        testing::ExitedWithCode(86),
        "\"Test Dialog\" \\(template 200\\)(.|\n)*Edit +id 302(.|\n)*Button +id 1 +\"OK\" "
        "\\(default\\)"
        "(.|\n)*no answer was given");
}

TEST_F(UserTest, HeadlessOkOnlyDialogIsDismissed) {
    w95::set_modal_idle_handler(nullptr);
    testing::internal::CaptureStderr();
    // Template 203 has only an OK button, so the dialog is dismissed as if it were clicked, and a
    // description is written to stderr.
    EXPECT_EQ(RunDialog(203), IDOK);
    const std::string printed = testing::internal::GetCapturedStderr();
    for (const char* part :
         {"\"Notice\"", "template 203", "Setup has finished its work.", "OK (dismissed)"})
        EXPECT_NE(printed.find(part), std::string::npos) << part << " in:\n" << printed;
    EXPECT_EQ(log_.commands(IDOK, BN_CLICKED).size(), 1u) << "as if OK were clicked";
}

TEST_F(UserTest, HeadlessMessageBoxes) {
    w95::set_modal_idle_handler(nullptr);
    testing::internal::CaptureStderr();
    // An OK-only box is dismissed the same way and returns IDOK.
    EXPECT_EQ(
        MessageBoxA(nullptr, "Please remove the disk.", "Remove Disk", MB_OK | MB_ICONEXCLAMATION),
        IDOK);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Please remove the disk."), std::string::npos) << printed;
    EXPECT_NE(printed.find("OK (dismissed)"), std::string::npos) << printed;
    // A Yes/No box needs an answer, so the child process ends with 86.
    EXPECT_EXIT(MessageBoxA(nullptr, "Restart now?", "Restart Windows", MB_YESNO | MB_ICONQUESTION),
                testing::ExitedWithCode(86), "Restart now\\?(.|\n)*no answer was given");
}

TEST_F(UserTest, PendingTimerKeepsAHeadlessDialogWaiting) {
    // The timer set in WM_INITDIALOG is pending, so the loop waits for it instead of ending the
    // process; after 50 ms it ends the dialog with 7, and the child exits 0 only if RunDialog
    // returned 7.
    log_.extra = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG)
            SetTimer(dialog, 1, 50, nullptr);
        if (message == WM_TIMER && wparam == 1) {
            KillTimer(dialog, 1);
            EndDialog(dialog, 7);
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EXIT(
        {
            w95::set_modal_idle_handler(nullptr);
            std::exit(RunDialog(200) == 7 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- Pictures ----

TEST_F(UserTest, ScreenshotOfADialogShowsItsFrameAndCaption) {
    HWND dialog = ShowModeless(200);
    ASSERT_NE(dialog, nullptr);
    // The picture covers the whole window rectangle, frame and caption included, as the size
    // checks show.
    const std::string path = Scratch("shots") + "/dialog.png";
    ASSERT_TRUE(w95::save_window_png(dialog, path));
    auto picture = ReadPng(path);
    ASSERT_TRUE(picture);
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    ASSERT_EQ(picture->width, window.right - window.left);
    ASSERT_EQ(picture->height, window.bottom - window.top);
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    // The raised frame: light outside, white inside it, black at the bottom.
    EXPECT_EQ(picture->at(0, 0), kButtonFace);
    EXPECT_EQ(picture->at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(picture->at(picture->width / 2, picture->height - 1), 0x000000u);
    // The caption bar of the active window is navy, beyond its title text.
    for (int y = frame; y < frame + caption - 1; ++y)
        EXPECT_EQ(picture->at(picture->width / 2, y), kNavy) << "row " << y;
    EXPECT_EQ(picture->at(picture->width / 2, frame + caption - 1), kButtonFace)
        << "the line below the caption";
    // The title in white somewhere on the bar's left.
    bool white = false;
    // Searches the first 60 pixels of the caption for white title text.
    for (int x = frame; x < frame + 60; ++x)
        for (int y = frame; y < frame + caption - 1; ++y)
            white |= picture->at(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    // The client area is button face where nothing is drawn (between the
    // list box and the radio buttons).
    POINT empty{};
    {
        RECT list = ControlRect(dialog, GetDlgItem(dialog, 304));
        // A point 3 pixels right of the list box and 2 below its top, in client coordinates; after
        // ClientToScreen, subtracting the window's origin gives its place in the picture.
        empty = {list.right + 3, list.top + 2};
    }
    ClientToScreen(dialog, &empty);
    EXPECT_EQ(picture->at(empty.x - window.left, empty.y - window.top), kButtonFace);

    // The whole screen: the desktop around the window; an inactive caption
    // turns grey when another window is active.
    HWND other = TopWindow("Other");
    // Shown at (400, 300), away from the screen's top right corner, and activated, which makes the
    // dialog inactive.
    SetWindowPos(other, nullptr, 400, 300, 200, 150, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_EQ(GetActiveWindow(), other);
    const std::string screen_path = Scratch("shots") + "/screen.png";
    ASSERT_TRUE(w95::save_screenshot(screen_path));
    auto screen = ReadPng(screen_path);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen->height, GetSystemMetrics(SM_CYSCREEN));
    // The top right pixel is desktop, with no window over it.
    EXPECT_EQ(screen->at(screen->width - 1, 0), kTeal);
    // Two rows into the dialog's caption, now grey because the dialog is no longer active; the
    // dialog has not moved, so `window` still gives its place.
    EXPECT_EQ(screen->at((window.left + window.right) / 2, window.top + frame + 2), 0x808080u);
    DestroyWindow(other);
    DestroyWindow(dialog);
}

} // namespace
