// test_machine.h: a fresh simulated machine for each test.
#pragma once

#include "w95/kernel/machine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace testing_support {

// The whole content of a file read through the layer; nullopt when it cannot
// be opened (GetLastError says why).
std::optional<std::string> ReadWin(const char* path);
// Creates (or replaces) a file through the layer.
bool WriteWin(const char* path, const std::string& content, DWORD disposition = CREATE_ALWAYS);

// Creates a new machine in a temporary directory, makes it the machine of
// this process (current directory C:\), and removes it afterwards.  Like
// `w95 new`, it lets the programs of this build run as host programs (the
// test program's folder and the build folder above it).
class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Override to change the options before the machine is created.
    virtual void Configure(w95::MachineOptions&) {}

    // Host path of a Windows path on the C: drive ("C:\WINDOWS" ->
    // <machine>/drive_c/WINDOWS); only for C:.
    std::string HostC(const std::string& windows_path) const;
    // Writes a host file (creating its directories) / reads one.
    static void WriteHost(const std::string& host_path, const std::string& content);
    static std::string ReadHost(const std::string& host_path);
    static bool HostExists(const std::string& host_path);
    // Copies a built module file into the machine at `windows_path` (on C:)
    // and loads it; null when it cannot be loaded.
    HMODULE LoadBuiltModule(const std::string& host_module, const std::string& windows_path);
    // A host directory that no drive maps, removed with the machine.
    std::string Scratch(const std::string& name);

    std::string root_;    // temporary directory holding the machine and scratch space
    std::string machine_; // the machine directory
};

} // namespace testing_support
