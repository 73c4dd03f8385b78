// program_main.cpp: main() of the programs built for the layer (the w95main
// library): it places the process in its machine and calls the program's
// WinMain.
//
//   1. The machine: W95_MACHINE, or the default machine.
//   2. The current directory: W95_CWD, or the host working directory when a
//      drive maps it, else C:\ (path.h).
//   3. The program file: W95_PROGRAM when a process of the layer started
//      this one, else the host executable's Windows path when a drive maps
//      it.  Its directory is where LoadLibraryA (and CreateProcessA) look
//      first; it is held in use while the program runs.  A program outside
//      every drive gets a note on stderr, and its libraries are looked for
//      in the current directory.
//   4. The command line after the program name: W95_COMMAND_LINE's, else
//      the arguments joined with blanks, quoted as Windows quotes them.
//   5. The interactive display, when there is one (display.h); else the
//      run is headless.
//   6. WinMain; then its 32-bit result goes to the parent (W95_EXIT_FD) or,
//      when no parent of the layer collects it and it is not 0, to stderr
//      ("NAME: exit code -1014 (0xFFFFFC0A)").  The host exit status is
//      host_exit_status(code).
//   7. The program lets go of its files and ends its registration; when it
//      was the last program of the machine and a restart was asked for, it
//      carries the restart out (programs.h) and says so on stderr.
#include "../display/display.h"
#include "../kernel/inuse.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../resource/modules.h"
#include "process.h"
#include "programs.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string host_executable() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    exe[n] = '\0';
    return exe;
}

std::string directory_of(const std::string& windows_path) {
    const size_t slash = windows_path.find_last_of('\\');
    if (slash == std::string::npos)
        return {};
    return windows_path.substr(0, slash == 2 ? 3 : slash);
}

std::string leaf_of(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

} // namespace

int main(int argc, char** argv) {
    using namespace w95;
    Machine::current();
    const StartEnvironment& start = start_environment();

    const std::string exe = host_executable();
    std::string program = start.program;
    if (program.empty())
        program = windows_path_of_host_file(exe).value_or("");
    set_running_program(program);
    InUseHold program_in_use;
    if (!program.empty()) {
        set_program_directory(directory_of(program));
        hold_in_use(program.c_str(), program_in_use);
    } else {
        std::fprintf(stderr,
                     "w95: note: %s lies on no drive of the machine; its libraries are looked "
                     "for in the current directory\n",
                     exe.c_str());
    }
    register_running_program();

    std::string arguments;
    if (start.has_command_line)
        arguments = arguments_of_command_line(start.command_line);
    else
        arguments = join_command_line(std::vector<std::string>(argv + 1, argv + argc));
    std::vector<char> command_line(arguments.begin(), arguments.end());
    command_line.push_back('\0');

    start_display(leaf_of(program.empty() ? exe : program).c_str());
    const int code = WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)),
                             nullptr, command_line.data(), SW_SHOWDEFAULT);

    if (!hand_exit_code_to_parent(code) && code != 0)
        std::fprintf(stderr, "%s: exit code %d (0x%08X)\n",
                     leaf_of(program.empty() ? exe : program).c_str(), code,
                     static_cast<unsigned>(code));
    stop_display();
    program_in_use = InUseHold();
    unregister_running_program();
    if (std::optional<StartupReport> restart = carry_out_pending_restart())
        std::fprintf(stderr, "w95: the machine restarted\n%s", describe_startup(*restart).c_str());
    std::fflush(nullptr);
    return host_exit_status(code);
}
