// program_test.h: a fresh machine for tests of the setup program itself,
// with the message boxes it shows recorded (and answered), its resource
// module loaded from a built module file, and every global of its run reset
// before and after (ResetRunGlobals), so no test sees the last one's state.
#pragma once

#include "test_machine.h"

#include "control/globals.h"
#include "script/compont.h"
#include "w95/user/msgbox.h"
#include "wizard/utils.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

struct ShownBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

class ProgramTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ResetRunGlobals();
        w95::set_message_box_handler(
            [this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
                boxes_.push_back({owner, text, caption, type});
                return answer_;
            });
    }
    void TearDown() override {
        w95::set_message_box_handler(nullptr);
        FreeCatalogue(&CatalogueRoot);
        if (ResourceModule)
            FreeLibrary(ResourceModule);
        ResetRunGlobals();
        MachineTest::TearDown();
    }

    // Copies a built module file into the machine and makes it the resource module.
    void UseModule(const char* host_module) {
        if (ResourceModule)
            FreeLibrary(ResourceModule);
        ResourceModule = LoadBuiltModule(host_module, "C:\\SETUP\\_INSTALL.LOC");
        ASSERT_NE(ResourceModule, nullptr);
    }
    // A string of the resource module, or "" when it is missing.
    static std::string String(UINT id) {
        char text[1024];
        int n = LoadStringA(ResourceModule, id, text, sizeof text);
        return n > 0 ? std::string(text) : std::string();
    }

    std::vector<ShownBox> boxes_;
    int answer_ = IDOK; // what a box that needs a decision is answered
};

} // namespace testing_support
