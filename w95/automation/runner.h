// runner.h: carrying out an automation script (script.h) as the modal idle
// handler of the window system (automation_hooks.h), and the script a run
// is given through W95_SCRIPT.
#pragma once

#include "script.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace w95::automation {

// Answers waiting dialogs with a script's rules.  One runner serves every
// modal loop of the process, nested ones included.
class ScriptRunner {
  public:
    explicit ScriptRunner(Script script);

    // The modal idle handler: true when it acted on `dialog` (an action, or
    // a wait still running); false when no rule answers it or its rule has
    // nothing left to do.  Ends the process (kScriptErrorExitCode,
    // kExpectationFailedExitCode) when an action fails.
    bool answer(const ModalDialog& dialog);

  private:
    // One showing of a dialog (a sheet's page counts as its own showing) and
    // how far its rule has come.
    struct Showing {
        HWND window = nullptr;
        HWND content = nullptr;
        const Rule* rule = nullptr;
        size_t next = 0; // the next action to carry out
        std::optional<std::chrono::steady_clock::time_point> wait_until;
    };

    std::shared_ptr<Showing> showing_for(const ModalDialog& dialog);
    bool step(Showing& showing, const ModalDialog& dialog);
    // Carries out one action; true when the dialog must run before the next.
    bool perform(const Action& action, Showing& showing, const ModalDialog& dialog);
    [[noreturn]] void fail(const Action& action, const ModalDialog& dialog,
                           const std::string& message, int exit_code);

    Script script_;
    std::vector<int> fired_; // per rule: how many showings it answered
    std::mutex mutex_;       // guards fired_ and showings_ (never held while acting)
    std::vector<std::shared_ptr<Showing>> showings_;
};

// Makes `script` answer this process's modal dialogs (set_modal_idle_handler).
void run_script(Script script);

// What every process of the layer does when it starts: the first time a
// modal dialog waits, the script named by W95_SCRIPT (if any) is loaded and
// answers it and every later one.  A script that cannot be read or has a
// mistake ends the process then, with its path and line on stderr and exit
// code kScriptErrorExitCode.  Replaces the process's modal idle handler.
void install_script_from_environment();

} // namespace w95::automation
