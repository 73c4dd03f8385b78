/*
 * start.cpp: the two start paths and the staging of the setup files.
 *
 * A first installation runs from the distribution: the current directory is
 * the source, the setup program's own files ([setup.copy]) are staged into
 * the temporary directory after checking that they fit there, and the run
 * reads the script from that staged copy.  A maintenance run takes its
 * directories from the values recorded at installation and loads each
 * component's installed state from the registry.  Both build the catalogue
 * and run their wizard.
 *
 * Owns no globals of its own; fills the path globals of globals.h.
 */
#include "control/globals.h"

#include "control/errors.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "script/inf.h"
#include "system/registry.h"
#include "wizard/utils.h"

#include <stdlib.h>
#include <string.h>

#define STAGED_NAME_LIMIT 12

/* GetTempPathA without its trailing backslash. */
static void ReadTempDir(void) {
    GetTempPathA(sizeof TempDir, TempDir);
    size_t length = strlen(TempDir);
    if (length > 0 && TempDir[length - 1] == '\\')
        TempDir[length - 1] = '\0';
}

/* The recorded product directory, or the default one.  0 or 1001. */
static int ReadProductDir(HINSTANCE module) {
    DWORD size = sizeof ProductDir;
    /* A recorded value counts when it holds at least one byte (an empty text
     * is one NUL byte: then the product directory is empty). */
    if (ReadProductValue("Korvex Dir", ProductDir, &size) == STATUS_OK && size >= 1) {
        ProductDir[sizeof ProductDir - 1] = '\0';
        DrivePrefix(ProductDir, ProductDrive, sizeof ProductDrive);
        CopyText(ProductDirAtStart, sizeof ProductDirAtStart, ProductDir);
        return STATUS_OK;
    }
    return DefaultProductDir(module, ProductDir, sizeof ProductDir);
}

/* ---- The script ---- */

/* The message naming what is wrong with the script, formatted. */
#define SCRIPT_MESSAGE_SIZE 512

/* What is wrong with the script at path: 0 when it is a setup script,
 * else the id of the message that says why. */
static UINT ScriptProblem(const char* path) {
    WIN32_FIND_DATAA found;
    SectionBuffer section;
    char line[NAME_BUFFER];

    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return IDS_SCRIPT_MISSING;
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return IDS_SCRIPT_UNREADABLE;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return IDS_SCRIPT_UNREADABLE;
    CloseHandle(file);
    /* A script lists at least one component; anything else (another file,
     * a damaged copy) would only lead the user through an empty wizard. */
    if (InfReadSection(path, "Optional Components", &section) != STATUS_OK)
        return IDS_SCRIPT_NOT_SETUP;
    int listed = InfFirstLine(&section, line, NAME_BUFFER - 1);
    InfCloseSection(&section);
    return listed ? 0 : IDS_SCRIPT_NOT_SETUP;
}

/* Checks the script before the wizard: a missing, unreadable or foreign
 * setup.inf is shown at once with its path and comes back as a negated
 * status (1007 for a missing file, ERR_BAD_SCRIPT otherwise); 0 when the
 * script can be used. */
int CheckSetupScript(const char* path) {
    char format[SCRIPT_MESSAGE_SIZE];
    char text[SCRIPT_MESSAGE_SIZE + PATH_BUFFER];

    UINT problem = ScriptProblem(path);
    if (problem == 0)
        return STATUS_OK;
    int status = problem == IDS_SCRIPT_MISSING ? ERR_FILE_MISSING : ERR_BAD_SCRIPT;
    if (LoadStringA(ResourceModule, problem, format, sizeof format) <= 0)
        return ReportError(NULL, status);
    FormatText(text, sizeof text, format, path);
    MessageBoxA(NULL, text, ResCaption(IDS_ERROR_CAPTION), MB_ICONHAND);
    return -status;
}

/* ---- Start paths ---- */

/* The distribution's script is checked before anything is staged, and the
 * staged copy before the catalogue: a failure there, or a refused staging,
 * is shown once, ends the run before the wizard and becomes the run's
 * status (its exit code). */
int StartInstall(HINSTANCE module, const char* currentDirectory) {
    char sourceInf[PATH_BUFFER];

    CopyText(SourceDir, sizeof SourceDir, currentDirectory);
    int status = ReadProductDir(module);
    if (status == STATUS_OK) {
        ReadTempDir();
        ConcatPath(sourceInf, SourceDir, "setup.inf");
        status = CheckSetupScript(sourceInf);
        /* Without a script nothing is staged, and nothing is removed at the
         * end: the run names no staged copy. */
        if (status == STATUS_OK) {
            ConcatPath(SetupInfPath, TempDir, "setup.inf");
            status = StageSetupFiles(SourceDir, TempDir);
            if (status == STATUS_OK)
                status = CheckSetupScript(SetupInfPath);
        }
        if (status < 0) /* shown already: the run failed */
            RunStatus = status;
    }
    if (status == STATUS_OK)
        InfGetValue(SetupInfPath, "DestinationDirs", "setup.copy", SetupCopyDir, PATH_BUFFER - 1,
                    NULL);
    /* The catalogue is built whatever happened above, unless a failure was
     * shown already; its status is shown after the wizard. */
    if (RunStatus == STATUS_OK)
        RunStatus = BuildCatalogue(SetupInfPath, &CatalogueRoot);
    if (status == STATUS_OK)
        RunFirstInstallWizard(module);
    return status;
}

/* A maintenance run whose records are missing ends without a message; a
 * recorded setup directory without a usable script is shown. */
int StartMaintenance(HINSTANCE module) {
    int status = ReadInstallFrom(SourceDir, sizeof SourceDir);
    ReadTempDir();
    if (status == STATUS_OK) {
        status = ReadKorvexDir(ProductDir, sizeof ProductDir);
        DrivePrefix(ProductDir, ProductDrive, sizeof ProductDrive);
        CopyText(ProductDirAtStart, sizeof ProductDirAtStart, ProductDir);
    }
    if (status == STATUS_OK)
        status = ReadSetupPath(SetupInfPath, sizeof SetupInfPath);
    if (status == STATUS_OK) {
        AppendText(SetupInfPath, sizeof SetupInfPath, "\\setup.inf");
        /* Recorded values lead here: a script that is not there (any more)
         * or cannot be used is said, rather than ending without a word. */
        status = CheckSetupScript(SetupInfPath);
        if (status < 0) /* shown already: the run failed */
            RunStatus = status;
    }
    if (status == STATUS_OK)
        status = BuildCatalogue(SetupInfPath, &CatalogueRoot);
    if (status == STATUS_OK)
        InfGetValue(SetupInfPath, "DestinationDirs", "setup.copy", SetupCopyDir, PATH_BUFFER - 1,
                    NULL);
    if (status == STATUS_OK) {
        LoadInstalledStates(CatalogueRoot);
        RunWizard(module);
    }
    (void)module;
    return status;
}

/* A staging result as a status of the run: the file installer's result
 * bits are no status, so a file that does not fit is the temporary drive's
 * ERR_NO_TEMP_ROOM and any other failure ERR_FILE_PHASE (a file that could
 * not be installed). */
static int StagedStatus(int bits) {
    if (bits == 0)
        return STATUS_OK;
    return (bits & VIF_OUTOFSPACE) ? ERR_NO_TEMP_ROOM : ERR_FILE_PHASE;
}

/* Copies the [setup.copy] files from source to temp after checking that
 * they fit on temp's drive; a failure is shown with the drive, the free and
 * the needed bytes.  0 or a negated status. */
int StageSetupFiles(const char* source, const char* temp) {
    char drive[4];
    char sourceInf[PATH_BUFFER];
    unsigned long long needed = 0;
    int status;

    DrivePrefix(temp, drive, sizeof drive);
    ConcatPath(sourceInf, source, "setup.inf");
    status = SumStagedSizes(sourceInf, &needed);
    unsigned long long free = DriveFreeBytes(drive);
    if (needed > free)
        status = ERR_NO_TEMP_ROOM;

    if (status == STATUS_OK) {
        SectionBuffer section;
        char file[STAGED_NAME_LIMIT + 1];
        status = InfReadSection(sourceInf, "setup.copy", &section);
        int more = status == STATUS_OK && InfFirstLine(&section, file, STAGED_NAME_LIMIT);
        /* Every file is tried; the first failure is the one reported, so a
         * later success cannot hide it. */
        while (more) {
            int staged = StagedStatus(StageOneFile(source, temp, file));
            if (status == STATUS_OK)
                status = staged;
            more = InfNextLine(&section, file, STAGED_NAME_LIMIT);
        }
        InfCloseSection(&section);
    }
    /* The message takes the drive and the two byte counts (as %s, %lu, %lu
     * where the text names them). */
    return ReportError(NULL, status, drive, (DWORD)(free > 0xFFFFFFFFull ? 0xFFFFFFFFull : free),
                       (DWORD)(needed > 0xFFFFFFFFull ? 0xFFFFFFFFull : needed));
}

/* Stages one file through the file installer, so that a file present only
 * in its compressed form (NAME.EX_) arrives expanded.  0 or the installer's
 * result bits.  The installer may append a backslash to the source folder it
 * is given, so it gets a copy. */
int StageOneFile(const char* source, const char* temp, const char* name) {
    char from[PATH_BUFFER];
    CopyText(from, sizeof from, source);
    return InstallOneFile(from, temp, NULL, name, 1);
}

/* Adds the third field of each [setup.copy] file's [SourceDisksFiles]
 * value; a file without one counts 0 bytes.  Always 0. */
int SumStagedSizes(const char* inf, unsigned long long* total) {
    SectionBuffer section;
    char file[STAGED_NAME_LIMIT + 1];
    char value[VALUE_BUFFER];

    *total = 0;
    if (InfReadSection(inf, "setup.copy", &section) != STATUS_OK)
        return STATUS_OK;
    int more = InfFirstLine(&section, file, STAGED_NAME_LIMIT);
    while (more) {
        int bytes = 0;
        InfGetValue(inf, "SourceDisksFiles", file, value, VALUE_BUFFER - 1, NULL);
        InfGetFieldInt(value, 3, &bytes);
        if (bytes > 0)
            *total += (unsigned long long)bytes;
        more = InfNextLine(&section, file, STAGED_NAME_LIMIT);
    }
    InfCloseSection(&section);
    return STATUS_OK;
}

unsigned long long DriveFreeBytes(const char* root) {
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return 0;
    return (unsigned long long)freeClusters * bytesPerSector * sectorsPerCluster;
}

/* Deletes the staged [setup.copy] files from TempDir.  A maintenance run
 * staged nothing, so it deletes nothing: files of those names in the
 * temporary directory belong to someone else then. */
int RemoveStagedFiles(void) {
    SectionBuffer section;
    char file[PATH_BUFFER];
    char path[PATH_BUFFER];

    if (!(ModeFlags & MODE_FIRST_INSTALL) || SetupInfPath[0] == '\0')
        return STATUS_OK;
    int status = InfReadSection(SetupInfPath, "setup.copy", &section);
    if (status != STATUS_OK)
        return status;
    int more = InfFirstLine(&section, file, PATH_BUFFER - 1);
    while (more) {
        ConcatPath(path, TempDir, file);
        DeleteFileA(path);
        more = InfNextLine(&section, file, PATH_BUFFER - 1);
    }
    InfCloseSection(&section);
    return STATUS_OK;
}

/* The root of the Windows directory's drive followed by string 300. */
int DefaultProductDir(HINSTANCE module, char* out, int size) {
    char name[PATH_BUFFER];
    char windows[PATH_BUFFER];
    char drive[4];

    if (LoadStringA(module, IDS_DEFAULT_PRODUCT_DIR, name, sizeof name) <= 0)
        return ERR_NO_MEMORY;
    GetWindowsDirectoryA(windows, sizeof windows);
    DrivePrefix(windows, drive, sizeof drive);
    FormatText(out, (size_t)size, "%s%s", drive, name);
    return STATUS_OK;
}

/* Leaves take their installed state from the registry; parents follow. */
void LoadInstalledStates(Component* root) {
    for (Component* c = root; c; c = NextInWalk(c)) {
        if (c->FirstChild)
            continue;
        *StateRef(c) = ReadInstalledFlag(c->Name) != 0 ? STATE_ON : STATE_OFF;
        UpdateAncestors(c);
    }
}

/* The "Installed" value of SOFTWARE\Korvex\Installed\<name>, as a number.
 * The registry lines of the script store it with 2048 bytes, so it is read
 * into a buffer of that size and ended within it.  0 when the key or value
 * is missing, is not a text, or is longer than that. */
int ReadInstalledFlag(const char* name) {
    char key[PATH_BUFFER + 32];
    char text[VALUE_BUFFER];
    HKEY handle;
    int installed = 0;

    FormatText(key, sizeof key, "SOFTWARE\\Korvex\\Installed\\%s", name);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, size = sizeof text;
    LONG result = RegQueryValueExA(handle, "Installed", NULL, &type, (BYTE*)text, &size);
    RegCloseKey(handle);
    if (result == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
        text[size < sizeof text ? size : sizeof text - 1] = '\0';
        installed = atoi(text);
    }
    return installed;
}
