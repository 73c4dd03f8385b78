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

// The virtual screen (created on first use with the machine's screen size,
// filled with the desktop colour).
Surface& screen_surface();
// Makes the virtual screen anew (same object) with the current machine's
// screen size, filled with the desktop colour: for a process that switched
// machines.  DCs onto it stay valid; drawing is always kept inside it.
void reset_screen_surface();

// A DC drawing onto `surface` with logical (0,0) at `origin` (surface
// coordinates) and every pixel outside `clip` (surface coordinates) left alone.
// It starts as a new Windows DC does: black pen, white brush, system font,
// black text on an opaque white background.  NULL for a null surface.  The
// surface must outlive the DC.
HDC create_surface_dc(Surface* surface, POINT origin, RECT clip);
// Frees a DC made by create_surface_dc (the objects selected into it stay
// the caller's); any other handle is left alone.
void release_surface_dc(HDC dc);
// The surface a DC draws on (for a memory DC, its selected bitmap's pixels,
// valid while that bitmap stays selected); nullptr for a bad handle.
Surface* dc_surface(HDC dc);

// Writes a surface (or the part of it inside `part`) as an RGB PNG file,
// through a temporary file renamed into place; false when it cannot (an
// empty part, a directory that does not exist, ...).
bool save_png(const Surface& surface, const std::string& host_path);
bool save_png(const Surface& surface, const RECT& part, const std::string& host_path);

// The font of dialogs: the face named by a template is mapped onto the
// layer's proportional font at the template's point size (96 dots per inch;
// a size outside 1..200 is 8).  The font is shared and lives as long as the
// process: one handle per face, size and weight, and DeleteObject on it returns
// TRUE and leaves it, as for a stock object.
HFONT dialog_font(const char* face, int point_size, bool bold = false);
// The base of dialog units for a font: cx is the average width of the 52
// letters A..Z a..z rounded to the nearest pixel (the way the dialog manager
// measures), cy the font's height (tmHeight).  NULL or a bad handle: the
// system font's.
SIZE font_base_units(HFONT font);
// Width and height in pixels of a single-line text in a font (no '&'
// processing); NULL or a bad handle: the system font.
SIZE text_extent(HFONT font, const std::string& text);

} // namespace w95
