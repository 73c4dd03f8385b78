// script.h: automation scripts, the text files that answer a run's dialogs
// in place of a person, read into rules.  Owns the format; runner.h carries
// the rules out.
//
// A run is given a script through the environment variable W95_SCRIPT (a
// host path); every process of the layer that shows a modal dialog loads it
// when its first modal dialog waits.
//
// The format.  One statement per line; blank lines and everything from a '#'
// that starts a word (outside quotes) are ignored; indentation is free.  A
// rule names the dialogs it answers, and the action lines below it say what
// to do, in order:
//
//     # The disk prompt: type where the files are and click OK.
//     dialog 108
//         set 1015 "D:\DISK2"
//         click ok
//
//     box "Quit Setup"          # the message box with this caption
//         click yes
//
//     page 3 always             # the wizard page made from template 3
//         expect 1007 "C:\Korvex"
//         click next
//
// Rules:
//   dialog ID | dialog "TITLE"   a modal dialog made from template ID, or
//                                with this title
//   page ID | page "TITLE"       a page of a property sheet made from
//                                template ID, or a page of the sheet with
//                                this title
//   box "CAPTION"                a message box with this caption
// A title ending in '*' matches every title that starts with what comes
// before it ("Insert*"; "*" alone matches all); otherwise it must be equal,
// case included.  A rule fires once, on the first showing of a dialog it
// matches; the word `always` after it makes it fire on every showing (`once`
// says the default).  When a dialog waits, the first rule in file order that
// matches it and may still fire answers it: its actions run one after the
// other, each input action (click, key, type, check) being carried out by the
// dialog before the next starts.  Another page of a sheet, or the same
// dialog shown again, is a new showing.  A dialog that still waits once its
// rule's actions are done, or that no rule answers, meets the headless rule
// of the window system (automation_hooks.h): an OK-only dialog is
// dismissed, any other ends the run with exit code 86.
//
// Actions (CONTROL is a control id, decimal or 0x hex, or a button name:
// ok, cancel, yes, no, retry, abort, ignore; and for click also next, back
// and finish, the wizard buttons of a property sheet):
//   set CONTROL "TEXT"      sets the control's text (WM_SETTEXT)
//   click CONTROL           clicks the control with the mouse
//   key KEY                 presses a key: enter, escape, tab, space,
//                           backspace, delete, insert, home, end, pageup,
//                           pagedown, up, down, left, right, f1 to f12, a
//                           letter or a digit; with shift+, ctrl+, alt+
//                           before it (alt+y)
//   type "TEXT"             types the text into the control with the focus
//   check CONTROL           clicks a check box or radio button unless it is
//   uncheck CONTROL         already checked (check) / clear (uncheck)
//   select CONTROL INDEX    selects item INDEX (from 0) of a list box, gives
//                           it the focus and tells the dialog (LBN_SELCHANGE)
//   wait MS                 lets the dialog run for MS milliseconds (machine time)
//   screenshot "FILE.png"   writes the whole screen as a PNG
//   shot "FILE.png"         writes the dialog's window alone as a PNG
//   expect CONTROL "TEXT"   checks a control's text (for a list box, its
//                           selected item; `title` is the dialog's title,
//                           `message` a message box's text); a TEXT ending in
//                           '*' checks only the start.  A difference ends the
//                           run with kExpectationFailedExitCode.
//   disk L: "FOLDER"        inserts the host folder FOLDER (relative to the
//                           script's directory, or absolute) as the disk of
//                           removable drive L: (`w95 disk`); the running
//                           program sees the new disk at once
//   disk L: eject           takes the disk out of L:
// Texts are in double quotes; a quote inside one is written twice (""), and
// backslashes are plain characters ("C:\WINDOWS").  Relative PNG paths are
// relative to the script's directory.
//
// Each rule that fires is logged on stderr in one line.  A script that cannot
// be read or has a mistake stops the run before any rule fires, with the
// file's path and line on stderr and exit code kScriptErrorExitCode; so does
// an action that cannot be carried out (no such control, a disabled button,
// a PNG that cannot be written).
#pragma once

#include "../user/automation_hooks.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w95::automation {

// Exit code of a run stopped by its script: unreadable, a mistake in it, or
// an action that could not be carried out.
inline constexpr int kScriptErrorExitCode = 87;
// Exit code of a run whose script's `expect` found another text.
inline constexpr int kExpectationFailedExitCode = 88;

// What an action's CONTROL names.
struct ControlRef {
    enum class Kind {
        id,           // a control of the dialog (button names give their ids)
        sheet_button, // next, back, finish: a wizard button, found by its label
        title,        // the dialog's title (expect)
        message,      // a message box's text (expect)
    };
    Kind kind = Kind::id;
    int id = 0;
    std::string name; // as written, for messages
};

struct KeyStroke {
    UINT vk = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

struct Action {
    enum class Kind {
        set,
        click,
        key,
        type,
        check,
        uncheck,
        select,
        wait,
        screenshot,
        shot,
        expect,
        disk
    };
    Kind kind = Kind::click;
    int line = 0;
    std::string source; // the line as written, without comment and indentation
    ControlRef control;
    std::string text; // set, type, expect; the host path of screenshot, shot and disk
                      // (disk: empty to eject)
    int number = 0;   // select's index, wait's milliseconds, disk's drive letter
    KeyStroke key;
};

struct Rule {
    ModalKind kind = ModalKind::dialog;
    int template_id = 0; // 0: the rule names a title
    std::string title;
    bool prefix = false; // the title ended in '*'
    bool always = false;
    int line = 0;
    std::string header; // the rule's line as written
    std::vector<Action> actions;

    bool matches(const ModalDialog& dialog) const;
};

struct Script {
    std::string path; // as given, for messages
    std::vector<Rule> rules;
};

struct ScriptError {
    std::string path;
    int line = 0; // 0: the file as a whole
    std::string message;

    // "PATH:LINE: MESSAGE"
    std::string to_string() const;
};

// Reads a script's text; `path` names it in messages and anchors relative
// PNG paths.  nullopt with `error` set at the first mistake.
std::optional<Script> parse_script(std::string_view text, const std::string& path,
                                   ScriptError& error);

// Reads the script file at a host path.
std::optional<Script> load_script(const std::string& host_path, ScriptError& error);

// Whether `text` is what `pattern` asks for: equal, or for a pattern ending
// in '*', starting with what comes before the '*'.
bool text_matches(const std::string& pattern, const std::string& text);

} // namespace w95::automation
