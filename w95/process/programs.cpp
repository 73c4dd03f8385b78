// programs.cpp: the running-program registrations of a machine and its
// restart requests.  Owns this process's registration lock.
#include "programs.h"

#include "../kernel/machine.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

struct Registration {
    std::mutex mutex;
    int fd = -1;
    std::string path;
};

Registration& registration() {
    static Registration r;
    return r;
}

std::string programs_dir() {
    return Machine::current().state_dir() + "/programs";
}

std::string restart_file() {
    return Machine::current().state_dir() + "/restart-pending";
}

void make_dir(const std::string& path) {
    mkdir(Machine::current().state_dir().c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

} // namespace

void register_running_program() {
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    if (r.fd >= 0)
        return;
    const std::string dir = programs_dir();
    make_dir(dir);
    const std::string name = std::to_string(getpid());
    // Locked before it gets its name, so no one ever sees it unlocked.
    // Made afresh (one left by an earlier process of this id goes first), so
    // nothing that already has the name is ever written through.
    const std::string temporary = dir + "/." + name + ".new";
    unlink(temporary.c_str());
    const int fd =
        open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_EX) != 0 || rename(temporary.c_str(), (dir + "/" + name).c_str()) != 0) {
        close(fd);
        unlink(temporary.c_str());
        return;
    }
    r.fd = fd;
    r.path = dir + "/" + name;
}

void unregister_running_program() {
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    if (r.fd < 0)
        return;
    unlink(r.path.c_str());
    close(r.fd);
    r.fd = -1;
}

bool other_programs_running() {
    const std::string dir = programs_dir();
    const std::string own = std::to_string(getpid());
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool running = false;
    while (dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name == own)
            continue;
        const std::string path = dir + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str()); // left by a program that ended without saying so
        else
            running = true;
        close(fd);
    }
    closedir(d);
    return running;
}

bool request_restart() {
    mkdir(Machine::current().state_dir().c_str(), 0755);
    return write_host_file_atomic(restart_file(), std::to_string(getpid()) + "\n");
}

bool restart_pending() {
    struct stat st;
    return stat(restart_file().c_str(), &st) == 0;
}

std::optional<StartupReport> carry_out_pending_restart() {
    if (!restart_pending() || other_programs_running())
        return std::nullopt;
    // The rename claims the request: of two processes ending together, one
    // carries it out.
    const std::string claimed =
        Machine::current().state_dir() + "/restart-claimed-" + std::to_string(getpid());
    if (rename(restart_file().c_str(), claimed.c_str()) != 0)
        return std::nullopt;
    StartupReport report = carry_out_startup();
    unlink(claimed.c_str());
    return report;
}

} // namespace w95

using namespace w95;

extern "C" {

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD) {
    if ((flags & 0xFF & ~EWX_FORCE) == EWX_REBOOT)
        return request_restart() ? TRUE : FALSE;
    return TRUE;
}

} // extern "C"
