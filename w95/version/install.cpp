// install.cpp: VerInstallFileA, the version-checked installation of one file.
//
// The flow, as Windows setup programs rely on it:
//   1. The destination directory must exist (else VIF_CANNOTCREATE).
//   2. The source szSrcDir\szSrcFileName is read; when it is missing, its
//      compressed name ("NAME.EX_") is tried.  A source in the SZDD format is
//      expanded (whatever its name).  A missing, unreadable or damaged source
//      (a folder, a compressed file that does not expand, a version resource
//      that does not hold together) gives VIF_CANNOTREADSRC.
//      With VIFF_FORCEINSTALL and szTmpFile naming a file in the destination
//      directory (the temporary copy an earlier call left), that file is
//      installed instead and the source is not read again.
//   3. The bytes are written to a temporary file "VERnnnn.TMP" in the
//      destination directory; not enough room on the drive (the machine's
//      free-space cap counts) gives VIF_CANNOTCREATE | VIF_OUTOFSPACE.
//   4. Without VIFF_FORCEINSTALL, when both the new file and the installed
//      one (in szCurDir, or in szDestDir when szCurDir is empty) carry
//      version information, they are compared: an older file version gives
//      VIF_SRCOLD, another language or code page of the first translation
//      VIF_DIFFLANG (and VIF_DIFFCODEPG when the new code page is one this
//      single-byte system cannot show: other than 0, 1200 and 1252), another
//      file type or subtype VIF_DIFFTYPE; each with VIF_MISMATCH.  An
//      installed file whose version information is damaged gives
//      VIF_CANNOTREADDST.  A file without version information is installed
//      without comparison.
//   5. With or without the flag, the installed file must be replaceable:
//      in use by a program (VIF_FILEINUSE), read-only (VIF_WRITEPROT), a
//      directory (VIF_CANNOTDELETE).
//   6. Any of these leaves the temporary copy and returns the bits with
//      VIF_TEMPFILE, its name (no directory) in szTmpFile; when szTmpFile is
//      too small, the copy is removed and VIF_BUFFTOOSMALL returned with the
//      size needed in *puTmpFileLen.  Otherwise the copy is renamed over the
//      destination in one step (VIF_CANNOTRENAME when that fails), and a
//      copy in another szCurDir is deleted unless VIFF_DONTDELETEOLD is given
//      (VIF_CANNOTDELETECUR when it cannot be).
// No call leaves a partly written file: the destination is replaced only by
// a rename, and a temporary file that could not be written whole is removed.
// Only a compressed source or a PE file (which may carry version
// information) is read into memory; any other file is copied by the kernel.
#include "../base/text.h"
#include "../kernel/drive_space.h"
#include "../kernel/inuse.h"
#include "../kernel/kernel.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../kernel/temporaries.h"
#include "szdd.h"
#include "version_info.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace w95 {

namespace {

// A source larger than this is refused rather than read into memory.
constexpr size_t kMaxSourceBytes = size_t(256) << 20;

// The new file as it is read from its source.  A compressed source, and one
// that may carry version information (a PE file, "MZ"), is held in memory
// (`bytes`, expanded); any other file is left in the open source (`fd`) for
// the kernel to copy, with no copy of its bytes through this process.
struct NewFile {
    int fd = -1;
    struct stat st {};
    bool held = false;
    std::vector<uint8_t> bytes;
    uint64_t size = 0; // bytes the installed file will have
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (fd >= 0)
            close(fd);
    }
};

// Reads up to `size` bytes at `offset` into `out` (fewer at the end).
bool read_at(int fd, uint8_t* out, size_t size, off_t offset, size_t& got) {
    got = 0;
    while (got < size) {
        ssize_t n = pread(fd, out + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Opens the source at host path `host` and decides how it is installed;
// false when it cannot be read, is no regular file or is too large.
bool open_source(const std::string& host, NewFile& file) {
    // Non-blocking, so that a FIFO on the source drive is refused, not waited on.
    file.fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0 || fstat(file.fd, &file.st) != 0 || !S_ISREG(file.st.st_mode) ||
        static_cast<uint64_t>(file.st.st_size) > kMaxSourceBytes)
        return false;
    const size_t size = static_cast<size_t>(file.st.st_size);
    uint8_t head[8] = {};
    size_t got = 0;
    if (!read_at(file.fd, head, sizeof head, 0, got))
        return false;
    const bool maybe_pe = got >= 2 && head[0] == 'M' && head[1] == 'Z';
    std::vector<uint8_t> first(head, head + got);
    if (!maybe_pe && !is_szdd(first)) {
        file.size = size;
        return true;
    }
    // The whole file, read in one go (one more byte shows a file that grew).
    file.held = true;
    file.bytes.resize(size + 1);
    if (!read_at(file.fd, file.bytes.data(), size + 1, 0, got) || got > size)
        return false;
    file.bytes.resize(got);
    file.size = got;
    return true;
}

// Writes the new file into `fd`; false with errno set on failure.
bool write_new_file(int fd, NewFile& file) {
    if (file.held)
        return write_fully(fd, file.bytes.data(), file.bytes.size());
    // The kernel copies between the files; where it cannot (file systems
    // that do not allow it), through a buffer.  The file is copied as long
    // as it was when it was opened (less when it has shrunk since).
    uint64_t done = 0;
    bool kernel_copy = true;
    std::vector<uint8_t> buffer;
    while (done < file.size) {
        ssize_t n;
        if (kernel_copy) {
            off_t from = static_cast<off_t>(done);
            n = copy_file_range(file.fd, &from, fd, nullptr,
                                std::min<uint64_t>(file.size - done, size_t(1) << 30), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EPERM)) {
                kernel_copy = false;
                buffer.resize(size_t(1) << 20);
                continue;
            }
        } else {
            size_t got = 0;
            size_t want = static_cast<size_t>(std::min<uint64_t>(file.size - done, buffer.size()));
            if (!read_at(file.fd, buffer.data(), want, static_cast<off_t>(done), got))
                return false;
            n = static_cast<ssize_t>(got);
            if (!write_fully(fd, buffer.data(), got))
                return false;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// Free bytes of the host file system behind a drive (a capped drive's own
// room is taken with take_drive_space()).
uint64_t host_free_bytes_on(char drive) {
    std::string root = drive_host_root(drive);
    struct statvfs vfs;
    if (root.empty() || statvfs(root.c_str(), &vfs) != 0)
        return 0;
    return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// A plain file name: no directory, no drive.
bool is_plain_name(const char* name) {
    return name && *name && !std::strpbrk(name, "\\/:") && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

bool code_page_shown(uint32_t code_page) {
    return code_page == 0 || code_page == 1200 || code_page == 1252;
}

// Compares the new file's version information with the installed file's.
DWORD compare_versions(const std::vector<uint8_t>& source_raw,
                       const std::vector<uint8_t>& installed_raw) {
    VersionSummary src = summarize_version(source_raw);
    VersionSummary dst = summarize_version(installed_raw);
    DWORD bits = 0;
    if (src.has_fixed && dst.has_fixed) {
        uint64_t s =
            static_cast<uint64_t>(src.fixed.dwFileVersionMS) << 32 | src.fixed.dwFileVersionLS;
        uint64_t d =
            static_cast<uint64_t>(dst.fixed.dwFileVersionMS) << 32 | dst.fixed.dwFileVersionLS;
        if (s < d)
            bits |= VIF_SRCOLD;
        if (src.fixed.dwFileType != dst.fixed.dwFileType ||
            src.fixed.dwFileSubtype != dst.fixed.dwFileSubtype)
            bits |= VIF_DIFFTYPE;
    }
    if (!src.translations.empty() && !dst.translations.empty() &&
        src.translations[0] != dst.translations[0]) {
        bits |= VIF_DIFFLANG;
        uint32_t src_cp = src.translations[0] >> 16, dst_cp = dst.translations[0] >> 16;
        if (src_cp != dst_cp && !code_page_shown(src_cp))
            bits |= VIF_DIFFCODEPG;
    }
    if (bits)
        bits |= VIF_MISMATCH;
    return bits;
}

// Creates "VERnnnn.TMP" in the host directory `dir` with the new file; its name
// in `name`.  0 or the VIF_ bits of the failure; nothing is left behind on
// failure.
DWORD write_temporary(const std::string& dir, NewFile& file, std::string& name, std::string& host) {
    static std::atomic<unsigned> counter{0};
    // Where this process starts numbering; a name in use is skipped anyway.
    static const unsigned seed =
        static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
    int fd = -1;
    for (int attempt = 0; attempt < 4096 && fd < 0; ++attempt) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "VER%04X.TMP", (seed + counter++) & 0xFFFF);
        name = buf;
        host = dir + "/" + name;
        // The name must be free whatever the case of the names already there.
        bool taken = false;
        for (const DirEntry& e : list_directory(dir))
            if (strcasecmp(e.name.c_str(), buf) == 0)
                taken = true;
        if (taken)
            continue;
        fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            DWORD bits = VIF_CANNOTCREATE;
            if (errno == ENOSPC || errno == EDQUOT)
                bits |= VIF_OUTOFSPACE;
            else if (errno == EACCES || errno == EPERM || errno == EROFS)
                bits |= VIF_ACCESSVIOLATION;
            return bits;
        }
    }
    if (fd < 0)
        return VIF_CANNOTCREATE;
    int saved = 0;
    const bool written = write_new_file(fd, file);
    if (!written) {
        saved = errno ? errno : EIO;
    } else {
        // The installed file keeps the time of the file it came from.
        struct timespec times[2] = {file.st.st_atim, file.st.st_mtim};
        futimens(fd, times);
    }
    if (close(fd) != 0 && saved == 0)
        saved = errno;
    if (!written || saved != 0) {
        unlink(host.c_str());
        forget_directory(dir);
        return VIF_CANNOTCREATE | (saved == ENOSPC || saved == EDQUOT ? VIF_OUTOFSPACE : 0);
    }
    forget_directory(dir);
    return 0;
}

// The installed file's version information for the comparison: 0 with
// `raw` empty when it has none.
DWORD installed_version(const ResolvedPath& installed, std::vector<uint8_t>& raw) {
    raw.clear();
    if (!installed.exists || installed.is_dir)
        return 0;
    DWORD error = 0;
    switch (read_version_resource(installed.host, raw, error)) {
    case VersionRead::found:
    case VersionRead::none:
        return 0;
    case VersionRead::no_file:
    case VersionRead::damaged:
        break;
    }
    raw.clear();
    return VIF_CANNOTREADDST;
}

struct TmpName {
    LPSTR buffer;
    PUINT length;
    UINT size;

    void clear() {
        if (buffer && size > 0)
            buffer[0] = '\0';
        if (length)
            *length = buffer && size > 0 ? 1 : 0;
    }
    bool set(const std::string& name) {
        if (length)
            *length = static_cast<UINT>(name.size() + 1);
        if (!buffer || size < name.size() + 1)
            return false;
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        return true;
    }
};

DWORD install_file(DWORD flags, LPCSTR src_name, LPCSTR dst_name, LPCSTR src_dir, LPCSTR dst_dir,
                   LPCSTR cur_dir, TmpName& tmp) {
    DWORD error = 0;
    if (!src_name || !dst_name || !*dst_name)
        return VIF_CANNOTREADSRC;

    // 1. The destination file; resolving it finds its directory, which must
    // exist (a path resolves only through directories that do).
    ResolvedPath dest;
    const std::string dest_path =
        dst_dir && *dst_dir ? join_windows_path(dst_dir, dst_name) : std::string();
    if (dest_path.empty() || !resolve_path(dest_path.c_str(), dest, error))
        return VIF_CANNOTCREATE;
    const std::string dest_host_dir = dest.host.substr(0, dest.host.rfind('/'));

    // 2. The bytes to install: a temporary copy left earlier, or the source.
    std::string temp_name, temp_host;
    std::vector<uint8_t> source_raw; // the new file's version information, when it has any
    bool have_temp = false;
    if ((flags & VIFF_FORCEINSTALL) && tmp.buffer && tmp.size > 0 &&
        std::memchr(tmp.buffer, '\0', tmp.size) && is_plain_name(tmp.buffer)) {
        ResolvedPath earlier;
        if (resolve_path(join_windows_path(dst_dir, tmp.buffer).c_str(), earlier, error) &&
            earlier.exists && !earlier.is_dir && !earlier.is_link) {
            temp_name = earlier.leaf;
            temp_host = earlier.host;
            have_temp = true;
        }
    }
    if (!have_temp) {
        ResolvedPath source;
        if (!resolve_path(join_windows_path(src_dir ? src_dir : "", src_name).c_str(), source,
                          error))
            return VIF_CANNOTREADSRC;
        if (!source.exists && !resolve_path(join_windows_path(src_dir ? src_dir : "",
                                                              compressed_name(src_name).c_str())
                                                .c_str(),
                                            source, error))
            return VIF_CANNOTREADSRC;
        NewFile file;
        if (!source.exists || source.is_dir || !open_source(source.host, file))
            return VIF_CANNOTREADSRC;
        if (file.held && is_szdd(file.bytes)) {
            std::vector<uint8_t> expanded;
            if (expand_szdd(file.bytes, expanded, kMaxSourceBytes) != SzddResult::expanded)
                return VIF_CANNOTREADSRC;
            file.bytes.swap(expanded);
            file.size = file.bytes.size();
        }
        // Only a PE file ("MZ") can carry version information.
        if (file.held && file.bytes.size() >= 2 && file.bytes[0] == 'M' && file.bytes[1] == 'Z' &&
            version_resource_of(file.bytes, source_raw, error) == VersionRead::damaged)
            return VIF_CANNOTREADSRC;
        // 3. The temporary copy, which takes its room on the drive.
        const int64_t size = static_cast<int64_t>(file.size);
        if (file.size > host_free_bytes_on(dest.drive) || !take_drive_space(dest.drive, size))
            return VIF_CANNOTCREATE | VIF_OUTOFSPACE;
        if (DWORD bits = write_temporary(dest_host_dir, file, temp_name, temp_host)) {
            take_drive_space(dest.drive, -size);
            return bits;
        }
    }
    // What removing the temporary copy gives back.
    const int64_t temp_size = counted_size(dest.drive, temp_host);

    // 4. The comparison with the installed file.
    DWORD bits = 0;
    if (!(flags & VIFF_FORCEINSTALL)) {
        ResolvedPath installed;
        std::string cur = cur_dir && *cur_dir ? join_windows_path(cur_dir, dst_name) : dest_path;
        bool found = cur == dest_path ? (installed = dest, true)
                                      : resolve_path(cur.c_str(), installed, error);
        if (found && installed.exists) {
            std::vector<uint8_t> installed_raw;
            bits |= installed_version(installed, installed_raw);
            if (!installed_raw.empty() && !source_raw.empty())
                bits |= compare_versions(source_raw, installed_raw);
        }
    }

    // 5. Can the installed file be replaced?
    if (dest.exists) {
        if (dest.is_dir)
            bits |= VIF_CANNOTDELETE;
        else if (host_file_in_use(dest.host))
            bits |= VIF_FILEINUSE;
        else if (host_attributes(dest.host) & FILE_ATTRIBUTE_READONLY)
            bits |= VIF_WRITEPROT;
    }

    // 6. Refused: the copy stays for the caller; or installed by a rename.
    if (bits) {
        if (!tmp.set(temp_name)) {
            if (unlink(temp_host.c_str()) == 0)
                take_drive_space(dest.drive, -temp_size);
            forget_directory(dest_host_dir);
            return bits | VIF_BUFFTOOSMALL;
        }
        return bits | VIF_TEMPFILE;
    }
    const int64_t replaced = dest.exists ? counted_size(dest.drive, dest.host) : 0;
    if (rename(temp_host.c_str(), dest.host.c_str()) != 0) {
        if (tmp.set(temp_name))
            return VIF_CANNOTRENAME | VIF_TEMPFILE;
        if (unlink(temp_host.c_str()) == 0)
            take_drive_space(dest.drive, -temp_size);
        forget_directory(dest_host_dir);
        return VIF_CANNOTRENAME | VIF_BUFFTOOSMALL;
    }
    take_drive_space(dest.drive, -replaced); // the old file's room comes back
    forget_directory(dest_host_dir);
    tmp.clear();

    // A copy of the file in another directory is removed.
    if (!cur_dir || !*cur_dir || (flags & VIFF_DONTDELETEOLD) ||
        join_windows_path(cur_dir, dst_name) == dest_path)
        return 0;
    ResolvedPath old;
    if (!resolve_path(join_windows_path(cur_dir, dst_name).c_str(), old, error) || !old.exists ||
        strcasecmp(old.windows.c_str(), dest.windows.c_str()) == 0)
        return 0;
    const int64_t old_size = counted_size(old.drive, old.host);
    if (old.is_dir || host_file_in_use(old.host) ||
        (host_attributes(old.host) & FILE_ATTRIBUTE_READONLY) || unlink(old.host.c_str()) != 0)
        return VIF_CANNOTDELETECUR;
    take_drive_space(old.drive, -old_size);
    forget_directory(old.host.substr(0, old.host.rfind('/')));
    return 0;
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

DWORD WINAPI VerInstallFileA(DWORD uFlags, LPCSTR szSrcFileName, LPCSTR szDestFileName,
                             LPCSTR szSrcDir, LPCSTR szDestDir, LPCSTR szCurDir, LPSTR szTmpFile,
                             PUINT puTmpFileLen) {
    TmpName tmp{szTmpFile, puTmpFileLen, puTmpFileLen ? *puTmpFileLen : 0};
    DWORD result =
        install_file(uFlags, szSrcFileName, szDestFileName, szSrcDir, szDestDir, szCurDir, tmp);
    if (!(result & (VIF_TEMPFILE | VIF_BUFFTOOSMALL)))
        tmp.clear();
    return result;
}

} // extern "C"
