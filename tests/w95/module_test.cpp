// module_test.cpp: the dialog templates and the wizard picture of the real
// _INSTALL.LOC, read with the layer's PE and dialog template readers, by the
// ids of resources/resource.h that the program uses too.  Every template the
// program opens must be there with every control it talks to, of the kind it
// treats it as; the pages and dialogs must have the window styles the
// property sheet and the dialog manager need; the layout must keep controls
// inside their template, apart from one another and wide enough for their
// texts; and the wizard picture must be a plain DIB that fits the page.
#include "resources/resource.h"
#include "w95/resource/pe_resources.h"
#include "w95/user/dialog_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>

#ifndef W95_RESOURCE_MODULE
// When the build supplies no module path the macro is empty, and SetUp then skips every test
// instead of failing it.
#define W95_RESOURCE_MODULE ""
#endif

namespace {

// Style bits, with their documented Win32 values.
namespace style {
// Window style bits compared against the style fields of a parsed template and its items. Caption
// is two bits together, so a masked compare with `needed` passes only when both are set.
constexpr uint32_t popup = 0x80000000, child = 0x40000000, visible = 0x10000000,
                   disabled = 0x08000000, caption = 0x00C00000, tabstop = 0x00010000;
// Dialog styles: DS_SETFONT means the template carries its own font, which the layout test needs
// before it can check the point size and face.
constexpr uint32_t ds_3dlook = 0x0004, ds_setfont = 0x0040, ds_modalframe = 0x0080,
                   ds_control = 0x0400;
// A static's type sits in the low five bits, so SS_LEFT (0) and SS_RIGHT (2) count as text, while
// SS_BITMAP (0xE) marks the picture. SS_NOPREFIX (0x80) lies above the mask and can combine with
// any type.
constexpr uint32_t ss_type_mask = 0x1F, ss_left = 0x0, ss_right = 0x2, ss_bitmap = 0xE,
                   ss_noprefix = 0x80;
// A button's type sits in the low four bits, so a default push button (1) never passes as a plain
// push button (0), and the reverse holds too.
constexpr uint32_t bs_type_mask = 0xF, bs_pushbutton = 0x0, bs_defpushbutton = 0x1,
                   bs_groupbox = 0x7;
// Only the multiline bit is tested, to tell a single-line edit from a multiline one.
constexpr uint32_t es_multiline = 0x4;
// List box bits that combine freely; kind_mismatch requires some of them and forbids others.
constexpr uint32_t lbs_notify = 0x1, lbs_sort = 0x2, lbs_ownerdrawfixed = 0x10,
                   lbs_ownerdrawvariable = 0x20, lbs_hasstrings = 0x40;
} // namespace style

// ---- Dialog templates, as the layer reads them ----

using Template = w95::DialogTemplate;
using Item = w95::DialogItemTemplate;

// A control's id, -1 for the usual "no id" (0xFFFF, IDC_STATIC).
int id_of(const Item& item) {
    // Both the 16-bit and the 32-bit all-ones id map to -1, so a control without an id compares
    // equal to IDC_STATIC whichever width its field holds.
    return item.id == 0xFFFF || item.id == 0xFFFFFFFF ? -1 : static_cast<int>(item.id);
}

// Returns the first control with that id, or nullptr when there is none; a later duplicate is
// never seen here, which is why the layout test rejects duplicate ids.
const Item* item_of(const Template& dialog, int id) {
    // A plain linear search in template order; id -1 finds the first control without an id.
    auto it = std::find_if(dialog.items.begin(), dialog.items.end(),
                           [&](const Item& i) { return id_of(i) == id; });
    return it == dialog.items.end() ? nullptr : &*it;
}

// ---- What the program relies on ----

constexpr uint16_t kPages[] = {IDD_WELCOME, IDD_BOARD,    IDD_CHOOSE,  IDD_PATH,    IDD_TYPE,
                               IDD_CUSTOM,  IDD_PROGRESS, IDD_EXECUTE, IDD_FINISHED}; // in order
// The popup dialogs, checked for layout and fit together with kPages.
constexpr uint16_t kDialogs[] = {IDD_SUBCOMPONENTS, IDD_DEPENDENTS, IDD_DISK_PROMPT,
                                 IDD_FILE_NOT_FOUND, IDD_FILE_VERSION};
// The size of bitmap IDB_WIZARD. It is used both to check the DIB header and to keep the page's
// controls clear of the picture, which spans x 3 to 123 pixels.
constexpr int kPictureWidth = 120, kPictureHeight = 226; // pixels

// Each kind selects one class-and-style rule in kind_mismatch and one label in kind_name.
enum class Kind {
    text,           // static text
    name_text,      // static text showing a name as it is: '&' is no prefix
    button,         // push button
    default_button, // the dialog's default push button
    edit,           // single-line edit
    checklist,      // owner-drawn list box of components, drawn by the program
    list,           // list box of plain texts
    progress,       // progress bar
};

// Gives the label shown in SCOPED_TRACE when a control check fails.
const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::text:
        return "static text";
    case Kind::name_text:
        return "static text without prefix";
    case Kind::button:
        return "push button";
    case Kind::default_button:
        return "default push button";
    case Kind::edit:
        return "edit";
    case Kind::checklist:
        return "owner-drawn list box";
    case Kind::list:
        return "list box";
    case Kind::progress:
        return "progress bar";
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return "?";
}

// Empty when the item is a control of that kind, else what is wrong.
std::string kind_mismatch(const Item& item, Kind kind) {
    const uint32_t s = item.style;
    // Text means class "Static" with left or right alignment; a centred static, or a bitmap
    // static, fails.
    auto is_text = [&] {
        const uint32_t type = s & style::ss_type_mask;
        return item.class_name == "Static" && (type == style::ss_left || type == style::ss_right);
    };
    // Both push-button kinds also need WS_TABSTOP. Comparing the masked type with bs_pushbutton
    // (0) requires all four low bits to be clear.
    auto is_button = [&](uint32_t type) {
        return item.class_name == "Button" && (s & style::bs_type_mask) == type &&
               (s & style::tabstop);
    };
    switch (kind) {
    case Kind::text:
        return is_text() ? "" : "not a static text";
    case Kind::name_text:
        // Same as text, plus SS_NOPREFIX, so a name containing '&' is shown as it is rather than
        // underlining a letter.
        return is_text() && (s & style::ss_noprefix) ? "" : "not a static text with SS_NOPREFIX";
    case Kind::button:
        return is_button(style::bs_pushbutton) ? "" : "not a push button with a tab stop";
    case Kind::default_button:
        return is_button(style::bs_defpushbutton) ? ""
                                                  : "not a default push button with a tab stop";
    // The edit must be of class "Edit", without ES_MULTILINE, and must have a tab stop.
    case Kind::edit:
        return item.class_name == "Edit" && !(s & style::es_multiline) && (s & style::tabstop)
                   ? ""
                   : "not a single-line edit with a tab stop";
    // Every bit of `needed` must be present; LBS_SORT and LBS_OWNERDRAWVARIABLE must be absent; a
    // tab stop is required.
    case Kind::checklist: {
        const uint32_t needed =
            style::lbs_ownerdrawfixed | style::lbs_hasstrings | style::lbs_notify;
        // For example, a style with LBS_OWNERDRAWFIXED | LBS_HASSTRINGS but no LBS_NOTIFY masks to
        // 0x50 rather than 0x51, so it fails.
        return item.class_name == "ListBox" && (s & needed) == needed &&
                       !(s & (style::lbs_sort | style::lbs_ownerdrawvariable)) &&
                       (s & style::tabstop)
                   ? ""
                   : "not an unsorted LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY list box";
    }
    // Unlike the other interactive kinds, a plain list needs no tab stop; it must be neither
    // sorted nor owner-drawn.
    case Kind::list:
        return item.class_name == "ListBox" && !(s & (style::lbs_sort | style::lbs_ownerdrawfixed |
                                                      style::lbs_ownerdrawvariable))
                   ? ""
                   : "not an unsorted list box of plain texts";
    // Only the class name is checked for a progress bar; its style is left free.
    case Kind::progress:
        // Class names compare without regard to case (windres writes this one
        // in capitals).
        return strcasecmp(item.class_name.c_str(), "msctls_progress32") == 0 ? ""
                                                                             : "not a progress bar";
    }
    // As in kind_name, reachable only for a value outside the enumerators.
    return "unknown kind";
}

// A control the program uses: its template, id and kind, the strings the
// program shows in it (checked to fit), and whether it must start hidden
// (the program shows it when its work begins).
struct Control {
    // Template id, matched against c.dialog in the fit test.
    uint16_t dialog;
    // An int, so it compares directly with id_of, whose result is -1 for controls without an id.
    int id;
    Kind kind;
    // String-table ids the control may display. Each one is filled with sample values and must fit
    // the control.
    std::vector<uint16_t> strings;
    // Compared with the absence of WS_VISIBLE on the control.
    bool hidden = false;
};

// The table is built once, on the first call, into a function-local static; every later call
// returns that same vector.
const std::vector<Control>& controls() {
    using enum Kind;
    // Built in a lambda so the rows shared by two templates can be appended by the loop below.
    static const std::vector<Control> table = [] {
        std::vector<Control> rows = {
            // Welcome page.
            {IDD_WELCOME, IDC_WELCOME_TEXT, text, {IDS_WELCOME_TEXT}},
            {IDD_WELCOME, IDC_README, button, {IDS_README}},
            // Board page.
            {IDD_BOARD, IDC_BOARD_PROGRESS, progress, {}, true},
            {IDD_BOARD, IDC_BOARD_SEARCHING, text, {IDS_BOARD_SEARCHING}, true},
            {IDD_BOARD, IDC_BOARD_INTRO, text, {IDS_BOARD_INTRO}},
            {IDD_BOARD, IDC_BOARD_HINT, text, {IDS_BOARD_HINT}},
            // Choose page.
            {IDD_CHOOSE, IDC_MODIFY, button, {IDS_MODIFY}},
            {IDD_CHOOSE, IDC_REINSTALL, button, {IDS_REINSTALL}},
            {IDD_CHOOSE, IDC_REMOVE, button, {IDS_REMOVE}},
            {IDD_CHOOSE, IDC_MODIFY_LABEL, text, {IDS_MODIFY_LABEL}},
            {IDD_CHOOSE, IDC_REINSTALL_LABEL, text, {IDS_REINSTALL_LABEL}},
            {IDD_CHOOSE, IDC_REMOVE_LABEL, text, {IDS_REMOVE_LABEL}},
            {IDD_CHOOSE, IDC_CHOOSE_TEXT, text, {IDS_BOARD_FOUND_TEXT, IDS_BOARD_MISSING_TEXT}},
            // Destination page.
            {IDD_PATH, IDC_PATH, edit, {}},
            {IDD_PATH, IDC_BROWSE, button, {IDS_BROWSE}},
            {IDD_PATH, IDC_PATH_TEXT, text, {IDS_PATH_TEXT}},
            // Setup type page.
            {IDD_TYPE, IDC_DRIVER_ONLY, button, {IDS_DRIVER_ONLY}},
            {IDD_TYPE, IDC_COMPLETE, button, {IDS_COMPLETE}},
            {IDD_TYPE, IDC_CUSTOM, button, {IDS_CUSTOM}},
            {IDD_TYPE, IDC_TYPE_HEADING, text, {IDS_TYPE_HEADING}},
            {IDD_TYPE, IDC_DRIVER_ONLY_LABEL, text, {IDS_DRIVER_ONLY_LABEL}},
            {IDD_TYPE, IDC_COMPLETE_LABEL, text, {IDS_COMPLETE_LABEL}},
            {IDD_TYPE, IDC_CUSTOM_LABEL, text, {IDS_CUSTOM_LABEL}},
            // Progress page.
            {IDD_PROGRESS,
             IDC_PROGRESS_TEXT,
             text,
             {IDS_INTRO_MODIFY, IDS_INTRO_REMOVE, IDS_INTRO_INSTALL}},
            {IDD_PROGRESS, IDC_PROGRESS_LABEL, text, {}, true},
            {IDD_PROGRESS, IDC_PROGRESS_BAR, progress, {}, true},
            {IDD_PROGRESS, IDC_CURRENT_FILE, name_text, {}, true},
            {IDD_PROGRESS, IDC_CURRENT_ACTION, text, {IDS_COPYING_FILE, IDS_REMOVING_FILE}, true},
            // Execute page.
            {IDD_EXECUTE, IDC_EXECUTE_TEXT, text, {IDS_EXECUTE_TEXT}},
            // Finished page.
            {IDD_FINISHED,
             IDC_RESULT_TEXT,
             text,
             {IDS_INSTALLED, IDS_REINSTALLED, IDS_MODIFIED, IDS_REMOVED}},
            {IDD_FINISHED, IDC_FINISH_HINT, text, {IDS_FINISH_HINT}},
            // Sub-component dialog (its check list's controls are below).
            {IDD_SUBCOMPONENTS, IDOK, default_button, {IDS_OK}},
            {IDD_SUBCOMPONENTS, IDCANCEL, button, {IDS_CANCEL}},
            // Dependents dialog.
            {IDD_DEPENDENTS,
             IDC_DEPENDENTS_MESSAGE,
             text,
             {IDS_SELECT_MESSAGE, IDS_DESELECT_MESSAGE}},
            {IDD_DEPENDENTS,
             IDC_DEPENDENTS_QUESTION,
             text,
             {IDS_SELECT_QUESTION, IDS_DESELECT_QUESTION}},
            {IDD_DEPENDENTS, IDC_DEPENDENTS_LIST, list, {}},
            {IDD_DEPENDENTS, IDYES, default_button, {IDS_YES}},
            {IDD_DEPENDENTS, IDNO, button, {IDS_NO}},
            // Disk prompt.
            {IDD_DISK_PROMPT, IDC_DISK_MESSAGE, text, {IDS_DISK_MESSAGE}},
            {IDD_DISK_PROMPT, IDC_DISK_LABEL, name_text, {}},
            {IDD_DISK_PROMPT, IDC_DISK_PATH, edit, {}},
            {IDD_DISK_PROMPT, IDC_DISK_PATH_LABEL, text, {IDS_DISK_PATH_LABEL}},
            {IDD_DISK_PROMPT, IDOK, default_button, {IDS_OK}},
            {IDD_DISK_PROMPT, IDCANCEL, button, {IDS_CANCEL}},
            {IDD_DISK_PROMPT, IDC_BROWSE, button, {IDS_BROWSE}},
            // File-not-found dialog.
            {IDD_FILE_NOT_FOUND, IDC_MISSING_MESSAGE, text, {IDS_MISSING_MESSAGE}},
            {IDD_FILE_NOT_FOUND, IDC_MISSING_FILE, name_text, {}},
            {IDD_FILE_NOT_FOUND, IDC_PATH, edit, {}},
            {IDD_FILE_NOT_FOUND, IDC_MISSING_HINT, text, {IDS_MISSING_HINT}},
            {IDD_FILE_NOT_FOUND, IDC_RETRY, default_button, {IDS_RETRY}},
            {IDD_FILE_NOT_FOUND, IDC_SKIP, button, {IDS_SKIP}},
            {IDD_FILE_NOT_FOUND, IDCANCEL, button, {IDS_CANCEL}},
            {IDD_FILE_NOT_FOUND, IDC_BROWSE, button, {IDS_BROWSE}},
            // File-version dialog.
            {IDD_FILE_VERSION, IDC_VERSION_MESSAGE, text, {IDS_VERSION_MESSAGE}},
            {IDD_FILE_VERSION, IDC_FILE_NAME_LABEL, text, {IDS_FILE_NAME_LABEL}},
            {IDD_FILE_VERSION, IDC_DESCRIPTION_LABEL, text, {IDS_DESCRIPTION_LABEL}},
            {IDD_FILE_VERSION, IDC_VERSION_LABEL, text, {IDS_VERSION_LABEL}},
            {IDD_FILE_VERSION, IDC_KEEP_QUESTION, text, {IDS_KEEP_QUESTION}},
            {IDD_FILE_VERSION, IDC_KEEP, default_button, {IDS_YES}},
            {IDD_FILE_VERSION, IDC_REPLACE, button, {IDS_NO}},
            {IDD_FILE_VERSION, IDC_FILE_NAME, name_text, {}},
            {IDD_FILE_VERSION, IDC_FILE_DESCRIPTION, name_text, {}},
            {IDD_FILE_VERSION, IDC_FILE_VERSION, name_text, {}},
        };
        // The custom page and the sub-component dialog share the check list
        // and its texts.
        for (uint16_t dialog : {IDD_CUSTOM, IDD_SUBCOMPONENTS}) {
            // The same ten rows are added once with each template's id, so both templates are
            // checked for every shared control.
            const std::vector<Control> list = {
                {dialog, IDC_CHANGE, button, {IDS_CHANGE}},
                {dialog, IDC_COMPONENTS, checklist, {}},
                {dialog, IDC_TIP, text, {IDS_BOARD_TIP}},
                {dialog, IDC_SPACE_NEEDED, text, {IDS_MEGABYTES}},
                {dialog, IDC_SPACE_FREE, text, {IDS_MEGABYTES}},
                {dialog, IDC_SELECTED_COUNT, text, {IDS_SELECTED_COUNT}},
                {dialog, IDC_CUSTOM_HEADING, text, {IDS_MODIFY_HEADING, IDS_CUSTOM_HEADING}},
                {dialog, IDC_TIP_LABEL, text, {IDS_TIP_LABEL}},
                {dialog, IDC_SPACE_NEEDED_LABEL, text, {IDS_SPACE_NEEDED_LABEL}},
                {dialog, IDC_SPACE_FREE_LABEL, text, {IDS_SPACE_FREE_LABEL}},
            };
            rows.insert(rows.end(), list.begin(), list.end());
        }
        // The finished table: the listed rows first, then ten shared rows for IDD_CUSTOM and ten
        // for IDD_SUBCOMPONENTS.
        return rows;
    }();
    return table;
}

// The %-conversions of a format text, in order ("%d", "%.1f", "%s", ...).
std::vector<std::string> conversions_of(std::string_view text) {
    // Each entry runs from the '%' through the first character that is not a flag, width,
    // precision or length letter.
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // j skips flags, digits, '.', and the 'l' and 'h' length letters; the character it stops
        // on is taken as the conversion.
        size_t j = i + 1;
        while (j < text.size() &&
               std::string_view("-+#0 .123456789lh").find(text[j]) != std::string_view::npos)
            ++j;
        // Example: "%.1f MB" yields "%.1f". A lone '%' at the end yields "%", because the end is
        // capped at the text's size. "%%" yields "%%".
        found.emplace_back(text.substr(i, std::min(j + 1, text.size()) - i));
        // i jumps to the conversion character, and the loop's ++i moves past it.
        i = j;
    }
    return found;
}

// A format filled with wide sample values, as the program fills it.
std::string filled(std::string_view format) {
    // Copies literal text unchanged and replaces each conversion with a wide sample, so the fit
    // test measures a long realistic string.
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        // Everything up to the next letter is skipped as flags or width, and that letter is taken
        // as the conversion.
        while (j < format.size() && !std::isalpha(static_cast<unsigned char>(format[j])))
            ++j;
        // When no letter follows the '%', the conversion is treated as a string.
        const char kind = j < format.size() ? format[j] : 's';
        // Example: "%.1f MB" becomes "1234.5 MB" and "%d" becomes "12". Every other letter, 's'
        // included, becomes the long sample name.
        out += kind == 'd' ? "12" : kind == 'f' ? "1234.5" : "Korvex Desktop Manager";
        i = j;
    }
    return out;
}

// The text a control shows: '&' marks the next letter as its mnemonic and
// "&&" is one '&', unless the control has SS_NOPREFIX.
std::string shown(const std::string& text, bool prefixes) {
    // A control with SS_NOPREFIX shows every '&' literally, so the text comes back unchanged.
    if (!prefixes)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An '&' that has a character after it is dropped and that character kept: "&Next" becomes
        // "Next" and "&&" becomes "&". A trailing '&' stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// A generous estimate of a text's width: 4 dialog units a character, the
// average width of a letter of the dialog's font (spaces and most small
// letters are narrower), so a text that fits by it fits in any font the
// template's units are taken from.
constexpr int kCharWidth = 4, kLineHeight = 8;

// Lines the text needs when wrapped at word breaks in `width` units.
int lines_needed(std::string_view text, int width) {
    // Characters that fit on one line, at least 1. For example, a width of 40 units gives 10.
    const size_t per_line = static_cast<size_t>(std::max(1, width / kCharWidth));
    int lines = 0;
    // Starting above per_line forces the first word onto a new line, so even a one-word text
    // counts one line.
    size_t used = per_line + 1; // nothing on a line yet
    size_t start = 0;
    // The `<=` runs the loop once more at the end of the text; an empty text therefore still
    // counts one line.
    while (start <= text.size()) {
        // A word ends at the next space or at the end of the text; consecutive spaces produce
        // empty words.
        size_t end = std::min(text.find(' ', start), text.size());
        const size_t word = end - start;
        // The word, plus the space before it, still fits on the current line.
        if (used + 1 + word <= per_line) {
            used += 1 + word;
        } else {
            // Otherwise the word starts new lines, taking as many as it needs: with per_line 10, a
            // 23-character word takes 3 lines and leaves 3 characters used.
            lines += static_cast<int>(std::max<size_t>(1, (word + per_line - 1) / per_line));
            used = word % per_line == 0 && word > 0 ? per_line : word % per_line;
        }
        start = end + 1;
    }
    return lines;
}

// Empty when `text` fits the item, else why it does not.
std::string does_not_fit(const Item& item, const std::string& raw_text) {
    // Empty when `text` fits the item, otherwise a message giving the estimated need and the room
    // available.
    const bool is_static = item.class_name == "Static";
    // Prefixes are removed for every control except a static with SS_NOPREFIX; a button's '&'
    // never counts towards its width.
    const std::string text = shown(raw_text, !(is_static && (item.style & style::ss_noprefix)));
    // The single-line width estimate: for example, "Browse..." has 9 characters and needs 36
    // units.
    const int width = static_cast<int>(text.size()) * kCharWidth;
    if (item.class_name == "Button") {
        const bool group = (item.style & style::bs_type_mask) == style::bs_groupbox;
        // The room inside a button is its width less 8 units, or less 12 for a group box's frame:
        // a 50-unit push button leaves 42, which fits "Browse...".
        const int room = item.cx - (group ? 12 : 8); // the frame or the button's edges
        if (width > room)
            return "\"" + text + "\" needs about " + std::to_string(width) +
                   " units, the control has " + std::to_string(room);
        return "";
    }
    // A static passes when its wrapped lines times 8 fit its height; a cx 40, cy 16 static holds
    // "Copy the files" in 2 lines.
    if (is_static) {
        const int lines = lines_needed(text, item.cx);
        if (lines * kLineHeight > item.cy)
            return "\"" + text + "\" needs about " + std::to_string(lines) +
                   " lines, the control has " + std::to_string(item.cy / kLineHeight);
    }
    // Edits, list boxes and progress bars are never reported here.
    return "";
}

// ---- The module as the build made it ----

class ModuleTest : public ::testing::Test {
  protected:
    // Reads the module once for each test; a failed assert here stops the test before its body
    // runs, so the bodies can use image_ freely.
    void SetUp() override {
        if (std::string(W95_RESOURCE_MODULE).empty())
            GTEST_SKIP() << "the resource module was not built (MinGW tools missing)";
        std::ifstream file(W95_RESOURCE_MODULE, std::ios::binary);
        // istreambuf_iterator copies raw bytes, whitespace included, which a binary PE image
        // needs.
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
        // An empty vector covers both a file that cannot be opened and an empty file.
        ASSERT_FALSE(bytes.empty()) << "cannot read " << W95_RESOURCE_MODULE;
        std::string why;
        // The bytes are moved into the parser. On failure the image is empty and its reason,
        // written to `why`, is printed.
        image_ = w95::PeImage::parse(std::move(bytes), &why);
        ASSERT_TRUE(image_) << why;
    }

    // Template `id`, parsed; fails the test when it is missing or damaged.
    std::optional<Template> Dialog(uint16_t id) const {
        // Looks up the dialog resource with this id and reports a missing one as a non-fatal
        // failure; callers assert on the result to stop.
        w95::ResourceData data = image_->find(w95::resource_type::dialog, id);
        if (data.status != w95::ResourceLookup::found) {
            ADD_FAILURE() << "no dialog template " << id;
            return std::nullopt;
        }
        // Checked but not fatal: a template in another language is still parsed and tested.
        EXPECT_EQ(data.language, 0x409) << "template " << id << " is not in US English";
        auto parsed = w95::parse_dialog_template(data.bytes.data(), data.bytes.size());
        // Returned as is, even when empty, so the caller's ASSERT_TRUE ends the test.
        if (!parsed)
            ADD_FAILURE() << "dialog template " << id << " ends early";
        return parsed;
    }

    // Fetches a string-table entry and converts it to Windows-1252, so it compares with template
    // titles and counts one byte for each character in the width estimates.
    std::string String(uint16_t id) const {
        std::u16string text;
        EXPECT_EQ(image_->find_string(id, text), w95::ResourceLookup::found) << "string " << id;
        return w95::to_windows_1252(text);
    }

    // Empty until SetUp parses the module.
    std::optional<w95::PeImage> image_;
};

// For each row of the control table: the template exists, holds the control, the control has the
// expected kind, and its visibility matches `hidden`.
TEST_F(ModuleTest, HoldsEveryControlTheProgramUses) {
    for (const Control& c : controls()) {
        SCOPED_TRACE("template " + std::to_string(c.dialog) + ", control " + std::to_string(c.id) +
                     " (" + kind_name(c.kind) + ")");
        // Each row parses its template again, so a missing template is reported once for every row
        // that names it.
        auto dialog = Dialog(c.dialog);
        ASSERT_TRUE(dialog);
        const Item* item = item_of(*dialog, c.id);
        ASSERT_NE(item, nullptr) << "the control is missing";
        EXPECT_EQ(kind_mismatch(*item, c.kind), "")
            << "class " << item->class_name << ", style 0x" << std::hex << item->style;
        // A row with hidden true requires WS_VISIBLE to be clear; any other row requires it to be
        // set.
        EXPECT_EQ(!(item->style & style::visible), c.hidden)
            << (c.hidden ? "must start hidden: the program shows it when its work begins"
                         : "must be visible");
    }
    // The file line of the file-not-found dialog is a format of its own.
    auto missing = Dialog(IDD_FILE_NOT_FOUND);
    ASSERT_TRUE(missing);
    // The file line's own title is a format text, filled in separately from the string table.
    const Item* file_line = item_of(*missing, IDC_MISSING_FILE);
    ASSERT_NE(file_line, nullptr);
    // It must hold exactly one conversion, and that conversion must be "%s".
    EXPECT_EQ(conversions_of(file_line->title.name), std::vector<std::string>{"%s"})
        << file_line->title.name;
}

// Every page is compared with the first page for size, and each is checked for its style, title,
// picture position and lack of a default button.
TEST_F(ModuleTest, WizardPagesAreChildPagesOfOneSizeWithThePicture) {
    auto first = Dialog(kPages[0]);
    ASSERT_TRUE(first);
    // Each of these bits must be present on every page.
    const uint32_t needed =
        style::child | style::caption | style::disabled | style::ds_3dlook | style::ds_control;
    for (uint16_t id : kPages) {
        SCOPED_TRACE("page " + std::to_string(id));
        auto page = Dialog(id);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->style & needed, needed) << std::hex << page->style;
        // A page must be neither a popup nor initially visible.
        EXPECT_FALSE(page->style & (style::popup | style::visible)) << "the sheet shows its pages";
        EXPECT_EQ(page->cx, first->cx);
        EXPECT_EQ(page->cy, first->cy);
        // Every page's title must equal the wizard title string.
        EXPECT_EQ(page->title, String(IDS_WIZARD_TITLE)) << "the wizard's title";

        const Item* picture = item_of(*page, IDC_PAGE_PICTURE);
        ASSERT_NE(picture, nullptr) << "no picture control";
        EXPECT_EQ(picture->class_name, "Static");
        EXPECT_EQ(picture->style & style::ss_type_mask, style::ss_bitmap);
        // The static's title is the ordinal of the bitmap, not a name.
        EXPECT_EQ(picture->title.ordinal, IDB_WIZARD);
        // The page paints the picture at (3, 3) pixels: in MS Sans Serif 8
        // at 96 DPI a dialog unit is 6/4 pixels across and 13/8 down.
        EXPECT_EQ(picture->x * 6 / 4, 3);
        // Integer division: x = 2 units gives 2*6/4 = 3 pixels, and y = 2 gives 26/8 = 3, so both
        // pass, while y = 1 gives 1 and fails.
        EXPECT_EQ(picture->y * 13 / 8, 3);
        for (const Item& item : page->items) {
            if (&item == picture)
                continue;
            // Every other control's left edge must be at least 123 pixels, so x = 82 units (82*6/4
            // = 123) is the smallest that passes.
            EXPECT_LE(3 + kPictureWidth, item.x * 6 / 4)
                << "control " << id_of(item) << " is on the picture";
        }
        // The page must be at least 229 pixels tall: cy 141 gives 141*13/8 = 229 and passes, while
        // cy 140 gives 227 and fails.
        EXPECT_LE(3 + kPictureHeight, page->cy * 13 / 8) << "the picture is cut off";

        // True if any button on the page has the default push-button type.
        const bool has_default =
            std::any_of(page->items.begin(), page->items.end(), [](const Item& i) {
                return i.class_name == "Button" &&
                       (i.style & style::bs_type_mask) == style::bs_defpushbutton;
            });
        EXPECT_FALSE(has_default) << "Next is the page's default button, not one of its own";
    }
}

// Each popup dialog needs a popup style, a caption and a modal frame, must not be a child, must
// carry the expected title string, and must have exactly one default button.
TEST_F(ModuleTest, DialogsArePopupsWithTitlesAndOneDefaultButton) {
    const struct {
        uint16_t id;
        uint16_t title;
    } dialogs[] = {{IDD_SUBCOMPONENTS, IDS_SUBCOMPONENT_TITLE},
                   {IDD_DEPENDENTS, IDS_ERROR_CAPTION},
                   {IDD_DISK_PROMPT, IDS_DISK_TITLE},
                   {IDD_FILE_NOT_FOUND, IDS_MISSING_TITLE},
                   {IDD_FILE_VERSION, IDS_VERSION_TITLE}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(d.id));
        auto dialog = Dialog(d.id);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->style & (style::popup | style::caption | style::ds_modalframe),
                  style::popup | style::caption | style::ds_modalframe)
            << std::hex << dialog->style;
        EXPECT_FALSE(dialog->style & style::child);
        EXPECT_EQ(dialog->title, String(d.title));
        // Counts default push buttons; zero and two or more both fail.
        const auto defaults =
            std::count_if(dialog->items.begin(), dialog->items.end(), [](const Item& i) {
                return i.class_name == "Button" &&
                       (i.style & style::bs_type_mask) == style::bs_defpushbutton;
            });
        EXPECT_EQ(defaults, 1) << "Enter must press exactly one button";
    }
}

// Covers every page and dialog: the font they declare, one control for each id, controls inside
// the template's bounds, and no overlaps.
TEST_F(ModuleTest, ControlsStayInsideTheirTemplateApartAndWithOneId) {
    std::vector<uint16_t> all(std::begin(kPages), std::end(kPages));
    all.insert(all.end(), std::begin(kDialogs), std::end(kDialogs));
    for (uint16_t id : all) {
        SCOPED_TRACE("template " + std::to_string(id));
        auto dialog = Dialog(id);
        ASSERT_TRUE(dialog);
        // Without DS_SETFONT the template carries no font, and the point size and face checks
        // below would have nothing to compare.
        EXPECT_TRUE(dialog->style & style::ds_setfont);
        EXPECT_EQ(dialog->point_size, 8);
        EXPECT_EQ(dialog->face, "MS Sans Serif") << "the units of the layout are this font's";

        std::set<int> ids;
        for (const Item& item : dialog->items) {
            SCOPED_TRACE("control " + std::to_string(id_of(item)) + " \"" + item.title.name + "\"");
            // Controls without an id may repeat; for the others, a failed insert means the id was
            // already taken.
            if (id_of(item) != IDC_STATIC) {
                EXPECT_TRUE(ids.insert(id_of(item)).second) << "two controls with one id";
            }
            EXPECT_GT(item.cx, 0);
            EXPECT_GT(item.cy, 0);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            // Bounds are in dialog units: a control may end exactly on the template's right or
            // bottom edge.
            EXPECT_LE(item.x + item.cx, dialog->cx) << "cut off on the right";
            EXPECT_LE(item.y + item.cy, dialog->cy) << "cut off at the bottom";
        }

        auto is_group = [](const Item& i) {
            return i.class_name == "Button" &&
                   (i.style & style::bs_type_mask) == style::bs_groupbox;
        };
        // Containment is inclusive, so a control may share an edge with its group box.
        auto inside = [](const Item& inner, const Item& outer) {
            return inner.x >= outer.x && inner.y >= outer.y &&
                   inner.x + inner.cx <= outer.x + outer.cx &&
                   inner.y + inner.cy <= outer.y + outer.cy;
        };
        // Each unordered pair of controls is tested once.
        for (size_t i = 0; i < dialog->items.size(); ++i)
            for (size_t j = i + 1; j < dialog->items.size(); ++j) {
                const Item& a = dialog->items[i];
                const Item& b = dialog->items[j];
                // Strict comparisons let controls touch without overlapping: a = (x 0, cx 10) and
                // b = (x 10) gives 10 < 10, which is false.
                const bool overlap =
                    a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
                // An overlap is allowed only when one control is a group box that fully contains
                // the other; two group boxes that partly overlap fail.
                if (overlap && !(is_group(a) && inside(b, a)) && !(is_group(b) && inside(a, b)))
                    ADD_FAILURE() << "controls " << id_of(a) << " (\"" << a.title.name << "\") and "
                                  << id_of(b) << " (\"" << b.title.name << "\") overlap";
            }
    }
}

// Every control is checked with its own title plus each string the control table gives for its
// template and id, all filled with sample values.
TEST_F(ModuleTest, TextsFitTheirControls) {
    std::vector<uint16_t> all(std::begin(kPages), std::end(kPages));
    all.insert(all.end(), std::begin(kDialogs), std::end(kDialogs));
    for (uint16_t id : all) {
        auto dialog = Dialog(id);
        ASSERT_TRUE(dialog);
        for (const Item& item : dialog->items) {
            SCOPED_TRACE("template " + std::to_string(id) + ", control " +
                         std::to_string(id_of(item)));
            // A control's own title counts too, with conversions filled as the program fills them.
            std::vector<std::string> texts = {filled(item.title.name)};
            for (const Control& c : controls())
                if (c.dialog == id && c.id == id_of(item))
                    for (uint16_t s : c.strings)
                        texts.push_back(filled(String(s)));
            for (const std::string& text : texts)
                EXPECT_EQ(does_not_fit(item, text), "");
        }
    }
}

TEST_F(ModuleTest, PictureIsAPlainDibInTheSystemColours) {
    w95::ResourceData data = image_->find(w95::resource_type::bitmap, IDB_WIZARD);
    ASSERT_EQ(data.status, w95::ResourceLookup::found) << "no bitmap " << IDB_WIZARD;
    // A bitmap resource starts directly with its info header, so every offset below is measured
    // from the start of the resource.
    const std::span<const uint8_t> dib = data.bytes;
    ASSERT_GE(dib.size(), 40u);
    // Little-endian readers of 16 and 32 bits.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(dib[at] | dib[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };

    // A header size of 40 means a BITMAPINFOHEADER.
    EXPECT_EQ(u32(0), 40u) << "a BITMAPINFOHEADER";
    EXPECT_EQ(static_cast<int32_t>(u32(4)), kPictureWidth);
    // A positive height means the rows are stored bottom-up.
    EXPECT_EQ(static_cast<int32_t>(u32(8)), kPictureHeight)
        << "bottom-up rows of the expected height";
    EXPECT_EQ(u16(12), 1u) << "planes";
    const uint32_t bits = u16(14);
    // Only 4 or 8 bits a pixel are accepted; the pixel loop below decodes only these two depths.
    ASSERT_TRUE(bits == 4 || bits == 8) << bits << " bits a pixel";
    EXPECT_EQ(u32(16), 0u) << "BI_RGB: not compressed";
    // A biClrUsed of 0 means a full palette, 1 << bits entries: 16 at 4 bits, 256 at 8.
    const uint32_t colours = u32(32) ? u32(32) : 1u << bits;
    ASSERT_LE(colours, 1u << bits);

    // Rows are padded to 4 bytes: 120 pixels at 4 bits is 480 bits, which gives 60 bytes; at 8
    // bits, 120 bytes.
    const size_t stride = (kPictureWidth * bits + 31) / 32 * 4;
    // Pixel offset after the header and the palette: with a full 4-bit palette, 40 + 64 = 104.
    const size_t pixels = 40 + 4 * colours;
    // Guarantees that every byte read in the pixel loop lies inside the resource.
    ASSERT_GE(dib.size(), pixels + stride * kPictureHeight) << "the pixels are cut short";

    // The 16 colours of Windows and its four other static colours: the
    // picture looks the same on a 16-colour, a palette and a true-colour
    // display.
    const std::set<uint32_t> system_colours = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
        0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
        0x00FFFF, 0xFFFFFF, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4,
    };
    for (uint32_t i = 0; i < colours; ++i) {
        const size_t at = 40 + 4 * i; // blue, green, red, 0
        // Each entry is rebuilt as 0xRRGGBB so it can be compared with the colour set.
        const uint32_t rgb = static_cast<uint32_t>(dib[at + 2]) << 16 | dib[at + 1] << 8 | dib[at];
        EXPECT_TRUE(system_colours.count(rgb))
            << "palette entry " << i << " is 0x" << std::hex << rgb;
    }
    std::set<uint32_t> used;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            // Byte of pixel x in its row is at x*bits/8: at 4 bits, x = 5 reads byte 2.
            const uint8_t byte =
                dib[pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bits / 8];
            // At 4 bits the even pixel is in the high nibble and the odd pixel in the low one.
            const uint32_t index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0xF);
            // Stops at the first pixel whose index lies outside the palette.
            ASSERT_LT(index, colours) << "pixel (" << x << ", " << y << ") is outside the palette";
            used.insert(index);
        }
    // At least 8 distinct palette indices must be used.
    EXPECT_GE(used.size(), 8u) << "a picture, not a plain area";
}

} // namespace
