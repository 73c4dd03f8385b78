// button.cpp: the "Button" class: push buttons (plain and default, with the
// pressed look), check boxes, radio buttons (automatic ones clear the others
// of their group), group boxes and owner-drawn buttons; clicks by mouse, by
// the space bar and by BM_CLICK, each giving BN_CLICKED to the parent.
#include "controls.h"
#include "draw.h"

namespace w95 {

namespace {

// Per-button state, made on WM_NCCREATE and reached through the window's data. `check` holds a
// BST_* value and matters only for check boxes and radio buttons, since BM_GETCHECK reports
// BST_UNCHECKED for the other types. `pushed` is only the look; mouse tracking, the space bar and
// BM_SETSTATE all set it.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;   // drawn pressed
    // Set on a left press and cleared on release or on losing the capture; while it is set,
    // WM_MOUSEMOVE makes `pushed` follow whether the pointer is inside the client area.
    bool tracking = false; // the mouse button went down on it
    // Set by the first VK_SPACE key-down, so repeated key-downs from a held key do nothing more; a
    // key-up with this set is what makes the click.
    bool space_down = false;
    bool focused = false;
    // Kept only so that BM_SETIMAGE and BM_GETIMAGE can hand it back.
    HANDLE image = nullptr;
};

// Only the type bits, compared with the BS_* type constants; BS_LEFTTEXT, BS_MULTILINE and
// BS_NOTIFY lie outside the mask and are tested on `style` directly.
DWORD type_of(const Window& w) {
    return w.style & BS_TYPEMASK;
}

bool is_check(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool is_radio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

ButtonState* state_of(HWND button) {
    Window* w = find_window(button);
    return w ? w->data_as<ButtonState>() : nullptr;
}

// Erases too, but WM_ERASEBKGND below returns 1 without drawing, so each paint routine fills the
// whole client area itself.
void redraw(HWND button) {
    InvalidateRect(button, nullptr, TRUE);
}

// Clears the other automatic radio buttons of the button's group.
void clear_group(HWND button) {
    Window* w = find_window(button);
    Window* parent = w ? find_window(w->parent) : nullptr;
    if (!parent)
        return;
    // A copy of the child list, so the walk below is not affected by anything the BM_SETCHECK
    // calls do to the parent's children.
    const std::vector<HWND> siblings = parent->children;
    size_t index = 0;
    while (index < siblings.size() && siblings[index] != button)
        ++index;
    if (index == siblings.size())
        return;
    const auto style_of = [](HWND h) {
        Window* s = find_window(h);
        return s ? s->style : 0;
    };
    // The group starts at the nearest sibling at or before the button that has WS_GROUP (or at the
    // first child) and ends before the next WS_GROUP sibling. With children A(WS_GROUP), B, C,
    // D(WS_GROUP) and a click on C, the scan covers A and B and stops at D.
    size_t first = index;
    while (first > 0 && !(style_of(siblings[first]) & WS_GROUP))
        --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (style_of(siblings[i]) & WS_GROUP))
            break;
        Window* s = find_window(siblings[i]);
        // Only other automatic radio buttons of the Button class are cleared; plain BS_RADIOBUTTON
        // and controls of other classes keep their state.
        if (!s || siblings[i] == button || !same_class_name(class_name_of(*s), "Button") ||
            type_of(*s) != BS_AUTORADIOBUTTON)
            continue;
        SendMessageA(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// A completed click: automatic buttons change their state, the parent hears
// BN_CLICKED.
void clicked(HWND button) {
    // The state changes before BN_CLICKED is sent, so a parent reading BM_GETCHECK while handling
    // the notification sees the new value.
    Window* w = find_window(button);
    ButtonState* s = state_of(button);
    if (!w || !s)
        return;
    switch (type_of(*w)) {
    case BS_AUTOCHECKBOX:
        SendMessageA(button, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked (0), checked (1), indeterminate (2), then back to unchecked.
        SendMessageA(button, BM_SETCHECK, (s->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
        // clear_group skips this button, so the one just checked stays checked.
        clear_group(button);
        break;
    default:
        break;
    }
    notify_parent(button, BN_CLICKED);
}

void paint_push(HWND button, Window& w, ButtonState& s, HDC dc) {
    control_brush(button, dc, WM_CTLCOLORBTN);
    RECT r;
    GetClientRect(button, &r);
    fill_sys(dc, r, COLOR_BTNFACE);
    const bool is_default = type_of(w) == BS_DEFPUSHBUTTON;
    // A default button gets a one-pixel frame, and the edge and text are drawn one pixel inside
    // it.
    if (is_default) {
        frame_rect(dc, r, GetSysColor(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    // Pressed look: a flat shadow frame instead of the raised edge, with the text moved one pixel
    // right and down.
    if (s.pushed) {
        frame_rect(dc, r, GetSysColor(COLOR_BTNSHADOW));
    } else {
        draw_edge(dc, r, EDGE_RAISED, BF_RECT);
    }
    RECT text = r;
    InflateRect(&text, -2, -2);
    if (s.pushed)
        OffsetRect(&text, 1, 1);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (window_is_enabled(w))
        draw_text(dc, control_font(button), w.text, text, format, GetSysColor(COLOR_BTNTEXT));
    else
        draw_disabled_text(dc, control_font(button), w.text, text, format);
    if (s.focused) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

// A check mark of three-pixel strokes in the 7x7 square at (x, y).
void draw_tick(HDC dc, int x, int y, COLORREF colour) {
    // The top row of each of the seven columns; each stroke is three pixels tall. Column 0 covers
    // rows 2–4, column 2 rows 4–6 (the lowest point) and column 6 rows 0–2.
    static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i)
        fill_rect(dc, {x + i, y + kTop[i], x + i + 1, y + kTop[i] + 3}, colour);
}

void paint_check_or_radio(HWND button, Window& w, ButtonState& s, HDC dc) {
    // The parent may choose the brush through WM_CTLCOLORSTATIC; the text colour is read back from
    // the DC after that call, so it is whatever the parent set.
    HBRUSH brush = control_brush(button, dc, WM_CTLCOLORSTATIC);
    const COLORREF text_colour = text_colour_of(dc);
    RECT r;
    GetClientRect(button, &r);
    FillRect(dc, &r, brush);
    const int box = 13;
    const bool left_text = (w.style & BS_LEFTTEXT) != 0;
    const int box_left = left_text ? r.right - box : r.left;
    // Centres the 13-pixel box vertically: a client height of 20 gives a top of (20 - 13) / 2 = 3.
    const int box_top = r.top + (r.bottom - r.top - box) / 2;
    const bool enabled = window_is_enabled(w);
    // The interior uses the button face colour while the button is pressed or disabled, and the
    // window colour otherwise.
    const COLORREF inside = GetSysColor(s.pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
    if (is_radio(type_of(w))) {
        // Three nested discs, sizes 12, 10 and 8, each one pixel further in: a shadow ring, a
        // frame ring, then the interior.
        fill_disc(dc, box_left, box_top, 12, GetSysColor(COLOR_BTNSHADOW));
        fill_disc(dc, box_left + 1, box_top + 1, 10, GetSysColor(COLOR_WINDOWFRAME));
        fill_disc(dc, box_left + 2, box_top + 2, 8, inside);
        if (s.check == BST_CHECKED)
            fill_disc(dc, box_left + 4, box_top + 4, 4,
                      GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    } else {
        RECT square{box_left, box_top, box_left + box, box_top + box};
        draw_edge(dc, square, EDGE_SUNKEN, BF_RECT);
        fill_rect(dc, {square.left + 2, square.top + 2, square.right - 2, square.bottom - 2},
                  s.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : inside);
        if (s.check != BST_UNCHECKED)
            draw_tick(dc, square.left + 3, square.top + 3,
                      GetSysColor(s.check == BST_INDETERMINATE || !enabled ? COLOR_BTNSHADOW
                                                                           : COLOR_WINDOWTEXT));
    }
    // The text starts 4 pixels beyond the box, on the side away from it.
    RECT text = r;
    if (left_text)
        text.right = box_left - 4;
    else
        text.left = box_left + box + 4;
    const UINT format = (w.style & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER) |
                        (left_text ? DT_RIGHT : DT_LEFT);
    if (enabled)
        draw_text(dc, control_font(button), w.text, text, format, text_colour);
    else
        draw_disabled_text(dc, control_font(button), w.text, text, format);
    // The focus rectangle fits the measured text, not the whole text area. DT_CALCRECT gives its
    // size; it is then centred vertically for a single line or kept at the top for BS_MULTILINE,
    // and grown one pixel on each side. With no text there is no focus mark.
    if (s.focused && !w.text.empty()) {
        RECT extent = text;
        HGDIOBJ old = SelectObject(dc, control_font(button));
        DrawTextA(dc, w.text.c_str(), -1, &extent, format | DT_CALCRECT);
        SelectObject(dc, old);
        const int height = extent.bottom - extent.top;
        extent.top =
            text.top + ((w.style & BS_MULTILINE) ? 0 : (text.bottom - text.top - height) / 2);
        extent.bottom = extent.top + height;
        InflateRect(&extent, 1, 1);
        DrawFocusRect(dc, &extent);
    }
}

void paint_group_box(HWND button, Window& w, HDC dc) {
    HBRUSH brush = control_brush(button, dc, WM_CTLCOLORSTATIC);
    const COLORREF text_colour = text_colour_of(dc);
    RECT r;
    GetClientRect(button, &r);
    HFONT font = control_font(button);
    // Empty text is measured as "X" so the frame still drops by half a line. A 14-pixel-high font
    // puts the frame's top at 7, through the middle of the label.
    const SIZE extent = text_extent(font, w.text.empty() ? std::string("X") : w.text);
    RECT frame = r;
    frame.top += extent.cy / 2;
    draw_edge(dc, frame, EDGE_ETCHED, BF_RECT);
    if (w.text.empty())
        return;
    // The label starts 8 pixels in, and DT_CALCRECT widens it to the text. It is padded by 2
    // pixels on each side, with the right end kept 2 pixels inside the client area, and filled
    // with the background brush to break the etched line behind the text. Its left edge is then
    // restored for the text.
    RECT label{r.left + 8, r.top, r.left + 8, r.top + extent.cy};
    HGDIOBJ old = SelectObject(dc, font);
    DrawTextA(dc, w.text.c_str(), -1, &label, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    label.right = std::min<LONG>(label.right + 2, r.right - 2);
    label.left -= 2;
    FillRect(dc, &label, brush);
    label.left += 2;
    if (window_is_enabled(w))
        draw_text(dc, font, w.text, label, DT_SINGLELINE | DT_LEFT, text_colour);
    else
        draw_disabled_text(dc, font, w.text, label, DT_SINGLELINE | DT_LEFT);
}

void paint(HWND button) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(button, &ps);
    Window* w = find_window(button);
    ButtonState* s = state_of(button);
    if (dc && w && s) {
        const DWORD type = type_of(*w);
        // An owner-drawn button is painted by its parent through send_draw_item, with ODS_* flags
        // taken from the state.
        if (type == BS_OWNERDRAW) {
            RECT r;
            GetClientRect(button, &r);
            UINT state = 0;
            if (s->pushed)
                state |= ODS_SELECTED;
            if (s->focused)
                state |= ODS_FOCUS;
            if (!window_is_enabled(*w))
                state |= ODS_DISABLED;
            send_draw_item(button, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, dc, r, 0);
        } else if (type == BS_GROUPBOX) {
            paint_group_box(button, *w, dc);
        } else if (is_check(type) || is_radio(type)) {
            paint_check_or_radio(button, *w, *s, dc);
        } else {
            // Every type not matched above is drawn as a push button, including BS_PUSHBUTTON,
            // BS_DEFPUSHBUTTON and BS_USERBUTTON.
            paint_push(button, *w, *s, dc);
        }
    }
    EndPaint(button, &ps);
}

LRESULT dialog_code_of(DWORD type) {
    switch (type) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_OWNERDRAW:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

LRESULT CALLBACK button_procedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(button);
    if (!w)
        return 0;
    // State exists only from WM_NCCREATE on; a message that finds no ButtonState goes straight to
    // DefWindowProcA.
    if (message == WM_NCCREATE) {
        w->data = std::make_unique<ButtonState>();
        return DefWindowProcA(button, message, wparam, lparam);
    }
    ButtonState* s = w->data_as<ButtonState>();
    if (!s)
        return DefWindowProcA(button, message, wparam, lparam);
    LRESULT result = 0;
    // Font messages are answered before the type switch, whatever the button's type.
    if (handle_font_message(button, message, wparam, lparam, result))
        return result;
    const DWORD type = type_of(*w);
    switch (message) {
    case WM_GETDLGCODE:
        return dialog_code_of(type);
    case WM_NCHITTEST:
        // HTTRANSPARENT lets mouse input over a group box reach the windows beneath it.
        return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(button);
        return 0;
    case WM_SETTEXT:
        result = DefWindowProcA(button, message, wparam, lparam);
        redraw(button);
        return result;
    case WM_ENABLE:
        redraw(button);
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        redraw(button);
        if (w->style & BS_NOTIFY)
            notify_parent(button, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        s->space_down = false;
        // Losing focus ends a space press: space_down is cleared, so the later key-up makes no
        // click. A pressed look from the space bar is cleared, while one from mouse tracking is
        // kept.
        if (s->pushed && !s->tracking)
            s->pushed = false;
        redraw(button);
        if (w->style & BS_NOTIFY)
            notify_parent(button, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(button);
        // SetFocus sends focus messages to other windows, so the state is looked up again before
        // it is used.
        if ((s = state_of(button)) == nullptr)
            return 0;
        SetCapture(button);
        s->tracking = true;
        s->pushed = true;
        redraw(button);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT client;
            GetClientRect(button, &client);
            const bool inside =
                PtInRect(&client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            // While the button is held, the pressed look follows the pointer in and out; a release
            // outside makes no click.
            if (inside != s->pushed) {
                s->pushed = inside;
                redraw(button);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            RECT client;
            GetClientRect(button, &client);
            const bool inside =
                PtInRect(&client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            s->tracking = false;
            s->pushed = false;
            // The capture is released only if this button still holds it.
            if (GetCapture() == button)
                ReleaseCapture();
            redraw(button);
            if (inside)
                clicked(button);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lparam is the window gaining the capture. If it is another window, the press is
        // cancelled without a click; the button's own SetCapture does not cancel it.
        if (s->tracking && reinterpret_cast<HWND>(lparam) != button) {
            s->tracking = false;
            s->pushed = false;
            redraw(button);
        }
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_SPACE && type != BS_GROUPBOX) {
            if (!s->space_down) {
                s->space_down = true;
                s->pushed = true;
                redraw(button);
            }
            return 0;
        }
        return DefWindowProcA(button, message, wparam, lparam);
    case WM_KEYUP:
        if (wparam == VK_SPACE && s->space_down) {
            s->space_down = false;
            s->pushed = false;
            redraw(button);
            clicked(button);
            return 0;
        }
        return DefWindowProcA(button, message, wparam, lparam);
    case WM_CHAR:
        // Swallows the WM_CHAR that TranslateMessage makes from the space key, so the space has no
        // further effect.
        return 0;
    case BM_GETCHECK:
        return (is_check(type) || is_radio(type)) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        UINT check = static_cast<UINT>(wparam);
        // Indeterminate is kept only for three-state types and becomes checked for the others.
        // Types other than check boxes and radio buttons ignore the message, and a redraw happens
        // only on a change.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        if ((is_check(type) || is_radio(type)) && check != s->check) {
            s->check = check;
            redraw(button);
        }
        return 0;
    }
    case BM_GETSTATE:
        return ((is_check(type) || is_radio(type)) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) |
               (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if ((wparam != 0) != s->pushed) {
            s->pushed = wparam != 0;
            redraw(button);
        }
        return 0;
    case BM_SETSTYLE:
        // Replaces only the type bits; a nonzero LOWORD(lparam) redraws at once.
        w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wparam) & BS_TYPEMASK);
        if (LOWORD(lparam))
            redraw(button);
        return 0;
    case BM_CLICK:
        // A disabled button ignores BM_CLICK. Otherwise it gets a press and release at client
        // point (0,0), which lies inside any non-empty client area, so the press path runs (focus,
        // capture) and then clicked(). Both messages are sent, so BN_CLICKED reaches the parent
        // before BM_CLICK returns.
        if (!window_is_enabled(*w))
            return 0;
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageA(button, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE: {
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lparam);
        redraw(button);
        return reinterpret_cast<LRESULT>(old);
    }
    default:
        return DefWindowProcA(button, message, wparam, lparam);
    }
}

} // namespace

void register_button_class() {
    WindowClass c;
    c.name = "Button";
    // With CS_DBLCLKS a quick second press arrives as WM_LBUTTONDBLCLK, which is handled like a
    // press. CS_HREDRAW and CS_VREDRAW repaint the whole button on resize, since its contents are
    // laid out from the client size.
    c.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    c.proc = button_procedure;
    register_built_in_class(c);
}

} // namespace w95
