// modules.h: the layer's side of loaded modules (LoadLibraryA, FreeLibrary,
// LoadStringA): where libraries are searched for, and the resources of a
// loaded module for the layer's dialog, bitmap and version code.
//
// A module is a PE file read whole when it is loaded; its HMODULE is an entry
// of this process's module table, checked on every use.  While a module is
// loaded its file is held in use, as Windows holds a loaded library.
#pragma once

#include "pe_resources.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace w95 {

// The directory of the running program: the first place where a library
// named without a directory is looked for (then the current directory,
// the system directory and the Windows directory).  An empty path restores
// the default, which is the current directory at the time of the search.
void set_program_directory(const std::string& windows_path);

// The host file of the library `name` as LoadLibraryA would find it, by the
// same search; nullopt when the search finds none.
std::optional<std::string> find_library_file(const std::string& name);

// The bytes of a resource of a loaded module (first language when none is
// given).  nullopt with the last error set: ERROR_INVALID_HANDLE for a
// module that is not loaded, ERROR_RESOURCE_DATA_NOT_FOUND when it has no
// resources (the program's own module, a null handle, has none here),
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND.
std::optional<std::vector<uint8_t>>
module_resource(HMODULE module, const ResourceId& type, const ResourceId& name,
                std::optional<uint16_t> language = std::nullopt);

// String `id` of a loaded module in the single-byte code page, whole (not
// cut to any buffer); nullopt with the last error set as above.
std::optional<std::string> module_string(HMODULE module, UINT id);

} // namespace w95
