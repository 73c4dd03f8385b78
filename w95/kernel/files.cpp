// files.cpp: the Win32 file, directory, search, attribute, current-directory,
// system-directory and free-space calls.  Owns the kernel handle table and
// the last-error value.
#include "../base/ini_document.h"
#include "confinement.h"
#include "drive_files.h"
#include "drive_space.h"
#include "inuse.h"
#include "kernel.h"
#include "machine.h"
#include "path.h"
#include "temporaries.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace w95 {

namespace {

thread_local DWORD t_last_error = 0;

std::vector<std::unique_ptr<KernelObject>>& object_table() {
    static std::vector<std::unique_ptr<KernelObject>> table;
    return table;
}

// Hidden, system and archive bits live in an extended attribute; a file's
// read-only bit is the owner's write bit, so host tools see it too.  A
// directory's read-only bit is kept in the attribute only: Windows lets
// programs create files in a read-only directory.
const char kAttribXattr[] = "user.w95.attrib";
const DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
const DWORD kStoredDirBits = kStoredBits | FILE_ATTRIBUTE_READONLY;

FILETIME to_filetime(const struct timespec& ts) {
    // 100-ns intervals since 1601-01-01.
    uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ULL) * 10000000ULL +
                 static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Copies `text` into a caller's buffer with the usual convention: the length
// without NUL when it fits, otherwise the size needed with the NUL.
DWORD return_text(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool resolve_or_fail(LPCSTR path, ResolvedPath& rp, bool follow_last = true) {
    DWORD error = 0;
    if (!resolve_path(path, rp, error, follow_last)) {
        set_last_error(error);
        return false;
    }
    return true;
}

// The host file whose content and attributes a path shows when it was
// resolved with its last link followed: the link's target, held to the
// drive-confinement rule (confinement.h).
std::string followed_host(const ResolvedPath& rp) {
    std::string target;
    if (rp.is_link && real_path_on_drive(rp.drive, rp.host, target))
        return target;
    return rp.host;
}

// Copies through a fresh temporary file in the target's directory, renamed
// over the target at the end.  The temporary is created exclusively, so a
// link of that name can never send the bytes elsewhere, and the machine never
// sees it, even when the copy is killed midway (temporaries.h).
// The source must be a regular file (drive_files.h) and is copied in pieces,
// so that neither a pipe nor a file of any size holds the copy up.
bool copy_host_file(const std::string& from, const std::string& to) {
    DWORD ignored = 0;
    const int source = open_regular_file(from, O_RDONLY, ignored);
    if (source < 0) {
        errno = EACCES;
        return false;
    }
    HostTemporary tmp(to);
    bool ok = tmp.ok();
    if (ok)
        fchmod(tmp.fd(), 0644); // what CreateFileA gives a new file, whatever the umask
    char chunk[65536];
    while (ok) {
        const ssize_t n = read(source, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = tmp.write_all(std::string_view(chunk, static_cast<size_t>(n)));
    }
    const int saved = errno;
    close(source);
    errno = saved;
    return ok && tmp.commit(false);
}

// The Win32 error for a failed write or create, from errno.
DWORD write_error() {
    return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

// A file that an operation wants to replace or delete must not be read-only
// or in use.
bool check_replaceable(const ResolvedPath& rp) {
    if (!rp.exists)
        return true;
    if (rp.is_dir) {
        set_last_error(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string host = followed_host(rp);
    if (host_attributes(host) & FILE_ATTRIBUTE_READONLY) {
        set_last_error(ERROR_ACCESS_DENIED);
        return false;
    }
    if (host_file_in_use(host)) {
        set_last_error(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

struct FindState : KernelObject {
    std::vector<WIN32_FIND_DATAA> results;
    size_t next = 0;
};

struct FileState : KernelObject {
    int fd = -1;
    char drive = 0; // the drive the file lies on
    bool can_read = false;
    bool can_write = false;
    ~FileState() override {
        if (fd >= 0)
            close(fd);
    }
};

// How links look to Win32 callers.  Windows 95 knew no links, so a host
// link is shown as a plain file or as what it points to, never as a
// directory: a link to a file within its drive shows that file (its size,
// times and attributes); a link to a directory, and any link that leads off
// its drive or nowhere, shows itself, a file of no size.  So no walk of the
// tree (the searches, GetFileAttributesA) enters a link: removing a tree
// that holds a link to another part of the drive removes the link only, and
// links that lead back up ("a -> .") cannot make a walk go on for ever.  A
// path that names a directory through a link still reaches it
// ("C:\LINK\FILE.TXT"), and DeleteFileA removes the link itself.
bool is_link_to_directory(const ResolvedPath& rp) {
    return rp.is_link && rp.is_dir;
}

// What a search reports for one entry of a directory on `drive`.
WIN32_FIND_DATAA find_data_for(char drive, const std::string& entry_host, const std::string& name,
                               const std::string& alias) {
    WIN32_FIND_DATAA fd;
    std::memset(&fd, 0, sizeof fd);
    std::string host = entry_host;
    struct stat st, target_st;
    std::string target;
    if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        real_path_on_drive(drive, host, target) && stat(target.c_str(), &target_st) == 0 &&
        !S_ISDIR(target_st.st_mode))
        host = target;
    struct statx sx;
    if (statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) ==
        0) {
        auto to_ts = [](const struct statx_timestamp& t) {
            struct timespec ts;
            ts.tv_sec = t.tv_sec;
            ts.tv_nsec = t.tv_nsec;
            return ts;
        };
        fd.ftLastAccessTime = to_filetime(to_ts(sx.stx_atime));
        fd.ftLastWriteTime = to_filetime(to_ts(sx.stx_mtime));
        fd.ftCreationTime =
            to_filetime(to_ts((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
        if (!S_ISDIR(sx.stx_mode) && !S_ISLNK(sx.stx_mode)) {
            fd.nFileSizeLow = static_cast<DWORD>(sx.stx_size);
            fd.nFileSizeHigh = static_cast<DWORD>(sx.stx_size >> 32);
        }
    }
    fd.dwFileAttributes = host_attributes(host);
    std::snprintf(fd.cFileName, sizeof fd.cFileName, "%s", name.c_str());
    if (!alias.empty() && alias != name)
        std::snprintf(fd.cAlternateFileName, sizeof fd.cAlternateFileName, "%s", alias.c_str());
    return fd;
}

} // namespace

void set_last_error(DWORD error) {
    t_last_error = error;
}

HANDLE add_kernel_object(std::unique_ptr<KernelObject> object) {
    auto& table = object_table();
    size_t slot = 0;
    while (slot < table.size() && table[slot])
        ++slot;
    if (slot == table.size())
        table.push_back(nullptr);
    table[slot] = std::move(object);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((slot + 1) * 4));
}

KernelObject* lookup_kernel_object(HANDLE handle) {
    uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    if (h == 0 || h % 4 != 0)
        return nullptr;
    size_t slot = h / 4 - 1;
    auto& table = object_table();
    return slot < table.size() ? table[slot].get() : nullptr;
}

bool close_kernel_object(HANDLE handle) {
    if (!lookup_kernel_object(handle))
        return false;
    object_table()[reinterpret_cast<uintptr_t>(handle) / 4 - 1].reset();
    return true;
}

DWORD host_attributes(const std::string& host_path) {
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attrs = 0;
    char buf[16] = {};
    ssize_t n = lgetxattr(host_path.c_str(), kAttribXattr, buf, sizeof buf - 1);
    if (n > 0)
        attrs = static_cast<DWORD>(std::strtoul(buf, nullptr, 10)) &
                (S_ISDIR(st.st_mode) ? kStoredDirBits : kStoredBits);
    else if (!S_ISDIR(st.st_mode))
        attrs = FILE_ATTRIBUTE_ARCHIVE; // what a freshly written file has
    if (S_ISDIR(st.st_mode))
        attrs |= FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        attrs |= FILE_ATTRIBUTE_READONLY;
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

bool set_host_attributes(const std::string& host_path, DWORD attributes) {
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true; // a link has no attributes of its own here
    bool dir = S_ISDIR(st.st_mode);
    const mode_t old_mode = st.st_mode & 07777;
    mode_t mode = old_mode;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        mode |= S_IWUSR;
    else if (!dir)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    // Writing the extended attribute needs the owner's write bit: it is added
    // for the while when the file is read-only, and the final mode set last.
    if (!(old_mode & S_IWUSR) && chmod(host_path.c_str(), old_mode | S_IWUSR) != 0)
        return false;
    std::string stored = std::to_string(attributes & (dir ? kStoredDirBits : kStoredBits));
    // File systems without user attributes keep only the read-only bit.
    setxattr(host_path.c_str(), kAttribXattr, stored.data(), stored.size(), 0);
    if (mode != (old_mode | S_IWUSR) && chmod(host_path.c_str(), mode) != 0)
        return false;
    return true;
}

} // namespace w95

using namespace w95;

extern "C" {

DWORD WINAPI GetLastError(void) {
    return t_last_error;
}
void WINAPI SetLastError(DWORD dwErrCode) {
    t_last_error = dwErrCode;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpPathName, rp))
        return FALSE;
    if (rp.exists) {
        set_last_error(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (mkdir(rp.host.c_str(), 0755) != 0) {
        set_last_error(write_error());
        return FALSE;
    }
    forget_directory(host_directory_of(rp.host));
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpPathName, rp, false))
        return FALSE;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (rp.is_root) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!rp.is_dir) {
        set_last_error(ERROR_DIRECTORY);
        return FALSE;
    }
    // The current directory of the process cannot be removed.
    ResolvedPath cwd;
    DWORD ignored = 0;
    struct stat a, b;
    if (resolve_path(current_directory().c_str(), cwd, ignored) && cwd.exists &&
        stat(cwd.host.c_str(), &a) == 0 && stat(rp.host.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        set_last_error(ERROR_CURRENT_DIRECTORY);
        return FALSE;
    }
    struct stat removed;
    const bool identified = lstat(rp.host.c_str(), &removed) == 0;
    if (rmdir(rp.host.c_str()) != 0) {
        set_last_error(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                             : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (identified)
        discard_directory_aliases(static_cast<unsigned long long>(removed.st_dev),
                                  static_cast<unsigned long long>(removed.st_ino));
    forget_directory(rp.host);
    forget_directory(host_directory_of(rp.host));
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp, false))
        return FALSE;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!rp.is_link && !check_replaceable(rp))
        return FALSE;
    const int64_t freed = counted_size(rp.drive, rp.host);
    if (unlink(rp.host.c_str()) != 0) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    take_drive_space(rp.drive, -freed);
    forget_directory(host_directory_of(rp.host));
    return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    ResolvedPath from, to;
    if (!resolve_or_fail(lpExistingFileName, from))
        return FALSE;
    if (!from.exists || from.is_dir) {
        set_last_error(from.is_dir ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!resolve_or_fail(lpNewFileName, to))
        return FALSE;
    if (to.exists && bFailIfExists) {
        set_last_error(ERROR_FILE_EXISTS);
        return FALSE;
    }
    if (!check_replaceable(to))
        return FALSE;
    if (from.host == to.host)
        return TRUE;
    std::string source = followed_host(from);
    std::string target = followed_host(to);
    // The copy takes its room on the target's drive, less the file it replaces.
    struct stat source_st;
    const int64_t grown =
        Machine::current().free_cap(to.drive) && stat(source.c_str(), &source_st) == 0
            ? static_cast<int64_t>(source_st.st_size) - counted_size(to.drive, target)
            : 0;
    if (!take_drive_space(to.drive, grown)) {
        set_last_error(ERROR_DISK_FULL);
        return FALSE;
    }
    if (!copy_host_file(source, target)) {
        take_drive_space(to.drive, -grown);
        set_last_error(write_error());
        return FALSE;
    }
    set_host_attributes(target, host_attributes(source) | FILE_ATTRIBUTE_ARCHIVE);
    forget_directory(host_directory_of(to.host));
    forget_directory(host_directory_of(target));
    return TRUE;
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    // A link is moved as itself, but only a link whose target stays within
    // its drive: moving to another drive copies what it points to.
    ResolvedPath from, to;
    if (!resolve_or_fail(lpExistingFileName, from))
        return FALSE;
    if (!from.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!resolve_or_fail(lpNewFileName, to, false))
        return FALSE;
    std::string to_host = to.host;
    if (to.exists) {
        if (from.host != to.host) {
            // MoveFileA never replaces a file; one in use says so.
            bool busy = !to.is_dir && !to.is_link && host_file_in_use(to.host);
            set_last_error(busy ? ERROR_SHARING_VIOLATION : ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // The same file under another spelling: a change of case.
        std::string full;
        DWORD error = 0;
        if (!full_windows_path(lpNewFileName, full, error)) {
            set_last_error(error);
            return FALSE;
        }
        to_host = host_directory_of(to.host) + "/" + full.substr(full.rfind('\\') + 1);
    }
    if (!from.is_dir && !from.is_link && host_file_in_use(from.host)) {
        set_last_error(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // A file moved to another drive takes its room there and gives it back
    // where it was.
    struct stat moved;
    const int64_t moved_size =
        from.drive != to.drive && lstat(from.host.c_str(), &moved) == 0 && S_ISREG(moved.st_mode)
            ? static_cast<int64_t>(moved.st_size)
            : 0;
    if (!take_drive_space(to.drive, moved_size)) {
        set_last_error(ERROR_DISK_FULL);
        return FALSE;
    }
    if (rename(from.host.c_str(), to_host.c_str()) != 0) {
        // Another drive on another host file system: copy, then delete.
        if (errno != EXDEV || from.is_dir) {
            take_drive_space(to.drive, -moved_size);
            set_last_error(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        std::string source = followed_host(from);
        if (!copy_host_file(source, to_host)) {
            take_drive_space(to.drive, -moved_size);
            set_last_error(write_error());
            return FALSE;
        }
        set_host_attributes(to_host, host_attributes(source));
        unlink(from.host.c_str());
    }
    if (moved_size > 0 && Machine::current().free_cap(from.drive))
        take_drive_space(from.drive, -moved_size);
    forget_directory(host_directory_of(from.host));
    forget_directory(host_directory_of(to_host));
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp))
        return INVALID_FILE_ATTRIBUTES;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (is_link_to_directory(rp))
        return host_attributes(rp.host); // the link itself
    return host_attributes(followed_host(rp));
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp))
        return FALSE;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (is_link_to_directory(rp))
        return TRUE; // the link itself, a file with no attributes of its own
    if (!set_host_attributes(followed_host(rp), dwFileAttributes)) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string spec(lpFileName);
    std::replace(spec.begin(), spec.end(), '/', '\\');
    size_t cut = spec.find_last_of("\\:");
    std::string dir = cut == std::string::npos ? std::string(".") : spec.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? spec : spec.substr(cut + 1);
    for (unsigned char c : pattern) {
        if (c < 32 || std::strchr("<>\"|", c)) {
            set_last_error(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
    }
    // A plain name loses its trailing dots and blanks like any path; in a
    // pattern a trailing dot means something ("*." names without extension).
    if (pattern.find_first_of("*?") == std::string::npos && pattern != "." && pattern != "..") {
        size_t end = pattern.find_last_not_of(". ");
        pattern.resize(end == std::string::npos ? 0 : end + 1);
    }

    ResolvedPath rp;
    if (!resolve_or_fail(dir.c_str(), rp))
        return INVALID_HANDLE_VALUE;
    if (!rp.exists || !rp.is_dir) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    if (!pattern.empty()) {
        if (!rp.is_root) {
            // Directories other than a root list themselves and their parent.
            // "." is the directory itself, also where a link led to it.
            for (const char* dots : {".", ".."})
                if (wildcard_match(pattern, dots))
                    state->results.push_back(find_data_for(
                        rp.drive,
                        std::string(dots) == "." ? followed_host(rp) : host_directory_of(rp.host),
                        dots, ""));
        }
        for (const DirEntry& e : list_directory(rp.host)) {
            if (wildcard_match(pattern, e.name) || wildcard_match(pattern, e.alias))
                state->results.push_back(
                    find_data_for(rp.drive, rp.host + "/" + e.name, e.name, e.alias));
        }
    }
    if (state->results.empty()) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = state->results[0];
    state->next = 1;
    return add_kernel_object(std::move(state));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    FindState* state = lookup_kernel_object_as<FindState>(hFindFile);
    if (!state || !lpFindFileData) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (state->next >= state->results.size()) {
        set_last_error(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = state->results[state->next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!lookup_kernel_object_as<FindState>(hFindFile)) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close_kernel_object(hFindFile);
    return TRUE;
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpszLongPath, rp))
        return 0;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Walk the stored names again, taking each one's alias in its directory.
    std::string host = drive_host_root(rp.drive);
    std::string out = rp.windows.substr(0, 3);
    size_t start = 3;
    while (start < rp.windows.size()) {
        size_t end = rp.windows.find('\\', start);
        if (end == std::string::npos)
            end = rp.windows.size();
        std::string name = rp.windows.substr(start, end - start);
        std::string alias = name;
        // An 8.3 name in upper case is always its own alias.
        bool own = is_short_name(name) && std::none_of(name.begin(), name.end(),
                                                       [](char c) { return c >= 'a' && c <= 'z'; });
        if (!own)
            for (const DirEntry& e : list_directory(host))
                if (e.name == name)
                    alias = e.alias;
        if (out.size() > 3)
            out += '\\';
        out += alias;
        host += "/" + name;
        start = end + 1;
    }
    // A directory given with a trailing separator keeps it.
    size_t given = std::strlen(lpszLongPath);
    if (out.size() > 3 && given > 0 &&
        (lpszLongPath[given - 1] == '\\' || lpszLongPath[given - 1] == '/'))
        out += '\\';
    // A relative path stays relative: the short form of what lies below the
    // current directory.  One that leaves it ("..\X") comes back full.
    const bool relative = lpszLongPath[0] != '\\' && lpszLongPath[0] != '/' &&
                          !(lpszLongPath[0] != '\0' && lpszLongPath[1] == ':');
    if (relative) {
        char current[MAX_PATH];
        char current_short[MAX_PATH];
        DWORD n = GetCurrentDirectoryA(sizeof current, current);
        DWORD m = n > 0 && n < sizeof current
                      ? GetShortPathNameA(current, current_short, sizeof current_short)
                      : 0;
        if (m > 0 && m < sizeof current_short) {
            std::string prefix = current_short;
            if (prefix.back() != '\\')
                prefix += '\\';
            if (out.size() > prefix.size() &&
                strncasecmp(out.c_str(), prefix.c_str(), prefix.size()) == 0)
                out.erase(0, prefix.size());
        }
    }
    return return_text(out, lpszShortPath, cchBuffer);
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart) {
    std::string full;
    DWORD error;
    if (!full_windows_path(lpFileName, full, error)) {
        set_last_error(error);
        return 0;
    }
    DWORD n = return_text(full, lpBuffer, nBufferLength);
    if (lpFilePart && n < nBufferLength) {
        size_t slash = full.rfind('\\');
        *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return n;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return return_text(current_directory(), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    ResolvedPath rp;
    std::string full;
    DWORD error;
    if (!resolve_or_fail(lpPathName, rp))
        return FALSE;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!rp.is_dir) {
        set_last_error(ERROR_DIRECTORY);
        return FALSE;
    }
    full_windows_path(lpPathName, full, error);
    set_current_directory(full);
    return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    return return_text(Machine::current().temp_dir() + "\\", lpBuffer, nBufferLength);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return return_text(Machine::current().windows_dir(), lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return return_text(Machine::current().system_dir(), lpBuffer, uSize);
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster,
                              LPDWORD lpBytesPerSector, LPDWORD lpNumberOfFreeClusters,
                              LPDWORD lpTotalNumberOfClusters) {
    std::string root = lpRootPathName ? lpRootPathName : current_directory().substr(0, 3);
    ResolvedPath rp;
    if (!resolve_or_fail(root.c_str(), rp))
        return FALSE;
    if (!rp.is_root) {
        set_last_error(ERROR_INVALID_NAME); // only a drive's root has free space
        return FALSE;
    }
    struct statvfs vfs;
    if (statvfs(rp.host.c_str(), &vfs) != 0) {
        set_last_error(ERROR_NOT_READY);
        return FALSE;
    }
    uint64_t free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    uint64_t total_bytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // A capped drive has what its cap leaves (drive_space.h); its size stays
    // what the host has.
    if (std::optional<uint64_t> left = capped_free_bytes(rp.drive))
        free_bytes = std::min(free_bytes, *left);
    // Like FAT16, at most 65525 clusters of at most 64 sectors: so a drive
    // reports at most about 2 GB, as Windows 95 did.
    const uint64_t sector = 512, max_clusters = 65525;
    total_bytes = std::max({total_bytes, free_bytes, sector});
    uint64_t per_cluster = 1;
    while (per_cluster < 64 && total_bytes / (sector * per_cluster) > max_clusters)
        per_cluster *= 2;
    uint64_t cluster = sector * per_cluster;
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = static_cast<DWORD>(per_cluster);
    if (lpBytesPerSector)
        *lpBytesPerSector = static_cast<DWORD>(sector);
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = static_cast<DWORD>(std::min(free_bytes / cluster, max_clusters));
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters =
            static_cast<DWORD>(std::min(total_bytes / cluster, max_clusters));
    return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp))
        return INVALID_HANDLE_VALUE;
    bool write = dwDesiredAccess & GENERIC_WRITE;
    if (rp.exists && rp.is_dir) {
        set_last_error(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int flags = write ? ((dwDesiredAccess & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        if (rp.exists) {
            set_last_error(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!rp.exists &&
        (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if ((write || (flags & O_TRUNC)) && !check_replaceable(rp))
        return INVALID_HANDLE_VALUE;
    auto state = std::make_unique<FileState>();
    DWORD error = 0;
    const int64_t truncated =
        rp.exists && (flags & O_TRUNC) ? counted_size(rp.drive, followed_host(rp)) : 0;
    state->fd = open_regular_file(rp.host, flags, error);
    if (state->fd < 0) {
        set_last_error(error);
        return INVALID_HANDLE_VALUE;
    }
    take_drive_space(rp.drive, -truncated);
    state->drive = rp.drive;
    state->can_read = (dwDesiredAccess & GENERIC_READ) != 0;
    state->can_write = write;
    if (!rp.exists)
        forget_directory(host_directory_of(rp.host));
    set_last_error(rp.exists && (dwCreationDisposition == CREATE_ALWAYS ||
                                 dwCreationDisposition == OPEN_ALWAYS)
                       ? ERROR_ALREADY_EXISTS
                       : ERROR_SUCCESS);
    return add_kernel_object(std::move(state));
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPVOID) {
    FileState* f = lookup_kernel_object_as<FileState>(hFile);
    if (!f || !f->can_read) {
        set_last_error(f ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ssize_t n = read(f->fd, lpBuffer, nNumberOfBytesToRead);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = n > 0 ? static_cast<DWORD>(n) : 0;
    if (n < 0) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPVOID) {
    FileState* f = lookup_kernel_object_as<FileState>(hFile);
    if (!f || !f->can_write) {
        set_last_error(f ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // What the write adds past the end of the file takes room on a capped
    // drive; a write that does not fit writes nothing.
    int64_t at = 0, size = 0, grown = 0;
    struct stat st;
    if (Machine::current().free_cap(f->drive) && (at = lseek(f->fd, 0, SEEK_CUR)) >= 0 &&
        fstat(f->fd, &st) == 0) {
        size = static_cast<int64_t>(st.st_size);
        grown = std::max<int64_t>(0, at + nNumberOfBytesToWrite - size);
    }
    if (!take_drive_space(f->drive, grown)) {
        if (lpNumberOfBytesWritten)
            *lpNumberOfBytesWritten = 0;
        set_last_error(ERROR_DISK_FULL);
        return FALSE;
    }
    ssize_t n = write(f->fd, lpBuffer, nNumberOfBytesToWrite);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = n > 0 ? static_cast<DWORD>(n) : 0;
    if (n < 0 || static_cast<DWORD>(n) != nNumberOfBytesToWrite) {
        // Only what was written past the end keeps its room.
        const int64_t kept = std::max<int64_t>(0, at + std::max<ssize_t>(n, 0) - size);
        take_drive_space(f->drive, -(grown - std::min(grown, kept)));
        set_last_error(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    FileState* f = lookup_kernel_object_as<FileState>(hFile);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    return static_cast<DWORD>(st.st_size);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (!lookup_kernel_object(hObject) || lookup_kernel_object_as<FindState>(hObject)) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close_kernel_object(hObject);
    return TRUE;
}

} // extern "C"
