/*
 * winver.h of the w95 platform layer: version information of program files
 * and the version-checked file installer.  Included by windows.h.
 *
 * GetFileVersionInfoSizeA / GetFileVersionInfoA read the VS_VERSIONINFO
 * resource of a PE file (an executable or a library, also a resource-only
 * one) into the caller's memory; VerQueryValueA finds, in that copy,
 *   "\"                                      the VS_FIXEDFILEINFO,
 *   "\VarFileInfo\Translation"               the language / code-page pairs
 *                                            (one DWORD each, language low),
 *   "\StringFileInfo\LLLLCCCC\NAME"          a string of one string table
 *                                            (LLLL language, CCCC code page,
 *                                            hexadecimal), as single bytes.
 *
 * VerInstallFileA copies a file into a directory the way Windows setup
 * programs install shared files: through a temporary copy in the destination
 * directory, after comparing the versions, languages, code pages and file
 * types of the source and the installed file; a source that exists only in
 * its compressed form (the last letter of the extension replaced by '_') is
 * expanded on the way.  The result is a set of VIF_ bits; 0 means installed.
 */
#ifndef W95_WINVER_H
#define W95_WINVER_H

#ifdef __cplusplus
extern "C" {
#endif

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L

/* dwFileType */
#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L
#define VFT_FONT 0x00000004L
#define VFT_VXD 0x00000005L
#define VFT_STATIC_LIB 0x00000007L

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

/* VerInstallFileA flags */
#define VIFF_FORCEINSTALL 0x0001
#define VIFF_DONTDELETEOLD 0x0002

/* VerInstallFileA result bits */
#define VIF_TEMPFILE 0x00000001L
#define VIF_MISMATCH 0x00000002L
#define VIF_SRCOLD 0x00000004L
#define VIF_DIFFLANG 0x00000008L
#define VIF_DIFFCODEPG 0x00000010L
#define VIF_DIFFTYPE 0x00000020L
#define VIF_WRITEPROT 0x00000040L
#define VIF_FILEINUSE 0x00000080L
#define VIF_OUTOFSPACE 0x00000100L
#define VIF_ACCESSVIOLATION 0x00000200L
#define VIF_SHARINGVIOLATION 0x00000400L
#define VIF_CANNOTCREATE 0x00000800L
#define VIF_CANNOTDELETE 0x00001000L
#define VIF_CANNOTRENAME 0x00002000L
#define VIF_CANNOTDELETECUR 0x00004000L
#define VIF_OUTOFMEMORY 0x00008000L
#define VIF_CANNOTREADSRC 0x00010000L
#define VIF_CANNOTREADDST 0x00020000L
#define VIF_BUFFTOOSMALL 0x00040000L

/* The size of the version information of a file (0 when it has none; then
 * GetLastError says why).  *lpdwHandle is set to 0. */
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
/* Copies at most dwLen bytes of the file's version information to lpData. */
BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
/* Points *lplpBuffer into pBlock at the value lpSubBlock names (see above);
 * *puLen is its size: bytes for "\" and Translation, characters with the
 * terminating NUL for a string. */
BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
/* Installs szSrcDir\szSrcFileName as szDestDir\szDestFileName; szCurDir is
 * where a copy of the file is installed now (usually szDestDir).  When the
 * result holds VIF_TEMPFILE, the temporary copy's name (in szDestDir) is in
 * szTmpFile; a call with VIFF_FORCEINSTALL and that name in szTmpFile
 * installs it. */
DWORD WINAPI VerInstallFileA(DWORD uFlags, LPCSTR szSrcFileName, LPCSTR szDestFileName,
                             LPCSTR szSrcDir, LPCSTR szDestDir, LPCSTR szCurDir, LPSTR szTmpFile,
                             PUINT puTmpFileLen);

#ifdef __cplusplus
}
#endif

#endif /* W95_WINVER_H */
