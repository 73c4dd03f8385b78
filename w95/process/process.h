// process.h: the layer's side of processes (CreateProcessA and friends in
// winbase.h): which host program a program file of the machine stands for,
// Windows command lines, and how a program tells the process that started
// it its full 32-bit exit code.
//
// A process started by CreateProcessA gets its place in the machine through
// the environment, read once by w95main (program_main.h) and then removed
// so that it does not leak to the processes it starts in turn:
//   W95_MACHINE       the machine directory
//   W95_CWD           its current directory (a Windows path)
//   W95_PROGRAM       the Windows path of its program file
//   W95_COMMAND_LINE  the whole command line, as given to CreateProcessA
//   W95_EXIT_FD       a pipe on which it writes its 4-byte exit code
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace w95 {

// A program file of the machine and the host program that runs it.
struct ProgramFile {
    std::string windows_path; // full Windows path of the program file
    std::string host_program; // host executable to run
};

// Finds the program a CreateProcessA call names (see winbase.h for the
// search) and the host program behind it; nullopt with a Win32 error code
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ...).
std::optional<ProgramFile> find_program(const char* application_name, const char* command_line,
                                        DWORD& error);
// The host program behind one program file (a host path); nullopt with
// ERROR_BAD_EXE_FORMAT when the file is neither a host executable nor a
// text file naming one, or when the host program is not one the machine
// allows (Machine::host_programs(); see process.cpp) or carries no mark of
// a program built to run inside a machine (program_mark.h), and with
// ERROR_FILE_NOT_FOUND when an allowed program named is missing.
// `owner_chosen`: the machine's owner named this file directly (`w95 run`
// on a host file outside every drive), so whatever it is or names may run.
std::optional<std::string> host_program_of(const std::string& host_file, DWORD& error,
                                           bool owner_chosen = false);

// Starts a host program as a process of the machine: the core of
// CreateProcessA, also used by `w95 run` for host programs outside the
// drives (windows_path empty).  Fills the process information; false with
// a Win32 error code.
bool start_program(const ProgramFile& program, const std::string& command_line,
                   const std::string& current_directory, PROCESS_INFORMATION& info, DWORD& error);

// The host exit status for a 32-bit exit code: the code itself when it fits
// in 0..255, else its low 8 bits, or 255 when those are 0 (a failing code
// never reads as success).
int host_exit_status(int code);

// The directory of the program this process runs (a Windows path; empty
// when unknown): CreateProcessA looks there first, as LoadLibraryA does.
void set_running_program(const std::string& windows_path);
const std::string& running_program();

// The words of a Windows command line, as the C runtime splits them
// (blanks separate words, double quotes group them, backslashes escape a
// quote), and the reverse: words joined with blanks, quoted where needed.
std::vector<std::string> split_command_line(const std::string& line);
std::string join_command_line(const std::vector<std::string>& words);
// The part of a command line after the program name, blanks skipped: what
// WinMain receives.
std::string arguments_of_command_line(const std::string& line);

// What a parent of the layer left in the environment for this process,
// read on the first call (after the current directory has been taken from
// W95_CWD) and removed from the environment.
struct StartEnvironment {
    std::string program;      // W95_PROGRAM, empty when not given
    std::string command_line; // W95_COMMAND_LINE
    bool has_command_line = false;
    int exit_fd = -1; // W95_EXIT_FD, -1 when no parent collects the code
};
const StartEnvironment& start_environment();

// Hands this process's exit code to the process that started it (when
// that is a process of the layer); true when it was handed over.
bool hand_exit_code_to_parent(int code);

} // namespace w95
