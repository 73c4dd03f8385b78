// msgbox.h: message boxes while the layer has no window system.
//
// MessageBoxA prints the box to stderr (caption, text, icon, buttons) and is
// answered without a person: a box with only an OK button is dismissed with
// IDOK; a box that needs a decision is given to the handler installed here
// (tests and automation), whose answer MessageBoxA returns.  With no handler
// the box is printed with a note that no answer was given and the process
// ends with exit code kUnansweredMessageBoxExitCode (86): a headless run
// never waits for a person who is not there.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace w95 {

// Exit code of a process that met a message box needing a decision that no
// handler answered.
inline constexpr int kUnansweredMessageBoxExitCode = 86;

// Answers a message box: gets the owner, text, caption and MB_ type bits and
// returns the ID of the button pressed (IDYES, IDNO, ...).  It sees OK-only
// boxes too; their result is IDOK whatever it returns.
using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;

// Installs the handler for this process; nullptr removes it.
void set_message_box_handler(MessageBoxHandler handler);

} // namespace w95
