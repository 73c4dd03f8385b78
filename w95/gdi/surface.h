// surface.h: pixel surfaces and the device contexts that draw on them.
//
// The contract between drawing (GDI) and the window system (USER):
//
// - Surface: a 32-bit pixel buffer (0x00RRGGBB).  The virtual screen is one
//   (screen_surface(), sized from the machine's screen setting); a bitmap
//   selected into a memory DC is another.
// - The window system asks for a DC onto the screen with create_surface_dc():
//   the origin is where the window's client (or whole window) area starts on
//   the screen, the clip rectangle (screen coordinates) is the visible part.
//   GetDC/BeginPaint return such DCs; ReleaseDC/EndPaint give them back with
//   release_surface_dc().
// - Text: the layer draws with one real proportional font (FreeType), in the
//   sizes a dialog template asks for; font metrics give the dialog base units.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace w95 {

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // row-major, 0x00RRGGBB

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The virtual screen (created on first use with the machine's screen size).
Surface& screen_surface();

// A DC drawing onto `surface` with logical (0,0) at `origin` (surface
// coordinates) and every pixel outside `clip` (surface coordinates) left alone.
HDC create_surface_dc(Surface* surface, POINT origin, RECT clip);
void release_surface_dc(HDC dc);

// Writes a surface (or a part of it) as a PNG file; false when it cannot.
bool save_png(const Surface& surface, const std::string& host_path);
bool save_png(const Surface& surface, const RECT& part, const std::string& host_path);

// The font of dialogs: the face named by a template is mapped onto the
// layer's proportional font at the template's point size.
HFONT dialog_font(const char* face, int point_size, bool bold = false);
// Average character width and height of a font, as GetTextMetricsA gives
// them (tmAveCharWidth, tmHeight): the base of dialog units.
SIZE font_base_units(HFONT font);
// Width and height in pixels of a single-line text in a font.
SIZE text_extent(HFONT font, const std::string& text);

} // namespace w95
