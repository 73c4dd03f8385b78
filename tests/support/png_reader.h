// png_reader.h: reads a PNG written by the layer back into pixels, for tests
// that look at pictures.
#pragma once

#include "w95/gdi/surface.h"

#include <optional>
#include <string>

namespace testing_support {

// The picture's pixels (0x00RRGGBB); nullopt when it is not a readable PNG.
std::optional<w95::Surface> ReadPng(const std::string& host_path);

} // namespace testing_support
