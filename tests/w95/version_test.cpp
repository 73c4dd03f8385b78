// version_test.cpp: version information (GetFileVersionInfoA, VerQueryValueA)
// of windres-built libraries, VerInstallFileA's result bits and what it leaves
// on the disk, compressed (SZDD) sources made by mscompress, OpenFile,
// GetDriveTypeA, global memory, and the disks of removable drives changed by
// `w95 disk` and by automation scripts while this process runs.
#include "test_machine.h"

#include "w95/automation/runner.h"
#include "w95/automation/script.h"
#include "w95/kernel/inuse.h"
#include "w95/version/szdd.h"

#include <windows.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

// The windres-built libraries: one name, several releases.
std::string Module(const char* variant) {
    // Builds the host path of one release of the test library under VERSION_MODULES; the variant
    // "new" gives VERSION_MODULES/VER_new.DLL, which Bytes reads and Put then places on C: under
    // whatever Windows name a test needs.
    return std::string(VERSION_MODULES) + "/VER_" + variant + ".DLL";
}

// Runs a command through the host shell with stderr merged into stdout, optionally hands back all
// it printed, and returns the exit code; -1 means popen failed or the command did not exit
// normally, for example when a signal killed it.
int Shell(const std::string& command, std::string* out = nullptr) {
    std::string text;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    // All output is read before pclose waits for the child; a child that fills the pipe while
    // nobody reads would otherwise block forever.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the exit status matters: `command -v` exits 0 when the shell can find mscompress, so the
// compression tests skip rather than fail on hosts without it.
bool HaveMscompress() {
    return Shell("command -v mscompress") == 0;
}

// Compresses a host file with mscompress and returns the compressed bytes
// (mscompress writes FILE_ beside FILE).
std::string Compress(const std::string& host_file) {
    // The printed output is kept for the failure message; the empty string returned then also
    // fails the caller's SZDD check.
    std::string out;
    if (Shell("mscompress '" + host_file + "'", &out) != 0) {
        ADD_FAILURE() << "mscompress failed: " << out;
        return "";
    }
    // The compressed copy is read and then deleted from the host, so the scratch folder holds only
    // the originals between cases.
    std::string compressed = host_file + "_";
    std::ifstream in(compressed, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(compressed.c_str());
    return bytes;
}

// Replaces the first occurrence of `what` in `bytes`.
bool Patch(std::string& bytes, const std::string& what, const std::string& with) {
    size_t at = bytes.find(what);
    if (at == std::string::npos)
        return false;
    // The match is overwritten in place, with.size() bytes, rather than inserted, so the block
    // keeps its length and every offset in it stays valid; with "W" of length 1 only the first
    // byte of the match changes.
    bytes.replace(at, with.size(), with);
    return true;
}

// Four bytes found in the windres-built libraries; overwriting their first occurrence with "XXXX"
// builds the file the cases call a bad signature.
const std::string kFixedSignature("\xBD\x04\xEF\xFE", 4);

// Each test starts on a fresh machine with empty C:\SRC as the distribution and C:\DEST as the
// target, which are also the default directories Run passes.
class VersionTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // SetUp asserts, so no test runs if either folder already exists or cannot be made.
        ASSERT_TRUE(CreateDirectoryA("C:\\SRC", nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\DEST", nullptr));
    }

    std::string Bytes(const char* variant) { return ReadHost(Module(variant)); }

    // Puts `bytes` at a Windows path on C:.
    void Put(const std::string& windows_path, const std::string& bytes) {
        WriteHost(HostC(windows_path), bytes);
    }

    // The names in a directory of C: (host names).
    std::vector<std::string> Names(const std::string& windows_dir) {
        // Listed from the host folder, so temporary files left by VerInstallFileA are seen too;
        // sorted so that comparing with a vector does not depend on directory order.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(HostC(windows_dir)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The result bits, the szTmpFile text after the call and the length reported back through
    // puTmpFileLen.
    struct Install {
        DWORD result;
        std::string tmp;
        UINT tmp_len;
    };
    // tmp_in is copied into a MAX_PATH buffer as szTmpFile's input (a forced install passes the
    // name a refused call left), while tmp_size is the length claimed for that buffer; it can be
    // smaller than the real buffer to provoke VIF_BUFFTOOSMALL.
    Install Run(DWORD flags, const char* src, const char* dst, const char* src_dir = "C:\\SRC",
                const char* dst_dir = "C:\\DEST", const char* cur_dir = "C:\\DEST",
                const char* tmp_in = "", UINT tmp_size = MAX_PATH) {
        char tmp[MAX_PATH];
        // snprintf truncates an over-long tmp_in and always terminates, so tmp is a valid string
        // even when VerInstallFileA writes nothing into it.
        std::snprintf(tmp, sizeof tmp, "%s", tmp_in);
        UINT len = tmp_size;
        DWORD r = VerInstallFileA(flags, src, dst, src_dir, dst_dir, cur_dir, tmp, &len);
        return {r, tmp, len};
    }
};

// ---- Version information ----

TEST_F(VersionTest, QueriesReadTheFixedInfoTranslationAndStrings) {
    Put("C:\\SRC\\KXDISP.DLL", Bytes("new"));
    // Starting from 99 shows that the size query really stores 0 in the handle rather than leaving
    // it untouched.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeA("C:\\SRC\\KXDISP.DLL", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    // The block sits in locked movable global memory, so the end of the test also checks that
    // GlobalUnlock reports the last unlock and that GlobalFree succeeds.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(memory, nullptr);
    void* block = GlobalLock(memory);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(GetFileVersionInfoA("C:\\SRC\\KXDISP.DLL", 0, size, block));

    void* value = nullptr;
    UINT length = 0;
    // "\\" names the root block, which yields VS_FIXEDFILEINFO itself, with the size of that
    // structure as its length.
    ASSERT_TRUE(VerQueryValueA(block, "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000001Eu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    ASSERT_TRUE(VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    DWORD translation;
    // memcpy avoids an unaligned DWORD read. Translation holds the language word, then the code
    // page word, so read as a little-endian DWORD language 0x0409 is the low half and code page
    // 0x04E4 the high half, giving the "040904e4" key used below.
    std::memcpy(&translation, value, 4);
    EXPECT_EQ(translation, 0x04E40409u);

    // Keys match in any case, while a language block the file lacks, a string the file lacks and
    // an unknown top-level block must all fail.
    struct Query {
        const char* path;
        const char* text; // nullptr: the query fails
    } queries[] = {
        {"\\StringFileInfo\\040904e4\\FileDescription", "Korvex Display Library"},
        {"\\StringFileInfo\\040904e4\\FileVersion", "2.1.0.30"},
        {"\\stringfileinfo\\040904E4\\companyname", "Korvex"},
        {"\\StringFileInfo\\040704e4\\FileVersion", nullptr},
        {"\\StringFileInfo\\040904e4\\LegalCopyright", nullptr},
        {"\\NoSuchBlock", nullptr},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.path);
        // value is reset each round so that a failed query cannot leave the previous pointer
        // looking valid.
        value = nullptr;
        BOOL ok = VerQueryValueA(block, q.path, &value, &length);
        if (!q.text) {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_STREQ(static_cast<const char*>(value), q.text);
        // The reported length counts the terminating NUL: "Korvex" gives 7.
        EXPECT_EQ(length, std::strlen(q.text) + 1);
    }
    // One lock and one unlock bring the lock count to zero, for which GlobalUnlock returns FALSE;
    // GlobalFree returns NULL on success.
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST_F(VersionTest, FilesWithoutUsableVersionInformationHaveNone) {
    // Both damaged copies must count as invalid data, not as a missing resource: one has its
    // fixed-info signature overwritten, the other a root key that no longer reads VS_VERSION_INFO.
    std::string damaged = Bytes("new");
    ASSERT_TRUE(Patch(damaged, kFixedSignature, "XXXX"));
    std::string bad_key = Bytes("new");
    // "VS_VERSION_INFO" in UTF-16: its first letter changed.
    ASSERT_TRUE(Patch(bad_key, std::string("V\0S\0_\0V\0E\0R", 11), std::string("W", 1)));
    // Each case names the error GetLastError must report after the size query returns 0: plain
    // text is a bad format, while a library lacking only the version resource gets
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    struct Case {
        const char* name;
        const char* path;
        std::string bytes; // empty: no file
        DWORD error;
    } cases[] = {
        {"a text file", "C:\\SRC\\README.TXT", "just text", ERROR_BAD_FORMAT},
        {"a library without version", "C:\\SRC\\FORMAT.DLL",
         ReadHost(std::string(VERSION_MODULES) + "/FORMAT.LOC"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a bad signature", "C:\\SRC\\BADSIG.DLL", damaged, ERROR_INVALID_DATA},
        {"a bad root key", "C:\\SRC\\BADKEY.DLL", bad_key, ERROR_INVALID_DATA},
        {"a missing file", "C:\\SRC\\NONE.DLL", "", ERROR_FILE_NOT_FOUND},
        {"a folder", "C:\\SRC", "", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is written for the missing-file and folder cases; C:\SRC already exists from
        // SetUp and is queried as if it were a file.
        if (!c.bytes.empty())
            Put(c.path, c.bytes);
        // Clearing the error first proves that it comes from this call; the handle starts nonzero,
        // as in the query test.
        SetLastError(0);
        DWORD handle = 7;
        EXPECT_EQ(GetFileVersionInfoSizeA(c.path, &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        char block[4096];
        // Even a 4096-byte buffer must not turn the refusal into a successful read.
        EXPECT_FALSE(GetFileVersionInfoA(c.path, 0, sizeof block, block));
    }
}

TEST_F(VersionTest, ABufferTooSmallForTheBlockIsRefused) {
    Put("C:\\SRC\\KXDISP.DLL", Bytes("new"));
    // The size query accepts a null handle pointer.
    DWORD size = GetFileVersionInfoSizeA("C:\\SRC\\KXDISP.DLL", nullptr);
    ASSERT_GT(size, 8u);
    // Filling with 0x55 shows that a refused read leaves the buffer untouched rather than partly
    // copied; one byte too few is enough to refuse.
    std::vector<char> block(size, '\x55');
    EXPECT_FALSE(GetFileVersionInfoA("C:\\SRC\\KXDISP.DLL", 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(block[0], '\x55'); // nothing written
}

// ---- VerInstallFileA ----

// One installation against what was there before, with the documented bits.
TEST_F(VersionTest, InstallResultsFollowTheVersionsLanguagesAndTypes) {
    // Every refused install reports a temporary file and a mismatch; each case adds its own reason
    // bits.
    const DWORD kRefused = VIF_TEMPFILE | VIF_MISMATCH;
    // The cyrillic case expects VIF_DIFFCODEPG along with VIF_DIFFLANG, and the older-and-German
    // case shows that several reasons are reported at once.
    struct Case {
        const char* name;
        const char* source;    // variant or "text"
        const char* installed; // variant, "text" or "" (none)
        DWORD result;
    } cases[] = {
        {"nothing installed", "new", "", 0},
        {"newer over older", "new", "old", 0},
        {"the same release", "new", "new", 0},
        {"older over newer", "old", "new", kRefused | VIF_SRCOLD},
        {"another language", "german", "new", kRefused | VIF_DIFFLANG},
        {"a code page the system cannot show", "cyrillic", "new",
         kRefused | VIF_DIFFLANG | VIF_DIFFCODEPG},
        {"another file type", "driver", "new", kRefused | VIF_DIFFTYPE},
        {"older and another language", "old", "german", kRefused | VIF_SRCOLD | VIF_DIFFLANG},
        {"no version over a versioned file", "text", "new", 0},
        {"a versioned file over one without", "old", "text", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The destination is rebuilt each round, so temporary files from an earlier refusal cannot
        // spoil the name count.
        std::filesystem::remove_all(HostC("C:\\DEST"));
        ASSERT_TRUE(CreateDirectoryA("C:\\DEST", nullptr));
        // "text" stands for a file without version information; both text cases install unchecked,
        // whichever side lacks the resource.
        auto bytes = [&](const std::string& v) {
            return v == "text" ? std::string("plain data file\r\n") : Bytes(v.c_str());
        };
        Put("C:\\SRC\\KXDISP.DLL", bytes(c.source));
        std::string before = *c.installed ? bytes(c.installed) : "";
        if (*c.installed)
            Put("C:\\DEST\\KXDISP.DLL", before);

        Install r = Run(0, "KXDISP.DLL", "KXDISP.DLL");
        EXPECT_EQ(r.result, c.result) << std::hex << r.result;
        // On success the file is replaced byte for byte, no temporary file is left and szTmpFile
        // comes back empty.
        if (c.result == 0) {
            EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), bytes(c.source));
            EXPECT_EQ(Names("C:\\DEST"), std::vector<std::string>{"KXDISP.DLL"});
            EXPECT_EQ(r.tmp, "");
            continue;
        }
        // Refused: the installed file is untouched, the new one waits in a
        // temporary file of the destination named in szTmpFile.
        EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), before);
        ASSERT_FALSE(r.tmp.empty());
        // The reported length counts the NUL, so a name of 11 letters gives 12.
        EXPECT_EQ(r.tmp_len, r.tmp.size() + 1);
        EXPECT_EQ(ReadHost(HostC("C:\\DEST\\" + r.tmp)), bytes(c.source));
        // Two entries: the untouched installed file and the temporary copy.
        EXPECT_EQ(Names("C:\\DEST").size(), 2u);

        // Forced with that name: the temporary file becomes the installed one.
        Install forced = Run(VIFF_FORCEINSTALL, "KXDISP.DLL", "KXDISP.DLL", "C:\\SRC", "C:\\DEST",
                             "C:\\DEST", r.tmp.c_str());
        EXPECT_EQ(forced.result, 0u) << std::hex << forced.result;
        EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), bytes(c.source));
        EXPECT_EQ(Names("C:\\DEST"), std::vector<std::string>{"KXDISP.DLL"});
    }
}

// A forced install whose named temporary file has vanished still succeeds, copying the source
// again instead of failing on the missing name.
TEST_F(VersionTest, ForcedInstallCopiesAgainWhenTheTemporaryFileIsGone) {
    Put("C:\\SRC\\KXDISP.DLL", Bytes("old"));
    Put("C:\\DEST\\KXDISP.DLL", Bytes("new"));
    Install r = Run(0, "KXDISP.DLL", "KXDISP.DLL");
    ASSERT_EQ(r.result, static_cast<DWORD>(VIF_TEMPFILE | VIF_MISMATCH | VIF_SRCOLD));
    ASSERT_TRUE(DeleteFileA(("C:\\DEST\\" + r.tmp).c_str()));
    Install forced = Run(VIFF_FORCEINSTALL, "KXDISP.DLL", "KXDISP.DLL", "C:\\SRC", "C:\\DEST",
                         "C:\\DEST", r.tmp.c_str());
    EXPECT_EQ(forced.result, 0u);
    EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), Bytes("old"));
    EXPECT_EQ(Names("C:\\DEST"), std::vector<std::string>{"KXDISP.DLL"});
}

// Every input error must clear szTmpFile and leave C:\DEST empty, in both a plain and a forced
// call.
TEST_F(VersionTest, BadInputGivesClearBitsAndLeavesNothingBehind) {
    std::string damaged = Bytes("new");
    ASSERT_TRUE(Patch(damaged, kFixedSignature, "XXXX"));
    Put("C:\\SRC\\KXDISP.DLL", Bytes("new"));
    Put("C:\\SRC\\DAMAGED.DLL", damaged);
    // Begins with the SZDD signature but holds no valid compressed data; it is stored as
    // BADZIP.DL_, the compressed form of the BADZIP.DLL that the case asks for.
    Put("C:\\SRC\\BADZIP.DL_", std::string("SZDD\x88\xF0\x27\x33"
                                           "A\0\x40\0\0\0\xFFgarbage",
                                           23));
    // A folder bearing a library's name is no readable source.
    ASSERT_TRUE(CreateDirectoryA("C:\\SRC\\FOLDER.DLL", nullptr));
    struct Case {
        const char* name;
        const char* source;
        const char* src_dir;
        const char* dst_dir;
        DWORD result;
    } cases[] = {
        {"a missing source", "NONE.DLL", "C:\\SRC", "C:\\DEST", VIF_CANNOTREADSRC},
        {"a missing source directory", "KXDISP.DLL", "C:\\NOWHERE", "C:\\DEST", VIF_CANNOTREADSRC},
        {"a source that is a folder", "FOLDER.DLL", "C:\\SRC", "C:\\DEST", VIF_CANNOTREADSRC},
        {"a damaged version resource", "DAMAGED.DLL", "C:\\SRC", "C:\\DEST", VIF_CANNOTREADSRC},
        {"a damaged compressed file", "BADZIP.DLL", "C:\\SRC", "C:\\DEST", VIF_CANNOTREADSRC},
        {"a missing destination directory", "KXDISP.DLL", "C:\\SRC", "C:\\DEST\\SUB",
         VIF_CANNOTCREATE},
        {"a drive the machine does not have", "KXDISP.DLL", "C:\\SRC", "Q:\\", VIF_CANNOTCREATE},
        {"an empty floppy drive", "KXDISP.DLL", "C:\\SRC", "A:\\", VIF_CANNOTCREATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "stale.tmp" goes in as szTmpFile so that its clearing can be seen; cur_dir equals
        // dst_dir, as in a plain install.
        Install r = Run(0, c.source, c.source, c.src_dir, c.dst_dir, c.dst_dir, "stale.tmp");
        EXPECT_EQ(r.result, c.result) << std::hex << r.result;
        EXPECT_EQ(r.tmp, ""); // no temporary file: the name is cleared
        EXPECT_TRUE(Names("C:\\DEST").empty());
        // A forced call changes nothing about it.
        EXPECT_EQ(
            Run(VIFF_FORCEINSTALL, c.source, c.source, c.src_dir, c.dst_dir, c.dst_dir).result,
            c.result);
        EXPECT_TRUE(Names("C:\\DEST").empty());
    }
}

// Neither a held-open nor a read-only installed file can be overridden by VIFF_FORCEINSTALL: both
// flag values give the same bits and leave a copy of the new release beside the old file.
TEST_F(VersionTest, AnInstalledFileThatCannotBeReplacedKeepsTheTemporaryCopy) {
    struct Case {
        const char* name;
        bool in_use;
        bool read_only;
        DWORD result;
    } cases[] = {
        {"in use", true, false, VIF_TEMPFILE | VIF_FILEINUSE},
        {"read-only", false, true, VIF_TEMPFILE | VIF_WRITEPROT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(HostC("C:\\DEST"));
        ASSERT_TRUE(CreateDirectoryA("C:\\DEST", nullptr));
        Put("C:\\SRC\\KXDISP.DLL", Bytes("new"));
        Put("C:\\DEST\\KXDISP.DLL", Bytes("old"));
        // The hold is filled only in the in-use case.
        w95::InUseHold hold;
        if (c.in_use) {
            ASSERT_TRUE(w95::hold_in_use("C:\\DEST\\KXDISP.DLL", hold));
        }
        if (c.read_only) {
            ASSERT_TRUE(SetFileAttributesA("C:\\DEST\\KXDISP.DLL", FILE_ATTRIBUTE_READONLY));
        }
        // The temporary copy is deleted after each flag value, so the next call starts from the
        // old file alone.
        for (DWORD flags : {0u, static_cast<unsigned>(VIFF_FORCEINSTALL)}) {
            SCOPED_TRACE(flags);
            Install r = Run(flags, "KXDISP.DLL", "KXDISP.DLL");
            EXPECT_EQ(r.result, c.result) << std::hex << r.result;
            EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), Bytes("old"));
            ASSERT_FALSE(r.tmp.empty());
            EXPECT_EQ(ReadHost(HostC("C:\\DEST\\" + r.tmp)), Bytes("new"));
            ASSERT_TRUE(DeleteFileA(("C:\\DEST\\" + r.tmp).c_str()));
        }
        // Assigning a fresh hold releases the file; the attribute is reset in both cases, which is
        // harmless for a file that was never read-only.
        hold = w95::InUseHold();
        SetFileAttributesA("C:\\DEST\\KXDISP.DLL", FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(Run(0, "KXDISP.DLL", "KXDISP.DLL").result, 0u); // released: installs
        EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), Bytes("new"));
    }
}

// A destination with a damaged version resource gives VIF_CANNOTREADDST without VIF_MISMATCH,
// since no versions could be compared; forcing with the temporary name then installs the older
// source.
TEST_F(VersionTest, ADamagedInstalledFileIsReportedAndCanBeForcedOver) {
    std::string damaged = Bytes("new");
    ASSERT_TRUE(Patch(damaged, kFixedSignature, "XXXX"));
    Put("C:\\SRC\\KXDISP.DLL", Bytes("old"));
    Put("C:\\DEST\\KXDISP.DLL", damaged);
    Install r = Run(0, "KXDISP.DLL", "KXDISP.DLL");
    EXPECT_EQ(r.result, static_cast<DWORD>(VIF_TEMPFILE | VIF_CANNOTREADDST));
    Install forced = Run(VIFF_FORCEINSTALL, "KXDISP.DLL", "KXDISP.DLL", "C:\\SRC", "C:\\DEST",
                         "C:\\DEST", r.tmp.c_str());
    EXPECT_EQ(forced.result, 0u);
    EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), Bytes("old"));
}

TEST_F(VersionTest, ATooSmallNameBufferRemovesTheTemporaryCopy) {
    Put("C:\\SRC\\KXDISP.DLL", Bytes("old"));
    Put("C:\\DEST\\KXDISP.DLL", Bytes("new"));
    // Old over new, with the name buffer claimed to hold 4 characters: the name does not fit, so
    // VIF_BUFFTOOSMALL replaces VIF_TEMPFILE, the copy is removed and the needed length is
    // reported, 11 letters plus the NUL.
    Install r = Run(0, "KXDISP.DLL", "KXDISP.DLL", "C:\\SRC", "C:\\DEST", "C:\\DEST", "", 4);
    EXPECT_EQ(r.result, static_cast<DWORD>(VIF_BUFFTOOSMALL | VIF_MISMATCH | VIF_SRCOLD));
    EXPECT_EQ(r.tmp_len, std::strlen("VER0000.TMP") + 1);
    EXPECT_EQ(Names("C:\\DEST"), std::vector<std::string>{"KXDISP.DLL"});
}

// szCurDir (C:\OLD) holds the copy compared against even though C:\DEST is empty, so installing
// the old release over it is refused with VIF_SRCOLD.
TEST_F(VersionTest, ACopyInAnotherDirectoryIsComparedAndThenRemoved) {
    ASSERT_TRUE(CreateDirectoryA("C:\\OLD", nullptr));
    // The copy in szCurDir is the one compared.
    Put("C:\\OLD\\KXDISP.DLL", Bytes("new"));
    Put("C:\\SRC\\KXDISP.DLL", Bytes("old"));
    Install r = Run(0, "KXDISP.DLL", "KXDISP.DLL", "C:\\SRC", "C:\\DEST", "C:\\OLD");
    EXPECT_EQ(r.result, static_cast<DWORD>(VIF_TEMPFILE | VIF_MISMATCH | VIF_SRCOLD));
    // The temporary copy is removed because the cases expect C:\DEST to hold only the installed
    // file.
    DeleteFileA(("C:\\DEST\\" + r.tmp).c_str());

    // After a successful install the copy in szCurDir is deleted, unless VIFF_DONTDELETEOLD is set
    // or the file is in use; a failed deletion shows only as VIF_CANNOTDELETECUR, while the
    // install itself succeeds.
    struct Case {
        const char* name;
        DWORD flags;
        bool in_use;
        DWORD result;
        bool old_stays;
    } cases[] = {
        {"removed", 0, false, 0, false},
        {"kept with VIFF_DONTDELETEOLD", VIFF_DONTDELETEOLD, false, 0, true},
        {"in use: installed, but the old copy stays", 0, true, VIF_CANNOTDELETECUR, true},
    };
    // From here the source is the newer release, so every case installs.
    Put("C:\\SRC\\KXDISP.DLL", Bytes("new"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("C:\\OLD\\KXDISP.DLL", Bytes("old"));
        // The previous case's installed file is removed, so each case installs into an empty
        // destination.
        DeleteFileA("C:\\DEST\\KXDISP.DLL");
        w95::InUseHold hold;
        if (c.in_use) {
            ASSERT_TRUE(w95::hold_in_use("C:\\OLD\\KXDISP.DLL", hold));
        }
        EXPECT_EQ(Run(c.flags, "KXDISP.DLL", "KXDISP.DLL", "C:\\SRC", "C:\\DEST", "C:\\OLD").result,
                  c.result);
        EXPECT_EQ(ReadHost(HostC("C:\\DEST\\KXDISP.DLL")), Bytes("new"));
        EXPECT_EQ(HostExists(HostC("C:\\OLD\\KXDISP.DLL")), c.old_stays);
    }
}

// The same fixture with drive C: capped at 1000 free bytes through the machine options.
class FullDriveTest : public VersionTest {
  protected:
    void Configure(w95::MachineOptions& options) override { options.free_caps['C'] = 1000; }
};

TEST_F(FullDriveTest, ASourceLargerThanTheFreeSpaceIsRefusedWhole) {
    Put("C:\\SRC\\SMALL.TXT", std::string(600, 's'));
    Put("C:\\SRC\\KXDISP.DLL", Bytes("new")); // some kilobytes
    ASSERT_GT(Bytes("new").size(), 1000u);
    // A source larger than the free space is refused before copying, with no partial file; the
    // 600-byte source still fits afterwards, showing that the refusal used none of the 1000 bytes.
    Install r = Run(0, "KXDISP.DLL", "KXDISP.DLL");
    EXPECT_EQ(r.result, static_cast<DWORD>(VIF_CANNOTCREATE | VIF_OUTOFSPACE));
    EXPECT_TRUE(Names("C:\\DEST").empty());
    EXPECT_EQ(Run(0, "SMALL.TXT", "SMALL.TXT").result, 0u);
}

// Plain sources are copied whole and byte-exact whatever their size, and the
// installed file keeps the time of its source.
TEST_F(VersionTest, PlainSourcesAreCopiedByteExactWithTheirTime) {
    // 3 MiB plus 17 bytes; the i/4093 term keeps the pattern from repeating every 256 bytes, so a
    // misplaced block would not compare equal.
    std::string big;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        big += static_cast<char>((i * 131 + i / 4093) & 0xFF);
    // Edge cases include an empty file, a single byte, a file starting with MZ that is no program,
    // and a 4-byte file holding only "SZDD", which must be copied as plain data.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"EMPTY.TXT", ""},
        {"ONE.TXT", "x"},
        {"README.TXT", "Some text of a readme.\r\n"},
        {"BIG.BIN", big},
        {"NOTAPROG.EXE", "MZ and nothing of a program after it"},
        {"SHORT.BIN", "SZDD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(std::string("C:\\SRC\\") + c.name, c.bytes);
        // Access and modification times are both set to 1000000000 seconds; only the modification
        // time is checked after the install.
        struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, HostC(std::string("C:\\SRC\\") + c.name).c_str(), times, 0),
                  0);
        Install r = Run(0, c.name, c.name);
        EXPECT_EQ(r.result, 0u) << std::hex << r.result;
        const std::string installed = HostC(std::string("C:\\DEST\\") + c.name);
        // EXPECT_TRUE on == keeps a failure from printing megabytes of bytes.
        EXPECT_TRUE(ReadHost(installed) == c.bytes);
        struct stat st;
        ASSERT_EQ(stat(installed.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    }
    // Exactly one name per case shows that no temporary copy was left.
    EXPECT_EQ(Names("C:\\DEST").size(), std::size(cases)); // no temporary copy left
}

// A named pipe on the distribution is no file to install: refused at once,
// not waited on.
TEST_F(VersionTest, APipeAsSourceIsRefusedWithoutWaiting) {
    // The fifo never gets a writer, so a blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(HostC("C:\\SRC\\PIPE.DAT").c_str(), 0644), 0);
    EXPECT_EQ(Run(0, "PIPE.DAT", "PIPE.DAT").result, static_cast<DWORD>(VIF_CANNOTREADSRC));
    EXPECT_TRUE(Names("C:\\DEST").empty());
}

// A source drive on another host file system than the destination.
class OtherFileSystemTest : public VersionTest {
  protected:
    // mkdtemp replaces the Xs and returns null on failure; shm_ then stays empty and the test
    // skips.
    void Configure(w95::MachineOptions& options) override {
        char pattern[] = "/dev/shm/w95test.XXXXXX";
        if (mkdtemp(pattern))
            shm_ = pattern;
        options.drives['D'] = shm_;
    }
    // The temporary folder is removed before the base TearDown runs.
    void TearDown() override {
        if (!shm_.empty())
            std::filesystem::remove_all(shm_);
        VersionTest::TearDown();
    }
    std::string shm_;
};

TEST_F(OtherFileSystemTest, ASourceOnAnotherFileSystemIsCopiedWhole) {
    if (shm_.empty())
        GTEST_SKIP() << "no /dev/shm to hold a second file system";
    std::string bytes;
    for (int i = 0; i < 2 * 1024 * 1024 + 3; ++i)
        bytes += static_cast<char>((i * 7 + i / 511) & 0xFF);
    WriteHost(shm_ + "/DATA.BIN", bytes);
    Install r = Run(0, "DATA.BIN", "DATA.BIN", "D:\\");
    EXPECT_EQ(r.result, 0u) << std::hex << r.result;
    EXPECT_TRUE(ReadHost(HostC("C:\\DEST\\DATA.BIN")) == bytes);
}

// ---- Compressed sources ----

TEST_F(VersionTest, CompressedSourcesAreExpandedByteExact) {
    if (!HaveMscompress())
        GTEST_SKIP() << "mscompress (Debian package mscompress) is not installed";
    // mscompress writes each packed file beside its original in this host scratch folder.
    std::string scratch = Scratch("compress");
    std::string pattern;
    for (int i = 0; i < 70000; ++i)
        pattern += static_cast<char>((i * 37 + i / 251) & 0xFF);
    // Compressed names follow compressed_name, except in the last case, which is stored under its
    // plain name and must be recognised as compressed by its content alone.
    struct Case {
        const char* name;
        std::string original;
        const char* plain;      // name given to VerInstallFileA
        const char* compressed; // name on the disk
    } cases[] = {
        // (mscompress itself mangles files of fewer than 16 bytes.)
        {"a library", Bytes("new"), "KXDISP.DLL", "KXDISP.DL_"},
        {"70000 bytes of mixed data", pattern, "DATA.BIN", "DATA.BI_"},
        {"a megabyte of one byte, compressed as far as it goes", std::string(1 << 20, '\0'),
         "ZEROS.BIN", "ZEROS.BI_"},
        {"a name with a short extension", "Read this first.\r\n", "READ.ME", "READ.ME_"},
        {"compressed under its own name", "The same name, compressed.\r\n", "SAME.TXT", "SAME.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host = scratch + "/" + c.plain;
        WriteHost(host, c.original);
        std::string packed = Compress(host);
        // A packed file that does not begin with SZDD would make the comparison below meaningless.
        ASSERT_EQ(packed.substr(0, 4), "SZDD");
        Put(std::string("C:\\SRC\\") + c.compressed, packed);
        // VerInstallFileA is given the plain name, finds the compressed file and writes the
        // expanded bytes under the plain name.
        Install r = Run(0, c.plain, c.plain);
        EXPECT_EQ(r.result, 0u) << std::hex << r.result;
        EXPECT_EQ(ReadHost(HostC(std::string("C:\\DEST\\") + c.plain)), c.original);
    }
}

TEST_F(VersionTest, DamagedCompressedFilesAreRefusedWithNothingWritten) {
    if (!HaveMscompress())
        GTEST_SKIP() << "mscompress (Debian package mscompress) is not installed";
    // One packed library is altered per case; each case must give only VIF_CANNOTREADSRC and leave
    // C:\DEST empty even when forced, so no partly expanded file survives.
    std::string host = Scratch("compress") + "/KXDISP.DLL";
    WriteHost(host, Bytes("new"));
    const std::string packed = Compress(host);
    // More than 40 bytes guarantees a header and some compressed data to cut and patch.
    ASSERT_GT(packed.size(), 40u);
    // Writes length into bytes 10 to 13, low byte first, the field that the 14-byte header case
    // ends with; 10 becomes 0A 00 00 00.
    auto with_length = [&](uint32_t length) {
        std::string p = packed;
        for (int i = 0; i < 4; ++i)
            p[10 + i] = static_cast<char>(length >> (8 * i));
        return p;
    };
    // The cuts stop in mid-stream, right after 14 bytes, or at 12; the lengths claim one byte more
    // than the library, 0xFFFFFFFF, or 10; the last case replaces byte 8 with 'B'.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in half", packed.substr(0, packed.size() / 2)},
        {"only the header", packed.substr(0, 14)},
        {"a header cut short", packed.substr(0, 12)},
        {"a length larger than the data",
         with_length(static_cast<uint32_t>(Bytes("new").size() + 1))},
        {"a length of 4 GB", with_length(0xFFFFFFFFu)},
        {"a length shorter than the data", with_length(10)},
        {"another compression mode", packed.substr(0, 8) + "B" + packed.substr(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("C:\\SRC\\KXDISP.DL_", c.bytes);
        Install r = Run(VIFF_FORCEINSTALL, "KXDISP.DLL", "KXDISP.DLL");
        EXPECT_EQ(r.result, static_cast<DWORD>(VIF_CANNOTREADSRC)) << std::hex << r.result;
        EXPECT_TRUE(Names("C:\\DEST").empty());
    }
}

// An extension's last letter becomes '_' from three letters up, shorter extensions get '_'
// appended, a name without a dot gets "._", and only the last dot counts.
TEST(CompressedNameTest, TheLastLetterOfTheExtensionBecomesAnUnderscore) {
    struct Case {
        const char* name;
        const char* compressed;
    } cases[] = {
        {"SETUP.EXE", "SETUP.EX_"},
        {"READ.ME", "READ.ME_"},
        {"A.B", "A.B_"},
        {"README", "README._"},
        {"long.name.html", "long.name.htm_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w95::compressed_name(c.name), c.compressed);
    }
}

// ---- OpenFile, drives, global memory ----

TEST_F(VersionTest, OpenFileTellsWhetherAFileExists) {
    // OpenFile with OF_EXIST must find this long name by its short alias or in any case, and must
    // report it as stored.
    Put("C:\\SRC\\Long File Name.txt", "x");
    // The error codes tell a missing file, a missing folder, a folder given as a file and A: with
    // no disk apart.
    struct Case {
        const char* path;
        bool exists;
        WORD error;
        const char* full;
    } cases[] = {
        {"C:\\SRC\\LONGFI~1.TXT", true, 0, "C:\\SRC\\Long File Name.txt"},
        {"c:\\src\\long file name.TXT", true, 0, "C:\\SRC\\Long File Name.txt"},
        {"C:\\SRC\\NONE.TXT", false, ERROR_FILE_NOT_FOUND, ""},
        {"C:\\NOWHERE\\NONE.TXT", false, ERROR_PATH_NOT_FOUND, ""},
        {"C:\\SRC", false, ERROR_ACCESS_DENIED, ""},
        {"A:\\SETUP.EXE", false, ERROR_NOT_READY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OFSTRUCT of;
        HFILE h = OpenFile(c.path, &of, OF_EXIST);
        EXPECT_EQ(h != HFILE_ERROR, c.exists);
        EXPECT_EQ(of.nErrCode, c.error);
        if (c.exists) {
            EXPECT_STREQ(of.szPathName, c.full);
            // fFixedDisk is expected because C: is a fixed drive.
            EXPECT_TRUE(of.fFixedDisk);
        }
    }
}

// GHND gives movable, zero-filled memory; locks nest, so two locks need two unlocks, and only the
// unlock that reaches zero returns FALSE.
TEST_F(VersionTest, GlobalMemoryHandlesAreCheckedOnEveryUse) {
    HGLOBAL movable = GlobalAlloc(GHND, 64);
    ASSERT_NE(movable, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(movable));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0] | p[63], 0); // zero-filled
    EXPECT_EQ(GlobalLock(movable), p);
    EXPECT_TRUE(GlobalUnlock(movable)); // still locked once
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GlobalFree(movable), nullptr);
    // Freed: every use fails, no crash.
    EXPECT_EQ(GlobalLock(movable), nullptr);
    // A failed GlobalFree returns the handle it was given instead of NULL.
    EXPECT_EQ(GlobalFree(movable), movable);
    // A value never returned by GlobalAlloc must be rejected with ERROR_INVALID_HANDLE, not
    // dereferenced.
    HGLOBAL bogus = reinterpret_cast<HGLOBAL>(0x1234);
    EXPECT_EQ(GlobalLock(bogus), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- Removable drives ----

class RemovableDriveTest : public MachineTest {
  protected:
    // Two host folders act as disks, each with a tag file that shows which disk sits in a drive:
    // A: starts with disk1, E: maps disk2 as a fixed drive, and D: is removable with no disk yet.
    void Configure(w95::MachineOptions& options) override {
        disk1_ = root_ + "/disk1";
        disk2_ = root_ + "/disk2";
        std::filesystem::create_directories(disk1_);
        std::filesystem::create_directories(disk2_);
        WriteHost(disk1_ + "/DISK1.TAG", "one");
        WriteHost(disk2_ + "/DISK2.TAG", "two");
        options.drives['A'] = disk1_;
        options.drives['D'] = "";
        options.drives['E'] = disk2_;
        options.removable = "D";
    }

    // Runs the w95 tool from W95_TEST_BIN, or the current folder when unset; W95_MACHINE names
    // this test's machine, so the tool's changes reach this running process.
    int W95(const std::string& args, std::string* out = nullptr) {
        const char* bin = std::getenv("W95_TEST_BIN");
        return Shell("W95_MACHINE='" + machine_ + "' '" + std::string(bin ? bin : ".") + "/w95' " +
                         args,
                     out);
    }

    // The error is cleared first so that a test reads only this call's error, such as
    // ERROR_NOT_READY after an eject.
    DWORD Attributes(const char* path) {
        SetLastError(0);
        return GetFileAttributesA(path);
    }

    std::string disk1_, disk2_;
};

// "a:" without a backslash counts as a root, but a path below a root or an empty string does not;
// a null root means the current drive.
TEST_F(RemovableDriveTest, DriveTypes) {
    struct Case {
        const char* root;
        UINT type;
    } cases[] = {
        {"A:\\", DRIVE_REMOVABLE},
        {"a:", DRIVE_REMOVABLE},
        {"D:\\", DRIVE_REMOVABLE},
        {"C:\\", DRIVE_FIXED},
        {"E:\\", DRIVE_FIXED},
        {"Q:\\", DRIVE_NO_ROOT_DIR},
        {"C:\\WINDOWS", DRIVE_NO_ROOT_DIR},
        {"", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(GetDriveTypeA(c.root), c.type);
    }
    EXPECT_EQ(GetDriveTypeA(nullptr), static_cast<UINT>(DRIVE_FIXED)); // the current drive, C:
}

// The disk verb swaps what the running process sees without a restart: once disk2 is in A:,
// DISK1.TAG vanishes and DISK2.TAG appears.
TEST_F(RemovableDriveTest, TheDiskVerbChangesWhatThisRunningProcessSees) {
    ASSERT_NE(Attributes("A:\\DISK1.TAG"), INVALID_FILE_ATTRIBUTES);
    std::string out;
    ASSERT_EQ(W95("disk A: '" + disk2_ + "'", &out), 0) << out;
    EXPECT_EQ(Attributes("A:\\DISK1.TAG"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(Attributes("A:\\DISK2.TAG"), INVALID_FILE_ATTRIBUTES);

    // After an eject the drive is still removable but holds no disk, so lookups fail with
    // ERROR_NOT_READY.
    ASSERT_EQ(W95("disk A: --eject", &out), 0) << out;
    EXPECT_EQ(Attributes("A:\\DISK2.TAG"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(GetDriveTypeA("A:\\"), static_cast<UINT>(DRIVE_REMOVABLE));

    // A lower-case drive letter is accepted; D: starts empty and now receives disk1.
    ASSERT_EQ(W95("disk d: '" + disk1_ + "'", &out), 0) << out;
    EXPECT_NE(Attributes("D:\\DISK1.TAG"), INVALID_FILE_ATTRIBUTES);
    // With no arguments the verb lists the drives and shows folders in canonical form, so the
    // expectation canonicalises disk1_ too.
    ASSERT_EQ(W95("disk", &out), 0);
    EXPECT_NE(out.find("A: (no disk)"), std::string::npos) << out;
    EXPECT_NE(out.find("D: " + std::filesystem::canonical(disk1_).string()), std::string::npos)
        << out;

    // Status 1 marks a refused request (a fixed or unknown drive, a missing folder), and 2 marks
    // malformed arguments (no folder and no --eject, a two-letter drive).
    struct Bad {
        const char* args;
        int status;
    } bad[] = {
        {"disk C: /tmp", 1}, // not removable
        {"disk E: /tmp", 1}, // not removable
        {"disk Q: /tmp", 1}, // no such drive
        {"disk A: /no/such/folder", 1},
        {"disk A:", 2},
        {"disk AB: /tmp", 2},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        EXPECT_EQ(W95(b.args, &out), b.status) << out;
    }
    EXPECT_NE(Attributes("D:\\DISK1.TAG"), INVALID_FILE_ATTRIBUTES); // unchanged by the refusals
    ASSERT_EQ(W95("help disk", &out), 0);
    EXPECT_NE(out.find("usage: w95 disk"), std::string::npos);
}

// The script is loaded and started before any box appears, and each block acts only when a box
// with its title is shown, so SETUP2.CAB is absent until the first box; "disks/second" is found
// relative to the script's folder.
TEST_F(RemovableDriveTest, AScriptActionInsertsTheNextDiskAtAPrompt) {
    std::string scripts = Scratch("scripts");
    std::filesystem::create_directories(scripts + "/disks/second");
    WriteHost(scripts + "/disks/second/SETUP2.CAB", "second disk");
    WriteHost(scripts + "/test.w95", "box \"Insert Disk\"\n"
                                     "    disk A: \"disks/second\"\n"
                                     "    click ok\n"
                                     "box \"Eject\"\n"
                                     "    disk A: eject\n"
                                     "    click ok\n");
    w95::automation::ScriptError error;
    auto script = w95::automation::load_script(scripts + "/test.w95", error);
    ASSERT_TRUE(script) << error.to_string();
    w95::automation::run_script(std::move(*script));

    EXPECT_EQ(Attributes("A:\\SETUP2.CAB"), INVALID_FILE_ATTRIBUTES);
    // The script answers this box by putting the second disk into A: and clicking OK, so
    // MessageBoxA returns IDOK and the file is visible at once.
    EXPECT_EQ(MessageBoxA(nullptr, "Please insert disk 2.", "Insert Disk", MB_OKCANCEL), IDOK);
    EXPECT_NE(Attributes("A:\\SETUP2.CAB"), INVALID_FILE_ATTRIBUTES);
    // The second box ejects the disk, leaving A: empty and not ready.
    EXPECT_EQ(MessageBoxA(nullptr, "Take the disk out.", "Eject", MB_OKCANCEL), IDOK);
    EXPECT_EQ(Attributes("A:\\SETUP2.CAB"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST(DiskActionScriptTest, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"box \"x\"\n  disk A \"f\"\n", "'A' is not a drive"},
        {"box \"x\"\n  disk \"A:\" \"f\"\n", "is not a drive"},
        {"box \"x\"\n  disk A:\n", "disk A: eject"},
        {"box \"x\"\n  disk A: \"\"\n", "the folder is empty"},
        {"box \"x\"\n  disk A: folder\n", "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        w95::automation::ScriptError error;
        EXPECT_FALSE(w95::automation::parse_script(c.script, "/s/test.w95", error));
        EXPECT_EQ(error.line, 2);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

} // namespace
