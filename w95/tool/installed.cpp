// installed.cpp: `w95 report`'s view of what an installation changed: INI
// entries compared with a new machine's, the pending renames, and the Start
// menu's shortcuts.  `w95 diff` shows its changes with the same decoders.
//
// The INI files of a new machine are made afresh (Machine::create in a
// temporary directory) each time, so the comparison follows whatever a new
// machine holds.  Entries are compared the way the profile functions read
// them: sections and keys without regard to case, the first of equal ones
// counting, comment lines and lines without '=' ignored.  Files are read
// through the layer's Windows paths, like any program of the machine would.
#include "installed.h"

#include <cstring>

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

// FindFirstFileA already fills `found` with the first match, so the loop is do-while and that
// first entry is tested before any FindNextFileA call. A pattern such as "C:\WINDOWS\*" lists one
// folder. No match gives an empty vector.
std::vector<WIN32_FIND_DATAA> find_entries(const std::string& pattern) {
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        // strcmp returns non-zero when the strings differ, so only the "." and ".." entries are
        // dropped.
        if (std::strcmp(found.cFileName, ".") && std::strcmp(found.cFileName, ".."))
            entries.push_back(found);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return entries;
}

namespace {

// Opens the file through the machine's Windows paths, not the host's. It is nullopt only when the
// open fails; an empty file gives an empty string.
std::optional<std::string> read_machine_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    // Reads in 64 KiB chunks until ReadFile fails or reports zero bytes, which is how end of file
    // shows.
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
    // The pattern is joined to the folder with a backslash, for example "C:\WINDOWS\*.INI".
    HANDLE search = FindFirstFileA((dir + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const bool is_dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::string name = found.cFileName;
        // Entries whose directory bit does not match `directories` are skipped, so one call lists
        // only files or only folders.
        if (is_dir == directories && name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted with lstrcmpiA, which ignores case, so "b.ini" comes after "A.INI".
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return names;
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
    // Maps an id to an index into `list`, so lookups stay cheap while `list` keeps file order for
    // printing.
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
            // The id is lower-cased. For example, "[Boot] Shell=a" and a later "[boot] SHELL=b"
            // share the id "boot\nshell".
            const std::string id = ascii_lower(s.name) + "\n" + ascii_lower(key);
            // Only the first of entries with equal ids is kept, which is the one the profile
            // functions read.
            if (out.index.count(id))
                continue;
            out.index[id] = out.list.size();
            out.list.push_back({s.name, std::string(key), std::string(value)});
        }
    }
    return out;
}

bool is_ini_name(const std::string& name) {
    const std::string u = ascii_upper(name);
    // The name must be longer than four characters, so a bare ".INI" is rejected. "win.ini"
    // becomes "WIN.INI" and matches.
    return u.size() > 4 && u.compare(u.size() - 4, 4, ".INI") == 0;
}

// The INI files of the WINDOWS directory of a machine made now with the
// usual options; empty when none can be made.
IniFiles new_machine_ini_files() {
    IniFiles files;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // mkdtemp replaces the trailing XXXXXX in place, so `pattern` becomes the path of the new
    // folder.
    std::string pattern = (base / "w95-report-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data()))
        return files;
    const std::string dir = pattern;
    std::string error;
    // The machine is built in the subfolder "m" of the temporary folder. Its files are host files,
    // so they are read with read_host_file rather than through Windows paths.
    if (Machine::create(dir + "/m", MachineOptions{}, error)) {
        for (const auto& item :
             std::filesystem::directory_iterator(dir + "/m/drive_c/WINDOWS", ec)) {
            const std::string name = item.path().filename().string();
            std::string content;
            if (item.is_regular_file() && is_ini_name(name) &&
                read_host_file(item.path().string(), content))
                files[ascii_upper(name)] = {name, content};
        }
    }
    // The temporary folder is removed whether or not the machine could be made; any error is
    // ignored.
    std::filesystem::remove_all(dir, ec);
    return files;
}

} // namespace

// Only plain files matching *.INI directly in the Windows directory are read. Files that cannot be
// opened are left out.
IniFiles windows_ini_files() {
    const std::string windows = Machine::current().windows_dir();
    IniFiles files;
    for (const std::string& name : list_names(windows, "*.INI", false))
        if (std::optional<std::string> content = read_machine_file(windows + "\\" + name))
            files[ascii_upper(name)] = {name, *content};
    return files;
}

void print_ini_changes(std::FILE* out) {
    std::fprintf(out, "INI entries that differ from a new machine (%s)\n",
                 Machine::current().windows_dir().c_str());
    if (print_ini_differences(out, new_machine_ini_files(), windows_ini_files()) == 0)
        std::fprintf(out, "  (none)\n");
}

// Ids come first from `now_files`, in map order, then from files found only in `before_files`.
// Each file is therefore looked at once.
int print_ini_differences(std::FILE* out, const IniFiles& before_files, const IniFiles& now_files) {
    std::vector<std::string> ids;
    for (const auto& [id, file] : now_files)
        ids.push_back(id);
    for (const auto& [id, file] : before_files)
        if (!now_files.count(id))
            ids.push_back(id); // removed since: all its entries are gone
    int shown = 0;
    for (const std::string& id : ids) {
        // WININIT.INI is skipped because its [Rename] lines are reported separately as pending
        // renames.
        if (id == "WININIT.INI")
            continue;
        const auto now = now_files.find(id);
        const auto was = before_files.find(id);
        // The file exists only before, so it gets one "removed" line instead of one line per
        // entry.
        if (now == now_files.end()) {
            std::fprintf(out, "  %s: removed\n", was->second.name.c_str());
            ++shown;
            continue;
        }
        const char* name = now->second.name.c_str();
        const Entries current = entries_of(now->second.content);
        // A file that is new since `before` is compared with empty text, so each of its entries is
        // printed as "added".
        const Entries before = entries_of(was == before_files.end() ? "" : was->second.content);
        for (const Entry& e : current.list) {
            const std::string key = ascii_lower(e.section) + "\n" + ascii_lower(e.key);
            auto old = before.index.find(key);
            if (old == before.index.end()) {
                std::fprintf(out, "  %s [%s] %s=%s   (added)\n", name, e.section.c_str(),
                             e.key.c_str(), e.value.c_str());
                ++shown;
            } else if (before.list[old->second].value != e.value) {
                std::fprintf(out, "  %s [%s] %s=%s   (was \"%s\")\n", name, e.section.c_str(),
                             e.key.c_str(), e.value.c_str(),
                             before.list[old->second].value.c_str());
                ++shown;
            }
        }
        // A second pass over the old entries finds those whose id no longer exists, so a removal
        // is never missed even when nothing was added.
        for (const Entry& e : before.list) {
            if (!current.index.count(ascii_lower(e.section) + "\n" + ascii_lower(e.key))) {
                std::fprintf(out, "  %s [%s] %s=%s   (removed)\n", name, e.section.c_str(),
                             e.key.c_str(), e.value.c_str());
                ++shown;
            }
        }
    }
    return shown;
}

std::vector<std::string> rename_lines(const std::string& wininit_text) {
    std::vector<std::string> lines;
    const IniDocument doc = IniDocument::parse(wininit_text);
    if (const IniDocument::Section* rename = doc.find_section("Rename"))
        for (const IniDocument::Line& line : rename->body)
            if (!IniDocument::is_comment_or_blank(line.text))
                lines.push_back(line.text);
    return lines;
}

std::string describe_rename_line(const std::string& line) {
    const size_t eq = line.find('=');
    // A line whose left side is NUL, in any case, deletes the file on the right.
    // "NUL=C:\TEMP\X.TMP" becomes "delete C:\TEMP\X.TMP".
    if (eq != std::string::npos && lstrcmpiA(line.substr(0, eq).c_str(), "NUL") == 0)
        return "delete " + line.substr(eq + 1);
    // Any other line with '=' replaces the left path with the right one. "C:\A.DLL=C:\B.DLL"
    // becomes "replace C:\A.DLL with C:\B.DLL".
    if (eq != std::string::npos)
        return "replace " + line.substr(0, eq) + " with " + line.substr(eq + 1);
    return "(not understood) " + line;
}

// The Start menu folder: the shell folder the registry names, else the
// usual place.
std::string start_menu_folder() {
    char path[MAX_PATH] = "";
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        // `size` starts at the buffer's size so the query cannot write past `path`.
        DWORD type = 0, size = sizeof path;
        // A failed query or a value of another type than REG_SZ empties `path`, which selects the
        // fallback folder.
        if (RegQueryValueExA(key, "Start Menu", nullptr, &type, reinterpret_cast<BYTE*>(path),
                             &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            path[0] = '\0';
        // The last byte is forced to a terminator in case the stored string was not terminated.
        path[MAX_PATH - 1] = '\0';
        RegCloseKey(key);
    }
    if (path[0])
        return path;
    return Machine::current().windows_dir() + "\\Start Menu";
}

namespace {

// The fields of one shortcut file, one line each, or why it is unusable.
std::string describe_shortcut(const std::string& dir, const std::string& path) {
    const std::optional<std::string> bytes = read_machine_file(path);
    ShellLinkData link;
    std::string error;
    if (!bytes)
        return "      (cannot be read)\n";
    // The error text from decode_shell_link is shown as is inside the parentheses.
    if (!decode_shell_link(*bytes, link, error))
        return "      (not a usable shortcut: " + error + ")\n";
    std::string target = link.target;
    // A link with no absolute target but with a relative path is resolved against the shortcut's
    // own folder. If GetFullPathNameA fails or the result would not fit, the relative path is kept
    // unchanged.
    if (target.empty() && !link.relative_path.empty()) {
        char full[MAX_PATH];
        const std::string joined = dir + "\\" + link.relative_path;
        const DWORD n = GetFullPathNameA(joined.c_str(), MAX_PATH, full, nullptr);
        target = n > 0 && n < MAX_PATH ? full : link.relative_path;
    }
    // "(none)" marks an empty target. "(missing)" is added when the target's attributes cannot be
    // read through the machine.
    const bool exists =
        !target.empty() && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    std::string text = "      target:            " + target +
                       (target.empty() ? "(none)"
                        : exists       ? ""
                                       : "   (missing)") +
                       "\n";
    // The lines always come in the same order. The diff compares these texts whole, so any changed
    // field shows as a changed shortcut.
    text += "      arguments:         " + link.arguments + "\n";
    text += "      working directory: " + link.working_dir + "\n";
    if (!link.description.empty())
        text += "      description:       " + link.description + "\n";
    if (!link.icon_location.empty())
        text += "      icon:              " + link.icon_location + "," +
                std::to_string(link.icon_index) + "\n";
    return text;
}

// Depth first: the .LNK files of a folder come first, in name order, then each subfolder.
// `shown_as` grows with each level, for example "Programs\Accessories\Notepad.lnk".
void collect_shortcuts_below(const std::string& dir, const std::string& shown_as,
                             std::vector<std::pair<std::string, std::string>>& out) {
    for (const std::string& name : list_names(dir, "*.LNK", false))
        out.emplace_back(shown_as + name, describe_shortcut(dir, dir + "\\" + name));
    for (const std::string& sub : list_names(dir, "*", true))
        collect_shortcuts_below(dir + "\\" + sub, shown_as + sub + "\\", out);
}

} // namespace

std::vector<std::pair<std::string, std::string>> start_menu_shortcuts() {
    std::vector<std::pair<std::string, std::string>> shortcuts;
    // Names are relative to the Start menu folder because the prefix starts empty.
    collect_shortcuts_below(start_menu_folder(), "", shortcuts);
    return shortcuts;
}

void print_start_menu_shortcuts(std::FILE* out) {
    std::fprintf(out, "Shortcuts in %s\n", start_menu_folder().c_str());
    const auto shortcuts = start_menu_shortcuts();
    // `fields` already ends in a line end, so only the name gets one here.
    for (const auto& [name, fields] : shortcuts)
        std::fprintf(out, "  %s\n%s", name.c_str(), fields.c_str());
    if (shortcuts.empty())
        std::fprintf(out, "  (none)\n");
}

} // namespace w95
