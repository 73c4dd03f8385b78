// shell.cpp: the shell's task allocator (SHGetMalloc), the item identifier
// lists of the folder picker and the Win32 entry points of shlobj.h.  Owns
// the process's allocator object.
//
// An item identifier list of the picker holds one item: a marker and the
// folder's full Windows path, followed by the empty item that ends a list.
#include "folder_picker.h"

#include "../kernel/kernel.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace w95 {

namespace {

// Gives callers of SHGetMalloc one process-wide allocator, and turns the folder picker's chosen
// path into an item identifier list that SHGetPathFromIDListA reads back. SHBrowseForFolderA takes
// the path from pick_folder and builds the list with make_folder_item in memory from that same
// allocator, so a caller frees it through the IMalloc from SHGetMalloc. The allocator's size table
// is shared by every call and guarded by one mutex. The four-byte marker lets SHGetPathFromIDListA
// refuse lists not built here.
constexpr char kItemMarker[4] = {'W', '9', '5', 'F'};

// The allocator's blocks come from malloc; it keeps the size of each live
// block, so GetSize and DidAlloc answer exactly for any pointer.
class TaskAllocator final : public IMalloc {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // IIDs are compared byte for byte against the two values defined below in this file.
        if (std::memcmp(&riid, &IID_IUnknown, sizeof(IID)) == 0 ||
            std::memcmp(&riid, &IID_IMalloc, sizeof(IID)) == 0) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One object for the process: references are counted, never freed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    void* STDMETHODCALLTYPE Alloc(SIZE_T size) override {
        // A zero-byte request still gets a distinct block, while the table records the 0 asked
        // for, so GetSize reports 0.
        void* block = std::malloc(size ? size : 1);
        if (block) {
            std::lock_guard lock(mutex_);
            sizes_[block] = size;
        }
        return block;
    }
    void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) override {
        if (!block)
            return Alloc(size);
        if (size == 0) {
            Free(block);
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        auto it = sizes_.find(block);
        // A block this allocator does not own is refused with nullptr and left untouched.
        if (it == sizes_.end())
            return nullptr;
        void* moved = std::realloc(block, size);
        if (!moved)
            return nullptr;
        // The table entry moves only after realloc succeeds; on failure the old block stays live
        // and recorded.
        sizes_.erase(it);
        sizes_[moved] = size;
        return moved;
    }
    void STDMETHODCALLTYPE Free(void* block) override {
        if (!block)
            return;
        std::lock_guard lock(mutex_);
        // Unknown or already freed pointers are ignored, since erase returns 0 for them.
        if (sizes_.erase(block))
            std::free(block);
    }
    SIZE_T STDMETHODCALLTYPE GetSize(void* block) override {
        std::lock_guard lock(mutex_);
        auto it = sizes_.find(block);
        // (SIZE_T)-1 marks a pointer that is not a live block of this allocator.
        return it == sizes_.end() ? static_cast<SIZE_T>(-1) : it->second;
    }
    int STDMETHODCALLTYPE DidAlloc(void* block) override {
        std::lock_guard lock(mutex_);
        return sizes_.count(block) ? 1 : 0;
    }
    void STDMETHODCALLTYPE HeapMinimize() override {}

  private:
    std::mutex mutex_;
    std::unordered_map<void*, SIZE_T> sizes_;
};

TaskAllocator& task_allocator() {
    static TaskAllocator allocator;
    return allocator;
}

LPITEMIDLIST make_folder_item(const std::string& path) {
    // Item bytes: the cb field, the marker, the path and its zero. For "C:\A" that is 2 + 4 + 5 =
    // 11; the block takes 13, with the two-byte empty item at offset 11.
    const size_t item_size = sizeof(USHORT) + sizeof kItemMarker + path.size() + 1;
    // cb is a USHORT, so an item over 65535 bytes cannot be encoded.
    if (item_size > 0xFFFF)
        return nullptr;
    auto* bytes = static_cast<uint8_t*>(task_allocator().Alloc(item_size + sizeof(USHORT)));
    if (!bytes)
        return nullptr;
    const auto cb = static_cast<USHORT>(item_size);
    std::memcpy(bytes, &cb, sizeof cb);
    std::memcpy(bytes + sizeof cb, kItemMarker, sizeof kItemMarker);
    std::memcpy(bytes + sizeof cb + sizeof kItemMarker, path.c_str(), path.size() + 1);
    const USHORT end = 0;
    std::memcpy(bytes + item_size, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT WINAPI SHGetMalloc(LPMALLOC* allocator) {
    if (!allocator)
        return E_INVALIDARG;
    *allocator = &task_allocator();
    return S_OK;
}

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::optional<std::string> folder =
        pick_folder(info->hwndOwner, info->lpszTitle ? info->lpszTitle : "");
    if (!folder)
        return nullptr;
    if (info->pszDisplayName) {
        // The display name is the last path component, "C:\GAMES" giving "GAMES"; a root such as
        // "C:\" has none and is given whole.
        const size_t slash = folder->find_last_of('\\');
        const std::string name =
            folder->size() <= 3 || slash == std::string::npos ? *folder : folder->substr(slash + 1);
        lstrcpynA(info->pszDisplayName, name.c_str(), MAX_PATH);
    }
    info->iImage = 0;
    return make_folder_item(*folder);
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
    if (!path)
        return FALSE;
    // The output is emptied first so every FALSE return after this leaves an empty string.
    path[0] = '\0';
    if (!list)
        return FALSE;
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    USHORT cb;
    std::memcpy(&cb, bytes, sizeof cb);
    const size_t header = sizeof cb + sizeof kItemMarker;
    // cb must cover the six-byte header plus at least one text byte, and the marker must match.
    if (cb <= header || std::memcmp(bytes + sizeof cb, kItemMarker, sizeof kItemMarker) != 0)
        return FALSE;
    const char* text = reinterpret_cast<const char*>(bytes + header);
    const size_t length = strnlen(text, cb - header);
    // strnlen stays inside the item; a length equal to its bound means no terminating zero within
    // cb, and MAX_PATH or more characters would overrun the caller's buffer.
    if (length >= MAX_PATH || length == cb - header)
        return FALSE;
    std::memcpy(path, text, length + 1);
    return TRUE;
}

} // extern "C"
