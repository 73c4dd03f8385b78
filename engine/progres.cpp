/*
 * progres.cpp: the progress page (template 6), where the installation runs.
 *
 * Next on the page (pressed by the page itself 200 ms after it is created in
 * an unattended run) runs the whole installation inside the notification,
 * in this order:
 *   1. removal only: the removal tools of the components ("PURGX");
 *   2. the file phase; a cancel there is -1008 without a message, any other
 *      failure is shown once as message 1021 and ends the steps;
 *   3. the components' AddReg lists, then "Setup Path" with the uninstall
 *      registration, then "Install From" and "Korvex Dir";
 *   4. after a good run only: restart-time deletion of the first qualifying
 *      DelFiles list, the INI pass and the shortcut pass.  A failed or
 *      cancelled run adds nothing after its failure: its INI lines and
 *      shortcuts (a Startup entry among them) would name programs that were
 *      never installed, and without the uninstall registration nothing
 *      would ever remove them.
 * A failed run ends the wizard; a good one goes on to the execute page, or
 * straight to the finished page when no component has a program to run.
 * Back goes to the choose page when removing, to the type page after the
 * first two setup types, else to the page before.  Work done stays done;
 * a wizard cancelled after a run has started ends the run with -1008.
 */
#include "engine/progres.h"

#include "control/errors.h"
#include "control/globals.h"
#include "engine/filecopy.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "system/execute.h"
#include "system/registry.h"
#include "wizard/pages.h"
#include "wizard/utils.h"

#include <string.h>

/* 1 once an installation run has started: a cancel after it leaves a
 * product that is not completely set up, and the exit code says so. */
static int InstallationStarted = 0;

void ResetProgressGlobals(void) {
    InstallationStarted = 0;
}

/* The controls shown once the run starts, in the order they appear. */
static const int RunControls[] = {IDC_PROGRESS_LABEL, IDC_PROGRESS_BAR, IDC_CURRENT_FILE,
                                  IDC_CURRENT_ACTION};

int ProcessDelFiles(Component* root) {
    if (ModeFlags & MODE_REMOVE)
        return 0;
    for (Component* component = root; component; component = NextInWalk(component)) {
        if (component->DelFiles[0] == '\0' || StateOf(component) != STATE_ON)
            continue;
        if ((ModeFlags & MODE_MODIFY) && component->InstalledState == component->ModifyState)
            continue;
        ScheduleRestartDeletes(component->DelFiles, BoardInfPath);
        return 1;
    }
    return 0;
}

int RunInstallation(HWND page) {
    InstallationStarted = 1;
    if (ModeFlags & MODE_REMOVE) {
        RemovalProgramsPhase = 1;
        RunComponentPrograms(CatalogueRoot, page);
        RemovalProgramsPhase = 0;
    }
    for (size_t i = 0; i < sizeof RunControls / sizeof RunControls[0]; i++)
        ShowWindow(GetDlgItem(page, RunControls[i]), SW_SHOW);

    int status = PrepareAndCopyFiles(SetupInfPath, CatalogueRoot, page);
    if (status == ERR_CANCELLED)
        status = -ERR_CANCELLED;
    else if (status != STATUS_OK)
        status = ERR_FILE_PHASE;
    if (status == STATUS_OK)
        status = ApplyRegistryLists(CatalogueRoot);
    if (status == STATUS_OK)
        status = RecordSetupLocation(SetupInfPath, ProductDir);
    if (status == STATUS_OK) {
        WriteInstallFrom(SourceDir, (DWORD)strlen(SourceDir) + 1);
        WriteKorvexDir(ProductDir, (DWORD)strlen(ProductDir) + 1);
    }
    RunStatus = ReportError(page, status);
    return RunStatus;
}

/* Jumps to the page of a role index from inside PSN_WIZNEXT (direction 1) or
 * PSN_WIZBACK (-1): the sheet's own step in that direction lands on it. */
static void JumpToPage(HWND page, int index, int direction) {
    SendMessageA(GetParent(page), PSM_SETCURSEL, (WPARAM)(index - direction), 0);
    /* The page's own deactivation on the way may have left a result here;
     * the sheet must see 0 to take its step. */
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
}

static void RunFromNext(HWND page) {
    HWND wizard = GetParent(page);
    SendMessageA(wizard, PSM_SETWIZBUTTONS, 0, 0);
    Sleep(2);
    int status = RunInstallation(page);
    /* A failed run ends the wizard: no further page is shown then, and the
     * passes below do not run.  What was done before the failure stays. */
    if (status != STATUS_OK) {
        EndWizard(page);
        return;
    }
    SendMessageA(wizard, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
    if (!AnyProgramToRun(CatalogueRoot))
        JumpToPage(page, FinishedIndex, 1);
    ProcessDelFiles(CatalogueRoot);
    UpdateIniFiles(CatalogueRoot);
    UpdateProgramGroups(CatalogueRoot);
}

/* Back: 1 when the page jumped. */
static int GoBack(HWND page) {
    if (ModeFlags & MODE_REMOVE) {
        JumpToPage(page, ChooseIndex, -1);
        return 1;
    }
    if (ModeFlags & (MODE_TYPE_MINIMAL | MODE_TYPE_TYPICAL)) {
        JumpToPage(page, TypeIndex, -1);
        return 1;
    }
    return 0;
}

static void ShowIntroduction(HWND page) {
    UINT text = IDS_INTRO_INSTALL;
    if (ModeFlags & MODE_MODIFY)
        text = IDS_INTRO_MODIFY;
    else if (ModeFlags & MODE_REMOVE)
        text = IDS_INTRO_REMOVE;
    SetDlgItemTextA(page, IDC_PROGRESS_TEXT, ResText(text));
}

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        ShowIntroduction(page);
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_SHOWWINDOW:
        ShowIntroduction(page);
        SharedPageMessage(page, message, wParam, lParam, 1);
        return 1;
    case WM_NOTIFY:
        switch (((NMHDR*)lParam)->code) {
        case PSN_SETACTIVE:
            return SharedPageMessage(page, message, wParam, lParam, 1);
        case PSN_WIZNEXT:
            RunFromNext(page);
            return 1;
        case PSN_WIZBACK:
            return GoBack(page) ? -1 : 1;
        case PSN_RESET:
            CancelRequested = 1;
            if (InstallationStarted && RunStatus == STATUS_OK)
                RunStatus = -ERR_CANCELLED;
            return 0;
        default:
            return 0;
        }
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
