// dialog.cpp: the dialog manager.  Dialogs from templates (DialogBoxParamA,
// CreateDialogParamA and their in-memory forms), the dialog class and
// DefDlgProcA, EndDialog, the keyboard interface (IsDialogMessageA: Tab and
// Shift+Tab, arrows within a group, Escape, Enter and the default push
// button, mnemonics), and the dialog item helpers.  Owns each dialog's
// DialogState.
#include "dialog.h"

#include "../gdi/surface.h"
#include "../ipc/window_exchange.h"
#include "../kernel/kernel.h"
#include "../resource/modules.h"
#include "modal.h"
#include "queue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace w95 {

namespace {

// MulDiv: value * numerator / denominator, rounded to the nearest integer.
int scale(int value, int numerator, int denominator) {
    // A zero denominator gives 0 instead of dividing by zero.
    if (denominator == 0)
        return 0;
    // The 64-bit product cannot overflow for int inputs.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Halves round away from zero. For example, scale(5, 7, 4) computes (35+2)/4 = 9, from 8.75,
    // and scale(-5, 7, 4) gives -9.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

bool messages_return_directly(UINT message) {
    // For these messages the dialog procedure's return value is itself the answer: a brush, a
    // comparison, an item index, an icon or the focus flag. DefDlgProcA passes it back directly
    // instead of reading DWLP_MSGRESULT; the range covers all seven colour messages.
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
           message == WM_QUERYDRAGICON || message == WM_INITDIALOG;
}

DLGPROC dialog_procedure(HWND dialog) {
    Window* w = find_window(dialog);
    // A window whose extra bytes cannot hold DWLP_DLGPROC has no procedure, so DefDlgProcA goes
    // straight to default processing.
    if (!w || w->extra.size() < size_t(DWLP_DLGPROC) + sizeof(LONG_PTR))
        return nullptr;
    LONG_PTR address;
    std::memcpy(&address, w->extra.data() + DWLP_DLGPROC, sizeof address);
    return reinterpret_cast<DLGPROC>(address);
}

LRESULT dialog_code(HWND control, WPARAM key = 0, const MSG* message = nullptr) {
    // Asks the control which keys it wants and what kind of control it is; key and message are
    // optional context for that answer.
    return SendMessageA(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(message));
}

bool is_push_button(HWND control) {
    return (dialog_code(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Visible and enabled by its own styles: a dialog's controls take the focus
// while the dialog itself is still hidden (WM_INITDIALOG).
bool can_take_focus(HWND control) {
    Window* w = find_window(control);
    // Checks only the control's own visible flag and enablement, not its ancestors'. That is why a
    // control in a still-hidden dialog qualifies.
    return w && w->is_visible_flag() && window_is_enabled(*w);
}

// A child with WS_EX_CONTROLPARENT (a property sheet's page) is not a
// control itself: its controls are, while it is shown and enabled.
void collect_controls(HWND parent, std::vector<HWND>& out) {
    Window* w = find_window(parent);
    if (!w)
        return;
    // Depth-first in child order, so the list follows tab order through nested pages. A hidden or
    // disabled control parent contributes none of its controls and is never listed itself.
    for (HWND child : w->children) {
        Window* c = find_window(child);
        if (!c)
            continue;
        if (c->ex_style & WS_EX_CONTROLPARENT) {
            if (c->is_visible_flag() && window_is_enabled(*c))
                collect_controls(child, out);
        } else {
            out.push_back(child);
        }
    }
}

HWND find_control(HWND dialog, int id) {
    // Searches nested pages too, unlike GetDlgItem, which looks only at direct children. The first
    // match in tab order wins.
    for (HWND c : dialog_controls(dialog))
        if (Window* w = find_window(c); w && static_cast<int>(w->id) == id)
            return c;
    return nullptr;
}

// Moves the focus to a control as the dialog manager does: an edit box gets
// all its text selected.
void focus_control(HWND control) {
    if (dialog_code(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    set_focus(control);
}

// The id of the dialog's default push button, 0 when it has none.
UINT default_id(HWND dialog) {
    DialogState* d = dialog_state(dialog);
    return d ? d->default_id : 0;
}

// Gives the default look (BS_DEFPUSHBUTTON) to the focused push button, or
// else to the dialog's default button, and the plain look to the others.
void update_default_look(HWND dialog, HWND focus) {
    // wanted stays null when the focus is not a push button and there is no default id, or its
    // control is gone; every push button then gets the plain look.
    HWND wanted = nullptr;
    if (focus && is_push_button(focus))
        wanted = focus;
    else if (UINT id = default_id(dialog))
        wanted = find_control(dialog, static_cast<int>(id));
    for (HWND c : dialog_controls(dialog)) {
        const LRESULT code = dialog_code(c);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        const bool is_default = (code & DLGC_DEFPUSHBUTTON) != 0;
        // Only buttons whose look differs from the wanted one get BM_SETSTYLE (with redraw), so
        // unchanged buttons are not repainted.
        if (is_default != (c == wanted))
            SendMessageA(c, BM_SETSTYLE, c == wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

void restore_focus(HWND dialog, bool from_activation) {
    DialogState* d = dialog_state(dialog);
    HWND target = nullptr;
    // The remembered focus is used only while it is still a descendant of the dialog and can take
    // the focus; otherwise the first tab stop is chosen.
    if (d && d->last_focus && IsChild(dialog, d->last_focus) && can_take_focus(d->last_focus))
        target = d->last_focus;
    if (!target)
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target)
        focus_control(target);
    else if (from_activation)
        set_focus(dialog);
}

// The mnemonic ('&x') of a control's text, 0 when none.
char mnemonic_of(const std::string& text) {
    // A doubled ampersand is a literal '&' and is skipped, and a trailing '&' is ignored. For
    // example, "Save &&Exit &As" gives 'a'. The result is lower-cased so matching ignores case.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// A key typed in a dialog whose focus wants no characters: the control
// whose text has it as mnemonic is chosen (a label gives the focus to the
// control after it).  False when no control has it.
bool press_mnemonic(HWND dialog, char key) {
    const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    // A zero key never matches a mnemonic.
    if (!wanted)
        return false;
    const std::vector<HWND> controls = dialog_controls(dialog);
    for (size_t i = 0; i < controls.size(); ++i) {
        HWND c = controls[i];
        Window* w = find_window(c);
        if (!w || !can_take_focus(c))
            continue;
        const LRESULT code = dialog_code(c);
        // A control counts as a label only when it reports DLGC_STATIC, is of the Static class and
        // lacks SS_NOPREFIX; other static-coded controls are skipped.
        const bool is_label = (code & DLGC_STATIC) && !(w->style & SS_NOPREFIX) &&
                              same_class_name(class_name_of(*w), "Static");
        if (!(code & DLGC_BUTTON) && !is_label)
            continue;
        if (mnemonic_of(w->text) != wanted)
            continue;
        if (is_label) {
            // A label passes the focus to the next focusable non-static control after it in dialog
            // order. It returns true even when none follows, so the key is still consumed.
            for (size_t j = i + 1; j < controls.size(); ++j) {
                if (can_take_focus(controls[j]) && !(dialog_code(controls[j]) & DLGC_STATIC)) {
                    focus_control(controls[j]);
                    break;
                }
            }
            return true;
        }
        // Push buttons are clicked without taking the focus. Other buttons, such as check boxes
        // and radio buttons, take the focus first and are then clicked.
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            focus_control(c);
        SendMessageA(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

LRESULT default_dialog_processing(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // d is null for windows without a DialogState; each case below tolerates that.
    DialogState* d = dialog_state(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        // The dialog sends WM_CTLCOLORDLG to itself, so its own procedure can choose the brush
        // through DefDlgProcA. Otherwise the DefWindowProcA default supplies the button-face
        // brush.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(dialog, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_BTNFACE);
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
        return 1;
    }
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // When the dialog is deactivated, the focused descendant is remembered so that
            // reactivation can restore it.
            if (d && focus && IsChild(dialog, focus))
                d->last_focus = focus;
        } else {
            restore_focus(dialog, true);
        }
        return 0;
    case WM_SETFOCUS:
        restore_focus(dialog, false);
        return 0;
    case WM_CLOSE: {
        // IDCANCEL is sent even when no Cancel control exists, with a null lparam. Only a Cancel
        // control that is present but disabled suppresses the command.
        HWND cancel = find_control(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        const UINT id = default_id(dialog);
        // DC_HASDEFID in the high word marks the low word as a valid id; 0 means the dialog has no
        // default button.
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        if (d) {
            d->default_id = static_cast<UINT>(wparam);
            // The focus is passed on only when it lies inside this dialog; otherwise the stored
            // default id decides the look.
            update_default_look(dialog,
                                GetFocus() && IsChild(dialog, GetFocus()) ? GetFocus() : nullptr);
        }
        return TRUE;
    case DM_REPOSITION: {
        Window* w = find_window(dialog);
        if (w && !w->is_child()) {
            const int sw = GetSystemMetrics(SM_CXSCREEN);
            const int sh = GetSystemMetrics(SM_CYSCREEN);
            // Pulls a top-level dialog back so its top-left corner is on the screen, and the whole
            // window when it fits. For example, on a 640-pixel screen a 200-wide window at left
            // 500 moves to 440; a window wider than the screen goes to 0.
            const int x = std::max(0, std::min<int>(w->rect.left, sw - w->width()));
            const int y = std::max(0, std::min<int>(w->rect.top, sh - w->height()));
            SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lparam means wparam is the control's handle. Otherwise wparam
        // nonzero means step backwards from the focus, and zero means forwards.
        HWND target = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wparam != 0);
        if (target && find_window(target))
            focus_control(target);
        return 0;
    }
    case WM_GETFONT:
        return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_SETFONT:
        // A null font is ignored. The base units are recomputed so MapDialogRect follows the new
        // font.
        if (d && wparam) {
            d->font = reinterpret_cast<HFONT>(wparam);
            d->base_units = font_base_units(d->font);
        }
        return 0;
    // These answer 0 as unhandled; for WM_INITDIALOG, DefDlgProcA has already returned before
    // reaching here.
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_NOTIFY:
        return 0;
    default:
        return DefWindowProcA(dialog, message, wparam, lparam);
    }
}

LRESULT CALLBACK dialog_class_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // The dialog class's window procedure; every message goes through DefDlgProcA, which calls the
    // stored DLGPROC.
    return DefDlgProcA(dialog, message, wparam, lparam);
}

} // namespace

DialogState* dialog_state(HWND dialog) {
    Window* w = find_window(dialog);
    // Null when the window is gone or its data is not a DialogState.
    return w ? w->data_as<DialogState>() : nullptr;
}

std::vector<HWND> dialog_controls(HWND dialog) {
    std::vector<HWND> out;
    collect_controls(dialog, out);
    return out;
}

void dialog_focus_changed(HWND focus) {
    HWND outermost = nullptr;
    // Every DialogState ancestor, but not the focus window itself, records the focus, so nested
    // pages that are dialogs each remember it.
    for (Window* w = find_window(focus); w; w = w->is_child() ? find_window(w->parent) : nullptr) {
        if (w->handle == focus)
            continue;
        if (DialogState* d = w->data_as<DialogState>()) {
            d->last_focus = focus;
            outermost = w->handle;
        }
    }
    // Only the outermost dialog's buttons are updated, since its control list already reaches into
    // nested pages.
    if (outermost)
        update_default_look(outermost, focus);
}

void register_dialog_class() {
    WindowClass c;
    c.name = kDialogClassName;
    c.style = CS_SAVEBITS | CS_DBLCLKS;
    c.proc = dialog_class_procedure;
    // DLGWINDOWEXTRA reserves the extra bytes that hold DWLP_MSGRESULT and DWLP_DLGPROC.
    c.window_extra = DLGWINDOWEXTRA;
    register_built_in_class(c);
}

HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC procedure,
                   LPARAM init_param, int template_id, bool modal) {
    // Builds a dialog in this order: font and base units, frame size, position, the window created
    // hidden, its DialogState and procedure, the items, WM_INITDIALOG, initial focus, then
    // showing. Any message sent may destroy the dialog, so the handle is checked again after
    // sends, and nullptr is returned once it is gone.
    ensure_built_in_classes();
    HFONT font = t.has_font ? dialog_font(t.face.c_str(), t.point_size, t.weight >= FW_SEMIBOLD)
                            : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    const SIZE base = font_base_units(font);
    // Dialog units are a quarter of the base width horizontally and an eighth of the base height
    // vertically. For example, with base units 8x16, 100 units across are 200 pixels and 50 units
    // down are 100 pixels.
    const auto px = [&base](int v) { return scale(v, base.cx, 4); };
    const auto py = [&base](int v) { return scale(v, base.cy, 8); };

    DWORD style = t.style;
    DWORD ex_style = t.ex_style;
    if (style & DS_MODALFRAME)
        ex_style |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL)
        ex_style |= WS_EX_CONTROLPARENT;
    RECT frame{0, 0, px(t.cx), py(t.cy)};
    // The template gives the client size, which is grown here to the full window size. WS_VISIBLE
    // is cleared so the window is created hidden.
    AdjustWindowRectEx(&frame, style & ~WS_VISIBLE, FALSE, ex_style);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int x = px(t.x);
    int y = py(t.y);
    if (!(style & WS_CHILD)) {
        const int screen_w = GetSystemMetrics(SM_CXSCREEN);
        const int screen_h = GetSystemMetrics(SM_CYSCREEN);
        if (style & DS_CENTER) {
            x = (screen_w - width) / 2;
            y = (screen_h - height) / 2;
        } else if (!(style & DS_ABSALIGN) && owner) {
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            x += origin.x;
            y += origin.y;
        }
        // A dialog stays on the screen.
        x = std::max(0, std::min(x, screen_w - width));
        // For example, a 300-wide dialog at x 500 on a 640-pixel screen moves to 340. Child
        // dialogs are not clamped, because their coordinates are in the parent.
        y = std::max(0, std::min(y, screen_h - height));
    }
    std::string class_name = kDialogClassName;
    // An ordinal class is named as "#n"; with neither an ordinal nor a name, the built-in dialog
    // class is used.
    if (t.class_name.ordinal >= 0)
        class_name = "#" + std::to_string(t.class_name.ordinal);
    else if (!t.class_name.name.empty())
        class_name = t.class_name.name;

    HWND dialog =
        CreateWindowExA(ex_style, class_name.c_str(), t.title.c_str(), style & ~WS_VISIBLE, x, y,
                        width, height, owner, nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    Window* w = find_window(dialog);
    // A window of another class that has no DialogState yet gets one here, and its extra bytes
    // grow to DLGWINDOWEXTRA so DWLP_DLGPROC and DWLP_MSGRESULT fit.
    if (!w->data_as<DialogState>())
        w->data = std::make_unique<DialogState>();
    if (w->extra.size() < DLGWINDOWEXTRA)
        w->extra.resize(DLGWINDOWEXTRA, 0);
    DialogState* d = w->data_as<DialogState>();
    d->font = font;
    d->base_units = base;
    d->template_id = template_id;
    d->modal = modal;
    // The procedure is stored before WM_SETFONT and WM_INITDIALOG are sent, so both reach it.
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    if (t.has_font)
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);

    for (const DialogItemTemplate& item : t.items) {
        // Creating a control sends messages that could destroy the dialog; creation stops once it
        // is gone.
        if (!find_window(dialog))
            return nullptr;
        DWORD item_style = item.style | WS_CHILD;
        DWORD item_ex = item.ex_style;
        // Windows 95's three-dimensional look: bordered edit boxes and list
        // boxes of dialogs are drawn sunken.
        if ((same_class_name(item.class_name, "Edit") ||
             same_class_name(item.class_name, "ListBox")) &&
            (item_style & WS_BORDER)) {
            item_style &= ~WS_BORDER;
            item_ex |= WS_EX_CLIENTEDGE;
        }
        // An ordinal title, such as an icon id for a static control, is passed as MAKEINTRESOURCEA
        // rather than as text.
        const char* title = item.title.ordinal >= 0 ? MAKEINTRESOURCEA(item.title.ordinal)
                                                    : item.title.name.c_str();
        HWND control = CreateWindowExA(
            item_ex, item.class_name.c_str(), title, item_style, px(item.x), py(item.y),
            px(item.cx), py(item.cy), dialog,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
            item.creation_data.empty() ? nullptr : const_cast<uint8_t*>(item.creation_data.data()));
        if (!control) {
            // With DS_NOFAILCREATE the failed item is skipped. Otherwise the dialog is destroyed,
            // and the creation error is saved and restored around DestroyWindow so the caller sees
            // it.
            if (t.style & DS_NOFAILCREATE)
                continue;
            const DWORD error = GetLastError();
            DestroyWindow(dialog);
            set_last_error(error);
            return nullptr;
        }
        if (t.has_font)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The first Button item styled BS_DEFPUSHBUTTON becomes the default, unless a default id
        // was already set. d is fetched again because item creation may have destroyed the dialog.
        if ((d = dialog_state(dialog)) != nullptr && !d->default_id &&
            same_class_name(item.class_name, "Button") &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            d->default_id = item.id;
    }

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The first tab stop goes in wparam; a nonzero answer asks for the focus to be put there.
    const LRESULT wants_focus =
        SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param);
    if ((d = dialog_state(dialog)) == nullptr)
        return nullptr;
    if (wants_focus && first && find_window(first))
        focus_control(first);
    // Modal dialogs are shown by run_dialog_box instead, and a dialog ended during WM_INITDIALOG
    // is never shown.
    if ((t.style & WS_VISIBLE) && !modal && !d->ended)
        ShowWindow(dialog, SW_SHOWNORMAL);
    return find_window(dialog) ? dialog : nullptr;
}

INT_PTR run_dialog_box(HWND dialog, HWND owner, const std::function<void(ModalLoop&)>& adjust) {
    HWND owner_top = nullptr;
    if (Window* o = find_window(owner))
        owner_top = top_level_of(*o).handle;
    // The owner's top-level window is disabled only if it was enabled, so it is re-enabled only in
    // that case and only if it still exists.
    const bool disable_owner = owner_top && IsWindowEnabled(owner_top);
    if (disable_owner)
        EnableWindow(owner_top, FALSE);
    if (DialogState* d = dialog_state(dialog); d && !d->ended)
        ShowWindow(dialog, SW_SHOWNORMAL);

    ModalLoop loop;
    loop.dialog = dialog;
    // The loop ends once EndDialog has marked the dialog or the dialog has been destroyed.
    loop.ended = [dialog] {
        DialogState* d = dialog_state(dialog);
        return !d || d->ended;
    };
    loop.describe = [dialog] {
        ModalDialog m;
        m.kind = ModalKind::dialog;
        m.window = m.content = dialog;
        if (DialogState* d = dialog_state(dialog))
            m.template_id = d->template_id;
        m.title = window_text(dialog);
        return m;
    };
    if (adjust)
        adjust(loop);
    // A dialog ended during WM_INITDIALOG skips the loop entirely.
    if (!loop.ended())
        run_modal_loop(loop);

    // The result is EndDialog's value, or 0 when the dialog went away without it. The owner is
    // re-enabled before the dialog is destroyed.
    INT_PTR result = 0;
    if (DialogState* d = dialog_state(dialog); d && d->ended)
        result = d->result;
    if (disable_owner && find_window(owner_top))
        EnableWindow(owner_top, TRUE);
    if (find_window(dialog))
        DestroyWindow(dialog);
    return result;
}

} // namespace w95

using namespace w95;

namespace {

std::optional<DialogTemplate> load_template(HINSTANCE instance, LPCSTR name, int& template_id) {
    const ResourceId id = ResourceId::from_win32(name);
    // Named templates record template id 0.
    template_id = id.is_number() ? id.number() : 0;
    auto bytes = module_resource(instance, ResourceId(resource_type::dialog), id);
    if (!bytes)
        return std::nullopt; // the last error says why
    auto parsed = parse_dialog_template(bytes->data(), bytes->size());
    // A resource that exists but does not parse reports ERROR_RESOURCE_DATA_NOT_FOUND.
    if (!parsed)
        set_last_error(ERROR_RESOURCE_DATA_NOT_FOUND);
    return parsed;
}

// In-memory templates carry no size; this bounds how far one is read.
constexpr size_t kLargestTemplate = 64 * 1024;

} // namespace

extern "C" {

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure,
                               LPARAM param) {
    int template_id = 0;
    auto t = load_template(instance, name, template_id);
    // -1 when the template cannot be loaded or the dialog cannot be created; otherwise EndDialog's
    // result.
    if (!t)
        return -1;
    HWND dialog = create_dialog(instance, *t, parent, procedure, param, template_id, true);
    return dialog ? run_dialog_box(dialog, parent) : -1;
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog_template,
                                       HWND parent, DLGPROC procedure, LPARAM param) {
    // The parse is bounded by kLargestTemplate because the caller gives no size.
    auto t =
        parse_dialog_template(reinterpret_cast<const uint8_t*>(dialog_template), kLargestTemplate);
    if (!t) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND dialog = create_dialog(instance, *t, parent, procedure, param, 0, true);
    return dialog ? run_dialog_box(dialog, parent) : -1;
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure,
                               LPARAM param) {
    int template_id = 0;
    auto t = load_template(instance, name, template_id);
    if (!t)
        return nullptr;
    return create_dialog(instance, *t, parent, procedure, param, template_id, false);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog_template,
                                       HWND parent, DLGPROC procedure, LPARAM param) {
    auto t =
        parse_dialog_template(reinterpret_cast<const uint8_t*>(dialog_template), kLargestTemplate);
    if (!t) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create_dialog(instance, *t, parent, procedure, param, 0, false);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* d = dialog_state(dialog);
    if (!d) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // EndDialog only marks the dialog; run_dialog_box notices the flag and destroys a modal
    // dialog, while a modeless one stays until destroyed.
    d->ended = true;
    d->result = result;
    return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(dialog);
    if (!w)
        return 0;
    // The state is created at WM_NCCREATE so every later message, and create_dialog, find it.
    if (message == WM_NCCREATE && !w->data)
        w->data = std::make_unique<DialogState>();
    DLGPROC procedure = dialog_procedure(dialog);
    if (procedure) {
        // Each message starts with a message result of 0: a procedure that
        // says it handled a message without setting one answers 0.
        if (w->extra.size() >= sizeof(LRESULT) && message != WM_NCDESTROY)
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = procedure(dialog, message, wparam, lparam);
        // The procedure may destroy the dialog; its return value is then passed back without
        // touching the window.
        if (!find_window(dialog))
            return handled;
        if (handled) {
            if (messages_return_directly(message))
                return handled;
            // Handled messages outside the direct list answer with DWLP_MSGRESULT, which is 0
            // unless the procedure set it.
            return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
        }
    }
    if (message == WM_INITDIALOG)
        return procedure ? 0 : 1;
    const LRESULT result = default_dialog_processing(dialog, message, wparam, lparam);
    // The default result is also stored in DWLP_MSGRESULT, so code reading it after the send sees
    // the answer.
    if (!messages_return_directly(message) && (w = find_window(dialog)) != nullptr &&
        w->extra.size() >= sizeof(LRESULT) && message != WM_NCDESTROY)
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return result;
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !find_window(dialog))
        return FALSE;
    // Messages for windows outside the dialog return FALSE and are left to the caller. Every other
    // message returns TRUE: keys handled here are consumed and the rest are translated and
    // dispatched below, so the caller must not dispatch them again.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        const LRESULT code = dialog_code(msg->hwnd, msg->wParam, msg);
        // A control answering DLGC_WANTMESSAGE receives the key itself through normal dispatch.
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            // Shift held steps backwards. Tab is consumed even when no other tab stop exists.
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0))
                focus_control(next);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            HWND focus = GetFocus();
            // Arrows move within the WS_GROUP group, with left and up going backwards. An auto
            // radio button is clicked so the selection follows the focus.
            HWND next =
                GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            if (next && next != focus) {
                focus_control(next);
                if ((dialog_code(next) & DLGC_RADIOBUTTON) &&
                    (GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_ESCAPE: {
            HWND cancel = find_control(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel))
                return TRUE;
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        case VK_RETURN: {
            HWND button = nullptr;
            int id;
            // Enter on a push button clicks that button. Otherwise the default id is asked for,
            // and IDOK is used when there is none; a disabled target swallows the key.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                button = msg->hwnd;
                id = GetDlgCtrlID(button);
            } else {
                const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                button = find_control(dialog, id);
            }
            if (button && !IsWindowEnabled(button))
                return TRUE;
            HWND target = dialog;
            // WM_COMMAND goes to the button's parent, which may be a nested page rather than the
            // dialog.
            if (Window* b = find_window(button); b && b->is_child())
                target = b->parent;
            SendMessageA(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        const LRESULT code = dialog_code(msg->hwnd, msg->wParam, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        if (msg->wParam == '\t' && (code & DLGC_WANTTAB))
            break;
        // Tab, Enter and Escape characters are consumed because their WM_KEYDOWN has already
        // acted.
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B)
            return TRUE;
        // Other characters try the mnemonics; one that matches nothing is dispatched normally.
        if (press_mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (press_mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    DialogState* d = dialog_state(dialog);
    if (!d || !rect) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Converts dialog units to pixels with the dialog font's base units, using the same rounding
    // as create_dialog.
    rect->left = scale(rect->left, d->base_units.cx, 4);
    rect->right = scale(rect->right, d->base_units.cx, 4);
    rect->top = scale(rect->top, d->base_units.cy, 8);
    rect->bottom = scale(rect->bottom, d->base_units.cy, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    // Uses the system font, never a dialog's own font; cx goes in the low word and cy in the high
    // word.
    const SIZE base = font_base_units(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return MAKELONG(base.cx, base.cy);
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    // A handle not known locally but belonging to a foreign window is looked up through
    // foreign_dialog_item.
    if (!find_window(dialog) && is_foreign_window(dialog))
        return foreign_dialog_item(dialog, id);
    Window* w = checked_window(dialog);
    if (!w)
        return nullptr;
    // Only direct children are searched, and ids are compared on their low 16 bits, so id 0x10001
    // matches 1.
    for (HWND child : w->children)
        if (Window* c = find_window(child); c && static_cast<int>(static_cast<WORD>(c->id)) ==
                                                     static_cast<int>(static_cast<WORD>(id)))
            return child;
    set_last_error(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
    Window* w = checked_window(control);
    // A top-level window gives 0.
    return w && w->is_child() ? static_cast<int>(w->id) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wparam, lparam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    // The buffer is emptied first, so a missing control leaves an empty string.
    if (buffer && size > 0)
        buffer[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(GetWindowTextA(control, buffer, size)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
    char text[16];
    // Signed output reinterprets the value as int, so 0xFFFFFFFF prints "-1"; 16 bytes hold
    // "-2147483648" and its terminator.
    if (is_signed)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
    if (translated)
        *translated = FALSE;
    char text[64];
    // Only a missing control returns early. Empty text falls through to the digit check, and text
    // longer than 63 characters is cut off.
    if (!GetDlgItemTextA(dialog, id, text, sizeof text) && !GetDlgItem(dialog, id))
        return 0;
    const char* p = text;
    // Only spaces are skipped; a '+' fails, and the digits stop at the first other character,
    // which is then ignored.
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (is_signed && *p == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    unsigned long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        // The check inside the loop keeps value bounded. Signed input allows up to 0x80000000 for
        // "-2147483648" and rejects it below unless negative. For example, "4294967296" unsigned
        // returns 0 with translated FALSE.
        if (value > (is_signed ? 0x80000000ull : 0xFFFFFFFFull))
            return 0;
    }
    if (is_signed && !negative && value > 0x7FFFFFFFull)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative value wraps into the UINT, so "-5" returns 0xFFFFFFFB.
    return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int checked) {
    if (!checked_window(dialog))
        return FALSE;
    // Every id from first to last inclusive is set, and ids without a control are skipped. When
    // first exceeds last, nothing changes but TRUE is still returned.
    for (int id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(dialog, id))
            SendMessageA(control, BM_SETCHECK, id == checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!checked_window(dialog))
        return nullptr;
    const std::vector<HWND> controls = dialog_controls(dialog);
    const auto eligible = [](HWND c) {
        Window* w = find_window(c);
        // An eligible control has WS_TABSTOP and can take the focus by its own styles.
        return w && (w->style & WS_TABSTOP) && can_take_focus(c);
    };
    const size_t n = controls.size();
    if (n == 0)
        return nullptr;
    auto at = std::find(controls.begin(), controls.end(), control);
    // A control not in the list, such as null, picks the last eligible control when going
    // backwards and the first one otherwise.
    if (at == controls.end()) {
        if (previous) {
            for (size_t i = n; i-- > 0;)
                if (eligible(controls[i]))
                    return controls[i];
        } else {
            for (HWND c : controls)
                if (eligible(c))
                    return c;
        }
        return nullptr;
    }
    const size_t start = static_cast<size_t>(at - controls.begin());
    for (size_t step = 1; step < n; ++step) {
        // Steps wrap around the list. For example, with n=4, start=0 and previous set, the indices
        // tried are 3, 2, 1. The control itself is returned when no other is eligible.
        const size_t i = previous ? (start + n - step) % n : (start + step) % n;
        if (eligible(controls[i]))
            return controls[i];
    }
    return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!checked_window(dialog))
        return nullptr;
    const std::vector<HWND> controls = dialog_controls(dialog);
    auto at = std::find(controls.begin(), controls.end(), control);
    if (at == controls.end())
        return nullptr;
    const auto style_of = [](HWND c) {
        Window* w = find_window(c);
        return w ? w->style : 0;
    };
    size_t index = static_cast<size_t>(at - controls.begin());
    size_t first = index;
    // The group starts at the nearest control at or before this one with WS_GROUP, or at the first
    // control, and ends before the next WS_GROUP control. For example, styles [G,-,-,G,-] at index
    // 2 give first=0, end=3, n=3.
    while (first > 0 && !(style_of(controls[first]) & WS_GROUP))
        --first;
    size_t end = index + 1;
    while (end < controls.size() && !(style_of(controls[end]) & WS_GROUP))
        ++end;
    const size_t n = end - first;
    for (size_t step = 1; step < n; ++step) {
        const size_t offset_in_group = index - first;
        const size_t i =
            first + (previous ? (offset_in_group + n - step) % n : (offset_in_group + step) % n);
        // Group members need no WS_TABSTOP, only visibility and enablement. With none, the control
        // itself is returned.
        if (can_take_focus(controls[i]))
            return controls[i];
    }
    return control;
}

} // extern "C"
