// objects.cpp: GDI objects and their handles.  Owns the process's table of
// pens, brushes, fonts and bitmaps, the stock objects, and the GDI lock;
// implements SelectObject, DeleteObject, GetStockObject, GetObjectA,
// CreatePen and CreateSolidBrush.
#include "gdi.h"

#include "../kernel/kernel.h"

#include <array>
#include <cstring>

namespace w95::gdi {

namespace {

// GDI object handles; kept apart from kernel handles, module handles and
// DC handles so that a handle of one kind is never taken for another.
constexpr uintptr_t kFirstObject = 0x01000000;
constexpr uintptr_t kLastObject = 0x01FFFFFC;

HandleTable<GdiObject>& object_table() {
    static HandleTable<GdiObject> table(kFirstObject, kLastObject);
    return table;
}

struct StockObjects {
    std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> by_index{};
    HBITMAP default_bitmap = nullptr;
};

HGDIOBJ add_permanent(GdiObject object) {
    object.permanent = true;
    return add_object(std::move(object));
}

// A stock font; `height` as in LOGFONTA (negative: the em size in pixels,
// positive: the cell height).
Font stock_font(LONG height, bool bold) {
    LOGFONTA logfont{};
    logfont.lfHeight = height;
    logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    logfont.lfCharSet = ANSI_CHARSET;
    logfont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(logfont.lfFaceName, bold ? "System" : "MS Sans Serif");
    return resolve_font(logfont);
}

StockObjects& stock() {
    static StockObjects objects = [] {
        StockObjects s;
        auto brush = [](bool null, COLORREF color) { return add_permanent({Brush{null, color}}); };
        auto pen = [](bool null, COLORREF color) { return add_permanent({Pen{null, 1, color}}); };
        s.by_index[WHITE_BRUSH] = brush(false, RGB(255, 255, 255));
        s.by_index[LTGRAY_BRUSH] = brush(false, RGB(192, 192, 192));
        s.by_index[GRAY_BRUSH] = brush(false, RGB(128, 128, 128));
        s.by_index[DKGRAY_BRUSH] = brush(false, RGB(64, 64, 64));
        s.by_index[BLACK_BRUSH] = brush(false, RGB(0, 0, 0));
        s.by_index[NULL_BRUSH] = brush(true, 0);
        s.by_index[WHITE_PEN] = pen(false, RGB(255, 255, 255));
        s.by_index[BLACK_PEN] = pen(false, RGB(0, 0, 0));
        s.by_index[NULL_PEN] = pen(true, 0);
        // The system font is the bold face with a 16-pixel cell; the GUI and
        // variable-pitch fonts are the 8-point dialog face.
        s.by_index[SYSTEM_FONT] = add_permanent({stock_font(16, true)});
        s.by_index[ANSI_VAR_FONT] = add_permanent({stock_font(-11, false)});
        s.by_index[DEFAULT_GUI_FONT] = add_permanent({stock_font(-11, false)});
        Bitmap one_pixel{Surface(1, 1, kBlackPixel), true, nullptr};
        s.default_bitmap = static_cast<HBITMAP>(add_permanent({std::move(one_pixel)}));
        return s;
    }();
    return objects;
}

// The DC slot an object of this kind goes into.
template <typename Handle> Handle& slot(DeviceContext& dc);
template <> HPEN& slot<HPEN>(DeviceContext& dc) {
    return dc.pen;
}
template <> HBRUSH& slot<HBRUSH>(DeviceContext& dc) {
    return dc.brush;
}
template <> HFONT& slot<HFONT>(DeviceContext& dc) {
    return dc.font;
}

template <typename Handle> HGDIOBJ swap_in(DeviceContext& dc, HGDIOBJ object) {
    Handle& current = slot<Handle>(dc);
    Handle previous = current;
    current = static_cast<Handle>(object);
    return previous;
}

HGDIOBJ select_bitmap(HDC handle, DeviceContext& dc, HGDIOBJ object, Bitmap& bitmap) {
    if (!dc.memory) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A bitmap lives in one memory DC at a time; the default one is shared.
    const bool shared = object == stock().default_bitmap;
    if (!shared && bitmap.selected_into && bitmap.selected_into != handle) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HGDIOBJ previous = dc.bitmap;
    if (Bitmap* old = find_as<Bitmap>(previous); old && old->selected_into == handle)
        old->selected_into = nullptr;
    if (!shared)
        bitmap.selected_into = handle;
    dc.bitmap = static_cast<HBITMAP>(object);
    dc.surface = &bitmap.surface;
    dc.monochrome = bitmap.monochrome;
    dc.origin = {0, 0};
    dc.clip = {0, 0, bitmap.surface.width, bitmap.surface.height};
    return previous;
}

} // namespace

std::unique_lock<std::recursive_mutex> lock() {
    static std::recursive_mutex mutex;
    return std::unique_lock<std::recursive_mutex>(mutex);
}

HGDIOBJ add_object(GdiObject object) {
    const uintptr_t handle = object_table().add(std::make_unique<GdiObject>(std::move(object)));
    return reinterpret_cast<HGDIOBJ>(handle);
}

GdiObject* find_object(HGDIOBJ handle) {
    return object_table().find(reinterpret_cast<uintptr_t>(handle));
}

bool remove_object(HGDIOBJ handle) {
    return object_table().remove(reinterpret_cast<uintptr_t>(handle));
}

HGDIOBJ stock_object(int index) {
    if (index < 0 || index >= static_cast<int>(stock().by_index.size()))
        return nullptr;
    return stock().by_index[index];
}

HBITMAP default_bitmap() {
    return stock().default_bitmap;
}

} // namespace w95::gdi

using namespace w95::gdi;
using w95::set_last_error;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i) {
    auto guard = lock();
    HGDIOBJ object = stock_object(i);
    if (!object)
        set_last_error(ERROR_INVALID_PARAMETER);
    return object;
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle != PS_SOLID && iStyle != PS_NULL) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto guard = lock();
    Pen pen{iStyle == PS_NULL, cWidth < 1 ? 1 : cWidth, color & 0x00FFFFFF};
    return static_cast<HPEN>(add_object({pen}));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto guard = lock();
    return static_cast<HBRUSH>(add_object({Brush{false, color & 0x00FFFFFF}}));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto guard = lock();
    DeviceContext* dc = find_dc(hdc);
    GdiObject* object = find_object(h);
    if (!dc || !object) {
        set_last_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (std::holds_alternative<Pen>(object->value))
        return swap_in<HPEN>(*dc, h);
    if (std::holds_alternative<Brush>(object->value))
        return swap_in<HBRUSH>(*dc, h);
    if (std::holds_alternative<Font>(object->value))
        return swap_in<HFONT>(*dc, h);
    return select_bitmap(hdc, *dc, h, std::get<Bitmap>(object->value));
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto guard = lock();
    GdiObject* object = find_object(ho);
    if (!object) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->permanent)
        return TRUE; // deleting a stock object is allowed and does nothing
    // An object still selected into a DC is not deleted.
    if (selected_in_any_dc(ho))
        return FALSE;
    remove_object(ho);
    return TRUE;
}

int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
    auto guard = lock();
    GdiObject* object = find_object(h);
    if (!object) {
        set_last_error(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (const Bitmap* bitmap = std::get_if<Bitmap>(&object->value)) {
        if (!pv)
            return sizeof(BITMAP);
        if (c < static_cast<int>(sizeof(BITMAP))) {
            set_last_error(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        BITMAP info{};
        info.bmWidth = bitmap->surface.width;
        info.bmHeight = bitmap->surface.height;
        info.bmPlanes = 1;
        info.bmBitsPixel = bitmap->monochrome ? 1 : 32;
        // Rows of a device bitmap are padded to a 16-bit boundary.
        info.bmWidthBytes = ((info.bmWidth * info.bmBitsPixel + 15) / 16) * 2;
        std::memcpy(pv, &info, sizeof info);
        return sizeof(BITMAP);
    }
    if (const Font* font = std::get_if<Font>(&object->value)) {
        if (!pv)
            return sizeof(LOGFONTA);
        if (c < static_cast<int>(sizeof(LOGFONTA))) {
            set_last_error(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(pv, &font->logfont, sizeof(LOGFONTA));
        return sizeof(LOGFONTA);
    }
    set_last_error(ERROR_INVALID_PARAMETER);
    return 0;
}

} // extern "C"
