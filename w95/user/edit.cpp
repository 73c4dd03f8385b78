// edit.cpp: the "Edit" class, single-line: typing (replacing the
// selection), Backspace and Delete, Home, End and the arrows (with Shift to
// select), clicks that place the caret, EM_SETSEL/EM_GETSEL, EM_REPLACESEL,
// EM_LIMITTEXT, read-only and password boxes, scrolling to keep the caret in
// view, and EN_UPDATE/EN_CHANGE after every change of the text.
#include "controls.h"
#include "draw.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace w95 {

namespace {

// This limit is checked only for the user's typing (from_user), never for EM_REPLACESEL or
// WM_SETTEXT.
constexpr size_t kDefaultLimit = 30000; // characters, before EM_LIMITTEXT
constexpr int kMargin = 2;              // pixels left of the text

// caret and anchor are indices into the window's text, from 0 to text.size(). When they are equal
// there is no selection.
struct EditState : ControlState {
    size_t caret = 0;
    size_t anchor = 0; // the selection runs from anchor to caret
    size_t limit = kDefaultLimit;
    bool modified = false;
    bool focused = false;
    bool dragging = false;
    int scroll = 0; // pixels of text scrolled out on the left
};

EditState* state_of(HWND edit) {
    Window* w = find_window(edit);
    return w ? w->data_as<EditState>() : nullptr;
}

size_t selection_start(const EditState& s) {
    return std::min(s.anchor, s.caret);
}
size_t selection_end(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

// What the box shows for its text (stars for a password box).
std::string shown_text(const Window& w) {
    if (w.style & ES_PASSWORD)
        return std::string(w.text.size(), '*');
    return w.text;
}

// Gives the pixel width of the first `index` characters as shown, with index clamped to the
// length. A password box measures stars, so the caret lines up with what is drawn.
int x_of(HWND edit, const Window& w, size_t index) {
    const std::string shown = shown_text(w);
    return text_extent(control_font(edit), shown.substr(0, std::min(index, shown.size()))).cx;
}

// The character boundary nearest a point of the client area.
size_t index_at(HWND edit, const Window& w, const EditState& s, int x) {
    const int text_x = x - kMargin + s.scroll;
    size_t best = 0;
    int best_distance = std::abs(text_x);
    for (size_t i = 1; i <= w.text.size(); ++i) {
        const int distance = std::abs(x_of(edit, w, i) - text_x);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// Worked example with width 100, scroll 0, caret_x 130 and text width 140. The caret is past the
// right edge, so scroll becomes 130-100+25=55. The text's end would then leave space (140-55<100),
// so scroll is pulled back to 40. Scroll never goes below 0.
void scroll_to_caret(HWND edit, Window& w, EditState& s) {
    RECT client;
    GetClientRect(edit, &client);
    // client.right is the width, since a client rect starts at 0. A width of at least 1 keeps the
    // quarter-width steps sane in tiny boxes.
    const int width = std::max<int>(client.right - 2 * kMargin, 1);
    const int caret_x = x_of(edit, w, s.caret);
    if (caret_x - s.scroll > width)
        s.scroll = caret_x - width + width / 4;
    if (caret_x < s.scroll)
        s.scroll = std::max(0, caret_x - width / 4);
    const int text_width = x_of(edit, w, w.text.size());
    if (text_width - s.scroll < width)
        s.scroll = std::max(0, text_width - width);
}

// The order is: mark modified, scroll, send EN_UPDATE before the repaint is queued, then send
// EN_CHANGE.
void changed(HWND edit) {
    Window* w = find_window(edit);
    EditState* s = state_of(edit);
    if (!w || !s)
        return;
    s->modified = true;
    scroll_to_caret(edit, *w, *s);
    notify_parent(edit, EN_UPDATE);
    InvalidateRect(edit, nullptr, TRUE);
    notify_parent(edit, EN_CHANGE);
}

// A caret move only scrolls and repaints. It never sets modified or notifies the parent.
void moved(HWND edit) {
    Window* w = find_window(edit);
    EditState* s = state_of(edit);
    if (w && s)
        scroll_to_caret(edit, *w, *s);
    InvalidateRect(edit, nullptr, TRUE);
}

// Replaces the selection with `text` (cut to the limit); false when nothing
// of it fits.
bool replace_selection(HWND edit, std::string text, bool from_user) {
    Window* w = find_window(edit);
    EditState* s = state_of(edit);
    if (!w || !s)
        return false;
    const size_t start = selection_start(*s);
    const size_t end = selection_end(*s);
    const size_t kept = w->text.size() - (end - start);
    if (from_user && kept + text.size() > s->limit) {
        const size_t room = s->limit > kept ? s->limit - kept : 0;
        if (room < text.size()) {
            text.resize(room);
            notify_parent(edit, EN_MAXTEXT);
            // The parent's handler for EN_MAXTEXT may destroy the box, so both pointers are
            // fetched again before use.
            if ((w = find_window(edit)) == nullptr || (s = state_of(edit)) == nullptr)
                return false;
            if (text.empty())
                return false;
        }
    }
    w->text.replace(start, end - start, text);
    // The selection collapses to just after the inserted text.
    s->caret = s->anchor = start + text.size();
    return true;
}

// Read-only boxes ignore typing, and ES_NUMBER boxes ignore non-digits. Case folding happens
// before the limit check.
void type_character(HWND edit, Window& w, char c) {
    if (w.style & ES_READONLY)
        return;
    if ((w.style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c)))
        return;
    if (w.style & ES_UPPERCASE)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (w.style & ES_LOWERCASE)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (replace_selection(edit, std::string(1, c), true))
        changed(edit);
}

// With no selection, the selection is widened by one character forward or back. At the matching
// edge of the text nothing happens.
void erase(HWND edit, Window& w, EditState& s, bool forward) {
    if (w.style & ES_READONLY)
        return;
    if (s.anchor == s.caret) {
        if (forward && s.caret < w.text.size())
            s.anchor = s.caret + 1;
        else if (!forward && s.caret > 0)
            s.anchor = s.caret - 1;
        else
            return;
    }
    replace_selection(edit, std::string(), false);
    changed(edit);
}

// Without Shift, Left or Right on a selection collapses it to that side instead of moving. With
// Shift, every movement key extends from the anchor. Delete is passed to erase, and other keys are
// ignored.
void key_down(HWND edit, Window& w, EditState& s, UINT vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t to = s.caret;
    switch (vk) {
    case VK_LEFT:
        if (!shift && s.anchor != s.caret)
            to = selection_start(s);
        else if (to > 0)
            --to;
        break;
    case VK_RIGHT:
        if (!shift && s.anchor != s.caret)
            to = selection_end(s);
        else if (to < w.text.size())
            ++to;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = w.text.size();
        break;
    case VK_DELETE:
        erase(edit, w, s, true);
        return;
    default:
        return;
    }
    s.caret = to;
    if (!shift)
        s.anchor = to;
    moved(edit);
}

// Draws up to three runs: the text before the selection, the selection on the highlight colour,
// and the rest. With no selection shown, a and b are both the length, so the whole text is one
// run. Read-only or disabled boxes ask the parent for the static colour brush.
void paint(HWND edit) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(edit, &ps);
    Window* w = find_window(edit);
    EditState* s = state_of(edit);
    // EndPaint is still called so that BeginPaint is always paired.
    if (!dc || !w || !s) {
        EndPaint(edit, &ps);
        return;
    }
    const bool grey = (w->style & ES_READONLY) || !window_is_enabled(*w);
    HBRUSH brush = control_brush(edit, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    const COLORREF colour =
        window_is_enabled(*w) ? text_colour_of(dc) : GetSysColor(COLOR_GRAYTEXT);
    RECT client;
    GetClientRect(edit, &client);
    FillRect(dc, &client, brush);
    HFONT font = control_font(edit);
    const std::string shown = shown_text(*w);
    // The line height comes from measuring "Xg", and the text is centred vertically in the client
    // area.
    const int height = text_extent(font, "Xg").cy;
    const int top = std::max<int>(0, (client.bottom - height) / 2);
    const int left = kMargin - s->scroll;
    const bool show_selection = (s->focused || (w->style & ES_NOHIDESEL)) && s->anchor != s->caret;
    const size_t a = show_selection ? selection_start(*s) : shown.size();
    const size_t b = show_selection ? selection_end(*s) : shown.size();
    RECT r{left, top, client.right, top + height};
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT;
    draw_text(dc, font, shown.substr(0, a), r, format, colour);
    if (show_selection) {
        RECT selected{left + x_of(edit, *w, a), top, left + x_of(edit, *w, b), top + height};
        fill_sys(dc, selected, COLOR_HIGHLIGHT);
        draw_text(dc, font, shown.substr(a, b - a), selected, format,
                  GetSysColor(COLOR_HIGHLIGHTTEXT));
        RECT rest{selected.right, top, client.right, top + height};
        draw_text(dc, font, shown.substr(b), rest, format, colour);
    }
    if (s->focused) {
        const int x = left + x_of(edit, *w, s->caret);
        fill_rect(dc, {x, top, x + 1, top + height}, GetSysColor(COLOR_WINDOWTEXT));
    }
    EndPaint(edit, &ps);
}

LRESULT CALLBACK edit_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(edit);
    if (!w)
        return 0;
    // The state is made at WM_NCCREATE. Until then, messages go to DefWindowProcA.
    if (message == WM_NCCREATE) {
        w->data = std::make_unique<EditState>();
        return DefWindowProcA(edit, message, wparam, lparam);
    }
    EditState* s = w->data_as<EditState>();
    if (!s)
        return DefWindowProcA(edit, message, wparam, lparam);
    LRESULT result = 0;
    if (handle_font_message(edit, message, wparam, lparam, result))
        return result;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // Returns 1 without erasing, because paint fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(edit);
        return 0;
    // The default procedure stores the text, and changed() sends the notifications. modified is
    // then cleared, because setting the text is not an edit; s is fetched again since a
    // notification handler may destroy the box.
    case WM_SETTEXT:
        result = DefWindowProcA(edit, message, wparam, lparam);
        if ((s = state_of(edit)) == nullptr)
            return result;
        s->caret = s->anchor = 0;
        s->scroll = 0;
        changed(edit);
        if ((s = state_of(edit)) != nullptr)
            s->modified = false;
        return result;
    case WM_CHAR: {
        // Backspace erases backward. Printable characters are typed. Other control characters and
        // DEL are ignored.
        const auto c = static_cast<unsigned char>(wparam);
        if (c == '\b')
            erase(edit, *w, *s, false);
        else if (c >= 0x20 && c != 0x7F)
            type_character(edit, *w, static_cast<char>(c));
        return 0;
    }
    case WM_KEYDOWN:
        key_down(edit, *w, *s, static_cast<UINT>(wparam));
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(edit, nullptr, TRUE);
        notify_parent(edit, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        InvalidateRect(edit, nullptr, TRUE);
        notify_parent(edit, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(edit, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // SetFocus can run other handlers, so the window and state are fetched again. Shift-click
        // keeps the anchor to extend the selection, and capture keeps moves arriving while
        // dragging outside the box.
        SetFocus(edit);
        if ((w = find_window(edit)) == nullptr || (s = state_of(edit)) == nullptr)
            return 0;
        s->caret = index_at(edit, *w, *s, GET_X_LPARAM(lparam));
        if (!(wparam & MK_SHIFT))
            s->anchor = s->caret;
        s->dragging = true;
        SetCapture(edit);
        moved(edit);
        return 0;
    case WM_MOUSEMOVE:
        if (s->dragging) {
            s->caret = index_at(edit, *w, *s, GET_X_LPARAM(lparam));
            moved(edit);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            s->dragging = false;
            if (GetCapture() == edit)
                ReleaseCapture();
        }
        return 0;
    // Full values are written through the optional pointers. The return packs each value clamped
    // to 0xFFFF, since each half of the result has 16 bits.
    case EM_GETSEL: {
        const auto start = static_cast<DWORD>(selection_start(*s));
        const auto end = static_cast<DWORD>(selection_end(*s));
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = start;
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = end;
        return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
        const auto start = static_cast<int>(wparam);
        const auto end = static_cast<int>(lparam);
        const size_t length = w->text.size();
        // A start of -1 removes the selection and keeps the caret. A negative end means the end of
        // the text. The values are clamped and ordered, so (7, 2) on "hello" gives anchor 2 and
        // caret 5.
        if (start == -1) {
            s->anchor = s->caret;
        } else {
            const size_t a = std::min(static_cast<size_t>(std::max(start, 0)), length);
            const size_t b = end < 0 ? length : std::min(static_cast<size_t>(end), length);
            s->anchor = std::min(a, b);
            s->caret = std::max(a, b);
        }
        moved(edit);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lparam);
        // A null pointer counts as an empty string, which deletes the selection. This path is not
        // held to the limit.
        if (replace_selection(edit, text ? text : "", false))
            changed(edit);
        return 0;
    }
    case EM_LIMITTEXT:
        // 0 sets a very large limit. Text already longer than a new limit is not cut.
        s->limit = wparam ? static_cast<size_t>(wparam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_GETMODIFY:
        return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s->modified = wparam != 0;
        return 0;
    // Changes the style bit directly. Paint then picks the grey static brush.
    case EM_SETREADONLY:
        if (wparam)
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        InvalidateRect(edit, nullptr, TRUE);
        return TRUE;
    case EM_SCROLLCARET:
        moved(edit);
        return TRUE;
    default:
        return DefWindowProcA(edit, message, wparam, lparam);
    }
}

} // namespace

void register_edit_class() {
    WindowClass c;
    c.name = "Edit";
    // CS_DBLCLKS lets WM_LBUTTONDBLCLK arrive, and it is handled like a press.
    c.style = CS_DBLCLKS | CS_PARENTDC;
    c.proc = edit_procedure;
    register_built_in_class(c);
}

} // namespace w95
