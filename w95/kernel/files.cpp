// files.cpp: the Win32 file, directory, search, attribute, current-directory,
// system-directory and free-space calls.  Owns the kernel handle table and
// the last-error value.
#include "../base/ini_document.h"
#include "inuse.h"
#include "kernel.h"
#include "machine.h"
#include "path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Hidden, system and archive bits live in an extended attribute; read-only
// is the owner's write bit, so host tools see it too.
const char kAttribXattr[] = "user.w95.attrib";
const DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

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

std::string parent_of(const std::string& host) { return host.substr(0, host.rfind('/')); }

bool copy_host_file(const std::string& from, const std::string& to) {
    std::string content;
    if (!read_host_file(from, content))
        return false;
    std::string tmp = to + ".w95copy";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == content.size() && close(fd) == 0;
    if (ok)
        ok = rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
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
    if (host_attributes(rp.host) & FILE_ATTRIBUTE_READONLY) {
        set_last_error(ERROR_ACCESS_DENIED);
        return false;
    }
    if (host_file_in_use(rp.host)) {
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
    bool can_read = false;
    bool can_write = false;
    ~FileState() override {
        if (fd >= 0)
            close(fd);
    }
};

WIN32_FIND_DATAA find_data_for(const std::string& host, const std::string& name,
                               const std::string& alias) {
    WIN32_FIND_DATAA fd;
    std::memset(&fd, 0, sizeof fd);
    struct stat st;
    if (lstat(host.c_str(), &st) == 0) {
        fd.ftCreationTime = to_filetime(st.st_ctim);
        fd.ftLastAccessTime = to_filetime(st.st_atim);
        fd.ftLastWriteTime = to_filetime(st.st_mtim);
        if (!S_ISDIR(st.st_mode)) {
            fd.nFileSizeLow = static_cast<DWORD>(st.st_size);
            fd.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        }
    }
    fd.dwFileAttributes = host_attributes(host);
    std::snprintf(fd.cFileName, sizeof fd.cFileName, "%s", name.c_str());
    if (!alias.empty() && alias != name)
        std::snprintf(fd.cAlternateFileName, sizeof fd.cAlternateFileName, "%s", alias.c_str());
    return fd;
}

} // namespace

void set_last_error(DWORD error) { t_last_error = error; }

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
        attrs = static_cast<DWORD>(std::strtoul(buf, nullptr, 10)) & kStoredBits;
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
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                                  : (mode | S_IWUSR);
    if (chmod(host_path.c_str(), mode) != 0)
        return false;
    std::string stored = std::to_string(attributes & kStoredBits);
    // File systems without user attributes keep only the read-only bit.
    setxattr(host_path.c_str(), kAttribXattr, stored.data(), stored.size(), 0);
    return true;
}

} // namespace w95

using namespace w95;

extern "C" {

DWORD WINAPI GetLastError(void) { return t_last_error; }
void WINAPI SetLastError(DWORD dwErrCode) { t_last_error = dwErrCode; }

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpPathName, rp))
        return FALSE;
    if (rp.exists) {
        set_last_error(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (mkdir(rp.host.c_str(), 0755) != 0) {
        set_last_error(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    forget_directory(parent_of(rp.host));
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
    if (rmdir(rp.host.c_str()) != 0) {
        set_last_error(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                             : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    forget_directory(parent_of(rp.host));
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
    if (unlink(rp.host.c_str()) != 0) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    forget_directory(parent_of(rp.host));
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
    if (!copy_host_file(from.host, to.host)) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    set_host_attributes(to.host, host_attributes(from.host) | FILE_ATTRIBUTE_ARCHIVE);
    forget_directory(parent_of(to.host));
    return TRUE;
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    ResolvedPath from, to;
    if (!resolve_or_fail(lpExistingFileName, from, false))
        return FALSE;
    if (!from.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!resolve_or_fail(lpNewFileName, to, false))
        return FALSE;
    if (to.exists && !equal_nocase(from.windows, to.windows)) {
        set_last_error(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!from.is_dir && !from.is_link && host_file_in_use(from.host)) {
        set_last_error(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (rename(from.host.c_str(), to.host.c_str()) != 0) {
        // Another drive on another host file system: copy, then delete.
        if (errno != EXDEV || from.is_dir || !copy_host_file(from.host, to.host)) {
            set_last_error(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        unlink(from.host.c_str());
    }
    forget_directory(parent_of(from.host));
    forget_directory(parent_of(to.host));
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp, false))
        return INVALID_FILE_ATTRIBUTES;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return host_attributes(rp.host);
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp))
        return FALSE;
    if (!rp.exists) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!set_host_attributes(rp.host, dwFileAttributes)) {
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
            for (const char* dots : {".", ".."})
                if (wildcard_match(pattern, dots))
                    state->results.push_back(find_data_for(rp.host, dots, ""));
        }
        for (const DirEntry& e : list_directory(rp.host)) {
            if (wildcard_match(pattern, e.name) || wildcard_match(pattern, e.alias))
                state->results.push_back(find_data_for(rp.host + "/" + e.name, e.name, e.alias));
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
        for (const DirEntry& e : list_directory(host))
            if (e.name == name)
                alias = e.alias;
        if (out.size() > 3)
            out += '\\';
        out += alias;
        host += "/" + name;
        start = end + 1;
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
    if (auto cap = Machine::current().free_cap(rp.drive)) {
        free_bytes = std::min(free_bytes, *cap);
        total_bytes = std::max(*cap, free_bytes);
    }
    // Like FAT16, at most 65525 clusters of at most 64 sectors: so a drive
    // reports at most about 2 GB, as Windows 95 did.
    const uint64_t sector = 512, max_clusters = 65525;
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

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD, HANDLE) {
    ResolvedPath rp;
    if (!resolve_or_fail(lpFileName, rp))
        return INVALID_HANDLE_VALUE;
    bool write = dwDesiredAccess & GENERIC_WRITE;
    if (rp.exists && rp.is_dir) {
        set_last_error(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | (write ? ((dwDesiredAccess & GENERIC_READ) ? O_RDWR : O_WRONLY)
                                   : O_RDONLY);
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
    if (!rp.exists && (dwCreationDisposition == OPEN_EXISTING ||
                       dwCreationDisposition == TRUNCATE_EXISTING)) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if ((write || (flags & O_TRUNC)) && !check_replaceable(rp))
        return INVALID_HANDLE_VALUE;
    auto state = std::make_unique<FileState>();
    state->fd = open(rp.host.c_str(), flags, 0644);
    if (state->fd < 0) {
        set_last_error(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    state->can_read = (dwDesiredAccess & GENERIC_READ) != 0;
    state->can_write = write;
    if (!rp.exists)
        forget_directory(parent_of(rp.host));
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
    ssize_t n = write(f->fd, lpBuffer, nNumberOfBytesToWrite);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = n > 0 ? static_cast<DWORD>(n) : 0;
    if (n < 0 || static_cast<DWORD>(n) != nNumberOfBytesToWrite) {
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
