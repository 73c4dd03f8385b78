/*
 * finished.cpp: the finished page (template 8).
 *
 * The page says what the run did (1033: string 2011 after a first
 * installation, 2012 after a reinstallation, 2013 after a modification,
 * 2014 after a removal; chosen when the page is created, after the run) and
 * offers only Finish, the sheet's Cancel having become Close.  Finish
 * completes the wizard and decides the restart: "/f" or "/m" without "/nr"
 * restarts without asking, with "/nr" never; an interactive run asks
 * (unowned box, string 2015 with caption 2016).  The end sequence of the run
 * acts on WizardCompleted and RestartRequested after the wizard has closed.
 * Unattended, the page presses Finish after 200 ms.
 */
#include "wizard/pages.h"

#include "control/globals.h"
#include "resources/resource.h"
#include "wizard/pageops.h"
#include "wizard/utils.h"

#define RESULT_TEXT_SIZE 512

/* The result text by the run's mode, first match. */
static UINT ResultStringId(void) {
    if (ModeFlags & MODE_FIRST_INSTALL)
        return IDS_INSTALLED;
    if (ModeFlags & MODE_REINSTALL)
        return IDS_REINSTALLED;
    if (ModeFlags & MODE_MODIFY)
        return IDS_MODIFIED;
    return IDS_REMOVED;
}

/* Sets RestartRequested, then WizardCompleted. */
void AskRestart(void) {
    char question[NAME_BUFFER];
    char caption[NAME_BUFFER];
    if (LoadStringA(ResourceModule, IDS_RESTART_CAPTION, caption, sizeof caption) <= 0)
        caption[0] = '\0';
    if (LoadStringA(ResourceModule, IDS_RESTART_QUESTION, question, sizeof question) <= 0)
        question[0] = '\0';
    if (ModeFlags & MODE_RESTART)
        RestartRequested = 1;
    else if (ModeFlags & MODE_NO_RESTART)
        RestartRequested = 0;
    else
        RestartRequested =
            MessageBoxA(NULL, question, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
    WizardCompleted = 1;
}

INT_PTR CALLBACK FinishedPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        char text[RESULT_TEXT_SIZE];
        if (LoadStringA(ResourceModule, ResultStringId(), text, sizeof text) <= 0)
            text[0] = '\0';
        SetDlgItemTextA(page, IDC_RESULT_TEXT, text);
        SetDlgItemTextA(page, IDC_FINISH_HINT, ResText(IDS_FINISH_HINT));
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
    case WM_NOTIFY:
        if (((NMHDR*)lParam)->code == PSN_WIZFINISH) {
            AskRestart();
            return 1;
        }
        return SharedPageMessage(page, message, wParam, lParam, 1);
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
