// reg_api.cpp: the Win32 registry calls (RegCreateKeyExA, RegOpenKeyExA,
// RegQueryValueExA, RegSetValueExA, RegDeleteKeyA, RegEnumKeyExA, RegDeleteValueA,
// RegCloseKey).  They check the caller's pointers and buffers and leave the
// work to the layer's registry (registry.h).  Like Windows, they return their
// result code and leave the last-error value alone.
#include "registry.h"

#include <cstring>

extern "C" {

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                            DWORD /*dwOptions*/, REGSAM samDesired,
                            LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    HKEY result = nullptr;
    DWORD disposition = 0;
    LONG r =
        w95::registry_create_key(hKey, lpSubKey ? lpSubKey : "", samDesired, result, disposition);
    if (r == ERROR_SUCCESS) {
        *phkResult = result;
        if (lpdwDisposition)
            *lpdwDisposition = disposition;
    }
    return r;
}

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                          PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    HKEY result = nullptr;
    LONG r = w95::registry_open_key(hKey, lpSubKey ? lpSubKey : "", samDesired, result);
    if (r == ERROR_SUCCESS)
        *phkResult = result;
    return r;
}

// lpData null asks for the size only; a buffer too small gives ERROR_MORE_DATA
// with the size needed (the buffer's content is then undefined).
LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    std::string data;
    LONG r = w95::registry_query_value(hKey, lpValueName ? lpValueName : "", type, data);
    if (r != ERROR_SUCCESS)
        return r;
    if (lpType)
        *lpType = type;
    if (!lpcbData)
        return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(data.size());
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size > 0)
            std::memcpy(lpData, data.data(), size);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// Stores exactly cbData bytes, whatever the type (a REG_SZ's NUL counts only
// when the caller includes it).
LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                           const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    return w95::registry_set_value(hKey, lpValueName ? lpValueName : "", dwType, data);
}

// Removes the key with all its subkeys, as Windows 95 does.
LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return w95::registry_delete_key(hKey, lpSubKey);
}

// The name (and an empty class) of the subkey at dwIndex.  The counts are
// in characters: the buffer's size in, the name's length without its NUL
// out; a name that does not fit is ERROR_MORE_DATA and nothing is written.
LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    std::string name;
    LONG r = w95::registry_enum_key(hKey, dwIndex, name);
    if (r != ERROR_SUCCESS)
        return r;
    if (*lpcchName <= name.size())
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass) {
        if (*lpcchClass < 1)
            return ERROR_MORE_DATA;
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return w95::registry_delete_value(hKey, lpValueName ? lpValueName : "");
}

LONG WINAPI RegCloseKey(HKEY hKey) {
    return w95::registry_close_key(hKey);
}

} // extern "C"
