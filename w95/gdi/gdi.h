// gdi.h: the drawing layer's own pieces, shared by its source files: the
// handle tables of GDI objects and device contexts, the objects themselves,
// the pixel helpers every drawing call goes through, and the font engine.
//
// Every Win32 entry point of the layer holds the GDI lock for its whole run;
// the helpers here expect it to be held.
#pragma once

#include "surface.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <variant>

namespace w95::gdi {

std::unique_lock<std::recursive_mutex> lock();

// ---- Colours: COLORREF is 0x00BBGGRR, a surface pixel 0x00RRGGBB ----

using Pixel = uint32_t;
inline constexpr Pixel kBlackPixel = 0x000000;
inline constexpr Pixel kWhitePixel = 0xFFFFFF;

constexpr Pixel to_pixel(COLORREF color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
constexpr COLORREF to_colorref(Pixel pixel) {
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}
// The nearer of black and white, as a monochrome surface stores a colour.
Pixel to_monochrome(Pixel pixel);

// ---- Handle tables ----

// Handles are numbers in [first, last], 4 apart; each add takes the next free
// one, so a freed handle is not handed out again until the range wraps.
template <typename T> class HandleTable {
  public:
    HandleTable(uintptr_t first, uintptr_t last) : first_(first), last_(last), next_(first) {}

    uintptr_t add(std::unique_ptr<T> item) {
        while (items_.count(next_))
            advance();
        const uintptr_t handle = next_;
        advance();
        items_.emplace(handle, std::move(item));
        return handle;
    }
    T* find(uintptr_t handle) const {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : it->second.get();
    }
    bool remove(uintptr_t handle) { return items_.erase(handle) > 0; }
    const std::map<uintptr_t, std::unique_ptr<T>>& items() const { return items_; }

  private:
    void advance() { next_ = next_ >= last_ ? first_ : next_ + 4; }
    uintptr_t first_, last_, next_;
    std::map<uintptr_t, std::unique_ptr<T>> items_;
};

// ---- GDI objects ----

struct Pen {
    bool null = false;
    int width = 1;
    COLORREF color = 0;
};

struct Brush {
    bool null = false;
    COLORREF color = 0;
};

struct Font {
    LOGFONTA logfont{};
    int em = 11; // pixels per em
    bool bold = false;
    bool underline = false;
};

struct Bitmap {
    Surface surface;
    bool monochrome = false;
    HDC selected_into = nullptr; // the memory DC holding it, if any
};

struct GdiObject {
    std::variant<Pen, Brush, Font, Bitmap> value;
    bool permanent = false; // stock objects and the like: DeleteObject leaves them
};

// Adds an object; returns its handle (NULL when the table is full).
HGDIOBJ add_object(GdiObject object);
GdiObject* find_object(HGDIOBJ handle);
template <typename T> T* find_as(HGDIOBJ handle) {
    GdiObject* object = find_object(handle);
    return object ? std::get_if<T>(&object->value) : nullptr;
}
bool remove_object(HGDIOBJ handle);

// The stock object `index` (GetStockObject), NULL when there is none.
HGDIOBJ stock_object(int index);
// The 1x1 monochrome bitmap a new memory DC starts with.
HBITMAP default_bitmap();

// ---- Device contexts ----

struct DeviceContext {
    bool memory = false;        // CreateCompatibleDC, else onto a surface
    Surface* surface = nullptr; // where the pixels go
    bool monochrome = false;    // the surface holds only black and white
    POINT origin{};             // surface position of logical (0,0)
    RECT clip{};                // surface coordinates
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr; // memory DCs only
    COLORREF text_color = 0x000000;
    COLORREF bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    POINT position{}; // MoveToEx/LineTo, logical
};

HDC add_dc(std::unique_ptr<DeviceContext> dc);
DeviceContext* find_dc(HDC handle);
// find_dc, setting ERROR_INVALID_HANDLE when there is no such DC.
DeviceContext* dc_or_fail(HDC handle);
bool remove_dc(HDC handle);
// True when some DC has `object` selected.
bool selected_in_any_dc(HGDIOBJ object);

// ---- Pixels ----

// The part of the surface a DC may change: its clip within the surface.
RECT device_clip(const DeviceContext& dc);
// A colour as the DC's surface stores it (black or white on monochrome ones).
Pixel device_color(const DeviceContext& dc, COLORREF color);
// Fills `rect` (surface coordinates, right/bottom exclusive) within `clip`.
void fill_device_rect(DeviceContext& dc, RECT rect, const RECT& clip, Pixel pixel);
RECT intersect(const RECT& a, const RECT& b);
bool is_empty(const RECT& r);
// A logical rectangle in surface coordinates.
RECT to_device(const DeviceContext& dc, const RECT& logical);

// ---- Fonts and text ----

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int average_width = 0;
    int max_width = 0;
};

// A font from a LOGFONTA: every face maps onto the layer's font, bold from
// FW_SEMIBOLD on; a negative height is the em size, a positive one the cell.
Font resolve_font(const LOGFONTA& logfont);
FontMetrics font_metrics(const Font& font);
int char_width(const Font& font, unsigned char c);
int text_width(const Font& font, std::string_view text);
// Draws `text` with its cell's top-left corner at (x, y) (surface
// coordinates): ink pixels in `pixel`, inside `clip` only.
void draw_glyphs(DeviceContext& dc, const Font& font, int x, int y, std::string_view text,
                 Pixel pixel, const RECT& clip);

// The font selected into a DC (the system font when its handle went bad).
const Font& dc_font(const DeviceContext& dc);

// ---- System colours ----

Pixel system_pixel(int index);

} // namespace w95::gdi
