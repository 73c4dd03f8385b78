// temporaries.h: the temporary files through which the layer replaces host
// files whole.
//
// A file is replaced by writing its new content to a temporary in the same
// directory and renaming that over it, so a reader sees the old or the new
// content and never a torn one.  Every temporary is created exclusively
// under a fresh name (never through a name or a link that already exists),
// and its name holds a character no Windows name may hold, so the machine
// can neither list it, give it an 8.3 alias nor open it.  A writer holds a
// lock on its temporary while it fills it; one killed midway leaves it
// behind, and the next replacement in that directory removes it once the
// writer's process is gone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace w95 {

// Writes all `size` bytes to `fd`, going on after interrupted and partial
// writes; false with errno set on failure (ENOSPC when nothing more fits).
bool write_fully(int fd, const void* data, size_t size);

// True for the name of a temporary of the layer (a last path component).
bool is_layer_temporary_name(std::string_view name);

// A new, empty temporary file beside `target`, owned until it replaces the
// target or goes away with the object.
class HostTemporary {
  public:
    explicit HostTemporary(const std::string& target);
    ~HostTemporary();
    HostTemporary(const HostTemporary&) = delete;
    HostTemporary& operator=(const HostTemporary&) = delete;

    // False (errno set) when no temporary could be made.
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Writes all of `content`; false with errno set on failure.
    bool write_all(std::string_view content);
    // Flushes the content to the disk (when `sync`), closes the file and
    // renames it over the target; false with errno set when any step failed
    // (the temporary is then removed).
    bool commit(bool sync = true);

  private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
};

// Removes the temporaries in a host directory whose writers are gone.
void remove_stale_temporaries(const std::string& host_dir);

} // namespace w95
