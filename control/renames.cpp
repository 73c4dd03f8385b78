/*
 * renames.cpp: the rules of [Rename] lines shared by the setup program and
 * the setup services library (renames.h): which file a line acts on, when
 * two lines or two paths are the same, and taking out the lines that
 * would undo a file just installed.  Owns no globals.
 */
#include "control/renames.h"

#include "control/text.h"

#include <windows.h>

#include <string.h>

/* A line's two sides, each at most this long; a longer one names no file
 * this system writes and is compared as text. */
#define SIDE_BUFFER (2 * MAX_PATH)

/* The form in which two names of one file are equal: the full path in its
 * short form, as far as the file or at least its folder exists; the name
 * of a missing file stays as given.  0 when the path cannot be made full. */
static int CanonicalPath(const char* path, char* out, DWORD size) {
    char full[MAX_PATH];
    char folder[MAX_PATH];

    DWORD length = GetFullPathNameA(path, sizeof full, full, NULL);
    if (length == 0 || length >= sizeof full)
        return 0;
    length = GetShortPathNameA(full, out, size);
    if (length > 0 && length < size)
        return 1;
    char* slash = strrchr(full, '\\');
    if (!slash || slash - full <= 2) { /* a name in the root: "C:\NAME" */
        CopyText(out, size, full);
        return 1;
    }
    CopyTextN(folder, sizeof folder, full, (size_t)(slash - full));
    length = GetShortPathNameA(folder, out, size);
    if (length == 0 || length >= size)
        CopyText(out, size, folder);
    if (strlen(out) + strlen(slash) >= size)
        return 0;
    AppendText(out, size, slash);
    return 1;
}

/* The last name of a path, and its length without trailing dots and
 * blanks (which Windows drops from a name). */
static const char* LastName(const char* path, size_t* length) {
    const char* name = path;
    for (const char* at = path; *at; at++)
        if (*at == '\\' || *at == '/' || *at == ':')
            name = at + 1;
    size_t n = strlen(name);
    while (n > 0 && (name[n - 1] == '.' || name[n - 1] == ' '))
        n--;
    *length = n;
    return name;
}

/* Whether two paths can name one file at all, by their last names alone:
 * equal but for case, or one of them a short alias ("KORVEX~1.DLL"), or a
 * name of a folder ("." or ".."), which only the full paths can tell.  It
 * spares looking up the files for the many lines that name other files. */
static int MayBeSameFile(const char* a, const char* b) {
    size_t lengthA, lengthB;
    const char* nameA = LastName(a, &lengthA);
    const char* nameB = LastName(b, &lengthB);
    if (lengthA == 0 || lengthB == 0 || strchr(nameA, '~') || strchr(nameB, '~'))
        return 1;
    return lengthA == lengthB && CompareNoCase(nameA, nameB, lengthA) == 0;
}

int SameFilePath(const char* a, const char* b) {
    char first[MAX_PATH];
    char second[MAX_PATH];

    if (!a || !b)
        return 0;
    if (lstrcmpiA(a, b) == 0)
        return 1;
    if (!MayBeSameFile(a, b))
        return 0;
    if (!CanonicalPath(a, first, sizeof first) || !CanonicalPath(b, second, sizeof second))
        return 0;
    return lstrcmpiA(first, second) == 0;
}

/* Splits a line at its first '=' into target and source; 0 when it has
 * none or a side does not fit. */
static int SplitLine(const char* line, char* target, char* source) {
    const char* equals = strchr(line, '=');
    if (!equals || (size_t)(equals - line) >= SIDE_BUFFER || strlen(equals + 1) >= SIDE_BUFFER)
        return 0;
    CopyTextN(target, SIDE_BUFFER, line, (size_t)(equals - line));
    CopyText(source, SIDE_BUFFER, equals + 1);
    return 1;
}

static int IsDelete(const char* target) {
    return lstrcmpiA(target, "NUL") == 0;
}

int SameRenameLine(const char* a, const char* b) {
    char targetA[SIDE_BUFFER], sourceA[SIDE_BUFFER];
    char targetB[SIDE_BUFFER], sourceB[SIDE_BUFFER];

    if (!a || !b)
        return 0;
    if (lstrcmpiA(a, b) == 0)
        return 1;
    if (!SplitLine(a, targetA, sourceA) || !SplitLine(b, targetB, sourceB))
        return 0;
    if (IsDelete(targetA) != IsDelete(targetB))
        return 0;
    if (!IsDelete(targetA) && !SameFilePath(targetA, targetB))
        return 0;
    return SameFilePath(sourceA, sourceB);
}

int RenameLinePending(const char* section, const char* line) {
    for (const char* at = section; at && *at; at += strlen(at) + 1)
        if (SameRenameLine(at, line))
            return 1;
    return 0;
}

int FullRenamePath(const char* path, char* out, int size) {
    if (!path || !out || size <= 0 || path[0] == '\0')
        return 0;
    DWORD length = GetFullPathNameA(path, (DWORD)size, out, NULL);
    if (length == 0 || length >= (DWORD)size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int DropRenameLinesFor(char* section, const char* path) {
    char target[SIDE_BUFFER];
    char source[SIDE_BUFFER];
    int dropped = 0;
    char* write = section;
    char* read = section;

    if (!section || !path)
        return 0;
    while (*read) {
        size_t length = strlen(read) + 1;
        int drop = 0;
        if (SplitLine(read, target, source)) {
            if (IsDelete(target)) {
                drop = SameFilePath(source, path);
            } else if (SameFilePath(target, path)) {
                drop = 1;
                /* The copy that waited to replace the file is no longer wanted. */
                if (!SameFilePath(source, path))
                    DeleteFileA(source);
            } else {
                drop = SameFilePath(source, path);
            }
        }
        if (drop) {
            dropped++;
        } else {
            memmove(write, read, length);
            write += length;
        }
        read += length;
    }
    *write = '\0';
    return dropped;
}
