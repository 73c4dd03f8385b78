/*
 * frame.cpp: the wizard frame: the two page lists and the role indices, the
 * behaviour every page shares (wizard buttons, title, page bitmap, the
 * unattended press of Next), and the shell's folder browser.
 *
 * Owns the page descriptors, the role indices and the page bitmap property.
 */
#include "wizard/utils.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "wizard/clistbox.h"
#include "wizard/custom.h"
#include "wizard/pages.h"

#include <shlobj.h>

#include <stddef.h>
#include <string.h>

/* ---- The wizard ---- */

#define PAGE_COUNT 9

// The property name under which AttachPageBitmap stores the page's bitmap handle; PaintPageBitmap
// and ReleasePageBitmap look the handle up by the same name.
static const char PageBitmapProperty[] = "Wizard Page Bitmap";

// BuildAndRunWizard sets these on every run. A role left out of the list shown, such as the choose
// page in the first-installation list, keeps 0, which is also the welcome page's position.
short WelcomeIndex, BoardIndex, ChooseIndex, PathIndex, TypeIndex, CustomIndex, ProgressIndex,
    ExecuteIndex, FinishedIndex;

// After this, CurrentPageWindow stays null until a page handles PSN_SETACTIVE through
// SharedPageMessage.
void ResetWizardGlobals(void) {
    WelcomeIndex = BoardIndex = ChooseIndex = PathIndex = TypeIndex = CustomIndex = 0;
    ProgressIndex = ExecuteIndex = FinishedIndex = 0;
    CurrentPageWindow = NULL;
    CustomPageWindow = NULL;
    SubcomponentRoot = NULL;
}

/* A page descriptor as the Windows 95 common controls read it: the V1 part
 * of PROPSHEETPAGEA and nothing after it.  The SDK's PROPSHEETPAGEA has grown
 * since, and the sheet steps through the array by each page's dwSize, so the
 * array is of exactly these, dwSize apart. */
typedef struct PageDescriptor {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    HICON hIcon;
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    UINT* pcRefParent;
} PageDescriptor;
// The size check proves nothing follows pcRefParent. The offset checks prove that the cast in
// BuildAndRunWizard and the read in PageTemplateId land on the same fields as PROPSHEETPAGEA.
static_assert(sizeof(PageDescriptor) == offsetof(PROPSHEETPAGEA, pcRefParent) + sizeof(UINT*),
              "a page descriptor is the V1 part of PROPSHEETPAGEA");
static_assert(offsetof(PageDescriptor, pszTemplate) == offsetof(PROPSHEETPAGEA, pszTemplate) &&
                  offsetof(PageDescriptor, pfnDlgProc) == offsetof(PROPSHEETPAGEA, pfnDlgProc) &&
                  offsetof(PageDescriptor, pcRefParent) == offsetof(PROPSHEETPAGEA, pcRefParent),
              "a page descriptor lays its fields out as PROPSHEETPAGEA does");

// Refilled by each BuildAndRunWizard; only the first `count` entries are handed to the sheet, and
// the rest stay zeroed.
static PageDescriptor PageDescriptors[PAGE_COUNT];

/* The full page list in order; the first-installation list leaves out the
 * pages marked 0 in `firstInstall`. */
static const struct PageRole {
    int templateId;
    DLGPROC procedure;
    // Points at the role global that receives this page's position in the list being built.
    short* index;
    int firstInstall;
} PageRoles[PAGE_COUNT] = {
    {IDD_WELCOME, WelcomePageProc, &WelcomeIndex, 1},
    {IDD_BOARD, BoardPageProc, &BoardIndex, 1},
    {IDD_CHOOSE, ChoosePageProc, &ChooseIndex, 0},
    {IDD_PATH, PathPageProc, &PathIndex, 1},
    {IDD_TYPE, TypePageProc, &TypeIndex, 1},
    {IDD_CUSTOM, CustomPageProc, &CustomIndex, 1},
    {IDD_PROGRESS, ProgressPageProc, &ProgressIndex, 1},
    {IDD_EXECUTE, ExecutePageProc, &ExecuteIndex, 1},
    {IDD_FINISHED, FinishedPageProc, &FinishedIndex, 1},
};

// Packs the kept roles in table order. For example, the first-installation list skips choose, so
// path gets 2, type 3, custom 4, progress 5, execute 6 and finished 7, with count 8; the full list
// has 9 pages and puts finished at 8.
static void BuildAndRunWizard(HINSTANCE module, int firstInstall) {
    PROPSHEETHEADERA header;
    int count = 0;

    // Zeroing leaves every field not set below (icon, title, callback, reference count) null.
    memset(PageDescriptors, 0, sizeof PageDescriptors);
    // Indices are cleared first so a role skipped in this list reads 0 rather than its position
    // from an earlier list.
    for (int i = 0; i < PAGE_COUNT; i++)
        *PageRoles[i].index = 0;
    for (int i = 0; i < PAGE_COUNT; i++) {
        if (firstInstall && !PageRoles[i].firstInstall)
            continue;
        PageDescriptor* page = &PageDescriptors[count];
        page->dwSize = sizeof(PageDescriptor);
        page->dwFlags = PSP_DEFAULT;
        page->hInstance = module;
        page->pszTemplate = MAKEINTRESOURCEA(PageRoles[i].templateId);
        page->pfnDlgProc = PageRoles[i].procedure;
        page->lParam = 0;
        *PageRoles[i].index = (short)count++;
    }
    memset(&header, 0, sizeof header);
    // The header also uses the V1 size, matching the short page descriptors.
    header.dwSize = PROPSHEETHEADERA_V1_SIZE;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD;
    // With no parent the sheet is a top-level window; WelcomePageProc centres it on the screen.
    header.hwndParent = NULL;
    header.hInstance = module;
    header.nPages = (UINT)count;
    header.nStartPage = 0;
    header.ppsp = (LPCPROPSHEETPAGEA)PageDescriptors;
    // Without PSH_MODELESS this call returns only when the sheet closes; its result is not used.
    PropertySheetA(&header);
}

void RunWizard(HINSTANCE module) {
    BuildAndRunWizard(module, 0);
}

void RunFirstInstallWizard(HINSTANCE module) {
    BuildAndRunWizard(module, 1);
}

// DWLP_USER is set by SharedPageMessage on WM_INITDIALOG, so before that, or for a template named
// by a string, this returns 0.
int PageTemplateId(HWND page) {
    const PageDescriptor* descriptor = (const PageDescriptor*)GetWindowLongPtrA(page, DWLP_USER);
    if (!descriptor || !IS_INTRESOURCE(descriptor->pszTemplate))
        return 0;
    // An integer resource id travels in the pointer value itself, so the pointer is converted back
    // to the id.
    return (int)(ULONG_PTR)descriptor->pszTemplate;
}

/* Welcome: Next; type and choose: Back (their buttons choose); finished:
 * Finish, Cancel becomes Close; every other page: Back and Next.  Posted, so
 * they apply after the activation in progress. */
void SetWizardButtons(HWND page) {
    HWND sheet = GetParent(page);
    LPARAM buttons;
    switch (PageTemplateId(page)) {
    case IDD_WELCOME:
        buttons = PSWIZB_NEXT;
        break;
    case IDD_TYPE:
    case IDD_CHOOSE:
        buttons = PSWIZB_BACK;
        break;
    case IDD_FINISHED:
        // Sent synchronously, so Cancel has become Close before the Finish button is posted.
        SendMessageA(sheet, PSM_CANCELTOCLOSE, 0, 0);
        buttons = PSWIZB_FINISH;
        break;
    default:
        buttons = PSWIZB_BACK | PSWIZB_NEXT;
        break;
    }
    PostMessageA(sheet, PSM_SETWIZBUTTONS, 0, buttons);
}

void EndWizard(HWND page) {
    DestroyWindow(page);
    // Posts a quit message with exit code 1 to the thread's message queue.
    PostQuitMessage(1);
}

static void ShowWizardTitle(HWND page) {
    // Both SetWindowTextA calls use the ResText buffer before any other ResText call can overwrite
    // it.
    const char* title = ResText(IDS_WIZARD_TITLE);
    SetWindowTextA(page, title);
    SetWindowTextA(GetParent(page), title);
}

INT_PTR SharedPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                          int unattendedPress) {
    switch (message) {
    case WM_INITDIALOG:
        // For a property sheet page, lParam of WM_INITDIALOG points to the page's descriptor;
        // keeping it lets PageTemplateId read the template later.
        SetWindowLongPtrA(page, DWLP_USER, lParam);
        // The status is ignored. Without a bitmap, PaintPageBitmap draws nothing.
        AttachPageBitmap(page);
        if (unattendedPress && (ModeFlags & MODE_UNATTENDED))
            SetTimer(page, PAGE_TIMER, PAGE_TIMER_PERIOD, NULL);
        ShowWizardTitle(page);
        return 1;
    case WM_SHOWWINDOW:
        ShowWizardTitle(page);
        return 0;
    case WM_NOTIFY:
        // Every notification gets 1 here; only activation has an effect, which updates the buttons
        // and records the page as current.
        if (((NMHDR*)lParam)->code == PSN_SETACTIVE) {
            SetWizardButtons(page);
            CurrentPageWindow = page;
        }
        return 1;
    case WM_TIMER:
        if (wParam == PAGE_TIMER) {
            // The finished page gets Finish and every other page gets Next.
            WPARAM button = PageTemplateId(page) == IDD_FINISHED ? PSBTN_FINISH : PSBTN_NEXT;
            PostMessageA(GetParent(page), PSM_PRESSBUTTON, button, 0);
            KillTimer(page, PAGE_TIMER);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(page, &paint);
        PaintPageBitmap(page, dc);
        EndPaint(page, &paint);
        return 1;
    }
    // The bitmap lives exactly as long as the page window.
    case WM_DESTROY:
        ReleasePageBitmap(page);
        return 1;
    default:
        return 0;
    }
}

int AttachPageBitmap(HWND window) {
    HBITMAP bitmap = LoadBitmapA(ResourceModule, MAKEINTRESOURCEA(IDB_WIZARD));
    // Any load failure is reported as ERR_NO_MEMORY.
    if (!bitmap)
        return ERR_NO_MEMORY;
    SetPropA(window, PageBitmapProperty, (HANDLE)bitmap);
    return STATUS_OK;
}

void PaintPageBitmap(HWND window, HDC dc) {
    HBITMAP bitmap = (HBITMAP)GetPropA(window, PageBitmapProperty);
    BITMAP info;
    if (!bitmap)
        return;
    HDC memory = CreateCompatibleDC(dc);
    // The previous object is put back before DeleteDC, so the bitmap is not deleted while it is
    // still selected.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    GetObjectA(bitmap, sizeof info, &info);
    // Drawn at its own size, 3 pixels in from the page's top-left corner.
    BitBlt(dc, 3, 3, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void ReleasePageBitmap(HWND window) {
    HBITMAP bitmap = (HBITMAP)GetPropA(window, PageBitmapProperty);
    if (bitmap)
        DeleteObject(bitmap);
    // The property is removed even when it held nothing.
    RemovePropA(window, PageBitmapProperty);
}

/* ---- Folder browser ---- */

void BrowseForFolder(HWND owner, char* buffer, int size) {
    IMalloc* allocator = NULL;
    BROWSEINFOA browse;
    char displayName[PATH_BUFFER];
    char path[NAME_BUFFER];

    // The allocator is needed to free the item list the browser returns; without it the buffer is
    // left as it was.
    if (SHGetMalloc(&allocator) != S_OK || !allocator)
        return;
    memset(&browse, 0, sizeof browse);
    browse.hwndOwner = owner;
    browse.pidlRoot = NULL;
    browse.pszDisplayName = displayName;
    browse.lpszTitle = ResText(IDS_BROWSE_TITLE);
    // Only file-system directories can be chosen.
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST list = SHBrowseForFolderA(&browse);
    // Zeroed so that a failed path conversion after OK puts the empty text into the buffer.
    memset(path, 0, sizeof path);
    // On Cancel the list is null and the buffer keeps its text.
    if (list) {
        SHGetPathFromIDListA(list, path);
        path[NAME_BUFFER - 1] = '\0';
        CopyText(buffer, (size_t)size, path);
        allocator->Free(list);
    }
    allocator->Release();
}
