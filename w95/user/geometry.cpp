// geometry.cpp: where windows lie: frames and client areas, window and
// screen coordinates, moving and sizing (SetWindowPos), and the RECT
// helpers.
#include "window.h"

#include "../kernel/kernel.h"
#include "paint.h"
#include "queue.h"
#include "window_table.h"

#include <algorithm>

namespace w95 {

// ---- Geometry ----

FrameInsets frame_insets(const Window& window) {
    // Border width comes from the first frame style that matches. A thick frame wins over a dialog
    // frame, which wins over a plain border. Client and static edges then add to that width, and
    // all four sides start equal.
    const DWORD style = window.style;
    const DWORD ex = window.ex_style;
    int border = 0;
    if (style & WS_THICKFRAME)
        border = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        border = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        border = GetSystemMetrics(SM_CXBORDER);
    if (ex & WS_EX_CLIENTEDGE)
        border += GetSystemMetrics(SM_CXEDGE);
    if (ex & WS_EX_STATICEDGE)
        border += GetSystemMetrics(SM_CXBORDER);
    FrameInsets insets{border, border, border, border};
    // The caption height is added only when both bits of WS_CAPTION are set, so WS_BORDER alone,
    // which shares one of those bits, adds no caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += GetSystemMetrics(SM_CYCAPTION);
    // The scroll bar width comes off the right side only when the style asks for a vertical bar
    // and the window's vscroll record says it is shown.
    if ((style & WS_VSCROLL) && window.vscroll.shown)
        insets.right += GetSystemMetrics(SM_CXVSCROLL);
    return insets;
}

RECT client_area_in_window(const Window& window) {
    const FrameInsets f = frame_insets(window);
    // The result is in window coordinates. For example, a 200x100 window with a 4-pixel border and
    // an 18-pixel caption gives top 4+18=22, right 200-4=196, bottom 100-4=96, so {4,22,196,96}.
    RECT r{f.left, f.top, window.width() - f.right, window.height() - f.bottom};
    // A window smaller than its frame gets an empty client area at the inset corner instead of a
    // negative width or height.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

Window& top_level_of(Window& window) {
    Window* w = &window;
    // The walk stops at the first window that is not a child or whose parent handle no longer
    // resolves. A broken chain therefore yields the last window reached instead of failing.
    while (w->is_child()) {
        Window* parent = find_window(w->parent);
        if (!parent)
            break;
        w = parent;
    }
    return *w;
}

POINT window_origin_in_top_level(Window& window) {
    POINT p{0, 0};
    Window* w = &window;
    while (w->is_child()) {
        Window* parent = find_window(w->parent);
        if (!parent)
            break;
        const RECT client = client_area_in_window(*parent);
        // A child's rect is relative to its parent's client area, so each step adds the child's
        // offset plus the parent's client inset. The top-level window's own rect is not added
        // here.
        p.x += w->rect.left + client.left;
        p.y += w->rect.top + client.top;
        w = parent;
    }
    return p;
}

POINT client_origin_in_top_level(Window& window) {
    POINT p = window_origin_in_top_level(window);
    const RECT client = client_area_in_window(window);
    return {p.x + client.left, p.y + client.top};
}

RECT window_rect_on_screen(Window& window) {
    Window& top = top_level_of(window);
    const POINT origin = window_origin_in_top_level(window);
    // Only the top-level window's rect is in screen coordinates, so adding it to the offset within
    // the top level gives the screen position.
    const int x = top.rect.left + origin.x;
    const int y = top.rect.top + origin.y;
    return {x, y, x + window.width(), y + window.height()};
}

POINT client_origin_on_screen(Window& window) {
    Window& top = top_level_of(window);
    const POINT p = client_origin_in_top_level(window);
    return {top.rect.left + p.x, top.rect.top + p.y};
}

RECT visible_part_in_top_level(Window& window, bool client_only) {
    const POINT origin = window_origin_in_top_level(window);
    RECT r =
        client_only ? client_area_in_window(window) : RECT{0, 0, window.width(), window.height()};
    r = offset(r, origin.x, origin.y);
    Window* w = &window;
    // The rect, now in top-level coordinates, is clipped against each ancestor's client area in
    // turn. For example, a child at x=150 with width 100, inside a parent client area 200 wide,
    // keeps a visible width of 50.
    while (w->is_child()) {
        Window* parent = find_window(w->parent);
        if (!parent)
            break;
        const POINT p = client_origin_in_top_level(*parent);
        const RECT client = client_area_in_window(*parent);
        r = intersect(r, offset(RECT{0, 0, client.right - client.left, client.bottom - client.top},
                                p.x, p.y));
        w = parent;
    }
    return r;
}

bool window_is_visible(Window& window) {
    // The window counts as visible only if it and every ancestor reachable through parent handles
    // carry the visible flag. A parent that cannot be found ends the walk with true.
    for (Window* w = &window; w; w = w->is_child() ? find_window(w->parent) : nullptr)
        if (!w->is_visible_flag())
            return false;
    return true;
}

bool window_is_enabled(Window& window) {
    // Only the window's own WS_DISABLED bit is checked, not its ancestors'.
    return !(window.style & WS_DISABLED);
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // When rect_empty judges the overlap empty, the result is the zero rect instead of the
    // crossed-over corners.
    if (rect_empty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

RECT unite(const RECT& a, const RECT& b) {
    // Empty inputs are skipped, so a zero rect does not stretch the union out to the origin.
    if (rect_empty(a))
        return b;
    if (rect_empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RECT offset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

} // namespace w95

using namespace w95;

extern "C" {

// ---- Geometry ----

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rect) {
    Window* w = checked_window(hWnd);
    if (!w || !rect)
        return FALSE;
    *rect = window_rect_on_screen(*w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rect) {
    Window* w = checked_window(hWnd);
    if (!w || !rect)
        return FALSE;
    const RECT client = client_area_in_window(*w);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    WINDOWPOS pos{hWnd, after, x, y, cx, cy, flags};
    // SWP_NOMOVE and SWP_NOSIZE replace the caller's arguments with the current values, so
    // WM_WINDOWPOSCHANGING sees the real position and size.
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->width();
        pos.cy = w->height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler may edit pos, and its edits then decide the move. It may also destroy the
        // window, so the pointer is looked up again.
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if ((w = find_window(hWnd)) == nullptr)
            return FALSE;
    }
    const RECT old = w->rect;
    // Negative sizes are clamped to zero.
    const RECT wanted{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    const bool moved = wanted.left != old.left || wanted.top != old.top;
    const bool sized = (wanted.right - wanted.left) != (old.right - old.left) ||
                       (wanted.bottom - wanted.top) != (old.bottom - old.top);
    if (moved || sized) {
        // The area uncovered by the old rect is invalidated before the rect changes. Afterwards
        // the window itself is repainted unless SWP_NOREDRAW is set.
        if (w->is_visible_flag())
            invalidate_uncovered(*w);
        w->rect = wanted;
        if (w->is_visible_flag() && !(flags & SWP_NOREDRAW))
            invalidate_all(*w);
        mark_screen_dirty();
    }
    if (!(flags & SWP_NOZORDER)) {
        if (w->is_child()) {
            if (Window* parent = find_window(w->parent)) {
                auto& list = parent->children;
                // A child's z order is its place in the parent's children list. The entry is
                // removed first so it cannot appear twice. It is then inserted after `after`; an
                // unknown `after` and the topmost values put it at the front, the same as
                // HWND_TOP.
                list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
                auto place = list.begin();
                if (after == HWND_BOTTOM)
                    place = list.end();
                else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
                    auto it = std::find(list.begin(), list.end(), after);
                    place = it == list.end() ? list.begin() : it + 1;
                }
                list.insert(place, hWnd);
                invalidate_all(*w);
            }
        } else if (after == HWND_BOTTOM) {
            send_to_bottom(hWnd);
        } else {
            bring_to_top(hWnd);
        }
    }
    if (flags & SWP_FRAMECHANGED)
        invalidate_all(*w);
    // Show is tested first, so when both SWP_SHOWWINDOW and SWP_HIDEWINDOW are passed, the window
    // is shown.
    if ((flags & SWP_SHOWWINDOW) && !w->is_visible_flag()) {
        w->style |= WS_VISIBLE;
        invalidate_all(*w);
        mark_screen_dirty();
    } else if ((flags & SWP_HIDEWINDOW) && w->is_visible_flag()) {
        invalidate_uncovered(*w);
        w->style &= ~WS_VISIBLE;
        mark_screen_dirty();
    }
    // Only visible top-level windows are activated, and never with SWP_NOACTIVATE.
    if (!w->is_child() && !(flags & SWP_NOACTIVATE) && w->is_visible_flag())
        activate_window(hWnd);
    // Activation may run handlers that destroy the window. In that case TRUE is still returned,
    // but no WM_WINDOWPOSCHANGED is sent.
    if ((w = find_window(hWnd)) == nullptr)
        return TRUE;
    // The final message reports the rect as it ended up, and adds NOMOVE or NOSIZE whenever that
    // part did not change.
    pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->width();
    pos.cy = w->height();
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint) {
    // MoveWindow never changes z order or activation; a FALSE repaint becomes SWP_NOREDRAW.
    return SetWindowPos(hWnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT point) {
    Window* w = checked_window(hWnd);
    if (!w || !point)
        return FALSE;
    const POINT origin = client_origin_on_screen(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT point) {
    Window* w = checked_window(hWnd);
    if (!w || !point)
        return FALSE;
    const POINT origin = client_origin_on_screen(*w);
    // This subtracts the same origin that ClientToScreen adds, so the two calls undo each other.
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    // A null handle stands for the screen, whose origin is 0,0. For example, mapping from a window
    // whose client origin is (110,60) to null gives dx=110, dy=60.
    if (from) {
        Window* w = checked_window(from);
        if (!w)
            return 0;
        a = client_origin_on_screen(*w);
    }
    if (to) {
        Window* w = checked_window(to);
        if (!w)
            return 0;
        b = client_origin_on_screen(*w);
    }
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    set_last_error(0);
    // dx goes in the low word and dy in the high word, each cut to 16 bits. A zero shift returns
    // 0, just as a failure does; the cleared last error is what sets the two apart.
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)),
                    static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
    if (!rect)
        return FALSE;
    // Only the two styles are set on a default Window. The third argument is ignored, so no menu
    // height is added.
    Window probe;
    probe.style = style;
    probe.ex_style = ex_style;
    const FrameInsets f = frame_insets(probe);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

// ---- Rectangles ----

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r)
        return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r) {
    return SetRect(r, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT to, const RECT* from) {
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    // Each side moves outward by dx or dy; negative values shrink the rect.
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    *r = offset(*r, dx, dy);
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT to, const RECT* a, const RECT* b) {
    if (!to || !a || !b)
        return FALSE;
    *to = intersect(*a, *b);
    // No overlap gives FALSE, and *to is then the zero rect.
    return rect_empty(*to) ? FALSE : TRUE;
}

BOOL WINAPI UnionRect(LPRECT to, const RECT* a, const RECT* b) {
    if (!to || !a || !b)
        return FALSE;
    *to = unite(*a, *b);
    // unite returns the other input unchanged when one is empty, so two empty inputs could leave a
    // non-zero empty rect. It is zeroed here.
    if (rect_empty(*to)) {
        *to = {0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
                   a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

BOOL WINAPI IsRectEmpty(const RECT* r) {
    // A null pointer counts as empty.
    return !r || rect_empty(*r) ? TRUE : FALSE;
}

BOOL WINAPI PtInRect(const RECT* r, POINT p) {
    return r && contains(*r, p) ? TRUE : FALSE;
}

} // extern "C"
