// machine_registry.cpp: the machine's registry behind the Win32 calls.  Owns
// the per-process table of registry handles and the cached copy of the
// machine's registry file (re-read whenever another process has replaced it);
// every change is made under the machine's registry lock and written back
// atomically.
#include "registry.h"

#include "../base/ini_document.h"
#include "../kernel/file_lock.h"
#include "../kernel/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace w95 {

// A registry file that does not exist reads as an empty tree, not an error. An existing file, or
// any other stat failure, goes to load_registry_file, which fills error.
bool load_machine_registry(RegistryTree& out, RegistryError& error) {
    std::string path = Machine::current().registry_file();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        out = RegistryTree();
        return true;
    }
    return load_registry_file(path, out, error);
}

// A machine without a registry file yields the REGEDIT4 text of an empty tree.
bool machine_registry_text(std::string& text, RegistryError& error) {
    RegistryTree tree;
    if (!load_machine_registry(tree, error))
        return false;
    text = write_regedit4(tree);
    return true;
}

// Loads the same way as machine_registry_text but renders with describe_registry.
bool machine_registry_report(std::string& text, RegistryError& error) {
    RegistryTree tree;
    if (!load_machine_registry(tree, error))
        return false;
    text = describe_registry(tree);
    return true;
}

// ---- The machine's registry behind the Win32 calls ----

namespace {

// Generic rights a caller may ask for, and what they mean for a key.
constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericAll = 0x10000000;
// Maximum-allowed is given the same meaning as all rights.
constexpr REGSAM kMaximumAllowed = 0x02000000;

// Generic bits widen into the key rights they imply and are kept themselves. For example, asking
// 0xC0000000 (read and write) yields those bits plus KEY_READ and KEY_WRITE. Only add_handle
// applies this; the root keys get KEY_ALL_ACCESS directly in target_of.
REGSAM effective_access(REGSAM asked) {
    REGSAM rights = asked;
    if (asked & (kGenericRead | kGenericExecute))
        rights |= KEY_READ;
    if (asked & kGenericWrite)
        rights |= KEY_WRITE;
    if (asked & (kGenericAll | kMaximumAllowed))
        rights |= KEY_ALL_ACCESS;
    return rights;
}

// A key by its place: a hive and the names below the hive's root.
struct KeyPath {
    RegistryHive hive = RegistryHive::LocalMachine;
    std::vector<std::string> names;
};

// What a caller's HKEY stands for.
struct KeyTarget {
    KeyPath path;
    REGSAM access = 0;
    bool predefined = false; // one of the root keys: never deleted, all rights
};

// Splits a subkey path at '\'.  A trailing '\' is allowed; a leading one or
// an empty name inside is not.
LONG split_subkey(std::string_view subkey, std::vector<std::string>& names) {
    names.clear();
    // An empty subkey leaves names empty, meaning the key itself.
    if (subkey.empty())
        return ERROR_SUCCESS;
    // Only one trailing '\' is dropped. So "A\B\" gives {A, B}, but "A\\" still fails on the empty
    // name between the two slashes, and "\A" fails on the empty first name.
    if (subkey.back() == '\\')
        subkey.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        size_t slash = subkey.find('\\', start);
        std::string_view name = subkey.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        names.emplace_back(name);
        if (slash == std::string_view::npos)
            return ERROR_SUCCESS;
        start = slash + 1;
    }
}

// Names that the REGEDIT4 file could not hold (a line end inside) are refused.
bool storable_name(std::string_view name) {
    // Any name holding a CR or LF is refused before the file lock is taken.
    return name.find_first_of("\r\n") == std::string_view::npos;
}

// Identity of one version of the registry file.  The file version last read
// stays open, so its inode cannot be reused by a later version: a new
// version always differs here.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};

    // Takes the nanosecond modification and change times, so two writes in the same second still
    // differ. A rename onto the path gives a new inode.
    static FileStamp of(const struct stat& st) {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The process's view of the current machine's registry and its handles.
class MachineRegistry {
  public:
    // Created on first use and never destroyed, so calls made during process teardown still find
    // it.
    static MachineRegistry& instance() {
        static MachineRegistry* registry = new MachineRegistry; // lives until exit
        return *registry;
    }

    // The parent handle, the path, the names and the depth are checked before the file lock is
    // taken, so malformed requests never touch the file. Existing levels are walked first.
    // KEY_CREATE_SUB_KEY on the parent is needed only when something must be made. The new handle
    // gets the caller's access, not the parent's.
    LONG create_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result,
                    DWORD& disposition) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        std::vector<std::string> names;
        if (LONG r = target_of(parent, t); r != ERROR_SUCCESS)
            return r;
        if (LONG r = split_subkey(subkey, names); r != ERROR_SUCCESS)
            return r;
        for (const std::string& name : names)
            if (!storable_name(name))
                return ERROR_INVALID_PARAMETER;
        // Depth counts the parent's names plus the new ones.
        if (t.path.names.size() + names.size() > RegistryTree::kMaxDepth)
            return ERROR_INVALID_PARAMETER;
        // path starts at the parent's place and collects the stored spelling of each level, so the
        // handle follows the case the keys were first created with.
        KeyPath path = t.path;
        LONG r = mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(t.path);
            if (!key && !t.predefined)
                return ERROR_KEY_DELETED;
            size_t found = 0;
            if (key) {
                for (; found < names.size(); ++found) {
                    RegistryKey* sub = key->find_subkey(names[found]);
                    if (!sub)
                        break;
                    key = sub;
                    path.names.push_back(sub->name());
                }
            }
            // changed is true when the parent's own place is absent (possible only for a root path
            // such as the classes path before anything is stored) or when some name was not found.
            changed = !key || found < names.size();
            if (changed && !(t.access & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            // Builds a missing root path, such as the one under HKEY_CLASSES_ROOT, before the new
            // names.
            if (!key)
                key = &ensure(t.path);
            for (size_t i = found; i < names.size(); ++i) {
                key = &key->ensure_subkey(names[i]);
                path.names.push_back(key->name());
            }
            disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        });
        // The handle is added only after mutate succeeded, so a failed creation leaves no handle.
        if (r == ERROR_SUCCESS)
            result = add_handle(std::move(path), access);
        return r;
    }

    // Reads the file afresh and requires every name to exist. Nothing is created and nothing is
    // written.
    LONG open_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        std::vector<std::string> names;
        if (LONG r = target_of(parent, t); r != ERROR_SUCCESS)
            return r;
        if (LONG r = split_subkey(subkey, names); r != ERROR_SUCCESS)
            return r;
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        RegistryKey* key = find(t.path);
        // A missing place for a root means nothing was ever stored there, so it is reported as not
        // found. For a caller's handle it means the key was deleted after it was opened.
        if (!key)
            return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        KeyPath path = t.path;
        for (const std::string& name : names) {
            key = key->find_subkey(name);
            if (!key)
                return ERROR_FILE_NOT_FOUND;
            path.names.push_back(key->name());
        }
        result = add_handle(std::move(path), access);
        return ERROR_SUCCESS;
    }

    LONG query_value(HKEY handle, std::string_view name, DWORD& type, std::string& data) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_QUERY_VALUE))
            return ERROR_ACCESS_DENIED;
        // The rights check comes before refresh, so a denied call never reads the file.
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        const RegistryKey* key = find(t.path);
        if (!key)
            return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        const RegistryValue* v = key->find_value(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        type = v->type;
        data = v->data;
        return ERROR_SUCCESS;
    }

    // A root path that is missing in the file is created by the first set. Setting the same type
    // and data again leaves changed false, so the file is not rewritten.
    LONG set_value(HKEY handle, std::string_view name, DWORD type, std::string_view data) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        if (!storable_name(name))
            return ERROR_INVALID_PARAMETER;
        return mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(t.path);
            if (!key && !t.predefined)
                return ERROR_KEY_DELETED;
            if (!key)
                key = &ensure(t.path);
            changed = key->set_value(name, type, data);
            return ERROR_SUCCESS;
        });
    }

    LONG delete_value(HKEY handle, std::string_view name) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        return mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(t.path);
            // Nothing is written when the key or the value is missing, because changed stays
            // false.
            if (!key)
                return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            if (!key->remove_value(name))
                return ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        });
    }

    // index counts subkeys in creation order. Past the end, or under a root path never stored, the
    // result is ERROR_NO_MORE_ITEMS, so an enumeration loop simply ends.
    LONG enum_key(HKEY handle, DWORD index, std::string& name) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_ENUMERATE_SUB_KEYS))
            return ERROR_ACCESS_DENIED;
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        const RegistryKey* key = find(t.path);
        if (!key)
            return t.predefined ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
        if (index >= key->subkeys().size())
            return ERROR_NO_MORE_ITEMS;
        name = key->subkeys()[index]->name();
        return ERROR_SUCCESS;
    }

    // Removes the named key and everything below it. An empty subkey names the handle's own key
    // and is turned into its parent's place plus its last name.
    LONG delete_key(HKEY parent, std::string_view subkey) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        std::vector<std::string> names;
        if (LONG r = target_of(parent, t); r != ERROR_SUCCESS)
            return r;
        if (LONG r = split_subkey(subkey, names); r != ERROR_SUCCESS)
            return r;
        KeyPath start = t.path;
        if (names.empty()) {
            // The key the handle stands for; never a root.
            if (t.predefined || start.names.empty())
                return ERROR_ACCESS_DENIED;
            // For example, a handle for Software\A with an empty subkey becomes start Software
            // with names {A}.
            names.push_back(start.names.back());
            start.names.pop_back();
        }
        // Distinguishes the case where the handle's own key is already gone (ERROR_KEY_DELETED)
        // from a named subkey that does not exist.
        bool deleting_self = subkey.empty();
        return mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(start);
            if (!key)
                return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            // Walks every name but the last; the last one is removed from the key reached.
            for (size_t i = 0; i + 1 < names.size(); ++i) {
                key = key->find_subkey(names[i]);
                if (!key)
                    return ERROR_FILE_NOT_FOUND;
            }
            if (!key->remove_subkey(names.back()))
                return deleting_self ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        });
    }

    LONG close_key(HKEY handle) {
        std::lock_guard<std::mutex> guard(mutex_);
        // Root keys are not in the table, so closing them always succeeds. A second close of the
        // same handle fails because its entry is gone and numbers are never reused.
        if (predefined_path(handle))
            return ERROR_SUCCESS;
        return handles_.erase(reinterpret_cast<uintptr_t>(handle)) ? ERROR_SUCCESS
                                                                   : ERROR_INVALID_HANDLE;
    }

  private:
    // Unread means before any read or after forget. Missing means the file does not exist and the
    // tree is empty. Ok means parsed. Broken means the file exists but did not parse, and the tree
    // is empty.
    enum class State { Unread, Missing, Ok, Broken };

    struct OpenKey {
        KeyPath path;
        REGSAM access = 0;
    };

    // HKEY_CLASSES_ROOT and HKEY_CURRENT_USER map to paths below the LocalMachine and Users hives.
    // Their data is therefore stored in those hives, and changes through either handle show
    // through the other.
    static std::optional<KeyPath> predefined_path(HKEY key) {
        auto below = [](RegistryHive hive, auto& names) {
            KeyPath p{hive, {}};
            for (const char* n : names)
                p.names.emplace_back(n);
            return p;
        };
        if (key == HKEY_LOCAL_MACHINE)
            return KeyPath{RegistryHive::LocalMachine, {}};
        if (key == HKEY_USERS)
            return KeyPath{RegistryHive::Users, {}};
        if (key == HKEY_CLASSES_ROOT)
            return below(RegistryHive::LocalMachine, kClassesPath);
        if (key == HKEY_CURRENT_USER)
            return below(RegistryHive::Users, kCurrentUserPath);
        return std::nullopt;
    }

    // Root keys get all rights and are marked predefined. Other handles return the path and the
    // already widened rights stored by add_handle.
    LONG target_of(HKEY key, KeyTarget& out) const {
        if (std::optional<KeyPath> p = predefined_path(key)) {
            out = KeyTarget{std::move(*p), KEY_ALL_ACCESS, true};
            return ERROR_SUCCESS;
        }
        auto it = handles_.find(reinterpret_cast<uintptr_t>(key));
        if (it == handles_.end())
            return ERROR_INVALID_HANDLE;
        out = KeyTarget{it->second.path, it->second.access, false};
        return ERROR_SUCCESS;
    }

    // Numbers start at 0x10000 and step by 4, so the first three handles are 0x10000, 0x10004 and
    // 0x10008.
    HKEY add_handle(KeyPath path, REGSAM access) {
        uintptr_t h = next_handle_;
        next_handle_ += 4; // never reused: a closed handle stays invalid
        handles_[h] = OpenKey{std::move(path), effective_access(access)};
        return reinterpret_cast<HKEY>(h);
    }

    // Follows the names from the hive's root and gives null as soon as one level is missing.
    RegistryKey* find(const KeyPath& p) {
        RegistryKey* key = &tree_.hive(p.hive);
        for (const std::string& name : p.names) {
            key = key->find_subkey(name);
            if (!key)
                return nullptr;
        }
        return key;
    }

    // Creates each missing level along the path and returns the last one.
    RegistryKey& ensure(const KeyPath& p) {
        RegistryKey* key = &tree_.hive(p.hive);
        for (const std::string& name : p.names)
            key = &key->ensure_subkey(name);
        return *key;
    }

    // Follows the process's machine: another machine means another file.
    void follow_machine() {
        std::string path = Machine::current().registry_file();
        // A different file drops the tree and the held descriptor, so the next refresh reads the
        // new file.
        if (path != path_) {
            forget();
            path_ = std::move(path);
        }
    }

    // stamp_ is left as it is but is not consulted again, because refresh compares stamps only in
    // the Ok and Broken states.
    void forget() {
        if (held_fd_ >= 0)
            close(held_fd_);
        held_fd_ = -1;
        state_ = State::Unread;
        tree_ = RegistryTree();
    }

    // Brings the tree up to date with the file (re-reading it when another
    // process replaced it).  ERROR_BADDB while the file cannot be parsed.
    LONG refresh() {
        follow_machine();
        struct stat st;
        // A stat failure other than not-found is logged, the cache is dropped and ERROR_CANTREAD
        // is returned, so the next call tries again.
        if (stat(path_.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                // The tree is cleared only on entering Missing, so repeated calls on a missing
                // file cost one stat each.
                if (state_ != State::Missing) {
                    forget();
                    state_ = State::Missing;
                }
                return ERROR_SUCCESS;
            }
            std::fprintf(stderr, "w95: %s: cannot read the registry: %s\n", path_.c_str(),
                         std::strerror(errno));
            forget();
            return ERROR_CANTREAD;
        }
        // An unchanged stamp reuses the tree, or repeats ERROR_BADDB for a file already found
        // broken, without reading or parsing it again.
        if ((state_ == State::Ok || state_ == State::Broken) && FileStamp::of(st) == stamp_)
            return state_ == State::Ok ? ERROR_SUCCESS : ERROR_BADDB;
        return reload();
    }

    LONG reload() {
        // Dropping the old tree and descriptor first means any failure below leaves the state
        // Unread and the tree empty.
        forget();
        int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        std::string text;
        // The stamp comes from fstat on the open descriptor rather than the earlier stat, so it
        // describes the very file whose bytes are read.
        bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (!ok && fd < 0 && errno == ENOENT) {
            state_ = State::Missing; // replaced between stat and open
            return ERROR_SUCCESS;
        }
        char buf[65536];
        // EINTR retries the read, 0 ends the file, and any other negative result is a failure.
        while (ok) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            text.append(buf, static_cast<size_t>(n));
        }
        if (!ok) {
            std::fprintf(stderr, "w95: %s: cannot read the registry: %s\n", path_.c_str(),
                         errno ? std::strerror(errno) : "not a file");
            if (fd >= 0)
                close(fd);
            return ERROR_CANTREAD;
        }
        // The descriptor stays open even when parsing fails, so a broken file keeps its stamp and
        // is not parsed again until it is replaced.
        held_fd_ = fd;
        stamp_ = FileStamp::of(st);
        RegistryTree tree;
        RegistryError error;
        // On a parse failure tree_ stays empty and the state becomes Broken, so later calls return
        // ERROR_BADDB until the file changes.
        if (!parse_regedit4(text, tree, error)) {
            error.path = path_;
            std::fprintf(stderr, "w95: %s\n", error.describe().c_str());
            state_ = State::Broken;
            return ERROR_BADDB;
        }
        tree_ = std::move(tree);
        state_ = State::Ok;
        return ERROR_SUCCESS;
    }

    // Runs `change(changed)` on the newest registry under the machine's lock
    // and, when it changed something, writes the whole file atomically.
    template <typename Change> LONG mutate(Change&& change) {
        follow_machine();
        // The lock is taken before refresh, so the change is applied to the newest file and no
        // other process can write between this read and the write below.
        HostFileLock lock(path_ + ".lock"); // the machine's registry lock, beside the file
        if (!lock.held())
            return ERROR_CANTWRITE;
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        bool changed = false;
        // change may fail or leave changed false; either way the file is not written and its
        // result is returned as is.
        LONG r = change(changed);
        if (r != ERROR_SUCCESS || !changed)
            return r;
        // On a failed write the tree already holds the change. forget drops it so the next call
        // reads the file as it really is.
        if (!write_host_file_atomic(path_, write_regedit4(tree_))) {
            forget();
            return ERROR_CANTWRITE;
        }
        // Adopt the version just written (nobody else can have replaced it
        // while the lock is held).
        int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // The write already happened, so success is still returned; the cache is only dropped so
        // the next call reads the new file.
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                close(fd);
            forget(); // the next call reads the file again
            return ERROR_SUCCESS;
        }
        // Holding the new version's descriptor keeps its inode from being reused, so its stamp
        // stays unique.
        if (held_fd_ >= 0)
            close(held_fd_);
        held_fd_ = fd;
        stamp_ = FileStamp::of(st);
        state_ = State::Ok;
        return ERROR_SUCCESS;
    }

    // Serializes all calls of this process; the host file lock in mutate covers other processes.
    std::mutex mutex_;
    std::string path_;
    State state_ = State::Unread;
    RegistryTree tree_;
    int held_fd_ = -1; // the file version tree_ was read from (or written as)
    FileStamp stamp_;
    // Keyed by the handle number given out by add_handle.
    std::map<uintptr_t, OpenKey> handles_;
    uintptr_t next_handle_ = 0x10000;
};

} // namespace

LONG registry_create_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result,
                         DWORD& disposition) {
    return MachineRegistry::instance().create_key(parent, subkey, access, result, disposition);
}

LONG registry_open_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result) {
    return MachineRegistry::instance().open_key(parent, subkey, access, result);
}

LONG registry_query_value(HKEY key, std::string_view name, DWORD& type, std::string& data) {
    return MachineRegistry::instance().query_value(key, name, type, data);
}

LONG registry_set_value(HKEY key, std::string_view name, DWORD type, std::string_view data) {
    return MachineRegistry::instance().set_value(key, name, type, data);
}

LONG registry_delete_key(HKEY parent, std::string_view subkey) {
    return MachineRegistry::instance().delete_key(parent, subkey);
}

LONG registry_delete_value(HKEY key, std::string_view name) {
    return MachineRegistry::instance().delete_value(key, name);
}

LONG registry_enum_key(HKEY key, DWORD index, std::string& name) {
    return MachineRegistry::instance().enum_key(key, index, name);
}

LONG registry_close_key(HKEY key) {
    return MachineRegistry::instance().close_key(key);
}

} // namespace w95
