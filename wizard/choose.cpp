/*
 * choose.cpp: the choose page (template 1002) of a maintenance run: modify
 * the components, reinstall, or remove the product.
 *
 * Each choice is a command button that clears the three choice bits of
 * ModeFlags, sets its own and jumps: modify (1012) to the custom page,
 * reinstall (1013) to the path page, remove (1014) to the progress page.
 * Next stays disabled.  Without an identified board only removal is
 * offered; the buttons are enabled anew on every display, so a board found
 * on a second pass through the board page offers them again.  The page
 * starts no timer (an unattended run stops here) and is never recorded as
 * CurrentPageWindow.
 */
#include "wizard/pages.h"

#include "control/globals.h"
#include "wizard/pageops.h"
#include "wizard/utils.h"

#define IDC_MODIFY 1012
#define IDC_REINSTALL 1013
#define IDC_REMOVE 1014
#define IDC_MODIFY_LABEL 1019
#define IDC_REINSTALL_LABEL 1020
#define IDC_REMOVE_LABEL 1021
#define IDC_CHOOSE_TEXT 1022

#define IDS_BOARD_FOUND_TEXT 2009
#define IDS_BOARD_MISSING_TEXT 2010
#define IDS_MODIFY_LABEL 2079
#define IDS_MODIFY 2082

/* Records the choice and jumps to the page where that run goes on. */
void ApplyChoice(HWND page, int id) {
    short target;
    ModeFlags &= ~(DWORD)MODE_CHOICES;
    switch (id) {
    case IDC_MODIFY:
        ModeFlags |= MODE_MODIFY;
        target = CustomIndex;
        break;
    case IDC_REINSTALL:
        ModeFlags |= MODE_REINSTALL;
        target = PathIndex;
        break;
    case IDC_REMOVE:
        ModeFlags |= MODE_REMOVE;
        target = ProgressIndex;
        break;
    default:
        return;
    }
    SendMessageA(GetParent(page), PSM_SETCURSEL, (WPARAM)target, 0);
}

/* Texts, and modify and reinstall only when the board was identified. */
static void ShowChoices(HWND page) {
    const char* title = ResText(IDS_WIZARD_TITLE);
    SetWindowTextA(page, title);
    SetWindowTextA(GetParent(page), title);
    /* Labels 1019 to 1021 take strings 2079 to 2081, buttons 1012 to 1014
     * strings 2082 to 2084. */
    for (int i = 0; i < 3; i++) {
        SetDlgItemTextA(page, IDC_MODIFY_LABEL + i, ResText(IDS_MODIFY_LABEL + i));
        SetDlgItemTextA(page, IDC_MODIFY + i, ResText(IDS_MODIFY + i));
    }
    BOOL offered = (ModeFlags & MODE_BOARD_MISSING) ? FALSE : TRUE;
    EnableWindow(GetDlgItem(page, IDC_MODIFY), offered);
    EnableWindow(GetDlgItem(page, IDC_REINSTALL), offered);
    EnableWindow(GetDlgItem(page, IDC_MODIFY_LABEL), offered);
    EnableWindow(GetDlgItem(page, IDC_REINSTALL_LABEL), offered);
    SetDlgItemTextA(page, IDC_CHOOSE_TEXT,
                    ResText(offered ? IDS_BOARD_FOUND_TEXT : IDS_BOARD_MISSING_TEXT));
}

INT_PTR CALLBACK ChoosePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(page, DWLP_USER, lParam);
        AttachPageBitmap(page);
        ShowChoices(page);
        return 1;
    case WM_SHOWWINDOW:
        ShowChoices(page);
        return 1;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            ApplyChoice(page, LOWORD(wParam));
        return 1;
    case WM_NOTIFY:
        if (((NMHDR*)lParam)->code == PSN_SETACTIVE)
            SetWizardButtons(page);
        return 1;
    default:
        /* Painting and destruction as every page. */
        return message == WM_PAINT || message == WM_DESTROY
                   ? SharedPageMessage(page, message, wParam, lParam, 0)
                   : 0;
    }
}
