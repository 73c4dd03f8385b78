// listing_cache.cpp: the per-process cache of host directory listings.
// Owns the cache.
//
// A cached listing is used while it is known to be current: for a watched
// directory (dir_watch.h) while its identity and time are unchanged and the
// kernel reported no change, or only changes to names the cache can bring
// up to date one by one; for an unwatched one while its identity and time are
// unchanged and that time lies far enough in the past to be trusted.
#include "listing_cache.h"

#include "../base/text.h"
#include "dir_watch.h"
#include "short_names.h"
#include "temporaries.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace w95 {

namespace {

struct ListingCacheEntry {
    struct timespec mtime {};
    struct timespec read_at {}; // when the listing was read
    ino_t inode = 0;
    dev_t device = 0;
    bool watched = false;          // changes are reported by dir_watch
    std::vector<DirEntry> entries; // sorted by name
};

// A directory changed this shortly before its listing was read may change
// again without a new modification time (time stamps are coarse), so such a
// listing is never trusted.
const time_t kRacySeconds = 2;

std::map<std::string, ListingCacheEntry>& listing_cache() {
    static std::map<std::string, ListingCacheEntry> cache;
    return cache;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool by_name(const DirEntry& e, const std::string& name) {
    return e.name < name;
}

// Brings a watched listing up to date with the names the kernel reported
// changed, each taken as it is now on the host.  Only changes that leave
// every other entry's alias as it was are made here: an entry that is its
// own alias (an upper-case 8.3 name) coming, going or changing its kind, a
// new one only when no other entry has its name as alias.  False for any
// other change: the caller reads the directory whole, so the aliases are
// given out as compute_aliases() gives them.
bool apply_name_changes(const std::string& host_dir, std::vector<DirEntry>& entries,
                        std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        if (name == "." || name == ".." || is_layer_temporary_name(name))
            continue;
        auto at = std::lower_bound(entries.begin(), entries.end(), name, by_name);
        const bool listed = at != entries.end() && at->name == name;
        if (listed && at->alias != at->name)
            return false;
        struct stat st;
        if (lstat((host_dir + "/" + name).c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            if (listed)
                entries.erase(at);
            continue;
        }
        if (!listed) {
            if (!is_short_name(name))
                return false;
            for (char c : name)
                if (ascii_upper(c) != c)
                    return false;
            for (const DirEntry& e : entries)
                if (e.alias == name)
                    return false;
            DirEntry added;
            added.name = name;
            added.alias = name;
            at = entries.insert(at, std::move(added));
        }
        at->is_dir = S_ISDIR(st.st_mode);
        at->is_link = S_ISLNK(st.st_mode);
    }
    return true;
}

} // namespace

// list_directory() for a directory whose stat() the caller has just made
// (`known`, null when it has not).
const std::vector<DirEntry>& listing_of(const std::string& host_dir, const struct stat* known) {
    static const std::vector<DirEntry> empty;
    auto& cache = listing_cache();
    struct stat st;
    if (known)
        st = *known;
    else if (stat(host_dir.c_str(), &st) != 0)
        st.st_mode = 0;
    if (!S_ISDIR(st.st_mode)) {
        cache.erase(host_dir);
        unwatch_directory(host_dir);
        return empty;
    }
    auto it = cache.find(host_dir);
    if (it != cache.end() && it->second.inode == st.st_ino && it->second.device == st.st_dev) {
        ListingCacheEntry& cached = it->second;
        if (cached.watched) {
            std::vector<std::string> names;
            switch (take_directory_changes(host_dir, names)) {
            case DirectoryChanges::none:
                // A time changed without a change seen: a file system whose
                // changes inotify does not see (a network one).
                if (same_time(cached.mtime, st.st_mtim))
                    return cached.entries;
                break;
            case DirectoryChanges::names:
                if (apply_name_changes(host_dir, cached.entries, names)) {
                    cached.mtime = st.st_mtim;
                    return cached.entries;
                }
                break;
            case DirectoryChanges::unwatched:
            case DirectoryChanges::unknown:
                break;
            }
        } else if (same_time(cached.mtime, st.st_mtim) &&
                   cached.read_at.tv_sec - st.st_mtim.tv_sec >= kRacySeconds) {
            return cached.entries;
        }
    }

    ListingCacheEntry entry;
    entry.mtime = st.st_mtim;
    entry.inode = st.st_ino;
    entry.device = st.st_dev;
    // Watched before it is read, so that no later change goes unseen.
    entry.watched = watch_directory(host_dir);
    clock_gettime(CLOCK_REALTIME, &entry.read_at);
    std::vector<Listed> listed;
    if (DIR* d = opendir(host_dir.c_str())) {
        while (struct dirent* de = readdir(d)) {
            std::string name = de->d_name;
            // The layer's own temporaries are no part of the machine.
            if (name == "." || name == ".." || is_layer_temporary_name(name))
                continue;
            Listed l;
            l.entry.name = name;
            struct statx sx;
            if (statx(dirfd(d), de->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME, &sx) ==
                0) {
                l.entry.is_link = S_ISLNK(sx.stx_mode);
                l.entry.is_dir = S_ISDIR(sx.stx_mode);
                if (sx.stx_mask & STATX_BTIME) {
                    l.born.tv_sec = sx.stx_btime.tv_sec;
                    l.born.tv_nsec = sx.stx_btime.tv_nsec;
                }
            }
            listed.push_back(std::move(l));
        }
        closedir(d);
    }
    compute_aliases(st, listed);
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.entry.name < b.entry.name; });
    for (Listed& l : listed)
        entry.entries.push_back(std::move(l.entry));
    auto& slot = cache[host_dir];
    slot = std::move(entry);
    return slot.entries;
}

const std::vector<DirEntry>& list_directory(const std::string& host_dir) {
    return listing_of(host_dir, nullptr);
}

// A watched directory's changes come from the kernel, whoever made them;
// only an unwatched one must be read again.
void forget_directory(const std::string& host_dir) {
    auto& cache = listing_cache();
    auto it = cache.find(host_dir);
    if (it != cache.end() && !it->second.watched)
        cache.erase(it);
}

void drop_directory_listing(const std::string& host_dir) {
    listing_cache().erase(host_dir);
    unwatch_directory(host_dir);
}

} // namespace w95
