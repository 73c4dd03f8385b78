// szdd_fuzz.cpp: libFuzzer target for compressed sources.  Expands the
// input as an SZDD file (with a small output limit, so a header that claims
// a huge length is refused quickly), touches every byte that comes out, and
// reads the version information of what it expanded to (or of the input
// itself when it is not compressed), as the file installer does with a
// source, querying a string of it.
#include "../w95/version/szdd.h"
#include "../w95/version/version_info.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

volatile uint8_t g_sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> in(data, data + size);
    std::vector<uint8_t> out;
    // What does not expand is read as it is, as the installer reads a
    // source that is not compressed.
    if (w95::expand_szdd(in, out, 1 << 20) != w95::SzddResult::expanded)
        out = in;
    uint8_t sum = 0;
    for (uint8_t b : out)
        sum = static_cast<uint8_t>(sum + b);
    g_sink = sum;
    std::vector<uint8_t> raw;
    DWORD error = 0;
    if (w95::version_resource_of(out, raw, error) == w95::VersionRead::found) {
        std::vector<uint8_t> block = w95::make_version_block(raw);
        const void* value = nullptr;
        UINT length = 0;
        w95::query_version_block(block.data(), "\\StringFileInfo\\040904e4\\FileVersion", &value,
                                 &length);
    }
    return 0;
}
