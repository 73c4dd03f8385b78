// com.cpp: the COM library of the layer: per-thread initialisation, object
// creation for the layer's own in-process classes and the task allocator
// entry points.  Owns the per-thread initialisation count.
//
// Rules kept from Windows:
//   - CoInitialize gives S_OK on a thread's first call and S_FALSE on each
//     further one; each call is balanced by a CoUninitialize, and an
//     unbalanced CoUninitialize does nothing;
//   - CoCreateInstance needs the thread initialised (CO_E_NOTINITIALIZED),
//     refuses aggregation (CLASS_E_NOAGGREGATION) and a class it does not
//     know or cannot create in the contexts asked for (REGDB_E_CLASSNOTREG),
//     and sets *ppv to NULL whenever it fails;
//   - the task allocator is the shell's (SHGetMalloc): memory from either
//     may be freed by the other.
#include "../shell/shell_link.h"

#include <objbase.h>
#include <shlobj.h>

namespace w95 {

namespace {

thread_local int com_initialisations = 0;

IMalloc& task_memory() {
    IMalloc* allocator = nullptr;
    SHGetMalloc(&allocator);
    return *allocator;
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT WINAPI CoInitialize(LPVOID) {
    return com_initialisations++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize(void) {
    if (com_initialisations > 0)
        --com_initialisations;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (com_initialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (clsid != CLSID_ShellLink || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    return create_shell_link(riid, object);
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) {
    return task_memory().Alloc(size);
}
LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size) {
    return task_memory().Realloc(block, size);
}
void WINAPI CoTaskMemFree(LPVOID block) {
    task_memory().Free(block);
}

} // extern "C"
