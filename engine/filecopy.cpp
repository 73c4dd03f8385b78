/*
 * filecopy.cpp: file steps of the installation engine.  So far: the two
 * recursive directory walks, DeleteTree and CountFiles.
 *
 * Owns no globals.
 */
#include "engine/filecopy.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/svclib.h"
#include "control/text.h"
#include "script/inf.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int ResolveDestinationDir(const char *infPath, const char *section, char *out, int size)
{
    char value[PATH_BUFFER];

    InfGetValue(infPath, "DestinationDirs", section, value, PATH_BUFFER - 1, NULL);
    int ldid = atoi(value);
    if (ldid != 0) {
        char directory[PATH_BUFFER];
        directory[0] = '\0';
        SvcGetLdidPath(ldid, directory);
        CopyText(out, (size_t)size, directory);
    } else {
        CopyText(out, (size_t)size, value);
    }
    return STATUS_OK;
}

static int IsDots(const char *name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

/* Builds "directory\name" in out (PATH_BUFFER bytes), in its short form when
 * there is one.  0 when the path does not fit: a cut path could name some
 * other file. */
static int EntryPath(const char *directory, const char *name, char *out)
{
    char shortPath[PATH_BUFFER];
    int length = snprintf(out, PATH_BUFFER, "%s\\%s", directory, name);
    if (length < 0 || length >= PATH_BUFFER)
        return 0;
    DWORD shortLength = GetShortPathNameA(out, shortPath, sizeof shortPath);
    if (shortLength > 0 && shortLength < sizeof shortPath)
        CopyText(out, PATH_BUFFER, shortPath);
    return 1;
}

/* A whole drive is never removed: an empty path and every spelling of a
 * root ("C:\", "C:", "\", "C:\WINDOWS\..") are refused. */
static int IsDriveRoot(const char *directory)
{
    char full[PATH_BUFFER];
    if (!directory || directory[0] == '\0')
        return 1;
    DWORD length = GetFullPathNameA(directory, sizeof full, full, NULL);
    if (length == 0 || length >= sizeof full)
        return 1;
    return full[1] == ':' && full[2] == '\\' && full[3] == '\0';
}

static int DeleteTreeWalk(const char *directory)
{
    char pattern[PATH_BUFFER];
    char entry[PATH_BUFFER];
    WIN32_FIND_DATAA found;

    FormatText(pattern, sizeof pattern, "%s\\*", directory);
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (IsDots(found.cFileName) || !EntryPath(directory, found.cFileName, entry))
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTreeWalk(entry);
            } else {
                SetFileAttributesA(entry, FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(entry);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryA(directory);
}

int DeleteTree(const char *directory)
{
    if (IsDriveRoot(directory))
        return 0;
    return DeleteTreeWalk(directory);
}

int CountFiles(const char *directory)
{
    char pattern[PATH_BUFFER];
    char entry[PATH_BUFFER];
    WIN32_FIND_DATAA found;
    int count = 0;

    FormatText(pattern, sizeof pattern, "%s\\*.*", directory);
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (IsDots(found.cFileName) || !EntryPath(directory, found.cFileName, entry))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountFiles(entry);
        else
            count++;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}
