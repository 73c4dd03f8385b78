// input.h: the keyboard layout of the window system (US English) and the
// routing of mouse input to windows.
#pragma once

#include "window.h"

namespace w95 {

// The character a key types with the given modifiers, 0 when it types none.
// Control with a letter gives the control characters 1 to 26.
int character_of_key(UINT vk, bool shift, bool control, bool caps_lock);
// The key, and whether Shift is needed, that types a character.
bool key_for_character(char c, UINT& vk, bool& shift);

// The window a mouse event at a screen point goes to, and whether the point
// lies in its frame (hit is then the WM_NCHITTEST code) or its client area.
struct MouseTarget {
    HWND window = nullptr;
    LRESULT hit = HTNOWHERE;
};
MouseTarget window_at_screen_point(POINT point);

// Input waits in its thread's queue as it came from the keyboard or the
// mouse, and goes to a window only when it is taken from the queue (the
// focus and the capture may have changed meanwhile, as earlier input ran).
bool is_raw_input(const MSG& message);
// The window message a raw input becomes now; false when no window takes it.
bool cook_input(const MSG& raw, MSG& cooked);

} // namespace w95
