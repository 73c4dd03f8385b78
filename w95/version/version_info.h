// version_info.h: the version information of PE files (the VS_VERSIONINFO
// resource) as GetFileVersionInfoA, VerQueryValueA and VerInstallFileA see it.
//
// The resource is a tree of nodes, each laid out as
//     WORD wLength        bytes of the node with its children
//     WORD wValueLength   bytes of a binary value, characters of a text one
//     WORD wType          0 binary, 1 text
//     WCHAR szKey[]       NUL-terminated, then padding to 4 bytes
//     value, padding to 4 bytes, children (each 4-byte aligned)
// The root is "VS_VERSION_INFO" with a VS_FIXEDFILEINFO value; its children
// are "StringFileInfo" (string tables "LLLLCCCC" of "Name" = text) and
// "VarFileInfo" ("Translation", an array of language / code-page pairs).
// Every offset and length is checked against the bytes, so a damaged
// resource is reported as damaged, never read outside its bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace w95 {

enum class VersionRead {
    found,
    no_file, // the file cannot be read (error says why)
    none,    // not a PE file, or a PE file without version information
    damaged, // a version resource that does not hold together
};

// The version resource of the file at host path `host`: its bytes, cut to
// the root node's length.  `error` is the Win32 error for every result but
// `found`.
VersionRead read_version_resource(const std::string& host, std::vector<uint8_t>& raw, DWORD& error);
// The same for bytes already read (the fuzz target and the installer use it).
VersionRead version_resource_of(std::vector<uint8_t> file, std::vector<uint8_t>& raw, DWORD& error);

// The block GetFileVersionInfoA gives the program: the resource, then room
// for the single-byte copies of its texts that VerQueryValueA returns.
std::vector<uint8_t> make_version_block(const std::vector<uint8_t>& raw);

// VerQueryValueA over a block made by make_version_block.
bool query_version_block(const uint8_t* block, const char* sub_block, const void** value,
                         UINT* length);

// What the installer compares.
struct VersionSummary {
    VS_FIXEDFILEINFO fixed{};
    bool has_fixed = false;
    std::vector<uint32_t> translations; // language in the low word, code page in the high
};
// Reads the fixed information and the translations out of a checked resource.
VersionSummary summarize_version(const std::vector<uint8_t>& raw);

} // namespace w95
