// check.h: `w95 check`, the setup.inf checker.
#pragma once

#include <string>
#include <vector>

namespace w95 {

// Runs the checker (the program infcheck beside this command, which reads
// scripts with the setup program's own reader) with `args`; returns only
// when it cannot be started, with exit status 3.
int cmd_check(const std::vector<std::string>& args);

} // namespace w95
