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
#include "resources/resource.h"
#include "wizard/pageops.h"
#include "wizard/utils.h"

/* The labels and buttons of the choices with their strings. */
static const struct {
    int control;
    UINT string;
} ChoiceTexts[] = {
    {IDC_MODIFY_LABEL, IDS_MODIFY_LABEL},       {IDC_MODIFY, IDS_MODIFY},
    {IDC_REINSTALL_LABEL, IDS_REINSTALL_LABEL}, {IDC_REINSTALL, IDS_REINSTALL},
    {IDC_REMOVE_LABEL, IDS_REMOVE_LABEL},       {IDC_REMOVE, IDS_REMOVE},
};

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
    for (size_t i = 0; i < sizeof ChoiceTexts / sizeof ChoiceTexts[0]; i++)
        SetDlgItemTextA(page, ChoiceTexts[i].control, ResText(ChoiceTexts[i].string));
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
