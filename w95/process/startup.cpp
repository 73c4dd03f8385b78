// startup.cpp: the start-up processing of a machine ([Rename] of
// WININIT.INI), shared by `w95 boot` and the restart that ExitWindowsEx
// asks for.
#include "startup.h"

#include <windows.h>

namespace w95 {

// Only the codes a start-up line is likely to meet get words; any other code falls through to its
// number, so 87 gives "error 87".
std::string describe_win32_error(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return "file not found";
    case ERROR_PATH_NOT_FOUND:
        return "path not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_SHARING_VIOLATION:
        return "file in use";
    case ERROR_ALREADY_EXISTS:
        return "target exists";
    case ERROR_NOT_READY:
        return "drive not ready";
    case ERROR_BAD_EXE_FORMAT:
        return "not a program of this machine";
    case ERROR_DIRECTORY:
        return "not a directory";
    default:
        return "error " + std::to_string(code);
    }
}

namespace {

// Moves source onto target, replacing it; an empty string on success.
std::string carry_out_move(const std::string& target, const std::string& source) {
    // The source is checked before anything else, so a line whose source is gone leaves the
    // existing target in place instead of deleting it and then failing the move.
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES)
        return "source " + source + ": " + describe_win32_error(GetLastError());
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // A read-only target would refuse DeleteFileA, so its attributes are cleared first.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(target.c_str()))
            return "target " + target + ": " + describe_win32_error(GetLastError());
    }
    // MoveFileA does not replace an existing file, which is why the target was deleted above.
    if (!MoveFileA(source.c_str(), target.c_str()))
        return describe_win32_error(GetLastError());
    return "";
}

// Carries out one [Rename] line: its failure stays empty on success, and a
// file to delete that is not there is said as such.
StartupLine carry_out_rename(const std::string& line) {
    StartupLine out{line, "", false};
    // Only the first '=' splits the line: in "C:\A=C:\B=C" the source is "C:\B=C".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
        out.failure = "no '=' in the line";
        return out;
    }
    const std::string target = line.substr(0, eq), source = line.substr(eq + 1);
    // "NUL" is matched in any case, so "nul=C:\OLD.DLL" also deletes the file.
    if (lstrcmpiA(target.c_str(), "NUL") == 0) {
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(source.c_str())) {
            if (GetLastError() == ERROR_FILE_NOT_FOUND)
                out.absent = true;
            else
                out.failure = describe_win32_error(GetLastError());
        }
        return out;
    }
    out.failure = carry_out_move(target, source);
    return out;
}

} // namespace

// An absent line also has an empty failure, so it is excluded here; a line counts as done only
// when it has neither a failure nor absent set.
int StartupReport::done() const {
    int n = 0;
    for (const StartupLine& l : lines)
        n += l.failure.empty() && !l.absent;
    return n;
}

int StartupReport::absent() const {
    int n = 0;
    for (const StartupLine& l : lines)
        n += l.absent;
    return n;
}

// Every line is done, absent or failed: with 5 lines, 3 done and 1 absent, failed is 5 - 3 - 1 =
// 1.
int StartupReport::failed() const {
    return static_cast<int>(lines.size()) - done() - absent();
}

StartupReport carry_out_startup() {
    StartupReport report;
    // A 1 MiB buffer; a longer section comes back cut, and only the lines that fit are carried
    // out.
    std::vector<char> section(1 << 20);
    const DWORD n = GetPrivateProfileSectionA("Rename", section.data(),
                                              static_cast<DWORD>(section.size()), "wininit.ini");
    // The section is NUL-separated strings; the walk stops at the count returned or at an empty
    // string, the list's end.
    for (DWORD at = 0; at < n && section[at];) {
        std::string line(&section[at]);
        at += static_cast<DWORD>(line.size()) + 1;
        report.lines.push_back(carry_out_rename(line));
    }
    // An empty list leaves [Rename] with no lines; the file is written only when the section held
    // something.
    if (n > 0 && !WritePrivateProfileSectionA("Rename", "\0", "wininit.ini"))
        report.section_emptied = false;
    return report;
}

std::string describe_startup(const StartupReport& report) {
    std::string out;
    for (const StartupLine& l : report.lines) {
        if (l.absent)
            out += "  not there: " + l.line + " (no such file to delete)\n";
        else if (l.failure.empty())
            out += "  done: " + l.line + "\n";
        else
            out += "  FAILED: " + l.line + " (" + l.failure + ")\n";
    }
    const int done = report.done();
    out += "start-up: " + std::to_string(done) + " rename line" + (done == 1 ? "" : "s") +
           " carried out, ";
    if (const int absent = report.absent())
        out +=
            std::to_string(absent) + " file" + (absent == 1 ? "" : "s") + " to delete not there, ";
    out += std::to_string(report.failed()) + " failed\n";
    return out;
}

} // namespace w95
