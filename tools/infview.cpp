// infview.cpp: shows a setup.inf as the setup program reads it.
//
// Script authors use it to check what the program will see: the entry lines
// of each section after [Strings] substitution (lines the program skips are
// left out, everything from ';' on is cut), the value a key finds with the
// program's prefix rule, and the comma fields of a value.
//
//   infview PATH                 every section with its entry lines
//   infview PATH SECTION         one section, each line with its fields
//   infview PATH SECTION KEY     the value of KEY and its fields
//
// PATH is a Windows path in the simulated machine (W95_MACHINE).
#include "script/inf.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: infview PATH [SECTION [KEY]]\n"
                      "\n"
                      "Shows a setup.inf the way the setup program reads it: entry lines after\n"
                      "[Strings] substitution, the value a key finds (keys match as prefixes,\n"
                      "without regard to case) and the comma fields of values.  PATH is a Windows\n"
                      "path in the simulated machine named by W95_MACHINE, e.g. D:\\SETUP.INF.\n";

void PrintFields(const char* text) {
    int count = InfCountFields(text);
    if (count < 2)
        return;
    for (int i = 1; i <= count; ++i) {
        char field[INF_LINE_LIMIT + 1];
        InfGetField(text, i, field, INF_LINE_LIMIT, nullptr);
        std::printf("      field %d: \"%s\"\n", i, field);
    }
}

int ShowSection(const char* path, const char* section, bool fields) {
    SectionBuffer buffer;
    if (InfReadSection(path, section, &buffer) != 0)
        return 1;
    char line[INF_LINE_LIMIT + 1];
    int count = InfCountLines(&buffer);
    std::printf("[%s]  (%d entry line%s)\n", section, count, count == 1 ? "" : "s");
    if (InfFirstLine(&buffer, line, INF_LINE_LIMIT)) {
        do {
            std::printf("    %s\n", line);
            const char* value = std::strchr(line, '=');
            if (fields && value)
                PrintFields(value + 1);
        } while (InfNextLine(&buffer, line, INF_LINE_LIMIT));
    }
    InfCloseSection(&buffer);
    return 0;
}

std::vector<std::string> SectionNames(const char* path) {
    std::vector<char> names(1 << 16);
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", names.data(),
                                       static_cast<DWORD>(names.size()), path);
    std::vector<std::string> out;
    for (DWORD at = 0; at < n && names[at];) {
        out.emplace_back(&names[at]);
        at += static_cast<DWORD>(out.back().size()) + 1;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const char* path = argv[1];
    if (InfFileExists(path) != 0) {
        std::fprintf(stderr, "infview: %s: no such file in the machine\n", path);
        return 1;
    }
    if (argc == 4) {
        char value[INF_LINE_LIMIT + 1];
        int length = 0;
        InfGetValue(path, argv[2], argv[3], value, INF_LINE_LIMIT - 1, &length);
        std::printf("[%s] %s = \"%s\"  (%d characters)\n", argv[2], argv[3], value, length);
        PrintFields(value);
        return 0;
    }
    if (argc == 3)
        return ShowSection(path, argv[2], true);
    for (const std::string& name : SectionNames(path)) {
        ShowSection(path, name.c_str(), false);
        std::printf("\n");
    }
    return 0;
}
