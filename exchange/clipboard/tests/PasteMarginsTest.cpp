// Where another program's text is pasted: over the margins of the page on show, a left page's
// own margins on a left page, the master's where it keeps margins of its own.
#include "exchange/clipboard/PasteSpecial.h"

#include "compose/tests/ComposeFixture.h"
#include "edit/TextSelection.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "store/AppDefaults.h"
#include "store/NeutralServices.h"
#include "store/services/EditServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/ToolState.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "store/DefaultsRecord.h"
#include "store/PageSwitching.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "tools/Autoflow.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const ShortRect kLeftMargins{-11160, -6840, -1440, 6840};
const ShortRect kRightMargins{1440, -6000, 11160, 6000};

bool Same(const ShortRect& a, const ShortRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PasteMargins, TheCurrentPagesOwnSideIsTaken)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    struct Case {
        std::uint16_t options;
        std::int16_t page;
        bool right;
    };
    const Case cases[] = {
        {0, 1, true},                        // single-sided: every page the right one
        {0, 2, true},
        {kDefaultsDoubleSided, 2, false},    // an even page is a left page
        {kDefaultsDoubleSided, 3, true},
        {static_cast<std::uint16_t>(kDefaultsDoubleSided | kDefaultsFacingPages), 4, false},
    };
    for (const Case& c : cases) {
        {
            CurrentPubChange change;
            change->settings.options = c.options;
            change->settings.currentPage = c.page;
            change->settings.leftMargins = kLeftMargins;
            change->settings.rightMargins = kRightMargins;
        }
        const ShortRect got = CurrentPageMargins();
        EXPECT_TRUE(Same(got, c.right ? kRightMargins : kLeftMargins))
            << "options " << c.options << " page " << c.page << ": " << got.left << ","
            << got.top << "," << got.right << "," << got.bottom;
    }
    // A master that keeps its own margins gives them.
    const ShortRect masters{-10000, -5000, -2000, 5000};
    {
        CurrentPubChange change;
        change->settings.options = kDefaultsDoubleSided;
        change->settings.currentPage = 2;
        SetMasterSideMargins(&change->master, 0, masters);
    }
    EXPECT_TRUE(Same(CurrentPageMargins(), masters));
}

}  // namespace

namespace {

HGLOBAL TextBlock(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

// Another program's text pasted on a left page makes its block inside that page's margins,
// not over the right page's.
TEST(PasteMargins, AnotherProgramsTextOnALeftPageStaysOnIt)
{
    ResetEditOps();
    ComposeFixture f;
    ASSERT_EQ(f.Build(1), lc::kNoErr);
    ASSERT_EQ(f.Fonts().Pub().AddLayerAndTransformLists(), lc::kNoErr);
    {
        CurrentPubChange change;
        change->settings.options = kDefaultsDoubleSided;
        change->settings.currentPage = 2;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
        change->settings.leftMargins = kLeftMargins;
        change->settings.rightMargins = kRightMargins;
    }
    EditServices edit = servicetest::QuietEdit();
    SetTextSelectionEntries(&edit);
    SetCopyPasteEntries(&edit);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ASSERT_EQ(RegisterServices(servicetest::QuietView()), lc::kNoErr);
    HSTORE defaults = 0;
    if (CurrentPub().defaultsStore == 0) {
        ASSERT_EQ(CreateDefaultsStore(&defaults), lc::kNoErr);
        CurrentPubChange()->defaultsStore = defaults;
    }
    CurrentToolState() = kToolPointer;
    ASSERT_TRUE(lc::win::OpenClipboard(0));
    ASSERT_TRUE(lc::win::EmptyClipboard());
    lc::win::SetClipboardData(lc::win::CF_TEXT, TextBlock("GPL\r\n"));
    ASSERT_TRUE(lc::win::CloseClipboard());
    const std::uint32_t before = FSGetListElementCount(f.PageList(0));
    EXPECT_EQ(PasteClipboardFormat(kClipText), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(f.PageList(0)), before + 1);
    SEGMENT block{};
    ASSERT_EQ(FSReadBytes(f.PageList(0), static_cast<std::int32_t>(before), 1, &block), lc::kNoErr);
    const ShortRect bounds = block.bounds;
    EXPECT_EQ(GetSegKind(block), kSegKindText);
    EXPECT_EQ(bounds.left, kLeftMargins.left);
    EXPECT_EQ(bounds.top, kLeftMargins.top);
    EXPECT_LE(bounds.right, kLeftMargins.right);
    ResetClipboardForTests();
    if (defaults != 0) {
        CurrentPubChange()->defaultsStore = 0;
        EXPECT_EQ(FSCloseStore(defaults, 1), lc::kNoErr);
    }
    CurrentToolState() = kToolPointer;
    EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
}

}  // namespace
