/*
 * entry.cpp: the program's entry, WinMain, and the fixed order of a run:
 * the single-instance guard, the resource module, the command line, the
 * start mode, the start path (which runs the wizard), then the end
 * sequence: removal clean-up, product stamps, the catalogue freed, the
 * optional restart, the exit code (the run's status).
 *
 * Owns the single-instance word.
 */
#include "control/globals.h"

#include "control/errors.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "script/compont.h"
#include "system/registry.h"
#include "wizard/utils.h"

#include <commctrl.h>
#include <string.h>
#include <time.h>

#ifndef _WIN32
#include <w95/shared_word.h>
#endif

/* ---- Single instance ---- */

#ifdef _WIN32
/* One word shared by every process that runs this program file. */
static volatile LONG InstanceFlag __attribute__((section(".shared"), shared)) = 0;
static volatile LONG* InstanceWord(void) {
    return &InstanceFlag;
}
#else
/* The platform layer keeps the same word for the program file. */
static volatile LONG* InstanceWord(void) {
    return W95SharedImageWord();
}
#endif

/* ---- Entry ---- */

#define POPUP_CLASS "KXPopupWin"
#define POPUP_QUERY 1497
#define POPUP_CANCEL_CONTROL 2

/* The resident popup of the installed utilities is asked for its window and
 * closed. */
static void ClosePopup(void) {
    HWND popup = FindWindowA(POPUP_CLASS, NULL);
    if (!popup)
        return;
    HWND reply = (HWND)SendMessageA(popup, POPUP_QUERY, 0, 0);
    if (!reply || !IsWindow(reply))
        return;
    SendMessageA(reply, WM_COMMAND, IDCANCEL, (LPARAM)GetDlgItem(reply, POPUP_CANCEL_CONTROL));
    InvalidateRect(reply, NULL, TRUE);
}

/* The keys of the product that a removal deletes, each with all its
 * subkeys (deepest first, so that Windows NT removes them as Windows 95
 * does); the product key itself and its values stay. */
static const struct {
    HKEY root;
    const char* subkey;
} RemovedKeys[] = {
    {HKEY_CURRENT_USER, "Software\\Korvex"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Installed"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Panelwise"},
    {HKEY_CLASSES_ROOT, "CLSID\\{6A1E3B20-4C7D-11D0-9A21-00A0C9112233}"},
    {HKEY_CLASSES_ROOT, "CLSID\\{6A1E3B21-4C7D-11D0-9A21-00A0C9112233}"},
    {HKEY_CLASSES_ROOT, "CLSID\\{6A1E3B22-4C7D-11D0-9A21-00A0C9112233}"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\Display"
                         "\\shellex\\PropertySheetHandlers\\Popup Extension"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\Display"
                         "\\shellex\\PropertySheetHandlers\\Shortcut Extension"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\Display"
                         "\\shellex\\PropertySheetHandlers\\Information Extension"},
};

/* After a completed removal: the shortcut folder, the product's keys, the
 * setup program's own files at the next start, the uninstall entry. */
static void CleanUpRemoval(void) {
    char path[PATH_BUFFER];
    char line[PATH_BUFFER + NAME_BUFFER + 8];

    /* A recorded path that names a shell folder (or holds one) is never
     * taken: only the product's own folder goes. */
    if (ReadShortcutPath(path, NAME_BUFFER) == STATUS_OK && !HoldsShellFolder(path))
        DeleteTree(path);
    if (!(ModeFlags & MODE_REMOVE))
        return;
    for (size_t i = 0; i < sizeof RemovedKeys / sizeof RemovedKeys[0]; i++)
        DeleteKeyTree(RemovedKeys[i].root, RemovedKeys[i].subkey);
    if (ReadSetupPath(path, sizeof path) != STATUS_OK)
        path[0] = '\0';
    BeginRenameEdit();
    for (int i = 0; i < SelfDeleteCount; i++) {
        char file[PATH_BUFFER];
        ConcatPath(file, path, SelfDeleteList[i]);
        FormatText(line, sizeof line, "NUL=%s", file);
        AddRenameLine(line);
    }
    EndRenameEdit();
    UnregisterUninstall();
}

/* "InitialInstall" after a first installation; the board's configuration
 * time stamps unless the product was removed. */
static void WriteProductStamps(void) {
    char now[32];
    char key[NAME_BUFFER + 64];

    if (ModeFlags & MODE_FIRST_INSTALL)
        WriteProductValue("InitialInstall", "1", 2);
    if ((ModeFlags & MODE_REMOVE) || !BoardComponent)
        return;
    FormatText(now, sizeof now, "%d", (int)time(NULL));
    FormatText(key, sizeof key, "Software\\Korvex\\Products\\%s\\Configuration",
               BoardComponent->OptionDesc);
    WriteConfigValue(HKEY_LOCAL_MACHINE, key, "InitInstall", now, 0);
    WriteConfigValue(HKEY_LOCAL_MACHINE, key, "LastInstall", now, 1);
}

/* A removal counts as carried out, for scheduling the board's files, only
 * when the wizard was completed: a removal chosen and then cancelled must
 * not delete anything at the next start. */
static void EndSequence(void) {
    if ((ModeFlags & MODE_REMOVE) && WizardCompleted && BoardComponent)
        ScheduleRestartDeletes(BoardComponent->Uninstall, BoardInfPath);
    /* A failure of this step is the run's status only when nothing failed
     * before it: an earlier failure must still reach the exit code. */
    int staged = ReportError(NULL, RemoveStagedFiles());
    if (RunStatus == STATUS_OK)
        RunStatus = staged;
    if (WizardCompleted && ((ModeFlags & MODE_REMOVE) || ToolsRemainInstalled == 0))
        CleanUpRemoval();
    if (WizardCompleted)
        WriteProductStamps();
    FreeCatalogue(&CatalogueRoot);
    if (RestartRequested) {
        if (DiskInDriveA())
            AskRemoveDisk();
        ExitWindowsEx(EWX_REBOOT, 0);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    char current[PATH_BUFFER];
    (void)instance;
    (void)previous;
    (void)show;

    /* Without the word the program cannot tell whether another copy runs:
     * it stops with a message rather than risk two runs at once. */
    volatile LONG* instanceWord = InstanceWord();
    if (!instanceWord) {
        MessageBoxA(NULL, "Setup cannot check whether another copy of it is running.",
                    "Install Error", MB_OK | MB_ICONSTOP);
        return -ERR_NO_MEMORY;
    }
    /* Another copy runs: this one ends at once, without a message, and
     * its exit code says that it did nothing (0 would read as installed). */
    if (*instanceWord)
        return -ERR_ALREADY_RUNNING;
    *instanceWord = 1;

    ResourceModule = LoadLibraryA("_INSTALL.LOC");
    if (!ResourceModule) {
        MessageBoxA(NULL, "_INSTALL.LOC file missing", "Install Error", MB_OK);
        return 0;
    }
    WizardCompleted = 0;
    RunStatus = 0;
    CatalogueRoot = NULL;
    memset(SetupInfPath, 0, sizeof SetupInfPath);
    memset(ProductDrive, 0, sizeof ProductDrive);
    InitCommonControls();

    ModeFlags = 0;
    ToolsRemainInstalled = 1;
    ParseCommandLine(commandLine);

    GetCurrentDirectoryA(sizeof current, current);
    size_t length = strlen(current);
    if (length > 0 && current[length - 1] == '\\')
        current[length - 1] = '\0';
    GetShortPathNameA(current, current, sizeof current);
    DetermineStartMode(current);
    SelfDeleteCount = 0;
    RunStatus = ReportError(NULL, LoadRunStrings());
    ClosePopup();

    if (ModeFlags & MODE_FIRST_INSTALL)
        StartInstall(ResourceModule, current);
    else
        StartMaintenance(ResourceModule);
    RunStatus = ReportError(NULL, RunStatus);

    EndSequence();
    FreeLibrary(ResourceModule);
    return RunStatus;
}
