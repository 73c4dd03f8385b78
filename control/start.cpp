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
#include "script/compont.h"
#include "script/inf.h"
#include "system/registry.h"
#include "wizard/utils.h"

#include <stdlib.h>
#include <string.h>

#define IDS_DEFAULT_PRODUCT_DIR 300
#define STAGED_NAME_LIMIT 12

/* GetTempPathA without its trailing backslash. */
static void ReadTempDir(void)
{
    GetTempPathA(sizeof TempDir, TempDir);
    size_t length = strlen(TempDir);
    if (length > 0 && TempDir[length - 1] == '\\')
        TempDir[length - 1] = '\0';
}

/* The recorded product directory, or the default one.  0 or 1001. */
static int ReadProductDir(HINSTANCE module)
{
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

int StartInstall(HINSTANCE module, const char *currentDirectory)
{
    CopyText(SourceDir, sizeof SourceDir, currentDirectory);
    int status = ReadProductDir(module);
    if (status == STATUS_OK) {
        ReadTempDir();
        JoinDirAndName(TempDir, "setup.inf", SetupInfPath, sizeof SetupInfPath);
        status = StageSetupFiles(SourceDir, TempDir);
    }
    if (status == STATUS_OK)
        InfGetValue(SetupInfPath, "DestinationDirs", "setup.copy", SetupCopyDir, PATH_BUFFER - 1,
                    NULL);
    /* The catalogue is built whatever happened above; its status is shown
     * after the wizard. */
    if (RunStatus == STATUS_OK)
        RunStatus = BuildCatalogue(SetupInfPath, &CatalogueRoot);
    if (status == STATUS_OK)
        RunFirstInstallWizard(module);
    return status;
}

/* Nothing is shown here: a maintenance run whose records are missing ends
 * without a message. */
int StartMaintenance(HINSTANCE module)
{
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
        status = BuildCatalogue(SetupInfPath, &CatalogueRoot);
    }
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

/* Copies the [setup.copy] files from source to temp after checking that
 * they fit on temp's drive; a failure is shown with the drive, the free and
 * the needed bytes.  0 or a negated status. */
int StageSetupFiles(const char *source, const char *temp)
{
    char drive[4];
    char sourceInf[PATH_BUFFER];
    unsigned long long needed = 0;
    int status;

    DrivePrefix(temp, drive, sizeof drive);
    JoinDirAndName(source, "setup.inf", sourceInf, sizeof sourceInf);
    status = SumStagedSizes(sourceInf, &needed);
    unsigned long long free = DriveFreeBytes(drive);
    if (needed > free)
        status = ERR_NO_TEMP_ROOM;

    if (status == STATUS_OK) {
        SectionBuffer section;
        char file[STAGED_NAME_LIMIT + 1];
        status = InfReadSection(sourceInf, "setup.copy", &section);
        int more = status == STATUS_OK && InfFirstLine(&section, file, STAGED_NAME_LIMIT);
        while (more) {
            status = StageOneFile(source, temp, file);
            more = InfNextLine(&section, file, STAGED_NAME_LIMIT);
        }
        InfCloseSection(&section);
    }
    /* The message takes the drive and the two byte counts (as %s, %lu, %lu
     * where the text names them). */
    return ReportError(NULL, status, drive, (DWORD)(free > 0xFFFFFFFFull ? 0xFFFFFFFFull : free),
                       (DWORD)(needed > 0xFFFFFFFFull ? 0xFFFFFFFFull : needed));
}

/* Copies one staged file; 0 or the Win32 error of the copy.  The file
 * installer with version checks takes this over when it lands. */
int StageOneFile(const char *source, const char *temp, const char *name)
{
    char from[PATH_BUFFER];
    char to[PATH_BUFFER];
    ConcatPath(from, source, name);
    ConcatPath(to, temp, name);
    if (!CopyFileA(from, to, FALSE))
        return (int)GetLastError();
    return STATUS_OK;
}

/* Adds the third field of each [setup.copy] file's [SourceDisksFiles]
 * value; a file without one counts 0 bytes.  Always 0. */
int SumStagedSizes(const char *inf, unsigned long long *total)
{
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

unsigned long long DriveFreeBytes(const char *root)
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return 0;
    return (unsigned long long)freeClusters * bytesPerSector * sectorsPerCluster;
}

/* Deletes the staged [setup.copy] files from TempDir.  A maintenance run
 * staged nothing, so it deletes nothing: files of those names in the
 * temporary directory belong to someone else then. */
int RemoveStagedFiles(void)
{
    SectionBuffer section;
    char file[PATH_BUFFER];
    char path[PATH_BUFFER];

    if (!(ModeFlags & MODE_FIRST_INSTALL))
        return STATUS_OK;
    int status = InfReadSection(SetupInfPath, "setup.copy", &section);
    if (status != STATUS_OK)
        return status;
    int more = InfFirstLine(&section, file, PATH_BUFFER - 1);
    while (more) {
        FormatText(path, sizeof path, "%s\\%s", TempDir, file);
        DeleteFileA(path);
        more = InfNextLine(&section, file, PATH_BUFFER - 1);
    }
    InfCloseSection(&section);
    return STATUS_OK;
}

/* The root of the Windows directory's drive followed by string 300. */
int DefaultProductDir(HINSTANCE module, char *out, int size)
{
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
void LoadInstalledStates(Component *root)
{
    for (Component *c = root; c; c = NextInWalk(c)) {
        if (c->FirstChild)
            continue;
        *StateRef(c) = ReadInstalledFlag(c->Name) != 0 ? STATE_ON : STATE_OFF;
        UpdateAncestors(c);
    }
}

/* The "Installed" value of SOFTWARE\Korvex\Installed\<name>, as a number;
 * 0 when missing or not a text. */
int ReadInstalledFlag(const char *name)
{
    char key[PATH_BUFFER + 32];
    char text[10] = "0";
    HKEY handle;

    FormatText(key, sizeof key, "SOFTWARE\\Korvex\\Installed\\%s", name);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof text - 1;
        LONG result = RegQueryValueExA(handle, "Installed", NULL, &type, (BYTE *)text, &size);
        if (result != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ))
            CopyText(text, sizeof text, "0");
        else
            text[size < sizeof text ? size : sizeof text - 1] = '\0';
        RegCloseKey(handle);
    }
    return atoi(text);
}
