/*
 * errdlgs.cpp: the file-not-found dialog (template 1000).
 *
 * It names the missing file and the disk it should be on, offers the source
 * folder (SourceDir) to edit or browse, and answers retry, skip or cancel.
 * Retry with a folder typed stores it, less one trailing backslash, as the
 * path of the entry's disk and as SourceDir for the rest of the run (so
 * "E:\" becomes "E:"); retry with an empty folder changes nothing.  Escape
 * and the close box are Cancel.
 *
 * Owns no globals; the entry hangs on the dialog as the window property
 * "File Info" while it is open.
 */
#include "prompts/errdlgs.h"

#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "wizard/utils.h"

#include <string.h>

#define FORMAT_LIMIT 255

static const char EntryProperty[] = "File Info";

/* The fixed texts of the dialog's controls. */
static const struct {
    int control;
    UINT string;
} ButtonTexts[] = {
    {IDC_MISSING_HINT, IDS_MISSING_HINT},
    {IDC_RETRY, IDS_RETRY},
    {IDC_SKIP, IDS_SKIP},
    {IDCANCEL, IDS_CANCEL},
    {IDC_BROWSE, IDS_BROWSE},
};

int PromptForFile(HWND owner, CopyEntry* entry) {
    INT_PTR answer = DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_FILE_NOT_FOUND), owner,
                                     FileNotFoundProc, (LPARAM)entry);
    if (answer == FILE_PROMPT_RETRY || answer == FILE_PROMPT_SKIP)
        return (int)answer;
    return FILE_PROMPT_CANCEL; /* also when the dialog could not be shown */
}

static void InitFileNotFound(HWND dialog, CopyEntry* entry) {
    char format[FORMAT_LIMIT + 1];
    char formatted[1024];
    char text[NAME_BUFFER];

    CenterWindow(GetParent(dialog), dialog);
    wsprintfA(formatted, ResText(IDS_MISSING_MESSAGE), entry->disk ? entry->disk->label : "");
    CopyText(text, sizeof text, formatted);
    SetDlgItemTextA(dialog, IDC_MISSING_MESSAGE, text);
    /* The file line's own text is the format: one %s for the name. */
    GetDlgItemTextA(dialog, IDC_MISSING_FILE, format, sizeof format);
    wsprintfA(formatted, format, entry->name);
    CopyText(text, sizeof text, formatted);
    SetDlgItemTextA(dialog, IDC_MISSING_FILE, text);
    SetPathText(dialog, SourceDir);
    for (size_t i = 0; i < sizeof ButtonTexts / sizeof ButtonTexts[0]; i++)
        SetDlgItemTextA(dialog, ButtonTexts[i].control, ResText(ButtonTexts[i].string));
    SetWindowTextA(dialog, ResText(IDS_MISSING_TITLE));
    SetPropA(dialog, EntryProperty, (HANDLE)entry);
}

static void Retry(HWND dialog) {
    char path[PATH_BUFFER];
    CopyEntry* entry = (CopyEntry*)GetPropA(dialog, EntryProperty);

    GetPathText(dialog, path, sizeof path);
    size_t length = strlen(path);
    if (length > 0) {
        if (path[length - 1] == '\\')
            path[length - 1] = '\0';
        if (entry && entry->disk)
            CopyText(entry->disk->path, sizeof entry->disk->path, path);
        CopyText(SourceDir, sizeof SourceDir, path);
    }
    EndDialog(dialog, FILE_PROMPT_RETRY);
}

static void Browse(HWND dialog) {
    char buffer[PATH_BUFFER];

    GetPathText(dialog, buffer, sizeof buffer);
    BrowseForFolder(dialog, buffer, sizeof buffer);
    SetPathText(dialog, buffer);
}

INT_PTR CALLBACK FileNotFoundProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitFileNotFound(dialog, (CopyEntry*)lParam);
        return 1;
    case WM_COMMAND:
        if (HIWORD(wParam) != 0)
            return 1;
        switch (LOWORD(wParam)) {
        case IDC_RETRY:
            Retry(dialog);
            break;
        case IDC_SKIP:
            EndDialog(dialog, FILE_PROMPT_SKIP);
            break;
        case IDCANCEL:
            EndDialog(dialog, FILE_PROMPT_CANCEL);
            break;
        case IDC_BROWSE:
            Browse(dialog);
            break;
        }
        return 1;
    case WM_DESTROY:
        RemovePropA(dialog, EntryProperty);
        return 1;
    default:
        return 0;
    }
}
