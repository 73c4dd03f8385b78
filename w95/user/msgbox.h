// msgbox.h: who answers message boxes when no person does.
//
// MessageBoxA shows a real dialog (icon, wrapped text, the buttons of its
// MB_ kind in Windows 95's layout, the default button from MB_DEFBUTTONn) and
// runs it modally.  Each time its queue is empty it is answered by, in order:
//   1. the handler installed here (tests), whose answer MessageBoxA returns
//      (IDOK for a box with only OK, whatever it returns); the box and the
//      answer are printed to stderr;
//   2. the modal idle handler of automation_hooks.h (scripts), which sees the
//      box as a ModalDialog of kind message_box;
//   3. a person, when a display is present;
//   4. the headless rule: a box with only OK is printed to stderr and
//      dismissed with IDOK; a box that needs a decision is printed with a note
//      that no answer was given and the process ends with exit code
//      kUnansweredMessageBoxExitCode (86).
// A headless run never waits for a person who is not there.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace w95 {

// Exit code of a process that met a message box needing a decision that no
// one answered (the same as for any other dialog).
inline constexpr int kUnansweredMessageBoxExitCode = 86;

// Answers a message box: gets the owner, text, caption and MB_ type bits and
// returns the ID of the button pressed (IDYES, IDNO, ...).  It sees OK-only
// boxes too; their result is IDOK whatever it returns.
using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;

// Installs the handler for this process; nullptr removes it.
void set_message_box_handler(MessageBoxHandler handler);

} // namespace w95
