// window_exchange.h: windows seen across the processes of one machine.
//
// Every process of a machine that makes windows takes a slot, a number from
// 1 to 127 that no other live process of the machine holds; the slot is an
// abstract Unix socket named after the machine and the number, bound for
// the life of the process (the kernel frees it when the process ends, so a
// slot never outlives its process and nothing is left in the machine's
// directory).  Window handles carry their process's slot in bits 24 to 30,
// so a handle names one window machine-wide and any process can tell whose
// window it is.
//
// The socket is also the process's mailbox.  A listening thread answers
// other processes of the machine:
//   - FindWindowA: from the list of this process's top-level windows (class
//     and title, kept up to date by the window system as they change), so
//     it is answered even while the owning thread is busy;
//   - IsWindow and PostMessageA: at once;
//   - SendMessageA, GetDlgItem and InvalidateRect: on the thread that owns
//     the window, the next time it looks at its queue (GetMessageA,
//     PeekMessageA, WaitMessage, a modal loop), as Windows delivers
//     messages sent from other threads.
// Only integer parameters travel: a message whose wParam or lParam points
// at memory reaches the other process as a meaningless number.  A thread
// waiting for the reply of another process runs the calls sent to itself in
// the meantime, so two processes sending to each other do not lock up.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace w95 {

inline constexpr int kWindowSlotShift = 24;
inline constexpr uintptr_t kWindowSlotMask = 0x7F;

// The slot bits of this process's new window handles (slot << 24); the slot
// is taken on first use in the current machine, again after a switch to
// another machine.  0 when no slot can be had (the handles then name no
// process, and no other process sees the windows).
uintptr_t window_handle_base();

// The slot a handle names (0 for none).
inline int window_slot(HWND window) {
    const auto value = reinterpret_cast<uintptr_t>(window);
    return value >> 31 ? 0 : static_cast<int>((value >> kWindowSlotShift) & kWindowSlotMask);
}
// Whether a handle names a window of another process of the machine.
bool is_foreign_window(HWND window);

// The window system keeps the list of this process's top-level windows that
// other processes search.
void publish_top_level_window(HWND window, const std::string& class_name, const std::string& title);
void withdraw_top_level_window(HWND window);

// ---- Answering other processes ----
//
// The exchange sits below the window system and knows no windows: the
// window system gives it, before its first window takes a handle, what
// answers other processes' requests about this process's windows.  Until
// then every such request is answered 0, as for a window that is not there.

enum class WindowRequest { exists, send, post, dialog_item, invalidate };

struct LocalWindowAnswers {
    // The answer to a request about `window` (a handle of this process):
    // whether it exists, the result of the message sent or posted to it,
    // its dialog item `wparam`, or whether it was invalidated (erasing when
    // `wparam` is non-zero).
    LRESULT(*answer)
    (WindowRequest request, HWND window, UINT message, WPARAM wparam, LPARAM lparam) = nullptr;
    // Runs the calls other processes sent to the current thread; called
    // while the thread waits for another process's answer.
    void (*run_incoming_calls)() = nullptr;
};
void answer_local_windows_with(const LocalWindowAnswers& answers);

// ---- Other processes' windows ----

// The first top-level window of another process of the machine with this
// class name and title (each ignored when null; compared without regard to
// case); null when there is none.
HWND find_foreign_window(const char* class_name, const char* title);
bool foreign_window_exists(HWND window);
// SendMessageA to another process's window: its reply, or 0 when the
// window or its process is gone.
LRESULT send_to_foreign_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
bool post_to_foreign_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND foreign_dialog_item(HWND dialog, int id);
bool invalidate_foreign_window(HWND window, bool erase);

} // namespace w95
