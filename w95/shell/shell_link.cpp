// shell_link.cpp: the shell link object (CLSID_ShellLink): IShellLinkA for
// its properties and IPersistFile to write and read it as a .lnk file.
// Owns nothing beyond each object; lnk_format.cpp holds the file format.
//
// Rules kept from Windows:
//   - SetPath records the target as given and, when the file exists, its
//     attributes, size and times, which go into the link's header; a full
//     path with a drive letter is also saved as the link's local base path;
//   - Save writes the relative path from the link's folder to the target
//     (".\KV.EXE", "..\KORVEX\KV.EXE") when both lie on one drive, or from
//     the file given to SetRelativePath;
//   - Load replaces every property at once, and only when the whole file is
//     a sound shell link: a damaged file leaves the object as it was;
//   - getters copy at most cch - 1 characters and a terminating zero; GetPath
//     gives S_FALSE and an empty text when the link has no target;
//   - a property too long for the system (MAX_PATH for paths, 1024 for the
//     description and arguments) is refused with E_INVALIDARG.
// Files are named by Windows paths of the machine and go through the
// kernel's file functions, so drives, 8.3 aliases, files in use and full
// disks behave as for any other file.
#include "shell_link.h"

#include "lnk_format.h"

#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace w95 {

namespace {

constexpr size_t kMaxTextLength = 1023; // INFOTIPSIZE - 1

// `text` (NULL is an empty text) when it fits in `limit` characters.
bool accept_text(LPCSTR text, size_t limit, std::string& out) {
    std::string value = text ? text : "";
    if (value.size() > limit)
        return false;
    out = std::move(value);
    return true;
}

HRESULT copy_out(const std::string& value, LPSTR buffer, int cch) {
    if (!buffer || cch <= 0)
        return E_INVALIDARG;
    lstrcpynA(buffer, value.c_str(), cch);
    return S_OK;
}

HRESULT last_error_result() {
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// A wide path of the caller in the machine's code page; false when it does
// not convert or is too long.
bool narrow_path(LPCOLESTR wide, std::string& out) {
    if (!wide)
        return false;
    char buffer[MAX_PATH];
    BOOL defaulted = FALSE;
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer, MAX_PATH, nullptr, &defaulted) ||
        defaulted)
        return false;
    out = buffer;
    return !out.empty();
}

std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The path of `target` relative to the folder that holds `link_file`, both
// full Windows paths; empty when they are on different drives.
std::string relative_path_between(const std::string& link_file, const std::string& target) {
    if (link_file.size() < 3 || target.size() < 3 || link_file[1] != ':' || target[1] != ':' ||
        std::toupper(static_cast<unsigned char>(link_file[0])) !=
            std::toupper(static_cast<unsigned char>(target[0])))
        return {};
    std::vector<std::string> from = split_path(link_file.substr(3));
    if (!from.empty())
        from.pop_back(); // the link file itself
    const std::vector<std::string> to = split_path(target.substr(3));
    size_t common = 0;
    while (common < from.size() && common + 1 < to.size() &&
           lstrcmpiA(from[common].c_str(), to[common].c_str()) == 0)
        ++common;
    std::string out;
    for (size_t i = common; i < from.size(); ++i)
        out += "..\\";
    if (out.empty())
        out = ".\\";
    for (size_t i = common; i < to.size(); ++i)
        out += to[i] + (i + 1 < to.size() ? "\\" : "");
    return out;
}

std::string full_path(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(buffer) : std::string();
}

bool read_machine_file(const std::string& path, std::string& bytes, HRESULT& result) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result = last_error_result();
        return false;
    }
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE || size > kMaxShellLinkFileSize) {
        CloseHandle(file);
        result = STG_E_INVALIDHEADER;
        return false;
    }
    bytes.assign(size, '\0');
    DWORD got = 0;
    const BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &got, nullptr);
    CloseHandle(file);
    if (!ok || got != size) {
        result = STG_E_READFAULT;
        return false;
    }
    return true;
}

// Writes the whole file or, failing that, removes what was written.
HRESULT write_machine_file(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_error_result();
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const HRESULT failure = last_error_result();
    CloseHandle(file);
    if (!ok || written != bytes.size()) {
        DeleteFileA(path.c_str());
        return FAILED(failure) && failure != E_FAIL ? failure : STG_E_WRITEFAULT;
    }
    return S_OK;
}

class ShellLink final : public IShellLinkA, public IPersistFile {
  public:
    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IShellLinkA)
            *object = static_cast<IShellLinkA*>(this);
        else if (riid == IID_IPersistFile || riid == IID_IPersist)
            *object = static_cast<IPersistFile*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // ---- IShellLinkA ----
    HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* find_data,
                                      DWORD flags) override {
        if (!file || cch <= 0)
            return E_INVALIDARG;
        if (find_data)
            std::memset(find_data, 0, sizeof *find_data);
        std::string path = link_.target;
        if (path.empty()) {
            file[0] = '\0';
            return S_FALSE;
        }
        char short_path[MAX_PATH];
        if ((flags & SLGP_SHORTPATH) && GetShortPathNameA(path.c_str(), short_path, MAX_PATH))
            path = short_path;
        if (find_data) {
            HANDLE search = FindFirstFileA(link_.target.c_str(), find_data);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
            } else {
                // The target as it was when the link was made.
                std::memset(find_data, 0, sizeof *find_data);
                find_data->dwFileAttributes = link_.file_attributes;
                find_data->nFileSizeLow = link_.file_size;
                find_data->ftCreationTime = link_.creation_time;
                find_data->ftLastAccessTime = link_.access_time;
                find_data->ftLastWriteTime = link_.write_time;
                const size_t slash = link_.target.find_last_of('\\');
                lstrcpynA(find_data->cFileName, link_.target.c_str() + slash + 1, MAX_PATH);
            }
        }
        return copy_out(path, file, cch);
    }
    HRESULT STDMETHODCALLTYPE GetIDList(LPITEMIDLIST* list) override {
        if (!list)
            return E_INVALIDARG;
        *list = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetIDList(LPCITEMIDLIST list) override {
        char path[MAX_PATH];
        if (!list || !SHGetPathFromIDListA(list, path))
            return E_INVALIDARG;
        return SetPath(path);
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int cch) override {
        return copy_out(link_.description, name, cch);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) override {
        return set(name, kMaxTextLength, link_.description);
    }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int cch) override {
        return copy_out(link_.working_dir, dir, cch);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) override {
        return set(dir, MAX_PATH - 1, link_.working_dir);
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int cch) override {
        return copy_out(link_.arguments, args, cch);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) override {
        return set(args, kMaxTextLength, link_.arguments);
    }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* hotkey) override {
        if (!hotkey)
            return E_INVALIDARG;
        *hotkey = link_.hotkey;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD hotkey) override {
        link_.hotkey = hotkey;
        dirty_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* show) override {
        if (!show)
            return E_INVALIDARG;
        *show = link_.show_command;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int show) override {
        link_.show_command = show;
        dirty_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR icon_path, int cch, int* index) override {
        if (!index)
            return E_INVALIDARG;
        *index = link_.icon_index;
        return copy_out(link_.icon_location, icon_path, cch);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR icon_path, int index) override {
        const HRESULT result = set(icon_path, MAX_PATH - 1, link_.icon_location);
        if (SUCCEEDED(result))
            link_.icon_index = index;
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR path, DWORD) override {
        return set(path, MAX_PATH - 1, relative_to_);
    }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override {
        if (link_.target.empty())
            return S_FALSE;
        return GetFileAttributesA(link_.target.c_str()) == INVALID_FILE_ATTRIBUTES ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) override {
        const HRESULT result = set(file, MAX_PATH - 1, link_.target);
        if (FAILED(result))
            return result;
        link_.file_attributes = 0;
        link_.file_size = 0;
        link_.creation_time = link_.access_time = link_.write_time = FILETIME{};
        WIN32_FIND_DATAA found;
        HANDLE search = link_.target.empty() ? INVALID_HANDLE_VALUE
                                             : FindFirstFileA(link_.target.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            link_.file_attributes = found.dwFileAttributes;
            link_.file_size = found.nFileSizeLow;
            link_.creation_time = found.ftCreationTime;
            link_.access_time = found.ftLastAccessTime;
            link_.write_time = found.ftLastWriteTime;
        }
        return S_OK;
    }

    // ---- IPersistFile ----
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR file_name, DWORD) override {
        std::string path;
        if (!narrow_path(file_name, path))
            return E_INVALIDARG;
        std::string bytes;
        HRESULT result = S_OK;
        if (!read_machine_file(path, bytes, result))
            return result;
        ShellLinkData loaded;
        std::string error;
        if (!decode_shell_link(bytes, loaded, error))
            return STG_E_INVALIDHEADER;
        // A link without a local path finds its target through the relative one.
        if (loaded.target.empty() && !loaded.relative_path.empty()) {
            const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
            loaded.target = full_path(folder + loaded.relative_path);
        }
        link_ = std::move(loaded);
        relative_to_.clear();
        current_file_ = full_path(path);
        dirty_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR file_name, BOOL remember) override {
        std::string path;
        if (!file_name)
            path = current_file_;
        else if (!narrow_path(file_name, path))
            return E_INVALIDARG;
        path = full_path(path);
        if (path.empty())
            return E_INVALIDARG;
        ShellLinkData saved = link_;
        // A full path stays as given (a folder keeps its closing '\').
        const bool absolute =
            link_.target.size() >= 3 && link_.target[1] == ':' && link_.target[2] == '\\';
        const std::string target =
            link_.target.empty() || absolute ? link_.target : full_path(link_.target);
        if (!target.empty() && target.size() >= 3 && target[1] == ':') {
            saved.target = target;
            char root[4] = {target[0], ':', '\\', '\0'};
            const UINT type = GetDriveTypeA(root);
            saved.drive_type = type >= 2 && type <= 6 ? type : 3;
        }
        saved.relative_path = relative_path_between(
            relative_to_.empty() ? path : full_path(relative_to_), saved.target);
        std::string bytes;
        if (!encode_shell_link(saved, bytes))
            return E_INVALIDARG;
        const HRESULT result = write_machine_file(path, bytes);
        if (FAILED(result))
            return result;
        if (remember || !file_name) {
            current_file_ = path;
            dirty_ = false;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* file_name) override {
        if (!file_name)
            return E_POINTER;
        const std::string path = current_file_.empty() ? std::string("*.lnk") : current_file_;
        const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
        auto* wide =
            static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(OLECHAR) * static_cast<size_t>(n)));
        if (!wide) {
            *file_name = nullptr;
            return E_OUTOFMEMORY;
        }
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, n);
        *file_name = wide;
        return current_file_.empty() ? S_FALSE : S_OK;
    }

  private:
    HRESULT set(LPCSTR value, size_t limit, std::string& field) {
        if (!accept_text(value, limit, field))
            return E_INVALIDARG;
        dirty_ = true;
        return S_OK;
    }

    std::atomic<ULONG> references_{1};
    ShellLinkData link_;
    std::string relative_to_;  // from SetRelativePath
    std::string current_file_; // last loaded, or saved with fRemember
    bool dirty_ = false;
};

} // namespace

HRESULT create_shell_link(REFIID riid, void** object) {
    auto* link = new ShellLink();
    const HRESULT result = link->QueryInterface(riid, object);
    link->Release(); // the caller's reference, if any, keeps it
    return result;
}

} // namespace w95
