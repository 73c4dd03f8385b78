/*
 * svclib.cpp: the setup services library SVCLIB32.DLL.
 *
 * Built on Win32 alone, so the same source serves Windows and the simulated
 * machine.  The adapter's description is the one Windows 95 keeps for the
 * display class in the registry; logical directory ids map as Windows setup
 * maps them.
 *
 * Driver installation reads the board's install section of the script:
 *   CopyFiles=section[,section...]  files installed from the source disk
 *       (in the subdirectory that [SourceDisksFiles] gives a file), expanded
 *       when compressed, into the [DestinationDirs] directory of the section,
 *       a logical directory id; without one, into the system directory;
 *   AddReg=section[,section...]     lines  root,subkey,value name,flags,value
 *       with root HKR (the display class entry of the adapter), HKLM, HKCU,
 *       HKCR or HKU, flags 0 (text) or 1 (a 32-bit number).
 * Then the display class entry is written: the adapter's description, the
 * provider, the install section, the driver file (DEFAULT\drv) and the files
 * that were installed, so that removal needs no script.  Everything the
 * install reads must be there: a missing section or source file, a file the
 * installer refuses (its VIF_ result bits), or a line it cannot apply ends
 * it with a non-zero status before the class entry is written.  Files
 * already copied stay.  A file in use is installed as the setup program
 * installs its own: the new copy waits in the root of the drive and a line
 * of [Rename] in wininit.ini puts it in place when Windows next starts.  A
 * file installed cancels any delete or rename of it still pending there
 * (a removal before the restart leaves such lines), and no temporary copy
 * of the installer is left behind.
 *
 * Removal deletes the installed files and takes the class entry back to the
 * adapter's description alone (what an adapter without its driver has).
 * Values that AddReg lines wrote outside the class entry stay.
 *
 * Lines of the script count when they start with a letter, digit or '_';
 * a ';' starts a comment; %key% is replaced by its [Strings] text.
 */
#define SVCLIB_BUILD
#include "control/svclib.h"

#include "control/renames.h"
#include "control/text.h"

#include <commctrl.h>

#include <stdlib.h>
#include <string.h>

/* Where Windows 95 keeps the installed display adapter's description. */
static const char DisplayClassKey[] = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";

#define SECTION_BYTES 12000 /* a script section is read up to this many bytes */
#define LINE_BYTES 1024
#define LIST_BYTES 2048 /* the files installed, comma-separated */
#define PROGRESS_CONTROL 1009
#define RENAME_BYTES 30000 /* [Rename] of wininit.ini, as the setup program holds it */

static void ReadAdapter(char* buffer, int size) {
    HKEY key;
    buffer[0] = '\0';
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DisplayClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, bytes = (DWORD)size;
    if (RegQueryValueExA(key, "DriverDesc", NULL, &type, (BYTE*)buffer, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        buffer[0] = '\0';
    buffer[size - 1] = '\0';
    RegCloseKey(key);
}

int SVCAPI SvcGetAdapterName(char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    ReadAdapter(buffer, size);
    return 1;
}

/* The logical directory ids of Windows setup that a setup script uses. */
int SVCAPI SvcGetLdidPath(int ldid, char* buffer) {
    char windows[MAX_PATH];
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    GetWindowsDirectoryA(windows, sizeof windows);
    switch (ldid) {
    case 10: /* Windows */
        CopyText(buffer, MAX_PATH, windows);
        break;
    case 11: /* system */
        GetSystemDirectoryA(buffer, MAX_PATH);
        break;
    case 17: /* INF */
        FormatText(buffer, MAX_PATH, "%s\\INF", windows);
        break;
    case 18: /* help */
        FormatText(buffer, MAX_PATH, "%s\\HELP", windows);
        break;
    case 20: /* fonts */
        FormatText(buffer, MAX_PATH, "%s\\FONTS", windows);
        break;
    case 25: /* shared */
        CopyText(buffer, MAX_PATH, windows);
        break;
    case 30: /* root of the boot drive */
    case 31: /* root of the host drive */
        CopyTextN(buffer, MAX_PATH, windows, 2);
        break;
    default:
        return 0;
    }
    return 1;
}

int SVCAPI SvcQueryBoardText(char* buffer, int size) {
    return SvcGetAdapterName(buffer, size);
}

/* ---- Reading the script ---- */

static int IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/* Trims blanks and tabs at both ends, in place. */
static void Trim(char* text) {
    size_t start = 0, length = strlen(text);
    while (IsBlank(text[start]))
        start++;
    while (length > start && IsBlank(text[length - 1]))
        length--;
    memmove(text, text + start, length - start);
    text[length - start] = '\0';
}

/* A text of [Strings] without its surrounding quotes. */
static void StringsText(const char* infPath, const char* key, char* out, size_t size) {
    char value[LINE_BYTES];
    GetPrivateProfileStringA("Strings", key, "", value, sizeof value, infPath);
    size_t length = strlen(value);
    if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
        value[length - 1] = '\0';
        CopyText(out, size, value + 1);
    } else {
        CopyText(out, size, value);
    }
}

/* The line with its comment cut off and %key% replaced by [Strings] texts;
 * an unknown key stands for itself, a lone % is dropped. */
static void ExpandLine(const char* infPath, const char* line, char* out, size_t size) {
    char key[256];
    char text[LINE_BYTES];
    char piece[2] = {0, 0};

    out[0] = '\0';
    for (const char* at = line; *at && *at != ';'; at++) {
        if (*at != '%') {
            piece[0] = *at;
            AppendText(out, size, piece);
            continue;
        }
        const char* end = strchr(at + 1, '%');
        if (!end) /* a lone %: dropped */
            continue;
        CopyTextN(key, sizeof key, at + 1, (size_t)(end - at - 1));
        StringsText(infPath, key, text, sizeof text);
        if (text[0] == '\0')
            CopyText(text, sizeof text, key);
        AppendText(out, size, text);
        at = end;
    }
    Trim(out);
}

static int IsEntryLine(const char* line) {
    char c = line[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/* A section read whole: NUL-separated lines, then an empty one.  NULL when
 * the section is missing or empty; the caller frees it. */
static char* ReadSection(const char* infPath, const char* section) {
    char* block = (char*)calloc(SECTION_BYTES, 1);
    if (!block)
        return NULL;
    if (GetPrivateProfileSectionA(section, block, SECTION_BYTES, infPath) == 0) {
        free(block);
        return NULL;
    }
    return block;
}

/* Field `index` (from 1) of a comma-separated text, blanks trimmed; empty
 * when the text has fewer fields. */
static void Field(const char* text, int index, char* out, size_t size) {
    const char* start = text;
    for (int i = 1; i < index; i++) {
        start = strchr(start, ',');
        if (!start) {
            out[0] = '\0';
            return;
        }
        start++;
    }
    const char* end = strchr(start, ',');
    CopyTextN(out, size, start, end ? (size_t)(end - start) : strlen(start));
    Trim(out);
}

static int FieldCount(const char* text) {
    if (text[0] == '\0')
        return 0;
    int count = 1;
    for (const char* at = text; *at; at++)
        count += *at == ',';
    return count;
}

/* The value of key in section (expanded), or empty. */
static void SectionValue(const char* infPath, const char* section, const char* key, char* out,
                         size_t size) {
    char line[LINE_BYTES];
    out[0] = '\0';
    char* block = ReadSection(infPath, section);
    if (!block)
        return;
    for (char* raw = block; *raw; raw += strlen(raw) + 1) {
        ExpandLine(infPath, raw, line, sizeof line);
        char* equals = strchr(line, '=');
        if (!IsEntryLine(line) || !equals)
            continue;
        *equals = '\0';
        Trim(line);
        if (CompareNoCase(line, key, strlen(key) + 1) == 0) {
            CopyText(out, size, equals + 1);
            Trim(out);
            break;
        }
    }
    free(block);
}

/* ---- Driver installation ---- */

typedef struct DriverInstall {
    HWND owner;
    const char* sourcePath;
    const char* infPath;
    WORD* progress; /* total, position */
    char installed[LIST_BYTES];
    char driverFile[MAX_PATH];
} DriverInstall;

static void AdvanceProgress(DriverInstall* run, int files) {
    if (!run->progress)
        return;
    if (files > 0) {
        run->progress[0] = (WORD)(run->progress[0] + files);
    } else {
        run->progress[1]++;
    }
    if (run->owner) {
        SendDlgItemMessageA(run->owner, PROGRESS_CONTROL, PBM_SETRANGE, 0,
                            MAKELPARAM(0, run->progress[0]));
        SendDlgItemMessageA(run->owner, PROGRESS_CONTROL, PBM_SETPOS, run->progress[1], 0);
    }
}

/* The directory a copy section goes to: its [DestinationDirs] id, else the
 * system directory. */
static void DestinationOf(const char* infPath, const char* section, char* out) {
    char value[LINE_BYTES];
    SectionValue(infPath, "DestinationDirs", section, value, sizeof value);
    int ldid = atoi(value);
    if (ldid <= 0 || !SvcGetLdidPath(ldid, out) || out[0] == '\0')
        GetSystemDirectoryA(out, MAX_PATH);
}

/* ---- Files in use, and files a removal left to the next start ---- */

/* [Rename] of wininit.ini while it is edited here. */
static char RenameSection[RENAME_BYTES];

/* Reads [Rename]; 0 when it does not fit whole (then it must not be
 * written back, or lines would be lost). */
static int ReadRenames(void) {
    RenameSection[0] = RenameSection[1] = '\0';
    DWORD length =
        GetPrivateProfileSectionA("Rename", RenameSection, sizeof RenameSection, "wininit.ini");
    return length < sizeof RenameSection - 2;
}

/* A driver file has just been installed: a delete or rename of it still
 * pending (from a removal before the restart) must not undo it. */
static void CancelPendingFor(const char* path) {
    if (ReadRenames() && DropRenameLinesFor(RenameSection, path) > 0)
        WritePrivateProfileSectionA("Rename", RenameSection, "wininit.ini");
}

/* Appends a line to [Rename] unless it is pending already; 0 when it
 * cannot be written. */
static int AddPending(const char* line) {
    if (!ReadRenames())
        return 0;
    if (RenameLinePending(RenameSection, line))
        return 1;
    size_t used = 0;
    while (RenameSection[used] != '\0')
        used += strlen(RenameSection + used) + 1;
    size_t length = strlen(line);
    if (used + length + 2 > sizeof RenameSection)
        return 0;
    memcpy(RenameSection + used, line, length + 1);
    RenameSection[used + length + 1] = '\0';
    return WritePrivateProfileSectionA("Rename", RenameSection, "wininit.ini") != 0;
}

/* Deletes the temporary copy the installer left beside the destination
 * (its name is relative to the directory) and clears VIF_TEMPFILE. */
static DWORD DropTemporary(DWORD result, const char* directory, const char* temporary) {
    char path[MAX_PATH];
    if ((result & VIF_TEMPFILE) && temporary[0] != '\0') {
        if (temporary[0] == '\\' || temporary[1] == ':')
            CopyText(path, sizeof path, temporary);
        else
            FormatText(path, sizeof path, "%s\\%s", directory, temporary);
        DeleteFileA(path);
    }
    return result & ~(DWORD)VIF_TEMPFILE;
}

/* A driver file that cannot be replaced now (in use): as the setup program
 * does with its own files, the new copy waits in the root of the drive and
 * replaces the file when Windows next starts.  0 or the installer's bits
 * (or a Win32 error when the line cannot be written). */
static int InstallAtNextStart(char* source, char* file, const char* target) {
    char root[4];
    char temporary[MAX_PATH];
    char waiting[MAX_PATH];
    char line[2 * MAX_PATH + 2];

    if (!(target[0] != '\0' && target[1] == ':' && target[2] == '\\'))
        return ERROR_INVALID_DATA;
    CopyTextN(root, sizeof root, target, 3);
    UINT temporaryLength = sizeof temporary;
    temporary[0] = '\0';
    DWORD result = VerInstallFileA(VIFF_FORCEINSTALL, file, file, source, root, root, temporary,
                                   &temporaryLength);
    result = DropTemporary(result, root, temporary);
    if (result != 0)
        return (int)result;
    FormatText(waiting, sizeof waiting, "%s%s", root, file);
    FormatText(line, sizeof line, "%s=%s", target, waiting);
    if (!AddPending(line)) {
        DeleteFileA(waiting);
        return ERROR_WRITE_FAULT;
    }
    return 0;
}

/* Copies one file of a copy section; 0 or a Win32 error code. */
static int CopyDriverFile(DriverInstall* run, const char* name, const char* destination) {
    char disksValue[LINE_BYTES];
    char subdir[MAX_PATH];
    char source[MAX_PATH];
    char target[MAX_PATH];

    SectionValue(run->infPath, "SourceDisksFiles", name, disksValue, sizeof disksValue);
    Field(disksValue, 2, subdir, sizeof subdir);
    if (subdir[0])
        FormatText(source, sizeof source, "%s\\%s\\%s", run->sourcePath, subdir, name);
    else
        FormatText(source, sizeof source, "%s\\%s", run->sourcePath, name);
    FormatText(target, sizeof target, "%s\\%s", destination, name);
    /* The installer expands a source kept only in its compressed form.  Its
     * text arguments are not const in every SDK: pass copies. */
    char* slash = strrchr(source, '\\');
    *slash = '\0';
    char file[MAX_PATH], directory[MAX_PATH], temporary[MAX_PATH];
    CopyText(file, sizeof file, name);
    CopyText(directory, sizeof directory, destination);
    UINT temporaryLength = sizeof temporary;
    temporary[0] = '\0';
    DWORD result = VerInstallFileA(VIFF_FORCEINSTALL, file, file, source, directory, directory,
                                   temporary, &temporaryLength);
    result = DropTemporary(result, directory, temporary);
    if (result & VIF_CANNOTREADSRC)
        return ERROR_FILE_NOT_FOUND;
    if (result == 0)
        CancelPendingFor(target);
    else if ((result = (DWORD)InstallAtNextStart(source, file, target)) != 0)
        return (int)result;
    if (run->installed[0])
        AppendText(run->installed, sizeof run->installed, ",");
    AppendText(run->installed, sizeof run->installed, target);
    size_t length = strlen(name);
    if (run->driverFile[0] == '\0' && length > 4 &&
        CompareNoCase(name + length - 4, ".drv", 4) == 0)
        CopyText(run->driverFile, sizeof run->driverFile, name);
    AdvanceProgress(run, 0);
    return 0;
}

static int CopySection(DriverInstall* run, const char* section) {
    char destination[MAX_PATH];
    char line[LINE_BYTES];
    char name[MAX_PATH];
    int files = 0;

    char* block = ReadSection(run->infPath, section);
    if (!block)
        return ERROR_INVALID_DATA;
    for (char* raw = block; *raw; raw += strlen(raw) + 1) {
        ExpandLine(run->infPath, raw, line, sizeof line);
        files += IsEntryLine(line);
    }
    AdvanceProgress(run, files);
    DestinationOf(run->infPath, section, destination);
    int status = 0;
    for (char* raw = block; *raw && status == 0; raw += strlen(raw) + 1) {
        ExpandLine(run->infPath, raw, line, sizeof line);
        if (!IsEntryLine(line))
            continue;
        Field(line, 1, name, sizeof name);
        status = CopyDriverFile(run, name, destination);
    }
    free(block);
    return status;
}

static const struct {
    const char* text;
    HKEY root;
} DriverRoots[] = {
    {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKCU", HKEY_CURRENT_USER},
    {"HKCR", HKEY_CLASSES_ROOT},
    {"HKU", HKEY_USERS},
};

/* One AddReg line of the install section; 0 or a Win32 error code. */
static int ApplyDriverRegLine(const char* line) {
    char rootText[16], subkey[MAX_PATH], valueName[256], flagsText[16], data[LINE_BYTES];
    char path[MAX_PATH * 2];
    HKEY root = NULL, key;

    Field(line, 1, rootText, sizeof rootText);
    Field(line, 2, subkey, sizeof subkey);
    Field(line, 3, valueName, sizeof valueName);
    Field(line, 4, flagsText, sizeof flagsText);
    Field(line, 5, data, sizeof data);
    if (CompareNoCase(rootText, "HKR", 4) == 0) {
        root = HKEY_LOCAL_MACHINE;
        if (subkey[0])
            FormatText(path, sizeof path, "%s\\%s", DisplayClassKey, subkey);
        else
            CopyText(path, sizeof path, DisplayClassKey);
    } else {
        for (size_t i = 0; i < sizeof DriverRoots / sizeof DriverRoots[0]; i++)
            if (CompareNoCase(rootText, DriverRoots[i].text, strlen(DriverRoots[i].text) + 1) == 0)
                root = DriverRoots[i].root;
        CopyText(path, sizeof path, subkey);
    }
    if (!root || path[0] == '\0')
        return ERROR_INVALID_DATA;
    int flags = atoi(flagsText);
    if (flags != 0 && flags != 1)
        return ERROR_INVALID_DATA;
    LONG status = RegCreateKeyExA(root, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    if (status != ERROR_SUCCESS)
        return (int)status;
    if (flags == 1) {
        DWORD number = (DWORD)atol(data);
        status = RegSetValueExA(key, valueName, 0, REG_DWORD, (const BYTE*)&number, sizeof number);
    } else {
        status =
            RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1);
    }
    RegCloseKey(key);
    return (int)status;
}

static int ApplyRegSection(DriverInstall* run, const char* section) {
    char line[LINE_BYTES];
    char* block = ReadSection(run->infPath, section);
    if (!block)
        return ERROR_INVALID_DATA;
    int status = 0;
    for (char* raw = block; *raw && status == 0; raw += strlen(raw) + 1) {
        ExpandLine(run->infPath, raw, line, sizeof line);
        if (IsEntryLine(line))
            status = ApplyDriverRegLine(line);
    }
    free(block);
    return status;
}

/* Applies `apply` to every section named in the key's list. */
static int ForEachListed(DriverInstall* run, const char* installSection, const char* key,
                         int (*apply)(DriverInstall*, const char*)) {
    char list[LIST_BYTES];
    char section[256];
    SectionValue(run->infPath, installSection, key, list, sizeof list);
    int count = FieldCount(list);
    int status = 0;
    for (int i = 1; i <= count && status == 0; i++) {
        Field(list, i, section, sizeof section);
        if (section[0])
            status = apply(run, section);
    }
    return status;
}

static int SetText(HKEY key, const char* name, const char* text) {
    return (int)RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
}

/* The display class entry: the adapter, its provider, the install section,
 * the driver file and the files installed. */
static int WriteClassEntry(DriverInstall* run, const char* description, const char* manufacturer,
                           const char* installSection) {
    HKEY key, defaults;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, DisplayClassKey, 0, NULL, 0, KEY_ALL_ACCESS,
                                  NULL, &key, NULL);
    if (status != ERROR_SUCCESS)
        return (int)status;
    int result = SetText(key, "DriverDesc", description);
    if (result == 0)
        result = SetText(key, "ProviderName", manufacturer);
    if (result == 0)
        result = SetText(key, "InfSection", installSection);
    if (result == 0)
        result = SetText(key, "InstalledFiles", run->installed);
    if (result == 0 && run->driverFile[0]) {
        result =
            (int)RegCreateKeyExA(key, "DEFAULT", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &defaults, NULL);
        if (result == 0) {
            result = SetText(defaults, "drv", run->driverFile);
            RegCloseKey(defaults);
        }
    }
    RegCloseKey(key);
    return result;
}

int SVCAPI SvcInstallDriver(HWND owner, const char* sourcePath, const char* infPath,
                            const char* description, const char*, const char* manufacturer,
                            const char*, const char* installSection, WORD* progress) {
    DriverInstall run;
    if (!sourcePath || !infPath || !installSection || !description || !manufacturer ||
        infPath[0] == '\0' || installSection[0] == '\0')
        return ERROR_INVALID_PARAMETER;
    char* section = ReadSection(infPath, installSection);
    if (!section)
        return ERROR_INVALID_DATA;
    free(section);

    memset(&run, 0, sizeof run);
    run.owner = owner;
    run.sourcePath = sourcePath;
    run.infPath = infPath;
    run.progress = progress;
    int status = ForEachListed(&run, installSection, "CopyFiles", CopySection);
    if (status == 0)
        status = ForEachListed(&run, installSection, "AddReg", ApplyRegSection);
    if (status == 0)
        status = WriteClassEntry(&run, description, manufacturer, installSection);
    return status;
}

/* Deletes the files the install recorded and leaves the class entry with
 * the adapter's description alone.  Always 0. */
int SVCAPI SvcRemoveDriver(HWND) {
    char adapter[256];
    char files[LIST_BYTES];
    char path[MAX_PATH];
    HKEY key;

    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DisplayClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, bytes = sizeof files;
    files[0] = '\0';
    if (RegQueryValueExA(key, "InstalledFiles", NULL, &type, (BYTE*)files, &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        files[0] = '\0';
    files[sizeof files - 1] = '\0';
    RegCloseKey(key);
    if (files[0] == '\0')
        return 0; /* no driver of ours is installed */

    int count = FieldCount(files);
    for (int i = 1; i <= count; i++) {
        Field(files, i, path, sizeof path);
        if (path[0]) {
            SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path);
        }
    }
    ReadAdapter(adapter, sizeof adapter);
    FormatText(path, sizeof path, "%s\\DEFAULT", DisplayClassKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, DisplayClassKey);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, DisplayClassKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                        NULL) == ERROR_SUCCESS) {
        SetText(key, "DriverDesc", adapter);
        RegCloseKey(key);
    }
    return 0;
}
