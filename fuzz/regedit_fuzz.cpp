// regedit_fuzz.cpp: libFuzzer target for the REGEDIT4 reader and writer.
//
// Any input must parse or be refused without a fault.  When it parses, the
// tree written back as REGEDIT4 must parse again to the very same tree, and
// writing that tree must give the same text (the writer is stable).
#include "../w95/registry/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    w95::RegistryTree first;
    w95::RegistryError error;
    if (!w95::parse_regedit4(text, first, error)) {
        if (error.line == 0 || error.message.empty()) {
            std::fprintf(stderr, "refused without a line or a reason: %s\n",
                         error.describe().c_str());
            std::abort();
        }
        return 0;
    }
    std::string written = w95::write_regedit4(first);
    w95::RegistryTree second;
    if (!w95::parse_regedit4(written, second, error)) {
        std::fprintf(stderr, "the written text does not parse: %s\n%s\n", error.describe().c_str(),
                     written.c_str());
        std::abort();
    }
    if (!(second == first)) {
        std::fprintf(stderr, "the written text parses to another tree:\n%s\n", written.c_str());
        std::abort();
    }
    if (w95::write_regedit4(second) != written) {
        std::fprintf(stderr, "writing the same tree twice gave different texts\n");
        std::abort();
    }
    (void)w95::describe_registry(first);
    return 0;
}
