// regedit4.cpp: the registry as REGEDIT4 text: the reader, the writer, the
// description for people, and reading a registry file.  Pure functions of
// their arguments; owns no global state.
#include "registry.h"

#include "../base/ini_document.h"
#include "../kernel/machine.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace w95 {

std::string RegistryError::describe() const {
    std::string out = path;
    if (line > 0)
        out += (out.empty() ? "line " : " line ") + std::to_string(line);
    if (!out.empty())
        out += ": ";
    return out + message;
}

namespace {

// Root names are matched case-insensitively. Only LocalMachine and Users are stored as hives; the
// classes and current-user roots are reached as subkeys of those two.
const char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
const char kUsers[] = "HKEY_USERS";
const char kClassesRoot[] = "HKEY_CLASSES_ROOT";
const char kCurrentUser[] = "HKEY_CURRENT_USER";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

// Returns -1 for any character that is not a hex digit, so callers can reject it.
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
    // Eight digits at most make 32 bits, so the shift below never drops a digit; for example "1F"
    // gives 31.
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
    explicit LineReader(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size())
            return false;
        // A CRLF pair is taken as one line end, and a lone CR or LF as one too; "a\r\nb" gives "a"
        // and "b".
        size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end;
        // A text that ends in a line end yields no empty last line: after "a\n", pos_ equals the
        // size and the next call returns false.
        if (pos_ < text_.size())
            pos_ +=
                (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
        // number_ stays the number of the last line returned, which fail() uses for the error's
        // line.
        ++number_;
        return true;
    }
    size_t number() const { return number_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// One pass over a REGEDIT4 text, building the tree.
class Regedit4Parser {
  public:
    Regedit4Parser(std::string_view text, RegistryTree& tree, RegistryError& error)
        : text_(text), reader_(text), tree_(tree), error_(error) {}

    bool run() {
        // NULs are checked first, so the error names the NUL's own line rather than whatever line
        // the parsing stopped on.
        if (!check_no_nul())
            return false;
        std::string_view line;
        // The header is trimmed of blanks but must match "REGEDIT4" exactly, including its case.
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
        // This is the line last read, which is the continuation line when hex data spans several
        // lines.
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

    bool parse_key_line(std::string_view t) {
        // t is trimmed and starts with '['. "[]" passes this test but gives an empty root, which
        // fails as an unknown root below.
        if (t.size() < 2 || t.back() != ']')
            return fail("a key line must end with ']'");
        std::string_view path = t.substr(1, t.size() - 2);
        // With no backslash, substr(0, npos) makes the whole path the root.
        size_t slash = path.find('\\');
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
            // depth starts at the length of the implicit path, so kMaxDepth also counts the keys
            // the root stands for.
            depth = std::size(kClassesPath);
        } else if (equal_nocase(root, kCurrentUser)) {
            key = &tree_.hive(RegistryHive::Users);
            for (const char* name : kCurrentUserPath)
                key = &key->ensure_subkey(name);
            depth = std::size(kCurrentUserPath);
        } else {
            return fail("unknown root key '" + std::string(root.substr(0, 80)) + "'");
        }
        // Walks each component after the root. For "[HKEY_USERS\a\b]" it reaches a, then b, with
        // depth 2; a doubled or trailing backslash gives an empty name and fails.
        while (slash != std::string_view::npos) {
            size_t start = slash + 1;
            slash = path.find('\\', start);
            std::string_view name = path.substr(
                start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            if (name.empty())
                return fail("an empty key name in the key path");
            if (++depth > RegistryTree::kMaxDepth)
                return fail("the key path is more than " + std::to_string(RegistryTree::kMaxDepth) +
                            " keys deep");
            key = &key->ensure_subkey(name);
        }
        // Every later value line goes into this key until the next key line.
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
                // A backslash as the last character breaks out and is reported as a missing
                // closing quote.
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

    bool parse_value_line(std::string_view t) {
        size_t i = 0;
        std::string name;
        // '@' is the default value, stored with an empty name.
        if (t[0] == '@') {
            i = 1;
        } else if (!parse_quoted(t, i, name)) {
            return false;
        }
        // Blanks are allowed on both sides of '='.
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
            // t has its trailing blanks trimmed already, so anything left after the quote is real
            // text.
            if (j != data.size())
                return fail("text after the closing quote of a string");
            // The parser appends the terminating NUL that the writer drops, so "abc" is stored as
            // 4 bytes.
            text.push_back('\0');
            current_->set_value(name, REG_SZ, text);
            return true;
        }
        if (starts_with_nocase(data, "dword:")) {
            DWORD v = 0;
            if (!parse_hex_dword(data.substr(6), v))
                return fail("dword: needs 1 to 8 hex digits");
            // Stored little-endian: dword:00000102 becomes the bytes 02 01 00 00.
            char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                             static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
            current_->set_value(name, REG_DWORD, std::string_view(bytes, 4));
            return true;
        }
        // hex: keeps this REG_BINARY type; hex(N): replaces it with N read in hex, so hex(2):
        // gives type 2.
        DWORD type = REG_BINARY;
        std::string_view list;
        if (starts_with_nocase(data, "hex:")) {
            list = data.substr(4);
        } else if (starts_with_nocase(data, "hex(")) {
            size_t close = data.find(')');
            if (close == std::string_view::npos ||
                !parse_hex_dword(data.substr(4, close - 4), type))
                return fail("hex(N): needs a type of 1 to 8 hex digits");
            // "hex(2)" with nothing after it, or a character other than ':', fails here; "hex():"
            // already failed above because the type is empty.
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
        std::string joined(first);
        // Continuation lines are read from the same reader, so run() never sees them and the line
        // count moves past them. The text was trimmed, so a trailing '\' is really the last
        // character.
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            std::string_view next;
            if (!reader_.next(next))
                return fail("the hex data continues past the end of the text");
            joined += trim_blanks(next);
        }
        std::string_view rest = joined;
        // An empty list is a valid value of zero bytes.
        if (trim_blanks(rest).empty())
            return true;
        for (;;) {
            size_t comma = rest.find(',');
            std::string_view token = trim_blanks(rest.substr(0, comma));
            DWORD v = 0;
            // Tokens take one or two digits. An empty token, as in "01,,02" or a trailing comma,
            // fails because parse_hex_dword rejects empty input; "0a, ff" gives 0x0A 0xFF.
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
    // The inverse of parse_quoted: only backslash and quote are escaped.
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
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0')
        return false;
    // The first NUL, CR or LF must be the final NUL. "abc\0" passes; "a\0b\0" finds a NUL at index
    // 1, not 3, so it is written as hex(1): and keeps every byte.
    return v.data.find_first_of(std::string_view("\0\r\n", 3)) == v.data.size() - 1;
}

const char kHexDigits[] = "0123456789abcdef";

// Comma-separated hex bytes, wrapped as regedit does: a line that passes
// about 76 columns ends in ",\" and the next is indented by two blanks.
void append_hex_list(std::string& out, size_t line_start, std::string_view bytes) {
    // Columns count from the start of the value line, so the name and type prefix count toward the
    // wrap.
    size_t column = out.size() - line_start;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
        column += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            // The wrap comes only after a comma, so no line ends in ",\" before the last byte.
            // Continuation lines start at column 2, and the parser trims that indent when it joins
            // them.
            if (column > 75) {
                out += "\\\r\n  ";
                column = 2;
            }
        }
    }
}

void append_value(std::string& out, const RegistryValue& v) {
    // Remembered so that append_hex_list can measure the column from the start of this line.
    size_t line_start = out.size();
    if (v.name.empty())
        out += '@';
    else
        append_quoted(out, v.name);
    out += '=';
    if (is_plain_text(v)) {
        // The trailing NUL is dropped because the parser adds it back.
        append_quoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        // Reads the bytes little-endian, mirroring the parser, and prints 8 lowercase digits.
        for (int i = 3; i >= 0; --i)
            d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        out += buf;
    } else {
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            char buf[24];
            // The type is printed in hex to match the way parse_hex_dword reads hex(N).
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
            out += buf;
        }
        append_hex_list(out, line_start, v.data);
    }
    out += "\r\n";
}

void append_key(std::string& out, const RegistryKey& key, std::string& path, bool is_root) {
    // A hive's own line is written only when it has values; its subkeys are always written with
    // their full paths.
    if (!is_root || !key.values().empty()) {
        out += '[';
        out += path;
        out += "]\r\n";
        for (const RegistryValue& v : key.values())
            append_value(out, v);
        out += "\r\n";
    }
    for (const auto& sub : key.subkeys()) {
        // path is one buffer shared by the whole recursion and is cut back after each subkey. Each
        // key block ends with a blank line.
        size_t length = path.size();
        path += '\\';
        path += sub->name();
        append_key(out, *sub, path, false);
        path.resize(length);
    }
}

// ---- Showing ----

const char* type_name(DWORD type) {
    static const char* const kNames[] = {"REG_NONE",   "REG_SZ",      "REG_EXPAND_SZ",
                                         "REG_BINARY", "REG_DWORD",   "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",   "REG_MULTI_SZ"};
    // kNames is indexed by the type codes 0 to 7 of the Win32 headers; any other type gives null,
    // and the caller then prints its number.
    return type < std::size(kNames) ? kNames[type] : nullptr;
}

// Text for people: control characters as C escapes.
void append_visible(std::string& out, std::string_view text) {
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

void append_shown_data(std::string& out, const RegistryValue& v) {
    std::string_view data = v.data;
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        // Shows the text up to the first NUL, or all of it when there is none.
        append_visible(out, data.substr(0, data.find('\0')));
        return;
    }
    if (v.type == REG_MULTI_SZ) {
        // The strings up to the empty one that ends the list, joined by "\0".
        bool first = true;
        // "a\0b\0\0" shows as a\0b. A last string with no NUL after it sets data empty and ends
        // the loop.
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
    // Other types, including a REG_DWORD that is not 4 bytes long, show at most 64 bytes in hex.
    // Longer data adds "... (N bytes)", and empty data shows "(0 bytes)".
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

// Values are indented four blanks, and each subkey follows after a blank line with its full path.
void describe_key(std::string& out, const RegistryKey& key, std::string& path) {
    out += path;
    out += '\n';
    for (const RegistryValue& v : key.values()) {
        out += "    ";
        out += describe_registry_value(v);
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

// Gives, for example, "Count    REG_DWORD    0x00000005 (5)"; an empty name shows as "(Default)".
std::string describe_registry_value(const RegistryValue& v) {
    std::string out;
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
    return out;
}

bool parse_regedit4(std::string_view text, RegistryTree& out, RegistryError& error) {
    // Parses into a fresh tree, so out is left unchanged when parsing fails; error is reset first.
    RegistryTree tree;
    error = RegistryError{};
    if (!Regedit4Parser(text, tree, error).run())
        return false;
    out = std::move(tree);
    return true;
}

std::string write_regedit4(const RegistryTree& tree) {
    // Only the two stored hives are walked, so classes-root and current-user keys come out under
    // their paths in those hives, with CRLF line ends.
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
        // A blank line separates the two hives.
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
        // Adds the file's path to a parse error, so describe() gives "file line N: message".
        error.path = path;
        return false;
    }
    return true;
}

} // namespace w95
