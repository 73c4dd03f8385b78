/*
 * typedlg.cpp: the setup type page (template 4).
 *
 * Three command buttons choose the type: 1003 the board components only,
 * 1004 everything, 1005 everything and then the custom page.  Each sets the
 * type bit of ModeFlags, makes the selection and jumps.  Next stays disabled.
 * Unattended, "/f" chooses 1004 and "/m" 1003 after 200 ms.
 */
#include "wizard/pages.h"

#include "control/globals.h"
#include "script/compont.h"
#include "wizard/utils.h"

#define IDC_TYPE_MINIMAL 1003
#define IDC_TYPE_TYPICAL 1004
#define IDC_TYPE_CUSTOM 1005
#define IDC_TYPE_HEADING 1041
#define IDS_TYPE_HEADING 2043
#define IDS_TYPE_MINIMAL 2047

/* Sets the type bits, makes the selection and jumps to the progress page
 * (first two types) or the custom page. */
void ApplySetupType(HWND page, int id) {
    short target;
    ModeFlags &= ~(DWORD)MODE_TYPES;
    if (id == IDC_TYPE_MINIMAL) {
        ModeFlags |= MODE_TYPE_MINIMAL;
        SelectBoardComponents(CatalogueRoot);
        target = ProgressIndex;
    } else if (id == IDC_TYPE_TYPICAL) {
        ModeFlags |= MODE_TYPE_TYPICAL;
        SelectAll(CatalogueRoot);
        target = ProgressIndex;
    } else {
        ModeFlags |= MODE_TYPE_CUSTOM;
        SelectAll(CatalogueRoot);
        target = CustomIndex;
    }
    SendMessageA(GetParent(page), PSM_SETCURSEL, (WPARAM)target, 0);
}

static void SetTypeTexts(HWND page) {
    /* Labels 1041 to 1044 take strings 2043 to 2046, buttons 1003 to 1005
     * strings 2047 to 2049. */
    for (int i = 0; i < 4; i++)
        SetDlgItemTextA(page, IDC_TYPE_HEADING + i, ResText(IDS_TYPE_HEADING + i));
    for (int i = 0; i < 3; i++)
        SetDlgItemTextA(page, IDC_TYPE_MINIMAL + i, ResText(IDS_TYPE_MINIMAL + i));
}

INT_PTR CALLBACK TypePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetTypeTexts(page);
        RunStatus = 0;
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_COMMAND:
        if (HIWORD(wParam) == 0)
            ApplySetupType(page, LOWORD(wParam));
        return 1;
    case WM_NOTIFY: {
        UINT code = ((NMHDR*)lParam)->code;
        if (code == PSN_SETACTIVE)
            return SharedPageMessage(page, message, wParam, lParam, 1);
        return code == PSN_WIZBACK ? 1 : 0;
    }
    case WM_TIMER: {
        if (wParam != PAGE_TIMER)
            return 0;
        int id = (ModeFlags & MODE_UNATTENDED_F) ? IDC_TYPE_TYPICAL : IDC_TYPE_MINIMAL;
        PostMessageA(page, WM_COMMAND, (WPARAM)id, (LPARAM)GetDlgItem(page, id));
        KillTimer(page, PAGE_TIMER);
        return 0;
    }
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
