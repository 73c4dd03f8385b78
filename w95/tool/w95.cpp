// w95.cpp: the w95 command, the user's handle on simulated machines.
//
//   w95 new DIR [options]     create a machine
//   w95 report [PATH]         show a machine's state
//   ... (see usage below)
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../registry/registry.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace w95;

namespace {

const char kUsage[] =
    "usage: w95 [--machine DIR] VERB [ARGS]\n"
    "\n"
    "A simulated Windows 95 machine is a directory; W95_MACHINE (or --machine)\n"
    "names it, otherwise a default machine under ~/.local/share/w95 is used.\n"
    "\n"
    "verbs:\n"
    "  new DIR [options]   create a fresh machine in DIR\n"
    "  report [PATH]       show the machine: drives, registry, the files below\n"
    "                      PATH (default C:\\) and pending start-up renames\n"
    "  reg                 print the registry in REGEDIT4 form\n"
    "  boot                carry out what Windows does at its next start: the\n"
    "                      [Rename] section of WININIT.INI\n"
    "  help [VERB]         show help for a verb\n"
    "\n"
    "'w95 VERB --help' shows the options of a verb.\n";

const char kNewUsage[] =
    "usage: w95 new DIR [options]\n"
    "\n"
    "Creates a fresh machine in DIR: machine.ini, drive C: (drive_c/) with the\n"
    "Windows 95 directory tree, WIN.INI and SYSTEM.INI, and a registry holding\n"
    "the usual values of a new installation.\n"
    "\n"
    "options:\n"
    "  --adapter TEXT        description of the installed display adapter\n"
    "  --drive L=HOSTDIR     map drive letter L to a host directory (a CD or a\n"
    "                        floppy holding the distribution); L= leaves the\n"
    "                        drive empty (not ready).  A: is empty by default.\n"
    "  --free L=BYTES        report at most BYTES free on drive L\n"
    "  --screen WxH          screen size (default 640x480)\n";

const char kBootUsage[] =
    "usage: w95 boot\n"
    "\n"
    "Does what Windows does when it next starts: carries out the [Rename]\n"
    "section of C:\\WINDOWS\\WININIT.INI line by line (target=source moves\n"
    "source onto target, replacing it; NUL=path deletes the file), reports each\n"
    "line it could not carry out, then empties the section.  Exit status 1 when\n"
    "a line failed.\n";

const char kReportUsage[] =
    "usage: w95 report [PATH]\n"
    "\n"
    "Shows the machine: its drives and adapter, the files below PATH (a Windows\n"
    "directory, default C:\\) with their sizes, the renames pending for the\n"
    "next start, and the registry.\n";

int usage_error(const char* message) {
    std::fprintf(stderr, "w95: %s\n(run 'w95 --help' for usage)\n", message);
    return 2;
}

bool wants_help(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

int cmd_new(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kNewUsage, stdout);
        return 0;
    }
    MachineOptions options;
    std::string dir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "w95 new: %s needs a value\n", name);
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--adapter") {
            const std::string* v = value("--adapter");
            if (!v)
                return 2;
            options.adapter = *v;
        } else if (a == "--drive" || a == "--free") {
            const std::string* v = value(a.c_str());
            if (!v)
                return 2;
            if (v->size() < 2 || (*v)[1] != '=' || !std::isalpha(static_cast<unsigned char>((*v)[0])))
                return usage_error(("bad " + a + " value '" + *v + "' (expected L=...)").c_str());
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>((*v)[0])));
            if (a == "--drive") {
                options.drives[letter] = v->substr(2);
            } else {
                char* end = nullptr;
                unsigned long long bytes = std::strtoull(v->c_str() + 2, &end, 10);
                if (!end || *end)
                    return usage_error(("bad byte count in --free " + *v).c_str());
                options.free_caps[letter] = bytes;
            }
        } else if (a == "--screen") {
            const std::string* v = value("--screen");
            if (!v)
                return 2;
            if (std::sscanf(v->c_str(), "%dx%d", &options.screen_width, &options.screen_height) != 2 ||
                options.screen_width < 320 || options.screen_height < 200)
                return usage_error(("bad --screen value '" + *v + "' (expected WxH)").c_str());
        } else if (!a.empty() && a[0] == '-') {
            return usage_error(("unknown option " + a + " for 'new'").c_str());
        } else if (dir.empty()) {
            dir = a;
        } else {
            return usage_error("'new' takes one directory");
        }
    }
    if (dir.empty())
        return usage_error("'new' needs a directory");
    std::string error;
    if (!Machine::create(dir, options, error)) {
        std::fprintf(stderr, "w95 new: %s\n", error.c_str());
        return 1;
    }
    std::printf("created machine %s\n", dir.c_str());
    return 0;
}

std::string describe_error(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return "file not found";
    case ERROR_PATH_NOT_FOUND:
        return "path not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_SHARING_VIOLATION:
        return "file in use";
    case ERROR_ALREADY_EXISTS:
        return "target exists";
    case ERROR_NOT_READY:
        return "drive not ready";
    default:
        return "error " + std::to_string(code);
    }
}

// Carries out one [Rename] line; an empty string on success, else why not.
std::string carry_out_rename(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return "no '=' in the line";
    std::string target = line.substr(0, eq), source = line.substr(eq + 1);
    if (lstrcmpiA(target.c_str(), "NUL") == 0) {
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(source.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return describe_error(GetLastError());
        return "";
    }
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES)
        return "source " + source + ": " + describe_error(GetLastError());
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(target.c_str()))
            return "target " + target + ": " + describe_error(GetLastError());
    }
    if (!MoveFileA(source.c_str(), target.c_str()))
        return describe_error(GetLastError());
    return "";
}

int cmd_boot(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kBootUsage, stdout);
        return 0;
    }
    if (!args.empty())
        return usage_error("'boot' takes no arguments");
    Machine::current();
    std::vector<char> section(1 << 20);
    DWORD n = GetPrivateProfileSectionA("Rename", section.data(),
                                        static_cast<DWORD>(section.size()), "wininit.ini");
    int done = 0, failed = 0;
    for (DWORD at = 0; at < n && section[at];) {
        std::string line(&section[at]);
        at += static_cast<DWORD>(line.size()) + 1;
        std::string why = carry_out_rename(line);
        if (why.empty()) {
            ++done;
            std::printf("  done: %s\n", line.c_str());
        } else {
            ++failed;
            std::printf("  FAILED: %s (%s)\n", line.c_str(), why.c_str());
        }
    }
    if (n > 0 && !WritePrivateProfileSectionA("Rename", "\0", "wininit.ini")) {
        std::fprintf(stderr, "w95 boot: cannot empty [Rename] of WININIT.INI\n");
        return 1;
    }
    std::printf("start-up: %d rename line%s carried out, %d failed\n", done, done == 1 ? "" : "s",
                failed);
    return failed ? 1 : 0;
}

int registry_error(const RegistryError& error) {
    std::fprintf(stderr, "w95: %s%s%s: %s\n", error.path.c_str(),
                 error.line ? " line " : "", error.line ? std::to_string(error.line).c_str() : "",
                 error.message.c_str());
    return 1;
}

int cmd_reg(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs("usage: w95 reg\n\nPrints the machine's registry as a REGEDIT4 file.\n",
                   stdout);
        return 0;
    }
    if (!args.empty())
        return usage_error("'reg' takes no arguments");
    Machine::current();
    std::string text;
    RegistryError error;
    if (!machine_registry_text(text, error))
        return registry_error(error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

std::string human_bytes(uint64_t bytes) {
    char out[32];
    if (bytes >= 1024ULL * 1024 * 1024)
        std::snprintf(out, sizeof out, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
    else if (bytes >= 1024 * 1024)
        std::snprintf(out, sizeof out, "%.1f MB", bytes / (1024.0 * 1024));
    else
        std::snprintf(out, sizeof out, "%llu bytes", static_cast<unsigned long long>(bytes));
    return out;
}

// Lists the files below a Windows directory, depth first, in name order.
void list_files(const std::string& dir, int& count) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<WIN32_FIND_DATAA> entries;
    do {
        if (std::strcmp(found.cFileName, ".") && std::strcmp(found.cFileName, ".."))
            entries.push_back(found);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return lstrcmpiA(a.cFileName, b.cFileName) < 0;
    });
    std::string prefix = dir.back() == '\\' ? dir : dir + "\\";
    for (const WIN32_FIND_DATAA& e : entries) {
        std::string path = prefix + e.cFileName;
        if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::printf("  %s\\\n", path.c_str());
            list_files(path, count);
        } else {
            ++count;
            std::string flags;
            if (e.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                flags += " read-only";
            if (e.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
                flags += " hidden";
            std::printf("  %-60s %10u%s\n", path.c_str(), e.nFileSizeLow, flags.c_str());
        }
    }
}

int cmd_report(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kReportUsage, stdout);
        return 0;
    }
    if (args.size() > 1)
        return usage_error("'report' takes at most one path");
    Machine& m = Machine::current();
    std::printf("Machine %s\n", m.dir().c_str());
    std::printf("  display adapter: %s\n", m.adapter().c_str());
    std::printf("  screen: %dx%d\n\nDrives\n", m.screen_width(), m.screen_height());
    for (char letter : m.drive_letters()) {
        std::string root = std::string(1, letter) + ":\\";
        std::string host = *m.drive_root(letter);
        DWORD spc, bps, free_clusters, total;
        if (host.empty()) {
            std::printf("  %s  (no disk)\n", root.c_str());
        } else if (GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &free_clusters, &total)) {
            std::printf("  %s  %s  (%s free)\n", root.c_str(), host.c_str(),
                        human_bytes(uint64_t(spc) * bps * free_clusters).c_str());
        } else {
            std::printf("  %s  %s  (not ready)\n", root.c_str(), host.c_str());
        }
    }

    std::string top = args.empty() ? "C:\\" : args[0];
    std::printf("\nFiles below %s\n", top.c_str());
    int count = 0;
    list_files(top, count);
    std::printf("  (%d file%s)\n", count, count == 1 ? "" : "s");

    std::printf("\nPending at the next start (WININIT.INI [Rename])\n");
    std::vector<char> section(1 << 20);
    DWORD n = GetPrivateProfileSectionA("Rename", section.data(),
                                        static_cast<DWORD>(section.size()), "wininit.ini");
    if (n == 0)
        std::printf("  (nothing)\n");
    for (DWORD at = 0; at < n && section[at];) {
        std::string line(&section[at]);
        at += static_cast<DWORD>(line.size()) + 1;
        size_t eq = line.find('=');
        if (eq != std::string::npos && lstrcmpiA(line.substr(0, eq).c_str(), "NUL") == 0)
            std::printf("  delete %s\n", line.substr(eq + 1).c_str());
        else if (eq != std::string::npos)
            std::printf("  replace %s with %s\n", line.substr(0, eq).c_str(),
                        line.substr(eq + 1).c_str());
        else
            std::printf("  (not understood) %s\n", line.c_str());
    }

    std::printf("\nRegistry\n");
    std::string text;
    RegistryError error;
    if (!machine_registry_report(text, error))
        return registry_error(error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--machine") {
        setenv("W95_MACHINE", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() >= 2) {
            const char* help = args[1] == "new"      ? kNewUsage
                               : args[1] == "boot"   ? kBootUsage
                               : args[1] == "report" ? kReportUsage
                                                     : kUsage;
            std::fputs(help, stdout);
            return 0;
        }
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "new")
        return cmd_new(args);
    if (verb == "boot")
        return cmd_boot(args);
    if (verb == "reg")
        return cmd_reg(args);
    if (verb == "report")
        return cmd_report(args);
    return usage_error(("unknown verb '" + verb + "'").c_str());
}
