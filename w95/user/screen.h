// screen.h: the virtual screen as the window system shows it, and pictures
// of it.
//
// The screen (w95::screen_surface(), surface.h) shows the desktop colour
// with the visible top-level windows over it, bottom to top.  It is brought
// up to date whenever a thread's queue runs empty; these functions do it at
// once.
#pragma once

#include <windows.h>

#include <string>

namespace w95 {

// Paints every visible window of the calling thread now (frame, background
// and WM_PAINT, children after their parents) and composes the screen.
void redraw_screen();

// redraw_screen(), then writes the whole screen as a PNG file (a host path).
// False when the file cannot be written.
bool save_screenshot(const std::string& host_path);

// redraw_screen(), then writes the window's rectangle (frame included) as it
// appears on the screen, as a PNG file.  False for a window that is not
// visible, lies wholly off the screen, or when the file cannot be written.
bool save_window_png(HWND window, const std::string& host_path);

} // namespace w95
