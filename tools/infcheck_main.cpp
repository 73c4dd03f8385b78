// infcheck_main.cpp: `w95 check`, the setup.inf checker for script authors.
//
//   infcheck SETUP.INF [--disks FOLDER...] [--json]
//
// The script and the disks are host files.  The check runs in a machine of
// its own, made for it in a temporary folder and removed afterwards: the
// drive D: holds the script's folder (as the distribution's drive), further
// drives the disks' folders, each seen from its parent folder so that a
// folder named DISK1 is D:\DISK1 as on a real distribution.
#include "infcheck.h"

#include "w95/kernel/machine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The help text, printed on stdout for --help or -h with exit status 0; the arguments after that
// one are not looked at.
const char kUsage[] =
    "usage: w95 check SETUP.INF [--disks FOLDER...] [--json]\n"
    "\n"
    "Reads a setup script exactly as the setup program reads it (its own reader\n"
    "and component catalogue) and reports, with line numbers, each place where\n"
    "the program will do something else than the script seems to say (warnings)\n"
    "and each thing that will fail at run time or harm the machine (errors):\n"
    "keys that a shorter key finds by prefix, ';' inside quotes, sections and\n"
    "expansions cut at 12,000 bytes, unknown %key%s, files of copy sections\n"
    "missing from [SourceDisksFiles], declared without a size, absent from the\n"
    "disks (also as NAME.EX_) or with names too long, unknown logical directory\n"
    "ids, registry lines with unknown roots or kinds or missing fields, DelFiles\n"
    "of Windows's own files, Execute programs not on the disks, components\n"
    "without descriptions, unknown Parents, dependency cycles, and the setup\n"
    "program's own files missing from [setup.copy].\n"
    "\n"
    "  --disks FOLDER...  the host folders of disk 1, 2, ... (a disk beyond the\n"
    "                     last folder is looked for in the last); Setup runs from\n"
    "                     the first, so Execute programs are looked for there.\n"
    "                     Without it, disk 1 is the script's folder, and a file\n"
    "                     of a later disk that is not where Setup looks before it\n"
    "                     asks for that disk is not reported.\n"
    "  --json             one JSON object for tools: {\"script\", \"errors\",\n"
    "                     \"warnings\", \"findings\": [{\"severity\", \"line\",\n"
    "                     \"section\", \"code\", \"message\"}]}\n"
    "\n"
    "exit status: 0 no findings, 1 something will fail, 2 warnings only,\n"
    "3 the check could not run (bad arguments, no such file).\n";

// Reports a bad command line on stderr and gives exit status 3, the status the usage text names
// for a check that could not run; main returns its value directly.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "w95 check: %s\n(run 'w95 help check' for usage)\n", message.c_str());
    return 3;
}

// A host folder as a Windows folder of the check's machine: its parent is
// the root of a drive (the folder itself when it has no parent).
struct DriveMap {
    // Two maps kept in step: each host parent folder gets one letter, so folders with the same
    // parent share a drive, and hosts becomes both the machine's drive table and the names shown
    // in messages.
    std::map<std::string, char> letters; // host parent -> drive letter
    std::map<char, std::string> hosts;   // drive letter -> host parent
    // Letters are handed out from D: upward in the order folders are placed; the script's folder
    // is placed first, so it always gets D:.
    char next = 'D';

    // Maps a host folder to a Windows folder, failing only when a new parent would need a letter
    // past Z:. Example: /home/a/cd/DISK1 has parent /home/a/cd; if that parent is new and E: is
    // next, windows becomes "E:\DISK1". A root folder such as / is its own parent and yields just
    // "E:\".
    bool Place(const fs::path& folder, std::string& windows) {
        // The parent, not the folder itself, is the drive root, so the folder's own name stays in
        // the Windows path as on a real distribution disk.
        fs::path parent = folder.has_parent_path() && folder != folder.root_path()
                              ? folder.parent_path()
                              : folder;
        std::string key = parent.string();
        auto it = letters.find(key);
        if (it == letters.end()) {
            if (next > 'Z')
                return false;
            it = letters.emplace(key, next).first;
            hosts[next] = key;
            ++next;
        }
        windows = std::string(1, it->second) + ":\\";
        // Only a folder below its drive root gets its name appended; the root case keeps the bare
        // "X:\" with its trailing backslash.
        if (parent != folder)
            windows += folder.filename().string();
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    // Arguments are read in one pass: after --disks every non-option word is a disk folder until
    // --json ends that list, so the script must come before --disks or after --json.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string script;
    std::vector<std::string> disks;
    bool json = false;
    bool in_disks = false;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--json") {
            json = true;
            in_disks = false;
        } else if (a == "--disks") {
            in_disks = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (in_disks) {
            disks.push_back(a);
        } else if (script.empty()) {
            script = a;
        } else {
            return UsageError("one script at a time ('" + a + "' is a second one)");
        }
    }
    if (script.empty())
        return UsageError("which script? (w95 check SETUP.INF)");

    std::error_code ec;
    // The script's path is made absolute and then canonical, so its parent folder, which becomes
    // drive D:, is a real folder with symbolic links resolved.
    fs::path script_path = fs::absolute(script, ec);
    if (!fs::is_regular_file(script_path, ec))
        return UsageError(script + ": " +
                          (fs::exists(script_path, ec) ? "not a file" : "no such file"));
    script_path = fs::canonical(script_path, ec);

    DriveMap drives;
    infcheck::Options options;
    std::string folder;
    if (!drives.Place(script_path.parent_path(), folder))
        return UsageError("too many folders");
    // A drive root already ends in a backslash ("D:\"), so a separator is added only for a folder
    // below the root, giving e.g. "D:\CD\SETUP.INF".
    options.script = folder + (folder.back() == '\\' ? "" : "\\") + script_path.filename().string();
    for (const std::string& d : disks) {
        fs::path disk = fs::absolute(d, ec);
        // Disk folders are placed after the script's folder in command-line order, so a disk
        // sharing the script's parent reuses D: and options.disks keeps the order disk 1, 2, ...
        if (!fs::is_directory(disk, ec))
            return UsageError(d + ": no such folder");
        std::string windows;
        if (!drives.Place(fs::canonical(disk, ec), windows))
            return UsageError("too many disk folders (at most 22 parent folders)");
        options.disks.push_back(windows);
    }
    // Messages show each drive by the host folder behind it, the same map the machine is built
    // from below.
    options.shown_drives = drives.hosts;

    // The check's own machine.
    const char* tmp = std::getenv("TMPDIR");
    // The machine lives in a fresh folder under TMPDIR, or /tmp when TMPDIR is unset or empty;
    // mkdtemp replaces the six X's in place, so the template is copied into a writable, NUL-ended
    // buffer.
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/w95check.XXXXXX";
    std::vector<char> dir(templ.begin(), templ.end());
    dir.push_back('\0');
    if (!mkdtemp(dir.data())) {
        std::fprintf(stderr, "w95 check: cannot make a temporary folder in %s\n",
                     tmp && *tmp ? tmp : "/tmp");
        return 3;
    }
    const std::string root = dir.data();
    w95::MachineOptions machine;
    // The check's machine gets exactly the drives the arguments needed, each letter mapped to its
    // host parent folder.
    for (auto& [letter, host] : drives.hosts)
        machine.drives[letter] = host;
    std::string error;
    const std::string machine_dir = root + "/machine";
    // create builds the machine in the temporary folder and use makes it the one later Windows
    // calls act on; CheckScript reads the script through it, so both must succeed first, and on
    // failure the temporary folder is removed before exit status 3.
    if (!w95::Machine::create(machine_dir, machine, error) ||
        !w95::Machine::use(machine_dir, &error)) {
        std::fprintf(stderr, "w95 check: %s\n", error.c_str());
        fs::remove_all(root, ec);
        return 3;
    }

    std::vector<infcheck::Finding> findings = infcheck::CheckScript(options);
    // Output names the script as given on the command line, not by its Windows path in the
    // machine.
    if (json)
        infcheck::PrintJson(stdout, script, findings);
    else
        infcheck::PrintText(stdout, script, findings);
    // stdout is flushed before the temporary folder is removed and the exit status returned.
    std::fflush(stdout);
    fs::remove_all(root, ec);
    // Gives 0, 1 or 2 from the findings; 3 is used only where the check could not run.
    return infcheck::ExitStatus(findings);
}
