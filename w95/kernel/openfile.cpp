// openfile.cpp: OpenFile (its existence test), GetDriveTypeA and global
// memory (GlobalAlloc and its family).
//
// Rules honoured here:
//   - OpenFile(OF_EXIST) opens the file and closes it again: it succeeds for
//     an existing file that is not a directory, reporting its full path in
//     the OFSTRUCT (cut to 127 characters); it fails with HFILE_ERROR and the
//     error in nErrCode and GetLastError.  Other styles are not provided.
//   - A drive is removable when the machine says so (A: and B: always); a
//     removable drive without a disk is still a drive (DRIVE_REMOVABLE), its
//     files are "not ready".
//   - Movable global memory is a handle; GlobalLock gives its address and
//     counts locks, GlobalFree releases it.  Every handle is checked against
//     this process's table, so a stale or foreign handle fails cleanly.
#include "kernel.h"
#include "machine.h"
#include "path.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace w95 {

namespace {

struct GlobalBlock {
    void* memory = nullptr;
    SIZE_T size = 0;
    unsigned locks = 0;
    bool movable = false;
};

std::mutex& global_mutex() {
    static std::mutex m;
    return m;
}

// Handle (or, for fixed memory, address) -> block.
std::map<uintptr_t, GlobalBlock>& global_blocks() {
    static std::map<uintptr_t, GlobalBlock> blocks;
    return blocks;
}

// Movable handles are small odd-looking numbers that are never addresses.
uintptr_t& next_movable_handle() {
    static uintptr_t next = 0x10002;
    return next;
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle) {
    if (lpReOpenBuff) {
        std::memset(lpReOpenBuff, 0, sizeof *lpReOpenBuff);
        lpReOpenBuff->cBytes = static_cast<BYTE>(sizeof *lpReOpenBuff);
    }
    auto fail = [&](DWORD error) {
        if (lpReOpenBuff)
            lpReOpenBuff->nErrCode = static_cast<WORD>(error);
        set_last_error(error);
        return HFILE_ERROR;
    };
    if (!lpFileName || !lpReOpenBuff || uStyle != OF_EXIST)
        return fail(ERROR_INVALID_PARAMETER);
    ResolvedPath rp;
    DWORD error = 0;
    if (!resolve_path(lpFileName, rp, error))
        return fail(error);
    if (!rp.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (rp.is_dir)
        return fail(ERROR_ACCESS_DENIED);
    lpReOpenBuff->fFixedDisk =
        GetDriveTypeA((std::string(1, rp.drive) + ":\\").c_str()) == DRIVE_FIXED;
    std::strncpy(lpReOpenBuff->szPathName, rp.windows.c_str(), OFS_MAXPATHNAME - 1);
    lpReOpenBuff->szPathName[OFS_MAXPATHNAME - 1] = '\0';
    set_last_error(ERROR_SUCCESS);
    return 1; // the file was opened and closed again; the value is not a handle to use
}

UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
    std::string root = lpRootPathName ? lpRootPathName : current_directory().substr(0, 3);
    if (root.size() < 2 || root[1] != ':' || !std::isalpha(static_cast<unsigned char>(root[0])))
        return DRIVE_NO_ROOT_DIR;
    // "A:", "A:\" and "A:/" name the root; anything longer is not a root.
    if (root.size() > 3 || (root.size() == 3 && root[2] != '\\' && root[2] != '/'))
        return DRIVE_NO_ROOT_DIR;
    const Machine& m = Machine::current();
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    if (!m.drive_root(letter))
        return DRIVE_NO_ROOT_DIR;
    return m.is_removable(letter) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    void* memory = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1)
                                            : std::malloc(dwBytes ? dwBytes : 1);
    if (!memory) {
        set_last_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(global_mutex());
    GlobalBlock block{memory, dwBytes, 0, (uFlags & GMEM_MOVEABLE) != 0};
    uintptr_t key = reinterpret_cast<uintptr_t>(memory);
    if (block.movable) {
        key = next_movable_handle();
        next_movable_handle() += 4;
    }
    global_blocks()[key] = block;
    return reinterpret_cast<HGLOBAL>(key);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(global_mutex());
    auto it = global_blocks().find(reinterpret_cast<uintptr_t>(hMem));
    if (it == global_blocks().end()) {
        set_last_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second.movable)
        ++it->second.locks;
    return it->second.memory;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(global_mutex());
    auto it = global_blocks().find(reinterpret_cast<uintptr_t>(hMem));
    if (it == global_blocks().end()) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // TRUE while the block stays locked; FALSE (with no error) when it is
    // now unlocked, as Windows reports it.
    if (it->second.locks > 0)
        --it->second.locks;
    set_last_error(ERROR_SUCCESS);
    return it->second.locks > 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(global_mutex());
    auto it = global_blocks().find(reinterpret_cast<uintptr_t>(hMem));
    if (it == global_blocks().end()) {
        set_last_error(ERROR_INVALID_HANDLE);
        return hMem;
    }
    std::free(it->second.memory);
    global_blocks().erase(it);
    return nullptr;
}

} // extern "C"
