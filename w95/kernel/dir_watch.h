// dir_watch.h: which host directories have changed, as the host's kernel
// tells it (inotify).
//
// The listing cache (path.cpp) keeps the names of each directory it has
// read.  A directory may be changed by this process, by another process of
// the machine or by the host, and time stamps cannot tell every change (two
// changes within one tick of the file system's clock leave one time).  A
// watched directory's changes are therefore logged here, name by name, until
// the cache takes the log; the cache then looks at just those names instead
// of reading the whole directory again.
//
// A directory that cannot be watched (no inotify, the per-process number of
// watches reached) is reported as unwatched, and the cache falls back on
// time stamps.  A log that grew too long, a lost event (queue overflow), the
// directory itself moved or removed: each makes the changes "unknown", so
// the cache reads the directory whole.  A forked child starts with no
// watches (its parent's events are not its own).
#pragma once

#include <string>
#include <vector>

namespace w95 {

enum class DirectoryChanges {
    unwatched, // nothing is known: the directory is not watched
    none,      // watched, and nothing changed
    names,     // watched, and only the names returned changed
    unknown,   // watched, but what changed is not known: read it whole
};

// Watches `host_dir` from now on with an empty log (a directory already
// watched has its log emptied).  False when it cannot be watched.
bool watch_directory(const std::string& host_dir);

// Stops watching `host_dir`; nothing happens when it is not watched.
void unwatch_directory(const std::string& host_dir);

// What happened in `host_dir` since watch_directory() or the last call:
// with DirectoryChanges::names, `names` holds each name that was created,
// removed or renamed from or to (a name may repeat; only the state the
// name is in now counts).  The log is emptied by the call.
DirectoryChanges take_directory_changes(const std::string& host_dir,
                                        std::vector<std::string>& names);

} // namespace w95
