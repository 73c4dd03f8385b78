// msgbox.cpp: MessageBoxA as a dialog built in memory (icon, wrapped text,
// buttons laid out as Windows 95 lays them out), answered by the handler of
// msgbox.h, by automation, by a person, or by the headless rule.  Owns the
// process's message box handler.
#include "msgbox.h"

#include "../kernel/kernel.h"
#include "dialog.h"
#include "draw.h"
#include "modal.h"
#include "window.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace w95 {

namespace {

// Holds the handler together with the mutex that guards it, so that set_message_box_handler and
// current_handler read and write one slot.
struct HandlerSlot {
    std::mutex mutex;
    MessageBoxHandler handler;
};

// A function-local static is built on first use, so a handler set before any box is shown and one
// read later always reach the same slot.
HandlerSlot& handler_slot() {
    static HandlerSlot slot;
    return slot;
}

// The lock is held only while copying, and the caller runs the copy after the lock is gone. A
// handler that shows a box of its own therefore re-enters here without blocking, and a handler set
// during a call does not change the call already running.
MessageBoxHandler current_handler() {
    HandlerSlot& slot = handler_slot();
    std::lock_guard lock(slot.mutex);
    return slot.handler; // a copy: the handler may show a box itself
}

// id is what EndDialog returns and what a handler's answer is matched against; name sizes the
// buttons and is what stderr shows; label goes to the button control, where & marks the mnemonic.
struct Button {
    int id;
    const char* name;  // as printed
    const char* label; // as shown, with its mnemonic
};

// The buttons of an MB_ button kind, in the order the box shows them; empty
// for a kind that does not exist.
std::vector<Button> buttons_of(UINT type) {
    // Only the MB_TYPEMASK bits count, so icon and default-button bits do not matter: MB_YESNO |
    // MB_ICONQUESTION gives Yes, No. Any value not listed gives an empty list, which makes
    // MessageBoxA fail.
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {{IDOK, "OK", "OK"}};
    case MB_OKCANCEL:
        return {{IDOK, "OK", "OK"}, {IDCANCEL, "Cancel", "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort", "&Abort"},
                {IDRETRY, "Retry", "&Retry"},
                {IDIGNORE, "Ignore", "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes", "&Yes"}, {IDNO, "No", "&No"}, {IDCANCEL, "Cancel", "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes", "&Yes"}, {IDNO, "No", "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry", "&Retry"}, {IDCANCEL, "Cancel", "Cancel"}};
    default:
        return {};
    }
}

enum class Icon { none, stop, question, exclamation, information };

// windows.h gives MB_ICONSTOP and MB_ICONERROR the value of MB_ICONHAND, MB_ICONWARNING that of
// MB_ICONEXCLAMATION and MB_ICONINFORMATION that of MB_ICONASTERISK, so those flags land on the
// same icons.
Icon icon_of(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return Icon::stop;
    case MB_ICONQUESTION:
        return Icon::question;
    case MB_ICONEXCLAMATION:
        return Icon::exclamation;
    case MB_ICONASTERISK:
        return Icon::information;
    default:
        return Icon::none;
    }
}

// The icon's word in the header line of the printed box.
const char* icon_name(Icon icon) {
    switch (icon) {
    case Icon::stop:
        return "stop (error)";
    case Icon::question:
        return "question";
    case Icon::exclamation:
        return "exclamation (warning)";
    case Icon::information:
        return "information";
    default:
        return "none";
    }
}

// MB_DEFBUTTONn sits in bits 8 to 11, so shifting by 8 gives a zero-based index: MB_DEFBUTTON2
// gives 1. An index past the last button falls back to the first; MB_DEFBUTTON3 on OK/Cancel gives
// 2, which is not below 2, so 0.
size_t default_index(UINT type, size_t count) {
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < count ? index : 0;
}

// The box as printed: caption, icon, the text line by line, the buttons.
std::string describe_box(const std::string& text, const std::string& caption, UINT type,
                         const std::vector<Button>& buttons) {
    // The caption is quoted as given, so an empty caption prints as "".
    std::string out =
        "[message box] \"" + caption + "\" (icon: " + icon_name(icon_of(type)) + ")\n";
    size_t start = 0;
    // Using <= instead of < means empty text still prints one empty line, and text ending in a
    // newline prints a final empty line: "a\nb" gives "a" and "b", "a\n" gives "a" and "". A
    // trailing \r is dropped, so CRLF text prints like LF text.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += "    " + line + "\n";
        // When no newline is left, end is text.size(), and start moves one past it, which ends the
        // loop.
        start = end + 1;
    }
    out += "   ";
    for (const Button& b : buttons)
        out += std::string(" [") + b.name + "]";
    // A box with one button has no choice to make, so its default is not printed.
    if (buttons.size() > 1)
        out +=
            std::string("  (default: ") + buttons[default_index(type, buttons.size())].name + ")";
    out += "\n";
    return out;
}

// A handler may return an ID that is not one of the box's buttons; it then prints as "button N"
// with its number.
std::string name_of(int id, const std::vector<Button>& buttons) {
    for (const Button& b : buttons)
        if (b.id == id)
            return b.name;
    return "button " + std::to_string(id);
}

// Flushed at once, so each box and answer reaches stderr before whatever the process does next.
void print(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// ---- The dialog ----

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;
// Layout sizes in pixels: the margin around the content and between the icon and the text, the
// icon's square, and the height of a button and the gap between buttons.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// The name of the window property that carries the Box pointer from WM_INITDIALOG to WM_DESTROY.
constexpr const char* kBoxProperty = "w95 message box";

// Lives on MessageBoxA's stack for the whole modal run; the dialog holds only a pointer to it.
struct Box {
    HWND owner = nullptr; // as given, for the handler
    std::string text;
    std::string caption;
    UINT type = 0;
    std::vector<Button> buttons;
};

// Null before WM_INITDIALOG has set the property and after WM_DESTROY has removed it, which is why
// the procedure checks it.
Box* box_of(HWND dialog) {
    return static_cast<Box*>(GetPropA(dialog, kBoxProperty));
}

// Draws into the 32-pixel square at the item's top-left. Stop: a dark red disc, a red disc inset
// one pixel, and a white cross made of 14 stepped 3-by-1 strokes per diagonal. Exclamation: a
// black triangle whose half-width grows by one pixel every two rows (1 on row 0, 15 on row 29),
// filled yellow one pixel inside, except on its first two rows and its last.
void draw_icon(HDC dc, const RECT& r, Icon icon) {
    const int x = r.left;
    const int y = r.top;
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    HFONT glyph_font = dialog_font("MS Sans Serif", 16, true);
    const RECT glyph{x, y + 1, x + kIconSize, y + kIconSize};
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    switch (icon) {
    case Icon::stop:
        fill_disc(dc, x, y, kIconSize, RGB(128, 0, 0));
        fill_disc(dc, x + 1, y + 1, kIconSize - 2, RGB(255, 0, 0));
        for (int i = 0; i < 14; ++i) {
            fill_rect(dc, {x + 9 + i, y + 9 + i, x + 12 + i, y + 10 + i}, white);
            fill_rect(dc, {x + 20 - i, y + 9 + i, x + 23 - i, y + 10 + i}, white);
        }
        break;
    case Icon::question:
    case Icon::information:
        fill_disc(dc, x, y, kIconSize, black);
        fill_disc(dc, x + 1, y + 1, kIconSize - 2, white);
        draw_text(dc, glyph_font, icon == Icon::question ? "?" : "i", glyph, centred,
                  RGB(0, 0, 255));
        break;
    case Icon::exclamation:
        for (int row = 0; row < 30; ++row) {
            const int half = row / 2 + 1;
            const int cx = x + kIconSize / 2;
            fill_rect(dc, {cx - half, y + 1 + row, cx + half, y + 2 + row}, black);
            if (row > 1 && row < 29 && half > 1)
                fill_rect(dc, {cx - half + 1, y + 1 + row, cx + half - 1, y + 2 + row},
                          RGB(255, 255, 0));
        }
        draw_text(dc, glyph_font, "!", RECT{x, y + 6, x + kIconSize, y + kIconSize}, centred,
                  black);
        break;
    default:
        break;
    }
}

// Lays the box out in pixels and makes its controls (WM_INITDIALOG).
void build(HWND dialog, Box& box) {
    // Measures the text, then the buttons, then the client size from these, and resizes the dialog
    // before making the controls at the positions worked out here.
    HFONT font = message_font();
    const Icon icon = icon_of(box.type);
    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);

    // The text, wrapped to at most five eighths of the screen.
    RECT text{
        0, 0,
        std::max(screen_w * 5 / 8 - 2 * kMargin - (icon != Icon::none ? kIconSize + kMargin : 0),
                 80),
        0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // DT_CALCRECT only measures: it sets right and bottom to the wrapped text's size. The width is
    // limited to five eighths of the screen less the margins and the icon column, but never below
    // 80. For a 640-pixel screen with an icon: 400 - 24 - 44 = 332.
    DrawTextA(dc, box.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int text_w = text.right - text.left;
    // At least one line high, so empty text still keeps a line between the icon and the buttons.
    const int text_h = std::max<int>(text.bottom - text.top, text_extent(font, "X").cy);

    // Each button is at least 75 wide, and all are as wide as the widest printed name plus 16.
    int button_w = 75;
    for (const Button& b : box.buttons)
        button_w = std::max<int>(button_w, text_extent(font, b.name).cx + 16);
    const int count = static_cast<int>(box.buttons.size());
    // Three buttons of 75 take 3 * 75 + 2 * 6 = 237.
    const int buttons_w = count * button_w + (count - 1) * kButtonGap;

    const int text_left = kMargin + (icon != Icon::none ? kIconSize + kMargin : 0);
    const int content_h = std::max(text_h, icon != Icon::none ? kIconSize : 0);
    // A text shorter than the icon is centred on it vertically.
    const int text_top = kMargin + (content_h - text_h) / 2;
    const int buttons_top = kMargin + content_h + kMargin + 4;
    // Wide enough for the caption in the bold font, plus room for the frame and the close box.
    const int caption_w = text_extent(message_font(true), box.caption).cx + 3 * kMargin + 16;
    // Example: an OK-only box without an icon, with text 200 wide and a short caption, needs
    // max(224, 99, caption_w, 120) = 224.
    const int client_w =
        std::max({text_left + text_w + kMargin, buttons_w + 2 * kMargin, caption_w, 120});
    const int client_h = buttons_top + kButtonHeight + kMargin;

    Window* w = find_window(dialog);
    // Without a record of the window, the box is left with no controls and no default button.
    if (!w)
        return;
    RECT frame{0, 0, client_w, client_h};
    // Turns the client size into a frame size using the dialog's own styles. The frame is then
    // centred on the screen, clamped to 0 so that a box larger than the screen starts at its
    // top-left.
    AdjustWindowRectEx(&frame, w->style, FALSE, w->ex_style);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, std::max(0, (screen_w - width) / 2),
                 std::max(0, (screen_h - height) / 2), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    HINSTANCE instance = nullptr;
    // Owner-drawn: box_procedure paints it on WM_DRAWITEM, matched by kIconId.
    if (icon != Icon::none)
        CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, kMargin,
                        kMargin + (content_h - kIconSize) / 2, kIconSize, kIconSize, dialog,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kIconId)), instance, nullptr);
    // Uses the same width, and SS_NOPREFIX like the measurement's DT_NOPREFIX, so the text wraps
    // and shows & exactly as it was measured.
    HWND label = CreateWindowExA(
        0, "Static", box.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, text_left,
        text_top, text_w, text_h, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTextId)),
        instance, nullptr);
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const size_t def = default_index(box.type, box.buttons.size());
    // The row of buttons is centred in the client area.
    int x = (client_w - buttons_w) / 2;
    HWND default_button = nullptr;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        // Every button is a tab stop; only the first starts a group, so all of them form one
        // group.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
        style |= i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        HWND b = CreateWindowExA(0, "Button", box.buttons[i].label, style, x, buttons_top, button_w,
                                 kButtonHeight, dialog,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(box.buttons[i].id)),
                                 instance, nullptr);
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (i == def)
            default_button = b;
        x += button_w + kButtonGap;
    }
    // box.buttons is never empty here, because MessageBoxA returned before making the dialog, and
    // default_index keeps def in range. The ID is set so that Enter presses the default button.
    SendMessageA(dialog, DM_SETDEFID, box.buttons[def].id, 0);
    if (default_button)
        SetFocus(default_button);
}

bool has_button(const Box& box, int id) {
    for (const Button& b : box.buttons)
        if (b.id == id)
            return true;
    return false;
}

INT_PTR CALLBACK box_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        // lparam is the &box that MessageBoxA passed to create_dialog. It is stored before build
        // runs so that later messages can find the box.
        SetPropA(dialog, kBoxProperty, reinterpret_cast<HANDLE>(lparam));
        build(dialog, *reinterpret_cast<Box*>(lparam));
        return FALSE; // the default button has the focus already
    case WM_COMMAND: {
        Box* box = box_of(dialog);
        if (!box)
            return FALSE;
        const int id = LOWORD(wparam);
        // Any of the box's own buttons ends it with that ID. An IDCANCEL (as Escape gives) on a
        // box with Yes/No or Abort/Retry/Ignore matches no button and is swallowed, so such a box
        // can only be answered with a button.
        if (has_button(*box, id))
            EndDialog(dialog, id);
        else if (id == IDCANCEL && box->buttons.size() == 1)
            EndDialog(dialog, IDOK); // Escape closes a box with only OK
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        Box* box = box_of(dialog);
        // The icon is the only owner-drawn control; every other WM_DRAWITEM is left unhandled.
        if (!item || !box || item->CtlID != kIconId)
            return FALSE;
        draw_icon(item->hDC, item->rcItem, icon_of(box->type));
        return TRUE;
    }
    case WM_DESTROY:
        // After this, box_of returns null, so no message that arrives later touches the Box once
        // MessageBoxA's frame is gone.
        RemovePropA(dialog, kBoxProperty);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Set under the same mutex that current_handler copies under. Moving in an empty function removes
// the handler, so the boxes that follow go on to automation, a person or the headless rule.
void set_message_box_handler(MessageBoxHandler handler) {
    HandlerSlot& slot = handler_slot();
    std::lock_guard lock(slot.mutex);
    slot.handler = std::move(handler);
}

} // namespace w95

using namespace w95;

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    Box box;
    box.buttons = buttons_of(uType);
    // A type with no known button kind fails with ERROR_INVALID_PARAMETER and returns 0 before any
    // window exists.
    if (box.buttons.empty()) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    box.owner = hWnd;
    box.text = lpText ? lpText : "";
    box.caption = lpCaption ? lpCaption : "Error"; // Windows's default caption
    box.type = uType;
    const bool ok_only = box.buttons.size() == 1;
    // The dialog is owned only by a window this layer knows; box.owner keeps the raw hWnd so the
    // handler sees what the caller passed.
    HWND owner = find_window(hWnd) ? hWnd : nullptr;

    // A template with no controls: build makes them on WM_INITDIALOG, once the text's size is
    // known.
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.title = box.caption;
    t.has_font = true;
    t.point_size = 8;
    t.face = "MS Sans Serif";
    HWND dialog =
        create_dialog(nullptr, t, owner, box_procedure, reinterpret_cast<LPARAM>(&box), 0, true);
    if (!dialog)
        return 0;

    // The lambdas hold &box by reference; this holds because run_dialog_box returns before box
    // leaves scope. The result is the value given to EndDialog, by a button or by answer_first.
    const INT_PTR result = run_dialog_box(dialog, owner, [&box, dialog, ok_only](ModalLoop& loop) {
        // The title is read from the window on each call, so the idle handler sees its current
        // text.
        loop.describe = [dialog] {
            ModalDialog m;
            m.kind = ModalKind::message_box;
            m.window = m.content = dialog;
            m.title = window_text(dialog);
            return m;
        };
        // Runs whenever the queue is empty, before the idle handler. With no handler it returns
        // false and the next answerers are tried. Otherwise it prints the box, takes the handler's
        // answer, forces IDOK on an OK-only box, prints the answer and ends the dialog with it,
        // whether or not it is one of the box's buttons.
        loop.answer_first = [&box, dialog, ok_only] {
            MessageBoxHandler handler = current_handler();
            if (!handler)
                return false;
            print(describe_box(box.text, box.caption, box.type, box.buttons));
            int answer = handler(box.owner, box.text, box.caption, box.type);
            if (ok_only)
                answer = IDOK;
            print("    -> " + name_of(answer, box.buttons) + "\n");
            EndDialog(dialog, answer);
            return true;
        };
        // The headless rule prints the same text as the handler path, not the generic form of
        // describe_dialog.
        loop.print = [&box](const ModalDialog&) {
            return describe_box(box.text, box.caption, box.type, box.buttons);
        };
        loop.missing_answer = "no message box handler, no script and no display";
    });
    return static_cast<int>(result);
}

} // extern "C"
