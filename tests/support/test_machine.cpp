// test_machine.cpp: creating and removing per-test machines.
#include "test_machine.h"

#include "w95/kernel/path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace testing_support {

// Reads 4096-byte chunks until ReadFile fails or reports zero bytes at end of file; either way the
// text read so far is returned.
std::optional<std::string> ReadWin(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

// True only when WriteFile succeeds and every byte was written; share mode 0 lets no other open
// reach the file while it is being written.
bool WriteWin(const char* path, const std::string& content, DWORD disposition) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == content.size();
}

// The folders of this build's programs: the test program's own folder and
// the one above it (the build folder, with install.exe and the samples).
static std::vector<std::string> BuildProgramFolders() {
    // Found through the Linux /proc/self/exe link; when that cannot be read, no host program
    // folder is given.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return {self.parent_path().string(), self.parent_path().parent_path().string()};
}

// mkdtemp fills in the XXXXXX. Configure runs after root_ is set, so overrides may call Scratch.
// It also runs after host_programs is filled, so overrides may change that list.
void MachineTest::SetUp() {
    char tmpl[] = "/tmp/w95test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    machine_ = root_ + "/machine";
    w95::MachineOptions options;
    // As `w95 new` does, a test machine lets the programs of this build run.
    options.host_programs = BuildProgramFolders();
    Configure(options);
    std::string error;
    ASSERT_TRUE(w95::Machine::create(machine_, options, error)) << error;
    ASSERT_TRUE(w95::Machine::use(machine_, &error)) << error;
    w95::set_current_directory("C:\\");
}

// root_ stays empty when mkdtemp failed, so there is nothing to remove.
void MachineTest::TearDown() {
    if (root_.empty())
        return;
    // Read-only files and directories must not stop the clean-up.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are skipped because permissions follows them and could change files outside the
        // machine.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

std::string MachineTest::HostC(const std::string& windows_path) const {
    std::string rest = windows_path.size() > 3 ? windows_path.substr(3) : std::string();
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return machine_ + "/drive_c" + (rest.empty() ? "" : "/" + rest);
}

void MachineTest::WriteHost(const std::string& host_path, const std::string& content) {
    fs::create_directories(fs::path(host_path).parent_path());
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string MachineTest::ReadHost(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool MachineTest::HostExists(const std::string& host_path) {
    std::error_code ec;
    // symlink_status makes a dangling symlink count as existing.
    return fs::exists(fs::symlink_status(host_path, ec));
}

HMODULE MachineTest::LoadBuiltModule(const std::string& host_module,
                                     const std::string& windows_path) {
    // The bytes are written to the host side of the C: path and then loaded by its Windows path,
    // which is why only C: paths work.
    WriteHost(HostC(windows_path), ReadHost(host_module));
    return LoadLibraryA(windows_path.c_str());
}

std::string MachineTest::Scratch(const std::string& name) {
    std::string dir = root_ + "/" + name;
    fs::create_directories(dir);
    return dir;
}

} // namespace testing_support
