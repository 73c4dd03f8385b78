/*
 * followup.cpp: ISSETUP.EXE, a stand-in for a further setup program of the
 * kind a component may run after installation: one that starts its real
 * work in a second process and ends at once, leaving a window of class
 * "InstallShield_Win" (or "InstallSHIELD") open until that work is done.
 *
 *     ISSETUP.EXE [/class NAME] [/wait MS] [other switches]
 *
 * The first process records its start in the run log (runlog.h), starts
 *     ISSETUP.EXE /window NAME MS
 * (found in its own directory first, so the file must keep its name) as a
 * detached process and returns 0 as soon as the window is open.  That second process
 * opens a window of class NAME (default "InstallShield_Win"), logs
 * "ISSETUP.EXE window NAME opened", and after MS milliseconds (default
 * 2000) logs "ISSETUP.EXE window NAME closed", destroys the window and
 * ends.  A setup program that waits for this one must therefore watch for
 * the window, not only for the process.
 */
#include "../runlog/runlog.h"

#define SELF_NAME "ISSETUP.EXE"
#define DEFAULT_CLASS "InstallShield_Win"
#define DEFAULT_WAIT 2000
#define CLOSE_TIMER 1

static char WindowClass[64] = DEFAULT_CLASS;

static LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    char line[128];

    switch (message) {
    case WM_TIMER:
        if (wParam != CLOSE_TIMER)
            break;
        KillTimer(window, CLOSE_TIMER);
        wsprintfA(line, SELF_NAME " window %s closed", WindowClass);
        AppendRunLog(line);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

/* Copies the next blank-separated word of `*line` into `word` (at most
 * size - 1 characters); FALSE when none is left. */
static BOOL NextWord(const char** line, char* word, int size) {
    const char* at = *line;
    int length = 0;

    while (*at == ' ' || *at == '\t')
        at++;
    if (!*at)
        return FALSE;
    for (; *at && *at != ' ' && *at != '\t'; at++)
        if (length < size - 1)
            word[length++] = *at;
    word[length] = '\0';
    *line = at;
    return TRUE;
}

/* A decimal number of milliseconds; `fallback` when `text` is not one. */
static DWORD ParseWait(const char* text, DWORD fallback) {
    DWORD value = 0;
    if (!*text)
        return fallback;
    for (; *text; text++) {
        if (*text < '0' || *text > '9' || value > 600000)
            return fallback;
        value = value * 10 + (DWORD)(*text - '0');
    }
    return value;
}

/* The second process: the window that outlives the first. */
static int RunWindow(HINSTANCE instance, DWORD wait) {
    WNDCLASSA windowClass;
    HWND window;
    MSG message;
    char line[128];

    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = SetupWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = WindowClass;
    if (!RegisterClassA(&windowClass))
        return 1;
    window = CreateWindowExA(0, WindowClass, "Korvex Setup", WS_OVERLAPPEDWINDOW, 40, 40, 320, 200,
                             NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOW);
    wsprintfA(line, SELF_NAME " window %s opened", WindowClass);
    AppendRunLog(line);
    SetTimer(window, CLOSE_TIMER, wait, NULL);
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show) {
    const char* at = arguments ? arguments : "";
    char word[MAX_PATH];
    char command[MAX_PATH + 96];
    DWORD wait = DEFAULT_WAIT;
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;

    (void)previous;
    (void)show;
    if (NextWord(&at, word, sizeof word) && lstrcmpiA(word, "/window") == 0) {
        if (NextWord(&at, word, sizeof word))
            lstrcpynA(WindowClass, word, sizeof WindowClass);
        if (NextWord(&at, word, sizeof word))
            wait = ParseWait(word, DEFAULT_WAIT);
        return RunWindow(instance, wait);
    }

    LogStart(SELF_NAME, arguments);
    at = arguments ? arguments : "";
    while (NextWord(&at, word, sizeof word)) {
        if (lstrcmpiA(word, "/class") == 0 && NextWord(&at, word, sizeof word))
            lstrcpynA(WindowClass, word, sizeof WindowClass);
        else if (lstrcmpiA(word, "/wait") == 0 && NextWord(&at, word, sizeof word))
            wait = ParseWait(word, DEFAULT_WAIT);
    }
    wsprintfA(command, SELF_NAME " /window %s %lu", WindowClass, (unsigned long)wait);
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &startup,
                        &process)) {
        AppendRunLog(SELF_NAME " could not start its second process");
        return 1;
    }
    CloseHandle(process.hThread);
    /* Hand over once the window is there (at most ten seconds), so that
     * whoever waits for this program sees either the process or the window. */
    for (int i = 0; i < 200 && !FindWindowA(WindowClass, NULL); i++) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(process.hProcess);
    return 0;
}
