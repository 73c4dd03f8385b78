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

/* ---- The run's mode flags ---- */

#define MODE_FIRST_INSTALL 0x0001 /* not started in the recorded setup directory, or unattended */
#define MODE_MAINTENANCE 0x0002   /* started in the recorded setup directory */
#define MODE_TYPE_MINIMAL 0x0004  /* setup type chosen on the type page (button 1003) */
#define MODE_TYPE_TYPICAL 0x0008  /* button 1004 */
#define MODE_TYPE_CUSTOM 0x0010   /* button 1005 */
#define MODE_MODIFY 0x0020        /* choose page: modify the installed components */
#define MODE_REINSTALL 0x0040     /* choose page: reinstall */
#define MODE_REMOVE 0x0080        /* choose page: remove the product */
#define MODE_BOARD_FOUND 0x0100   /* board identified */
#define MODE_BOARD_MISSING 0x0200 /* board not identified */
#define MODE_UNATTENDED_F 0x0400  /* "/f" */
#define MODE_UNATTENDED_M 0x0800  /* "/m" */
#define MODE_NO_RESTART 0x1000    /* "/nr" with "/f" or "/m" */
#define MODE_RESTART 0x2000       /* "/f" or "/m" without "/nr": restart without asking */

#define MODE_TYPES (MODE_TYPE_MINIMAL | MODE_TYPE_TYPICAL | MODE_TYPE_CUSTOM)
#define MODE_CHOICES (MODE_MODIFY | MODE_REINSTALL | MODE_REMOVE)
#define MODE_UNATTENDED (MODE_UNATTENDED_F | MODE_UNATTENDED_M)

extern DWORD ModeFlags;

/* ---- Run globals ---- */

#define SELF_DELETE_MAX 20

extern int RunStatus;            /* the run's status and exit code */
extern int WizardCompleted;      /* Finish was pressed on the finished page */
extern int RestartRequested;     /* restart Windows at the end */
extern int ToolsRemainInstalled; /* the resident tools stay installed */
extern char SelfDeleteList[SELF_DELETE_MAX][NAME_BUFFER];
extern int SelfDeleteCount;
extern char DestinationOverride[PATH_BUFFER]; /* "/d" */
extern char BoardOverride[NAME_BUFFER];       /* "/s" */
/* The resource module _INSTALL.LOC: every visible text comes from it. */
extern HINSTANCE ResourceModule;

/* ---- Path globals ---- */

extern char SourceDir[PATH_BUFFER];         /* where the product's files come from */
extern char ProductDir[PATH_BUFFER];        /* destination directory of the product */
extern char ProductDirAtStart[PATH_BUFFER]; /* ProductDir as recorded at start */
extern char ProductDrive[4];                /* root of ProductDir's drive, e.g. C:\ */
extern char TempDir[PATH_BUFFER];           /* temporary directory, no trailing backslash */
extern char SetupInfPath[PATH_BUFFER];      /* the setup.inf the run reads */
extern char SetupCopyDir[PATH_BUFFER];      /* [DestinationDirs] "setup.copy" */

/* Texts loaded once at start (LoadRunStrings). */
extern char CountFormat[NAME_BUFFER];     /* string 2000: selected and all children */
extern char MegabyteFormat[NAME_BUFFER];  /* string 2001: megabytes */
extern char InstallingText[VALUE_BUFFER]; /* string 2006: a file being installed */
extern char RemovingText[VALUE_BUFFER];   /* string 2007: a file being removed */

/* ---- Entry and run flow (control/install.cpp) ---- */

/* Reads the lower-cased command line into ModeFlags, DestinationOverride and
 * BoardOverride ("uninstall" also enters the recorded setup directory). */
void ParseCommandLine(char* commandLine);
/* Sets MODE_MAINTENANCE when started in the recorded setup directory and not
 * unattended, else MODE_FIRST_INSTALL. */
void DetermineStartMode(const char* currentDirectory);
/* Loads the four run texts; 0 or 1001. */
int LoadRunStrings(void);

/* ---- Start paths and staging (control/start.cpp) ---- */

struct Component;

int StartInstall(HINSTANCE module, const char* currentDirectory);
int StartMaintenance(HINSTANCE module);
/* Shows what is wrong with a missing, unreadable or foreign setup.inf;
 * 0, or the negated status after the message. */
int CheckSetupScript(const char* path);
int StageSetupFiles(const char* source, const char* temp);
int StageOneFile(const char* source, const char* temp, const char* name);
int SumStagedSizes(const char* inf, unsigned long long* total);
int RemoveStagedFiles(void);
int DefaultProductDir(HINSTANCE module, char* out, int size);
void LoadInstalledStates(struct Component* root);
int ReadInstalledFlag(const char* name);
/* Free bytes of a drive root; 0 when it cannot be read. */
unsigned long long DriveFreeBytes(const char* root);

/* ---- Paths (control/install.cpp) ---- */

/* The root of a path's drive: the characters up to and including the first
 * backslash, cut to size - 1 ("C:\WINDOWS\TEMP" gives "C:\"). */
void DrivePrefix(const char* path, char* out, int size);

/* Puts every global the run owns back as a process starts with it: this
 * file's, and through their owners' resets the catalogue's, the copy
 * plan's, the install sequence's and the wizard's.  A second run in one
 * process (a test after a test) then sees nothing of the first.  Frees
 * nothing: the catalogue and the copy plan are freed by their owners first. */
void ResetRunGlobals(void);

/* ---- Deferred file operations and restart (control/install.cpp) ---- */

#define RENAME_BUFFER_SIZE 30000

enum RenameOperation { RENAME_BEGIN = 0, RENAME_ADD = 1, RENAME_END = 2 };

/* Begin, add to or end the edit of [Rename] in wininit.ini.  A line that
 * is already pending (the same operation on the same files, in any of their
 * names) is not added again. */
int EditRenameSection(int operation, const char* line);
int BeginRenameEdit(void);
int AddRenameLine(const char* line);
int EndRenameEdit(void);
/* The file at path has just been installed: every pending line that would
 * delete, replace or move it away at the next start is taken out (and the
 * copy that waited to replace it deleted).  1 when a line went, else 0. */
int CancelRenameLines(const char* path);
/* 1 when a disk is in drive A:, else 0. */
int DiskInDriveA(void);
/* Asks the user to take the disk out of drive A: before the restart. */
void AskRemoveDisk(void);

#endif /* SETUP_GLOBALS_H */
