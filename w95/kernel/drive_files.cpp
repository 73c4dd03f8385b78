// drive_files.cpp: the device names of Windows 95 (drive_files.h).
#include "drive_files.h"

#include <strings.h>

namespace w95 {

namespace {

// The devices Windows 95 knows by name in every folder.
const char* const kDeviceNames[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                    "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

} // namespace

bool is_device_name(const std::string& name) {
    // The part before the first dot decides ("NUL.TXT" is NUL); blanks
    // before the dot count for nothing ("CON .TXT" is CON).
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const char* device : kDeviceNames)
        if (strcasecmp(base.c_str(), device) == 0)
            return true;
    return false;
}

} // namespace w95
