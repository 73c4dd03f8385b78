// queue.h: the message queue of a thread and the input state that goes with
// it (focus, active window, mouse capture, keyboard state), and the timers.
//
// A thread gets its queue when it first uses the window system.  Other
// threads may post to it (the posted list and the quit flag are guarded);
// everything else is the owning thread's.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace w95 {

using Clock = std::chrono::steady_clock;

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0; // milliseconds
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

class MessageQueue {
  public:
    std::thread::id thread;

    // Shared with posting threads.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MSG> posted;
    bool quit_pending = false;
    int quit_code = 0;
    // Calls other threads hand to this one (another process's SendMessageA
    // to one of its windows), run when it next looks at its queue.
    std::deque<std::function<void()>> incoming;

    // The owning thread's only.
    std::vector<Timer> timers;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::array<uint8_t, 256> keys{}; // 0x80 down, 0x01 toggled
    DWORD message_time = 0;
    POINT message_pos{};

    void post(const MSG& message, bool at_front = false);
    // Hands a call to the owning thread (from any thread).
    void call(std::function<void()> work);
};

// Runs the calls handed to the queue's thread; the owning thread's only.
void run_incoming_calls(MessageQueue& queue);

// The calling thread's queue (created on first use).
MessageQueue& current_queue();
std::shared_ptr<MessageQueue> current_queue_shared();

// Whether a message for `target` passes a GetMessage/PeekMessage window
// filter (null: any; (HWND)-1: thread messages only; else it or a child).
bool passes_window_filter(HWND target, HWND filter);

// Drops the queued messages and timers of a window being destroyed.
void forget_window_messages(MessageQueue& queue, HWND window);

// Waiting when a thread's queue is empty: the interactive display, when one
// is installed, waits for input itself (and presents the screen).
void wait_for_messages(MessageQueue& queue, std::chrono::milliseconds longest);
// Time until the next timer of the queue is due (nullopt-like: max() when
// there is none).
std::chrono::milliseconds time_to_next_timer(const MessageQueue& queue);
bool has_timers(const MessageQueue& queue);

// Sends WM_KILLFOCUS/WM_SETFOCUS as SetFocus does; the dialog manager is told
// so that it can track the focus of its dialogs.
HWND set_focus(HWND window);
void activate_window(HWND window);

} // namespace w95
