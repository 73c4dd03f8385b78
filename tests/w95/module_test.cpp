// module_test.cpp: the dialog templates and the wizard picture of the real
// _INSTALL.LOC, read with the layer's PE reader.  Every template the program
// opens must be there with every control it talks to, of the kind it treats
// it as; the pages and dialogs must have the window styles the property
// sheet and the dialog manager need; the layout must keep controls inside
// their template, apart from one another and wide enough for their texts;
// and bitmap 103 must be a plain DIB that fits the page.
#include "w95/resource/pe_resources.h"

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

#ifndef W95_RESOURCE_MODULE
#define W95_RESOURCE_MODULE ""
#endif

namespace {

// Style bits, with their documented Win32 values.
namespace style {
constexpr uint32_t popup = 0x80000000, child = 0x40000000, visible = 0x10000000,
                   disabled = 0x08000000, caption = 0x00C00000, tabstop = 0x00010000;
constexpr uint32_t ds_3dlook = 0x0004, ds_setfont = 0x0040, ds_modalframe = 0x0080,
                   ds_control = 0x0400;
constexpr uint32_t ss_type_mask = 0x1F, ss_left = 0x0, ss_right = 0x2, ss_bitmap = 0xE,
                   ss_noprefix = 0x80;
constexpr uint32_t bs_type_mask = 0xF, bs_pushbutton = 0x0, bs_defpushbutton = 0x1,
                   bs_groupbox = 0x7;
constexpr uint32_t es_multiline = 0x4;
constexpr uint32_t lbs_notify = 0x1, lbs_sort = 0x2, lbs_ownerdrawfixed = 0x10,
                   lbs_ownerdrawvariable = 0x20, lbs_hasstrings = 0x40;
} // namespace style

// ---- Dialog templates ----

struct DialogItem {
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;             // -1 for the usual "no id" (0xFFFF)
    std::string class_name; // lower case; the predefined class atoms as their names
    std::string text;
    std::optional<uint16_t> text_ordinal; // a resource id in place of a text
};

struct DialogTemplate {
    uint32_t style = 0;
    int cx = 0, cy = 0;
    std::string title;
    int point_size = 0;
    std::string font;
    std::vector<DialogItem> items;

    const DialogItem* item(int id) const {
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const DialogItem& i) { return i.id == id; });
        return it == items.end() ? nullptr : &*it;
    }
};

// Reads the little-endian fields of a template; every read is checked, and a
// read past the end leaves the reader failed.
class TemplateReader {
  public:
    explicit TemplateReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }

    uint16_t u16() {
        if (!ok_ || pos_ + 2 > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    void skip(size_t n) {
        if (pos_ + n > bytes_.size())
            ok_ = false;
        pos_ += n;
    }
    void align4() { skip((4 - pos_ % 4) % 4); }
    // A NUL-terminated UTF-16 text, as the "A" functions would return it.
    std::string text() {
        std::u16string s;
        for (uint16_t c = u16(); ok_ && c != 0; c = u16())
            s.push_back(static_cast<char16_t>(c));
        return w95::to_windows_1252(s);
    }
    // A text, or 0xFFFF and an ordinal.
    void text_or_ordinal(std::string& text, std::optional<uint16_t>& ordinal) {
        if (pos_ + 2 <= bytes_.size() && bytes_[pos_] == 0xFF && bytes_[pos_ + 1] == 0xFF) {
            skip(2);
            ordinal = u16();
        } else {
            text = this->text();
        }
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string predefined_class(uint16_t atom) {
    switch (atom) {
    case 0x80:
        return "button";
    case 0x81:
        return "edit";
    case 0x82:
        return "static";
    case 0x83:
        return "listbox";
    case 0x84:
        return "scrollbar";
    case 0x85:
        return "combobox";
    default:
        return "#" + std::to_string(atom);
    }
}

// Parses a DLGTEMPLATE or a DLGTEMPLATEEX with its items; nullopt when the
// bytes end early.
std::optional<DialogTemplate> parse_dialog(std::span<const uint8_t> bytes) {
    TemplateReader r(bytes);
    DialogTemplate d;
    const bool extended =
        bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    if (extended) {
        r.skip(8); // version, signature, help id
        r.u32();   // extended style
        d.style = r.u32();
    } else {
        d.style = r.u32();
        r.u32();
    }
    const uint16_t count = r.u16();
    r.i16(), r.i16();
    d.cx = r.i16();
    d.cy = r.i16();
    std::string name;
    std::optional<uint16_t> ordinal;
    r.text_or_ordinal(name, ordinal); // menu
    r.text_or_ordinal(name, ordinal); // window class
    d.title = r.text();
    if (d.style & style::ds_setfont) {
        d.point_size = r.u16();
        if (extended)
            r.skip(4); // weight, italic, character set
        d.font = r.text();
    }
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        DialogItem item;
        r.align4();
        if (extended) {
            r.u32(); // help id
            r.u32(); // extended style
            item.style = r.u32();
        } else {
            item.style = r.u32();
            r.u32();
        }
        item.x = r.i16();
        item.y = r.i16();
        item.cx = r.i16();
        item.cy = r.i16();
        item.id = extended ? static_cast<int>(r.u32()) : r.u16();
        if (item.id == 0xFFFF)
            item.id = -1;
        std::optional<uint16_t> atom;
        r.text_or_ordinal(item.class_name, atom);
        item.class_name = atom ? predefined_class(*atom) : lower(item.class_name);
        r.text_or_ordinal(item.text, item.text_ordinal);
        r.skip(r.u16()); // creation data
        d.items.push_back(std::move(item));
    }
    if (!r.ok())
        return std::nullopt;
    return d;
}

// ---- What the program relies on ----

constexpr uint16_t kPages[] = {1, 2, 1002, 3, 4, 5, 6, 7, 8}; // in the order of the wizard
constexpr uint16_t kDialogs[] = {100, 105, 108, 1000, 1004};
constexpr uint16_t kPictureId = 103;
constexpr int kPictureControl = 1100;
constexpr int kPictureWidth = 120, kPictureHeight = 226; // pixels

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
    return "?";
}

// Empty when the item is a control of that kind, else what is wrong.
std::string kind_mismatch(const DialogItem& item, Kind kind) {
    const uint32_t s = item.style;
    auto is_text = [&] {
        const uint32_t type = s & style::ss_type_mask;
        return item.class_name == "static" && (type == style::ss_left || type == style::ss_right);
    };
    auto is_button = [&](uint32_t type) {
        return item.class_name == "button" && (s & style::bs_type_mask) == type &&
               (s & style::tabstop);
    };
    switch (kind) {
    case Kind::text:
        return is_text() ? "" : "not a static text";
    case Kind::name_text:
        return is_text() && (s & style::ss_noprefix) ? "" : "not a static text with SS_NOPREFIX";
    case Kind::button:
        return is_button(style::bs_pushbutton) ? "" : "not a push button with a tab stop";
    case Kind::default_button:
        return is_button(style::bs_defpushbutton) ? ""
                                                  : "not a default push button with a tab stop";
    case Kind::edit:
        return item.class_name == "edit" && !(s & style::es_multiline) && (s & style::tabstop)
                   ? ""
                   : "not a single-line edit with a tab stop";
    case Kind::checklist: {
        const uint32_t needed =
            style::lbs_ownerdrawfixed | style::lbs_hasstrings | style::lbs_notify;
        return item.class_name == "listbox" && (s & needed) == needed &&
                       !(s & (style::lbs_sort | style::lbs_ownerdrawvariable)) &&
                       (s & style::tabstop)
                   ? ""
                   : "not an unsorted LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY list box";
    }
    case Kind::list:
        return item.class_name == "listbox" && !(s & (style::lbs_sort | style::lbs_ownerdrawfixed |
                                                      style::lbs_ownerdrawvariable))
                   ? ""
                   : "not an unsorted list box of plain texts";
    case Kind::progress:
        return item.class_name == "msctls_progress32" ? "" : "not a progress bar";
    }
    return "unknown kind";
}

// A control the program uses: its template, id and kind, the strings the
// program shows in it (checked to fit), and whether it must start hidden
// (the program shows it when its work begins).
struct Control {
    uint16_t dialog;
    int id;
    Kind kind;
    std::vector<uint16_t> strings;
    bool hidden = false;
};

const std::vector<Control>& controls() {
    using enum Kind;
    static const std::vector<Control> table = {
        // Welcome page.
        {1, 1051, text, {2031}},
        {1, 1061, button, {2032}},
        // Board page.
        {2, 1000, progress, {}, true},
        {2, 1005, text, {2038}, true},
        {2, 1036, text, {2033}},
        {2, 1037, text, {2034}},
        // Choose page.
        {1002, 1012, button, {2082}},
        {1002, 1013, button, {2083}},
        {1002, 1014, button, {2084}},
        {1002, 1019, text, {2079}},
        {1002, 1020, text, {2080}},
        {1002, 1021, text, {2081}},
        {1002, 1022, text, {2009, 2010}},
        // Destination page.
        {3, 1007, edit, {}},
        {3, 1008, button, {2040}},
        {3, 1048, text, {2039}},
        // Setup type page.
        {4, 1003, button, {2047}},
        {4, 1004, button, {2048}},
        {4, 1005, button, {2049}},
        {4, 1041, text, {2043}},
        {4, 1042, text, {2044}},
        {4, 1043, text, {2045}},
        {4, 1044, text, {2046}},
        // Custom page (the sub-component dialog repeats it below).
        {5, 1012, button, {2053}},
        {5, 1013, checklist, {}},
        {5, 1014, text, {301}},
        {5, 1015, text, {2001}},
        {5, 1016, text, {2001}},
        {5, 1017, text, {2000}},
        {5, 1024, text, {2017, 2018}},
        {5, 1025, text, {2061}},
        {5, 1026, text, {2057}},
        {5, 1027, text, {2058}},
        // Progress page.
        {6, 1050, text, {2021, 2022, 2023}},
        {6, 1003, text, {}, true},
        {6, 1009, progress, {}, true},
        {6, 1001, name_text, {}, true},
        {6, 1002, text, {2006, 2007}, true},
        // Execute page.
        {7, 1063, text, {2059}},
        // Finished page.
        {8, 1033, text, {2011, 2012, 2013, 2014}},
        {8, 1034, text, {2060}},
        // Sub-component dialog.
        {100, 1012, button, {2053}},
        {100, 1013, checklist, {}},
        {100, 1014, text, {301}},
        {100, 1015, text, {2001}},
        {100, 1016, text, {2001}},
        {100, 1017, text, {2000}},
        {100, 1024, text, {2017, 2018}},
        {100, 1025, text, {2061}},
        {100, 1026, text, {2057}},
        {100, 1027, text, {2058}},
        {100, 1, default_button, {2051}},
        {100, 2, button, {2052}},
        // Dependents dialog.
        {105, 1009, text, {302, 303}},
        {105, 1010, text, {304, 305}},
        {105, 1013, list, {}},
        {105, 6, default_button, {2071}},
        {105, 7, button, {2072}},
        // Disk prompt.
        {108, 1018, text, {2063}},
        {108, 1016, name_text, {}},
        {108, 1015, edit, {}},
        {108, 1032, text, {2062}},
        {108, 1, default_button, {2051}},
        {108, 2, button, {2052}},
        {108, 1008, button, {2040}},
        // File-not-found dialog.
        {1000, 1004, text, {2008}},
        {1000, 1009, name_text, {}},
        {1000, 1007, edit, {}},
        {1000, 2070, text, {2069}},
        {1000, 1001, default_button, {2066}},
        {1000, 1002, button, {2067}},
        {1000, 2, button, {2052}},
        {1000, 1008, button, {2040}},
        // File-version dialog.
        {1004, 1053, text, {2074}},
        {1004, 1054, text, {2075}},
        {1004, 1055, text, {2076}},
        {1004, 1056, text, {2077}},
        {1004, 1057, text, {2078}},
        {1004, 1058, default_button, {2071}},
        {1004, 1059, button, {2072}},
        {1004, 1011, name_text, {}},
        {1004, 1014, name_text, {}},
        {1004, 1062, name_text, {}},
    };
    return table;
}

// The %-conversions of a format text, in order ("%d", "%.1f", "%s", ...).
std::vector<std::string> conversions_of(std::string_view text) {
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < text.size() &&
               std::string_view("-+#0 .123456789lh").find(text[j]) != std::string_view::npos)
            ++j;
        found.emplace_back(text.substr(i, std::min(j + 1, text.size()) - i));
        i = j;
    }
    return found;
}

// A format filled with wide sample values, as the program fills it.
std::string filled(std::string_view format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && !std::isalpha(static_cast<unsigned char>(format[j])))
            ++j;
        const char kind = j < format.size() ? format[j] : 's';
        out += kind == 'd' ? "12" : kind == 'f' ? "1234.5" : "Korvex Desktop Manager";
        i = j;
    }
    return out;
}

// The text a control shows: '&' marks the next letter as its mnemonic and
// "&&" is one '&', unless the control has SS_NOPREFIX.
std::string shown(const std::string& text, bool prefixes) {
    if (!prefixes)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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
    const size_t per_line = static_cast<size_t>(std::max(1, width / kCharWidth));
    int lines = 0;
    size_t used = per_line + 1; // nothing on a line yet
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(' ', start), text.size());
        const size_t word = end - start;
        if (used + 1 + word <= per_line) {
            used += 1 + word;
        } else {
            lines += static_cast<int>(std::max<size_t>(1, (word + per_line - 1) / per_line));
            used = word % per_line == 0 && word > 0 ? per_line : word % per_line;
        }
        start = end + 1;
    }
    return lines;
}

// Empty when `text` fits the item, else why it does not.
std::string does_not_fit(const DialogItem& item, const std::string& raw_text) {
    const bool is_static = item.class_name == "static";
    const std::string text = shown(raw_text, !(is_static && (item.style & style::ss_noprefix)));
    const int width = static_cast<int>(text.size()) * kCharWidth;
    if (item.class_name == "button") {
        const bool group = (item.style & style::bs_type_mask) == style::bs_groupbox;
        const int room = item.cx - (group ? 12 : 8); // the frame or the button's edges
        if (width > room)
            return "\"" + text + "\" needs about " + std::to_string(width) +
                   " units, the control has " + std::to_string(room);
        return "";
    }
    if (is_static) {
        const int lines = lines_needed(text, item.cx);
        if (lines * kLineHeight > item.cy)
            return "\"" + text + "\" needs about " + std::to_string(lines) +
                   " lines, the control has " + std::to_string(item.cy / kLineHeight);
    }
    return "";
}

// ---- The module as the build made it ----

class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(W95_RESOURCE_MODULE).empty())
            GTEST_SKIP() << "the resource module was not built (MinGW tools missing)";
        std::ifstream file(W95_RESOURCE_MODULE, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty()) << "cannot read " << W95_RESOURCE_MODULE;
        std::string why;
        image_ = w95::PeImage::parse(std::move(bytes), &why);
        ASSERT_TRUE(image_) << why;
    }

    // Template `id`, parsed; fails the test when it is missing or damaged.
    std::optional<DialogTemplate> Dialog(uint16_t id) const {
        w95::ResourceData data = image_->find(w95::resource_type::dialog, id);
        if (data.status != w95::ResourceLookup::found) {
            ADD_FAILURE() << "no dialog template " << id;
            return std::nullopt;
        }
        EXPECT_EQ(data.language, 0x409) << "template " << id << " is not in US English";
        auto parsed = parse_dialog(data.bytes);
        if (!parsed)
            ADD_FAILURE() << "dialog template " << id << " ends early";
        return parsed;
    }

    std::string String(uint16_t id) const {
        std::u16string text;
        EXPECT_EQ(image_->find_string(id, text), w95::ResourceLookup::found) << "string " << id;
        return w95::to_windows_1252(text);
    }

    std::optional<w95::PeImage> image_;
};

TEST_F(ModuleTest, HoldsEveryControlTheProgramUses) {
    for (const Control& c : controls()) {
        SCOPED_TRACE("template " + std::to_string(c.dialog) + ", control " + std::to_string(c.id) +
                     " (" + kind_name(c.kind) + ")");
        auto dialog = Dialog(c.dialog);
        ASSERT_TRUE(dialog);
        const DialogItem* item = dialog->item(c.id);
        ASSERT_NE(item, nullptr) << "the control is missing";
        EXPECT_EQ(kind_mismatch(*item, c.kind), "")
            << "class " << item->class_name << ", style 0x" << std::hex << item->style;
        EXPECT_EQ(!(item->style & style::visible), c.hidden)
            << (c.hidden ? "must start hidden: the program shows it when its work begins"
                         : "must be visible");
    }
    // The file line of the file-not-found dialog is a format of its own.
    auto missing = Dialog(1000);
    ASSERT_TRUE(missing);
    ASSERT_NE(missing->item(1009), nullptr);
    EXPECT_EQ(conversions_of(missing->item(1009)->text), std::vector<std::string>{"%s"})
        << missing->item(1009)->text;
}

TEST_F(ModuleTest, WizardPagesAreChildPagesOfOneSizeWithThePicture) {
    auto first = Dialog(kPages[0]);
    ASSERT_TRUE(first);
    const uint32_t needed =
        style::child | style::caption | style::disabled | style::ds_3dlook | style::ds_control;
    for (uint16_t id : kPages) {
        SCOPED_TRACE("page " + std::to_string(id));
        auto page = Dialog(id);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->style & needed, needed) << std::hex << page->style;
        EXPECT_FALSE(page->style & (style::popup | style::visible)) << "the sheet shows its pages";
        EXPECT_EQ(page->cx, first->cx);
        EXPECT_EQ(page->cy, first->cy);
        EXPECT_EQ(page->title, String(2030)) << "the wizard's title";

        const DialogItem* picture = page->item(kPictureControl);
        ASSERT_NE(picture, nullptr) << "no picture control";
        EXPECT_EQ(picture->class_name, "static");
        EXPECT_EQ(picture->style & style::ss_type_mask, style::ss_bitmap);
        EXPECT_EQ(picture->text_ordinal, std::optional<uint16_t>(kPictureId));
        // The page paints the picture at (3, 3) pixels: in MS Sans Serif 8
        // at 96 DPI a dialog unit is 6/4 pixels across and 13/8 down.
        EXPECT_EQ(picture->x * 6 / 4, 3);
        EXPECT_EQ(picture->y * 13 / 8, 3);
        for (const DialogItem& item : page->items) {
            if (&item == picture)
                continue;
            EXPECT_LE(3 + kPictureWidth, item.x * 6 / 4)
                << "control " << item.id << " is on the picture";
        }
        EXPECT_LE(3 + kPictureHeight, page->cy * 13 / 8) << "the picture is cut off";

        const bool has_default =
            std::any_of(page->items.begin(), page->items.end(), [](const DialogItem& i) {
                return i.class_name == "button" &&
                       (i.style & style::bs_type_mask) == style::bs_defpushbutton;
            });
        EXPECT_FALSE(has_default) << "Next is the page's default button, not one of its own";
    }
}

TEST_F(ModuleTest, DialogsArePopupsWithTitlesAndOneDefaultButton) {
    const struct {
        uint16_t id;
        uint16_t title;
    } dialogs[] = {{100, 2050}, {105, 2028}, {108, 2064}, {1000, 2065}, {1004, 2073}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(d.id));
        auto dialog = Dialog(d.id);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->style & (style::popup | style::caption | style::ds_modalframe),
                  style::popup | style::caption | style::ds_modalframe)
            << std::hex << dialog->style;
        EXPECT_FALSE(dialog->style & style::child);
        EXPECT_EQ(dialog->title, String(d.title));
        const auto defaults =
            std::count_if(dialog->items.begin(), dialog->items.end(), [](const DialogItem& i) {
                return i.class_name == "button" &&
                       (i.style & style::bs_type_mask) == style::bs_defpushbutton;
            });
        EXPECT_EQ(defaults, 1) << "Enter must press exactly one button";
    }
}

TEST_F(ModuleTest, ControlsStayInsideTheirTemplateApartAndWithOneId) {
    std::vector<uint16_t> all(std::begin(kPages), std::end(kPages));
    all.insert(all.end(), std::begin(kDialogs), std::end(kDialogs));
    for (uint16_t id : all) {
        SCOPED_TRACE("template " + std::to_string(id));
        auto dialog = Dialog(id);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->style & style::ds_setfont);
        EXPECT_EQ(dialog->point_size, 8);
        EXPECT_EQ(dialog->font, "MS Sans Serif") << "the units of the layout are this font's";

        std::set<int> ids;
        for (const DialogItem& item : dialog->items) {
            SCOPED_TRACE("control " + std::to_string(item.id) + " \"" + item.text + "\"");
            if (item.id != -1) {
                EXPECT_TRUE(ids.insert(item.id).second) << "two controls with one id";
            }
            EXPECT_GT(item.cx, 0);
            EXPECT_GT(item.cy, 0);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            EXPECT_LE(item.x + item.cx, dialog->cx) << "cut off on the right";
            EXPECT_LE(item.y + item.cy, dialog->cy) << "cut off at the bottom";
        }

        auto is_group = [](const DialogItem& i) {
            return i.class_name == "button" &&
                   (i.style & style::bs_type_mask) == style::bs_groupbox;
        };
        auto inside = [](const DialogItem& inner, const DialogItem& outer) {
            return inner.x >= outer.x && inner.y >= outer.y &&
                   inner.x + inner.cx <= outer.x + outer.cx &&
                   inner.y + inner.cy <= outer.y + outer.cy;
        };
        for (size_t i = 0; i < dialog->items.size(); ++i)
            for (size_t j = i + 1; j < dialog->items.size(); ++j) {
                const DialogItem& a = dialog->items[i];
                const DialogItem& b = dialog->items[j];
                const bool overlap =
                    a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
                if (overlap && !(is_group(a) && inside(b, a)) && !(is_group(b) && inside(a, b)))
                    ADD_FAILURE() << "controls " << a.id << " (\"" << a.text << "\") and " << b.id
                                  << " (\"" << b.text << "\") overlap";
            }
    }
}

TEST_F(ModuleTest, TextsFitTheirControls) {
    std::vector<uint16_t> all(std::begin(kPages), std::end(kPages));
    all.insert(all.end(), std::begin(kDialogs), std::end(kDialogs));
    for (uint16_t id : all) {
        auto dialog = Dialog(id);
        ASSERT_TRUE(dialog);
        for (const DialogItem& item : dialog->items) {
            SCOPED_TRACE("template " + std::to_string(id) + ", control " + std::to_string(item.id));
            std::vector<std::string> texts = {filled(item.text)};
            for (const Control& c : controls())
                if (c.dialog == id && c.id == item.id)
                    for (uint16_t s : c.strings)
                        texts.push_back(filled(String(s)));
            for (const std::string& text : texts)
                EXPECT_EQ(does_not_fit(item, text), "");
        }
    }
}

TEST_F(ModuleTest, PictureIsAPlainDibInTheSystemColours) {
    w95::ResourceData data = image_->find(w95::resource_type::bitmap, kPictureId);
    ASSERT_EQ(data.status, w95::ResourceLookup::found) << "no bitmap " << kPictureId;
    const std::span<const uint8_t> dib = data.bytes;
    ASSERT_GE(dib.size(), 40u);
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(dib[at] | dib[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };

    EXPECT_EQ(u32(0), 40u) << "a BITMAPINFOHEADER";
    EXPECT_EQ(static_cast<int32_t>(u32(4)), kPictureWidth);
    EXPECT_EQ(static_cast<int32_t>(u32(8)), kPictureHeight)
        << "bottom-up rows of the expected height";
    EXPECT_EQ(u16(12), 1u) << "planes";
    const uint32_t bits = u16(14);
    ASSERT_TRUE(bits == 4 || bits == 8) << bits << " bits a pixel";
    EXPECT_EQ(u32(16), 0u) << "BI_RGB: not compressed";
    const uint32_t colours = u32(32) ? u32(32) : 1u << bits;
    ASSERT_LE(colours, 1u << bits);

    const size_t stride = (kPictureWidth * bits + 31) / 32 * 4;
    const size_t pixels = 40 + 4 * colours;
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
        const uint32_t rgb = static_cast<uint32_t>(dib[at + 2]) << 16 | dib[at + 1] << 8 | dib[at];
        EXPECT_TRUE(system_colours.count(rgb))
            << "palette entry " << i << " is 0x" << std::hex << rgb;
    }
    std::set<uint32_t> used;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint8_t byte =
                dib[pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bits / 8];
            const uint32_t index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0xF);
            ASSERT_LT(index, colours) << "pixel (" << x << ", " << y << ") is outside the palette";
            used.insert(index);
        }
    EXPECT_GE(used.size(), 8u) << "a picture, not a plain area";
}

} // namespace
