/*
 * utils.cpp: the page helpers (path text, centring, filled rectangle, the
 * board page's INF lookups), message boxes from resource strings, the error
 * reporter, the cancel question and the path join.  The wizard frame itself
 * is in frame.cpp.
 *
 * Owns CurrentPageWindow and the two static text buffers behind ResText and
 * ResCaption.
 */
#include "wizard/utils.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "script/inf.h"

#include <stdarg.h>
#include <string.h>

/* wvsprintfA writes up to 1024 bytes. */
#define FORMAT_BUFFER 1024

// Set by SharedPageMessage each time a page becomes active.
HWND CurrentPageWindow = NULL;

// Two separate buffers let one ResText and one ResCaption result go to the same message box, as in
// ConfirmCancel.
static char TextBuffer[RES_TEXT_SIZE];
static char CaptionBuffer[RES_TEXT_SIZE];

static const char* LoadInto(char* buffer, UINT id) {
    if (LoadStringA(ResourceModule, id, buffer, RES_TEXT_SIZE) <= 0)
        buffer[0] = '\0';
    return buffer;
}

const char* ResText(UINT id) {
    return LoadInto(TextBuffer, id);
}

const char* ResCaption(UINT id) {
    return LoadInto(CaptionBuffer, id);
}

// For example, status 5 shows the formatted message and returns -5, while status 0 returns 0
// silently. The extra arguments are consumed as the loaded format string directs.
int ReportError(HWND owner, int status, ...) {
    char format[RES_TEXT_SIZE];
    char text[FORMAT_BUFFER];

    if (status <= 0)
        return status;
    if (LoadStringA(ResourceModule, IDS_ERROR_MESSAGE, format, sizeof format) > 0) {
        va_list args;
        va_start(args, status);
        // wvsprintfA never writes more than 1024 bytes, which is the size of text.
        wvsprintfA(text, format, args);
        va_end(args);
        text[RES_TEXT_SIZE - 1] = '\0'; /* the message is cut to its 512-byte buffer */
        MessageBoxA(owner, text, ResCaption(IDS_ERROR_CAPTION), MB_ICONHAND);
    } else {
        // When the format string cannot be loaded, a fixed fallback text is shown instead and the
        // arguments are not used.
        MessageBoxA(owner, ResText(IDS_ERROR_FALLBACK), ResCaption(IDS_ERROR_CAPTION), MB_ICONHAND);
    }
    return -status;
}

int ConfirmCancel(HWND owner) {
    int answer = MessageBoxA(owner, ResText(IDS_CANCEL_QUESTION), ResCaption(IDS_CANCEL_CAPTION),
                             MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2);
    return answer == IDYES ? 1 : 0;
}

int ConcatPath(char* out, const char* directory, const char* name) {
    char dir[NAME_BUFFER + 1]; /* room for the backslash after 255 characters */
    char file[NAME_BUFFER];
    // Computed before the copies below cut the parts, so a cut part makes the result 0.
    int whole = strlen(directory) < NAME_BUFFER && strlen(name) < NAME_BUFFER;

    CopyTextN(dir, sizeof dir, directory, NAME_BUFFER - 1);
    CopyTextN(file, sizeof file, name, NAME_BUFFER - 1);
    size_t length = strlen(dir);
    // Worked examples: "C:\Setup\" with "\a.txt" drops one backslash to give "C:\Setup\a.txt";
    // "C:\Setup" with "a.txt" gains one; an empty directory with "a.txt" gives "\a.txt".
    int dirSlash = length > 0 && dir[length - 1] == '\\';
    int nameSlash = file[0] == '\\';
    if (dirSlash && nameSlash)
        dir[length - 1] = '\0';
    else if (!dirSlash && !nameSlash)
        AppendText(dir, sizeof dir, "\\");
    FormatText(out, PATH_BUFFER, "%s%s", dir, file);
    // The result is also 0 when the joined length reaches PATH_BUFFER, because FormatText then cut
    // it.
    return whole && strlen(dir) + strlen(file) < PATH_BUFFER;
}

void CenterWindow(HWND reference, HWND window) {
    RECT r, w;
    if (reference) {
        GetWindowRect(reference, &r);
    } else {
        r.left = 0;
        r.top = 0;
        r.right = GetSystemMetrics(SM_CXSCREEN);
        r.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    GetWindowRect(window, &w);
    // When the window is wider than the reference, dx is negative and the window extends past the
    // reference on both sides. For example, a 400-pixel window over an 800-pixel reference at left
    // 0 lands at x 200.
    int dx = ((r.right - r.left) - (w.right - w.left)) / 2;
    int dy = ((r.bottom - r.top) - (w.bottom - w.top)) / 2;
    SetWindowPos(window, HWND_TOP, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

/* ---- Page helpers ---- */

void GetPathText(HWND window, char* buffer, int size) {
    GetDlgItemTextA(window, IDC_PATH, buffer, size);
}

void SetPathText(HWND window, const char* text) {
    SetDlgItemTextA(window, IDC_PATH, text);
}

void FillRectColor(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    // The pen and brush share one colour so that the outline matches the inside.
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, left, top, right, bottom);
    // The old objects are restored before deletion, because GDI objects still selected into a DC
    // should not be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

/* ---- INF lookups of the board page ---- */

int ReadInfFirstField(const char* infPath, const char* section, const char* key, char* out,
                      int size) {
    char value[VALUE_BUFFER + 1];
    int length = 0;

    // The lookup status is ignored here. Failures surface through InfGetField, and an empty first
    // field becomes ERR_EMPTY_VALUE. Either is reported with the key as the message argument and
    // returned negated.
    InfGetValue(infPath, section, key, value, VALUE_BUFFER, NULL);
    int status = InfGetField(value, 1, out, size - 1, &length);
    if (status == STATUS_OK && length == 0)
        status = ERR_EMPTY_VALUE;
    if (status != STATUS_OK)
        return ReportError(NULL, status, key);
    return STATUS_OK;
}

void ReadProvider(const char* infPath, char* out, int size) {
    // The provider name is read from the key Provider in section "version".
    InfGetValue(infPath, "version", "Provider", out, size - 1, NULL);
}

void GetModelsSection(const char* infPath, const char* provider, char* out, int size) {
    // The Manufacturer section, keyed by the provider name, gives the name of the models section.
    InfGetValue(infPath, "Manufacturer", provider, out, size - 1, NULL);
}
