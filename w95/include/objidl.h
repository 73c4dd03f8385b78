/*
 * objidl.h of the w95 platform layer: the memory allocator and persistence
 * interfaces of COM, as C++ classes with their methods in COM's order.
 * Included by objbase.h.
 */
#ifndef W95_OBJIDL_H
#define W95_OBJIDL_H

#include <objbase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Access modes of IPersistFile::Load (the low bits; sharing modes are
 * accepted and have no effect). */
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L

extern const IID IID_IMalloc;
extern const IID IID_IPersist;
extern const IID IID_IPersistFile;

#ifdef __cplusplus
} /* extern "C" */

struct IMalloc : IUnknown {
    virtual void* STDMETHODCALLTYPE Alloc(SIZE_T cb) = 0;
    virtual void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) = 0;
    virtual void STDMETHODCALLTYPE Free(void* pv) = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetSize(void* pv) = 0;
    virtual int STDMETHODCALLTYPE DidAlloc(void* pv) = 0;
    virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};

struct IPersist : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};

/* Load reads and Save writes the object's file at a Windows path of the
 * machine.  Save(NULL, ...) writes the file last loaded or saved with
 * fRemember.  GetCurFile gives that path in memory of CoTaskMemAlloc. */
struct IPersistFile : IPersist {
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR pszFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) = 0;
};

#else
typedef struct IMalloc IMalloc;
typedef struct IPersist IPersist;
typedef struct IPersistFile IPersistFile;
#endif

typedef IMalloc* LPMALLOC;
typedef IPersistFile* LPPERSISTFILE;

#endif /* W95_OBJIDL_H */
