/*
 * globals.h: the run's shared globals and the setup-control operations that
 * other subsystems call.
 *
 * The globals are defined in control/install.cpp.  Paths are single-byte
 * texts of at most 259 characters (260-byte buffers).
 */
#ifndef SETUP_GLOBALS_H
#define SETUP_GLOBALS_H

#include <windows.h>

#define PATH_BUFFER 260   /* a path and its NUL */
#define NAME_BUFFER 256   /* a name or a single text */
#define VALUE_BUFFER 2048 /* a script value or list */

/* The resource module _INSTALL.LOC: every visible text comes from it. */
extern HINSTANCE ResourceModule;

/* ---- Paths (control/install.cpp) ---- */

/* The root of a path's drive: the characters up to and including the first
 * backslash, cut to size - 1 ("C:\WINDOWS\TEMP" gives "C:\"). */
void DrivePrefix(const char *path, char *out, int size);
/* dir and name joined with exactly one backslash, cut to size - 1. */
void JoinDirAndName(const char *dir, const char *name, char *out, int size);

/* ---- Deferred file operations and restart (control/install.cpp) ---- */

#define RENAME_BUFFER_SIZE 30000

enum RenameOperation { RENAME_BEGIN = 0, RENAME_ADD = 1, RENAME_END = 2 };

/* Begin, add to or end the edit of [Rename] in wininit.ini. */
int EditRenameSection(int operation, const char *line);
int BeginRenameEdit(void);
int AddRenameLine(const char *line);
int EndRenameEdit(void);
/* 1 when a disk is in drive A:, else 0. */
int DiskInDriveA(void);
/* Asks the user to take the disk out of drive A: before the restart. */
void AskRemoveDisk(void);

#endif /* SETUP_GLOBALS_H */
