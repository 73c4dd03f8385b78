// path.cpp: resolving Windows paths to host paths, 8.3 aliases, the current
// directory.  Owns the per-process directory listing cache, the aliases kept
// with each directory and the current directory.
#include "path.h"

#include "../base/ini_document.h"
#include "machine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace w95 {

namespace {

struct ListingCacheEntry {
    struct timespec mtime {};
    struct timespec read_at {}; // when the listing was read
    ino_t inode = 0;
    std::vector<DirEntry> entries;
};

// A directory changed this shortly before its listing was read may change
// again without a new modification time (time stamps are coarse), so such a
// listing is never trusted.
const time_t kRacySeconds = 2;

// The aliases given out in a directory, kept with the directory itself (an
// extended attribute holding "ALIAS\0NAME\0" pairs).  An alias, once seen,
// stays with its name while the name exists, as on a VFAT disk, even when
// other names with the same basis come and go.  Where the attribute cannot be
// kept (a read-only medium), aliases follow from the names and their order of
// creation alone.
const char kAliasesXattr[] = "user.w95.aliases";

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

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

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
    std::string digits = alias.substr(tilde + 1, digits_end == std::string::npos
                                                     ? std::string::npos
                                                     : digits_end - tilde - 1);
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

std::map<std::string, std::string> read_kept_aliases(const std::string& host_dir) {
    std::map<std::string, std::string> kept; // name -> alias
    std::vector<char> buf(65536);
    ssize_t n = getxattr(host_dir.c_str(), kAliasesXattr, buf.data(), buf.size());
    if (n <= 0)
        return kept;
    std::string value(buf.data(), static_cast<size_t>(n));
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

void keep_aliases(const std::string& host_dir, const std::map<std::string, std::string>& aliases) {
    std::string value;
    for (const auto& [name, alias] : aliases) {
        value += alias;
        value += '\0';
        value += name;
        value += '\0';
    }
    if (value.empty())
        removexattr(host_dir.c_str(), kAliasesXattr);
    else
        setxattr(host_dir.c_str(), kAliasesXattr, value.data(), value.size(), 0);
    // A medium that keeps no attributes: the aliases follow from the names.
}

// Gives every entry its alias.  A name that is 8.3 is its own alias; a long
// name keeps the alias kept for it in the directory, else gets the lowest
// free "~N" of its basis, earlier-created names first.
void compute_aliases(const std::string& host_dir, std::vector<Listed>& listed) {
    std::sort(listed.begin(), listed.end(), born_before);
    std::set<std::string> taken;
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        if (is_short_name(e.name)) {
            e.alias = e.name;
            std::transform(e.alias.begin(), e.alias.end(), e.alias.begin(), upper);
            taken.insert(e.alias);
        }
    }
    std::map<std::string, std::string> kept = read_kept_aliases(host_dir);
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        auto it = kept.find(e.name);
        if (e.alias.empty() && it != kept.end() && alias_fits(it->second, e.name) &&
            taken.insert(it->second).second)
            e.alias = it->second;
    }
    std::map<std::string, std::string> now;
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        if (is_short_name(e.name))
            continue;
        if (e.alias.empty()) {
            std::string base, ext;
            alias_basis(e.name, base, ext);
            for (unsigned n = 1; e.alias.empty(); ++n) {
                std::string candidate = numbered_alias(base, ext, n);
                if (taken.insert(candidate).second)
                    e.alias = candidate;
            }
        }
        now[e.name] = e.alias;
    }
    if (now != kept)
        keep_aliases(host_dir, now);
}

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
    for (const DirEntry& e : entries)
        if (equal_nocase(e.name, name))
            return &e;
    for (const DirEntry& e : entries)
        if (equal_nocase(e.alias, name))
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
                result = after != std::string::npos && pattern[after] == '.' &&
                         self(self, after, j);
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

const std::vector<DirEntry>& list_directory(const std::string& host_dir) {
    static const std::vector<DirEntry> empty;
    struct stat st;
    if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        listing_cache().erase(host_dir);
        return empty;
    }
    auto& cache = listing_cache();
    auto it = cache.find(host_dir);
    if (it != cache.end() && it->second.inode == st.st_ino &&
        it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec &&
        it->second.read_at.tv_sec - st.st_mtim.tv_sec >= kRacySeconds)
        return it->second.entries;

    ListingCacheEntry entry;
    entry.mtime = st.st_mtim;
    entry.inode = st.st_ino;
    clock_gettime(CLOCK_REALTIME, &entry.read_at);
    std::vector<Listed> listed;
    if (DIR* d = opendir(host_dir.c_str())) {
        while (struct dirent* de = readdir(d)) {
            std::string name = de->d_name;
            if (name == "." || name == "..")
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
    compute_aliases(host_dir, listed);
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.entry.name < b.entry.name; });
    for (Listed& l : listed)
        entry.entries.push_back(std::move(l.entry));
    auto& slot = cache[host_dir];
    slot = std::move(entry);
    return slot.entries;
}

void forget_directory(const std::string& host_dir) { listing_cache().erase(host_dir); }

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
    if (root->empty() || stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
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
            error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        for (char ch : c) {
            if (is_invalid_name_char(static_cast<unsigned char>(ch))) {
                error = ERROR_INVALID_NAME;
                return false;
            }
        }
    }

    std::string root_real;
    bool have_root_real = false;
    out.host = *root;
    out.windows = full.substr(0, 3);
    out.is_root = parts.empty();
    out.is_dir = true;
    out.exists = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string candidate = out.host + "/" + parts[i];
        std::string stored = parts[i];
        bool found = false, is_dir = false, is_link = false;
        if (lstat(candidate.c_str(), &st) == 0) {
            found = true;
            is_dir = S_ISDIR(st.st_mode);
            is_link = S_ISLNK(st.st_mode);
        } else if (const DirEntry* e = find_entry(list_directory(out.host), parts[i])) {
            found = true;
            stored = e->name;
            is_dir = e->is_dir;
            is_link = e->is_link;
        }
        if (!found) {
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
            if (!host_realpath(out.host, target) || !have_root_real ||
                !inside(target, root_real)) {
                error = ERROR_ACCESS_DENIED;
                return false;
            }
            struct stat ts;
            is_dir = stat(target.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode);
        }
        out.is_link = is_link;
        out.is_dir = is_dir && (!is_link || follow);
        if (!last && !is_dir) {
            error = ERROR_PATH_NOT_FOUND;
            return false;
        }
    }
    return true;
}

} // namespace w95
