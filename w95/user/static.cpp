// static.cpp: the "Static" class: texts (left, centred, right; wrapped
// unless SS_LEFTNOWORDWRAP or SS_SIMPLE), filled and framed rectangles,
// etched lines and frames, bitmaps (SS_BITMAP, STM_SETIMAGE) and owner-drawn
// statics.  Clicks pass through to the parent unless SS_NOTIFY.
#include "../base/text.h"
#include "controls.h"
#include "draw.h"

namespace w95 {

namespace {

// Per-control data, made at WM_NCCREATE. `image` is the bitmap that is painted. `loaded` is the
// one the control itself loaded and must delete. STM_SETIMAGE changes only `image`, so a bitmap
// handed in by the program is never deleted here, and the creation bitmap is still deleted at
// WM_DESTROY even after it has been replaced.
struct StaticState : ControlState {
    HANDLE image = nullptr;
    HANDLE loaded = nullptr; // the bitmap loaded at creation, deleted with the control
};

// Draws the bitmap at the client's top-left, or centred, using client.right/bottom as the size
// because GetClientRect's origin is 0,0. Example: client 100 wide, bitmap 40 wide gives x = 30; a
// bitmap wider than the client gives a negative x and is clipped. Draws nothing when there is no
// bitmap or GetObjectA fails.
void paint_image(HDC dc, HBITMAP bitmap, const RECT& client, bool centred) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    int x = 0, y = 0;
    if (centred) {
        x = (client.right - info.bmWidth) / 2;
        y = (client.bottom - info.bmHeight) / 2;
    }
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The old object is put back before DeleteDC so that the bitmap is not left selected into a DC
    // that is going away.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// BeginPaint comes before any check, so EndPaint is paired with it on every path, including when
// the window or its state is gone.
void paint(HWND control) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    Window* w = find_window(control);
    StaticState* s = w ? w->data_as<StaticState>() : nullptr;
    if (!dc || !w || !s) {
        EndPaint(control, &ps);
        return;
    }
    RECT client;
    GetClientRect(control, &client);
    const DWORD type = w->style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT:
        fill_sys(dc, client, COLOR_3DDKSHADOW);
        break;
    case SS_GRAYRECT:
        fill_sys(dc, client, COLOR_3DSHADOW);
        break;
    case SS_WHITERECT:
        fill_sys(dc, client, COLOR_3DHIGHLIGHT);
        break;
    case SS_BLACKFRAME:
        frame_rect(dc, client, GetSysColor(COLOR_3DDKSHADOW));
        break;
    case SS_GRAYFRAME:
        frame_rect(dc, client, GetSysColor(COLOR_3DSHADOW));
        break;
    case SS_WHITEFRAME:
        frame_rect(dc, client, GetSysColor(COLOR_3DHIGHLIGHT));
        break;
    case SS_ETCHEDHORZ:
        draw_edge(dc, client, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        draw_edge(dc, client, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME:
        draw_edge(dc, client, EDGE_ETCHED, BF_RECT);
        break;
    // The parent draws it through WM_DRAWITEM: item 0, whole item, with ODS_DISABLED when the
    // control or an ancestor is disabled.
    case SS_OWNERDRAW:
        send_draw_item(control, ODT_STATIC, 0, ODA_DRAWENTIRE,
                       window_is_enabled(*w) ? 0 : ODS_DISABLED, dc, client, 0);
        break;
    case SS_ICON:
        FillRect(dc, &client, control_brush(control, dc, WM_CTLCOLORSTATIC));
        break;
    case SS_BITMAP:
        FillRect(dc, &client, control_brush(control, dc, WM_CTLCOLORSTATIC));
        paint_image(dc, static_cast<HBITMAP>(s->image), client, (w->style & SS_CENTERIMAGE) != 0);
        break;
    default: { // the text kinds
        // The brush is asked for before the text colour is read, so a colour that the
        // WM_CTLCOLORSTATIC answer sets on the DC is the one used.
        HBRUSH brush = control_brush(control, dc, WM_CTLCOLORSTATIC);
        const COLORREF colour = text_colour_of(dc);
        FillRect(dc, &client, brush);
        UINT format = DT_LEFT;
        if (type == SS_CENTER)
            format = DT_CENTER;
        else if (type == SS_RIGHT)
            format = DT_RIGHT;
        // SS_SIMPLE and SS_LEFTNOWORDWRAP stay on one line. On a text kind, SS_CENTERIMAGE means
        // one vertically centred line. Everything else wraps. Example: SS_CENTER|SS_CENTERIMAGE
        // gives DT_CENTER|DT_SINGLELINE|DT_VCENTER.
        if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
            format |= DT_SINGLELINE;
        else if (w->style & SS_CENTERIMAGE)
            format |= DT_SINGLELINE | DT_VCENTER;
        else
            format |= DT_WORDBREAK;
        if (w->style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        // Disabled text goes through draw_disabled_text, which takes no colour, so a colour from
        // WM_CTLCOLORSTATIC applies only while the control is enabled.
        if (window_is_enabled(*w))
            draw_text(dc, control_font(control), w->text, client, format, colour);
        else
            draw_disabled_text(dc, control_font(control), w->text, client, format);
        break;
    }
    }
    EndPaint(control, &ps);
}

// SS_BITMAP statics load their bitmap at creation and take its size.
void load_image(HWND control, const CREATESTRUCTA* cs) {
    Window* w = find_window(control);
    StaticState* s = w ? w->data_as<StaticState>() : nullptr;
    // Only SS_BITMAP controls created with a name load anything. The name may be a resource
    // ordinal, and an empty string loads nothing.
    if (!s || (w->style & SS_TYPEMASK) != SS_BITMAP || !cs || !cs->lpszName)
        return;
    if (!is_ordinal(cs->lpszName) && !*cs->lpszName)
        return;
    // The same handle goes into both fields. If LoadBitmapA fails, both are null and the control
    // paints only its background.
    s->image = s->loaded = LoadBitmapA(cs->hInstance, cs->lpszName);
    BITMAP info{};
    // With SS_CENTERIMAGE the control keeps its given size and the bitmap is centred in it;
    // otherwise the control shrinks or grows to the bitmap's size, keeping its position and Z
    // order.
    if (s->image && !(w->style & SS_CENTERIMAGE) && GetObjectA(s->image, sizeof info, &info))
        SetWindowPos(control, nullptr, 0, 0, info.bmWidth, info.bmHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK static_procedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(control);
    if (!w)
        return 0;
    // The state must exist before any other message, because every later message looks it up.
    // SS_SUNKEN is turned into WS_EX_STATICEDGE here, so the frame code sees it.
    if (message == WM_NCCREATE) {
        w->data = std::make_unique<StaticState>();
        if (w->style & SS_SUNKEN)
            w->ex_style |= WS_EX_STATICEDGE;
        const DWORD type = w->style & SS_TYPEMASK;
        // Returning TRUE without DefWindowProcA keeps the image's name, which may be an ordinal
        // rather than a string, from being stored as the window text.
        if (type == SS_BITMAP || type == SS_ICON)
            return TRUE; // the name is the image's, not a text
        return DefWindowProcA(control, message, wparam, lparam);
    }
    StaticState* s = w->data_as<StaticState>();
    if (!s)
        return DefWindowProcA(control, message, wparam, lparam);
    LRESULT result = 0;
    // Font messages are taken by the shared helper first; when it takes one, its answer is in
    // `result` and the switch never sees it.
    if (handle_font_message(control, message, wparam, lparam, result))
        return result;
    switch (message) {
    case WM_CREATE:
        load_image(control, reinterpret_cast<const CREATESTRUCTA*>(lparam));
        return 0;
    // Only the bitmap loaded at creation is deleted; one set by STM_SETIMAGE remains the caller's
    // to free.
    case WM_DESTROY:
        if (s->loaded)
            DeleteObject(s->loaded);
        s->loaded = s->image = nullptr;
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // HTTRANSPARENT lets mouse input fall through to the window beneath, so a static receives
        // clicks only with SS_NOTIFY.
        return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (w->style & SS_NOTIFY)
            notify_parent(control, STN_CLICKED);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since paint fills it itself for the kinds that need a
        // fill.
        return 1;
    case WM_PAINT:
        paint(control);
        return 0;
    case WM_SETTEXT:
        result = DefWindowProcA(control, message, wparam, lparam);
        InvalidateRect(control, nullptr, TRUE);
        return result;
    case WM_ENABLE:
        InvalidateRect(control, nullptr, TRUE);
        return 0;
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    // Only IMAGE_BITMAP changes the image; any other type leaves it. Either way the control
    // repaints and the previous image is returned without being deleted.
    case STM_SETIMAGE: {
        HANDLE old = s->image;
        if (wparam == IMAGE_BITMAP)
            s->image = reinterpret_cast<HANDLE>(lparam);
        InvalidateRect(control, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    default:
        return DefWindowProcA(control, message, wparam, lparam);
    }
}

} // namespace

void register_static_class() {
    WindowClass c;
    c.name = "Static";
    c.style = CS_DBLCLKS | CS_PARENTDC;
    c.proc = static_procedure;
    register_built_in_class(c);
}

} // namespace w95
