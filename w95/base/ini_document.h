// ini_document.h: one INI text held line by line.
//
// The document keeps every line of the file exactly as it was read (its text
// and its line end), so that an edit rewrites only the lines it touches and
// the rest of the file survives byte for byte.  Sections and keys match
// without regard to ASCII case; the first of several equal sections or keys
// is the one that counts, as with the Windows profile functions.  Parsing
// never fails: every byte sequence is some document.
#pragma once

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace w95 {

class IniDocument {
  public:
    struct Line {
        std::string text; // without its line end, up to its first NUL byte
        std::string eol;  // "\r\n", "\n", "\r" or "" for a last line without one
        // From the line's first NUL byte to its end: never read, but written
        // back as it was while the line stays untouched.
        std::string tail;
    };
    struct Section {
        std::string name;       // as spelled in the header, without brackets
        Line header;            // the header line itself ("[name]")
        std::vector<Line> body; // every line after the header up to the next one
    };

    static IniDocument parse(std::string_view text);
    std::string serialize() const;

    // Lines before the first section header (never looked up, always kept).
    const std::vector<Line>& preamble() const { return preamble_; }
    const std::vector<Section>& sections() const { return sections_; }

    // True when the text begins with a UTF-16 byte order mark.  Its lines
    // read as nothing (every second byte is a NUL), and an edit would mix
    // 8-bit lines into it, so such a file is never edited.
    bool has_utf16_mark() const;

    // The first section of that name, or null.
    const Section* find_section(std::string_view name) const;
    // The value of the first line of the section whose key is `key`: the text
    // after the first '=' with blanks and tabs trimmed.  Comment lines (first
    // non-blank character ';') are never entries.
    std::optional<std::string_view> find_value(std::string_view section,
                                               std::string_view key) const;

    // Index in `s.body` of the entry line that holds `key` (the first one), or
    // npos.  `s` must be one of this document's sections.  A hash look-up once
    // the section's key index is built (on first use, in one pass).
    size_t entry_index(const Section& s, std::string_view key) const;

    // Splits an entry line into trimmed key and value; false for a line that
    // is blank, a comment or has no '='.
    static bool split_entry(std::string_view line, std::string_view& key, std::string_view& value);
    static bool is_comment_or_blank(std::string_view line);

    // Edits.  New lines end with the document's usual line end ("\r\n" when
    // the file has none yet).  set_value rewrites an existing entry line in
    // place as "key=value" (the key spelled as in the file) or adds one at the
    // end of the section, creating the section at the end of the document;
    // false when the entry already had that value (its line stays as it was).
    bool set_value(std::string_view section, std::string_view key, std::string_view value);
    bool remove_key(std::string_view section, std::string_view key);
    bool remove_section(std::string_view section);
    // Replaces the body of the section (creating it at the end when missing)
    // by the given lines.
    void replace_section(std::string_view section, const std::vector<std::string>& lines);

  private:
    // An open-addressing table from names (compared without regard to ASCII
    // case) to the index of the first entry of that name.  Slots hold the
    // name's hash and the index, so a look-up touches one slot run and the
    // entry it finds, and takes the caller's spelling as it is.
    class NameTable {
      public:
        static constexpr size_t npos = static_cast<size_t>(-1);
        static uint64_t hash(std::string_view name);
        // Empties the table and makes room for `count` names.
        void reset(size_t count);
        // Adds entry `index` unless a name equal to `name` is there already
        // (the first one counts).  `name_of(i)` gives the name of entry i.
        template <typename NameOf> void add(std::string_view name, size_t index, NameOf name_of);
        template <typename NameOf> size_t find(std::string_view name, NameOf name_of) const;

      private:
        struct Slot {
            uint64_t hash = 0;
            uint32_t index = kEmpty;
        };
        static constexpr uint32_t kEmpty = 0xffffffffu;
        std::vector<Slot> slots_; // a power of two, at most half used
    };

    Section* find_section_mutable(std::string_view name);
    Section& ensure_section(std::string_view name);
    void rebuild_index();
    std::string usual_eol() const;

    std::vector<Line> preamble_;
    std::vector<Section> sections_;
    NameTable section_index_; // name -> first section of that name
    // Per section, key -> first body line that holds it; built when first
    // asked.
    struct KeyIndex {
        bool built = false;
        NameTable first_line;
    };
    mutable std::vector<KeyIndex> key_index_;
};

} // namespace w95
