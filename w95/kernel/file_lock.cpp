// file_lock.cpp: the machine-wide exclusive lock (file_lock.h).
#include "file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace w95 {

HostFileLock::HostFileLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return;
    int r;
    do {
        r = flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        close(fd_);
        fd_ = -1;
    }
}

HostFileLock::~HostFileLock() {
    if (fd_ >= 0)
        close(fd_); // lets go of the lock
}

} // namespace w95
