// path.cpp: resolving Windows paths to host paths, 8.3 aliases, the current
// directory.  Owns the per-process directory listing cache, the machine's
// store of the aliases given out in each directory, and the current
// directory.
//
// A cached listing is used while it is known to be current: for a watched
// directory (dir_watch.h) while its identity and time are unchanged and the
// kernel reported no change, or only changes to names the cache can bring
// up to date one by one; for an unwatched one while its identity and time are
// unchanged and that time lies far enough in the past to be trusted.
#include "path.h"

#include "../base/ini_document.h"
#include "dir_watch.h"
#include "file_lock.h"
#include "machine.h"
#include "temporaries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The aliases given out in a host directory are kept by the machine, never in
// the directory itself: a distribution may be read-only, or shared by several
// machines, and must not be written to by listing it.  The store is
// <machine>/state/aliases/, one file per directory named by the directory's
// identity on the host (device and inode, so a directory keeps its aliases
// when it is renamed or moved within its file system), holding "ALIAS\0NAME\0"
// pairs for every name whose alias is not the name itself.  A file is
// replaced whole (a new file renamed over it) while the store's lock file is
// held, so processes of the machine never see a torn list or lose an alias
// another one gave out.  There is no limit to how many names a directory has.
const char kAliasStore[] = "aliases";
const char kAliasStoreLock[] = "lock";

// The longest name a directory entry can have.
const size_t kMaxComponent = 255;

std::map<std::string, ListingCacheEntry>& listing_cache() {
    static std::map<std::string, ListingCacheEntry> cache;
    return cache;
}

std::string& current_dir_storage() {
    static std::string dir;
    return dir;
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool is_short_char(unsigned char c) {
    if (c >= 128)
        return true;
    if (std::isalnum(c))
        return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool is_invalid_name_char(unsigned char c) {
    return c < 32 || std::strchr("<>:\"|?*", c) != nullptr;
}

// Characters that a long name may hold but an alias may not.
char alias_char(unsigned char c) {
    if (is_short_char(c))
        return upper(static_cast<char>(c));
    return '_';
}

// The basis of an alias: upper case, blanks and leading dots removed, dots
// inside the base removed, characters an 8.3 name cannot hold made '_'.
void alias_basis(const std::string& name, std::string& base, std::string& ext) {
    std::string n;
    for (char c : name)
        if (c != ' ')
            n += c;
    size_t lead = n.find_first_not_of('.');
    n = lead == std::string::npos ? std::string() : n.substr(lead);
    size_t dot = n.rfind('.');
    std::string b = dot == std::string::npos ? n : n.substr(0, dot);
    std::string e = dot == std::string::npos ? std::string() : n.substr(dot + 1);
    base.clear();
    ext.clear();
    for (char c : b)
        if (c != '.' && base.size() < 8)
            base += alias_char(static_cast<unsigned char>(c));
    for (char c : e)
        if (c != '.' && ext.size() < 3)
            ext += alias_char(static_cast<unsigned char>(c));
    if (base.empty())
        base = "_";
}

// "BASIS~N.EXT" with the basis cut so that the whole base fits 8 characters.
std::string numbered_alias(const std::string& base, const std::string& ext, unsigned n) {
    std::string tail = "~" + std::to_string(n);
    std::string alias = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty())
        alias += "." + ext;
    return alias;
}

// True when `alias` is one that `name` could have been given.
bool alias_fits(const std::string& alias, const std::string& name) {
    size_t tilde = alias.rfind('~');
    if (tilde == std::string::npos)
        return false;
    size_t digits_end = alias.find('.', tilde);
    std::string digits = alias.substr(
        tilde + 1, digits_end == std::string::npos ? std::string::npos : digits_end - tilde - 1);
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    std::string base, ext;
    alias_basis(name, base, ext);
    return numbered_alias(base, ext, static_cast<unsigned>(std::stoul(digits))) == alias;
}

// One directory entry while its listing is made.
struct Listed {
    DirEntry entry;
    struct timespec born {}; // creation time; zero when the host does not know it
};

bool born_before(const Listed& a, const Listed& b) {
    if (a.born.tv_sec != b.born.tv_sec)
        return a.born.tv_sec < b.born.tv_sec;
    if (a.born.tv_nsec != b.born.tv_nsec)
        return a.born.tv_nsec < b.born.tv_nsec;
    return a.entry.name < b.entry.name;
}

std::string alias_store_dir() {
    return Machine::current().state_dir() + "/" + kAliasStore;
}

std::string alias_store_file(unsigned long long device, unsigned long long inode) {
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx", device, inode);
    return alias_store_dir() + name;
}

// The store's lock, held for as long as the object lives.  Not held when
// the machine's state cannot be written; then aliases are given out as if
// nothing had been kept, and none is kept.
class AliasStoreLock {
  public:
    AliasStoreLock() : lock_(lock_path()) {}
    bool held() const { return lock_.held(); }

  private:
    static std::string lock_path() {
        mkdir(Machine::current().state_dir().c_str(), 0755);
        const std::string dir = alias_store_dir();
        mkdir(dir.c_str(), 0755);
        return dir + "/" + kAliasStoreLock;
    }
    HostFileLock lock_;
};

std::map<std::string, std::string> read_kept_aliases(const std::string& store_file) {
    std::map<std::string, std::string> kept; // name -> alias
    std::string value;
    if (!read_host_file(store_file, value))
        return kept;
    for (size_t pos = 0; pos < value.size();) {
        size_t alias_end = value.find('\0', pos);
        if (alias_end == std::string::npos)
            break;
        size_t name_end = value.find('\0', alias_end + 1);
        if (name_end == std::string::npos)
            break;
        kept[value.substr(alias_end + 1, name_end - alias_end - 1)] =
            value.substr(pos, alias_end - pos);
        pos = name_end + 1;
    }
    return kept;
}

bool keep_aliases(const std::string& store_file,
                  const std::map<std::string, std::string>& aliases) {
    std::string value;
    for (const auto& [name, alias] : aliases) {
        value += alias;
        value += '\0';
        value += name;
        value += '\0';
    }
    if (value.empty())
        return unlink(store_file.c_str()) == 0 || errno == ENOENT;
    return write_host_file_atomic(store_file, value);
}

// True when `alias` is one that `name` may have: its own name upper-cased
// when it is an 8.3 name, or a numbered alias of its basis.
bool alias_allowed(const std::string& alias, const std::string& name) {
    if (is_short_name(name)) {
        std::string own = name;
        std::transform(own.begin(), own.end(), own.begin(), upper);
        if (alias == own)
            return true;
    }
    return alias_fits(alias, name);
}

// Gives every entry of a directory its alias; the aliases are unique within
// the directory.
//   1. An 8.3 name in upper case is its own alias: a look-up finds a name as
//      stored before any alias, so no other entry could use it.
//   2. A name keeps the alias the store holds for it, while that is still
//      one it may have and no entry of step 1 took it.
//   3. Another 8.3 name (other case) gets its name upper-cased when free:
//      "setup.inf" is SETUP.INF, and of "setup.inf" and "Setup.inf" the
//      first to get it keeps it; the other gets a numbered alias.
//   4. Every other name gets the lowest free "~N" of its basis, names
//      created earlier first.
// The store is written only when an entry got an alias it did not hold; the
// pairs of names that have gone are dropped then.  Until a name is listed
// again after it has gone, its alias is not given to anyone else.
void compute_aliases(const struct stat& dir, std::vector<Listed>& listed) {
    std::sort(listed.begin(), listed.end(), born_before);
    std::set<std::string> given;
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        std::string own = e.name;
        std::transform(own.begin(), own.end(), own.begin(), upper);
        if (is_short_name(e.name) && own == e.name) {
            e.alias = own;
            given.insert(own);
        }
    }
    // Every name its own alias: the store has nothing to give or keep.
    if (std::all_of(listed.begin(), listed.end(),
                    [](const Listed& l) { return !l.entry.alias.empty(); }))
        return;
    AliasStoreLock lock;
    const std::string store_file = alias_store_file(static_cast<unsigned long long>(dir.st_dev),
                                                    static_cast<unsigned long long>(dir.st_ino));
    std::map<std::string, std::string> kept;
    if (lock.held())
        kept = read_kept_aliases(store_file);
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        auto it = kept.find(e.name);
        if (e.alias.empty() && it != kept.end() && alias_allowed(it->second, e.name) &&
            given.insert(it->second).second)
            e.alias = it->second;
    }
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        if (!e.alias.empty() || !is_short_name(e.name))
            continue;
        std::string own = e.name;
        std::transform(own.begin(), own.end(), own.begin(), upper);
        if (given.insert(own).second)
            e.alias = own;
    }
    std::map<std::string, std::string> now;
    bool changed = false;
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        if (e.alias.empty()) {
            std::string base, ext;
            alias_basis(e.name, base, ext);
            for (unsigned n = 1; e.alias.empty(); ++n) {
                std::string candidate = numbered_alias(base, ext, n);
                if (given.insert(candidate).second)
                    e.alias = candidate;
            }
        }
        if (e.alias == e.name)
            continue;
        now[e.name] = e.alias;
        auto it = kept.find(e.name);
        if (it == kept.end() || it->second != e.alias)
            changed = true;
    }
    if (changed && lock.held())
        keep_aliases(store_file, now); // when this fails, nothing was kept: as without a store
}

} // namespace

void discard_directory_aliases(unsigned long long device, unsigned long long inode) {
    AliasStoreLock lock;
    if (lock.held())
        unlink(alias_store_file(device, inode).c_str());
}

namespace {

bool host_realpath(const std::string& path, std::string& out) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf))
        return false;
    out = buf;
    return true;
}

bool inside(const std::string& path, const std::string& root) {
    if (root == "/")
        return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Trailing dots and blanks of a component mean nothing to Windows.
std::string clean_component(const std::string& c) {
    if (c == "." || c == "..")
        return c;
    size_t end = c.size();
    while (end > 0 && (c[end - 1] == '.' || c[end - 1] == ' '))
        --end;
    return c.substr(0, end);
}

const DirEntry* find_entry(const std::vector<DirEntry>& entries, const std::string& name) {
    for (const DirEntry& e : entries)
        if (e.name == name)
            return &e;
    // Aliases before names in other case: an alias is unique in its
    // directory, and names that differ only in case have different aliases.
    for (const DirEntry& e : entries)
        if (equal_nocase(e.alias, name))
            return &e;
    for (const DirEntry& e : entries)
        if (equal_nocase(e.name, name))
            return &e;
    return nullptr;
}

std::string initial_current_directory() {
    const char* env = std::getenv("W95_CWD");
    if (env && *env) {
        std::string full;
        DWORD err;
        current_dir_storage() = "C:\\";
        if (full_windows_path(env, full, err))
            return full;
    }
    // A host working directory inside a drive becomes that Windows directory.
    std::string cwd;
    if (host_realpath(".", cwd)) {
        Machine& m = Machine::current();
        for (char letter : m.drive_letters()) {
            std::string root;
            auto r = m.drive_root(letter);
            if (!r || r->empty() || !host_realpath(*r, root) || !inside(cwd, root))
                continue;
            std::string rest = cwd.substr(root.size());
            std::string win = std::string(1, letter) + ":";
            for (char c : rest)
                win += c == '/' ? '\\' : c;
            if (win.size() == 2)
                win += '\\';
            return win;
        }
    }
    return "C:\\";
}

} // namespace

bool is_short_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    size_t dot = name.find('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string::npos && ext.empty())
        return false;
    for (char c : base + ext)
        if (!is_short_char(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*")
        return true;
    // DOS rules: '*' matches any run of characters, '?' one character other
    // than a dot, or nothing at the end of the name or before its dot
    // ("FILE?.TXT" matches "FILE.TXT"); where the name ends, what is left of
    // the pattern may only be '*' and '?', and also '.' for a name without
    // extension ("NAME.*" matches "NAME", "*." every name without one).
    // Memoised over (pattern position, name position), so any pattern takes
    // at most their product in steps.
    const bool has_dot = name.find('.') != std::string::npos;
    const size_t columns = name.size() + 1;
    std::vector<signed char> memo((pattern.size() + 1) * columns, -1);
    auto match = [&](auto&& self, size_t i, size_t j) -> bool {
        signed char& known = memo[i * columns + j];
        if (known >= 0)
            return known != 0;
        bool result;
        if (i == pattern.size()) {
            result = j == name.size();
        } else if (j == name.size()) {
            result = pattern.find_first_not_of("*?", i) == std::string::npos ||
                     (!has_dot && pattern.find_first_not_of("*?.", i) == std::string::npos);
        } else if (pattern[i] == '*') {
            result = self(self, i + 1, j) || self(self, i, j + 1);
        } else if (pattern[i] == '?') {
            if (name[j] == '.') {
                size_t after = pattern.find_first_not_of('?', i);
                result =
                    after != std::string::npos && pattern[after] == '.' && self(self, after, j);
            } else {
                result = self(self, i + 1, j + 1);
            }
        } else {
            result = upper(pattern[i]) == upper(name[j]) && self(self, i + 1, j + 1);
        }
        known = result ? 1 : 0;
        return result;
    };
    return match(match, 0, 0);
}

namespace {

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
                if (upper(c) != c)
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

namespace {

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

} // namespace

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

std::string drive_host_root(char letter) {
    auto root = Machine::current().drive_root(letter);
    return root ? *root : std::string();
}

const std::string& current_directory() {
    std::string& dir = current_dir_storage();
    if (dir.empty())
        dir = initial_current_directory();
    return dir;
}

void set_current_directory(const std::string& windows_path) {
    current_dir_storage() = windows_path;
}

bool full_windows_path(const char* path, std::string& out, DWORD& error) {
    if (!path || !*path) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        error = ERROR_BAD_NETPATH; // no network on this machine
        return false;
    }
    const std::string& cwd = current_directory();
    char drive;
    std::string rest;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        drive = upper(p[0]);
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            std::string base = upper(cwd[0]) == drive ? cwd.substr(2) : std::string("\\");
            rest = base + "\\" + rest;
        }
    } else if (p[0] == '\\') {
        drive = upper(cwd[0]);
        rest = p;
    } else {
        drive = upper(cwd[0]);
        rest = cwd.substr(2) + "\\" + p;
    }

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string c = clean_component(rest.substr(start, end - start));
        start = end + 1;
        if (c.empty() || c == ".")
            continue;
        if (c == "..") {
            if (!parts.empty())
                parts.pop_back(); // '..' at the root stays at the root
            continue;
        }
        parts.push_back(c);
    }
    out = std::string(1, drive) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    if (out.size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    return true;
}

bool resolve_path(const char* path, ResolvedPath& out, DWORD& error, bool follow_last) {
    std::string full;
    if (!full_windows_path(path, full, error))
        return false;
    out = ResolvedPath{};
    out.drive = full[0];
    auto root = Machine::current().drive_root(out.drive);
    if (!root) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    struct stat st;
    // Whether the drive holds a medium is asked only when the answer could
    // differ: a path to its root, or one that was not found on it (a name
    // found below the root shows the root is there).
    auto not_ready = [&root] {
        struct stat rs;
        return root->empty() || stat(root->c_str(), &rs) != 0 || !S_ISDIR(rs.st_mode);
    };
    if (root->empty()) {
        error = ERROR_NOT_READY;
        return false;
    }

    std::vector<std::string> parts;
    for (size_t start = 3; start < full.size();) {
        size_t end = full.find('\\', start);
        if (end == std::string::npos)
            end = full.size();
        parts.push_back(full.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& c : parts) {
        if (c.size() > kMaxComponent) {
            error = not_ready() ? ERROR_NOT_READY : ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        for (char ch : c) {
            if (is_invalid_name_char(static_cast<unsigned char>(ch))) {
                error = not_ready() ? ERROR_NOT_READY : ERROR_INVALID_NAME;
                return false;
            }
        }
    }
    if (parts.empty() && not_ready()) {
        error = ERROR_NOT_READY;
        return false;
    }

    std::string root_real;
    bool have_root_real = false;
    out.host = *root;
    out.windows = full.substr(0, 3);
    out.is_root = parts.empty();
    out.is_dir = true;
    out.exists = true;
    // The stat() of the directory reached so far, when it was made (a
    // directory found as itself, not through a link).
    struct stat dir_st;
    bool dir_st_known = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string candidate = out.host + "/" + parts[i];
        std::string stored = parts[i];
        bool found = false, is_dir = false, is_link = false, by_lstat = false;
        if (lstat(candidate.c_str(), &st) == 0) {
            found = by_lstat = true;
            is_dir = S_ISDIR(st.st_mode);
            is_link = S_ISLNK(st.st_mode);
        } else if (const DirEntry* e = find_entry(
                       listing_of(out.host, dir_st_known ? &dir_st : nullptr), parts[i])) {
            found = true;
            stored = e->name;
            is_dir = e->is_dir;
            is_link = e->is_link;
        }
        if (!found) {
            if (i == 0 && not_ready()) {
                error = ERROR_NOT_READY;
                return false;
            }
            if (!last) {
                error = ERROR_PATH_NOT_FOUND;
                return false;
            }
            out.exists = false;
        }
        out.host += "/" + stored;
        if (i)
            out.windows += '\\';
        out.windows += stored;
        out.leaf = stored;
        bool follow = is_link && (!last || follow_last);
        if (follow) {
            // A link may point anywhere on the host; only targets inside the
            // drive are reachable.  A dangling link could create its target
            // anywhere, so it is refused too.
            std::string target;
            if (!have_root_real)
                have_root_real = host_realpath(*root, root_real);
            if (!host_realpath(out.host, target) || !have_root_real || !inside(target, root_real)) {
                error = ERROR_ACCESS_DENIED;
                return false;
            }
            struct stat ts;
            is_dir = stat(target.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode);
        }
        out.is_link = is_link;
        out.is_dir = is_dir && (!is_link || follow);
        dir_st_known = by_lstat && !is_link && is_dir;
        if (dir_st_known)
            dir_st = st;
        if (!last && !is_dir) {
            error = ERROR_PATH_NOT_FOUND;
            return false;
        }
    }
    return true;
}

} // namespace w95
