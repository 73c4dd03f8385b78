// dc.cpp: device contexts.  Owns the process's DC table and the virtual
// screen; implements the surface DCs of the window system, memory DCs
// (CreateCompatibleDC, DeleteDC) and the DC's colour and mode settings.
#include "gdi.h"

#include "../kernel/kernel.h"
#include "../kernel/machine.h"

namespace w95 {

namespace gdi {

namespace {

// DC handles are numbers drawn from this range; find_dc and remove_dc look them up in the same
// table.
constexpr uintptr_t kFirstDc = 0x03000000;
constexpr uintptr_t kLastDc = 0x03FFFFFC;

// The table is built on first use and lasts for the rest of the process.
HandleTable<DeviceContext>& dc_table() {
    static HandleTable<DeviceContext> table(kFirstDc, kLastDc);
    return table;
}

// A DC with the objects Windows selects into a new one.
std::unique_ptr<DeviceContext> new_dc() {
    // Every other field keeps the default of DeviceContext; callers set the surface, origin, clip
    // and kind.
    auto dc = std::make_unique<DeviceContext>();
    dc->pen = static_cast<HPEN>(stock_object(BLACK_PEN));
    dc->brush = static_cast<HBRUSH>(stock_object(WHITE_BRUSH));
    dc->font = static_cast<HFONT>(stock_object(SYSTEM_FONT));
    return dc;
}

// The machine's screen size is used when it is positive; otherwise 640x480. The screen is filled
// with the desktop colour.
Surface new_screen() {
    const Machine& machine = Machine::current();
    const int width = machine.screen_width() > 0 ? machine.screen_width() : 640;
    const int height = machine.screen_height() > 0 ? machine.screen_height() : 480;
    return Surface(width, height, system_pixel(COLOR_DESKTOP));
}

} // namespace

HDC add_dc(std::unique_ptr<DeviceContext> dc) {
    return reinterpret_cast<HDC>(dc_table().add(std::move(dc)));
}

DeviceContext* find_dc(HDC handle) {
    return dc_table().find(reinterpret_cast<uintptr_t>(handle));
}

bool remove_dc(HDC handle) {
    return dc_table().remove(reinterpret_cast<uintptr_t>(handle));
}

// Walks every DC and compares the object against its pen, brush, font and bitmap, so the cost
// grows with the number of open DCs.
bool selected_in_any_dc(HGDIOBJ object) {
    for (const auto& [handle, dc] : dc_table().items()) {
        if (dc->pen == object || dc->brush == object || dc->font == object || dc->bitmap == object)
            return true;
    }
    return false;
}

} // namespace gdi

using namespace gdi;

// Made on first call and never replaced: reset_screen_surface assigns into this same object, so
// Surface pointers held by surface DCs still point at it.
Surface& screen_surface() {
    auto guard = lock();
    static Surface screen = new_screen();
    return screen;
}

void reset_screen_surface() {
    auto guard = lock();
    screen_surface() = new_screen();
}

// The clip is in surface coordinates, since device_clip intersects it with the surface's bounds.
// The origin shifts logical coordinates onto the surface.
HDC create_surface_dc(Surface* surface, POINT origin, RECT clip) {
    if (!surface)
        return nullptr;
    auto guard = lock();
    auto dc = new_dc();
    dc->surface = surface;
    dc->origin = origin;
    dc->clip = clip;
    return add_dc(std::move(dc));
}

// Memory DCs are left alone, so they have to go through DeleteDC. Unknown handles are ignored.
void release_surface_dc(HDC dc) {
    auto guard = lock();
    DeviceContext* context = find_dc(dc);
    if (context && !context->memory)
        remove_dc(dc);
}

Surface* dc_surface(HDC dc) {
    auto guard = lock();
    DeviceContext* context = find_dc(dc);
    return context ? context->surface : nullptr;
}

} // namespace w95

using namespace w95::gdi;
using w95::set_last_error;

extern "C" {

// A null hdc is accepted; a non-null handle must name a live DC.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    auto guard = lock();
    if (hdc && !find_dc(hdc)) {
        set_last_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = new_dc();
    dc->memory = true;
    Bitmap* bitmap = find_as<Bitmap>(default_bitmap());
    dc->bitmap = default_bitmap();
    dc->surface = &bitmap->surface;
    dc->monochrome = true;
    // Until another bitmap is selected, the clip covers a single pixel at the top left.
    dc->clip = {0, 0, 1, 1};
    return add_dc(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto guard = lock();
    DeviceContext* dc = find_dc(hdc);
    // Surface DCs are refused; they are released through release_surface_dc.
    if (!dc || !dc->memory) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The bitmap's selection mark is cleared only when it still names this DC.
    if (Bitmap* bitmap = find_as<Bitmap>(dc->bitmap); bitmap && bitmap->selected_into == hdc)
        bitmap->selected_into = nullptr;
    remove_dc(hdc);
    return TRUE;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    auto guard = lock();
    DeviceContext* dc = find_dc(hdc);
    if (!dc) {
        set_last_error(ERROR_INVALID_HANDLE);
        return 0;
    }
    // On an unknown handle or mode, 0 is returned; otherwise the previous mode is returned.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int previous = dc->bk_mode;
    dc->bk_mode = mode;
    return previous;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    auto guard = lock();
    DeviceContext* dc = find_dc(hdc);
    if (!dc) {
        set_last_error(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    const COLORREF previous = dc->bk_color;
    // The top byte is dropped; for example 0x02FF0000 is stored as 0x00FF0000. The previous colour
    // is returned.
    dc->bk_color = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    auto guard = lock();
    DeviceContext* dc = find_dc(hdc);
    if (!dc) {
        set_last_error(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    const COLORREF previous = dc->text_color;
    dc->text_color = color & 0x00FFFFFF;
    return previous;
}

} // extern "C"
