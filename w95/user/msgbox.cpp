// msgbox.cpp: MessageBoxA without a window system: the box printed to stderr
// and answered by the installed handler, or ending a headless run that has
// no one to answer it.  Owns the process's message box handler.
#include "msgbox.h"

#include "../kernel/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace w95 {

namespace {

struct HandlerSlot {
    std::mutex mutex;
    MessageBoxHandler handler;
};

HandlerSlot& handler_slot() {
    static HandlerSlot slot;
    return slot;
}

struct Button {
    int id;
    const char* name;
};

// The buttons of an MB_ button kind, in the order the box shows them; empty
// for a kind that does not exist.
std::vector<Button> buttons_of(UINT type) {
    switch (type & 0xF) {
    case MB_OK:
        return {{IDOK, "OK"}};
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {};
    }
}

const char* icon_of(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return "stop (error)";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONEXCLAMATION:
        return "exclamation (warning)";
    case MB_ICONASTERISK:
        return "information";
    default:
        return "none";
    }
}

std::string describe_box(const std::string& text, const std::string& caption, UINT type,
                         const std::vector<Button>& buttons) {
    std::string out = "[message box] \"" + caption + "\" (icon: " + icon_of(type) + ")\n";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += "    " + line + "\n";
        start = end + 1;
    }
    out += "   ";
    for (const Button& b : buttons)
        out += std::string(" [") + b.name + "]";
    size_t default_index = (type & 0xF00) >> 8;
    if (buttons.size() > 1)
        out += std::string("  (default: ") +
               buttons[default_index < buttons.size() ? default_index : 0].name + ")";
    out += "\n";
    return out;
}

std::string name_of(int id, const std::vector<Button>& buttons) {
    for (const Button& b : buttons)
        if (b.id == id)
            return b.name;
    return "button " + std::to_string(id);
}

void print(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void set_message_box_handler(MessageBoxHandler handler) {
    HandlerSlot& slot = handler_slot();
    std::lock_guard lock(slot.mutex);
    slot.handler = std::move(handler);
}

} // namespace w95

using namespace w95;

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const std::vector<Button> buttons = buttons_of(uType);
    if (buttons.empty()) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string text = lpText ? lpText : "";
    const std::string caption = lpCaption ? lpCaption : "Error"; // Windows's default caption
    MessageBoxHandler handler;
    {
        HandlerSlot& slot = handler_slot();
        std::lock_guard lock(slot.mutex);
        handler = slot.handler; // a copy: the handler may show a box itself
    }
    std::string shown = describe_box(text, caption, uType, buttons);
    const bool ok_only = buttons.size() == 1;

    if (!handler) {
        if (ok_only) {
            print(shown + "    -> OK (dismissed)\n");
            return IDOK;
        }
        print(shown + "    -> no answer was given (no message box handler); ending with exit code " +
              std::to_string(kUnansweredMessageBoxExitCode) + "\n");
        std::fflush(nullptr);
        std::_Exit(kUnansweredMessageBoxExitCode);
    }
    print(shown);
    int answer = handler(hWnd, text, caption, uType);
    if (ok_only)
        answer = IDOK;
    print("    -> " + name_of(answer, buttons) + "\n");
    return answer;
}

} // extern "C"
