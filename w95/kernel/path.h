// path.h: Windows paths over the machine's drives.
//
// Every path the program gives goes through resolve_path(): drive letters,
// '\' or '/' separators, '.' and '..' (which never leave the drive), look-up
// without regard to case, and VFAT-style 8.3 aliases.  A resolved path never
// names a host file outside the directory of its drive; a symbolic link that
// leads out of it is refused.  The process's current directory lives here too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace w95 {

struct ResolvedPath {
    char drive = 0;       // 'A'..'Z'
    std::string host;     // host path; the last component may not exist
    std::string windows;  // full Windows path, long names as stored ("C:\WINDOWS\TEMP")
    std::string leaf;     // last component as stored or as given when missing
    bool exists = false;  // the last component exists (lstat)
    bool is_root = false; // the path is the root of its drive
    bool is_dir = false;  // the last component is a directory (links: not followed)
    bool is_link = false; // the last component is a symbolic link
};

// Resolves `path`.  All components but the last must exist and be
// directories; the last may be missing (then `exists` is false).  On failure
// returns false with a Win32 error code: ERROR_PATH_NOT_FOUND for a missing
// directory or an unknown drive, ERROR_NOT_READY for a drive with no medium,
// ERROR_INVALID_NAME for a bad character, ERROR_FILENAME_EXCED_RANGE for a
// path of MAX_PATH characters or more or a name of more than 255,
// ERROR_ACCESS_DENIED for a link that leaves its drive (or leads nowhere) and
// for a last component that is a device name (drive_files.h), which as a
// directory is ERROR_PATH_NOT_FOUND.
// With `follow_last` false a link as the last component is taken as itself
// (to delete it or read its own attributes) and is not checked.
bool resolve_path(const char* path, ResolvedPath& out, DWORD& error, bool follow_last = true);

// Full Windows form of `path` without touching the disk: drive, '.' and '..'
// applied, '/' turned into '\'.  False with an error code for a path that
// cannot be made absolute.
bool full_windows_path(const char* path, std::string& out, DWORD& error);

// One entry of a host directory with its 8.3 alias.
struct DirEntry {
    std::string name;  // long name as stored on the host
    std::string alias; // 8.3 alias (upper case); equal to `name` upper-cased when it is 8.3
    bool is_dir = false;
    bool is_link = false;
};

// The entries of a host directory with their aliases, sorted by name.  An
// alias, once given, stays with its name for as long as the name exists,
// whatever other names come and go and however many names the directory
// holds, and every process of the machine sees the same: the machine keeps
// the aliases (state/aliases), never the directory, so listing a read-only or
// shared distribution writes nothing into it.  An 8.3 name is its own alias
// upper-cased; names that differ only in case never share an alias (the
// later one gets a numbered alias).  A new long name gets the lowest free
// "~N" of its basis (names created earlier first).  Renaming or moving a file
// gives it a new name, which gets an alias of its own in its directory; the
// old alias is free again once a listing no longer shows the old name.
const std::vector<DirEntry>& list_directory(const std::string& host_dir);
void forget_directory(const std::string& host_dir); // after a change made by us
// Drops the listing kept for a directory whatever its state, so that the
// next look reads it whole, as a process that never listed it would.
void drop_directory_listing(const std::string& host_dir);
// Drops the aliases kept for a directory that has been removed (by its host
// identity), so that a new directory given the same identity starts afresh.
void discard_directory_aliases(unsigned long long device, unsigned long long inode);

// True when `name` is a valid 8.3 name when upper-cased.
bool is_short_name(const std::string& name);

// Case-insensitive DOS wildcard match ('*', '?'; "*.*" matches every name,
// "NAME.*" a name without extension, "FILE?.TXT" also "FILE.TXT").
bool wildcard_match(const std::string& pattern, const std::string& name);

// Current directory of the process (a full Windows path without trailing '\'
// except for a root).
const std::string& current_directory();
void set_current_directory(const std::string& windows_path);

// Host path of a drive's root; empty when the drive has no medium or does not exist.
std::string drive_host_root(char letter);

} // namespace w95
