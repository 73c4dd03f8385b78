/*
 * filecopy.h: the file steps of the installation engine: the plan of source
 * disks and copy entries, the version-checked copy walk with its prompts,
 * and removal and counting of directory trees.
 */
#ifndef SETUP_FILECOPY_H
#define SETUP_FILECOPY_H

#include "control/globals.h"

#include <windows.h>

struct Component;

/* ---- The plan ---- */

#define ENTRY_FILE 0   /* a file to install or remove */
#define ENTRY_DRIVER 1 /* the board component's driver */

typedef struct CopyEntry CopyEntry;
typedef struct SourceDisk SourceDisk;

/* One disk of [SourceDisksNames]; owns its entries. */
struct SourceDisk {
    DWORD number;            /* the key in [SourceDisksNames]: 1, 2, ... */
    char label[NAME_BUFFER]; /* first field of the disk's value */
    char path[PATH_BUFFER];  /* where the disk's files are read from */
    CopyEntry* files;        /* the disk's entries in the order added */
    SourceDisk* next;
};

/* One step of the plan; a field a kind does not use stays empty. */
struct CopyEntry {
    DWORD kind;                     /* ENTRY_FILE or ENTRY_DRIVER */
    DWORD install;                  /* non-zero: install; 0: remove */
    char section[NAME_BUFFER];      /* driver: the board's install section */
    char description[NAME_BUFFER];  /* driver: the board's description */
    char manufacturer[NAME_BUFFER]; /* driver: the board's maker */
    char scriptPath[PATH_BUFFER];   /* driver: the script it was read from */
    char destDir[PATH_BUFFER];      /* file: destination directory */
    char subDir[PATH_BUFFER];       /* file: "\" + [SourceDisksFiles] field 2, or empty */
    char name[PATH_BUFFER];         /* file: the name on the disk and at the destination */
    CopyEntry* next;
    SourceDisk* disk;
};

/* The plan of the run: disks in number order.  Built once per installation
 * run and never freed; a second run appends to it. */
extern SourceDisk* SourceDiskList;
/* File entries in the plan (the progress range) and the progress position. */
extern WORD FileTotal;
extern WORD FilePosition;

/* Appends one SourceDisk per key 1, 2, ... of [SourceDisksNames] (the first
 * missing number ends the table); each starts at SourceDir.  0 or 1001. */
int BuildSourceDisks(const char* infPath, SourceDisk** list);
/* Adds the entries of the whole run: the setup program's own files
 * ("setup.copy" or "setup.remove" by mode), then every changing leaf
 * component in catalogue order.  0 or the first error (1001, 1011, 1012). */
int BuildCopyList(const char* infPath, struct Component* root, SourceDisk** list);
/* Adds the entries of each section of a comma-separated list. */
int AddCopySections(const char* infPath, const char* listInfPath, const char* sections,
                    SourceDisk** list, int install);
/* Adds the entries of one copy section (read from listInfPath). */
int AddCopySection(const char* infPath, const char* listInfPath, const char* section,
                   SourceDisk** list, int install);
/* Plans a leaf component's CopyFiles or Uninstall list, as its states say. */
int AddComponentFiles(const char* infPath, struct Component* component, SourceDisk** list);
/* Plans the board component's driver entry when it is to change. */
int AddDriverEntry(struct Component* component, SourceDisk** list);
/* The disk with that number, or null. */
SourceDisk* FindSourceDisk(SourceDisk* list, DWORD number);

/* The destination directory of a copy section: its [DestinationDirs] value;
 * a value that starts with a non-zero number is a logical directory id and
 * gives that directory; a missing key gives the empty text (the current
 * directory, which is the product directory while files are copied).
 * Always 0. */
int ResolveDestinationDir(const char* infPath, const char* section, char* out, int size);

/* ---- The copy walk ---- */

/* The owner of the file-version dialog (the progress page). */
extern HWND VersionDialogOwner;
/* 1 once the walk has moved to a further disk not yet asked for. */
extern int DiskChangePending;
/* Set when the wizard is cancelled; the walk then ends the process. */
extern int CancelRequested;

/* Puts the copy plan's globals back as a process starts with them (the disk
 * list is freed before, by its owner). */
void ResetCopyGlobals(void);

/* Status bit of a source file that is not there (VIF_CANNOTREADSRC). */
#define SOURCE_NOT_FOUND 0x10000

/* The whole file phase: plan, progress range, walk.  0, 1008 or the
 * failing status. */
int PrepareAndCopyFiles(const char* infPath, struct Component* root, HWND page);
/* Makes ProductDir and enters it, then walks the disks in order. */
int CopyAllFiles(SourceDisk* list, HWND page);
/* Walks one disk's entries from `first`; 0, 1008 or the failing status. */
int CopyDiskFiles(HWND page, SourceDisk* disk, CopyEntry* first);
/* Installs (version-checked) or removes one file; 0 when the file is in
 * place, deleted or deliberately left alone, else VIF_ bits (with
 * SOURCE_NOT_FOUND when the source is missing).  currentDir may be null. */
int InstallOneFile(char* sourceDir, const char* destDir, const char* currentDir, const char* name,
                   int install);
/* VerInstallFileA on sourceDir\sourceName once the source (or its NAME.EX_
 * form) is known to exist; SOURCE_NOT_FOUND otherwise.  sourceDir (a
 * PATH_BUFFER) may get a backslash appended. */
int VersionInstall(DWORD flags, const char* sourceName, const char* destName, char* sourceDir,
                   const char* destDir, const char* currentDir, char* tempName,
                   UINT tempNameLength);
/* Creates path with every missing parent; its short form (relative stays
 * relative) into shortPath.  0 or the Win32 error of the last creation. */
int CreateDirectoryTree(const char* path, char* shortPath, int size);
/* Shows the entry's name and whether it is installed or removed. */
void ShowCopyEntry(HWND page, CopyEntry* entry);
/* Dialog 1004: an older file would replace a newer one.  The argument is
 * the installed file's path; the result the id of the button pressed
 * (1058 keeps the installed file). */
INT_PTR CALLBACK FileVersionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/* ---- The disk prompt (dialog 108) ---- */

/* Asks for a disk; 0 once a path holding the disk's first file was given
 * (stored in this disk and every later one), 1008 when cancelled. */
int PromptForDisk(HWND owner, SourceDisk* disk);
INT_PTR CALLBACK DiskPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/* ---- Directory trees ---- */

/* Removes every file and subdirectory below directory, then the directory
 * itself; non-zero when the directory itself was removed.  An empty path or
 * the root of a drive is refused (0, nothing deleted). */
int DeleteTree(const char* directory);

/* Number of files (not directories) in directory and all its subdirectories;
 * 0 for a directory that does not exist. */
int CountFiles(const char* directory);

/* 1 when directory is one of the shell's own folders (the Start menu,
 * Programs, Startup, the desktop) or holds one: a folder that is never
 * removed, empty or not. */
int HoldsShellFolder(const char* directory);

/* ---- INI updates and shortcuts ---- */

struct IShellLinkA;

/* The INI pass over the catalogue (sections from BoardInfPath).  Always 0. */
int UpdateIniFiles(struct Component* root);
/* Applies the UpdateInis sections of a list in mode 2 (install) or 3
 * (remove); 1 for mode 1 (nothing done), else 0. */
int ApplyIniSections(const char* sectionList, const char* scriptPath, int mode);
/* The shortcut pass over the catalogue (sections from BoardInfPath).  A
 * section that fails is reported and makes RunStatus say so.  Always 0. */
int UpdateProgramGroups(struct Component* root);
/* Creates (mode 2) or removes (mode 3) the shortcuts of each section of a
 * list; 1 for mode 1, else 0. */
int ApplyProgramGroups(const char* sectionList, const char* scriptPath, int mode);
/* One section's shortcuts; 0 or the negated status, already shown. */
int CreateShortcuts(const char* scriptPath, const char* section);
int RemoveShortcuts(const char* scriptPath, const char* section);
/* Saves the link as folder\name.lnk; 0 or 1020. */
int SaveShortcut(struct IShellLinkA* link, const char* folder, const char* name);

#endif /* SETUP_FILECOPY_H */
