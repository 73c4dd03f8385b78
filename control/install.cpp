/*
 * install.cpp: setup control: the run's globals, the path helpers of the
 * start paths, and the deferred file operations that Windows carries out at
 * its next start ([Rename] in wininit.ini), with the steps before a restart.
 *
 * Owns the run globals (ModeFlags, RunStatus, ResourceModule, ...), the path
 * globals (SourceDir, ProductDir, ...), RenameBuffer and RenameCursor.
 */
#include "control/globals.h"

#include "control/errors.h"
#include "control/renames.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "engine/progres.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "system/execute.h"
#include "system/registry.h"
#include "wizard/utils.h"

#include <string.h>

DWORD ModeFlags = 0;
int RunStatus = 0;
int WizardCompleted = 0;
int RestartRequested = 0;
int ToolsRemainInstalled = 1;
char SelfDeleteList[SELF_DELETE_MAX][NAME_BUFFER];
int SelfDeleteCount = 0;
char DestinationOverride[PATH_BUFFER];
char BoardOverride[NAME_BUFFER];
HINSTANCE ResourceModule = NULL;

char CountFormat[NAME_BUFFER];
char MegabyteFormat[NAME_BUFFER];
char InstallingText[VALUE_BUFFER];
char RemovingText[VALUE_BUFFER];

char SourceDir[PATH_BUFFER];
char ProductDir[PATH_BUFFER];
char ProductDirAtStart[PATH_BUFFER];
char ProductDrive[4];
char TempDir[PATH_BUFFER];
char SetupInfPath[PATH_BUFFER];
char SetupCopyDir[PATH_BUFFER];

/* [Rename] in profile-section form: NUL-terminated lines, an extra NUL. */
static char RenameBuffer[RENAME_BUFFER_SIZE];
/* Where the next line goes (on the terminating NUL); null outside an edit. */
static char* RenameCursor = NULL;

void ResetRunGlobals(void) {
    ModeFlags = 0;
    RunStatus = 0;
    WizardCompleted = 0;
    RestartRequested = 0;
    ToolsRemainInstalled = 1;
    memset(SelfDeleteList, 0, sizeof SelfDeleteList);
    SelfDeleteCount = 0;
    DestinationOverride[0] = '\0';
    BoardOverride[0] = '\0';
    ResourceModule = NULL;
    CountFormat[0] = '\0';
    MegabyteFormat[0] = '\0';
    InstallingText[0] = '\0';
    RemovingText[0] = '\0';
    SourceDir[0] = '\0';
    ProductDir[0] = '\0';
    ProductDirAtStart[0] = '\0';
    ProductDrive[0] = '\0';
    TempDir[0] = '\0';
    SetupInfPath[0] = '\0';
    SetupCopyDir[0] = '\0';
    RenameBuffer[0] = '\0';
    RenameBuffer[1] = '\0';
    RenameCursor = NULL;
    ResetCatalogueGlobals();
    ResetCopyGlobals();
    ResetProgressGlobals();
    ResetExecuteGlobals();
    ResetWizardGlobals();
}

/* ---- Command line and start mode ---- */

/* The quoted text that starts at `open` (a '"') runs to the next '"'; copies
 * at most size - 1 characters of it.  0 when there is no closing quote. */
static int CopyQuoted(const char* open, char* out, size_t size) {
    const char* close = strchr(open + 1, '"');
    if (!close)
        return 0;
    CopyTextN(out, size, open + 1, (size_t)(close - open - 1));
    return 1;
}

/* Every switch is a substring found anywhere in the lower-cased line, so
 * switches are case-insensitive and their texts arrive in lower case. */
void ParseCommandLine(char* commandLine) {
    for (char* p = commandLine; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');

    if (strstr(commandLine, "uninstall")) {
        char setupPath[PATH_BUFFER];
        if (ReadSetupPath(setupPath, sizeof setupPath) == STATUS_OK)
            SetCurrentDirectoryA(setupPath);
    } else if (strstr(commandLine, "/f")) {
        ModeFlags |= MODE_UNATTENDED_F;
    } else if (strstr(commandLine, "/m")) {
        ModeFlags |= MODE_UNATTENDED_M;
    }

    DestinationOverride[0] = '\0';
    if (ModeFlags & MODE_UNATTENDED) {
        const char* folder = strstr(commandLine, "/d");
        if (folder) {
            const char* open = strchr(folder, '"');
            if (open)
                CopyQuoted(open, DestinationOverride, sizeof DestinationOverride);
        }
        ModeFlags |= strstr(commandLine, "/nr") ? MODE_NO_RESTART : MODE_RESTART;
    }

    /* The board name follows "/s" and one quote character directly. */
    const char* board = strstr(commandLine, "/s");
    if (board && board[2] != '\0')
        CopyQuoted(board + 2, BoardOverride, sizeof BoardOverride);
}

void DetermineStartMode(const char* currentDirectory) {
    char setupPath[PATH_BUFFER];
    int found = ReadSetupPath(setupPath, sizeof setupPath) == STATUS_OK;
    if (!(ModeFlags & MODE_UNATTENDED) && found && lstrcmpiA(setupPath, currentDirectory) == 0)
        ModeFlags |= MODE_MAINTENANCE;
    else
        ModeFlags |= MODE_FIRST_INSTALL;
}

int LoadRunStrings(void) {
    struct {
        UINT id;
        char* buffer;
        int size;
    } texts[] = {
        {IDS_SELECTED_COUNT, CountFormat, (int)sizeof CountFormat},
        {IDS_MEGABYTES, MegabyteFormat, (int)sizeof MegabyteFormat},
        {IDS_COPYING_FILE, InstallingText, (int)sizeof InstallingText},
        {IDS_REMOVING_FILE, RemovingText, (int)sizeof RemovingText},
    };
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        if (LoadStringA(ResourceModule, texts[i].id, texts[i].buffer, texts[i].size) <= 0) {
            texts[i].buffer[0] = '\0';
            return ERR_NO_MEMORY;
        }
    }
    return STATUS_OK;
}

/* ---- Paths ---- */

void DrivePrefix(const char* path, char* out, int size) {
    if (size <= 0)
        return;
    memset(out, 0, (size_t)size);
    int n = 0;
    while (n < size - 1 && path[n] != '\0') {
        out[n] = path[n];
        if (path[n++] == '\\')
            break;
    }
}

/* ---- Deferred file operations ---- */

static int BeginEdit(void) {
    RenameBuffer[0] = '\0';
    RenameBuffer[1] = '\0';
    GetPrivateProfileSectionA("Rename", RenameBuffer, RENAME_BUFFER_SIZE, "wininit.ini");
    RenameCursor = RenameBuffer;
    /* Step over the lines already there; the buffer always ends in two NULs. */
    while (*RenameCursor != '\0' && RenameCursor < RenameBuffer + RENAME_BUFFER_SIZE - 1)
        RenameCursor += strlen(RenameCursor) + 1;
    return 1;
}

static int AddLine(const char* line) {
    if (!RenameCursor || !line)
        return 0;
    /* A second copy of a pending line would do the same twice. */
    if (RenameLinePending(RenameBuffer, line))
        return 1;
    size_t length = strlen(line);
    size_t used = (size_t)(RenameCursor - RenameBuffer);
    if (used + length + 2 > RENAME_BUFFER_SIZE) /* the line, its NUL and the final NUL */
        return 0;
    memcpy(RenameCursor, line, length + 1);
    RenameCursor += length + 1;
    *RenameCursor = '\0';
    return 1;
}

static int EndEdit(void) {
    if (!RenameCursor)
        return 0;
    RenameCursor = NULL;
    return WritePrivateProfileSectionA("Rename", RenameBuffer, "wininit.ini");
}

int EditRenameSection(int operation, const char* line) {
    switch (operation) {
    case RENAME_BEGIN:
        return BeginEdit();
    case RENAME_ADD:
        return AddLine(line);
    case RENAME_END:
        return EndEdit();
    default:
        return 1;
    }
}

int BeginRenameEdit(void) {
    return EditRenameSection(RENAME_BEGIN, NULL);
}

int AddRenameLine(const char* line) {
    return EditRenameSection(RENAME_ADD, line);
}

int EndRenameEdit(void) {
    return EditRenameSection(RENAME_END, NULL);
}

int CancelRenameLines(const char* path) {
    BeginEdit();
    if (DropRenameLinesFor(RenameBuffer, path) == 0) {
        RenameCursor = NULL; /* nothing changed: the file stays as it is */
        return 0;
    }
    RenameCursor = RenameBuffer;
    while (*RenameCursor != '\0')
        RenameCursor += strlen(RenameCursor) + 1;
    EndEdit();
    return 1;
}

/* ---- Before a restart ---- */

int DiskInDriveA(void) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("a:\\*.*", &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return 1;
    }
    /* An empty disk, or one in use, is still a disk. */
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

void AskRemoveDisk(void) {
    char text[NAME_BUFFER];
    char caption[50];

    if (LoadStringA(ResourceModule, IDS_REMOVE_DISK, text, sizeof text) <= 0)
        return;
    if (LoadStringA(ResourceModule, IDS_REMOVE_DISK_CAPTION, caption, sizeof caption) <= 0)
        return;
    MessageBoxA(NULL, text, caption, MB_OK | MB_ICONEXCLAMATION);
}
