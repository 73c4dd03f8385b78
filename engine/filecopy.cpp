/*
 * filecopy.cpp: the file phase of the installation run (the plan of source
 * disks and copy entries, the version-checked copy walk, the disk prompt of
 * dialog 108, the file-version question of dialog 1004), and the removal
 * and counting of directory trees.
 *
 * The plan reads only the script.  [SourceDisksNames] gives the disks, keys
 * 1, 2, ... (the first missing number ends the table); [SourceDisksFiles]
 * gives each file's disk (field 1) and subdirectory on it (field 2);
 * [DestinationDirs] gives each copy section's destination (a leading
 * non-zero number is a logical directory id, anything else a directory,
 * relative ones below the product directory).  The setup program's own
 * files ("setup.copy", or "setup.remove" when removing) come first, then the
 * leaf components in catalogue order, each its CopyFiles or Uninstall list;
 * the board component adds one driver entry on the disk its install
 * section's DiskNumber names (1 by default).  Entries keep the order added;
 * the plan is never emptied, so a second run in one program run appends.
 *
 * The walk takes the disks in order and their entries in order, dispatching
 * window messages before each (a quit or a cancelled wizard ends the
 * process with exit code 1).  A source file is looked for at the disk path
 * joined with its subdirectory, then the same with the path's last digit
 * raised by one (DISK1 -> DISK2), then at the disk path alone; then, once
 * for each further disk, the disk prompt is shown and the three places are
 * tried again; then the user retries, skips or cancels (dialog 1000).  A
 * source may also lie compressed, its name's last letter replaced by '_'.
 * The file installer decides each copy: an older file over a newer one is
 * asked about; a file that cannot be replaced (in use) is installed in the
 * root of its drive and renamed at the next start of Windows ([Rename]).
 * Nothing is rolled back after a failure.
 *
 * Owns SourceDiskList, FileTotal, FilePosition, VersionDialogOwner,
 * DiskChangePending and CancelRequested.
 */
#include "engine/filecopy.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/renames.h"
#include "control/svclib.h"
#include "control/text.h"
#include "prompts/errdlgs.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "script/inf.h"
#include "wizard/utils.h"

#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

SourceDisk* SourceDiskList = NULL;
WORD FileTotal = 0;
WORD FilePosition = 0;
HWND VersionDialogOwner = NULL;
int DiskChangePending = 0;

/* The destination directory made last in this walk, and its short form:
 * entries of one section share their directory, and making the tree again
 * for each of them costs a look-up per level.  Cleared when a walk starts
 * (relative directories depend on the current directory it sets). */
static char MadeDestDir[PATH_BUFFER];
static char MadeDestination[PATH_BUFFER];

int CancelRequested = 0;

void ResetCopyGlobals(void) {
    SourceDiskList = NULL;
    FileTotal = 0;
    FilePosition = 0;
    VersionDialogOwner = NULL;
    DiskChangePending = 0;
    MadeDestDir[0] = '\0';
    MadeDestination[0] = '\0';
    CancelRequested = 0;
}

/* Longest line taken from a copy section; longest joined source path. */
#define COPY_LINE_LIMIT 129
#define SOURCE_PATH_LIMIT 255
/* How much of a destination directory the drive root is looked for in. */
#define ROOT_SCAN_LIMIT 24

/* Dialog 1004, the file-version question: how much of the file name and of
 * a version text it shows. */
#define FILE_NAME_SHOWN 50
#define VERSION_TEXT_SHOWN 150

/* The dialog 1004 labels and buttons with their strings. */
static const struct {
    int control;
    UINT string;
} VersionTexts[] = {
    {IDC_VERSION_MESSAGE, IDS_VERSION_MESSAGE},
    {IDC_FILE_NAME_LABEL, IDS_FILE_NAME_LABEL},
    {IDC_DESCRIPTION_LABEL, IDS_DESCRIPTION_LABEL},
    {IDC_VERSION_LABEL, IDS_VERSION_LABEL},
    {IDC_KEEP_QUESTION, IDS_KEEP_QUESTION},
    {IDC_KEEP, IDS_YES},
    {IDC_REPLACE, IDS_NO},
};

static const char DiskProperty[] = "Install Disk Info";

/* The name of the resident hot-key program, and the component whose state
 * says whether the resident tools stay. */
static const char HotkeyProgram[] = "kxhkey.exe";
static const char ToolsComponent[] = "Panelwise Tools 95";

static int EqualNoCase(const char* a, const char* b) {
    return lstrcmpiA(a, b) == 0;
}

/* ---- The plan ---- */

int ResolveDestinationDir(const char* infPath, const char* section, char* out, int size) {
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

SourceDisk* FindSourceDisk(SourceDisk* list, DWORD number) {
    for (SourceDisk* disk = list; disk; disk = disk->next)
        if (disk->number == number)
            return disk;
    return NULL;
}

static void AppendEntry(SourceDisk* disk, CopyEntry* entry) {
    CopyEntry** link = &disk->files;
    while (*link)
        link = &(*link)->next;
    entry->disk = disk;
    *link = entry;
}

int BuildSourceDisks(const char* infPath, SourceDisk** list) {
    char key[16];
    char value[VALUE_BUFFER];
    SourceDisk** link = list;

    while (*link)
        link = &(*link)->next;
    for (DWORD n = 1;; n++) {
        FormatText(key, sizeof key, "%lu", (unsigned long)n);
        InfGetValue(infPath, "SourceDisksNames", key, value, VALUE_BUFFER - 1, NULL);
        if (value[0] == '\0')
            return STATUS_OK;
        SourceDisk* disk = (SourceDisk*)calloc(1, sizeof *disk);
        if (!disk)
            return ERR_NO_MEMORY;
        disk->number = n;
        InfGetField(value, 1, disk->label, NAME_BUFFER - 1, NULL);
        CopyText(disk->path, sizeof disk->path, SourceDir);
        *link = disk;
        link = &disk->next;
    }
}

int BuildCopyList(const char* infPath, Component* root, SourceDisk** list) {
    int status = STATUS_OK;

    if (ModeFlags & MODE_FIRST_INSTALL)
        status = AddCopySections(infPath, infPath, "setup.copy", list, 1);
    else if (ModeFlags & MODE_REMOVE)
        status = AddCopySections(infPath, infPath, "setup.remove", list, 0);
    for (Component* c = root; c && status == STATUS_OK; c = NextInWalk(c)) {
        if (c->FirstChild)
            continue;
        status = c->IsBoard ? AddDriverEntry(c, list) : AddComponentFiles(infPath, c, list);
    }
    return status;
}

int AddComponentFiles(const char* infPath, Component* component, SourceDisk** list) {
    int install;

    if (ModeFlags & MODE_MODIFY) {
        if (component->InstalledState == component->ModifyState) {
            if (EqualNoCase(component->Name, ToolsComponent))
                ToolsRemainInstalled = component->InstalledState;
            return STATUS_OK;
        }
        install = component->ModifyState;
    } else if (!(ModeFlags & MODE_REMOVE)) {
        install = component->TypeState;
    } else {
        install = 0;
    }
    return AddCopySections(infPath, component->InfPath,
                           install ? component->CopyFiles : component->Uninstall, list, install);
}

int AddDriverEntry(Component* component, SourceDisk** list) {
    int install;

    if (ModeFlags & MODE_MODIFY) {
        if (component->InstalledState == component->ModifyState)
            return STATUS_OK;
        install = component->ModifyState;
    } else if (!(ModeFlags & MODE_REMOVE)) {
        if (component->TypeState == 0)
            return STATUS_OK;
        install = component->TypeState;
    } else {
        install = 0;
    }

    CopyEntry* entry = (CopyEntry*)calloc(1, sizeof *entry);
    if (!entry)
        return ERR_NO_MEMORY;
    entry->kind = ENTRY_DRIVER;
    entry->install = (DWORD)install;
    CopyText(entry->section, sizeof entry->section, component->InstallSection);
    CopyText(entry->description, sizeof entry->description, component->OptionDesc);
    CopyText(entry->manufacturer, sizeof entry->manufacturer, component->Maker);
    CopyText(entry->scriptPath, sizeof entry->scriptPath, component->InfPath);

    /* A DiskNumber that names no disk fails like a file's would. */
    UINT number = GetPrivateProfileIntA(entry->section, "DiskNumber", 1, entry->scriptPath);
    SourceDisk* disk = FindSourceDisk(*list, number);
    if (!disk) {
        free(entry);
        return ERR_DISK_UNDEFINED;
    }
    AppendEntry(disk, entry);
    return STATUS_OK;
}

int AddCopySections(const char* infPath, const char* listInfPath, const char* sections,
                    SourceDisk** list, int install) {
    char name[NAME_BUFFER];
    int status = STATUS_OK;
    int count = InfCountFields(sections);

    for (int field = 1; field <= count && status == STATUS_OK; field++) {
        InfGetField(sections, field, name, NAME_BUFFER - 1, NULL);
        if (name[0] != '\0')
            status = AddCopySection(infPath, listInfPath, name, list, install);
    }
    return status;
}

/* Drops the blanks at the end of a line read from a copy section: the name
 * is at once the key in [SourceDisksFiles] and the file's name. */
static void TrimTrailingBlanks(char* text) {
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        text[--length] = '\0';
}

int AddCopySection(const char* infPath, const char* listInfPath, const char* section,
                   SourceDisk** list, int install) {
    SectionBuffer lines;
    char name[COPY_LINE_LIMIT + 1];
    char destination[PATH_BUFFER];
    char value[VALUE_BUFFER];
    char subDir[PATH_BUFFER];

    int status = InfReadSection(listInfPath, section, &lines);
    if (status != STATUS_OK)
        return status;
    ResolveDestinationDir(listInfPath, section, destination, sizeof destination);
    int more = InfFirstLine(&lines, name, COPY_LINE_LIMIT);
    while (more && status == STATUS_OK) {
        TrimTrailingBlanks(name);
        CopyEntry* entry = (CopyEntry*)calloc(1, sizeof *entry);
        if (!entry) {
            status = ERR_NO_MEMORY;
            break;
        }
        InfGetValue(infPath, "SourceDisksFiles", name, value, VALUE_BUFFER - 1, NULL);
        entry->kind = ENTRY_FILE;
        entry->install = (DWORD)install;
        CopyText(entry->name, sizeof entry->name, name);
        CopyText(entry->destDir, sizeof entry->destDir, destination);
        int number = 0;
        InfGetFieldInt(value, 1, &number);
        if (InfGetField(value, 2, subDir, PATH_BUFFER - 2, NULL) == STATUS_OK && subDir[0])
            FormatText(entry->subDir, sizeof entry->subDir, "\\%s", subDir);

        SourceDisk* disk = NULL;
        if (number < 1)
            status = ERR_DISK_NUMBER;
        else if (!(disk = FindSourceDisk(*list, (DWORD)number)))
            status = ERR_DISK_UNDEFINED;
        if (status != STATUS_OK) {
            free(entry);
            break;
        }
        FileTotal++;
        AppendEntry(disk, entry);
        more = InfNextLine(&lines, name, COPY_LINE_LIMIT);
    }
    InfCloseSection(&lines);
    return status;
}

/* ---- The copy walk ---- */

int PrepareAndCopyFiles(const char* infPath, Component* root, HWND page) {
    VersionDialogOwner = page;
    FileTotal = 0;
    FilePosition = 0;
    BuildSourceDisks(infPath, &SourceDiskList);
    int status = BuildCopyList(infPath, root, &SourceDiskList);
    if (status != STATUS_OK)
        return status;
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, FileTotal));
    return CopyAllFiles(SourceDiskList, page);
}

int CopyAllFiles(SourceDisk* list, HWND page) {
    char shortPath[PATH_BUFFER];

    DiskChangePending = 0; /* the first disk is never asked for */
    MadeDestDir[0] = '\0';
    int status = CreateDirectoryTree(ProductDir, shortPath, sizeof shortPath);
    if (status == STATUS_OK && !SetCurrentDirectoryA(shortPath))
        status = (int)GetLastError();
    for (SourceDisk* disk = list; disk && status == STATUS_OK; disk = disk->next) {
        if (disk->files) {
            status = CopyDiskFiles(page, disk, disk->files);
            if (status == ERR_CANCELLED)
                break;
        }
        if (disk->next)
            DiskChangePending = 1;
    }
    return status;
}

/* Lets the wizard repaint and see its Cancel button between entries; a
 * quit in the queue ends the process. */
static void DispatchPendingMessages(void) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            exit(1);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

static void StepProgress(HWND page) {
    FilePosition++;
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETPOS, FilePosition, 0);
}

/* The board's driver: installed by the services library from the disk's
 * path (after the disk prompt when the walk has just reached the disk), or
 * removed (whatever the library answers). */
static int CopyDriverEntry(HWND page, SourceDisk* disk, CopyEntry* entry) {
    ShowCopyEntry(page, entry);
    if (!entry->install) {
        SvcRemoveDriver(page);
        return STATUS_OK;
    }
    if (DiskChangePending) {
        DiskChangePending = 0;
        if (PromptForDisk(page, disk) != STATUS_OK)
            return ERR_CANCELLED;
    }
    /* The library advances the pair (total, position) in place. */
    WORD counters[2] = {FileTotal, FilePosition};
    int status = SvcInstallDriver(page, disk->path, entry->scriptPath, entry->description,
                                  entry->description, entry->manufacturer, entry->manufacturer,
                                  entry->section, counters);
    FileTotal = counters[0];
    FilePosition = counters[1];
    return status;
}

/* The neighbour disk's directory: the disk path's last character that is
 * not a backslash, when it is a digit 1 to 8, raised by one (DISK1 gives
 * DISK2; DISK9 has none).  The file's subdirectory is joined after that, so
 * that DISK1 with HELP gives DISK2\HELP.  Returns where the digit stands, or
 * null when there is no neighbour to try. */
static char* NeighbourDigit(char* source) {
    size_t length = strlen(source);
    while (length > 0 && source[length - 1] == '\\')
        length--;
    if (length == 0 || source[length - 1] < '1' || source[length - 1] > '8')
        return NULL;
    return &source[length - 1];
}

/* One file entry: the three places, then the disk prompt once per further
 * disk, then the user's choice; 0, 1008 or the installer's bits. */
/* CreateDirectoryTree for an entry, once per run of entries that share the
 * destination directory. */
static int MakeEntryDirectory(const CopyEntry* entry, char* destination, int size) {
    if (MadeDestDir[0] != '\0' && strcmp(MadeDestDir, entry->destDir) == 0) {
        CopyText(destination, (size_t)size, MadeDestination);
        return STATUS_OK;
    }
    int status = CreateDirectoryTree(entry->destDir, destination, size);
    if (status == STATUS_OK) {
        CopyText(MadeDestDir, sizeof MadeDestDir, entry->destDir);
        CopyText(MadeDestination, sizeof MadeDestination, destination);
    } else {
        MadeDestDir[0] = '\0';
    }
    return status;
}

static int CopyFileEntry(HWND page, SourceDisk* disk, CopyEntry* entry) {
    char destination[PATH_BUFFER];
    char source[PATH_BUFFER];

    int status = MakeEntryDirectory(entry, destination, sizeof destination);
    ShowCopyEntry(page, entry);
    if (status != STATUS_OK)
        return status;

    for (;;) {
        ConcatPath(source, disk->path, entry->subDir);
        status = InstallOneFile(source, destination, destination, entry->name, entry->install);
        if (status & SOURCE_NOT_FOUND) {
            char neighbour[PATH_BUFFER];
            CopyText(neighbour, sizeof neighbour, disk->path);
            char* digit = NeighbourDigit(neighbour);
            if (digit) {
                (*digit)++;
                ConcatPath(source, neighbour, entry->subDir);
                status =
                    InstallOneFile(source, destination, destination, entry->name, entry->install);
            }
        }
        if (status & SOURCE_NOT_FOUND)
            status =
                InstallOneFile(disk->path, destination, destination, entry->name, entry->install);
        if (!(status & SOURCE_NOT_FOUND))
            return status;

        if (DiskChangePending == 1) {
            DiskChangePending = 0;
            if (PromptForDisk(page, disk) != STATUS_OK)
                return ERR_CANCELLED;
            continue;
        }
        int answer = PromptForFile(page, entry);
        if (answer == FILE_PROMPT_CANCEL) {
            if (ConfirmCancel(NULL))
                return ERR_CANCELLED;
        } else if (answer == FILE_PROMPT_SKIP) {
            return STATUS_OK;
        }
    }
}

int CopyDiskFiles(HWND page, SourceDisk* disk, CopyEntry* first) {
    int status = STATUS_OK;

    for (CopyEntry* entry = first; entry && status == STATUS_OK; entry = entry->next) {
        DispatchPendingMessages();
        if (CancelRequested)
            exit(1);
        if (entry->kind == ENTRY_DRIVER) {
            status = CopyDriverEntry(page, disk, entry);
        } else {
            status = CopyFileEntry(page, disk, entry);
            if (status == STATUS_OK)
                StepProgress(page);
        }
    }
    return status;
}

/* The setup program's own files in a maintenance run stay where they are:
 * the program runs from them.  On removal their names are kept for deletion
 * at the next start. */
static int IsRunningSetupCopy(const char* destDir) {
    return (ModeFlags & MODE_MAINTENANCE) && EqualNoCase(ProductDir, ProductDirAtStart) &&
           EqualNoCase(destDir, SetupCopyDir);
}

/* Deletes the temporary copy the installer left (its name is relative to
 * the directory it was installing into) and clears VIF_TEMPFILE. */
static int DropTempFile(int result, const char* destDir, char* tempName) {
    if (result & VIF_TEMPFILE) {
        if (tempName[0] != '\0') {
            char path[PATH_BUFFER];
            if (tempName[0] == '\\' || (tempName[0] != '\0' && tempName[1] == ':'))
                CopyText(path, sizeof path, tempName);
            else
                ConcatPath(path, destDir, tempName);
            DeleteFileA(path);
        }
        result &= ~(int)VIF_TEMPFILE;
    }
    tempName[0] = '\0';
    return result;
}

/* A file the installer could not put in place (in use): the new copy goes
 * to the root of the destination's drive, and [Rename] moves it over the
 * old one at the next start.  0 or the installer's bits. */
static int InstallAtDriveRoot(char* sourceDir, const char* destDir, const char* name) {
    char root[PATH_BUFFER];
    char full[PATH_BUFFER];
    char line[2 * PATH_BUFFER];
    char tempName[PATH_BUFFER];

    CopyTextN(root, sizeof root, destDir, ROOT_SCAN_LIMIT);
    char* slash = strchr(root, '\\');
    if (slash)
        slash[1] = '\0';
    else
        CopyText(root, sizeof root, "C:\\");

    int result = VersionInstall(VIFF_FORCEINSTALL, name, name, sourceDir, root, root, tempName,
                                sizeof tempName);
    result = DropTempFile(result, root, tempName);
    if (result != 0)
        return result;

    if (destDir[0] == '\\' || (destDir[0] != '\0' && destDir[1] == ':')) {
        CopyText(full, sizeof full, destDir);
    } else {
        char current[NAME_BUFFER];
        if (GetCurrentDirectoryA(sizeof current, current) >= sizeof current)
            current[0] = '\0';
        ConcatPath(full, current, destDir);
    }
    char target[PATH_BUFFER];
    ConcatPath(target, full, name);
    FormatText(line, sizeof line, "%s=%s%s", target, root, name);
    EditRenameSection(RENAME_BEGIN, NULL);
    EditRenameSection(RENAME_ADD, line);
    EditRenameSection(RENAME_END, NULL);
    return STATUS_OK;
}

/* Deletes the file at path when Windows next starts.  The line names the
 * full path: the current directory of this run means nothing then. */
static void DeleteAtNextStart(const char* path) {
    char full[PATH_BUFFER];
    char line[PATH_BUFFER + 8];

    if (!FullRenamePath(path, full, sizeof full))
        return;
    FormatText(line, sizeof line, "NUL=%s", full);
    EditRenameSection(RENAME_BEGIN, NULL);
    EditRenameSection(RENAME_ADD, line);
    EditRenameSection(RENAME_END, NULL);
}

int InstallOneFile(char* sourceDir, const char* destDir, const char* currentDir, const char* name,
                   int install) {
    char path[PATH_BUFFER];
    char tempName[PATH_BUFFER];

    if (IsRunningSetupCopy(destDir)) {
        if ((ModeFlags & MODE_REMOVE) && SelfDeleteCount < SELF_DELETE_MAX) {
            CopyText(SelfDeleteList[SelfDeleteCount], NAME_BUFFER, name);
            SelfDeleteCount++;
        }
        return STATUS_OK;
    }
    if (EqualNoCase(name, HotkeyProgram))
        ToolsRemainInstalled = install;

    if (!install) {
        ConcatPath(path, destDir, name);
        /* A file in use goes at the next start of Windows, not never. */
        if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND) {
            DeleteAtNextStart(path);
        } else {
            /* Gone now: a copy still waiting to replace it must not bring
             * it back at the next start. */
            char full[PATH_BUFFER];
            if (FullRenamePath(path, full, sizeof full))
                CancelRenameLines(full);
        }
        return STATUS_OK;
    }

    int result =
        VersionInstall(0, name, name, sourceDir, destDir, currentDir, tempName, sizeof tempName);
    result = DropTempFile(result, destDir, tempName);
    if (result & VIF_SRCOLD) {
        ConcatPath(path, destDir, name);
        if (DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_FILE_VERSION), VersionDialogOwner,
                            FileVersionDialogProc, (LPARAM)path) == IDC_KEEP)
            result = 0;
    }
    if (result != 0) {
        result = VersionInstall(VIFF_FORCEINSTALL, name, name, sourceDir, destDir, currentDir,
                                tempName, sizeof tempName);
        result = DropTempFile(result, destDir, tempName);
    }
    if (result == 0) {
        /* An older pending delete or rename must not undo this file. */
        char full[PATH_BUFFER];
        if (ConcatPath(path, destDir, name) && FullRenamePath(path, full, sizeof full))
            CancelRenameLines(full);
        return STATUS_OK;
    }
    if (!(result & SOURCE_NOT_FOUND))
        result = InstallAtDriveRoot(sourceDir, destDir, name);
    return result;
}

int VersionInstall(DWORD flags, const char* sourceName, const char* destName, char* sourceDir,
                   const char* destDir, const char* currentDir, char* tempName,
                   UINT tempNameLength) {
    char path[PATH_BUFFER];
    OFSTRUCT opened;

    size_t length = strlen(sourceDir);
    int dirSlash = length > 0 && sourceDir[length - 1] == '\\';
    int nameSlash = sourceName[0] == '\\';
    if (dirSlash && nameSlash)
        sourceDir[length - 1] = '\0';
    else if (!dirSlash && !nameSlash)
        AppendText(sourceDir, PATH_BUFFER, "\\");
    /* A path cut to the limit could name some other file. */
    int joined = snprintf(path, sizeof path, "%s%s", sourceDir, sourceName);
    if (joined <= 0 || joined > SOURCE_PATH_LIMIT)
        return SOURCE_NOT_FOUND;

    if (OpenFile(path, &opened, OF_EXIST) == HFILE_ERROR) {
        path[joined - 1] = '_'; /* the compressed form, NAME.EX_ */
        if (OpenFile(path, &opened, OF_EXIST) == HFILE_ERROR)
            return SOURCE_NOT_FOUND;
    }
    UINT tempLength = tempNameLength;
    tempName[0] = '\0';
    /* Some SDKs declare the texts without const; the installer only reads them. */
    return (int)VerInstallFileA(flags, (LPSTR)sourceName, (LPSTR)destName, sourceDir,
                                (LPSTR)destDir, (LPSTR)currentDir, tempName, &tempLength);
}

int CreateDirectoryTree(const char* path, char* shortPath, int size) {
    char copy[PATH_BUFFER];

    CopyText(copy, sizeof copy, path);
    for (char* p = copy; *p; p++) {
        if (*p != '\\')
            continue;
        *p = '\0';
        CreateDirectoryA(copy, NULL);
        *p = '\\';
    }
    if (!CreateDirectoryA(path, NULL)) {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return (int)error;
    }
    DWORD length = GetShortPathNameA(path, shortPath, (DWORD)size);
    if (length == 0 || length >= (DWORD)size)
        CopyText(shortPath, (size_t)size, path);
    return STATUS_OK;
}

void ShowCopyEntry(HWND page, CopyEntry* entry) {
    SetDlgItemTextA(page, IDC_CURRENT_ACTION, entry->install ? InstallingText : RemovingText);
    SetDlgItemTextA(page, IDC_CURRENT_FILE, entry->name);
}

/* Puts one string of the installed file's version information (block US
 * English, code page 1252) into a control, when it is there and not empty. */
static void ShowVersionString(HWND dialog, int control, const void* info, const char* name) {
    char query[64];
    char text[VERSION_TEXT_SHOWN + 1];
    void* value = NULL;
    UINT length = 0;

    FormatText(query, sizeof query, "\\StringFileInfo\\040904e4\\%s", name);
    if (!VerQueryValueA(info, query, &value, &length) || !value || length == 0)
        return;
    CopyTextN(text, sizeof text, (const char*)value, length);
    if (text[0] != '\0')
        SetDlgItemTextA(dialog, control, text);
}

static void InitFileVersionDialog(HWND dialog, const char* installed) {
    char name[FILE_NAME_SHOWN + 1];

    SetWindowTextA(dialog, ResText(IDS_VERSION_TITLE));
    for (size_t i = 0; i < sizeof VersionTexts / sizeof VersionTexts[0]; i++)
        SetDlgItemTextA(dialog, VersionTexts[i].control, ResText(VersionTexts[i].string));
    CenterWindow(GetParent(dialog), dialog);
    if (!installed)
        return;

    const char* slash = strrchr(installed, '\\');
    if (slash && slash[1] != '\0') {
        CopyText(name, sizeof name, slash + 1);
        for (char* p = name; *p; p++)
            if (*p >= 'A' && *p <= 'Z')
                *p = (char)(*p - 'A' + 'a');
        SetDlgItemTextA(dialog, IDC_FILE_NAME, name);
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(installed, &handle);
    if (size == 0)
        return;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory)
        return;
    void* info = GlobalLock(memory);
    if (info && GetFileVersionInfoA(installed, handle, size, info)) {
        ShowVersionString(dialog, IDC_FILE_DESCRIPTION, info, "FileDescription");
        ShowVersionString(dialog, IDC_FILE_VERSION, info, "FileVersion");
    }
    GlobalUnlock(memory);
    GlobalFree(memory);
}

INT_PTR CALLBACK FileVersionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitFileVersionDialog(dialog, (const char*)lParam);
        return TRUE;
    case WM_COMMAND:
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

/* ---- The disk prompt ---- */

int PromptForDisk(HWND owner, SourceDisk* disk) {
    INT_PTR answer = DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_DISK_PROMPT), owner,
                                     DiskPromptProc, (LPARAM)disk);
    return answer == 0 ? STATUS_OK : ERR_CANCELLED;
}

static void InitDiskPrompt(HWND dialog, SourceDisk* disk) {
    char formatted[1024];
    char message[NAME_BUFFER];

    CenterWindow(GetParent(dialog), dialog);
    wsprintfA(formatted, ResText(IDS_DISK_MESSAGE), (int)disk->number);
    CopyText(message, sizeof message, formatted);
    SetDlgItemTextA(dialog, IDC_DISK_MESSAGE, message);
    SetDlgItemTextA(dialog, IDC_DISK_LABEL, disk->label);
    SetDlgItemTextA(dialog, IDC_DISK_PATH, disk->path);
    SetDlgItemTextA(dialog, IDC_DISK_PATH_LABEL, ResText(IDS_DISK_PATH_LABEL));
    SetDlgItemTextA(dialog, IDOK, ResText(IDS_OK));
    SetDlgItemTextA(dialog, IDCANCEL, ResText(IDS_CANCEL));
    SetDlgItemTextA(dialog, IDC_BROWSE, ResText(IDS_BROWSE));
    SetWindowTextA(dialog, ResText(IDS_DISK_TITLE));
    SetPropA(dialog, DiskProperty, (HANDLE)disk);
}

/* The file a disk is recognised by: its first file entry.  A disk that
 * holds only the driver entry has none; then the folder itself must be
 * there. */
static const CopyEntry* FirstFileEntry(const SourceDisk* disk) {
    for (const CopyEntry* entry = disk->files; entry; entry = entry->next)
        if (entry->kind == ENTRY_FILE)
            return entry;
    return NULL;
}

/* Whether the typed folder holds the disk: its first file, plain or in the
 * compressed form. */
static int DiskIsAt(const SourceDisk* disk, const char* typed) {
    char path[PATH_BUFFER];
    char shortPath[PATH_BUFFER];
    WIN32_FIND_DATAA found;

    CopyText(path, sizeof path, typed);
    DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
    if (length > 0 && length < sizeof shortPath)
        CopyText(path, sizeof path, shortPath);
    size_t end = strlen(path);
    if (end == 0 || path[end - 1] != '\\')
        AppendText(path, sizeof path, "\\");

    const CopyEntry* first = FirstFileEntry(disk);
    if (!first) {
        DWORD attributes = GetFileAttributesA(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    AppendText(path, sizeof path, first->name);
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        path[strlen(path) - 1] = '_';
        search = FindFirstFileA(path, &found);
    }
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return 1;
}

/* OK: the typed folder is taken, as typed, for this disk and every later
 * one once the disk is found there; otherwise the prompt stays. */
static void AcceptDiskPath(HWND dialog) {
    char typed[PATH_BUFFER];
    SourceDisk* disk = (SourceDisk*)GetPropA(dialog, DiskProperty);

    if (!disk)
        return;
    ShowWindow(dialog, SW_HIDE);
    GetDlgItemTextA(dialog, IDC_DISK_PATH, typed, sizeof typed);
    if (!DiskIsAt(disk, typed)) {
        ShowWindow(dialog, SW_SHOW);
        return;
    }
    for (SourceDisk* d = disk; d; d = d->next) {
        memset(d->path, 0, sizeof d->path);
        CopyText(d->path, sizeof d->path, typed);
    }
    EndDialog(dialog, STATUS_OK);
}

static void BrowseDiskPath(HWND dialog) {
    char buffer[PATH_BUFFER];

    GetDlgItemTextA(dialog, IDC_DISK_PATH, buffer, sizeof buffer);
    BrowseForFolder(dialog, buffer, sizeof buffer);
    SetDlgItemTextA(dialog, IDC_DISK_PATH, buffer);
}

INT_PTR CALLBACK DiskPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitDiskPrompt(dialog, (SourceDisk*)lParam);
        return 1;
    case WM_COMMAND:
        if (HIWORD(wParam) != 0)
            return 1;
        switch (LOWORD(wParam)) {
        case IDOK:
            AcceptDiskPath(dialog);
            break;
        case IDCANCEL:
            EndDialog(dialog, ERR_CANCELLED);
            break;
        case IDC_BROWSE:
            BrowseDiskPath(dialog);
            break;
        }
        return 1;
    case WM_DESTROY:
        RemovePropA(dialog, DiskProperty);
        return 1;
    default:
        return 0;
    }
}

/* ---- Directory trees ---- */

static int IsDots(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

/* Builds "directory\name" in out (PATH_BUFFER bytes), in its short form when
 * there is one.  0 when the path does not fit: a cut path could name some
 * other file. */
static int EntryPath(const char* directory, const char* name, char* out) {
    char shortPath[PATH_BUFFER];
    if (!ConcatPath(out, directory, name))
        return 0;
    DWORD shortLength = GetShortPathNameA(out, shortPath, sizeof shortPath);
    if (shortLength > 0 && shortLength < sizeof shortPath)
        CopyText(out, PATH_BUFFER, shortPath);
    return 1;
}

/* A whole drive is never removed: an empty path and every spelling of a
 * root ("C:\", "C:", "\", "C:\WINDOWS\..") are refused.  The folder judged
 * is the one the walk lists, "directory\*" less its "*": "C:" alone names
 * the drive's current directory, but "C:\*" lists the drive's root. */
static int IsDriveRoot(const char* directory) {
    char pattern[PATH_BUFFER];
    char full[PATH_BUFFER];
    if (!directory || directory[0] == '\0')
        return 1;
    int length = snprintf(pattern, sizeof pattern, "%s\\*", directory);
    if (length < 0 || length >= (int)sizeof pattern)
        return 1;
    DWORD fullLength = GetFullPathNameA(pattern, sizeof full, full, NULL);
    if (fullLength < 2 || fullLength >= sizeof full || full[fullLength - 1] != '*')
        return 1;
    full[fullLength - 1] = '\0';
    return full[1] == ':' && full[2] == '\\' && full[3] == '\0';
}

static int DeleteTreeWalk(const char* directory) {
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

int DeleteTree(const char* directory) {
    if (IsDriveRoot(directory))
        return 0;
    return DeleteTreeWalk(directory);
}

int CountFiles(const char* directory) {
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

/* ---- INI updates and shortcuts ---- */

/*
 * After the file phase, one pass over the catalogue changes INI files and one
 * creates or removes Start-menu shortcuts, each component by its mode:
 * 1 leave alone (modify mode, choice unchanged), 2 install, 3 remove.  The
 * sections are read from BoardInfPath, the script the board came from.
 *
 * UpdateInis lines:  file,section,old key=value,new key=value
 *   the file is relative to the Windows directory; fields are the non-empty
 *   pieces between commas, kept exactly (blanks included), so an empty third
 *   field vanishes and the new entry becomes the old one.  Installing deletes
 *   the old key, then writes the new entry; removing deletes the new key.  An
 *   entry without "=" is ignored.  Nothing is reported.
 *
 * ProgramGroups lines:  group,name,target,arguments,directory,icon,index
 *   group is a folder below the Programs folder, or exactly "Startup" for the
 *   Startup folder; target, directory and icon are relative to ProductDir, or
 *   with a leading "!" to SourceDir.  A section that fails is reported once
 *   (message 1021) and skipped; the pass goes on.
 */
#include "system/registry.h"
#include "wizard/utils.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#define INI_FIELD_LIMIT 259 /* a line and each of its fields */
#define GROUP_FIELD_LIMIT 255
#define PASS_LEAVE 1
#define PASS_INSTALL 2
#define PASS_REMOVE 3

/* The mode of a component for the INI and shortcut passes. */
static int PassMode(Component* component) {
    if (ModeFlags & MODE_REMOVE)
        return PASS_REMOVE;
    if ((ModeFlags & MODE_MODIFY) && component->InstalledState == component->ModifyState)
        return PASS_LEAVE;
    return StateOf(component) == STATE_ON ? PASS_INSTALL : PASS_REMOVE;
}

/* A failure that a pass has shown (negative) becomes the run's status unless
 * an earlier one is there: the exit code must not claim success. */
static void RecordPassFailure(int status) {
    if (status < 0 && RunStatus == STATUS_OK)
        RunStatus = status;
}

int UpdateIniFiles(Component* root) {
    for (Component* component = root; component; component = NextInWalk(component))
        if (component->UpdateInis[0] != '\0')
            ApplyIniSections(component->UpdateInis, BoardInfPath, PassMode(component));
    return STATUS_OK;
}

/* Splits an UpdateInis line into its non-empty comma pieces; missing fields
 * stay empty.  Each field holds INI_FIELD_LIMIT + 1 bytes. */
static void SplitIniLine(const char* line, char fields[4][INI_FIELD_LIMIT + 1]) {
    int field = 0;
    for (int i = 0; i < 4; i++)
        fields[i][0] = '\0';
    const char* piece = line;
    while (field < 4) {
        const char* comma = strchr(piece, ',');
        size_t length = comma ? (size_t)(comma - piece) : strlen(piece);
        if (length > 0)
            CopyTextN(fields[field++], INI_FIELD_LIMIT + 1, piece, length);
        if (!comma)
            break;
        piece = comma + 1;
    }
}

static void ApplyIniLine(const char* line, int mode) {
    char fields[4][INI_FIELD_LIMIT + 1];
    char windows[PATH_BUFFER];
    char file[PATH_BUFFER];

    SplitIniLine(line, fields);
    windows[0] = '\0';
    SvcGetLdidPath(10, windows);
    ConcatPath(file, windows, fields[0]);
    char* oldEquals = strchr(fields[2], '=');
    if (oldEquals) {
        *oldEquals = '\0';
        if (mode == PASS_INSTALL)
            WritePrivateProfileStringA(fields[1], fields[2], NULL, file);
    }
    char* newEquals = strchr(fields[3], '=');
    if (newEquals) {
        *newEquals = '\0';
        if (mode == PASS_INSTALL)
            WritePrivateProfileStringA(fields[1], fields[3], newEquals + 1, file);
        else if (mode == PASS_REMOVE)
            WritePrivateProfileStringA(fields[1], fields[3], NULL, file);
    }
}

int ApplyIniSections(const char* sectionList, const char* scriptPath, int mode) {
    char section[NAME_BUFFER];
    char line[INI_FIELD_LIMIT + 1];

    if (mode == PASS_LEAVE)
        return 1;
    int count = InfCountFields(sectionList);
    for (int i = 1; i <= count; i++) {
        SectionBuffer buffer = {NULL, NULL};
        InfGetField(sectionList, i, section, NAME_BUFFER - 1, NULL);
        if (section[0] == '\0' || InfReadSection(scriptPath, section, &buffer) != STATUS_OK)
            continue;
        for (int more = InfFirstLine(&buffer, line, INI_FIELD_LIMIT); more;
             more = InfNextLine(&buffer, line, INI_FIELD_LIMIT))
            ApplyIniLine(line, mode);
        InfCloseSection(&buffer);
    }
    return STATUS_OK;
}

int UpdateProgramGroups(Component* root) {
    for (Component* component = root; component; component = NextInWalk(component))
        if (component->ProgramGroups[0] != '\0')
            ApplyProgramGroups(component->ProgramGroups, BoardInfPath, PassMode(component));
    return STATUS_OK;
}

int ApplyProgramGroups(const char* sectionList, const char* scriptPath, int mode) {
    char section[NAME_BUFFER];

    if (mode == PASS_LEAVE)
        return 1;
    int count = InfCountFields(sectionList);
    for (int i = 1; i <= count; i++) {
        InfGetField(sectionList, i, section, NAME_BUFFER - 1, NULL);
        if (mode == PASS_INSTALL)
            RecordPassFailure(CreateShortcuts(scriptPath, section));
        else
            RecordPassFailure(RemoveShortcuts(scriptPath, section));
    }
    return STATUS_OK;
}

/* The shell's own folders, by their Shell Folders value names. */
static const char* const ShellFolderNames[] = {"Start Menu", "Programs", "Startup", "Desktop"};

/* path made comparable: full, with ".." and "." resolved, and in its short
 * form when it exists (so PROGRA~1 and Programs compare equal).  0 when the
 * path cannot be made full. */
static int ComparablePath(const char* path, char* out) {
    DWORD length = GetFullPathNameA(path, PATH_BUFFER, out, NULL);
    if (length == 0 || length >= PATH_BUFFER)
        return 0;
    size_t end = strlen(out);
    while (end > 3 && out[end - 1] == '\\')
        out[--end] = '\0';
    GetShortPathNameA(out, out, PATH_BUFFER);
    return 1;
}

int HoldsShellFolder(const char* directory) {
    char folder[PATH_BUFFER], shell[PATH_BUFFER], shellPath[PATH_BUFFER];

    if (!ComparablePath(directory, folder))
        return 1; /* cannot tell: keep it */
    size_t length = strlen(folder);
    for (size_t i = 0; i < sizeof ShellFolderNames / sizeof ShellFolderNames[0]; i++) {
        shell[0] = '\0';
        GetShellFolder(ShellFolderNames[i], shell, PATH_BUFFER);
        if (shell[0] == '\0' || !ComparablePath(shell, shellPath))
            continue;
        /* The folder itself, or one of its ancestors (a group of ".."). */
        if (CompareNoCase(shellPath, folder, length) == 0 &&
            (shellPath[length] == '\0' || shellPath[length] == '\\' || folder[length - 1] == '\\'))
            return 1;
    }
    return 0;
}

/* The folder of a group: the Startup folder for exactly "Startup", else the
 * group below the Programs folder. */
static void GroupFolder(const char* programs, const char* group, char* folder) {
    if (strcmp(group, "Startup") == 0)
        GetStartupFolder(folder, PATH_BUFFER);
    else
        ConcatPath(folder, programs, group);
}

/* A target, working directory or icon field: "!rest" below SourceDir, else
 * below ProductDir. */
static void ShortcutPath(const char* field, char* out) {
    if (field[0] == '!')
        ConcatPath(out, SourceDir, field + 1);
    else
        ConcatPath(out, ProductDir, field);
}

/* Sets every property of the link for one line and saves it. */
static int MakeShortcut(IShellLinkA* link, const char* programs, const char* line) {
    char group[NAME_BUFFER], name[NAME_BUFFER], arguments[NAME_BUFFER];
    char field[PATH_BUFFER], folder[PATH_BUFFER], shortFolder[PATH_BUFFER];
    char target[PATH_BUFFER], directory[PATH_BUFFER], icon[PATH_BUFFER];
    int index = 0;

    InfGetField(line, 1, group, GROUP_FIELD_LIMIT, NULL);
    GroupFolder(programs, group, folder);
    int status = CreateDirectoryTree(folder, shortFolder, PATH_BUFFER);
    if (status != STATUS_OK)
        return status;
    InfGetField(line, 2, name, GROUP_FIELD_LIMIT, NULL);
    link->SetDescription(name);
    InfGetField(line, 3, field, PATH_BUFFER - 1, NULL);
    ShortcutPath(field, target);
    link->SetPath(target);
    InfGetField(line, 4, arguments, GROUP_FIELD_LIMIT, NULL);
    link->SetArguments(arguments);
    InfGetField(line, 5, field, PATH_BUFFER - 1, NULL);
    ShortcutPath(field, directory);
    link->SetWorkingDirectory(directory);
    InfGetField(line, 6, field, PATH_BUFFER - 1, NULL);
    ShortcutPath(field, icon);
    InfGetFieldInt(line, 7, &index);
    link->SetIconLocation(icon, index);
    return SaveShortcut(link, folder, name);
}

int CreateShortcuts(const char* scriptPath, const char* section) {
    char programs[PATH_BUFFER];
    char line[INF_LINE_LIMIT + 1];
    IShellLinkA* link = NULL;
    int status = STATUS_OK;

    programs[0] = '\0';
    GetProgramsFolder(programs, PATH_BUFFER);
    CoInitialize(NULL);
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                (void**)&link)) ||
        !link) {
        status = ERR_SHORTCUT;
    } else {
        SectionBuffer buffer = {NULL, NULL};
        status = InfReadSection(scriptPath, section, &buffer);
        for (int more = status == STATUS_OK && InfFirstLine(&buffer, line, INF_LINE_LIMIT);
             more && status == STATUS_OK; more = InfNextLine(&buffer, line, INF_LINE_LIMIT))
            status = MakeShortcut(link, programs, line);
        InfCloseSection(&buffer);
        link->Release();
    }
    CoUninitialize();
    return ReportError(NULL, status);
}

int SaveShortcut(IShellLinkA* link, const char* folder, const char* name) {
    char path[PATH_BUFFER];
    WCHAR widePath[PATH_BUFFER];
    IPersistFile* file = NULL;

    ConcatPath(path, folder, name);
    AppendText(path, sizeof path, ".lnk");
    if (FAILED(link->QueryInterface(IID_IPersistFile, (void**)&file)) || !file)
        return ERR_SHORTCUT;
    int converted = MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, PATH_BUFFER);
    HRESULT saved = converted > 0 ? file->Save(widePath, TRUE) : E_FAIL;
    file->Release();
    return FAILED(saved) ? ERR_SHORTCUT : STATUS_OK;
}

int RemoveShortcuts(const char* scriptPath, const char* section) {
    char programs[PATH_BUFFER];
    char line[INF_LINE_LIMIT + 1];
    char group[NAME_BUFFER], name[PATH_BUFFER];
    char folder[PATH_BUFFER], link[PATH_BUFFER];
    SectionBuffer buffer = {NULL, NULL};

    programs[0] = '\0';
    GetProgramsFolder(programs, PATH_BUFFER);
    int status = InfReadSection(scriptPath, section, &buffer);
    if (status != STATUS_OK)
        return status < 0 ? status : ReportError(NULL, ERR_SHORTCUT);
    for (int more = InfFirstLine(&buffer, line, INF_LINE_LIMIT); more;
         more = InfNextLine(&buffer, line, INF_LINE_LIMIT)) {
        InfGetField(line, 1, group, GROUP_FIELD_LIMIT, NULL);
        InfGetField(line, 2, name, PATH_BUFFER - 1, NULL);
        GroupFolder(programs, group, folder);
        ConcatPath(link, folder, name);
        AppendText(link, sizeof link, ".lnk");
        DeleteFileA(link);
        /* Only the product's own group goes: the Startup or Programs folder
         * stays however empty the removal left it. */
        if (!HoldsShellFolder(folder) && CountFiles(folder) == 0)
            DeleteTree(folder);
    }
    InfCloseSection(&buffer);
    return STATUS_OK;
}
