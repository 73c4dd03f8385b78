// picture.cpp: PNG pictures of dialog templates and message boxes for the
// `w95 shot` command: a dialog made modeless with a procedure that does
// nothing, a page as the one page of a wizard and a message box, each taken
// while it waits; and modules loaded from host files through a scratch
// machine.
#include "picture.h"

#include "../kernel/machine.h"
#include "../resource/modules.h"
#include "../user/automation_hooks.h"
#include "../user/dialog.h"
#include "../user/screen.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace w95::automation {

namespace {

// A dialog procedure that handles nothing: TRUE for WM_INITDIALOG lets the default focus be set,
// and FALSE for every other message leaves it to default handling, so the template is drawn as it
// stands.
INT_PTR CALLBACK quiet_procedure(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Compares the class name with ListBox without regard to case; a class name too long for the
// 16-byte buffer is cut and so does not match.
bool is_list_box(HWND window) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, "ListBox") == 0;
}

// Puts the window in the middle of the screen (it is taken from there).
void centre(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Positions are clamped at 0 so a window larger than the screen starts at its top-left corner;
    // SWP_NOSIZE keeps the size, so the zero width and height are ignored. Example: a 400-wide
    // window on a 640-wide screen goes to x = 120.
    SetWindowPos(window, nullptr, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2),
                 std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// Puts content's texts and list items into controls by ID and stops at the first ID the template
// lacks, setting error; controls filled before that keep what they were given.
bool fill(HWND dialog, int template_id, const DialogContent& content, std::string& error) {
    for (const auto& [id, text] : content.texts) {
        HWND control = GetDlgItem(dialog, id);
        if (!control) {
            error =
                "template " + std::to_string(template_id) + " has no control " + std::to_string(id);
            return false;
        }
        SetWindowTextA(control, text.c_str());
        // SW_SHOWNA makes a control that the template starts hidden visible without activating it.
        ShowWindow(control, SW_SHOWNA); // a control the program shows when it fills it
    }
    for (const auto& [id, item] : content.items) {
        HWND control = GetDlgItem(dialog, id);
        // Items go only to list boxes: an ID that exists but names another kind of control is
        // refused like a missing one.
        if (!control || !is_list_box(control)) {
            error = "template " + std::to_string(template_id) + " has no list box " +
                    std::to_string(id);
            return false;
        }
        SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    return true;
}

// A page shown in the window system's wizard: what the page's procedure
// fills in, and what went wrong on the way.
struct PageShot {
    // Points at the caller's content, which must outlive the property sheet; the page reads it
    // again on each activation.
    const DialogContent* content = nullptr;
    int template_id = 0;
    std::string error;
};

// Window property under which the page keeps its PageShot, since WM_NOTIFY does not carry the
// page's lParam the way WM_INITDIALOG does.
constexpr const char* kPageShotProperty = "w95 page shot";

INT_PTR CALLBACK page_procedure(HWND page, UINT message, WPARAM, LPARAM lparam) {
    // At WM_INITDIALOG, lParam is the PROPSHEETPAGEA whose own lParam holds the PageShot; a fill
    // failure is kept in shot->error rather than stopping the page, and write_page_png checks it
    // after the sheet closes.
    if (message == WM_INITDIALOG) {
        auto* shot =
            reinterpret_cast<PageShot*>(reinterpret_cast<const PROPSHEETPAGEA*>(lparam)->lParam);
        SetPropA(page, kPageShotProperty, shot);
        fill(page, shot->template_id, *shot->content, shot->error);
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* shot = static_cast<PageShot*>(GetPropA(page, kPageShotProperty));
        // On PSN_SETACTIVE the wizard's buttons are set from content.wizard_buttons, so the
        // picture shows the buttons the program would enable; shot is null for a notification that
        // comes before WM_INITDIALOG.
        if (shot && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_SETACTIVE)
            SendMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, shot->content->wizard_buttons);
        // Every notification is answered with result 0 and TRUE, which for PSN_SETACTIVE accepts
        // the activation.
        SetWindowLongA(page, DWL_MSGRESULT, 0);
        return TRUE;
    }
    if (message == WM_DESTROY)
        RemovePropA(page, kPageShotProperty);
    return FALSE;
}

// A page template: the one page of a wizard, taken while the wizard waits
// and then cancelled.
bool write_page_png(HMODULE module, int template_id, const std::string& title,
                    const DialogContent& content, const std::string& png_path, std::string& error) {
    // shot lives on this frame; the page reaches it only while PropertySheetA runs, and that call
    // returns only after the wizard closes.
    PageShot shot;
    shot.content = &content;
    shot.template_id = template_id;
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEA(template_id);
    page.pfnDlgProc = page_procedure;
    page.lParam = reinterpret_cast<LPARAM>(&shot);
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes ppsp an array of nPages page descriptions rather than page handles;
    // with one page the wizard shows exactly this template.
    header.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE;
    header.hInstance = module;
    header.pszCaption = title.c_str();
    header.nPages = 1;
    header.ppsp = &page;
    bool taken = false;
    bool written = false;
    // The handler runs while a modal dialog waits for input; the first property sheet it sees is
    // saved (unless filling failed) and then cancelled, and taken keeps later idle calls from
    // saving or cancelling again. Returning false leaves other dialogs alone.
    set_modal_idle_handler([&](const ModalDialog& dialog) {
        if (dialog.kind != ModalKind::property_sheet || taken)
            return false;
        taken = true;
        if (shot.error.empty())
            written = save_window_png(dialog.window, png_path);
        PostMessageA(dialog.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return true;
    });
    const INT_PTR result = PropertySheetA(&header);
    // The handler captures locals by reference, so it is cleared before they go out of scope.
    set_modal_idle_handler(nullptr);
    // A fill error is reported first, since no picture was then taken; after that, a negative
    // result or no idle call means the wizard never waited.
    if (!shot.error.empty()) {
        error = shot.error;
        return false;
    }
    if (result < 0 || !taken) {
        error = "the wizard cannot show template " + std::to_string(template_id);
        return false;
    }
    if (!written)
        error = "cannot write " + png_path;
    return written;
}

} // namespace

bool write_dialog_png(HMODULE module, int template_id, const DialogContent& content,
                      const std::string& png_path, std::string& error) {
    auto bytes = module_resource(module, ResourceId(resource_type::dialog),
                                 ResourceId(static_cast<uint16_t>(template_id)));
    if (!bytes) {
        error = "the module has no dialog template " + std::to_string(template_id);
        return false;
    }
    std::optional<DialogTemplate> t = parse_dialog_template(bytes->data(), bytes->size());
    if (!t) {
        error = "dialog template " + std::to_string(template_id) + " is damaged";
        return false;
    }
    // A template with WS_CHILD is a page, shown only inside a wizard; any other template is made
    // as a modeless dialog here.
    if (t->style & WS_CHILD)
        return write_page_png(module, template_id, t->title, content, png_path, error);
    // Made with no owner and quiet_procedure; the window is destroyed before return whether
    // filling or saving succeeded or not.
    HWND dialog = create_dialog(module, *t, nullptr, quiet_procedure, 0, template_id, false);
    if (!dialog) {
        error = "dialog template " + std::to_string(template_id) + " cannot be made (error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    bool ok = fill(dialog, template_id, content, error);
    if (ok) {
        // The dialog is centred and shown before saving because the picture is taken from the
        // screen.
        centre(dialog);
        ShowWindow(dialog, SW_SHOWNORMAL);
        ok = save_window_png(dialog, png_path);
        if (!ok)
            error = "cannot write " + png_path;
    }
    DestroyWindow(dialog);
    return ok;
}

bool write_message_box_png(const std::string& text, const std::string& caption, UINT type,
                           const std::string& png_path, std::string& error) {
    bool taken = false;
    bool written = false;
    // As with wizard pages, the first message box that waits is saved and then ended with IDOK,
    // whatever buttons its type gives it.
    set_modal_idle_handler([&](const ModalDialog& dialog) {
        if (dialog.kind != ModalKind::message_box || taken)
            return false;
        taken = true;
        written = save_window_png(dialog.window, png_path);
        EndDialog(dialog.window, IDOK);
        return true;
    });
    // A zero result means MessageBoxA did not show the box, for example for a type it does not
    // accept; then no picture was taken.
    const int result = MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
    set_modal_idle_handler(nullptr);
    if (result == 0) {
        error = "MessageBoxA refused the type " + std::to_string(type);
        return false;
    }
    if (!written)
        error = "cannot write " + png_path;
    return written;
}

// Removes the whole scratch folder, the machine in it included; nothing is removed when open never
// set dir_.
ScratchMachine::~ScratchMachine() {
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool ScratchMachine::open(const std::map<char, std::string>& drives, std::string& error) {
    // mkdtemp fills in the X's of this writable array; its name goes into dir_ at once, so the
    // destructor removes the folder even if making the machine fails.
    char scratch[] = "/tmp/w95shot.XXXXXX";
    if (!mkdtemp(scratch)) {
        error = "cannot make a scratch machine in /tmp";
        return false;
    }
    dir_ = scratch;
    MachineOptions options;
    options.drives = drives;
    const std::string machine = dir_ + "/machine";
    // use makes this machine the current one, so a module loaded afterwards is read through it.
    return Machine::create(machine, options, error) && Machine::use(machine, &error);
}

bool PictureModule::load(const std::string& path, std::string& error) {
    // A path that starts with a letter and a colon, such as "C:\X.DLL", is a Windows path in the
    // current machine and is loaded as it is; anything else is a host file.
    const bool windows_path =
        path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    std::string windows_name = path;
    if (!windows_path) {
        // A host file: on drive M: of a scratch machine.
        std::error_code ec;
        const std::filesystem::path file = std::filesystem::absolute(path, ec);
        if (ec || !std::filesystem::is_regular_file(file, ec)) {
            error = path + ": no such file";
            return false;
        }
        // The host file's folder becomes drive M: of a fresh scratch machine, so /x/y/app.dll is
        // loaded as M:\app.dll.
        if (!scratch_.open({{'M', file.parent_path().string()}}, error))
            return false;
        windows_name = "M:\\" + file.filename().string();
    }
    module_ = LoadLibraryA(windows_name.c_str());
    if (!module_) {
        error =
            path + ": cannot be loaded as a module (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

PictureModule::~PictureModule() {
    if (module_)
        FreeLibrary(module_); // before the scratch machine goes
}

} // namespace w95::automation
