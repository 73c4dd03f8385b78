// paint.h: how windows come to be painted and how the screen is put
// together.
//
// Every top-level window draws into a surface of its own (its backing
// surface: frame, client area, child windows clipped to their parents'
// client areas).  The screen is composed from them, bottom to top over the
// desktop colour, whenever a thread's queue runs empty and something was
// drawn, and at once by redraw_screen().  A window that needs painting has a
// non-empty update area (or a frame to draw); WM_PAINT is generated for it
// when its thread's queue holds nothing else.
#pragma once

#include "window.h"

namespace w95 {

// Adds `area` (client coordinates; null: all of it) to the window's update
// area, and to its children's unless it has WS_CLIPCHILDREN.
void invalidate(Window& window, const RECT* area, bool erase);
// The whole window is to be painted again: frame, client area, children.
void invalidate_all(Window& window);
// What the window covered in its parent is to be painted again (after it
// was hidden, moved or destroyed); for a top-level window only the screen
// changes.
void invalidate_uncovered(Window& window);
bool needs_paint(const Window& window);
// The first visible window of this thread under `filter` (see
// passes_window_filter) that needs painting, parents before children.
HWND find_window_to_paint(HWND filter);
// Sends WM_PAINT to the window and then to its children that need it, now.
void paint_tree_now(HWND window);

// The top-level window's backing surface, sized to it.
Surface& backing_of(Window& top_level);

void mark_screen_dirty();
void compose_screen_if_dirty();

// The frame drawing of DefWindowProcA (WM_NCPAINT).
void draw_frame(Window& window);
// Where a point (window coordinates) lies in a window's frame.
LRESULT frame_hit_test(Window& window, POINT in_window);
// A click in the frame (DefWindowProcA of WM_NCLBUTTONDOWN).
void frame_click(Window& window, LRESULT hit, POINT in_window);

// Screen colours of the surfaces (0x00RRGGBB) from COLORREF (0x00BBGGRR).
uint32_t to_pixel(COLORREF colour);

} // namespace w95
