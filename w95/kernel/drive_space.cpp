// drive_space.cpp: the counters of the room taken on drives whose free space
// the machine caps (drive_space.h).  The counter file holds one signed
// 64-bit count of bytes for each drive letter A to Z, in that order, each
// read and written whole under an exclusive flock on the file.
#include "drive_space.h"

#include "machine.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

const char kCounterFile[] = "drive-space";

// The counter file, locked for as long as the object lives.
class LockedCounters {
  public:
    LockedCounters() {
        const std::string state = Machine::current().state_dir();
        mkdir(state.c_str(), 0755);
        fd_ = open((state + "/" + kCounterFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                   0644);
        if (fd_ < 0)
            return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~LockedCounters() {
        if (fd_ >= 0)
            close(fd_); // lets go of the lock
    }
    LockedCounters(const LockedCounters&) = delete;
    LockedCounters& operator=(const LockedCounters&) = delete;

    bool held() const { return fd_ >= 0; }
    // The bytes taken on drive `slot` (0 to 25); 0 when never counted.
    int64_t taken(int slot) const {
        int64_t value = 0;
        if (pread(fd_, &value, sizeof value, offset(slot)) != sizeof value)
            return 0;
        return value;
    }
    bool set_taken(int slot, int64_t value) const {
        return pwrite(fd_, &value, sizeof value, offset(slot)) == sizeof value;
    }

  private:
    static off_t offset(int slot) { return static_cast<off_t>(slot) * sizeof(int64_t); }
    int fd_ = -1;
};

// The counter of a drive letter, -1 for something else.
int slot_of(char drive) {
    const int letter = std::toupper(static_cast<unsigned char>(drive));
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// What a cap leaves free once `taken` bytes are taken (negative: more was
// removed than written since the machine was made).
uint64_t left_free(uint64_t cap, int64_t taken) {
    if (taken <= 0)
        return cap + static_cast<uint64_t>(-taken);
    return static_cast<uint64_t>(taken) >= cap ? 0 : cap - static_cast<uint64_t>(taken);
}

} // namespace

std::optional<uint64_t> capped_free_bytes(char drive) {
    const std::optional<uint64_t> cap = Machine::current().free_cap(drive);
    const int slot = slot_of(drive);
    if (!cap || slot < 0)
        return std::nullopt;
    LockedCounters counters;
    return left_free(*cap, counters.held() ? counters.taken(slot) : 0);
}

bool take_drive_space(char drive, int64_t bytes) {
    const std::optional<uint64_t> cap = Machine::current().free_cap(drive);
    const int slot = slot_of(drive);
    if (!cap || slot < 0 || bytes == 0)
        return true;
    LockedCounters counters;
    if (!counters.held())
        return true; // a machine whose state cannot be written counts nothing
    const int64_t taken = counters.taken(slot);
    if (bytes > 0 && left_free(*cap, taken) < static_cast<uint64_t>(bytes))
        return false;
    counters.set_taken(slot, taken + bytes);
    return true;
}

int64_t counted_size(char drive, const std::string& host_path) {
    if (!Machine::current().free_cap(drive))
        return 0;
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<int64_t>(st.st_size);
}

} // namespace w95
