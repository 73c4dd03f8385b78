/*
 * welcome.cpp: the welcome page (template 1) and the read-me.
 *
 * The page centres the wizard on the screen when it is created, greets the
 * user (1051, string 2031) and offers the read-me button (1061, string
 * 2032).  The read-me in the current directory opens in a program of its
 * own that Setup does not wait for: "readme.rtf" with the program the
 * registry names for RTF files, when that command has a quoted argument to
 * cut away; otherwise "readme.txt" with notepad.  Unattended, the page
 * presses Next after 200 ms.
 */
#include "wizard/pages.h"

#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "system/registry.h"
#include "wizard/pageops.h"
#include "wizard/utils.h"

#include <string.h>

#define STARTUPINFO_SIZE 68

/* Starts a command line as the shell would, without waiting; 1 when it
 * started. */
static int StartDetached(char* commandLine) {
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    memset(&startup, 0, sizeof startup);
    startup.cb = STARTUPINFO_SIZE;
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

/* The RTF open command is cut at its first double quote (the quoted file
 * placeholder and all after it) and given " readme.rtf"; a command without
 * one, or one that does not start, leaves the plain-text read-me. */
void ShowReadme(void) {
    char command[PATH_BUFFER];
    char line[PATH_BUFFER + 16];

    if (ReadRegistryString(HKEY_CLASSES_ROOT, "rtffile\\shell\\open\\command", NULL, command,
                           sizeof command) == 0) {
        char* quote = strchr(command, '"');
        if (quote) {
            *quote = '\0';
            FormatText(line, sizeof line, "%s readme.rtf", command);
            if (StartDetached(line))
                return;
        }
    }
    CopyText(line, sizeof line, "notepad readme.txt");
    StartDetached(line);
}

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        CenterWindow(NULL, GetParent(page));
        SetDlgItemTextA(page, IDC_WELCOME_TEXT, ResText(IDS_WELCOME_TEXT));
        SetDlgItemTextA(page, IDC_README, ResText(IDS_README));
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_README)
            ShowReadme();
        return 1;
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
