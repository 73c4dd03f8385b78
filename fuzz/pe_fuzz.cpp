// pe_fuzz.cpp: libFuzzer target for the PE resource reader.  Parses the
// input as a PE file and, when its headers pass, looks up every string id
// 0..300 and a few resources of each kind, by number, by name and by
// language, touching every byte returned so that a read outside the input
// shows up under AddressSanitizer.
#include "../w95/resource/pe_resources.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

volatile uint8_t g_sink;

void touch(const w95::ResourceData& data) {
    uint8_t sum = 0;
    for (uint8_t b : data.bytes)
        sum = static_cast<uint8_t>(sum + b);
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = w95::PeImage::parse(std::vector<uint8_t>(data, data + size));
    if (!image)
        return 0;

    std::u16string text;
    for (uint32_t id = 0; id <= 300; ++id) {
        if (image->find_string(id, text) == w95::ResourceLookup::found)
            g_sink = static_cast<uint8_t>(w95::to_windows_1252(text).size());
    }
    for (uint32_t id : {1021u, 2000u, 2086u, 65535u})
        image->find_string(id, text, uint16_t{0x409});

    const uint16_t types[] = {w95::resource_type::bitmap, w95::resource_type::dialog,
                              w95::resource_type::string, w95::resource_type::version};
    const uint16_t names[] = {1, 2, 5, 8, 100, 103, 105, 108, 1000, 1002, 1004};
    for (uint16_t type : types) {
        for (uint16_t name : names) {
            touch(image->find(type, name));
            touch(image->find(type, name, uint16_t{0x409}));
        }
        touch(image->find(type, w95::ResourceId::named("WIZARD")));
        touch(image->find(type, w95::ResourceId::from_win32("#103")));
    }
    touch(image->find(w95::ResourceId::named("CUSTOM"), w95::ResourceId::named("a")));
    return 0;
}
