// queue.cpp: the message queues of threads: posting, sending, retrieving
// (posted messages, then WM_QUIT, then WM_PAINT, then WM_TIMER), dispatching,
// key translation, timers, and each thread's focus, active window, capture
// and keyboard state.  Owns the calling thread's queue.
#include "queue.h"

#include "../ipc/window_exchange.h"
#include "../kernel/clock.h"
#include "../kernel/kernel.h"
#include "dialog.h"
#include "input.h"
#include "modal.h"
#include "paint.h"
#include "window.h"

#include <algorithm>
#include <atomic>

namespace w95 {

namespace {

// Ids for timers with no window, shared by every thread; starting at 1 keeps SetTimer from handing
// out 0.
std::atomic<UINT_PTR> next_thread_timer_id{1};

// A filter of 0 and 0 takes every message; when first is above last the range wraps, so first
// 0x400 and last 0x10 take 0x400 and up as well as 0x10 and below.
bool in_range(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return message >= first && message <= last;
    return message >= first || message <= last;
}

// Stamps the message with the tick count and with the calling thread's last message position,
// whichever queue it is later posted to.
MSG make_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = GetTickCount();
    m.pt = current_queue().message_pos;
    return m;
}

// Keeps the thread's keyboard state as its input messages are taken.
void note_input(MessageQueue& queue, const MSG& m) {
    // Bit 0x80 marks a key as down and bit 0x01 is its toggle, which flips only when the key goes
    // from up to down, so auto-repeated WM_KEYDOWN messages do not flip Caps Lock again.
    auto& keys = queue.keys;
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // The virtual-key code is masked to 0..255 to index the 256-entry state table.
        uint8_t& k = keys[m.wParam & 0xFF];
        if (!(k & 0x80))
            k ^= 0x01;
        k |= 0x80;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        keys[m.wParam & 0xFF] &= ~0x80;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        keys[VK_LBUTTON] |= 0x80;
        break;
    case WM_LBUTTONUP:
        keys[VK_LBUTTON] &= ~0x80;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        keys[VK_RBUTTON] |= 0x80;
        break;
    case WM_RBUTTONUP:
        keys[VK_RBUTTON] &= ~0x80;
        break;
    default:
        break;
    }
}

// Takes the next message that passes the filter, in Windows's order.
// Routes the raw input message with this serial (see input.h), or drops it
// when no window takes it.
void cook_raw(MessageQueue& queue, const MSG& raw) {
    // The input is cooked without holding the queue lock; the raw entry is then found again by
    // message and time and either replaced by the cooked message in place, keeping its position,
    // or removed.
    MSG cooked;
    const bool taken = cook_input(raw, cooked);
    std::lock_guard lock(queue.mutex);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (is_raw_input(*it) && it->message == raw.message && it->time == raw.time) {
            if (taken)
                *it = cooked;
            else
                queue.posted.erase(it);
            return;
        }
    }
}

// Runs waiting cross-thread calls first, then looks at posted messages, then a pending WM_QUIT,
// then WM_PAINT, then WM_TIMER.
bool retrieve(MessageQueue& queue, MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    run_incoming_calls(queue);
    bool found = false;
    for (;;) {
        MSG raw{};
        bool have_raw = false;
        {
            std::lock_guard lock(queue.mutex);
            for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
                // A raw input message stops the scan even when it would fail the filter, so
                // nothing posted after it is taken before it has been routed and the scan starts
                // over.
                if (is_raw_input(*it)) {
                    raw = *it;
                    have_raw = true;
                    break;
                }
                if (!in_range(it->message, first, last) || !passes_window_filter(it->hwnd, filter))
                    continue;
                out = *it;
                found = true;
                if (remove)
                    queue.posted.erase(it);
                break;
            }
            // WM_QUIT is produced only when no posted message qualifies and the filter is null or
            // -1; it stays pending when only peeked at.
            if (!found && !have_raw && queue.quit_pending &&
                (!filter || filter == reinterpret_cast<HWND>(-1))) {
                out = MSG{};
                out.message = WM_QUIT;
                out.wParam = static_cast<WPARAM>(queue.quit_code);
                out.time = GetTickCount();
                if (remove)
                    queue.quit_pending = false;
                return true;
            }
        }
        if (!have_raw)
            break;
        cook_raw(queue, raw); // then look again, in order
    }
    // Key state and message time change only when a message is removed, so peeking leaves
    // GetKeyState and GetMessageTime as they were.
    if (found) {
        if (remove) {
            note_input(queue, out);
            queue.message_time = out.time;
        }
        return true;
    }
    // WM_PAINT is made up each time it is asked for and never stored, so it keeps coming while the
    // window still needs painting.
    if (in_range(WM_PAINT, first, last)) {
        if (HWND window = find_window_to_paint(filter)) {
            out = make_message(window, WM_PAINT, 0, 0);
            return true;
        }
    }
    // The overdue timer with the earliest due time wins; on removal it is due again one interval
    // after now, not after its old due time, so missed intervals do not pile up.
    if (in_range(WM_TIMER, first, last)) {
        const auto now = Clock::now();
        Timer* due = nullptr;
        for (Timer& t : queue.timers)
            if (t.due <= now && passes_window_filter(t.window, filter) &&
                (!due || t.due < due->due))
                due = &t;
        if (due) {
            out = make_message(due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
            if (remove) {
                due->due = now + host_duration(std::chrono::milliseconds(due->elapse));
                queue.message_time = out.time;
            }
            return true;
        }
    }
    return false;
}

} // namespace

// Every waiting thread is woken after the lock is released; at_front lets a message go ahead of
// everything already queued.
void MessageQueue::post(const MSG& message, bool at_front) {
    {
        std::lock_guard lock(mutex);
        if (at_front)
            posted.push_front(message);
        else
            posted.push_back(message);
    }
    wake.notify_all();
}

// The work runs later on the queue's own thread, the next time that thread retrieves a message.
void MessageQueue::call(std::function<void()> work) {
    {
        std::lock_guard lock(mutex);
        incoming.push_back(std::move(work));
    }
    wake.notify_all();
}

// The lock is released before each piece of work runs, so the work may post or queue more calls;
// those added meanwhile also run before this returns.
void run_incoming_calls(MessageQueue& queue) {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.incoming.empty())
                return;
            work = std::move(queue.incoming.front());
            queue.incoming.pop_front();
        }
        work();
    }
}

// Each thread gets its queue on first use; it is shared so that windows can hold on to their
// thread's queue.
std::shared_ptr<MessageQueue> current_queue_shared() {
    thread_local std::shared_ptr<MessageQueue> queue;
    if (!queue) {
        queue = std::make_shared<MessageQueue>();
        queue->thread = std::this_thread::get_id();
    }
    return queue;
}

MessageQueue& current_queue() {
    return *current_queue_shared();
}

// A null filter passes everything, -1 passes only messages with no window, and a window passes
// itself and any window IsChild reports under it.
bool passes_window_filter(HWND target, HWND filter) {
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return target == nullptr;
    return target == filter || IsChild(filter, target);
}

// Drops the window's posted messages under the lock, then its timers.
void forget_window_messages(MessageQueue& queue, HWND window) {
    {
        std::lock_guard lock(queue.mutex);
        auto& posted = queue.posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(),
                                    [window](const MSG& m) { return m.hwnd == window; }),
                     posted.end());
    }
    auto& timers = queue.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [window](const Timer& t) { return t.window == window; }),
                 timers.end());
}

// One millisecond is added because the cast truncates: a timer due in 2.6 ms gives 2, and waiting
// 3 ms makes sure it is due on waking. With no timers the result is the maximum, which means wait
// without a limit.
std::chrono::milliseconds time_to_next_timer(const MessageQueue& queue) {
    auto best = std::chrono::milliseconds::max();
    const auto now = Clock::now();
    for (const Timer& t : queue.timers) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now);
        if (left.count() < 0)
            left = std::chrono::milliseconds(0);
        best = std::min(best, left + std::chrono::milliseconds(1));
    }
    return best;
}

bool has_timers(const MessageQueue& queue) {
    return !queue.timers.empty();
}

// With an input source installed, the wait is on that source for at most 100 ms; otherwise the
// condition variable waits until a message, a quit or a cross-thread call arrives, or the time
// runs out.
void wait_for_messages(MessageQueue& queue, std::chrono::milliseconds longest) {
    if (input_source_installed()) {
        wait_for_input(std::min(longest, std::chrono::milliseconds(100)));
        return;
    }
    std::unique_lock lock(queue.mutex);
    auto ready = [&queue] {
        return !queue.posted.empty() || queue.quit_pending || !queue.incoming.empty();
    };
    if (longest == std::chrono::milliseconds::max())
        queue.wake.wait(lock, ready);
    else
        queue.wake.wait_for(lock, longest, ready);
}

// Only a window of the calling thread's queue can take the focus; null just removes it. The focus
// is set before WM_KILLFOCUS is sent, so the losing window's handler can see it and move it
// somewhere else.
HWND set_focus(HWND target) {
    MessageQueue& queue = current_queue();
    if (target) {
        Window* w = checked_window(target);
        if (!w)
            return nullptr;
        if (w->queue.get() != &queue) {
            set_last_error(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    HWND old = queue.focus;
    if (old == target)
        return old;
    queue.focus = target;
    if (old && find_window(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(target), 0);
    if (queue.focus != target)
        return old; // the window losing the focus moved it elsewhere
    if (target && find_window(target)) {
        SendMessageA(target, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        dialog_focus_changed(target);
    }
    return old;
}

// Only top-level windows become active. The new window is recorded and raised before the old one
// is told, and it gets WM_NCACTIVATE and WM_ACTIVATE only if the old window's handlers left it
// active and it still exists.
void activate_window(HWND target) {
    MessageQueue& queue = current_queue();
    if (queue.active == target)
        return;
    Window* w = find_window(target);
    if (!w || w->is_child())
        return;
    HWND old = queue.active;
    queue.active = target;
    bring_to_top(target);
    if (old && find_window(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0),
                     reinterpret_cast<LPARAM>(target));
    }
    if (queue.active == target && find_window(target)) {
        SendMessageA(target, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(target, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
}

} // namespace w95

using namespace w95;

extern "C" {

// A handle that is neither null, -1 nor a window gives -1. Between attempts the screen is composed
// and the thread sleeps until a message or the next timer is due; WM_QUIT ends with FALSE.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hWnd, UINT first, UINT last) {
    if (!msg)
        return FALSE;
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !checked_window(hWnd))
        return -1;
    MessageQueue& queue = current_queue();
    for (;;) {
        MSG found{};
        if (retrieve(queue, found, hWnd, first, last, true)) {
            *msg = found;
            return found.message == WM_QUIT ? FALSE : TRUE;
        }
        compose_screen_if_dirty();
        wait_for_messages(queue, time_to_next_timer(queue));
    }
}

// Never waits; when nothing qualifies the screen is composed before returning FALSE.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hWnd, UINT first, UINT last, UINT flags) {
    if (!msg)
        return FALSE;
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !checked_window(hWnd))
        return FALSE;
    MessageQueue& queue = current_queue();
    MSG found{};
    if (retrieve(queue, found, hWnd, first, last, (flags & PM_REMOVE) != 0)) {
        *msg = found;
        return TRUE;
    }
    compose_screen_if_dirty();
    return FALSE;
}

// Peeks without removing, so the message that ends the wait stays for GetMessageA.
BOOL WINAPI WaitMessage(void) {
    MessageQueue& queue = current_queue();
    MSG found{};
    while (!retrieve(queue, found, nullptr, 0, 0, false)) {
        compose_screen_if_dirty();
        wait_for_messages(queue, time_to_next_timer(queue));
    }
    return TRUE;
}

DWORD WINAPI GetMessageTime(void) {
    return current_queue().message_time;
}

// Key-up messages give TRUE without posting; other non-key messages give FALSE. Caps Lock is read
// from its toggle bit, and Control is ignored with Alt. The character goes to the front of the
// queue so it is taken next.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return (m == WM_KEYUP || m == WM_SYSKEYUP) ? TRUE : FALSE;
    MessageQueue& queue = current_queue();
    const auto down = [&queue](int vk) { return (queue.keys[vk] & 0x80) != 0; };
    const bool alt = m == WM_SYSKEYDOWN;
    const int c = character_of_key(static_cast<UINT>(msg->wParam), down(VK_SHIFT),
                                   down(VK_CONTROL) && !alt, (queue.keys[VK_CAPITAL] & 1) != 0);
    if (c) {
        MSG ch = *msg;
        ch.message = alt ? WM_SYSCHAR : WM_CHAR;
        ch.wParam = static_cast<WPARAM>(c);
        queue.post(ch, true); // the character comes next, before later input
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    // A timer message carrying a callback goes to that callback, with the tick count as its last
    // argument, only while the timer still exists; otherwise it is dropped.
    if (msg->message == WM_TIMER && msg->lParam) {
        MessageQueue& queue = current_queue();
        for (const Timer& t : queue.timers) {
            if (t.window == msg->hwnd && t.id == msg->wParam &&
                reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                TIMERPROC proc = t.proc;
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    Window* w = find_window(msg->hwnd);
    if (!w) {
        if (msg->hwnd)
            set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Every other message goes straight to the window's procedure on the calling thread.
    return call_procedure(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A null window posts a thread message to the calling thread's own queue; handles that are not
// ours but belong to a foreign window go through the window exchange.
BOOL WINAPI PostMessageA(HWND hWnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!hWnd) {
        current_queue().post(make_message(nullptr, message, wparam, lparam));
        return TRUE;
    }
    if (!find_window(hWnd) && is_foreign_window(hWnd)) {
        if (post_to_foreign_window(hWnd, message, wparam, lparam))
            return TRUE;
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::shared_ptr<MessageQueue> queue;
    if (Window* w = checked_window(hWnd))
        queue = w->queue;
    if (!queue)
        return FALSE;
    MSG m{};
    m.hwnd = hWnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = GetTickCount();
    queue->post(m);
    return TRUE;
}

// The procedure is called directly on the calling thread; foreign windows go through the window
// exchange instead.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!find_window(hWnd) && is_foreign_window(hWnd))
        return send_to_foreign_window(hWnd, message, wparam, lparam);
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    return call_procedure(w->proc, hWnd, message, wparam, lparam);
}

// The quit is a flag, not a queued message, so a later call only replaces the exit code.
void WINAPI PostQuitMessage(int code) {
    MessageQueue& queue = current_queue();
    {
        std::lock_guard lock(queue.mutex);
        queue.quit_pending = true;
        queue.quit_code = code;
    }
    queue.wake.notify_all();
}

// A timer with the same window and id is reset rather than added; a null window with id 0 always
// makes a new timer with a fresh id. The interval is at least 1 ms.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<MessageQueue> owner = current_queue_shared();
    if (hWnd) {
        Window* w = checked_window(hWnd);
        if (!w)
            return 0;
        owner = w->queue;
    }
    auto& timers = owner->timers;
    Timer* timer = nullptr;
    if (hWnd || id) {
        for (Timer& t : timers)
            if (t.window == hWnd && t.id == id)
                timer = &t;
    }
    if (!timer) {
        timers.push_back(Timer{});
        timer = &timers.back();
        timer->window = hWnd;
        timer->id = hWnd ? id : next_thread_timer_id++;
    }
    timer->elapse = std::max<UINT>(elapse, 1);
    timer->proc = proc;
    timer->due = machine_deadline(std::chrono::milliseconds(timer->elapse));
    owner->wake.notify_all();
    return hWnd ? (id ? id : 1) : timer->id;
}

// Only a timer with exactly this window and id is removed; a window of another thread finds its
// timer on that thread's queue.
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id) {
    std::shared_ptr<MessageQueue> owner = current_queue_shared();
    if (hWnd) {
        Window* w = find_window(hWnd);
        if (!w) {
            set_last_error(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        owner = w->queue;
    }
    auto& timers = owner->timers;
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->window == hWnd && it->id == id) {
            timers.erase(it);
            return TRUE;
        }
    }
    set_last_error(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// ---- Focus, activation, capture, keyboard state ----

HWND WINAPI SetFocus(HWND hWnd) {
    return set_focus(hWnd);
}

HWND WINAPI GetFocus(void) {
    return current_queue().focus;
}

HWND WINAPI GetActiveWindow(void) {
    return current_queue().active;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
    Window* w = checked_window(hWnd);
    if (!w)
        return nullptr;
    HWND old = current_queue().active;
    activate_window(top_level_of(*w).handle);
    return old;
}

// The foreground window is taken to be the calling thread's active window.
HWND WINAPI GetForegroundWindow(void) {
    return current_queue().active;
}

// Succeeds when a window was active before or the handle names a window.
BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    return SetActiveWindow(hWnd) || IsWindow(hWnd);
}

// The new capture is set first, then the old holder, if different and still present, gets
// WM_CAPTURECHANGED naming the new one.
HWND WINAPI SetCapture(HWND hWnd) {
    MessageQueue& queue = current_queue();
    HWND old = queue.capture;
    if (hWnd && !checked_window(hWnd))
        return nullptr;
    queue.capture = hWnd;
    if (old && old != hWnd && find_window(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    MessageQueue& queue = current_queue();
    HWND old = queue.capture;
    queue.capture = nullptr;
    if (old && find_window(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return current_queue().capture;
}

// Down sets the sign bit and the toggle sets bit 0, so Caps Lock held while on gives 0x8001, a
// negative SHORT.
SHORT WINAPI GetKeyState(int vk) {
    const uint8_t k = current_queue().keys[vk & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

} // extern "C"
