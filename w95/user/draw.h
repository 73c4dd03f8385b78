// draw.h: small drawing helpers of the window system (frames and controls),
// on top of the layer's GDI.  Each leaves the DC's objects and colours as it
// found them.
#pragma once

#include <windows.h>

#include <string>

namespace w95 {

// The font of the window system's own texts (captions, message boxes):
// MS Sans Serif 8, regular or bold.
HFONT message_font(bool bold = false);

void fill_rect(HDC dc, const RECT& rect, COLORREF colour);
void fill_sys(HDC dc, const RECT& rect, int colour_index);
void draw_line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);
// A one-pixel rectangle outline.
void frame_rect(HDC dc, const RECT& rect, COLORREF colour);
// A filled circle (or its outline only) inside the square at (left, top).
void fill_disc(HDC dc, int left, int top, int diameter, COLORREF colour);
// DrawTextA in a font and colour with a transparent background.
void draw_text(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format,
               COLORREF colour);
// Text of a disabled control: white, and grey above it one pixel up-left.
void draw_disabled_text(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format);
void draw_edge(HDC dc, RECT rect, UINT edge, UINT flags);
// A small black arrow triangle pointing up (or down) centred in `rect`.
void draw_arrow(HDC dc, const RECT& rect, bool up, COLORREF colour);

} // namespace w95
