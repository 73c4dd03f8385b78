// system_programs.h: the programs of Windows that `w95 new` puts into a new
// machine.
#pragma once

#include <string>

namespace w95 {

// Puts the text viewer that the folder `tool_dir` holds (NOTEPAD.EXE, the
// build's stand-in for the system's editor) into the machine `machine_dir`
// wherever its registry says text (.txt) and rich-text (.rtf) files open,
// as a program file naming the viewer.  Says on standard error what it
// could not place; false when anything was left out.
bool place_system_programs(const std::string& machine_dir, const std::string& tool_dir);

} // namespace w95
