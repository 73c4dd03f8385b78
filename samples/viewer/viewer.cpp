/*
 * viewer.cpp: NOTEPAD.EXE, a small text viewer that stands in for the
 * system's editor, for tests and the demo.
 *
 *     NOTEPAD.EXE [...] FILE
 *
 * It stands in under any name (NOTEPAD.EXE, WORDPAD.EXE) and logs as VIEWER.
 * Records its start in the run log (runlog.h), reads FILE (a Windows path,
 * relative to its current directory, quoted when it holds blanks) and shows
 * it in a window of class "KXTextViewer" titled "FILE - Text Viewer"; it
 * logs "VIEWER shows FILE (N bytes)" and runs until the window is closed.  A
 * file that cannot be read is said in a message box and logged as "VIEWER
 * cannot open FILE"; the exit code is then 1.  Only the first 16 KB are
 * shown.
 */
#include "../runlog/runlog.h"

#define VIEWER_CLASS "KXTextViewer"
#define SHOWN_MAX 16384
#define IDC_VIEWER_TEXT 100

static char Shown[SHOWN_MAX + 1];
static const char Name[] = "VIEWER";

/* The last word of the command line (double quotes group blanks).  The
 * file comes last: started through an unquoted path with blanks, the line
 * still holds the rest of that path before it. */
static void LastWord(const char* line, char* word, int size) {
    word[0] = '\0';
    while (*line) {
        int length = 0;
        BOOL quoted = FALSE;
        while (*line == ' ' || *line == '\t')
            line++;
        if (!*line)
            break;
        for (; *line && (quoted || (*line != ' ' && *line != '\t')); line++) {
            if (*line == '"')
                quoted = !quoted;
            else if (length < size - 1)
                word[length++] = *line;
        }
        word[length] = '\0';
    }
}

/* Reads up to SHOWN_MAX bytes of the file into Shown; -1 when it cannot be
 * opened, else the number of bytes read. */
static int ReadShown(const char* path) {
    DWORD count = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    BOOL ok = ReadFile(file, Shown, SHOWN_MAX, &count, NULL);
    CloseHandle(file);
    if (!ok)
        return -1;
    Shown[count] = '\0';
    return (int)count;
}

static LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        HWND text = GetDlgItem(window, IDC_VIEWER_TEXT);
        if (text)
            MoveWindow(text, 4, 4, LOWORD(lParam) - 8, HIWORD(lParam) - 8, TRUE);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show) {
    char file[MAX_PATH];
    char line[MAX_PATH + 160];
    WNDCLASSA windowClass;
    MSG message;
    (void)previous;

    LogStart(Name, arguments);
    LastWord(arguments, file, sizeof file);
    int bytes = file[0] ? ReadShown(file) : -1;
    if (bytes < 0) {
        wsprintfA(line, "%.100s cannot open %.259s", Name, file);
        AppendRunLog(line);
        wsprintfA(line, "Cannot open the file %.259s.", file[0] ? file : "(none given)");
        MessageBoxA(NULL, line, "Text Viewer", MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }

    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = ViewerProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = VIEWER_CLASS;
    if (!RegisterClassA(&windowClass))
        return 1;
    wsprintfA(line, "%.259s - Text Viewer", file);
    HWND window = CreateWindowExA(0, VIEWER_CLASS, line, WS_OVERLAPPEDWINDOW, 40, 40, 480, 320,
                                  NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    RECT client;
    GetClientRect(window, &client);
    CreateWindowExA(0, "STATIC", Shown, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, client.right - 8,
                    client.bottom - 8, window, (HMENU)(INT_PTR)IDC_VIEWER_TEXT, instance, NULL);
    ShowWindow(window, show ? show : SW_SHOWNORMAL);
    UpdateWindow(window);
    wsprintfA(line, "%.100s shows %.259s (%d bytes)", Name, file, bytes);
    AppendRunLog(line);

    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
