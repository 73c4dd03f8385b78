// change_notify_test.cpp: change notifications on a directory: which
// changes signal a handle (by filter), that it stays signalled, that a wait
// with a timeout ends at a change made meanwhile, and the refusals.
#include "test_machine.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

using testing_support::MachineTest;

namespace {

constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME;
constexpr DWORD kWrites = FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// Fixture for the change-notification tests: E: is a removable drive backed by the scratch disk
// "disk1", which AnotherDiskInTheDriveSignals swaps for "disk2".
class ChangeNotifyTest : public MachineTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.drives['E'] = Scratch("disk1");
        options.removable = "E";
    }
    // Runs a command through the host shell and requires exit status 0; the ASSERT only leaves
    // this helper, so a failing command is recorded but the calling case runs on.
    void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0); }
};

TEST_F(ChangeNotifyTest, AChangeOfTheKindAskedForSignalsTheHandle) {
    // The lambdas below capture dir by reference, so every change acts on this host directory
    // behind C:\WATCH.
    const std::string dir = HostC("C:\\WATCH");
    struct Case {
        const char* what;
        DWORD filter;
        std::function<void()> change;
        bool signalled;
    } cases[] = {
        {"nothing", kNames | kWrites, [] {}, false},
        {"a file created", kNames, [&] { WriteHost(dir + "/NEW.TXT", "x"); }, true},
        {"a file written in place", kWrites, [&] { WriteHost(dir + "/OLD.TXT", "y"); }, true},
        {"a file written, names asked for", kNames, [&] { WriteHost(dir + "/OLD.TXT", "y"); },
         false},
        {"a file replaced by another process", kNames,
         [&] { Shell("echo z >'" + dir + "/T' && mv '" + dir + "/T' '" + dir + "/OLD.TXT'"); },
         true},
        {"a file deleted", kNames, [&] { std::remove((dir + "/OLD.TXT").c_str()); }, true},
        {"its attributes changed", FILE_NOTIFY_CHANGE_ATTRIBUTES,
         [&] { chmod((dir + "/OLD.TXT").c_str(), 0444); }, true},
        {"a directory created, file names asked for", kNames,
         [&] { mkdir((dir + "/SUB2").c_str(), 0755); }, false},
        {"a directory created", FILE_NOTIFY_CHANGE_DIR_NAME,
         [&] { mkdir((dir + "/SUB2").c_str(), 0755); }, true},
        {"a file in a subdirectory", kNames | kWrites,
         [&] { WriteHost(dir + "/SUB/DEEP.TXT", "z"); }, false},
        {"the directory itself renamed", kNames,
         [&] { Shell("mv '" + dir + "' '" + dir + ".OLD'"); }, true},
    };
    // Each case rebuilds the directory from nothing, also removing the .OLD left by the rename
    // case, so no case sees another's files or changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::remove_all(dir + ".OLD");
        // OLD.TXT and SUB/DEEP.TXT are written before the handle exists, so these writes must not
        // signal it; the first poll below checks this.
        WriteHost(dir + "/OLD.TXT", "x");
        WriteHost(dir + "/SUB/DEEP.TXT", "x");
        // The lowercase path must still name C:\WATCH, and subtree FALSE is why the write to
        // SUB\DEEP.TXT is expected to leave the handle unsignalled.
        HANDLE h = FindFirstChangeNotificationA("c:\\watch", FALSE, c.filter);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_EQ(WaitForSingleObject(h, 0), DWORD{WAIT_TIMEOUT}) << "before the change";
        c.change();
        // Every wait here uses a zero timeout, so it only polls the current state and never
        // blocks.
        const DWORD expected = c.signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        EXPECT_EQ(WaitForSingleObject(h, 0), expected);
        // A second poll expects the same result: a successful wait must not reset a signalled
        // handle.
        EXPECT_EQ(WaitForSingleObject(h, 0), expected) << "a wait leaves it as it is";
        EXPECT_TRUE(FindCloseChangeNotification(h));
    }
}

TEST_F(ChangeNotifyTest, AWaitEndsAtAChangeMadeMeanwhile) {
    WriteHost(HostC("C:\\WATCH\\A.TXT"), "a");
    HANDLE h = FindFirstChangeNotificationA("C:\\WATCH", FALSE, kWrites);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Without any change, a 30 ms wait has to time out.
    EXPECT_EQ(WaitForSingleObject(h, 30), DWORD{WAIT_TIMEOUT});
    // The writer sleeps 50 ms first, so its write most likely lands while the main thread is
    // already blocked in the long wait below.
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteHost(HostC("C:\\WATCH\\A.TXT"), "b");
    });
    // The 60000 ms limit is only a backstop; WAIT_OBJECT_0 shows the wait ended because of the
    // write.
    EXPECT_EQ(WaitForSingleObject(h, 60000), DWORD{WAIT_OBJECT_0});
    // Join before closing the handle so the writer never outlives the watched state.
    writer.join();
    EXPECT_TRUE(FindCloseChangeNotification(h));
}

// The drive of the directory showing another disk changes everything the
// handle stood for.
TEST_F(ChangeNotifyTest, AnotherDiskInTheDriveSignals) {
    const std::string disk2 = Scratch("disk2");
    HANDLE h = FindFirstChangeNotificationA("E:\\", FALSE, kNames);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD{WAIT_TIMEOUT});
    std::string error;
    // change_disk returns false and fills error when the swap fails; the message is shown with the
    // failure.
    ASSERT_TRUE(w95::Machine::current().change_disk('E', disk2, error)) << error;
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD{WAIT_OBJECT_0});
    EXPECT_TRUE(FindCloseChangeNotification(h));
}

TEST_F(ChangeNotifyTest, WhatCannotBeWatchedIsRefused) {
    WriteHost(HostC("C:\\FILE.TXT"), "x");
    struct Case {
        const char* path;
        BOOL subtree;
        DWORD filter;
        DWORD error;
    } cases[] = {
        {"C:\\NOWHERE", FALSE, kNames, ERROR_PATH_NOT_FOUND},
        {"C:\\FILE.TXT", FALSE, kNames, ERROR_DIRECTORY},
        {"Q:\\", FALSE, kNames, ERROR_PATH_NOT_FOUND},
        {"C:\\", TRUE, kNames, ERROR_INVALID_PARAMETER}, // subtrees are not watched
        {"C:\\", FALSE, 0, ERROR_INVALID_PARAMETER},
        {"C:\\", FALSE, 0x80000000, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing the error first keeps a value left by an earlier call from matching the
        // expected code.
        SetLastError(0);
        EXPECT_EQ(FindFirstChangeNotificationA(c.path, c.subtree, c.filter), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // 0x4444 is an arbitrary value that no call here returned, so closing it must fail with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindCloseChangeNotification(reinterpret_cast<HANDLE>(0x4444)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

} // namespace
