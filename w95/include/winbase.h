/*
 * winbase.h of the w95 platform layer: processes and the program entry
 * point.  Included by windows.h (through winuser.h); the rest of the kernel
 * is declared in windows.h itself.
 *
 * A process of the layer runs a program of the simulated machine.  A
 * program file in the machine ("C:\TOOLS\KVVIEW.EXE") stands for a host
 * program in one of two forms:
 *   - the file is a host executable (ELF): it is run as it is;
 *   - the file is a small text file whose first line is
 *         #w95-host-program HOSTPATH
 *     naming the host executable to run (HOSTPATH absolute, or relative to
 *     the host directory that holds the text file).
 * Any other file (a Windows PE program among them) cannot be run:
 * CreateProcessA fails with ERROR_BAD_EXE_FORMAT.
 *
 * The new process runs in the same machine, with the current directory
 * given (or the caller's), and receives the whole command line.  Its exit
 * code is the full 32-bit value its WinMain returned, also where the host's
 * exit status keeps only 8 bits; a host process ended by signal N has the
 * exit code 128 + N.
 */
#ifndef W95_WINBASE_H
#define W95_WINBASE_H

#ifdef __cplusplus
extern "C" {
#endif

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
/* A process or its thread is signalled when the process has ended. */
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

#ifdef __cplusplus
}
#endif

#endif /* W95_WINBASE_H */
