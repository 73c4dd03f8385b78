// change_notify.cpp: FindFirstChangeNotificationA, FindCloseChangeNotification
// and the waits on their handles.  Owns the process's inotify instance for
// change notifications (dir_watch.cpp keeps one of its own for the listing
// cache, with other events) and the watches behind the handles.
//
// Rules:
// - A handle is signalled by the first change of the kinds asked for that
//   the host's kernel reports in its directory after the handle was made,
//   whoever made it (this process, another of the machine, the host), and
//   stays signalled.  The kernel reports a change before the call that made
//   it returns, so a wait after that call sees it.
// - The filter maps to the kernel's events: file and directory names to
//   created, deleted and moved entries (of that kind), the size and the last
//   write to a modification, the last write, attributes and security to a
//   change of the entry's attributes.
// - The directory itself moved or removed, the kernel's queue overflowing,
//   the watch dropped, the drive showing another disk or the process using
//   another machine: each signals the handle, as nothing is known any more.
// - Handles on one directory share the kernel's watch; it ends with the last.
#include "change_notify.h"

#include "clock.h"
#include "kernel.h"
#include "machine.h"
#include "path.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace w95 {

namespace {

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

uint32_t events_for(DWORD filter) {
    uint32_t events = kSelfEvents;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        events |= kNameEvents;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        events |= IN_MODIFY;
    if (filter & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                  FILE_NOTIFY_CHANGE_SECURITY))
        events |= IN_ATTRIB;
    return events;
}

// Whether an event of the kernel is a change the filter asked for.
bool wanted(DWORD filter, uint32_t mask) {
    if (mask & kSelfEvents)
        return true;
    if (mask & kNameEvents) {
        const DWORD kind =
            (mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
        return (filter & kind) != 0;
    }
    return (events_for(filter) & mask & (IN_MODIFY | IN_ATTRIB)) != 0;
}

struct ChangeNotification : KernelObject {
    int wd = -1;
    DWORD filter = 0;
    bool signalled = false;
    std::string machine;    // the machine whose drive was resolved
    char drive = 0;         // the drive of the directory,
    std::string drive_root; // and the host directory it showed
    ~ChangeNotification() override;
};

struct NotifyState {
    int fd = -1;
    bool tried = false;
    std::map<int, std::vector<ChangeNotification*>> by_wd;
};

// Lives as long as the process: handles in the kernel's table may be destroyed
// at exit after every static of this file.
NotifyState& state() {
    static NotifyState* s = new NotifyState;
    return *s;
}

// A forked child shares its parent's instance; it must not read its events.
void forget_after_fork() {
    NotifyState& s = state();
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    s.tried = false;
    for (auto& [wd, handles] : s.by_wd)
        for (ChangeNotification* h : handles)
            h->wd = -1;
    s.by_wd.clear();
}

bool ready() {
    NotifyState& s = state();
    if (!s.tried) {
        s.tried = true;
        static bool registered = pthread_atfork(nullptr, nullptr, forget_after_fork) == 0;
        if (registered)
            s.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return s.fd >= 0;
}

ChangeNotification::~ChangeNotification() {
    NotifyState& s = state();
    auto it = s.by_wd.find(wd);
    if (it == s.by_wd.end())
        return;
    std::vector<ChangeNotification*>& handles = it->second;
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] == this) {
            handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (handles.empty()) {
        inotify_rm_watch(s.fd, wd);
        s.by_wd.erase(it);
    }
}

// Reads every event the kernel holds and signals the handles they concern.
void collect_events() {
    NotifyState& s = state();
    if (s.fd < 0)
        return;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(s.fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: nothing more
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (auto& [wd, handles] : s.by_wd)
                    for (ChangeNotification* h : handles)
                        h->signalled = true;
                continue;
            }
            auto owners = s.by_wd.find(event->wd);
            if (owners == s.by_wd.end())
                continue;
            for (ChangeNotification* h : owners->second)
                if (wanted(h->filter, event->mask))
                    h->signalled = true;
            if (event->mask & IN_IGNORED) {
                for (ChangeNotification* h : owners->second)
                    h->wd = -1;
                s.by_wd.erase(owners);
            }
        }
    }
}

// Whether the handle is signalled now, events read.
bool signalled(ChangeNotification& h) {
    collect_events();
    if (h.signalled)
        return true;
    const Machine& machine = Machine::current();
    if (h.wd < 0 || machine.dir() != h.machine) {
        h.signalled = true;
    } else if (machine.is_removable(h.drive)) {
        std::optional<std::string> root = machine.drive_root(h.drive);
        h.signalled = !root || *root != h.drive_root;
    }
    return h.signalled;
}

} // namespace

std::optional<DWORD> wait_for_change_notification(HANDLE handle, DWORD milliseconds) {
    auto* h = lookup_kernel_object_as<ChangeNotification>(handle);
    if (!h)
        return std::nullopt;
    if (milliseconds == 0)
        return signalled(*h) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    const auto deadline = machine_deadline(std::chrono::milliseconds(milliseconds));
    for (;;) {
        if (signalled(*h))
            return WAIT_OBJECT_0;
        int slice = 100; // ms: also looks again at the drive's disk
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return WAIT_TIMEOUT;
            slice = static_cast<int>(std::min<long long>(left.count(), slice));
        }
        struct pollfd p = {state().fd, POLLIN, 0};
        poll(&p, 1, slice);
    }
}

} // namespace w95

using namespace w95;

extern "C" {

HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree,
                                           DWORD dwNotifyFilter) {
    if (!lpPathName || bWatchSubtree || dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters)) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    ResolvedPath rp;
    DWORD error = 0;
    if (!resolve_path(lpPathName, rp, error)) {
        set_last_error(error);
        return INVALID_HANDLE_VALUE;
    }
    if (!rp.exists || !rp.is_dir) {
        set_last_error(rp.exists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!ready()) {
        set_last_error(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    NotifyState& s = state();
    collect_events(); // what happened before the handle is not its concern
    const int wd =
        inotify_add_watch(s.fd, rp.host.c_str(), events_for(dwNotifyFilter) | IN_MASK_ADD);
    if (wd < 0) {
        set_last_error(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                           : ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    auto h = std::make_unique<ChangeNotification>();
    h->wd = wd;
    h->filter = dwNotifyFilter;
    const Machine& machine = Machine::current();
    h->machine = machine.dir();
    h->drive = rp.drive;
    h->drive_root = machine.drive_root(rp.drive).value_or("");
    s.by_wd[wd].push_back(h.get());
    return add_kernel_object(std::move(h));
}

BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
    if (!lookup_kernel_object_as<ChangeNotification>(hChangeHandle)) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close_kernel_object(hChangeHandle);
    return TRUE;
}

} // extern "C"
