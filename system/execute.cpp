/*
 * execute.cpp: the programs that components name, and the execute page
 * (template 7) that runs them.
 *
 * A component's "Execute" value is one command line relative to SourceDir;
 * the text after its last backslash is the program's file name with its
 * arguments, the text before it the program's subdirectory, which becomes
 * the working directory.  Which programs run:
 *   - an empty value: none;
 *   - removing the product: only values holding "PURGX" (any case), and only
 *     from the install sequence (RemovalProgramsPhase), before any file goes;
 *   - modify mode: a component whose choice did not change runs nothing;
 *   - otherwise a selected component's program runs.
 * A value holding "DXSETUP" runs once, last, whatever the walk order (the
 * later one in the walk when several qualify), even after a program before
 * it failed; the first failure stays the result.
 *
 * Each program runs detached; the wait polls it in 100 ms steps without
 * pumping messages, then waits for the windows that installers leave behind
 * ("InstallSHIELD", "InstallShield_Win").  A pending WM_QUERYENDSESSION for
 * the wizard ends the wait with 1008.  A program that cannot be started
 * leads to the file-not-found dialog: retry from the directory given, skip,
 * or cancel after confirmation.
 *
 * Owns RemovalProgramsPhase.
 */
#include "system/execute.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "prompts/errdlgs.h"
#include "resources/resource.h"
#include "wizard/pages.h"
#include "wizard/utils.h"

#include <ctype.h>
#include <string.h>

#define STARTUPINFO_SIZE 68 /* the Windows 95 STARTUPINFOA */
#define PROCESS_POLL_MS 100
#define WINDOW_POLL_MS 100
#define SETTLE_MS 50

/* The label of the disk the file-not-found dialog names for a program. */
static const char ProgramDiskLabel[] = "Install Disk";

/* Window classes of the installers whose windows outlive their process. */
static const char* const InstallerClasses[] = {"InstallSHIELD", "InstallShield_Win"};

int RemovalProgramsPhase = 0;

void ResetExecuteGlobals(void) {
    RemovalProgramsPhase = 0;
}

/* 1 when the upper-cased text holds word (upper case). */
static int HoldsWord(const char* text, const char* word) {
    char upper[VALUE_BUFFER];
    CopyText(upper, sizeof upper, text);
    for (char* p = upper; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return strstr(upper, word) != NULL;
}

/* The run rule: 1 when the component's program is to be started now. */
static int ProgramQualifies(Component* component) {
    if (component->Execute[0] == '\0')
        return 0;
    if (ModeFlags & MODE_REMOVE)
        return RemovalProgramsPhase == 1 && HoldsWord(component->Execute, "PURGX");
    if ((ModeFlags & MODE_MODIFY) && component->ModifyState == component->InstalledState)
        return 0;
    return StateOf(component) == STATE_ON;
}

int AnyProgramToRun(Component* root) {
    if (ModeFlags & MODE_REMOVE)
        return 0;
    for (Component* component = root; component; component = NextInWalk(component))
        if (component->ScriptDesc[0] != '\0' && ProgramQualifies(component))
            return 1;
    return 0;
}

int RunComponentPrograms(Component* root, HWND page) {
    Component* directX = NULL;
    int status = STATUS_OK;

    for (Component* component = root; component && status == STATUS_OK;
         component = NextInWalk(component)) {
        if (!ProgramQualifies(component))
            continue;
        if (HoldsWord(component->Execute, "DXSETUP"))
            directX = component;
        else
            status = RunComponentProgram(component, page);
    }
    /* The graphics runtime's setup still runs after a failure, but its
     * success does not hide that failure (a cancel must reach the caller). */
    if (directX) {
        int last = RunComponentProgram(directX, page);
        if (status == STATUS_OK)
            status = last;
    }
    return status;
}

/* 1 when the system asks the wizard whether it may end (message 0x11). */
static int EndSessionPending(HWND wizard) {
    MSG message;
    return PeekMessageA(&message, wizard, WM_QUERYENDSESSION, WM_QUERYENDSESSION, PM_NOREMOVE) ? 1
                                                                                               : 0;
}

static int InstallerWindowOpen(void) {
    for (size_t i = 0; i < sizeof InstallerClasses / sizeof InstallerClasses[0]; i++)
        if (FindWindowA(InstallerClasses[i], NULL))
            return 1;
    return 0;
}

/* Waits for the started process, then for the installer windows. */
static int WaitForProgram(HANDLE process, HWND wizard) {
    int status = STATUS_OK;
    while (WaitForSingleObject(process, PROCESS_POLL_MS) == WAIT_TIMEOUT) {
        if (EndSessionPending(wizard)) {
            status = ERR_CANCELLED;
            break;
        }
    }
    Sleep(SETTLE_MS);
    while (InstallerWindowOpen()) {
        Sleep(WINDOW_POLL_MS);
        if (EndSessionPending(wizard)) {
            status = ERR_CANCELLED;
            break;
        }
    }
    CloseHandle(process);
    return status;
}

/* Starts commandLine in directory, detached; the process handle, or null. */
static HANDLE StartProgram(char* commandLine, const char* directory) {
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;

    memset(&startup, 0, sizeof startup);
    startup.cb = STARTUPINFO_SIZE;
    memset(&process, 0, sizeof process);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, directory,
                        &startup, &process))
        return NULL;
    CloseHandle(process.hThread);
    return process.hProcess;
}

int RunComponentProgram(Component* component, HWND page) {
    char commandLine[PATH_BUFFER];
    char directory[PATH_BUFFER];
    char subdirectory[PATH_BUFFER];
    const char* fileName = component->Execute;
    HWND wizard = page ? GetParent(page) : NULL;

    ConcatPath(commandLine, SourceDir, component->Execute);
    CopyText(directory, sizeof directory, SourceDir);
    const char* slash = strrchr(component->Execute, '\\');
    if (slash) {
        fileName = slash + 1;
        CopyTextN(subdirectory, sizeof subdirectory, component->Execute,
                  (size_t)(slash - component->Execute));
        if (subdirectory[0] != '\0')
            ConcatPath(directory, SourceDir, subdirectory);
    }

    for (;;) {
        HANDLE process = StartProgram(commandLine, directory);
        if (process)
            return WaitForProgram(process, wizard);

        SourceDisk disk;
        CopyEntry entry;
        memset(&disk, 0, sizeof disk);
        memset(&entry, 0, sizeof entry);
        CopyText(disk.label, sizeof disk.label, ProgramDiskLabel);
        CopyText(disk.path, sizeof disk.path, SourceDir);
        CopyText(entry.name, sizeof entry.name, fileName);
        entry.disk = &disk;
        int answer = PromptForFile(NULL, &entry);
        if (answer == FILE_PROMPT_SKIP) /* the program is not run */
            return STATUS_OK;
        if (answer == FILE_PROMPT_CANCEL && ConfirmCancel(NULL))
            return ERR_CANCELLED;
        /* retry, or cancel answered No: the file name from SourceDir */
        ConcatPath(commandLine, SourceDir, fileName);
        CopyText(directory, sizeof directory, SourceDir);
    }
}

/* ---- The execute page ---- */

/* Next: the wizard hides while the programs run and comes back on success;
 * any failure ends the wizard.  A cancel becomes the run's status, so the
 * exit code does not claim success. */
static void RunProgramsFromPage(HWND page) {
    HWND wizard = GetParent(page);
    SendMessageA(wizard, PSM_SETWIZBUTTONS, 0, 0);
    Sleep(2);
    ShowWindow(wizard, SW_HIDE);
    int status = RunComponentPrograms(CatalogueRoot, page);
    if (status == STATUS_OK) {
        ShowWindow(wizard, SW_SHOW);
        SendMessageA(wizard, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
        return;
    }
    if (RunStatus == STATUS_OK)
        RunStatus = -ERR_CANCELLED; /* the only failure here: shown by no box */
    EndWizard(page);
}

INT_PTR CALLBACK ExecutePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(page, IDC_EXECUTE_TEXT, ResText(IDS_EXECUTE_TEXT));
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_NOTIFY:
        switch (((NMHDR*)lParam)->code) {
        case PSN_SETACTIVE:
            return SharedPageMessage(page, message, wParam, lParam, 1);
        case PSN_WIZNEXT:
            RunProgramsFromPage(page);
            return 1;
        default:
            return 0;
        }
    case WM_TIMER:
        /* The unattended press is meant for this page only: when the progress
         * page passed over it, the wizard is elsewhere by now. */
        if (wParam == PAGE_TIMER && CurrentPageWindow != page) {
            KillTimer(page, PAGE_TIMER);
            return 0;
        }
        return SharedPageMessage(page, message, wParam, lParam, 1);
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
