// file_lock.h: an exclusive lock across the processes of a machine, held on
// a lock file of the layer's own (the registry's, the profile service's,
// the short-name store's).
#pragma once

#include <string>

namespace w95 {

// Holds an exclusive flock on `path` (created when missing, never through a
// link) for as long as the object lives.  held() is false when the file
// cannot be opened or locked; callers then go on without the lock or refuse,
// as their own rules say.
class HostFileLock {
  public:
    explicit HostFileLock(const std::string& path);
    ~HostFileLock();
    HostFileLock(const HostFileLock&) = delete;
    HostFileLock& operator=(const HostFileLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace w95
