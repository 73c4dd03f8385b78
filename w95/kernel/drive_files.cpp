// drive_files.cpp: the device names of Windows 95, and opening host files
// that must be regular files (drive_files.h).
#include "drive_files.h"

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

int open_regular_file(const std::string& host, int flags, DWORD& error, mode_t mode) {
    const int fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            error = ERROR_FILE_NOT_FOUND;
            break;
        case ENOTDIR:
            error = ERROR_PATH_NOT_FOUND;
            break;
        case ENOSPC:
        case EDQUOT:
            error = ERROR_DISK_FULL;
            break;
        default: // ENXIO: a pipe nobody reads; EACCES, EISDIR, ELOOP, ...
            error = ERROR_ACCESS_DENIED;
            break;
        }
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    return fd;
}

} // namespace w95
