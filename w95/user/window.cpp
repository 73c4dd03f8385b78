// window.cpp: windows and their classes: registration, creation and
// destruction, window longs, properties, relations, texts, visibility and
// geometry.  Owns the process's window table and class list.
#include "window.h"

#include "../ipc/window_exchange.h"
#include "../kernel/kernel.h"
#include "dialog.h"
#include "paint.h"
#include "queue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace w95 {

namespace {

struct WindowTable {
    std::recursive_mutex mutex;
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> top_levels; // bottom first
    // Handles are the process's slot bits (window_exchange.h) and this
    // number times 4; a number is never given twice.
    uintptr_t next_number = 0x4009;
    std::vector<std::shared_ptr<WindowClass>> classes;
};

constexpr uintptr_t kHandleNumberMask = (uintptr_t(1) << (kWindowSlotShift - 2)) - 1;

WindowTable& table() {
    static WindowTable instance;
    return instance;
}

constexpr ATOM kFirstClassAtom = 0xC000;

bool is_ordinal(const char* name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Property names: a string, or an atom given as an integer.
std::string property_key(const char* name) {
    if (is_ordinal(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return lower(name);
}

HWND add_to_table(std::unique_ptr<Window> window) {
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
    if (queue.active != leaving.handle)
        return;
    HWND next = nullptr;
    if (Window* owner = find_window(leaving.owner);
        owner && window_is_visible(*owner) && window_is_enabled(*owner))
        next = owner->handle;
    if (!next) {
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
    queue.active = nullptr;
    if (next)
        activate_window(next);
}

void destroy_tree(HWND handle) {
    Window* window = find_window(handle);
    if (!window)
        return;
    window->destroying = true;
    SendMessageA(handle, WM_DESTROY, 0, 0);
    window = find_window(handle);
    if (!window)
        return;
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

// ---- Window longs ----

// Where a long of the extra bytes lives.  A dialog keeps its three longs
// (message result, procedure, user value) in pointer-wide slots; the 32-bit
// DWL_ indices (0, 4, 8) reach the same slots as the DWLP_ ones.
struct ExtraSlot {
    size_t offset = 0;
    size_t width = 0; // bytes read and written
    bool is_dialog_procedure = false;
};

bool is_dialog(Window& w) {
    return w.data_as<DialogState>() != nullptr &&
           w.extra.size() >= size_t(DWLP_USER) + sizeof(LONG_PTR);
}

std::optional<ExtraSlot> extra_slot(Window& w, int index, size_t width) {
    if (index < 0)
        return std::nullopt;
    if (is_dialog(w)) {
        constexpr int kSlots[] = {DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER};
        const int slot_index =
            width == sizeof(LONG_PTR) ? index / int(sizeof(LONG_PTR)) : index / 4;
        const int step = width == sizeof(LONG_PTR) ? int(sizeof(LONG_PTR)) : 4;
        if (slot_index < 3 && index % step == 0)
            return ExtraSlot{size_t(kSlots[slot_index]), width, kSlots[slot_index] == DWLP_DLGPROC};
    }
    if (static_cast<size_t>(index) + width > w.extra.size())
        return std::nullopt;
    return ExtraSlot{static_cast<size_t>(index), width, false};
}

// Reads a long (sign-extended when 32 bits).
LONG_PTR read_extra(Window& w, const ExtraSlot& slot) {
    if (slot.width == sizeof(LONG)) {
        LONG value;
        std::memcpy(&value, w.extra.data() + slot.offset, sizeof value);
        return value;
    }
    LONG_PTR value;
    std::memcpy(&value, w.extra.data() + slot.offset, sizeof value);
    return value;
}

// Writes a long and returns the previous one.  A 32-bit value written into
// a dialog's pointer-wide slot fills the whole slot, sign-extended.
LONG_PTR write_extra(Window& w, const ExtraSlot& slot, LONG_PTR value) {
    ExtraSlot whole = slot;
    if (is_dialog(w) && slot.offset < size_t(DWLP_USER) + sizeof(LONG_PTR) &&
        slot.offset % sizeof(LONG_PTR) == 0)
        whole.width = sizeof(LONG_PTR);
    const LONG_PTR previous = read_extra(w, slot);
    if (whole.width == sizeof(LONG)) {
        const LONG narrow = static_cast<LONG>(value);
        std::memcpy(w.extra.data() + whole.offset, &narrow, sizeof narrow);
    } else {
        std::memcpy(w.extra.data() + whole.offset, &value, sizeof value);
    }
    return previous;
}

// The longs kept in the window itself, pointer-wide.
LONG_PTR get_window_long(Window& w, int index) {
    switch (index) {
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w.instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w.is_child() ? w.parent : w.owner);
    case GWL_ID:
        return static_cast<LONG_PTR>(w.id);
    case GWL_STYLE:
        return static_cast<LONG>(w.style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w.ex_style);
    case GWL_USERDATA:
        return w.user_data;
    default:
        return 0;
    }
}

LONG_PTR set_window_long(Window& w, int index, LONG_PTR value) {
    const LONG_PTR previous = get_window_long(w, index);
    switch (index) {
    case GWL_HINSTANCE:
        w.instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWL_HWNDPARENT:
        if (!w.is_child())
            w.owner = reinterpret_cast<HWND>(value);
        break;
    case GWL_ID:
        w.id = static_cast<UINT_PTR>(value);
        break;
    case GWL_STYLE:
        w.style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        w.ex_style = static_cast<DWORD>(value);
        break;
    case GWL_USERDATA:
        w.user_data = value;
        break;
    default:
        break;
    }
    return previous;
}

} // namespace

// ---- The table ----

Window* find_window(HWND handle) {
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
    return t.top_levels;
}

void bring_to_top(HWND handle) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    auto& tops = t.top_levels;
    auto it = std::find(tops.begin(), tops.end(), handle);
    if (it == tops.end())
        return;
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

// ---- Classes ----

std::shared_ptr<const WindowClass> find_class(const std::string& name) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes)
        if (same_class_name(c->name, name))
            return c;
    return nullptr;
}

void register_built_in_class(const WindowClass& window_class) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes)
        if (same_class_name(c->name, window_class.name))
            return;
    auto added = std::make_shared<WindowClass>(window_class);
    added->built_in = true;
    t.classes.push_back(std::move(added));
}

static std::shared_ptr<const WindowClass> class_by_atom(ATOM atom) {
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const size_t index = atom - kFirstClassAtom;
    if (atom < kFirstClassAtom || index >= t.classes.size())
        return nullptr;
    return t.classes[index];
}

static std::shared_ptr<const WindowClass> class_from_win32(const char* name) {
    ensure_built_in_classes();
    if (!name)
        return nullptr;
    if (is_ordinal(name))
        return class_by_atom(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
    return find_class(name);
}

bool same_class_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

std::string class_name_of(Window& window) {
    return window.window_class->name;
}

// ---- Geometry ----

FrameInsets frame_insets(const Window& window) {
    const DWORD style = window.style;
    const DWORD ex = window.ex_style;
    int border = 0;
    if (style & WS_THICKFRAME)
        border = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        border = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        border = GetSystemMetrics(SM_CXBORDER);
    if (ex & WS_EX_CLIENTEDGE)
        border += GetSystemMetrics(SM_CXEDGE);
    if (ex & WS_EX_STATICEDGE)
        border += GetSystemMetrics(SM_CXBORDER);
    FrameInsets insets{border, border, border, border};
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += GetSystemMetrics(SM_CYCAPTION);
    if ((style & WS_VSCROLL) && window.vscroll.shown)
        insets.right += GetSystemMetrics(SM_CXVSCROLL);
    return insets;
}

RECT client_area_in_window(const Window& window) {
    const FrameInsets f = frame_insets(window);
    RECT r{f.left, f.top, window.width() - f.right, window.height() - f.bottom};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

Window& top_level_of(Window& window) {
    Window* w = &window;
    while (w->is_child()) {
        Window* parent = find_window(w->parent);
        if (!parent)
            break;
        w = parent;
    }
    return *w;
}

POINT window_origin_in_top_level(Window& window) {
    POINT p{0, 0};
    Window* w = &window;
    while (w->is_child()) {
        Window* parent = find_window(w->parent);
        if (!parent)
            break;
        const RECT client = client_area_in_window(*parent);
        p.x += w->rect.left + client.left;
        p.y += w->rect.top + client.top;
        w = parent;
    }
    return p;
}

POINT client_origin_in_top_level(Window& window) {
    POINT p = window_origin_in_top_level(window);
    const RECT client = client_area_in_window(window);
    return {p.x + client.left, p.y + client.top};
}

RECT window_rect_on_screen(Window& window) {
    Window& top = top_level_of(window);
    const POINT origin = window_origin_in_top_level(window);
    const int x = top.rect.left + origin.x;
    const int y = top.rect.top + origin.y;
    return {x, y, x + window.width(), y + window.height()};
}

POINT client_origin_on_screen(Window& window) {
    Window& top = top_level_of(window);
    const POINT p = client_origin_in_top_level(window);
    return {top.rect.left + p.x, top.rect.top + p.y};
}

RECT visible_part_in_top_level(Window& window, bool client_only) {
    const POINT origin = window_origin_in_top_level(window);
    RECT r =
        client_only ? client_area_in_window(window) : RECT{0, 0, window.width(), window.height()};
    r = offset(r, origin.x, origin.y);
    Window* w = &window;
    while (w->is_child()) {
        Window* parent = find_window(w->parent);
        if (!parent)
            break;
        const POINT p = client_origin_in_top_level(*parent);
        const RECT client = client_area_in_window(*parent);
        r = intersect(r, offset(RECT{0, 0, client.right - client.left, client.bottom - client.top},
                                p.x, p.y));
        w = parent;
    }
    return r;
}

bool window_is_visible(Window& window) {
    for (Window* w = &window; w; w = w->is_child() ? find_window(w->parent) : nullptr)
        if (!w->is_visible_flag())
            return false;
    return true;
}

bool window_is_enabled(Window& window) {
    return !(window.style & WS_DISABLED);
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (rect_empty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

RECT unite(const RECT& a, const RECT& b) {
    if (rect_empty(a))
        return b;
    if (rect_empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RECT offset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

std::string window_text(HWND handle) {
    const LRESULT length = SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessageA(handle, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? std::min<size_t>(copied, length) : 0);
    return text;
}

} // namespace w95

using namespace w95;

extern "C" {

// ---- Classes ----

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    ensure_built_in_classes();
    if (!wc || !wc->lpszClassName || is_ordinal(wc->lpszClassName) || !wc->lpfnWndProc ||
        wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes) {
        if (same_class_name(c->name, wc->lpszClassName)) {
            set_last_error(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto added = std::make_shared<WindowClass>();
    added->name = wc->lpszClassName;
    added->style = wc->style;
    added->proc = wc->lpfnWndProc;
    added->window_extra = wc->cbWndExtra;
    added->instance = wc->hInstance;
    added->icon = wc->hIcon;
    added->cursor = wc->hCursor;
    added->background = wc->hbrBackground;
    t.classes.push_back(std::move(added));
    return static_cast<ATOM>(kFirstClassAtom + t.classes.size() - 1);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
    auto found = class_from_win32(name);
    if (!found || found->built_in) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& [handle, window] : t.windows) {
        if (window->window_class == found) {
            set_last_error(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    // The slot stays (atoms are indices) but can no longer be found by name.
    for (auto& c : t.classes)
        if (c == found)
            c = std::make_shared<WindowClass>();
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR name, LPWNDCLASSA out) {
    auto found = class_from_win32(name);
    if (!found || found->name.empty() || !out) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSA{};
    out->style = found->style;
    out->lpfnWndProc = found->proc;
    out->cbWndExtra = found->window_extra;
    out->hInstance = found->instance;
    out->hIcon = found->icon;
    out->hCursor = found->cursor;
    out->hbrBackground = found->background;
    out->lpszClassName = is_ordinal(name) ? found->name.c_str() : name;
    return TRUE;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR buffer, int size) {
    Window* window = checked_window(hWnd);
    if (!window || !buffer || size <= 0)
        return 0;
    const std::string& name = window->window_class->name;
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// ---- Creation and destruction ----

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent_or_owner, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    auto window_class = class_from_win32(class_name);
    if (!window_class || window_class->name.empty()) {
        set_last_error(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = nullptr;
    HWND owner = nullptr;
    if (style & WS_CHILD) {
        parent = find_window(parent_or_owner);
        if (!parent) {
            set_last_error(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
    } else if (parent_or_owner) {
        Window* o = checked_window(parent_or_owner);
        if (!o)
            return nullptr;
        owner = top_level_of(*o).handle;
    }
    if (!parent && !(style & WS_POPUP)) {
        // Overlapped windows get a caption, and a place when none is given.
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

    auto window = std::make_unique<Window>();
    window->window_class = window_class;
    window->proc = window_class->proc;
    window->style = style & ~WS_VISIBLE;
    window->ex_style = ex_style;
    window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->owner = owner;
    window->id = parent ? reinterpret_cast<UINT_PTR>(menu) : 0;
    window->instance = instance;
    window->extra.assign(static_cast<size_t>(window_class->window_extra), 0);
    window->queue = current_queue_shared();
    Window* raw = window.get();
    if (parent)
        raw->parent = parent->handle;
    HWND handle = add_to_table(std::move(window));
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        if (parent)
            parent->children.push_back(handle);
        else
            t.top_levels.push_back(handle);
    }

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
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (find_window(handle))
            destroy_tree(handle);
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!find_window(handle))
        return nullptr;
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    raw = find_window(handle);
    if (!raw)
        return nullptr;
    const RECT client = client_area_in_window(*raw);
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if ((raw = find_window(handle)) != nullptr) {
        const RECT c = client_area_in_window(*raw);
        SendMessageA(handle, WM_MOVE, 0,
                     MAKELPARAM(raw->rect.left + c.left, raw->rect.top + c.top));
    }
    if ((raw = find_window(handle)) != nullptr && !raw->is_child())
        publish_top_level_window(handle, raw->window_class->name, raw->text);
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOWNORMAL);
    return find_window(handle) ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* window = checked_window(hWnd);
    if (!window || window->destroying)
        return FALSE;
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
    if (window->is_visible_flag()) {
        invalidate_uncovered(*window);
        window->style &= ~WS_VISIBLE;
        mark_screen_dirty();
    }
    // Windows it owns go before it.
    if (!window->is_child()) {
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
    return is_foreign_window(hWnd) && foreign_window_exists(hWnd) ? TRUE : FALSE;
}

// ---- Window longs ----

LONG WINAPI GetWindowLongA(HWND hWnd, int index) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return code_cookie(reinterpret_cast<void*>(w->proc));
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT:
    case GWL_ID:
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWL_USERDATA:
        return static_cast<LONG>(get_window_long(*w, index));
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    const LONG_PTR value = read_extra(*w, *slot);
    if (slot->is_dialog_procedure)
        return code_cookie(reinterpret_cast<void*>(value));
    return static_cast<LONG>(value);
}

LONG WINAPI SetWindowLongA(HWND hWnd, int index, LONG value) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC: {
        auto proc = reinterpret_cast<WNDPROC>(code_from_cookie(value));
        if (!proc) {
            set_last_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const LONG previous = code_cookie(reinterpret_cast<void*>(w->proc));
        w->proc = proc;
        return previous;
    }
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT:
    case GWL_ID:
        // Handles and ids given as 32 bits are zero-extended.
        return static_cast<LONG>(set_window_long(*w, index, static_cast<ULONG>(value)));
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWL_USERDATA:
        return static_cast<LONG>(set_window_long(*w, index, value));
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    if (slot->is_dialog_procedure) {
        const LONG previous = code_cookie(reinterpret_cast<void*>(read_extra(*w, *slot)));
        write_extra(*w, *slot, reinterpret_cast<LONG_PTR>(code_from_cookie(value)));
        return previous;
    }
    return static_cast<LONG>(write_extra(*w, *slot, value));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int index) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
    case GWLP_ID:
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWLP_USERDATA:
        return get_window_long(*w, index);
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG_PTR));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    return read_extra(*w, *slot);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value) {
    Window* w = checked_window(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC: {
        auto proc =
            reinterpret_cast<WNDPROC>(code_from_pointer_or_cookie(reinterpret_cast<void*>(value)));
        if (!proc) {
            set_last_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const LONG_PTR previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = proc;
        return previous;
    }
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
    case GWLP_ID:
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWLP_USERDATA:
        return set_window_long(*w, index, value);
    default:
        break;
    }
    const std::optional<ExtraSlot> slot = extra_slot(*w, index, sizeof(LONG_PTR));
    if (!slot) {
        set_last_error(ERROR_INVALID_INDEX);
        return 0;
    }
    if (slot->is_dialog_procedure)
        value =
            reinterpret_cast<LONG_PTR>(code_from_pointer_or_cookie(reinterpret_cast<void*>(value)));
    return write_extra(*w, *slot, value);
}

// ---- Properties ----

BOOL WINAPI SetPropA(HWND hWnd, LPCSTR name, HANDLE data) {
    Window* w = checked_window(hWnd);
    if (!w || !name) {
        if (w)
            set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string key = property_key(name);
    for (auto& [k, v] : w->properties) {
        if (k == key) {
            v = data;
            return TRUE;
        }
    }
    w->properties.emplace_back(key, data);
    return TRUE;
}

HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR name) {
    Window* w = find_window(hWnd);
    if (!w || !name)
        return nullptr;
    const std::string key = property_key(name);
    for (const auto& [k, v] : w->properties)
        if (k == key)
            return v;
    return nullptr;
}

HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR name) {
    Window* w = find_window(hWnd);
    if (!w || !name)
        return nullptr;
    const std::string key = property_key(name);
    for (auto it = w->properties.begin(); it != w->properties.end(); ++it) {
        if (it->first == key) {
            HANDLE data = it->second;
            w->properties.erase(it);
            return data;
        }
    }
    return nullptr;
}

// ---- Relations ----

HWND WINAPI GetParent(HWND hWnd) {
    Window* w = checked_window(hWnd);
    if (!w)
        return nullptr;
    if (w->is_child())
        return w->parent;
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
    while (w && w->is_child()) {
        if (w->parent == parent)
            return TRUE;
        w = find_window(w->parent);
    }
    return FALSE;
}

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
    enum_children(parent, proc, lParam);
    return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR title) {
    std::vector<HWND> tops = top_level_windows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find_window(*it);
        if (!w || w->destroying)
            continue;
        if (class_name) {
            if (is_ordinal(class_name)) {
                if (class_by_atom(static_cast<ATOM>(reinterpret_cast<uintptr_t>(class_name))) !=
                    w->window_class)
                    continue;
            } else if (!same_class_name(w->window_class->name, class_name)) {
                continue;
            }
        }
        if (title && lower(w->text) != lower(title))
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
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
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
    const bool was_visible = w->is_visible_flag();
    const bool show = command != SW_HIDE;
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
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    if (was_disabled == !enable)
        return was_disabled ? TRUE : FALSE;
    if (!enable) {
        w->style |= WS_DISABLED;
        MessageQueue& queue = current_queue();
        if (queue.focus && is_descendant_or_self(queue.focus, hWnd))
            set_focus(nullptr);
    } else {
        w->style &= ~WS_DISABLED;
    }
    SendMessageA(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if ((w = find_window(hWnd)) != nullptr) {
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

// ---- Geometry ----

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rect) {
    Window* w = checked_window(hWnd);
    if (!w || !rect)
        return FALSE;
    *rect = window_rect_on_screen(*w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rect) {
    Window* w = checked_window(hWnd);
    if (!w || !rect)
        return FALSE;
    const RECT client = client_area_in_window(*w);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = checked_window(hWnd);
    if (!w)
        return FALSE;
    WINDOWPOS pos{hWnd, after, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->width();
        pos.cy = w->height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if ((w = find_window(hWnd)) == nullptr)
            return FALSE;
    }
    const RECT old = w->rect;
    const RECT wanted{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    const bool moved = wanted.left != old.left || wanted.top != old.top;
    const bool sized = (wanted.right - wanted.left) != (old.right - old.left) ||
                       (wanted.bottom - wanted.top) != (old.bottom - old.top);
    if (moved || sized) {
        if (w->is_visible_flag())
            invalidate_uncovered(*w);
        w->rect = wanted;
        if (w->is_visible_flag() && !(flags & SWP_NOREDRAW))
            invalidate_all(*w);
        mark_screen_dirty();
    }
    if (!(flags & SWP_NOZORDER)) {
        if (w->is_child()) {
            if (Window* parent = find_window(w->parent)) {
                auto& list = parent->children;
                list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
                auto place = list.begin();
                if (after == HWND_BOTTOM)
                    place = list.end();
                else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
                    auto it = std::find(list.begin(), list.end(), after);
                    place = it == list.end() ? list.begin() : it + 1;
                }
                list.insert(place, hWnd);
                invalidate_all(*w);
            }
        } else if (after == HWND_BOTTOM) {
            WindowTable& t = table();
            std::lock_guard lock(t.mutex);
            auto& tops = t.top_levels;
            tops.erase(std::remove(tops.begin(), tops.end(), hWnd), tops.end());
            tops.insert(tops.begin(), hWnd);
            mark_screen_dirty();
        } else {
            bring_to_top(hWnd);
        }
    }
    if (flags & SWP_FRAMECHANGED)
        invalidate_all(*w);
    if ((flags & SWP_SHOWWINDOW) && !w->is_visible_flag()) {
        w->style |= WS_VISIBLE;
        invalidate_all(*w);
        mark_screen_dirty();
    } else if ((flags & SWP_HIDEWINDOW) && w->is_visible_flag()) {
        invalidate_uncovered(*w);
        w->style &= ~WS_VISIBLE;
        mark_screen_dirty();
    }
    if (!w->is_child() && !(flags & SWP_NOACTIVATE) && w->is_visible_flag())
        activate_window(hWnd);
    if ((w = find_window(hWnd)) == nullptr)
        return TRUE;
    pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->width();
    pos.cy = w->height();
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hWnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT point) {
    Window* w = checked_window(hWnd);
    if (!w || !point)
        return FALSE;
    const POINT origin = client_origin_on_screen(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT point) {
    Window* w = checked_window(hWnd);
    if (!w || !point)
        return FALSE;
    const POINT origin = client_origin_on_screen(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = checked_window(from);
        if (!w)
            return 0;
        a = client_origin_on_screen(*w);
    }
    if (to) {
        Window* w = checked_window(to);
        if (!w)
            return 0;
        b = client_origin_on_screen(*w);
    }
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    set_last_error(0);
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)),
                    static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
    if (!rect)
        return FALSE;
    Window probe;
    probe.style = style;
    probe.ex_style = ex_style;
    const FrameInsets f = frame_insets(probe);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

// ---- Rectangles ----

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r)
        return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r) {
    return SetRect(r, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT to, const RECT* from) {
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    *r = offset(*r, dx, dy);
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT to, const RECT* a, const RECT* b) {
    if (!to || !a || !b)
        return FALSE;
    *to = intersect(*a, *b);
    return rect_empty(*to) ? FALSE : TRUE;
}

BOOL WINAPI UnionRect(LPRECT to, const RECT* a, const RECT* b) {
    if (!to || !a || !b)
        return FALSE;
    *to = unite(*a, *b);
    if (rect_empty(*to)) {
        *to = {0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
                   a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

BOOL WINAPI IsRectEmpty(const RECT* r) {
    return !r || rect_empty(*r) ? TRUE : FALSE;
}

BOOL WINAPI PtInRect(const RECT* r, POINT p) {
    return r && contains(*r, p) ? TRUE : FALSE;
}

} // extern "C"
