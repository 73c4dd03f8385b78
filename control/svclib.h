/*
 * svclib.h: the setup services library SVCLIB32.DLL, as the program sees it.
 *
 * The library does the display-driver work: it describes the installed
 * adapter, turns logical directory ids into paths, and installs or removes
 * the board's driver.  It exports its operations by ordinal only (2 to 6);
 * the program names them as below.  All texts are single-byte.
 */
#ifndef SETUP_SVCLIB_H
#define SETUP_SVCLIB_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(SVCLIB_BUILD)
#define SVCAPI __declspec(dllexport) WINAPI
#elif defined(_WIN32)
#define SVCAPI __declspec(dllimport) WINAPI
#else
#define SVCAPI WINAPI
#endif

/* Ordinal 2: the installed adapter's description (at most size - 1
 * characters, NUL-terminated; empty when unknown).  Result not used. */
int SVCAPI SvcGetAdapterName(char* buffer, int size);

/* Ordinal 3: installs the board's display driver from the script's install
 * section, advancing the two 16-bit progress counters (total, position).
 * 0 when installed. */
int SVCAPI SvcInstallDriver(HWND owner, const char* sourcePath, const char* infPath,
                            const char* description, const char* description2,
                            const char* manufacturer, const char* manufacturer2,
                            const char* installSection, WORD* progress);

/* Ordinal 4: the directory that a logical directory id stands for, without a
 * trailing backslash, into a 260-byte buffer.  Result not used. */
int SVCAPI SvcGetLdidPath(int ldid, char* buffer);

/* Ordinal 5: asks the library about the board; the program reads nothing
 * back.  Result not used. */
int SVCAPI SvcQueryBoardText(char* buffer, int size);

/* Ordinal 6: removes the board's display driver.  Result not used. */
int SVCAPI SvcRemoveDriver(HWND owner);

#ifdef __cplusplus
}
#endif

#endif /* SETUP_SVCLIB_H */
