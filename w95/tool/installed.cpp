// installed.cpp: `w95 report`'s view of what an installation changed: INI
// entries compared with a new machine's, and the Start menu's shortcuts.
//
// The INI files of a new machine are made afresh (Machine::create in a
// temporary directory) each time, so the comparison follows whatever a new
// machine holds.  Entries are compared the way the profile functions read
// them: sections and keys without regard to case, the first of equal ones
// counting, comment lines and lines without '=' ignored.  Files are read
// through the layer's Windows paths, like any program of the machine would.
#include "installed.h"

#include "../base/ini_document.h"
#include "../kernel/machine.h"
#include "../shell/lnk_format.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace w95 {

namespace {

std::optional<std::string> read_machine_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

// The files of a Windows directory matching `pattern`, sorted by name
// (directories when `directories`).
std::vector<std::string> list_names(const std::string& dir, const char* pattern, bool directories) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const bool is_dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::string name = found.cFileName;
        if (is_dir == directories && name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return names;
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One entry of an INI file, in file order.
struct Entry {
    std::string section; // as spelled
    std::string key;     // as spelled
    std::string value;
};

// The entries of an INI text that the profile functions would read, and an
// index from lower-case "section\nkey" to the entry.
struct Entries {
    std::vector<Entry> list;
    std::map<std::string, size_t> index;
};

Entries entries_of(const std::string& text) {
    Entries out;
    const IniDocument doc = IniDocument::parse(text);
    for (const IniDocument::Section& s : doc.sections()) {
        for (const IniDocument::Line& line : s.body) {
            std::string_view key, value;
            if (!IniDocument::split_entry(line.text, key, value))
                continue;
            const std::string id = ascii_lower(s.name) + "\n" + ascii_lower(key);
            if (out.index.count(id))
                continue;
            out.index[id] = out.list.size();
            out.list.push_back({s.name, std::string(key), std::string(value)});
        }
    }
    return out;
}

// The INI files (upper-case name -> content) of the WINDOWS directory of a
// machine made now with the usual options; empty when none can be made.
std::map<std::string, std::string> new_machine_ini_files() {
    std::map<std::string, std::string> files;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "w95-report-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data()))
        return files;
    const std::string dir = pattern;
    std::string error;
    if (Machine::create(dir + "/m", MachineOptions{}, error)) {
        for (const auto& item :
             std::filesystem::directory_iterator(dir + "/m/drive_c/WINDOWS", ec)) {
            const std::string name = item.path().filename().string();
            std::string content;
            if (item.is_regular_file() && upper(name).size() > 4 &&
                upper(name).substr(upper(name).size() - 4) == ".INI" &&
                read_host_file(item.path().string(), content))
                files[upper(name)] = content;
        }
    }
    std::filesystem::remove_all(dir, ec);
    return files;
}

} // namespace

void print_ini_changes(std::FILE* out) {
    const std::string windows = Machine::current().windows_dir();
    std::fprintf(out, "INI entries that differ from a new machine (%s)\n", windows.c_str());
    const std::map<std::string, std::string> fresh = new_machine_ini_files();
    std::vector<std::string> names = list_names(windows, "*.INI", false);
    for (const auto& [name, content] : fresh) {
        const bool present = std::any_of(names.begin(), names.end(),
                                         [&](const std::string& n) { return upper(n) == name; });
        if (!present)
            names.push_back(name); // removed since: all its entries are gone
    }
    int shown = 0;
    for (const std::string& name : names) {
        if (upper(name) == "WININIT.INI")
            continue;
        const std::optional<std::string> now = read_machine_file(windows + "\\" + name);
        const auto was_it = fresh.find(upper(name));
        const Entries current = entries_of(now.value_or(""));
        const Entries before = entries_of(was_it == fresh.end() ? "" : was_it->second);
        if (!now) {
            std::fprintf(out, "  %s: removed\n", name.c_str());
            ++shown;
            continue;
        }
        for (const Entry& e : current.list) {
            const std::string id = ascii_lower(e.section) + "\n" + ascii_lower(e.key);
            auto old = before.index.find(id);
            if (old == before.index.end()) {
                std::fprintf(out, "  %s [%s] %s=%s   (added)\n", name.c_str(), e.section.c_str(),
                             e.key.c_str(), e.value.c_str());
                ++shown;
            } else if (before.list[old->second].value != e.value) {
                std::fprintf(out, "  %s [%s] %s=%s   (was \"%s\")\n", name.c_str(),
                             e.section.c_str(), e.key.c_str(), e.value.c_str(),
                             before.list[old->second].value.c_str());
                ++shown;
            }
        }
        for (const Entry& e : before.list) {
            if (!current.index.count(ascii_lower(e.section) + "\n" + ascii_lower(e.key))) {
                std::fprintf(out, "  %s [%s] %s=%s   (removed)\n", name.c_str(), e.section.c_str(),
                             e.key.c_str(), e.value.c_str());
                ++shown;
            }
        }
    }
    if (shown == 0)
        std::fprintf(out, "  (none)\n");
}

namespace {

// The Start menu folder: the shell folder the registry names, else the
// usual place.
std::string start_menu_folder() {
    char path[MAX_PATH] = "";
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof path;
        if (RegQueryValueExA(key, "Start Menu", nullptr, &type, reinterpret_cast<BYTE*>(path),
                             &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            path[0] = '\0';
        path[MAX_PATH - 1] = '\0';
        RegCloseKey(key);
    }
    if (path[0])
        return path;
    return Machine::current().windows_dir() + "\\Start Menu";
}

void print_shortcuts_below(std::FILE* out, const std::string& dir, const std::string& shown_as,
                           int& count) {
    for (const std::string& name : list_names(dir, "*.LNK", false)) {
        ++count;
        const std::string path = dir + "\\" + name;
        std::fprintf(out, "  %s%s\n", shown_as.c_str(), name.c_str());
        const std::optional<std::string> bytes = read_machine_file(path);
        ShellLinkData link;
        std::string error;
        if (!bytes) {
            std::fprintf(out, "      (cannot be read)\n");
            continue;
        }
        if (!decode_shell_link(*bytes, link, error)) {
            std::fprintf(out, "      (not a usable shortcut: %s)\n", error.c_str());
            continue;
        }
        std::string target = link.target;
        if (target.empty() && !link.relative_path.empty()) {
            char full[MAX_PATH];
            const std::string joined = dir + "\\" + link.relative_path;
            const DWORD n = GetFullPathNameA(joined.c_str(), MAX_PATH, full, nullptr);
            target = n > 0 && n < MAX_PATH ? full : link.relative_path;
        }
        const bool exists =
            !target.empty() && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        std::fprintf(out, "      target:            %s%s\n", target.c_str(),
                     target.empty() ? "(none)"
                     : exists       ? ""
                                    : "   (missing)");
        std::fprintf(out, "      arguments:         %s\n", link.arguments.c_str());
        std::fprintf(out, "      working directory: %s\n", link.working_dir.c_str());
        if (!link.description.empty())
            std::fprintf(out, "      description:       %s\n", link.description.c_str());
        if (!link.icon_location.empty())
            std::fprintf(out, "      icon:              %s,%d\n", link.icon_location.c_str(),
                         link.icon_index);
    }
    for (const std::string& sub : list_names(dir, "*", true))
        print_shortcuts_below(out, dir + "\\" + sub, shown_as + sub + "\\", count);
}

} // namespace

void print_start_menu_shortcuts(std::FILE* out) {
    const std::string folder = start_menu_folder();
    std::fprintf(out, "Shortcuts in %s\n", folder.c_str());
    int count = 0;
    print_shortcuts_below(out, folder, "", count);
    if (count == 0)
        std::fprintf(out, "  (none)\n");
}

} // namespace w95
