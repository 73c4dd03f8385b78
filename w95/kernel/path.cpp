// path.cpp: resolving Windows paths to host paths and the current
// directory.  Owns the current directory.  Names are found through the
// listing cache (listing_cache.h), with their 8.3 aliases (short_names.h).
#include "path.h"

#include "../base/ini_document.h"
#include "confinement.h"
#include "drive_files.h"
#include "listing_cache.h"
#include "machine.h"
#include "short_names.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

// The longest name a directory entry can have.
const size_t kMaxComponent = 255;

std::string& current_dir_storage() {
    static std::string dir;
    return dir;
}

bool is_invalid_name_char(unsigned char c) {
    return c < 32 || std::strchr("<>:\"|?*", c) != nullptr;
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
    if (std::optional<std::string> windows = windows_path_of_host_file("."))
        return *windows;
    return "C:\\";
}

} // namespace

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
        drive = ascii_upper(p[0]);
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            std::string base = ascii_upper(cwd[0]) == drive ? cwd.substr(2) : std::string("\\");
            rest = base + "\\" + rest;
        }
    } else if (p[0] == '\\') {
        drive = ascii_upper(cwd[0]);
        rest = p;
    } else {
        drive = ascii_upper(cwd[0]);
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

namespace {

// The host directory of the drive a path lies on.  Whether it holds a medium
// is asked only when the answer could differ: for a path to its root, or one
// that was not found on it (a name found below the root shows the root is
// there).
struct DriveRoot {
    std::string host; // empty for a drive with no medium
    bool not_ready() const {
        struct stat rs;
        return host.empty() || stat(host.c_str(), &rs) != 0 || !S_ISDIR(rs.st_mode);
    }
};

// The components of a full Windows path after its "X:\".
std::vector<std::string> components_of(const std::string& full) {
    std::vector<std::string> parts;
    for (size_t start = 3; start < full.size();) {
        size_t end = full.find('\\', start);
        if (end == std::string::npos)
            end = full.size();
        parts.push_back(full.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Every component of at most 255 characters, none of them one a name cannot
// hold, and none a device's name (drive_files.h): as the last component that
// is ERROR_ACCESS_DENIED, on the way ERROR_PATH_NOT_FOUND.  ERROR_NOT_READY
// rather than the fault when the drive has no medium.
bool check_components(const std::vector<std::string>& parts, const DriveRoot& drive, DWORD& error) {
    for (const std::string& c : parts) {
        if (c.size() > kMaxComponent) {
            error = drive.not_ready() ? ERROR_NOT_READY : ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        for (char ch : c) {
            if (is_invalid_name_char(static_cast<unsigned char>(ch))) {
                error = drive.not_ready() ? ERROR_NOT_READY : ERROR_INVALID_NAME;
                return false;
            }
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (is_device_name(parts[i])) {
            error = drive.not_ready()       ? ERROR_NOT_READY
                    : i + 1 == parts.size() ? ERROR_ACCESS_DENIED
                                            : ERROR_PATH_NOT_FOUND;
            return false;
        }
    }
    return true;
}

// One component looked up in its host directory.
struct FoundComponent {
    bool found = false;
    std::string stored; // the name as stored; as given when not found
    bool is_dir = false;
    bool is_link = false;
    bool by_lstat = false; // found as given, and `st` is its lstat()
    struct stat st;
};

// Finds `name` in the host directory `dir`: as given first (one lstat()),
// else in the directory's listing, without regard to case or by its alias.
// `dir_st` is the directory's stat() when the caller has it.
FoundComponent find_component(const std::string& dir, const std::string& name,
                              const struct stat* dir_st) {
    FoundComponent c;
    c.stored = name;
    if (lstat((dir + "/" + name).c_str(), &c.st) == 0) {
        c.found = c.by_lstat = true;
        c.is_dir = S_ISDIR(c.st.st_mode);
        c.is_link = S_ISLNK(c.st.st_mode);
    } else if (const DirEntry* e = find_entry(listing_of(dir, dir_st), name)) {
        c.found = true;
        c.stored = e->name;
        c.is_dir = e->is_dir;
        c.is_link = e->is_link;
    }
    return c;
}

// Follows the link `link` on `drive`: only a target that lies on the drive
// is reachable (confinement.h); a dangling link could create its target
// anywhere, so it is refused too (ERROR_ACCESS_DENIED).  `is_dir` tells
// whether the target is a directory.
bool follow_link(char drive, const std::string& link, bool& is_dir, DWORD& error) {
    std::string target;
    if (!real_path_on_drive(drive, link, target)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    struct stat ts;
    is_dir = stat(target.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode);
    return true;
}

// Walks `parts` down from the drive's root (where `out` stands), each
// component found by find_component() and each link on the way followed;
// the last one may be missing.
bool walk_components(const std::vector<std::string>& parts, const DriveRoot& drive,
                     bool follow_last, ResolvedPath& out, DWORD& error) {
    // The stat() of the directory reached so far, when it was made (a
    // directory found as itself, not through a link).
    struct stat dir_st;
    bool dir_st_known = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const FoundComponent c =
            find_component(out.host, parts[i], dir_st_known ? &dir_st : nullptr);
        if (!c.found) {
            if (i == 0 && drive.not_ready()) {
                error = ERROR_NOT_READY;
                return false;
            }
            if (!last) {
                error = ERROR_PATH_NOT_FOUND;
                return false;
            }
            out.exists = false;
        }
        out.host += "/" + c.stored;
        if (i)
            out.windows += '\\';
        out.windows += c.stored;
        out.leaf = c.stored;
        bool is_dir = c.is_dir;
        const bool follow = c.is_link && (!last || follow_last);
        if (follow && !follow_link(out.drive, out.host, is_dir, error))
            return false;
        out.is_link = c.is_link;
        out.is_dir = is_dir && (!c.is_link || follow);
        dir_st_known = c.by_lstat && !c.is_link && c.is_dir;
        if (dir_st_known)
            dir_st = c.st;
        if (!last && !is_dir) {
            error = ERROR_PATH_NOT_FOUND;
            return false;
        }
    }
    return true;
}

} // namespace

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
    const DriveRoot drive{*root};
    if (drive.host.empty()) {
        error = ERROR_NOT_READY;
        return false;
    }
    const std::vector<std::string> parts = components_of(full);
    if (!check_components(parts, drive, error))
        return false;
    if (parts.empty() && drive.not_ready()) {
        error = ERROR_NOT_READY;
        return false;
    }
    out.host = drive.host;
    out.windows = full.substr(0, 3);
    out.is_root = parts.empty();
    out.is_dir = true;
    out.exists = true;
    return walk_components(parts, drive, follow_last, out, error);
}

} // namespace w95
