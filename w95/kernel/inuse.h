// inuse.h: files held "in use".
//
// While a program of the machine runs, its program file and the libraries it
// loaded are in use: Windows refuses to delete or replace them.  The layer
// marks such a file with a shared advisory lock (flock) on it; any process of
// the machine, this one included, sees the file as in use while the lock is
// held.  Tests hold files in use the same way.
#pragma once

#include <string>

namespace w95 {

// True when some open description holds the file in use.
bool host_file_in_use(const std::string& host_path);

// Holds a host file in use for as long as the object lives.
class InUseHold {
  public:
    InUseHold() = default;
    explicit InUseHold(const std::string& host_path);
    ~InUseHold();
    InUseHold(InUseHold&& other) noexcept;
    InUseHold& operator=(InUseHold&& other) noexcept;
    InUseHold(const InUseHold&) = delete;
    InUseHold& operator=(const InUseHold&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Holds the file at a Windows path in use; false when it cannot be resolved.
bool hold_in_use(const char* windows_path, InUseHold& hold);

} // namespace w95
