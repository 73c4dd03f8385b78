// propsheet_test.cpp: the property sheet in wizard mode as the program
// drives it: pages made on first display, the notifications each page gets
// and their order, the answers that steer the sheet, the jump convention in
// both directions, the buttons, Finish, Cancel with PSN_RESET, a quit posted
// by a page, refused sheets and the headless rule; and the pointer-wide
// window longs the pages keep their descriptors in.  The sheet is driven
// through the automation hook, one step each time its loop waits.
#include "dialog_steps.h"
#include "test_machine.h"

#include "w95/comctl/propsheet.h"
#include "w95/user/automation_hooks.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

// ---- What the pages saw ----

std::vector<std::string> g_events; // "12:setactive", in order
// How a page answers a notification; nullopt: it returns TRUE and leaves
// DWLP_MSGRESULT alone.
std::function<std::optional<INT_PTR>(HWND page, int id, UINT code)> g_answer;
// The descriptor each page got with WM_INITDIALOG, by template id, and the
// caller's bytes that followed the full PROPSHEETPAGEA in it.
std::vector<std::pair<int, PROPSHEETPAGEA>> g_descriptors;
std::vector<std::string> g_caller_bytes;
constexpr uint8_t kCallerByte = 0x5A;

// Reads back the descriptor pointer PageProc stored in DWLP_USER at WM_INITDIALOG and turns its
// integer template resource into a number. A window with nothing stored yet, such as a page before
// its WM_INITDIALOG, reads 0 and so gives 0.
int TemplateOf(HWND page) {
    const auto* d = reinterpret_cast<const PROPSHEETPAGEA*>(GetWindowLongPtrA(page, DWLP_USER));
    return d ? static_cast<int>(reinterpret_cast<ULONG_PTR>(d->pszTemplate)) : 0;
}

// Maps the notifications these tests check to the short names used in g_events. Any other code is
// logged as "other", so an unexpected notification still shows up in an event list instead of
// vanishing.
const char* NameOf(UINT code) {
    switch (code) {
    case PSN_SETACTIVE:
        return "setactive";
    case PSN_KILLACTIVE:
        return "killactive";
    case PSN_WIZNEXT:
        return "wiznext";
    case PSN_WIZBACK:
        return "wizback";
    case PSN_WIZFINISH:
        return "wizfinish";
    case PSN_RESET:
        return "reset";
    case PSN_QUERYCANCEL:
        return "querycancel";
    default:
        return "other";
    }
}

// The one procedure behind every page. It logs what each page receives as "id:event" in g_events,
// and it hands notifications to g_answer so each test can choose how a page replies.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The descriptor pointer must be stored before TemplateOf runs on the next lines. In the
        // other order the entry and the "init" event would carry template 0.
        SetWindowLongPtrA(page, DWLP_USER, lparam);
        const auto* d = reinterpret_cast<const PROPSHEETPAGEA*>(lparam);
        g_descriptors.push_back({TemplateOf(page), *d});
        // Only pages whose dwSize runs past the full structure have caller bytes. For example, a
        // full page plus 24 gives a 24-byte string, while a V1 page or an exactly full page adds
        // nothing to g_caller_bytes.
        if (d->dwSize > sizeof *d)
            g_caller_bytes.emplace_back(reinterpret_cast<const char*>(d + 1),
                                        d->dwSize - sizeof *d);
        g_events.push_back(std::to_string(TemplateOf(page)) + ":init");
        return TRUE;
    }
    // Every notification is logged first. If g_answer returns a value, that value goes back to the
    // sheet; if it returns nullopt, or no answer is set, the page reports TRUE and DWLP_MSGRESULT
    // stays as the sheet left it.
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        const int id = TemplateOf(page);
        g_events.push_back(std::to_string(id) + ":" + NameOf(header->code));
        if (g_answer)
            if (std::optional<INT_PTR> answer = g_answer(page, id, header->code))
                return *answer;
        return TRUE;
    }
    // Logging destruction lets tests tell which pages were actually made. A page that was never
    // created produces no "destroy" event.
    case WM_DESTROY:
        g_events.push_back(std::to_string(TemplateOf(page)) + ":destroy");
        return FALSE;
    default:
        return FALSE;
    }
}

// Answers with a message result, as a page does.
INT_PTR Result(HWND page, LONG_PTR value) {
    // DWLP_MSGRESULT holds the value that the sender of the message receives. Returning TRUE tells
    // the dialog manager the message was handled, so that stored value is the one used.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

using Step = testing_support::DialogStep;

// The press is posted, not sent. The step therefore returns first, and the button is handled
// inside the sheet's own loop, which then waits again and runs the next step.
Step Press(int button) {
    return [button](const w95::ModalDialog& d) {
        PostMessageA(d.window, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
    };
}

// This is sent, so the sheet's buttons have already changed when the step returns, before the next
// press arrives.
Step Buttons(DWORD flags) {
    return [flags](const w95::ModalDialog& d) {
        SendMessageA(d.window, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
    };
}

// Asks the sheet for its current page window and maps that window through TemplateOf. The result
// is 0 if the page has not stored its descriptor.
int CurrentTemplate(HWND sheet) {
    return TemplateOf(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
}

// Each test loads the module that holds the page templates, clears the globals shared by PageProc
// and the steps, and installs the step runner that feeds one step to each wait of the sheet's
// loop.
class PropertySheetTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadBuiltModule(PSTEST_MODULE, "C:\\TEST\\PSTEST.LOC");
        ASSERT_NE(module_, nullptr);
        g_events.clear();
        g_descriptors.clear();
        g_caller_bytes.clear();
        // A previous test's answer function could capture locals that no longer exist, so it is
        // cleared before every test.
        g_answer = nullptr;
        // Each time the sheet waits, the next step runs; the sheet is
        // cancelled when the steps run out before it closes.
        steps_.Install([](const w95::ModalDialog& d) {
            // The fallback clears g_answer before cancelling. Otherwise a page answer that refuses
            // PSN_QUERYCANCEL could keep a sheet open after the steps have run out.
            g_answer = nullptr;
            SendMessageA(d.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
    }
    // The step hook is removed before the module is freed, and the module is freed before the
    // machine is torn down.
    void TearDown() override {
        steps_.Uninstall();
        g_answer = nullptr;
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }

    // Runs a sheet of these templates, each page's user value its id * 100.
    // The pages lie page_size_ bytes apart, each saying so in dwSize, as a
    // Windows 95 program lays out its V1 pages; bytes past the full
    // PROPSHEETPAGEA are the caller's own, filled with kCallerByte.
    INT_PTR Run(const std::vector<int>& templates, UINT start = 0,
                DWORD flags = PSH_WIZARD | PSH_PROPSHEETPAGE) {
        // Each page takes page_size_ bytes of a zero-filled buffer. For example, three templates
        // at the V1 size give three V1-sized slots laid end to end.
        pages_.assign(templates.size() * page_size_, 0);
        for (size_t i = 0; i < templates.size(); ++i) {
            PROPSHEETPAGEA page{};
            page.dwSize = static_cast<DWORD>(page_size_);
            page.dwFlags = PSP_DEFAULT;
            page.hInstance = module_;
            page.pszTemplate = MAKEINTRESOURCEA(templates[i]);
            page.pfnDlgProc = PageProc;
            // The expected descriptor value, for example 1200 for template 12. Tests compare it
            // against the copy each page receives.
            page.lParam = templates[i] * 100;
            uint8_t* at = pages_.data() + i * page_size_;
            // Copying at most page_size_ bytes keeps a V1 page from spilling its later fields into
            // the next page's slot.
            std::memcpy(at, &page, std::min(page_size_, sizeof page));
            if (page_size_ > sizeof page)
                std::memset(at + sizeof page, kCallerByte, page_size_ - sizeof page);
        }
        header_ = PROPSHEETHEADERA{};
        // Uses the V1 header size, so the header looks the way a Windows 95 program builds it.
        header_.dwSize = PROPSHEETHEADERA_V1_SIZE;
        header_.dwFlags = flags;
        header_.hInstance = module_;
        header_.nPages = static_cast<UINT>(templates.size());
        header_.nStartPage = start;
        // ppsp points into pages_, a member, so the page array outlives the whole PropertySheetA
        // call.
        header_.ppsp = reinterpret_cast<const PROPSHEETPAGEA*>(pages_.data());
        // Runs the modal sheet. All steps run during this call, and it returns only when the sheet
        // closes: 1 after Finish, 0 after Cancel in these tests, and -1 when the sheet is refused.
        return PropertySheetA(&header_);
    }

    // A step that notes the current page and what happened since the last
    // mark, then does `then`.
    Step Mark(std::vector<std::string>& events, int& current, Step then = nullptr) {
        // Captures by reference, so the vectors and ints must outlive Run; every test declares
        // them before calling Run. Copying g_events and then clearing it means each mark holds
        // only the events since the previous mark.
        return [&events, &current, then](const w95::ModalDialog& d) {
            events = g_events;
            g_events.clear();
            current = CurrentTemplate(d.window);
            if (then)
                then(d);
        };
    }

    HMODULE module_ = nullptr;
    testing_support::DialogSteps steps_;
    // The default stride matches a Windows 95 program's V1 pages. PagesAreFoundByTheirOwnSize
    // changes it for each of its cases.
    size_t page_size_ = PROPSHEETPAGEA_V1_SIZE;
    std::vector<uint8_t> pages_;
    PROPSHEETHEADERA header_{};
};

// Walks from 11 to 12, back to 11, forward to 12, then enables Finish and presses it. Each mark
// records what the previous press caused.
TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndNotifiedInOrder) {
    std::vector<std::string> start, next, back, again;
    int at_start = 0, after_next = 0, after_back = 0, after_again = 0;
    bool only_current_visible = false;
    // Steps are used one per wait of the sheet's loop. If the sheet is still open when they run
    // out, the fixture's fallback cancels it.
    steps_ = {
        Mark(start, at_start, Press(PSBTN_NEXT)),
        Mark(next, after_next,
             [&](const w95::ModalDialog& d) {
                 HWND current =
                     reinterpret_cast<HWND>(SendMessageA(d.window, PSM_GETCURRENTPAGEHWND, 0, 0));
                 // Page 12 must be the visible page, the content the automation hook reports, and
                 // a child of the sheet, and the window after it in z-order must be hidden.
                 only_current_visible = IsWindowVisible(current) && d.content == current &&
                                        GetParent(current) == d.window &&
                                        !IsWindowVisible(GetWindow(current, GW_HWNDNEXT));
                 PostMessageA(d.window, PSM_PRESSBUTTON, PSBTN_BACK, 0);
             }),
        Mark(back, after_back, Press(PSBTN_NEXT)),
        Mark(again, after_again, Buttons(PSWIZB_BACK | PSWIZB_FINISH)),
        Press(PSBTN_FINISH),
    };
    // Three templates are given, but page 13 is never reached.
    EXPECT_EQ(Run({11, 12, 13}), 1) << "Finish";

    EXPECT_EQ(start, (std::vector<std::string>{"11:init", "11:setactive"}));
    EXPECT_EQ(at_start, 11);
    // Next asks the current page for PSN_WIZNEXT, then PSN_KILLACTIVE, and only then creates page
    // 12 on demand and activates it.
    EXPECT_EQ(next,
              (std::vector<std::string>{"11:wiznext", "11:killactive", "12:init", "12:setactive"}));
    EXPECT_EQ(after_next, 12);
    EXPECT_TRUE(only_current_visible);
    // Going back reactivates page 11 without a second "init", because pages already made are kept.
    EXPECT_EQ(back, (std::vector<std::string>{"12:wizback", "12:killactive", "11:setactive"}))
        << "a page is made once";
    EXPECT_EQ(after_back, 11);
    EXPECT_EQ(again, (std::vector<std::string>{"11:wiznext", "11:killactive", "12:setactive"}));
    EXPECT_EQ(after_again, 12);
    // Finish asks the current page, then the sheet and the pages made go.
    ASSERT_FALSE(g_events.empty());
    // After the last mark, g_events holds only what Finish caused.
    EXPECT_EQ(g_events.front(), "12:wizfinish");
    // The order in which pages are destroyed is not fixed, so the events are compared as a
    // multiset.
    EXPECT_EQ(std::multiset<std::string>(g_events.begin() + 1, g_events.end()),
              (std::multiset<std::string>{"11:destroy", "12:destroy"}))
        << "page 13 was never made";

    // Automation saw a property sheet whose content is the current page.
    ASSERT_GE(steps_.seen.size(), 2u);
    // steps_.seen keeps the modal dialog that automation reported at each wait, one entry per
    // wait.
    EXPECT_EQ(steps_.seen[0].kind, w95::ModalKind::property_sheet);
    EXPECT_EQ(steps_.seen[0].template_id, 11);
    EXPECT_EQ(steps_.seen[1].template_id, 12);
    EXPECT_NE(steps_.seen[1].content, steps_.seen[1].window);

    // WM_INITDIALOG's lParam is the sheet's copy of the page's descriptor.
    ASSERT_EQ(g_descriptors.size(), 2u);
    // Only pages 11 and 12 were made, and each got a copy carrying its own template, lParam and
    // procedure.
    for (const auto& [id, d] : g_descriptors) {
        SCOPED_TRACE(id);
        EXPECT_EQ(d.dwSize, PROPSHEETPAGEA_V1_SIZE);
        EXPECT_EQ(d.lParam, id * 100);
        EXPECT_EQ(d.pfnDlgProc, PageProc);
        EXPECT_EQ(d.hInstance, module_);
    }
}

// The sheet steps through the page array by each page's dwSize: a Windows 95
// program's V1 pages, the full structure of later common controls, and
// pages with the caller's own data after them all give every page, each
// with its own descriptor.  A V1 page reads zeros in the later fields, not
// the start of the page after it.
TEST_F(PropertySheetTest, PagesAreFoundByTheirOwnSize) {
    // Three strides: Windows 95 V1 pages, full pages, and full pages followed by 24 bytes of the
    // caller's own data.
    struct Case {
        const char* name;
        size_t size;
    } cases[] = {
        {"V1 pages", PROPSHEETPAGEA_V1_SIZE},
        {"full pages", sizeof(PROPSHEETPAGEA)},
        {"full pages with the caller's data", sizeof(PROPSHEETPAGEA) + 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run lays the pages out at this stride, and each page states the same value in its
        // dwSize.
        page_size_ = c.size;
        g_descriptors.clear();
        g_caller_bytes.clear();
        // Two Nexts reach page 13; Finish is then enabled and pressed, so all three pages get
        // made.
        steps_ = {Press(PSBTN_NEXT), Press(PSBTN_NEXT), Buttons(PSWIZB_FINISH),
                  Press(PSBTN_FINISH)};
        EXPECT_EQ(Run({11, 12, 13}), 1) << "walked to the last page and finished";
        ASSERT_EQ(g_descriptors.size(), 3u);
        for (size_t i = 0; i < g_descriptors.size(); ++i) {
            const auto& [id, d] = g_descriptors[i];
            SCOPED_TRACE(id);
            EXPECT_EQ(id, static_cast<int>(11 + i));
            EXPECT_EQ(d.dwSize, c.size);
            EXPECT_EQ(d.lParam, id * 100);
            EXPECT_EQ(d.pfnDlgProc, PageProc);
            // A V1 page ends before these fields, so the sheet's copy must show null here rather
            // than bytes taken from the next page.
            if (c.size == PROPSHEETPAGEA_V1_SIZE) {
                EXPECT_EQ(d.pszHeaderTitle, nullptr);
                EXPECT_EQ(d.pszHeaderSubTitle, nullptr);
                EXPECT_EQ(d.hActCtx, nullptr);
                EXPECT_EQ(d.hbmHeader, nullptr);
            }
        }
        // The third case expects 24 copies of kCallerByte for each page; the other cases expect no
        // extra bytes.
        const std::string caller(c.size > sizeof(PROPSHEETPAGEA) ? 24 : 0,
                                 static_cast<char>(kCallerByte));
        for (const std::string& bytes : g_caller_bytes)
            EXPECT_EQ(bytes, caller) << "the caller's data is copied with the page";
        // Three strings in the third case, one per page, and none in the others, since PageProc
        // records only when dwSize exceeds the full structure.
        EXPECT_EQ(g_caller_bytes.size(), caller.empty() ? 0u : 3u);
    }
}

// Each case has one page give one answer to one notification, then checks the events and where the
// sheet lands. Answers used: -1 refuses Next; a template number moves to that page; TRUE on
// PSN_KILLACTIVE keeps the page; -1 on PSN_SETACTIVE passes activation on to the next page.
TEST_F(PropertySheetTest, NotificationAnswersSteerTheSheet) {
    struct Case {
        const char* name;
        int page;  // the page that answers
        UINT code; // to this notification
        LONG_PTR result;
        int button;
        std::vector<std::string> events;
        int lands_on;
    } cases[] = {
        {"Next refused", 11, PSN_WIZNEXT, -1, PSBTN_NEXT, {"11:wiznext"}, 11},
        {"Next to a page named by its template",
         11,
         PSN_WIZNEXT,
         14,
         PSBTN_NEXT,
         {"11:wiznext", "11:killactive", "14:init", "14:setactive"},
         14},
        {"the page keeps the activation",
         11,
         PSN_KILLACTIVE,
         TRUE,
         PSBTN_NEXT,
         {"11:wiznext", "11:killactive"},
         11},
        {"a page declines and the next one takes it",
         12,
         PSN_SETACTIVE,
         -1,
         PSBTN_NEXT,
         {"11:wiznext", "11:killactive", "12:init", "12:setactive", "13:init", "13:setactive"},
         13},
        {"Back to a page named by its template",
         11,
         PSN_WIZBACK,
         15,
         PSBTN_BACK,
         {"11:wizback", "11:killactive", "15:init", "15:setactive"},
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        // Only the named page's answer to the named notification is steered; every other
        // notification gets the default TRUE.
        g_answer = [&c](HWND page, int id, UINT code) -> std::optional<INT_PTR> {
            if (id == c.page && code == c.code)
                return Result(page, c.result);
            return std::nullopt;
        };
        std::vector<std::string> ignored, events;
        int first = 0, landed = 0;
        // The first mark presses the case's button, and the second records the result. g_answer is
        // cleared before Cancel so the case's answer cannot affect the cancel.
        steps_ = {Mark(ignored, first, Press(c.button)), Mark(events, landed, [](auto& d) {
                      g_answer = nullptr;
                      PostMessageA(d.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                  })};
        // Every case ends with Cancel, so the sheet returns 0.
        EXPECT_EQ(Run({11, 12, 13, 14, 15}), 0);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(landed, c.lands_on);
    }
}

// A page jumps as the program's pages do: PSM_SETCURSEL inside PSN_WIZNEXT
// (target minus 1) or PSN_WIZBACK (target plus 1), returning -1 from its
// procedure without touching DWLP_MSGRESULT; the sheet's own step lands on
// the target, through the page before (or after) it.
TEST_F(PropertySheetTest, JumpInsideANotificationLandsOnePageOnInThePressedDirection) {
    // Forward case: page 12, at index 1, sends index 2 (target 3 minus 1). PSM_SETCURSEL moves the
    // sheet to 13, then the sheet's own Next step moves on from 13 to 14. That is why 13 is made
    // and left. Back mirrors this from index 3 towards index 0.
    struct Case {
        const char* name;
        UINT start;    // index of the page shown first
        int jumper;    // template of the page that jumps
        UINT code;     // inside this notification
        WPARAM index;  // the index it sends
        bool set_stay; // sets DWLP_MSGRESULT to -1 after the jump
        int button;
        std::vector<std::string> events;
        int lands_on;
    } cases[] = {
        {"forward",
         1,
         12,
         PSN_WIZNEXT,
         3 - 1,
         false,
         PSBTN_NEXT,
         {"12:wiznext", "12:killactive", "13:init", "13:setactive", "13:killactive", "14:init",
          "14:setactive"},
         14},
        {"back",
         3,
         14,
         PSN_WIZBACK,
         0 + 1,
         false,
         PSBTN_BACK,
         {"14:wizback", "14:killactive", "12:init", "12:setactive", "12:killactive", "11:init",
          "11:setactive"},
         11},
        {"forward, staying where the jump went",
         1,
         12,
         PSN_WIZNEXT,
         2,
         true,
         PSBTN_NEXT,
         {"12:wiznext", "12:killactive", "13:init", "13:setactive"},
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        g_answer = [&c](HWND page, int id, UINT code) -> std::optional<INT_PTR> {
            if (id != c.jumper || code != c.code)
                return std::nullopt;
            // The page's parent is the sheet, as the first test checked.
            SendMessageA(GetParent(page), PSM_SETCURSEL, c.index, 0);
            // Setting DWLP_MSGRESULT to -1 after the jump stops the sheet's own step, so the third
            // case stays on 13.
            if (c.set_stay)
                return Result(page, -1);
            // Returning -1 without setting a message result is the convention under test; the
            // sheet then still takes its own step after the jump.
            return -1;
        };
        std::vector<std::string> ignored, events;
        int first = 0, landed = 0;
        steps_ = {Mark(ignored, first, Press(c.button)), Mark(events, landed, [](auto& d) {
                      g_answer = nullptr;
                      PostMessageA(d.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                  })};
        EXPECT_EQ(Run({11, 12, 13, 14, 15}, c.start), 0);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(landed, c.lands_on);
    }
}

// Outside any notification, PSM_SETCURSEL moves at once. Index 3 is template 14, and index 9 is
// past the five pages, so the sheet refuses it.
TEST_F(PropertySheetTest, SetCurSelFromACommandActivatesTheTargetAtOnce) {
    std::vector<std::string> events;
    int landed = 0;
    LRESULT answered = 0, refused = 1;
    steps_ = {
        [&](const w95::ModalDialog& d) {
            g_events.clear();
            answered = SendMessageA(d.window, PSM_SETCURSEL, 3, 0);
            refused = SendMessageA(d.window, PSM_SETCURSEL, 9, 0);
        },
        Mark(events, landed, Press(PSBTN_CANCEL)),
    };
    Run({11, 12, 13, 14, 15});
    EXPECT_EQ(answered, TRUE);
    EXPECT_EQ(refused, FALSE) << "no such page";
    // No wiznext appears because no button was pressed. Page 11 is deactivated and page 14 is made
    // and activated directly.
    EXPECT_EQ(events, (std::vector<std::string>{"11:killactive", "14:init", "14:setactive"}));
    EXPECT_EQ(landed, 14);
}

// Each flag set is applied in turn on the first page. Finish, enabled or disabled, takes Next's
// place and becomes the default button; without Finish, Next stays visible and stays the default
// even when disabled.
TEST_F(PropertySheetTest, WizardButtonsFollowSetWizButtons) {
    struct Case {
        DWORD flags;
        bool back, next_shown, next_enabled, finish_shown, finish_enabled;
        int default_id;
    } cases[] = {
        {PSWIZB_NEXT, false, true, true, false, false, w95::kWizardNextId},
        {PSWIZB_BACK, true, true, false, false, false, w95::kWizardNextId},
        {PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false, false, w95::kWizardNextId},
        {PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true, true, w95::kWizardFinishId},
        {PSWIZB_DISABLEDFINISH, false, false, false, true, false, w95::kWizardFinishId},
    };
    std::vector<std::string> pressed_while_disabled;
    std::string cancel_text;
    // steps_ starts empty in each test, so this becomes the step for the first wait.
    steps_.push_back([&](const w95::ModalDialog& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.flags);
            SendMessageA(d.window, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(c.flags));
            HWND back = GetDlgItem(d.window, w95::kWizardBackId);
            HWND next = GetDlgItem(d.window, w95::kWizardNextId);
            HWND finish = GetDlgItem(d.window, w95::kWizardFinishId);
            EXPECT_EQ(IsWindowEnabled(back) != 0, c.back);
            EXPECT_EQ(IsWindowVisible(next) != 0, c.next_shown);
            EXPECT_EQ(IsWindowEnabled(next) != 0, c.next_enabled);
            EXPECT_EQ(IsWindowVisible(finish) != 0, c.finish_shown);
            EXPECT_EQ(IsWindowEnabled(finish) != 0, c.finish_enabled);
            EXPECT_EQ(LOWORD(SendMessageA(d.window, DM_GETDEFID, 0, 0)), c.default_id);
        }
        // Pressing a button that is disabled or hidden does nothing.
        g_events.clear();
        // With only Back enabled, pressing Next and Finish must reach no page, so g_events stays
        // empty.
        SendMessageA(d.window, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK);
        SendMessageA(d.window, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
        SendMessageA(d.window, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
        pressed_while_disabled = g_events;
        // PSM_CANCELTOCLOSE relabels Cancel as "Close". Pressing it afterwards still cancels, and
        // the sheet returns 0.
        SendMessageA(d.window, PSM_CANCELTOCLOSE, 0, 0);
        char text[32];
        GetDlgItemTextA(d.window, w95::kWizardCancelId, text, sizeof text);
        cancel_text = text;
    });
    steps_.push_back(Press(PSBTN_CANCEL));
    EXPECT_EQ(Run({11, 12}), 0) << "Close cancels";
    EXPECT_TRUE(pressed_while_disabled.empty());
    EXPECT_EQ(cancel_text, "Close");
}

// Measures the frame while template 11 is shown, switches to index 1 (template 16), and measures
// the page area again.
TEST_F(PropertySheetTest, FrameHoldsTheLargestPageAboveALineAndTheButtons) {
    RECT page{}, large{}, line{}, back{}, next{}, finish{}, cancel{}, client{};
    steps_.push_back([&](const w95::ModalDialog& d) {
        const auto rect_in_sheet = [&d](HWND w) {
            RECT r;
            GetWindowRect(w, &r);
            // Converts screen coordinates to the sheet's client coordinates, treating the RECT as
            // two POINTs.
            MapWindowPoints(nullptr, d.window, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        page = rect_in_sheet(d.content);
        line = rect_in_sheet(GetDlgItem(d.window, w95::kWizardLineId));
        back = rect_in_sheet(GetDlgItem(d.window, w95::kWizardBackId));
        next = rect_in_sheet(GetDlgItem(d.window, w95::kWizardNextId));
        finish = rect_in_sheet(GetDlgItem(d.window, w95::kWizardFinishId));
        cancel = rect_in_sheet(GetDlgItem(d.window, w95::kWizardCancelId));
        GetClientRect(d.window, &client);
        SendMessageA(d.window, PSM_SETCURSEL, 1, 0);
    });
    steps_.push_back([&](const w95::ModalDialog& d) {
        RECT r;
        GetWindowRect(d.content, &r);
        MapWindowPoints(nullptr, d.window, reinterpret_cast<POINT*>(&r), 2);
        large = r;
        PostMessageA(d.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    Run({11, 16});
    EXPECT_TRUE(EqualRect(&page, &large)) << "every page fills the area of the largest";
    EXPECT_GT(page.left, 0);
    EXPECT_GT(page.top, 0);
    EXPECT_EQ(page.right - page.left, large.right - large.left);
    EXPECT_GT(line.top, page.bottom) << "the line lies under the page";
    EXPECT_LT(line.bottom, back.top) << "the buttons under the line";
    EXPECT_EQ(back.right, next.left) << "Back and Next side by side";
    EXPECT_TRUE(EqualRect(&next, &finish)) << "Finish takes Next's place";
    EXPECT_GT(cancel.left, next.right) << "a gap before Cancel";
    EXPECT_EQ(back.top, cancel.top);
    // The right margin beside Cancel equals the page's left margin.
    EXPECT_EQ(client.right - cancel.right, page.left) << "the same margins";
    EXPECT_LT(cancel.bottom, client.bottom);
}

TEST_F(PropertySheetTest, CancelAsksTheCurrentPageThenResetsEveryPageMade) {
    int querycancel_answers = 0;
    // querycancel_answers counts the refusals still to give. The post-decrement means a value of 1
    // refuses exactly once, and a value of 0 refuses nothing.
    g_answer = [&](HWND page, int, UINT code) -> std::optional<INT_PTR> {
        if (code == PSN_QUERYCANCEL && querycancel_answers-- > 0)
            return Result(page, TRUE);
        return std::nullopt;
    };
    std::vector<std::string> refused, ignored;
    int at = 0;
    steps_ = {
        Press(PSBTN_NEXT),
        Mark(ignored, at,
             [&](const w95::ModalDialog& d) {
                 // Refusal is armed only once page 12 is showing, so the first cancel attempt is
                 // kept.
                 querycancel_answers = 1;
                 PostMessageA(d.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
             }),
        Mark(refused, at, Press(PSBTN_CANCEL)),
    };
    EXPECT_EQ(Run({11, 12, 13}), 0);
    EXPECT_EQ(refused, (std::vector<std::string>{"12:querycancel"})) << "the page kept the sheet";
    EXPECT_EQ(at, 12);
    ASSERT_GE(g_events.size(), 3u);
    // An accepted cancel first asks the current page, then sends PSN_RESET to pages 11 and 12
    // only, in page order.
    EXPECT_EQ(std::vector<std::string>(g_events.begin(), g_events.begin() + 3),
              (std::vector<std::string>{"12:querycancel", "11:reset", "12:reset"}))
        << "every page made, in page order; page 13 was never made";
}

// Pages set their buttons once they are active (posted, as the setup
// program does).  A page without controls of its own that follows one with
// Next disabled is first shown with the focus on Cancel; once it enables
// Next, Next is the default again and Enter presses it, never Cancel.  On
// the last page Enter presses Finish.
TEST_F(PropertySheetTest, EnterPressesNextOrFinishOnceThePageEnablesIt) {
    // Template 14 enables only Back, so Next is disabled there. buttons.at would throw for a page
    // missing from the map, but all four templates passed to Run are listed.
    const std::map<int, DWORD> buttons = {{11, PSWIZB_NEXT},
                                          {14, PSWIZB_BACK},
                                          {15, PSWIZB_BACK | PSWIZB_NEXT},
                                          {16, PSWIZB_BACK | PSWIZB_FINISH}};
    g_answer = [&buttons](HWND page, int id, UINT code) -> std::optional<INT_PTR> {
        if (code == PSN_SETACTIVE)
            PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, buttons.at(id));
        return std::nullopt;
    };
    struct Seen {
        int page = 0;
        int focus = 0;
        bool next_looks_default = false;
    };
    std::vector<Seen> seen;
    // Records the current page, the focused control's id and whether Next carries
    // BS_DEFPUSHBUTTON, then presses Return.
    auto enter = [&seen](const w95::ModalDialog& d) {
        HWND next = GetDlgItem(d.window, w95::kWizardNextId);
        seen.push_back({CurrentTemplate(d.window), GetDlgCtrlID(GetFocus()),
                        (GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON});
        w95::press_key(VK_RETURN);
    };
    std::vector<std::string> events;
    int at = 0;
    // Next goes from 11 to 14. Page 14 keeps Next disabled, so SETCURSEL index 2 moves to 15.
    // Enter on 15 goes to 16, and Enter on 16 finishes.
    steps_ = {
        Press(PSBTN_NEXT),
        // The page's own choice moves on, as the setup type page does.
        [](const w95::ModalDialog& d) { SendMessageA(d.window, PSM_SETCURSEL, 2, 0); },
        enter,
        Mark(events, at, enter),
    };
    EXPECT_EQ(Run({11, 14, 15, 16}), 1) << "Finish ended the sheet";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].page, 15);
    EXPECT_EQ(seen[0].focus, w95::kWizardNextId);
    EXPECT_TRUE(seen[0].next_looks_default);
    EXPECT_EQ(at, 16);
    EXPECT_EQ(seen[1].focus, w95::kWizardFinishId);
    // The mark on page 16 shows that Enter on 15 produced wiznext and no querycancel, so Cancel
    // was not pressed.
    EXPECT_NE(std::find(events.begin(), events.end(), "15:wiznext"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "15:querycancel"), events.end());
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "16:wizfinish"), g_events.end());
}

// EndWizard's way out: the page destroys itself and posts a quit.
TEST_F(PropertySheetTest, AQuitPostedByAPageEndsTheSheetAndStaysPosted) {
    // On Next, page 12 destroys itself and posts a quit with code 1, instead of answering the
    // sheet.
    g_answer = [](HWND page, int id, UINT code) -> std::optional<INT_PTR> {
        if (id == 12 && code == PSN_WIZNEXT) {
            DestroyWindow(page);
            PostQuitMessage(1);
        }
        return std::nullopt;
    };
    HWND sheet = nullptr;
    // The first step moves to 12, and the second records the sheet and posts Next on 12.
    steps_ = {Press(PSBTN_NEXT), [&sheet](const w95::ModalDialog& d) {
                  sheet = d.window;
                  PostMessageA(d.window, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
              }};
    EXPECT_EQ(Run({11, 12, 13}), 0);
    EXPECT_FALSE(IsWindow(sheet)) << "the sheet and its pages are gone";
    // The sheet ended before page 13 could be made.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "13:init"), 0);
    MSG message;
    // After PropertySheetA returns, the quit is still in the queue with its code of 1, so the
    // caller's loop will see it.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT)) << "posted again for the caller";
    EXPECT_EQ(message.wParam, 1u);
}

// Each case spoils one part of an otherwise valid two-page wizard. The sheet must return -1, set
// the expected last error, make no page and leave no window.
TEST_F(PropertySheetTest, SheetsThatCannotBeMadeAreRefused) {
    struct Case {
        const char* name;
        std::function<void(PROPSHEETHEADERA&, std::vector<PROPSHEETPAGEA>&)> spoil;
        DWORD error;
    } cases[] = {
        {"header too small", [](auto& h, auto&) { h.dwSize = 20; }, ERROR_INVALID_PARAMETER},
        {"page too small", [](auto&, auto& p) { p[1].dwSize = 20; }, ERROR_INVALID_PARAMETER},
        {"not a wizard", [](auto& h, auto&) { h.dwFlags = PSH_PROPSHEETPAGE; },
         ERROR_INVALID_PARAMETER},
        {"no such template", [](auto&, auto& p) { p[1].pszTemplate = MAKEINTRESOURCEA(77); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Full-size pages with all other fields zero.
        std::vector<PROPSHEETPAGEA> pages(2);
        for (size_t i = 0; i < pages.size(); ++i) {
            pages[i].dwSize = sizeof pages[i];
            pages[i].hInstance = module_;
            pages[i].pszTemplate = MAKEINTRESOURCEA(11 + i);
            pages[i].pfnDlgProc = PageProc;
        }
        PROPSHEETHEADERA h{};
        h.dwSize = PROPSHEETHEADERA_V1_SIZE;
        h.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE;
        h.hInstance = module_;
        h.nPages = 2;
        // spoil edits the vector in place, so ppsp, set afterwards, points at the spoiled data.
        c.spoil(h, pages);
        h.ppsp = pages.data();
        SetLastError(0);
        EXPECT_EQ(PropertySheetA(&h), -1);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_TRUE(g_events.empty()) << "no page was made";
        // "#32770" is the dialog window class, so this checks that no dialog window is left
        // behind.
        EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr) << "no sheet is left";
    }
}

using PropertySheetDeathTest = PropertySheetTest;

TEST_F(PropertySheetDeathTest, AWizardWaitingWithNoOneToAnswerIsPrintedAndEnds) {
    // The threadsafe style re-runs the test binary for the child, so the fixture's SetUp runs
    // again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no idle handler, the wizard's wait has no one to answer it. The child must print the
    // page count, title, template, page text and Next button, then exit with
    // kUnansweredDialogExitCode.
    EXPECT_EXIT(
        {
            w95::set_modal_idle_handler(nullptr);
            Run({11, 12});
        },
        testing::ExitedWithCode(w95::kUnansweredDialogExitCode),
        "wizard page 1 of 2.*\n.*\"First Page\" \\(template 11\\)(.|\n)*Page one\\.(.|\n)*"
        "&Next >(.|\n)*no answer was given");
}

// ---- The window longs the pages rely on ----

INT_PTR CALLBACK AnsweringProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    // WM_USER + 1 stores wparam as the message result, and WM_USER + 2 reports it was handled
    // without storing one. Of all other messages, only WM_INITDIALOG returns TRUE.
    if (message == WM_USER + 1) { // sets a result
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(wparam));
        return TRUE;
    }
    if (message == WM_USER + 2) // says it handled it, without a result
        return TRUE;
    return message == WM_INITDIALOG;
}

// Holds the procedure that CountingWindowProc replaced, so every message can still be forwarded to
// it.
WNDPROC g_original_proc = nullptr;
int g_counted = 0;

// Counts WM_USER + 1 and forwards everything, so the dialog manager and AnsweringProc still handle
// each message.
LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER + 1)
        ++g_counted;
    return CallWindowProcA(g_original_proc, window, message, wparam, lparam);
}

TEST_F(PropertySheetTest, PointerWideLongsKeepWholePointers) {
    HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(20), nullptr, AnsweringProc, 0);
    ASSERT_NE(dialog, nullptr);
    // A value wider than 32 bits, so any truncation of the pointer would show.
    const LONG_PTR pointer = static_cast<LONG_PTR>(0x123456789ABCull);
    // SetWindowLongPtrA returns the previous value, which is 0 for a fresh slot.
    EXPECT_EQ(SetWindowLongPtrA(dialog, DWLP_USER, pointer), 0);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), pointer);
    // The 32-bit read returns the low half of the same slot.
    EXPECT_EQ(GetWindowLongA(dialog, DWL_USER), static_cast<LONG>(0x56789ABC))
        << "the 32-bit form reaches the same slot";
    // Writing -5 through the 32-bit form must read back as -5 at full width.
    SetWindowLongA(dialog, DWL_USER, -5);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), -5) << "sign-extended";
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(AnsweringProc));
    EXPECT_EQ(SetWindowLongPtrA(dialog, GWLP_USERDATA, pointer), 0);
    EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_USERDATA), pointer);
    // A procedure given whole is taken whole; the one it replaced still runs.
    const LONG_PTR original =
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingWindowProc));
    ASSERT_NE(original, 0);
    g_original_proc = reinterpret_cast<WNDPROC>(original);
    g_counted = 0;
    // The 55 travels through CountingWindowProc, then the dialog manager, then AnsweringProc's
    // DWLP_MSGRESULT, and is counted once.
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 1, 55, 0), 55);
    EXPECT_EQ(g_counted, 1);
    EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(CountingWindowProc));
    // Each message starts with a result of 0.
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 1, 77, 0), 77);
    EXPECT_EQ(SendMessageA(dialog, WM_USER + 2, 0, 0), 0) << "not the 77 left before";
    DestroyWindow(dialog);
}

} // namespace
