// inuse.cpp: the advisory locks behind files in use.
#include "inuse.h"

#include "path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace w95 {

bool host_file_in_use(const std::string& host_path) {
    // O_NONBLOCK: a named pipe must not stall the probe.
    int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // also drops the probe's own lock when it got one
    return busy;
}

InUseHold::InUseHold(const std::string& host_path) {
    fd_ = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && flock(fd_, LOCK_SH) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

InUseHold::~InUseHold() {
    if (fd_ >= 0)
        close(fd_);
}

InUseHold::InUseHold(InUseHold&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

InUseHold& InUseHold::operator=(InUseHold&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool hold_in_use(const char* windows_path, InUseHold& hold) {
    ResolvedPath rp;
    DWORD error;
    if (!resolve_path(windows_path, rp, error) || !rp.exists)
        return false;
    hold = InUseHold(rp.host);
    return hold.held();
}

} // namespace w95
