// w95.cpp: the w95 command, the user's handle on simulated machines.
//
//   w95 new DIR [options]     create a machine
//   w95 report [PATH]         show a machine's state
//   ... (see usage below)
#include "../automation/picture.h"
#include "../kernel/confinement.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../process/process.h"
#include "../process/programs.h"
#include "../process/startup.h"
#include "../registry/registry.h"
#include "check.h"
#include "installed.h"
#include "snapshot.h"
#include "system_programs.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace w95;

namespace {

const char kUsage[] = "usage: w95 [--machine DIR] VERB [ARGS]\n"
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
                      "  run [--cmdline TEXT] PROGRAM [ARGS]\n"
                      "                      run a program in the machine and wait for it\n"
                      "  shot MODULE ID OUT.png | shot --message TEXT OUT.png\n"
                      "                      write a picture of a dialog of a resource module, or\n"
                      "                      of a message box\n"
                      "  disk [L: FOLDER | L: --eject]\n"
                      "                      show or change the disks in the removable drives\n"
                      "  uninstall [NAME]    list the programs that can be removed, or remove one\n"
                      "                      as the list of removable programs does\n"
                      "  snapshot NAME       record the machine's state; diff NAME shows what\n"
                      "                      changed since\n"
                      "  check SETUP.INF [--disks FOLDER...] [--json]\n"
                      "                      check a setup script as the setup program reads it\n"
                      "  help [VERB]         show help for a verb\n"
                      "\n"
                      "'w95 VERB --help' shows the options of a verb.\n";

const char kUninstallUsage[] =
    "usage: w95 uninstall          list the machine's uninstall registrations\n"
    "       w95 uninstall NAME     run the UninstallString of one of them\n"
    "\n"
    "The registrations are the subkeys of\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall;\n"
    "each is listed with its key name, its DisplayName and its UninstallString.\n"
    "NAME is a key name or a DisplayName (either without regard to case).  The\n"
    "recorded command line is started as Windows's list of removable programs\n"
    "starts it (CreateProcess with the whole text as the command line) and\n"
    "waited for; exit code, restart and exit status are as for 'w95 run'.\n"
    "Exit status 1 when NAME names no registration, 127 when its command\n"
    "cannot be started.\n";

const char kDiskUsage[] =
    "usage: w95 disk               list the removable drives and their disks\n"
    "       w95 disk L: FOLDER     insert the host folder FOLDER as the disk of L:\n"
    "       w95 disk L: --eject    take the disk out of L: (its files are then\n"
    "                              \"not ready\")\n"
    "\n"
    "A: and B: are removable, and so are the drives that 'w95 new --removable'\n"
    "named.  The change is seen at once by the programs running in the machine,\n"
    "so a disk prompt can be answered by inserting the next disk.  Automation\n"
    "scripts do the same with the action 'disk L: \"FOLDER\"' or 'disk L: eject'.\n";

const char kNewUsage[] =
    "usage: w95 new DIR [options]\n"
    "\n"
    "Creates a fresh machine in DIR: machine.ini, drive C: (drive_c/) with the\n"
    "Windows 95 directory tree, WIN.INI and SYSTEM.INI, and a registry holding\n"
    "the usual values of a new installation.  The text viewer built beside w95\n"
    "(NOTEPAD.EXE) is placed where the registry says text and rich-text files\n"
    "open (C:\\WINDOWS\\NOTEPAD.EXE, C:\\Program Files\\Accessories\\WORDPAD.EXE).\n"
    "\n"
    "options:\n"
    "  --adapter TEXT        description of the installed display adapter\n"
    "  --drive L=HOSTDIR     map drive letter L to a host directory (a CD or a\n"
    "                        floppy holding the distribution); L= leaves the\n"
    "                        drive empty (not ready).  A: is empty by default.\n"
    "  --free L=BYTES        report at most BYTES free on drive L\n"
    "  --removable LETTERS   drives besides A: and B: whose disk can be changed\n"
    "                        ('w95 disk'), for example --removable D\n"
    "  --screen WxH          screen size (default 640x480; 320x200 to 4096x4096)\n"
    "  --allow HOSTPATH      let program files of the machine stand for this host\n"
    "                        program, or for the programs in this host folder\n"
    "  --clock-speed N       run the machine's clock N times as fast as the host's\n"
    "                        (1 to 100, default 1): timers, Sleep, waits and\n"
    "                        GetTickCount of every program; a 200 ms timer fires\n"
    "                        after 20 ms at speed 10\n"
    "\n"
    "A program file of the machine runs only a host program its owner allows\n"
    "([HostPrograms] in machine.ini): the folder that holds this w95 command\n"
    "(the build's programs) and every --allow.  Programs that a distribution\n"
    "brings with it, or names, run only when they are such programs.\n";

const char kBootUsage[] =
    "usage: w95 boot\n"
    "\n"
    "Does what Windows does when it next starts: carries out the [Rename]\n"
    "section of C:\\WINDOWS\\WININIT.INI line by line (target=source moves\n"
    "source onto target, replacing it; NUL=path deletes the file), reports each\n"
    "line it could not carry out and each file to delete that was not there,\n"
    "then empties the section.  Exit status 1 when a line failed (a file to\n"
    "delete that is not there is no failure).\n";

const char kRunUsage[] =
    "usage: w95 run PROGRAM [ARGS...]\n"
    "       w95 run --cmdline TEXT PROGRAM\n"
    "\n"
    "Runs a program in the machine and waits for it to end.  PROGRAM is a\n"
    "Windows path (D:\\INSTALL.EXE; a bare name is looked for in the current,\n"
    "system and Windows directories, with .EXE added when it has no extension)\n"
    "or a host path (./build/install.exe).  A program file in the machine is a\n"
    "copy of a host executable, or a text file whose first line is\n"
    "    #w95-host-program HOSTPATH\n"
    "naming one; either runs only a host program that the machine allows\n"
    "('w95 help new').  The program's current directory is W95_CWD, or the host\n"
    "working directory when a drive maps it, else C:\\; its command line is\n"
    "PROGRAM and ARGS, quoted as Windows quotes them.\n"
    "\n"
    "  --cmdline TEXT        the program receives TEXT after its name exactly as\n"
    "                        given, with no quoting added: what a Windows command\n"
    "                        line holds, such as  /s\"Phantom 7000\" /dC:\\KX\n"
    "\n"
    "A Windows exit code has 32 bits: a code other than 0 is printed in full on\n"
    "standard error (\"exit code -1014 (0xFFFFFC0A)\").  The exit status of\n"
    "'w95 run' is the code when it fits in 0..255, else its low 8 bits (255 when\n"
    "those are 0); 127 when the program cannot be started.  A restart that the\n"
    "program asked for (ExitWindowsEx) is carried out once no program of the\n"
    "machine runs any more, and reported on standard error.\n";

const char kReportUsage[] =
    "usage: w95 report [PATH]\n"
    "\n"
    "Shows the machine: its drives and adapter, the files below PATH (a Windows\n"
    "directory, default C:\\) with their sizes, the renames pending for the\n"
    "next start, the INI entries of the Windows directory that differ from a new\n"
    "machine's, the Start menu's shortcuts (target, arguments, working\n"
    "directory, description, icon), and the registry.\n";

const char kShotUsage[] =
    "usage: w95 shot MODULE ID OUT.png [--set CONTROL=TEXT ...] [--item CONTROL=TEXT ...]\n"
    "                [--buttons LIST]\n"
    "       w95 shot --message TEXT [--caption TEXT] [--type TYPE] [--icon ICON]\n"
    "                [--default N] OUT.png\n"
    "\n"
    "Writes a PNG picture of what the window system shows.\n"
    "\n"
    "The first form shows dialog template ID of the resource module MODULE (a\n"
    "host file, or a Windows path such as C:\\SETUP\\_INSTALL.LOC in the\n"
    "machine) as a dialog that nobody has filled in; a property sheet page\n"
    "appears as the one page of a wizard titled with the page's caption.\n"
    "  --set CONTROL=TEXT    gives control CONTROL (a number) this text first,\n"
    "                        and shows it if the template hides it\n"
    "  --item CONTROL=TEXT   adds an item to list box CONTROL\n"
    "  --buttons LIST        the wizard buttons a page enables, from back, next,\n"
    "                        finish (Finish in place of Next): 'next' for a\n"
    "                        first page (default: back,next)\n"
    "\n"
    "The second form shows the message box of MessageBoxA:\n"
    "  --caption TEXT        its caption (default \"Error\", as Windows has it)\n"
    "  --type TYPE           ok (default), okcancel, yesno, yesnocancel,\n"
    "                        retrycancel, abortretryignore\n"
    "  --icon ICON           none (default), stop, question, exclamation,\n"
    "                        information\n"
    "  --default N           the Nth button is the default (1 to 3)\n"
    "\n"
    "A module given as a host file is opened in a scratch machine (640x480\n"
    "screen) that is removed afterwards; so is a message box when no machine is\n"
    "named (W95_MACHINE or --machine).\n";

// Prints the message and a pointer to the general help, then returns status 2, the status every
// verb here gives for misuse; failures inside the machine return 1 and programs that cannot start
// return 127. Callers pass the c_str() of a temporary string, which lives until the end of the
// full expression, so it outlives this call.
int usage_error(const char* message) {
    std::fprintf(stderr, "w95: %s\n(run 'w95 --help' for usage)\n", message);
    return 2;
}

// Looks at every argument, not just the first, so `w95 new DIR --help` still prints help. A value
// that happens to be "--help", as in `--adapter --help`, also counts as a request for help.
bool wants_help(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

// Reads the options into a MachineOptions, creates the machine, and then places the text viewer.
// The machine is created first because place_system_programs opens it and reads its registry.
int cmd_new(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kNewUsage, stdout);
        return 0;
    }
    MachineOptions options;
    std::string dir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the option's value and moves i past it, so the loop does not read the value again
        // as an option. If the value is missing, it prints a message and returns null, and the
        // caller returns 2.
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
            if (v->size() < 2 || (*v)[1] != '=' ||
                !std::isalpha(static_cast<unsigned char>((*v)[0])))
                return usage_error(("bad " + a + " value '" + *v + "' (expected L=...)").c_str());
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>((*v)[0])));
            if (a == "--drive") {
                options.drives[letter] = v->substr(2);
            } else {
                // strtoull stops at the first character that is not a digit; *end must be the
                // terminating NUL, so "D=100k" is rejected while "D=100000" caps drive D at 100000
                // bytes. A repeated --free for the same letter overwrites the earlier one.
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
            // sscanf writes straight into options. If it parses fewer than two numbers or either
            // side is out of range, the whole value is rejected. "800x600" gives a width of 800
            // and a height of 600, while "800" gives a count of 1 and is rejected.
            if (std::sscanf(v->c_str(), "%dx%d", &options.screen_width, &options.screen_height) !=
                    2 ||
                options.screen_width < kMinScreenWidth || options.screen_width > kMaxScreenWidth ||
                options.screen_height < kMinScreenHeight ||
                options.screen_height > kMaxScreenHeight)
                return usage_error(("bad --screen value '" + *v + "' (expected WxH from " +
                                    std::to_string(kMinScreenWidth) + "x" +
                                    std::to_string(kMinScreenHeight) + " to " +
                                    std::to_string(kMaxScreenWidth) + "x" +
                                    std::to_string(kMaxScreenHeight) + ")")
                                       .c_str());
        } else if (a == "--removable") {
            const std::string* v = value("--removable");
            if (!v)
                return 2;
            // Only letters, ':' and ',' are allowed, so "D", "D:" and "D,E" pass. Each --removable
            // appends to options.removable, so `--removable D --removable E` leaves "DE".
            for (char c : *v)
                if (!std::isalpha(static_cast<unsigned char>(c)) && c != ':' && c != ',')
                    return usage_error(
                        ("bad --removable value '" + *v + "' (expected letters, D or D,E)")
                            .c_str());
            options.removable += *v;
        } else if (a == "--clock-speed") {
            const std::string* v = value("--clock-speed");
            if (!v)
                return 2;
            char* end = nullptr;
            const long speed = std::strtol(v->c_str(), &end, 10);
            // The empty check is needed because strtol on "" consumes nothing and leaves end on
            // the NUL, which would pass the *end test with speed 0. "10" gives 10, "10x" fails the
            // *end test, and numbers outside kMinClockSpeed..kMaxClockSpeed are refused.
            if (v->empty() || !end || *end || speed < kMinClockSpeed || speed > kMaxClockSpeed)
                return usage_error(("bad --clock-speed value '" + *v + "' (expected " +
                                    std::to_string(kMinClockSpeed) + " to " +
                                    std::to_string(kMaxClockSpeed) + ")")
                                       .c_str());
            options.clock_speed = static_cast<int>(speed);
        } else if (a == "--allow") {
            const std::string* v = value("--allow");
            if (!v)
                return 2;
            // realpath turns a relative or symlinked path into an absolute one before it is stored
            // in host_programs. It fails when the path does not exist, which becomes a usage
            // error.
            char resolved[PATH_MAX];
            if (!realpath(v->c_str(), resolved))
                return usage_error(
                    ("--allow: no such host program or folder '" + *v + "'").c_str());
            options.host_programs.push_back(resolved);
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
    // The programs built with this command (install.exe beside it) may run.
    char self[PATH_MAX];
    // readlink does not add a NUL, so the byte count it returns builds the string, and sizeof - 1
    // leaves room. For "/usr/local/bin/w95", rfind('/') gives "/usr/local/bin". The std::max with
    // 1 keeps "/" for an executable at the root. That folder goes to the front of host_programs,
    // ahead of every --allow. When readlink fails, tool_dir stays empty.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string tool_dir;
    if (n > 0) {
        const std::string exe(self, static_cast<size_t>(n));
        tool_dir = exe.substr(0, std::max<size_t>(exe.rfind('/'), 1));
        options.host_programs.insert(options.host_programs.begin(), tool_dir);
    }
    std::string error;
    if (!Machine::create(dir, options, error)) {
        std::fprintf(stderr, "w95 new: %s\n", error.c_str());
        return 1;
    }
    // The result is not checked: the machine already exists, and place_system_programs prints on
    // stderr each file type it could not provide, so `new` still reports the machine and exits 0.
    place_system_programs(dir, tool_dir);
    std::printf("created machine %s\n", dir.c_str());
    return 0;
}

// Takes no arguments. Machine::current() is called before the start-up work, as in the other verbs
// that act inside a machine, and its result is not kept. The report is printed in full before any
// failure is judged.
int cmd_boot(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kBootUsage, stdout);
        return 0;
    }
    if (!args.empty())
        return usage_error("'boot' takes no arguments");
    Machine::current();
    const StartupReport report = carry_out_startup();
    std::fputs(describe_startup(report).c_str(), stdout);
    // This is checked before the per-line failures, so a [Rename] section that cannot be emptied
    // gives status 1 with its own message even when every line succeeded.
    if (!report.section_emptied) {
        std::fprintf(stderr, "w95 boot: cannot empty [Rename] of WININIT.INI\n");
        return 1;
    }
    return report.failed() ? 1 : 0;
}

// The program `w95 run` was given: a Windows path or a host path.
std::optional<ProgramFile> program_to_run(const std::string& given, std::string& shown,
                                          DWORD& error) {
    // A '/' always means a host path. A bare name with no '\' or ':' counts as a host file only
    // when it exists on the host and find_program cannot find it as a Windows program. So for
    // "INSTALL.EXE", the machine's search wins whenever both exist. Anything else is looked up as
    // a Windows path.
    const bool host =
        given.find('/') != std::string::npos ||
        (given.find_first_of("\\:") == std::string::npos && access(given.c_str(), F_OK) == 0 &&
         !find_program(given.c_str(), nullptr, error));
    shown = given;
    if (!host)
        return find_program(given.c_str(), nullptr, error);
    // A host file that lies inside a mapped drive is run through its Windows path, and shown takes
    // that path, so the program sees a Windows name in its command line.
    if (std::optional<std::string> windows = windows_path_of_host_file(given)) {
        shown = *windows;
        return find_program(windows->c_str(), nullptr, error);
    }
    char resolved[PATH_MAX];
    // A host path that does not exist is reported as ERROR_FILE_NOT_FOUND, so cmd_run's message
    // reads as for a missing Windows file.
    if (!realpath(given.c_str(), resolved)) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    // A host file outside every drive was named by the machine's owner.
    std::optional<std::string> host_program = host_program_of(resolved, error, true);
    if (!host_program)
        return std::nullopt;
    // A host program outside every drive has no Windows path, so the first field of the
    // ProgramFile is left empty and only the host program is set.
    return ProgramFile{"", *host_program};
}

// Waits for a program this tool started, carries out a restart it asked
// for once it has ended, and says its full exit code when it is not 0;
// returns the exit status for the host.
int finish_started_program(PROCESS_INFORMATION& info, const char* verb, const std::string& shown) {
    // The wait has no time limit. Both handles are closed only after the exit code is read. The
    // pending restart is tried only after the program has ended.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (std::optional<StartupReport> restart = carry_out_pending_restart())
        std::fprintf(stderr, "w95: the machine restarted\n%s", describe_startup(*restart).c_str());
    // The DWORD code is reinterpreted as signed, so 0xFFFFFC0A prints as "exit code -1014
    // (0xFFFFFC0A)". host_exit_status then turns this full code into the status the host process
    // returns.
    const int full = static_cast<int>(code);
    if (full != 0)
        std::fprintf(stderr, "%s: %s: exit code %d (0x%08X)\n", verb, shown.c_str(), full,
                     static_cast<unsigned>(code));
    return host_exit_status(full);
}

// args is taken by value because --cmdline removes its first two entries in place.
int cmd_run(std::vector<std::string> args) {
    if (args.empty())
        return usage_error("'run' needs a program");
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(kRunUsage, stdout);
        return 0;
    }
    // --cmdline TEXT: the arguments exactly as a Windows command line has them.
    std::optional<std::string> raw_arguments;
    // --cmdline is recognised only as the first argument and must be followed by exactly TEXT and
    // PROGRAM. `run --cmdline "/s /d" D:\SETUP.EXE` leaves args as {D:\SETUP.EXE} and
    // raw_arguments as "/s /d".
    if (args[0] == "--cmdline") {
        if (args.size() < 3)
            return usage_error("'run --cmdline' needs the text and a program");
        if (args.size() > 3)
            return usage_error("'run --cmdline TEXT PROGRAM' takes no further arguments");
        raw_arguments = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    Machine::current();
    DWORD error = 0;
    std::string shown;
    // The program is looked up before the command line is built because the first word of the line
    // is the shown name, which may be the Windows path of a host file rather than what the user
    // typed.
    std::optional<ProgramFile> program = program_to_run(args[0], shown, error);
    PROCESS_INFORMATION info{};
    std::vector<std::string> words(args.begin(), args.end());
    words[0] = shown;
    // join_command_line quotes the words. The raw text is then added after a single blank with
    // nothing quoted, and an empty --cmdline adds nothing, not even the blank.
    std::string line = join_command_line(words);
    if (raw_arguments && !raw_arguments->empty())
        line += " " + *raw_arguments;
    // A failed lookup and a failed start end the same way, with status 127. error holds the code
    // from whichever step failed, either program_to_run or start_program.
    if (!program || !start_program(*program, line, current_directory(), info, error)) {
        std::fprintf(stderr, "w95 run: cannot start %s: %s\n", args[0].c_str(),
                     describe_win32_error(error).c_str());
        return 127;
    }
    return finish_started_program(info, "w95 run", shown);
}

// Prints "path line N: message" when the error has a line number and "path: message" when the line
// is 0. The to_string temporary lives until fprintf returns. Always returns 1.
int registry_error(const RegistryError& error) {
    std::fprintf(stderr, "w95: %s%s%s: %s\n", error.path.c_str(), error.line ? " line " : "",
                 error.line ? std::to_string(error.line).c_str() : "", error.message.c_str());
    return 1;
}

// Writes the registry text exactly as machine_registry_text produced it, using fwrite rather than
// a format string.
int cmd_reg(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs("usage: w95 reg\n\nPrints the machine's registry as a REGEDIT4 file.\n", stdout);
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

// Uses binary units and skips kilobytes. 1572864 bytes gives "1.5 MB", 3 GiB gives "3.0 GB", and
// 5000 gives "5000 bytes".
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
    // An empty result, such as a directory that does not exist, ends the recursion quietly.
    // Entries are sorted with lstrcmpiA, so "a.txt" and "B.TXT" sort as if they were the same
    // case.
    std::vector<WIN32_FIND_DATAA> entries = find_entries(dir + "\\*");
    if (entries.empty())
        return;
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return lstrcmpiA(a.cFileName, b.cFileName) < 0; });
    // Avoids a doubled backslash when dir is a root such as "C:\", which already ends in one.
    std::string prefix = dir.back() == '\\' ? dir : dir + "\\";
    for (const WIN32_FIND_DATAA& e : entries) {
        std::string path = prefix + e.cFileName;
        // A directory is printed with a trailing backslash and then listed depth first. Only files
        // add to count. The size shown is nFileSizeLow, the low 32 bits of the size.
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
    // drive_root is dereferenced without a check, so every letter from drive_letters must have a
    // root set. An empty root means no disk. For example, 8 sectors per cluster × 512 bytes × 1000
    // free clusters = 4,096,000 bytes, which prints as "3.9 MB free".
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
    // The section comes back as NUL-ended "key=value" strings followed by one more NUL, and n
    // counts the characters copied without that final NUL. The buffer is 1 MiB. With no path,
    // "wininit.ini" names the file in the Windows directory.
    std::vector<char> section(1 << 20);
    DWORD n = GetPrivateProfileSectionA("Rename", section.data(),
                                        static_cast<DWORD>(section.size()), "wininit.ini");
    if (n == 0)
        std::printf("  (nothing)\n");
    // Each step moves past one string and its NUL. The walk stops at n or at an empty string.
    for (DWORD at = 0; at < n && section[at];) {
        std::string line(&section[at]);
        at += static_cast<DWORD>(line.size()) + 1;
        std::printf("  %s\n", describe_rename_line(line).c_str());
    }

    std::printf("\n");
    // INI differences and Start menu shortcuts come first. The registry follows, printed through
    // machine_registry_report rather than the REGEDIT4 text that `reg` prints.
    print_ini_changes(stdout);
    std::printf("\n");
    print_start_menu_shortcuts(stdout);

    std::printf("\nRegistry\n");
    std::string text;
    RegistryError error;
    if (!machine_registry_report(text, error))
        return registry_error(error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// CONTROL=TEXT of --set and --item.
bool control_text(const std::string& value, std::pair<int, std::string>& out) {
    // CONTROL must come before a '=' that is not the first character. strtol with base 0 reads
    // "1000", "0x3E8" and "01750" as the same id, and end must land exactly on the '='. So
    // "1001=Hello" gives {1001, "Hello"}, "5=" gives {5, ""}, and "abc=x" or "12a=x" is refused.
    const size_t eq = value.find('=');
    if (eq == 0 || eq == std::string::npos)
        return false;
    char* end = nullptr;
    const long id = std::strtol(value.c_str(), &end, 0);
    if (end != value.c_str() + eq || id < 0 || id > 0x7FFFFFFF)
        return false;
    out = {static_cast<int>(id), value.substr(eq + 1)};
    return true;
}

int cmd_shot(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kShotUsage, stdout);
        return 0;
    }
    std::vector<std::string> positional;
    automation::DialogContent content;
    std::optional<std::string> message;
    std::string caption = "Error";
    UINT type = MB_OK;
    UINT icon = 0;
    UINT default_button = 0;
    // Every "--" option takes the next argument as its value. Any other argument, including one
    // with a single dash, is positional.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            positional.push_back(a);
            continue;
        }
        if (i + 1 >= args.size())
            return usage_error(("'shot " + a + "' needs a value").c_str());
        const std::string& v = args[++i];
        if (a == "--set" || a == "--item") {
            std::pair<int, std::string> entry;
            if (!control_text(v, entry))
                return usage_error(
                    ("bad " + a + " value '" + v + "' (expected CONTROL=TEXT)").c_str());
            (a == "--set" ? content.texts : content.items).push_back(entry);
        } else if (a == "--buttons") {
            content.wizard_buttons = 0;
            // wizard_buttons is reset each time, so the last --buttons wins. The loop runs while
            // start <= size, so the final name after the last comma is still read. "back,next"
            // gives PSWIZB_BACK|PSWIZB_NEXT. An empty value yields one empty name and is refused.
            for (size_t start = 0; start <= v.size();) {
                size_t comma = v.find(',', start);
                if (comma == std::string::npos)
                    comma = v.size();
                const std::string name = v.substr(start, comma - start);
                if (name == "back")
                    content.wizard_buttons |= PSWIZB_BACK;
                else if (name == "next")
                    content.wizard_buttons |= PSWIZB_NEXT;
                else if (name == "finish")
                    content.wizard_buttons |= PSWIZB_FINISH;
                else
                    return usage_error(("unknown wizard button '" + name + "'").c_str());
                start = comma + 1;
            }
        } else if (a == "--message") {
            message = v;
        } else if (a == "--caption") {
            caption = v;
        } else if (a == "--type") {
            // Maps each --type name to its MessageBoxA style. Matching is exact and
            // case-sensitive.
            const std::pair<const char*, UINT> types[] = {
                {"ok", MB_OK},
                {"okcancel", MB_OKCANCEL},
                {"yesno", MB_YESNO},
                {"yesnocancel", MB_YESNOCANCEL},
                {"retrycancel", MB_RETRYCANCEL},
                {"abortretryignore", MB_ABORTRETRYIGNORE}};
            auto found = std::find_if(std::begin(types), std::end(types),
                                      [&](const auto& t) { return v == t.first; });
            if (found == std::end(types))
                return usage_error(("unknown message box type '" + v + "'").c_str());
            type = found->second;
        } else if (a == "--icon") {
            // "none" maps to 0, so it adds no icon bit when the flags are combined.
            const std::pair<const char*, UINT> icons[] = {{"none", 0},
                                                          {"stop", MB_ICONHAND},
                                                          {"question", MB_ICONQUESTION},
                                                          {"exclamation", MB_ICONEXCLAMATION},
                                                          {"information", MB_ICONASTERISK}};
            auto found = std::find_if(std::begin(icons), std::end(icons),
                                      [&](const auto& t) { return v == t.first; });
            if (found == std::end(icons))
                return usage_error(("unknown message box icon '" + v + "'").c_str());
            icon = found->second;
        } else if (a == "--default") {
            if (v != "1" && v != "2" && v != "3")
                return usage_error("--default takes 1, 2 or 3");
            // Turns 1..3 into the default-button bits: "1" gives 0 (MB_DEFBUTTON1), "2" gives
            // 0x100 (MB_DEFBUTTON2), and "3" gives 0x200 (MB_DEFBUTTON3). These are ORed with the
            // type and icon below.
            default_button = static_cast<UINT>(v[0] - '1') << 8;
        } else {
            return usage_error(("unknown option " + a + " for 'shot'").c_str());
        }
    }
    std::string error;
    // --message selects the message-box form even if other options were given. It needs exactly
    // one positional argument, the output file. The scratch machine is opened only when
    // W95_MACHINE is unset or empty, which main's --machine affects. The object stays alive until
    // this function returns, so it spans the write.
    if (message) {
        if (positional.size() != 1 || !content.texts.empty() || !content.items.empty())
            return usage_error("'shot --message' takes one output file and no --set or --item");
        automation::ScratchMachine scratch;
        const char* machine = std::getenv("W95_MACHINE");
        if ((!machine || !*machine) && !scratch.open({}, error)) {
            std::fprintf(stderr, "w95 shot: %s\n", error.c_str());
            return 1;
        }
        if (!automation::write_message_box_png(*message, caption, type | icon | default_button,
                                               positional[0], error)) {
            std::fprintf(stderr, "w95 shot: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (positional.size() != 3)
        return usage_error("'shot' takes a module, a template id and an output file");
    // strtol with base 0 also takes hex ids such as 0x65. An empty string parses to 0 and is
    // refused by the id <= 0 test. Ids are limited to 1..0xFFFF.
    char* end = nullptr;
    const long id = std::strtol(positional[1].c_str(), &end, 0);
    if (*end || id <= 0 || id > 0xFFFF)
        return usage_error(("'" + positional[1] + "' is not a template id").c_str());
    // The module is loaded first because write_dialog_png needs its handle. Both steps report
    // through the same error string.
    automation::PictureModule module;
    if (!module.load(positional[0], error) ||
        !automation::write_dialog_png(module.handle(), static_cast<int>(id), content, positional[2],
                                      error)) {
        std::fprintf(stderr, "w95 shot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int cmd_disk(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kDiskUsage, stdout);
        return 0;
    }
    // With no arguments, lists only the drives the machine marks as removable, printing "(no
    // disk)" when the root is empty.
    const Machine& m = Machine::current();
    if (args.empty()) {
        for (char letter : m.drive_letters()) {
            if (!m.is_removable(letter))
                continue;
            std::string root = m.drive_root(letter).value_or("");
            std::printf("%c: %s\n", letter, root.empty() ? "(no disk)" : root.c_str());
        }
        return 0;
    }
    const std::string& drive = args[0];
    // Exactly two arguments are needed, a letter as "A" or "A:" and then a folder or the eject
    // word. Because "eject" alone also ejects, a host folder named eject must be given with a path
    // such as ./eject.
    if (args.size() != 2 || drive.size() < 1 || drive.size() > 2 ||
        !std::isalpha(static_cast<unsigned char>(drive[0])) ||
        (drive.size() == 2 && drive[1] != ':'))
        return usage_error("'disk' takes a drive letter (A:) and a folder or --eject");
    std::string folder = args[1] == "--eject" || args[1] == "eject" ? std::string() : args[1];
    std::string error;
    // change_disk receives the letter as typed, possibly lower case. The confirmation uses the
    // upper-case letter and the root the machine now holds, which can differ in form from the
    // folder that was given.
    if (!m.change_disk(drive[0], folder, error)) {
        std::fprintf(stderr, "w95 disk: %s\n", error.c_str());
        return 1;
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    if (folder.empty())
        std::printf("%c: no disk\n", letter);
    else
        std::printf("%c: %s\n", letter, m.drive_root(letter).value_or("").c_str());
    return 0;
}

// ---- uninstall ----

const char kUninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// One registration: the subkey name, and its DisplayName and UninstallString, each empty when the
// value is missing.
struct UninstallEntry {
    std::string key;
    std::string display_name;
    std::string command;
};

// A text value as stored, up to its first NUL; "" when missing.
std::string text_value(const RegistryKey& key, const char* name) {
    // If the data holds no NUL, find returns npos and substr keeps the whole string.
    const RegistryValue* value = key.find_value(name);
    if (!value)
        return {};
    return value->data.substr(0, value->data.find('\0'));
}

// Compares byte by byte with tolower, so "Foo" matches "FOO". Strings of different lengths never
// match.
bool same_text_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The registrations of the machine, in registry order.
std::optional<std::vector<UninstallEntry>> uninstall_entries() {
    RegistryTree tree;
    RegistryError error;
    if (!load_machine_registry(tree, error)) {
        registry_error(error);
        return std::nullopt;
    }
    // Goes down the key path one component at a time with find_subkey. The loop stops as soon as a
    // component is missing, so a machine without the Uninstall key yields an empty list rather
    // than an error.
    const RegistryKey* key = &tree.hive(RegistryHive::LocalMachine);
    std::string path = kUninstallKeyPath;
    for (size_t start = 0; key && start <= path.size();) {
        const size_t end = std::min(path.find('\\', start), path.size());
        key = key->find_subkey(path.substr(start, end - start));
        start = end + 1;
    }
    std::vector<UninstallEntry> entries;
    if (key)
        for (const auto& sub : key->subkeys())
            entries.push_back({sub->name(), text_value(*sub, "DisplayName"),
                               text_value(*sub, "UninstallString")});
    return entries;
}

int cmd_uninstall(const std::vector<std::string>& args) {
    if (wants_help(args)) {
        std::fputs(kUninstallUsage, stdout);
        return 0;
    }
    if (args.size() > 1)
        return usage_error("'uninstall' takes at most one name (quote a name with blanks)");
    Machine::current();
    std::optional<std::vector<UninstallEntry>> entries = uninstall_entries();
    if (!entries)
        return 1;
    if (args.empty()) {
        if (entries->empty())
            std::printf("no programs can be removed\n");
        for (const UninstallEntry& e : *entries)
            std::printf("%s\n    name:    %s\n    command: %s\n", e.key.c_str(),
                        e.display_name.empty() ? "(none)" : e.display_name.c_str(),
                        e.command.empty() ? "(none)" : e.command.c_str());
        return 0;
    }
    // Key names are tried first. The loop does not break, so when several keys match, the last one
    // is chosen. DisplayNames are tried only when no key matched, and the !chosen test keeps the
    // first such match. For example, a key "Foo" beats another entry whose DisplayName is "foo".
    const UninstallEntry* chosen = nullptr;
    for (const UninstallEntry& e : *entries)
        if (same_text_ignoring_case(e.key, args[0]))
            chosen = &e;
    for (const UninstallEntry& e : *entries)
        if (!chosen && same_text_ignoring_case(e.display_name, args[0]))
            chosen = &e;
    if (!chosen) {
        std::fprintf(
            stderr,
            "w95 uninstall: no program named '%s' can be removed ('w95 uninstall' lists them)\n",
            args[0].c_str());
        return 1;
    }
    if (chosen->command.empty()) {
        std::fprintf(stderr, "w95 uninstall: %s has no UninstallString\n", chosen->key.c_str());
        return 1;
    }
    // The whole recorded text is the command line, as the list of removable
    // programs passes it; the program is found from it as CreateProcess finds
    // it.
    std::string line = chosen->command;
    // CreateProcessA may write into its command-line buffer, so the text is copied into line and
    // passed through data(). With no application name, the program is taken from the start of the
    // command line. The current directory is inherited from this process.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        std::fprintf(stderr, "w95 uninstall: cannot start %s (the UninstallString of %s): %s\n",
                     chosen->command.c_str(), chosen->key.c_str(),
                     describe_win32_error(GetLastError()).c_str());
        return 127;
    }
    // Waiting, any restart, and the exit status are handled exactly as for `w95 run`.
    return finish_started_program(info, "w95 uninstall", chosen->command);
}

} // namespace

// --machine is recognised only as the first two arguments. It overwrites W95_MACHINE, which
// Machine::current and `shot` read later. A lone "--machine" with nothing after it is left in
// place and is later reported as an unknown verb.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--machine") {
        setenv("W95_MACHINE", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    // With no arguments, the general usage goes to stderr with status 2. "help", "--help" and "-h"
    // print to stdout with status 0. "help check" is passed to cmd_check. A verb without its own
    // text, such as reg, or an unknown one, falls back to the general usage.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() >= 2 && args[1] == "check")
            return cmd_check({"--help"});
        if (args.size() >= 2) {
            const char* help = args[1] == "new"         ? kNewUsage
                               : args[1] == "boot"      ? kBootUsage
                               : args[1] == "report"    ? kReportUsage
                               : args[1] == "run"       ? kRunUsage
                               : args[1] == "shot"      ? kShotUsage
                               : args[1] == "disk"      ? kDiskUsage
                               : args[1] == "uninstall" ? kUninstallUsage
                               : args[1] == "snapshot"  ? kSnapshotUsage
                               : args[1] == "diff"      ? kDiffUsage
                                                        : kUsage;
            std::fputs(help, stdout);
            return 0;
        }
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // The verb is removed before dispatch, so each cmd_ function sees only its own arguments.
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
    if (verb == "run")
        return cmd_run(args);
    if (verb == "shot")
        return cmd_shot(args);
    if (verb == "disk")
        return cmd_disk(args);
    if (verb == "uninstall")
        return cmd_uninstall(args);
    if (verb == "snapshot")
        return cmd_snapshot(args);
    if (verb == "diff")
        return cmd_diff(args);
    if (verb == "check")
        return cmd_check(args);
    // An unmatched verb is a usage error with status 2, the same as a bad option.
    return usage_error(("unknown verb '" + verb + "'").c_str());
}
