// dialog_steps.h: modal loops answered step by step.  Once installed, each
// time a modal loop waits (the modal idle hook), the next queued step runs
// with the dialog the loop is running, and every dialog the hook saw is
// kept in `seen`.  A loop that waits with no step left fails the test and is
// closed as the fixture says, so no test waits for a person.
#pragma once

#include "w95/user/automation_hooks.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace testing_support {

using DialogStep = std::function<void(const w95::ModalDialog&)>;

class DialogSteps : public std::deque<DialogStep> {
  public:
    using std::deque<DialogStep>::operator=;

    // Becomes the modal idle handler; `close` ends a loop that waits when no
    // step is left.
    void Install(DialogStep close) {
        w95::set_modal_idle_handler([this, close](const w95::ModalDialog& d) {
            seen.push_back(d);
            if (empty()) {
                ADD_FAILURE() << "\"" << d.title << "\" (template " << d.template_id
                              << ") waited with no step left\n"
                              << w95::describe_dialog(d.window, d.template_id);
                close(d);
                return true;
            }
            DialogStep step = std::move(front());
            pop_front();
            step(d);
            return true;
        });
    }
    void Uninstall() { w95::set_modal_idle_handler(nullptr); }

    std::vector<w95::ModalDialog> seen;
};

} // namespace testing_support
