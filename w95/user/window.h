// window.h: the windows of the window system, their classes, and the table
// that owns them.
//
// Each window is one Window object owned by the process's window table; an
// HWND is a number that the table maps to it (the process's slot bits of
// window_exchange.h and a count, so it names the window machine-wide),
// checked on every use and never handed out again once its window is gone.
// A handle of another process's window is served by window_exchange.h
// where the window system supports that.  Windows are used on the
// thread that created them; only the table's look-up (and so PostMessageA,
// IsWindow) is safe from any thread.  Code that sends a message must look a
// window up again afterwards: the message may have destroyed it.
#pragma once

#include "../gdi/surface.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace w95 {

class MessageQueue;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int window_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr; // a brush, or a COLOR_ index plus one
    bool built_in = false;       // registered by the layer, not by the program
};

// What a built-in window procedure keeps for each of its windows (a list
// box's items, a dialog's default button); owned by the window.
struct WindowData {
    virtual ~WindowData() = default;
};

// The vertical scroll bar of a window with WS_VSCROLL, drawn in its frame.
struct ScrollBarState {
    bool shown = false;
    int min = 0;
    int max = 0;  // last position
    int page = 0; // positions visible at once
    int pos = 0;
};

// Widths of a window's frame (border, caption, scroll bar) around its
// client area.
struct FrameInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class Window {
  public:
    HWND handle = nullptr;
    std::shared_ptr<const WindowClass> window_class;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{};                // window rectangle: parent's client coordinates, or screen
    HWND parent = nullptr;      // set for WS_CHILD windows
    HWND owner = nullptr;       // top-level windows only
    std::vector<HWND> children; // Z order, topmost (first created) first
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR user_data = 0;
    std::vector<uint8_t> extra; // cbWndExtra bytes (a dialog's DWLP_ slots first)
    std::vector<std::pair<std::string, HANDLE>> properties;
    std::shared_ptr<MessageQueue> queue;

    // Painting: the update area (client coordinates, empty when valid), and
    // whether the background and the frame are to be drawn again.
    RECT update{};
    bool erase_pending = false;
    bool frame_pending = false;
    ScrollBarState vscroll;
    std::unique_ptr<Surface> backing; // top-level windows: what they show

    std::unique_ptr<WindowData> data;
    bool destroying = false;

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool is_visible_flag() const { return (style & WS_VISIBLE) != 0; }
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }

    template <typename T> T* data_as() { return dynamic_cast<T*>(data.get()); }
};

// ---- The table ----

// The window behind a handle, or nullptr (also for windows being freed).
Window* find_window(HWND handle);
// Same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* checked_window(HWND handle);
// The queue of the thread owning a window, or nullptr (safe from any thread).
std::shared_ptr<MessageQueue> queue_of_window(HWND handle);
// Top-level windows in Z order, bottom first.
std::vector<HWND> top_level_windows();
// Moves a top-level window (and the windows it owns) to the top.
void bring_to_top(HWND handle);

// ---- Classes ----

std::shared_ptr<const WindowClass> find_class(const std::string& name);
// Registers a class of the layer (idempotent); called for the built-in
// controls before any window is created.
void register_built_in_class(const WindowClass& window_class);
// Registers every built-in class once.
void ensure_built_in_classes();

// ---- Geometry ----

FrameInsets frame_insets(const Window& window);
// The client area in window coordinates (origin at the window's top-left).
RECT client_area_in_window(const Window& window);
// The top-level window a window belongs to (itself for a top-level one).
Window& top_level_of(Window& window);
// Where the window's top-left corner / client origin lies in its top-level
// window's coordinates (and so on its backing surface).
POINT window_origin_in_top_level(Window& window);
POINT client_origin_in_top_level(Window& window);
POINT client_origin_on_screen(Window& window);
RECT window_rect_on_screen(Window& window);
// The part of the window (or of its client area) that its ancestors' client
// areas leave visible, in top-level coordinates.
RECT visible_part_in_top_level(Window& window, bool client_only);
bool window_is_visible(Window& window); // WS_VISIBLE on it and all its ancestors
bool window_is_enabled(Window& window);

// ---- Helpers shared by the window system ----

// Text of a window as WM_GETTEXT gives it, without the caller's buffer.
std::string window_text(HWND handle);
std::string class_name_of(Window& window);
bool same_class_name(const std::string& a, const std::string& b);

// Rectangles.
inline bool rect_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
RECT intersect(const RECT& a, const RECT& b);
RECT unite(const RECT& a, const RECT& b);
RECT offset(RECT r, int dx, int dy);
inline bool contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A 32-bit LONG that stands for a code address (window or dialog
// procedure), and back; see winuser.h.  The value is the address's low 32
// bits whenever that is unambiguous.
LONG code_cookie(void* code);
void* code_from_cookie(LONG cookie);
// A procedure pointer that may have been made from a cookie (sign-extended
// to a pointer) or may be a real address.
void* code_from_pointer_or_cookie(void* value);

// Calls a window procedure (with the layer's re-entrancy bookkeeping).
LRESULT call_procedure(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace w95
