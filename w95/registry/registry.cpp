// registry.cpp: the layer's registry: the key tree, the REGEDIT4 reader and
// writer, and the machine's registry behind the Win32 calls.  Owns the
// per-process table of registry handles and the cached copy of the machine's
// registry file (re-read whenever another process has replaced it).
#include "registry.h"

#include "../base/ini_document.h"
#include "../kernel/file_lock.h"
#include "../kernel/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace w95 {

// ---- The tree ----

const RegistryValue* RegistryKey::find_value(std::string_view name) const {
    // Names are matched case-insensitively through the lowered index, so "Foo" finds a value
    // stored as "FOO". The pointer goes into values_, so a later insertion or removal in this key
    // can invalidate it.
    auto it = value_index_.find(ascii_lower(name));
    return it == value_index_.end() ? nullptr : &values_[it->second];
}

// The index slot is reserved at values_.size() before the push_back, so a new entry's recorded
// position equals its place in the vector. The result is true only when something changed, which
// lets mutate skip rewriting the file. A value keeps the name's case from its first set; later
// sets under another case only replace type and data.
bool RegistryKey::set_value(std::string_view name, DWORD type, std::string_view data) {
    auto [it, inserted] = value_index_.try_emplace(ascii_lower(name), values_.size());
    if (inserted) {
        values_.push_back(RegistryValue{std::string(name), type, std::string(data)});
        return true;
    }
    RegistryValue& v = values_[it->second];
    if (v.type == type && v.data == data)
        return false;
    v.type = type;
    v.data.assign(data);
    return true;
}

// Removes the entry an index iterator names from its vector and moves the
// positions of the entries after it down by one.
template <typename Items>
static void erase_indexed(Items& items, std::map<std::string, size_t>& index,
                          std::map<std::string, size_t>::iterator it) {
    // Positions stay in insertion order after the shift, so the writer keeps the order in which
    // values and subkeys were first added. Each removal walks the whole index.
    size_t at = it->second;
    items.erase(items.begin() + static_cast<ptrdiff_t>(at));
    index.erase(it);
    for (auto& [lower, pos] : index)
        if (pos > at)
            --pos;
}

// Returns false when no value matches the name case-insensitively; the caller turns that into
// ERROR_FILE_NOT_FOUND.
bool RegistryKey::remove_value(std::string_view name) {
    auto it = value_index_.find(ascii_lower(name));
    if (it == value_index_.end())
        return false;
    erase_indexed(values_, value_index_, it);
    return true;
}

// Subkeys are held by unique_ptr, so the returned pointer stays valid when siblings are added and
// the vector reallocates. It is invalidated only by removing that key or an ancestor.
RegistryKey* RegistryKey::find_subkey(std::string_view name) {
    auto it = subkey_index_.find(ascii_lower(name));
    return it == subkey_index_.end() ? nullptr : subkeys_[it->second].get();
}

const RegistryKey* RegistryKey::find_subkey(std::string_view name) const {
    // Shares the lookup with the non-const overload, which only reads.
    return const_cast<RegistryKey*>(this)->find_subkey(name);
}

// An existing key whose name matches case-insensitively is returned unchanged and keeps its stored
// case. A new key takes the case given here. `created` is optional and reports which of the two
// happened.
RegistryKey& RegistryKey::ensure_subkey(std::string_view name, bool* created) {
    auto [it, inserted] = subkey_index_.try_emplace(ascii_lower(name), subkeys_.size());
    if (inserted)
        subkeys_.push_back(std::make_unique<RegistryKey>(std::string(name)));
    if (created)
        *created = inserted;
    return *subkeys_[it->second];
}

bool RegistryKey::remove_subkey(std::string_view name) {
    auto it = subkey_index_.find(ascii_lower(name));
    if (it == subkey_index_.end())
        return false;
    erase_indexed(subkeys_, subkey_index_, it);
    return true;
}

// Names compare exactly, and values and subkeys compare position by position. Two trees with the
// same content added in a different order are therefore unequal.
bool RegistryKey::operator==(const RegistryKey& other) const {
    if (name_ != other.name_ || values_ != other.values_ ||
        subkeys_.size() != other.subkeys_.size())
        return false;
    for (size_t i = 0; i < subkeys_.size(); ++i)
        if (!(*subkeys_[i] == *other.subkeys_[i]))
            return false;
    return true;
}

std::string RegistryError::describe() const {
    std::string out = path;
    if (line > 0)
        out += (out.empty() ? "line " : " line ") + std::to_string(line);
    if (!out.empty())
        out += ": ";
    return out + message;
}

namespace {

// Root names as they appear in [key] lines; they are matched case-insensitively.
const char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
const char kUsers[] = "HKEY_USERS";
const char kClassesRoot[] = "HKEY_CLASSES_ROOT";
const char kCurrentUser[] = "HKEY_CURRENT_USER";

// Where the aliases point, below their hive.
const char* const kClassesPath[] = {"SOFTWARE", "Classes"};
// HKEY_CLASSES_ROOT therefore lives at HKEY_LOCAL_MACHINE\SOFTWARE\Classes and HKEY_CURRENT_USER
// at HKEY_USERS\.DEFAULT. The parser and the Win32 handles both resolve the aliases through these
// arrays.
const char* const kCurrentUserPath[] = {".DEFAULT"};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

// Returns -1 for anything that is not a hex digit, which the callers treat as a parse failure.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits as a DWORD.
bool parse_hex_dword(std::string_view s, DWORD& out) {
    // The limit of 8 digits keeps the shifts inside 32 bits. For example, "1f" gives 0x1f, while
    // "123456789" is refused rather than losing its top digit.
    if (s.empty() || s.size() > 8)
        return false;
    out = 0;
    for (char c : s) {
        int d = hex_digit(c);
        if (d < 0)
            return false;
        out = (out << 4) | static_cast<DWORD>(d);
    }
    return true;
}

// Splits a text into lines ending in CRLF, LF or CR; counts them from 1.
class LineReader {
  public:
    // The view must outlive the reader; no copy of the text is made.
    explicit LineReader(std::string_view text) : text_(text) {}
    // For example, "a\r\nb\rc" yields "a", "b" and "c", with number() ending at 3. A final line
    // end yields no extra empty line, so "a\n" gives only "a". An empty text yields no lines.
    bool next(std::string_view& line) {
        if (pos_ >= text_.size())
            return false;
        size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end;
        // A CR directly followed by LF is consumed as one line end; a lone CR or LF counts as one
        // on its own.
        if (pos_ < text_.size())
            pos_ +=
                (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
        ++number_;
        return true;
    }
    // The number of lines returned so far, which is the number of the line last returned.
    size_t number() const { return number_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// One pass over a REGEDIT4 text, building the tree.
class Regedit4Parser {
  public:
    // The parser writes straight into `tree`; parse_regedit4 hands it a fresh tree and moves it
    // out only on success.
    Regedit4Parser(std::string_view text, RegistryTree& tree, RegistryError& error)
        : text_(text), reader_(text), tree_(tree), error_(error) {}

    // The NUL scan runs before any line is read, so its line number does not depend on how far
    // parsing got. The header must equal REGEDIT4 exactly after blanks are trimmed. Blank lines
    // and lines starting with ';' are skipped.
    bool run() {
        if (!check_no_nul())
            return false;
        std::string_view line;
        if (!reader_.next(line) || trim_blanks(line) != "REGEDIT4")
            return fail("the first line is not REGEDIT4");
        while (reader_.next(line)) {
            std::string_view t = trim_blanks(line);
            if (t.empty() || t[0] == ';')
                continue;
            if (t[0] == '[') {
                if (!parse_key_line(t))
                    return false;
            } else if (t[0] == '"' || t[0] == '@') {
                if (!current_)
                    return fail("a value before the first [key] line");
                if (!parse_value_line(t))
                    return false;
            } else {
                return fail("expected a [key] line or a \"name\"=value line");
            }
        }
        return true;
    }

  private:
    bool fail(std::string message) {
        error_.line = reader_.number() > 0 ? reader_.number() : 1; // an empty text: line 1
        error_.message = std::move(message);
        return false;
    }

    // NUL bytes have no place in the text; report the line of the first.
    bool check_no_nul() {
        size_t nul = text_.find('\0');
        if (nul == std::string_view::npos)
            return true;
        LineReader counter(text_.substr(0, nul));
        std::string_view ignored;
        while (counter.next(ignored)) {
        }
        size_t line = counter.number();
        // The NUL sits on the line after the last complete one, or on the
        // last one when that has no line end yet.
        char before = nul > 0 ? text_[nul - 1] : '\n';
        if (nul == 0 || before == '\n' || before == '\r')
            ++line;
        error_.line = line;
        error_.message = "a NUL byte in the text";
        return false;
    }

    // `t` is already trimmed. An alias root creates its intermediate keys even when the path stops
    // at the root. `depth` starts at the alias's own depth so kMaxDepth counts from the hive. For
    // example, [HKEY_CLASSES_ROOT\.txt] reaches HKEY_LOCAL_MACHINE\SOFTWARE\Classes\.txt at depth
    // 3.
    bool parse_key_line(std::string_view t) {
        if (t.size() < 2 || t.back() != ']')
            return fail("a key line must end with ']'");
        std::string_view path = t.substr(1, t.size() - 2);
        size_t slash = path.find('\\');
        // With no backslash, substr(0, npos) takes the whole path as the root.
        std::string_view root = path.substr(0, slash);
        RegistryKey* key = nullptr;
        size_t depth = 0;
        if (equal_nocase(root, kLocalMachine)) {
            key = &tree_.hive(RegistryHive::LocalMachine);
        } else if (equal_nocase(root, kUsers)) {
            key = &tree_.hive(RegistryHive::Users);
        } else if (equal_nocase(root, kClassesRoot)) {
            key = &tree_.hive(RegistryHive::LocalMachine);
            for (const char* name : kClassesPath)
                key = &key->ensure_subkey(name);
            depth = std::size(kClassesPath);
        } else if (equal_nocase(root, kCurrentUser)) {
            key = &tree_.hive(RegistryHive::Users);
            for (const char* name : kCurrentUserPath)
                key = &key->ensure_subkey(name);
            depth = std::size(kCurrentUserPath);
        } else {
            // The root is cut to 80 characters so a long bad line cannot swell the message.
            return fail("unknown root key '" + std::string(root.substr(0, 80)) + "'");
        }
        while (slash != std::string_view::npos) {
            size_t start = slash + 1;
            slash = path.find('\\', start);
            std::string_view name = path.substr(
                start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            // Both a doubled backslash and a trailing one produce an empty name and are refused.
            if (name.empty())
                return fail("an empty key name in the key path");
            if (++depth > RegistryTree::kMaxDepth)
                return fail("the key path is more than " + std::to_string(RegistryTree::kMaxDepth) +
                            " keys deep");
            // Every key named along the path is created, so a [key] line with no values still
            // leaves the key in the tree.
            key = &key->ensure_subkey(name);
        }
        current_ = key;
        return true;
    }

    // A quoted string at s[i] (which is '"'), with \\ and \" escapes.  On
    // success `i` is just past the closing quote.
    bool parse_quoted(std::string_view s, size_t& i, std::string& out) {
        ++i;
        while (i < s.size()) {
            char c = s[i++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (i >= s.size())
                    break;
                c = s[i++];
                if (c != '\\' && c != '"')
                    return fail(std::string("an unknown escape \\") + c + " in a string");
            }
            out += c;
        }
        return fail("a string without its closing quote");
    }

    // '@' names the default value, stored with an empty name. Blanks are allowed on both sides of
    // '='. The data forms are tried in order: quoted text, dword:, hex:, then hex(N):.
    bool parse_value_line(std::string_view t) {
        size_t i = 0;
        std::string name;
        if (t[0] == '@') {
            i = 1;
        } else if (!parse_quoted(t, i, name)) {
            return false;
        }
        while (i < t.size() && is_blank(t[i]))
            ++i;
        if (i >= t.size() || t[i] != '=')
            return fail("a value name must be followed by '='");
        ++i;
        while (i < t.size() && is_blank(t[i]))
            ++i;
        std::string_view data = t.substr(i);

        if (!data.empty() && data[0] == '"') {
            std::string text;
            size_t j = 0;
            if (!parse_quoted(data, j, text))
                return false;
            if (j != data.size())
                return fail("text after the closing quote of a string");
            // A string is stored with its terminating NUL. is_plain_text relies on this to write
            // it back as "text".
            text.push_back('\0');
            current_->set_value(name, REG_SZ, text);
            return true;
        }
        if (starts_with_nocase(data, "dword:")) {
            DWORD v = 0;
            if (!parse_hex_dword(data.substr(6), v))
                return fail("dword: needs 1 to 8 hex digits");
            // The four data bytes are little-endian. For example, dword:0000012c is stored as 2c
            // 01 00 00.
            char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                             static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
            current_->set_value(name, REG_DWORD, std::string_view(bytes, 4));
            return true;
        }
        DWORD type = REG_BINARY;
        std::string_view list;
        if (starts_with_nocase(data, "hex:")) {
            list = data.substr(4);
        } else if (starts_with_nocase(data, "hex(")) {
            // This is the first ')' after "hex(", so it sits at index 4 or later. "hex():" leaves
            // an empty digit string, which parse_hex_dword refuses.
            size_t close = data.find(')');
            if (close == std::string_view::npos ||
                !parse_hex_dword(data.substr(4, close - 4), type))
                return fail("hex(N): needs a type of 1 to 8 hex digits");
            if (close + 1 >= data.size() || data[close + 1] != ':')
                return fail("hex(N) must be followed by ':'");
            list = data.substr(close + 2);
        } else {
            return fail("unknown value data (expected \"text\", dword:, hex: or hex(N):)");
        }
        std::string bytes;
        if (!parse_hex_list(list, bytes))
            return false;
        current_->set_value(name, type, bytes);
        return true;
    }

    // Comma-separated hex bytes; a line ending in '\' continues on the next.
    bool parse_hex_list(std::string_view first, std::string& bytes) {
        // Each continued line is trimmed and appended after the trailing '\' is removed. For
        // example, "41,42,\" followed by "  43" joins into "41,42,43". Lines read here advance the
        // reader, so later errors report the right line.
        std::string joined(first);
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            std::string_view next;
            if (!reader_.next(next))
                return fail("the hex data continues past the end of the text");
            joined += trim_blanks(next);
        }
        std::string_view rest = joined;
        // An empty list is valid data of zero bytes, as in hex: with nothing after it.
        if (trim_blanks(rest).empty())
            return true;
        for (;;) {
            size_t comma = rest.find(',');
            std::string_view token = trim_blanks(rest.substr(0, comma));
            DWORD v = 0;
            // Two digits at most keeps each token to one byte. An empty token, from ",," or a
            // trailing comma, fails in parse_hex_dword.
            if (token.size() > 2 || !parse_hex_dword(token, v))
                return fail("hex data must be bytes of 1 or 2 hex digits separated by commas");
            bytes.push_back(static_cast<char>(v));
            if (comma == std::string_view::npos)
                return true;
            rest = rest.substr(comma + 1);
        }
    }

    std::string_view text_;
    LineReader reader_;
    RegistryTree& tree_;
    RegistryError& error_;
    RegistryKey* current_ = nullptr;
};

// ---- Writing ----

void append_quoted(std::string& out, std::string_view s) {
    // Undoes parse_quoted: only backslash and quote get escaped.
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// A REG_SZ that is exactly a text and one NUL, with nothing in the text that
// would break the line, is written as "text".
bool is_plain_text(const RegistryValue& v) {
    // The first NUL, CR or LF must be the final NUL. So "ab\0" is plain, but "a\0b\0" or text
    // holding a line end falls to the hex(N): form.
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0')
        return false;
    return v.data.find_first_of(std::string_view("\0\r\n", 3)) == v.data.size() - 1;
}

const char kHexDigits[] = "0123456789abcdef";

// Comma-separated hex bytes, wrapped as regedit does: a line that passes
// about 76 columns ends in ",\" and the next is indented by two blanks.
void append_hex_list(std::string& out, size_t line_start, std::string_view bytes) {
    // The column counts from the start of the value line, so the name counts too. For "@=hex:" (6
    // columns) the first line holds 24 bytes: 6+3*24=78 passes 75. Each continuation line starts
    // at column 2 and holds 25. No break follows the last byte, so the data never ends in a
    // dangling '\'.
    size_t column = out.size() - line_start;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
        column += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            if (column > 75) {
                // Backslash, CRLF, then two blanks; parse_hex_list trims the blanks and joins the
                // lines again.
                out += "\\\r\n  ";
                column = 2;
            }
        }
    }
}

// A REG_DWORD whose data is not exactly four bytes cannot be written as dword:, so it takes the
// hex(N): form and keeps its type.
void append_value(std::string& out, const RegistryValue& v) {
    size_t line_start = out.size();
    if (v.name.empty())
        out += '@';
    else
        append_quoted(out, v.name);
    out += '=';
    if (is_plain_text(v)) {
        append_quoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        // Reassembles the little-endian bytes the parser stored, so dword: round-trips.
        DWORD d = 0;
        for (int i = 3; i >= 0; --i)
            d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        out += buf;
    } else {
        // Only REG_BINARY uses the bare hex: form, because the parser maps hex: back to
        // REG_BINARY.
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            char buf[24];
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
            out += buf;
        }
        append_hex_list(out, line_start, v.data);
    }
    out += "\r\n";
}

// A hive root gets a section only when it holds values, but every other key gets one even when
// empty, so empty keys survive a write and reload. `path` is extended and cut back around each
// recursion instead of being copied. Each section ends with a blank line.
void append_key(std::string& out, const RegistryKey& key, std::string& path, bool is_root) {
    if (!is_root || !key.values().empty()) {
        out += '[';
        out += path;
        out += "]\r\n";
        for (const RegistryValue& v : key.values())
            append_value(out, v);
        out += "\r\n";
    }
    for (const auto& sub : key.subkeys()) {
        size_t length = path.size();
        path += '\\';
        path += sub->name();
        append_key(out, *sub, path, false);
        path.resize(length);
    }
}

// ---- Showing ----

const char* type_name(DWORD type) {
    // Indexed by type number; types past the table yield nullptr, and the caller prints the number
    // instead.
    static const char* const kNames[] = {"REG_NONE",   "REG_SZ",      "REG_EXPAND_SZ",
                                         "REG_BINARY", "REG_DWORD",   "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",   "REG_MULTI_SZ"};
    return type < std::size(kNames) ? kNames[type] : nullptr;
}

// Text for people: control characters as C escapes.
void append_visible(std::string& out, std::string_view text) {
    // Bytes of 0x80 and above pass through unchanged; only ASCII controls and DEL are escaped.
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else
            out += c;
    }
}

// Strings stop at the first NUL, or run to the end when there is none. For REG_MULTI_SZ,
// "a\0b\0\0" shows as a\0b. Other data shows at most 64 bytes: 100 bytes show 64 then " ... (100
// bytes)", and empty data shows "(0 bytes)".
void append_shown_data(std::string& out, const RegistryValue& v) {
    std::string_view data = v.data;
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        append_visible(out, data.substr(0, data.find('\0')));
        return;
    }
    if (v.type == REG_MULTI_SZ) {
        // The strings up to the empty one that ends the list, joined by "\0".
        bool first = true;
        while (!data.empty() && data[0] != '\0') {
            size_t end = data.find('\0');
            if (!first)
                out += "\\0";
            first = false;
            append_visible(out, data.substr(0, end));
            data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        }
        return;
    }
    if (v.type == REG_DWORD && data.size() == 4) {
        DWORD d = 0;
        for (int i = 3; i >= 0; --i)
            d = (d << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
        char buf[40];
        std::snprintf(buf, sizeof buf, "0x%08x (%u)", static_cast<unsigned>(d),
                      static_cast<unsigned>(d));
        out += buf;
        return;
    }
    const size_t kShown = 64;
    for (size_t i = 0; i < data.size() && i < kShown; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (i > 0)
            out += ' ';
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    if (data.size() > kShown || data.empty())
        out += (data.empty() ? "(" : " ... (") + std::to_string(data.size()) + " bytes)";
}

// Unlike the writer, every key is listed, hive roots included, and a blank line goes before each
// subkey. The fields are separated by four blanks.
void describe_key(std::string& out, const RegistryKey& key, std::string& path) {
    out += path;
    out += '\n';
    for (const RegistryValue& v : key.values()) {
        out += "    ";
        append_visible(out, v.name.empty() ? std::string_view("(Default)") : v.name);
        out += "    ";
        if (const char* name = type_name(v.type)) {
            out += name;
        } else {
            char buf[24];
            std::snprintf(buf, sizeof buf, "type 0x%x", static_cast<unsigned>(v.type));
            out += buf;
        }
        out += "    ";
        append_shown_data(out, v);
        out += '\n';
    }
    for (const auto& sub : key.subkeys()) {
        size_t length = path.size();
        path += '\\';
        path += sub->name();
        out += '\n';
        describe_key(out, *sub, path);
        path.resize(length);
    }
}

} // namespace

// `error` is reset first. `out` is replaced only when the whole text parses, so a failed parse
// leaves the caller's tree as it was.
bool parse_regedit4(std::string_view text, RegistryTree& out, RegistryError& error) {
    RegistryTree tree;
    error = RegistryError{};
    if (!Regedit4Parser(text, tree, error).run())
        return false;
    out = std::move(tree);
    return true;
}

// LocalMachine is written before Users, with CRLF line ends throughout, which is the form
// parse_regedit4 reads back.
std::string write_regedit4(const RegistryTree& tree) {
    std::string out = "REGEDIT4\r\n\r\n";
    for (RegistryHive h : {RegistryHive::LocalMachine, RegistryHive::Users}) {
        std::string path = tree.hive(h).name();
        append_key(out, tree.hive(h), path, true);
    }
    return out;
}

std::string describe_registry(const RegistryTree& tree) {
    std::string out;
    for (RegistryHive h : {RegistryHive::LocalMachine, RegistryHive::Users}) {
        if (!out.empty())
            out += '\n';
        std::string path = tree.hive(h).name();
        describe_key(out, tree.hive(h), path);
    }
    return out;
}

bool load_registry_file(const std::string& path, RegistryTree& out, RegistryError& error) {
    std::string text;
    errno = 0;
    if (!read_host_file(path, text)) {
        error = RegistryError{
            path, 0, std::string("cannot read the file: ") + std::strerror(errno ? errno : EIO)};
        return false;
    }
    if (!parse_regedit4(text, out, error)) {
        error.path = path;
        return false;
    }
    return true;
}

// A missing file reads as an empty tree. Any other stat failure falls through to
// load_registry_file, which reports it.
bool load_machine_registry(RegistryTree& out, RegistryError& error) {
    std::string path = Machine::current().registry_file();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        out = RegistryTree();
        return true;
    }
    return load_registry_file(path, out, error);
}

bool machine_registry_text(std::string& text, RegistryError& error) {
    RegistryTree tree;
    if (!load_machine_registry(tree, error))
        return false;
    text = write_regedit4(tree);
    return true;
}

bool machine_registry_report(std::string& text, RegistryError& error) {
    RegistryTree tree;
    if (!load_machine_registry(tree, error))
        return false;
    text = describe_registry(tree);
    return true;
}

// ---- The machine's registry behind the Win32 calls ----

namespace {

// Generic rights a caller may ask for, and what they mean for a key.
constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kMaximumAllowed = 0x02000000;

// Requested bits are kept, and the generic ones add their KEY_* sets. For example, kGenericRead
// yields 0x80000000|KEY_READ, which passes the KEY_QUERY_VALUE check. Only handles made by
// add_handle go through this; root keys always get KEY_ALL_ACCESS.
REGSAM effective_access(REGSAM asked) {
    REGSAM rights = asked;
    if (asked & (kGenericRead | kGenericExecute))
        rights |= KEY_READ;
    if (asked & kGenericWrite)
        rights |= KEY_WRITE;
    if (asked & (kGenericAll | kMaximumAllowed))
        rights |= KEY_ALL_ACCESS;
    return rights;
}

// A key by its place: a hive and the names below the hive's root.
struct KeyPath {
    // The names are recorded in the case stored in the tree, taken from the keys found or created.
    RegistryHive hive = RegistryHive::LocalMachine;
    std::vector<std::string> names;
};

// What a caller's HKEY stands for.
struct KeyTarget {
    KeyPath path;
    REGSAM access = 0;
    bool predefined = false; // one of the root keys: never deleted, all rights
};

// Splits a subkey path at '\'.  A trailing '\' is allowed; a leading one or
// an empty name inside is not.
LONG split_subkey(std::string_view subkey, std::vector<std::string>& names) {
    // For example, "A\B\" gives {A, B}, while "\A" and "A\\B" give ERROR_BAD_PATHNAME. An empty
    // subkey gives no names, which means the parent key itself.
    names.clear();
    if (subkey.empty())
        return ERROR_SUCCESS;
    if (subkey.back() == '\\')
        subkey.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        size_t slash = subkey.find('\\', start);
        std::string_view name = subkey.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        names.emplace_back(name);
        if (slash == std::string_view::npos)
            return ERROR_SUCCESS;
        start = slash + 1;
    }
}

// Names that the REGEDIT4 file could not hold (a line end inside) are refused.
bool storable_name(std::string_view name) {
    // Applies to key and value names. Value data needs no such check, because data the "text" form
    // cannot hold is written as hex.
    return name.find_first_of("\r\n") == std::string_view::npos;
}

// Identity of one version of the registry file.  The file version last read
// stays open, so its inode cannot be reused by a later version: a new
// version always differs here.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};

    // Both timestamps and the size are kept, so a rewrite of the same inode within one second
    // still compares unequal.
    static FileStamp of(const struct stat& st) {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The process's view of the current machine's registry and its handles.
class MachineRegistry {
  public:
    static MachineRegistry& instance() {
        static MachineRegistry* registry = new MachineRegistry; // lives until exit
        return *registry;
    }

    // The handle, the path split, the names and the depth are all checked before the file lock is
    // taken. Opening an existing key this way needs no KEY_CREATE_SUB_KEY; the right is required
    // only when something will be created. The handle is added only after mutate succeeds, so a
    // failed write leaves no handle.
    LONG create_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result,
                    DWORD& disposition) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        std::vector<std::string> names;
        if (LONG r = target_of(parent, t); r != ERROR_SUCCESS)
            return r;
        if (LONG r = split_subkey(subkey, names); r != ERROR_SUCCESS)
            return r;
        for (const std::string& name : names)
            if (!storable_name(name))
                return ERROR_INVALID_PARAMETER;
        if (t.path.names.size() + names.size() > RegistryTree::kMaxDepth)
            return ERROR_INVALID_PARAMETER;
        KeyPath path = t.path;
        LONG r = mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(t.path);
            // A handle whose key was deleted is refused. A missing root key is instead recreated
            // by ensure.
            if (!key && !t.predefined)
                return ERROR_KEY_DELETED;
            size_t found = 0;
            if (key) {
                for (; found < names.size(); ++found) {
                    RegistryKey* sub = key->find_subkey(names[found]);
                    if (!sub)
                        break;
                    key = sub;
                    path.names.push_back(sub->name());
                }
            }
            // Example: the handle's key A holds B, and the subkey is "B\C". Then found=1, C is
            // created and the disposition is REG_CREATED_NEW_KEY.
            changed = !key || found < names.size();
            if (changed && !(t.access & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            if (!key)
                key = &ensure(t.path);
            for (size_t i = found; i < names.size(); ++i) {
                key = &key->ensure_subkey(names[i]);
                path.names.push_back(key->name());
            }
            disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        });
        if (r == ERROR_SUCCESS)
            result = add_handle(std::move(path), access);
        return r;
    }

    // Only the process mutex is held, not the file lock. refresh re-reads the file when another
    // process replaced it. The parent handle needs no particular rights, and an empty subkey
    // yields a second handle to the same key.
    LONG open_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        std::vector<std::string> names;
        if (LONG r = target_of(parent, t); r != ERROR_SUCCESS)
            return r;
        if (LONG r = split_subkey(subkey, names); r != ERROR_SUCCESS)
            return r;
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        RegistryKey* key = find(t.path);
        if (!key)
            return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        KeyPath path = t.path;
        for (const std::string& name : names) {
            key = key->find_subkey(name);
            if (!key)
                return ERROR_FILE_NOT_FOUND;
            path.names.push_back(key->name());
        }
        result = add_handle(std::move(path), access);
        return ERROR_SUCCESS;
    }

    // The data is copied out exactly as stored, so a REG_SZ arrives with its terminating NUL.
    LONG query_value(HKEY handle, std::string_view name, DWORD& type, std::string& data) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_QUERY_VALUE))
            return ERROR_ACCESS_DENIED;
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        const RegistryKey* key = find(t.path);
        if (!key)
            return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        const RegistryValue* v = key->find_value(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        type = v->type;
        data = v->data;
        return ERROR_SUCCESS;
    }

    // Writing through a root key that is absent from the file creates it. Setting an identical
    // type and data leaves `changed` false, so the file is not rewritten.
    LONG set_value(HKEY handle, std::string_view name, DWORD type, std::string_view data) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        if (!storable_name(name))
            return ERROR_INVALID_PARAMETER;
        return mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(t.path);
            if (!key && !t.predefined)
                return ERROR_KEY_DELETED;
            if (!key)
                key = &ensure(t.path);
            changed = key->set_value(name, type, data);
            return ERROR_SUCCESS;
        });
    }

    LONG delete_value(HKEY handle, std::string_view name) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        if (LONG r = target_of(handle, t); r != ERROR_SUCCESS)
            return r;
        if (!(t.access & KEY_SET_VALUE))
            return ERROR_ACCESS_DENIED;
        return mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(t.path);
            if (!key)
                return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            if (!key->remove_value(name))
                return ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        });
    }

    // With an empty subkey, the handle's own key is deleted. For example, a handle to HKLM\A\B
    // becomes start HKLM\A with names {B}. Removing a key drops its whole subtree. Other handles
    // to it keep their paths and later get ERROR_KEY_DELETED.
    LONG delete_key(HKEY parent, std::string_view subkey) {
        std::lock_guard<std::mutex> guard(mutex_);
        KeyTarget t;
        std::vector<std::string> names;
        if (LONG r = target_of(parent, t); r != ERROR_SUCCESS)
            return r;
        if (LONG r = split_subkey(subkey, names); r != ERROR_SUCCESS)
            return r;
        KeyPath start = t.path;
        if (names.empty()) {
            // The key the handle stands for; never a root.
            if (t.predefined || start.names.empty())
                return ERROR_ACCESS_DENIED;
            names.push_back(start.names.back());
            start.names.pop_back();
        }
        bool deleting_self = subkey.empty();
        return mutate([&](bool& changed) -> LONG {
            RegistryKey* key = find(start);
            if (!key)
                return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            for (size_t i = 0; i + 1 < names.size(); ++i) {
                key = key->find_subkey(names[i]);
                if (!key)
                    return ERROR_FILE_NOT_FOUND;
            }
            if (!key->remove_subkey(names.back()))
                return deleting_self ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        });
    }

    // Closing a root key is a no-op. Handle numbers are never reused, so a closed handle keeps
    // failing with ERROR_INVALID_HANDLE.
    LONG close_key(HKEY handle) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (predefined_path(handle))
            return ERROR_SUCCESS;
        return handles_.erase(reinterpret_cast<uintptr_t>(handle)) ? ERROR_SUCCESS
                                                                   : ERROR_INVALID_HANDLE;
    }

  private:
    // Unread means no read since the last forget; Missing means there is no file. Broken keeps the
    // stamp of an unparsable version so that version is not parsed again until the file changes.
    enum class State { Unread, Missing, Ok, Broken };

    struct OpenKey {
        KeyPath path;
        REGSAM access = 0;
    };

    // A fresh path is built on each call, so callers may extend it freely.
    static std::optional<KeyPath> predefined_path(HKEY key) {
        auto below = [](RegistryHive hive, auto& names) {
            KeyPath p{hive, {}};
            for (const char* n : names)
                p.names.emplace_back(n);
            return p;
        };
        if (key == HKEY_LOCAL_MACHINE)
            return KeyPath{RegistryHive::LocalMachine, {}};
        if (key == HKEY_USERS)
            return KeyPath{RegistryHive::Users, {}};
        if (key == HKEY_CLASSES_ROOT)
            return below(RegistryHive::LocalMachine, kClassesPath);
        if (key == HKEY_CURRENT_USER)
            return below(RegistryHive::Users, kCurrentUserPath);
        return std::nullopt;
    }

    // Root keys are recognised before the table lookup, so their values never collide with table
    // entries.
    LONG target_of(HKEY key, KeyTarget& out) const {
        if (std::optional<KeyPath> p = predefined_path(key)) {
            out = KeyTarget{std::move(*p), KEY_ALL_ACCESS, true};
            return ERROR_SUCCESS;
        }
        auto it = handles_.find(reinterpret_cast<uintptr_t>(key));
        if (it == handles_.end())
            return ERROR_INVALID_HANDLE;
        out = KeyTarget{it->second.path, it->second.access, false};
        return ERROR_SUCCESS;
    }

    // The first handle is 0x10000, and each later one is 4 higher.
    HKEY add_handle(KeyPath path, REGSAM access) {
        uintptr_t h = next_handle_;
        next_handle_ += 4; // never reused: a closed handle stays invalid
        handles_[h] = OpenKey{std::move(path), effective_access(access)};
        return reinterpret_cast<HKEY>(h);
    }

    // Handles keep paths, not pointers, so a reload that replaces tree_ leaves no handle dangling;
    // the path is resolved again on each call.
    RegistryKey* find(const KeyPath& p) {
        RegistryKey* key = &tree_.hive(p.hive);
        for (const std::string& name : p.names) {
            key = key->find_subkey(name);
            if (!key)
                return nullptr;
        }
        return key;
    }

    RegistryKey& ensure(const KeyPath& p) {
        RegistryKey* key = &tree_.hive(p.hive);
        for (const std::string& name : p.names)
            key = &key->ensure_subkey(name);
        return *key;
    }

    // Follows the process's machine: another machine means another file.
    void follow_machine() {
        // The handle table is left alone, so open handles keep their paths and refer to the same
        // places in the new machine's tree.
        std::string path = Machine::current().registry_file();
        if (path != path_) {
            forget();
            path_ = std::move(path);
        }
    }

    // Closing the held descriptor is what lets the old inode be reused, so the stamp is dropped
    // along with it.
    void forget() {
        if (held_fd_ >= 0)
            close(held_fd_);
        held_fd_ = -1;
        state_ = State::Unread;
        tree_ = RegistryTree();
    }

    // Brings the tree up to date with the file (re-reading it when another
    // process replaced it).  ERROR_BADDB while the file cannot be parsed.
    LONG refresh() {
        // A missing file leaves an empty tree and succeeds: reads find nothing, and the first
        // write creates the file. Other stat failures drop the cache and report ERROR_CANTREAD.
        follow_machine();
        struct stat st;
        if (stat(path_.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                if (state_ != State::Missing) {
                    forget();
                    state_ = State::Missing;
                }
                return ERROR_SUCCESS;
            }
            std::fprintf(stderr, "w95: %s: cannot read the registry: %s\n", path_.c_str(),
                         std::strerror(errno));
            forget();
            return ERROR_CANTREAD;
        }
        // Unread and Missing always reload. Ok and Broken reload only when the file's stamp
        // differs from the version held.
        if ((state_ == State::Ok || state_ == State::Broken) && FileStamp::of(st) == stamp_)
            return state_ == State::Ok ? ERROR_SUCCESS : ERROR_BADDB;
        return reload();
    }

    // The file is read through the same descriptor that is fstat'ed and then kept. The tree, the
    // stamp and the held inode therefore all describe one version even if the file is replaced
    // during the read.
    LONG reload() {
        forget();
        int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        std::string text;
        bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        // An open that finds no file still succeeds, with the empty tree forget left behind.
        if (!ok && fd < 0 && errno == ENOENT) {
            state_ = State::Missing; // replaced between stat and open
            return ERROR_SUCCESS;
        }
        char buf[65536];
        while (ok) {
            // A read interrupted by a signal is retried; 0 means end of file.
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            text.append(buf, static_cast<size_t>(n));
        }
        if (!ok) {
            std::fprintf(stderr, "w95: %s: cannot read the registry: %s\n", path_.c_str(),
                         errno ? std::strerror(errno) : "not a file");
            if (fd >= 0)
                close(fd);
            return ERROR_CANTREAD;
        }
        // The descriptor and stamp are kept even when parsing fails, so the Broken state is cached
        // against this exact version.
        held_fd_ = fd;
        stamp_ = FileStamp::of(st);
        RegistryTree tree;
        RegistryError error;
        // tree_ stays empty from forget. ERROR_BADDB passes up through refresh, so mutate never
        // writes over a file it could not parse.
        if (!parse_regedit4(text, tree, error)) {
            error.path = path_;
            std::fprintf(stderr, "w95: %s\n", error.describe().c_str());
            state_ = State::Broken;
            return ERROR_BADDB;
        }
        tree_ = std::move(tree);
        state_ = State::Ok;
        return ERROR_SUCCESS;
    }

    // Runs `change(changed)` on the newest registry under the machine's lock
    // and, when it changed something, writes the whole file atomically.
    template <typename Change> LONG mutate(Change&& change) {
        // The lock is taken before refresh, so the change applies to the newest version. Otherwise
        // another process's write made between the two steps would be lost when the whole file is
        // rewritten. Nothing is written when the change fails or changes nothing.
        follow_machine();
        HostFileLock lock(path_ + ".lock"); // the machine's registry lock, beside the file
        if (!lock.held())
            return ERROR_CANTWRITE;
        if (LONG r = refresh(); r != ERROR_SUCCESS)
            return r;
        bool changed = false;
        LONG r = change(changed);
        if (r != ERROR_SUCCESS || !changed)
            return r;
        // After a failed write, forget drops the in-memory change so the next call sees what is
        // really on disk.
        if (!write_host_file_atomic(path_, write_regedit4(tree_))) {
            forget();
            return ERROR_CANTWRITE;
        }
        // Adopt the version just written (nobody else can have replaced it
        // while the lock is held).
        int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                close(fd);
            forget(); // the next call reads the file again
            return ERROR_SUCCESS;
        }
        if (held_fd_ >= 0)
            close(held_fd_);
        held_fd_ = fd;
        stamp_ = FileStamp::of(st);
        state_ = State::Ok;
        return ERROR_SUCCESS;
    }

    // Serialises every call in this process; the file lock in mutate orders writers across
    // processes.
    std::mutex mutex_;
    std::string path_;
    State state_ = State::Unread;
    RegistryTree tree_;
    int held_fd_ = -1; // the file version tree_ was read from (or written as)
    FileStamp stamp_;
    // Keyed by the handle's numeric value; root keys never appear here.
    std::map<uintptr_t, OpenKey> handles_;
    // Starts well above zero, so handle values cannot be null.
    uintptr_t next_handle_ = 0x10000;
};

} // namespace

// Each entry point below forwards to the single process-wide MachineRegistry, whose mutex
// serialises the calls.
LONG registry_create_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result,
                         DWORD& disposition) {
    return MachineRegistry::instance().create_key(parent, subkey, access, result, disposition);
}

LONG registry_open_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result) {
    return MachineRegistry::instance().open_key(parent, subkey, access, result);
}

LONG registry_query_value(HKEY key, std::string_view name, DWORD& type, std::string& data) {
    return MachineRegistry::instance().query_value(key, name, type, data);
}

LONG registry_set_value(HKEY key, std::string_view name, DWORD type, std::string_view data) {
    return MachineRegistry::instance().set_value(key, name, type, data);
}

LONG registry_delete_key(HKEY parent, std::string_view subkey) {
    return MachineRegistry::instance().delete_key(parent, subkey);
}

LONG registry_delete_value(HKEY key, std::string_view name) {
    return MachineRegistry::instance().delete_value(key, name);
}

LONG registry_close_key(HKEY key) {
    return MachineRegistry::instance().close_key(key);
}

} // namespace w95
