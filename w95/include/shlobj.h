/*
 * shlobj.h of the w95 platform layer: the shell's folder picker, item
 * identifier lists and the shell's task allocator, with the few COM types
 * they need.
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

#ifdef __cplusplus
extern "C" {
#endif

/* ---- COM basics ---- */

typedef LONG HRESULT;
typedef size_t SIZE_T;

#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define STDMETHODCALLTYPE

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID;
typedef IID* LPIID;
#ifdef __cplusplus
#define REFIID const IID&
#else
#define REFIID const IID*
#endif

extern const IID IID_IUnknown;
extern const IID IID_IMalloc;

#ifdef __cplusplus
} /* extern "C" */

/* The interfaces as C++ classes with their methods in COM's order. */
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IMalloc : IUnknown {
    virtual void* STDMETHODCALLTYPE Alloc(SIZE_T cb) = 0;
    virtual void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) = 0;
    virtual void STDMETHODCALLTYPE Free(void* pv) = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetSize(void* pv) = 0;
    virtual int STDMETHODCALLTYPE DidAlloc(void* pv) = 0;
    virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};

extern "C" {
#else
typedef struct IMalloc IMalloc;
#endif
typedef IMalloc* LPMALLOC;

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

#ifdef __cplusplus
}
#endif

#endif /* W95_SHLOBJ_H */
