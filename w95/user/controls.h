// controls.h: the built-in controls ("Button", "Static", "Edit",
// "ListBox", "msctls_progress32") and what they share: their font, the
// colours their parent chooses, notifications to the parent.
#pragma once

#include "window.h"

#include <windows.h>

#include <string>

namespace w95 {

// What every built-in control keeps: its font (WM_SETFONT).
struct ControlState : WindowData {
    HFONT font = nullptr;
};

void register_button_class();
void register_static_class();
void register_edit_class();
void register_list_box_class();
void register_progress_class();

// The control's font, or the system font before WM_SETFONT.
HFONT control_font(HWND control);
// WM_SETFONT and WM_GETFONT for a control keeping a ControlState.
bool handle_font_message(HWND control, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
// Sends WM_COMMAND with a notification code to the control's parent.
void notify_parent(HWND control, WORD code);
// Asks the parent for the control's colours (WM_CTLCOLORxxx) on `dc`; the
// brush to paint its background with (the default when the parent gives
// none).  The DC's text and background colours are the parent's choice.
HBRUSH control_brush(HWND control, HDC dc, UINT ctlcolor_message);
// The text colour the DC holds (as the parent set it).
COLORREF text_colour_of(HDC dc);
// Sends WM_DRAWITEM for an owner-drawn control to its parent.
void send_draw_item(HWND control, UINT type, UINT item, UINT action, UINT state, HDC dc,
                    const RECT& rect, ULONG_PTR data);

} // namespace w95
