// process_helper.cpp: a program of the machine for the process tests, built
// with w95main.  Its command line says what to do:
//   exit N                 return N
//   echo FILE              write the command line it got and its current
//                          directory to FILE (a Windows path), one per line
//   word FILE [READY]      read the shared single-instance word, set it to
//                          1 (then create READY, when given), wait until
//                          FILE exists, return the value read
//   wait FILE              wait until FILE (a Windows path) exists, return 0
//   sleep MS               sleep, return 0
//   library NAME           return 0 when LoadLibraryA finds NAME, else 1
//   reboot                 ask for a restart (ExitWindowsEx), return 0
#include <windows.h>
#include <w95/shared_word.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words_of(const char* line) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false;
    for (const char* p = line;; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!*p || (*p == ' ' && !quoted)) {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            if (!*p)
                break;
            continue;
        }
        word += *p;
    }
    return out;
}

void wait_for(const std::string& file) {
    for (int i = 0; i < 3000 && GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(10);
}

int echo(const std::string& file, const char* line) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    const std::string text = std::string(line) + "\n" + cwd + "\n";
    HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(out);
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::vector<std::string> words = words_of(commandLine);
    if (words.empty())
        return 100;
    const std::string& verb = words[0];
    const std::string argument = words.size() > 1 ? words[1] : "";
    if (verb == "exit")
        return static_cast<int>(std::strtol(argument.c_str(), nullptr, 0));
    if (verb == "echo")
        return echo(argument, commandLine);
    if (verb == "word") {
        volatile LONG* word = W95SharedImageWord();
        if (!word)
            return 100;
        const LONG seen = *word;
        *word = 1;
        if (words.size() > 2) {
            HANDLE ready = CreateFileA(words[2].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            if (ready != INVALID_HANDLE_VALUE)
                CloseHandle(ready);
        }
        wait_for(argument);
        return static_cast<int>(seen);
    }
    if (verb == "wait") {
        wait_for(argument);
        return 0;
    }
    if (verb == "sleep") {
        Sleep(static_cast<DWORD>(std::atoi(argument.c_str())));
        return 0;
    }
    if (verb == "library")
        return LoadLibraryA(argument.c_str()) ? 0 : 1;
    if (verb == "reboot")
        return ExitWindowsEx(EWX_REBOOT, 0) ? 0 : 1;
    return 100;
}
