// display_test.cpp: the interactive display, on SDL's dummy video driver:
// a person's key press and mouse click reach a dialog through the window.
#include "test_machine.h"

#include "w95/display/display.h"

#include <windows.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using testing_support::MachineTest;

namespace {

class DisplayTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("W95_DISPLAY", "sdl", 1);
        module_ = LoadBuiltModule(USER_TEST_MODULE, "C:\\TEST\\USERTEST.LOC");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        w95::stop_display();
        unsetenv("W95_DISPLAY");
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Pushes SDL events from another thread, as a person would act while the
    // dialog waits.
    static void Later(std::function<void()> act) {
        std::thread([act] {
            SDL_Delay(300);
            act();
        }).detach();
    }
    static void PushKey(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            SDL_PushEvent(&e);
        }
    }

    HMODULE module_ = nullptr;
};

// Ends the dialog with the id of the button pressed.
INT_PTR CALLBACK Plain(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST_F(DisplayTest, OpensOnlyWhenThereIsADisplay) {
    setenv("W95_DISPLAY", "none", 1);
    EXPECT_FALSE(w95::start_display());
    setenv("W95_DISPLAY", "sdl", 1);
    ASSERT_TRUE(w95::start_display("test"));
    EXPECT_TRUE(w95::display_running());
}

TEST_F(DisplayTest, EscapeFromTheKeyboardEndsTheDialog) {
    ASSERT_TRUE(w95::start_display("test"));
    Later([] { PushKey(SDLK_ESCAPE); });
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(200), NULL, Plain, 0), IDCANCEL);
}

TEST_F(DisplayTest, AClickOnOkEndsTheDialog) {
    ASSERT_TRUE(w95::start_display("test"));
    static std::atomic<long> x{0}, y{0};
    // Find where OK is once the dialog is up, then click there.
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, IDOK), &r);
            x = (r.left + r.right) / 2;
            y = (r.top + r.bottom) / 2;
        }
        return Plain(dialog, message, wParam, lParam);
    };
    Later([] {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(x.load());
            e.button.y = static_cast<int>(y.load());
            SDL_PushEvent(&e);
        }
    });
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(200), NULL, proc, 0), IDOK);
}

} // namespace
