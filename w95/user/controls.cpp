// controls.cpp: registering the built-in classes once, and the helpers the
// controls share (font, parent colours, notifications), plus
// InitCommonControls.
#include "controls.h"

#include "dialog.h"

#include <commctrl.h>

#include <mutex>

namespace w95 {

// Registers the dialog class and the five control classes under one process-wide once flag.
// InitCommonControls and create_dialog can both call this any number of times; a caller that
// arrives while registration is running waits for it instead of registering again.
void ensure_built_in_classes() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_dialog_class();
        register_button_class();
        register_static_class();
        register_edit_class();
        register_list_box_class();
        register_progress_class();
    });
}

HFONT control_font(HWND control) {
    Window* w = find_window(control);
    // The window's data counts only when it is a ControlState. Any other data, or none, falls
    // through to the stock font below.
    ControlState* state = w ? w->data_as<ControlState>() : nullptr;
    if (state && state->font)
        return state->font;
    // The stock SYSTEM_FONT stands in both before WM_SETFONT and after a null font was set, so
    // code that paints text always has a font to select.
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

bool handle_font_message(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                         LRESULT& result) {
    Window* w = find_window(control);
    ControlState* state = w ? w->data_as<ControlState>() : nullptr;
    // Returns false for windows without a ControlState, and for every message other than the two
    // font messages, so the caller's procedure handles them itself.
    if (!state)
        return false;
    if (message == WM_GETFONT) {
        // WM_GETFONT answers null until a font is set, unlike control_font, which substitutes the
        // system font.
        result = reinterpret_cast<LRESULT>(state->font);
        return true;
    }
    if (message == WM_SETFONT) {
        state->font = reinterpret_cast<HFONT>(wparam);
        // The low word of lparam is the redraw flag. Only when it is nonzero is the whole client
        // area invalidated with erasing, so create_dialog's FALSE leaves drawing to the first
        // paint.
        if (LOWORD(lparam))
            InvalidateRect(control, nullptr, TRUE);
        result = 0;
        return true;
    }
    return false;
}

void notify_parent(HWND control, WORD code) {
    Window* w = find_window(control);
    // A top-level window has no parent to tell, so nothing is sent.
    if (!w || !w->is_child())
        return;
    // The id is cut to its low 16 bits to fit the low word of wparam, and the notification code
    // goes in the high word; lparam carries the control's handle.
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                 reinterpret_cast<LPARAM>(control));
}

HBRUSH control_brush(HWND control, HDC dc, UINT message) {
    Window* w = find_window(control);
    HWND parent = w && w->is_child() ? w->parent : nullptr;
    HBRUSH brush = nullptr;
    // A parent that does not handle the colour message normally answers 0, which falls through to
    // the default below.
    if (parent)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(control)));
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcA(parent ? parent : control, message,
                                                        reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(control)));
    return brush;
}

COLORREF text_colour_of(HDC dc) {
    // SetTextColor returns the previous colour, so writing a throwaway black and restoring the old
    // value reads the colour and leaves the DC as it was.
    const COLORREF colour = SetTextColor(dc, 0);
    SetTextColor(dc, colour);
    return colour;
}

void send_draw_item(HWND control, UINT type, UINT item, UINT action, UINT state, HDC dc,
                    const RECT& rect, ULONG_PTR data) {
    Window* w = find_window(control);
    // Only child controls have a parent to draw for; otherwise nothing is sent.
    if (!w || !w->is_child())
        return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(w->id);
    dis.itemID = item;
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = control;
    dis.hDC = dc;
    dis.rcItem = rect;
    dis.itemData = data;
    // The structure lives on this stack frame, so it is only valid while the synchronous send
    // runs; wparam repeats the control id.
    SendMessageA(w->parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

} // namespace w95

extern "C" void WINAPI InitCommonControls(void) {
    w95::ensure_built_in_classes();
}
