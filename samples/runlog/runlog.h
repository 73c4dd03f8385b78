/*
 * runlog.h: the run log shared by the sample follow-up programs.
 *
 * Each sample program appends one line to RUNLOG.TXT in the Windows
 * temporary directory (C:\WINDOWS\TEMP\RUNLOG.TXT) for each thing it does,
 * so that tests and people can see which programs ran, with what command
 * line, in which directory and in what order:
 *     NAME ARGUMENTS (in DIRECTORY)
 *     NAME EVENT
 * The file is read whole and written anew; the programs of a setup run one
 * after another, so no two write it at the same time.
 */
#ifndef SAMPLES_RUNLOG_H
#define SAMPLES_RUNLOG_H

#include <windows.h>

#include <string.h>

#define RUNLOG_NAME "RUNLOG.TXT"
#define RUNLOG_MAX 65536

/* Appends `line` and a CR LF to the run log; FALSE when it cannot. */
static BOOL AppendRunLog(const char* line) {
    static char text[RUNLOG_MAX];
    char path[MAX_PATH];
    DWORD length = 0;
    DWORD count;
    DWORD add;
    HANDLE file;
    BOOL ok;

    count = GetTempPathA(MAX_PATH, path);
    if (count == 0 || count + sizeof(RUNLOG_NAME) > MAX_PATH)
        return FALSE;
    lstrcpynA(path + count, RUNLOG_NAME, MAX_PATH - (int)count);

    file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        ok = ReadFile(file, text, RUNLOG_MAX - 1, &length, NULL);
        CloseHandle(file);
        if (!ok)
            return FALSE;
    }
    add = (DWORD)lstrlenA(line);
    if (length + add + 2 >= RUNLOG_MAX)
        return FALSE; /* a log this long says enough already */
    lstrcpynA(text + length, line, (int)(RUNLOG_MAX - length));
    length += add;
    text[length++] = '\r';
    text[length++] = '\n';

    file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    ok = WriteFile(file, text, length, &count, NULL) && count == length;
    CloseHandle(file);
    return ok;
}

/* Logs the start of a program: "NAME ARGUMENTS (in DIRECTORY)". */
static void LogStart(const char* name, const char* arguments) {
    char line[1024];
    char directory[MAX_PATH];

    if (!GetCurrentDirectoryA(MAX_PATH, directory))
        directory[0] = '\0';
    if (arguments && arguments[0])
        wsprintfA(line, "%.100s %.600s (in %.259s)", name, arguments, directory);
    else
        wsprintfA(line, "%.100s (in %.259s)", name, directory);
    AppendRunLog(line);
}

#endif /* SAMPLES_RUNLOG_H */
