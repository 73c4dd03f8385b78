// dir_watch.cpp: the inotify watches behind the listing cache (dir_watch.h).
// Owns the process's one inotify instance, the watched directories and
// their logs of changed names.
//
// Rules:
//   - One watch per host directory inode; two host paths of one directory
//     (a link on the way) share it, and each path keeps a log of its own.
//   - Only changes of names are watched (created, deleted, moved from and
//     to); a file's content or attributes never change a listing.
//   - Events are read whenever a log is asked for, so the kernel's queue
//     never holds more than what happened since the last look-up.
#include "dir_watch.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <map>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace w95 {

namespace {

// Watches this process keeps at most; further directories go unwatched.
constexpr size_t kMaxWatched = 2048;
// A longer log is dropped: reading the directory again is cheaper.
constexpr size_t kMaxLoggedNames = 256;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

struct Watched {
    int wd = -1; // -1 once the kernel dropped the watch
    bool unknown = false;
    std::vector<std::string> names;
};

struct WatchState {
    int fd = -1;
    bool tried = false; // inotify_init1 was called (it is not tried twice)
    std::map<std::string, Watched> dirs;
    std::map<int, std::vector<std::string>> by_wd;
};

WatchState& state() {
    static WatchState s;
    return s;
}

// A forked child shares its parent's inotify instance; it must neither read
// the parent's events nor trust watches it did not set.
void forget_after_fork() {
    WatchState& s = state();
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    s.tried = false;
    s.dirs.clear();
    s.by_wd.clear();
}

bool ready() {
    WatchState& s = state();
    if (!s.tried) {
        s.tried = true;
        static bool registered = pthread_atfork(nullptr, nullptr, forget_after_fork) == 0;
        if (registered)
            s.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return s.fd >= 0;
}

void mark_unknown(Watched& w) {
    w.unknown = true;
    w.names.clear();
    w.names.shrink_to_fit();
}

void detach(WatchState& s, const std::string& dir, int wd) {
    auto it = s.by_wd.find(wd);
    if (it == s.by_wd.end())
        return;
    std::vector<std::string>& paths = it->second;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i] == dir) {
            paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (paths.empty()) {
        inotify_rm_watch(s.fd, wd);
        s.by_wd.erase(it);
    }
}

// Reads every event the kernel holds into the logs.
void collect_events() {
    WatchState& s = state();
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(s.fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: nothing more
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (auto& [dir, w] : s.dirs)
                    mark_unknown(w);
                continue;
            }
            auto owners = s.by_wd.find(event->wd);
            if (owners == s.by_wd.end())
                continue;
            for (const std::string& dir : owners->second) {
                Watched& w = s.dirs[dir];
                if (event->mask & kSelfEvents) {
                    mark_unknown(w);
                } else if (!w.unknown && event->len > 0) {
                    if (w.names.size() >= kMaxLoggedNames)
                        mark_unknown(w);
                    else
                        w.names.emplace_back(event->name);
                }
            }
            if (event->mask & IN_IGNORED) {
                // The kernel dropped the watch (the directory is gone).
                for (const std::string& dir : owners->second)
                    s.dirs[dir].wd = -1;
                s.by_wd.erase(owners);
            }
        }
    }
}

} // namespace

bool watch_directory(const std::string& host_dir) {
    if (!ready())
        return false;
    WatchState& s = state();
    collect_events();
    auto known = s.dirs.find(host_dir);
    if (known == s.dirs.end() && s.dirs.size() >= kMaxWatched)
        return false;
    int wd = inotify_add_watch(s.fd, host_dir.c_str(), kNameEvents | kSelfEvents | IN_ONLYDIR);
    if (wd < 0) {
        if (known != s.dirs.end())
            unwatch_directory(host_dir);
        return false;
    }
    Watched& w = s.dirs[host_dir];
    if (w.wd != wd) {
        if (w.wd >= 0)
            detach(s, host_dir, w.wd);
        w.wd = wd;
        s.by_wd[wd].push_back(host_dir);
    }
    w.unknown = false;
    w.names.clear();
    return true;
}

void unwatch_directory(const std::string& host_dir) {
    WatchState& s = state();
    auto it = s.dirs.find(host_dir);
    if (it == s.dirs.end())
        return;
    if (it->second.wd >= 0)
        detach(s, host_dir, it->second.wd);
    s.dirs.erase(it);
}

DirectoryChanges take_directory_changes(const std::string& host_dir,
                                        std::vector<std::string>& names) {
    names.clear();
    WatchState& s = state();
    if (s.fd < 0)
        return DirectoryChanges::unwatched;
    auto it = s.dirs.find(host_dir);
    if (it == s.dirs.end())
        return DirectoryChanges::unwatched;
    collect_events();
    Watched& w = it->second;
    if (w.unknown || w.wd < 0) {
        w.unknown = false;
        w.names.clear();
        return DirectoryChanges::unknown;
    }
    if (w.names.empty())
        return DirectoryChanges::none;
    names.swap(w.names);
    return DirectoryChanges::names;
}

} // namespace w95
