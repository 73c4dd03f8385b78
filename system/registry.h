/*
 * registry.h: every registry access of the setup program but the fixed key
 * deletions made when the product is removed.
 *
 * Four groups: the components' AddReg lists; the product key
 * HKEY_LOCAL_MACHINE "SOFTWARE\Korvex" with its typed readers and writers and
 * the uninstall registration; the configuration stamp writer; and plain
 * readers (any string value, the shell's Startup and Programs folders).
 *
 * Results are statuses: 0 success, a Win32 registry error code as the
 * registry call returned it, or a setup status of errors.h; a negative
 * status has been shown to the user already.
 */
#ifndef SETUP_REGISTRY_H
#define SETUP_REGISTRY_H

#include "script/compont.h"

#include <windows.h>

/* Kinds of value an AddReg line writes, besides REG_SZ and REG_DWORD. */
#define ADDREG_KIND_PATH (-1)    /* REG_SZ: short form of ProductDir\text */
#define ADDREG_KIND_INVALID (-2) /* unknown flags: nothing is written (1015) */

/* ---- AddReg lists ---- */

int ApplyRegistryLists(Component* root);
int ApplyAddRegSections(const char* infPath, const char* list, int count, int remove);
int ApplyAddRegLine(const char* line, int remove);
int ParseRegistryRoot(const char* line, HKEY* root);
int ParseAddRegFlags(const char* line, int* kind);
int WriteAddRegValue(HKEY root, const char* subkey, const char* line, int remove);

/* Deletes a key with all its subkeys, deepest first, on every Windows. */
int DeleteKeyTree(HKEY root, const char* subkey);

/* ---- Configuration stamps ---- */

int WriteConfigValue(HKEY root, const char* subkey, const char* valueName, const char* text,
                     int overwrite);

/* ---- The product key and the uninstall registration ---- */

int ReadProductValue(const char* valueName, char* buffer, DWORD* size);
int WriteProductValue(const char* valueName, const char* text, DWORD byteCount);

/* Readers take the buffer and its size in bytes and accept a value of any
 * size that fits; writers store exactly byteCount bytes of text (a path
 * with its NUL, as ordinary readers expect it). */
int ReadSetupPath(char* buffer, DWORD size);
int ReadShortcutPath(char* buffer, DWORD size);
int ReadInstallFrom(char* buffer, DWORD size);
int WriteInstallFrom(const char* text, DWORD byteCount);
int ReadKorvexDir(char* buffer, DWORD size);
int WriteKorvexDir(const char* text, DWORD byteCount);

int RecordSetupLocation(const char* infPath, const char* destinationDir);
int RegisterUninstall(char* setupCopyDir, DWORD byteCount);
int UnregisterUninstall(void);

/* ---- Plain readers ---- */

int ReadRegistryString(HKEY root, const char* subkey, const char* valueName, char* buffer,
                       DWORD size);
void GetStartupFolder(char* buffer, DWORD size);
void GetProgramsFolder(char* buffer, DWORD size);
/* Any folder of the Shell Folders key by its value name ("Desktop"). */
void GetShellFolder(const char* valueName, char* buffer, DWORD size);

#endif /* SETUP_REGISTRY_H */
