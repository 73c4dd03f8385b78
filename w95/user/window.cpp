// window.cpp: the window tree: the process's window table, creation and
// destruction, relations, texts, visibility and state.  Owns the window
// table (window_table.h).
#include "window.h"

#include "../base/ini_document.h"
#include "../ipc/window_exchange.h"
#include "../kernel/kernel.h"
#include "paint.h"
#include "queue.h"
#include "window_table.h"

#include <algorithm>
#include <mutex>

namespace w95 {

namespace {

// The count gets kWindowSlotShift-2 bits, and after the << 2 in add_to_table it fills bits 2 to
// kWindowSlotShift-1. The handle's low two bits stay zero and the count never reaches the slot
// bits that window_handle_base() supplies.
constexpr uintptr_t kHandleNumberMask = (uintptr_t(1) << (kWindowSlotShift - 2)) - 1;

} // namespace

// A function-local static, so the table is built on first use, with initialisation that the
// language makes safe across threads.
WindowTable& table() {
    static WindowTable instance;
    return instance;
}

namespace {

// The number is taken and incremented under the table lock, so two threads creating windows at the
// same time never get the same handle.
HWND add_to_table(std::unique_ptr<Window> window) {
    answer_other_processes();
    const uintptr_t base = window_handle_base();
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const uintptr_t value = base | ((t.next_number & kHandleNumberMask) << 2);
    ++t.next_number;
    HWND handle = reinterpret_cast<HWND>(value);
    window->handle = handle;
    t.windows.emplace(value, std::move(window));
    return handle;
}

// Removes the handle from its parent's child list and from the top-level list; erasing an absent
// handle changes nothing, so one call covers both child and top-level windows.
void unlink(Window& window) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (Window* parent = find_window(window.parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), window.handle), list.end());
    }
    auto& tops = t.top_levels;
    tops.erase(std::remove(tops.begin(), tops.end(), window.handle), tops.end());
}

// Walks the parent chain starting from `candidate` itself, so a window counts as its own
// descendant. The walk stops at a top-level window, whose parent is null.
bool is_descendant_or_self(HWND candidate, HWND ancestor) {
    for (Window* w = find_window(candidate); w; w = find_window(w->parent))
        if (w->handle == ancestor)
            return true;
    return false;
}

// Makes another window of the thread active after `leaving` stops being the
// active one: its owner when it can take it, else the topmost visible,
// enabled top-level window of the thread.
void pass_activation(Window& leaving) {
    MessageQueue& queue = current_queue();
    // Only the thread's active window hands on activation; for any other window this does nothing.
    if (queue.active != leaving.handle)
        return;
    HWND next = nullptr;
    if (Window* owner = find_window(leaving.owner);
        owner && window_is_visible(*owner) && window_is_enabled(*owner))
        next = owner->handle;
    if (!next) {
        // The list is bottom-first, so walking it backwards finds the topmost candidate first.
        // Only windows on the same queue qualify, so activation never moves to another thread.
        std::vector<HWND> tops = top_level_windows();
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            Window* w = find_window(*it);
            if (w && w != &leaving && w->queue.get() == &queue && window_is_visible(*w) &&
                window_is_enabled(*w)) {
                next = w->handle;
                break;
            }
        }
    }
    // Cleared before activate_window, so when no candidate is found the thread is left with no
    // active window.
    queue.active = nullptr;
    if (next)
        activate_window(next);
}

// Order: WM_DESTROY to the window, then each child's whole subtree, then WM_NCDESTROY, then
// removal from the table. The window is looked up again after every send, because a handler may
// already have destroyed it.
void destroy_tree(HWND handle) {
    Window* window = find_window(handle);
    if (!window)
        return;
    // Set before any message, so a DestroyWindow called on this window from inside its own
    // handlers returns FALSE instead of starting a second teardown.
    window->destroying = true;
    SendMessageA(handle, WM_DESTROY, 0, 0);
    window = find_window(handle);
    if (!window)
        return;
    // A copy, because each child's teardown unlinks it from this list while the loop runs.
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        destroy_tree(child);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);

    window = find_window(handle);
    if (!window)
        return;
    if (!window->is_child())
        withdraw_top_level_window(handle);
    MessageQueue& queue = *window->queue;
    // Posted messages, timers, focus and capture are all dropped, so the queue keeps no handle to
    // the freed window.
    forget_window_messages(queue, handle);
    if (queue.focus == handle)
        queue.focus = nullptr;
    if (queue.capture == handle)
        queue.capture = nullptr;
    unlink(*window);
    WindowTable& t = table();
    std::unique_ptr<Window> owned;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.windows.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.windows.end()) {
            owned = std::move(it->second);
            t.windows.erase(it);
        }
    }
    // `owned` (its data, surface, properties) goes here, outside the lock.
}

} // namespace

// ---- The table ----

Window* find_window(HWND handle) {
    // A null handle returns without taking the lock. The pointer is valid only until the window is
    // destroyed, hence the look-ups again after each sent message.
    if (!handle)
        return nullptr;
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<MessageQueue> queue_of_window(HWND handle) {
    if (!handle)
        return nullptr;
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(handle));
    // Returns a shared_ptr, so a posting thread keeps the queue alive even if the window goes away
    // meanwhile.
    return it == t.windows.end() ? nullptr : it->second->queue;
}

Window* checked_window(HWND handle) {
    Window* window = find_window(handle);
    if (!window)
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

std::vector<HWND> top_level_windows() {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    // Returns a copy, so callers can walk it while windows are created, raised or destroyed.
    return t.top_levels;
}

void bring_to_top(HWND handle) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    auto& tops = t.top_levels;
    auto it = std::find(tops.begin(), tops.end(), handle);
    if (it == tops.end())
        return;
    // The end of the list is the top. Windows owned directly by this one are then moved above it
    // in their existing order. Example: [O, A, B] with O owned by A becomes [O, B, A] and then [B,
    // A, O].
    tops.erase(it);
    tops.push_back(handle);
    // Windows it owns stay above it.
    std::vector<HWND> owned;
    for (HWND h : tops) {
        Window* w = find_window(h);
        if (w && w->owner == handle)
            owned.push_back(h);
    }
    for (HWND h : owned) {
        tops.erase(std::find(tops.begin(), tops.end(), h));
        tops.push_back(h);
    }
    mark_screen_dirty();
}

void send_to_bottom(HWND handle) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    auto& tops = t.top_levels;
    // Index 0 is the bottom of the Z order.
    tops.erase(std::remove(tops.begin(), tops.end(), handle), tops.end());
    tops.insert(tops.begin(), handle);
    mark_screen_dirty();
}

std::string window_text(HWND handle) {
    const LRESULT length = SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    // Length + 1 leaves room for the terminator. The size is then cut to the number of characters
    // copied, capped at the length asked for first. Example: length 5 gives a 6-byte buffer; 5
    // copied gives a 5-character string.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessageA(handle, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? std::min<size_t>(copied, length) : 0);
    return text;
}

namespace {

// Where a new window goes: a child below its parent, or a top-level window
// with its owner (the top-level window of the one given).
struct NewWindowPlace {
    Window* parent = nullptr;
    HWND owner = nullptr;
};

// The place CreateWindowExA's `parent_or_owner` gives; false with the last
// error set when a child has no parent or the owner is no window.
bool place_new_window(DWORD style, HWND parent_or_owner, NewWindowPlace& place) {
    // A child needs a real parent. A non-child may have none; if it is given one, its owner
    // becomes that window's top-level window, so naming a button inside dialog D makes D the
    // owner.
    if (style & WS_CHILD) {
        place.parent = find_window(parent_or_owner);
        if (!place.parent) {
            set_last_error(ERROR_TLW_WITH_WSCHILD);
            return false;
        }
    } else if (parent_or_owner) {
        Window* o = checked_window(parent_or_owner);
        if (!o)
            return false;
        place.owner = top_level_of(*o).handle;
    }
    return true;
}

// Overlapped windows get a caption, and a place and size when none is given
// (CW_USEDEFAULT); any other window given CW_USEDEFAULT gets 0.
void apply_default_frame(bool overlapped, DWORD& style, int& x, int& y, int& width, int& height) {
    // Example, on a 640x480 screen: x,y = 80,60 and width,height = 480,360. A CW_USEDEFAULT in x
    // sets both x and y; one in width sets both width and height.
    if (overlapped) {
        style |= WS_CAPTION | WS_CLIPSIBLINGS;
        if (x == CW_USEDEFAULT) {
            x = GetSystemMetrics(SM_CXSCREEN) / 8;
            y = GetSystemMetrics(SM_CYSCREEN) / 8;
        }
        if (width == CW_USEDEFAULT) {
            width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
            height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
        }
    }
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 0;
}

// Makes the window, hidden, and puts it in the table and the tree: last of
// its parent's children, or at the top of the top-level windows.
HWND add_new_window(const CREATESTRUCTA& cs, std::shared_ptr<const WindowClass> window_class,
                    const NewWindowPlace& place) {
    const DWORD style = static_cast<DWORD>(cs.style);
    auto window = std::make_unique<Window>();
    window->window_class = window_class;
    window->proc = window_class->proc;
    // WS_VISIBLE is removed so the window stays hidden through its creation messages;
    // CreateWindowExA shows it afterwards.
    window->style = style & ~WS_VISIBLE;
    window->ex_style = cs.dwExStyle;
    // Negative sizes become zero, so right and bottom are never less than left and top.
    window->rect = {cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
    window->owner = place.owner;
    // hMenu is the control id for children only; top-level windows get id 0.
    window->id = place.parent ? reinterpret_cast<UINT_PTR>(cs.hMenu) : 0;
    window->instance = cs.hInstance;
    window->extra.assign(static_cast<size_t>(window_class->window_extra), 0);
    window->queue = current_queue_shared();
    if (place.parent)
        window->parent = place.parent->handle;
    // The window enters the table first and is linked into the tree in a separate locked step, as
    // the last child or the topmost top-level window.
    HWND handle = add_to_table(std::move(window));
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (place.parent)
        place.parent->children.push_back(handle);
    else
        t.top_levels.push_back(handle);
    return handle;
}

// WM_NCCREATE, WM_CREATE, then WM_SIZE and WM_MOVE.  False, with the window
// gone and the last error set, when the window refuses to be created or is
// destroyed on the way.
bool send_creation_messages(HWND handle, CREATESTRUCTA& cs) {
    // A zero answer to WM_NCCREATE refuses the window: it is torn down if the handler has not
    // already removed it.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (find_window(handle))
            destroy_tree(handle);
        set_last_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A handler may destroy the window and still return TRUE; that is also failure, without
    // setting the last error.
    if (!find_window(handle))
        return false;
    // WM_CREATE answering -1 refuses the window.
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        set_last_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    Window* raw = find_window(handle);
    if (!raw)
        return false;
    const RECT client = client_area_in_window(*raw);
    // WM_SIZE carries the client size. WM_MOVE carries the client origin in the coordinates of
    // `rect`. Example: rect.left 100 with a left frame of 3 gives x = 103.
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if ((raw = find_window(handle)) != nullptr) {
        const RECT c = client_area_in_window(*raw);
        SendMessageA(handle, WM_MOVE, 0,
                     MAKELPARAM(raw->rect.left + c.left, raw->rect.top + c.top));
    }
    return true;
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

// ---- Creation and destruction ----

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent_or_owner, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    auto window_class = class_from_win32(class_name);
    // A class found with an empty name is treated as no class.
    if (!window_class || window_class->name.empty()) {
        set_last_error(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    NewWindowPlace place;
    if (!place_new_window(style, parent_or_owner, place))
        return nullptr;
    // Only windows that are neither children nor popups get the caption and the default place and
    // size.
    apply_default_frame(!place.parent && !(style & WS_POPUP), style, x, y, width, height);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent_or_owner;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    HWND handle = add_new_window(cs, window_class, place);
    if (!send_creation_messages(handle, cs))
        return nullptr;
    Window* raw = find_window(handle);
    if (raw && !raw->is_child())
        publish_top_level_window(handle, raw->window_class->name, raw->text);
    // SW_SHOWNORMAL also activates a top-level window.
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOWNORMAL);
    // Null if the window was destroyed while it was being shown.
    return find_window(handle) ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* window = checked_window(hWnd);
    if (!window || window->destroying)
        return FALSE;
    // Only the thread whose queue the window uses may destroy it.
    if (window->queue.get() != &current_queue()) {
        set_last_error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    MessageQueue& queue = current_queue();
    // The window disappears first: hidden, its focus given up.
    if (queue.focus && is_descendant_or_self(queue.focus, hWnd))
        set_focus(nullptr);
    if ((window = find_window(hWnd)) == nullptr)
        return TRUE;
    // The window is hidden before any destruction message, so the area it covered is invalidated
    // while it still has its place.
    if (window->is_visible_flag()) {
        invalidate_uncovered(*window);
        window->style &= ~WS_VISIBLE;
        mark_screen_dirty();
    }
    // Windows it owns go before it.
    if (!window->is_child()) {
        // Top-level windows it owns are destroyed first; the `destroying` check skips ones already
        // being torn down.
        for (HWND h : top_level_windows()) {
            Window* w = find_window(h);
            if (w && w->owner == hWnd && !w->destroying)
                DestroyWindow(h);
        }
    }
    window = find_window(hWnd);
    if (!window)
        return TRUE;
    const bool was_active = queue.active == hWnd;
    // destroy_tree frees the window, so its handle and owner are copied here first;
    // pass_activation reads only those and compares addresses, which this copy never matches.
    Window leaving_copy; // what pass_activation needs once the window is gone
    leaving_copy.handle = hWnd;
    leaving_copy.owner = window->owner;
    destroy_tree(hWnd);
    if (was_active)
        pass_activation(leaving_copy);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    if (find_window(hWnd))
        return TRUE;
    // A handle that is not in this process's table may still name another process's window.
    return is_foreign_window(hWnd) && foreign_window_exists(hWnd) ? TRUE : FALSE;
}

// ---- Relations ----

HWND WINAPI GetParent(HWND hWnd) {
    Window* w = checked_window(hWnd);
    if (!w)
        return nullptr;
    if (w->is_child())
        return w->parent;
    // A top-level window's parent is its owner only when it is a popup; an overlapped window
    // reports none.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT command) {
    Window* w = checked_window(hWnd);
    if (!w)
        return nullptr;
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return w->is_child() ? nullptr : w->owner;
    // Siblings, listed top first.
    std::vector<HWND> siblings;
    if (Window* parent = find_window(w->parent); parent && w->is_child()) {
        siblings = parent->children;
    } else {
        siblings = top_level_windows();
        std::reverse(siblings.begin(), siblings.end());
    }
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        // The next window is the one below; the last window, or a handle not in the list, has
        // none.
        return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings.begin() || it == siblings.end()) ? nullptr : *(it - 1);
    default:
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL WINAPI IsChild(HWND parent, HWND hWnd) {
    Window* w = find_window(hWnd);
    // Follows only parent links, so ownership never counts, and a window is not its own child.
    while (w && w->is_child()) {
        if (w->parent == parent)
            return TRUE;
        w = find_window(w->parent);
    }
    return FALSE;
}

// Depth-first: each child is passed to `proc`, then all of its descendants, before its next
// sibling. It works on a copy of the list and skips children destroyed during the walk. A FALSE
// from `proc` stops the whole walk.
static bool enum_children(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    Window* w = find_window(parent);
    if (!w)
        return true;
    const std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (!find_window(child))
            continue;
        if (!proc(child, lParam))
            return false;
        if (!enum_children(child, proc, lParam))
            return false;
    }
    return true;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc || !checked_window(parent))
        return FALSE;
    // TRUE even when `proc` stops the walk early.
    enum_children(parent, proc, lParam);
    return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR title) {
    std::vector<HWND> tops = top_level_windows();
    // Searches topmost first and skips windows that are being destroyed. Titles are compared with
    // ASCII case ignored.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find_window(*it);
        if (!w || w->destroying)
            continue;
        if (class_name) {
            if (is_ordinal(class_name)) {
                // An atom is matched against the class object itself, not against a name.
                if (class_by_atom(static_cast<ATOM>(reinterpret_cast<uintptr_t>(class_name))) !=
                    w->window_class)
                    continue;
            } else if (!same_class_name(w->window_class->name, class_name)) {
                continue;
            }
        }
        if (title && ascii_lower(w->text) != ascii_lower(title))
            continue;
        return w->handle;
    }
    // Then the other processes of the machine (class names, not atoms).
    if (!class_name || !is_ordinal(class_name))
        if (HWND found = find_foreign_window(class_name, title))
            return found;
    set_last_error(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

// ---- Text ----

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR text) {
    if (!checked_window(hWnd))
        return FALSE;
    // A null text is set as an empty string.
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so a bad handle leaves an empty string in the caller's buffer.
    buffer[0] = '\0';
    if (!checked_window(hWnd))
        return 0;
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    if (!checked_window(hWnd))
        return 0;
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Visibility and state ----

BOOL WINAPI ShowWindow(HWND hWnd, int command) {
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    // The result is the earlier visibility, not whether the call succeeded.
    const bool was_visible = w->is_visible_flag();
    const bool show = command != SW_HIDE;
    // Any show command other than the four listed also activates. Example: SW_SHOWNA shows a
    // hidden window and leaves activation alone.
    const bool activates = show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                           command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    if (show != was_visible) {
        SendMessageA(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if ((w = find_window(hWnd)) == nullptr)
            return was_visible;
        if (show) {
            w->style |= WS_VISIBLE;
            invalidate_all(*w);
        } else {
            MessageQueue& queue = current_queue();
            // When hiding, focus inside the window moves to the parent of a child and to no window
            // for a top-level one; then the uncovered area is invalidated while the window still
            // counts as visible.
            if (queue.focus && is_descendant_or_self(queue.focus, hWnd))
                set_focus(w->is_child() ? w->parent : nullptr);
            if ((w = find_window(hWnd)) == nullptr)
                return was_visible;
            invalidate_uncovered(*w);
            w->style &= ~WS_VISIBLE;
            if (!w->is_child())
                pass_activation(*w);
        }
        mark_screen_dirty();
    }
    // Activation happens even when visibility did not change, so SW_SHOW on a visible top-level
    // window still activates it.
    if ((w = find_window(hWnd)) != nullptr && !w->is_child() && activates)
        activate_window(hWnd);
    return was_visible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    Window* w = find_window(hWnd);
    return w && window_is_visible(*w) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable) {
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    // The result is the earlier disabled state. Asking for the state it already has returns at
    // once, with no WM_ENABLE.
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (was_disabled == !enable)
        return was_disabled ? TRUE : FALSE;
    if (!enable) {
        w->style |= WS_DISABLED;
        MessageQueue& queue = current_queue();
        // Disabling a window takes focus away from it and from all its descendants.
        if (queue.focus && is_descendant_or_self(queue.focus, hWnd))
            set_focus(nullptr);
    } else {
        w->style &= ~WS_DISABLED;
    }
    SendMessageA(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if ((w = find_window(hWnd)) != nullptr) {
        // A child is repainted, background included. A top-level window gets its frame redrawn,
        // which shows the disabled state.
        if (w->is_child())
            invalidate(*w, nullptr, true);
        else
            w->frame_pending = true;
    }
    return was_disabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    Window* w = find_window(hWnd);
    return w && window_is_enabled(*w) ? TRUE : FALSE;
}
} // extern "C"
