/*
 * utils.cpp: message boxes from resource strings, the error reporter, the
 * cancel question and the path join.
 *
 * Owns CurrentPageWindow and the two static text buffers behind ResText and
 * ResCaption.
 */
#include "wizard/utils.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"

#include <stdarg.h>
#include <string.h>

/* String ids of the messages shown here. */
#define IDS_ERROR_MESSAGE 1021   /* "... %s ..." formatted with ReportError's arguments */
#define IDS_CANCEL_QUESTION 2025
#define IDS_CANCEL_CAPTION 2026
#define IDS_ERROR_FALLBACK 2027  /* shown when 1021 is missing */
#define IDS_ERROR_CAPTION 2028

/* wvsprintfA writes up to 1024 bytes. */
#define FORMAT_BUFFER 1024

HWND CurrentPageWindow = NULL;

static char TextBuffer[RES_TEXT_SIZE];
static char CaptionBuffer[RES_TEXT_SIZE];

static const char *LoadInto(char *buffer, UINT id)
{
    if (LoadStringA(ResourceModule, id, buffer, RES_TEXT_SIZE) <= 0)
        buffer[0] = '\0';
    return buffer;
}

const char *ResText(UINT id)
{
    return LoadInto(TextBuffer, id);
}

const char *ResCaption(UINT id)
{
    return LoadInto(CaptionBuffer, id);
}

int ReportError(HWND owner, int status, ...)
{
    char format[RES_TEXT_SIZE];
    char text[FORMAT_BUFFER];

    if (status <= 0)
        return status;
    if (LoadStringA(ResourceModule, IDS_ERROR_MESSAGE, format, sizeof format) > 0) {
        va_list args;
        va_start(args, status);
        wvsprintfA(text, format, args);
        va_end(args);
        text[RES_TEXT_SIZE - 1] = '\0'; /* the message is cut to its 512-byte buffer */
        MessageBoxA(owner, text, ResCaption(IDS_ERROR_CAPTION), MB_ICONHAND);
    } else {
        MessageBoxA(owner, ResText(IDS_ERROR_FALLBACK), ResCaption(IDS_ERROR_CAPTION),
                    MB_ICONHAND);
    }
    return -status;
}

int ConfirmCancel(HWND owner)
{
    int answer = MessageBoxA(owner, ResText(IDS_CANCEL_QUESTION), ResCaption(IDS_CANCEL_CAPTION),
                             MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2);
    return answer == IDYES ? 1 : 0;
}

void ConcatPath(char *out, const char *directory, const char *name)
{
    char dir[NAME_BUFFER + 1]; /* room for the backslash after 255 characters */
    char file[NAME_BUFFER];

    CopyTextN(dir, sizeof dir, directory, NAME_BUFFER - 1);
    CopyTextN(file, sizeof file, name, NAME_BUFFER - 1);
    size_t length = strlen(dir);
    int dirSlash = length > 0 && dir[length - 1] == '\\';
    int nameSlash = file[0] == '\\';
    if (dirSlash && nameSlash)
        dir[length - 1] = '\0';
    else if (!dirSlash && !nameSlash)
        AppendText(dir, sizeof dir, "\\");
    FormatText(out, PATH_BUFFER, "%s%s", dir, file);
}
