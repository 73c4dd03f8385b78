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
//   6. The libraries the program was linked with (its .DLL files) must be
//      found as Windows finds them: in the program's directory, the current
//      directory, the system or the Windows directory of the machine.  A DLL
//      that the search does not find stops the start with a message that
//      names it and the exit code STATUS_DLL_NOT_FOUND, before WinMain.  The
//      host loader never searches the machine's folders (a drive's files are
//      not trusted host code): it takes the build's own copy, and the copy
//      the search finds must hold the same bytes, else the start fails with
//      STATUS_INVALID_IMAGE_FORMAT.
//   7. WinMain; then its 32-bit result goes to the parent (W95_EXIT_FD) or,
//      when no parent of the layer collects it and it is not 0, to stderr
//      ("NAME: exit code -1014 (0xFFFFFC0A)").  The host exit status is
//      host_exit_status(code).
//   8. The program lets go of its files and ends its registration; when it
//      was the last program of the machine and a restart was asked for, it
//      carries the restart out (programs.h) and says so on stderr.
#include "../base/text.h"
#include "../display/display.h"
#include "../kernel/confinement.h"
#include "../kernel/inuse.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../resource/modules.h"
#include "process.h"
#include "program_mark.h"
#include "programs.h"

#include <windows.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <link.h>
#include <unistd.h>

// The mark of a program built to run inside a machine: only a program that
// carries it starts as a host program of a machine (program_mark.h).
__attribute__((used, section(".w95.program"))) constexpr auto w95_program_mark =
    std::to_array(w95::kProgramMark);
static_assert(sizeof w95_program_mark == sizeof w95::kProgramMark);

namespace {

std::string host_executable() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    exe[n] = '\0';
    return exe;
}

std::string leaf_of(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

// The loaded host libraries that are DLLs of the machine (file names ending
// in ".DLL", in any case): their file name and the host file the host
// loader took.
struct LinkedDll {
    std::string name;
    std::string host_file;
};

int add_linked_dll(dl_phdr_info* info, size_t, void* dlls) {
    const std::string host_file = info->dlpi_name ? info->dlpi_name : "";
    std::string leaf = leaf_of(host_file);
    std::string upper = leaf;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".DLL") == 0)
        static_cast<std::vector<LinkedDll>*>(dlls)->push_back({leaf, host_file});
    return 0;
}

// Both must be regular files: a pipe of that name on a drive is no library.
bool same_bytes(const std::string& a, const std::string& b) {
    std::string one, two;
    return w95::read_host_file(a, one) && w95::read_host_file(b, two) && one == two;
}

constexpr int kStatusDllNotFound = static_cast<int>(0xC0000135);
constexpr int kStatusInvalidImageFormat = static_cast<int>(0xC000007B);

int refuse_start(const std::string& text, int status) {
    std::fprintf(stderr, "%s\n", text.c_str());
    MessageBoxA(nullptr, text.c_str(), "Error Starting Program", MB_OK | MB_ICONSTOP);
    return status;
}

// 0 when every DLL the program was linked with is found by the machine's
// library search (beside the program, the current, system and Windows
// directories); else the start fails as the loader fails it.  The code that
// runs is the build's own copy, which the host loader took from the build's
// library folders; the copy the machine's search finds must hold the same
// bytes, so a distribution's file of that name never runs as host code.
int check_linked_libraries(const std::string& program_name) {
    std::vector<LinkedDll> dlls;
    dl_iterate_phdr(add_linked_dll, &dlls);
    for (const LinkedDll& dll : dlls) {
        const std::optional<std::string> found = w95::find_library_file(dll.name);
        if (!found)
            return refuse_start("The program " + program_name +
                                    " cannot start: a required DLL file, " + dll.name +
                                    ", was not found.",
                                kStatusDllNotFound);
        if (!same_bytes(*found, dll.host_file))
            return refuse_start("The program " + program_name + " cannot start: " + dll.name +
                                    " is not a valid Windows image.",
                                kStatusInvalidImageFormat);
    }
    return 0;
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
        set_program_directory(windows_directory_of(program));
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
    int code = check_linked_libraries(leaf_of(program.empty() ? exe : program));
    if (code == 0)
        code = WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)), nullptr,
                       command_line.data(), SW_SHOWDEFAULT);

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
