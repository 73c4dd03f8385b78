// infcheck.h: checks a setup.inf the way the setup program will read it.
//
// The script is read through the program's own reader (script/inf.cpp) and
// catalogue (script/compont.cpp) in the current machine; each place where
// the program will do something other than the author likely meant is a
// warning, each thing that will fail at run time (or harm the machine) an
// error, both with the line of the script they concern.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace infcheck {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity;
    int line;            // 1-based line of the script; 0 for the script as a whole
    std::string section; // the section the line belongs to, or ""
    std::string code;    // a short stable name of the kind of finding
    std::string message;
};

struct Options {
    // Windows path of the script in the current machine.
    std::string script;
    // Windows folders of disk 1, 2, ...: a disk beyond the last folder is
    // looked for in the last one (a disk prompt's answer holds for the later
    // disks too).  The first is where the setup program runs from (its
    // source directory, where Execute programs are found).  Empty: disk 1
    // is the script's folder, and a later disk's file that is not found
    // where Setup looks before it asks for the disk is not reported.
    std::vector<std::string> disks;
    // How a drive of the machine is shown in messages (the host folder it
    // maps); a drive not listed is shown by its Windows path.
    std::map<char, std::string> shown_drives;
};

// Every finding, in the order of the script's lines (findings about the
// script as a whole first).
std::vector<Finding> CheckScript(const Options& options);

// 0 when there is no finding, 1 when there is an error, 2 for warnings only.
int ExitStatus(const std::vector<Finding>& findings);

// "NAME:LINE: error: message" lines and a summary line.
void PrintText(std::FILE* out, const std::string& name, const std::vector<Finding>& findings);
// One JSON object: {"script", "errors", "warnings", "findings": [...]}.
void PrintJson(std::FILE* out, const std::string& name, const std::vector<Finding>& findings);

} // namespace infcheck
