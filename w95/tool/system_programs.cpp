// system_programs.cpp: a new machine comes with the programs of Windows that
// a setup relies on: the programs that open text and rich-text files.
//
// The build holds one stand-in for both, the text viewer NOTEPAD.EXE beside
// the w95 command.  Each is placed where the new machine's registry says
// its kind of file opens (the open command of the file class that .txt or
// .rtf names, under HKEY_CLASSES_ROOT), as a program file whose first line
// names the viewer ("#w95-host-program PATH"), so it keeps running the
// build's viewer when the build is made again.  The machine allows the
// programs of the folder of w95, so the viewer may run there.
#include "system_programs.h"

#include "../kernel/machine.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

namespace w95 {

namespace {

constexpr char kViewerName[] = "NOTEPAD.EXE";

// The default value of a key below HKEY_CLASSES_ROOT, or nullopt.
std::optional<std::string> class_text(const std::string& subkey) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char text[MAX_PATH * 2] = "";
    DWORD type = 0, size = sizeof text - 1;
    const LONG result =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    text[size] = '\0';
    return std::string(text);
}

// The program of an open command: the quoted first word, else the text up to
// the first ".EXE" that ends a word (an unquoted path may hold blanks).
std::optional<std::string> program_of_command(const std::string& command) {
    if (!command.empty() && command[0] == '"') {
        const size_t close = command.find('"', 1);
        if (close == std::string::npos)
            return std::nullopt;
        return command.substr(1, close - 1);
    }
    for (size_t at = 0; at + 4 <= command.size(); ++at)
        if (strncasecmp(command.c_str() + at, ".exe", 4) == 0 &&
            (at + 4 == command.size() || command[at + 4] == ' ' || command[at + 4] == '"'))
            return command.substr(0, at + 4);
    return std::nullopt;
}

// Creates every folder of a Windows path to a file.
void create_folders_of(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

bool write_program_file(const std::string& path, const std::string& content) {
    create_folders_of(path);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    CloseHandle(file);
    return ok;
}

} // namespace

bool place_system_programs(const std::string& machine_dir, const std::string& tool_dir) {
    const std::string viewer = tool_dir + "/" + kViewerName;
    if (access(viewer.c_str(), X_OK) != 0) {
        std::fprintf(stderr,
                     "w95 new: no text viewer beside w95 (%s): text and rich-text files open "
                     "nothing in this machine\n",
                     viewer.c_str());
        return false;
    }
    std::string error;
    if (!Machine::use(machine_dir, &error)) {
        std::fprintf(stderr, "w95 new: %s\n", error.c_str());
        return false;
    }
    const std::string content = "#w95-host-program " + viewer + "\r\n";
    bool all = true;
    for (const char* extension : {".txt", ".rtf"}) {
        const std::optional<std::string> file_class = class_text(extension);
        const std::optional<std::string> command =
            file_class ? class_text(*file_class + "\\shell\\open\\command") : std::nullopt;
        const std::optional<std::string> program =
            command ? program_of_command(*command) : std::nullopt;
        if (!program) {
            std::fprintf(stderr, "w95 new: the registry names no program that opens %s files\n",
                         extension);
            all = false;
        } else if (GetFileAttributesA(program->c_str()) == INVALID_FILE_ATTRIBUTES &&
                   !write_program_file(*program, content)) {
            std::fprintf(stderr, "w95 new: cannot place the text viewer as %s\n", program->c_str());
            all = false;
        }
    }
    return all;
}

} // namespace w95
