/*
 * registry.cpp: the registry operations of the setup program.
 *
 * AddReg lines have the form  root,subkey,value name,flags,value text  with
 * root one of HKCR, HKCU, HKLM (compared on 4 characters) or HKU (on 3), in
 * that order and with case, so HKUS names HKEY_USERS and HKLMX
 * HKEY_LOCAL_MACHINE.  Flags bit 2 keeps an existing key untouched; the
 * other bits give the kind: 0 text, 1 a 32-bit number, 4 a path below
 * ProductDir stored in its short form (or in full when it has none).  Every
 * value is stored with its true size, as ordinary readers expect it: a text
 * with its NUL, a number with 4 bytes.  In a removal of the product every
 * component's lines apply in removal mode, whatever its state: they take
 * away, never write.
 *
 * Keys are opened for writing with RegCreateKeyExA (KEY_ALL_ACCESS, creating
 * them when missing) and for reading with RegOpenKeyExA (KEY_READ); every key
 * opened here is closed before the operation returns.  Owns no globals.
 */
#include "system/registry.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"
#include "resources/resource.h"
#include "script/inf.h"
#include "wizard/utils.h"

#include <stdlib.h>
#include <string.h>

#define PRODUCT_KEY "SOFTWARE\\Korvex"
#define UNINSTALL_KEY "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KorvexSetup"
#define SHELL_FOLDERS_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
#define UNINSTALL_COMMAND "\\install.exe uninstall"

/* Field limits of an AddReg line (characters stored, the buffer one more). */
#define ROOT_FIELD_LIMIT 5
#define SUBKEY_FIELD_LIMIT 256
#define VALUE_FIELD_LIMIT 2048

#define ADDREG_DATA_SIZE 2048   /* the data buffer of an AddReg line */
#define ADDREG_PATH_BUFFER 1024 /* ProductDir\text before it is shortened */
#define ADDREG_NO_CLOBBER 2     /* flags bit: leave an existing key alone */
#define CONFIG_QUERY_SIZE 256   /* an existing stamp is looked for in this many bytes */
#define KEY_NAME_BUFFER 256     /* a key name (255 characters) and its NUL */

typedef struct RegistryRootName {
    const char* text;
    size_t compared;
    HKEY root;
} RegistryRootName;

static const RegistryRootName RootNames[] = {
    {"HKCR", 4, HKEY_CLASSES_ROOT},
    {"HKCU", 4, HKEY_CURRENT_USER},
    {"HKLM", 4, HKEY_LOCAL_MACHINE},
    {"HKU", 3, HKEY_USERS},
};

/* Opens subkey of root for writing, creating it when missing; disposition
 * (may be null) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. */
static int CreateKeyForWriting(HKEY root, const char* subkey, HKEY* key, DWORD* disposition) {
    DWORD ignored;
    return (int)RegCreateKeyExA(root, subkey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, key,
                                disposition ? disposition : &ignored);
}

/* ---- AddReg lists ---- */

/* Walks the catalogue and applies each component's AddReg list.  In a
 * removal of the product every list applies in removal mode: a component's
 * current state is its installed one then, and adding its lines after its
 * files are gone would rewrite its values (a path value would lose the file
 * it names).  Otherwise a selected component adds, and one that is not
 * selected removes when the user modifies the product.  Stops at the first
 * non-zero status. */
int ApplyRegistryLists(Component* root) {
    int status = STATUS_OK;

    for (Component* component = root; component && status == STATUS_OK;
         component = NextInWalk(component)) {
        int count = InfCountFields(component->AddReg);
        if (count < 1)
            continue;
        if (ModeFlags & MODE_REMOVE)
            status = ApplyAddRegSections(component->InfPath, component->AddReg, count, 1);
        else if (StateOf(component) == STATE_ON)
            status = ApplyAddRegSections(component->InfPath, component->AddReg, count, 0);
        else if (ModeFlags & MODE_MODIFY)
            status = ApplyAddRegSections(component->InfPath, component->AddReg, count, 1);
    }
    return status;
}

/* Applies the sections named by the first count fields of list.  A failing
 * line ends its own section only; the result is the last section's status,
 * except that an error already shown to the user (a negative status, such as
 * an unknown root) is never followed by success: the run's exit code must
 * not say 0 after the user was told that a line failed. */
int ApplyAddRegSections(const char* infPath, const char* list, int count, int remove) {
    char section[NAME_BUFFER + 1];
    char line[INF_LINE_LIMIT + 1];
    int status = STATUS_OK;
    int shown = STATUS_OK;

    for (int i = 1; i <= count; i++) {
        SectionBuffer buffer = {NULL, NULL};
        status = InfGetField(list, i, section, NAME_BUFFER, NULL);
        if (status == STATUS_OK)
            status = InfReadSection(infPath, section, &buffer);
        int more = status == STATUS_OK && InfFirstLine(&buffer, line, INF_LINE_LIMIT);
        while (more) {
            status = ApplyAddRegLine(line, remove);
            more = status == STATUS_OK && InfNextLine(&buffer, line, INF_LINE_LIMIT);
        }
        InfCloseSection(&buffer);
        if (status < 0 && shown == STATUS_OK)
            shown = status;
    }
    return status == STATUS_OK ? shown : status;
}

int ApplyAddRegLine(const char* line, int remove) {
    char subkey[SUBKEY_FIELD_LIMIT + 1];
    HKEY root;

    int status = ParseRegistryRoot(line, &root);
    if (status != STATUS_OK)
        return status;
    status = InfGetField(line, 2, subkey, SUBKEY_FIELD_LIMIT, NULL);
    if (status != STATUS_OK)
        return status;
    return WriteAddRegValue(root, subkey, line, remove);
}

/* Field 1 of the line to a root.  An unknown or missing root is shown at
 * once, naming the field as read, and its status comes back negated; the
 * root is then null. */
int ParseRegistryRoot(const char* line, HKEY* root) {
    char text[ROOT_FIELD_LIMIT + 1];

    *root = NULL;
    int status = InfGetField(line, 1, text, ROOT_FIELD_LIMIT, NULL);
    if (status == STATUS_OK) {
        for (size_t i = 0; i < sizeof RootNames / sizeof RootNames[0]; i++) {
            if (strncmp(text, RootNames[i].text, RootNames[i].compared) == 0) {
                *root = RootNames[i].root;
                return STATUS_OK;
            }
        }
        status = ERR_REG_ROOT;
    }
    return ReportError(CurrentPageWindow, status, text);
}

/* Field 4 (missing: 0) to a kind: REG_SZ, REG_DWORD, ADDREG_KIND_PATH or
 * ADDREG_KIND_INVALID.  Returns 1 when the line may change an existing key
 * (no-clobber bit clear), else 0. */
int ParseAddRegFlags(const char* line, int* kind) {
    int flags;

    InfGetFieldInt(line, 4, &flags);
    switch (flags & ~ADDREG_NO_CLOBBER) {
    case 0:
        *kind = REG_SZ;
        break;
    case 1:
        *kind = REG_DWORD;
        break;
    case 4:
        *kind = ADDREG_KIND_PATH;
        break;
    default:
        *kind = ADDREG_KIND_INVALID;
        break;
    }
    return (flags & ADDREG_NO_CLOBBER) ? 0 : 1;
}

/* Deletes subkey of root with everything below it, deepest first: each
 * key's subkeys go before the key itself, as Windows NT and later refuse
 * to delete a key that still has subkeys (Windows 95 takes the whole tree
 * at once).  The result of the final delete: 0, or the registry's error
 * (ERROR_FILE_NOT_FOUND when there was no such key).  An empty subkey
 * names nothing here; the caller's own key is never deleted. */
int DeleteKeyTree(HKEY root, const char* subkey) {
    HKEY key;
    char name[KEY_NAME_BUFFER];

    if (subkey[0] == '\0')
        return ERROR_INVALID_PARAMETER;
    int status = (int)RegOpenKeyExA(root, subkey, 0, KEY_ALL_ACCESS, &key);
    if (status != STATUS_OK)
        return status;
    /* Always the first subkey: the one before it is gone.  A subkey that
     * cannot be deleted ends the walk, and then the key stays too. */
    for (;;) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, 0, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        if (DeleteKeyTree(key, name) != STATUS_OK)
            break;
    }
    RegCloseKey(key);
    return (int)RegDeleteKeyA(root, subkey);
}

/* Removal mode: deletes the subkey of key that field 3 names (with all its
 * subkeys); whether anything was deleted does not matter.  An empty name
 * (the default value of a line) names no subkey: deleting "" would remove
 * the line's own key with everything below it, so nothing is deleted. */
static int RemoveAddRegKey(HKEY key, const char* line) {
    char name[VALUE_FIELD_LIMIT + 1];

    InfGetField(line, 3, name, VALUE_FIELD_LIMIT, NULL);
    if (name[0] != '\0')
        DeleteKeyTree(key, name);
    return STATUS_OK;
}

/* Adding mode: stores field 5 as the line's kind under the value field 3
 * names, with its true size: a text and its NUL, or the number's 4 bytes.
 * A path whose short form cannot be found (the file is not there) is
 * stored as the full path: the text alone would name a file relative to
 * whatever directory a reader happens to be in.  A missing field 5 stores
 * the empty text (or the number 0); a missing field 3 is 1009. */
static int StoreAddRegValue(HKEY key, const char* line, int kind) {
    char data[VALUE_FIELD_LIMIT + 1];
    char name[VALUE_FIELD_LIMIT + 1];
    DWORD type = REG_SZ;

    InfGetField(line, 5, data, VALUE_FIELD_LIMIT, NULL); /* clears data first */
    if (kind == ADDREG_KIND_PATH) {
        char path[ADDREG_PATH_BUFFER];
        FormatText(path, sizeof path, "%s\\%s", ProductDir, data);
        DWORD length = GetShortPathNameA(path, data, ADDREG_DATA_SIZE);
        if (length == 0 || length >= ADDREG_DATA_SIZE)
            CopyText(data, ADDREG_DATA_SIZE, path);
    } else if (kind == REG_DWORD) {
        DWORD number = (DWORD)atol(data);
        data[0] = (char)(number & 0xFF);
        data[1] = (char)((number >> 8) & 0xFF);
        data[2] = (char)((number >> 16) & 0xFF);
        data[3] = (char)((number >> 24) & 0xFF);
        type = REG_DWORD;
    }
    DWORD size = type == REG_DWORD ? 4 : (DWORD)strlen(data) + 1;
    int status = InfGetField(line, 3, name, VALUE_FIELD_LIMIT, NULL);
    if (status != STATUS_OK)
        return status;
    return (int)RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
}

/* Opens or creates the key, then writes (or in removal mode deletes) what
 * the line names.  An existing key is left alone when the no-clobber bit is
 * set; a key created on the way stays even when the line then fails. */
int WriteAddRegValue(HKEY root, const char* subkey, const char* line, int remove) {
    HKEY key;
    DWORD disposition = 0;
    int kind;

    int status = CreateKeyForWriting(root, subkey, &key, &disposition);
    if (status != STATUS_OK)
        return status;
    int mayChange = ParseAddRegFlags(line, &kind);
    if (kind == ADDREG_KIND_INVALID)
        status = ERR_REG_KIND;
    else if (disposition != REG_CREATED_NEW_KEY && !mayChange)
        status = STATUS_OK;
    else if (remove)
        status = RemoveAddRegKey(key, line);
    else
        status = StoreAddRegValue(key, line, kind);
    RegCloseKey(key);
    return status;
}

/* ---- Configuration stamps ---- */

/* Stores text as REG_SZ with its NUL.  With overwrite 0 an existing value
 * (one that reads back into 256 bytes) is kept and the result is 1. */
int WriteConfigValue(HKEY root, const char* subkey, const char* valueName, const char* text,
                     int overwrite) {
    HKEY key;

    int status = CreateKeyForWriting(root, subkey, &key, NULL);
    if (status != STATUS_OK)
        return status;
    if (!overwrite) {
        BYTE existing[CONFIG_QUERY_SIZE];
        DWORD size = sizeof existing;
        if (RegQueryValueExA(key, valueName, NULL, NULL, existing, &size) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return 1;
        }
    }
    status =
        (int)RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
    RegCloseKey(key);
    return status;
}

/* ---- The product key and the uninstall registration ---- */

/* Reads value valueName of key into buffer (size bytes, at least 1) and
 * ends the text with a NUL inside the buffer: a value is stored with the
 * bytes its writer gave, so a text that fills the buffer may have no NUL of
 * its own (it is then cut by one character), and an empty value leaves the
 * empty text.  *read (may be null) receives the bytes the value holds.  A
 * missing value leaves the buffer's text; one too long for the buffer
 * leaves it ended within the buffer all the same. */
static int QueryText(HKEY key, const char* valueName, char* buffer, DWORD size, DWORD* read) {
    DWORD length = size;
    int status = (int)RegQueryValueExA(key, valueName, NULL, NULL, (LPBYTE)buffer, &length);
    if (status == STATUS_OK) {
        buffer[length < size ? length : size - 1] = '\0';
        if (read)
            *read = length;
    } else {
        buffer[size - 1] = '\0';
    }
    return status;
}

/* Reads one value of the product key into buffer, always NUL-terminated
 * within it; *size is the buffer's size in and the bytes read out.
 * Non-zero when the key or value is missing (or does not fit): callers take
 * that as never recorded. */
int ReadProductValue(const char* valueName, char* buffer, DWORD* size) {
    HKEY key;

    if (*size == 0)
        return ERROR_MORE_DATA;
    int status = (int)RegOpenKeyExA(HKEY_LOCAL_MACHINE, PRODUCT_KEY, 0, KEY_READ, &key);
    if (status != STATUS_OK)
        return status;
    status = QueryText(key, valueName, buffer, *size, size);
    RegCloseKey(key);
    return status;
}

/* Stores byteCount bytes of text (which must hold that many) as REG_SZ in
 * the product key, creating the key when missing. */
int WriteProductValue(const char* valueName, const char* text, DWORD byteCount) {
    HKEY key;

    int status = CreateKeyForWriting(HKEY_LOCAL_MACHINE, PRODUCT_KEY, &key, NULL);
    if (status != STATUS_OK)
        return status;
    status = (int)RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)text, byteCount);
    RegCloseKey(key);
    return status;
}

int ReadSetupPath(char* buffer, DWORD size) {
    return ReadProductValue("Setup Path", buffer, &size);
}

int ReadShortcutPath(char* buffer, DWORD size) {
    return ReadProductValue("Shortcut Path", buffer, &size);
}

int ReadInstallFrom(char* buffer, DWORD size) {
    return ReadProductValue("Install From", buffer, &size);
}

int WriteInstallFrom(const char* text, DWORD byteCount) {
    return WriteProductValue("Install From", text, byteCount);
}

int ReadKorvexDir(char* buffer, DWORD size) {
    return ReadProductValue("Korvex Dir", buffer, &size);
}

int WriteKorvexDir(const char* text, DWORD byteCount) {
    return WriteProductValue("Korvex Dir", text, byteCount);
}

/* Records where the setup copy lives: "Setup Path" is the short form of
 * destinationDir\<[DestinationDirs] setup.copy>, stored with its NUL; when
 * that is written, the uninstall registration follows. */
int RecordSetupLocation(const char* infPath, const char* destinationDir) {
    char subdirectory[PATH_BUFFER + 1];
    char path[PATH_BUFFER];

    InfGetValue(infPath, "DestinationDirs", "setup.copy", subdirectory, PATH_BUFFER, NULL);
    ConcatPath(path, destinationDir, subdirectory);
    GetShortPathNameA(path, path, sizeof path);
    int status = WriteProductValue("Setup Path", path, (DWORD)strlen(path) + 1);
    if (status != STATUS_OK)
        return status;
    return RegisterUninstall(path, sizeof path);
}

/* Writes "DisplayName" (string 2024 and its NUL) and then "UninstallString":
 * setupCopyDir (a buffer of byteCount bytes) gets "\install.exe uninstall"
 * appended and is stored with its NUL. */
int RegisterUninstall(char* setupCopyDir, DWORD byteCount) {
    HKEY key;

    int status = CreateKeyForWriting(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, &key, NULL);
    if (status != STATUS_OK)
        return status;
    const char* displayName = ResText(IDS_DISPLAY_NAME);
    status = (int)RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)displayName,
                                 (DWORD)strlen(displayName) + 1);
    if (status == STATUS_OK) {
        AppendText(setupCopyDir, byteCount, UNINSTALL_COMMAND);
        status = (int)RegSetValueExA(key, "UninstallString", 0, REG_SZ, (const BYTE*)setupCopyDir,
                                     (DWORD)strlen(setupCopyDir) + 1);
    }
    RegCloseKey(key);
    return status;
}

/* Deletes the uninstall registration with everything below it. */
int UnregisterUninstall(void) {
    return DeleteKeyTree(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
}

/* ---- Plain readers ---- */

/* Reads one value (of any type) as a text into buffer of size bytes,
 * NUL-terminated within it; the buffer keeps its text when the key or value
 * is missing. */
int ReadRegistryString(HKEY root, const char* subkey, const char* valueName, char* buffer,
                       DWORD size) {
    HKEY key;

    if (size == 0)
        return ERROR_MORE_DATA;
    int status = (int)RegOpenKeyExA(root, subkey, 0, KEY_READ, &key);
    if (status != STATUS_OK)
        return status;
    status = QueryText(key, valueName, buffer, size, NULL);
    RegCloseKey(key);
    return status;
}

/* The current user's Startup folder; the buffer keeps its text when the
 * value cannot be read. */
void GetStartupFolder(char* buffer, DWORD size) {
    ReadRegistryString(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Startup", buffer, size);
}

/* The current user's Programs folder, as GetStartupFolder. */
void GetProgramsFolder(char* buffer, DWORD size) {
    ReadRegistryString(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, "Programs", buffer, size);
}

/* The current user's folder of that Shell Folders value, as
 * GetStartupFolder. */
void GetShellFolder(const char* valueName, char* buffer, DWORD size) {
    ReadRegistryString(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, valueName, buffer, size);
}
