// text.h: the layer's small text helpers: ASCII case, names given as text or
// as ordinals, and the text of Windows and host paths.  Pure functions: no disk is touched and no
// locale is consulted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace w95 {

// ---- ASCII case (other bytes are left as they are) ----

char ascii_upper(char c);
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);
bool equal_nocase(std::string_view a, std::string_view b);
std::string_view trim_blanks(std::string_view s); // blanks and tabs at both ends

// ---- Names given to Win32 calls ----

// A name argument that is an ordinal or an atom (MAKEINTRESOURCE,
// MAKEINTATOM: a number below 0x10000 in the pointer) rather than text.
inline bool is_ordinal(const void* name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// ---- Path text ----

// `name` in the Windows directory `dir`: "C:\DIR" and "FILE" give
// "C:\DIR\FILE"; no '\' is added after a '\', '/' or ':' that ends `dir`,
// and an empty `dir` gives `name` alone.
std::string join_windows_path(std::string_view dir, std::string_view name);

// The directory part of a Windows path: "C:\DIR\FILE" gives "C:\DIR",
// "C:\FILE" gives "C:\" (a root keeps its '\'); "" when there is no '\'.
std::string windows_directory_of(const std::string& path);

// The directory part of a host path: "/a/b" gives "/a", "/a" gives "/",
// and a name without '/' gives ".".
std::string host_directory_of(const std::string& path);

} // namespace w95
