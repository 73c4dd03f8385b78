// installed.h: the parts of `w95 report` that show what an installation did
// to a machine: INI entries that differ from a new machine's, and the
// shortcuts of the Start menu decoded.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace w95 {

// The entries a search pattern finds, without "." and "..", in the order found.
std::vector<WIN32_FIND_DATAA> find_entries(const std::string& pattern);

// The INI files of the Windows directory: upper-case name -> the name as
// spelled and the file's content.
struct IniFile {
    std::string name;
    std::string content;
};
using IniFiles = std::map<std::string, IniFile>;
IniFiles windows_ini_files();

// Prints, for each INI file of the Windows directory (WININIT.INI aside: it
// is reported as the pending renames), the entries added, changed or
// removed compared with the files a new machine has.
void print_ini_changes(std::FILE* out);
// The same comparison between any two sets of INI files, one line an entry
// ("  NAME [section] key=value   (added)"); returns how many were printed.
int print_ini_differences(std::FILE* out, const IniFiles& before, const IniFiles& now);

// The [Rename] lines of a WININIT.INI text, in order, and one of them as
// people read it ("delete PATH", "replace PATH with PATH").
std::vector<std::string> rename_lines(const std::string& wininit_text);
std::string describe_rename_line(const std::string& line);

// The Start menu folder (the "Start Menu" shell folder of the registry, else
// WINDOWS\Start Menu), and each .lnk file below it: its path below the
// folder and its decoded fields, one "      field: value" line each, or why
// it cannot be read.
std::string start_menu_folder();
std::vector<std::pair<std::string, std::string>> start_menu_shortcuts();

// Prints every .lnk file below the Start menu folder with its target,
// arguments, working directory, description and icon, or why it cannot be
// read.
void print_start_menu_shortcuts(std::FILE* out);

} // namespace w95
