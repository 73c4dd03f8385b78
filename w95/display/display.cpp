// display.cpp: the interactive display: the virtual screen in an SDL window,
// with the person's mouse and keyboard fed into the message queue.
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY, W95_DISPLAY=none, or SDL
// unable to open a window) nothing is installed and runs stay headless.
// Closing the window ends the process, as switching the machine off would.
#include "display.h"

#include "../gdi/surface.h"
#include "../user/automation_hooks.h"

#include <windows.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace w95 {

namespace {

// The open display: the window, its renderer and a streaming texture the size of the virtual
// screen when the display started; everything is null and zero while no display is open.
struct Display {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// The one display of the process; stop_display resets it to its empty state, and display_running
// looks only at its window.
Display g_display;

// SDL key codes to Windows virtual-key codes.
UINT virtual_key(SDL_Keycode key) {
    // SDL gives letters as lowercase ASCII, while virtual-key codes for letters are the uppercase
    // ASCII values; for example 'q' (0x71) becomes 0x51. Digits already match their virtual-key
    // codes.
    if (key >= 'a' && key <= 'z')
        return static_cast<UINT>(key - 'a' + 'A');
    if (key >= '0' && key <= '9')
        return static_cast<UINT>(key);
    // F1 to F12 run in sequence in both sets, so the offset carries over; for example F5 is VK_F1
    // + 4.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    // Keys with no mapping give 0, which feed drops.
    default:
        return 0;
    }
}

// Copies the virtual screen into the texture and shows it. Nothing is drawn when the screen's size
// no longer matches the size recorded at start, because the texture keeps that size and the row
// pitch is computed from the current width.
void present() {
    const Surface& screen = screen_surface();
    if (screen.width != g_display.width || screen.height != g_display.height)
        return;
    SDL_UpdateTexture(g_display.texture, nullptr, screen.pixels.data(),
                      screen.width * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderClear(g_display.renderer);
    SDL_RenderCopy(g_display.renderer, g_display.texture, nullptr, nullptr);
    SDL_RenderPresent(g_display.renderer);
}

// Turns one SDL event into window-system input; false when the window closed.
bool feed(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_MOUSEMOTION:
        post_mouse_input(POINT{e.motion.x, e.motion.y}, WM_MOUSEMOVE);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT message = 0;
        // Only the left and right buttons reach the queue; other buttons are ignored.
        if (e.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (message)
            post_mouse_input(POINT{e.button.x, e.button.y}, message);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (UINT vk = virtual_key(e.key.keysym.sym))
            post_key_input(vk, e.type == SDL_KEYDOWN);
        break;
    default:
        break;
    }
    return true;
}

// The input source installed by start_display. It repaints, then waits for an event for at most
// 100 ms, or less when the caller allows less. It then feeds that event and every other event
// already pending.
void wait_for_person(std::chrono::milliseconds longest) {
    present();
    SDL_Event e;
    // Examples: a limit of 2000 ms waits 100 ms, and a limit of 30 ms waits 30 ms.
    int timeout = static_cast<int>(std::min<long long>(longest.count(), 100));
    if (!SDL_WaitEventTimeout(&e, timeout))
        return;
    do {
        // Closing the window ends the whole process with status 1.
        if (!feed(e)) {
            std::fprintf(stderr, "w95: the display was closed\n");
            std::exit(1);
        }
    } while (SDL_PollEvent(&e));
}

// W95_DISPLAY=none always wins. Any other non-empty W95_DISPLAY opens a display. Otherwise a
// non-empty DISPLAY or WAYLAND_DISPLAY decides.
bool wanted() {
    const char* setting = std::getenv("W95_DISPLAY");
    if (setting && std::strcmp(setting, "none") == 0)
        return false;
    if (setting && *setting)
        return true; // e.g. "sdl": open one even without DISPLAY (SDL's own drivers)
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

} // namespace

// Calling this again while a display is open changes nothing.
bool start_display(const char* title) {
    if (g_display.window)
        return true;
    if (!wanted())
        return false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    Surface& screen = screen_surface();
    g_display.width = screen.width;
    g_display.height = screen.height;
    g_display.window = SDL_CreateWindow(title ? title : "w95", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, screen.width, screen.height, 0);
    if (g_display.window)
        g_display.renderer = SDL_CreateRenderer(g_display.window, -1, SDL_RENDERER_SOFTWARE);
    if (g_display.renderer)
        g_display.texture =
            SDL_CreateTexture(g_display.renderer, SDL_PIXELFORMAT_ARGB8888,
                              SDL_TEXTUREACCESS_STREAMING, screen.width, screen.height);
    // When any of the window, renderer or texture fails to be made, stop_display tears down what
    // was made, and the run stays headless.
    if (!g_display.texture) {
        stop_display();
        return false;
    }
    // The input source is installed only after every SDL object exists.
    set_input_source(wait_for_person);
    return true;
}

// The input source is removed first, so nothing waits on the display while it is torn down. Each
// object is checked before it is destroyed, so a partly built display is handled too.
void stop_display() {
    set_input_source(nullptr);
    if (g_display.texture)
        SDL_DestroyTexture(g_display.texture);
    if (g_display.renderer)
        SDL_DestroyRenderer(g_display.renderer);
    if (g_display.window)
        SDL_DestroyWindow(g_display.window);
    g_display = Display{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool display_running() {
    return g_display.window != nullptr;
}

} // namespace w95
