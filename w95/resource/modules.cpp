// modules.cpp: LoadLibraryA, FreeLibrary and LoadStringA, and the module
// resources of the layer's C++ API.  Owns the process's module table and the
// program-directory setting of the library search.
#include "modules.h"

#include "../base/text.h"
#include "../kernel/inuse.h"
#include "../kernel/kernel.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace w95 {

namespace {

// Not among the codes the program uses, so not in windows.h.
constexpr DWORD kErrorResourceLanguageNotFound = 1815;

struct LoadedModule {
    LoadedModule(std::string path, PeImage pe) : host_path(std::move(path)), image(std::move(pe)) {}
    std::string host_path;
    PeImage image;
    InUseHold hold; // the file stays in use while the module is loaded
    unsigned references = 1;
};

// Handles look like the load addresses Windows gives modules, 64 KB apart
// from 0x10000000.  Each load takes the next free one, so a freed handle is
// not handed out again until the whole range has been used.
constexpr uintptr_t kFirstHandle = 0x10000000;
constexpr uintptr_t kLastHandle = 0x7FFF0000;
constexpr uintptr_t kHandleStep = 0x10000;

struct ModuleTable {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<LoadedModule>> modules;
    uintptr_t next = kFirstHandle;
    std::string program_directory; // empty: the current directory
};

ModuleTable& module_table() {
    static ModuleTable table;
    return table;
}

// The module behind a handle; the table's lock must be held.
LoadedModule* find_module(ModuleTable& table, HMODULE module) {
    auto it = table.modules.find(reinterpret_cast<uintptr_t>(module));
    return it == table.modules.end() ? nullptr : it->second.get();
}

HMODULE add_module(ModuleTable& table, std::unique_ptr<LoadedModule> module) {
    while (table.modules.count(table.next))
        table.next = table.next >= kLastHandle ? kFirstHandle : table.next + kHandleStep;
    const uintptr_t handle = table.next;
    table.next = handle >= kLastHandle ? kFirstHandle : handle + kHandleStep;
    table.modules.emplace(handle, std::move(module));
    return reinterpret_cast<HMODULE>(handle);
}

DWORD lookup_error(ResourceLookup status) {
    switch (status) {
    case ResourceLookup::found:
        return ERROR_SUCCESS;
    case ResourceLookup::no_resources:
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    case ResourceLookup::type_not_found:
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    case ResourceLookup::name_not_found:
        return ERROR_RESOURCE_NAME_NOT_FOUND;
    case ResourceLookup::language_not_found:
        return kErrorResourceLanguageNotFound;
    }
    return ERROR_RESOURCE_NAME_NOT_FOUND;
}

bool has_directory(const std::string& name) {
    return name.find_first_of("\\/:") != std::string::npos;
}

// A file name without an extension gets ".DLL"; a trailing '.' says that the
// name has no extension and is dropped.
std::string with_default_extension(std::string name) {
    const size_t leaf = name.find_last_of("\\/:");
    const std::string last = leaf == std::string::npos ? name : name.substr(leaf + 1);
    if (!last.empty() && last.back() == '.')
        name.pop_back();
    else if (!last.empty() && last.find('.') == std::string::npos)
        name += ".DLL";
    return name;
}

// Finds the file of a library: a name with a directory is taken as it is;
// a bare name is searched in the program directory, the current directory,
// the system directory and the Windows directory, in that order.
bool find_library(const std::string& file, const std::string& program_directory,
                  ResolvedPath& found, DWORD& error) {
    if (has_directory(file)) {
        if (!resolve_path(file.c_str(), found, error)) {
            if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
                error = ERROR_MOD_NOT_FOUND;
            return false;
        }
        if (!found.exists) {
            error = ERROR_MOD_NOT_FOUND;
            return false;
        }
        if (found.is_dir) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        return true;
    }
    const Machine& machine = Machine::current();
    const std::string places[] = {
        program_directory.empty() ? current_directory() : program_directory,
        current_directory(),
        machine.system_dir(),
        machine.windows_dir(),
    };
    for (const std::string& dir : places) {
        DWORD ignored = 0;
        if (resolve_path(join_windows_path(dir, file).c_str(), found, ignored) && found.exists &&
            !found.is_dir)
            return true;
    }
    error = ERROR_MOD_NOT_FOUND;
    return false;
}

} // namespace

void set_program_directory(const std::string& windows_path) {
    std::string full;
    DWORD error = 0;
    if (!windows_path.empty() && !full_windows_path(windows_path.c_str(), full, error))
        full = windows_path; // kept as given; the search then finds nothing there
    ModuleTable& table = module_table();
    std::lock_guard lock(table.mutex);
    table.program_directory = full;
}

std::optional<std::string> find_library_file(const std::string& name) {
    std::string program_directory;
    {
        ModuleTable& table = module_table();
        std::lock_guard lock(table.mutex);
        program_directory = table.program_directory;
    }
    ResolvedPath found;
    DWORD error = 0;
    if (name.empty() || !find_library(name, program_directory, found, error))
        return std::nullopt;
    return found.host;
}

std::optional<std::vector<uint8_t>> module_resource(HMODULE module, const ResourceId& type,
                                                    const ResourceId& name,
                                                    std::optional<uint16_t> language) {
    if (!module) {
        set_last_error(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    ModuleTable& table = module_table();
    std::lock_guard lock(table.mutex);
    LoadedModule* loaded = find_module(table, module);
    if (!loaded) {
        set_last_error(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    ResourceData data = loaded->image.find(type, name, language);
    if (data.status != ResourceLookup::found) {
        set_last_error(lookup_error(data.status));
        return std::nullopt;
    }
    return std::vector<uint8_t>(data.bytes.begin(), data.bytes.end());
}

std::optional<std::string> module_string(HMODULE module, UINT id) {
    if (!module) {
        set_last_error(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    ModuleTable& table = module_table();
    std::lock_guard lock(table.mutex);
    LoadedModule* loaded = find_module(table, module);
    if (!loaded) {
        set_last_error(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    std::u16string text;
    ResourceLookup status = loaded->image.find_string(id, text);
    if (status != ResourceLookup::found) {
        set_last_error(lookup_error(status));
        return std::nullopt;
    }
    return to_windows_1252(text);
}

} // namespace w95

using namespace w95;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!*lpLibFileName) {
        set_last_error(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = module_table();
    std::string program_directory;
    {
        std::lock_guard lock(table.mutex);
        program_directory = table.program_directory;
    }
    ResolvedPath found;
    DWORD error = 0;
    if (!find_library(with_default_extension(lpLibFileName), program_directory, found, error)) {
        set_last_error(error);
        return nullptr;
    }

    std::lock_guard lock(table.mutex);
    for (auto& [handle, module] : table.modules) {
        if (module->host_path == found.host) {
            ++module->references;
            return reinterpret_cast<HMODULE>(handle);
        }
    }
    std::string content;
    if (!read_host_file(found.host, content)) {
        set_last_error(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto image = PeImage::parse(std::vector<uint8_t>(content.begin(), content.end()));
    if (!image) {
        set_last_error(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto module = std::make_unique<LoadedModule>(found.host, std::move(*image));
    module->hold = InUseHold(found.host);
    return add_module(table, std::move(module));
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    ModuleTable& table = module_table();
    std::lock_guard lock(table.mutex);
    LoadedModule* module = find_module(table, hLibModule);
    if (!module) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--module->references == 0)
        table.modules.erase(reinterpret_cast<uintptr_t>(hLibModule));
    return TRUE;
}

// Copies string uID, cut to cchBufferMax - 1 characters, and returns the
// number of characters copied; 0 (with an empty buffer) when there is no
// such string.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto text = module_string(hInstance, uID);
    if (!text) {
        lpBuffer[0] = '\0';
        return 0;
    }
    const size_t count = std::min(text->size(), static_cast<size_t>(cchBufferMax - 1));
    std::memcpy(lpBuffer, text->data(), count);
    lpBuffer[count] = '\0';
    return static_cast<int>(count);
}

} // extern "C"
