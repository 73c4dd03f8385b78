// temporaries.cpp: exclusive temporaries for whole-file replacement, and the
// removal of those that writers killed midway left behind.
//
// A temporary is named ".w95-temp:PID:RANDOM".  The ':' keeps it out of the
// machine's reach (no Windows name holds one; the directory listing skips
// such names), PID names its writer and RANDOM makes the name one that no
// earlier file or planted link can hold.  It is opened with O_CREAT|O_EXCL,
// which never follows a link nor reuses an existing file.  A temporary is
// stale, and removed, only when its writer's process no longer exists and no
// one holds the lock its writer takes while it fills the file.
#include "temporaries.h"

#include "../base/text.h"
#include "machine.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace w95 {

namespace {

constexpr std::string_view kPrefix = ".w95-temp:";

uint64_t random_word() {
    uint64_t word = 0;
    if (getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word))
        return word;
    // No entropy yet: the clock and a counter still give a fresh name, and
    // O_EXCL refuses a name that exists anyway.
    static uint64_t counter = 0;
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
               0x9e3779b97f4a7c15ull +
           ++counter;
}

// The writer's process id in a temporary's name; 0 when it has none.
pid_t writer_of(std::string_view name) {
    name.remove_prefix(kPrefix.size());
    pid_t pid = 0;
    for (char c : name) {
        if (c == ':')
            return pid;
        if (c < '0' || c > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return 0;
}

bool process_exists(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Removes one temporary when its writer is gone: no such process, and the
// lock its writer held is free.
void remove_if_stale(const std::string& dir, const std::string& name) {
    pid_t pid = writer_of(name);
    if (pid <= 0 || pid == getpid() || process_exists(pid))
        return;
    std::string path = dir + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Not a file we can lock (a link or some other kind of entry under
        // our name pattern): removing the name harms nothing behind it.
        if (errno == ELOOP)
            unlink(path.c_str());
        return;
    }
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
        lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        unlink(path.c_str());
    close(fd);
}

} // namespace

bool is_layer_temporary_name(std::string_view name) {
    return name.substr(0, kPrefix.size()) == kPrefix;
}

void remove_stale_temporaries(const std::string& host_dir) {
    DIR* d = opendir(host_dir.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (struct dirent* de = readdir(d)) {
        if (is_layer_temporary_name(de->d_name))
            stale.emplace_back(de->d_name);
    }
    closedir(d);
    for (const std::string& name : stale)
        remove_if_stale(host_dir, name);
}

HostTemporary::HostTemporary(const std::string& target) : target_(target) {
    std::string dir = host_directory_of(target);
    remove_stale_temporaries(dir);
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%.*s%ld:%016llx", static_cast<int>(kPrefix.size()),
                      kPrefix.data(), static_cast<long>(getpid()),
                      static_cast<unsigned long long>(random_word()));
        path_ = dir + "/" + name;
        fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        path_.clear();
        return;
    }
    // Held while the file fills; a killed writer's lock goes with it.
    flock(fd_, LOCK_EX | LOCK_NB);
}

HostTemporary::~HostTemporary() {
    if (fd_ >= 0)
        close(fd_);
    if (!path_.empty()) {
        int saved = errno;
        unlink(path_.c_str());
        errno = saved;
    }
}

bool write_fully(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool HostTemporary::write_all(std::string_view content) {
    return fd_ >= 0 && write_fully(fd_, content.data(), content.size());
}

bool HostTemporary::commit(bool sync) {
    if (fd_ < 0)
        return false;
    bool ok = !sync || fsync(fd_) == 0;
    // Closed before the rename, so the replaced file never carries the
    // writer's lock (which would make it look in use for a moment).  The
    // writer's process still exists meanwhile, so no one removes the file.
    if (close(fd_) != 0)
        ok = false;
    fd_ = -1;
    if (ok && rename(path_.c_str(), target_.c_str()) == 0) {
        path_.clear();
        return true;
    }
    return false; // the destructor removes the temporary
}

bool write_host_file_atomic(const std::string& path, const std::string& content) {
    HostTemporary temporary(path);
    return temporary.ok() && temporary.write_all(content) && temporary.commit();
}

} // namespace w95
