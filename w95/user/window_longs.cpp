// window_longs.cpp: window longs (GetWindowLong and friends, a dialog's
// DWL_ slots) and window properties (SetPropA and friends).
#include "window.h"

#include "../base/ini_document.h"
#include "../kernel/kernel.h"
#include "dialog.h"
#include "window_table.h"

#include <cstring>
#include <optional>

namespace w95 {

namespace {

// Property names: a string, or an atom given as an integer.
std::string property_key(const char* name) {
    // Atoms become "#" plus their decimal value, so atom 49153 gives "#49153". Strings are
    // lowercased, so property names match ignoring ASCII case.
    if (is_ordinal(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return ascii_lower(name);
}

// Where a long of the extra bytes lives.  A dialog keeps its three longs
// (message result, procedure, user value) in pointer-wide slots; the 32-bit
// DWL_ indices (0, 4, 8) reach the same slots as the DWLP_ ones.
struct ExtraSlot {
    size_t offset = 0;
    size_t width = 0; // bytes read and written
    // Marks the dialog's procedure slot, whose value the 32-bit calls pass as a code cookie rather
    // than as raw pointer bits.
    bool is_dialog_procedure = false;
};

// A window counts as a dialog only when it carries DialogState and its extra bytes reach past the
// end of the DWLP_USER slot. That lets the three slots be addressed without a separate bounds
// check.
bool is_dialog(Window& w) {
    return w.data_as<DialogState>() != nullptr &&
           w.extra.size() >= size_t(DWLP_USER) + sizeof(LONG_PTR);
}

std::optional<ExtraSlot> extra_slot(Window& w, int index, size_t width) {
    if (index < 0)
        return std::nullopt;
    if (is_dialog(w)) {
        constexpr int kSlots[] = {DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER};
        // Indices are divided by the call's width. On a 64-bit build, GetWindowLongA's index 4
        // gives slot 1 (DWLP_DLGPROC), and GetWindowLongPtrA reaches the same slot with index 8.
        const int slot_index =
            width == sizeof(LONG_PTR) ? index / int(sizeof(LONG_PTR)) : index / 4;
        const int step = width == sizeof(LONG_PTR) ? int(sizeof(LONG_PTR)) : 4;
        // An index past the three slots, or one not on a slot boundary (such as 6 with width 4),
        // falls through and is treated as a plain byte offset.
        if (slot_index < 3 && index % step == 0)
            return ExtraSlot{size_t(kSlots[slot_index]), width, kSlots[slot_index] == DWLP_DLGPROC};
    }
    // The index is non-negative here, so the cast cannot wrap. With 8 extra bytes, index 4 of
    // width 4 fits (4 + 4 = 8) but index 5 does not.
    if (static_cast<size_t>(index) + width > w.extra.size())
        return std::nullopt;
    return ExtraSlot{static_cast<size_t>(index), width, false};
}

// Reads a long (sign-extended when 32 bits).
LONG_PTR read_extra(Window& w, const ExtraSlot& slot) {
    // The narrow read converts LONG to LONG_PTR, so a stored 0xFFFFFFFF comes back as -1. memcpy
    // allows offsets that are not aligned to the value's size.
    if (slot.width == sizeof(LONG)) {
        LONG value;
        std::memcpy(&value, w.extra.data() + slot.offset, sizeof value);
        return value;
    }
    LONG_PTR value;
    std::memcpy(&value, w.extra.data() + slot.offset, sizeof value);
    return value;
}

// Writes a long and returns the previous one.  A 32-bit value written into
// a dialog's pointer-wide slot fills the whole slot, sign-extended.
LONG_PTR write_extra(Window& w, const ExtraSlot& slot, LONG_PTR value) {
    ExtraSlot whole = slot;
    // Inside the dialog's slots, a pointer-aligned write covers the full slot even when the caller
    // asked for 4 bytes, so the slot's high half is rewritten too.
    if (is_dialog(w) && slot.offset < size_t(DWLP_USER) + sizeof(LONG_PTR) &&
        slot.offset % sizeof(LONG_PTR) == 0)
        whole.width = sizeof(LONG_PTR);
    // The previous value is read at the caller's width, so a 32-bit caller gets the old low half,
    // sign-extended.
    const LONG_PTR previous = read_extra(w, slot);
    if (whole.width == sizeof(LONG)) {
        const LONG narrow = static_cast<LONG>(value);
        std::memcpy(w.extra.data() + whole.offset, &narrow, sizeof narrow);
    } else {
        std::memcpy(w.extra.data() + whole.offset, &value, sizeof value);
    }
    return previous;
}

// The longs kept in the window itself, pointer-wide.
LONG_PTR get_window_long(Window& w, int index) {
    switch (index) {
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w.instance);
    case GWL_HWNDPARENT:
        // A child reports its parent; any other window reports its owner.
        return reinterpret_cast<LONG_PTR>(w.is_child() ? w.parent : w.owner);
    case GWL_ID:
        return static_cast<LONG_PTR>(w.id);
    case GWL_STYLE:
        // Styles go through LONG, so a set high bit sign-extends: WS_POPUP (0x80000000) reads as a
        // negative LONG_PTR.
        return static_cast<LONG>(w.style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w.ex_style);
    case GWL_USERDATA:
        return w.user_data;
    // From the exported calls, only the indices handled above reach this function; anything else
    // reads as 0.
    default:
        return 0;
    }
}

LONG_PTR set_window_long(Window& w, int index, LONG_PTR value) {
    // The old value is taken before the switch, so the return is always the pre-change value. This
    // includes a child's GWL_HWNDPARENT, which is returned but never changed.
    const LONG_PTR previous = get_window_long(w, index);
    switch (index) {
    case GWL_HINSTANCE:
        w.instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWL_HWNDPARENT:
        if (!w.is_child())
            w.owner = reinterpret_cast<HWND>(value);
        break;
    case GWL_ID:
        w.id = static_cast<UINT_PTR>(value);
        break;
    case GWL_STYLE:
        w.style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        w.ex_style = static_cast<DWORD>(value);
        break;
    case GWL_USERDATA:
        w.user_data = value;
        break;
    default:
        break;
    }
    return previous;
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

// ---- Window longs ----

LONG WINAPI GetWindowLongA(HWND hWnd, int index) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        // The procedure is handed out as a code cookie rather than as raw pointer bits.
        // SetWindowLongA maps it back with code_from_cookie.
        return code_cookie(reinterpret_cast<void*>(w->proc));
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT:
    case GWL_ID:
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWL_USERDATA:
        // Truncated to 32 bits; GetWindowLongPtrA returns these values at full width.
        return static_cast<LONG>(get_window_long(*w, index));
    default:
        break;
    }
    // Every other index, negative ones included, is looked up in the extra bytes. A failed lookup
    // sets ERROR_INVALID_INDEX and returns 0.
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    const LONG_PTR value = read_extra(*w, *slot);
    if (slot->is_dialog_procedure)
        return code_cookie(reinterpret_cast<void*>(value));
    return static_cast<LONG>(value);
}

LONG WINAPI SetWindowLongA(HWND hWnd, int index, LONG value) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC: {
        auto proc = reinterpret_cast<WNDPROC>(code_from_cookie(value));
        // A value that code_from_cookie does not resolve leaves the procedure unchanged and fails
        // with ERROR_INVALID_PARAMETER.
        if (!proc) {
            set_last_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const LONG previous = code_cookie(reinterpret_cast<void*>(w->proc));
        w->proc = proc;
        return previous;
    }
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT:
    case GWL_ID:
        // Handles and ids given as 32 bits are zero-extended.
        return static_cast<LONG>(set_window_long(*w, index, static_cast<ULONG>(value)));
    // These take the LONG sign-extended: 0x80000000 becomes a negative LONG_PTR, and the DWORD
    // cast for styles recovers 0x80000000.
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWL_USERDATA:
        return static_cast<LONG>(set_window_long(*w, index, value));
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    if (slot->is_dialog_procedure) {
        // The dialog procedure slot goes through cookies in both directions, and write_extra
        // widens the store to the full slot.
        const LONG previous = code_cookie(reinterpret_cast<void*>(read_extra(*w, *slot)));
        write_extra(*w, *slot, reinterpret_cast<LONG_PTR>(code_from_cookie(value)));
        return previous;
    }
    return static_cast<LONG>(write_extra(*w, *slot, value));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int index) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        // Returns the raw procedure pointer, unlike the cookie that GetWindowLongA returns.
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
    case GWLP_ID:
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWLP_USERDATA:
        return get_window_long(*w, index);
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG_PTR));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    return read_extra(*w, *slot);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC: {
        // Accepts either a code pointer or a cookie from GetWindowLongA. A value that resolves to
        // null fails without changing the procedure.
        auto proc =
            reinterpret_cast<WNDPROC>(code_from_pointer_or_cookie(reinterpret_cast<void*>(value)));
        if (!proc) {
            set_last_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const LONG_PTR previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = proc;
        return previous;
    }
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
    case GWLP_ID:
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWLP_USERDATA:
        return set_window_long(*w, index, value);
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG_PTR));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    // The dialog procedure slot gets the same conversion, so a cookie stored there is kept as the
    // resolved pointer.
    if (slot->is_dialog_procedure)
        value =
            reinterpret_cast<LONG_PTR>(code_from_pointer_or_cookie(reinterpret_cast<void*>(value)));
    return write_extra(*w, *slot, value);
}

// ---- Properties ----

BOOL WINAPI SetPropA(HWND hWnd, LPCSTR name, HANDLE data) {
    Window* w = checked_window(hWnd);
    if (!w || !name) {
        // Only a valid window with a null name sets ERROR_INVALID_PARAMETER here.
        if (w)
            set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string key = property_key(name);
    // An existing key is overwritten in place, so each key appears at most once in the list.
    for (auto& [k, v] : w->properties) {
        if (k == key) {
            v = data;
            return TRUE;
        }
    }
    w->properties.emplace_back(key, data);
    return TRUE;
}

HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR name) {
    // Looked up with find_window rather than checked_window. A missing property and one stored as
    // null both give nullptr.
    Window* w = find_window(hWnd);
    if (!w || !name)
        return nullptr;
    const std::string key = property_key(name);
    for (const auto& [k, v] : w->properties)
        if (k == key)
            return v;
    return nullptr;
}

HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR name) {
    Window* w = find_window(hWnd);
    if (!w || !name)
        return nullptr;
    const std::string key = property_key(name);
    // Linear search; the first match is the only one, since SetPropA never adds a duplicate key.
    for (auto it = w->properties.begin(); it != w->properties.end(); ++it) {
        if (it->first == key) {
            HANDLE data = it->second;
            w->properties.erase(it);
            return data;
        }
    }
    return nullptr;
}
} // extern "C"
