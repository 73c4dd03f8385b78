// input.cpp: keyboard and mouse input as a keyboard and a mouse make it:
// the US keyboard layout of TranslateMessage, which window an event goes to
// (focus, capture, the window under the mouse), double clicks, and the input
// functions of automation_hooks.h.  Owns each thread's record of the
// modifier keys and the last click.
#include "input.h"

#include "automation_hooks.h"
#include "paint.h"
#include "queue.h"

#include <array>
#include <atomic>
#include <cstdlib>

namespace w95 {

namespace {

// Pairs a virtual key with the character it types alone and with Shift. Both lookup directions
// scan kPunctuation, which uses this type.
struct Shifted {
    UINT vk;
    char plain;
    char shifted;
};

// The digit row is listed here so that shifted digits give punctuation; letters and numpad keys
// are handled in code.
constexpr std::array<Shifted, 21> kPunctuation = {{
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},     {'0', '0', ')'},
    {'1', '1', '!'},          {'2', '2', '@'},           {'3', '3', '#'},
    {'4', '4', '$'},          {'5', '5', '%'},           {'6', '6', '^'},
    {'7', '7', '&'},          {'8', '8', '*'},           {'9', '9', '('},
}};

// What this thread's posted input has said so far: modifier keys held, and
// the last left press (for double clicks).
struct PostedInput {
    // Indexed by the low byte of the virtual key. An entry is true while that key's last posted
    // event was a press.
    std::array<bool, 256> down{};
    HWND last_click_window = nullptr;
    POINT last_click_point{};
    DWORD last_click_time = 0;
    // Set once a press turns into a double click, so a third quick press starts a new pair instead
    // of making another double click.
    bool last_click_was_double = false;
};

PostedInput& posted_input() {
    // Each thread that posts input keeps its own record.
    thread_local PostedInput state;
    return state;
}

constexpr DWORD kDoubleClickTime = 500; // milliseconds, as Windows's default

} // namespace

int character_of_key(UINT vk, bool shift, bool control, bool caps_lock) {
    // Control with a letter gives the codes 1 to 26; for example, Ctrl+C gives 'C'-'A'+1 = 3.
    // Otherwise Shift and Caps Lock cancel each other: either one alone gives the capital, both
    // together give lower case.
    if (vk >= 'A' && vk <= 'Z') {
        if (control)
            return static_cast<int>(vk - 'A' + 1);
        return (shift != caps_lock) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return control ? '\n' : '\r';
    case VK_BACK:
        return control ? 0x7F : '\b';
    case VK_TAB:
        return control ? 0 : '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        break;
    }
    // Numpad digits type digits whatever Shift or Control says, because this test comes before the
    // Control check.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return static_cast<int>('0' + vk - VK_NUMPAD0);
    if (control)
        return 0;
    // e.g. VK_OEM_2 gives '/' plain and '?' with Shift; keys in neither table give 0.
    for (const Shifted& k : kPunctuation)
        if (k.vk == vk)
            return shift ? k.shifted : k.plain;
    return 0;
}

bool key_for_character(char c, UINT& vk, bool& shift) {
    shift = false;
    if (c >= 'a' && c <= 'z') {
        // '\r' and '\n' both map to VK_RETURN, so going back through character_of_key gives '\r'.
        vk = static_cast<UINT>(c - 'a' + 'A');
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        vk = static_cast<UINT>(c);
        shift = true;
        return true;
    }
    switch (c) {
    case ' ':
        vk = VK_SPACE;
        return true;
    case '\r':
    case '\n':
        vk = VK_RETURN;
        return true;
    case '\t':
        vk = VK_TAB;
        return true;
    case '\b':
        vk = VK_BACK;
        return true;
    default:
        break;
    }
    for (const Shifted& k : kPunctuation) {
        if (k.plain == c || k.shifted == c) {
            vk = k.vk;
            // Shift is set only for the shifted column: ':' finds VK_OEM_1 with shift true, ';'
            // with false, and '0' to '9' match the plain column.
            shift = k.shifted == c && k.plain != c;
            return true;
        }
    }
    return false;
}

MouseTarget window_at_screen_point(POINT p) {
    std::vector<HWND> tops = top_level_windows();
    Window* current = nullptr;
    // top_level_windows is scanned from its end, so later entries are taken as lying on top.
    // Hidden and destroying windows are passed over.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find_window(*it);
        if (w && w->is_visible_flag() && !w->destroying && contains(w->rect, p)) {
            current = w;
            break;
        }
    }
    if (!current)
        return {};
    for (;;) {
        const RECT on_screen = window_rect_on_screen(*current);
        const POINT in_window{p.x - on_screen.left, p.y - on_screen.top};
        // A point in the frame, outside the client area, ends the descent with frame_hit_test's
        // answer for that window.
        if (!contains(client_area_in_window(*current), in_window))
            return {current->handle, frame_hit_test(*current, in_window)};
        Window* next = nullptr;
        // Children are tried in list order, front first, which is where SetWindowPos puts
        // HWND_TOP. Disabled children are skipped, so the point falls to the parent. The
        // WM_NCHITTEST handler may destroy the child, so it is looked up again.
        for (HWND child : current->children) {
            Window* c = find_window(child);
            if (!c || !c->is_visible_flag() || !window_is_enabled(*c) ||
                !contains(window_rect_on_screen(*c), p))
                continue;
            const LRESULT hit = SendMessageA(child, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
            if (hit == HTTRANSPARENT || !find_window(child))
                continue;
            next = c;
            break;
        }
        if (!next)
            return {current->handle, HTCLIENT};
        current = next;
    }
}

namespace {

// Markers of raw input in a queue (in the system's message range, never
// given to a window).  A raw message's time is a serial number that finds it
// again; its wParam is the key or mouse message, its pt the screen point.
constexpr UINT kRawKey = 0x03FE;
constexpr UINT kRawMouse = 0x03FF;
// The serial is shared by all threads and starts at 1.
std::atomic<DWORD> next_raw_serial{1};

void post_raw(UINT marker, WPARAM wparam, LPARAM lparam, POINT pt) {
    MSG m{};
    m.message = marker;
    m.wParam = wparam;
    m.lParam = lparam;
    // time holds the serial, not a clock; cooking sets the real tick count.
    m.time = next_raw_serial++;
    m.pt = pt;
    current_queue().post(m);
}

bool cook_key(const MSG& raw, MSG& out) {
    MessageQueue& queue = current_queue();
    // Keys go to the focus window, or to the active window when there is none. If neither exists,
    // the event is dropped.
    HWND target = queue.focus ? queue.focus : queue.active;
    if (!find_window(target))
        return false;
    out = MSG{};
    out.hwnd = target;
    out.message = static_cast<UINT>(raw.wParam);
    // The low byte of the raw lParam is the virtual key and becomes wParam; that byte is then
    // replaced by a repeat count of 1. For example, a key-up of 0x41 has bits 0x41|3<<30, which
    // gives wParam 0x41 and lParam 0xC0000001.
    out.wParam = static_cast<WPARAM>(raw.lParam & 0xFF);
    out.lParam = static_cast<LPARAM>(static_cast<DWORD>(raw.lParam) & 0xFFFFFF00u) | 1;
    out.time = GetTickCount();
    out.pt = queue.message_pos;
    return true;
}

bool cook_mouse(const MSG& raw, MSG& out) {
    MessageQueue& queue = current_queue();
    PostedInput& state = posted_input();
    const POINT p = raw.pt;
    UINT message = static_cast<UINT>(raw.wParam);
    // message_pos is updated even if the event is dropped later, and key events cooked afterwards
    // carry this point.
    queue.message_pos = p;
    MouseTarget target;
    // While capture is set, every mouse event goes to the capture window as a client hit, without
    // hit testing.
    if (queue.capture && find_window(queue.capture))
        target = {queue.capture, HTCLIENT};
    else
        target = window_at_screen_point(p);
    Window* w = find_window(target.window);
    if (!w)
        return false;
    Window& top = top_level_of(*w);
    if (!window_is_enabled(top))
        return false; // the owner of a modal dialog takes no input
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
    // A button press on an inactive top-level window activates it first. Activation may destroy
    // the target, so it is looked up again.
    if (press && queue.active != top.handle) {
        activate_window(top.handle);
        if ((w = find_window(target.window)) == nullptr)
            return false;
    }
    out = MSG{};
    out.hwnd = target.window;
    out.time = GetTickCount();
    out.pt = p;
    if (target.hit != HTCLIENT) {
        // The message moves by the same offset from the client range to the non-client range.
        // wParam holds the hit code and lParam the screen point.
        out.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        out.wParam = static_cast<WPARAM>(target.hit);
        out.lParam = MAKELPARAM(p.x, p.y);
        return true;
    }
    if (message == WM_LBUTTONDOWN) {
        // A press pairs with the last one when it is in the same window, within 500 ms, within 2
        // pixels on each axis, and the last was not already a double. A class without CS_DBLCLKS
        // still has the press recorded but receives a plain button-down.
        const bool again = state.last_click_window == target.window &&
                           !state.last_click_was_double &&
                           out.time - state.last_click_time <= kDoubleClickTime &&
                           std::abs(p.x - state.last_click_point.x) <= 2 &&
                           std::abs(p.y - state.last_click_point.y) <= 2;
        if (again && (w->window_class->style & CS_DBLCLKS)) {
            message = WM_LBUTTONDBLCLK;
            state.last_click_was_double = true;
        } else {
            state.last_click_was_double = false;
        }
        state.last_click_window = target.window;
        state.last_click_point = p;
        state.last_click_time = out.time;
    }
    const POINT origin = client_origin_on_screen(*w);
    WPARAM keys = 0;
    // For presses the button bits come from the message itself; for moves, the left bit comes from
    // queue.keys. Button-up messages get neither.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
        (message == WM_MOUSEMOVE && (queue.keys[VK_LBUTTON] & 0x80)))
        keys |= MK_LBUTTON;
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK)
        keys |= MK_RBUTTON;
    if (queue.keys[VK_SHIFT] & 0x80)
        keys |= MK_SHIFT;
    if (queue.keys[VK_CONTROL] & 0x80)
        keys |= MK_CONTROL;
    out.message = message;
    out.wParam = keys;
    // Client coordinates: the screen point minus the client origin.
    out.lParam = MAKELPARAM(p.x - origin.x, p.y - origin.y);
    return true;
}

} // namespace

bool is_raw_input(const MSG& message) {
    // Raw markers never carry a window, which keeps them apart from window messages with the same
    // number.
    return !message.hwnd && (message.message == kRawKey || message.message == kRawMouse);
}

bool cook_input(const MSG& raw, MSG& cooked) {
    // Anything that is not kRawKey is cooked as mouse input, so only messages that pass
    // is_raw_input belong here.
    return raw.message == kRawKey ? cook_key(raw, cooked) : cook_mouse(raw, cooked);
}

void post_key_input(UINT vk, bool down) {
    PostedInput& state = posted_input();
    state.down[vk & 0xFF] = down;
    // Alt counts only while Control is not held, so Ctrl+Alt combinations post plain key messages.
    // Alt's own press and release are always system keys.
    const bool alt = state.down[VK_MENU] && !state.down[VK_CONTROL];
    const UINT message = alt || vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                                              : (down ? WM_KEYDOWN : WM_KEYUP);
    // lParam as the keyboard gives it: the key in the low byte here, the
    // context and transition bits above.
    const DWORD bits = (vk & 0xFF) | (alt ? (1u << 29) : 0u) | (down ? 0u : (3u << 30));
    // Key events carry the current mouse point as pt; cook_key does not read it.
    post_raw(kRawKey, message, static_cast<LPARAM>(bits), current_queue().message_pos);
}

void post_mouse_input(POINT p, UINT message) {
    post_raw(kRawMouse, message, 0, p);
}

void press_key(UINT vk, bool shift, bool control, bool alt) {
    // Modifiers go down in the order Shift, Control, Alt and come up in reverse, around one press
    // and release of the key.
    if (shift)
        post_key_input(VK_SHIFT, true);
    if (control)
        post_key_input(VK_CONTROL, true);
    if (alt)
        post_key_input(VK_MENU, true);
    post_key_input(vk, true);
    post_key_input(vk, false);
    if (alt)
        post_key_input(VK_MENU, false);
    if (control)
        post_key_input(VK_CONTROL, false);
    if (shift)
        post_key_input(VK_SHIFT, false);
}

bool type_text(const std::string& text) {
    UINT vk;
    bool shift;
    // The whole string is checked before anything is posted, so text with any unsupported
    // character posts nothing and returns false.
    for (char c : text)
        if (!key_for_character(c, vk, shift))
            return false;
    for (char c : text) {
        key_for_character(c, vk, shift);
        press_key(vk, shift);
    }
    return true;
}

// The middle of the part of a window that shows on the screen.
static bool middle_of(HWND handle, POINT& p) {
    Window* w = find_window(handle);
    if (!w || !window_is_visible(*w))
        return false;
    Window& top = top_level_of(*w);
    RECT visible = visible_part_in_top_level(*w, false);
    // visible_part_in_top_level gives top-level coordinates; adding the top-level rect turns them
    // into screen coordinates.
    visible = offset(visible, top.rect.left, top.rect.top);
    if (rect_empty(visible))
        return false;
    // e.g. visible {10,20,110,70} gives (60,45).
    p = {(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    return true;
}

bool click(HWND window) {
    POINT p;
    if (!middle_of(window, p))
        return false;
    click_at(p);
    return true;
}

bool double_click(HWND window) {
    POINT p;
    if (!middle_of(window, p))
        return false;
    posted_input().last_click_window = nullptr; // a fresh pair of clicks
    // Two clicks at one point. The second becomes WM_LBUTTONDBLCLK when cook_mouse sees it within
    // the double-click time and the window's class has CS_DBLCLKS.
    click_at(p);
    click_at(p);
    return true;
}

void click_at(POINT p) {
    // A button-down and then a button-up, both at p; no mouse move is posted before them.
    post_mouse_input(p, WM_LBUTTONDOWN);
    post_mouse_input(p, WM_LBUTTONUP);
}

} // namespace w95

extern "C" HWND WINAPI WindowFromPoint(POINT point) {
    // Only the window is returned and the hit code is dropped. The result is null when no visible
    // top-level window contains the point.
    return w95::window_at_screen_point(point).window;
}
