// lnk_format.h: the shell link (.lnk) binary format as Microsoft documents it
// (MS-SHLLINK, the Shell Link Binary File Format): encoding and decoding of
// the parts the layer uses, independent of any file or COM object.
//
// A written link holds the 76-byte header, a LinkInfo with the volume and the
// local base path when the target is a full path with a drive letter, and the
// strings (name, relative path, working directory, arguments, icon location)
// that are not empty, in the system code page (the IsUnicode flag is not set,
// as the shell of Windows 95 wrote them), then the terminal block.
// Decoding accepts what other writers produce as well: a LinkTargetIDList
// (skipped), UTF-16 strings, a network LinkInfo and extra data blocks
// (skipped), and refuses with a reason anything that runs past its end.
#pragma once

#include <windows.h>

#include <string>

namespace w95 {

struct ShellLinkData {
    std::string target;        // full Windows path from the LinkInfo, or empty
    std::string relative_path; // RELATIVE_PATH, as stored (".\KV.EXE", "..\..\KORVEX\KV.EXE")
    std::string working_dir;
    std::string arguments;
    std::string description; // NAME_STRING
    std::string icon_location;
    int icon_index = 0;
    int show_command = 1; // SW_SHOWNORMAL
    WORD hotkey = 0;
    // The target file as it was when the link was made (zero when missing).
    DWORD file_attributes = 0;
    DWORD file_size = 0;
    FILETIME creation_time{};
    FILETIME access_time{};
    FILETIME write_time{};
    // The target's volume, for the LinkInfo.
    DWORD drive_type = 3; // DRIVE_FIXED
    DWORD drive_serial = 0;
    std::string volume_label;
};

// Largest .lnk file decode_shell_link() accepts.
constexpr size_t kMaxShellLinkFileSize = 1 << 20;

// The bytes of a .lnk file for `link`.  False when a string is too long for
// the format (more than 65535 characters).
bool encode_shell_link(const ShellLinkData& link, std::string& bytes);

// Reads a .lnk file's bytes into `link`; false with a short reason when they
// are not a shell link or are damaged.  `link` is only written on success.
bool decode_shell_link(const std::string& bytes, ShellLinkData& link, std::string& error);

} // namespace w95
