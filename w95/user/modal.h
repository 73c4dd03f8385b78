// modal.h: the modal loop shared by dialog boxes, message boxes and the
// property sheet, with the idle handler and the headless rule of
// automation_hooks.h in one place.
//
// A modal window of the layer runs its loop with run_modal_loop: the
// property sheet describes itself as kind property_sheet, its own window as
// `window`, its current page as `content` with the page's template id, and
// ends on Finish or Cancel (`ended`) or on a quit message (ModalEnd::quit).
#pragma once

#include "automation_hooks.h"

#include <windows.h>

#include <functional>
#include <string>

namespace w95 {

struct ModalLoop {
    // The dialog as the idle handler sees it, taken each time the queue is
    // empty (the title or the current page may have changed).
    std::function<ModalDialog()> describe;
    // True once the loop is to end (EndDialog, the window destroyed).
    std::function<bool()> ended;
    // The window whose keyboard interface IsDialogMessageA gives.
    HWND dialog = nullptr;
    // Asked before the idle handler each time the queue is empty; true when
    // it answered (the message box handler of msgbox.h).
    std::function<bool()> answer_first;
    // The printed form for the headless rule (default: describe_dialog).
    std::function<std::string(const ModalDialog&)> print;
    // Who could have answered, for the note of an unanswered dialog.
    std::string missing_answer = "no script answered it and there is no display";
};

enum class ModalEnd {
    ended, // `ended` became true
    quit,  // WM_QUIT arrived; it has been posted again for the outer loop
};

ModalEnd run_modal_loop(const ModalLoop& loop);

// The notes the headless rule appends to a printed dialog.
inline constexpr const char* kDismissedNote = "    -> OK (dismissed)\n";
std::string unanswered_note(const char* who);

// Hooks storage for the queue's waiting.
bool input_source_installed();
void wait_for_input(std::chrono::milliseconds longest);

} // namespace w95
