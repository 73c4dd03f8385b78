// machine.h: the simulated machine a process of the layer runs in.
//
// A machine is a host directory holding machine.ini (drive letters mapped to
// host directories, the display adapter, the screen, free-space caps), the
// C: drive tree drive_c/ and the registry file.  W95_MACHINE names it; without
// it a default machine under the user's data directory is created on first
// use.  Each process sees one machine, loaded once; tests switch machines with
// Machine::use().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace w95 {

// The ranges of the settings of machine.ini.  A value outside its range
// stops the machine from loading, with a message naming the file, the key
// and what it allows.
constexpr int kMinScreenWidth = 320;
constexpr int kMaxScreenWidth = 4096;
constexpr int kMinScreenHeight = 200;
constexpr int kMaxScreenHeight = 4096;
constexpr size_t kMaxAdapterLength = 255;    // [Machine] Adapter, in characters
constexpr size_t kMaxWindowsDirLength = 200; // [Machine] WindowsDir ("C:\WINDOWS")
constexpr size_t kMaxHostPathLength = 4095;  // [Drives] and [HostPrograms] values
constexpr int kMinClockSpeed = 1;            // [Clock] Speed: machine time per host time
constexpr int kMaxClockSpeed = 100;

struct MachineOptions {
    std::string adapter = "Generic VGA Display Adapter";
    // Drive letter -> host directory ("" = a drive with no medium).  C: is
    // always drive_c/ unless given here.
    std::map<char, std::string> drives;
    std::map<char, uint64_t> free_caps; // drive letter -> most free bytes reported
    std::string removable;              // removable drives besides A: and B: ("D")
    int screen_width = 640;
    int screen_height = 480;
    // Host programs that program files of the machine may stand for (see
    // host_programs() below): host executables or folders holding them.
    std::vector<std::string> host_programs;
    // How many times faster than the host's the machine's clock runs
    // (clock.h).
    int clock_speed = 1;
};

class Machine {
  public:
    // The machine of this process: the one given to use(), else W95_MACHINE,
    // else the default machine (created when missing).  Aborts the process with
    // a message when the machine cannot be loaded.
    static Machine& current();
    // The machine of this process when one is loaded, else null (loads none).
    static const Machine* loaded();
    // Makes `dir` the machine of this process.  False with a message when it
    // is not a machine.
    static bool use(const std::string& dir, std::string* error = nullptr);

    // Creates a new machine in `dir` (which must not exist or be empty).
    static bool create(const std::string& dir, const MachineOptions& options, std::string& error);
    static std::string default_dir();

    const std::string& dir() const { return dir_; }
    // Host directory behind a drive letter: nullopt when no such drive, an
    // empty string when the drive has no medium.
    // A removable drive shows the disk last inserted into it (see below).
    std::optional<std::string> drive_root(char letter) const;
    // Removable drives: A: and B:, and the letters of [Machine] Removable=.
    // Their disk can be changed while programs run (`w95 disk`, automation
    // scripts): the change is kept in state/disks.ini, which drive_root()
    // reads again whenever it has changed, so every process sees it at once.
    bool is_removable(char letter) const;
    // Inserts the host directory `host_dir` as the disk of removable drive
    // `letter`; an empty `host_dir` ejects the disk.  False with a message for
    // a drive that is not removable or a directory that does not exist.
    bool change_disk(char letter, const std::string& host_dir, std::string& error) const;
    std::vector<char> drive_letters() const;
    std::optional<uint64_t> free_cap(char letter) const;
    // The host programs the machine's owner allows programs of the machine
    // to run, from [HostPrograms] Allow= lines: absolute host paths of
    // executables, or of folders whose executables (directly inside) may all
    // run.  Written by `w95 new` or by hand, never by a program.
    const std::vector<std::string>& host_programs() const { return host_programs_; }
    const std::string& adapter() const { return adapter_; }
    int screen_width() const { return screen_width_; }
    int screen_height() const { return screen_height_; }
    int clock_speed() const { return clock_speed_; }
    // Windows paths of the usual directories ("C:\WINDOWS", ...).
    const std::string& windows_dir() const { return windows_dir_; }
    std::string system_dir() const { return windows_dir_ + "\\SYSTEM"; }
    std::string temp_dir() const { return windows_dir_ + "\\TEMP"; }
    std::string registry_file() const { return dir_ + "/registry.reg"; }
    std::string state_dir() const { return dir_ + "/state"; }

  private:
    bool load(const std::string& dir, std::string& error);

    std::string dir_;
    std::map<char, std::string> drives_;
    std::map<char, uint64_t> free_caps_;
    std::string removable_ = "AB";
    std::vector<std::string> host_programs_;
    std::string adapter_;
    std::string windows_dir_ = "C:\\WINDOWS";
    int screen_width_ = 640;
    int screen_height_ = 480;
    int clock_speed_ = 1;
};

// The disk last inserted into a removable drive of the machine in `machine_dir`
// with Machine::change_disk ("" when it was ejected); nullopt when none was,
// and the drive shows what machine.ini maps.  Re-read whenever it changed.
std::optional<std::string> inserted_disk(const std::string& machine_dir, char letter);

// Host file helpers shared by the layer.
// A regular file whole; false for anything else (drive_files.h) or when it
// cannot be read.
bool read_host_file(const std::string& path, std::string& out);
// Writes through an exclusive temporary file in the same directory and a
// rename, so a reader sees the old or the new content and never a torn one
// (temporaries.cpp).
bool write_host_file_atomic(const std::string& path, const std::string& content);

} // namespace w95
