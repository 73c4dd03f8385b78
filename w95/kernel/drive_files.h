// drive_files.h: what a drive of the machine holds.  A drive holds files and
// folders only, as a Windows 95 disk does.
//
//   - The device names of Windows 95 (CON, NUL, AUX, PRN, COM1 to COM4, LPT1
//     to LPT3, in any case, with or without an extension: "nul.txt") name
//     devices in every folder, never a file or folder of a disk.  The machine
//     has no devices to open, so a path whose name is one of them is refused
//     (resolve_path): nothing of that name is created, read or removed on
//     the host.
//   - A host file of another kind on a drive (a named pipe, a socket, a
//     device node) is no file: opening it fails at once as a file that
//     cannot be read, and never waits for a writer or a reader.
#pragma once

#include <windows.h>

#include <string>
#include <sys/types.h>

namespace w95 {

// True when the component `name` of a path (as given, trailing dots and
// blanks already removed) names a device.
bool is_device_name(const std::string& name);

// open() of a host file that must be a regular file: `flags` as for open();
// O_NONBLOCK is added while it opens, so that a named pipe without a writer
// (or reader) cannot block, and taken off again once the file is known to be
// regular.  Returns the descriptor, or -1 with `error` set: ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND when nothing is there, ERROR_ACCESS_DENIED for a
// file that is no regular file or cannot be opened, ERROR_DISK_FULL when a
// new file has no room.
int open_regular_file(const std::string& host, int flags, DWORD& error, mode_t mode = 0644);

} // namespace w95
