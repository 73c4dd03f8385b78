// procedures.cpp: 32-bit stand-ins for the addresses of window and dialog
// procedures.  Owns the process's table of procedure cookies.
//
// A window long is 32 bits, a host code address 64.  A procedure's cookie is
// the low 32 bits of its address, remembered with the whole address, so that
// GetWindowLongA(GWL_WNDPROC) gives a value that CallWindowProcA and
// SetWindowLongA take back.  A program that casts a procedure's address to
// LONG itself hands over the same low 32 bits; the whole address is then
// found among the loaded code segments (the program's own first).  Should two
// procedures share their low 32 bits, the second gets a cookie of its own.
#include "window.h"

#include <link.h>

#include <mutex>
#include <unordered_map>

namespace w95 {

namespace {

struct CookieTable {
    std::mutex mutex;
    std::unordered_map<uint32_t, uintptr_t> address_of;
    std::unordered_map<uintptr_t, uint32_t> cookie_of;
    uint32_t next_spare = 0xFFFFFF00u; // cookies for colliding addresses, counting down
};

CookieTable& cookies() {
    static CookieTable table;
    return table;
}

struct SegmentSearch {
    uint32_t low = 0;
    uintptr_t found = 0;
};

// The executable segment that holds an address with these low 32 bits.
int search_segments(dl_phdr_info* info, size_t, void* context) {
    auto* search = static_cast<SegmentSearch*>(context);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        const uintptr_t end = start + segment.p_memsz;
        uintptr_t candidate = (start & ~uintptr_t(0xFFFFFFFFu)) | search->low;
        if (candidate < start)
            candidate += uintptr_t(1) << 32;
        if (candidate < end) {
            search->found = candidate;
            return 1; // stop: the program itself is listed first
        }
    }
    return 0;
}

} // namespace

LONG code_cookie(void* code) {
    if (!code)
        return 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(code);
    CookieTable& table = cookies();
    std::lock_guard lock(table.mutex);
    if (auto it = table.cookie_of.find(address); it != table.cookie_of.end())
        return static_cast<LONG>(it->second);
    uint32_t cookie = static_cast<uint32_t>(address);
    while (cookie == 0 || table.address_of.count(cookie))
        cookie = table.next_spare--;
    table.address_of[cookie] = address;
    table.cookie_of[address] = cookie;
    return static_cast<LONG>(cookie);
}

void* code_from_cookie(LONG value) {
    if (value == 0)
        return nullptr;
    const uint32_t cookie = static_cast<uint32_t>(value);
    CookieTable& table = cookies();
    {
        std::lock_guard lock(table.mutex);
        if (auto it = table.address_of.find(cookie); it != table.address_of.end())
            return reinterpret_cast<void*>(it->second);
    }
    if constexpr (sizeof(void*) == 4)
        return reinterpret_cast<void*>(static_cast<uintptr_t>(cookie));
    SegmentSearch search;
    search.low = cookie;
    dl_iterate_phdr(search_segments, &search);
    if (!search.found)
        return nullptr;
    code_cookie(reinterpret_cast<void*>(search.found));
    return reinterpret_cast<void*>(search.found);
}

void* code_from_pointer_or_cookie(void* value) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(value);
    {
        CookieTable& table = cookies();
        std::lock_guard lock(table.mutex);
        if (table.cookie_of.count(address))
            return value;
    }
    const auto as_long = static_cast<intptr_t>(static_cast<int32_t>(address));
    if (as_long == static_cast<intptr_t>(address)) {
        if (void* code = code_from_cookie(static_cast<LONG>(as_long)))
            return code;
    }
    return value;
}

LRESULT call_procedure(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!proc)
        return 0;
    return proc(window, message, wparam, lparam);
}

} // namespace w95
