// modal.cpp: the modal loop of the window system with the automation hooks:
// the idle handler, the interactive display's wait, and the headless rule
// (print the dialog; dismiss an OK-only one, else end the process with exit
// code 86).  Owns the process's idle handler and input source.
#include "modal.h"

#include "dialog.h"
#include "queue.h"
#include "window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace w95 {

namespace {

// Runs modal dialogs and holds two process-wide hooks, an idle handler and an input wait, behind
// one mutex. run_modal_loop dispatches queued messages; when the queue is empty it tries
// loop.answer_first, then the idle handler, and with an input source installed it sleeps until the
// next timer. With no input source, once timers have gone idle past kHeadlessTimerGrace, it prints
// the dialog with describe_dialog, clicks OK once if that is the only choice, and otherwise
// flushes output and ends the process with kUnansweredDialogExitCode.
struct Hooks {
    std::mutex mutex;
    ModalIdleHandler idle;
    InputWait input;
};

Hooks& hooks() {
    static Hooks instance;
    return instance;
}

ModalIdleHandler idle_handler() {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return h.idle; // a copy: the handler may replace itself
}

void print(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Hidden or disabled controls are treated as absent when deciding how a headless dialog is
// answered.
bool can_take_input(Window& w) {
    return window_is_visible(w) && window_is_enabled(w);
}

// Returns the first visible, enabled Button with id IDOK among the dialog's controls, or null.
HWND find_ok_button(HWND window) {
    for (HWND c : dialog_controls(window)) {
        Window* w = find_window(c);
        if (w && w->id == IDOK && same_class_name(class_name_of(*w), "Button") &&
            can_take_input(*w))
            return c;
    }
    return nullptr;
}

// Carriage returns are dropped and newlines written as \n, so each control stays on one printed
// line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string describe_control(HWND control) {
    Window* w = find_window(control);
    if (!w)
        return {};
    const std::string cls = class_name_of(*w);
    std::string line = "    " + cls;
    // The class name is padded to column 22 and the id to column 32, so the texts line up in a
    // column.
    line.resize(std::max<size_t>(line.size(), 22), ' ');
    line += " id " + std::to_string(static_cast<int>(w->id));
    line.resize(std::max<size_t>(line.size(), 32), ' ');
    const bool list = same_class_name(cls, "ListBox");
    if (list) {
        const LRESULT count = SendMessageA(control, LB_GETCOUNT, 0, 0);
        line += std::to_string(count) + " item" + (count == 1 ? "" : "s");
        const bool strings = !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) ||
                             (w->style & LBS_HASSTRINGS);
        for (LRESULT i = 0; strings && i < count; ++i) {
            const LRESULT length = SendMessageA(control, LB_GETTEXTLEN, i, 0);
            // The buffer holds the reported length plus the terminating zero; strlen then trims it
            // to the text actually copied.
            std::string item(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
            SendMessageA(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(std::strlen(item.c_str()));
            line += (i ? ", " : ": ") + quoted(item);
        }
        const LRESULT selected = SendMessageA(control, LB_GETCURSEL, 0, 0);
        if (selected >= 0)
            line += " (selected: " + std::to_string(selected) + ")";
    } else {
        line += quoted(window_text(control));
    }
    if (same_class_name(cls, "Button")) {
        const DWORD type = w->style & BS_TYPEMASK;
        if (type == BS_DEFPUSHBUTTON)
            line += " (default)";
        // Push buttons and group boxes have no check state, so only other button types are asked
        // for one.
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX &&
            SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
            line += " (checked)";
    }
    if (!window_is_enabled(*w))
        line += " (disabled)";
    return line + "\n";
}

} // namespace

void set_modal_idle_handler(ModalIdleHandler handler) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.idle = std::move(handler);
}

void set_input_source(InputWait wait) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.input = std::move(wait);
}

bool display_present() {
    return input_source_installed();
}

bool input_source_installed() {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return static_cast<bool>(h.input);
}

// The wait is copied under the lock and called outside it, so it can install hooks itself without
// deadlocking on the non-recursive mutex.
void wait_for_input(std::chrono::milliseconds longest) {
    InputWait wait;
    {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        wait = h.input;
    }
    if (wait)
        wait(longest);
}

std::string unanswered_note(const char* who) {
    return std::string("    -> no answer was given (") + who + "); ending with exit code " +
           std::to_string(kUnansweredDialogExitCode) + "\n";
}

std::string describe_dialog(HWND window, int template_id) {
    std::string out = "[dialog] " + quoted(window_text(window));
    if (template_id)
        out += " (template " + std::to_string(template_id) + ")";
    out += "\n";
    for (HWND control : dialog_controls(window)) {
        Window* w = find_window(control);
        if (w && window_is_visible(*w))
            out += describe_control(control);
    }
    return out;
}

// Counts the visible, enabled controls that accept input, leaving out statics, progress bars,
// group boxes and read-only edits; a message box with a text and an OK push button counts 1 with
// ok_button set, so no decision is needed.
bool dialog_needs_decision(HWND window) {
    int inputs = 0;
    bool ok_button = false;
    for (HWND control : dialog_controls(window)) {
        Window* w = find_window(control);
        if (!w || !can_take_input(*w))
            continue;
        const std::string cls = class_name_of(*w);
        if (same_class_name(cls, "Static") || same_class_name(cls, "msctls_progress32"))
            continue;
        if (same_class_name(cls, "Button")) {
            const DWORD type = w->style & BS_TYPEMASK;
            if (type == BS_GROUPBOX)
                continue;
            if ((type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && w->id == IDOK)
                ok_button = true;
        } else if (same_class_name(cls, "Edit") && (w->style & ES_READONLY)) {
            continue;
        }
        ++inputs;
    }
    return !(inputs == 1 && ok_button);
}

ModalEnd run_modal_loop(const ModalLoop& loop) {
    MessageQueue& queue = current_queue();
    auto last_activity = Clock::now();
    bool dismissed = false;
    while (!loop.ended()) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // WM_QUIT is posted again so the loop that started the dialog also sees it and
                // ends.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return ModalEnd::quit;
            }
            // Timer and paint messages do not count as activity, so a dialog kept busy only by
            // timers still reaches the headless rule after the grace period.
            if (msg.message != WM_TIMER && msg.message != WM_PAINT)
                last_activity = Clock::now();
            // IsDialogMessageA handles the dialog's keyboard navigation; messages it does not take
            // are translated and dispatched as usual.
            if (!loop.dialog || !find_window(loop.dialog) || !IsDialogMessageA(loop.dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        // The queue is empty: someone may answer the dialog now.
        if (loop.answer_first && loop.answer_first()) {
            last_activity = Clock::now();
            continue;
        }
        const ModalDialog dialog = loop.describe();
        if (ModalIdleHandler handler = idle_handler(); handler && handler(dialog)) {
            last_activity = Clock::now();
            continue;
        }
        if (loop.ended())
            break;
        if (display_present()) {
            wait_for_messages(queue, time_to_next_timer(queue));
            continue;
        }
        if (has_timers(queue) && Clock::now() - last_activity < kHeadlessTimerGrace) {
            wait_for_messages(queue, time_to_next_timer(queue));
            continue;
        }
        // The headless rule: no one is there to answer.
        const std::string printed =
            loop.print ? loop.print(dialog) : describe_dialog(dialog.window, dialog.template_id);
        // OK is clicked at most once; if the dialog is still open the next time the queue empties,
        // the process ends.
        if (!dismissed && !dialog_needs_decision(dialog.content)) {
            if (HWND ok = find_ok_button(dialog.content)) {
                print(printed + kDismissedNote);
                dismissed = true;
                last_activity = Clock::now();
                SendMessageA(ok, BM_CLICK, 0, 0);
                continue;
            }
        }
        print(printed +
              (dismissed
                   ? std::string("    -> the dialog stayed open after OK; ending with exit code ") +
                         std::to_string(kUnansweredDialogExitCode) + "\n"
                   : unanswered_note(loop.missing_answer.c_str())));
        // std::_Exit does not flush streams, so all of them are flushed first.
        std::fflush(nullptr);
        std::_Exit(kUnansweredDialogExitCode);
    }
    return ModalEnd::ended;
}

} // namespace w95
