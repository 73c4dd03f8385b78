/*
 * winbase.h of the w95 platform layer: processes and the program entry
 * point, OpenFile, drive kinds and global memory.  Included by windows.h;
 * the rest of the kernel is declared in windows.h itself.
 *
 * A process of the layer runs a program of the simulated machine.  A
 * program file in the machine ("C:\TOOLS\KVVIEW.EXE") stands for a host
 * program in one of two forms:
 *   - the file is a host executable (ELF), a copy of a host program;
 *   - the file is a small text file whose first line is
 *         #w95-host-program HOSTPATH
 *     naming the host executable to run (HOSTPATH absolute, or relative to
 *     the host directory that holds the text file).
 * Only host programs that the machine's owner allows run ([HostPrograms] of
 * machine.ini, written by `w95 new` or by hand): the copy must have the
 * bytes of an allowed program, the text file must name one.  Any other file
 * (a Windows PE program among them) cannot be run: CreateProcessA fails
 * with ERROR_BAD_EXE_FORMAT.
 *
 * The new process runs in the same machine, with the current directory
 * given (or the caller's), and receives the whole command line.  Its exit
 * code is the full 32-bit value its WinMain returned, also where the host's
 * exit status keeps only 8 bits; a host process ended by signal N has the
 * exit code 128 + N.
 */
#ifndef W95_WINBASE_H
#define W95_WINBASE_H

#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory blocks.  CopyMemory, like memcpy, is for blocks that do not
 * overlap; MoveMemory copies overlapping blocks correctly.  FillMemory takes
 * the length before the fill byte. */
#define MoveMemory(Destination, Source, Length) memmove((Destination), (Source), (Length))
#define CopyMemory(Destination, Source, Length) memcpy((Destination), (Source), (Length))
#define FillMemory(Destination, Length, Fill) memset((Destination), (Fill), (Length))
#define ZeroMemory(Destination, Length) memset((Destination), 0, (Length))

/* The program's entry point, defined by the program (w95main calls it). */
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

/* Creation flags: accepted; none changes how the program runs here. */
#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_PROCESS_GROUP 0x00000200

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define STILL_ACTIVE 259L

/* Starts a program of the machine (see above).  With no application name
 * the program is the first word of the command line (quoted, or up to a
 * blank; an unquoted name with blanks is tried at each blank in turn),
 * looked for with ".EXE" added when it has no extension, in the directory
 * of the calling program, the current directory, the system directory and
 * the Windows directory.  CREATE_SUSPENDED is not supported. */
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
/* A process or its thread is signalled when the process has ended; a change
 * notification (windows.h) when its directory changed.  The timeout is
 * machine time (the machine's clock may run fast). */
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

/* ---- Files by the old name-based interface ---- */

typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)
#define OFS_MAXPATHNAME 128

typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;

#define OF_EXIST 0x00004000

/* Only OF_EXIST is provided: it tells whether the file exists (TRUE-ish
 * value, the full path in szPathName) or not (HFILE_ERROR, the error in
 * nErrCode and GetLastError).  No handle stays open. */
HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle);

/* ---- Drives ---- */

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

/* The kind of a drive: DRIVE_REMOVABLE for a drive the machine marks
 * removable (A: and B: always), DRIVE_FIXED for the others,
 * DRIVE_NO_ROOT_DIR for a letter no drive has or a path that is not a
 * root.  Without a path: the current directory's drive. */
UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName);

/* ---- Global memory ---- */

typedef HANDLE HGLOBAL;
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

/* Movable memory is a handle that GlobalLock turns into a pointer; fixed
 * memory is its own pointer.  GlobalFree returns NULL on success and the
 * handle when it is not one of ours. */
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

#ifdef __cplusplus
}
#endif

#endif /* W95_WINBASE_H */
