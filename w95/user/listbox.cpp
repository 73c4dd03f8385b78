// listbox.cpp: the "ListBox" class, single selection: items with texts
// and/or item data (sorted with LBS_SORT), owner-drawn items
// (WM_MEASUREITEM at creation, WM_DRAWITEM for each visible item, ODA_SELECT
// when the selection moves, ODA_FOCUS when the focus comes and goes,
// WM_DELETEITEM), the LB_ messages, the keyboard (arrows, Home, End, Page
// Up/Down, first letters), the mouse (click, drag, double click), the
// vertical scroll bar, and LBN_ notifications with LBS_NOTIFY.
#include "controls.h"
#include "dialog.h"
#include "draw.h"
#include "paint.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace w95 {

namespace {

// Implements a single-selection list box window class whose per-window ListBoxState holds the
// items, the selection, the caret, the first visible row and the row height, with
// list_box_procedure sending each message to small helpers. Every change of selection goes through
// select, which either scrolls (redraw_all repaints everything and resyncs the scroll bar) or
// draws only the affected rows at once through draw_items_now. Because a message sent to the
// parent (WM_DRAWITEM, WM_DELETEITEM, WM_MEASUREITEM, notifications) can destroy the list, helpers
// call state_of again after such sends instead of trusting an earlier pointer. At creation measure
// must run before fit_integral_height and update_scroll_bar, since both divide by item_height.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
};

// selected is -1 for no selection, while caret stays a valid row number (0 on an empty list); top
// is the index drawn in the first row; tracking is true from a button press until release or loss
// of capture; redraw is cleared by WM_SETREDRAW FALSE.
struct ListBoxState : ControlState {
    std::vector<Item> items;
    int selected = -1;
    int caret = 0; // the item with the focus rectangle
    int top = 0;
    int item_height = 16;
    bool focused = false;
    bool tracking = false;
    bool redraw = true;
};

// Looks the handle up afresh on every call, so callers can use it to see whether the list survived
// a message sent to another window.
ListBoxState* state_of(HWND list) {
    Window* w = find_window(list);
    return w ? w->data_as<ListBoxState>() : nullptr;
}

bool owner_drawn(const Window& w) {
    return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// Items keep text unless the list is owner-drawn without LBS_HASSTRINGS; then the LPARAM of add
// and insert is stored as item data instead.
bool has_strings(const Window& w) {
    return !owner_drawn(w) || (w.style & LBS_HASSTRINGS);
}

int count_of(const ListBoxState& s) {
    return static_cast<int>(s.items.size());
}

RECT client_of(HWND list) {
    RECT r;
    GetClientRect(list, &r);
    return r;
}

// Items that fit wholly in the client area (at least one).
int page_of(HWND list, const ListBoxState& s) {
    const RECT r = client_of(list);
    return std::max(1, static_cast<int>(r.bottom) / std::max(1, s.item_height));
}

// Rows are placed relative to top, so rows above it get negative coordinates; with top 3 and
// 16-pixel rows, index 5 spans y 32 to 48 across the full client width.
RECT item_rect(HWND list, const ListBoxState& s, int index) {
    const RECT client = client_of(list);
    const int top = (index - s.top) * s.item_height;
    return {0, top, client.right, top + s.item_height};
}

// Measures a capital and a letter with a descender so the height covers both.
int font_height(HFONT font) {
    return text_extent(font, "Xg").cy;
}

// Immediate drawing outside WM_PAINT is skipped while WM_SETREDRAW has turned drawing off, with
// LBS_NOREDRAW, or while the window is hidden.
bool can_draw(HWND list, const ListBoxState& s) {
    Window* w = find_window(list);
    return w && s.redraw && !(w->style & LBS_NOREDRAW) && window_is_visible(*w);
}

// Shows the scroll bar while the items do not fit, and keeps it in step.
void update_scroll_bar(HWND list) {
    Window* w = find_window(list);
    ListBoxState* s = state_of(list);
    if (!w || !s)
        return;
    const int page = page_of(list, *s);
    const int count = count_of(*s);
    // Clamps top so the last page stays full, even for lists without WS_VSCROLL: 10 items and a
    // page of 6 allow top 0 to 4, and a list that fits forces 0.
    s->top = std::max(0, std::min(s->top, count - page));
    if (!(w->style & WS_VSCROLL))
        return;
    // LBS_DISABLENOSCROLL keeps the bar visible even when every item fits.
    const bool shown = count > page || (w->style & LBS_DISABLENOSCROLL);
    const bool changed = shown != w->vscroll.shown;
    w->vscroll.shown = shown;
    w->vscroll.min = 0;
    w->vscroll.max = std::max(0, count - 1);
    w->vscroll.page = page;
    w->vscroll.pos = s->top;
    w->frame_pending = true;
    // The whole window is invalidated only when the bar appears or disappears; otherwise only the
    // frame is marked pending.
    if (changed)
        invalidate_all(*w);
}

void redraw_all(HWND list) {
    update_scroll_bar(list);
    InvalidateRect(list, nullptr, TRUE);
}

// The focus rectangle belongs to the caret row and only while the list has the focus.
UINT item_state(HWND list, const ListBoxState& s, int index) {
    UINT state = 0;
    if (index == s.selected)
        state |= ODS_SELECTED;
    if (s.focused && index == s.caret)
        state |= ODS_FOCUS;
    if (!IsWindowEnabled(list))
        state |= ODS_DISABLED;
    return state;
}

// Draws one item (or, for index -1, the focus of an empty list).
void draw_item(HWND list, ListBoxState& s, HDC dc, int index, UINT action) {
    Window* w = find_window(list);
    if (!w)
        return;
    const RECT r = item_rect(list, s, index < 0 ? 0 : index);
    const UINT state = index < 0 ? (s.focused ? ODS_FOCUS : 0) : item_state(list, s, index);
    if (owner_drawn(*w)) {
        const ULONG_PTR data = index >= 0 ? s.items[static_cast<size_t>(index)].data : 0;
        send_draw_item(list, ODT_LISTBOX, static_cast<UINT>(index), action, state, dc, r, data);
        return;
    }
    if (index < 0) {
        if (s.focused)
            DrawFocusRect(dc, &r);
        return;
    }
    const bool selected = state & ODS_SELECTED;
    if (selected)
        fill_sys(dc, r, COLOR_HIGHLIGHT);
    else
        FillRect(dc, &r, control_brush(list, dc, WM_CTLCOLORLISTBOX));
    RECT text = r;
    text.left += 2;
    const COLORREF colour = !IsWindowEnabled(list) ? GetSysColor(COLOR_GRAYTEXT)
                            : selected             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                   : GetSysColor(COLOR_WINDOWTEXT);
    draw_text(dc, control_font(list), s.items[static_cast<size_t>(index)].text, text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT, colour);
    if (state & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

// Draws items at once (outside WM_PAINT), as the selection or focus moves;
// index -1 stands for the focus of an empty list.
void draw_items_now(HWND list, std::vector<int> indexes, UINT action) {
    ListBoxState* s = state_of(list);
    if (!s || !can_draw(list, *s))
        return;
    std::vector<int> unique;
    for (int index : indexes)
        if (std::find(unique.begin(), unique.end(), index) == unique.end())
            unique.push_back(index);
    HDC dc = GetDC(list);
    HGDIOBJ old_font = SelectObject(dc, control_font(list));
    control_brush(list, dc, WM_CTLCOLORLISTBOX);
    const int page = page_of(list, *s);
    for (int index : unique) {
        // A WM_DRAWITEM sent for the previous row may have destroyed the list, so the state is
        // fetched again before every row.
        if ((s = state_of(list)) == nullptr)
            break;
        const bool empty_focus = index < 0 && s->items.empty();
        // Rows before top or at or past the end are skipped; row top + page is still drawn because
        // it can be partly visible at the bottom.
        if (!empty_focus && (index < s->top || index > s->top + page || index >= count_of(*s)))
            continue;
        draw_item(list, *s, dc, index, action);
    }
    SelectObject(dc, old_font);
    ReleaseDC(list, dc);
}

// WM_ERASEBKGND returns 1, so the background comes only from the fill here; rows are then drawn
// from top until a row would start below the client area.
void paint(HWND list) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    ListBoxState* s = state_of(list);
    if (!dc || !s) {
        EndPaint(list, &ps);
        return;
    }
    HGDIOBJ old_font = SelectObject(dc, control_font(list));
    const RECT client = client_of(list);
    FillRect(dc, &client, control_brush(list, dc, WM_CTLCOLORLISTBOX));
    if (s->items.empty()) {
        if (s->focused)
            draw_item(list, *s, dc, -1, ODA_FOCUS);
    } else {
        for (int i = s->top; i < count_of(*s); ++i) {
            if ((i - s->top) * s->item_height >= client.bottom)
                break;
            draw_item(list, *s, dc, i, ODA_DRAWENTIRE);
            if ((s = state_of(list)) == nullptr)
                break;
        }
    }
    SelectObject(dc, old_font);
    EndPaint(list, &ps);
}

// Scrolls so that an item is wholly visible; true when the list scrolled.
bool scroll_into_view(HWND list, ListBoxState& s, int index) {
    const int page = page_of(list, s);
    const int before = s.top;
    if (index < s.top)
        s.top = index;
    else if (index >= s.top + page)
        s.top = index - page + 1;
    return s.top != before;
}

// Moves the selection (index -1: none).  The list scrolls to show it; the
// owner hears LBN_SELCHANGE when `notify` and LBS_NOTIFY say so.
void select(HWND list, int index, bool notify) {
    ListBoxState* s = state_of(list);
    Window* w = find_window(list);
    if (!s || !w)
        return;
    const int old = s->selected;
    const int old_caret = s->caret;
    s->selected = index;
    if (index >= 0) {
        s->caret = index;
        if (scroll_into_view(list, *s, index)) {
            redraw_all(list);
        } else if (old != index || old_caret != index) {
            draw_items_now(list, {old, old_caret, index}, ODA_SELECT);
        }
    } else if (old >= 0) {
        draw_items_now(list, {old}, ODA_SELECT);
    }
    // The window is looked up again because drawing may have sent WM_DRAWITEM to the parent; with
    // notify false, as for LB_SETCURSEL, the owner hears nothing.
    if (notify && old != index && (w = find_window(list)) != nullptr && (w->style & LBS_NOTIFY))
        notify_parent(list, LBN_SELCHANGE);
}

// Sends WM_DELETEITEM to the parent only for child lists, and only when the list is owner-drawn or
// the item carries nonzero data.
void delete_notice(HWND list, int index, const Item& item) {
    Window* w = find_window(list);
    if (!w || !w->is_child() || (!owner_drawn(*w) && !item.data))
        return;
    DELETEITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = static_cast<UINT>(w->id);
    d.itemID = static_cast<UINT>(index);
    d.hwndItem = list;
    d.itemData = item.data;
    SendMessageA(w->parent, WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// Compares byte by byte after tolower, so case is ignored; when one text is a prefix of the other
// the shorter sorts first, so "ab" before "AB c".
int compare_texts(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// index -2 marks LB_ADDSTRING, which appends or, with LBS_SORT and texts, finds a sorted place; -1
// from LB_INSERTSTRING appends; other values outside 0 to count fail.
LRESULT insert(HWND list, Window& w, ListBoxState& s, int index, LPARAM value) {
    Item item;
    if (has_strings(w)) {
        const char* text = reinterpret_cast<const char*>(value);
        item.text = text ? text : "";
    } else {
        item.data = static_cast<ULONG_PTR>(value);
    }
    const int count = count_of(s);
    if (index == -2) { // LB_ADDSTRING
        index = count;
        if ((w.style & LBS_SORT) && has_strings(w)) {
            index = 0;
            // The scan passes over equal texts too, so an item equal to existing ones goes after
            // them; with "a" and "c" present, "b" lands at index 1.
            while (index < count &&
                   compare_texts(s.items[static_cast<size_t>(index)].text, item.text) <= 0)
                ++index;
        }
    } else if (index == -1) {
        index = count;
    } else if (index < 0 || index > count) {
        return LB_ERR;
    }
    s.items.insert(s.items.begin() + index, std::move(item));
    if (s.selected >= index)
        ++s.selected;
    // The caret is not moved when the list was empty, so the first item inserted gets caret 0
    // rather than 1.
    if (s.caret >= index && count > 0)
        ++s.caret;
    redraw_all(list);
    return index;
}

// The search starts after `after` and wraps once round the list; with 5 items and after 3 it
// checks 4, 0, 1, 2, 3, and an out-of-range after starts at 0.
int find_item(const Window& w, const ListBoxState& s, int after, LPARAM value, bool exact) {
    const int count = count_of(s);
    if (count == 0)
        return LB_ERR;
    const char* wanted = reinterpret_cast<const char*>(value);
    // Lists without texts compare the LPARAM with the item data instead; for lists with texts a
    // null pointer searches for the empty text.
    const std::string key = has_strings(w) && wanted ? wanted : "";
    const int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int step = 0; step < count; ++step) {
        const int i = (start + step) % count;
        const Item& item = s.items[static_cast<size_t>(i)];
        if (!has_strings(w)) {
            if (item.data == static_cast<ULONG_PTR>(value))
                return i;
            continue;
        }
        // A non-exact search matches a case-insensitive prefix, so an empty key matches the first
        // item checked.
        if (exact ? compare_texts(item.text, key) == 0
                  : item.text.size() >= key.size() &&
                        compare_texts(item.text.substr(0, key.size()), key) == 0)
            return i;
    }
    return LB_ERR;
}

// The parent's answer to WM_MEASUREITEM becomes the row height, at least 1; lists that are not
// owner-drawn or not children keep the font height.
void measure(HWND list, Window& w, ListBoxState& s) {
    // Before WM_SETFONT the items are as tall as the dialog's font.
    HFONT font = nullptr;
    if (DialogState* d = dialog_state(w.parent))
        font = d->font;
    s.item_height = font_height(font ? font : control_font(list));
    if (!owner_drawn(w) || !w.is_child())
        return;
    MEASUREITEMSTRUCT m{};
    m.CtlType = ODT_LISTBOX;
    m.CtlID = static_cast<UINT>(w.id);
    m.itemWidth = static_cast<UINT>(client_of(list).right);
    m.itemHeight = static_cast<UINT>(s.item_height);
    SendMessageA(w.parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
    if (ListBoxState* again = state_of(list))
        again->item_height = std::max(1, static_cast<int>(m.itemHeight));
}

// Without LBS_NOINTEGRALHEIGHT the list shows only whole items.
void fit_integral_height(HWND list) {
    Window* w = find_window(list);
    ListBoxState* s = state_of(list);
    if (!w || !s || (w->style & LBS_NOINTEGRALHEIGHT))
        return;
    const RECT client = client_of(list);
    const int extra = static_cast<int>(client.bottom) % s->item_height;
    if (extra > 0 && client.bottom > s->item_height)
        SetWindowPos(list, nullptr, 0, 0, w->width(), w->height() - extra,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void key_down(HWND list, Window& w, ListBoxState& s, UINT vk) {
    if (w.style & LBS_WANTKEYBOARDINPUT) {
        // With LBS_WANTKEYBOARDINPUT the parent sees the key first, with the key in the low word
        // and the caret in the high word; -2 means it handled the key, an index in range is
        // selected, and any other answer falls through to the default keys.
        const LRESULT answer = SendMessageA(w.parent, WM_VKEYTOITEM, MAKEWPARAM(vk, s.caret),
                                            reinterpret_cast<LPARAM>(list));
        if (answer == -2)
            return;
        ListBoxState* again = state_of(list);
        if (!again)
            return;
        if (answer >= 0 && answer < count_of(*again)) {
            select(list, static_cast<int>(answer), true);
            return;
        }
    }
    const int count = count_of(s);
    if (count == 0)
        return;
    const int page = page_of(list, s);
    const int current = s.selected;
    int to = current;
    switch (vk) {
    case VK_DOWN:
        // With no selection, Up and Down select the caret row instead of moving away from it.
        to = current < 0 ? s.caret : std::min(current + 1, count - 1);
        break;
    case VK_UP:
        to = current < 0 ? s.caret : std::max(current - 1, 0);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_PRIOR:
        // Page keys move by one less than a page, so the row at the edge stays in view: page 6 and
        // current 2 go to 7 on Page Down.
        to = std::max((current < 0 ? s.caret : current) - (page - 1), 0);
        break;
    case VK_NEXT:
        to = std::min((current < 0 ? s.caret : current) + (page - 1), count - 1);
        break;
    default:
        return;
    }
    select(list, to, true);
}

// The item under a client point, clamped to the items.
int item_at(const ListBoxState& s, int y) {
    const int index = s.top + (y >= 0 ? y / s.item_height : -1);
    return std::max(0, std::min(index, count_of(s) - 1));
}

// Clamps like update_scroll_bar, so SB_BOTTOM can pass count and land on the last full page.
void scroll_to(HWND list, ListBoxState& s, int top) {
    const int page = page_of(list, s);
    const int count = count_of(s);
    top = std::max(0, std::min(top, count - page));
    if (top != s.top) {
        s.top = top;
        redraw_all(list);
    }
}

LRESULT CALLBACK list_box_procedure(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(list);
    if (!w)
        return 0;
    // The state is created here, before WM_CREATE; messages arriving without it get default
    // handling.
    if (message == WM_NCCREATE) {
        w->data = std::make_unique<ListBoxState>();
        return DefWindowProcA(list, message, wparam, lparam);
    }
    ListBoxState* s = w->data_as<ListBoxState>();
    if (!s)
        return DefWindowProcA(list, message, wparam, lparam);
    if (message == WM_SETFONT) {
        s->font = reinterpret_cast<HFONT>(wparam);
        // Owner-drawn lists keep the height the parent gave through WM_MEASUREITEM; the low word
        // of lparam asks for a repaint.
        if (!owner_drawn(*w)) {
            s->item_height = font_height(control_font(list));
            fit_integral_height(list);
        }
        if (LOWORD(lparam))
            redraw_all(list);
        return 0;
    }
    if (message == WM_GETFONT)
        return reinterpret_cast<LRESULT>(s->font);
    const int count = count_of(*s);
    // wparam is read as an int, so a WPARAM carrying -1 fails the check.
    const auto valid = [count](WPARAM index) {
        return static_cast<int>(index) >= 0 && static_cast<int>(index) < count;
    };
    switch (message) {
    case WM_CREATE:
        measure(list, *w, *s);
        fit_integral_height(list);
        update_scroll_bar(list);
        return 0;
    case WM_DESTROY: {
        // Works on a copy because a WM_DELETEITEM handler may send messages that change the items.
        const std::vector<Item> items = s->items;
        for (size_t i = 0; i < items.size(); ++i)
            delete_notice(list, static_cast<int>(i), items[i]);
        return 0;
    }
    case WM_GETDLGCODE:
        // Arrow keys and characters stay with the list instead of serving dialog navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(list);
        return 0;
    case WM_SIZE:
        update_scroll_bar(list);
        return 0;
    case WM_SETREDRAW:
        s->redraw = wparam != 0;
        if (s->redraw)
            redraw_all(list);
        return 0;
    case WM_ENABLE:
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        // An empty list draws its focus rectangle on row 0 through index -1.
        draw_items_now(list, {s->items.empty() ? -1 : s->caret}, ODA_FOCUS);
        if ((w = find_window(list)) != nullptr && (w->style & LBS_NOTIFY))
            notify_parent(list, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        draw_items_now(list, {s->items.empty() ? -1 : s->caret}, ODA_FOCUS);
        if ((w = find_window(list)) != nullptr && (w->style & LBS_NOTIFY))
            notify_parent(list, LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        key_down(list, *w, *s, static_cast<UINT>(wparam));
        return 0;
    case WM_CHAR: {
        // Characters below 0x20 are ignored; each other character is a one-letter prefix search
        // starting after the selection, so pressing the same letter again moves to the next item
        // beginning with it.
        if (!has_strings(*w) || wparam < 0x20)
            return 0;
        const char key[2] = {static_cast<char>(wparam), '\0'};
        const int found = find_item(*w, *s, s->selected, reinterpret_cast<LPARAM>(key), false);
        if (found >= 0)
            select(list, found, true);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Taking the focus sends messages of its own, so the state is fetched again afterwards.
        SetFocus(list);
        if ((s = state_of(list)) == nullptr || s->items.empty())
            return 0;
        const int y = GET_Y_LPARAM(lparam);
        const int index = s->top + y / s->item_height;
        // A click below the last item changes nothing but still starts tracking, so dragging up
        // onto the items selects them.
        if (y >= 0 && index < count_of(*s)) {
            select(list, index, true);
            if ((s = state_of(list)) == nullptr)
                return 0;
        }
        if (message == WM_LBUTTONDBLCLK) {
            if ((w = find_window(list)) != nullptr && (w->style & LBS_NOTIFY))
                notify_parent(list, LBN_DBLCLK);
            return 0;
        }
        s->tracking = true;
        SetCapture(list);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking && count > 0) {
            const int y = GET_Y_LPARAM(lparam);
            const int index = item_at(*s, y);
            if (index != s->selected)
                select(list, index, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            if (GetCapture() == list)
                ReleaseCapture();
        }
        return 0;
    // Losing the capture to another window ends the drag without a button release.
    case WM_CAPTURECHANGED:
        s->tracking = false;
        return 0;
    case WM_VSCROLL: {
        const int page = page_of(list, *s);
        switch (LOWORD(wparam)) {
        case SB_LINEUP:
            scroll_to(list, *s, s->top - 1);
            break;
        case SB_LINEDOWN:
            scroll_to(list, *s, s->top + 1);
            break;
        case SB_PAGEUP:
            scroll_to(list, *s, s->top - page);
            break;
        case SB_PAGEDOWN:
            scroll_to(list, *s, s->top + page);
            break;
        case SB_TOP:
            scroll_to(list, *s, 0);
            break;
        case SB_BOTTOM:
            scroll_to(list, *s, count);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb position arrives as the 16-bit high word of wparam.
            scroll_to(list, *s, HIWORD(wparam));
            break;
        default:
            break;
        }
        return 0;
    }
    case LB_ADDSTRING:
        return insert(list, *w, *s, -2, lparam);
    case LB_INSERTSTRING:
        return insert(list, *w, *s, static_cast<int>(wparam), lparam);
    case LB_DELETESTRING: {
        if (!valid(wparam))
            return LB_ERR;
        const int index = static_cast<int>(wparam);
        // The item is copied before notifying the parent, and the index is checked again
        // afterwards, since the handler may have changed the list.
        const Item item = s->items[static_cast<size_t>(index)];
        delete_notice(list, index, item);
        if ((s = state_of(list)) == nullptr || index >= count_of(*s))
            return LB_ERR;
        s->items.erase(s->items.begin() + index);
        if (s->selected == index)
            s->selected = -1;
        else if (s->selected > index)
            --s->selected;
        // The caret moves up when it was after the deleted row or is now past the end: with 3
        // items, deleting row 2 moves caret 2 to 1.
        if (s->caret > index || s->caret >= count_of(*s))
            s->caret = std::max(0, s->caret - 1);
        redraw_all(list);
        // Answers the number of items left.
        return count_of(*s);
    }
    case LB_RESETCONTENT: {
        const std::vector<Item> items = s->items;
        for (size_t i = 0; i < items.size(); ++i)
            delete_notice(list, static_cast<int>(i), items[i]);
        if ((s = state_of(list)) == nullptr)
            return 0;
        s->items.clear();
        s->selected = -1;
        s->caret = 0;
        s->top = 0;
        redraw_all(list);
        return 0;
    }
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        return s->selected;
    case LB_SETCURSEL:
        // Clearing with -1 returns LB_ERR although it succeeds; LB_SETCURSEL never sends
        // LBN_SELCHANGE.
        if (static_cast<int>(wparam) == -1) {
            select(list, -1, false);
            return LB_ERR;
        }
        if (!valid(wparam))
            return LB_ERR;
        select(list, static_cast<int>(wparam), false);
        return static_cast<LRESULT>(wparam);
    case LB_GETTEXT: {
        if (!valid(wparam) || !lparam)
            return LB_ERR;
        // The caller's buffer must hold the text and its terminating zero; lists without texts
        // copy the low 32 bits of the item data as a DWORD instead.
        const Item& item = s->items[wparam];
        if (!has_strings(*w)) {
            const auto data = static_cast<DWORD>(item.data);
            std::memcpy(reinterpret_cast<void*>(lparam), &data, sizeof data);
            return sizeof data;
        }
        std::memcpy(reinterpret_cast<char*>(lparam), item.text.c_str(), item.text.size() + 1);
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(wparam))
            return LB_ERR;
        return has_strings(*w) ? static_cast<LRESULT>(s->items[wparam].text.size()) : sizeof(DWORD);
    case LB_GETITEMDATA:
        if (!valid(wparam))
            return LB_ERR;
        return static_cast<LRESULT>(s->items[wparam].data);
    case LB_SETITEMDATA:
        if (!valid(wparam))
            return LB_ERR;
        s->items[wparam].data = static_cast<ULONG_PTR>(lparam);
        return TRUE;
    case LB_GETITEMRECT:
        if (!valid(wparam) || !lparam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lparam) = item_rect(list, *s, static_cast<int>(wparam));
        return TRUE;
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        // Top index 0 is accepted on an empty list.
        if (!valid(wparam) && !(count == 0 && wparam == 0))
            return LB_ERR;
        scroll_to(list, *s, static_cast<int>(wparam));
        return 0;
    case LB_GETITEMHEIGHT:
        return s->item_height;
    case LB_SETITEMHEIGHT:
        // The new height comes from the low word of lparam and must be 1 to 255.
        if (LOWORD(lparam) == 0 || LOWORD(lparam) > 255)
            return LB_ERR;
        s->item_height = LOWORD(lparam);
        redraw_all(list);
        return 0;
    // The low word holds the nearest row and the high word is 1 when the point lies outside the
    // client area or below the last item; an empty list answers row 0 outside.
    case LB_ITEMFROMPOINT: {
        const int x = GET_X_LPARAM(lparam);
        const int y = GET_Y_LPARAM(lparam);
        const RECT client = client_of(list);
        if (count == 0)
            return MAKELRESULT(0, 1);
        const int raw = s->top + (y >= 0 ? y / s->item_height : -1);
        const bool outside =
            x < 0 || x >= client.right || y < 0 || y >= client.bottom || raw >= count;
        return MAKELRESULT(static_cast<WORD>(item_at(*s, y)), outside ? 1 : 0);
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return find_item(*w, *s, static_cast<int>(wparam), lparam, message == LB_FINDSTRINGEXACT);
    default:
        return DefWindowProcA(list, message, wparam, lparam);
    }
}

} // namespace

void register_list_box_class() {
    WindowClass c;
    c.name = "ListBox";
    // CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which sends LBN_DBLCLK.
    c.style = CS_DBLCLKS | CS_PARENTDC;
    c.proc = list_box_procedure;
    register_built_in_class(c);
}

} // namespace w95
