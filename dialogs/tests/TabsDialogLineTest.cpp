// The line the Indents/Tabs ruler spans: the text block that holds the selection start gives
// its width (its height for vertical text, which also takes dialog 117); without such a block
// on the page on show the ruler keeps the longest line.
#include "dialogs/TabsDialog.h"

#include "compose/tests/ComposeFixture.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "text/AttrRuns.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks TabLineOfSelection against a composed two-paragraph publication with one text block on
// page 0. The fixture registers edit services that answer from a shared selection, which each test
// can change between calls, and makes page 0 the page on show. SetBlock then rewrites the block's
// stored record before a width is asked for. The lambdas capture nothing and cannot reach the
// fixture, so the selection they report sits at namespace scope.
struct Selected {
    std::int32_t storyId = -1;
    std::int32_t start = 0;
    StoryStorage* storage = nullptr;
};
Selected g_selected;

class TabsDialogLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(1), lc::kNoErr);
        ASSERT_EQ(m_pub.Append("One line of text.\rAnother.\r"), lc::kNoErr);
        m_block = m_pub.AddBlock(0, {1440, 1440, 10080, 14400});
        ASSERT_EQ(m_pub.ComposeAll(), lc::kNoErr);
        CurrentPubChange()->pageObjects = m_pub.PageList(0);
        // Offset 20 lies in the second paragraph: the first takes 18 characters with its return,
        // so the start is two characters into "Another.".
        g_selected = Selected{m_pub.StoryId(), 20, m_pub.Story()};
        EditServices edit = NeutralEdit();
        // The length is 0 for every case, so a text range and an insertion point differ here only
        // in the kind passed to TabLineOfSelection.
        edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length,
                                  std::int32_t* storyId) {
            *start = g_selected.start;
            *length = 0;
            *storyId = g_selected.storyId;
            return g_selected.storyId >= 0;
        };
        edit.openSelectionStory = [](StoryStorage** storage) {
            *storage = g_selected.storage;
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    }
    void TearDown() override
    {
        // The registered table and the page list outlive the fixture, so both are reset before the
        // next test.
        ASSERT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
        CurrentPubChange()->pageObjects = 0;
    }
    // The block object's bounds and vertical mark, as the tools leave them.
    void SetBlock(const ShortRect& bounds, bool vertical)
    {
        const HSTORELIST list = m_pub.PageList(0);
        const SEGMENT object = m_pub.BlockObject(m_block);
        for (std::int32_t i = 0, n = static_cast<std::int32_t>(FSGetListElementCount(list));
             i < n; ++i) {
            std::uint8_t* record = FSLockElement(list, i, 0);
            ASSERT_NE(record, nullptr);
            SEGMENT seg{};
            std::memcpy(&seg, record, sizeof seg);
            // The low byte of flags must be 1 before text.blockEntryId is compared, so other
            // records are released unchanged.
            if ((seg.flags & 0xFF) == 1 && seg.text.blockEntryId == object.text.blockEntryId) {
                seg.bounds = bounds;
                // The bit is cleared as well as set, because the cases share one block and a
                // vertical case would otherwise carry over to the next.
                seg.flags2 = static_cast<std::uint16_t>(vertical ? seg.flags2 | kSeg2VerticalText
                                                                 : seg.flags2 & ~kSeg2VerticalText);
                std::memcpy(record, &seg, sizeof seg);
                ASSERT_EQ(FSMarkModified(list), lc::kNoErr);
            }
            ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
        }
    }

    ComposeFixture m_pub;
    std::int32_t m_block = -1;
};

TEST_F(TabsDialogLineTest, TheRulerSpansTheTextBlockOfTheSelection)
{
    struct Case {
        const char* what;
        std::int16_t kind;
        ShortRect bounds;
        bool vertical;
        std::int32_t width;
        // The defaults case marks the block vertical yet expects false here: a kind that takes no
        // block takes no direction from it either.
        bool vertical117;
    } const cases[] = {
        {"selected text", kSpecSourceTextRange, {1440, 1440, 10080, 14400}, false, 8640, false},
        {"an insertion point", kSpecSourceTextSelection, {1440, 1440, 7200, 14400}, false, 5760,
         false},
        {"vertical text", kSpecSourceTextRange, {1440, 1440, 10080, 14400}, true, 12960, true},
        {"a block wider than the longest line", kSpecSourceTextRange, {-2000, 0, 31000, 900},
         false, kMaxTabLineWidth, false},
        {"the typing attributes", kSpecSourceTyping, {1440, 1440, 10080, 14400}, false,
         kMaxTabLineWidth, false},
        {"the defaults", kSpecSourceDefaultsOnly, {1440, 1440, 10080, 14400}, true,
         kMaxTabLineWidth, false},
    };
    for (const Case& c : cases) {
        SetBlock(c.bounds, c.vertical);
        // Horizontal text gives right minus left, 10080 - 1440 = 8640; vertical gives bottom minus
        // top, 14400 - 1440 = 12960. The wide block's 33000 is cut to kMaxTabLineWidth.
        const TabLine line = TabLineOfSelection(c.kind);
        EXPECT_EQ(line.width, c.width) << c.what;
        EXPECT_EQ(line.vertical, c.vertical117) << c.what;
    }
}

TEST_F(TabsDialogLineTest, WithoutItsBlockOnThePageTheRulerKeepsTheLongestLine)
{
    // The story's block is on a page not on show.
    CurrentPubChange()->pageObjects = 0;
    EXPECT_EQ(TabLineOfSelection(kSpecSourceTextRange).width, kMaxTabLineWidth);
    // The page list goes back first, so that only the lost selection can explain the second
    // result.
    CurrentPubChange()->pageObjects = m_pub.PageList(0);
    // No selection story.
    g_selected.storyId = -1;
    EXPECT_EQ(TabLineOfSelection(kSpecSourceTextRange).width, kMaxTabLineWidth);
}

}  // namespace
