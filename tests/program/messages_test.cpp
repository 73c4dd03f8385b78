// messages_test.cpp: the error reporter, resource texts, the cancel question
// and the request to take the disk out before a restart.
#include "program_test.h"

#include "control/errors.h"
#include "control/globals.h"
#include "wizard/utils.h"

#include <windows.h>

#include <string>
#include <vector>

using testing_support::ProgramTest;

namespace {

class MessageTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        UseModule(W95_RESOURCE_MODULE);
    }
};

TEST_F(MessageTest, ReportErrorShowsPositiveStatusesOnce) {
    struct Case {
        int status;
        int result;
        bool shown;
    } cases[] = {{0, 0, false},
                 {-5, -5, false},
                 {-1021, -1021, false},
                 {1019, -1019, true},
                 {ERR_NO_TEMP_ROOM, -ERR_NO_TEMP_ROOM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        boxes_.clear();
        EXPECT_EQ(ReportError(NULL, c.status), c.result);
        ASSERT_EQ(boxes_.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(boxes_[0].text, String(1021));
            EXPECT_EQ(boxes_[0].caption, String(2028));
            EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONHAND));
        }
    }
    EXPECT_FALSE(String(1021).empty());
}

TEST_F(MessageTest, ReportErrorFormatsWithTheExtraArguments) {
    UseModule(FORMAT_MODULE);
    EXPECT_EQ(ReportError(NULL, ERR_NO_TEMP_ROOM, "C:\\", 4096, 10240), -ERR_NO_TEMP_ROOM);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Setup stopped at C:\\: 4096 bytes free, 10240 needed.");
    EXPECT_EQ(boxes_[0].caption, "Format caption");
}

TEST_F(MessageTest, ReportErrorFallsBackWhenTheMessageIsMissing) {
    UseModule(PARTIAL_MODULE);
    EXPECT_EQ(ReportError(NULL, 1019), -1019);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Fallback error text.");
    EXPECT_EQ(boxes_[0].caption, "Fallback caption");
}

TEST_F(MessageTest, ResTextAndResCaptionKeepTheirOwnBuffers) {
    const char* first = ResText(2025);
    std::string firstText = first;
    const char* second = ResText(2026);
    EXPECT_EQ(first, second); // one buffer, overwritten
    EXPECT_EQ(std::string(second), String(2026));
    EXPECT_NE(firstText, std::string(second));
    const char* caption = ResCaption(2028);
    EXPECT_NE(caption, second);
    EXPECT_EQ(std::string(ResText(2025)), firstText);
    EXPECT_EQ(std::string(caption), String(2028));
    EXPECT_STREQ(ResText(9999), ""); // a missing string is empty
}

TEST_F(MessageTest, ConfirmCancelIsYesNoWithNoAsDefault) {
    struct Case {
        int answer;
        int result;
    } cases[] = {{IDYES, 1}, {IDNO, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        boxes_.clear();
        answer_ = c.answer;
        EXPECT_EQ(ConfirmCancel(NULL), c.result);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, String(2025));
        EXPECT_EQ(boxes_[0].caption, String(2026));
        EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2));
    }
}

TEST_F(MessageTest, AskRemoveDiskNeedsBothTexts) {
    AskRemoveDisk();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, String(2085));
    EXPECT_EQ(boxes_[0].caption, String(2086));
    EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));

    boxes_.clear();
    UseModule(PARTIAL_MODULE); // has neither text
    AskRemoveDisk();
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
