// dialog_template.cpp: reading DLGTEMPLATE and DLGTEMPLATEEX templates with
// their items.  Every read is checked against the template's size, so a
// damaged template gives "no template" and never a read past its bytes.
#include "dialog_template.h"

#include "../resource/pe_resources.h"

#include <cstring>

namespace w95 {

namespace {

// Reader is a cursor over little-endian bytes. Once a read would pass the end, ok_ turns false for
// good and every later read gives 0 or an empty result, so a caller can read a whole structure and
// check ok() once.
class Reader {
  public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }

    uint8_t byte() { return ok_ && need(1) ? bytes_[pos_++] : 0; }
    uint16_t word() {
        if (!ok_ || !need(2))
            return 0;
        uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t dword() {
        const uint32_t low = word();
        return low | (static_cast<uint32_t>(word()) << 16);
    }
    short coordinate() { return static_cast<short>(word()); }

    // A zero-terminated UTF-16 string, in the single-byte code page.
    std::string string() {
        std::u16string text;
        for (;;) {
            const uint16_t c = word();
            if (!ok_ || c == 0)
                break;
            text.push_back(static_cast<char16_t>(c));
        }
        return to_windows_1252(text);
    }

    // The first word decides the form. 0 gives an empty result (ordinal -1, no name), 0xFFFF means
    // the next word is the ordinal, and anything else is the first character of a string. For
    // example, the bytes FF FF 80 00 give ordinal 0x80.
    NameOrOrdinal name_or_ordinal() {
        NameOrOrdinal result;
        const uint16_t first = word();
        if (first == 0)
            return result;
        if (first == 0xFFFF) {
            result.ordinal = word();
            return result;
        }
        // Steps back over the word just read, because it is the string's first character.
        pos_ -= 2;
        result.name = string();
        return result;
    }

    void bytes_into(std::vector<uint8_t>& out, size_t count) {
        if (!ok_ || !need(count))
            return;
        out.assign(bytes_ + pos_, bytes_ + pos_ + count);
        pos_ += count;
    }
    // Rounds up: position 13 aligned to 4 becomes 16. Clamping to size_ makes any further read
    // fail in need().
    void align(size_t to) {
        const size_t aligned = (pos_ + to - 1) / to * to;
        if (aligned <= size_)
            pos_ = aligned;
        else
            pos_ = size_; // the last item may end the template unpadded
    }

  private:
    bool need(size_t n) {
        if (pos_ + n > size_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    const uint8_t* bytes_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// A known ordinal gets its class name, and an unknown one gets "#" and its decimal value, so 0x86
// becomes "#134". A NameOrOrdinal with neither part takes the name branch and gives an empty class
// name.
void name_class(DialogItemTemplate& item, const NameOrOrdinal& cls) {
    if (cls.ordinal >= 0) {
        const char* name = predefined_class_name(cls.ordinal);
        item.class_name = name ? name : "#" + std::to_string(cls.ordinal);
    } else {
        item.class_name = cls.name;
    }
}

} // namespace

const char* predefined_class_name(int ordinal) {
    switch (ordinal) {
    case 0x80:
        return "Button";
    case 0x81:
        return "Edit";
    case 0x82:
        return "Static";
    case 0x83:
        return "ListBox";
    case 0x84:
        return "ScrollBar";
    case 0x85:
        return "ComboBox";
    default:
        return nullptr;
    }
}

std::optional<DialogTemplate> parse_dialog_template(const uint8_t* bytes, size_t size) {
    if (!bytes)
        return std::nullopt;
    Reader in(bytes, size);
    DialogTemplate t;
    const uint16_t version = in.word();
    const uint16_t signature = in.word();
    // The extended form starts with version 1 and signature 0xFFFF. In the old form those four
    // bytes are the style, so the reader restarts at byte 0.
    t.extended = version == 1 && signature == 0xFFFF;
    size_t count;
    if (t.extended) {
        in.dword(); // help id
        t.ex_style = in.dword();
        t.style = in.dword();
    } else {
        Reader again(bytes, size);
        in = again;
        t.style = in.dword();
        t.ex_style = in.dword();
    }
    count = in.word();
    t.x = in.coordinate();
    t.y = in.coordinate();
    t.cx = in.coordinate();
    t.cy = in.coordinate();
    t.menu = in.name_or_ordinal();
    t.class_name = in.name_or_ordinal();
    t.title = in.string();
    // The font block is present only with DS_SETFONT. The extended form adds weight, italic and
    // character set before the face name.
    if (t.style & DS_SETFONT) {
        t.has_font = true;
        t.point_size = in.word();
        if (t.extended) {
            t.weight = in.word();
            t.italic = in.byte() != 0;
            in.byte(); // character set
        }
        t.face = in.string();
    }
    for (size_t i = 0; i < count && in.ok(); ++i) {
        in.align(4);
        DialogItemTemplate item;
        if (t.extended) {
            in.dword(); // help id
            item.ex_style = in.dword();
            item.style = in.dword();
        } else {
            item.style = in.dword();
            item.ex_style = in.dword();
        }
        item.x = in.coordinate();
        item.y = in.coordinate();
        item.cx = in.coordinate();
        item.cy = in.coordinate();
        // The control id is a dword in the extended form and a word in the old one.
        item.id = t.extended ? in.dword() : in.word();
        name_class(item, in.name_or_ordinal());
        item.title = in.name_or_ordinal();
        // In the old form, a count of 6 reads 4 bytes, because the count includes the size word.
        size_t extra = in.word();
        if (!t.extended && extra >= 2)
            extra -= 2; // the old form counts the size word itself
        in.bytes_into(item.creation_data, extra);
        // An item is kept only if every field of it was read inside the template.
        if (in.ok())
            t.items.push_back(std::move(item));
    }
    if (!in.ok())
        return std::nullopt;
    return t;
}

} // namespace w95
