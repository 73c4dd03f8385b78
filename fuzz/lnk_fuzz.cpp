// lnk_fuzz.cpp: libFuzzer target for shell link (.lnk) files: the decoder
// must refuse or accept any bytes without reading outside them, and what it
// accepts must survive an encode and a second decode unchanged.  Any
// mismatch aborts.
#include "../w95/shell/lnk_format.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "lnk_fuzz: %s\n", what);
        std::abort();
    }
}

bool same(const w95::ShellLinkData& a, const w95::ShellLinkData& b) {
    return a.target == b.target && a.relative_path == b.relative_path &&
           a.working_dir == b.working_dir && a.arguments == b.arguments &&
           a.description == b.description && a.icon_location == b.icon_location &&
           a.icon_index == b.icon_index && a.show_command == b.show_command &&
           a.hotkey == b.hotkey && a.file_attributes == b.file_attributes &&
           a.file_size == b.file_size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    w95::ShellLinkData link;
    std::string error;
    if (!w95::decode_shell_link(bytes, link, error)) {
        check(!error.empty(), "refused without a reason");
        return 0;
    }
    // Only a local target is written back as link information.
    const bool local = link.target.empty() || (link.target.size() >= 3 &&
                                               std::isalpha(static_cast<uint8_t>(link.target[0])) &&
                                               link.target[1] == ':' && link.target[2] == '\\');
    if (!local)
        return 0;
    std::string encoded;
    check(w95::encode_shell_link(link, encoded), "a decoded link cannot be encoded");
    w95::ShellLinkData again;
    check(w95::decode_shell_link(encoded, again, error), "an encoded link is refused");
    check(same(link, again), "the round trip changed the link");
    return 0;
}
