// Where another program's text is pasted: over the margins of the page on show, a left page's
// own margins on a left page, the master's where it keeps margins of its own.
#include "exchange/clipboard/PasteSpecial.h"

#include "exchange/clipboard/ClipText.h"

#include "compose/tests/ComposeFixture.h"
#include "edit/TextSelection.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "store/AppDefaults.h"
#include "store/NeutralServices.h"
#include "store/services/EditServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/Story.h"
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
#include <string>
#include <vector>

namespace {

// Left pages lie at negative x and right pages at positive x. Both areas are 9720 wide, but the
// heights are 13680 and 12000, so all four sides differ and a mix of the two rectangles cannot
// pass for either.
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
    // Whether the page number is even counts only when the double-sided option is set: page 2
    // takes the right margins without it and the left ones with it.
    const Case cases[] = {
        {0, 1, true},                        // single-sided: every page the right one
        {0, 2, true},
        {kDefaultsDoubleSided, 2, false},    // an even page is a left page
        {kDefaultsDoubleSided, 3, true},
        {static_cast<std::uint16_t>(kDefaultsDoubleSided | kDefaultsFacingPages), 4, false},
    };
    for (const Case& c : cases) {
        {
            // The surrounding block ends this change object's life before CurrentPageMargins reads
            // the settings.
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
        // Page 2 is a left page here, and side 0 is the side it reads. The page settings still
        // hold kLeftMargins from the loop, so the expected rectangle can come only from the
        // master.
        SetMasterSideMargins(&change->master, 0, masters);
    }
    EXPECT_TRUE(Same(CurrentPageMargins(), masters));
}

}  // namespace

namespace {

// Makes a movable global block, the kind clipboard data must be in, and locks it just for the
// copy. The caller owns it until Offer hands it to the clipboard.
HGLOBAL Block(const std::vector<std::uint8_t>& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The extra byte keeps the terminating zero, by which CF_TEXT marks its end: "GPL\r\n" becomes a
// block of 6 bytes.
HGLOBAL TextBlock(const char* text)
{
    return Block(std::vector<std::uint8_t>(text, text + std::strlen(text) + 1));
}

// A publication to paste another program's text into, with a left page current.
class ForeignTextPaste : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ResetClipboardFormatsForTests();
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        ASSERT_EQ(f.Fonts().Pub().AddLayerAndTransformLists(), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.options = kDefaultsDoubleSided;
            change->settings.currentPage = 2;
            // The limit encloses both margin areas, which together run from -11160 to 11160, so
            // either page could take the block.
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
            change->settings.leftMargins = kLeftMargins;
            change->settings.rightMargins = kRightMargins;
        }
        // Starts from quiet doubles and then puts the text selection and copy and paste entries
        // over them. The table is filled before it is registered.
        EditServices edit = servicetest::QuietEdit();
        SetTextSelectionEntries(&edit);
        SetCopyPasteEntries(&edit);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietView()), lc::kNoErr);
        // A store is made only when the publication has none. A nonzero m_defaults therefore means
        // that this fixture made the store and has to close it.
        if (CurrentPub().defaultsStore == 0) {
            ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
            CurrentPubChange()->defaultsStore = m_defaults;
        }
        CurrentToolState() = kToolPointer;
    }
    void TearDown() override
    {
        ResetClipboardForTests();
        ResetClipboardFormatsForTests();
        if (m_defaults != 0) {
            // The publication lets go of the store before it is closed, so it never refers to a
            // closed one.
            CurrentPubChange()->defaultsStore = 0;
            EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        }
        CurrentToolState() = kToolPointer;
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }
    // Emptying comes first, so that the given format is the only one on the clipboard. Once set,
    // the block belongs to the clipboard and the test must not free it.
    static void Offer(UINT format, HGLOBAL block)
    {
        ASSERT_TRUE(lc::win::OpenClipboard(0));
        ASSERT_TRUE(lc::win::EmptyClipboard());
        lc::win::SetClipboardData(format, block);
        ASSERT_TRUE(lc::win::CloseClipboard());
    }
    // The text block the paste added to the page, and its story's text.
    void PastedBlock(SEGMENT* block, std::string* text)
    {
        // Relies on Before having been called just ahead of the paste. Positions count from zero,
        // so with 3 objects before there must now be 4, and the new one is read at position 3.
        const std::uint32_t count = FSGetListElementCount(f.PageList(0));
        ASSERT_EQ(count, m_before + 1);
        ASSERT_EQ(FSReadBytes(f.PageList(0), static_cast<std::int32_t>(m_before), 1, block),
                  lc::kNoErr);
        ASSERT_EQ(GetSegKind(*block), kSegKindText);
        StoryStorage* story = nullptr;
        ASSERT_EQ(OpenStoryStorage(&f.Story()->context, block->text.storyId, 0, &story), lc::kNoErr);
        // The string gets its full length first, because the characters are read straight into its
        // buffer, one byte each.
        text->assign(StoryCharCount(story), '\0');
        EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text->size()),
                              text->data()),
                  lc::kNoErr);
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }
    // Call it before each paste that is to be checked; an old count would make PastedBlock fail or
    // look at the wrong object.
    void Before() { m_before = FSGetListElementCount(f.PageList(0)); }

    ComposeFixture f;
    HSTORE m_defaults = 0;
    std::uint32_t m_before = 0;
};

// Another program's text pasted on a left page makes its block inside that page's margins,
// not over the right page's.
TEST_F(ForeignTextPaste, TextOnALeftPageStaysOnIt)
{
    Offer(lc::win::CF_TEXT, TextBlock("GPL\r\n"));
    Before();
    EXPECT_EQ(PasteClipboardFormat(kClipText), lc::kNoErr);
    SEGMENT block{};
    std::string text;
    PastedBlock(&block, &text);
    // The line feed after the carriage return is dropped, and the terminating zero does not become
    // part of the story.
    EXPECT_EQ(text, "GPL\r");
    const ShortRect bounds = block.bounds;
    // The block starts at the top left corner of the left page's margins. Its right edge may fall
    // short of -1440 but not pass it, so it stays clear of the right page's area, which begins at
    // 1440.
    EXPECT_EQ(bounds.left, kLeftMargins.left);
    EXPECT_EQ(bounds.top, kLeftMargins.top);
    EXPECT_LE(bounds.right, kLeftMargins.right);
}

// A browser's bookmark pastes as its title; fields that do not end stop at their own 1,024
// bytes, and a record with no title pastes nothing.
TEST_F(ForeignTextPaste, ABookmarkPastesAsItsTitle)
{
    // No byte of this record is zero, so nothing but the field size can end a field. A u or an x
    // in the pasted text would mean that reading strayed out of the title.
    std::vector<std::uint8_t> record(kBookmarkRecordSize + 16, 'x');
    std::memset(record.data(), 'u', kBookmarkFieldSize);
    std::memset(record.data() + kBookmarkFieldSize, 'T', kBookmarkFieldSize);
    Offer(FormatOfCode(kClipBookmark), Block(record));
    EXPECT_EQ(FindFirstAvailableFormat(SystemClipboardOffers), kClipBookmark);
    Before();
    EXPECT_EQ(PasteClipboardFormat(kClipBookmark), lc::kNoErr);
    SEGMENT pasted{};
    std::string text;
    PastedBlock(&pasted, &text);
    EXPECT_EQ(text, std::string(kBookmarkFieldSize, 'T'));

    std::vector<std::uint8_t> untitled(kBookmarkRecordSize, 0);
    // Copies the 20 characters of the URL without a terminator; the zeros already in the record
    // end it and leave the title empty.
    std::memcpy(untitled.data(), "https://example.org/", 20);
    Offer(FormatOfCode(kClipBookmark), Block(untitled));
    Before();
    EXPECT_EQ(PasteClipboardFormat(kClipBookmark), kErrNothingToPaste);
    EXPECT_EQ(FSGetListElementCount(f.PageList(0)), m_before);
}

// A bookmark's title pastes linked to its URL: the hyperlinks are asked to link the new
// block, the pasted one of the selection, to the destination of the URL's name.
TEST_F(ForeignTextPaste, APastedBookmarkTitleLinksToItsUrl)
{
    // Static, so that the lambda put into the service table can reach it without a capture;
    // cleared because it would keep its entries if the test ran again in the same process.
    static std::vector<std::pair<std::int32_t, std::string>> links;
    links.clear();
    // Only the one entry is replaced; the others stay neutral.
    HyperlinkServices hyperlinks = NeutralHyperlinks();
    hyperlinks.linkObjectToNamed = [](const SEGMENT* seg, const char* name, bool* linked) {
        links.emplace_back(std::int32_t{seg->key}, name);
        *linked = true;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
    // The record starts as zeros, so a URL and a title shorter than their fields are both
    // terminated.
    const auto offer = [&](const std::string& url, const std::string& title) {
        std::vector<std::uint8_t> record(kBookmarkRecordSize, 0);
        std::memcpy(record.data(), url.data(), url.size());
        std::memcpy(record.data() + kBookmarkFieldSize, title.data(), title.size());
        Offer(FormatOfCode(kClipBookmark), Block(record));
    };
    std::vector<std::pair<std::int32_t, std::string>> want;
    for (const char* url : {"https://example.org/one", "http://example.org/two"}) {
        offer(url, "Example page");
        Before();
        ASSERT_EQ(PasteClipboardFormat(kClipBookmark), lc::kNoErr);
        SEGMENT pasted{};
        std::string text;
        PastedBlock(&pasted, &text);
        EXPECT_EQ(text, "Example page");
        // The key is taken from the block found on the page, not from the linking call, so the two
        // lists are built independently.
        want.emplace_back(std::int32_t{pasted.key}, url);
    }
    // Equality also covers order and number: one call for each paste, none missing or doubled.
    EXPECT_EQ(links, want) << "each time the block just pasted, though the first stays selected";
    // TearDown puts back only the edit services, so the recording entry has to be removed here or
    // it would stay registered for later tests.
    ASSERT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
}

}  // namespace
