// installed.h: the parts of `w95 report` that show what an installation did
// to a machine: INI entries that differ from a new machine's, and the
// shortcuts of the Start menu decoded.
#pragma once

#include <cstdio>

namespace w95 {

// Prints, for each INI file of the Windows directory (WININIT.INI aside: it
// is reported as the pending renames), the entries added, changed or
// removed compared with the files a new machine has.
void print_ini_changes(std::FILE* out);

// Prints every .lnk file below the Start menu folder (the "Start Menu" shell
// folder of the registry, else WINDOWS\Start Menu) with its target,
// arguments, working directory, description and icon, or why it cannot be
// read.
void print_start_menu_shortcuts(std::FILE* out);

} // namespace w95
