// messages_test.cpp: the error reporter, resource texts, the cancel question
// and the request to take the disk out before a restart.
#include "program_test.h"

#include "control/errors.h"
#include "control/globals.h"
#include "resources/resource.h"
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

// Zero and negative statuses come back unchanged and show nothing, while a positive status is
// shown once and comes back negated, e.g. 1019 gives one box and -1019, so callers can tell a
// reported error from one not yet shown.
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
        // Cleared each case so the box count belongs to this call alone.
        boxes_.clear();
        EXPECT_EQ(ReportError(NULL, c.status), c.result);
        ASSERT_EQ(boxes_.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(boxes_[0].text, String(IDS_ERROR_MESSAGE));
            EXPECT_EQ(boxes_[0].caption, String(IDS_ERROR_CAPTION));
            EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONHAND));
        }
    }
    // Guards the comparisons above from passing with two empty strings.
    EXPECT_FALSE(String(IDS_ERROR_MESSAGE).empty());
}

TEST_F(MessageTest, ReportErrorFormatsWithTheExtraArguments) {
    // FORMAT_MODULE's message takes the extra arguments in order: the directory, the free bytes,
    // then the bytes needed.
    UseModule(FORMAT_MODULE);
    EXPECT_EQ(ReportError(NULL, ERR_NO_TEMP_ROOM, "C:\\", 4096, 10240), -ERR_NO_TEMP_ROOM);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Setup stopped at C:\\: 4096 bytes free, 10240 needed.");
    EXPECT_EQ(boxes_[0].caption, "Format caption");
}

TEST_F(MessageTest, ReportErrorFallsBackWhenTheMessageIsMissing) {
    // PARTIAL_MODULE has no text for 1019, yet a box still appears with the fallback text and
    // caption, and the status is still negated.
    UseModule(PARTIAL_MODULE);
    EXPECT_EQ(ReportError(NULL, 1019), -1019);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Fallback error text.");
    EXPECT_EQ(boxes_[0].caption, "Fallback caption");
}

// ResText hands out one shared buffer, so a second call overwrites what the first pointer shows;
// ResCaption fills a separate buffer, so a caption fetched in between survives later ResText
// calls. Callers must copy a ResText result before asking for another.
TEST_F(MessageTest, ResTextAndResCaptionKeepTheirOwnBuffers) {
    const char* first = ResText(IDS_CANCEL_QUESTION);
    std::string firstText = first;
    const char* second = ResText(IDS_CANCEL_CAPTION);
    EXPECT_EQ(first, second); // one buffer, overwritten
    EXPECT_EQ(std::string(second), String(IDS_CANCEL_CAPTION));
    EXPECT_NE(firstText, std::string(second));
    const char* caption = ResCaption(IDS_ERROR_CAPTION);
    EXPECT_NE(caption, second);
    EXPECT_EQ(std::string(ResText(IDS_CANCEL_QUESTION)), firstText);
    EXPECT_EQ(std::string(caption), String(IDS_ERROR_CAPTION));
    EXPECT_STREQ(ResText(9999), ""); // a missing string is empty
}

// IDYES gives 1 and IDNO gives 0; the box offers Yes and No with the second button, No, as
// default, so Enter does not cancel by accident.
TEST_F(MessageTest, ConfirmCancelIsYesNoWithNoAsDefault) {
    struct Case {
        int answer;
        int result;
    } cases[] = {{IDYES, 1}, {IDNO, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        boxes_.clear();
        // answer_ is what the recorded message box returns to the code under test.
        answer_ = c.answer;
        EXPECT_EQ(ConfirmCancel(NULL), c.result);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, String(IDS_CANCEL_QUESTION));
        EXPECT_EQ(boxes_[0].caption, String(IDS_CANCEL_CAPTION));
        EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2));
    }
}

// AskRemoveDisk shows an OK box with an exclamation icon, and shows nothing when its texts cannot
// be loaded.
TEST_F(MessageTest, AskRemoveDiskNeedsBothTexts) {
    AskRemoveDisk();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, String(IDS_REMOVE_DISK));
    EXPECT_EQ(boxes_[0].caption, String(IDS_REMOVE_DISK_CAPTION));
    EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));

    boxes_.clear();
    UseModule(PARTIAL_MODULE); // has neither text
    AskRemoveDisk();
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
