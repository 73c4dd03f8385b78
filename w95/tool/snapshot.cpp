// snapshot.cpp: `w95 snapshot NAME` and `w95 diff NAME`, what changed in a
// machine since a moment its owner chose (before an installation, say).
//
// A snapshot holds what `w95 report` shows of a machine: every file and
// folder below C:\ (size and an FNV-1a hash of its bytes), the registry as
// REGEDIT4 text, the INI files of the Windows directory (WININIT.INI with
// its pending renames among them) and the Start menu's shortcuts decoded.
// It is one file of the machine's own state, state/snapshots/NAME.snap,
// outside every drive, so no program of the machine sees or changes it:
//
//   w95-snapshot 1
//   taken YYYY-MM-DD HH:MM:SS
//   file SIZE HASH PATH        a file below C:\ (HASH: 16 hex digits)
//   folder PATH                a folder (below C:\)
//   blob KIND BYTES NAME       then BYTES bytes and a line end; KIND is
//                              registry, ini (NAME: the file's name) or
//                              shortcut (NAME: its path below the Start menu)
//   end HASH                   FNV-1a of every byte before this line
//
// The diff compares that with the machine as it is now, section by section
// as the report shows them, and decodes what it shows with the report's own
// decoders (INI entries, rename lines, shortcuts, registry values).
#include "snapshot.h"

#include "../base/ini_document.h"
#include "../kernel/machine.h"
#include "../registry/registry.h"
#include "installed.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace w95 {

// Text shown for `w95 snapshot --help` or -h.
const char kSnapshotUsage[] =
    "usage: w95 snapshot NAME      record the machine's state as NAME\n"
    "       w95 snapshot           list the snapshots of the machine\n"
    "\n"
    "A snapshot records what 'w95 report' shows: the files and folders below\n"
    "C:\\ (size and a hash of the bytes), the registry, the INI files of the\n"
    "Windows directory (the pending renames of WININIT.INI among them) and the\n"
    "Start menu's shortcuts.  'w95 diff NAME' later shows what changed since.\n"
    "It is kept in the machine's folder (state/snapshots/NAME.snap), where no\n"
    "program of the machine sees it; taking it again under the same NAME\n"
    "replaces it.  NAME is made of letters, digits, '.', '-' and '_'.\n";

// Text shown for `w95 diff --help` or -h.
const char kDiffUsage[] =
    "usage: w95 diff NAME\n"
    "\n"
    "Shows what changed in the machine since 'w95 snapshot NAME', grouped as\n"
    "'w95 report' groups it: files and folders below C:\\ added, changed (size,\n"
    "hash) and removed; renames pending for the next start added and removed;\n"
    "INI entries of the Windows directory added, changed and removed;\n"
    "shortcuts of the Start menu added, changed and removed, decoded; registry\n"
    "keys and values added (+), changed (~, with the value before) and removed\n"
    "(-), each value shown with its type.  Exit status 0 whether or not\n"
    "anything changed; 1 when the snapshot is unknown or damaged.\n";

namespace {

// The first line of every snapshot file. parse checks it and skips it by its length without the
// terminating NUL.
constexpr char kMagic[] = "w95-snapshot 1\n";
// The longest name valid_name accepts.
constexpr size_t kMaxNameLength = 64;

// 64-bit FNV-1a: each byte is XORed in and then multiplied by the FNV prime. Passing the previous
// result as `h` continues the hash over more bytes, so chunked reads give the same value as one
// pass over the whole file.
uint64_t fnv1a(std::string_view bytes, uint64_t h = 14695981039346656037ull) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Always 16 lower-case hex digits, zero-padded. For example, 255 becomes "00000000000000ff". The
// "end" line and parse depend on this fixed width.
std::string hex16(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

struct FileFacts {
    std::string path; // Windows path as spelled
    bool folder = false;
    // Size and hash are set only for files. Folders keep 0 and an empty hash.
    uint64_t size = 0;
    std::string hash;
};

// What a snapshot holds; also the machine as it is now.
struct MachineState {
    std::string taken;
    // Keyed by the upper-case path, so the diff matches paths without regard to case.
    std::map<std::string, FileFacts> files; // upper-case path -> facts
    std::string registry;                   // REGEDIT4 text
    IniFiles ini;
    std::vector<std::pair<std::string, std::string>> shortcuts; // name -> decoded fields
};

// The hash of a file's bytes read through the machine; "unreadable" when
// it cannot be read.
std::string hash_of(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "unreadable";
    // fnv1a of no bytes is the offset basis, so an empty file hashes to "cbf29ce484222325".
    uint64_t h = fnv1a({});
    std::vector<char> buffer(1 << 16);
    DWORD got = 0;
    bool ok = true;
    // `ok` holds the last ReadFile result, so a failed read yields "unreadable" rather than the
    // hash of a prefix.
    while ((ok = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) &&
           got > 0)
        h = fnv1a(std::string_view(buffer.data(), got), h);
    CloseHandle(file);
    return ok ? hex16(h) : "unreadable";
}

// `dir` must end in a backslash, for example "C:\", so names can be appended directly.
void collect_files(const std::string& dir, std::map<std::string, FileFacts>& out) {
    std::vector<WIN32_FIND_DATAA> entries = find_entries(dir + "*");
    if (entries.empty())
        return;
    for (const WIN32_FIND_DATAA& e : entries) {
        FileFacts facts;
        facts.path = dir + e.cFileName;
        facts.folder = (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!facts.folder) {
            // The two 32-bit halves form the size. A high part of 1 and a low part of 0 give
            // 4294967296.
            facts.size = (uint64_t(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
            facts.hash = hash_of(facts.path);
        }
        out[ascii_upper(facts.path)] = facts;
        // Each folder is recorded and then walked, so the map holds every file and folder below
        // the starting folder.
        if (facts.folder)
            collect_files(facts.path + "\\", out);
    }
}

// The machine as it is now; `tree` is its registry.
bool capture(MachineState& state, RegistryTree& tree, std::string& error) {
    // The time is local time, in the "taken" format shown in the file header.
    char taken[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(taken, sizeof taken, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    state.taken = taken;
    RegistryError registry_error;
    // The registry is loaded first, so a failure stops the capture before any file is scanned.
    if (!load_machine_registry(tree, registry_error)) {
        error = "the machine's registry cannot be read: " + registry_error.describe();
        return false;
    }
    state.registry = write_regedit4(tree);
    collect_files("C:\\", state.files);
    state.ini = windows_ini_files();
    state.shortcuts = start_menu_shortcuts();
    return true;
}

// A header line with the byte count, then the raw bytes, then a line end. The count lets content
// contain any bytes, including line ends and lines that look like records.
std::string blob(const char* kind, const std::string& name, const std::string& bytes) {
    return std::string("blob ") + kind + " " + std::to_string(bytes.size()) + " " + name + "\n" +
           bytes + "\n";
}

std::string serialize(const MachineState& state) {
    std::string text = kMagic;
    text += "taken " + state.taken + "\n";
    // Files come out in upper-case path order because `files` is a map.
    for (const auto& [id, f] : state.files)
        text += f.folder ? "folder " + f.path + "\n"
                         : "file " + std::to_string(f.size) + " " + f.hash + " " + f.path + "\n";
    text += blob("registry", "registry.reg", state.registry);
    for (const auto& [id, file] : state.ini)
        text += blob("ini", file.name, file.content);
    for (const auto& [name, fields] : state.shortcuts)
        text += blob("shortcut", name, fields);
    // The checksum covers every byte written so far, including the line end before "end". parse
    // checks the same range.
    text += "end " + hex16(fnv1a(text)) + "\n";
    return text;
}

// Reads a snapshot file's text; false with the reason when it is not one
// this command wrote, or was changed or cut since.
bool parse(const std::string& text, MachineState& state, std::string& why) {
    // The magic line's size without its NUL is the length compared.
    if (text.compare(0, sizeof kMagic - 1, kMagic) != 0) {
        why = "it does not begin with \"w95-snapshot 1\"";
        return false;
    }
    const size_t end_at = text.rfind("\nend ");
    // The file must end in exactly "\nend ", 16 digits and a line end. Anything shorter or longer
    // means the text was cut or extended.
    if (end_at == std::string::npos || text.size() != end_at + 5 + 16 + 1 || text.back() != '\n') {
        why = "its last line is not its \"end\" line: the file was cut";
        return false;
    }
    // The hash is recomputed over the text up to and including the newline before "end", the same
    // bytes serialize hashed.
    if (text.compare(end_at + 5, 16, hex16(fnv1a(std::string_view(text).substr(0, end_at + 1)))) !=
        0) {
        why = "its content does not match its checksum: the file was changed";
        return false;
    }
    size_t at = sizeof kMagic - 1;
    int line_number = 1;
    bool have_registry = false;
    // Reads records from just after the magic line up to the end line. A blob's content is skipped
    // as a whole, so its lines are never taken for records.
    while (at < end_at + 1) {
        ++line_number;
        const size_t eol = text.find('\n', at);
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        auto bad = [&](const char* what) {
            why = "line " + std::to_string(line_number) + ": " + what;
            return false;
        };
        // `rfind(prefix, 0) == 0` tests whether the line starts with the prefix.
        if (line.rfind("taken ", 0) == 0) {
            state.taken = line.substr(6);
        } else if (line.rfind("folder ", 0) == 0) {
            FileFacts f;
            f.folder = true;
            f.path = line.substr(7);
            state.files[ascii_upper(f.path)] = f;
        } else if (line.rfind("file ", 0) == 0) {
            FileFacts f;
            char hash[17] = "";
            int used = 0;
            unsigned long long size = 0;
            // `%n` after the hash records where the path starts. The path must be non-empty. "file
            // 12 00000000000000ff C:\A.TXT" gives size 12 and path "C:\A.TXT".
            if (std::sscanf(line.c_str() + 5, "%llu %16s %n", &size, hash, &used) != 2 ||
                used == 0 || line.size() <= 5 + static_cast<size_t>(used))
                return bad("a file line without size, hash and path");
            f.size = size;
            f.hash = hash;
            f.path = line.substr(5 + static_cast<size_t>(used));
            state.files[ascii_upper(f.path)] = f;
        } else if (line.rfind("blob ", 0) == 0) {
            char kind[16] = "";
            unsigned long long bytes = 0;
            int used = 0;
            // The content must fit before the end line and be followed by a line end. "blob
            // registry 5 registry.reg" must be followed by 5 bytes and then "\n".
            if (std::sscanf(line.c_str() + 5, "%15s %llu %n", kind, &bytes, &used) != 2 ||
                used == 0 || bytes > end_at + 1 - at || text[at + bytes] != '\n')
                return bad("a blob whose size does not fit the file");
            const std::string name = line.substr(5 + static_cast<size_t>(used));
            std::string content = text.substr(at, bytes);
            // Moves past the content and its trailing line end to the next record.
            at += bytes + 1;
            const std::string_view k = kind;
            if (k == "registry") {
                state.registry = std::move(content);
                have_registry = true;
            } else if (k == "ini") {
                state.ini[ascii_upper(name)] = {name, std::move(content)};
            } else if (k == "shortcut") {
                state.shortcuts.emplace_back(name, std::move(content));
            } else {
                return bad("a blob of an unknown kind");
            }
        } else {
            return bad("a line that is not part of a snapshot");
        }
    }
    // A snapshot is unusable without its registry, because the diff compares registry trees.
    if (!have_registry) {
        why = "it holds no registry";
        return false;
    }
    return true;
}

// Reads a snapshot file with its registry; false with the reason when it is
// damaged.
bool load_snapshot(const std::string& path, MachineState& state, RegistryTree& registry,
                   std::string& why) {
    std::string text;
    if (!read_host_file(path, text)) {
        // EIO is used when read_host_file left errno unset, so the message always names a reason.
        why = std::string("it cannot be read: ") + std::strerror(errno ? errno : EIO);
        return false;
    }
    RegistryError error;
    // The text is checked and split before the REGEDIT4 text is parsed into `registry`.
    if (!parse(text, state, why))
        return false;
    if (!parse_regedit4(state.registry, registry, error)) {
        why = "its registry: " + error.describe();
        return false;
    }
    return true;
}

bool valid_name(const std::string& name) {
    // A name may not start with '.', which rules out "." and "..". With no '/' allowed, the file
    // always stays inside the snapshot folder.
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.')
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}

// Snapshots live in the machine's state folder, a host path with forward slashes, not under any
// drive.
std::string snapshot_folder() {
    return Machine::current().state_dir() + "/snapshots";
}

std::string snapshot_file(const std::string& name) {
    return snapshot_folder() + "/" + name + ".snap";
}

// ---- The diff, one section each ----

void print_files(const MachineState& before, const MachineState& now) {
    std::printf("Files below C:\\\n");
    int shown = 0;
    auto line = [&](const char* what, const FileFacts& f, const std::string& detail) {
        ++shown;
        std::printf("  %-8s %s%s   %s\n", what, f.path.c_str(), f.folder ? "\\" : "",
                    detail.c_str());
    };
    auto facts = [](const FileFacts& f) {
        return f.folder ? std::string("(folder)")
                        : std::to_string(f.size) + " bytes, hash " + f.hash;
    };
    for (const auto& [id, f] : now.files) {
        const auto was = before.files.find(id);
        // A path that changed between file and folder is printed as removed and then added.
        if (was == before.files.end() || was->second.folder != f.folder) {
            if (was != before.files.end())
                line("removed", was->second, facts(was->second));
            line("added", f, facts(f));
        } else if (!f.folder && (was->second.size != f.size || was->second.hash != f.hash)) {
            line("changed", f,
                 std::to_string(was->second.size) + " -> " + std::to_string(f.size) +
                     " bytes, hash " + was->second.hash + " -> " + f.hash);
        }
    }
    // Paths found only in the snapshot are printed after those of the current machine.
    for (const auto& [id, f] : before.files)
        if (!now.files.count(id))
            line("removed", f, facts(f));
    if (shown == 0)
        std::printf("  (none)\n");
}

std::string wininit_text(const MachineState& state) {
    const auto found = state.ini.find("WININIT.INI");
    // Without a WININIT.INI the text is empty, which yields no rename lines.
    return found == state.ini.end() ? std::string() : found->second.content;
}

void print_renames(const MachineState& before, const MachineState& now) {
    std::printf("\nPending at the next start (WININIT.INI [Rename])\n");
    std::vector<std::string> old_lines = rename_lines(wininit_text(before));
    std::vector<std::string> added;
    for (const std::string& line : rename_lines(wininit_text(now))) {
        bool matched = false;
        // Lines are matched as a multiset. Each old line can be used once, so old [A, A] against
        // new [A] reports one A removed.
        for (std::string& old : old_lines)
            if (!matched && old == line) {
                old.clear(); // each old line matches one new line
                matched = true;
            }
        if (!matched)
            added.push_back(line);
    }
    int shown = 0;
    for (const std::string& line : added) {
        std::printf("  added    %s\n", describe_rename_line(line).c_str());
        ++shown;
    }
    // Lines cleared while matching are empty and skipped. What is left was pending before and is
    // no longer.
    for (const std::string& line : old_lines)
        if (!line.empty()) {
            std::printf("  removed  %s\n", describe_rename_line(line).c_str());
            ++shown;
        }
    if (shown == 0)
        std::printf("  (none)\n");
}

void print_ini(const MachineState& before, const MachineState& now) {
    std::printf("\nINI entries (%s)\n", Machine::current().windows_dir().c_str());
    // The same comparison as the report, with WININIT.INI left out there because its renames were
    // shown above.
    if (print_ini_differences(stdout, before.ini, now.ini) == 0)
        std::printf("  (none)\n");
}

void print_shortcuts(const MachineState& before, const MachineState& now) {
    std::printf("\nShortcuts in %s\n", start_menu_folder().c_str());
    // Old shortcuts are indexed by upper-case name. Matched ones are erased, so those left
    // afterwards are the removed ones.
    std::map<std::string, const std::pair<std::string, std::string>*> old;
    for (const auto& s : before.shortcuts)
        old[ascii_upper(s.first)] = &s;
    int shown = 0;
    for (const auto& s : now.shortcuts) {
        const auto was = old.find(ascii_upper(s.first));
        if (was == old.end()) {
            std::printf("  added    %s\n%s", s.first.c_str(), s.second.c_str());
            ++shown;
            continue;
        }
        // The decoded texts are compared whole. Any field change shows both versions, the new one
        // first.
        if (was->second->second != s.second) {
            std::printf("  changed  %s\n%s    before:\n%s", s.first.c_str(), s.second.c_str(),
                        was->second->second.c_str());
            ++shown;
        }
        old.erase(was);
    }
    // Walks the old list rather than the map so removed shortcuts print in their recorded order.
    for (const auto& s : before.shortcuts)
        if (old.count(ascii_upper(s.first))) {
            std::printf("  removed  %s\n%s", s.first.c_str(), s.second.c_str());
            ++shown;
        }
    if (shown == 0)
        std::printf("  (none)\n");
}

// A key added or removed with everything below it.
void print_whole_key(const RegistryKey& key, std::string& path, const char* mark,
                     const char* what) {
    // `path` is extended for each subkey and cut back afterwards, so it is the caller's path again
    // on return.
    std::printf("  %s   (key %s)\n", path.c_str(), what);
    for (const RegistryValue& v : key.values())
        std::printf("    %s %s\n", mark, describe_registry_value(v).c_str());
    for (const auto& sub : key.subkeys()) {
        const size_t length = path.size();
        path += "\\" + sub->name();
        print_whole_key(*sub, path, mark, what);
        path.resize(length);
    }
}

// `shown` counts keys with printed changes, not single values. A whole key added or removed counts
// once at its top.
void diff_key(const RegistryKey& before, const RegistryKey& now, std::string& path, int& shown) {
    std::vector<std::string> lines;
    for (const RegistryValue& v : now.values()) {
        const RegistryValue* was = before.find_value(v.name);
        if (!was) {
            lines.push_back("+ " + describe_registry_value(v));
        } else if (was->type != v.type || was->data != v.data) {
            lines.push_back("~ " + describe_registry_value(v));
            lines.push_back("  was: " + describe_registry_value(*was));
        }
    }
    for (const RegistryValue& v : before.values())
        if (!now.find_value(v.name))
            lines.push_back("- " + describe_registry_value(v));
    if (!lines.empty()) {
        ++shown;
        std::printf("  %s\n", path.c_str());
        for (const std::string& line : lines)
            std::printf("    %s\n", line.c_str());
    }
    for (const auto& sub : now.subkeys()) {
        // The path grows by one subkey name for the recursive call and is restored with resize, so
        // the next sibling starts from the same parent path.
        const size_t length = path.size();
        path += "\\" + sub->name();
        if (const RegistryKey* old = before.find_subkey(sub->name())) {
            diff_key(*old, *sub, path, shown);
        } else {
            ++shown;
            print_whole_key(*sub, path, "+", "added");
        }
        path.resize(length);
    }
    // Subkeys present only before are printed whole with "-" marks.
    for (const auto& sub : before.subkeys())
        if (!now.find_subkey(sub->name())) {
            ++shown;
            const size_t length = path.size();
            path += "\\" + sub->name();
            print_whole_key(*sub, path, "-", "removed");
            path.resize(length);
        }
}

void print_registry(const RegistryTree& before, const RegistryTree& now) {
    std::printf("\nRegistry\n");
    int shown = 0;
    // Only the LocalMachine and Users hives are compared, each starting from the hive's own name
    // as the path.
    for (RegistryHive h : {RegistryHive::LocalMachine, RegistryHive::Users}) {
        std::string path = now.hive(h).name();
        diff_key(before.hive(h), now.hive(h), path, shown);
    }
    if (shown == 0)
        std::printf("  (none)\n");
}

} // namespace

int cmd_snapshot(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kSnapshotUsage, stdout);
        return 0;
    }
    // Exit status 2 marks a usage error, as in cmd_diff.
    if (args.size() > 1) {
        std::fprintf(stderr, "w95: 'snapshot' takes one name\n(run 'w95 --help' for usage)\n");
        return 2;
    }
    // Machine::current() is called before the snapshot folder or the machine is read.
    Machine::current();
    if (args.empty()) {
        std::error_code ec;
        std::map<std::string, std::string> found;
        // A missing folder sets `ec` and yields no entries, so the listing reports "no snapshots".
        for (const auto& item : std::filesystem::directory_iterator(snapshot_folder(), ec)) {
            const std::string file = item.path().filename().string();
            if (file.size() > 5 && file.compare(file.size() - 5, 5, ".snap") == 0) {
                std::string taken = "(damaged)", why;
                MachineState state;
                RegistryTree registry;
                // Each file is fully loaded and checked. One that fails is listed as "(damaged)"
                // instead of being skipped.
                if (load_snapshot(item.path().string(), state, registry, why))
                    taken = "taken " + state.taken;
                // The map keeps the listing sorted by name.
                found[file.substr(0, file.size() - 5)] = taken;
            }
        }
        if (found.empty())
            std::printf("no snapshots ('w95 snapshot NAME' takes one)\n");
        for (const auto& [name, taken] : found)
            std::printf("%s  %s\n", name.c_str(), taken.c_str());
        return 0;
    }
    const std::string& name = args[0];
    if (!valid_name(name)) {
        std::fprintf(stderr,
                     "w95 snapshot: '%s' is not a snapshot name (letters, digits, '.', '-' and "
                     "'_', at most %zu, not starting with '.')\n",
                     name.c_str(), kMaxNameLength);
        return 2;
    }
    MachineState state;
    RegistryTree registry;
    std::string error;
    if (!capture(state, registry, error)) {
        std::fprintf(stderr, "w95 snapshot: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    // The folder is created on first use. The write replaces any snapshot with the same name.
    std::filesystem::create_directories(snapshot_folder(), ec);
    if (ec || !write_host_file_atomic(snapshot_file(name), serialize(state))) {
        std::fprintf(stderr, "w95 snapshot: cannot write %s: %s\n", snapshot_file(name).c_str(),
                     ec ? ec.message().c_str() : std::strerror(errno ? errno : EIO));
        return 1;
    }
    std::printf("snapshot %s: %zu files and folders below C:\\, the registry, %zu INI files, %zu "
                "shortcuts\n",
                name.c_str(), state.files.size(), state.ini.size(), state.shortcuts.size());
    return 0;
}

int cmd_diff(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kDiffUsage, stdout);
        return 0;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "w95: 'diff' takes the name of a snapshot\n(run 'w95 --help' for "
                             "usage)\n");
        return 2;
    }
    Machine::current();
    const std::string& name = args[0];
    struct stat st;
    // A missing file is reported as unknown, separately from a damaged one, with exit status 1 in
    // both cases.
    if (!valid_name(name) || stat(snapshot_file(name).c_str(), &st) != 0) {
        std::fprintf(stderr,
                     "w95 diff: this machine has no snapshot named '%s' ('w95 snapshot' lists "
                     "them)\n",
                     name.c_str());
        return 1;
    }
    MachineState before, now;
    std::string why;
    RegistryTree before_tree, now_tree;
    // The snapshot is loaded before the capture, so a damaged snapshot fails without scanning the
    // machine.
    if (!load_snapshot(snapshot_file(name), before, before_tree, why)) {
        std::fprintf(stderr, "w95 diff: snapshot '%s' is damaged (%s): %s\n", name.c_str(),
                     snapshot_file(name).c_str(), why.c_str());
        return 1;
    }
    if (!capture(now, now_tree, why)) {
        std::fprintf(stderr, "w95 diff: %s\n", why.c_str());
        return 1;
    }
    std::printf("Changes since snapshot %s (taken %s)\n\n", name.c_str(), before.taken.c_str());
    // Sections print in the report's order: files, renames, INI entries, shortcuts, registry.
    print_files(before, now);
    print_renames(before, now);
    print_ini(before, now);
    print_shortcuts(before, now);
    print_registry(before_tree, now_tree);
    return 0;
}

} // namespace w95
