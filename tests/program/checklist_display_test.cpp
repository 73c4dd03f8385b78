// checklist_display_test.cpp: the component check list in front of a
// person, on the interactive display with SDL's dummy video driver: a mouse
// click in a check square, the arrow keys and the space bar reach the list
// through the display, and OK closes the sub-component dialog.
#include "program_test.h"

#include "resources/resource.h"
#include "w95/display/display.h"
#include "w95/user/automation_hooks.h"
#include "wizard/clistbox.h"
#include "wizard/custom.h"

#include <windows.h>

#include <SDL.h>

#include <cstring>
#include <thread>
#include <vector>

using testing_support::ProgramTest;
using testing_support::WriteWin;

namespace {

class ChecklistDisplayTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("W95_DISPLAY", "sdl", 1);
        UseModule(W95_RESOURCE_MODULE);
        ASSERT_EQ(LoadRunStrings(), 0);
        std::strcpy(ProductDrive, "C:\\");
        ASSERT_TRUE(WriteWin("C:\\SETUP\\SETUP.INF",
                             "[Optional Components]\r\nHelp\r\nExtra\r\n"
                             "[Help]\r\nOptionDesc=Help Files\r\n[Extra]\r\nOptionDesc=Extra\r\n"));
        ASSERT_EQ(BuildCatalogue("C:\\SETUP\\SETUP.INF", &CatalogueRoot), 0);
    }
    void TearDown() override {
        w95::set_modal_idle_handler(nullptr);
        w95::stop_display();
        unsetenv("W95_DISPLAY");
        ProgramTest::TearDown();
    }
    static void Push(SDL_Event e) {
        SDL_PushEvent(&e);
        SDL_Delay(150);
    }
    static void Click(POINT at) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = at.x;
            e.button.y = at.y;
            Push(e);
        }
    }
    static void Key(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            Push(e);
        }
    }
};

TEST_F(ChecklistDisplayTest, APersonTogglesWithTheMouseAndTheKeyboard) {
    ASSERT_TRUE(w95::start_display("test"));
    Component* help = CatalogueRoot;
    Component* extra = help->NextSibling;
    *StateRef(help) = STATE_ON;
    std::thread person;
    // Once the dialog is up and drawn, a person acts on it: a click in the
    // square of Help Files, Down to Extra, the space bar, then OK.
    w95::set_modal_idle_handler([&](const w95::ModalDialog& d) {
        if (d.template_id != IDD_SUBCOMPONENTS || person.joinable())
            return false;
        HWND list = GetDlgItem(d.content, IDC_COMPONENTS);
        POINT square = {(help->CheckRect.left + help->CheckRect.right) / 2,
                        (help->CheckRect.top + help->CheckRect.bottom) / 2};
        ClientToScreen(list, &square);
        RECT ok;
        GetWindowRect(GetDlgItem(d.content, IDOK), &ok);
        const POINT ok_at = {(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
        person = std::thread([square, ok_at] {
            SDL_Delay(200);
            Click(square);
            Key(SDLK_DOWN);
            Key(SDLK_SPACE);
            Click(ok_at);
        });
        return false;
    });
    SubcomponentRoot = CatalogueRoot;
    OpenSubcomponents(NULL);
    if (person.joinable())
        person.join();
    EXPECT_EQ(StateOf(help), STATE_OFF);
    EXPECT_EQ(StateOf(extra), STATE_ON);
}

} // namespace
