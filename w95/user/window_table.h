// window_table.h: the process's window table and class list, shared by the
// rooms of the window system (window.cpp, window_class.cpp).  Not for use
// outside w95/user.
#pragma once

#include "../base/text.h"
#include "window.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace w95 {

struct WindowTable {
    std::recursive_mutex mutex;
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> top_levels; // bottom first
    // Handles are the process's slot bits (window_exchange.h) and this
    // number times 4; a number is never given twice.
    uintptr_t next_number = 0x4009;
    std::vector<std::shared_ptr<WindowClass>> classes;
};

WindowTable& table();

// Lets the window exchange answer other processes' requests about this
// process's windows (window_requests.cpp); called before the first window
// takes a handle.
void answer_other_processes();

// Moves a top-level window to the bottom (bring_to_top() takes one to the top).
void send_to_bottom(HWND handle);

// Atoms of registered classes are this plus the class's index in the list.
inline constexpr ATOM kFirstClassAtom = 0xC000;

// A class named by a Win32 caller: a name, or an atom given as an integer.
std::shared_ptr<const WindowClass> class_by_atom(ATOM atom);
std::shared_ptr<const WindowClass> class_from_win32(const char* name);

} // namespace w95
