// folder_picker.h: the shell's folder picker (SHBrowseForFolderA in
// shlobj.h).
//
// The picker is a modal dialog "Browse for Folder" built in memory: the
// caller's title text, a list of the machine's drives ("C:\"), the parent
// folder ("..") and the folders of the folder it shows, an edit line with
// the chosen path, OK and Cancel.  Selecting an entry puts its path in the
// edit line; a double click opens it.  OK takes the edit line's path, which
// must name an existing folder: otherwise a message box says so and the
// picker stays open.  It starts in the current directory.  Automation drives
// it like any dialog (title "Browse for Folder", no template id), for
// example by setting the edit line and clicking OK.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace w95 {

inline constexpr const char* kFolderPickerTitle = "Browse for Folder";
// Control ids of the picker.
inline constexpr int kPickerTextId = 0x3742; // the caller's title text
inline constexpr int kPickerListId = 0x3741; // drives and folders
inline constexpr int kPickerPathId = 0x3744; // the chosen path

// Runs the picker; the full Windows path chosen, or nullopt on Cancel.
std::optional<std::string> pick_folder(HWND owner, const std::string& text);

} // namespace w95
