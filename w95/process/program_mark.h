// program_mark.h: the mark of a program built to run inside a machine.
//
// Every program built on the layer's program entry (w95main: the setup
// program, the sample's stand-in programs) carries the mark: a section of
// its own in the host executable, holding kProgramMark.  The program entry
// puts it there at link time.  Only a marked program starts as a host
// program of the machine; the layer's tools (`w95`, `infview`) and every
// other executable of an allowed folder are unmarked, so a program file on a
// drive can never reach them (process.cpp).
#pragma once

#include <string>

namespace w95 {

// The section that holds the mark, and what it holds (its NUL included).
inline constexpr char kProgramMarkSection[] = ".w95.program";
inline constexpr char kProgramMark[] = "W95 machine program, started by its layer";

// True when the host file is an ELF executable with the mark section holding
// the mark.  Reads only the file's headers, its section names and the mark;
// a file that is no regular file, or is damaged, is unmarked.
bool has_program_mark(const std::string& host_file);

} // namespace w95
