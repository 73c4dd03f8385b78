// script.cpp: reading automation scripts (the format of script.h) into
// rules, with a message naming the file and line of the first mistake.
#include "script.h"

#include "../base/text.h"
#include "../kernel/machine.h"
#include "../user/input.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace w95::automation {

namespace {

// quoted keeps a quoted word apart from a bare one: parse_number rejects a quoted "5", and control
// names and "eject" only match bare words.
struct Token {
    std::string text;
    bool quoted = false;
};

// '\n' is absent because the text is already split at it; '\r' is present so the line ends of CRLF
// files count as blanks.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Splits a line into words and quoted texts, up to a '#' that starts a
// word.  False with `why` set for a quote that is not closed.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& why) {
    // '#' starts a comment only where a token would start; a bare word runs on through '#', so a#b
    // is one word. `set 101 "a""b" # note` gives set, 101 and the quoted a"b.
    size_t i = 0;
    while (i < line.size()) {
        if (is_space(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        token.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                token.text += line[i++];
            }
            if (!closed) {
                why = "a quoted text is not closed (write a quote inside one as \"\")";
                return false;
            }
            // A closing quote must be followed by a blank, '#' or the line's end: "abc"x fails.
            if (i < line.size() && !is_space(line[i]) && line[i] != '#') {
                why = "a quoted text runs into '" + std::string(1, line[i]) + "'";
                return false;
            }
        } else {
            // A bare word ends at a quote, so abc"def" gives the word abc followed by the quoted
            // text def.
            while (i < line.size() && !is_space(line[i]) && line[i] != '"')
                token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// A decimal or 0x hexadecimal number from 0 to INT_MAX.
std::optional<int> parse_number(const Token& token) {
    // The first character after an optional 0x must be a hex digit, which keeps out the blanks and
    // signs strtoll would accept. "0x1F" gives 31; "-5", "1a" and "0x" are rejected; values beyond
    // INT_MAX, clamped ones included, fail the range check.
    if (token.quoted || token.text.empty())
        return std::nullopt;
    const bool hex = token.text.size() > 2 && token.text[0] == '0' &&
                     (token.text[1] == 'x' || token.text[1] == 'X');
    const char* start = token.text.c_str() + (hex ? 2 : 0);
    if (!std::isxdigit(static_cast<unsigned char>(*start)))
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, hex ? 16 : 10);
    if (*end || value < 0 || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

struct ButtonName {
    const char* name;
    int id;
};

// Names map to the standard dialog command ids; the caller lowercases the word first, so "OK" and
// "ok" are the same.
constexpr ButtonName kButtonNames[] = {
    {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
    {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO},
};

// Matched at run time against the labels of visible buttons, reduced by button_word.
constexpr const char* kSheetButtons[] = {"next", "back", "finish"};

struct KeyName {
    const char* name;
    UINT vk;
};

// Several names share a key: enter/return, escape/esc.
constexpr KeyName kKeyNames[] = {
    {"enter", VK_RETURN},  {"return", VK_RETURN}, {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},
    {"tab", VK_TAB},       {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
    {"insert", VK_INSERT}, {"home", VK_HOME},     {"end", VK_END},        {"pageup", VK_PRIOR},
    {"pagedown", VK_NEXT}, {"up", VK_UP},         {"down", VK_DOWN},      {"left", VK_LEFT},
    {"right", VK_RIGHT},
};

// Modifiers are peeled from the left at each '+': "Ctrl+Shift+F5" sets control and shift and gives
// VK_F5. A '+' that is the last character stays in the key name, which matches nothing. A letter
// or digit gives its upper-case character code, which is its virtual key.
std::optional<KeyStroke> parse_key(const std::string& spec) {
    KeyStroke key;
    std::string rest = ascii_lower(spec);
    for (;;) {
        const size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "shift")
            key.shift = true;
        else if (modifier == "ctrl" || modifier == "control")
            key.control = true;
        else if (modifier == "alt")
            key.alt = true;
        else
            return std::nullopt;
        rest = rest.substr(plus + 1);
    }
    for (const KeyName& k : kKeyNames) {
        if (rest == k.name) {
            key.vk = k.vk;
            return key;
        }
    }
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        key.vk = static_cast<UINT>(std::toupper(static_cast<unsigned char>(rest[0])));
        return key;
    }
    if (rest.size() >= 2 && rest[0] == 'f') {
        const Token digits{rest.substr(1), false};
        // Only f1 to f12; the test on rest[1] rules out leading zeros and hex forms such as f01 or
        // f0x1.
        if (auto n = parse_number(digits); n && *n >= 1 && *n <= 12 && rest[1] != '0') {
            key.vk = static_cast<UINT>(VK_F1 + *n - 1);
            return key;
        }
    }
    return std::nullopt;
}

// Reads the statements of one script.
class Parser {
  public:
    // base_dir_ is the absolute directory of the script, or the current directory when the path
    // has none; relative file and folder names of actions are resolved against it. Errors reported
    // in ec are not checked.
    Parser(const std::string& path, ScriptError& error) : error_(error) {
        script_.path = path;
        error_.path = path;
        std::error_code ec;
        const std::filesystem::path p(path);
        base_dir_ = p.has_parent_path() ? std::filesystem::absolute(p.parent_path(), ec)
                                        : std::filesystem::current_path(ec);
    }

    // A UTF-8 byte order mark is skipped. Lines are split at '\n' and numbered from 1; the <= test
    // also reads a last line without a newline, and a trailing newline only adds an empty line. A
    // text with no rules gives an empty Script, not an error.
    std::optional<Script> parse(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        int number = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            ++number;
            if (!statement(text.substr(start, end - start), number))
                return std::nullopt;
            start = end + 1;
        }
        if (!script_.rules.empty() && !finish_rule())
            return std::nullopt;
        return std::move(script_);
    }

  private:
    // Always false, so callers can end with return fail(...).
    bool fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }

    // source is the line without leading and trailing blanks and without its comment; it becomes
    // the rule's header or the action's text in log lines and messages.
    bool statement(std::string_view line, int number) {
        std::vector<Token> tokens;
        std::string why;
        if (!tokenize(line, tokens, why))
            return fail(number, why);
        if (tokens.empty())
            return true;
        if (tokens[0].quoted)
            return fail(number, "a line starts with a rule (dialog, page, box) or an action, "
                                "not a quoted text");
        const std::string word = ascii_lower(tokens[0].text);
        std::string source(line);
        while (!source.empty() && is_space(source.back()))
            source.pop_back();
        source.erase(0, source.find_first_not_of(" \t"));
        if (const size_t comment = comment_start(source); comment != std::string::npos) {
            source.resize(comment);
            while (!source.empty() && is_space(source.back()))
                source.pop_back();
        }
        // A new rule first checks that the previous one got actions, so an empty rule is reported
        // before the next header is read.
        if (word == "dialog" || word == "page" || word == "box") {
            if (!script_.rules.empty() && !finish_rule())
                return false;
            return rule(word, tokens, number, source);
        }
        // Lines before the first rule fail, with a message that tells a known action word from an
        // unknown word.
        if (script_.rules.empty())
            return fail(number, is_action(word)
                                    ? "'" + word + "' comes before any rule (dialog, page or box)"
                                    : "unknown rule '" + tokens[0].text +
                                          "' (expected dialog, page or box)");
        return action(word, tokens, number, source);
    }

    // Every quote toggles the state, so a doubled quote inside a text toggles twice and changes
    // nothing; '#' counts only at the start of the line or after a blank.
    static size_t comment_start(const std::string& line) {
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (!quoted && line[i] == '#' && (i == 0 || is_space(line[i - 1])))
                return i;
        }
        return std::string::npos;
    }

    static bool is_action(const std::string& word) {
        for (const char* a : {"set", "click", "key", "type", "check", "uncheck", "select", "wait",
                              "screenshot", "shot", "expect", "disk"})
            if (word == a)
                return true;
        return false;
    }

    // The error names the line of the rule's header, not the line being read.
    bool finish_rule() {
        const Rule& last = script_.rules.back();
        if (last.actions.empty())
            return fail(last.line, "the rule '" + last.header + "' has no actions");
        return true;
    }

    // Forms: dialog 102, page "Welcome*", box "Setup". A quoted title ending in '*' becomes a
    // prefix match with the star removed; a bare id must be 1 to 65535, and a box is named only by
    // its caption.
    bool rule(const std::string& word, const std::vector<Token>& tokens, int number,
              const std::string& source) {
        Rule r;
        r.line = number;
        r.header = source;
        r.kind = word == "dialog" ? ModalKind::dialog
                 : word == "page" ? ModalKind::property_sheet
                                  : ModalKind::message_box;
        if (tokens.size() < 2)
            return fail(number, word == "box" ? "'box' needs the caption of a message box in quotes"
                                              : "'" + word +
                                                    "' needs a template id or a title in "
                                                    "quotes");
        const Token& what = tokens[1];
        if (what.quoted) {
            r.title = what.text;
            if (!r.title.empty() && r.title.back() == '*') {
                r.prefix = true;
                r.title.pop_back();
            }
        } else if (word == "box") {
            return fail(number, "a message box has no template id: name it by its caption in "
                                "quotes");
        } else if (auto id = parse_number(what); id && *id > 0 && *id <= 0xFFFF) {
            r.template_id = *id;
        } else {
            return fail(number, "'" + what.text +
                                    "' is not a template id (1 to 65535) or a "
                                    "title in quotes");
        }
        // At most one option, and only as the last token: "always once" fails at "always".
        for (size_t i = 2; i < tokens.size(); ++i) {
            const std::string option = tokens[i].quoted ? "" : ascii_lower(tokens[i].text);
            if (option == "always" && i == tokens.size() - 1)
                r.always = true;
            else if (option == "once" && i == tokens.size() - 1)
                r.always = false;
            else
                return fail(number, "unexpected '" + tokens[i].text +
                                        "' after the rule (only "
                                        "'once' or 'always' may "
                                        "follow)");
        }
        script_.rules.push_back(std::move(r));
        return true;
    }

    // CONTROL of an action: a number or a button name; also the wizard
    // buttons (click) and the dialog's title and message (expect).
    bool control(const Token& token, int number, ControlRef& out, bool sheet_buttons, bool texts) {
        out.name = token.text;
        if (auto id = parse_number(token)) {
            out.kind = ControlRef::Kind::id;
            out.id = *id;
            return true;
        }
        const std::string name = token.quoted ? "" : ascii_lower(token.text);
        for (const ButtonName& b : kButtonNames) {
            if (name == b.name) {
                out.kind = ControlRef::Kind::id;
                out.id = b.id;
                return true;
            }
        }
        if (sheet_buttons) {
            for (const char* b : kSheetButtons) {
                if (name == b) {
                    out.kind = ControlRef::Kind::sheet_button;
                    out.name = name;
                    return true;
                }
            }
        }
        if (texts && (name == "title" || name == "message")) {
            out.kind = name == "title" ? ControlRef::Kind::title : ControlRef::Kind::message;
            return true;
        }
        std::string names = "ok, cancel, yes, no, retry, abort, ignore";
        if (sheet_buttons)
            names += ", next, back, finish";
        if (texts)
            names += ", title, message";
        return fail(number, "'" + token.text + "' is not a control id or a name (" + names + ")");
    }

    bool action(const std::string& word, const std::vector<Token>& tokens, int number,
                const std::string& source) {
        Action a;
        a.line = number;
        a.source = source;
        // args counts the tokens after the action word; want demands an exact count.
        const size_t args = tokens.size() - 1;
        auto want = [&](size_t count, const char* form) {
            if (args == count)
                return true;
            return fail(number, "'" + word + "' takes " + form);
        };
        auto quoted_text = [&](const Token& token, const char* what) {
            if (!token.quoted)
                return fail(number, std::string(what) + " must be in double quotes");
            return true;
        };
        if (word == "set") {
            a.kind = Action::Kind::set;
            if (!want(2, "a control and a text: set CONTROL \"TEXT\"") ||
                !control(tokens[1], number, a.control, false, false) ||
                !quoted_text(tokens[2], "the text"))
                return false;
            a.text = tokens[2].text;
        } else if (word == "click") {
            a.kind = Action::Kind::click;
            if (!want(1, "one control: click CONTROL") ||
                !control(tokens[1], number, a.control, true, false))
                return false;
        } else if (word == "check" || word == "uncheck") {
            a.kind = word == "check" ? Action::Kind::check : Action::Kind::uncheck;
            if (!want(1, "one control") || !control(tokens[1], number, a.control, false, false))
                return false;
        } else if (word == "key") {
            a.kind = Action::Kind::key;
            if (!want(1, "one key: key enter, key alt+y"))
                return false;
            auto key = tokens[1].quoted ? std::nullopt : parse_key(tokens[1].text);
            if (!key)
                return fail(number, "unknown key '" + tokens[1].text +
                                        "' (enter, escape, tab, space, backspace, delete, insert, "
                                        "home, end, pageup, pagedown, up, down, left, right, f1 "
                                        "to f12, a letter or a digit, after shift+, ctrl+, "
                                        "alt+)");
            a.key = *key;
        } else if (word == "type") {
            a.kind = Action::Kind::type;
            if (!want(1, "a text: type \"TEXT\"") || !quoted_text(tokens[1], "the text"))
                return false;
            // Each character must have a key when loading, so the type action needs no check while
            // running.
            for (char c : tokens[1].text) {
                UINT vk;
                bool shift;
                if (!key_for_character(c, vk, shift))
                    return fail(number, "no key of the keyboard types '" + std::string(1, c) + "'");
            }
            a.text = tokens[1].text;
        } else if (word == "select") {
            a.kind = Action::Kind::select;
            if (!want(2, "a list box and an item index: select CONTROL INDEX") ||
                !control(tokens[1], number, a.control, false, false))
                return false;
            // Any index from 0 is accepted here; the list box's item count is checked when the
            // action runs.
            auto index = parse_number(tokens[2]);
            if (!index)
                return fail(number, "'" + tokens[2].text + "' is not an item index (0 or more)");
            a.number = *index;
        } else if (word == "wait") {
            a.kind = Action::Kind::wait;
            if (!want(1, "a time in milliseconds: wait 500"))
                return false;
            auto ms = parse_number(tokens[1]);
            if (!ms || *ms > 600000)
                return fail(number,
                            "'" + tokens[1].text + "' is not a time in milliseconds (0 to 600000)");
            // A wait lies between 0 and 600000 ms (ten minutes).
            a.number = *ms;
        } else if (word == "screenshot" || word == "shot") {
            a.kind = word == "shot" ? Action::Kind::shot : Action::Kind::screenshot;
            if (!want(1, "a PNG file: shot \"FILE.png\"") ||
                !quoted_text(tokens[1], "the file name"))
                return false;
            if (tokens[1].text.empty())
                return fail(number, "the file name is empty");
            std::filesystem::path file(tokens[1].text);
            // A relative picture path is resolved against the script's directory, so it does not
            // depend on the current directory.
            a.text = file.is_absolute() ? file.string() : (base_dir_ / file).string();
        } else if (word == "expect") {
            a.kind = Action::Kind::expect;
            if (!want(2, "a control and a text: expect CONTROL \"TEXT\"") ||
                !control(tokens[1], number, a.control, false, true) ||
                !quoted_text(tokens[2], "the text"))
                return false;
            a.text = tokens[2].text;
        } else if (word == "disk") {
            a.kind = Action::Kind::disk;
            if (!want(2, "a drive and a folder: disk A: \"FOLDER\", or disk A: eject"))
                return false;
            const std::string& drive = tokens[1].text;
            if (tokens[1].quoted || drive.size() != 2 || drive[1] != ':' ||
                !std::isalpha(static_cast<unsigned char>(drive[0])))
                return fail(number, "'" + drive + "' is not a drive (A:)");
            // The drive is stored as its upper-case letter: "a:" gives 'A'.
            a.number = std::toupper(static_cast<unsigned char>(drive[0]));
            // A bare eject, in any case, leaves the text empty, which means taking the disk out;
            // otherwise a quoted folder that is not empty.
            if (!tokens[2].quoted && ascii_lower(tokens[2].text) == "eject") {
                a.text.clear();
            } else {
                if (!quoted_text(tokens[2], "the folder"))
                    return false;
                if (tokens[2].text.empty())
                    return fail(number, "the folder is empty (to take the disk out: disk " + drive +
                                            " eject)");
                std::filesystem::path folder(tokens[2].text);
                a.text = folder.is_absolute() ? folder.string() : (base_dir_ / folder).string();
            }
        } else {
            return fail(number, "unknown action '" + tokens[0].text +
                                    "' (set, click, key, type, check, uncheck, select, wait, "
                                    "screenshot, shot, expect, disk; or a new rule: dialog, page, "
                                    "box)");
        }
        // statement has already made sure a rule exists, so back() is valid.
        script_.rules.back().actions.push_back(std::move(a));
        return true;
    }

    Script script_;
    ScriptError& error_;
    std::filesystem::path base_dir_;
};

} // namespace

// A trailing '*' makes a prefix test: "Setup*" matches "Setup Wizard" and "Setup", "*" matches any
// text, and a text shorter than the prefix fails. Without a star the texts must be equal.
bool text_matches(const std::string& pattern, const std::string& text) {
    if (!pattern.empty() && pattern.back() == '*')
        return text.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return text == pattern;
}

// The kind must match first; a rule with a template id ignores the title, otherwise the title is
// compared whole or, with prefix, by its start.
bool Rule::matches(const ModalDialog& dialog) const {
    if (dialog.kind != kind)
        return false;
    if (template_id)
        return dialog.template_id == template_id;
    return prefix ? dialog.title.compare(0, title.size(), title) == 0 : dialog.title == title;
}

std::string ScriptError::to_string() const {
    // A line of 0 (the file could not be read) is left out: "run.txt: the script does not exist".
    return path + (line ? ":" + std::to_string(line) : "") + ": " + message;
}

std::optional<Script> parse_script(std::string_view text, const std::string& path,
                                   ScriptError& error) {
    // Reset first, so no value of an earlier failure is left in `error`.
    error = ScriptError{};
    return Parser(path, error).parse(text);
}

std::optional<Script> load_script(const std::string& host_path, ScriptError& error) {
    std::string text;
    if (!read_host_file(host_path, text)) {
        std::error_code ec;
        // A file that exists but cannot be read gets a different message from one that does not
        // exist.
        error = ScriptError{host_path, 0,
                            std::filesystem::exists(host_path, ec) ? "cannot read the script"
                                                                   : "the script does not exist"};
        return std::nullopt;
    }
    return parse_script(text, host_path, error);
}

} // namespace w95::automation
