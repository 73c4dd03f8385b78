// bitmap.cpp: bitmaps.  CreateCompatibleBitmap, LoadBitmapA from a module's
// bitmap resources (device-independent bitmaps without their file header,
// every field checked against the resource's bytes) and the system's own
// check-mark bitmap, drawn here.
#include "gdi.h"

#include "../kernel/kernel.h"
#include "../resource/modules.h"

#include <cstring>
#include <optional>
#include <span>

namespace w95::gdi {

namespace {

// Not among the codes windows.h lists for the program.
constexpr DWORD kErrorInvalidData = 13;
// The most pixels one bitmap may have (64 MB of pixels).
constexpr int64_t kMostPixels = int64_t(1) << 24;
constexpr uint32_t kBiRgb = 0;

class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool has(size_t offset, size_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    uint32_t u16(size_t at) const { return bytes_[at] | (bytes_[at + 1] << 8); }
    uint32_t u32(size_t at) const { return u16(at) | (u16(at + 2) << 16); }
    uint8_t u8(size_t at) const { return bytes_[at]; }
    size_t size() const { return bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
};

// The pixels of a device-independent bitmap (BITMAPINFOHEADER or the older
// BITMAPCOREHEADER, then the colour table, then the rows, bottom-up unless
// the height is negative, each padded to four bytes).  Uncompressed 1, 4, 8,
// 24 and 32 bits per pixel; anything else, or any part outside the bytes,
// gives nullopt.
std::optional<Surface> decode_dib(std::span<const uint8_t> bytes) {
    const Reader in(bytes);
    if (!in.has(0, 4))
        return std::nullopt;
    const uint32_t header_size = in.u32(0);
    int64_t width = 0, height = 0;
    uint32_t planes = 0, bits = 0, compression = kBiRgb, colors_used = 0;
    size_t entry_size = 4; // RGBQUAD; RGBTRIPLE in the core format
    if (header_size == 12) {
        if (!in.has(0, 12))
            return std::nullopt;
        width = in.u16(4);
        height = in.u16(6);
        planes = in.u16(8);
        bits = in.u16(10);
        entry_size = 3;
    } else if (header_size >= 40) {
        if (!in.has(0, header_size))
            return std::nullopt;
        width = static_cast<int32_t>(in.u32(4));
        height = static_cast<int32_t>(in.u32(8));
        planes = in.u16(12);
        bits = in.u16(14);
        compression = in.u32(16);
        colors_used = in.u32(32);
    } else {
        return std::nullopt;
    }
    const bool top_down = height < 0;
    if (top_down)
        height = -height;
    if (width <= 0 || height <= 0 || width * height > kMostPixels || planes != 1 ||
        compression != kBiRgb)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return std::nullopt;
    // The colour table: every colour for up to 8 bits (or the number the
    // header gives); an optional table before 24- and 32-bit pixels.
    size_t colors = colors_used;
    if (bits <= 8) {
        const size_t full = size_t(1) << bits;
        if (colors == 0)
            colors = full;
        if (colors > full)
            return std::nullopt;
    } else if (colors > 256) {
        return std::nullopt;
    }
    const size_t palette_at = header_size;
    if (!in.has(palette_at, colors * entry_size))
        return std::nullopt;
    auto palette = [&](size_t index) -> Pixel {
        if (index >= colors)
            return kBlackPixel;
        const size_t at = palette_at + index * entry_size;
        return (Pixel(in.u8(at + 2)) << 16) | (Pixel(in.u8(at + 1)) << 8) | in.u8(at);
    };
    const size_t pixels_at = palette_at + colors * entry_size;
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    if (!in.has(pixels_at, stride * size_t(height)))
        return std::nullopt;

    Surface surface(static_cast<int>(width), static_cast<int>(height));
    for (int row = 0; row < height; ++row) {
        const size_t at = pixels_at + size_t(row) * stride;
        const int y = top_down ? row : static_cast<int>(height) - 1 - row;
        for (int x = 0; x < width; ++x) {
            Pixel pixel = kBlackPixel;
            switch (bits) {
            case 1:
                pixel = palette((in.u8(at + x / 8) >> (7 - x % 8)) & 1);
                break;
            case 4:
                pixel = palette((in.u8(at + x / 2) >> (x % 2 ? 0 : 4)) & 0x0F);
                break;
            case 8:
                pixel = palette(in.u8(at + x));
                break;
            case 24:
            case 32: {
                const size_t p = at + size_t(x) * (bits / 8);
                pixel = (Pixel(in.u8(p + 2)) << 16) | (Pixel(in.u8(p + 1)) << 8) | in.u8(p);
                break;
            }
            }
            surface.pixels[size_t(y) * surface.width + x] = pixel;
        }
    }
    return surface;
}

// The system check mark: a 13x13 monochrome bitmap, black tick on white.
HBITMAP system_check_bitmap() {
    static const char* const kRows[] = {
        ".............", ".............", ".............", ".........#...", "........##...",
        "...#...###...", "...##.###....", "...#####.....", "....###......", ".....#.......",
        ".............", ".............", ".............",
    };
    Surface surface(13, 13, kWhitePixel);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            if (kRows[y][x] == '#')
                surface.pixels[size_t(y) * 13 + x] = kBlackPixel;
    return static_cast<HBITMAP>(add_object({Bitmap{std::move(surface), true, nullptr}}));
}

} // namespace

} // namespace w95::gdi

using namespace w95::gdi;
using w95::set_last_error;
using w95::Surface;

extern "C" {

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    auto guard = lock();
    DeviceContext* dc = find_dc(hdc);
    if (!dc) {
        set_last_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (cx < 0 || cy < 0) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero width or height gives a 1x1 monochrome bitmap.
    if (cx == 0 || cy == 0)
        return static_cast<HBITMAP>(
            add_object({Bitmap{Surface(1, 1, kBlackPixel), true, nullptr}}));
    if (int64_t(cx) * cy > kMostPixels) {
        set_last_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Compatible with what the DC draws on: monochrome for a memory DC that
    // still has its default bitmap (or another monochrome one).
    return static_cast<HBITMAP>(
        add_object({Bitmap{Surface(cx, cy, kBlackPixel), dc->monochrome, nullptr}}));
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!hInstance) {
        if (reinterpret_cast<uintptr_t>(lpBitmapName) == OBM_CHECK) {
            auto guard = lock();
            return system_check_bitmap();
        }
        set_last_error(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!lpBitmapName) {
        set_last_error(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto bytes = w95::module_resource(hInstance, w95::ResourceId(w95::resource_type::bitmap),
                                            w95::ResourceId::from_win32(lpBitmapName));
    if (!bytes)
        return nullptr; // the last error says why
    std::optional<Surface> surface = decode_dib(*bytes);
    if (!surface) {
        set_last_error(kErrorInvalidData);
        return nullptr;
    }
    auto guard = lock();
    return static_cast<HBITMAP>(add_object({Bitmap{std::move(*surface), false, nullptr}}));
}

} // extern "C"
