// window_requests.cpp: how this process answers other processes' requests
// about its windows (window_exchange.h).  The exchange's listening thread
// asks; whether a window exists and posted messages are answered at once,
// sent messages, dialog items and invalidation on the thread that owns the
// window, the next time it looks at its queue.
#include "window.h"

#include "../ipc/window_exchange.h"
#include "queue.h"
#include "window_table.h"

#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace w95 {

namespace {

// Runs `work` on the thread that owns `window` and waits for its result;
// 0 when the window has no thread to run it.
LRESULT on_owner_thread(HWND window, std::function<LRESULT()> work) {
    std::shared_ptr<MessageQueue> queue = queue_of_window(window);
    if (!queue)
        return 0;
    auto task = std::make_shared<std::packaged_task<LRESULT()>>(std::move(work));
    std::future<LRESULT> result = task->get_future();
    queue->call([task] { (*task)(); });
    return result.get();
}

LRESULT answer(WindowRequest request, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (request) {
    case WindowRequest::exists:
        return find_window(window) ? 1 : 0;
    case WindowRequest::post:
        return find_window(window) ? PostMessageA(window, message, wparam, lparam) : 0;
    case WindowRequest::send:
        return on_owner_thread(window, [=] {
            return find_window(window) ? SendMessageA(window, message, wparam, lparam) : 0;
        });
    case WindowRequest::dialog_item:
        return on_owner_thread(window, [=] {
            return reinterpret_cast<LRESULT>(
                find_window(window) ? GetDlgItem(window, static_cast<int>(wparam)) : nullptr);
        });
    case WindowRequest::invalidate:
        return on_owner_thread(window, [=] {
            return find_window(window) ? InvalidateRect(window, nullptr, wparam ? TRUE : FALSE)
                                       : FALSE;
        });
    }
    return 0;
}

void run_current_incoming_calls() {
    run_incoming_calls(current_queue());
}

} // namespace

void answer_other_processes() {
    static std::once_flag once;
    std::call_once(once, [] {
        answer_local_windows_with(LocalWindowAnswers{answer, run_current_incoming_calls});
    });
}

} // namespace w95
