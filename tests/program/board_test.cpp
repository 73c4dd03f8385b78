// board_test.cpp: which [Mfg] line names the installed display board, and
// the board component that the identified line becomes.
#include "program_test.h"

#include "board/hardware.h"
#include "control/globals.h"
#include "control/text.h"
#include "script/compont.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::ProgramTest;

namespace {

TEST(BoardLine, AdapterRulesDecideInOrder) {
    struct Case {
        const char* adapter;
        const char* line;
        int match;
    } cases[] = {
        {"Korvex Phantom 3D 7000 PCI", "Korvex Phantom 3D 7000 PCI", 1},
        {"PHANTOM 3D 8000 PRO", "Phantom 3D 8000", 0}, // the 8000 PRO row decides
        {"PHANTOM 3D 8000 PRO", "Phantom 3D 8000 Pro AGP", 1},
        {"Phantom 3D 8000", "Phantom 3D 8000", 1},
        {"Phantom Series 2", "Phantom SE", 1}, // "PHANTOM SE" is in the adapter
        {"Phantom Series 2", "Phantom 64 Series", 0},
        {"PHANTOM II Q100", "Phantom 64 Series", 1}, // no row decides: the last rule
        {"PHANTOM II Q100", "Phantom II S660", 0},
        {"Phantom64 Video 8001", "Phantom Video 8001", 1}, // row 9, upper case
        {"", "Korvex Raven V550", 1},                      // matches on any machine
        {"", "Phantom 64 Series", 1},
        {"", "Phantom 3D 7000", 0},
        {"Apex 2D", "Korvex Apex 2D", 1},
        {"Apex 2D", "Swiftline", 0},
        {"Swiftline Pro", "Korvex SWIFTLINE", 1},
    };
    BoardOverride[0] = '\0';
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " / " + c.line);
        EXPECT_EQ(IsBoardLine(c.line, c.adapter), c.match);
    }
}

TEST(BoardLine, BoardNamedOnTheCommandLineIsComparedWhole) {
    struct Case {
        const char* override_name;
        const char* line;
        int match;
    } cases[] = {
        {"phantom 3d 7000", "Korvex PHANTOM 3D 7000", 0},
        {"phantom 3d 7000", "PHANTOM 3D 7000", 1},
        {"phantom 3d 7000", "phantom 3d 7000 ", 0}, // blanks before '=' are part of the key
        {"phantom 3d 7000", "Raven V550", 0},       // the name test replaces every rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        lstrcpynA(BoardOverride, c.override_name, sizeof BoardOverride);
        EXPECT_EQ(IsBoardLine(c.line, "Apex"), c.match);
    }
    BoardOverride[0] = '\0';
}

// A model name may end in blanks (here from a quoted [Strings] text); the
// name that becomes the board component (its description, later a registry
// key and the driver's name) has none.
class IdentifyBoardTest : public ProgramTest {
  protected:
    void Configure(w95::MachineOptions& options) override {
        options.adapter = "Korvex Phantom 3D 7000 PCI";
    }
};

TEST_F(IdentifyBoardTest, TheModelNameArrivesWithoutTrailingBlanks) {
    UseModule(W95_RESOURCE_MODULE);
    WriteHost(HostC("C:\\SETUP\\setup.inf"),
              "[version]\r\nProvider=Korvex\r\n"
              "[Manufacturer]\r\nKorvex=Korvex.Models\r\n"
              "[Mfg]\r\nKorvex Apex 2D=Apex.Install\r\n%Board7000%=P7000.Install\r\n"
              "[Korvex.Models]\r\n%Board7000%=P7000.Install\r\n"
              "[P7000.Install]\r\nDelFiles=P7000.Del\r\n"
              "[Strings]\r\nBoard7000=\"Korvex Phantom 3D 7000 PCI   \"\r\n");
    CopyText(SetupInfPath, sizeof SetupInfPath, "C:\\SETUP\\setup.inf");
    IdentifyBoard(NULL);
    EXPECT_TRUE(ModeFlags & MODE_BOARD_FOUND);
    ASSERT_NE(BoardComponent, nullptr);
    EXPECT_STREQ(BoardComponent->OptionDesc, "Korvex Phantom 3D 7000 PCI");
    EXPECT_STREQ(BoardComponent->ScriptDesc, "Korvex Phantom 3D 7000 PCI");
    EXPECT_STREQ(BoardComponent->InstallSection, "P7000.Install");
    EXPECT_STREQ(BoardComponent->DelFiles, "P7000.Del");
    EXPECT_TRUE(boxes_.empty());
    SetupInfPath[0] = '\0';
}

} // namespace
