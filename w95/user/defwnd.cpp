// defwnd.cpp: DefWindowProcA, what every window does with the messages its
// own procedure leaves: its text, painting its frame and background,
// activation and focus, closing, colours of its controls, frame clicks.
#include "../base/text.h"
#include "../ipc/window_exchange.h"
#include "../kernel/kernel.h"
#include "paint.h"
#include "queue.h"
#include "window.h"

#include <algorithm>
#include <cstring>

using namespace w95;

namespace {

bool focus_inside(HWND window) {
    // Climbs from the queue's focus window through parents, stopping at the first top-level
    // window. It is true when window is the focus or one of its ancestors; owners are never
    // crossed.
    for (Window* w = find_window(current_queue().focus); w;
         w = w->is_child() ? find_window(w->parent) : nullptr)
        if (w->handle == window)
            return true;
    return false;
}

HBRUSH class_brush(const Window& w) {
    // Null when the window has no class or its class has no background brush; WM_ERASEBKGND then
    // returns 0 and leaves the background alone.
    return w.window_class ? w.window_class->background : nullptr;
}

LRESULT control_colours(UINT message, HDC dc) {
    // Edit boxes and list boxes get window colours. Scroll bars get a button-face background with
    // the scroll-bar brush and no text colour. Buttons, statics, dialogs and message boxes get
    // button-face. The colours are set on the DC itself, so the caller's text matches the returned
    // brush.
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORSCROLLBAR:
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    default:
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
}

} // namespace

extern "C" {

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(hWnd);
    // An unknown handle answers 0 to every message.
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // A name that is an ordinal rather than a string (an icon id for a static, for instance)
        // leaves the text unchanged.
        if (cs && cs->lpszName && !is_ordinal(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lparam);
        w->text = text && !is_ordinal(text) ? text : "";
        // WS_CAPTION is two style bits, and only windows with both have a title bar, so only those
        // mark their frame for redrawing.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            w->frame_pending = true;
        // Top-level windows republish their class name and new title through the window exchange
        // on each text change.
        if (!w->is_child())
            publish_top_level_window(hWnd, w->window_class->name, w->text);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lparam);
        // wparam is the buffer size including the terminator, so 0 leaves no room even for it.
        if (!buffer || wparam == 0)
            return 0;
        // Copies at most wparam-1 characters. For example, text "Hello" with wparam 4 gives n=3,
        // the buffer holds "Hel" and its terminator, and 3 is returned.
        const size_t n = std::min(w->text.size(), static_cast<size_t>(wparam) - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it the window would keep receiving
        // WM_PAINT.
        if (BeginPaint(hWnd, &ps))
            EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_NCPAINT:
        draw_frame(*w);
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = class_brush(*w);
        if (!brush)
            return 0;
        RECT client;
        GetClientRect(hWnd, &client);
        // wparam is the DC to erase. Returning 1 tells the caller the background has been erased.
        FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
        return 1;
    }
    case WM_NCACTIVATE:
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            w->frame_pending = true;
        return TRUE;
    case WM_ACTIVATE:
        // On activation the window takes the focus only when the focus is not already on it or one
        // of its descendants, so a focused child control keeps it.
        if (LOWORD(wparam) != WA_INACTIVE && !focus_inside(hWnd))
            SetFocus(hWnd);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved, so the value is masked before
        // comparing with SC_CLOSE.
        if ((wparam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wparam == VK_F4)
            SendMessageA(top_level_of(*w).handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_NCHITTEST: {
        // The mouse position in lparam is on the screen; it is made window-relative for the frame
        // code. For example, window at (100,50) and cursor at (130,60) give (30,10).
        const RECT r = window_rect_on_screen(*w);
        return frame_hit_test(*w,
                              POINT{GET_X_LPARAM(lparam) - r.left, GET_Y_LPARAM(lparam) - r.top});
    }
    case WM_NCLBUTTONDOWN: {
        const RECT r = window_rect_on_screen(*w);
        frame_click(*w, static_cast<LRESULT>(wparam),
                    POINT{GET_X_LPARAM(lparam) - r.left, GET_Y_LPARAM(lparam) - r.top});
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return control_colours(message, reinterpret_cast<HDC>(wparam));
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
        if (!pos)
            return 0;
        // The client rectangle is relative to the window rectangle. WM_SIZE gets its width and
        // height; WM_MOVE gets the client origin in the same coordinates as w->rect.
        const RECT client = client_area_in_window(*w);
        if (!(pos->flags & SWP_NOSIZE))
            SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED,
                         MAKELPARAM(client.right - client.left, client.bottom - client.top));
        // The WM_SIZE handler may destroy the window, so w is looked up again before WM_MOVE reads
        // it.
        if (!(pos->flags & SWP_NOMOVE) && (w = find_window(hWnd)) != nullptr)
            SendMessageA(hWnd, WM_MOVE, 0,
                         MAKELPARAM(w->rect.left + client.left, w->rect.top + client.top));
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // -1 tells the list box to carry out its own handling of the key or character.
        return -1;
    default:
        return 0;
    }
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hWnd, UINT message, WPARAM wparam,
                               LPARAM lparam) {
    // The procedure value may not be callable as it stands; it is resolved to code first, and 0 is
    // returned when that yields nothing.
    auto real =
        reinterpret_cast<WNDPROC>(code_from_pointer_or_cookie(reinterpret_cast<void*>(proc)));
    if (!real)
        return 0;
    return call_procedure(real, hWnd, message, wparam, lparam);
}

} // extern "C"
