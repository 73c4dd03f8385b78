// machine.cpp: loading and creating simulated machines.
#include "machine.h"

#include "../base/ini_document.h"
#include "drive_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

// The one machine of the process: use() replaces it only after a load succeeds, so a failed load
// leaves the machine loaded before it in place.
std::unique_ptr<Machine> g_machine;

// Creates each prefix that ends before a '/' and then the whole path, so "/a/b/c" tries "/a",
// "/a/b" and "/a/b/c" in that order; EEXIST is accepted, which lets existing parents and an
// existing target pass.
bool make_dirs(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        // The i > 0 test skips the leading slash of an absolute path, so mkdir is never called
        // with an empty string.
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

// Relative paths are joined to the working directory without resolving "." or ".."; when getcwd
// fails (for example a directory longer than the 4096-byte buffer) the path comes back unchanged
// and still relative.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// The registry of a fresh Windows 95 installation, as far as programs look
// at it: version keys, the shell's folders and the document handlers.
const char kDefaultRegistry[] =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
    "\"Version\"=\"Windows 95\"\r\n"
    "\"VersionNumber\"=\"4.00.950\"\r\n"
    "\"SubVersionNumber\"=\"\"\r\n"
    "\"ProductName\"=\"Microsoft Windows 95\"\r\n"
    "\"SystemRoot\"=\"C:\\\\WINDOWS\"\r\n"
    "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\r\n"
    "\"MediaPath\"=\"C:\\\\WINDOWS\\\\MEDIA\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.rtf]\r\n"
    "@=\"rtffile\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\rtffile]\r\n"
    "@=\"Rich Text Document\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\rtffile\\shell\\open\\command]\r\n"
    "@=\"C:\\\\Program Files\\\\Accessories\\\\WORDPAD.EXE \\\"%1\\\"\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.txt]\r\n"
    "@=\"txtfile\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\txtfile\\shell\\open\\command]\r\n"
    "@=\"C:\\\\WINDOWS\\\\NOTEPAD.EXE %1\"\r\n"
    "\r\n"
    "[HKEY_USERS\\.DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
    "Folders]\r\n"
    "\"Desktop\"=\"C:\\\\WINDOWS\\\\Desktop\"\r\n"
    "\"Programs\"=\"C:\\\\WINDOWS\\\\Start Menu\\\\Programs\"\r\n"
    "\"Start Menu\"=\"C:\\\\WINDOWS\\\\Start Menu\"\r\n"
    "\"Startup\"=\"C:\\\\WINDOWS\\\\Start Menu\\\\Programs\\\\StartUp\"\r\n"
    "\"Fonts\"=\"C:\\\\WINDOWS\\\\FONTS\"\r\n"
    "\r\n";

// ---- The settings of machine.ini and their ranges ----

// A whole number of at most 20 decimal digits within [min, max].
bool number_in_range(std::string_view text, uint64_t min, uint64_t max, uint64_t& out) {
    // Twenty digits is the length of UINT64_MAX (18446744073709551615), so a longer text cannot
    // fit; leading zeros count toward the limit.
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Rejects before the multiply can wrap: with value 1844674407370955161, digit 5 gives
        // (UINT64_MAX - 5) / 10 = 1844674407370955161, not greater, so value becomes UINT64_MAX;
        // digit 6 gives 1844674407370955160, which is smaller, so the text is rejected.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // out is written even when the value then falls outside [min, max].
    out = value;
    return value >= min && value <= max;
}

bool is_drive_letter(std::string_view key) {
    // The cast to unsigned char keeps std::isalpha defined for bytes above 127.
    return key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]));
}

bool has_control_character(std::string_view text) {
    // Only bytes below 32 count; DEL and bytes from 128 up pass.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32)
            return true;
    return false;
}

// Checks every value of machine.ini against its range; false with a message
// that names the file, the key and what the key allows.  Missing keys take
// their defaults; keys this version does not know are left alone.
bool check_settings(const IniDocument& ini, const std::string& file, std::string& error) {
    // Builds the message and returns false, so every check can end with `return fail(...)`; the
    // value is cut to 40 characters with "..." so a huge value does not flood the message.
    auto fail = [&](const std::string& section, std::string_view key, std::string_view value,
                    const std::string& allowed) {
        std::string shown(value.substr(0, 40));
        if (value.size() > shown.size())
            shown += "...";
        error = file + ": [" + section + "] " + std::string(key) + "=" + shown +
                " is out of range: " + allowed;
        return false;
    };
    uint64_t number = 0;
    // The int bounds are cast to uint64_t for number_in_range; a negative text never passes
    // because a '-' is not a digit.
    const struct {
        const char* key;
        int min, max;
    } screen[] = {{"ScreenWidth", kMinScreenWidth, kMaxScreenWidth},
                  {"ScreenHeight", kMinScreenHeight, kMaxScreenHeight}};
    for (const auto& s : screen) {
        auto value = ini.find_value("Machine", s.key);
        if (value && !number_in_range(*value, static_cast<uint64_t>(s.min),
                                      static_cast<uint64_t>(s.max), number))
            return fail("Machine", s.key, *value,
                        "a whole number of pixels from " + std::to_string(s.min) + " to " +
                            std::to_string(s.max));
    }
    // The clock speed is checked against the same bounds that create() enforces on MachineOptions.
    if (auto value = ini.find_value("Clock", "Speed"))
        if (!number_in_range(*value, kMinClockSpeed, kMaxClockSpeed, number))
            return fail("Clock", "Speed", *value,
                        "a whole number from " + std::to_string(kMinClockSpeed) + " to " +
                            std::to_string(kMaxClockSpeed) +
                            " (machine milliseconds per host millisecond)");
    // The adapter's length is counted in bytes, not characters of any encoding.
    if (auto value = ini.find_value("Machine", "Adapter"))
        if (value->size() > kMaxAdapterLength)
            return fail("Machine", "Adapter", *value,
                        "a text of at most " + std::to_string(kMaxAdapterLength) + " characters");
    if (auto value = ini.find_value("Machine", "WindowsDir")) {
        const std::string_view v = *value;
        // Requires a drive letter, ':' and '\' and then none of /<>:"|?* from index 2 on, so
        // "C:\WINDOWS" passes while "C:WINDOWS" or "C:\A:B" fail; index 2 is the backslash itself,
        // which the set does not contain.
        const bool full_path = v.size() >= 3 && is_drive_letter(v.substr(0, 1)) && v[1] == ':' &&
                               v[2] == '\\' &&
                               v.find_first_of("/<>:\"|?*", 2) == std::string_view::npos;
        // An empty WindowsDir is accepted; load() then keeps its own windows_dir_ value.
        if (!v.empty() &&
            (!full_path || v.size() > kMaxWindowsDirLength || has_control_character(v)))
            return fail("Machine", "WindowsDir", v,
                        "a full Windows path such as C:\\WINDOWS, of at most " +
                            std::to_string(kMaxWindowsDirLength) + " characters");
    }
    // Any non-letter rejects the whole value; an empty value and repeated letters are accepted.
    if (auto value = ini.find_value("Machine", "Removable"))
        for (char c : *value)
            if (!std::isalpha(static_cast<unsigned char>(c)))
                return fail("Machine", "Removable", *value, "drive letters A to Z, such as DE");
    // Both sections take only single-letter keys; Drives values are checked only for length and
    // control characters, so relative paths pass here and are resolved by load().
    const struct {
        const char* section;
        const char* allowed;
    } lettered[] = {{"Drives", "a host directory of at most 4095 bytes, or nothing"},
                    {"FreeSpace", "a whole number of bytes from 0 to 18446744073709551615"}};
    for (const auto& l : lettered) {
        const IniDocument::Section* s = ini.find_section(l.section);
        if (!s)
            continue;
        for (const IniDocument::Line& line : s->body) {
            std::string_view key, value;
            // Lines that split_entry does not split into key and value are skipped rather than
            // rejected.
            if (!IniDocument::split_entry(line.text, key, value))
                continue;
            if (!is_drive_letter(key))
                return fail(l.section, key, value,
                            std::string("the key must be a drive letter A to Z (") + l.allowed +
                                " as its value)");
            // The section is compared by name to pick which of the two value rules applies.
            const bool drives = std::string(l.section) == "Drives";
            const bool ok =
                drives ? value.size() <= kMaxHostPathLength && !has_control_character(value)
                       : number_in_range(value, 0, UINT64_MAX, number);
            if (!ok)
                return fail(l.section, key, value, l.allowed);
        }
    }
    if (const IniDocument::Section* s = ini.find_section("HostPrograms")) {
        for (const IniDocument::Line& line : s->body) {
            std::string_view key, value;
            if (!IniDocument::split_entry(line.text, key, value))
                continue;
            // The key must be "allow" in any case: the size test guarantees std::equal reads
            // exactly the five characters of "allow", and each key character is lowered before
            // comparing.
            if (key.size() != 5 ||
                !std::equal(key.begin(), key.end(), "allow",
                            [](char a, char b) {
                                return std::tolower(static_cast<unsigned char>(a)) == b;
                            }) ||
                value.empty() || value[0] != '/' || value.size() > kMaxHostPathLength ||
                has_control_character(value))
                return fail("HostPrograms", key, value,
                            "Allow= lines, each an absolute host path of a program or a folder "
                            "of programs, of at most 4095 bytes");
        }
    }
    return true;
}

// Default contents written into the new machine's WINDOWS directory by create().
const char kWinIni[] = "[windows]\r\nload=\r\nrun=\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n";
const char kSystemIni[] = "[boot]\r\nshell=Explorer.exe\r\n\r\n[386Enh]\r\n";

} // namespace

bool read_host_file(const std::string& path, std::string& out) {
    DWORD ignored = 0;
    // The error code from open_regular_file is dropped; the caller only learns success or failure.
    const int fd = open_regular_file(path, O_RDONLY, ignored);
    if (fd < 0)
        return false;
    out.clear();
    char buf[65536];
    ssize_t n;
    // Reads in 64 KiB chunks until read returns 0, retrying on EINTR; any other error stops the
    // loop with out holding what was read so far.
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // True only when the loop ended at end of file, so a read error reports failure even though
    // out is partly filled.
    return n == 0;
}

std::string Machine::default_dir() {
    // XDG_DATA_HOME wins when set and non-empty; otherwise HOME/.local/share, and /tmp stands in
    // when HOME is unset or empty.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/w95/default";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/w95/default";
}

const Machine* Machine::loaded() {
    // Null until use() or current() has loaded a machine; unlike current(), this never loads one.
    return g_machine.get();
}

// Loads on first use: a non-empty W95_MACHINE names the directory and is never created, while the
// default directory is created only when its machine.ini cannot be stat'ed; any failure ends the
// process with status 70.
Machine& Machine::current() {
    if (g_machine)
        return *g_machine;
    std::string dir;
    const char* env = std::getenv("W95_MACHINE");
    std::string error;
    if (env && *env) {
        dir = env;
    } else {
        dir = default_dir();
        struct stat st;
        if (stat((dir + "/machine.ini").c_str(), &st) != 0 &&
            !create(dir, MachineOptions{}, error)) {
            std::fprintf(stderr, "w95: cannot create the default machine %s: %s\n", dir.c_str(),
                         error.c_str());
            std::exit(70);
        }
    }
    if (!use(dir, &error)) {
        std::fprintf(stderr, "w95: %s\n", error.c_str());
        std::exit(70);
    }
    return *g_machine;
}

bool Machine::use(const std::string& dir, std::string* error) {
    // Loading into a fresh object means a half-filled Machine is discarded on failure instead of
    // replacing g_machine.
    auto m = std::make_unique<Machine>();
    std::string e;
    if (!m->load(dir, e)) {
        // error may be null when the caller wants only the result.
        if (error)
            *error = e;
        return false;
    }
    g_machine = std::move(m);
    return true;
}

bool Machine::load(const std::string& dir, std::string& error) {
    // Trailing slashes are stripped but a lone "/" is kept, so "m//" becomes "<cwd>/m" and later
    // paths join with a single '/'.
    dir_ = absolute(dir);
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    std::string text;
    if (!read_host_file(dir_ + "/machine.ini", text)) {
        error = dir_ + " is not a machine (no machine.ini)";
        return false;
    }
    IniDocument ini = IniDocument::parse(text);
    // Settings are checked before any value is read, so the atoi and strtoull calls below see only
    // validated digits.
    if (!check_settings(ini, dir_ + "/machine.ini", error))
        return false;
    adapter_ = std::string(ini.find_value("Machine", "Adapter").value_or(""));
    if (auto w = ini.find_value("Machine", "WindowsDir"); w && !w->empty())
        windows_dir_ = std::string(*w);
    // Missing keys take 640x480 and clock speed 1.
    screen_width_ =
        std::atoi(std::string(ini.find_value("Machine", "ScreenWidth").value_or("640")).c_str());
    screen_height_ =
        std::atoi(std::string(ini.find_value("Machine", "ScreenHeight").value_or("480")).c_str());
    clock_speed_ = std::atoi(std::string(ini.find_value("Clock", "Speed").value_or("1")).c_str());
    // check_settings already allows only letters here; each is stored upper-case, so "de" becomes
    // "DE".
    for (char c : ini.find_value("Machine", "Removable").value_or(""))
        if (std::isalpha(static_cast<unsigned char>(c)))
            removable_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (screen_width_ <= 0)
        screen_width_ = 640;
    if (screen_height_ <= 0)
        screen_height_ = 480;

    // Keys are upper-cased, so "c" maps C:; a later line for the same letter overwrites an earlier
    // one; a relative root is taken under the machine directory, so "drive_c" becomes
    // "<dir>/drive_c", and an empty value stays empty.
    if (const IniDocument::Section* s = ini.find_section("Drives")) {
        for (const IniDocument::Line& l : s->body) {
            std::string_view key, value;
            if (!IniDocument::split_entry(l.text, key, value) || key.size() != 1)
                continue;
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
            if (letter < 'A' || letter > 'Z')
                continue;
            std::string root(value);
            if (!root.empty() && root[0] != '/')
                root = dir_ + "/" + root;
            while (root.size() > 1 && root.back() == '/')
                root.pop_back();
            drives_[letter] = root;
        }
    }
    // Letters are upper-cased here, so free_cap() must be asked with an upper-case letter.
    if (const IniDocument::Section* s = ini.find_section("FreeSpace")) {
        for (const IniDocument::Line& l : s->body) {
            std::string_view key, value;
            if (!IniDocument::split_entry(l.text, key, value) || key.size() != 1)
                continue;
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
            free_caps_[letter] = std::strtoull(std::string(value).c_str(), nullptr, 10);
        }
    }
    // Every validated Allow= value is kept, in file order, duplicates included.
    if (const IniDocument::Section* s = ini.find_section("HostPrograms")) {
        for (const IniDocument::Line& l : s->body) {
            std::string_view key, value;
            if (IniDocument::split_entry(l.text, key, value))
                host_programs_.emplace_back(value);
        }
    }
    // A machine without C: is refused even when every other setting is valid.
    if (!drives_.count('C')) {
        error = dir_ + "/machine.ini maps no C: drive";
        return false;
    }
    return true;
}

std::optional<std::string> Machine::drive_root(char letter) const {
    // Upper-cased first so lookups match the upper-case keys load() stored.
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    auto it = drives_.find(letter);
    if (it == drives_.end())
        return std::nullopt;
    // For a removable drive, a disk path from inserted_disk replaces the [Drives] root; otherwise
    // the mapped root is returned, which may be empty.
    if (is_removable(letter))
        if (std::optional<std::string> disk = inserted_disk(dir_, letter))
            return disk;
    return it->second;
}

std::vector<char> Machine::drive_letters() const {
    std::vector<char> out;
    for (const auto& [letter, root] : drives_)
        out.push_back(letter);
    return out;
}

std::optional<uint64_t> Machine::free_cap(char letter) const {
    // No case folding here, unlike drive_root; a lower-case letter finds nothing.
    auto it = free_caps_.find(letter);
    if (it == free_caps_.end())
        return std::nullopt;
    return it->second;
}

bool Machine::create(const std::string& dir_in, const MachineOptions& options, std::string& error) {
    std::string dir = absolute(dir_in);
    struct stat st;
    // Only machine.ini marks an existing machine, so a directory left without it by an earlier
    // failed create() can be created again.
    if (stat((dir + "/machine.ini").c_str(), &st) == 0) {
        error = dir + " already holds a machine";
        return false;
    }
    // The options are held to the same ranges check_settings enforces when the machine is loaded
    // later.
    if (options.screen_width < kMinScreenWidth || options.screen_width > kMaxScreenWidth ||
        options.screen_height < kMinScreenHeight || options.screen_height > kMaxScreenHeight) {
        error = "the screen must be from " + std::to_string(kMinScreenWidth) + "x" +
                std::to_string(kMinScreenHeight) + " to " + std::to_string(kMaxScreenWidth) + "x" +
                std::to_string(kMaxScreenHeight) + " pixels";
        return false;
    }
    if (options.adapter.size() > kMaxAdapterLength) {
        error = "the adapter's description may have at most " + std::to_string(kMaxAdapterLength) +
                " characters";
        return false;
    }
    if (options.clock_speed < kMinClockSpeed || options.clock_speed > kMaxClockSpeed) {
        error = "the clock speed must be from " + std::to_string(kMinClockSpeed) + " to " +
                std::to_string(kMaxClockSpeed);
        return false;
    }
    // make_dirs creates parents, so the StartUp entry also makes "Start Menu" and "Programs".
    static const char* const kTree[] = {
        "drive_c/WINDOWS",
        "drive_c/WINDOWS/SYSTEM",
        "drive_c/WINDOWS/TEMP",
        "drive_c/WINDOWS/Desktop",
        "drive_c/WINDOWS/FONTS",
        "drive_c/WINDOWS/Start Menu/Programs/StartUp",
        "drive_c/Program Files/Accessories",
        "state",
    };
    for (const char* sub : kTree) {
        if (!make_dirs(dir + "/" + sub)) {
            error = "cannot create " + dir + "/" + sub + ": " + std::strerror(errno);
            return false;
        }
    }

    std::string ini = "; A simulated Windows 95 machine.\r\n[Machine]\r\n";
    std::string adapter_line;
    // CR and LF are dropped so the adapter text cannot start a new line of machine.ini.
    for (char c : options.adapter)
        if (c != '\r' && c != '\n')
            adapter_line += c;
    ini += "Adapter=" + adapter_line + "\r\n";
    ini += "WindowsDir=C:\\WINDOWS\r\n";
    ini += "ScreenWidth=" + std::to_string(options.screen_width) + "\r\n";
    ini += "ScreenHeight=" + std::to_string(options.screen_height) + "\r\n";
    std::string removable;
    // Non-letters are dropped and letters upper-cased, matching what check_settings and load()
    // accept.
    for (char c : options.removable)
        if (std::isalpha(static_cast<unsigned char>(c)))
            removable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!removable.empty())
        ini += "; Drives besides A: and B: whose disk can be changed (w95 disk).\r\nRemovable=" +
               removable + "\r\n";
    ini += "\r\n; Drive letters and the host directories behind them; an empty value is\r\n"
           "; a drive with no disk in it.\r\n[Drives]\r\n";
    std::map<char, std::string> drives = options.drives;
    // C: defaults to "drive_c", left relative so load() resolves it under the machine directory;
    // A: defaults to an empty root, a drive with no disk.
    if (!drives.count('C'))
        drives['C'] = "drive_c";
    if (!drives.count('A'))
        drives['A'] = "";
    for (const auto& [letter, host] : drives) {
        std::string root = host;
        // Other relative roots are resolved against the working directory now, since load() would
        // otherwise take them under the machine directory.
        if (!root.empty() && root != "drive_c")
            root = absolute(root);
        ini += std::string(1, letter) + "=" + root + "\r\n";
    }
    ini += "\r\n; Most free bytes each drive reports (none: what the host has).\r\n[FreeSpace]\r\n";
    // Caps are written with their letters as given; load() upper-cases them.
    for (const auto& [letter, cap] : options.free_caps)
        ini += std::string(1, letter) + "=" + std::to_string(cap) + "\r\n";
    ini += "\r\n; Host programs that program files of this machine may stand for: one\r\n"
           "; Allow= line for each executable or folder of executables.  A program\r\n"
           "; file naming any other host program cannot run.\r\n[HostPrograms]\r\n";
    // Each allowed program is made absolute, since check_settings rejects any Allow= value not
    // starting with '/'.
    for (const std::string& allowed : options.host_programs)
        ini += "Allow=" + absolute(allowed) + "\r\n";
    ini += "\r\n; How many times faster than the host's the machine's clock runs: timers,\r\n"
           "; Sleep, waits and GetTickCount of every program (1 to 100).\r\n[Clock]\r\n"
           "Speed=" +
           std::to_string(options.clock_speed) + "\r\n";

    // Windows 95 keeps the installed display adapter's description with the
    // display class; the setup services library reads it there.
    std::string adapter;
    // Backslashes and quotes are escaped for the REGEDIT4 string and CR/LF dropped, so A\B"
    // becomes A\\B\".
    for (char c : options.adapter) {
        if (c == '\\' || c == '"')
            adapter += '\\';
        if (c != '\r' && c != '\n')
            adapter += c;
    }
    std::string registry =
        std::string(kDefaultRegistry) +
        "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Display\\0000]\r\n"
        "\"DriverDesc\"=\"" +
        adapter + "\"\r\n\r\n";
    // machine.ini is written last; if an earlier write fails, no machine.ini exists and the
    // directory is not taken for a machine.
    const std::pair<std::string, std::string> files[] = {
        {dir + "/registry.reg", registry},
        {dir + "/drive_c/WINDOWS/WIN.INI", kWinIni},
        {dir + "/drive_c/WINDOWS/SYSTEM.INI", kSystemIni},
        {dir + "/machine.ini", ini}, // last: its presence marks a complete machine
    };
    for (const auto& [path, content] : files) {
        // Stops at the first file that cannot be written, leaving the files already written in
        // place.
        if (!write_host_file_atomic(path, content)) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace w95
