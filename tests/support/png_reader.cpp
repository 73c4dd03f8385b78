// png_reader.cpp: PNG files back into pixels with libpng's simplified API.
#include "png_reader.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace testing_support {

// Two simplified-API calls do the work: begin reads the header, then finish decodes into a buffer
// sized for the RGB format set between them; if either fails, the result is nullopt.
std::optional<w95::Surface> ReadPng(const std::string& host_path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, host_path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return std::nullopt;
    w95::Surface s(static_cast<int>(image.width), static_cast<int>(image.height));
    // Each pixel's three bytes pack as 0x00RRGGBB: bytes 10, 20, 30 give 0x000A141E.
    for (size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] =
            (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    return s;
}

} // namespace testing_support
