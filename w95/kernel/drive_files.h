// drive_files.h: what a drive of the machine holds.  A drive holds files and
// folders only, as a Windows 95 disk does.
//
//   - The device names of Windows 95 (CON, NUL, AUX, PRN, COM1 to COM4, LPT1
//     to LPT3, in any case, with or without an extension: "nul.txt") name
//     devices in every folder, never a file or folder of a disk.  The machine
//     has no devices to open, so a path whose name is one of them is refused
//     (resolve_path): nothing of that name is created, read or removed on
//     the host.
#pragma once

#include <windows.h>

#include <string>

namespace w95 {

// True when the component `name` of a path (as given, trailing dots and
// blanks already removed) names a device.
bool is_device_name(const std::string& name);

} // namespace w95
