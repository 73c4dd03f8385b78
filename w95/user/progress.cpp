// progress.cpp: the progress bar of the common controls
// ("msctls_progress32"): a range, a position and a step, drawn as Windows
// 95 draws it, a row of navy blocks in a sunken box.
#include "controls.h"
#include "draw.h"

#include <commctrl.h>

#include <algorithm>

namespace w95 {

namespace {

// Holds the range the bar covers (min to max), the current position, which clamp keeps inside that
// range, and the amount PBM_STEPIT adds.
struct ProgressState : ControlState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int step = 10;
};

// Limits a value to min..max; when max is below min the upper bound becomes min, so every value
// clamps to min. With min 0 and max 100, 150 gives 100 and -5 gives 0.
int clamp(const ProgressState& s, int value) {
    return std::max(s.min, std::min(value, std::max(s.min, s.max)));
}

// Fills the client area with the button face, then draws blocks inside a one-pixel margin, each
// two thirds of the inner height wide with two-pixel gaps. With a 102 by 22 client area, range
// 0..100 and position 50, the inner width is 100, blocks are 13 wide and start at x 0, 15, 30 and
// 45; the last block runs to 58, past the filled width of 50, because only the right edge of the
// bar cuts a block short.
void paint(HWND bar, ProgressState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    // EndPaint still pairs the BeginPaint call when no device context was returned.
    if (!dc) {
        EndPaint(bar, &ps);
        return;
    }
    RECT client;
    GetClientRect(bar, &client);
    fill_sys(dc, client, COLOR_BTNFACE);
    const int inner_width = client.right - 2;
    const int height = client.bottom - 2;
    const int range = s.max - s.min;
    if (range > 0 && inner_width > 0 && height > 0) {
        // The product is taken in 64 bits so a large position times the width cannot overflow int
        // before the division.
        const int filled =
            static_cast<int>(static_cast<long long>(s.pos - s.min) * inner_width / range);
        const int block = std::max(1, height * 2 / 3);
        for (int x = 0; x < filled; x += block + 2) {
            RECT r{1 + x, 1, 1 + std::min(x + block, inner_width), 1 + height};
            fill_sys(dc, r, COLOR_HIGHLIGHT);
        }
    }
    EndPaint(bar, &ps);
}

LRESULT CALLBACK progress_procedure(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(bar);
    if (!w)
        return 0;
    // The state is created before DefWindowProcA sees WM_NCCREATE; a bar with no border and no
    // edge style is given a static edge.
    if (message == WM_NCCREATE) {
        w->data = std::make_unique<ProgressState>();
        if (!(w->style & WS_BORDER) && !(w->ex_style & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)))
            w->ex_style |= WS_EX_STATICEDGE;
        return DefWindowProcA(bar, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE has set up the state get the default handling.
    ProgressState* s = w->data_as<ProgressState>();
    if (!s)
        return DefWindowProcA(bar, message, wparam, lparam);
    LRESULT result = 0;
    if (handle_font_message(bar, message, wparam, lparam, result))
        return result;
    // PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT fall through to the end and return this previous
    // position.
    const int old_pos = s->pos;
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(bar, *s);
        return 0;
    case PBM_SETRANGE: {
        // The new range is two unsigned 16-bit words of lparam, and the old range is returned
        // packed the same way.
        const LRESULT old = MAKELRESULT(s->min, s->max);
        s->min = LOWORD(lparam);
        s->max = HIWORD(lparam);
        s->pos = clamp(*s, s->pos);
        InvalidateRect(bar, nullptr, TRUE);
        return old;
    }
    case PBM_SETPOS:
        // Only the low word of wparam counts, read as unsigned.
        s->pos = clamp(*s, static_cast<int>(static_cast<WORD>(wparam)));
        break;
    case PBM_DELTAPOS:
        // The delta is the low word of wparam, read as signed, so 0xFFFF moves the bar back by
        // one.
        s->pos = clamp(*s, s->pos + static_cast<int>(static_cast<short>(wparam)));
        break;
    case PBM_SETSTEP: {
        const int old = s->step;
        // The step is signed, so a negative step makes PBM_STEPIT run the bar backwards.
        s->step = static_cast<short>(wparam);
        return old;
    }
    case PBM_STEPIT: {
        // Past either end the bar starts over from the other.
        const int range = s->max - s->min;
        // With range 0..100 and step 10, position 95 goes to 105, which wraps to 0 + 105 % 100 =
        // 5; with step -10, position 5 goes to -5, which wraps to 100 - 105 % 100 = 95.
        int pos = s->pos + s->step;
        if (range > 0 && pos > s->max)
            pos = s->min + (pos - s->min) % range;
        else if (range > 0 && pos < s->min)
            pos = s->max - (s->max - pos) % range;
        s->pos = clamp(*s, pos);
        break;
    }
    default:
        return DefWindowProcA(bar, message, wparam, lparam);
    }
    // No erase is asked for, because WM_ERASEBKGND does nothing here and paint fills the whole
    // background itself.
    if (s->pos != old_pos)
        InvalidateRect(bar, nullptr, FALSE);
    return old_pos;
}

} // namespace

// CS_HREDRAW and CS_VREDRAW make a resize repaint the whole bar, since block positions depend on
// its width and height.
void register_progress_class() {
    WindowClass c;
    c.name = PROGRESS_CLASSA;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.proc = progress_procedure;
    register_built_in_class(c);
}

} // namespace w95
