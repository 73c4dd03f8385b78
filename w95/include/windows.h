/*
 * windows.h of the w95 platform layer.
 *
 * Declares the subset of the Win32 API (single-byte "A" entry points) that the
 * setup program, its tests and its sample programs call, with the types,
 * constants and structures laid out as 32-bit Windows has them.  The layer
 * implements every function declared here; nothing else is declared, so a
 * call the layer does not provide fails to compile instead of failing at run
 * time.  On Windows the SDK's own header is used instead of this one.
 */
#ifndef W95_WINDOWS_H
#define W95_WINDOWS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling conventions have no meaning on the host. */
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV

/* ---- Basic types ---- */

typedef int BOOL;
typedef unsigned char BYTE;
/* WORD, DWORD and LONG take fixed-width host types, so they keep the sizes 32-bit Windows gives
   them (16, 32 and 32 bits) whatever size the host gives int and long. Structures built from them,
   such as WIN32_FIND_DATAA, then keep the Windows layout. */
typedef uint16_t WORD;
typedef uint32_t DWORD;
/* LONG stays signed 32 bits even where the host's long is 64. HRESULT is a LONG, so a code such as
   0x80004005 is negative and FAILED can test it by its sign. */
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef short SHORT;
typedef unsigned short USHORT;
typedef void VOID;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

/* The _PTR types follow the host's pointer width, not 32 bits. On a 64-bit host, WPARAM, LPARAM
   and LRESULT are 64 bits wide, so a pointer fits in them unchanged. */
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef wchar_t WCHAR; /* a UTF-16 code unit on Windows; a whole code point here */
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef UINT* LPUINT;
typedef UINT* PUINT;
/* This is the same type as the SIZE_T typedef in objbase.h. Repeating an identical typedef is
   allowed in C11 and C++, so both headers can be included in either order. */
typedef size_t SIZE_T;
typedef int* LPINT;
typedef WORD* LPWORD;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;

/* Each handle kind becomes a pointer to its own one-field struct, so HWND, HDC and the rest are
   distinct types. Passing one where another is expected is a compile error in C++ and a diagnostic
   in C. */
#define DECLARE_HANDLE(name)                                                                       \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    typedef struct name##__* name

DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HRGN);
/* HCURSOR shares HICON's type, and HMODULE shares HINSTANCE's, so either may be passed for the
   other. HGDIOBJ is void*, which any of the struct handle pointers converts to without a cast. */
typedef HICON HCURSOR;
typedef void* HGDIOBJ;
typedef HINSTANCE HMODULE;
typedef HKEY* PHKEY;
/* REGSAM is the access mask for the samDesired parameter of the registry calls, built from the
   KEY_ rights below. */
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define TRUE 1
#define FALSE 0
#ifndef NULL
/* This definition is used only when no earlier header has defined NULL; stddef.h, included above,
   normally has. */
#define NULL 0
#endif
/* MAX_PATH counts the terminating zero, so a MAX_PATH buffer holds a path of at most 259
   characters. */
#define MAX_PATH 260
/* -1 widened through LONG_PTR sets every bit at the host's pointer width, so this value never
   equals NULL. */
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
/* This is 0xFFFFFFFF, the same bit pattern INVALID_FILE_SIZE uses. */
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

/* Each macro first converts its argument to DWORD_PTR, so pointers and signed values are accepted
   and only their bits are taken. For example, LOBYTE(0x1234) is 0x34 and HIBYTE(0x1234) is 0x12;
   LOWORD(0x12345678) is 0x5678 and HIWORD of it is 0x1234. */
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
/* a becomes the low word and b the high word, each cut to 16 bits first. MAKELONG(0x5678, 0x1234)
   is 0x12345678, and MAKELONG(0x15678, 0) keeps only 0x5678. */
#define MAKELONG(a, b)                                                                             \
    ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
/* This carries a 16-bit resource number in a pointer value instead of a name: MAKEINTRESOURCE(101)
   is the pointer with value 101. Higher bits are dropped, so 0x10065 also gives 0x65. */
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

/* FILETIME keeps a 64-bit count as two 32-bit halves, so the struct aligns to 4 as in Windows. The
   whole value is ((ULONGLONG)dwHighDateTime << 32) | dwLowDateTime. */
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

/* Four 32-bit LONGs make RECT 16 bytes, the Windows layout, whatever the host's long is. */
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

/* ---- Error codes (GetLastError, registry results) ---- */

#define ERROR_SUCCESS 0L
/* NO_ERROR is the same zero as ERROR_SUCCESS, and objbase.h's HRESULT_FROM_WIN32 maps it to S_OK.
   A nonzero code keeps its low 16 bits under 0x80070000, so ERROR_ACCESS_DENIED (5) becomes
   0x80070005 and ERROR_OUTOFMEMORY (14) becomes E_OUTOFMEMORY. */
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_DATA 13L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_WRITE_FAULT 29L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
/* ERROR_NO_MORE_ITEMS shares the value 259 with STILL_ACTIVE of winbase.h, so a bare 259 does not
   say which call produced it. */
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

/* ---- Kernel: errors, strings, time ---- */

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);
void WINAPI Sleep(DWORD dwMilliseconds);
/* GetTickCount returns milliseconds in a DWORD, which wraps after 2^32 ms (about 49.7 days).
   Elapsed time computed as now - start in DWORD arithmetic stays right across one wrap; for
   example, 0x00000010 - 0xFFFFFFF0 is 0x20. */
DWORD WINAPI GetTickCount(void);

int WINAPI lstrlenA(LPCSTR lpString);
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
/* WINAPIV marks the variadic form and, like WINAPI, expands to nothing here. wvsprintfA takes the
   same format with a va_list, for wrappers that receive their own variable arguments. */
int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

/* Code pages.  The machine's ANSI code page is 1252 (Western European);
 * CP_UTF8 is also understood, any other fails with ERROR_INVALID_PARAMETER.
 * As documented: a source length of -1 means "up to and including the
 * terminating zero"; a destination size of 0 returns the size needed; a
 * destination too small fails with ERROR_INSUFFICIENT_BUFFER. */
#define CP_ACP 0
/* Both conversions count in WCHARs. Because WCHAR holds a whole code point here, a character
   outside the Basic Multilingual Plane takes one unit where Windows uses two, so a size computed
   on one platform need not fit the other. */
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
/* For example, with CP_UTF8 and a source length of -1, the two UTF-8 bytes of "é" plus the zero
   need a destination of 2 WCHARs. */
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

/* ---- Kernel: files and directories ---- */

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100

/* The struct is 320 bytes, as on Windows: 44 bytes of attributes, times, size and reserved words,
   then 260 bytes of cFileName and 14 of cAlternateFileName, padded to a multiple of 4. */
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    /* The file size is split at 32 bits: a 5 GiB file has nFileSizeHigh 1 and nFileSizeLow
       0x40000000. */
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    /* This field has room for an 8.3 name of up to 12 characters plus its terminating zero. */
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindClose(HANDLE hFindFile);
DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart);
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster,
                              LPDWORD lpBytesPerSector, LPDWORD lpNumberOfFreeClusters,
                              LPDWORD lpTotalNumberOfClusters);

/* Change notifications: a handle on one directory, signalled (for
 * WaitForSingleObject) once a change of the kinds asked for happens in it
 * after the handle was made, and from then on until it is closed.  The
 * directory itself moved or removed, or its drive showing another disk,
 * signals it too.  Only the directory's own entries are watched: a subtree
 * is refused with ERROR_INVALID_PARAMETER. */
#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010
#define FILE_NOTIFY_CHANGE_SECURITY 0x00000100
HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree,
                                           DWORD dwNotifyFilter);
BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle);

/* Byte-level file access. */
#define GENERIC_READ 0x80000000
/* Access bits combine with |. GENERIC_READ | GENERIC_WRITE is 0xC0000000, which still fits the
   DWORD parameter. */
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
/* Dispositions are the values 1 to 5, and exactly one is passed. OR-ing two of them gives a
   different disposition: CREATE_NEW | CREATE_ALWAYS is OPEN_EXISTING. */
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL WINAPI CloseHandle(HANDLE hObject);

/* ---- Kernel: private profile (INI) files ---- */

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName);
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName);
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);

/* ---- Registry ---- */

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
/* The (LONG) cast makes 0x80000000 and its neighbours negative. On a two's-complement 64-bit host
   they therefore sign-extend to pointer values with all upper bits set. */
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0x00000000
/* These are the two values of RegCreateKeyExA's disposition output, telling whether the key was
   made or was already there. */
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
/* The rights combine the bits above. KEY_READ's low bits 0x19 are KEY_QUERY_VALUE |
   KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY, and KEY_WRITE's 0x6 are KEY_SET_VALUE | KEY_CREATE_SUB_KEY.
   Both share the 0x20000 bit, and KEY_ALL_ACCESS's 0x3F holds all six rights. */
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                            DWORD dwOptions, REGSAM samDesired,
                            LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition);
LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                          PHKEY phkResult);
LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData);
LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                           const BYTE* lpData, DWORD cbData);
LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime);
LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
LONG WINAPI RegCloseKey(HKEY hKey);

/* ---- User: message boxes ---- */

#define MB_OK 0x00000000L
/* uType packs one choice per field: the buttons in the low 4 bits (0 to 5), the icon in the next
   4, the default button at 0x100 or 0x200, and the modality at 0x1000 or 0x2000. For example,
   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124. */
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
/* These are second names for the same icon values, so MB_ICONERROR and MB_ICONHAND cannot be told
   apart. */
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L

/* These are the results MessageBoxA can return; each button of the sets above maps to one of them,
   so MB_YESNO yields IDYES or IDNO. */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

/* ---- Modules and resources ---- */

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

#ifdef __cplusplus
}
#endif

/* Drawing, the window system and processes have headers of their own, as on
 * Windows. */
#include <winbase.h>
#include <wingdi.h>
#include <winuser.h>
#include <winver.h>

#endif /* W95_WINDOWS_H */
