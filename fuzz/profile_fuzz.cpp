// profile_fuzz.cpp: libFuzzer target for INI text: IniDocument's parse and
// serialize round trip (byte for byte), its indexed look-ups against a plain scan, the
// profile calls' list buffers at every edge size, and line-preserving edits.
// Any mismatch aborts.
#include "../w95/base/ini_document.h"
#include "../w95/profile/profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using w95::IniDocument;

namespace {

// Prints what failed to stderr and aborts, so libFuzzer records the input as a crash; every check
// in this target goes through it.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "profile_fuzz: %s\n", what);
        std::abort();
    }
}

// Plain linear look-ups, to check the document's hash indexes.
const IniDocument::Section* scan_section(const IniDocument& doc, std::string_view name) {
    // Returns the first section whose name equals the trimmed look-up name, ignoring case;
    // find_section is compared by pointer with this, so with duplicate names it must also pick the
    // first.
    for (const IniDocument::Section& s : doc.sections())
        if (w95::equal_nocase(s.name, w95::trim_blanks(name)))
            return &s;
    return nullptr;
}

std::optional<std::string_view> scan_value(const IniDocument& doc, std::string_view section,
                                           std::string_view key) {
    // Only the first section of that name is searched; lines split_entry refuses are skipped, and
    // the first matching key wins.
    const IniDocument::Section* s = scan_section(doc, section);
    if (!s)
        return std::nullopt;
    for (const IniDocument::Line& line : s->body) {
        std::string_view k, v;
        if (IniDocument::split_entry(line.text, k, v) &&
            w95::equal_nocase(k, w95::trim_blanks(key)))
            return v;
    }
    return std::nullopt;
}

// Checks a list rendering against the documented rule at many buffer sizes:
// the whole list when it fits, else its first size - 2 characters and two
// NULs; nothing is written past the buffer.
void check_list(const std::vector<std::string>& items,
                const std::function<DWORD(char*, DWORD)>& render) {
    // The expected rendering is each non-empty item followed by a NUL, then one more NUL: items
    // {"a=1", "b"} give "a=1\0b\0\0", 7 bytes.
    std::string full;
    for (const std::string& item : items)
        if (!item.empty())
            full += item + '\0';
    full += '\0';
    const size_t kGuard = 8;
    // The sizes cover tiny buffers and the three sizes around the exact fit; full is never empty,
    // so full.size() - 1 cannot wrap.
    std::vector<size_t> sizes = {
        0, 1, 2, 3, 4, 7, 16, full.size() - 1, full.size(), full.size() + 1};
    for (size_t size : sizes) {
        // Filling with 0x55 plus eight guard bytes makes any byte written beyond the expected
        // rendering visible in the loop below.
        std::vector<char> buf(size + kGuard, '\x55');
        DWORD n = render(buf.data(), static_cast<DWORD>(size));
        std::string expected;
        DWORD expected_n = 0;
        // Size 0 expects nothing written and 0 returned; size 1 expects a lone NUL and 0.
        if (size == 0) {
            expected = "";
        } else if (size == 1) {
            expected = std::string(1, '\0');
        } else if (full.size() <= size) {
            // An empty list (full is one NUL) still expects two NULs and a return of 0; otherwise
            // the count excludes the final NUL, e.g. 6 for the 7-byte example.
            expected = full.size() == 1 ? std::string(2, '\0') : full;
            expected_n = static_cast<DWORD>(full.size() - 1);
        } else {
            // Truncation with full = "a=1\0b\0\0" and size 4 expects "a=" plus two NULs and a
            // return of 2.
            expected = full.substr(0, size - 2) + std::string(2, '\0');
            expected_n = static_cast<DWORD>(size - 2);
        }
        check(n == expected_n, "list return value");
        check(std::memcmp(buf.data(), expected.data(), expected.size()) == 0, "list bytes");
        for (size_t i = expected.size(); i < buf.size(); ++i)
            check(buf[i] == '\x55', "list wrote past its end");
    }
}

// Builds what render_section should list: entries as key=value from split_entry, other
// non-comment, non-blank lines trimmed; a missing section gives an empty list.
std::vector<std::string> section_items(const IniDocument::Section* s) {
    std::vector<std::string> items;
    if (!s)
        return items;
    for (const IniDocument::Line& line : s->body) {
        std::string_view k, v;
        if (IniDocument::split_entry(line.text, k, v))
            items.push_back(std::string(k) + "=" + std::string(v));
        else if (!IniDocument::is_comment_or_blank(line.text))
            items.emplace_back(w95::trim_blanks(line.text));
    }
    return items;
}

// Keys of entry lines only, each kept once in its first spelling, with duplicates found ignoring
// case.
std::vector<std::string> key_items(const IniDocument::Section* s) {
    std::vector<std::string> items;
    if (!s)
        return items;
    for (const IniDocument::Line& line : s->body) {
        std::string_view k, v;
        if (!IniDocument::split_entry(line.text, k, v))
            continue;
        bool seen = false;
        for (const std::string& earlier : items)
            seen = seen || w95::equal_nocase(earlier, k);
        if (!seen)
            items.emplace_back(k);
    }
    return items;
}

// Section names once each, in the spelling of their first occurrence, duplicates found ignoring
// case.
std::vector<std::string> section_name_items(const IniDocument& doc) {
    std::vector<std::string> items;
    for (const IniDocument::Section& s : doc.sections()) {
        bool seen = false;
        for (const std::string& earlier : items)
            seen = seen || w95::equal_nocase(earlier, s.name);
        if (!seen)
            items.push_back(s.name);
    }
    return items;
}

bool same_lines(const IniDocument::Line& a, const IniDocument::Line& b) {
    // All three parts are compared so that an edit that keeps a line must keep its trailing text
    // and line ending too.
    return a.text == b.text && a.tail == b.tail && a.eol == b.eol;
}

bool same_section(const IniDocument::Section& a, const IniDocument::Section& b) {
    if (!same_lines(a.header, b.header) || a.body.size() != b.body.size())
        return false;
    for (size_t i = 0; i < a.body.size(); ++i)
        if (!same_lines(a.body[i], b.body[i]))
            return false;
    return true;
}

// Sets a value in the section at `index` (an existing one) and checks that
// it reads back from the written text and that no other section changed.
void check_edit(const IniDocument& original, size_t index, const std::string& key) {
    // The edit works on a copy, and the value must read back after a serialize and a fresh parse,
    // not only from the edited document.
    IniDocument doc = original;
    const std::string name = original.sections()[index].name;
    const std::string value = "fuzz value";
    doc.set_value(name, key, value);
    IniDocument again = IniDocument::parse(doc.serialize());
    std::optional<std::string_view> back = again.find_value(name, key);
    check(back && *back == value, "edited value does not read back");
    check(doc.sections().size() == original.sections().size(), "edit changed the sections");
    check(doc.preamble().size() == original.preamble().size(), "edit changed the preamble");
    for (size_t i = 0; i < original.preamble().size(); ++i)
        check(same_lines(doc.preamble()[i], original.preamble()[i]), "edit changed the preamble");
    // The section excluded is the one find_section picks for the name, which can be earlier than
    // `index` when names repeat; every other section must match line for line.
    const IniDocument::Section* target = original.find_section(name);
    for (size_t i = 0; i < original.sections().size(); ++i) {
        if (&original.sections()[i] != target)
            check(same_section(doc.sections()[i], original.sections()[i]),
                  "edit changed another section");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(input);

    // Every byte comes back, NULs and what follows them included.
    check(doc.serialize() == input, "serialize is not the input");

    // Names to look up: some from the document, some fixed.
    std::vector<std::string> sections = {"", "a", "Strings", " A "};
    for (size_t i = 0; i < doc.sections().size() && i < 4; ++i)
        sections.push_back(doc.sections()[i].name);
    if (!doc.sections().empty())
        sections.push_back(w95::ascii_lower(doc.sections().back().name));

    for (const std::string& section : sections) {
        const IniDocument::Section* s = doc.find_section(section);
        check(s == scan_section(doc, section), "find_section differs from a scan");
        // Three fixed keys plus at most five from the section's own entries.
        std::vector<std::string> keys = {"", "a", "B "};
        if (s) {
            for (size_t i = 0; i < s->body.size() && keys.size() < 8; ++i) {
                std::string_view k, v;
                if (IniDocument::split_entry(s->body[i].text, k, v))
                    keys.emplace_back(k);
            }
        }
        for (const std::string& key : keys) {
            std::optional<std::string_view> found = doc.find_value(section, key);
            std::optional<std::string_view> scanned = scan_value(doc, section, key);
            check(found.has_value() == scanned.has_value() && (!found || *found == *scanned),
                  "find_value differs from a scan");
            std::optional<std::string_view> shown = w95::profile::lookup_string(doc, section, key);
            check(shown.has_value() == found.has_value(), "lookup_string lost a value");
            if (shown) {
                // lookup_string may drop one pair of surrounding quotes, so the shown value is the
                // same length as the raw one or exactly two shorter.
                check(shown->size() == found->size() || shown->size() + 2 == found->size(),
                      "lookup_string removed more than a pair of quotes");
                (void)w95::profile::parse_int(*shown);
            }
            // A 3-byte buffer forces truncation for most values; copy_string must still leave a
            // NUL inside it.
            char small[3];
            w95::profile::copy_string(shown.value_or(""), small, sizeof small);
            check(std::memchr(small, '\0', sizeof small) != nullptr, "copy_string unterminated");
        }

        // Each rendering is checked against the list built by plain iteration, at every size
        // check_list tries.
        check_list(section_items(s), [&](char* buf, DWORD n) {
            return w95::profile::render_section(&doc, section, buf, n);
        });
        check_list(key_items(s), [&](char* buf, DWORD n) {
            return w95::profile::render_key_names(&doc, section, buf, n);
        });
    }
    check_list(section_name_items(doc), [&](char* buf, DWORD n) {
        return w95::profile::render_section_names(&doc, buf, n);
    });

    // Edits: replace the first entry of the first section and add a new key
    // to the last one.
    if (!doc.sections().empty()) {
        const IniDocument::Section& first = doc.sections().front();
        // "new" is used when the first section has no entry, so the first edit then adds a key
        // instead of replacing one.
        std::string first_key = "new";
        for (const IniDocument::Line& line : first.body) {
            std::string_view k, v;
            if (IniDocument::split_entry(line.text, k, v)) {
                first_key = std::string(k);
                break;
            }
        }
        // Only a non-empty key that does not start with '[' or ';', the characters that begin a
        // header or a comment line, is edited.
        if (!first_key.empty() && first_key.front() != '[' && first_key.front() != ';')
            check_edit(doc, 0, first_key);
        // With a single section both edits go to the same section.
        check_edit(doc, doc.sections().size() - 1, "fuzz_key");
    }

    // Removing a section leaves the others as they were.
    if (!doc.sections().empty()) {
        IniDocument removed = doc;
        const std::string name = doc.sections().front().name;
        // Removing the first section's name must remove exactly one section, and the rest must
        // equal the original from index 1 on.
        check(removed.remove_section(name), "remove_section missed a section");
        check(removed.sections().size() + 1 == doc.sections().size(), "remove_section count");
        for (size_t i = 0; i < removed.sections().size(); ++i)
            check(same_section(removed.sections()[i], doc.sections()[i + 1]),
                  "remove_section changed another section");
    }
    return 0;
}
