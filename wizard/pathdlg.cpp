/*
 * pathdlg.cpp: the destination path page (template 3).
 *
 * The page shows ProductDir in its edit box and takes the text back on Next
 * as it was typed: it neither checks nor creates the directory (the copy
 * step creates directories and reports what fails).  In an unattended run a
 * destination given on the command line wins over the edit box.
 */
#include "wizard/pages.h"

#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "wizard/utils.h"

#include <string.h>

static void BrowseIntoEdit(HWND page) {
    char buffer[NAME_BUFFER];
    memset(buffer, 0, sizeof buffer);
    GetDlgItemTextA(page, IDC_PATH, buffer, sizeof buffer);
    BrowseForFolder(page, buffer, sizeof buffer);
    SetDlgItemTextA(page, IDC_PATH, buffer);
}

static void TakeDestination(HWND page) {
    if ((ModeFlags & MODE_UNATTENDED) && DestinationOverride[0] != '\0')
        CopyText(ProductDir, sizeof ProductDir, DestinationOverride);
    else
        GetPathText(page, ProductDir, sizeof ProductDir);
    DrivePrefix(ProductDir, ProductDrive, sizeof ProductDrive);
}

INT_PTR CALLBACK PathPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetPathText(page, ProductDir);
        SetDlgItemTextA(page, IDC_PATH_TEXT, ResText(IDS_PATH_TEXT));
        SetDlgItemTextA(page, IDC_BROWSE, ResText(IDS_BROWSE));
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BROWSE)
            BrowseIntoEdit(page);
        return 0;
    case WM_NOTIFY:
        if (((NMHDR*)lParam)->code == PSN_WIZNEXT) {
            TakeDestination(page);
            return 1; /* DWLP_MSGRESULT stays 0: on to the type page */
        }
        return SharedPageMessage(page, message, wParam, lParam, 1);
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
