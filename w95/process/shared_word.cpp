// shared_word.cpp: W95SharedImageWord, the 4-byte word shared by the
// processes of one program file (w95/shared_word.h).  Owns the mapping and
// the lock that marks this process as one of the word's holders.
//
// The word is a 4-byte file under <machine>/state/shared-words, named
// after the program file, mapped shared by every process of the program.
// Each holder keeps a shared lock (flock) on it for its lifetime; a process
// that finds no other holder (an exclusive lock succeeds) sets the word to
// 0 before it becomes a holder itself.  A guard file serialises that test,
// so two processes starting together do not both reset the word after one
// of them has written it.
#include "process.h"

#include "../kernel/confinement.h"
#include "../kernel/machine.h"

#include <w95/shared_word.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

// The program file that identifies the word: the program's Windows path,
// or the host executable when it lies on no drive.
std::string program_identity() {
    const std::string& given = start_environment().program;
    if (!given.empty())
        return given;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "unknown";
    exe[n] = '\0';
    return windows_path_of_host_file(exe).value_or(std::string("host:") + exe);
}

std::string file_name_for(const std::string& identity) {
    std::string upper = identity;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : upper) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    std::string leaf = upper.substr(upper.find_last_of("\\/:") + 1);
    leaf.erase(std::remove_if(
                   leaf.begin(), leaf.end(),
                   [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.'; }),
               leaf.end());
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
    return leaf + suffix;
}

volatile LONG* map_word() {
    const std::string dir = Machine::current().state_dir() + "/shared-words";
    mkdir(Machine::current().state_dir().c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    const std::string base = dir + "/" + file_name_for(program_identity());
    const int guard = open((base + ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int fd = open((base + ".word").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (guard < 0 || fd < 0 || flock(guard, LOCK_EX) != 0) {
        if (guard >= 0)
            close(guard);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    bool ready = true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const int32_t zero = 0;
        ready = ftruncate(fd, sizeof zero) == 0 && pwrite(fd, &zero, sizeof zero, 0) == sizeof zero;
    }
    ready = ready && flock(fd, LOCK_SH) == 0;
    close(guard);
    void* mapped =
        ready ? mmap(nullptr, sizeof(LONG), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    return static_cast<volatile LONG*>(mapped); // fd stays open: this process holds the word
}

} // namespace

} // namespace w95

extern "C" volatile LONG* W95SharedImageWord(void) {
    static volatile LONG* word = w95::map_word();
    return word;
}
