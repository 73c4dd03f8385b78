// draw.cpp: the window system's drawing helpers (see draw.h).
#include "draw.h"

#include "../gdi/surface.h"
#include "window.h"

#include <algorithm>
#include <cmath>

namespace w95 {

HFONT message_font(bool bold) {
    return dialog_font("MS Sans Serif", 8, bold);
}

// A brush is made and deleted on each call, so nothing is left behind in the DC.
void fill_rect(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Uses the Win32 rule that a system colour index plus one can stand in for a brush. Nothing is
// created, so nothing is deleted.
void fill_sys(HDC dc, const RECT& rect, int colour_index) {
    FillRect(dc, &rect, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(colour_index + 1)));
}

void draw_line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws four one-pixel strips that overlap at the corners. An empty or inverted rectangle draws
// nothing.
void frame_rect(HDC dc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    fill_rect(dc, {r.left, r.top, r.right, r.top + 1}, colour);
    fill_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fill_rect(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
    fill_rect(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

void fill_disc(HDC dc, int left, int top, int diameter, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    const double r = diameter / 2.0;
    for (int row = 0; row < diameter; ++row) {
        const double dy = row + 0.5 - r;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const int from = static_cast<int>(std::lround(r - half));
        const int to = static_cast<int>(std::lround(r + half));
        if (to > from) {
            RECT line{left + from, top + row, left + to, top + row + 1};
            FillRect(dc, &line, brush);
        }
    }
    DeleteObject(brush);
}

// The font is selected only when given. The rect is taken by value because DrawTextA may change
// it.
void draw_text(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format,
               COLORREF colour) {
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, colour);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    if (old_font)
        SelectObject(dc, old_font);
}

// The highlight copy is drawn one pixel right and down, then the grey text over it at the rect
// itself.
void draw_disabled_text(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format) {
    draw_text(dc, font, text, offset(rect, 1, 1), format, GetSysColor(COLOR_BTNHIGHLIGHT));
    draw_text(dc, font, text, rect, format, GetSysColor(COLOR_GRAYTEXT));
}

void draw_edge(HDC dc, RECT rect, UINT edge, UINT flags) {
    DrawEdge(dc, &rect, edge, flags);
}

// Draws four rows of widths 1, 3, 5 and 7 centred on cx. Pointing up, they run from y=cy-2 down to
// cy+1 with the narrowest on top; pointing down, the narrowest row is at cy+1.
void draw_arrow(HDC dc, const RECT& rect, bool up, COLORREF colour) {
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        fill_rect(dc, {cx - i, y, cx + i + 1, y + 1}, colour);
    }
}

} // namespace w95
