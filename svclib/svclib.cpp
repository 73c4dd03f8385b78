/*
 * svclib.cpp: the setup services library SVCLIB32.DLL.
 *
 * Built on Win32 alone, so the same source serves Windows and the simulated
 * machine.  The adapter's description is the one Windows 95 keeps for the
 * display class in the registry; logical directory ids map as Windows setup
 * maps them.  Driver installation and removal are not done yet: both report
 * failure, so nothing claims to have installed a driver it did not install.
 */
#define SVCLIB_BUILD
#include "control/svclib.h"

#include "control/text.h"

#include <string.h>

/* Where Windows 95 keeps the installed display adapter's description. */
static const char DisplayClassKey[] = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";

static void ReadAdapter(char *buffer, int size)
{
    HKEY key;
    buffer[0] = '\0';
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DisplayClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, bytes = (DWORD)size;
    if (RegQueryValueExA(key, "DriverDesc", NULL, &type, (BYTE *)buffer, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        buffer[0] = '\0';
    buffer[size - 1] = '\0';
    RegCloseKey(key);
}

int SVCAPI SvcGetAdapterName(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    ReadAdapter(buffer, size);
    return 1;
}

int SVCAPI SvcInstallDriver(HWND, const char *, const char *, const char *, const char *,
                            const char *, const char *, const char *, WORD *)
{
    return ERROR_INVALID_FUNCTION;
}

/* The logical directory ids of Windows setup that a setup script uses. */
int SVCAPI SvcGetLdidPath(int ldid, char *buffer)
{
    char windows[MAX_PATH];
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    GetWindowsDirectoryA(windows, sizeof windows);
    switch (ldid) {
    case 10: /* Windows */
        CopyText(buffer, MAX_PATH, windows);
        break;
    case 11: /* system */
        GetSystemDirectoryA(buffer, MAX_PATH);
        break;
    case 17: /* INF */
        FormatText(buffer, MAX_PATH, "%s\\INF", windows);
        break;
    case 18: /* help */
        FormatText(buffer, MAX_PATH, "%s\\HELP", windows);
        break;
    case 20: /* fonts */
        FormatText(buffer, MAX_PATH, "%s\\FONTS", windows);
        break;
    case 25: /* shared */
        CopyText(buffer, MAX_PATH, windows);
        break;
    case 30: /* root of the boot drive */
    case 31: /* root of the host drive */
        CopyTextN(buffer, MAX_PATH, windows, 2);
        break;
    default:
        return 0;
    }
    return 1;
}

int SVCAPI SvcQueryBoardText(char *buffer, int size)
{
    return SvcGetAdapterName(buffer, size);
}

int SVCAPI SvcRemoveDriver(HWND)
{
    return 0;
}
