// process.cpp: CreateProcessA, WaitForSingleObject and GetExitCodeProcess
// over host processes, the program files of the machine, Windows command
// lines, and the hand-over of exit codes.  Owns the child processes'
// kernel objects and this process's start environment.
#include "process.h"

#include "../base/text.h"
#include "../kernel/change_notify.h"
#include "../kernel/clock.h"
#include "../kernel/confinement.h"
#include "../kernel/drive_files.h"
#include "../kernel/kernel.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "program_mark.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace w95 {

namespace {

constexpr char kHostProgramTag[] = "#w95-host-program";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// ---- Child processes ----

// A process started by CreateProcessA, shared by its process and thread
// handles; reaped once, then its exit code stays.
struct ChildProcess {
    pid_t pid = -1;
    int exit_pipe = -1; // read end: the child's 4-byte exit code
    std::mutex mutex;
    bool ended = false;
    DWORD exit_code = STILL_ACTIVE;

    ~ChildProcess() {
        if (exit_pipe >= 0)
            close(exit_pipe);
        if (!ended && pid > 0) {
            const pid_t orphan = pid; // no handle is left: reap it whenever it ends
            std::thread([orphan] { waitpid(orphan, nullptr, 0); }).detach();
        }
    }

    // Reaps the process when it has ended (waiting for it when `block`);
    // true once it has ended.
    bool reap(bool block) {
        std::lock_guard lock(mutex);
        if (ended)
            return true;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r != pid)
            return false;
        ended = true;
        int32_t handed = 0;
        if (exit_pipe >= 0 && read(exit_pipe, &handed, sizeof handed) == sizeof handed)
            exit_code = static_cast<DWORD>(handed);
        else if (WIFEXITED(status))
            exit_code = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            exit_code = static_cast<DWORD>(128 + WTERMSIG(status));
        else
            exit_code = 1;
        return true;
    }
};

struct ProcessHandle : KernelObject {
    std::shared_ptr<ChildProcess> child;
};
// A process's only thread: waiting for it waits for the process.
struct ThreadHandle : KernelObject {
    std::shared_ptr<ChildProcess> child;
};

std::shared_ptr<ChildProcess> child_of(HANDLE handle) {
    if (auto* p = lookup_kernel_object_as<ProcessHandle>(handle))
        return p->child;
    if (auto* t = lookup_kernel_object_as<ThreadHandle>(handle))
        return t->child;
    return nullptr;
}

// ---- Program files ----

std::string& running_program_storage() {
    static std::string path;
    return path;
}

// A program named without an extension gets ".EXE".
std::string with_default_extension(const std::string& name) {
    const size_t leaf = name.find_last_of("\\/:");
    const std::string last = leaf == std::string::npos ? name : name.substr(leaf + 1);
    return last.find('.') == std::string::npos ? name + ".EXE" : name;
}

// The program file a name stands for: a path as given, a bare name searched
// in the running program's directory, the current directory, the system
// directory and the Windows directory.
std::optional<ResolvedPath> locate(const std::string& given, DWORD& error) {
    const std::string name = with_default_extension(given);
    std::vector<std::string> places;
    if (name.find_first_of("\\/:") != std::string::npos) {
        places.push_back(name);
    } else {
        const Machine& machine = Machine::current();
        if (const std::string dir = windows_directory_of(running_program()); !dir.empty())
            places.push_back(join_windows_path(dir, name));
        places.push_back(join_windows_path(current_directory(), name));
        places.push_back(join_windows_path(machine.system_dir(), name));
        places.push_back(join_windows_path(machine.windows_dir(), name));
    }
    error = ERROR_FILE_NOT_FOUND;
    for (const std::string& place : places) {
        ResolvedPath found;
        DWORD e = 0;
        if (!resolve_path(place.c_str(), found, e)) {
            if (places.size() == 1)
                error = e;
            continue;
        }
        if (found.exists && !found.is_dir)
            return found;
        if (found.exists && found.is_dir)
            error = ERROR_ACCESS_DENIED;
    }
    return std::nullopt;
}

// The names CreateProcessA tries for the program: the application name, or
// the command line's first word (quoted), or each longer run of its words.
std::vector<std::string> program_candidates(const char* application, const char* line) {
    if (application)
        return {application};
    std::string text = line ? line : "";
    size_t start = 0;
    while (start < text.size() && is_blank(text[start]))
        ++start;
    text = text.substr(start);
    if (!text.empty() && text[0] == '"') {
        const size_t close = text.find('"', 1);
        return {text.substr(1, close == std::string::npos ? std::string::npos : close - 1)};
    }
    std::vector<std::string> out;
    for (size_t i = 0; i <= text.size(); ++i)
        if ((i == text.size() || is_blank(text[i])) && i > 0 && !is_blank(text[i - 1]))
            out.push_back(text.substr(0, i));
    return out;
}

// ---- The start environment ----

std::string take_variable(const char* name, bool& present) {
    const char* value = std::getenv(name);
    present = value != nullptr;
    std::string out = value ? value : "";
    unsetenv(name);
    return out;
}

// The host loader's search path for a started program: only what the host
// asked for.  Folders of the machine are never searched by the host loader:
// a drive's files are the distribution's, and a host library placed there
// (a libc.so.6 beside INSTALL.EXE, say) would run as host code.  A program's
// DLLs are found through the machine's own search when it starts (w95main
// checks them against the libraries the host loader took from the build).
std::string library_path_of() {
    if (const char* host = std::getenv("LD_LIBRARY_PATH"); host && *host)
        return host;
    return {};
}

std::vector<std::string> child_environment(const ProgramFile& program, const std::string& cwd,
                                           const std::string& line, int exit_fd) {
    static const char* const kOwn[] = {"W95_MACHINE=",      "W95_CWD=",     "W95_PROGRAM=",
                                       "W95_COMMAND_LINE=", "W95_EXIT_FD=", "LD_LIBRARY_PATH="};
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(kOwn), std::end(kOwn),
                         [&entry](const char* own) { return entry.rfind(own, 0) == 0; }))
            out.push_back(entry);
    }
    if (std::string path = library_path_of(); !path.empty())
        out.push_back("LD_LIBRARY_PATH=" + path);
    out.push_back("W95_MACHINE=" + Machine::current().dir());
    out.push_back("W95_CWD=" + cwd);
    out.push_back("W95_PROGRAM=" + program.windows_path);
    out.push_back("W95_COMMAND_LINE=" + line);
    out.push_back("W95_EXIT_FD=" + std::to_string(exit_fd));
    return out;
}

DWORD error_of_errno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

} // namespace

bool start_program(const ProgramFile& program, const std::string& line, const std::string& cwd,
                   PROCESS_INFORMATION& info, DWORD& error) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    // The child's end stays open across exec under a number of its own.
    const int inherited = fcntl(pipe_fds[1], F_DUPFD, 10);
    close(pipe_fds[1]);
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);

    std::vector<std::string> words = split_command_line(line);
    if (words.empty())
        words.push_back(program.host_program);
    else
        words[0] = program.host_program;
    const std::vector<std::string> env = child_environment(program, cwd, line, inherited);
    std::vector<char*> argv, envp;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = inherited < 0 ? EMFILE
                                      : posix_spawn(&pid, program.host_program.c_str(), nullptr,
                                                    nullptr, argv.data(), envp.data());
    if (inherited >= 0)
        close(inherited);
    if (spawned != 0) {
        close(pipe_fds[0]);
        error = error_of_errno(spawned);
        return false;
    }
    auto child = std::make_shared<ChildProcess>();
    child->pid = pid;
    child->exit_pipe = pipe_fds[0];
    auto process = std::make_unique<ProcessHandle>();
    process->child = child;
    auto thread = std::make_unique<ThreadHandle>();
    thread->child = child;
    info.hProcess = add_kernel_object(std::move(process));
    info.hThread = add_kernel_object(std::move(thread));
    info.dwProcessId = static_cast<DWORD>(pid);
    info.dwThreadId = static_cast<DWORD>(pid);
    return true;
}

int host_exit_status(int code) {
    if (code >= 0 && code <= 255)
        return code;
    const int low = code & 0xFF;
    return low ? low : 255;
}

// ---- Host programs the machine allows ----
//
// A program file of the machine stands for a host program (winbase.h), but
// only for one that the machine's owner allows (Machine::host_programs(),
// the [HostPrograms] of machine.ini): a distribution on a drive must not be
// able to run host commands of its choosing.  And of those only programs
// built to run inside a machine, which carry its mark (program_mark.h): an
// allowed folder also holds the layer's tools, and `w95` started from a
// machine would run any host command it is given.
//   - A text file with the marker runs the host program it names when that
//     program (links followed) is an allowed executable or lies directly in
//     an allowed folder, and carries the mark.
//   - A host executable on a drive runs when it is itself allowed and
//     marked, or when its bytes are those of an allowed, marked program (a
//     copy of the built setup program on a distribution disk).  The copy is
//     what runs, so that it finds the libraries beside it as the program on
//     the disk would.
// Anything else fails with ERROR_BAD_EXE_FORMAT, as a file that is not a
// valid program.  What the machine's owner names directly (`w95 run` on a
// host file outside every drive) runs whatever it is.

namespace {

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `real_path` (a real path, which need not exist) is an allowed
// executable or lies directly in an allowed folder.
bool allowed_location(const std::string& real_path) {
    for (const std::string& allowed : Machine::current().host_programs()) {
        std::string real_allowed;
        if (!real_host_path(allowed, real_allowed))
            continue;
        if (real_path == real_allowed ||
            (is_directory(real_allowed) && host_directory_of(real_path) == real_allowed))
            return true;
    }
    return false;
}

bool same_content(const std::string& a, const std::string& b) {
    std::string x, y;
    return read_host_file(a, x) && read_host_file(b, y) && x == y;
}

// The allowed program whose bytes are those of `host_file`, if any.
std::optional<std::string> allowed_program_like(const std::string& host_file) {
    struct stat file;
    if (stat(host_file.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    auto matches = [&](const std::string& candidate) {
        struct stat st;
        return stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_size == file.st_size && access(candidate.c_str(), X_OK) == 0 &&
               has_program_mark(candidate) && same_content(candidate, host_file);
    };
    for (const std::string& allowed : Machine::current().host_programs()) {
        std::string real_allowed;
        if (!real_host_path(allowed, real_allowed))
            continue;
        if (!is_directory(real_allowed)) {
            if (matches(real_allowed))
                return real_allowed;
            continue;
        }
        DIR* d = opendir(real_allowed.c_str());
        if (!d)
            continue;
        std::optional<std::string> found;
        while (dirent* entry = readdir(d)) {
            const std::string candidate = real_allowed + "/" + entry->d_name;
            if (entry->d_name[0] != '.' && matches(candidate)) {
                found = candidate;
                break;
            }
        }
        closedir(d);
        if (found)
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> host_program_of(const std::string& host_file, DWORD& error,
                                           bool owner_chosen) {
    std::string head(512, '\0');
    const int fd = open_regular_file(host_file, O_RDONLY, error);
    if (fd < 0) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    const ssize_t got = pread(fd, head.data(), head.size(), 0);
    close(fd);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (head.compare(0, 4,
                     "\x7f"
                     "ELF") == 0) {
        std::string real;
        if (owner_chosen ||
            (real_host_path(host_file, real) && allowed_location(real) && has_program_mark(real)))
            return host_file;
        // A copy (an installed program) has no execute permission of its
        // own: the allowed program with the same content runs in its place.
        if (std::optional<std::string> original = allowed_program_like(host_file))
            return *original;
        error = ERROR_BAD_EXE_FORMAT;
        return std::nullopt;
    }
    if (head.compare(0, sizeof kHostProgramTag - 1, kHostProgramTag) == 0) {
        std::string path = head.substr(sizeof kHostProgramTag - 1);
        path = path.substr(0, path.find_first_of("\r\n"));
        while (!path.empty() && is_blank(path.front()))
            path.erase(path.begin());
        while (!path.empty() && is_blank(path.back()))
            path.pop_back();
        if (!path.empty() && path[0] != '/')
            path = host_directory_of(host_file) + "/" + path;
        // Where the named program is, links followed; for a missing one,
        // where it would be.
        std::string real, real_dir;
        const bool exists = !path.empty() && real_host_path(path, real);
        if (!exists && !path.empty() && real_host_path(host_directory_of(path), real_dir))
            real =
                real_dir + (real_dir == "/" ? "" : "/") + path.substr(path.find_last_of('/') + 1);
        if (!owner_chosen && (real.empty() || !allowed_location(real))) {
            error = ERROR_BAD_EXE_FORMAT;
            return std::nullopt;
        }
        if (!exists || access(real.c_str(), X_OK) != 0 || is_directory(real)) {
            error = ERROR_FILE_NOT_FOUND;
            return std::nullopt;
        }
        if (!owner_chosen && !has_program_mark(real)) {
            error = ERROR_BAD_EXE_FORMAT;
            return std::nullopt;
        }
        return real;
    }
    error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
}

std::optional<ProgramFile> find_program(const char* application_name, const char* command_line,
                                        DWORD& error) {
    error = ERROR_FILE_NOT_FOUND;
    for (const std::string& candidate : program_candidates(application_name, command_line)) {
        DWORD e = 0;
        std::optional<ResolvedPath> found = locate(candidate, e);
        if (!found) {
            error = e;
            continue;
        }
        std::optional<std::string> host = host_program_of(found->host, error);
        if (!host)
            return std::nullopt;
        return ProgramFile{found->windows, *host};
    }
    return std::nullopt;
}

void set_running_program(const std::string& windows_path) {
    running_program_storage() = windows_path;
}

const std::string& running_program() {
    return running_program_storage();
}

// ---- Command lines ----

std::vector<std::string> split_command_line(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && is_blank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (c == '\\') {
                size_t count = 0;
                while (i < n && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    word.append(count / 2, '\\');
                    if (count % 2) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else if (is_blank(c) && !quoted) {
                break;
            } else {
                word += c;
                ++i;
            }
        }
        words.push_back(word);
    }
    return words;
}

std::string join_command_line(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty())
            out += ' ';
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            out += word;
            continue;
        }
        out += '"';
        size_t backslashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            out += c;
        }
        out.append(backslashes * 2, '\\'); // before the closing quote
        out += '"';
    }
    return out;
}

std::string arguments_of_command_line(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    if (i < line.size() && line[i] == '"') {
        const size_t close = line.find('"', i + 1);
        i = close == std::string::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !is_blank(line[i]))
            ++i;
    }
    while (i < line.size() && is_blank(line[i]))
        ++i;
    return line.substr(i);
}

// ---- The start environment ----

const StartEnvironment& start_environment() {
    static const StartEnvironment taken = [] {
        current_directory(); // takes W95_CWD before it goes
        StartEnvironment e;
        bool present = false;
        e.program = take_variable("W95_PROGRAM", present);
        e.command_line = take_variable("W95_COMMAND_LINE", e.has_command_line);
        const std::string fd = take_variable("W95_EXIT_FD", present);
        unsetenv("W95_CWD");
        if (present && !fd.empty()) {
            e.exit_fd = std::atoi(fd.c_str());
            // Kept from the processes this one starts.
            if (fcntl(e.exit_fd, F_SETFD, FD_CLOEXEC) != 0)
                e.exit_fd = -1;
        }
        return e;
    }();
    return taken;
}

bool hand_exit_code_to_parent(int code) {
    const int fd = start_environment().exit_fd;
    if (fd < 0)
        return false;
    const int32_t value = code;
    return write(fd, &value, sizeof value) == sizeof value;
}

} // namespace w95

using namespace w95;

extern "C" {

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    if ((!lpApplicationName && !lpCommandLine) || !lpProcessInformation ||
        (dwCreationFlags & CREATE_SUSPENDED)) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD error = 0;
    std::optional<ProgramFile> program = find_program(lpApplicationName, lpCommandLine, error);
    if (!program) {
        set_last_error(error);
        return FALSE;
    }
    std::string cwd = current_directory();
    if (lpCurrentDirectory) {
        ResolvedPath dir;
        if (!resolve_path(lpCurrentDirectory, dir, error) || !dir.exists || !dir.is_dir) {
            set_last_error(ERROR_DIRECTORY);
            return FALSE;
        }
        cwd = dir.windows;
    }
    const std::string line =
        lpCommandLine ? std::string(lpCommandLine) : join_command_line({program->windows_path});

    PROCESS_INFORMATION info{};
    if (!start_program(*program, line, cwd, info, error)) {
        set_last_error(error);
        return FALSE;
    }
    *lpProcessInformation = info;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    if (std::optional<DWORD> changed = wait_for_change_notification(hHandle, dwMilliseconds))
        return *changed;
    std::shared_ptr<ChildProcess> child = child_of(hHandle);
    if (!child) {
        set_last_error(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (dwMilliseconds == INFINITE)
        return child->reap(true) ? WAIT_OBJECT_0 : WAIT_FAILED;
    const auto deadline = machine_deadline(std::chrono::milliseconds(dwMilliseconds));
    for (;;) {
        if (child->reap(false))
            return WAIT_OBJECT_0;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(2)));
    }
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto* process = lookup_kernel_object_as<ProcessHandle>(hProcess);
    if (!process || !lpExitCode) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    process->child->reap(false);
    std::lock_guard lock(process->child->mutex);
    *lpExitCode = process->child->exit_code;
    return TRUE;
}

} // extern "C"
