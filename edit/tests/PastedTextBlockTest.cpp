// Copied text pasted with no text being edited becomes a text block of its own over the margins
// of the page on show: a left page's own margins on a left page, the right page's elsewhere.
#include "edit/clipboard/CopyPaste.h"

#include "edit/TextSelection.h"
#include "edit/clipboard/EditOps.h"

#include "compose/tests/ComposeFixture.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/services/EditServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

namespace {

// Copies one word out of a composed story, then pastes it with the pointer tool and checks where
// the new text block lands. SetUp gives the publication two margin rectangles that differ in both
// left and top, so the position of the block tells which one was used. The copied word stays on
// the clipboard while the cases change the double-sided option and the current page. Selection,
// tool and publication settings are shared state, so they are put back afterwards.
const ShortRect kBlock{1440, 1440, 10080, 14400};
const ShortRect kLeftMargins{-11160, -6840, -1440, 6840};
const ShortRect kRightMargins{1440, -6000, 11160, 6000};

class PastedTextBlockTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        ASSERT_EQ(f.Fonts().Pub().AddLayerAndTransformLists(), lc::kNoErr);
        {
            // The inner braces end the change object's life before the fixture adds blocks and
            // composes.
            CurrentPubChange change;
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
            change->settings.leftMargins = kLeftMargins;
            change->settings.rightMargins = kRightMargins;
        }
        f.AddBlock(0, kBlock);
        ASSERT_EQ(f.Append("Hello world, said the page."), lc::kNoErr);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        // Both sets of entries are written into the quiet table before it is registered, so one
        // table serves the selection and the paste.
        SetTextSelectionEntries(&edit);
        SetCopyPasteEntries(&edit);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietView()), lc::kNoErr);
        // A defaults store is made just when the publication has none. A nonzero m_defaults then
        // tells TearDown that the store is this test's to close.
        if (CurrentPub().defaultsStore == 0) {
            ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
            CurrentPubChange()->defaultsStore = m_defaults;
        }
        lc::IgnoreCode(ClearUndo(), "each test starts with no undo");
        ResetTextEdit();
        TextEditState& t = TextEdit();
        t.selStoryId = f.StoryId();
        t.selStory = f.Story();
    }
    void TearDown() override
    {
        ResetClipboardForTests();
        ResetTextEdit();
        if (m_defaults != 0) {
            // The publication lets go of the store before it is closed, so it does not keep a
            // handle to a closed store.
            CurrentPubChange()->defaultsStore = 0;
            EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        }
        CurrentToolState() = kToolPointer;
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }

    ComposeFixture f;
    HSTORE m_defaults = 0;
};

TEST_F(PastedTextBlockTest, TheBlockLiesWithinTheMarginsOfThePageOnShow)
{
    // Positions lie between characters: "Hello " takes 0 to 5, so 6 to 11 covers the five letters
    // of "world". Both anchors sit at the same end of the range.
    TextEdit().anchor.position = TextEdit().extAnchor.position = 6;
    TextEdit().active.position = 11;   // "world"
    CurrentToolState() = kToolTextRange;
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    // Back on the pointer tool no text is being edited, which is the condition under which the
    // paste makes a block of its own.
    CurrentToolState() = kToolPointer;

    struct Case {
        std::uint16_t options;
        std::int16_t page;
        const ShortRect* margins;
    };
    const Case cases[] = {
        {kDefaultsDoubleSided, 2, &kLeftMargins},   // an even page of a double-sided publication
        {kDefaultsDoubleSided, 3, &kRightMargins},
        {0, 2, &kRightMargins},                     // single-sided: every page a right one
    };
    for (const Case& c : cases) {
        {
            CurrentPubChange change;
            change->settings.options = c.options;
            change->settings.currentPage = c.page;
        }
        // The count taken before the paste is also the index of the new block, because the block
        // is appended to the page's list.
        const std::uint32_t before = FSGetListElementCount(f.PageList(0));
        ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSGetListElementCount(f.PageList(0)), before + 1);
        SEGMENT block{};
        ASSERT_EQ(FSReadBytes(f.PageList(0), static_cast<std::int32_t>(before), 1, &block),
                  lc::kNoErr);
        ASSERT_EQ(GetSegKind(block), kSegKindText);
        const ShortRect bounds = block.bounds;
        EXPECT_EQ(bounds.left, c.margins->left) << "page " << c.page;
        EXPECT_EQ(bounds.top, c.margins->top) << "page " << c.page;
        // The right edge is checked as a bound and not as an equal value, so a block narrower than
        // the margins passes too.
        EXPECT_LE(bounds.right, c.margins->right) << "page " << c.page;
        // The tool is put back after the paste so that the next row again starts with no text
        // being edited.
        CurrentToolState() = kToolPointer;
    }
}

}  // namespace
