// window_class.cpp: window classes: the built-in ones, those a program
// registers, and how a Win32 caller names one (a name or an atom).  The list
// lives in the window table (window_table.h), under its lock.
#include "window.h"

#include "../base/ini_document.h"
#include "../kernel/kernel.h"
#include "window_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace w95 {

// Scans the class list under the table lock and returns the first class whose name matches
// ignoring ASCII case. The shared pointer keeps the class alive for the caller after the lock is
// released.
std::shared_ptr<const WindowClass> find_class(const std::string& name) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes)
        if (same_class_name(c->name, name))
            return c;
    return nullptr;
}

// Does nothing when any class, built-in or registered, already has this name. Otherwise it stores
// a copy flagged built_in, which UnregisterClassA refuses to remove.
void register_built_in_class(const WindowClass& window_class) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes)
        if (same_class_name(c->name, window_class.name))
            return;
    auto added = std::make_shared<WindowClass>(window_class);
    added->built_in = true;
    t.classes.push_back(std::move(added));
}

std::shared_ptr<const WindowClass> class_by_atom(ATOM atom) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    // Atoms map to list positions: 0xC000 is index 0 and 0xC003 is index 3. An atom below the
    // base, or one past the end of the list, gives nullptr.
    const size_t index = atom - kFirstClassAtom;
    if (atom < kFirstClassAtom || index >= t.classes.size())
        return nullptr;
    return t.classes[index];
}

std::shared_ptr<const WindowClass> class_from_win32(const char* name) {
    // Built-in classes are registered before any lookup, so they can be named before a program has
    // registered anything.
    ensure_built_in_classes();
    if (!name)
        return nullptr;
    // An ordinal name carries the atom in the pointer value itself, not in characters.
    if (is_ordinal(name))
        return class_by_atom(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
    return find_class(name);
}

bool same_class_name(const std::string& a, const std::string& b) {
    // Lengths are compared first, so names of different length are rejected without lowering
    // either string. Case folding is ASCII-only.
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

std::string class_name_of(Window& window) {
    return window.window_class->name;
}

} // namespace w95

using namespace w95;

extern "C" {

// ---- Classes ----

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    // Built-ins are registered first, so the duplicate scan below also refuses their names with
    // ERROR_CLASS_ALREADY_EXISTS.
    ensure_built_in_classes();
    if (!wc || !wc->lpszClassName || is_ordinal(wc->lpszClassName) || !wc->lpfnWndProc ||
        wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes) {
        if (same_class_name(c->name, wc->lpszClassName)) {
            set_last_error(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto added = std::make_shared<WindowClass>();
    added->name = wc->lpszClassName;
    added->style = wc->style;
    added->proc = wc->lpfnWndProc;
    added->window_extra = wc->cbWndExtra;
    added->instance = wc->hInstance;
    added->icon = wc->hIcon;
    added->cursor = wc->hCursor;
    added->background = wc->hbrBackground;
    t.classes.push_back(std::move(added));
    // The new class is last in the list, so its atom is the base plus size minus one: with five
    // classes before it, the atom is 0xC005. It is computed under the lock, so no other
    // registration can shift it.
    return static_cast<ATOM>(kFirstClassAtom + t.classes.size() - 1);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
    // The lookup takes the table lock itself and releases it before the lock below is taken.
    // Built-in classes count as absent.
    auto found = class_from_win32(name);
    if (!found || found->built_in) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& [handle, window] : t.windows) {
        if (window->window_class == found) {
            set_last_error(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    // The slot stays (atoms are indices) but can no longer be found by name.
    for (auto& c : t.classes)
        if (c == found)
            c = std::make_shared<WindowClass>();
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR name, LPWNDCLASSA out) {
    auto found = class_from_win32(name);
    if (!found || found->name.empty() || !out) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSA{};
    out->style = found->style;
    out->lpfnWndProc = found->proc;
    out->cbWndExtra = found->window_extra;
    out->hInstance = found->instance;
    out->hIcon = found->icon;
    out->hCursor = found->cursor;
    out->hbrBackground = found->background;
    // Asked by atom, the name points into the stored class's own string. Asked by name, the
    // caller's own pointer is returned.
    out->lpszClassName = is_ordinal(name) ? found->name.c_str() : name;
    return TRUE;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR buffer, int size) {
    Window* window = checked_window(hWnd);
    if (!window || !buffer || size <= 0)
        return 0;
    const std::string& name = window->window_class->name;
    // Copies at most size - 1 characters and always terminates: "Button" with size 4 gives "But"
    // and returns 3, the count without the terminator.
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
} // extern "C"
