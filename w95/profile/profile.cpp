// profile.cpp: private profile (INI) files.  Owns the per-process cache of
// parsed files and implements GetPrivateProfileSectionA,
// GetPrivateProfileStringA, GetPrivateProfileIntA, WritePrivateProfileSectionA
// and WritePrivateProfileStringA over it.
//
// Rules of the file layer:
// - A read sees every change made to the file, by this process or another,
//   before the call: the cached document is used only while the file's stamp
//   (device, inode, size, change times) is what it was when read, and, for a
//   file changed within the last clock ticks, while its bytes are the same.
// - An edit reads, changes and writes the file under the machine's profile
//   lock (state/profile.lock), so concurrent writers of one file never drop
//   each other's changes; the new file replaces the old one whole.
// - Lines an edit does not touch are written back byte for byte, NULs and
//   all.  A UTF-16 file (byte order mark) is never edited: Windows 95 reads
//   profiles as 8-bit text, and 8-bit lines would corrupt it.
#include "profile.h"

#include "../base/text.h"
#include "../kernel/confinement.h"
#include "../kernel/drive_space.h"
#include "../kernel/file_lock.h"
#include "../kernel/kernel.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace w95::profile {

// ---- Rules on a document ----

std::string_view strip_quotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::optional<std::string_view> lookup_string(const IniDocument& doc, std::string_view section,
                                              std::string_view key) {
    std::optional<std::string_view> value = doc.find_value(section, key);
    if (!value)
        return std::nullopt;
    return strip_quotes(*value);
}

UINT parse_int(std::string_view value) {
    UINT n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            break;
        n = n * 10u + static_cast<UINT>(c - '0');
    }
    return n;
}

DWORD copy_string(std::string_view text, char* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

ListWriter::ListWriter(char* buffer, DWORD size) : buffer_(buffer), size_(buffer ? size : 0) {}

bool ListWriter::add(std::initializer_list<std::string_view> parts) {
    if (full_)
        return false;
    size_t length = 0;
    for (std::string_view p : parts)
        length += p.size();
    if (length == 0)
        return true; // an empty string would end the list early
    // The string, its NUL and the list's final NUL must fit.
    size_t room = size_ >= 2 ? size_ - 2 : 0; // characters before the two closing NULs
    if (size_ >= 2 && pos_ + length + 2 <= size_) {
        for (std::string_view p : parts) {
            std::memcpy(buffer_ + pos_, p.data(), p.size());
            pos_ += p.size();
        }
        buffer_[pos_++] = '\0';
        return true;
    }
    // Cut: keep what fits of this string before the two closing NULs.
    full_ = true;
    for (std::string_view p : parts) {
        if (pos_ >= room)
            break;
        size_t n = std::min(p.size(), room - pos_);
        std::memcpy(buffer_ + pos_, p.data(), n);
        pos_ += n;
    }
    return false;
}

DWORD ListWriter::finish() {
    if (size_ == 0)
        return 0;
    if (size_ == 1) {
        buffer_[0] = '\0';
        return 0;
    }
    if (full_) {
        buffer_[size_ - 2] = '\0';
        buffer_[size_ - 1] = '\0';
        return static_cast<DWORD>(size_ - 2);
    }
    buffer_[pos_] = '\0'; // the final NUL; add() always left room for it
    if (pos_ == 0)
        buffer_[1] = '\0';
    return static_cast<DWORD>(pos_);
}

DWORD render_section(const IniDocument* doc, std::string_view section, char* buffer, DWORD size) {
    ListWriter out(buffer, size);
    const IniDocument::Section* s = doc ? doc->find_section(section) : nullptr;
    if (s) {
        for (const IniDocument::Line& line : s->body) {
            std::string_view key, value;
            bool more = true;
            if (IniDocument::split_entry(line.text, key, value))
                more = out.add({key, "=", value});
            else if (!IniDocument::is_comment_or_blank(line.text))
                more = out.add({trim_blanks(line.text)});
            if (!more)
                break;
        }
    }
    return out.finish();
}

DWORD render_section_names(const IniDocument* doc, char* buffer, DWORD size) {
    ListWriter out(buffer, size);
    if (doc) {
        for (const IniDocument::Section& s : doc->sections()) {
            if (doc->find_section(s.name) == &s && !out.add({s.name}))
                break;
        }
    }
    return out.finish();
}

DWORD render_key_names(const IniDocument* doc, std::string_view section, char* buffer, DWORD size) {
    ListWriter out(buffer, size);
    const IniDocument::Section* s = doc ? doc->find_section(section) : nullptr;
    if (s) {
        for (size_t i = 0; i < s->body.size(); ++i) {
            std::string_view key, value;
            if (IniDocument::split_entry(s->body[i].text, key, value) &&
                doc->entry_index(*s, key) == i && !out.add({key}))
                break;
        }
    }
    return out.finish();
}

std::vector<std::string> split_string_list(const char* list) {
    std::vector<std::string> out;
    if (!list)
        return out;
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

// ---- Files ----

std::string profile_windows_path(const char* file_name) {
    std::string name = file_name ? file_name : "";
    if (name.find_first_of("\\/:") == std::string::npos)
        return Machine::current().windows_dir() + "\\" + name;
    return name;
}

namespace {

// What identifies one version of a file on disk.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec mtime {};
    struct timespec ctime {};

    static FileStamp of(const struct stat& st) {
        FileStamp s;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
        s.ctime = st.st_ctim;
        return s;
    }
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

int64_t nanos(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// File times advance in clock ticks of a few milliseconds, so a change made
// in the same tick as the one a stamp shows would leave the stamp unchanged.
// A stamp whose last change is at least this old can be trusted alone;
// before that the document is checked against the file's bytes.
constexpr int64_t kSettleNanos = 100 * 1000 * 1000;

bool stamp_settled(const FileStamp& stamp) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t last_change = std::max(nanos(stamp.mtime), nanos(stamp.ctime));
    return nanos(now) - last_change >= kSettleNanos;
}

enum class Load {
    Ok,         // a regular file, read
    Missing,    // nothing at that path
    NotAFile,   // a directory or some other kind of file
    Unreadable, // a file that cannot be read
};

// Reads a whole regular file and the stamp it had while it was read.
// `stable` is false when the file kept changing during the reads.
Load read_stamped(const std::string& host, std::string& text, FileStamp& stamp, bool& stable) {
    stable = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // O_NONBLOCK: opening a FIFO must not wait for a writer.
        int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Unreadable;
        struct stat before, after;
        if (fstat(fd, &before) != 0) {
            close(fd);
            return Load::Unreadable;
        }
        if (!S_ISREG(before.st_mode)) {
            close(fd);
            return Load::NotAFile;
        }
        text.clear();
        text.reserve(static_cast<size_t>(before.st_size));
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        bool ok = n == 0 && fstat(fd, &after) == 0;
        close(fd);
        if (!ok)
            return Load::Unreadable;
        stamp = FileStamp::of(after);
        if (FileStamp::of(before) == stamp) {
            stable = true;
            return Load::Ok;
        }
    }
    return Load::Ok; // still changing: keep the last read, checked again next time
}

struct CachedFile {
    FileStamp stamp;
    IniDocument doc;
    bool settled = false;       // the stamp alone tells whether the file changed
    std::string unsettled_text; // the bytes behind `doc` while not settled
    uint64_t last_use = 0;
};

// The parsed profile files of this process, by host path.
class ProfileCache {
  public:
    // The current document of a host file, read again only when the file
    // changed since it was cached.
    Load current(const std::string& host, CachedFile*& out) {
        out = nullptr;
        struct stat st;
        if (stat(host.c_str(), &st) != 0) {
            erase(host);
            return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Unreadable;
        }
        if (!S_ISREG(st.st_mode)) {
            erase(host);
            return Load::NotAFile;
        }
        auto it = files_.find(host);
        if (it != files_.end() && it->second.settled && it->second.stamp == FileStamp::of(st)) {
            it->second.last_use = ++clock_;
            out = &it->second;
            return Load::Ok;
        }

        std::string text;
        FileStamp stamp;
        bool stable = false;
        Load state = read_stamped(host, text, stamp, stable);
        if (state != Load::Ok) {
            erase(host);
            return state;
        }
        if (it != files_.end() && !it->second.settled && text == it->second.unsettled_text) {
            // Same bytes as the cached document: no need to parse them again.
            CachedFile& file = it->second;
            file.stamp = stamp;
            file.settled = stable && stamp_settled(stamp);
            if (file.settled)
                file.unsettled_text = std::string();
            file.last_use = ++clock_;
            out = &file;
            return Load::Ok;
        }
        IniDocument doc = IniDocument::parse(text);
        out = &store(host, std::move(doc), stamp, stable, std::move(text));
        return Load::Ok;
    }

    // Records the text this process just wrote to a host file.
    void store_written(const std::string& host, std::string text) {
        struct stat st;
        if (stat(host.c_str(), &st) != 0) {
            erase(host);
            return;
        }
        IniDocument doc = IniDocument::parse(text);
        store(host, std::move(doc), FileStamp::of(st), true, std::move(text));
    }

    // The cached document of a profile name read before, when nothing that
    // led the name to its file and nothing about the file changed since;
    // null otherwise (the caller then resolves the name again).
    CachedFile* unchanged(const char* name) {
        Route* route = find_route(name);
        if (!route)
            return nullptr;
        // Only a removable drive changes its disk while the machine runs.
        const Machine& machine = Machine::current();
        if (machine.is_removable(route->drive)) {
            std::optional<std::string> root = machine.drive_root(route->drive);
            if (!root || *root != route->drive_root)
                return nullptr;
        }
        CachedFile* file = route->file;
        if (route->file_epoch != epoch_) {
            auto it = files_.find(route->host);
            if (it == files_.end())
                return nullptr;
            file = route->file = &it->second;
            route->file_epoch = epoch_;
        }
        if (!file->settled)
            return nullptr;
        struct stat st;
        if (stat(route->host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !(file->stamp == FileStamp::of(st)))
            return nullptr;
        route->last_use = file->last_use = ++clock_;
        return file;
    }

    // Records where a profile name led.
    void remember_route(const char* name, char drive, const std::string& host) {
        Route* route = find_route(name);
        if (!route) {
            if (routes_.size() < kMaxRoutes) {
                route = &routes_.emplace_back();
            } else {
                route = &*std::min_element(
                    routes_.begin(), routes_.end(),
                    [](const Route& a, const Route& b) { return a.last_use < b.last_use; });
            }
            route->name = name;
            route->machine = Machine::current().dir();
            route->relative = depends_on_current_directory(name);
            route->cwd = route->relative ? current_directory() : std::string();
        }
        std::optional<std::string> root = Machine::current().drive_root(drive);
        route->drive = drive;
        route->drive_root = root ? *root : std::string();
        route->host = host;
        route->file = nullptr;
        route->file_epoch = epoch_ - 1; // looked up on first use
        route->last_use = ++clock_;
    }

    void forget(const std::string& host) { erase(host); }
    void clear() {
        files_.clear();
        routes_.clear();
        ++epoch_;
    }

  private:
    static constexpr size_t kMaxFiles = 16;
    static constexpr size_t kMaxRoutes = 16;

    // How a profile name was resolved to a host file.
    struct Route {
        std::string name;    // as the caller gave it
        std::string machine; // the machine directory
        bool relative = false;
        std::string cwd; // the current directory, for a relative name
        char drive = 0;
        std::string drive_root; // the host directory the drive showed
        std::string host;
        CachedFile* file = nullptr; // files_[host] while file_epoch is epoch_
        uint64_t file_epoch = 0;
        uint64_t last_use = 0;
    };

    // Every removal from files_ goes through here: it ends the routes'
    // pointers into the map.
    void erase(const std::string& host) {
        if (files_.erase(host))
            ++epoch_;
    }

    // A name without a directory lives in the Windows directory, and "X:\..."
    // is absolute; any other name goes through the current directory.
    static bool depends_on_current_directory(const char* name) {
        if (!std::strpbrk(name, "\\/:"))
            return false;
        bool absolute = name[0] && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
        return !absolute;
    }

    Route* find_route(const char* name) {
        const std::string& machine = Machine::current().dir();
        for (Route& r : routes_) {
            if (r.name == name && r.machine == machine &&
                (!r.relative || r.cwd == current_directory()))
                return &r;
        }
        return nullptr;
    }

    CachedFile& store(const std::string& host, IniDocument doc, const FileStamp& stamp, bool stable,
                      std::string text) {
        if (files_.size() >= kMaxFiles && files_.find(host) == files_.end()) {
            auto oldest = std::min_element(files_.begin(), files_.end(), [](auto& a, auto& b) {
                return a.second.last_use < b.second.last_use;
            });
            files_.erase(oldest);
            ++epoch_;
        }
        CachedFile& file = files_[host];
        file.doc = std::move(doc);
        file.stamp = stamp;
        file.settled = stable && stamp_settled(stamp);
        file.unsettled_text = file.settled ? std::string() : std::move(text);
        file.last_use = ++clock_;
        return file;
    }

    std::unordered_map<std::string, CachedFile> files_;
    std::vector<Route> routes_;
    uint64_t epoch_ = 1;
    uint64_t clock_ = 0;
};

std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}

ProfileCache& cache() {
    static ProfileCache c;
    return c;
}

// The host file behind a profile name.
struct ProfileFile {
    std::string host;
    char drive = 0;
    bool is_dir = false;
    bool via_link = false; // the name ends in a link, followed to `host`
};

bool locate(const char* file_name, ProfileFile& out, DWORD& error) {
    if (!file_name) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    ResolvedPath rp;
    if (!resolve_path(profile_windows_path(file_name).c_str(), rp, error))
        return false;
    out.host = rp.host;
    out.drive = rp.drive;
    out.is_dir = rp.is_dir;
    if (rp.is_link) {
        out.via_link = true;
        // Writes replace the file by a rename, which must hit the link's
        // target, on the drive.
        if (std::string real; real_path_on_drive(rp.drive, rp.host, real))
            out.host = real;
    }
    return true;
}

// Holds the machine's profile lock (flock on state/profile.lock) while it
// lives.  Every process of the machine takes it around a read-edit-write.
class ProfileLock {
  public:
    ProfileLock() : lock_(lock_path()) {}
    bool held() const { return lock_.held(); }

  private:
    static std::string lock_path() {
        std::string state = Machine::current().state_dir();
        mkdir(state.c_str(), 0755);
        return state + "/profile.lock";
    }
    HostFileLock lock_;
};

} // namespace

bool read_profile_with(const char* file_name, void (*read)(const IniDocument*, void*),
                       void* context) {
    std::lock_guard<std::mutex> lock(cache_mutex());
    if (file_name) {
        if (CachedFile* cached = cache().unchanged(file_name)) {
            read(&cached->doc, context);
            return true;
        }
    }
    ProfileFile file;
    DWORD error = 0;
    CachedFile* cached = nullptr;
    if (locate(file_name, file, error) && !file.is_dir &&
        cache().current(file.host, cached) == Load::Ok) {
        // A link may be pointed elsewhere without its old target changing,
        // so a name that ends in one is resolved again every time.
        if (!file.via_link)
            cache().remember_route(file_name, file.drive, file.host);
        read(&cached->doc, context);
        return true;
    }
    read(nullptr, context);
    return false;
}

bool edit_profile(const char* file_name, const std::function<bool(IniDocument&)>& edit) {
    std::lock_guard<std::mutex> lock(cache_mutex());
    ProfileFile file;
    DWORD error = 0;
    if (!locate(file_name, file, error)) {
        set_last_error(error);
        return false;
    }
    // From here to the write, no other process of the machine edits a
    // profile; the document is taken from the file as it is now.
    ProfileLock machine_lock;
    if (!machine_lock.held()) {
        set_last_error(ERROR_ACCESS_DENIED);
        return false;
    }
    CachedFile* cached = nullptr;
    Load state = file.is_dir ? Load::NotAFile : cache().current(file.host, cached);
    if (state == Load::NotAFile || state == Load::Unreadable) {
        set_last_error(ERROR_ACCESS_DENIED);
        return false;
    }
    bool existed = state == Load::Ok;
    if (existed && cached->doc.has_utf16_mark()) {
        set_last_error(ERROR_INVALID_DATA);
        return false;
    }
    DWORD attributes = existed ? host_attributes(file.host) : 0;
    if (existed && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
        set_last_error(ERROR_ACCESS_DENIED);
        return false;
    }

    IniDocument created;
    IniDocument& doc = existed ? cached->doc : created;
    if (!edit(doc))
        return true; // nothing to change: the file stays as it is
    std::string text = doc.serialize();
    // The new file takes the old one's room on the drive and what it grew.
    const int64_t grown = static_cast<int64_t>(text.size()) - counted_size(file.drive, file.host);
    if (!take_drive_space(file.drive, grown)) {
        cache().forget(file.host); // the cached document holds the edit
        set_last_error(ERROR_DISK_FULL);
        return false;
    }
    if (!write_host_file_atomic(file.host, text)) {
        DWORD write_error =
            errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
        take_drive_space(file.drive, -grown);
        cache().forget(file.host); // the cached document holds the edit
        set_last_error(write_error);
        return false;
    }
    // The new file replaced the old one: keep its hidden and system bits.
    if (existed && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        set_host_attributes(file.host, attributes | FILE_ATTRIBUTE_ARCHIVE);
    if (!existed)
        forget_directory(host_directory_of(file.host));
    // Parsed again from the bytes written, so the cache holds exactly what a
    // fresh read would give even when a value held a line end or a bracket.
    cache().store_written(file.host, std::move(text));
    return true;
}

void flush_profile_cache() {
    std::lock_guard<std::mutex> lock(cache_mutex());
    cache().clear();
}

} // namespace w95::profile

using namespace w95;
using namespace w95::profile;

extern "C" {

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName) {
    if (!lpAppName) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return ListWriter(lpReturnedString, nSize).finish();
    }
    DWORD copied = 0;
    if (!read_profile(lpFileName, [&](const IniDocument* doc) {
            copied = render_section(doc, lpAppName, lpReturnedString, nSize);
        }))
        set_last_error(ERROR_FILE_NOT_FOUND);
    return copied;
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    DWORD copied = 0;
    bool found = read_profile(lpFileName, [&](const IniDocument* doc) {
        if (!lpAppName) {
            copied = render_section_names(doc, lpReturnedString, nSize);
            return;
        }
        if (!lpKeyName) {
            copied = render_key_names(doc, lpAppName, lpReturnedString, nSize);
            return;
        }
        std::optional<std::string_view> value;
        if (doc)
            value = lookup_string(*doc, lpAppName, lpKeyName);
        if (!value) {
            // The default loses its trailing blanks.
            std::string_view fallback = lpDefault ? lpDefault : "";
            while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
                fallback.remove_suffix(1);
            value = fallback;
        }
        copied = copy_string(*value, lpReturnedString, nSize);
    });
    if (!found)
        set_last_error(ERROR_FILE_NOT_FOUND);
    return copied;
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) {
    UINT result = static_cast<UINT>(nDefault);
    if (!lpAppName || !lpKeyName)
        return result;
    if (!read_profile(lpFileName, [&](const IniDocument* doc) {
            if (!doc)
                return;
            if (std::optional<std::string_view> value = lookup_string(*doc, lpAppName, lpKeyName))
                result = parse_int(*value);
        }))
        set_last_error(ERROR_FILE_NOT_FOUND);
    return result;
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName || !lpFileName) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null list removes the section, like a null key does for
    // WritePrivateProfileStringA.
    return edit_profile(lpFileName,
                        [&](IniDocument& doc) {
                            if (!lpString)
                                return doc.remove_section(lpAppName);
                            doc.replace_section(lpAppName, split_string_list(lpString));
                            return true;
                        })
               ? TRUE
               : FALSE;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) {
    if (!lpAppName && !lpKeyName && !lpString && !lpFileName) {
        // All null: only flushes the cache, and reports FALSE as Windows does.
        flush_profile_cache();
        return FALSE;
    }
    if (!lpAppName || !lpFileName) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return edit_profile(lpFileName,
                        [&](IniDocument& doc) {
                            if (!lpKeyName)
                                return doc.remove_section(lpAppName);
                            if (!lpString)
                                return doc.remove_key(lpAppName, lpKeyName);
                            return doc.set_value(lpAppName, lpKeyName, lpString);
                        })
               ? TRUE
               : FALSE;
}

} // extern "C"
