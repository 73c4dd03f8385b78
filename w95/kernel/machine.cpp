// machine.cpp: loading and creating simulated machines.
#include "machine.h"

#include "../base/ini_document.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

std::unique_ptr<Machine> g_machine;

bool make_dirs(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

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

const char kWinIni[] = "[windows]\r\nload=\r\nrun=\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n";
const char kSystemIni[] = "[boot]\r\nshell=Explorer.exe\r\n\r\n[386Enh]\r\n";

} // namespace

bool read_host_file(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_host_file_atomic(const std::string& path, const std::string& content) {
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string Machine::default_dir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/w95/default";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/w95/default";
}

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
    auto m = std::make_unique<Machine>();
    std::string e;
    if (!m->load(dir, e)) {
        if (error)
            *error = e;
        return false;
    }
    g_machine = std::move(m);
    return true;
}

bool Machine::load(const std::string& dir, std::string& error) {
    dir_ = absolute(dir);
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    std::string text;
    if (!read_host_file(dir_ + "/machine.ini", text)) {
        error = dir_ + " is not a machine (no machine.ini)";
        return false;
    }
    IniDocument ini = IniDocument::parse(text);
    adapter_ = std::string(ini.find_value("Machine", "Adapter").value_or(""));
    if (auto w = ini.find_value("Machine", "WindowsDir"); w && !w->empty())
        windows_dir_ = std::string(*w);
    screen_width_ = std::atoi(std::string(ini.find_value("Machine", "ScreenWidth").value_or("640")).c_str());
    screen_height_ = std::atoi(std::string(ini.find_value("Machine", "ScreenHeight").value_or("480")).c_str());
    if (screen_width_ <= 0)
        screen_width_ = 640;
    if (screen_height_ <= 0)
        screen_height_ = 480;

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
    if (const IniDocument::Section* s = ini.find_section("FreeSpace")) {
        for (const IniDocument::Line& l : s->body) {
            std::string_view key, value;
            if (!IniDocument::split_entry(l.text, key, value) || key.size() != 1)
                continue;
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
            free_caps_[letter] = std::strtoull(std::string(value).c_str(), nullptr, 10);
        }
    }
    if (!drives_.count('C')) {
        error = dir_ + "/machine.ini maps no C: drive";
        return false;
    }
    return true;
}

std::optional<std::string> Machine::drive_root(char letter) const {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    auto it = drives_.find(letter);
    if (it == drives_.end())
        return std::nullopt;
    return it->second;
}

std::vector<char> Machine::drive_letters() const {
    std::vector<char> out;
    for (const auto& [letter, root] : drives_)
        out.push_back(letter);
    return out;
}

std::optional<uint64_t> Machine::free_cap(char letter) const {
    auto it = free_caps_.find(letter);
    if (it == free_caps_.end())
        return std::nullopt;
    return it->second;
}

bool Machine::create(const std::string& dir_in, const MachineOptions& options,
                     std::string& error) {
    std::string dir = absolute(dir_in);
    struct stat st;
    if (stat((dir + "/machine.ini").c_str(), &st) == 0) {
        error = dir + " already holds a machine";
        return false;
    }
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
    for (char c : options.adapter)
        if (c != '\r' && c != '\n')
            adapter_line += c;
    ini += "Adapter=" + adapter_line + "\r\n";
    ini += "WindowsDir=C:\\WINDOWS\r\n";
    ini += "ScreenWidth=" + std::to_string(options.screen_width) + "\r\n";
    ini += "ScreenHeight=" + std::to_string(options.screen_height) + "\r\n";
    ini += "\r\n; Drive letters and the host directories behind them; an empty value is\r\n"
           "; a drive with no disk in it.\r\n[Drives]\r\n";
    std::map<char, std::string> drives = options.drives;
    if (!drives.count('C'))
        drives['C'] = "drive_c";
    if (!drives.count('A'))
        drives['A'] = "";
    for (const auto& [letter, host] : drives) {
        std::string root = host;
        if (!root.empty() && root != "drive_c")
            root = absolute(root);
        ini += std::string(1, letter) + "=" + root + "\r\n";
    }
    ini += "\r\n; Most free bytes each drive reports (none: what the host has).\r\n[FreeSpace]\r\n";
    for (const auto& [letter, cap] : options.free_caps)
        ini += std::string(1, letter) + "=" + std::to_string(cap) + "\r\n";

    // Windows 95 keeps the installed display adapter's description with the
    // display class; the setup services library reads it there.
    std::string adapter;
    for (char c : options.adapter) {
        if (c == '\\' || c == '"')
            adapter += '\\';
        if (c != '\r' && c != '\n')
            adapter += c;
    }
    std::string registry = std::string(kDefaultRegistry) +
                           "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Display\\0000]\r\n"
                           "\"DriverDesc\"=\"" + adapter + "\"\r\n\r\n";
    const std::pair<std::string, std::string> files[] = {
        {dir + "/registry.reg", registry},
        {dir + "/drive_c/WINDOWS/WIN.INI", kWinIni},
        {dir + "/drive_c/WINDOWS/SYSTEM.INI", kSystemIni},
        {dir + "/machine.ini", ini}, // last: its presence marks a complete machine
    };
    for (const auto& [path, content] : files) {
        if (!write_host_file_atomic(path, content)) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace w95
