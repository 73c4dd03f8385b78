// infcheck.cpp: the checks of a setup.inf, made with the program's reader.
//
// Everything the program reads is read here with its own operations: the
// sections through InfReadSection (the profile service, the 12,000-byte cut,
// %key% expansion), the entry lines through InfFirstLine/InfNextLine with the
// limits the program uses, values through InfGetValue (prefix matching),
// fields through InfGetField, the components through ParseComponent and
// LinkComponent, destinations through ResolveDestinationDir.  The only text
// handled here directly is the file itself, to say on which line of it each
// line the profile service gives stands (its n-th entry line is the n-th
// line of the section that is neither blank nor a comment, as the service
// renders sections), and to find %key% references to name.
//
// Severity: an error is something that fails at run time (a status that
// ends the file phase or the catalogue, a file or program that cannot be
// found, a box instead of a wizard) or that harms the machine (DelFiles of
// Windows's own files); a warning is a place where the program does
// something else than the script seems to say.
#include "infcheck.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/svclib.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "script/compont.h"
#include "script/inf.h"
#include "w95/base/ini_document.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace infcheck {
namespace {

// Limits of the program's readings (characters stored).
constexpr int kComponentNameLimit = NAME_BUFFER - 1; // [Optional Components] lines
constexpr int kCopyLineLimit = 129;                  // AddCopySection
constexpr int kSizeLineLimit = 13;                   // ComputeComponentSize, DelFiles
constexpr int kStagedNameLimit = 12;                 // [setup.copy] when staged
constexpr int kNumberLimit = 3;                      // Type, Dependency (InfGetValueInt)
constexpr int kRootLimit = 5;                        // AddReg field 1
constexpr int kSubkeyLimit = 256;                    // AddReg field 2
constexpr int kExecuteLimit = PATH_BUFFER - 1;       // Execute, joined to the source
// The profile service keeps size - 2 characters of a section list.
constexpr size_t kRawSectionKept = INF_SECTION_SIZE - 2;
// Findings of one kind shown at most; the rest are counted in one more.
constexpr size_t kMostOfOneKind = 200;

// Each of these keys is looked up for every component in CheckComponent, so any line they reach
// counts as used. A line whose own key equals one of them is never reported as unused, even when a
// look-up passed over it.
const char* const kComponentKeys[] = {
    "OptionDesc", "Tip",    "Parent",    "CopyFiles", "DelFiles",   "UpdateInis", "ProgramGroups",
    "AddReg",     "DelReg", "Uninstall", "Execute",   "Dependency", "Type"};
// A board's install section is read through these keys. Dependency is looked up, which marks its
// line as used, but the board's Component has no field it is copied into. AddReg is left out, so
// it never reaches CheckLists for a board.
const char* const kBoardKeys[] = {"Uninstall", "DelFiles",  "UpdateInis", "ProgramGroups",
                                  "Execute",   "CopyFiles", "Dependency"};
// The setup program's own files: a maintenance run starts from the setup
// copy, which holds what [setup.copy] lists.
const char* const kOwnFiles[] = {"INSTALL.EXE", "_INSTALL.LOC", "SVCLIB32.DLL", "SETUP.INF"};
// Files of Windows that a restart-time deletion must never name.
const char* const kWindowsFiles[] = {"WIN.INI", "SYSTEM.INI", "SYSTEM.DAT", "USER.DAT"};

// Only ASCII a–z change; every other byte stays as it is. The result keys the maps of section
// names, so "[Strings]" and "[STRINGS]" share one entry.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    // CompareNoCase is given a.size() characters, so the sizes must match first: "Tip" and "TipX"
    // differ by size and are never compared.
    return a.size() == b.size() && CompareNoCase(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string TrimBlanks(const std::string& s) {
    // Only spaces and tabs count as blanks. A text of blanks alone gives an empty string, and "  a
    // b\t" gives "a b".
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string TrimTrailingBlanks(std::string s) {
    // Only spaces are dropped here, not tabs. "Type  " becomes "Type", while "Type\t" stays as it
    // is.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A text of the script as it is shown in a message: control characters and
// bytes above 127 as \xNN, cut after 60 characters.
std::string Shown(const std::string& text) {
    std::string out;
    size_t n = 0;
    for (unsigned char c : text) {
        // The counter rises before the test, so up to 60 characters are shown. "..." is added only
        // when a 61st exists, and a text of exactly 60 gets no "...".
        if (++n > 60) {
            out += "...";
            break;
        }
        if (c < 32 || c > 126) {
            char hex[8];
            // Each byte is rendered on its own as four characters. A tab (9) becomes \x09, and a
            // byte 233 becomes \xE9.
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Quoted(const std::string& text) {
    return "'" + Shown(text) + "'";
}

std::string Plural(size_t n, const char* word) {
    // Any count other than 1 takes an "s": 0 gives "0 lines", 1 gives "1 line", 3 gives "3 lines".
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Field n of a text as the program's field reader gives it.
std::string Field(const std::string& text, int n, int limit = INF_LINE_LIMIT) {
    // The vector has one byte more than the limit, for the terminator, and starts zero-filled. If
    // the reader writes nothing, the result is an empty string; otherwise the text runs to the
    // first NUL.
    std::vector<char> out(static_cast<size_t>(limit) + 1);
    InfGetField(text.c_str(), n, out.data(), limit, nullptr);
    return out.data();
}

bool IsEntryStart(char c) {
    // Only ASCII letters, digits and '_' qualify. CheckSectionText tests the first byte of each
    // expanded line with this to report lines the program skips.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A line as the program copies it: up to its first ';'.
std::string CutAtComment(const std::string& line) {
    // With no ';', find gives npos and substr keeps the whole line. For "a=b ;c" the result is
    // "a=b ", and the blank before the ';' stays.
    return line.substr(0, line.find(';'));
}

// What a cut loses: `kept` characters of the first line it touches (0: the
// line is lost whole), then the rest of `lines` lines up to line `last`.
std::string LossText(size_t kept, size_t lines, int last) {
    std::string text = kept ? "this line is cut after " + std::to_string(kept) + " characters"
                            : "this line is lost";
    // The counted lines include the one the cut touches, so only lines - 1 follow it.
    const size_t after = lines - 1;
    if (after > 0)
        text += (kept ? ", and the " : ", and so are the ") + Plural(after, "line") + " after it" +
                (last > 0 ? ", up to line " + std::to_string(last) : "");
    return text;
}

// One entry line of a section as the program's line reader yields it.
struct EntryLine {
    int line;         // line of the script, 0 when it cannot be told
    std::string full; // the whole expanded line, comment included
    std::string text; // what the reader copies with no limit: up to the first ';'
};

// Run reads the bytes, numbers the lines with MapLines, then runs the checks in a fixed order.
// Every check reads sections through Entries and LookUp. These cache by upper-case section name
// and by look-up key, so each section's text findings, and each look-up's prefix findings, are
// produced once. Findings pass through Add, which drops repeats and caps each code.
class Checker {
  public:
    // options_ keeps a reference, so the Options must outlive the Checker. CheckScript builds and
    // runs it within one expression.
    explicit Checker(const Options& options) : options_(options), path_(options.script) {}
    std::vector<Finding> Run();

  private:
    // ---- The file's lines ----
    bool ReadScript();
    void MapLines();
    // Gives the line of a section's first header, or 0 when the script has no such section.
    int SectionLine(const std::string& section) const;
    // index counts the lines the profile service gives for the section, not lines of the file. It
    // yields 0 beyond the last recorded one.
    int EntryLineOf(const std::string& section, size_t index) const;
    bool HasSection(const std::string& section) const;

    // ---- Reading as the program reads ----
    const std::vector<EntryLine>& Entries(const std::string& section);
    // Runs at most once per section, from the first Entries call for it.
    void CheckSectionText(const std::string& section);
    // The result of one look-up: the value the program gets, and which line of the script supplied
    // it.
    struct Lookup {
        std::string value;    // what InfGetValue gives
        int line = 0;         // the line it came from, 0 when none
        std::string line_key; // that line's own key
    };
    // used collects the lines the look-up took. When report is false, the prefix, duplicate and
    // shadow findings are not made; the silent and reporting look-ups are cached apart.
    Lookup LookUp(const std::string& section, const std::string& key, int limit = INF_LINE_LIMIT,
                  std::set<int>* used = nullptr, bool report = true);

    // ---- The checks ----
    void CheckComponents();
    void CheckComponent(Component* c, int line, const std::vector<EntryLine>& section);
    void CheckLists(const std::string& owner, const std::string& section, const Component& c,
                    bool board);
    void CheckCopySection(const std::string& section, const std::string& owner, bool install,
                          bool planned, bool sized, int disk_of_board);
    void CheckDelFiles(const std::string& section, const std::string& owner);
    void CheckAddReg(const std::string& section, const std::string& owner);
    void CheckExecute(const std::string& value, const std::string& section,
                      const std::string& owner);
    void CheckBoards();
    void CheckSetupFiles();
    void CheckDestinationDirs();
    void CheckDependencies();
    void CheckListedSection(const std::string& list_key, const std::string& section,
                            const std::string& name, int line);

    // ---- Disks ----
    int DiskCount();
    std::string DiskFolder(int number) const;
    bool FindOnDisk(int number, const std::string& subdir, const std::string& name) const;
    std::string ShownPath(const std::string& windows_path) const;

    // Every finding goes through here; see the definition for how repeats and the per-code cap are
    // handled.
    void Add(Severity severity, int line, const std::string& section, const std::string& code,
             const std::string& message);
    void Error(int line, const std::string& section, const std::string& code,
               const std::string& message) {
        Add(Severity::Error, line, section, code, message);
    }
    void Warn(int line, const std::string& section, const std::string& code,
              const std::string& message) {
        Add(Severity::Warning, line, section, code, message);
    }

    // The caller's options: the script path, the disks' folders and the drive mapping for shown
    // paths.
    const Options& options_;
    std::string path_;
    std::string text_;
    // The parsed file. It is kept so CheckSectionText can size its buffer from a section's lines.
    w95::IniDocument doc_;
    struct SectionLines {
        int header = 0;
        std::vector<int> entries; // line of each line the profile service gives
    };
    // Filled once by MapLines; only the first section of each name has an entry.
    std::unordered_map<std::string, SectionLines> lines_; // by upper-case name
    std::set<std::string> read_sections_;                 // upper-case names checked once
    std::unordered_map<std::string, std::vector<EntryLine>> entries_; // by upper-case name
    // The memo key is built from the section, the key as given, the limit and the report flag (see
    // LookUp).
    std::unordered_map<std::string, Lookup> lookups_; // made before, by section, key and limit
    // Keys join a section with the way it was checked, so one section checked two ways is checked
    // twice, and once for each way.
    std::set<std::string> checked_lists_;             // section + how it was checked
    // The stored text joins code and message, so the same code with another message on the same
    // line is still kept.
    std::set<std::pair<int, std::string>> reported_;  // line + code
    // Counts every finding that passes the repeat test, including those past the cap. Run uses it
    // to say how many were held back.
    std::unordered_map<std::string, size_t> kind_counts_;
    std::vector<Finding> findings_;
    // -1 until DiskCount first runs; then it holds the count found.
    int disk_count_ = -1;

    // The catalogue LinkComponent builds. Components linked into it are owned by it and freed by
    // FreeCatalogue at the end of Run.
    Component* root_ = nullptr;
    // Only components that LinkComponent accepted. CheckDependencies walks them in list order.
    std::vector<std::pair<Component*, int>> components_; // linked ones, with their line
    // Section and DelFiles line of each owner with a non-empty DelFiles: components in list order
    // first, then boards. Run warns on all but the first.
    std::vector<std::pair<std::string, int>> del_files_owners_;
    // Set by CheckBoards once [Mfg] has lines; CheckDependencies then treats Type 1 as present.
    bool has_boards_ = false;
};

// ---- Findings ----

void Checker::Add(Severity severity, int line, const std::string& section, const std::string& code,
                  const std::string& message) {
    if (line > 0 && !reported_.insert({line, code + "|" + message}).second)
        return;
    // The count rises before the test, so it goes on past 200 and Run can add one summary finding
    // for the rest.
    if (++kind_counts_[code] > kMostOfOneKind)
        return;
    findings_.push_back({severity, line, section, code, message});
}

// ---- The file's lines ----

// Reads the script's bytes through the machine, as the program finds it.
bool Checker::ReadScript() {
    // OPEN_EXISTING makes a missing file fail, and Run then reports "unreadable". Others may read
    // the file while it is open, but not write it.
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The file is appended in 64 KiB chunks. The loop ends when ReadFile reports 0 bytes or fails;
    // bytes read before a failure are kept, and the result is still true.
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text_.append(buffer, got);
    CloseHandle(file);
    return true;
}

// Numbers the lines of the file as the profile service splits them: the
// first section of a name is the one it reads, and of its lines those that
// are neither blank nor comments are the lines it gives, in order.
void Checker::MapLines() {
    doc_ = w95::IniDocument::parse(text_);
    int n = static_cast<int>(doc_.preamble().size());
    for (const w95::IniDocument::Section& s : doc_.sections()) {
        ++n;
        std::string key = Upper(s.name);
        bool first = lines_.find(key) == lines_.end();
        // A later section of the same name still advances n through its lines, so the sections
        // after it keep right numbers. Its lines go into the throwaway fresh.
        if (!first) {
            Warn(n, s.name, "duplicate-section",
                 "[" + Shown(s.name) + "] appears again (first at line " +
                     std::to_string(lines_[key].header) +
                     "): the program reads only the first, so these lines are never read");
        }
        SectionLines fresh;
        // A first section writes into the map; a repeated one writes only to the local fresh,
        // which is dropped at the end of the iteration.
        SectionLines& entry = first ? (lines_[key] = fresh) : fresh;
        if (first)
            entry.header = n;
        for (const w95::IniDocument::Line& l : s.body) {
            ++n;
            // Only the first section's lines that are neither blank nor comments are recorded: the
            // n-th recorded line is the n-th line the service gives.
            if (first && !w95::IniDocument::is_comment_or_blank(l.text))
                entry.entries.push_back(n);
        }
    }
}

int Checker::SectionLine(const std::string& section) const {
    auto it = lines_.find(Upper(section));
    return it == lines_.end() ? 0 : it->second.header;
}

int Checker::EntryLineOf(const std::string& section, size_t index) const {
    auto it = lines_.find(Upper(section));
    if (it == lines_.end() || index >= it->second.entries.size())
        return 0;
    return it->second.entries[index];
}

bool Checker::HasSection(const std::string& section) const {
    return lines_.count(Upper(section)) != 0;
}

// ---- Reading as the program reads ----

// The entry lines of a section through the program's reader, each with the
// line of the script it stands on.
const std::vector<EntryLine>& Checker::Entries(const std::string& section) {
    // CheckSectionText is guarded by read_sections_, so calling it on every Entries call makes its
    // findings appear only once.
    CheckSectionText(section);
    auto cached = entries_.find(Upper(section));
    if (cached != entries_.end())
        return cached->second;
    // The entry is created before the read. A section that cannot be read is cached as empty, and
    // later calls do not read it again.
    std::vector<EntryLine>& out = entries_[Upper(section)];
    SectionBuffer buffer;
    if (InfReadSection(path_.c_str(), section.c_str(), &buffer) != STATUS_OK)
        return out;
    static char line[INF_LINE_LIMIT + 1];
    // walked steps through the buffer's NUL-terminated lines to count how many stand before the
    // reader's current line.
    const char* walked = buffer.start;
    size_t index = 0;
    for (int more = InfFirstLine(&buffer, line, INF_LINE_LIMIT); more;
         more = InfNextLine(&buffer, line, INF_LINE_LIMIT)) {
        // When the cursor stands at the third line, two lines are passed and index is 2, so
        // EntryLineOf gives the third recorded line of the file.
        while (walked < buffer.cursor) {
            walked += std::strlen(walked) + 1;
            ++index;
        }
        // The text is taken whole from the buffer at the cursor, not from the reader's limited
        // copy. Each check applies its own limit later.
        std::string full = buffer.cursor;
        out.push_back({EntryLineOf(section, index), full, CutAtComment(full)});
    }
    InfCloseSection(&buffer);
    return out;
}

// What happens to a section's text on its way into the program: the cut of
// the profile service at 12,000 bytes, the cut of the expansion at 12,000
// bytes, %key% references that [Strings] does not know, a ';' that cuts a
// quoted text, lines the reader skips.  Once per section.
void Checker::CheckSectionText(const std::string& section) {
    // The name is recorded before the test for the section, so a missing section is also passed
    // over on later calls.
    if (!read_sections_.insert(Upper(section)).second || !HasSection(section))
        return;
    const std::string name = "[" + Shown(section) + "]";

    // The whole section as the profile service renders it (no longer than
    // its lines in the file).
    size_t bytes = 16;
    // The buffer holds every line of the file's section, plus two bytes each and 16 more. This
    // lets the service give the whole section, so the point where the program's cut falls can be
    // measured.
    if (const w95::IniDocument::Section* s = doc_.find_section(section))
        for (const w95::IniDocument::Line& l : s->body)
            bytes += l.text.size() + 2;
    std::vector<char> raw(bytes);
    // got excludes the final terminator. The walk stops at got or at an empty string, whichever
    // comes first.
    DWORD got = GetPrivateProfileSectionA(section.c_str(), raw.data(),
                                          static_cast<DWORD>(raw.size()), path_.c_str());
    std::vector<std::string> lines;
    for (size_t at = 0; at < got && raw[at];) {
        lines.emplace_back(&raw[at]);
        at += lines.back().size() + 1;
    }
    size_t offset = 0;
    // offset is where line i starts in the rendered list; each line takes its length plus one
    // terminator. With K characters kept, a line starting at K - 8 keeps 8 characters, and one
    // starting at or past K is lost whole.
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t end = offset + lines[i].size();
        if (end > kRawSectionKept) {
            Warn(EntryLineOf(section, i), section, "section-cut",
                 name + " is longer than the 12,000 bytes the program reads of a section: " +
                     LossText(offset >= kRawSectionKept ? 0 : kRawSectionKept - offset,
                              lines.size() - i, EntryLineOf(section, lines.size() - 1)));
            break;
        }
        offset = end + 1;
    }

    // What the program gets: the section through the same call and buffer
    // size as its reader (the last line kept may be cut short), then the
    // expansion, with its own 12,000-byte cut.
    static char kept[INF_SECTION_SIZE + 2];
    // The zero fill, and the two spare bytes never given to the call, end the walk below at an
    // empty string even when fewer bytes were written.
    std::memset(kept, 0, sizeof kept);
    GetPrivateProfileSectionA(section.c_str(), kept, INF_SECTION_SIZE, path_.c_str());
    lines.clear();
    for (size_t at = 0; at < sizeof kept && kept[at];) {
        lines.emplace_back(&kept[at]);
        at += lines.back().size() + 1;
    }
    // Counted before lines holds anything else. The expansion below has as many lines, in the same
    // order.
    const size_t kept_lines = lines.size();
    static char expanded[INF_SECTION_SIZE];
    // n is the length the expansion wrote. When it reaches INF_SECTION_SIZE - 1 the buffer is
    // taken as full. The section is then expanded again into 1 MiB (1,048,576 bytes) to find the
    // first line that crosses the limit.
    int n = InfExpandStrings(path_.c_str(), kept, expanded, INF_SECTION_SIZE);
    if (n >= INF_SECTION_SIZE - 1) {
        std::vector<char> whole(1 << 20);
        int all =
            InfExpandStrings(path_.c_str(), kept, whole.data(), static_cast<int>(whole.size()));
        size_t at = 0;
        // at is where line i starts in the full expansion. The first line that ends at or past
        // INF_SECTION_SIZE is the one cut; the lines after it are counted as lost.
        for (size_t i = 0; i < kept_lines && at < static_cast<size_t>(all); ++i) {
            size_t length = std::strlen(&whole[at]);
            if (at + length >= INF_SECTION_SIZE) {
                Warn(EntryLineOf(section, i), section, "expansion-cut",
                     name + " grows beyond 12,000 bytes when its %key% references are replaced: " +
                         LossText(at >= INF_SECTION_SIZE ? 0 : INF_SECTION_SIZE - at,
                                  kept_lines - i, EntryLineOf(section, kept_lines - 1)));
                break;
            }
            at += length + 1;
        }
    }

    // Line by line: references, comments inside quotes, skipped lines.  The
    // expanded lines stand in the same order as the rendered ones.
    size_t at = 0;
    for (size_t i = 0; i < kept_lines; ++i) {
        const std::string& line = lines[i];
        const int number = EntryLineOf(section, i);
        // When there is no ';', comment is npos, so every position counts as before the comment.
        const size_t comment = line.find(';');
        std::string expanded_line;
        // Expanded lines are taken in step with the rendered ones. Once n is used up,
        // expanded_line stays empty, and the skip and quote tests below are not made for that
        // line.
        if (at < static_cast<size_t>(n)) {
            expanded_line = &expanded[at];
            at += expanded_line.size() + 1;
        }

        // %key% as the reader pairs them: from a '%' to the next on the line.
        for (size_t p = 0; p < line.size(); ++p) {
            if (line[p] != '%')
                continue;
            size_t close = line.find('%', p + 1);
            // A '%' with no partner ends the scan of the line. It is reported only when it stands
            // before the comment.
            if (close == std::string::npos) {
                if (p < comment)
                    Warn(number, section, "lone-percent",
                         "a '%' without a closing '%' on its line is dropped: the program reads " +
                             Quoted(CutAtComment(expanded_line)));
                break;
            }
            std::string key = line.substr(p + 1, close - p - 1);
            // A longer key is looked up by its first INF_STRING_KEY characters.
            if (key.size() > INF_STRING_KEY)
                key.resize(INF_STRING_KEY);
            if (p < comment) {
                // This default comes back only when [Strings] has no such key. That tells a
                // missing key apart from one present with an empty text.
                static const char kMissing[] = "\x7f(none)\x7f";
                char value[INF_LINE_LIMIT + 1];
                GetPrivateProfileStringA("Strings", key.c_str(), kMissing, value, sizeof value,
                                         path_.c_str());
                if (key.empty())
                    Warn(number, section, "empty-key",
                         "'%%' stands for nothing (there is no escape for a literal '%')");
                else if (std::strcmp(value, kMissing) == 0)
                    Warn(number, section, "unknown-string",
                         "%" + Shown(key) + "% is not a key of [Strings]: the program puts " +
                             Quoted(key) + " in its place");
                else if (std::strchr(value, ';') && close < comment)
                    Warn(number, section, "semicolon-in-string",
                         "the [Strings] text of %" + Shown(key) +
                             "% holds a ';', where the program cuts the line: it reads " +
                             Quoted(CutAtComment(expanded_line)));
            }
            // The closing '%' is not used again as an opener; the for loop's ++p starts after it.
            p = close;
        }

        if (expanded_line.empty())
            continue;
        // Tested on the expanded line, because a reference at the start can expand to a blank or
        // other character.
        if (!IsEntryStart(expanded_line[0])) {
            Warn(number, section, "skipped-line",
                 "the program skips this line: only lines that begin with a letter, digit or "
                 "'_' count, and this one begins with " +
                     Quoted(expanded_line.substr(0, 1)));
            continue;
        }
        // An odd number of '"' before the first ';' puts that ';' inside quotes. For a="x;y" one
        // quote comes before it, and the program reads a="x.
        size_t cut = expanded_line.find(';');
        if (cut != std::string::npos &&
            std::count(expanded_line.begin(), expanded_line.begin() + static_cast<long>(cut), '"') %
                    2 ==
                1)
            Warn(number, section, "semicolon-in-quotes",
                 "';' inside quotes starts a comment all the same: the program reads only " +
                     Quoted(expanded_line.substr(0, cut)));
    }
}

// Looks a key up as InfGetValue does, and says where the program's prefix
// match takes something else than the key itself: a longer key that comes
// first, or the same key again on a later line.
Checker::Lookup Checker::LookUp(const std::string& section, const std::string& key, int limit,
                                std::set<int>* used, bool report) {
    // The script does not change: a look-up made before gives the same.
    const std::string memo =
        Upper(section) + '\n' + key + '\n' + std::to_string(limit) + (report ? "r" : "");
    // The key text keeps its case, so keys that differ only in case are looked up separately. A
    // reporting look-up after a silent one of the same key still runs, and makes its findings.
    if (auto known = lookups_.find(memo); known != lookups_.end()) {
        // A cached result still marks its line in the caller's used set, so repeated key lists in
        // CheckComponent mark lines every time.
        if (used && known->second.line)
            used->insert(known->second.line);
        return known->second;
    }
    // The result is filled in place inside the memo map. References to its elements stay valid
    // when later look-ups insert.
    Lookup& result = lookups_[memo];
    std::vector<char> value(static_cast<size_t>(limit) + 1);
    // The value comes from the program's own reader; the scan below only tells which line gave it
    // and what else the key meets.
    InfGetValue(path_.c_str(), section.c_str(), key.c_str(), value.data(), limit, nullptr);
    result.value = value.data();

    const std::string wanted = TrimTrailingBlanks(key);
    int exact_line = 0;
    for (const EntryLine& e : Entries(section)) {
        // A line matches when its text begins with the key, in any case. "Tip" matches both
        // "Tip=a" and "TipText=b".
        if (e.text.size() < wanted.size() ||
            CompareNoCase(e.text.c_str(), wanted.c_str(), wanted.size()) != 0)
            continue;
        char own[INF_LINE_LIMIT + 1];
        // The line's own key, trimmed, decides whether the match is exact or only a prefix.
        InfCopyKey(e.text.c_str(), own, INF_LINE_LIMIT);
        const std::string own_key = TrimBlanks(own);
        const bool exact = SameNoCase(own_key, wanted);
        // The first matching line is the one the program takes. Later exact lines are reported as
        // repeats of it, or as hidden by it. Example: "TipText=a" and then "Tip=b" gives
        // prefix-match on the first and shadowed-key on the second.
        if (result.line == 0) {
            result.line = e.line;
            result.line_key = own_key;
            if (used)
                used->insert(e.line);
            if (!exact && report)
                Warn(e.line, section, "prefix-match",
                     "the program looks up " + Quoted(wanted) + " in [" + Shown(section) +
                         "] and takes this line, whose key is " + Quoted(own_key) +
                         ": a key matches every line it begins");
            else
                exact_line = e.line;
        } else if (exact && report) {
            // exact_line is set only when the first match was exact. Otherwise the first line is a
            // longer key that hides this one.
            if (exact_line)
                Warn(e.line, section, "duplicate-key",
                     Quoted(own_key) + " is given again (first at line " +
                         std::to_string(exact_line) + "): the program reads only the first");
            else
                Warn(e.line, section, "shadowed-key",
                     Quoted(own_key) + " is never read: line " + std::to_string(result.line) +
                         " (" + Quoted(result.line_key) + ") matches it first");
        }
    }
    return result;
}

// ---- Disks ----

int Checker::DiskCount() {
    // Counted once; every later call returns the stored number.
    if (disk_count_ >= 0)
        return disk_count_;
    // BuildSourceDisks: keys 1, 2, ... until the first that is missing.
    disk_count_ = 0;
    // Keys 1, 2 and 4 give a count of 2, because 3 is missing. A look-up of "1" also takes a line
    // such as "10=..." when that comes first, and reports it as a prefix match.
    for (int n = 1;; ++n) {
        std::string key = std::to_string(n);
        if (LookUp("SourceDisksNames", key).value.empty())
            break;
        disk_count_ = n;
    }
    return disk_count_;
}

std::string Checker::DiskFolder(int number) const {
    // Without --disks, every disk is the script's own folder. A path with no backslash gives an
    // empty folder.
    if (options_.disks.empty()) {
        size_t slash = path_.rfind('\\');
        return slash == std::string::npos ? std::string() : path_.substr(0, slash);
    }
    // Numbers below 1 take the first folder, and numbers past the list take the last. With two
    // folders, disk 5 maps to the second.
    size_t i = std::min(static_cast<size_t>(number < 1 ? 1 : number), options_.disks.size());
    return options_.disks[i - 1];
}

// Where the copy loop looks for a file of a disk: the disk's folder joined
// with the file's subdirectory, the same with the folder's last digit raised
// (DISK1 -> DISK2), the folder alone; in each place the name, then the name
// with its last letter replaced by '_' (the compressed form).
bool Checker::FindOnDisk(int number, const std::string& subdir, const std::string& name) const {
    std::string folder = DiskFolder(number);
    // Trailing backslashes are dropped so that joining adds exactly one.
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    std::vector<std::string> places;
    std::string first = subdir.empty() ? folder : folder + "\\" + subdir;
    places.push_back(first);
    size_t last = first.find_last_not_of('\\');
    // Only a last digit 1 to 8 is raised: "D:\DISK1" also tries "D:\DISK2", while a name ending in
    // 9 has no second place.
    if (last != std::string::npos && first[last] >= '1' && first[last] <= '8') {
        std::string raised = first;
        raised[last] = static_cast<char>(raised[last] + 1);
        places.push_back(raised);
    }
    // The folder alone comes last. With no subdirectory, it repeats the first place.
    places.push_back(folder);
    for (const std::string& place : places) {
        std::string file = place + "\\" + name;
        // "SETUP.EXE" is tried, then "SETUP.EX_". The replacement overwrites the last character of
        // the joined path, which is the name's last character.
        for (int form = 0; form < 2; ++form) {
            DWORD attributes = GetFileAttributesA(file.c_str());
            // A directory of that name does not count as the file.
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return true;
            file.back() = '_';
        }
    }
    return false;
}

std::string Checker::ShownPath(const std::string& windows_path) const {
    // Paths without a drive letter and colon, or whose drive has no mapping, are shown as they
    // are.
    if (windows_path.size() < 2 || windows_path[1] != ':')
        return windows_path;
    // The drive letter is upper-cased, so "c:" and "C:" share one mapping.
    auto it = options_.shown_drives.find(
        static_cast<char>(std::toupper(static_cast<unsigned char>(windows_path[0]))));
    if (it == options_.shown_drives.end())
        return windows_path;
    // With 'C' mapped to "/mnt/c/", "C:\WIN\X" gives rest "/WIN/X", the root trimmed to "/mnt/c",
    // and "/mnt/c/WIN/X". "C:" alone gives "/mnt/c".
    std::string rest = windows_path.substr(2);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    std::string root = it->second;
    if (!rest.empty() && rest[0] != '/')
        rest = "/" + rest;
    if (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + rest;
}

// ---- Components ----

void Checker::CheckComponents() {
    const std::string oc = "Optional Components";
    std::vector<EntryLine> entries = Entries(oc);
    if (entries.empty()) {
        Error(SectionLine(oc), oc, "no-components",
              HasSection(oc) ? "[Optional Components] lists no component: Setup stops at once "
                               "with a message that this is no setup script"
                             : "the script has no [Optional Components] section: Setup stops "
                               "at once with a message that this is no setup script");
        return;
    }
    std::set<std::string> names;
    bool catalogue_ended = false;
    for (const EntryLine& e : entries) {
        // A line is cut to kComponentNameLimit characters. The cut name is the one the section,
        // the look-ups and the catalogue use.
        std::string name = e.text.substr(0, kComponentNameLimit);
        if (e.text.size() > static_cast<size_t>(kComponentNameLimit))
            Warn(e.line, oc, "name-cut",
                 "a component name is read up to 255 characters: this one is cut to " +
                     Quoted(name));
        // Repeats are found case-insensitively. A repeated component is still parsed, checked and
        // linked.
        if (!names.insert(Upper(name)).second)
            Warn(e.line, oc, "duplicate-component",
                 "component " + Quoted(name) +
                     " is listed again: a Parent that names it finds the first");
        std::vector<EntryLine> own;
        if (!HasSection(name))
            Warn(e.line, oc, "missing-section",
                 "component " + Quoted(name) + " has no section [" + Shown(name) +
                     "]: it has no description and no files");
        else
            own = Entries(name);

        // The calloc'd Component starts zero-filled before ParseComponent fills it. If
        // LinkComponent accepts it, the catalogue owns it; otherwise it is freed here. A failed
        // allocation ends the component checks without a finding.
        Component* c = static_cast<Component*>(std::calloc(1, sizeof(Component)));
        if (!c)
            return;
        ParseComponent(path_.c_str(), name.c_str(), c);
        // The component's own lines are checked even after the catalogue has ended, so later
        // components still get their findings.
        CheckComponent(c, e.line, own);
        if (catalogue_ended) {
            std::free(c);
            continue;
        }
        // The error stands on the Parent line when there is one, else on the listing line. Every
        // later component is parsed and checked but never linked.
        if (LinkComponent(&root_, c) != STATUS_OK) {
            Error(LookUp(name, "Parent").line ? LookUp(name, "Parent").line : e.line, name,
                  "unknown-parent",
                  "Parent=" + Shown(c->Parent) +
                      " names no component listed before this one: the catalogue stops here "
                      "(status 1004), so this and every later component are left out");
            std::free(c);
            catalogue_ended = true;
            continue;
        }
        // Only linked components are recorded, with their listing line, for CheckDependencies.
        components_.push_back({c, e.line});
    }
}

void Checker::CheckComponent(Component* c, int line, const std::vector<EntryLine>& section) {
    const std::string name = c->Name;
    const std::string who = "component " + Quoted(name);
    std::set<int> used;
    // Every read key is looked up, which marks the lines the program takes in used and reports
    // prefix matches.
    for (const char* key : kComponentKeys)
        LookUp(name, key, INF_LINE_LIMIT, &used);
    // A line that no look-up took is unused, unless its own key is a read key. Such a line is a
    // repeat, and LookUp has already reported it as a duplicate or shadowed key.
    for (const EntryLine& e : section) {
        char own[INF_LINE_LIMIT + 1];
        InfCopyKey(e.text.c_str(), own, INF_LINE_LIMIT);
        bool known = false; // a repeated key: already said why it is not read
        for (const char* key : kComponentKeys)
            known = known || SameNoCase(TrimBlanks(own), key);
        if (!used.count(e.line) && !known)
            Warn(e.line, name, "unused-line",
                 "no key the program reads finds this line (it reads OptionDesc, Tip, Parent, "
                 "CopyFiles, DelFiles, UpdateInis, ProgramGroups, AddReg, DelReg, Uninstall, "
                 "Execute, Dependency and Type)");
    }

    // Reported on the listing line, since there is no OptionDesc line to point to.
    if (c->OptionDesc[0] == '\0')
        Warn(line, name, "no-description",
             who + " has no OptionDesc: the component list shows an empty line for it" +
                 (c->Execute[0] ? ", and its Execute program never brings up the program page"
                                : ""));
    // A value longer than kNumberLimit counts only by its first three characters. "1024" counts as
    // 102.
    for (const char* key : {"Type", "Dependency"}) {
        Lookup l = LookUp(name, key);
        if (l.value.size() > static_cast<size_t>(kNumberLimit))
            Warn(l.line, name, "number-cut",
                 std::string(key) + " is read from its first three characters: " + Quoted(l.value) +
                     " counts as " +
                     std::to_string(std::atoi(l.value.substr(0, kNumberLimit).c_str())));
    }
    // root_ is still empty only while no component has been linked. CheckComponent runs before
    // LinkComponent, so this is the component that becomes the top.
    if (c->Parent[0] && root_ == nullptr)
        Warn(LookUp(name, "Parent").line, name, "first-has-parent",
             "the first component becomes the top of the catalogue whatever its Parent says");
    else if (c->Parent[0]) {
        // The search runs over the catalogue built so far, so only components listed before this
        // one can be found.
        Component* p = FindComponent(root_, c->Parent);
        if (p && !SameNoCase(p->Name, c->Parent))
            Warn(LookUp(name, "Parent").line, name, "parent-prefix",
                 "Parent=" + Shown(c->Parent) + " finds component " + Quoted(p->Name) +
                     " first (a component matches every Parent its name begins)");
        // A parent that has a parent of its own would put this component on a third level.
        if (p && p->ParentNode)
            Warn(LookUp(name, "Parent").line, name, "deep-tree",
                 "the parent " + Quoted(p->Name) +
                     " is itself a child: the catalogue and its walks are made for two levels");
    }
    CheckLists(who, name, *c, false);
    // Only a non-empty DelFiles is recorded. Components enter in list order, before any board.
    if (c->DelFiles[0])
        del_files_owners_.push_back({name, LookUp(name, "DelFiles").line});
}

// A list value names a section the script does not have: it reads as empty.
void Checker::CheckListedSection(const std::string& list_key, const std::string& section,
                                 const std::string& name, int line) {
    // Empty fields are passed over. The finding stands on the line of the list key and in the
    // owner's section.
    if (!name.empty() && !HasSection(name))
        Warn(line, section, "missing-section",
             list_key + " names [" + Shown(name) +
                 "], which the script does not have: the program reads it as empty");
}

void Checker::CheckLists(const std::string& owner, const std::string& section, const Component& c,
                         bool board) {
    struct List {
        const char* key;
        const char* value;
    };
    // Six lists are read from fields here. Execute is a command, not a list, and is checked after
    // them.
    const List lists[] = {{"CopyFiles", c.CopyFiles},         {"Uninstall", c.Uninstall},
                          {"DelFiles", c.DelFiles},           {"UpdateInis", c.UpdateInis},
                          {"ProgramGroups", c.ProgramGroups}, {"AddReg", c.AddReg}};
    for (const List& list : lists) {
        if (board && std::strcmp(list.key, "AddReg") == 0)
            continue; // a board's AddReg is the services library's, not the program's
        // Every section named by this key is reported on the key's line.
        const int line = LookUp(section, list.key).line;
        // Each field names one section and is read up to NAME_BUFFER - 1 characters. A section
        // that is absent is reported and then skipped.
        const int count = InfCountFields(list.value);
        for (int i = 1; i <= count; ++i) {
            std::string name = Field(list.value, i, NAME_BUFFER - 1);
            CheckListedSection(list.key, section, name, line);
            if (name.empty() || !HasSection(name))
                continue;
            const std::string key = list.key;
            // A component's CopyFiles is planned, from disk 0 until [SourceDisksFiles] gives one.
            // A board's CopyFiles goes through the services library, from the DiskNumber of its
            // install section (1 when it has none).
            if (key == "CopyFiles")
                CheckCopySection(
                    name, owner, true, !board, true,
                    board ? GetPrivateProfileIntA(section.c_str(), "DiskNumber", 1, path_.c_str())
                          : 0);
            else if (key == "Uninstall")
                CheckCopySection(name, owner, false, !board, false, 0);
            else if (key == "DelFiles")
                CheckDelFiles(name, owner);
            else if (key == "AddReg")
                CheckAddReg(name, owner);
            else
                Entries(name); // read by the INI and shortcut passes
        }
    }
    // Checked only when the Execute value is not empty.
    if (c.Execute[0])
        CheckExecute(c.Execute, section, owner);
}

// One copy section.  install: the files come from the disks.  planned: the
// program's own plan takes it (a file must be in [SourceDisksFiles] with a
// disk that exists); otherwise the services library copies it (the board's
// driver) from disk disk_of_board.  sized: its sizes are summed, so a file
// without one brings a message box.
void Checker::CheckCopySection(const std::string& section, const std::string& owner, bool install,
                               bool planned, bool sized, int disk_of_board) {
    // A key such as "setup.copy|ips0" joins the section with install, planned, sized and the
    // board's disk. The same section checked the same way is passed over after the first time.
    std::string how = section + "|" + (install ? "i" : "") + (planned ? "p" : "") +
                      (sized ? "s" : "") + std::to_string(disk_of_board);
    if (!checked_lists_.insert(Upper(how)).second)
        return;
    // [setup.copy] names are read with the staged 12-character limit, and its sizes are not
    // checked against the 13-character look-up.
    const bool staged = SameNoCase(section, "setup.copy");
    const std::string sdf = "SourceDisksFiles";

    // The file phase finds a section's destination by the section's own name in [DestinationDirs].
    if (planned && LookUp("DestinationDirs", section, PATH_BUFFER - 1).value.empty())
        Error(SectionLine(section), section, "no-destination",
              "[DestinationDirs] has no line for [" + Shown(section) +
                  "]: its files have nowhere to go and the file phase stops");

    for (const EntryLine& e : Entries(section)) {
        // The name is what the program looks for: the first kCopyLineLimit characters, with
        // trailing spaces dropped.
        const std::string name = TrimTrailingBlanks(e.text.substr(0, kCopyLineLimit));
        if (planned && e.text.size() > static_cast<size_t>(kCopyLineLimit))
            Error(e.line, section, "name-too-long",
                  "a file name of a copy section is read up to 129 characters: the program "
                  "looks for " +
                      Quoted(name));
        if (staged && name.size() > static_cast<size_t>(kStagedNameLimit))
            Error(e.line, section, "name-too-long",
                  "[setup.copy] names are read up to 12 characters when Setup stages its own "
                  "files: it copies " +
                      Quoted(name.substr(0, kStagedNameLimit)) + " instead");
        // The declaration is found by the full name, limited to VALUE_BUFFER - 1 characters.
        Lookup declared = LookUp(sdf, name, VALUE_BUFFER - 1);
        // Only names that fit the copy limit and are longer than 13 characters are tested.
        // "LONGFILENAME1.DLL" is sized by "LONGFILENAME1", which finds "LONGFILENAME1.DAT" instead
        // when that line comes first.
        if (sized && !staged && e.text.size() <= static_cast<size_t>(kCopyLineLimit) &&
            name.size() > static_cast<size_t>(kSizeLineLimit)) {
            // The size is looked up with the name cut to 13 characters, which
            // finds the first line it begins.
            const std::string cut = name.substr(0, kSizeLineLimit);
            // The silent look-up makes no prefix findings, since this cut key is expected to match
            // longer lines.
            Lookup sized_by = LookUp(sdf, cut, VALUE_BUFFER - 1, nullptr, false);
            if (sized_by.line != declared.line)
                Warn(e.line, section, "name-too-long",
                     "the size of a file is looked up with its first 13 characters, " +
                         Quoted(cut) + ", which " +
                         (sized_by.line ? "finds line " + std::to_string(sized_by.line) + " (" +
                                              Quoted(sized_by.line_key) + ")"
                                        : std::string("finds no line: a message box comes up "
                                                      "when Setup starts")));
        }
        // A planned section stops the file phase here. A sized board list only gets a message box,
        // and then goes on to the disk test using its board disk.
        if (declared.value.empty()) {
            if (planned)
                Error(e.line, section, "undeclared-file",
                      Quoted(name) + " is not in [SourceDisksFiles]: the file phase stops "
                                     "(status 1012)");
            else if (sized)
                Warn(e.line, section, "undeclared-file",
                     Quoted(name) + " is not in [SourceDisksFiles]: a message box \"File not "
                                    "declared in SourceDiskFiles\" comes up when Setup starts");
            if (planned || !install)
                continue;
        }
        // A planned file takes its disk from field 1 of its declaration. A board file always uses
        // the board's disk, whatever the declaration says.
        int disk = disk_of_board;
        if (!declared.value.empty()) {
            InfGetFieldInt(declared.value.c_str(), 1, &disk);
            if (!planned)
                disk = disk_of_board;
        }
        if (planned && disk < 1) {
            Error(declared.line, sdf, "bad-disk",
                  "the disk number of " + Quoted(name) +
                      " is not 1 or more: the file phase "
                      "stops (status 1012)");
            continue;
        }
        // A board file on a disk [SourceDisksNames] lacks is passed over without a finding; only
        // planned files are reported.
        if (disk > DiskCount()) {
            if (planned)
                Error(declared.line, sdf, "unknown-disk",
                      Quoted(name) + " is on disk " + std::to_string(disk) +
                          ", which [SourceDisksNames] does not define (it is read from 1 up to "
                          "the first missing number): the file phase stops (status 1011)");
            continue;
        }
        // Field 3 is the size. A field that cannot be read is one finding. A text other than
        // exactly "0" that still reads as 0 is another.
        if (sized && !declared.value.empty()) {
            int size = 0;
            if (InfGetFieldInt(declared.value.c_str(), 3, &size) != STATUS_OK)
                Warn(declared.line, sdf, "no-size",
                     Quoted(name) + " is declared without a size (the third field): " +
                         (staged ? std::string("Setup counts it as 0 bytes when it checks the "
                                               "room on the temporary drive")
                                 : "a message box \"File not declared in SourceDiskFiles\" comes "
                                   "up when Setup starts and the file counts 0 bytes"));
            else if (size == 0 && Field(declared.value, 3) != "0")
                Warn(declared.line, sdf, "no-size",
                     "the size of " + Quoted(name) + ", " + Quoted(Field(declared.value, 3)) +
                         ", reads as 0 bytes");
        }
        // Uninstall lists stop here, because their files are not taken from the disks.
        if (!install)
            continue;
        // Field 2 is the subdirectory on the disk, empty when the declaration has none.
        const std::string subdir = Field(declared.value, 2, PATH_BUFFER - 2);
        // Without the disks' folders, a later disk is whatever the user puts
        // in when Setup asks for it: only the first can be checked.
        if (options_.disks.empty() && disk > 1 && !FindOnDisk(disk, subdir, name))
            continue;
        // The error names the folder with its subdirectory, and the compressed name that was tried
        // as well.
        if (!FindOnDisk(disk, subdir, name)) {
            std::string folder = DiskFolder(disk);
            std::string compressed = name;
            compressed.back() = '_';
            Error(e.line, section, "missing-file",
                  owner + " installs " + Quoted(name) + " (disk " + std::to_string(disk) +
                      "), which is not in " +
                      ShownPath(folder + (subdir.empty() ? "" : "\\" + subdir)) + ", nor as " +
                      Quoted(compressed) + ": Setup shows the file-not-found dialog" +
                      (options_.disks.empty() ? " (name the disks' folders with --disks)" : ""));
        }
    }
}

// A DelFiles section: each file is deleted when Windows next starts, from
// the section's destination directory ("NUL=<dir>\<name>" in [Rename]).
void Checker::CheckDelFiles(const std::string& section, const std::string& owner) {
    // Each DelFiles section is checked once, whichever owners list it.
    if (!checked_lists_.insert(Upper(section + "|del")).second)
        return;
    char destination[PATH_BUFFER];
    // An empty destination means [DestinationDirs] gave nothing for this section, as the third
    // message below says.
    ResolveDestinationDir(path_.c_str(), section.c_str(), destination, sizeof destination);
    char system[PATH_BUFFER];
    // The destination matches the system directory only when the whole path is the same, in any
    // case.
    GetSystemDirectoryA(system, sizeof system);
    const bool in_system = SameNoCase(destination, system);
    for (const EntryLine& e : Entries(section)) {
        // Like the size look-up, a name to delete keeps 13 characters. Blanks around it are
        // dropped before it is compared with Windows's files.
        const std::string name = e.text.substr(0, kSizeLineLimit);
        if (e.text.size() > static_cast<size_t>(kSizeLineLimit))
            Warn(e.line, section, "name-too-long",
                 "a file to delete is read up to 13 characters: Windows deletes " + Quoted(name));
        std::string windows_file;
        for (const char* f : kWindowsFiles)
            if (SameNoCase(TrimBlanks(name), f))
                windows_file = f;
        // Only one error per line, tested in order: a named Windows file, then any file in the
        // system directory, then a section with no destination.
        if (!windows_file.empty())
            Error(e.line, section, "deletes-system-file",
                  owner + " has Windows delete its own " + windows_file +
                      " when it next starts (DelFiles)");
        else if (in_system)
            Error(e.line, section, "deletes-system-file",
                  owner + " has Windows delete " + Quoted(name) +
                      " from the system directory when it next starts (DelFiles)");
        else if (destination[0] == '\0')
            Error(e.line, section, "no-destination",
                  "[DestinationDirs] has no line for [" + Shown(section) + "]: Windows deletes \\" +
                      Shown(name) + " from the root of its drive when it next starts");
    }
}

// An AddReg section as ApplyAddRegLine reads its lines.  A line that fails
// ends its section: the lines after it are not applied.
void Checker::CheckAddReg(const std::string& section, const std::string& owner) {
    // Each AddReg section is checked once, whichever owners list it.
    if (!checked_lists_.insert(Upper(section + "|reg")).second)
        return;
    struct Root {
        const char* text;
        size_t compared;
    };
    // The comparison is strncmp, so case matters. Field 1 is read up to 5 characters: "HKLMX"
    // reads as HKLM and "HKUX" as HKU, while "hklm" is no root at all.
    const Root roots[] = {{"HKCR", 4}, {"HKCU", 4}, {"HKLM", 4}, {"HKU", 3}};
    const std::string rest = ": the program stops applying [" + Shown(section) + "] there";
    for (const EntryLine& e : Entries(section)) {
        const std::string line = e.text;
        const int fields = InfCountFields(line.c_str());
        const std::string root = Field(line, 1, kRootLimit);
        const Root* found = nullptr;
        for (const Root& r : roots)
            if (!found && std::strncmp(root.c_str(), r.text, r.compared) == 0)
                found = &r;
        if (!found) {
            Error(
                e.line, section, "unknown-root",
                Quoted(Field(line, 1)) +
                    " is no registry root the program knows (HKCR, HKCU, HKLM, HKU, in capitals): "
                    "Setup stops with status 1016");
            continue;
        }
        // Reported when the whole field differs from the root it was read as, for example
        // "HKCR_X".
        if (Field(line, 1) != found->text)
            Warn(e.line, section, "root-prefix",
                 Quoted(Field(line, 1)) + " is read as " + found->text +
                     " (only its first characters count)");
        if (fields < 2) {
            Error(e.line, section, "missing-field",
                  "the line has no subkey (field 2): the installation fails (status 1009)" + rest);
            continue;
        }
        if (Field(line, 2).size() > static_cast<size_t>(kSubkeyLimit))
            Warn(e.line, section, "subkey-cut",
                 "a subkey is read up to 256 characters: this one is cut");
        // Bit 2 is masked out before the kind is tested. Flags 3 give kind 1, a number that keeps
        // the key; flags 6 give kind 4; flags 5 give kind 5, which is unknown.
        const std::string flags_text = Field(line, 4);
        int flags = 0;
        InfGetFieldInt(line.c_str(), 4, &flags);
        const int kind = flags & ~2;
        if (kind != 0 && kind != 1 && kind != 4) {
            Error(
                e.line, section, "unknown-kind",
                "flags " + Quoted(flags_text) +
                    " give no kind of value the program knows (0 text, 1 number, 4 path; +2 keeps "
                    "an existing key): the installation fails (status 1015)" +
                    rest);
            continue;
        }
        // The value read is shown next to the text when the text holds anything but digits.
        if (!flags_text.empty() && flags_text.find_first_not_of("0123456789") != std::string::npos)
            Warn(e.line, section, "flags-read-as",
                 "flags " + Quoted(flags_text) + " are read as " + std::to_string(flags));
        if (fields < 3) {
            Error(e.line, section, "missing-field",
                  "the line has no value name (field 3): the installation fails (status 1009)" +
                      rest);
            continue;
        }
        // Field 5 is optional. Without it, a number kind writes 0 and every other kind writes an
        // empty text.
        if (fields < 5)
            Warn(e.line, section, "no-value",
                 "the line has no value (field 5): the program writes " +
                     std::string(kind == 1 ? "the number 0" : "an empty text"));
        else if (kind == 1) {
            const std::string value = Field(line, 5);
            char* end = nullptr;
            // strtol's end pointer tells whether the whole text is a decimal number. "12abc" stops
            // at 'a' and is stored as 12; an empty value is stored as 0.
            std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0')
                Warn(e.line, section, "number-read-as",
                     "the number " + Quoted(value) + " is stored as " +
                         std::to_string(std::atol(value.c_str())));
        }
    }
    (void)owner;
}

// An Execute value: a command line relative to the source directory; the
// program is its text up to the first blank.
void Checker::CheckExecute(const std::string& value, const std::string& section,
                           const std::string& owner) {
    // Every Execute finding stands on the line of the owner's Execute key.
    const int line = LookUp(section, "Execute").line;
    if (value.size() > static_cast<size_t>(kExecuteLimit))
        Warn(line, section, "execute-cut",
             "an Execute value is joined to the source folder in 260 bytes: this one is cut");
    std::string program = value;
    // A quoted program runs up to its closing quote, and an unquoted one up to the first blank or
    // tab. "\"My Tool.exe\" /q" gives My Tool.exe, and "run.exe /q" gives run.exe.
    if (!program.empty() && program[0] == '"') {
        size_t close = program.find('"', 1);
        program = program.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        program = program.substr(0, program.find_first_of(" \t"));
    }
    // Leading backslashes are dropped so the join with the folder has one.
    while (!program.empty() && program[0] == '\\')
        program.erase(0, 1);
    // The program is looked for in the folder of disk 1.
    std::string folder = DiskFolder(1);
    std::string file = folder + "\\" + program;
    DWORD attributes = GetFileAttributesA(file.c_str());
    // Without an extension, Windows looks for the name with .EXE.
    const size_t base = program.rfind('\\') == std::string::npos ? 0 : program.rfind('\\');
    if ((attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) &&
        program.find('.', base) == std::string::npos)
        attributes = GetFileAttributesA((file + ".EXE").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Error(line, section, "missing-program",
              owner + " runs " + Quoted(program) + ", which is not in " + ShownPath(folder) +
                  ": Setup shows the file-not-found dialog when it would start it" +
                  (options_.disks.empty() ? " (name the disks' folders with --disks)" : ""));
}

// ---- Boards ----

// [version] Provider names the models section through [Manufacturer]; each
// [Mfg] line is a board whose install section the models section gives.
void Checker::CheckBoards() {
    // Boards are checked only when [Mfg] has lines.
    std::vector<EntryLine> models = Entries("Mfg");
    if (models.empty())
        return;
    has_boards_ = true;
    Lookup provider = LookUp("version", "Provider", NAME_BUFFER - 1);
    if (provider.value.empty()) {
        Warn(SectionLine("Mfg"), "Mfg", "no-provider",
             "[version] has no Provider: no board's install section can be found, so no board "
             "gets its driver");
        return;
    }
    // The models section is the value of the provider's key in [Manufacturer], and it must exist
    // in the script.
    Lookup models_section = LookUp("Manufacturer", provider.value, NAME_BUFFER - 1);
    if (models_section.value.empty() || !HasSection(models_section.value)) {
        Warn(provider.line, "version", "no-models",
             "[Manufacturer] names no models section for the provider " + Quoted(provider.value) +
                 ": no board gets its driver");
        return;
    }
    std::set<std::string> done;
    for (const EntryLine& e : models) {
        char model[NAME_BUFFER + 1];
        // Each [Mfg] line's key is the board's model. Field 1 of that model's value in the models
        // section names its install section.
        InfCopyKey(e.text.c_str(), model, NAME_BUFFER);
        Lookup install = LookUp(models_section.value, model, VALUE_BUFFER);
        std::string section = Field(install.value, 1, NAME_BUFFER - 1);
        if (section.empty()) {
            Warn(e.line, "Mfg", "no-install-section",
                 "[" + Shown(models_section.value) + "] gives no install section for the board " +
                     Quoted(model) + ": Setup reports an error when it finds this board");
            continue;
        }
        // A shared install section is checked once; later boards that name it get no findings of
        // their own.
        if (!done.insert(Upper(section)).second)
            continue;
        if (!HasSection(section)) {
            Warn(install.line, models_section.value, "missing-section",
                 "the install section [" + Shown(section) + "] of board " + Quoted(model) +
                     " is not in the script: the board gets no driver files");
            continue;
        }
        // The board starts as an empty Component. Only the list fields and Execute are filled,
        // which is all CheckLists reads.
        Component board{};
        std::set<int> used;
        for (const char* key : kBoardKeys) {
            // The look-ups mark used lines and report prefix matches in the install section. The
            // used set is not consulted afterwards.
            Lookup l = LookUp(section, key, VALUE_BUFFER - 1, &used);
            const std::string k = key;
            char* field = k == "Uninstall"       ? board.Uninstall
                          : k == "DelFiles"      ? board.DelFiles
                          : k == "UpdateInis"    ? board.UpdateInis
                          : k == "ProgramGroups" ? board.ProgramGroups
                          : k == "Execute"       ? board.Execute
                          : k == "CopyFiles"     ? board.CopyFiles
                                                 : nullptr;
            if (field)
                CopyText(field, VALUE_BUFFER, l.value.c_str());
        }
        const std::string who = "board " + Quoted(model);
        // As a board, its CopyFiles takes the DiskNumber of the install section and skips the plan
        // and declaration errors.
        CheckLists(who, section, board, true);
        // Recorded after every component, so a board's DelFiles is never first in
        // del_files_owners_.
        if (board.DelFiles[0])
            del_files_owners_.push_back({section, LookUp(section, "DelFiles").line});
    }
}

// ---- The setup program's own files ----

void Checker::CheckSetupFiles() {
    // Each list gets a different severity: a missing [setup.copy] is an error, and a missing
    // [setup.remove] is a warning.
    for (const char* list : {"setup.copy", "setup.remove"}) {
        const bool copy = std::strcmp(list, "setup.copy") == 0;
        if (!HasSection(list)) {
            if (copy)
                Error(0, "", "no-setup-copy",
                      "the script has no [setup.copy]: Setup stages none of its own files, finds "
                      "no script in its staged copy and stops with a message");
            else
                Warn(0, "", "no-setup-remove",
                     "the script has no [setup.remove]: a removal leaves Setup's own files "
                     "behind");
            continue;
        }
        // [setup.copy] is checked as installed, planned and sized; [setup.remove] only as planned.
        // The owner label is the bracketed section name.
        CheckCopySection(list, std::string("[") + list + "]", copy, true, copy, 0);
        std::set<std::string> listed;
        // Names are compared as the staged copy reads them: 12 characters, trailing spaces
        // dropped, upper case.
        for (const EntryLine& e : Entries(list))
            listed.insert(Upper(TrimTrailingBlanks(e.text.substr(0, kStagedNameLimit))));
        // Each of Setup's own files missing from the list gives one finding, on the list's header
        // line.
        for (const char* own : kOwnFiles) {
            if (listed.count(own))
                continue;
            if (copy)
                Error(SectionLine(list), list, "own-file-missing",
                      std::strcmp(own, "SETUP.INF") == 0
                          ? std::string("[setup.copy] does not list SETUP.INF: Setup reads the "
                                        "script from its staged copy and stops with a message "
                                        "that it is missing")
                          : std::string("[setup.copy] does not list ") + own +
                                ": the setup folder lacks it, so a later run from there "
                                "(modify, remove) cannot start");
            else
                Warn(SectionLine(list), list, "own-file-kept",
                     std::string("[setup.remove] does not list ") + own +
                         ": a removal leaves it in the setup folder");
        }
    }
}

// Every [DestinationDirs] line that starts with a number names a logical
// directory id, which the services library must know.
void Checker::CheckDestinationDirs() {
    for (const EntryLine& e : Entries("DestinationDirs")) {
        // The text after the first '=' is trimmed. A line without one, or a value that does not
        // start with a number, reads as 0 and is passed over; "10,SUB" reads as 10.
        std::string value = e.text.find('=') == std::string::npos
                                ? std::string()
                                : TrimBlanks(e.text.substr(e.text.find('=') + 1));
        int id = std::atoi(value.c_str());
        if (id == 0)
            continue;
        char path[PATH_BUFFER];
        path[0] = '\0';
        // The buffer starts empty, so a path still empty after the call marks an id the services
        // do not know.
        SvcGetLdidPath(id, path);
        if (path[0] == '\0')
            Error(e.line, "DestinationDirs", "unknown-ldid",
                  std::to_string(id) +
                      " is no logical directory id the setup services know (10 Windows, 11 "
                      "system, 17 INF, 18 help, 20 fonts, 25 shared, 30 and 31 the boot drive): "
                      "files sent there have nowhere to go");
        else if (value.find_first_not_of("0123456789") != std::string::npos)
            Warn(e.line, "DestinationDirs", "ldid-rest",
                 "after a logical directory id the rest of the value is not used: " +
                     Quoted(value) + " is " + ShownPath(path));
    }
}

// ---- Dependencies ----

// A component needs those whose Type shares a bit with its Dependency; the
// board component is Type 1.
void Checker::CheckDependencies() {
    // Every pair of linked components is tested, so the work grows with the square of their
    // number.
    const size_t n = components_.size();
    // When boards exist, Type 1 counts as present even if no component has it.
    DWORD all_types = has_boards_ ? 1u : 0u;
    for (auto& [c, line] : components_)
        all_types |= c->Type;
    std::vector<std::vector<size_t>> needs(n);
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i].first;
        const std::string name = c->Name;
        const int line = LookUp(name, "Dependency").line;
        // These are the Dependency bits no Type provides. Dependency 6 with types that together
        // give 3 asks for kind 4.
        if (c->Dependency & ~all_types)
            Warn(line, name, "unmet-dependency",
                 "Dependency " + std::to_string(c->Dependency) + " asks for kind " +
                     std::to_string(c->Dependency & ~all_types) +
                     ", which no component's Type has: that part is never checked");
        if (c->Dependency & c->Type)
            Warn(line, name, "needs-itself",
                 "component " + Quoted(name) +
                     " needs its own kind (Type and Dependency share a bit): selecting it lists "
                     "itself in the dependents dialog");
        // An edge i -> j means component i needs component j. Bits a component shares with itself
        // are reported above, not as edges.
        for (size_t j = 0; j < n; ++j)
            if (j != i && (c->Dependency & components_[j].first->Type))
                needs[i].push_back(j);
    }
    // Cycles: the strongly connected groups of more than one component.
    std::vector<int> index(n, -1), low(n, 0), group(n, -1);
    std::vector<bool> on_stack(n, false);
    std::vector<size_t> stack;
    int counter = 0, groups = 0;
    // Each strongly connected group is found in one depth-first walk, using index and low numbers
    // and a stack. The recursion can go as deep as the number of components.
    std::function<void(size_t)> visit = [&](size_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        on_stack[v] = true;
        for (size_t w : needs[v]) {
            if (index[w] < 0) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (on_stack[w]) {
                // A component still on the stack belongs to the current walk, so its index can
                // lower v's low number.
                low[v] = std::min(low[v], index[w]);
            }
        }
        // v is the root of a group. The components above it on the stack, down to v, form that
        // group.
        if (low[v] == index[v]) {
            std::vector<size_t> members;
            size_t w;
            do {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                group[w] = groups;
                members.push_back(w);
            } while (w != v);
            ++groups;
            // Only groups of two or more are reported. The warning goes on the Dependency line of
            // the member listed first.
            if (members.size() > 1) {
                std::sort(members.begin(), members.end());
                std::string names;
                for (size_t m : members)
                    names += (names.empty() ? "" : ", ") + Quoted(components_[m].first->Name);
                Component* first = components_[members.front()].first;
                Warn(LookUp(first->Name, "Dependency").line, first->Name, "dependency-cycle",
                     "components " + names +
                         " need each other (Dependency and Type): none of them can be chosen or "
                         "cleared without the dependents dialog asking for the others");
            }
        }
    };
    for (size_t v = 0; v < n; ++v)
        if (index[v] < 0)
            visit(v);
}

// ---- The run ----

std::vector<Finding> Checker::Run() {
    // The file tests run in order: unreadable, empty, UTF-16, binary. Each ends the run, so later
    // checks never see such a file.
    if (!ReadScript()) {
        Error(0, "", "unreadable", "the script cannot be read in the machine");
        return findings_;
    }
    if (text_.empty()) {
        Error(0, "", "empty",
              "the file is empty: Setup stops at once with a message that this is no setup "
              "script");
        return findings_;
    }
    const unsigned char b0 = static_cast<unsigned char>(text_[0]);
    const unsigned char b1 = text_.size() > 1 ? static_cast<unsigned char>(text_[1]) : 0;
    // The first two bytes are compared with the UTF-16 byte order marks of both byte orders.
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
        Error(0, "", "utf16",
              "the file is UTF-16 text: the program reads scripts as 8-bit text, finds nothing "
              "in it and stops with a message that this is no setup script (save it as ANSI "
              "text)");
        return findings_;
    }
    // At most the first 64 KiB are sampled. Tab, LF, CR, form feed and 0x1A are not counted. With
    // 65,536 bytes sampled, 3,277 control bytes (×20 = 65,540) make a binary file, and 3,276 do
    // not.
    size_t sample = std::min<size_t>(text_.size(), 65536), odd = 0;
    for (size_t i = 0; i < sample; ++i) {
        unsigned char c = static_cast<unsigned char>(text_[i]);
        if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1a)
            ++odd;
    }
    if (odd * 20 > sample) {
        Error(0, "", "binary",
              "this is not a text file (" + std::to_string(odd) + " of its first " +
                  std::to_string(sample) +
                  " bytes are control characters): the program finds no setup script in it");
        return findings_;
    }
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Warn(1, "", "utf8-mark",
             "the file begins with a UTF-8 byte order mark: the program takes it as part of "
             "the first line, so a section header there is not seen");
    // With no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const std::string file_name = path_.substr(path_.rfind('\\') + 1);
    if (!SameNoCase(file_name, "SETUP.INF"))
        Warn(0, "", "not-setup-inf",
             "Setup reads SETUP.INF from the folder it runs from; this script is named " +
                 Quoted(file_name));
    // Every check needs the line numbers that MapLines records, so it runs first.
    MapLines();
    int line = 1;
    size_t nul_lines = 0;
    // LF, CRLF and a lone CR each end a line, and a CR followed by LF counts once. Only the first
    // five NUL bytes are reported.
    for (size_t at = 0; at < text_.size(); ++at) {
        if (text_[at] == '\0' && nul_lines++ < 5)
            Warn(line, "", "nul-byte",
                 "the line holds a NUL byte: the program reads it only up to there");
        if (text_[at] == '\n' ||
            (text_[at] == '\r' && (at + 1 >= text_.size() || text_[at + 1] != '\n')))
            ++line;
    }

    // CheckComponents builds the catalogue, the component list and the first DelFiles owners.
    // CheckBoards sets has_boards_ and adds board owners. CheckDependencies needs both, so it
    // comes after them.
    CheckComponents();
    CheckBoards();
    CheckSetupFiles();
    CheckDestinationDirs();
    CheckDependencies();
    // Every owner after the first is warned, and the first owner's section is named in each
    // warning.
    if (del_files_owners_.size() > 1)
        for (size_t i = 1; i < del_files_owners_.size(); ++i)
            Warn(del_files_owners_[i].second, del_files_owners_[i].first, "delfiles-once",
                 "only one DelFiles list is carried out in a run, that of the first selected "
                 "component in catalogue order: [" +
                     Shown(del_files_owners_.front().first) + "] comes before this one");
    // The catalogue is freed only after CheckDependencies, since components_ points into it.
    FreeCatalogue(&root_);

    // One line-0 warning per code says how many findings past the cap were held back.
    for (auto& [code, count] : kind_counts_)
        if (count > kMostOfOneKind)
            findings_.push_back({Severity::Warning, 0, "", code,
                                 std::to_string(count - kMostOfOneKind) + " more findings '" +
                                     code + "' are not shown"});
    // The sort is stable, so findings on one line keep the order they were made in. Line-0
    // findings come first.
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings_;
}

// ---- Output ----

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* SeverityName(Severity s) {
    return s == Severity::Error ? "error" : "warning";
}

} // namespace

// The Checker is a temporary that lives only for this call, so the reference it keeps to options
// does not outlast it.
std::vector<Finding> CheckScript(const Options& options) {
    return Checker(options).Run();
}

// The result is 1 at the first error, 2 when there are only warnings, and 0 for an empty list.
int ExitStatus(const std::vector<Finding>& findings) {
    int status = 0;
    for (const Finding& f : findings) {
        if (f.severity == Severity::Error)
            return 1;
        status = 2;
    }
    return status;
}

// Lines read "name:line: severity: message", without ":line" for whole-file findings. A summary
// such as "2 errors, 1 warning" follows, or "no findings".
void PrintText(std::FILE* out, const std::string& name, const std::vector<Finding>& findings) {
    size_t errors = 0;
    for (const Finding& f : findings) {
        errors += f.severity == Severity::Error;
        if (f.line > 0)
            std::fprintf(out, "%s:%d: %s: %s\n", name.c_str(), f.line, SeverityName(f.severity),
                         f.message.c_str());
        else
            std::fprintf(out, "%s: %s: %s\n", name.c_str(), SeverityName(f.severity),
                         f.message.c_str());
    }
    if (findings.empty())
        std::fprintf(out, "%s: no findings\n", name.c_str());
    else
        std::fprintf(out, "%s: %s, %s\n", name.c_str(), Plural(errors, "error").c_str(),
                     Plural(findings.size() - errors, "warning").c_str());
}

// The counts come first and the findings follow, one per line, each after the first preceded by a
// comma. The closing bracket gets a line of its own only when there are findings.
void PrintJson(std::FILE* out, const std::string& name, const std::vector<Finding>& findings) {
    size_t errors = 0;
    for (const Finding& f : findings)
        errors += f.severity == Severity::Error;
    std::fprintf(out, "{\"script\": %s, \"errors\": %zu, \"warnings\": %zu, \"findings\": [",
                 JsonText(name).c_str(), errors, findings.size() - errors);
    for (size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        std::fprintf(out,
                     "%s\n  {\"severity\": \"%s\", \"line\": %d, \"section\": %s, \"code\": %s, "
                     "\"message\": %s}",
                     i ? "," : "", SeverityName(f.severity), f.line, JsonText(f.section).c_str(),
                     JsonText(f.code).c_str(), JsonText(f.message).c_str());
    }
    std::fprintf(out, "%s]}\n", findings.empty() ? "" : "\n");
}

} // namespace infcheck
