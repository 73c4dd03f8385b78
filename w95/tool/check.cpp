// check.cpp: `w95 check` hands over to the checker, infcheck.
//
// The checker reads a script with the setup program's own reader and
// catalogue, which the platform layer does not contain: it is a program of
// the build's tools, found in the folder of this command, and replaces this
// process so that its output and exit status are the command's own.
#include "check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace w95 {

int cmd_check(const std::vector<std::string>& args) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string checker = (self.parent_path() / "infcheck").string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(checker.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(checker.c_str(), argv.data());
    std::fprintf(stderr, "w95 check: cannot start the checker %s: %s\n", checker.c_str(),
                 std::strerror(errno));
    return 3;
}

} // namespace w95
