// startup.h: what Windows does when it starts: the [Rename] section of
// WININIT.INI carried out line by line (target=source moves source onto
// target, replacing it; NUL=path deletes the file), then emptied.  Used by
// `w95 boot` and by a restart of the machine (ExitWindowsEx).
#pragma once

#include <string>
#include <vector>

namespace w95 {

struct StartupLine {
    std::string line;
    std::string failure; // empty when the line was carried out
    bool absent = false; // a NUL= line whose file was not there: nothing to do
};

struct StartupReport {
    std::vector<StartupLine> lines;
    bool section_emptied = true; // false when [Rename] could not be emptied
    int done() const;            // carried out (a file deleted, moved)
    int absent() const;          // files to delete that were not there
    int failed() const;
};

// Carries out [Rename] of the machine's WININIT.INI.  A line that fails is
// reported and the others are still carried out; the section is emptied
// either way, as Windows does.
StartupReport carry_out_startup();

// A few words for a Win32 error code ("file in use", "error 87").
std::string describe_win32_error(unsigned long code);

// The report as `w95 boot` prints it: one line per rename, then a summary.
std::string describe_startup(const StartupReport& report);

} // namespace w95
