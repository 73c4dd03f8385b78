// w95.cpp: the w95 command, the user's handle on simulated machines.
//
//   w95 new DIR [options]     create a machine
//   w95 report [PATH]         show a machine's state
//   ... (see usage below)
#include "../kernel/machine.h"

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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--machine") {
        setenv("W95_MACHINE", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() >= 2 && args[1] == "new") {
            std::fputs(kNewUsage, stdout);
            return 0;
        }
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "new")
        return cmd_new(args);
    return usage_error(("unknown verb '" + verb + "'").c_str());
}
