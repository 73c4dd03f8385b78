// path.cpp: resolving Windows paths to host paths, 8.3 aliases, the current
// directory.  Owns the per-process directory listing cache and the current
// directory.
#include "path.h"

#include "../base/ini_document.h"
#include "machine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

struct ListingCacheEntry {
    struct timespec mtime {};
    ino_t inode = 0;
    std::vector<DirEntry> entries;
};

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

void compute_aliases(std::vector<DirEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    std::set<std::string> taken;
    for (DirEntry& e : entries) {
        if (is_short_name(e.name)) {
            e.alias = ascii_lower(e.name);
            std::transform(e.alias.begin(), e.alias.end(), e.alias.begin(), upper);
            taken.insert(e.alias);
        }
    }
    for (DirEntry& e : entries) {
        if (!e.alias.empty())
            continue;
        std::string base, ext;
        alias_basis(e.name, base, ext);
        for (int n = 1;; ++n) {
            std::string tail = "~" + std::to_string(n);
            std::string candidate = base.substr(0, 8 - tail.size()) + tail;
            if (!ext.empty())
                candidate += "." + ext;
            if (taken.insert(candidate).second) {
                e.alias = candidate;
                break;
            }
        }
    }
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
    // "NAME.*" also matches "NAME" (a name without extension).
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos &&
        wildcard_match(pattern.substr(0, pattern.size() - 2), name))
        return true;
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?' || pattern[p] == '.'))
        ++p;
    return p == pattern.size();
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
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return it->second.entries;

    ListingCacheEntry entry;
    entry.mtime = st.st_mtim;
    entry.inode = st.st_ino;
    if (DIR* d = opendir(host_dir.c_str())) {
        while (struct dirent* de = readdir(d)) {
            std::string name = de->d_name;
            if (name == "." || name == "..")
                continue;
            DirEntry e;
            e.name = name;
            struct stat es;
            std::string full = host_dir + "/" + name;
            if (lstat(full.c_str(), &es) == 0) {
                e.is_link = S_ISLNK(es.st_mode);
                e.is_dir = S_ISDIR(es.st_mode);
            }
            entry.entries.push_back(std::move(e));
        }
        closedir(d);
    }
    compute_aliases(entry.entries);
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
