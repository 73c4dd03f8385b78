// text.cpp: the layer's small text helpers (text.h).
#include "text.h"

namespace w95 {

// Only 'a' to 'z' change; every other byte, including those above 127, is returned as it is.
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_upper(c);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Differing lengths cannot match, so the loop only folds A-Z to lower case and compares byte by
// byte: "Key" equals "KEY", while non-ASCII bytes must match exactly.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string join_windows_path(std::string_view dir, std::string_view name) {
    std::string out(dir);
    // "C:" and "FILE" give "C:FILE", with no '\' added after the drive colon.
    if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':')
        out += '\\';
    out += name;
    return out;
}

std::string windows_directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return {};
    // A '\' at index 2 is taken as the root after a drive letter; a path whose only '\' is at
    // index 0 gives "".
    return path.substr(0, slash == 2 ? 3 : slash); // "C:\" keeps its '\'
}

std::string host_directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at index 0 gives "/" rather than an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace w95
