// check_test.cpp: `w95 check`, the setup.inf checker.
//
// Each finding on a small script: a clean base script, changed in one place,
// must give exactly that finding on that line.  Then the sample distribution
// checks clean, and the command's exit statuses, JSON and bad input.
#include "infcheck.h"
#include "test_machine.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

// A script that checks clean, with the files of its disk.
const char kBase[] = "[Optional Components]\n"
                     "Tools\n"
                     "\n"
                     "[Tools]\n"
                     "OptionDesc=Display Tools\n"
                     "CopyFiles=Tools.Files\n"
                     "Type=2\n"
                     "\n"
                     "[Tools.Files]\n"
                     "TOOL.EXE\n"
                     "\n"
                     "[SourceDisksNames]\n"
                     "1=Disk 1\n"
                     "\n"
                     "[SourceDisksFiles]\n"
                     "TOOL.EXE=1,,100\n"
                     "INSTALL.EXE=1,,100\n"
                     "_INSTALL.LOC=1,,100\n"
                     "SVCLIB32.DLL=1,,100\n"
                     "SETUP.INF=1,,100\n"
                     "\n"
                     "[DestinationDirs]\n"
                     "Tools.Files=.\n"
                     "setup.copy=SETUP\n"
                     "setup.remove=SETUP\n"
                     "\n"
                     "[setup.copy]\n"
                     "INSTALL.EXE\n"
                     "_INSTALL.LOC\n"
                     "SVCLIB32.DLL\n"
                     "SETUP.INF\n"
                     "\n"
                     "[setup.remove]\n"
                     "INSTALL.EXE\n"
                     "_INSTALL.LOC\n"
                     "SVCLIB32.DLL\n"
                     "SETUP.INF\n";

// The files Check puts on the disk beside the script; SETUP.INF is absent because Check writes the
// script itself under that name.
const char* const kBaseFiles[] = {"TOOL.EXE", "INSTALL.EXE", "_INSTALL.LOC", "SVCLIB32.DLL"};

// One change to kBase; Apply runs a case's edits in order, each on the text the earlier ones left.
struct Edit {
    const char* from; // replaced once; "" appends `to` at the end
    const char* to;
};

struct Case {
    const char* name;
    std::vector<Edit> edits;
    const char* code;           // the one finding expected
    const char* at;             // text of the line it must be on (its first line holding it)
    bool error;                 // error (true) or warning
    const char* missing;        // a file of the base left off the disk, or null
    const char* extra;          // a further file put on the disk, or null
    const char* also = nullptr; // a second finding that must come with it, or null
};

// Every case starts again from kBase, so edits never leak between cases.
std::string Apply(const std::vector<Edit>& edits) {
    std::string s = kBase;
    for (const Edit& e : edits) {
        // An empty `from` appends, as the boards and [Strings] cases do to add whole sections at
        // the end.
        if (e.from[0] == '\0') {
            s += e.to;
            continue;
        }
        // Only the first occurrence is replaced. An edit whose text is not there is a non-fatal
        // failure and is skipped, so the rest of the case still runs.
        size_t at = s.find(e.from);
        if (at == std::string::npos)
            ADD_FAILURE() << "edit does not apply: " << e.from;
        else
            s.replace(at, std::strlen(e.from), e.to);
    }
    return s;
}

int LineOf(const std::string& script, const std::string& text) {
    size_t at = script.find(text);
    if (at == std::string::npos)
        return -1;
    int line = 1;
    for (size_t i = 0; i < at; ++i)
        line += script[i] == '\n';
    return line;
}

class CheckTest : public MachineTest {
  protected:
    // D: maps to a scratch folder of root_, which SetUp has already set when it calls Configure.
    void Configure(w95::MachineOptions& options) override {
        disk_ = Scratch("disk");
        options.drives['D'] = disk_;
    }
    // Writes the script as SETUP.INF and each base file except `missing`, plus `extra`, then
    // checks it through the machine path D:\SETUP.INF. Files from earlier calls stay unless the
    // folder is emptied.
    std::vector<infcheck::Finding> Check(const std::string& script, const char* missing = nullptr,
                                         const char* extra = nullptr) {
        WriteHost(disk_ + "/SETUP.INF", script);
        // Names are compared as text, so `missing` must match a kBaseFiles entry exactly to leave
        // that file off.
        for (const char* f : kBaseFiles)
            if (!missing || std::string(missing) != f)
                WriteHost(disk_ + "/" + f, "file");
        if (extra)
            WriteHost(disk_ + "/" + extra, "file");
        infcheck::Options options;
        options.script = "D:\\SETUP.INF";
        return infcheck::CheckScript(options);
    }
    // Lists the findings for failure messages, or says there were none.
    static std::string Describe(const std::vector<infcheck::Finding>& findings) {
        std::string out;
        for (const infcheck::Finding& f : findings)
            out += "  line " + std::to_string(f.line) + " " + f.code + ": " + f.message + "\n";
        // An empty list still prints a line, so a failed count says plainly that nothing was
        // found.
        return out.empty() ? "  (no findings)\n" : out;
    }
    std::string disk_;
};

// The reference for every case below: kBase gives no finding and exit status 0.
TEST_F(CheckTest, TheBaseScriptIsClean) {
    std::vector<infcheck::Finding> findings = Check(kBase);
    EXPECT_TRUE(findings.empty()) << Describe(findings);
    EXPECT_EQ(infcheck::ExitStatus(findings), 0);
}

TEST_F(CheckTest, EachFindingOnItsLine) {
    // 12,100 bytes of Tip alone push the [Tools] section past the 12,000-byte cut, so section-cut
    // falls on the Tip= line.
    const std::string long_tip = "OptionDesc=Display Tools\nTip=" + std::string(12100, 'x') + "\n";
    // Each %Long% expands to 5,000 bytes, so Tip=%Long%%Long%%Long% grows to 15,000 bytes on
    // expansion while the script line itself stays short.
    const std::string strings = "\n[Strings]\nLong=" + std::string(5000, 'y') + "\n";
    // A 130-character name is over the copy-section limit. Because it is not in
    // [SourceDisksFiles], it also gives undeclared-file, the case's second finding.
    const std::string long_name = "[Tools.Files]\nTOOL.EXE\n" + std::string(130, 'N') + "\n";
    // Most cases change one place of kBase. Several add a key and then append the section it
    // names, as the registry cases do with AddReg=Tools.Reg and [Tools.Reg]. Cases that need more
    // components rewrite the Tools entry and its following blank line in [Optional Components].
    // Cases with `missing` or `extra` change the disk as well as or instead of the script, as the
    // file on no disk case does by leaving TOOL.EXE off. The c_str() pointers of the three strings
    // above stay valid because those strings outlive the array.
    const Case cases[] = {
        // Keys match every line they begin.
        {"a longer key found by prefix",
         {{"OptionDesc=Display Tools", "OptionDescription=Display Tools"}},
         "prefix-match",
         "OptionDescription",
         false,
         nullptr,
         nullptr},
        {"a key given twice",
         {{"Type=2\n", "Type=2\nType=4\n"}},
         "duplicate-key",
         "Type=4",
         false,
         nullptr,
         nullptr},
        {"a line no key reads",
         {{"Type=2\n", "Type=2\nDependancy=2\n"}},
         "unused-line",
         "Dependancy",
         false,
         nullptr,
         nullptr},
        // Comments, references, skipped lines.
        {"';' inside quotes",
         {{"OptionDesc=Display Tools", "OptionDesc=\"Display; Tools\""}},
         "semicolon-in-quotes",
         "OptionDesc",
         false,
         nullptr,
         nullptr},
        {"an unknown %key%",
         {{"OptionDesc=Display Tools", "OptionDesc=%ToolsDesc%"}},
         "unknown-string",
         "OptionDesc",
         false,
         nullptr,
         nullptr},
        {"a lone '%'",
         {{"OptionDesc=Display Tools", "OptionDesc=100% Tools"}},
         "lone-percent",
         "OptionDesc",
         false,
         nullptr,
         nullptr},
        {"a [Strings] text with ';'",
         {{"OptionDesc=Display Tools", "OptionDesc=%D%"}, {"", "\n[Strings]\nD=\"Tools; all\"\n"}},
         "semicolon-in-string",
         "OptionDesc",
         false,
         nullptr,
         nullptr},
        {"a line the reader skips",
         {{"[Tools.Files]\nTOOL.EXE", "[Tools.Files]\nTOOL.EXE\n.X"}},
         "skipped-line",
         ".X",
         false,
         nullptr,
         nullptr},
        // The 12,000-byte cuts.
        {"a section cut at 12,000 bytes",
         {{"OptionDesc=Display Tools\n", long_tip.c_str()}},
         "section-cut",
         "Tip=",
         false,
         nullptr,
         nullptr},
        {"an expansion cut at 12,000 bytes",
         {{"OptionDesc=Display Tools\n", "OptionDesc=Display Tools\nTip=%Long%%Long%%Long%\n"},
          {"", strings.c_str()}},
         "expansion-cut",
         "Tip=",
         false,
         nullptr,
         nullptr},
        {"a section given twice",
         {{"", "\n[TOOLS]\nOptionDesc=Again\n"}},
         "duplicate-section",
         "[TOOLS]",
         false,
         nullptr,
         nullptr},
        // Copy sections and the disks.
        {"a file not in [SourceDisksFiles]",
         {{"TOOL.EXE=1,,100", "TOOLS.EXE=1,,100"}},
         "undeclared-file",
         "TOOL.EXE\n",
         true,
         nullptr,
         nullptr},
        {"a file without a size",
         {{"TOOL.EXE=1,,100", "TOOL.EXE=1"}},
         "no-size",
         "TOOL.EXE=1",
         false,
         nullptr,
         nullptr},
        {"a file on no disk", {}, "missing-file", "TOOL.EXE\n", true, "TOOL.EXE", nullptr},
        {"a disk that [SourceDisksNames] lacks",
         {{"TOOL.EXE=1,,100", "TOOL.EXE=2,,100"}},
         "unknown-disk",
         "TOOL.EXE=2",
         true,
         nullptr,
         nullptr},
        {"a name longer than the copy-section limit",
         {{"[Tools.Files]\nTOOL.EXE\n", long_name.c_str()}},
         "name-too-long",
         "NNNN",
         true,
         nullptr,
         nullptr,
         "undeclared-file"},
        {"a name longer than the size look-up",
         {{"[Tools.Files]\nTOOL.EXE", "[Tools.Files]\nTOOLBOX12345.EXE"},
          {"TOOL.EXE=1,,100", "TOOLBOX12345.DLL=1,,7\nTOOLBOX12345.EXE=1,,100"}},
         "name-too-long",
         "TOOLBOX12345.EXE\n",
         false,
         nullptr,
         "TOOLBOX12345.EXE"},
        {"a setup file name longer than 12",
         {{"SETUP.INF\n\n[setup.remove]", "SETUP.INF\nLONGNAME1.EXE\n\n[setup.remove]"},
          {"TOOL.EXE=1,,100", "TOOL.EXE=1,,100\nLONGNAME1.EXE=1,,5"}},
         "name-too-long",
         "LONGNAME1.EXE\n",
         true,
         nullptr,
         "LONGNAME1.EXE"},
        {"a copy section without a destination",
         {{"Tools.Files=.", "Other.Files=."}},
         "no-destination",
         "[Tools.Files]",
         true,
         nullptr,
         nullptr},
        {"an unknown logical directory id",
         {{"Tools.Files=.", "Tools.Files=99"}},
         "unknown-ldid",
         "Tools.Files=99",
         true,
         nullptr,
         nullptr},
        {"a logical directory id with more",
         {{"Tools.Files=.", "Tools.Files=10,SUB"}},
         "ldid-rest",
         "Tools.Files=10",
         false,
         nullptr,
         nullptr},
        {"a list naming no section",
         {{"CopyFiles=Tools.Files", "CopyFiles=Tools.Files,Tool.Extra"}},
         "missing-section",
         "CopyFiles=",
         false,
         nullptr,
         nullptr},
        // Registry lines.
        {"an unknown registry root",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nhklm,Software\\Korvex,Version,0,1\n"}},
         "unknown-root",
         "hklm",
         true,
         nullptr,
         nullptr},
        {"a root read by its first letters",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nHKLMX,Software\\Korvex,Version,0,1\n"}},
         "root-prefix",
         "HKLMX",
         false,
         nullptr,
         nullptr},
        {"an unknown kind of value",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nHKLM,Software\\Korvex,Version,8,1\n"}},
         "unknown-kind",
         "HKLM,",
         true,
         nullptr,
         nullptr},
        {"a registry line without a value name",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nHKLM,Software\\Korvex\n"}},
         "missing-field",
         "HKLM,",
         true,
         nullptr,
         nullptr},
        {"a registry line without a subkey",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"}, {"", "\n[Tools.Reg]\nHKCU\n"}},
         "missing-field",
         "HKCU",
         true,
         nullptr,
         nullptr},
        // DelFiles and Execute.
        {"DelFiles naming SYSTEM.INI",
         {{"Type=2\n", "Type=2\nDelFiles=Tools.Old\n"},
          {"Tools.Files=.", "Tools.Files=.\nTools.Old=10"},
          {"", "\n[Tools.Old]\nsystem.ini\n"}},
         "deletes-system-file",
         "system.ini",
         true,
         nullptr,
         nullptr},
        {"DelFiles in the system directory",
         {{"Type=2\n", "Type=2\nDelFiles=Tools.Old\n"},
          {"Tools.Files=.", "Tools.Files=.\nTools.Old=11"},
          {"", "\n[Tools.Old]\nKVOLD.DRV\n"}},
         "deletes-system-file",
         "KVOLD.DRV",
         true,
         nullptr,
         nullptr},
        {"an Execute program not on the disk",
         {{"Type=2\n", "Type=2\nExecute=TOOLS\\SETUP2.EXE /q\n"}},
         "missing-program",
         "Execute=",
         true,
         nullptr,
         nullptr},
        // The catalogue.
        {"a component without a description",
         {{"OptionDesc=Display Tools", "Tip=Tools"}},
         "no-description",
         "Tools\n",
         false,
         nullptr,
         nullptr},
        {"a Parent that names no earlier component",
         {{"Tools\n\n", "Tools\nViewer\n\n"},
          {"", "\n[Viewer]\nOptionDesc=Viewer\nParent=Tool Set\n"}},
         "unknown-parent",
         "Parent=Tool Set",
         true,
         nullptr,
         nullptr},
        {"a Type read from three characters",
         {{"Type=2", "Type=1024"}},
         "number-cut",
         "Type=1024",
         false,
         nullptr,
         nullptr},
        {"a dependency cycle",
         {{"Type=2\n", "Type=2\nDependency=4\n"},
          {"Tools\n\n", "Tools\nViewer\n\n"},
          {"", "\n[Viewer]\nOptionDesc=Viewer\nType=4\nDependency=2\n"}},
         "dependency-cycle",
         "Dependency=4",
         false,
         nullptr,
         nullptr},
        {"a dependency no component meets",
         {{"Type=2\n", "Type=2\nDependency=8\n"}},
         "unmet-dependency",
         "Dependency=8",
         false,
         nullptr,
         nullptr},
        // The setup program's own files.
        {"a setup file missing from [setup.copy]",
         {{"SVCLIB32.DLL\nSETUP.INF\n\n[setup.remove]", "SETUP.INF\n\n[setup.remove]"}},
         "own-file-missing",
         "[setup.copy]",
         true,
         nullptr,
         nullptr},
        {"a setup file left by [setup.remove]",
         {{"[setup.remove]\nINSTALL.EXE\n_INSTALL.LOC\nSVCLIB32.DLL\n",
           "[setup.remove]\nINSTALL.EXE\n_INSTALL.LOC\n"}},
         "own-file-kept",
         "[setup.remove]",
         false,
         nullptr,
         nullptr},
        // Further findings of keys, components and the catalogue.
        {"a key read from a longer one first",
         {{"Type=2\n", "TypeSet=5\nType=2\n"}},
         "shadowed-key",
         "Type=2",
         false,
         nullptr,
         nullptr,
         "prefix-match"},
        {"'%%' in a line",
         {{"OptionDesc=Display Tools", "OptionDesc=Display %%Tools"}},
         "empty-key",
         "OptionDesc",
         false,
         nullptr,
         nullptr},
        {"a component listed twice",
         {{"Tools\n\n", "Tools\ntools\n\n"}},
         "duplicate-component",
         "tools\n",
         false,
         nullptr,
         nullptr},
        {"a component without a section",
         {{"Tools\n\n", "Tools\nViewer\n\n"}},
         "missing-section",
         "Viewer\n",
         false,
         nullptr,
         nullptr,
         "no-description"},
        {"a Parent on the first component",
         {{"Type=2\n", "Type=2\nParent=Display\n"}},
         "first-has-parent",
         "Parent=",
         false,
         nullptr,
         nullptr},
        {"a Parent found by a shorter name",
         {{"Tools\n\n", "Tools\nViewer\n\n"},
          {"", "\n[Viewer]\nOptionDesc=Viewer\nParent=Tools Extra\n"}},
         "parent-prefix",
         "Parent=Tools Extra",
         false,
         nullptr,
         nullptr},
        {"a third level",
         {{"Tools\n\n", "Tools\nViewer\nZoom\n\n"},
          {"", "\n[Viewer]\nOptionDesc=Viewer\nParent=Tools\n\n[Zoom]\nOptionDesc=Zoom\nParent="
               "Viewer\n"}},
         "deep-tree",
         "Parent=Viewer",
         false,
         nullptr,
         nullptr},
        {"a component that needs its own kind",
         {{"Type=2\n", "Type=2\nDependency=2\n"}},
         "needs-itself",
         "Dependency=2",
         false,
         nullptr,
         nullptr},
        {"two DelFiles lists",
         {{"Type=2\n", "Type=2\nDelFiles=Tools.Old\n"},
          {"Tools.Files=.", "Tools.Files=.\nTools.Old=10"},
          {"Tools\n\n", "Tools\nViewer\n\n"},
          {"", "\n[Tools.Old]\nOLD.TXT\n\n[Viewer]\nOptionDesc=Viewer\nDelFiles = Tools.Old\n"}},
         "delfiles-once",
         "DelFiles = Tools.Old",
         false,
         nullptr,
         nullptr},
        // Further findings of the file table and registry lines.
        {"a disk number below 1",
         {{"TOOL.EXE=1,,100", "TOOL.EXE=0,,100"}},
         "bad-disk",
         "TOOL.EXE=0",
         true,
         nullptr,
         nullptr},
        {"flags that are no number",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nHKLM,Software\\Korvex,Version,0x1,1\n"}},
         "flags-read-as",
         "HKLM,",
         false,
         nullptr,
         nullptr},
        {"a registry line without a value",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nHKLM,Software\\Korvex,Version,0\n"}},
         "no-value",
         "HKLM,",
         false,
         nullptr,
         nullptr},
        {"a number value that is no number",
         {{"Type=2\n", "Type=2\nAddReg=Tools.Reg\n"},
          {"", "\n[Tools.Reg]\nHKLM,Software\\Korvex,Version,1,ten\n"}},
         "number-read-as",
         "HKLM,",
         false,
         nullptr,
         nullptr},
        // Boards.
        {"a board without its install section",
         {{"", "\n[version]\nProvider=Korvex\n\n[Manufacturer]\nKorvex=Mfg\n\n[Mfg]\nKorvex "
               "Apex=Apex.Install\n"}},
         "missing-section",
         "Korvex Apex=",
         false,
         nullptr,
         nullptr},
        {"a board file not declared",
         {{"", "\n[version]\nProvider=Korvex\n\n[Manufacturer]\nKorvex=Mfg\n\n[Mfg]\nKorvex "
               "Apex=Apex.Install\n"
               "\n[Apex.Install]\nCopyFiles=Apex.Files\n\n[Apex.Files]\nAPEX.DRV\n"}},
         "undeclared-file",
         "APEX.DRV",
         false,
         nullptr,
         "APEX.DRV"},
        {"boards without a provider",
         {{"", "\n[Mfg]\nKorvex Apex=Apex.Install\n"}},
         "no-provider",
         "[Mfg]",
         false,
         nullptr,
         nullptr},
        // The setup program's own sections, and the file itself.
        {"no [setup.copy]",
         {{"[setup.copy]\nINSTALL.EXE\n_INSTALL.LOC\nSVCLIB32.DLL\nSETUP.INF\n\n", ""}},
         "no-setup-copy",
         nullptr,
         true,
         nullptr,
         nullptr},
        {"no [setup.remove]",
         {{"\n[setup.remove]\nINSTALL.EXE\n_INSTALL.LOC\nSVCLIB32.DLL\nSETUP.INF\n", ""}},
         "no-setup-remove",
         nullptr,
         false,
         nullptr,
         nullptr},
        {"a UTF-8 byte order mark",
         {{"[Optional Components]", "\xEF\xBB\xBF[Optional Components]"}},
         "no-components",
         nullptr,
         true,
         nullptr,
         nullptr,
         "utf8-mark"},
        {"no component at all",
         {{"[Optional Components]\nTools\n", "[Optional Components]\n"}},
         "no-components",
         "[Optional Components]",
         true,
         nullptr,
         nullptr},
    };
    // Each case runs on an emptied disk so that one case's missing or extra file cannot reach the
    // next; Check recreates the folder through WriteHost.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(disk_);
        const std::string script = Apply(c.edits);
        std::vector<infcheck::Finding> findings = Check(script, c.missing, c.extra);
        // ASSERT returns from the whole test, so a case with the wrong count also ends the
        // remaining cases; a case with `also` needs exactly two findings.
        ASSERT_EQ(findings.size(), c.also ? 2u : 1u) << Describe(findings);
        const infcheck::Finding* found = nullptr;
        // The first finding with the expected code is taken. Every other finding must carry the
        // `also` code, and EXPECT_STREQ against a null `also` fails for any other code.
        for (const infcheck::Finding& f : findings)
            if (f.code == c.code && !found)
                found = &f;
            else
                EXPECT_STREQ(f.code.c_str(), c.also) << Describe(findings);
        // Without the expected code, `found` stays null and this ends the test with the findings
        // listed.
        ASSERT_NE(found, nullptr) << Describe(findings);
        // The line is looked up in the edited script, so edits that add lines above the finding
        // are counted.
        EXPECT_EQ(found->line, c.at ? LineOf(script, c.at) : 0) << Describe(findings);
        EXPECT_EQ(found->severity,
                  c.error ? infcheck::Severity::Error : infcheck::Severity::Warning)
            << Describe(findings);
        // The exit status follows the main finding's severity. Wherever `also` comes with a
        // warning, the second code is one the cases above show as a warning too: prefix-match or
        // no-description.
        EXPECT_EQ(infcheck::ExitStatus(findings), c.error ? 1 : 2);
    }
}

// TOOL.EXE is left off and TOOL.EX_ is put on; the check must take that compressed name, with its
// last letter turned to an underscore, as the file being present.
TEST_F(CheckTest, AFileFoundInItsCompressedFormIsOnTheDisk) {
    std::vector<infcheck::Finding> findings = Check(kBase, "TOOL.EXE", "TOOL.EX_");
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// An unreadable script must give one error with its own code rather than findings about its
// content.
TEST_F(CheckTest, BrokenFilesGiveOneClearError) {
    // Lengths are given with the byte strings because they hold zero bytes, where a plain literal
    // would end.
    const struct {
        const char* name;
        std::string bytes;
        const char* code;
    } cases[] = {
        {"empty", "", "empty"},
        {"UTF-16", std::string("\xFF\xFE[\0O\0p\0t\0]\0", 12), "utf16"},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0",
                     20) +
             std::string(4000, '\0'),
         "binary"},
    };
    // Check still writes the base files, so only the script itself is broken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<infcheck::Finding> findings = Check(c.bytes);
        ASSERT_EQ(findings.size(), 1u) << Describe(findings);
        EXPECT_EQ(findings[0].code, c.code);
        EXPECT_EQ(findings[0].severity, infcheck::Severity::Error);
    }
}

// ---- The command ----

struct CommandRun {
    // -1 when the command could not be started or did not exit normally.
    int status;
    std::string out;
};

CommandRun W95(const std::string& args) {
    // Arguments go into a shell line unchanged, so callers single-quote their paths; 2>&1 puts
    // error output into `out` too.
    std::string cmd = "'" + std::string(W95_TOOL) + "' " + args + " 2>&1";
    CommandRun r{-1, ""};
    // popen runs the line through the shell and gives a pipe to its output.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    // Reads to the end of the pipe so the process is not left blocked on a full pipe while pclose
    // waits for it.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // pclose waits for the process and returns its wait status, which the macros below decode.
    int st = pclose(p);
    // WIFEXITED rules out a process ended by a signal, which gets -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A CheckTest fixture for the tool's command line, which runs as a separate process and is given
// host paths.
class CheckCommandTest : public CheckTest {};

// SAMPLE_DIST is empty when the sample was not built, and then the test is skipped.
TEST_F(CheckCommandTest, TheSampleDistributionChecksClean) {
    if (std::string(SAMPLE_DIST).empty())
        GTEST_SKIP() << "the sample distribution was not built";
    const std::string dist = SAMPLE_DIST;
    // As the build lays it out, as the demo copies it into one folder, and as
    // the sources with the built disks named.
    const std::string merged = Scratch("merged");
    // overwrite_existing lets a file present on both disks be copied twice; without it the second
    // copy would throw.
    for (const char* disk : {"DISK1", "DISK2"})
        std::filesystem::copy(dist + "/" + disk, merged,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    // Three layouts are checked: DISK1 in place with DISK2 beside it, both disks merged into one
    // folder, and the SAMPLE_DISK1 script with --disks naming both built disks.
    for (const std::string& args : {"'" + dist + "/DISK1/SETUP.INF'", "'" + merged + "/SETUP.INF'",
                                    "'" + std::string(SAMPLE_DISK1) + "/SETUP.INF' --disks '" +
                                        dist + "/DISK1' '" + dist + "/DISK2'"}) {
        SCOPED_TRACE(args);
        CommandRun r = W95("check " + args);
        EXPECT_EQ(r.status, 0) << r.out;
        // The text output must say no findings, not just return status 0.
        EXPECT_NE(r.out.find("no findings"), std::string::npos) << r.out;
    }
}

TEST_F(CheckCommandTest, ExitStatusSaysWhatWasFound) {
    // A scratch folder that no drive maps, so the command reaches the files by host path only.
    const std::string folder = Scratch("cmd");
    // Every base file is written, so the unchanged script has nothing missing and must give status
    // 0.
    for (const char* f : kBaseFiles)
        WriteHost(folder + "/" + f, "file");
    const std::string script = folder + "/SETUP.INF";

    WriteHost(script, kBase);
    EXPECT_EQ(W95("check '" + script + "'").status, 0);

    std::string warned = kBase;
    warned.replace(warned.find("Display Tools"), 13, "%Tools%");
    WriteHost(script, warned);
    CommandRun r = W95("check '" + script + "'");
    EXPECT_EQ(r.status, 2) << r.out;
    // Text output names each finding as path:line: severity: message.
    EXPECT_NE(r.out.find(script + ":5: warning: %Tools% is not a key of [Strings]"),
              std::string::npos)
        << r.out;

    std::filesystem::remove(folder + "/TOOL.EXE");
    // --json changes the output form but not the exit status.
    r = W95("check '" + script + "' --json");
    EXPECT_EQ(r.status, 1) << r.out;
    // rfind from position 0 can only match at the start, so this checks that the JSON output
    // begins with its script member.
    EXPECT_EQ(r.out.rfind("{\"script\": ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"errors\": 1, \"warnings\": 1"), std::string::npos) << r.out;
    // The error's JSON object lists severity, line, section and code in that order.
    EXPECT_NE(r.out.find("{\"severity\": \"error\", \"line\": 10, \"section\": \"Tools.Files\", "
                         "\"code\": \"missing-file\""),
              std::string::npos)
        << r.out;

    // Status 3 is for bad input: a script that is not there, a --disks folder that is not there,
    // and no script at all.
    EXPECT_EQ(W95("check '" + folder + "/NOSUCH.INF'").status, 3);
    EXPECT_EQ(W95("check '" + script + "' --disks '" + folder + "/nosuch'").status, 3);
    EXPECT_EQ(W95("check").status, 3);
    // help check exits 0 and must spell out the exit statuses tested above.
    r = W95("help check");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("exit status: 0 no findings, 1 something will fail, 2 warnings only"),
              std::string::npos)
        << r.out;
}

} // namespace
