// folder_picker.cpp: the folder picker dialog behind SHBrowseForFolderA.
// Owns each open picker's state (the folder shown and its list entries).
#include "folder_picker.h"

#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../user/dialog.h"

#include <algorithm>
#include <vector>

namespace w95 {

namespace {

// This window property carries the Picker pointer from WM_INITDIALOG to later messages; it is
// removed on WM_DESTROY.
constexpr const char* kPickerProperty = "w95 folder picker";

// One list box line. The list box has no LBS_SORT, so line i of the list box is always entries[i].
struct Entry {
    std::string label;
    std::string path; // full Windows path it opens
};

// Lives in pick_folder's stack frame for the whole modal run; `chosen` stays empty unless OK
// accepted a folder.
struct Picker {
    std::string text;
    std::string folder; // the folder shown
    std::vector<Entry> entries;
    std::string chosen;
};

// Returns null before WM_INITDIALOG sets the property and after WM_DESTROY removes it, which is
// why WM_COMMAND tests it.
Picker* picker_of(HWND dialog) {
    return static_cast<Picker*>(GetPropA(dialog, kPickerProperty));
}

bool is_root(const std::string& folder) {
    // A drive root such as "C:\" is three characters, so any folder of up to three counts as a
    // root and gets no ".." entry.
    return folder.size() <= 3;
}

std::string parent_of(const std::string& folder) {
    const size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos || is_root(folder))
        return folder;
    // Keeps the backslash when the parent is a root. "C:\Games" has its last slash at index 2 and
    // gives "C:\", while "C:\Games\Saves" gives "C:\Games".
    return folder.substr(0, slash <= 2 ? 3 : slash);
}

std::string child_of(const std::string& folder, const std::string& name) {
    // A root already ends in a backslash; this avoids writing "C:\\Games".
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // Lists everything in the folder and keeps only directories other than "." and "..". A failed
    // search gives an empty list.
    HANDLE search = FindFirstFileA(child_of(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted without regard to case by lstrcmpiA, which follows the system's string ordering.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

// Shows `folder`: the drives, its parent and its folders; the edit line
// gets its path.
void show_folder(HWND dialog, Picker& picker, const std::string& folder) {
    picker.folder = folder;
    picker.entries.clear();
    // The drives lead every listing, so another drive can be opened from any folder.
    for (char letter : Machine::current().drive_letters()) {
        const std::string root = std::string(1, letter) + ":\\";
        picker.entries.push_back({root, root});
    }
    if (!is_root(folder))
        picker.entries.push_back({"..", parent_of(folder)});
    for (const std::string& name : subfolders(folder))
        picker.entries.push_back({name, child_of(folder, name)});
    HWND list = GetDlgItem(dialog, kPickerListId);
    // The list is reset before the entries are added again, keeping list indices and entries
    // aligned.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : picker.entries)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.label.c_str()));
    SetDlgItemTextA(dialog, kPickerPathId, folder.c_str());
}

// The edit line's path as a full Windows path with its names as stored,
// when it names a folder.
std::optional<std::string> folder_in_edit_line(HWND dialog) {
    char text[MAX_PATH];
    GetDlgItemTextA(dialog, kPickerPathId, text, sizeof text);
    ResolvedPath found;
    DWORD error = 0;
    // Empty text is refused without resolving. A path that fails to resolve, does not exist or
    // names a file is also refused.
    if (!text[0] || !resolve_path(text, found, error) || !found.exists || !found.is_dir)
        return std::nullopt;
    return found.windows;
}

void open_selected(HWND dialog, Picker& picker) {
    const LRESULT index = SendDlgItemMessageA(dialog, kPickerListId, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative value when nothing is selected.
    if (index < 0 || static_cast<size_t>(index) >= picker.entries.size())
        return;
    const std::string path = picker.entries[static_cast<size_t>(index)].path;
    // Drive entries are listed without a check, so an unready drive is found only here. The picker
    // then stays on the folder it shows.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const std::string message = path + " is not accessible.\n\nThe device is not ready.";
        MessageBoxA(dialog, message.c_str(), kFolderPickerTitle, MB_OK | MB_ICONHAND);
        return;
    }
    show_folder(dialog, picker, path);
}

INT_PTR CALLBACK picker_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // lparam is the address of pick_folder's Picker, passed through create_dialog.
        auto* picker = reinterpret_cast<Picker*>(lparam);
        SetPropA(dialog, kPickerProperty, picker);
        SetDlgItemTextA(dialog, kPickerTextId, picker->text.c_str());
        char current[MAX_PATH];
        GetCurrentDirectoryA(sizeof current, current);
        show_folder(dialog, *picker, current);
        SetFocus(GetDlgItem(dialog, kPickerListId));
        // Returns FALSE so the focus just put on the list is kept, as dialog procedures do when
        // they set the focus themselves.
        return FALSE;
    }
    case WM_COMMAND: {
        Picker* picker = picker_of(dialog);
        if (!picker)
            return FALSE;
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        // A selection only copies the entry's path into the edit line; opening a folder needs a
        // double click.
        if (id == kPickerListId && code == LBN_SELCHANGE) {
            const LRESULT index = SendDlgItemMessageA(dialog, kPickerListId, LB_GETCURSEL, 0, 0);
            if (index >= 0 && static_cast<size_t>(index) < picker->entries.size())
                SetDlgItemTextA(dialog, kPickerPathId,
                                picker->entries[static_cast<size_t>(index)].path.c_str());
            return TRUE;
        }
        if (id == kPickerListId && code == LBN_DBLCLK) {
            open_selected(dialog, *picker);
            return TRUE;
        }
        if (id == IDOK) {
            // The edit line decides, not the list selection, so a typed path is accepted as long
            // as it names an existing folder.
            if (std::optional<std::string> folder = folder_in_edit_line(dialog)) {
                // Set before EndDialog, because pick_folder reads it once run_dialog_box returns.
                picker->chosen = *folder;
                EndDialog(dialog, IDOK);
            } else {
                char text[MAX_PATH];
                GetDlgItemTextA(dialog, kPickerPathId, text, sizeof text);
                const std::string message =
                    std::string("The folder \"") + text + "\" does not exist.";
                MessageBoxA(dialog, message.c_str(), kFolderPickerTitle,
                            MB_OK | MB_ICONEXCLAMATION);
            }
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        RemovePropA(dialog, kPickerProperty);
        return FALSE;
    default:
        return FALSE;
    }
}

// Coordinates are in dialog units; WS_CHILD and WS_VISIBLE are added to every item's style.
DialogItemTemplate item(const char* class_name, const char* title, DWORD style, int id, short x,
                        short y, short cx, short cy) {
    DialogItemTemplate i;
    i.class_name = class_name;
    i.title.name = title;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.id = static_cast<DWORD>(id);
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    return i;
}

} // namespace

std::optional<std::string> pick_folder(HWND owner, const std::string& text) {
    DialogTemplate t;
    t.style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | DS_CENTER;
    t.title = kFolderPickerTitle;
    t.has_font = true;
    t.point_size = 8;
    t.face = "MS Sans Serif";
    t.cx = 212;
    t.cy = 177;
    t.items = {
        item("Static", "", SS_LEFT | SS_NOPREFIX, kPickerTextId, 7, 7, 198, 16),
        item("ListBox", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
             kPickerListId, 7, 26, 198, 102),
        item("Static", "&Folder:", SS_LEFT, 0xFFFF, 7, 136, 30, 8),
        item("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kPickerPathId, 38, 134, 167, 12),
        item("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 101, 156, 50, 14),
        item("Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 155, 156, 50, 14),
    };
    Picker picker;
    picker.text = text;
    // A null or no longer existing owner makes the picker an unowned window.
    HWND parent = owner && IsWindow(owner) ? owner : nullptr;
    HWND dialog = create_dialog(nullptr, t, parent, picker_procedure,
                                reinterpret_cast<LPARAM>(&picker), 0, true);
    if (!dialog)
        return std::nullopt;
    // Cancel, or any other end without an accepted folder, gives nullopt.
    if (run_dialog_box(dialog, parent) != IDOK || picker.chosen.empty())
        return std::nullopt;
    return picker.chosen;
}

} // namespace w95
