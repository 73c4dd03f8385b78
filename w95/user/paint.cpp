// paint.cpp: update areas and WM_PAINT, DCs of windows (GetDC, BeginPaint),
// window frames (border, caption, close box, scroll bar), the backing
// surfaces of top-level windows, and composing them into the screen.  Owns
// the screen's "needs composing" flag.
#include "paint.h"

#include "../ipc/window_exchange.h"
#include "../kernel/kernel.h"
#include "draw.h"
#include "queue.h"
#include "screen.h"

#include <algorithm>
#include <atomic>

namespace w95 {

namespace {

// Starts true so the first compose_screen_if_dirty composes. mark_screen_dirty sets it after any
// drawing into a backing surface, and only compose_screen clears it; atomic, so it is read and
// written without a lock.
std::atomic<bool> screen_dirty{true};

bool has_frame(const Window& window) {
    const FrameInsets f = frame_insets(window);
    return f.left || f.top || f.right || f.bottom;
}

// The client rectangle moved to 0,0: the coordinates of update areas and of BeginPaint's rcPaint.
RECT client_size(const Window& window) {
    const RECT c = client_area_in_window(window);
    return {0, 0, c.right - c.left, c.bottom - c.top};
}

// Depth-first, a window before its children, first match wins. The filter is checked only on the
// match, so the children of a window that fails it are still searched. Children without the
// visible flag are skipped together with their subtrees.
HWND search_paint(Window& window, HWND filter) {
    if (needs_paint(window) && passes_window_filter(window.handle, filter))
        return window.handle;
    for (HWND child : window.children) {
        Window* c = find_window(child);
        if (c && c->is_visible_flag())
            if (HWND found = search_paint(*c, filter))
                return found;
    }
    return nullptr;
}

// A DC onto a window's part of its top-level window's backing surface.
HDC window_dc(Window& window, bool client_only, const RECT* limit) {
    Window& top = top_level_of(window);
    Surface& surface = backing_of(top);
    const POINT origin =
        client_only ? client_origin_in_top_level(window) : window_origin_in_top_level(window);
    RECT clip = visible_part_in_top_level(window, client_only);
    if (limit)
        clip = intersect(clip, offset(*limit, origin.x, origin.y));
    return create_surface_dc(&surface, origin, clip);
}

// ---- Frames ----

struct CaptionParts {
    RECT bar{};   // window coordinates
    RECT close{}; // empty without WS_SYSMENU
};

// WS_CAPTION is WS_BORDER | WS_DLGFRAME, so both bits must be set. The bar is one pixel shorter
// than SM_CYCAPTION, leaving a line that draw_frame fills with button face. The close box is 16 by
// 14, 2 pixels in from the bar's right and top. With a border of 3 and a caption of 19, the bar
// runs from y 3 to 21 and the close box from 5 to 19.
CaptionParts caption_parts(const Window& window) {
    CaptionParts parts;
    if ((window.style & WS_CAPTION) != WS_CAPTION)
        return parts;
    FrameInsets f = frame_insets(window);
    const int border = f.left;
    const int height = GetSystemMetrics(SM_CYCAPTION) - 1;
    parts.bar = {border, border, window.width() - border, border + height};
    if (window.style & WS_SYSMENU) {
        const int right = parts.bar.right - 2;
        const int top = parts.bar.top + 2;
        parts.close = {right - 16, top, right, std::min<LONG>(top + 14, parts.bar.bottom - 1)};
    }
    return parts;
}

// The scroll bar area in window coordinates (empty when not shown).
RECT scroll_bar_area(const Window& window) {
    // Only a vertical bar exists here, placed just right of the client area and SM_CXVSCROLL wide.
    if (!(window.style & WS_VSCROLL) || !window.vscroll.shown)
        return {};
    const RECT client = client_area_in_window(window);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    return {client.right, client.top, client.right + width, client.bottom};
}

struct ScrollParts {
    RECT up{}, down{}, thumb{}, track{};
};

// Each arrow button is at most half the bar's height, so the two never overlap. The thumb is sized
// to page / range (at least 8) and placed by pos. Example: min 0, max 99, page 10 and a track of
// 200 give a size of 20 and a span of 90; pos 45 puts it (200 - 20) * 45 / 90 = 90 below the
// track's top.
ScrollParts scroll_parts(const Window& window) {
    ScrollParts parts;
    const RECT area = scroll_bar_area(window);
    if (rect_empty(area))
        return parts;
    const int button = std::min<int>(GetSystemMetrics(SM_CYVSCROLL), (area.bottom - area.top) / 2);
    parts.up = {area.left, area.top, area.right, area.top + button};
    parts.down = {area.left, area.bottom - button, area.right, area.bottom};
    parts.track = {area.left, parts.up.bottom, area.right, parts.down.top};
    const ScrollBarState& s = window.vscroll;
    const int range = s.max - s.min + 1;
    const int track = parts.track.bottom - parts.track.top;
    // No thumb when everything fits in a page, when the page is 0 or when the track is 8 pixels or
    // less; draw_scroll_bar then shows the arrows grey and frame_click takes only arrow clicks.
    if (range > s.page && s.page > 0 && track > 8) {
        const int size = std::max(8, track * s.page / range);
        const int span = range - s.page;
        const int offset_in_track = span > 0 ? (track - size) * (s.pos - s.min) / span : 0;
        parts.thumb = {area.left, parts.track.top + offset_in_track, area.right,
                       parts.track.top + offset_in_track + size};
    }
    return parts;
}

void draw_scroll_bar(HDC dc, const Window& window) {
    const ScrollParts parts = scroll_parts(window);
    if (rect_empty(parts.up))
        return;
    fill_sys(dc, parts.track, COLOR_SCROLLBAR);
    for (const RECT* button : {&parts.up, &parts.down}) {
        fill_sys(dc, *button, COLOR_BTNFACE);
        draw_edge(dc, *button, EDGE_RAISED, BF_RECT);
    }
    const bool enabled = !rect_empty(parts.thumb);
    const COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    draw_arrow(dc, parts.up, true, arrow);
    draw_arrow(dc, parts.down, false, arrow);
    if (enabled) {
        fill_sys(dc, parts.thumb, COLOR_BTNFACE);
        draw_edge(dc, parts.thumb, EDGE_RAISED, BF_RECT);
    }
}

// For a 16-by-14 box: size = 14 - 7 = 7, left = 4 - 1 = 3 in, top = 3 in; each of the seven rows
// adds one 2-by-1 step to both diagonals.
void draw_close_box(HDC dc, const RECT& box) {
    fill_sys(dc, box, COLOR_BTNFACE);
    draw_edge(dc, box, EDGE_RAISED, BF_RECT);
    // An "x" two pixels thick in the middle.
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    const int size = std::min(w, h) - 7;
    const int left = box.left + (w - size) / 2 - 1;
    const int top = box.top + (h - size) / 2;
    const COLORREF black = GetSysColor(COLOR_BTNTEXT);
    for (int i = 0; i < size; ++i) {
        fill_rect(dc, {left + i, top + i, left + i + 2, top + i + 1}, black);
        fill_rect(dc, {left + size - 1 - i, top + i, left + size + 1 - i, top + i + 1}, black);
    }
}

} // namespace

// COLORREF is 0x00BBGGRR and a surface pixel is 0x00RRGGBB, so red and blue swap: RGB(255,0,0) =
// 0x0000FF becomes 0xFF0000.
uint32_t to_pixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Declared ahead because invalidate_all needs it before the definition below.
static bool ensure_backing(Window& top);

// ---- Update areas ----

void invalidate(Window& window, const RECT* area, bool erase) {
    const RECT whole = client_size(window);
    const RECT r = area ? intersect(*area, whole) : whole;
    if (!rect_empty(r)) {
        window.update = unite(window.update, r);
        if (erase)
            window.erase_pending = true;
    }
    if (window.style & WS_CLIPCHILDREN || rect_empty(r))
        return;
    for (HWND child : window.children) {
        Window* c = find_window(child);
        if (!c || !c->is_visible_flag())
            continue;
        const RECT overlap = intersect(r, c->rect);
        if (rect_empty(overlap))
            continue;
        if (has_frame(*c))
            c->frame_pending = true;
        const RECT client = client_area_in_window(*c);
        const RECT in_child =
            offset(overlap, -c->rect.left - client.left, -c->rect.top - client.top);
        invalidate(*c, &in_child, erase);
    }
}

void invalidate_all(Window& window) {
    if (!window.is_child())
        ensure_backing(window);
    window.frame_pending = has_frame(window);
    const RECT whole = client_size(window);
    // A window with an empty client keeps its update area as it was; only its frame is marked.
    if (!rect_empty(whole)) {
        window.update = whole;
        window.erase_pending = true;
    }
    for (HWND child : window.children)
        if (Window* c = find_window(child))
            invalidate_all(*c);
    if (!window.is_child())
        mark_screen_dirty();
}

// A top-level window only needs the screen recomposed, as the others keep their own pictures. For
// a child, the parent repaints and erases the rectangle the child held, which is in the parent's
// client coordinates.
void invalidate_uncovered(Window& window) {
    if (!window.is_child()) {
        mark_screen_dirty();
        return;
    }
    if (Window* parent = find_window(window.parent)) {
        const RECT area = window.rect;
        invalidate(*parent, &area, true);
    }
}

bool needs_paint(const Window& window) {
    return window.frame_pending || !rect_empty(window.update);
}

// Searches the top-level windows from the last in top_level_windows to the first, and only those
// on the calling thread's queue, so painting never calls into another queue's windows.
HWND find_window_to_paint(HWND filter) {
    MessageQueue* queue = &current_queue();
    std::vector<HWND> tops = top_level_windows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find_window(*it);
        if (!w || w->queue.get() != queue || !w->is_visible_flag())
            continue;
        if (HWND found = search_paint(*w, filter))
            return found;
    }
    return nullptr;
}

// WM_PAINT is sent and handled at once. The window is looked up again because its handler may have
// destroyed it, and the child list is copied because painting may change it. Only windows that
// window_is_visible accepts are painted, and an invisible window's whole subtree is skipped.
void paint_tree_now(HWND handle) {
    Window* w = find_window(handle);
    if (!w || !window_is_visible(*w))
        return;
    if (needs_paint(*w)) {
        SendMessageA(handle, WM_PAINT, 0, 0);
        if ((w = find_window(handle)) == nullptr)
            return;
    }
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        paint_tree_now(child);
}

// Sizes a top-level window's backing surface to it; true when it was made
// anew (its picture is then lost).
static bool ensure_backing(Window& top) {
    if (top.backing && top.backing->width == top.width() && top.backing->height == top.height())
        return false;
    top.backing = std::make_unique<Surface>(std::max(top.width(), 0), std::max(top.height(), 0),
                                            to_pixel(GetSysColor(COLOR_BTNFACE)));
    return true;
}

// A surface made anew has no picture, so the whole tree is marked for repainting.
Surface& backing_of(Window& top) {
    if (ensure_backing(top))
        invalidate_all(top);
    return *top.backing;
}

void mark_screen_dirty() {
    screen_dirty = true;
}

// The desktop colour goes first; then backings are copied in top_level_windows order, so a later
// window covers an earlier one. Each window is clipped to the screen, and src starts at the same
// offset inside the backing.
static void compose_screen() {
    Surface& screen = screen_surface();
    std::fill(screen.pixels.begin(), screen.pixels.end(), to_pixel(GetSysColor(COLOR_BACKGROUND)));
    for (HWND handle : top_level_windows()) {
        Window* w = find_window(handle);
        if (!w || !w->is_visible_flag() || w->destroying)
            continue;
        Surface& from = backing_of(*w);
        const RECT on_screen = intersect(w->rect, RECT{0, 0, screen.width, screen.height});
        for (int y = on_screen.top; y < on_screen.bottom; ++y) {
            const uint32_t* src = &from.pixels[size_t(y - w->rect.top) * from.width +
                                               (on_screen.left - w->rect.left)];
            std::copy(src, src + (on_screen.right - on_screen.left),
                      &screen.pixels[size_t(y) * screen.width + on_screen.left]);
        }
    }
    screen_dirty = false;
}

// Skipped while no DC has been released and no frame drawn since the last compose.
void compose_screen_if_dirty() {
    if (screen_dirty)
        compose_screen();
}

// ---- Frames ----

void draw_frame(Window& window) {
    const FrameInsets f = frame_insets(window);
    if (!f.left && !f.top && !f.right && !f.bottom)
        return;
    HDC dc = window_dc(window, false, nullptr);
    RECT r{0, 0, window.width(), window.height()};
    const DWORD style = window.style;
    const DWORD ex = window.ex_style;
    if ((style & (WS_DLGFRAME | WS_THICKFRAME)) || (ex & WS_EX_DLGMODALFRAME)) {
        const int border = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME)
                                                   : GetSystemMetrics(SM_CXDLGFRAME);
        draw_edge(dc, r, EDGE_RAISED, BF_RECT);
        for (int i = 2; i < border; ++i)
            frame_rect(dc, {r.left + i, r.top + i, r.right - i, r.bottom - i},
                       GetSysColor(COLOR_BTNFACE));
        r = {r.left + border, r.top + border, r.right - border, r.bottom - border};
    } else if (style & WS_BORDER) {
        frame_rect(dc, r, GetSysColor(COLOR_WINDOWFRAME));
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (ex & WS_EX_CLIENTEDGE) {
        draw_edge(dc, r, EDGE_SUNKEN, BF_RECT);
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }
    if (ex & WS_EX_STATICEDGE) {
        draw_edge(dc, r, BDR_SUNKENOUTER, BF_RECT);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    const CaptionParts caption = caption_parts(window);
    if (!rect_empty(caption.bar)) {
        const bool active = window.queue && window.queue->active == top_level_of(window).handle;
        fill_sys(dc, caption.bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        fill_sys(dc,
                 {caption.bar.left, caption.bar.bottom, caption.bar.right, caption.bar.bottom + 1},
                 COLOR_BTNFACE);
        RECT text = caption.bar;
        text.left += 3;
        if (!rect_empty(caption.close))
            text.right = caption.close.left - 2;
        draw_text(dc, message_font(true), window.text, text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT,
                  GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        if (!rect_empty(caption.close))
            draw_close_box(dc, caption.close);
    }
    draw_scroll_bar(dc, window);
    release_surface_dc(dc);
    mark_screen_dirty();
}

// p is in window coordinates. The close box lies inside the bar, so it is tested first; any point
// in the window outside the client, caption and scroll bar counts as border.
LRESULT frame_hit_test(Window& window, POINT p) {
    if (contains(client_area_in_window(window), p))
        return HTCLIENT;
    if (p.x < 0 || p.y < 0 || p.x >= window.width() || p.y >= window.height())
        return HTNOWHERE;
    const CaptionParts caption = caption_parts(window);
    if (contains(caption.close, p))
        return HTCLOSE;
    if (contains(caption.bar, p))
        return HTCAPTION;
    if (contains(scroll_bar_area(window), p))
        return HTVSCROLL;
    return HTBORDER;
}

// A click between the arrows and the thumb pages, a click on the thumb does nothing, and each
// scroll request is followed by SB_ENDSCROLL, as after a finished click.
void frame_click(Window& window, LRESULT hit, POINT p) {
    HWND handle = window.handle;
    if (hit == HTCLOSE) {
        SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (hit != HTVSCROLL)
        return;
    const ScrollParts parts = scroll_parts(window);
    int request = -1;
    if (contains(parts.up, p))
        request = SB_LINEUP;
    else if (contains(parts.down, p))
        request = SB_LINEDOWN;
    else if (!rect_empty(parts.thumb) && p.y < parts.thumb.top)
        request = SB_PAGEUP;
    else if (!rect_empty(parts.thumb) && p.y >= parts.thumb.bottom)
        request = SB_PAGEDOWN;
    if (request >= 0) {
        SendMessageA(handle, WM_VSCROLL, MAKEWPARAM(request, 0), 0);
        SendMessageA(handle, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
}

// ---- Screen pictures ----

void redraw_screen() {
    // Marks every visible top-level window on this queue, paints until none is left, then composes
    // whether or not the flag is set.
    MessageQueue* queue = &current_queue();
    for (HWND handle : top_level_windows()) {
        Window* w = find_window(handle);
        if (w && w->queue.get() == queue && w->is_visible_flag())
            invalidate_all(*w);
    }
    // Each window is painted once; one that does not validate itself is
    // taken as painted so that this always ends.
    for (int rounds = 0; rounds < 100000; ++rounds) {
        HWND next = find_window_to_paint(nullptr);
        if (!next)
            break;
        SendMessageA(next, WM_PAINT, 0, 0);
        if (Window* w = find_window(next); w && needs_paint(*w)) {
            w->update = RECT{};
            w->frame_pending = false;
            w->erase_pending = false;
        }
    }
    compose_screen();
}

bool save_screenshot(const std::string& host_path) {
    redraw_screen();
    return save_png(screen_surface(), host_path);
}

// The window is looked up again after painting, which may destroy it. A window wholly off the
// screen gives false.
bool save_window_png(HWND handle, const std::string& host_path) {
    Window* w = find_window(handle);
    if (!w || !window_is_visible(*w))
        return false;
    redraw_screen();
    if ((w = find_window(handle)) == nullptr)
        return false;
    const Surface& screen = screen_surface();
    const RECT part = intersect(window_rect_on_screen(*w), RECT{0, 0, screen.width, screen.height});
    if (rect_empty(part))
        return false;
    return save_png(screen, part, host_path);
}

} // namespace w95

using namespace w95;

extern "C" {

// A null window gives a DC on the whole screen surface; otherwise the DC covers the window's
// client area inside its top-level backing.
HDC WINAPI GetDC(HWND hWnd) {
    if (!hWnd) {
        Surface& screen = screen_surface();
        return create_surface_dc(&screen, POINT{0, 0}, RECT{0, 0, screen.width, screen.height});
    }
    Window* w = checked_window(hWnd);
    return w ? window_dc(*w, true, nullptr) : nullptr;
}

HDC WINAPI GetWindowDC(HWND hWnd) {
    if (!hWnd)
        return GetDC(nullptr);
    Window* w = checked_window(hWnd);
    return w ? window_dc(*w, false, nullptr) : nullptr;
}

// The window argument is not used. The screen is marked dirty because the DC may have drawn into a
// backing surface.
int WINAPI ReleaseDC(HWND, HDC dc) {
    if (!dc)
        return 0;
    release_surface_dc(dc);
    mark_screen_dirty();
    return 1;
}

// The frame is drawn first, its flag cleared before WM_NCPAINT so that drawing in the handler does
// not mark it again. The update area and erase flag are taken and cleared before painting, so
// invalidations made while painting wait for the next WM_PAINT. fErase is TRUE when WM_ERASEBKGND
// returned zero, meaning the background was not erased.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    Window* w = checked_window(hWnd);
    if (!w || !ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    if (w->frame_pending) {
        w->frame_pending = false;
        SendMessageA(hWnd, WM_NCPAINT, 1, 0);
        if ((w = find_window(hWnd)) == nullptr)
            return nullptr;
    }
    const RECT area = w->update;
    const bool erase = w->erase_pending;
    w->update = RECT{};
    w->erase_pending = false;
    HDC dc = window_dc(*w, true, &area);
    ps->hdc = dc;
    ps->rcPaint = area;
    if (erase && !SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0))
        ps->fErase = TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc)
        return FALSE;
    release_surface_dc(ps->hdc);
    mark_screen_dirty();
    return TRUE;
}

// A null window marks every top-level window in full, ignoring rect and erase. For a window of
// another process, only a whole-window invalidation is forwarded.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase) {
    if (!hWnd) {
        for (HWND handle : top_level_windows())
            if (Window* w = find_window(handle))
                invalidate_all(*w);
        return TRUE;
    }
    if (!find_window(hWnd) && is_foreign_window(hWnd) && !rect)
        return invalidate_foreign_window(hWnd, erase != FALSE) ? TRUE : FALSE;
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    invalidate(*w, rect, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* rect) {
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    if (!rect) {
        w->update = RECT{};
        w->erase_pending = false;
        return TRUE;
    }
    // The update area is one rectangle: a validated band across it cuts it.
    RECT& u = w->update;
    // Only a band that spans the whole width or height and covers one edge cuts the area. With an
    // update area of {0,0,100,100}, {0,0,100,30} leaves {0,30,100,100}; a band that touches no
    // edge leaves it as it was. The erase flag is cleared only when rect is null.
    if (rect->left <= u.left && rect->right >= u.right) {
        if (rect->top <= u.top && rect->bottom > u.top)
            u.top = std::min(rect->bottom, u.bottom);
        else if (rect->bottom >= u.bottom && rect->top < u.bottom)
            u.bottom = std::max(rect->top, u.top);
    } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
        if (rect->left <= u.left && rect->right > u.left)
            u.left = std::min(rect->right, u.right);
        else if (rect->right >= u.right && rect->left < u.right)
            u.right = std::max(rect->left, u.left);
    }
    if (rect_empty(u))
        u = RECT{};
    return TRUE;
}

// The erase argument is not used; the result says whether any area is still waiting to be painted.
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT rect, BOOL) {
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update;
    return rect_empty(w->update) ? FALSE : TRUE;
}

// Paints the window and its subtree at once, without going through the queue.
BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!checked_window(hWnd))
        return FALSE;
    paint_tree_now(hWnd);
    return TRUE;
}

} // extern "C"
