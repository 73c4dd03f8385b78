// dialog.h: dialogs: their creation from templates, the dialog class
// ("#32770", whose procedure is DefDlgProcA), the dialog manager's keyboard
// interface and its record of each dialog.
#pragma once

#include "dialog_template.h"
#include "window.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace w95 {

inline constexpr const char* kDialogClassName = "#32770";

// What the dialog manager keeps for each dialog window.
struct DialogState : WindowData {
    HFONT font = nullptr; // the template's font (shared, never deleted)
    SIZE base_units{};    // of that font: dialog units to pixels
    int template_id = 0;  // numeric template id, 0 when none
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    UINT default_id = 0; // DM_SETDEFID; 0: the first BS_DEFPUSHBUTTON
    HWND last_focus = nullptr;
};

DialogState* dialog_state(HWND dialog);

// Makes a dialog from a template: the window, each control (with the
// template's font sent to it), then WM_INITDIALOG.  The window is shown when
// the template has WS_VISIBLE and `modal` is false.  NULL with the last error
// set when a control cannot be made (unless DS_NOFAILCREATE).
HWND create_dialog(HINSTANCE instance, const DialogTemplate& dialog_template, HWND owner,
                   DLGPROC procedure, LPARAM init_param, int template_id, bool modal);
struct ModalLoop;
// Runs a dialog made with `modal` set until EndDialog, and returns its
// result: the owner is disabled meanwhile, the dialog destroyed at the end.
// `adjust` may change the loop (the message box's answer and printed form).
INT_PTR run_dialog_box(HWND dialog, HWND owner,
                       const std::function<void(ModalLoop&)>& adjust = nullptr);

// The dialog manager learns of every focus change (to track each dialog's
// focus and the default push button's look).
void dialog_focus_changed(HWND new_focus);

// The controls of a dialog in tab order (Z order, descending into child
// windows with WS_EX_CONTROLPARENT).
std::vector<HWND> dialog_controls(HWND dialog);

void register_dialog_class();

} // namespace w95
