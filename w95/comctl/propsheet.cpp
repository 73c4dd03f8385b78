// propsheet.cpp: PropertySheetA in wizard mode.  WizardSheet owns the copies
// of the page descriptors (the pages' WM_INITDIALOG gets a pointer to its
// copy, valid until the sheet closes), the frame window's layout and the
// state of its buttons; the frame's dialog procedure routes the PSM_
// messages and button clicks to it.
#include "propsheet.h"

#include "../gdi/surface.h"
#include "../kernel/kernel.h"
#include "../resource/modules.h"
#include "../user/dialog.h"
#include "../user/modal.h"
#include "../user/window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace w95 {

namespace {

// In-memory templates carry no size; this bounds how far one is read.
constexpr size_t kLargestTemplate = 64 * 1024;

// The frame's layout in dialog units of its font.
constexpr int kMargin = 7;
constexpr int kLineGap = 4;   // page area to the etched line
constexpr int kButtonGap = 6; // etched line to the buttons; Next to Cancel
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

constexpr const char* kFrameFace = "MS Sans Serif";
constexpr int kFramePointSize = 8;

// Dialog units to pixels as the dialog manager rounds them.
int scale(int value, int numerator, int denominator) {
    if (denominator == 0)
        return 0;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

SIZE base_units_of(const DialogTemplate& t) {
    HFONT font = t.has_font ? dialog_font(t.face.c_str(), t.point_size, t.weight >= FW_SEMIBOLD)
                            : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return font_base_units(font);
}

// One page: the caller's descriptor copied (dwSize bytes, zeros after them
// up to the full PROPSHEETPAGEA, so a V1 page reads no later field from
// beyond its end), its template, and its window once made.
struct SheetPage {
    std::vector<uint64_t> storage; // the copy, 8-byte aligned
    DialogTemplate dialog_template;
    int template_id = 0; // numeric template id, 0 for a named or in-memory one
    HWND window = nullptr;

    PROPSHEETPAGEA* descriptor() { return reinterpret_cast<PROPSHEETPAGEA*>(storage.data()); }
    const PROPSHEETPAGEA* descriptor() const {
        return reinterpret_cast<const PROPSHEETPAGEA*>(storage.data());
    }
    bool made() const { return window && find_window(window); }
};

enum class Button { back, next, finish, cancel };

class WizardSheet {
  public:
    // Copies the pages and reads their templates; false (last error set)
    // when a page cannot be used.
    bool load(const PROPSHEETHEADERA& header);
    INT_PTR run();

    INT_PTR on_message(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    bool make_frame();
    bool make_page(size_t index);
    LRESULT notify(size_t index, UINT code, LPARAM param = 0);
    std::optional<size_t> page_named_by(LRESULT answer) const;
    bool change_to(size_t target, int direction);
    void show_page(size_t index, std::optional<size_t> previous);
    void press(Button button);
    void navigate(int direction);
    void finish();
    void cancel();
    void set_buttons(DWORD flags);
    bool can_press(int id) const;
    void answer(LRESULT result);
    ModalDialog describe() const;

    HWND owner_ = nullptr;
    HINSTANCE instance_ = nullptr;
    std::string caption_;
    size_t start_ = 0;
    std::vector<std::unique_ptr<SheetPage>> pages_;
    std::optional<size_t> current_;
    SIZE page_area_{}; // pixels
    POINT page_origin_{};
    HWND sheet_ = nullptr;
    HFONT font_ = nullptr;
};

WizardSheet* sheet_of(HWND sheet) {
    return reinterpret_cast<WizardSheet*>(GetWindowLongPtrA(sheet, DWLP_USER));
}

INT_PTR CALLBACK sheet_procedure(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(sheet, DWLP_USER, lparam);
        return FALSE; // the focus goes where the first page wants it
    }
    WizardSheet* self = sheet_of(sheet);
    return self ? self->on_message(sheet, message, wparam, lparam) : FALSE;
}

bool WizardSheet::load(const PROPSHEETHEADERA& header) {
    if (header.dwSize < PROPSHEETHEADERA_V1_SIZE ||
        (header.dwFlags & (PSH_WIZARD | PSH_PROPSHEETPAGE)) != (PSH_WIZARD | PSH_PROPSHEETPAGE) ||
        (header.dwFlags & PSH_MODELESS) || header.nPages == 0 || !header.ppsp) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    owner_ = header.hwndParent;
    instance_ = header.hInstance;
    if (header.pszCaption && !IS_INTRESOURCE(header.pszCaption))
        caption_ = header.pszCaption;
    start_ = (header.dwFlags & PSH_USEPSTARTPAGE) ? 0 : header.nStartPage;
    if (start_ >= header.nPages)
        start_ = 0;

    // The array is walked by each page's own size, as the caller laid it out:
    // a Windows 95 program's V1 pages, the full PROPSHEETPAGEA, or either
    // with the caller's own data after it (copied whole, as Windows does).
    const auto* at = reinterpret_cast<const uint8_t*>(header.ppsp);
    for (UINT i = 0; i < header.nPages; ++i) {
        DWORD size = 0;
        std::memcpy(&size, at, sizeof size);
        if (size < PROPSHEETPAGEA_V1_SIZE) {
            set_last_error(ERROR_INVALID_PARAMETER);
            return false;
        }
        auto page = std::make_unique<SheetPage>();
        const size_t stored = std::max<size_t>(size, sizeof(PROPSHEETPAGEA));
        page->storage.assign((stored + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
        std::memcpy(page->storage.data(), at, size);
        PROPSHEETPAGEA* copy = page->descriptor();

        std::optional<DialogTemplate> parsed;
        if (copy->dwFlags & PSP_DLGINDIRECT) {
            if (copy->pResource)
                parsed = parse_dialog_template(reinterpret_cast<const uint8_t*>(copy->pResource),
                                               kLargestTemplate);
        } else {
            const ResourceId id = ResourceId::from_win32(copy->pszTemplate);
            page->template_id = id.is_number() ? id.number() : 0;
            if (auto bytes =
                    module_resource(copy->hInstance, ResourceId(resource_type::dialog), id))
                parsed = parse_dialog_template(bytes->data(), bytes->size());
            else
                return false; // the last error says why
        }
        if (!parsed) {
            set_last_error(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
        page->dialog_template = std::move(*parsed);
        const SIZE base = base_units_of(page->dialog_template);
        page_area_.cx = std::max<LONG>(page_area_.cx, scale(page->dialog_template.cx, base.cx, 4));
        page_area_.cy = std::max<LONG>(page_area_.cy, scale(page->dialog_template.cy, base.cy, 8));
        pages_.push_back(std::move(page));
        at += size;
    }
    return true;
}

// The frame: an empty modal dialog, then its buttons and line laid out
// around the page area, sized to fit and centred on the screen.
bool WizardSheet::make_frame() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
    t.ex_style = WS_EX_CONTROLPARENT;
    t.title = caption_;
    t.has_font = true;
    t.point_size = kFramePointSize;
    t.face = kFrameFace;
    sheet_ = create_dialog(instance_, t, owner_, sheet_procedure, reinterpret_cast<LPARAM>(this), 0,
                           true);
    if (!sheet_)
        return false;
    font_ = dialog_font(kFrameFace, kFramePointSize);
    const SIZE base = font_base_units(font_);
    const auto px = [&base](int v) { return scale(v, base.cx, 4); };
    const auto py = [&base](int v) { return scale(v, base.cy, 8); };

    page_origin_ = {px(kMargin), py(kMargin)};
    const int client_w = page_origin_.x + page_area_.cx + px(kMargin);
    const int line_y = page_origin_.y + page_area_.cy + py(kLineGap);
    const int buttons_y = line_y + 2 + py(kButtonGap);
    const int button_w = px(kButtonWidth);
    const int button_h = py(kButtonHeight);
    const int client_h = buttons_y + button_h + py(kMargin);
    const int cancel_x = client_w - px(kMargin) - button_w;
    const int next_x = cancel_x - px(kButtonGap) - button_w;
    const int back_x = next_x - button_w;

    struct Control {
        const char* class_name;
        const char* text;
        DWORD style;
        int id;
        RECT r;
    } controls[] = {
        {"Static",
         "",
         SS_ETCHEDHORZ | WS_VISIBLE,
         kWizardLineId,
         {px(kMargin), line_y, client_w - px(kMargin), line_y + 2}},
        {"Button",
         "< &Back",
         BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP,
         kWizardBackId,
         {back_x, buttons_y, back_x + button_w, buttons_y + button_h}},
        {"Button",
         "&Next >",
         BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
         kWizardNextId,
         {next_x, buttons_y, next_x + button_w, buttons_y + button_h}},
        {"Button",
         "Finish",
         BS_PUSHBUTTON | WS_TABSTOP,
         kWizardFinishId,
         {next_x, buttons_y, next_x + button_w, buttons_y + button_h}},
        {"Button",
         "Cancel",
         BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
         kWizardCancelId,
         {cancel_x, buttons_y, cancel_x + button_w, buttons_y + button_h}},
    };
    for (const Control& c : controls) {
        HWND control = CreateWindowExA(0, c.class_name, c.text, WS_CHILD | c.style, c.r.left,
                                       c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top, sheet_,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)),
                                       instance_, nullptr);
        if (!control)
            return false;
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    SendMessageA(sheet_, DM_SETDEFID, kWizardNextId, 0);

    Window* w = find_window(sheet_);
    if (!w)
        return false;
    RECT frame{0, 0, client_w, client_h};
    AdjustWindowRectEx(&frame, w->style, FALSE, w->ex_style);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(sheet_, nullptr, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2),
                 std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Makes a page from its template as a child of the sheet: caption, frame,
// popup and disabled styles go; it becomes a control parent, hidden, placed
// in the page area, first in the sheet's tab order.
bool WizardSheet::make_page(size_t index) {
    SheetPage& page = *pages_[index];
    if (page.made())
        return true;
    DialogTemplate t = page.dialog_template;
    t.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_DISABLED | WS_VISIBLE |
                 DS_MODALFRAME | DS_CENTER | DS_SYSMODAL);
    t.style |= WS_CHILD | DS_CONTROL;
    t.ex_style &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    t.x = t.y = 0;
    PROPSHEETPAGEA* descriptor = page.descriptor();
    HWND window = create_dialog(descriptor->hInstance, t, sheet_, descriptor->pfnDlgProc,
                                reinterpret_cast<LPARAM>(descriptor), page.template_id, false);
    if (!window || !find_window(window) || !find_window(sheet_))
        return false;
    page.window = window;
    SetWindowPos(window, HWND_TOP, page_origin_.x, page_origin_.y, page_area_.cx, page_area_.cy,
                 SWP_NOACTIVATE);
    return true;
}

LRESULT WizardSheet::notify(size_t index, UINT code, LPARAM param) {
    if (index >= pages_.size() || !pages_[index]->made())
        return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = sheet_;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = param;
    return SendMessageA(pages_[index]->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The page a notification answer names: its template's resource id (or, for
// an in-memory template, the template's address).
std::optional<size_t> WizardSheet::page_named_by(LRESULT answer) const {
    for (size_t i = 0; i < pages_.size(); ++i) {
        const PROPSHEETPAGEA* d = std::as_const(*pages_[i]).descriptor();
        const auto value = reinterpret_cast<ULONG_PTR>(d->pszTemplate);
        if (value == static_cast<ULONG_PTR>(answer))
            return i;
        if (!(d->dwFlags & PSP_DLGINDIRECT) && !IS_INTRESOURCE(d->pszTemplate) &&
            !IS_INTRESOURCE(answer) &&
            lstrcmpiA(d->pszTemplate, reinterpret_cast<const char*>(answer)) == 0)
            return i;
    }
    return std::nullopt;
}

// Moves from the current page to `target` (direction +1 or -1: where to go
// on when a page declines the activation).  False when the current page
// keeps the activation or no page takes it; the current page is then
// activated again.
bool WizardSheet::change_to(size_t target, int direction) {
    const std::optional<size_t> previous = current_;
    if (previous && notify(*previous, PSN_KILLACTIVE) != 0)
        return false;
    std::set<size_t> tried;
    std::optional<size_t> candidate = target;
    while (candidate && *candidate < pages_.size() && tried.insert(*candidate).second) {
        if (!make_page(*candidate))
            break;
        const LRESULT answer = notify(*candidate, PSN_SETACTIVE);
        if (answer == 0) {
            show_page(*candidate, previous);
            return true;
        }
        if (answer == -1) {
            const long long next = static_cast<long long>(*candidate) + direction;
            candidate = next >= 0 ? std::optional<size_t>(static_cast<size_t>(next)) : std::nullopt;
        } else {
            candidate = page_named_by(answer);
        }
    }
    if (previous && pages_[*previous]->made())
        notify(*previous, PSN_SETACTIVE);
    return false;
}

void WizardSheet::show_page(size_t index, std::optional<size_t> previous) {
    current_ = index;
    SheetPage& page = *pages_[index];
    if (previous && *previous != index && pages_[*previous]->made())
        ShowWindow(pages_[*previous]->window, SW_HIDE);
    const PROPSHEETPAGEA* d = page.descriptor();
    if ((d->dwFlags & PSP_USETITLE) && d->pszTitle && !IS_INTRESOURCE(d->pszTitle))
        SetWindowTextA(sheet_, d->pszTitle);
    else if (!page.dialog_template.title.empty())
        SetWindowTextA(sheet_, page.dialog_template.title.c_str());
    if (!page.made())
        return;
    ShowWindow(page.window, SW_SHOWNA);
    // The page's first control takes the focus unless it is a push button:
    // then the default button keeps Enter for Next (or Finish).
    HWND first = GetNextDlgTabItem(page.window, nullptr, FALSE);
    const LRESULT code = first ? SendMessageA(first, WM_GETDLGCODE, 0, 0) : 0;
    if (first && !(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        if (code & DLGC_HASSETSEL)
            SendMessageA(first, EM_SETSEL, 0, -1);
        SetFocus(first);
        return;
    }
    const LRESULT def = SendMessageA(sheet_, DM_GETDEFID, 0, 0);
    HWND button = HIWORD(def) == DC_HASDEFID ? GetDlgItem(sheet_, LOWORD(def)) : nullptr;
    if (button && can_press(LOWORD(def)))
        SetFocus(button);
    else
        SetFocus(GetDlgItem(sheet_, kWizardCancelId));
}

bool WizardSheet::can_press(int id) const {
    HWND button = GetDlgItem(sheet_, id);
    return button && (GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(button);
}

void WizardSheet::navigate(int direction) {
    if (!current_)
        return;
    const size_t asked = *current_;
    const LRESULT answer = notify(asked, direction > 0 ? PSN_WIZNEXT : PSN_WIZBACK);
    if (answer == -1 || !current_ || !find_window(sheet_))
        return;
    // A page that destroyed itself while it answered (on its way out of the
    // wizard) is not left for another one.
    if (*current_ == asked && !pages_[asked]->made())
        return;
    std::optional<size_t> target;
    if (answer == 0) {
        // One step from the page that is current now: a page may have moved
        // the sheet while it answered.
        const long long next = static_cast<long long>(*current_) + direction;
        if (next >= 0 && next < static_cast<long long>(pages_.size()))
            target = static_cast<size_t>(next);
    } else {
        target = page_named_by(answer);
    }
    if (target)
        change_to(*target, direction);
}

void WizardSheet::finish() {
    if (current_ && notify(*current_, PSN_WIZFINISH) != 0)
        return;
    EndDialog(sheet_, 1);
}

void WizardSheet::cancel() {
    if (current_ && notify(*current_, PSN_QUERYCANCEL) != 0)
        return;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->made())
            notify(i, PSN_RESET, FALSE);
    EndDialog(sheet_, 0);
}

void WizardSheet::press(Button button) {
    switch (button) {
    case Button::back:
        if (can_press(kWizardBackId))
            navigate(-1);
        break;
    case Button::next:
        if (can_press(kWizardNextId))
            navigate(+1);
        break;
    case Button::finish:
        if (can_press(kWizardFinishId))
            finish();
        break;
    case Button::cancel:
        if (can_press(kWizardCancelId))
            cancel();
        break;
    }
}

// PSM_SETWIZBUTTONS: Back enabled or not; Next, or Finish in its place
// (enabled with PSWIZB_FINISH, disabled with PSWIZB_DISABLEDFINISH).
void WizardSheet::set_buttons(DWORD flags) {
    HWND back = GetDlgItem(sheet_, kWizardBackId);
    HWND next = GetDlgItem(sheet_, kWizardNextId);
    HWND finish = GetDlgItem(sheet_, kWizardFinishId);
    if (!back || !next || !finish)
        return;
    const bool show_finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    EnableWindow(back, (flags & PSWIZB_BACK) ? TRUE : FALSE);
    EnableWindow(next, (flags & PSWIZB_NEXT) ? TRUE : FALSE);
    EnableWindow(finish, (flags & PSWIZB_FINISH) ? TRUE : FALSE);
    ShowWindow(next, show_finish ? SW_HIDE : SW_SHOWNA);
    ShowWindow(finish, show_finish ? SW_SHOWNA : SW_HIDE);
    const int default_id = show_finish ? kWizardFinishId : kWizardNextId;
    SendMessageA(sheet_, DM_SETDEFID, default_id, 0);
    // Next (or Finish) is the default button whenever it can be pressed, so
    // Enter presses it.  A focused push button would take Enter for itself:
    // the focus goes to the default from a button of the sheet that lost
    // its place or its use, and from Cancel, which has it only because the
    // default could not be pressed when the page was shown (the page sets
    // its buttons after its activation).  The focus inside the page stays.
    HWND focus = GetFocus();
    if (GetActiveWindow() != sheet_)
        return;
    const int focus_id = focus && GetParent(focus) == sheet_ ? GetDlgCtrlID(focus) : 0;
    const bool on_sheet_button = focus_id == kWizardBackId || focus_id == kWizardNextId ||
                                 focus_id == kWizardFinishId || focus_id == kWizardCancelId;
    if (focus && !(on_sheet_button && (focus_id == kWizardCancelId || !can_press(focus_id))))
        return;
    if (can_press(default_id))
        SetFocus(GetDlgItem(sheet_, default_id));
    else if (focus_id != kWizardCancelId)
        SetFocus(GetDlgItem(sheet_, kWizardCancelId));
}

// The result of a PSM_ message, set last: anything sent on the way resets it.
void WizardSheet::answer(LRESULT result) {
    SetWindowLongPtrA(sheet_, DWLP_MSGRESULT, result);
}

INT_PTR WizardSheet::on_message(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam) {
    if (sheet != sheet_)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wparam)) {
        case kWizardBackId:
            press(Button::back);
            return TRUE;
        case kWizardNextId:
            press(Button::next);
            return TRUE;
        case kWizardFinishId:
            press(Button::finish);
            return TRUE;
        case kWizardCancelId:
            press(Button::cancel);
            return TRUE;
        default:
            return FALSE;
        }
    case PSM_SETCURSEL: {
        bool done = false;
        if (lparam == 0 && wparam < pages_.size()) {
            if (current_ && *current_ == wparam)
                done = true;
            else
                done = change_to(wparam, current_ && wparam < *current_ ? -1 : +1);
        }
        answer(done ? TRUE : FALSE);
        return TRUE;
    }
    case PSM_SETWIZBUTTONS:
        set_buttons(static_cast<DWORD>(lparam));
        answer(0);
        return TRUE;
    case PSM_PRESSBUTTON:
        switch (wparam) {
        case PSBTN_BACK:
            press(Button::back);
            break;
        case PSBTN_NEXT:
            press(Button::next);
            break;
        case PSBTN_FINISH:
            press(Button::finish);
            break;
        case PSBTN_CANCEL:
            press(Button::cancel);
            break;
        default:
            break;
        }
        answer(0);
        return TRUE;
    case PSM_CANCELTOCLOSE:
        SetDlgItemTextA(sheet_, kWizardCancelId, "Close");
        answer(0);
        return TRUE;
    case PSM_SETTITLEA:
        if (lparam && !IS_INTRESOURCE(lparam))
            SetWindowTextA(sheet_, reinterpret_cast<const char*>(lparam));
        answer(0);
        return TRUE;
    case PSM_GETCURRENTPAGEHWND:
        answer(current_ && pages_[*current_]->made()
                   ? reinterpret_cast<LRESULT>(pages_[*current_]->window)
                   : 0);
        return TRUE;
    default:
        return FALSE;
    }
}

ModalDialog WizardSheet::describe() const {
    ModalDialog m;
    m.kind = ModalKind::property_sheet;
    m.window = sheet_;
    if (current_ && pages_[*current_]->made()) {
        m.content = pages_[*current_]->window;
        m.template_id = pages_[*current_]->template_id;
    } else {
        m.content = sheet_;
    }
    m.title = window_text(sheet_);
    return m;
}

INT_PTR WizardSheet::run() {
    if (!make_frame() || !change_to(start_, +1)) {
        const DWORD error = GetLastError();
        if (sheet_ && find_window(sheet_))
            DestroyWindow(sheet_);
        set_last_error(error);
        return -1;
    }
    return run_dialog_box(sheet_, owner_, [this](ModalLoop& loop) {
        loop.describe = [this] { return describe(); };
        loop.print = [this](const ModalDialog& m) {
            std::string out = "[wizard page " + std::to_string(current_ ? *current_ + 1 : 0) +
                              " of " + std::to_string(pages_.size()) + "]\n";
            return out + describe_dialog(m.window, m.template_id);
        };
    });
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
    if (!header) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ensure_built_in_classes();
    WizardSheet sheet;
    if (!sheet.load(*header))
        return -1;
    return sheet.run();
}

} // extern "C"
