// runner.cpp: the script runner: which rule answers a waiting dialog, its
// actions carried out through the window system's input and messages, the
// log line of each rule that fires, and the script of W95_SCRIPT, loaded
// when the first modal dialog of a process waits.  Owns the runner that a
// process's idle handler holds.
#include "runner.h"
#include "../kernel/clock.h"
#include "../kernel/machine.h"

#include "../user/screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace w95::automation {

namespace {

using Clock = std::chrono::steady_clock;

// The longest a wait sleeps before the loop looks at its queue again.
constexpr std::chrono::milliseconds kWaitSlice{10};

// Flushed at once so each log line reaches stderr in the order the dialogs run, even when the
// process later ends through std::_Exit, which does not flush.
void print(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Newlines become the two characters \n and carriage returns are dropped, so a text of several
// lines stays on one log line: "A\r\nB" is written as "A\nB" inside quotes.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
    return out + "\"";
}

// The buffer has one more byte than the reported length for the terminator; it is then cut to what
// GetWindowTextA says it copied, so a failed call (0) gives an empty string.
std::string text_of(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

std::string class_of(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The comparison ignores case, so "BUTTON" and "Button" both match.
bool is_class(HWND window, const char* name) {
    return lstrcmpiA(class_of(window).c_str(), name) == 0;
}

// How a dialog is named in the log and in messages.
std::string dialog_name(const ModalDialog& dialog) {
    // A template id of 0 adds nothing: title "Setup" with template 102 gives "Setup" (template
    // 102) in quotes, while template 0 gives just the quoted title.
    std::string name = quoted(dialog.title);
    if (dialog.template_id)
        name += " (template " + std::to_string(dialog.template_id) + ")";
    return name;
}

// A wizard button's label reduced to its word: "< &Back" -> "back".
std::string button_word(const std::string& label) {
    // Drops '&', '<' and '>' wherever they stand, lowercases, then trims spaces and tabs at both
    // ends: "Next >" -> "next ", which trims to "next". A label of only those characters gives an
    // empty word.
    std::string word;
    for (char c : label)
        if (c != '&' && c != '<' && c != '>')
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t first = word.find_first_not_of(" \t");
    const size_t last = word.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : word.substr(first, last - first + 1);
}

// The control an action names: in the dialog's content (a sheet's page),
// then in the modal window itself (the sheet's own buttons); the wizard
// buttons by their labels among the visible buttons of the modal window.
HWND find_control(const ControlRef& ref, const ModalDialog& dialog) {
    // Only direct children of the modal window are searched, in z-order, and the first visible
    // Button with that word wins, so a hidden button with the same label is passed over.
    if (ref.kind == ControlRef::Kind::sheet_button) {
        for (HWND c = GetWindow(dialog.window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (is_class(c, "Button") && IsWindowVisible(c) && button_word(text_of(c)) == ref.name)
                return c;
        return nullptr;
    }
    // The content is searched first, so a page's control shadows a control of the sheet with the
    // same id.
    if (HWND c = GetDlgItem(dialog.content, ref.id))
        return c;
    // When the content is the modal window itself, a second lookup would only repeat the first.
    return dialog.window != dialog.content ? GetDlgItem(dialog.window, ref.id) : nullptr;
}

// "... has no control 999", "... has no visible next button".
std::string missing(const ControlRef& ref) {
    switch (ref.kind) {
    case ControlRef::Kind::sheet_button:
        return "has no visible " + ref.name + " button";
    case ControlRef::Kind::message:
        return "has no message text (it is not a message box)";
    default:
        return "has no control " + ref.name;
    }
}

std::string control_name(const ControlRef& ref) {
    switch (ref.kind) {
    case ControlRef::Kind::sheet_button:
        return "the " + ref.name + " button";
    case ControlRef::Kind::title:
        return "the title";
    case ControlRef::Kind::message:
        return "the message";
    default:
        return "control " + ref.name;
    }
}

} // namespace

// One counter per rule, all starting at 0, at the same index as the rule in script_.rules.
ScriptRunner::ScriptRunner(Script script)
    : script_(std::move(script)), fired_(script_.rules.size(), 0) {}

// Without a showing the handler returns false, leaving the dialog to run by itself.
bool ScriptRunner::answer(const ModalDialog& dialog) {
    std::shared_ptr<Showing> showing = showing_for(dialog);
    return showing && step(*showing, dialog);
}

// Returned as a shared_ptr so the caller keeps the Showing alive even if a nested modal loop
// erases it from showings_ while its actions run. The log is gathered under the lock and printed
// only after it is released.
std::shared_ptr<ScriptRunner::Showing> ScriptRunner::showing_for(const ModalDialog& dialog) {
    std::string log;
    std::shared_ptr<Showing> found;
    {
        std::lock_guard lock(mutex_);
        // Showings end with their window, or with their page.
        std::erase_if(showings_, [&](const std::shared_ptr<Showing>& s) {
            const bool over = !IsWindow(s->window) ||
                              (s->window == dialog.window && s->content != dialog.content);
            if (over && s->next < s->rule->actions.size())
                log += "[script] " + script_.path + ":" +
                       std::to_string(s->rule->actions[s->next].line) + ": the dialog of '" +
                       s->rule->header + "' went away before '" + s->rule->actions[s->next].source +
                       "'\n";
            return over;
        });
        // If several showings share the window, the last one in the list is kept.
        for (const auto& s : showings_)
            if (s->window == dialog.window)
                found = s;
        if (!found) {
            for (size_t i = 0; i < script_.rules.size(); ++i) {
                const Rule& rule = script_.rules[i];
                // A rule without always answers only the first showing it matches; with always,
                // each new showing. Rules are tried in script order and the first that qualifies
                // wins.
                if (!rule.matches(dialog) || (!rule.always && fired_[i] > 0))
                    continue;
                ++fired_[i];
                found = std::make_shared<Showing>();
                found->window = dialog.window;
                found->content = dialog.content;
                found->rule = &rule;
                showings_.push_back(found);
                log += "[script] " + script_.path + ":" + std::to_string(rule.line) + ": '" +
                       rule.header + "' answers " + dialog_name(dialog) + ":";
                for (size_t a = 0; a < rule.actions.size(); ++a)
                    log += (a ? "; " : " ") + rule.actions[a].source;
                log += "\n";
                break;
            }
        }
    }
    if (!log.empty())
        print(log);
    return found;
}

// While a wait runs, each call sleeps at most kWaitSlice (10 ms) and returns true, so the modal
// loop keeps handling the dialog's messages between calls until the deadline passes.
bool ScriptRunner::step(Showing& showing, const ModalDialog& dialog) {
    if (showing.wait_until) {
        const auto now = Clock::now();
        if (now < *showing.wait_until) {
            std::this_thread::sleep_for(
                std::min<Clock::duration>(*showing.wait_until - now, kWaitSlice));
            return true;
        }
        showing.wait_until.reset();
    }
    const std::vector<Action>& actions = showing.rule->actions;
    // A rule with nothing left returns false every time; its showing stays in showings_, so the
    // same rule is not started again for this window.
    if (showing.next >= actions.size())
        return false;
    // Actions that need no dialog run back to back in one call: "set 101 "x"; set 102 "y"; click
    // ok" does both sets and the click, then stops until the next idle call.
    while (showing.next < actions.size()) {
        // Moved on first: an action may run a nested modal loop that calls
        // the runner again.
        const Action& action = actions[showing.next++];
        if (perform(action, showing, dialog))
            break;
    }
    return true;
}

bool ScriptRunner::perform(const Action& action, Showing& showing, const ModalDialog& dialog) {
    // A missing control ends the process through fail, which never returns, so the returned handle
    // is never null.
    auto control = [&]() -> HWND {
        HWND c = find_control(action.control, dialog);
        if (!c)
            fail(action, dialog, dialog_name(dialog) + " " + missing(action.control),
                 kScriptErrorExitCode);
        return c;
    };
    // Visibility and enabled state are checked before clicking, so a hidden or greyed button gives
    // its own message.
    auto click = [&](HWND c) {
        if (!IsWindowVisible(c))
            fail(action, dialog, control_name(action.control) + " is not visible",
                 kScriptErrorExitCode);
        if (!IsWindowEnabled(c))
            fail(action, dialog, control_name(action.control) + " is disabled",
                 kScriptErrorExitCode);
        if (!w95::click(c))
            fail(action, dialog, control_name(action.control) + " cannot be clicked",
                 kScriptErrorExitCode);
    };
    switch (action.kind) {
    case Action::Kind::set:
        // The text is sent straight to the control; false lets the next action run at once.
        SendMessageA(control(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(action.text.c_str()));
        return false;
    case Action::Kind::click:
        click(control());
        return true;
    case Action::Kind::check:
    case Action::Kind::uncheck: {
        HWND c = control();
        if (!is_class(c, "Button"))
            fail(action, dialog,
                 control_name(action.control) + " (class " + class_of(c) +
                     ") is not a check box or radio button",
                 kScriptErrorExitCode);
        // When the box is already in the wanted state nothing is done and the next action follows;
        // otherwise a real click changes it, so the dialog sees the same notification as from a
        // user.
        const bool checked = SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (checked == (action.kind == Action::Kind::check))
            return false;
        click(c);
        return true;
    }
    case Action::Kind::key:
        press_key(action.key.vk, action.key.shift, action.key.control, action.key.alt);
        return true;
    case Action::Kind::type:
        type_text(action.text); // every character has its key (checked on loading)
        return true;
    case Action::Kind::select: {
        HWND c = control();
        if (!is_class(c, "ListBox"))
            fail(action, dialog,
                 control_name(action.control) + " (class " + class_of(c) + ") is not a list box",
                 kScriptErrorExitCode);
        // The index must be below the item count: with 3 items, "select 1010 3" ends the run with
        // "has 3 items, no item 3".
        const LRESULT count = SendMessageA(c, LB_GETCOUNT, 0, 0);
        if (action.number >= count)
            fail(action, dialog,
                 control_name(action.control) + " has " + std::to_string(count) + " item" +
                     (count == 1 ? "" : "s") + ", no item " + std::to_string(action.number),
                 kScriptErrorExitCode);
        // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent by hand, and only when
        // the list box has LBS_NOTIFY, as a click would.
        SetFocus(c);
        SendMessageA(c, LB_SETCURSEL, static_cast<WPARAM>(action.number), 0);
        if (GetWindowLongA(c, GWL_STYLE) & LBS_NOTIFY)
            SendMessageA(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(c));
        return false;
    }
    case Action::Kind::wait:
        // True hands control back to the dialog; step's wait check at the top then holds the later
        // actions until the deadline.
        showing.wait_until = machine_deadline(std::chrono::milliseconds(action.number));
        return true;
    case Action::Kind::screenshot:
        if (!save_screenshot(action.text))
            fail(action, dialog, "cannot write the screenshot " + action.text,
                 kScriptErrorExitCode);
        return false;
    case Action::Kind::disk: {
        std::string error;
        // number holds the upper-case drive letter; an empty text (from "disk A: eject") takes the
        // disk out.
        if (!Machine::current().change_disk(static_cast<char>(action.number), action.text, error))
            fail(action, dialog, "cannot change the disk: " + error, kScriptErrorExitCode);
        return false;
    }
    case Action::Kind::shot:
        if (!save_window_png(dialog.window, action.text))
            fail(action, dialog, "cannot write the picture " + action.text, kScriptErrorExitCode);
        return false;
    case Action::Kind::expect: {
        std::string text;
        // The title is that of the modal window, not of a sheet's page.
        if (action.control.kind == ControlRef::Kind::title) {
            text = text_of(dialog.window);
        } else {
            // "message" is looked up as control 0xFFFF; a dialog without such a control fails with
            // the message-box wording of missing().
            const ControlRef ref = action.control.kind == ControlRef::Kind::message
                                       ? ControlRef{ControlRef::Kind::id, 0xFFFF, "message"}
                                       : action.control;
            HWND c = find_control(ref, dialog);
            if (!c)
                fail(action, dialog, dialog_name(dialog) + " " + missing(action.control),
                     kScriptErrorExitCode);
            // For a list box the selected item's text is compared; with no selection the text
            // stays empty.
            if (is_class(c, "ListBox")) {
                const LRESULT selected = SendMessageA(c, LB_GETCURSEL, 0, 0);
                if (selected >= 0) {
                    const LRESULT length = SendMessageA(c, LB_GETTEXTLEN, selected, 0);
                    std::string item(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
                    SendMessageA(c, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(item.data()));
                    // Cut at the first terminator, since LB_GETTEXTLEN may report more than
                    // LB_GETTEXT writes.
                    item.resize(std::strlen(item.c_str()));
                    text = item;
                }
            } else {
                text = text_of(c);
            }
        }
        // A pattern ending in '*' compares only what comes before the star (see text_matches).
        if (!text_matches(action.text, text))
            fail(action, dialog,
                 "expected " + control_name(action.control) + " of " + dialog_name(dialog) +
                     " to be " + quoted(action.text) + ", but it is " + quoted(text),
                 kExpectationFailedExitCode);
        return false;
    }
    }
    return false;
}

// Ends the process from inside the modal loop: streams are flushed by hand because std::_Exit runs
// no destructors and flushes nothing, and the description of the dialog follows the message on
// stderr.
void ScriptRunner::fail(const Action& action, const ModalDialog& dialog, const std::string& message,
                        int exit_code) {
    print("w95 script: " + script_.path + ":" + std::to_string(action.line) + ": " + message +
          " ('" + action.source + "'); ending with exit code " + std::to_string(exit_code) + "\n" +
          describe_dialog(dialog.window, dialog.template_id));
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

void run_script(Script script) {
    // The handler's copy of the shared_ptr keeps the runner alive for as long as the handler is
    // installed.
    auto runner = std::make_shared<ScriptRunner>(std::move(script));
    set_modal_idle_handler([runner](const ModalDialog& dialog) { return runner->answer(dialog); });
}

void install_script_from_environment() {
    // Stays in place until the first modal dialog waits, then gives way to
    // the script's runner (or to no handler at all).
    set_modal_idle_handler([](const ModalDialog& dialog) {
        // W95_SCRIPT is read when the first modal dialog waits, not when the process starts.
        const char* path = std::getenv("W95_SCRIPT");
        if (!path || !*path) {
            // Without a script the handler removes itself, so later dialogs do not read the
            // environment again.
            set_modal_idle_handler(nullptr);
            return false;
        }
        ScriptError error;
        std::optional<Script> script = load_script(path, error);
        if (!script) {
            print("w95 script: " + error.to_string() + "\n");
            std::fflush(nullptr);
            // A script that cannot be loaded ends the process with its path, and line when known,
            // on stderr.
            std::_Exit(kScriptErrorExitCode);
        }
        auto runner = std::make_shared<ScriptRunner>(std::move(*script));
        set_modal_idle_handler(
            [runner](const ModalDialog& waiting) { return runner->answer(waiting); });
        // The dialog that caused the load is answered in this same call rather than on the next
        // idle call.
        return runner->answer(dialog);
    });
}

namespace {

// Every process of the layer answers its dialogs from W95_SCRIPT.
[[maybe_unused]] const bool installed_at_start = (install_script_from_environment(), true);

} // namespace

} // namespace w95::automation
