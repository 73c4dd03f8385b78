// draw.cpp: putting pixels on a DC's surface.  The pixel helpers every
// drawing call goes through (clipping, colour mapping for monochrome
// bitmaps), the drawing operations themselves, and their Win32 entry points
// Rectangle, FillRect, MoveToEx/LineTo, SetPixel/GetPixel, BitBlt,
// DrawFocusRect and DrawEdge.
#include "gdi.h"

#include "../kernel/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace w95::gdi {

namespace {

// Coordinates far outside any surface are pinned, so that shifting them by
// a DC's origin can never overflow.
constexpr int64_t kFarAway = 1 << 28;

LONG shifted(LONG value, LONG by) {
    return static_cast<LONG>(std::clamp<int64_t>(int64_t(value) + by, -kFarAway, kFarAway));
}

POINT to_device(const DeviceContext& dc, POINT logical) {
    return {shifted(logical.x, dc.origin.x), shifted(logical.y, dc.origin.y)};
}

bool contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The brush FillRect means: a brush handle, or a system colour index plus one.
const Brush* fill_brush(HBRUSH handle, Brush& system_brush) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value >= 1 && value <= COLOR_INFOBK + 1) {
        system_brush = Brush{false, to_colorref(system_pixel(static_cast<int>(value) - 1))};
        return &system_brush;
    }
    return find_as<Brush>(handle);
}

// A source pixel as the destination stores it.  Monochrome to colour: black
// becomes the destination's text colour, white its background colour.
// Colour to monochrome: the source's background colour becomes white,
// everything else black.
Pixel convert_pixel(const DeviceContext& source, const DeviceContext& target, Pixel pixel) {
    if (source.monochrome && !target.monochrome)
        return pixel == kWhitePixel ? to_pixel(target.bk_color) : to_pixel(target.text_color);
    if (!source.monochrome && target.monochrome)
        return pixel == to_pixel(source.bk_color) ? kWhitePixel : kBlackPixel;
    return pixel;
}

Pixel system_color(const DeviceContext& dc, int index) {
    return device_color(dc, to_colorref(system_pixel(index)));
}

// The outline with the DC's pen and the inside with its brush; `logical`
// is right/bottom exclusive and already ordered.  The outline runs along
// the inside of the rectangle; without a pen the filled area is one pixel
// narrower and shorter.
void draw_rectangle(DeviceContext& dc, const RECT& logical) {
    const RECT r = to_device(dc, logical);
    const RECT clip = device_clip(dc);
    const Pen* pen = find_as<Pen>(dc.pen);
    const Brush* brush = find_as<Brush>(dc.brush);
    RECT inside = {r.left, r.top, r.right - 1, r.bottom - 1};
    if (pen && !pen->null && r.right > r.left && r.bottom > r.top) {
        // A wide pen is centred on the one-pixel outline.
        const int w = pen->width, half = (w - 1) / 2;
        const Pixel ink = device_color(dc, pen->color);
        const RECT outer = {r.left - half, r.top - half, r.right - 1 - half + w,
                            r.bottom - 1 - half + w};
        inside = {outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
        fill_device_rect(dc, {outer.left, outer.top, outer.right, outer.top + w}, clip, ink);
        fill_device_rect(dc, {outer.left, outer.bottom - w, outer.right, outer.bottom}, clip, ink);
        fill_device_rect(dc, {outer.left, outer.top, outer.left + w, outer.bottom}, clip, ink);
        fill_device_rect(dc, {outer.right - w, outer.top, outer.right, outer.bottom}, clip, ink);
    }
    if (brush && !brush->null)
        fill_device_rect(dc, inside, clip, device_color(dc, brush->color));
}

int64_t floor_div(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A line with the DC's pen from `from` up to, not including, `to`
// (logical); each point a square of the pen's width.  Along the longer axis
// every step sets one point, the other coordinate rounded to the nearest
// pixel; only the steps that can reach the clip are visited.
void draw_line(DeviceContext& dc, POINT from, POINT to) {
    const Pen* pen = find_as<Pen>(dc.pen);
    if (!pen || pen->null)
        return;
    const RECT clip = device_clip(dc);
    if (is_empty(clip))
        return;
    const Pixel ink = device_color(dc, pen->color);
    const int half = (pen->width - 1) / 2;
    const POINT a = to_device(dc, from), b = to_device(dc, to);
    const bool x_major = std::abs(int64_t(b.x) - a.x) >= std::abs(int64_t(b.y) - a.y);
    // Major and minor coordinates of the start, the distances, the clip.
    const int64_t major0 = x_major ? a.x : a.y, minor0 = x_major ? a.y : a.x;
    const int64_t major_d = x_major ? int64_t(b.x) - a.x : int64_t(b.y) - a.y;
    const int64_t minor_d = x_major ? int64_t(b.y) - a.y : int64_t(b.x) - a.x;
    const int64_t steps = std::abs(major_d), direction = major_d < 0 ? -1 : 1;
    if (steps == 0)
        return;
    const int64_t low = (x_major ? clip.left : clip.top) - pen->width;
    const int64_t high = (x_major ? clip.right : clip.bottom) + pen->width;
    int64_t first = direction > 0 ? low - major0 : major0 - high;
    int64_t last = direction > 0 ? high - major0 : major0 - low;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t major = major0 + direction * i;
        const int64_t minor = minor0 + floor_div(2 * i * minor_d + steps, 2 * steps);
        const int64_t x = x_major ? major : minor, y = x_major ? minor : major;
        if (x < clip.left - pen->width || x > clip.right + pen->width ||
            y < clip.top - pen->width || y > clip.bottom + pen->width)
            continue;
        const LONG px = static_cast<LONG>(x) - half, py = static_cast<LONG>(y) - half;
        fill_device_rect(dc, {px, py, px + pen->width, py + pen->width}, clip, ink);
    }
}

// Copies `source` pixels onto `area` of the target (surface coordinates,
// already clipped), combined by `rop`; (shift_x, shift_y) takes a target
// pixel to its source pixel.  Source pixels outside their surface are not
// copied.  Everything is read before anything is written, since source and
// target may be the same surface.
void blit(DeviceContext& target, const RECT& area, const DeviceContext& source, int64_t shift_x,
          int64_t shift_y, DWORD rop) {
    const Surface& from = *source.surface;
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<Pixel> copied(size_t(width) * height);
    std::vector<bool> present(copied.size(), false);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const int64_t sx = area.left + col + shift_x, sy = area.top + row + shift_y;
            if (sx < 0 || sy < 0 || sx >= from.width || sy >= from.height)
                continue;
            const size_t i = size_t(row) * width + col;
            copied[i] = convert_pixel(source, target, from.at(int(sx), int(sy)));
            present[i] = true;
        }
    }
    Surface& to = *target.surface;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const size_t i = size_t(row) * width + col;
            if (!present[i])
                continue;
            Pixel& d = to.pixels[size_t(area.top + row) * to.width + area.left + col];
            d = rop == SRCAND ? (d & copied[i]) : copied[i];
        }
    }
}

// Inverts every other pixel of the outline of `logical`, visiting each pixel
// once, so that drawing the same rectangle again restores what was there.
void invert_focus_outline(DeviceContext& dc, const RECT& logical) {
    const RECT r = to_device(dc, logical);
    const RECT clip = device_clip(dc);
    if (is_empty(r))
        return;
    auto invert = [&](int x, int y) {
        if (((x + y) & 1) == 0 && contains(clip, {x, y}))
            dc.surface->pixels[size_t(y) * dc.surface->width + x] ^= kWhitePixel;
    };
    // Only the part of each side inside the clip is walked.
    for (int x = std::max(r.left, clip.left); x < std::min(r.right, clip.right); ++x) {
        invert(x, r.top);
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    for (int y = std::max(r.top + 1, clip.top); y < std::min(r.bottom - 1, clip.bottom); ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
}

// One side of a 3D border, full length (surface coordinates).
void edge_side(DeviceContext& dc, const RECT& r, UINT side, Pixel pixel, const RECT& clip) {
    RECT line = r;
    switch (side) {
    case BF_TOP:
        line.bottom = r.top + 1;
        break;
    case BF_LEFT:
        line.right = r.left + 1;
        break;
    case BF_BOTTOM:
        line.top = r.bottom - 1;
        break;
    case BF_RIGHT:
        line.left = r.right - 1;
        break;
    }
    fill_device_rect(dc, line, clip, pixel);
}

// The Windows 95 3D border: an outer and an inner line, each light on the
// top and left and dark on the bottom and right when raised, the other way
// round when sunken.  The bottom and right sides own the corners they share
// with the others.  Returns the rectangle inside the border.
RECT draw_edge(DeviceContext& dc, RECT r, UINT edge, UINT sides) {
    struct Line {
        UINT raised, sunken;
        int raised_light, raised_dark, sunken_light, sunken_dark;
    };
    const Line lines[] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW,
         COLOR_3DHILIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW,
         COLOR_3DLIGHT},
    };
    const RECT clip = device_clip(dc);
    for (const Line& line : lines) {
        if (!(edge & (line.raised | line.sunken)))
            continue;
        const bool raised = (edge & line.raised) != 0;
        const Pixel top_left = system_color(dc, raised ? line.raised_light : line.sunken_light);
        const Pixel bottom_right = system_color(dc, raised ? line.raised_dark : line.sunken_dark);
        const RECT d = to_device(dc, r);
        if (is_empty(d))
            break;
        for (UINT side : {BF_TOP, BF_LEFT})
            if (sides & side)
                edge_side(dc, d, side, top_left, clip);
        for (UINT side : {BF_BOTTOM, BF_RIGHT})
            if (sides & side)
                edge_side(dc, d, side, bottom_right, clip);
        r.left += (sides & BF_LEFT) ? 1 : 0;
        r.top += (sides & BF_TOP) ? 1 : 0;
        r.right -= (sides & BF_RIGHT) ? 1 : 0;
        r.bottom -= (sides & BF_BOTTOM) ? 1 : 0;
    }
    if (sides & BF_MIDDLE)
        fill_device_rect(dc, to_device(dc, r), clip, system_color(dc, COLOR_3DFACE));
    return r;
}

} // namespace

DeviceContext* dc_or_fail(HDC handle) {
    DeviceContext* dc = find_dc(handle);
    if (!dc)
        set_last_error(ERROR_INVALID_HANDLE);
    return dc;
}

Pixel to_monochrome(Pixel pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? kWhitePixel : kBlackPixel;
}

RECT intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool is_empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

RECT device_clip(const DeviceContext& dc) {
    if (!dc.surface)
        return {0, 0, 0, 0};
    return intersect(dc.clip, {0, 0, dc.surface->width, dc.surface->height});
}

Pixel device_color(const DeviceContext& dc, COLORREF color) {
    const Pixel pixel = to_pixel(color & 0x00FFFFFF);
    return dc.monochrome ? to_monochrome(pixel) : pixel;
}

RECT to_device(const DeviceContext& dc, const RECT& logical) {
    return {shifted(logical.left, dc.origin.x), shifted(logical.top, dc.origin.y),
            shifted(logical.right, dc.origin.x), shifted(logical.bottom, dc.origin.y)};
}

void fill_device_rect(DeviceContext& dc, RECT rect, const RECT& clip, Pixel pixel) {
    rect = intersect(rect, clip);
    if (is_empty(rect) || !dc.surface)
        return;
    Surface& s = *dc.surface;
    for (int y = rect.top; y < rect.bottom; ++y)
        std::fill_n(s.pixels.begin() + size_t(y) * s.width + rect.left, rect.right - rect.left,
                    pixel);
}

} // namespace w95::gdi

using namespace w95::gdi;
using w95::set_last_error;

extern "C" {

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return FALSE;
    draw_rectangle(*dc, {std::min(left, right), std::min(top, bottom), std::max(left, right),
                         std::max(top, bottom)});
    return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hDC);
    if (!dc)
        return 0;
    Brush system_brush;
    const Brush* brush = fill_brush(hbr, system_brush);
    if (!lprc || !brush) {
        set_last_error(lprc ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!brush->null)
        fill_device_rect(*dc, to_device(*dc, *lprc), device_clip(*dc),
                         device_color(*dc, brush->color));
    return 1;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return FALSE;
    draw_line(*dc, dc->position, {x, y});
    dc->position = {x, y};
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = to_device(*dc, POINT{x, y});
    if (!contains(device_clip(*dc), p))
        return CLR_INVALID;
    const Pixel pixel = device_color(*dc, color);
    dc->surface->pixels[size_t(p.y) * dc->surface->width + p.x] = pixel;
    return to_colorref(pixel);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = to_device(*dc, POINT{x, y});
    if (!contains(device_clip(*dc), p))
        return CLR_INVALID;
    return to_colorref(dc->surface->at(p.x, p.y));
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    auto guard = lock();
    DeviceContext* target = dc_or_fail(hdc);
    if (!target)
        return FALSE;
    if (rop != SRCCOPY && rop != SRCAND && rop != PATCOPY) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT logical = {x, y, shifted(x, std::max(cx, 0)), shifted(y, std::max(cy, 0))};
    const RECT area = intersect(to_device(*target, logical), device_clip(*target));
    if (rop == PATCOPY) {
        const Brush* brush = find_as<Brush>(target->brush);
        if (brush && !brush->null)
            fill_device_rect(*target, area, area, device_color(*target, brush->color));
        return TRUE;
    }
    DeviceContext* source = dc_or_fail(hdcSrc);
    if (!source)
        return FALSE;
    if (!is_empty(area)) {
        // Source pixel of a target pixel: shift by the offset between the
        // two logical positions and the two origins.
        const int64_t shift_x = int64_t(x1) + source->origin.x - (int64_t(x) + target->origin.x);
        const int64_t shift_y = int64_t(y1) + source->origin.y - (int64_t(y) + target->origin.y);
        blit(*target, area, *source, shift_x, shift_y, rop);
    }
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hDC);
    if (!dc || !lprc)
        return FALSE;
    invert_focus_outline(*dc, *lprc);
    return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc || !qrc)
        return FALSE;
    const RECT inside = draw_edge(*dc, *qrc, edge, grfFlags);
    if (grfFlags & BF_ADJUST)
        *qrc = inside;
    return TRUE;
}

} // extern "C"
