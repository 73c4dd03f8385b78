// profile.h: private profile (INI) files.
//
// Two layers.  The rules of the profile calls work on an IniDocument alone
// (value look-up, integer reading, the NUL-separated lists and the cuts at a
// caller's buffer), so they can be used and checked without files.  The file
// layer owns the per-process cache of parsed files: a file is parsed once and
// read again only when it changed on disk, and every edit is written back
// atomically.  The Win32 profile calls are thin wrappers over both.
#pragma once

#include "../base/ini_document.h"

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace w95::profile {

// ---- Rules on a document ----

// One pair of matching surrounding quotes (' or ") removed.
std::string_view strip_quotes(std::string_view value);

// The string GetPrivateProfileStringA gives for a key: the value trimmed of
// blanks with one pair of surrounding quotes removed; nullopt when the
// section or the key is missing.
std::optional<std::string_view> lookup_string(const IniDocument& doc, std::string_view section,
                                              std::string_view key);

// GetPrivateProfileIntA's reading of a value: its leading decimal digits
// (modulo 2^32); 0 when it has none, and for a negative value.
UINT parse_int(std::string_view value);

// Copies `text` into a caller's buffer cut at size - 1 characters, always
// NUL-terminated when size > 0; returns the characters copied.
DWORD copy_string(std::string_view text, char* buffer, DWORD size);

// Fills a caller's buffer with a list of strings, each followed by a NUL,
// and a final extra NUL.  When the whole list does not fit, the first
// size - 2 characters of it are kept and followed by two NULs (so the last
// string kept may be cut short).  An empty list is two NULs.  Buffers of
// fewer than two characters get at most one NUL.
class ListWriter {
  public:
    ListWriter(char* buffer, DWORD size);
    // Appends one string made of `parts`; false once the buffer is full (the
    // caller may stop: nothing more will be written).
    bool add(std::initializer_list<std::string_view> parts);
    // Writes the final NULs.  Returns the characters written without the
    // final NUL: size - 2 when the list was cut, 0 for buffers below 2.
    DWORD finish();

  private:
    char* buffer_;
    size_t size_;
    size_t pos_ = 0;
    bool full_ = false;
};

// GetPrivateProfileSectionA's list for `section`: entry lines as "key=value"
// (both trimmed), other lines trimmed as they are, comments and blank lines
// left out.  Empty list for a missing section or a null document.  Costs
// time in proportion to the section only.
DWORD render_section(const IniDocument* doc, std::string_view section, char* buffer, DWORD size);
// The names of the sections (the first of equal names only).
DWORD render_section_names(const IniDocument* doc, char* buffer, DWORD size);
// The keys of the section (the first of equal keys only).
DWORD render_key_names(const IniDocument* doc, std::string_view section, char* buffer, DWORD size);

// The strings of a "one\0two\0\0" list (empty for null).
std::vector<std::string> split_string_list(const char* list);

// ---- Files ----

// Windows path of a profile file: a name without a directory lives in the
// Windows directory; any other name is taken as a Windows path.
std::string profile_windows_path(const char* file_name);

// Calls `read` with the current document of the profile file, or with null
// when the file does not exist, cannot be resolved or cannot be read.
// Returns whether the file was found.  The document is only valid during the
// call (the cache is locked meanwhile).  A file read before costs one stat()
// when it has not changed: the way its name led to the host file is kept
// with it, and used again while the machine, the drive's disk, the current
// directory (for names that depend on it) and the file's stamp are the same.
bool read_profile_with(const char* file_name, void (*read)(const IniDocument*, void*),
                       void* context);
template <typename Read> bool read_profile(const char* file_name, Read&& read) {
    using Callable = std::remove_reference_t<Read>;
    return read_profile_with(
        file_name,
        [](const IniDocument* doc, void* context) { (*static_cast<Callable*>(context))(doc); },
        &read);
}

// Applies `edit` to the current document of the file (an empty one when the
// file does not exist yet); when `edit` returns true the file is written back
// atomically, created if needed.  The whole read-edit-write runs under the
// machine's profile lock, so edits of other processes are never lost.  False
// with the Win32 error set when the name cannot be resolved, names a
// directory or a read-only file, the file cannot be read or is UTF-16 text
// (ERROR_INVALID_DATA: nothing is changed), or the write fails.
bool edit_profile(const char* file_name, const std::function<bool(IniDocument&)>& edit);

// Drops every cached document.
void flush_profile_cache();

} // namespace w95::profile
