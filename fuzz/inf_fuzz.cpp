// inf_fuzz.cpp: the setup.inf reader on arbitrary bytes.
//
// One scratch machine serves the whole run; each input is written over
// C:\FUZZ\SETUP.INF.  Every section is then read, walked, looked up key by
// key and split into fields, as the program does with a real script, and
// each section as a run keeps it is compared with the same section read
// from the file afresh (a path that is not full is never kept).
#include "control/globals.h"
#include "script/inf.h"
#include "w95/kernel/machine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_root;
std::string g_inf_host;

void remove_machine() {
    std::filesystem::remove_all(g_root);
}

void make_machine() {
    char tmpl[] = "/tmp/inffuzz.XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    g_root = tmpl;
    std::string error;
    if (!w95::Machine::create(g_root + "/m", w95::MachineOptions{}, error) ||
        !w95::Machine::use(g_root + "/m", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    std::filesystem::create_directories(g_root + "/m/drive_c/FUZZ");
    g_inf_host = g_root + "/m/drive_c/FUZZ/SETUP.INF";
    if (!SetCurrentDirectoryA("C:\\FUZZ"))
        std::abort();
    std::atexit(remove_machine);
}

const char kInf[] = "C:\\FUZZ\\SETUP.INF";
// The same file through the current directory (C:\FUZZ): read every time.
const char kInfUnkept[] = ".\\SETUP.INF";

size_t block_length(const SectionBuffer& buffer) {
    const char* p = buffer.start;
    if (!p)
        return 0;
    while (p[0] || p[1])
        ++p;
    return static_cast<size_t>(p - buffer.start) + 2;
}

// A section as kept is byte for byte the section as read from the file.
void compare_with_file(const char* section) {
    SectionBuffer kept, fresh;
    if (InfReadSection(kInf, section, &kept) != 0 ||
        InfReadSection(kInfUnkept, section, &fresh) != 0)
        std::abort();
    const size_t length = block_length(kept);
    if ((kept.start == nullptr) != (fresh.start == nullptr) || length != block_length(fresh) ||
        (length > 0 && std::memcmp(kept.start, fresh.start, length) != 0))
        std::abort();
    InfCloseSection(&kept);
    InfCloseSection(&fresh);
}

void walk_section(const char* section) {
    SectionBuffer buffer;
    if (InfReadSection(kInf, section, &buffer) != 0)
        return;
    char line[INF_LINE_LIMIT + 1];
    std::vector<std::string> keys;
    if (InfFirstLine(&buffer, line, INF_LINE_LIMIT)) {
        do {
            char key[256];
            InfCopyKey(line, key, 255);
            keys.emplace_back(key);
            int fields = InfCountFields(line);
            for (int f = 1; f <= fields + 1 && f < 8; ++f) {
                char field[13];
                int number;
                InfGetField(line, f, field, 12, nullptr);
                InfGetFieldInt(line, f, &number);
            }
        } while (InfNextLine(&buffer, line, INF_LINE_LIMIT));
    }
    buffer.cursor = buffer.start;
    if (InfCountLines(&buffer) != static_cast<int>(keys.size()))
        std::abort(); // counting sees exactly the lines the walk saw
    if (buffer.cursor != buffer.start)
        std::abort();
    InfCloseSection(&buffer);
    for (size_t i = 0; i < keys.size() && i < 16; ++i) {
        char value[INF_LINE_LIMIT + 1];
        int length = -1, number;
        InfGetValue(kInf, section, keys[i].c_str(), value, INF_LINE_LIMIT - 1, &length);
        if (length < 0 || static_cast<size_t>(length) != std::strlen(value))
            std::abort();
        InfGetValueInt(kInf, section, keys[i].c_str(), &number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_root.empty())
        make_machine();
    // A new file each time (new inode), so the profile cache always sees the
    // change even within one tick of the file system's clock; the section
    // reads see it through their directory's change notification.
    std::string tmp = g_inf_host + ".new";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::rename(tmp.c_str(), g_inf_host.c_str());
    }
    std::vector<char> names(65536);
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", names.data(),
                                       static_cast<DWORD>(names.size()), kInf);
    int sections = 0;
    for (DWORD at = 0; at < n && names[at] && sections < 32; ++sections) {
        std::string name(&names[at]);
        walk_section(name.c_str());
        compare_with_file(name.c_str());
        at += static_cast<DWORD>(name.size()) + 1;
    }
    walk_section("Strings");
    walk_section("");
    compare_with_file("Strings");
    return 0;
}
