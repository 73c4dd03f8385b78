// shell_test.cpp: the shell's folder picker driven through the automation
// hook as a person would use it (open folders in the list, type a path,
// press OK or Cancel), the item identifier list it returns and the task
// allocator that frees it; and the program's BrowseForFolder on top of them.
#include "dialog_steps.h"
#include "test_machine.h"

#include "w95/shell/folder_picker.h"
#include "w95/user/automation_hooks.h"

#include "wizard/utils.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

using Step = testing_support::DialogStep;

// Reads the picker's list box entries in display order, one LB_GETTEXT for each index from 0 up to
// LB_GETCOUNT minus one, so an empty list gives an empty vector.
std::vector<std::string> ListItems(HWND dialog) {
    HWND list = GetDlgItem(dialog, w95::kPickerListId);
    std::vector<std::string> items;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[MAX_PATH];
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// The text of the path line, the edit control that follows the selected folder and also takes a
// typed path.
std::string PathLine(HWND dialog) {
    char text[MAX_PATH];
    GetDlgItemTextA(dialog, w95::kPickerPathId, text, sizeof text);
    return text;
}

// Selects a list entry by its text, as a click does (LBN_SELCHANGE), and
// opens it with a double click when asked.
void Choose(HWND dialog, const std::string& item, bool open) {
    HWND list = GetDlgItem(dialog, w95::kPickerListId);
    // A start index of -1 makes LB_FINDSTRINGEXACT search the whole list from the top. Like every
    // list box search, it ignores case.
    const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(item.c_str()));
    // A fatal assertion in a void helper ends only Choose, not the test, so a missing entry is
    // reported and the dialog step carries on with the old selection.
    ASSERT_GE(index, 0) << item;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // LB_SETCURSEL sends no notification, so the LBN_SELCHANGE that a click would produce is sent
    // by hand. This is how the dialog learns of the new selection.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(w95::kPickerListId, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    // In the tests, the next queued step runs after each open, so the opened folder's listing is
    // read there and not here.
    if (open)
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(w95::kPickerListId, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(list));
}

// The fixture backs drive D with a scratch host folder, puts a small tree on C: and D:, and hooks
// a queue of dialog steps in for each test.
class FolderPickerTest : public MachineTest {
  protected:
    // Drive D is the host folder Scratch("disk"), which SetUp fills with SETUP\setup.inf.
    void Configure(w95::MachineOptions& options) override { options.drives['D'] = Scratch("disk"); }
    void SetUp() override {
        MachineTest::SetUp();
        // Writing this file brings the folder chain above it into being, which is the chain the
        // first test opens folder by folder.
        WriteHost(HostC("C:\\Program Files\\Korvex\\Tools\\readme.txt"), "x");
        WriteHost(Scratch("disk") + "/SETUP/setup.inf", "x");
        // The lambda given to Install cancels whatever dialog it is handed.
        steps_.Install(
            [](const w95::ModalDialog& d) { PostMessageA(d.window, WM_COMMAND, IDCANCEL, 0); });
    }
    void TearDown() override {
        // The hook is removed before the machine goes down, the reverse of SetUp.
        steps_.Uninstall();
        MachineTest::TearDown();
    }

    // Runs the picker; the path of the list it returned ("" for none).
    std::string Browse(const char* title = "Choose the destination folder.") {
        // Cleared first, so the display name checked afterwards can only come from this run.
        display_name_[0] = '\0';
        BROWSEINFOA info{};
        info.pszDisplayName = display_name_;
        info.lpszTitle = title;
        // BIF_RETURNONLYFSDIRS limits the choice to file system folders, which is why each
        // returned list is turned into a path below.
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        LPITEMIDLIST list = SHBrowseForFolderA(&info);
        // A null list means Cancel. The empty string returned here is what the refused cases
        // compare with.
        if (!list)
            return "";
        char path[MAX_PATH];
        // EXPECT rather than ASSERT: a failed conversion is recorded, but the list is still freed
        // below.
        EXPECT_TRUE(SHGetPathFromIDListA(list, path));
        IMalloc* allocator = nullptr;
        EXPECT_EQ(SHGetMalloc(&allocator), S_OK);
        // DidAlloc returning 1 shows that the list came from the shell's task allocator, so
        // freeing it through that allocator matches how it was made.
        EXPECT_EQ(allocator->DidAlloc(list), 1) << "the list is the allocator's";
        allocator->Free(list);
        // Balances the reference that SHGetMalloc added.
        allocator->Release();
        return path;
    }

    // The dialogs are handed to the steps in order. seen records the title and kind of each dialog
    // met.
    testing_support::DialogSteps steps_;
    // Receives the chosen folder's display name. It is MAX_PATH long, as BROWSEINFO asks of
    // pszDisplayName.
    char display_name_[MAX_PATH] = {};
};

TEST_F(FolderPickerTest, OpensFoldersFromTheListAndReturnsTheOneChosen) {
    std::vector<std::string> at_root, in_program_files;
    std::string text, after_selecting;
    // Three steps serve one Browse. The first reads the root listing and opens Program Files, the
    // second reads that listing and opens the next folder, and the third selects Tools and presses
    // OK.
    steps_ = {
        [&](const w95::ModalDialog& d) {
            at_root = ListItems(d.window);
            char buffer[256];
            // The text control shows lpszTitle from BROWSEINFO, while the window caption is the
            // picker's own title, checked below through seen.
            GetDlgItemTextA(d.window, w95::kPickerTextId, buffer, sizeof buffer);
            text = buffer;
            Choose(d.window, "Program Files", false);
            // Read between selecting and opening: a single click already puts the folder into the
            // path line.
            after_selecting = PathLine(d.window);
            Choose(d.window, "Program Files", true);
        },
        [&](const w95::ModalDialog& d) {
            in_program_files = ListItems(d.window);
            Choose(d.window, "Korvex", true);
        },
        [&](const w95::ModalDialog& d) {
            Choose(d.window, "Tools", false);
            PostMessageA(d.window, WM_COMMAND, IDOK, 0);
        },
    };
    EXPECT_EQ(Browse(), "C:\\Program Files\\Korvex\\Tools");
    // The display name is only the last part of the returned path.
    EXPECT_STREQ(display_name_, "Tools");
    EXPECT_EQ(text, "Choose the destination folder.");
    ASSERT_FALSE(steps_.seen.empty());
    EXPECT_EQ(steps_.seen[0].title, w95::kFolderPickerTitle);
    EXPECT_EQ(steps_.seen[0].kind, w95::ModalKind::dialog);
    // The drives first, then the folders of the current directory (C:\).
    ASSERT_GE(at_root.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(at_root.begin(), at_root.begin() + 3),
              (std::vector<std::string>{"A:\\", "C:\\", "D:\\"}));
    EXPECT_NE(std::find(at_root.begin(), at_root.end(), "WINDOWS"), at_root.end());
    // A root has no ".." entry; the Program Files listing checked below does have one.
    EXPECT_EQ(std::find(at_root.begin(), at_root.end(), ".."), at_root.end()) << "a root";
    EXPECT_EQ(after_selecting, "C:\\Program Files");
    EXPECT_NE(std::find(in_program_files.begin(), in_program_files.end(), ".."),
              in_program_files.end());
    EXPECT_NE(std::find(in_program_files.begin(), in_program_files.end(), "Korvex"),
              in_program_files.end());
}

TEST_F(FolderPickerTest, ATypedPathIsTakenWhenItNamesAFolder) {
    struct Case {
        const char* typed;
        const char* chosen; // "" when the picker refuses it
    } cases[] = {
        {"d:\\setup", "D:\\SETUP"},
        {"C:\\PROGRA~1\\KORVEX", "C:\\Program Files\\Korvex"},
        {"C:\\Program Files\\Korvex\\readme.txt", ""}, // a file
        {"C:\\NOWHERE", ""},
        {"A:\\", ""}, // no disk in the drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case runs the picker afresh on the same fixture, so the record of dialogs met is
        // cleared and the step queue is replaced.
        steps_.seen.clear();
        bool refused_with_a_box = false;
        steps_ = {
            [&c](const w95::ModalDialog& d) {
                // The path line takes the focus first, so Enter reaches the dialog from the edit
                // control as typing would, and Enter then presses the default button.
                SetFocus(GetDlgItem(d.window, w95::kPickerPathId));
                SetDlgItemTextA(d.window, w95::kPickerPathId, c.typed);
                w95::press_key(VK_RETURN); // the default button, OK
            },
        };
        // A refused path brings two more dialogs: a message box, which is dismissed, then the
        // picker again, which is cancelled so that Browse returns "".
        if (!*c.chosen) {
            steps_.push_back([&refused_with_a_box](const w95::ModalDialog& d) {
                refused_with_a_box = d.kind == w95::ModalKind::message_box;
                PostMessageA(d.window, WM_COMMAND, IDOK, 0);
            });
            steps_.push_back(
                [](const w95::ModalDialog& d) { PostMessageA(d.window, WM_COMMAND, IDCANCEL, 0); });
        }
        // The short form PROGRA~1 comes back under its long name, and d:\setup comes back with an
        // upper-case drive letter and the folder as it is named on the host.
        EXPECT_EQ(Browse(), c.chosen);
        if (!*c.chosen) {
            EXPECT_TRUE(refused_with_a_box);
        }
    }
}

TEST_F(FolderPickerTest, TheProgramsBrowseKeepsItsBufferOnCancelAndTakesThePathOnOk) {
    char buffer[256] = "C:\\KEEP";
    steps_ = {[](const w95::ModalDialog& d) { PostMessageA(d.window, WM_COMMAND, IDCANCEL, 0); }};
    // Cancel leaves the caller's buffer as it was, C:\KEEP. Only OK writes the chosen path into
    // it.
    BrowseForFolder(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\KEEP");

    steps_ = {[](const w95::ModalDialog& d) {
        Choose(d.window, "WINDOWS", false);
        PostMessageA(d.window, WM_COMMAND, IDOK, 0);
    }};
    BrowseForFolder(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
}

TEST(ShellAllocatorTest, OneAllocatorThatKnowsItsBlocks) {
    IMalloc* first = nullptr;
    IMalloc* second = nullptr;
    ASSERT_EQ(SHGetMalloc(&first), S_OK);
    ASSERT_EQ(SHGetMalloc(&second), S_OK);
    // Both calls give the same allocator object.
    EXPECT_EQ(first, second);
    void* same = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IMalloc, &same), S_OK);
    EXPECT_EQ(same, first);
    void* block = first->Alloc(40);
    ASSERT_NE(block, nullptr);
    // GetSize reports the size that was asked for, before and after Realloc grows the block from
    // 40 to 4000 bytes.
    EXPECT_EQ(first->GetSize(block), 40u);
    // The pointer is reassigned because Realloc may move the block.
    block = first->Realloc(block, 4000);
    EXPECT_EQ(first->GetSize(block), 4000u);
    int on_stack = 0;
    // DidAlloc is 0 for memory the allocator did not give out (a stack int), 1 for its own live
    // block and 0 again once that block is freed.
    EXPECT_EQ(first->DidAlloc(&on_stack), 0);
    EXPECT_EQ(first->DidAlloc(block), 1);
    first->Free(block);
    EXPECT_EQ(first->DidAlloc(block), 0);
    // Two Releases for the two SHGetMalloc calls.
    first->Release();
    second->Release();
    // A null out-pointer is refused with E_INVALIDARG.
    EXPECT_EQ(SHGetMalloc(nullptr), E_INVALIDARG);

    // A list the picker did not make names no folder.
    const unsigned char foreign[] = {6, 0, 'a', 'b', 'c', 'd', 0, 0};
    // Preset to non-empty so the test can see that a failed conversion empties the path.
    char path[MAX_PATH] = "unchanged";
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(foreign), path));
    EXPECT_STREQ(path, "");
}

} // namespace
