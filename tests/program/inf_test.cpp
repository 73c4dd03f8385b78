// inf_test.cpp: how the setup program reads setup.inf, and that a run's
// later reads see every change made to the script since its earlier ones.
#include "test_machine.h"

#include "control/errors.h"
#include "script/inf.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using testing_support::MachineTest;

namespace {

// The one script path every test here writes and reads; HostC maps it to the host file behind the
// machine's C: drive.
const char kInfPath[] = "C:\\SETUP\\setup.inf";

class InfTest : public MachineTest {
  protected:
    // Replaces the whole script on the host side, so each test starts from exactly the text it
    // passes.
    void WriteInf(const std::string& text) { WriteHost(HostC(kInfPath), text); }

    // Looks a key up through InfGetValue and returns the text up to its terminator; the status is
    // expected to be 0 for every lookup, missing keys and missing files included.
    std::string Value(const char* section, const char* key, int limit = 2047,
                      int* length = nullptr) {
        // The buffer is limit+1 bytes pre-filled with 'x', so a value written past its proper end
        // would show up as stray x's in the returned string.
        std::vector<char> out(static_cast<size_t>(limit) + 1, 'x');
        EXPECT_EQ(InfGetValue(kInfPath, section, key, out.data(), limit, length), 0);
        return out.data();
    }

    // Collects a section's entry lines in order: InfReadSection fills the buffer, InfFirstLine and
    // InfNextLine copy one line each (at most `limit` characters) until they return 0, and
    // InfCloseSection must then release the buffer.
    std::vector<std::string> EntryLines(const char* section, int limit = 2048) {
        SectionBuffer buffer;
        std::vector<std::string> lines;
        EXPECT_EQ(InfReadSection(kInfPath, section, &buffer), 0);
        std::vector<char> line(static_cast<size_t>(limit) + 1);
        if (InfFirstLine(&buffer, line.data(), limit)) {
            do {
                lines.push_back(line.data());
            } while (InfNextLine(&buffer, line.data(), limit));
        }
        InfCloseSection(&buffer);
        return lines;
    }
};

TEST_F(InfTest, ValueLookupFollowsTheScriptRules) {
    WriteInf("[Comp]\r\n"
             "CopyFilesX=1\r\n"
             "CopyFiles=2\r\n"
             "Tip = \"Click here; then wait\"\r\n"
             "Desc=  My Tools   ;note\r\n"
             "Lonely\r\n"
             "Name=value\r\n"
             "Quoted=\"inner\" tail\r\n"
             "Equals= ==\"x=y\r\n"
             "Long=abcdefghij\r\n"
             "; Hidden=comment\r\n"
             "[Other]\r\n"
             "Name=other\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Comp", "CopyFiles", "1"},      // the first line the key is a prefix of
        {"Comp", "Tip", "Click here"},   // ';' cuts even inside quotes
        {"Comp", "Desc", "My Tools   "}, // trailing blanks of the value stay
        {"Comp", "Lonely", ""},          // no '=': empty
        {"Comp", "Name   ", "value"},    // trailing blanks of the key are dropped
        {"comp", "NAME", "value"},       // section and key without regard to case
        {"Comp", "Quoted", "inner"},     // a quote ends the value
        {"Comp", "Equals", "x=y"},       // blanks, '=' and quotes after the '=' skipped
        {"Comp", "Hidden", ""},          // comment lines are not entries
        {"Other", "Name", "other"},      {"Missing", "Name", ""}, {"Comp", "Absent", ""},
    };
    // The reported length must match the returned text, so an empty result also reports 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        int length = -1;
        EXPECT_EQ(Value(c.section, c.key, 2047, &length), c.expected);
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size()));
    }
    int length = -1;
    // With a limit of 4 the ten-letter value is cut to "abcd", and the length reports the 4
    // characters written, not the value's 10.
    EXPECT_EQ(Value("Comp", "Long", 4, &length), "abcd");
    EXPECT_EQ(length, 4);
}

// A missing script reads as empty values with status 0, while InfFileExists reports
// ERR_FILE_MISSING; the last check shows the path is matched without regard to case.
TEST_F(InfTest, MissingFileReadsEmpty) {
    char out[16] = "junk";
    int length = -1;
    EXPECT_EQ(InfGetValue("C:\\NOWHERE\\setup.inf", "Comp", "Key", out, 15, &length), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(InfFileExists("C:\\NOWHERE\\setup.inf"), ERR_FILE_MISSING);
    EXPECT_EQ(InfFileExists("A:\\setup.inf"), ERR_FILE_MISSING); // no disk in A:
    WriteInf("[x]\r\n");
    EXPECT_EQ(InfFileExists(kInfPath), 0);
    EXPECT_EQ(InfFileExists("c:\\setup\\SETUP.INF"), 0);
}

// The Long key in [Strings] is "Long" plus 251 k's, 255 characters; the LongKey reference adds
// "tail" for 259, and cutting it to 255 makes it match that key.
TEST_F(InfTest, StringsAreSubstitutedOnce) {
    WriteInf("[Strings]\r\n"
             "A=alpha\r\n"
             "B=beta\r\n"
             "Ref=%A%\r\n"
             "Pct=%zz\r\n"
             "Quoted=\"Korvex Tools\"\r\n"
             "Long" +
             std::string(251, 'k') +
             "=cut key\r\n"
             "[Comp]\r\n"
             "Missing=%Missing%\r\n"
             "Hundred=100%\r\n"
             "Joined=%A%%B%\r\n"
             "Empty=x%%y\r\n"
             "NotAgain=%Ref%\r\n"
             "%A%Key=in a key\r\n"
             "Quoted=%Quoted%\r\n"
             "LongKey=%Long" +
             std::string(251, 'k') + "tail%\r\n");
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Missing", "Missing"},                      // an unknown key stands for itself
        {"Hundred", "100"},                          // a lone '%' is dropped
        {"Joined", "alphabeta"},    {"Empty", "xy"}, // "%%" is the empty key
        {"NotAgain", "%A%"},                         // substituted text is not expanded again
        {"alphaKey", "in a key"},                    // references work in keys too
        {"Quoted", "Korvex Tools"}, {"LongKey", "cut key"}, // a key is cut to 255 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Value("Comp", c.key), c.expected);
    }
}

// Of the eleven lines under [List], five are entries: the comment, the quoted, dotted,
// leftover-percent and accented lines are skipped, and the comment after "9lives" is cut off while
// its blank stays.
TEST_F(InfTest, OnlyEntryLinesAreWalked) {
    WriteInf("[Strings]\r\n"
             "Pct=%zz\r\n"
             "[List]\r\n"
             "; a comment\r\n"
             "first.dll\r\n"
             "  indented=1\r\n"
             "\"quoted\"\r\n"
             "%Pct%=left a percent sign\r\n"
             ".hidden\r\n"
             "\xE9t\xE9=accented\r\n"
             "_under=2\r\n"
             "9lives ; with a comment\r\n"
             "last=3\r\n");
    // The profile service hands lines over trimmed, so an indented entry is
    // an entry; a line that begins with a quote, a dot, a percent sign left
    // by expansion or a byte of 128 or above is not.
    std::vector<std::string> lines = EntryLines("List");
    std::vector<std::string> expected = {"first.dll", "indented=1", "_under=2", "9lives ",
                                         "last=3"};
    EXPECT_EQ(lines, expected);

    SectionBuffer buffer;
    ASSERT_EQ(InfReadSection(kInfPath, "List", &buffer), 0);
    // Counting walks the same five lines the walk above returned.
    EXPECT_EQ(InfCountLines(&buffer), 5);
    EXPECT_EQ(buffer.cursor, buffer.start); // counting puts the cursor back
    // The buffer has room for 8 bytes, but a limit of 4 copies only "firs".
    char line[8];
    ASSERT_EQ(InfFirstLine(&buffer, line, 4), 1);
    EXPECT_STREQ(line, "firs"); // cut at the limit
    InfCloseSection(&buffer);
    // Closing clears both pointers, so a closed buffer holds nothing.
    EXPECT_EQ(buffer.start, nullptr);
    EXPECT_EQ(buffer.cursor, nullptr);
    InfCloseSection(nullptr); // ignored
}

// A section with only comments, one with no lines and one that does not exist all read with status
// 0 and then yield no line and a count of 0.
TEST_F(InfTest, SectionsWithoutEntryLines) {
    WriteInf("[Comments]\r\n; one\r\n;two\r\n[Empty]\r\n[Next]\r\nx=1\r\n");
    for (const char* section : {"Comments", "Empty", "Absent"}) {
        SCOPED_TRACE(section);
        SectionBuffer buffer;
        ASSERT_EQ(InfReadSection(kInfPath, section, &buffer), 0);
        char line[64];
        EXPECT_EQ(InfFirstLine(&buffer, line, 63), 0);
        EXPECT_EQ(InfNextLine(&buffer, line, 63), 0);
        EXPECT_EQ(InfCountLines(&buffer), 0);
        InfCloseSection(&buffer);
    }
    SectionBuffer empty;
    ASSERT_EQ(InfReadSection(kInfPath, "Empty", &empty), 0);
    EXPECT_EQ(empty.start, nullptr); // an empty section holds no block
}

// [Files] would need about 24000 bytes for its 2000 lines of 9 to 12 characters plus one separator
// each, so it must be cut well before its end.
TEST_F(InfTest, LongSectionsAreCutAt12000Bytes) {
    std::string inf = "[Strings]\r\nBig=" + std::string(400, 'B') + "\r\n[Files]\r\n";
    for (int i = 0; i < 2000; ++i)
        inf += "file" + std::to_string(i) + ".dll\r\n";
    inf += "[Expand]\r\n";
    for (int i = 0; i < 100; ++i)
        inf += "k" + std::to_string(i) + "=%Big%\r\n";
    WriteInf(inf);

    std::vector<std::string> files = EntryLines("Files");
    ASSERT_FALSE(files.empty());
    EXPECT_LT(files.size(), 2000u);
    EXPECT_EQ(files.front(), "file0.dll");
    // Each line counts with one extra byte for its separator, the same way the 12000-byte cap is
    // measured.
    size_t bytes = 0;
    for (const std::string& f : files)
        bytes += f.size() + 1;
    EXPECT_LE(bytes, 12000u);
    EXPECT_GT(bytes, 11900u);

    // Expansion stops adding text at 12000 bytes.
    std::vector<std::string> expanded = EntryLines("Expand", 2048);
    bytes = 0;
    for (const std::string& e : expanded)
        bytes += e.size() + 1;
    EXPECT_LE(bytes, 12001u);
    EXPECT_GT(bytes, 11000u);
    EXPECT_LT(expanded.size(), 100u);
}

// A run keeps what it read of a script, yet every read sees the script as it
// is at that moment, whoever changed it and however: the same size and time
// stamp as before included.
TEST_F(InfTest, AChangeBetweenTwoReadsIsSeen) {
    // Each case edits this host file directly, outside the calls under test.
    const std::string host = HostC(kInfPath);
    // Both versions have the same length, as "aaaa"/"bbbb" and "one"/"two" pair up, so a change
    // can be seen only by its content, not by its size.
    const std::string before = "[Strings]\r\nS=one\r\n[Comp]\r\nName=aaaa\r\nRef=%S%\r\n";
    const std::string after = "[Strings]\r\nS=two\r\n[Comp]\r\nName=bbbb\r\nRef=%S%\r\n";
    auto shell = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0); };
    struct Case {
        const char* how;
        std::function<void()> change;
        const char* name; // what Name and Ref read afterwards
        const char* ref;
    } cases[] = {
        {"rewritten in place by this process", [&] { WriteHost(host, after); }, "bbbb", "two"},
        {"rewritten in place with its time stamp put back",
         [&] {
             // The old access and modification times are saved before the rewrite and put back
             // after it, leaving size and time stamp as they were.
             struct stat st;
             ASSERT_EQ(stat(host.c_str(), &st), 0);
             WriteHost(host, after);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
         },
         "bbbb", "two"},
        {"rewritten in place by another process",
         [&] {
             // dd overwrites the four bytes of "aaaa" in place without truncating; only Name
             // changes, so Ref still reads "one".
             shell("printf bbbb | dd of='" + host + "' bs=1 seek=" +
                   std::to_string(before.find("aaaa")) + " conv=notrunc status=none");
         },
         "bbbb", "one"},
        {"replaced by another process",
         [&] {
             // sed writes a new file that mv then moves over the old one, so the path ends up on a
             // different file rather than changed contents.
             shell("sed 's/aaaa/cccc/' '" + host + "' >'" + host + ".new' && mv '" + host +
                   ".new' '" + host + "'");
         },
         "cccc", "one"},
        {"changed through the profile service",
         [&] { ASSERT_TRUE(WritePrivateProfileStringA("Strings", "S", "six", kInfPath)); }, "aaaa",
         "six"},
        {"removed", [&] { std::remove(host.c_str()); }, "", ""},
        {"its directory renamed",
         [&] { shell("mv '" + HostC("C:\\SETUP") + "' '" + HostC("C:\\OLD") + "'"); }, "", ""},
    };
    // Every case starts from a freshly written script, so no change carries over from the previous
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::remove(host.c_str());
        WriteInf(before);
        ASSERT_EQ(Value("Comp", "Name"), "aaaa");
        ASSERT_EQ(Value("Comp", "Ref"), "one");
        // The third read comes after the run already holds the script, and must still match the
        // file.
        ASSERT_EQ(Value("Comp", "Name"), "aaaa"); // kept, and still right
        c.change();
        EXPECT_EQ(Value("Comp", "Name"), c.name);
        EXPECT_EQ(Value("Comp", "Ref"), c.ref);
        // Name and Ref are the two entries of [Comp]; when the script is gone (empty expected
        // name) no lines are read at all.
        EXPECT_EQ(EntryLines("Comp").size(), *c.name ? 2u : 0u);
    }
}

// Fields are counted from 1; field 0 and fields past the last comma report ERR_FIELD_MISSING with
// an empty result.
TEST_F(InfTest, FieldsSplitAtEveryComma) {
    struct Case {
        const char* text;
        int field;
        int status;
        const char* expected;
        int length;
    } cases[] = {
        {"a,,b", 1, 0, "a", 1},
        {"a,,b", 2, 0, "", 0},
        {"a,,b", 3, 0, "b", 1},
        {"a,,b", 4, ERR_FIELD_MISSING, "", 1},
        {"", 1, ERR_FIELD_MISSING, "", 1},
        {" \tx y\t,z", 1, 0, "x y", 3},
        {"\"a,b\",c", 2, 0, "b\"", 2}, // quotes do not protect a comma
        {"one, two ,three", 2, 0, "two", 3},
        {"a,b", 0, ERR_FIELD_MISSING, "", 1},
    };
    // Blanks and tabs around a field are dropped, as " \tx y\t" becomes "x y".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.field));
        char out[64];
        int length = -1;
        EXPECT_EQ(InfGetField(c.text, c.field, out, 63, &length), c.status);
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(length, c.length);
    }
    struct Count {
        const char* text;
        int fields;
    } counts[] = {{"", 0}, {"a", 1}, {"a,,b", 3}, {",", 2}, {" ", 1}};
    for (const Count& c : counts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InfCountFields(c.text), c.fields);
    }
    char cut[4];
    // A limit of 3 cuts "abcdef" to "abc" in a 4-byte buffer; a null length pointer is accepted.
    EXPECT_EQ(InfGetField("abcdef,g", 1, cut, 3, nullptr), 0);
    EXPECT_STREQ(cut, "abc");
}

TEST_F(InfTest, IntegersAreReadFromTheLeadingDigits) {
    struct Case {
        const char* text;
        int field;
        int status;
        int value;
    } cases[] = {
        {"a,12abc", 2, 0, 12},
        // The field is cut to 7 characters first.
        {"1234567890", 1, 0, 1234567},
        {"x,,", 2, 0, 0},
        {"x", 2, ERR_FIELD_MISSING, 0},
        {" -5 ", 1, 0, -5},
    };
    // The value starts at 99 so that every case, the missing field included, shows it was
    // overwritten.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int value = 99;
        EXPECT_EQ(InfGetFieldInt(c.text, c.field, &value), c.status);
        EXPECT_EQ(value, c.value);
    }

    // Script values are read as integers from only their first three characters, so 1234 reads as
    // 123; empty and absent values read as 0 with status 0.
    WriteInf("[Comp]\r\nDiskNumber=1234\r\nEmpty=\r\n");
    int value = 99;
    EXPECT_EQ(InfGetValueInt(kInfPath, "Comp", "DiskNumber", &value), 0);
    EXPECT_EQ(value, 123); // three characters
    EXPECT_EQ(InfGetValueInt(kInfPath, "Comp", "Empty", &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(InfGetValueInt(kInfPath, "Comp", "Absent", &value), 0);
    EXPECT_EQ(value, 0);
}

// InfCopyKey keeps everything before the first '=', trailing blanks included, the whole line when
// there is none, and cuts the result to the limit ("abcdef" with 3 gives "abc").
TEST_F(InfTest, CopyKeyTakesTheTextBeforeTheEquals) {
    struct Case {
        const char* line;
        int limit;
        const char* expected;
    } cases[] = {
        {"Board 2 =vga.inf", 255, "Board 2 "},
        {"no equals here", 255, "no equals here"},
        {"=value", 255, ""},
        {"abcdef=1", 3, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        char out[256];
        InfCopyKey(c.line, out, c.limit);
        EXPECT_STREQ(out, c.expected);
    }
}

} // namespace
