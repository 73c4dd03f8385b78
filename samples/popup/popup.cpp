/*
 * popup.cpp: a stand-in for the resident popup of the installed display
 * utilities, for tests and the demo.
 *
 * It registers the window class "KXPopupWin" and keeps one hidden window of
 * it; message 1497 to that window answers with the handle of the popup's
 * dialog, whose control 2 ("Close") closes the dialog and ends the program.
 * This is what the setup program does to a running popup before it
 * installs: find the window, ask it for its dialog, press Close there.
 */
#include <windows.h>

#include <string.h>

#define POPUP_CLASS "KXPopupWin"
#define POPUP_QUERY 1497
#define IDC_POPUP_TEXT 1000

static HWND PopupDialog = NULL;

static INT_PTR CALLBACK PopupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(dialog);
            PopupDialog = NULL;
            PostQuitMessage(0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

static LRESULT CALLBACK PopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == POPUP_QUERY)
        return (LRESULT)PopupDialog;
    return DefWindowProcA(window, message, wParam, lParam);
}

/* Appends a text as the 16-bit characters of a template. */
static WORD* PutText(WORD* at, const char* text) {
    do
        *at++ = (WORD)(BYTE)*text;
    while (*text++);
    return at;
}

static WORD* AlignToDword(WORD* at) {
    return (WORD*)(((ULONG_PTR)at + 3) & ~(ULONG_PTR)3);
}

static WORD* PutItem(WORD* at, DWORD style, short x, short y, short cx, short cy, WORD id,
                     WORD classAtom, const char* text) {
    DLGITEMTEMPLATE* item = (DLGITEMTEMPLATE*)AlignToDword(at);
    item->style = WS_CHILD | WS_VISIBLE | style;
    item->dwExtendedStyle = 0;
    item->x = x;
    item->y = y;
    item->cx = cx;
    item->cy = cy;
    item->id = id;
    at = (WORD*)(item + 1);
    *at++ = 0xFFFF;
    *at++ = classAtom;
    at = PutText(at, text);
    *at++ = 0; /* no creation data */
    return at;
}

/* The popup's dialog, built in memory: a line of text and Close. */
static HWND CreatePopupDialog(HINSTANCE instance) {
    static DWORD buffer[256];
    DLGTEMPLATE* dialog = (DLGTEMPLATE*)buffer;
    memset(buffer, 0, sizeof buffer);
    dialog->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
    dialog->cdit = 2;
    dialog->x = 20;
    dialog->y = 20;
    dialog->cx = 160;
    dialog->cy = 56;
    WORD* at = (WORD*)(dialog + 1);
    *at++ = 0; /* no menu */
    *at++ = 0; /* the dialog class */
    at = PutText(at, "Korvex Display Popup");
    *at++ = 8;
    at = PutText(at, "MS Sans Serif");
    at =
        PutItem(at, SS_LEFT, 7, 7, 146, 8, IDC_POPUP_TEXT, 0x0082, "Display settings are at hand.");
    PutItem(at, BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 32, 50, 14, IDCANCEL, 0x0080, "Close");
    return CreateDialogIndirectParamA(instance, dialog, NULL, PopupDialogProc, 0);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WNDCLASSA windowClass;
    MSG message;
    (void)previous;
    (void)commandLine;
    (void)show;

    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = PopupWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = POPUP_CLASS;
    if (!RegisterClassA(&windowClass))
        return 1;
    HWND window =
        CreateWindowExA(0, POPUP_CLASS, "", WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
    PopupDialog = CreatePopupDialog(instance);
    if (!window || !PopupDialog)
        return 1;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (PopupDialog && IsDialogMessageA(PopupDialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DestroyWindow(window);
    return 0;
}
