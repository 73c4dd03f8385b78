// picture.h: pictures of a resource module's dialogs and of message boxes,
// as the window system draws them, written as PNG files (the `w95 shot`
// command).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace w95::automation {

// What to show in a dialog before its picture is taken.
struct DialogContent {
    std::vector<std::pair<int, std::string>> texts;   // control id, its text
    std::vector<std::pair<int, std::string>> items;   // list box id, an item added to it
    DWORD wizard_buttons = PSWIZB_BACK | PSWIZB_NEXT; // of a page (PSM_SETWIZBUTTONS)
};

// Writes a PNG of dialog template `template_id` of a loaded module: made
// modeless, with a procedure that does nothing but accept WM_INITDIALOG, the
// content set (a hidden control given a text is shown), painted, and taken
// with its frame.  A child template (a property sheet page) is shown as the
// one page of a wizard of the window system, titled with the page's caption,
// with the wizard buttons of `content`.  False with `error` set when the
// template cannot be made, a control of `content` is missing, or the file
// cannot be written.
bool write_dialog_png(HMODULE module, int template_id, const DialogContent& content,
                      const std::string& png_path, std::string& error);

// Writes a PNG of the message box MessageBoxA shows for this text, caption
// and MB_ type (buttons, icon, default button).
bool write_message_box_png(const std::string& text, const std::string& caption, UINT type,
                           const std::string& png_path, std::string& error);

// A machine of its own for a picture that needs none of the user's: made in
// a temporary host directory, made the process's machine, and removed again
// with this object.
class ScratchMachine {
  public:
    ScratchMachine() = default;
    ScratchMachine(const ScratchMachine&) = delete;
    ScratchMachine& operator=(const ScratchMachine&) = delete;
    ~ScratchMachine();
    // `drives`: drive letter -> host directory, besides C:.  False with
    // `error` set when it cannot be made.
    bool open(const std::map<char, std::string>& drives, std::string& error);

  private:
    std::string dir_;
};

// A resource module for a picture, loaded from a Windows path of the
// process's machine ("C:\SETUP\_INSTALL.LOC") or from a host file; a host
// file is reached through a scratch machine of its own, removed again when
// the module is.  Owns the loaded module.
class PictureModule {
  public:
    // False with `error` set when the file cannot be loaded as a module.
    bool load(const std::string& path, std::string& error);
    HMODULE handle() const { return module_; }
    PictureModule() = default;
    PictureModule(const PictureModule&) = delete;
    PictureModule& operator=(const PictureModule&) = delete;
    ~PictureModule();

  private:
    ScratchMachine scratch_; // only for a host file
    HMODULE module_ = nullptr;
};

} // namespace w95::automation
