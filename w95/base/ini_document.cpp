// ini_document.cpp: parsing, look-up and line-preserving edits of INI text.
//
// A line is read up to its first NUL byte; the bytes after it are kept with
// the line and written back unchanged while the line is not edited, so one
// edit never changes a byte of a line it did not touch.
#include "ini_document.h"

#include <algorithm>
#include <cstdint>

namespace w95 {

// A header is '[' after optional blanks; its name runs to the first ']' (or
// the end of the line when there is none), trimmed.
static bool parse_header(std::string_view line, std::string& name) {
    // Blanks around both the brackets and the name are dropped, so "  [ Boot ] x" gives "Boot" and
    // an unclosed "[Boot" still counts as a header named "Boot".
    std::string_view t = trim_blanks(line);
    if (t.empty() || t.front() != '[')
        return false;
    t.remove_prefix(1);
    size_t close = t.find(']');
    if (close != std::string_view::npos)
        t = t.substr(0, close);
    name = std::string(trim_blanks(t));
    return true;
}

// A lone LF, a lone CR or a CRLF each ends a line, and each Line keeps its own ending, so
// serialize can write the text back byte for byte; lines before the first header form the
// preamble, a header opens a new section, and every other line joins the body of the last section.
IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        Line line;
        std::string_view content = text.substr(pos, end - pos);
        // The tail starts at the NUL itself, so text holds only the bytes before it.
        size_t nul = content.find('\0');
        if (nul != std::string_view::npos) {
            line.tail = std::string(content.substr(nul));
            content = content.substr(0, nul);
        }
        line.text = std::string(content);
        if (end < text.size()) {
            // Only CR directly followed by LF is one ending: "a\r\r\n" gives the line "a" ending
            // in "\r", then an empty line ending in "\r\n"; a final line with no ending keeps an
            // empty eol.
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
                line.eol = "\r\n";
                end += 2;
            } else {
                line.eol = std::string(1, text[end]);
                end += 1;
            }
        }
        pos = end;

        std::string name;
        if (parse_header(line.text, name)) {
            Section s;
            s.name = std::move(name);
            s.header = std::move(line);
            doc.sections_.push_back(std::move(s));
        } else if (doc.sections_.empty()) {
            doc.preamble_.push_back(std::move(line));
        } else {
            doc.sections_.back().body.push_back(std::move(line));
        }
    }
    // The index holds positions in sections_, so it is built once every section is in place.
    doc.rebuild_index();
    return doc;
}

// Writes each line as text, tail and line end in stored order; for a document only parsed, this is
// exactly the text it came from.
std::string IniDocument::serialize() const {
    std::string out;
    auto put = [&out](const Line& l) {
        out += l.text;
        out += l.tail;
        out += l.eol;
    };
    for (const Line& l : preamble_)
        put(l);
    for (const Section& s : sections_) {
        put(s.header);
        for (const Line& l : s.body)
            put(l);
    }
    return out;
}

// Only A to Z are lowered, so names that differ only in ASCII case get the same hash.
uint64_t IniDocument::NameTable::hash(std::string_view name) {
    uint64_t h = 1469598103934665603ull; // FNV-1a over the lower-cased bytes
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

// The size is a power of two, so masking with size - 1 picks a slot, and at least twice `count`,
// so the table is at most half full: count 3 gives 8 slots, count 5 gives 16.
void IniDocument::NameTable::reset(size_t count) {
    size_t size = 8;
    while (size < count * 2)
        size *= 2;
    slots_.assign(size, Slot{});
}

template <typename NameOf>
void IniDocument::NameTable::add(std::string_view name, size_t index, NameOf name_of) {
    // Linear probing from the hash's slot; the loop ends because an empty slot is always left
    // while no more than `count` names are added.
    uint64_t h = hash(name);
    size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.index == kEmpty) {
            slot.hash = h;
            slot.index = static_cast<uint32_t>(index);
            return;
        }
        if (slot.hash == h && equal_nocase(name_of(slot.index), name))
            return; // the first of equal names counts
    }
}

template <typename NameOf>
size_t IniDocument::NameTable::find(std::string_view name, NameOf name_of) const {
    // Before any reset there are no slots, and every name is missing.
    if (slots_.empty())
        return npos;
    uint64_t h = hash(name);
    size_t mask = slots_.size() - 1;
    // Slots hold only a hash and an index, so a hash match is confirmed by comparing the stored
    // name through `name_of`; reaching an empty slot means the name is absent.
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.index == kEmpty)
            return npos;
        if (slot.hash == h && equal_nocase(name_of(slot.index), name))
            return slot.index;
    }
}

// The key of an entry line (empty for a line that is not an entry).
static std::string_view key_of(std::string_view line) {
    // Used as the key table's `name_of`, since key slots store body line positions.
    std::string_view key, value;
    return IniDocument::split_entry(line, key, value) ? key : std::string_view();
}

// Every edit that adds, removes or moves sections or body lines must call this; key tables are all
// reset to unbuilt and entry_index rebuilds each one lazily on its section's next look-up.
void IniDocument::rebuild_index() {
    auto name_of = [this](size_t i) -> std::string_view { return sections_[i].name; };
    section_index_.reset(sections_.size());
    for (size_t i = 0; i < sections_.size(); ++i)
        section_index_.add(sections_[i].name, i, name_of);
    key_index_.assign(sections_.size(), {});
}

bool IniDocument::is_comment_or_blank(std::string_view line) {
    std::string_view t = trim_blanks(line);
    return t.empty() || t.front() == ';';
}

// The split is at the first '=', so "a=b=c" gives key "a" and value "b=c", and "=x" gives an empty
// key; a ';' line is never an entry, even with an '=' in it.
bool IniDocument::split_entry(std::string_view line, std::string_view& key,
                              std::string_view& value) {
    if (is_comment_or_blank(line))
        return false;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trim_blanks(line.substr(0, eq));
    value = trim_blanks(line.substr(eq + 1));
    return true;
}

// Looks for the UTF-16 byte order marks, little- and big-endian, at the start of the document's
// first line.
bool IniDocument::has_utf16_mark() const {
    const Line* first = !preamble_.empty()   ? &preamble_.front()
                        : !sections_.empty() ? &sections_.front().header
                                             : nullptr;
    if (!first)
        return false;
    std::string_view start =
        first->text.size() >= 2 ? std::string_view(first->text).substr(0, 2) : std::string_view();
    return start == "\xff\xfe" || start == "\xfe\xff";
}

// The name is trimmed first, so " Boot " finds the section "Boot"; with duplicate names the first
// section wins.
const IniDocument::Section* IniDocument::find_section(std::string_view name) const {
    size_t i = section_index_.find(
        trim_blanks(name), [this](size_t i) -> std::string_view { return sections_[i].name; });
    return i == NameTable::npos ? nullptr : &sections_[i];
}

// The cast is valid because this is called only on a non-const document.
IniDocument::Section* IniDocument::find_section_mutable(std::string_view name) {
    return const_cast<Section*>(find_section(name));
}

size_t IniDocument::entry_index(const Section& s, std::string_view key) const {
    // The section's position comes from pointer arithmetic, so `s` must be an element of
    // sections_; only entry lines are added, and the first line of a repeated key is the one
    // found.
    KeyIndex& index = key_index_[static_cast<size_t>(&s - sections_.data())];
    auto name_of = [&s](size_t i) { return key_of(s.body[i].text); };
    if (!index.built) {
        index.first_line.reset(s.body.size());
        for (size_t i = 0; i < s.body.size(); ++i) {
            std::string_view k, v;
            if (split_entry(s.body[i].text, k, v))
                index.first_line.add(k, i, name_of);
        }
        index.built = true;
    }
    size_t i = index.first_line.find(trim_blanks(key), name_of);
    return i == NameTable::npos ? std::string::npos : i;
}

// The value is a view into the stored line, valid only until the document is next changed.
std::optional<std::string_view> IniDocument::find_value(std::string_view section,
                                                        std::string_view key) const {
    const Section* s = find_section(section);
    if (!s)
        return std::nullopt;
    size_t i = entry_index(*s, key);
    if (i == std::string::npos)
        return std::nullopt;
    std::string_view k, v;
    split_entry(s->body[i].text, k, v);
    return v;
}

// The first non-empty line end in document order; a document with none (empty, or one unterminated
// line) gets CRLF.
std::string IniDocument::usual_eol() const {
    for (const Line& l : preamble_)
        if (!l.eol.empty())
            return l.eol;
    for (const Section& s : sections_) {
        if (!s.header.eol.empty())
            return s.header.eol;
        for (const Line& l : s.body)
            if (!l.eol.empty())
                return l.eol;
    }
    return "\r\n";
}

// The line end for a new line placed before `next`: a lone CR followed by
// a blank line that ends in LF would read back as one CRLF, losing the blank
// line, so that case gets CRLF.
static std::string eol_before(const std::string& eol, const IniDocument::Line* next) {
    // For example, inserting "k=v" with end "\r" before an empty line ending in "\n" would write
    // "k=v\r\n".
    if (eol == "\r" && next && next->text.empty() && !next->eol.empty() && next->eol[0] == '\n')
        return "\r\n";
    return eol;
}

// The line that ends the document must get a line end before anything is
// appended after it.
static void terminate_last(std::vector<IniDocument::Line>& lines, const std::string& eol) {
    if (!lines.empty() && lines.back().eol.empty())
        lines.back().eol = eol;
}

// Before a new header is appended, the document's current last line gets a line end, or the header
// would be joined to it; when the last section has no body, that line is its header.
IniDocument::Section& IniDocument::ensure_section(std::string_view name) {
    if (Section* s = find_section_mutable(name))
        return *s;
    std::string eol = usual_eol();
    if (sections_.empty()) {
        terminate_last(preamble_, eol);
    } else {
        Section& last = sections_.back();
        if (last.body.empty())
            last.header.eol = last.header.eol.empty() ? eol : last.header.eol;
        else
            terminate_last(last.body, eol);
    }
    Section s;
    s.name = std::string(trim_blanks(name));
    s.header.text = "[" + s.name + "]";
    s.header.eol = eol;
    sections_.push_back(std::move(s));
    rebuild_index();
    return sections_.back();
}

bool IniDocument::set_value(std::string_view section, std::string_view key,
                            std::string_view value) {
    // Creates the section when missing.
    Section& s = ensure_section(section);
    size_t i = entry_index(s, key);
    if (i != std::string::npos) {
        std::string_view old_key, old_value;
        split_entry(s.body[i].text, old_key, old_value);
        if (old_value == value)
            return false; // the line stays as it was, blanks and all
        // The rewrite keeps the key as first written but drops indentation, the blanks around '='
        // and any NUL tail: "  Size = 10" set to 20 becomes "Size=20".
        s.body[i].text = std::string(old_key) + "=" + std::string(value);
        s.body[i].tail.clear();
        return true;
    }
    std::string text = std::string(trim_blanks(key)) + "=" + std::string(value);
    // New keys go after the last non-blank line of the section, so that the
    // blank line that usually separates sections stays at the end.
    size_t at = s.body.size();
    // With body "a=1", "", "" the new line goes in at position 1, ahead of both blank lines.
    while (at > 0 && trim_blanks(s.body[at - 1].text).empty())
        --at;
    std::string eol = usual_eol();
    // The line the new entry follows must end before it, whether that is the header or a body
    // line.
    if (at == 0) {
        if (s.header.eol.empty())
            s.header.eol = eol;
    } else if (s.body[at - 1].eol.empty()) {
        s.body[at - 1].eol = eol;
    }
    const Line* next = at < s.body.size() ? &s.body[at] : nullptr;
    s.body.insert(s.body.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::move(text), eol_before(eol, next), {}});
    rebuild_index();
    return true;
}

// Only the first line with the key goes; a later duplicate of it is then the one found.
bool IniDocument::remove_key(std::string_view section, std::string_view key) {
    Section* s = find_section_mutable(section);
    if (!s)
        return false;
    size_t i = entry_index(*s, key);
    if (i == std::string::npos)
        return false;
    s->body.erase(s->body.begin() + static_cast<std::ptrdiff_t>(i));
    rebuild_index();
    return true;
}

// The header and whole body go; the preamble is untouched, and a later section of the same name
// becomes the one found.
bool IniDocument::remove_section(std::string_view section) {
    Section* s = find_section_mutable(section);
    if (!s)
        return false;
    sections_.erase(sections_.begin() + (s - sections_.data()));
    rebuild_index();
    return true;
}

// Each given string becomes one body line as is, with the document's usual ending; the section is
// created if missing.
void IniDocument::replace_section(std::string_view section, const std::vector<std::string>& lines) {
    Section& s = ensure_section(section);
    std::string eol = usual_eol();
    // Keep the blank lines that separated this section from the next one.
    std::vector<Line> trailing;
    // With body "a=1", "", "" and lines {"b=3"}, the result is "b=3", "", "".
    while (!s.body.empty() && trim_blanks(s.body.back().text).empty()) {
        trailing.insert(trailing.begin(), s.body.back());
        s.body.pop_back();
    }
    s.body.clear();
    if (s.header.eol.empty())
        s.header.eol = eol;
    for (const std::string& l : lines)
        s.body.push_back(Line{l, eol, {}});
    // The last new line's ending must not merge with the first kept blank line.
    if (!s.body.empty() && !trailing.empty())
        s.body.back().eol = eol_before(eol, &trailing.front());
    for (Line& l : trailing)
        s.body.push_back(std::move(l));
    rebuild_index();
}

} // namespace w95
