// png.cpp: writing surfaces (the virtual screen, bitmaps) as PNG files with
// libpng, whole or a rectangle of them.
#include "../kernel/temporaries.h"
#include "gdi.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace w95 {

bool save_png(const Surface& surface, const RECT& part, const std::string& host_path) {
    const RECT r = gdi::intersect(part, {0, 0, surface.width, surface.height});
    if (gdi::is_empty(r) || surface.pixels.size() != size_t(surface.width) * surface.height)
        return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = surface.at(r.left + x, r.top + y);
            uint8_t* out = &rgb[(size_t(y) * width + x) * 3];
            out[0] = static_cast<uint8_t>(pixel >> 16);
            out[1] = static_cast<uint8_t>(pixel >> 8);
            out[2] = static_cast<uint8_t>(pixel);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), width * 3, nullptr))
        return false;
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), width * 3, nullptr))
        return false;
    // Written to a fresh temporary beside the target and renamed, so no
    // reader sees half a file and no existing name is written through.
    HostTemporary temporary(host_path);
    return temporary.ok() &&
           temporary.write_all({reinterpret_cast<const char*>(bytes.data()), size}) &&
           temporary.commit(false);
}

bool save_png(const Surface& surface, const std::string& host_path) {
    return save_png(surface, {0, 0, surface.width, surface.height}, host_path);
}

} // namespace w95
