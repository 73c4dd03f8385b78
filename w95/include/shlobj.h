/*
 * shlobj.h of the w95 platform layer: the shell's folder picker, item
 * identifier lists and the shell's task allocator, with the few COM types
 * they need; the shell link object (IShellLinkA with IPersistFile), which
 * reads and writes shortcut (.lnk) files.
 *
 * SHBrowseForFolderA shows a modal dialog listing the machine's drives and
 * the folders of the folder it shows (the current directory at first), with
 * an edit line for the path, OK and Cancel; BROWSEINFOA's lpszTitle is the
 * text above the list.  The item identifier list it returns belongs to the
 * caller, who frees it with the allocator of SHGetMalloc.  Only existing
 * folders of the file system can be chosen, whatever the flags.
 */
#ifndef W95_SHLOBJ_H
#define W95_SHLOBJ_H

#include <windows.h>
#include <objbase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Item identifier lists ---- */

#pragma pack(push, 1)
typedef struct _SHITEMID {
    USHORT cb; /* size of the item, cb included */
    BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID* LPCSHITEMID;

typedef struct _ITEMIDLIST {
    SHITEMID mkid; /* items follow one another; a cb of 0 ends the list */
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
#pragma pack(pop)

/* The shell's task allocator: item identifier lists given to the program
 * are freed with its Free.  One object for the process; Release keeps it. */
HRESULT WINAPI SHGetMalloc(LPMALLOC* ppMalloc);

/* The file-system path of an item of SHBrowseForFolderA (MAX_PATH bytes).
 * FALSE, with an empty path, for a list that names no folder. */
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);

/* ---- The folder picker ---- */

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot; /* not used: the picker always offers every drive */
    LPSTR pszDisplayName;   /* MAX_PATH bytes: the chosen folder's name */
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn; /* not called */
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;
typedef BROWSEINFOA BROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008

/* NULL when the user cancels. */
LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi);
#define SHBrowseForFolder SHBrowseForFolderA
#define SHGetPathFromIDList SHGetPathFromIDListA

/* ---- The shell link ---- */

/* The class and its interface; IPersistFile (objidl.h) saves and loads it. */
extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkA;

/* GetPath flags. */
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004

/* Resolve flags. */
#define SLR_NO_UI 0x0001
#define SLR_ANY_MATCH 0x0002
#define SLR_UPDATE 0x0004

#ifdef __cplusplus
} /* extern "C" */

/* A shortcut: target path, arguments, working directory, description, icon
 * location, hot key and show command.  Getters copy at most cch - 1
 * characters and a terminating zero.  Resolve checks that the target
 * exists in the machine (S_OK) or not (S_FALSE).  SetRelativePath is
 * recorded and saved as the relative path of the link; item identifier
 * lists are not kept (GetIDList gives NULL and S_FALSE). */
struct IShellLinkA : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd,
                                              DWORD fFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDList(LPITEMIDLIST* ppidl) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIDList(LPCITEMIDLIST pidl) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resolve(HWND hwnd, DWORD fFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) = 0;
};
typedef IShellLinkA IShellLink;
#define IID_IShellLink IID_IShellLinkA

#else
typedef struct IShellLinkA IShellLinkA;
#endif
typedef IShellLinkA* LPSHELLLINKA;

#endif /* W95_SHLOBJ_H */
