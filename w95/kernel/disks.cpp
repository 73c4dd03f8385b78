// disks.cpp: the disks in the machine's removable drives.
//
// A removable drive (A:, B:, and the letters machine.ini names with
// Removable=) starts with the directory machine.ini maps to it, or with no
// disk.  Changing the disk writes state/disks.ini of the machine:
//     [Disks]
//     A=/host/folder/of/the/disk      ; a disk
//     B=                              ; no disk (ejected)
// The file is replaced atomically; every process of the machine checks it
// (one stat) each time it maps a removable drive and reads it again when it
// changed, so a disk changed by `w95 disk` or an automation script is seen
// at once by a program that is running.
#include "../base/ini_document.h"
#include "machine.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

struct DiskState {
    std::string path;    // state file it was read from
    struct stat seen {}; // what it looked like then
    bool present = false;
    std::map<char, std::string> disks;
};

std::mutex& disk_mutex() {
    static std::mutex m;
    return m;
}

DiskState& disk_state() {
    static DiskState state;
    return state;
}

std::string disks_file(const std::string& machine_dir) {
    return machine_dir + "/state/disks.ini";
}

bool same_file_state(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::map<char, std::string> parse_disks(const std::string& text) {
    std::map<char, std::string> disks;
    IniDocument ini = IniDocument::parse(text);
    if (const IniDocument::Section* s = ini.find_section("Disks")) {
        for (const IniDocument::Line& l : s->body) {
            std::string_view key, value;
            if (!IniDocument::split_entry(l.text, key, value) || key.size() != 1 ||
                !std::isalpha(static_cast<unsigned char>(key[0])))
                continue;
            disks[static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])))] =
                std::string(value);
        }
    }
    return disks;
}

// Brings the cached state up to date with the file; the caller holds the mutex.
void refresh(const std::string& machine_dir) {
    DiskState& state = disk_state();
    std::string path = disks_file(machine_dir);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        state = DiskState{};
        state.path = path;
        return;
    }
    if (state.path == path && state.present && same_file_state(st, state.seen))
        return;
    std::string text;
    state = DiskState{};
    state.path = path;
    if (!read_host_file(path, text))
        return;
    state.present = true;
    state.seen = st;
    state.disks = parse_disks(text);
}

} // namespace

std::optional<std::string> inserted_disk(const std::string& machine_dir, char letter) {
    std::lock_guard<std::mutex> lock(disk_mutex());
    refresh(machine_dir);
    const DiskState& state = disk_state();
    auto it = state.disks.find(letter);
    if (it == state.disks.end())
        return std::nullopt;
    return it->second;
}

bool Machine::is_removable(char letter) const {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return removable_.find(letter) != std::string::npos && drives_.count(letter);
}

bool Machine::change_disk(char letter, const std::string& host_dir, std::string& error) const {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!drives_.count(letter)) {
        error = std::string("the machine has no drive ") + letter + ":";
        return false;
    }
    if (!is_removable(letter)) {
        error = std::string("drive ") + letter + ": is not a removable drive";
        return false;
    }
    std::string root;
    if (!host_dir.empty()) {
        char resolved[PATH_MAX];
        struct stat st;
        if (!realpath(host_dir.c_str(), resolved) || stat(resolved, &st) != 0 ||
            !S_ISDIR(st.st_mode)) {
            error = host_dir + " is not a directory";
            return false;
        }
        root = resolved;
        if (root.find_first_of("\r\n") != std::string::npos) {
            error = "a disk directory's name cannot hold a line break";
            return false;
        }
    }
    // Read, change and replace the file under a lock, so two changes made
    // at the same time (two drives) both stay.
    std::string lock_path = dir_ + "/state/disks.lock";
    int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_fd < 0 || flock(lock_fd, LOCK_EX) != 0) {
        error = "cannot lock " + lock_path + ": " + std::strerror(errno);
        if (lock_fd >= 0)
            close(lock_fd);
        return false;
    }
    std::string text;
    std::map<char, std::string> disks;
    if (read_host_file(disks_file(dir_), text))
        disks = parse_disks(text);
    disks[letter] = root;
    std::string out =
        "; The disks in the removable drives (w95 disk); empty: no disk.\r\n[Disks]\r\n";
    for (const auto& [l, r] : disks)
        out += std::string(1, l) + "=" + r + "\r\n";
    bool ok = write_host_file_atomic(disks_file(dir_), out);
    if (!ok)
        error = "cannot write " + disks_file(dir_) + ": " + std::strerror(errno);
    close(lock_fd);
    return ok;
}

} // namespace w95
