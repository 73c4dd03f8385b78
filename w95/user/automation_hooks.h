// automation_hooks.h: what automation (scripts, tests) and the interactive
// display build on: the moment a modal loop waits, the rule for runs with no
// one to answer, and input as a keyboard and a mouse make it.
//
// Modal loops.  Every modal loop of the window system (DialogBoxParamA,
// MessageBoxA, and the property sheet) works through its thread's queue;
// whenever the queue is empty (no posted message, no window to paint, no
// timer due) it calls the modal idle handler with the dialog it is running.
// The handler may do anything the window system allows to that dialog: set
// texts, send or post messages (BM_CLICK, WM_COMMAND), press keys and click
// with the input functions below, take screenshots (screen.h), or sleep.  It
// returns true when it did something: the loop then runs the messages that
// caused and calls it again the next time the queue is empty.  It returns
// false when it has nothing to do for this dialog.  It is called on the
// dialog's thread and must be re-entrant: a click it makes may open another
// modal dialog, whose loop calls it again before the click returns.
//
// The headless rule.  When the handler did nothing, no display is present
// and no timer of the thread is pending, the dialog is waiting for a person
// who is not there:
//   - a dialog whose only control that takes input is its OK button (IDOK),
//     and a message box with only OK, is printed to stderr and dismissed as
//     if OK were clicked (a message box then returns IDOK);
//   - any other dialog is printed to stderr (title, template id, and every
//     control's class, id and text), with a note that no answer was given,
//     and the process ends with exit code kUnansweredDialogExitCode (86, the
//     same code as an unanswered message box).
// A pending timer keeps the loop waiting (pages press their own buttons from
// timers in unattended runs), but only while the loop sees more than timer
// and paint messages: after kHeadlessTimerGrace with nothing else happening,
// the rule applies all the same.  Nothing ever waits forever for a person.
//
// Message boxes are answered first by the handler of msgbox.h when one is
// installed; the modal idle handler sees them only when there is none.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace w95 {

// ---- Modal loops ----

enum class ModalKind { dialog, message_box, property_sheet };

// A modal dialog waiting for its user, as the idle handler sees it.
struct ModalDialog {
    ModalKind kind = ModalKind::dialog;
    // The modal window: the dialog, the message box, the property sheet.
    HWND window = nullptr;
    // The window holding the controls that `template_id` describes: the
    // dialog itself, or a property sheet's current page.
    HWND content = nullptr;
    // The resource id of the content's dialog template; 0 when it was not
    // made from a template with a numeric id (a message box, a template
    // named by a string, one built in memory).
    int template_id = 0;
    // The modal window's title at the time of the call.
    std::string title;
};

// Returns true when it acted on the dialog (see above).
using ModalIdleHandler = std::function<bool(const ModalDialog& dialog)>;

// Installs the process's modal idle handler; nullptr removes it.
void set_modal_idle_handler(ModalIdleHandler handler);

// ---- The headless rule ----

// Exit code of a process that met a dialog needing a decision no one gave.
inline constexpr int kUnansweredDialogExitCode = 86;
// How long a loop with only timers running waits before the rule applies.
inline constexpr std::chrono::seconds kHeadlessTimerGrace{10};

// The printed form of a dialog: its title, template id (when known), and one
// line per control (descendants of `window`, in tab order): class, id, text,
// and for a list box its items.
std::string describe_dialog(HWND window, int template_id = 0);

// Whether a dialog waits for a decision: false when its only enabled,
// visible control that takes input is a push button with id IDOK.
bool dialog_needs_decision(HWND window);

// ---- The interactive display ----

// Waits for input from a person for at most `longest`, presenting the
// screen and posting what the person does with the input functions below.
// It is called on the thread whose queue ran empty, with the screen
// (screen_surface()) already brought up to date.
using InputWait = std::function<void(std::chrono::milliseconds longest)>;

// Installs the display's wait (nullptr: headless, the default).  While one
// is installed, a thread with an empty queue waits in it, and a modal loop
// with nothing to do waits for the person instead of applying the headless
// rule.
void set_input_source(InputWait wait);
bool display_present();

// ---- Input, as a keyboard and a mouse make it ----
//
// Input goes through the calling thread's queue as Windows's does: keys to
// the window with the focus (or the active window), WM_KEYDOWN and WM_KEYUP
// (WM_SYSKEYDOWN/UP while Alt is down), which TranslateMessage turns into
// WM_CHAR; the mouse to the window under the point (the capture window when
// there is one), in client coordinates, or as WM_NCLBUTTONDOWN over a frame.
// Nothing happens until the queue's messages are run (a modal loop, or
// GetMessageA/DispatchMessageA).

// A key going down or up (virtual-key code).
void post_key_input(UINT vk, bool down);
// A mouse event at a screen point: WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_RBUTTONDOWN or WM_RBUTTONUP.  A second left press soon
// after the first at the same place becomes WM_LBUTTONDBLCLK for windows
// whose class has CS_DBLCLKS.
void post_mouse_input(POINT screen_point, UINT message);

// Conveniences built on them:
// A key pressed and released, with the modifiers held around it.
void press_key(UINT vk, bool shift = false, bool control = false, bool alt = false);
// Each character as the key (US layout, with Shift where needed) that types
// it; false, with nothing posted, when a character has no key.
bool type_text(const std::string& text);
// A left click (or double click) in the middle of a window's visible part;
// false when the window is not visible.
bool click(HWND window);
bool double_click(HWND window);
// A left click at a screen point.
void click_at(POINT screen_point);

} // namespace w95
