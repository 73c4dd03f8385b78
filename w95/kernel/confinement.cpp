// confinement.cpp: the drive-confinement rule (confinement.h).  Owns no
// state: every answer is asked of the host afresh, so a link changed
// between two calls is judged as it is now.
#include "confinement.h"

#include "machine.h"
#include "path.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace w95 {

bool real_host_path(const std::string& host, std::string& real) {
    char buf[PATH_MAX];
    // realpath follows every link and fails for a path that does not exist, which gives the false
    // for one that leads nowhere.
    if (!realpath(host.c_str(), buf))
        return false;
    real = buf;
    return true;
}

bool real_path_within(const std::string& real, const std::string& real_root) {
    // Needed because, for "/", the character after the root's length is never '/': "/a" would fail
    // the test below.
    if (real_root == "/")
        return true;
    // With root "/a": "/a/b" passes because the character at index 2 is '/'; "/ab" fails.
    return real == real_root ||
           (real.size() > real_root.size() && real.compare(0, real_root.size(), real_root) == 0 &&
            real[real_root.size()] == '/');
}

bool real_path_on_drive(char drive, const std::string& host, std::string& real) {
    std::string root;
    const std::string root_host = drive_host_root(drive);
    // Both the root and the path are resolved, so a link in either is judged by its target; an
    // empty root (no disk) fails.
    if (root_host.empty() || !real_host_path(root_host, root) || !real_host_path(host, real))
        return false;
    return real_path_within(real, root);
}

std::optional<std::string> windows_path_of_host_file(const std::string& host_path) {
    std::string file;
    if (!real_host_path(host_path, file))
        return std::nullopt;
    const Machine& machine = Machine::current();
    for (char letter : machine.drive_letters()) {
        const std::optional<std::string> root_host = machine.drive_root(letter);
        std::string root;
        if (!root_host || root_host->empty() || !real_host_path(*root_host, root) ||
            !real_path_within(file, root))
            continue;
        // With root "/m/c" and file "/m/c/DIR/F", rest becomes "/DIR/F", then "DIR\F", giving
        // "C:\DIR\F"; the root itself leaves rest empty, giving "C:\".
        std::string rest = file.substr(root.size());
        if (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        std::replace(rest.begin(), rest.end(), '/', '\\');
        return std::string(1, letter) + ":\\" + rest;
    }
    return std::nullopt;
}

} // namespace w95
