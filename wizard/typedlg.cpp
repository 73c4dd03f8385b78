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
#include "resources/resource.h"
#include "script/compont.h"
#include "wizard/utils.h"

/* The heading, the labels and the buttons of the page with their strings. */
static const struct {
    int control;
    UINT string;
} TypeTexts[] = {
    {IDC_TYPE_HEADING, IDS_TYPE_HEADING},
    {IDC_DRIVER_ONLY_LABEL, IDS_DRIVER_ONLY_LABEL},
    {IDC_COMPLETE_LABEL, IDS_COMPLETE_LABEL},
    {IDC_CUSTOM_LABEL, IDS_CUSTOM_LABEL},
    {IDC_DRIVER_ONLY, IDS_DRIVER_ONLY},
    {IDC_COMPLETE, IDS_COMPLETE},
    {IDC_CUSTOM, IDS_CUSTOM},
};

/* Sets the type bits, makes the selection and jumps to the progress page
 * (first two types) or the custom page. */
void ApplySetupType(HWND page, int id) {
    short target;
    ModeFlags &= ~(DWORD)MODE_TYPES;
    if (id == IDC_DRIVER_ONLY) {
        ModeFlags |= MODE_TYPE_MINIMAL;
        SelectBoardComponents(CatalogueRoot);
        target = ProgressIndex;
    } else if (id == IDC_COMPLETE) {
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
    for (size_t i = 0; i < sizeof TypeTexts / sizeof TypeTexts[0]; i++)
        SetDlgItemTextA(page, TypeTexts[i].control, ResText(TypeTexts[i].string));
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
        int id = (ModeFlags & MODE_UNATTENDED_F) ? IDC_COMPLETE : IDC_DRIVER_ONLY;
        PostMessageA(page, WM_COMMAND, (WPARAM)id, (LPARAM)GetDlgItem(page, id));
        KillTimer(page, PAGE_TIMER);
        return 0;
    }
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
