// The page of a text position: the text block holding it, its page's number (or its master's),
// and the special pages of a story never composed, a position no block holds and a story on a
// hidden layer; through the edit table as the story editor asks.
#include "edit/StyleReformat.h"
#include "edit/TextLocate.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class TextPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = Options(), .pages = 3}), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
    }

    virtual std::uint16_t Options() const { return 0; }

    // A story of two blocks of five characters, the first on page index 0, the second on
    // master `master` (-1: page index `pageIndex`); composed when `placed`. Its id; the
    // second block's entry id in *second.
    std::int32_t MakeStory(bool placed, int master, std::int32_t* second,
                           std::size_t pageIndex = 2)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        EXPECT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        if (!story)
            return -1;
        const char text[] = "abcdefghij";
        EXPECT_EQ(InsertStoryText(story, -2, 10, text, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr),
                  lc::kNoErr);
        BlockEntry first{};
        first.charCount = 5;
        first.pageId = m_pub.PageIds()[0];
        BlockEntry other = first;
        if (master >= 0) {
            other.pageId = m_pub.MasterIds()[static_cast<std::size_t>(master)];
            other.flags = kBlockEntryOnMaster;
        } else {
            other.pageId = m_pub.PageIds()[pageIndex];
        }
        for (const BlockEntry& entry : {first, other})
            EXPECT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry), lc::kNoErr);
        *second = FSIdAtIndex(story->lists[kSlotBlocks], 1);
        if (placed) {
            EXPECT_EQ(SetStoryStateBits(story, 1, 0, 0), lc::kNoErr);
        }
        const std::int32_t id = story->storyId;
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return id;
    }
    static std::int16_t PageOf(std::int32_t storyId, std::int32_t position)
    {
        const EditServices* edit = nullptr;
        EXPECT_EQ(GetServices(&edit), lc::kNoErr);
        return edit ? edit->findPageOfTextPos(storyId, position) : -1;
    }


    // The second block put on a new hidden layer in the object list of page index
    // `listIndex` (where it stands).
    void HideSecondBlock(std::int32_t story, std::int32_t second, std::size_t listIndex)
    {
        LAYERREC hidden{};
        std::strncpy(hidden.name, "Hidden", sizeof hidden.name - 1);
        ASSERT_EQ(AddLayerRecord(CurrentPub().store, CurrentPub().settings.layerListId, -2,
                                 &hidden, 0),
                  lc::kNoErr);
        InvalidateLayerCache();
        HSTORELIST objects = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_pub.PageObjectListIds()[listIndex], 1, &objects),
                  lc::kNoErr);
        const std::int32_t block = m_pub.AddTextBlock(objects, story, second, -1);
        auto* seg =
            reinterpret_cast<SEGMENT*>(FSLockElement(objects, FSIndexOfId(objects, block), 1));
        ASSERT_NE(seg, nullptr);
        seg->layerKey = hidden.key;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(objects)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(objects), lc::kNoErr);
        ASSERT_EQ(FSCloseList(objects), lc::kNoErr);
    }

    PubFixture m_pub;
};

// Facing pages from page 1: page 1 alone, pages 2 and 3 a spread kept in page 3's list.
class FacingTextPageTest : public TextPageTest {
protected:
    std::uint16_t Options() const override { return kDefaultsDoubleSided | kDefaultsFacingPages; }
};

TEST_F(TextPageTest, APositionGivesThePageOfTheBlockThatHoldsIt)
{
    std::int32_t second = -1;
    const std::int32_t story = MakeStory(true, -1, &second);
    const std::int16_t firstPage = CurrentPub().settings.firstPageNumber;
    struct Case {
        std::int32_t position;
        std::int16_t page;
    };
    const Case cases[] = {
        {0, firstPage},
        {4, firstPage},
        {5, static_cast<std::int16_t>(firstPage + 2)},
        {10, static_cast<std::int16_t>(firstPage + 2)},   // the text's end: its last block
        {11, kPageOfTextInInline},                        // no block holds it (id -3)
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageOf(story, c.position), c.page) << c.position;

    const std::int32_t unplaced = MakeStory(false, -1, &second);
    EXPECT_EQ(PageOf(unplaced, 0), kPageOfTextNotPlaced) << "never composed";
}

TEST_F(TextPageTest, TextOnAMasterGivesTheMastersNumber)
{
    std::int32_t second = -1;
    const std::int32_t story = MakeStory(true, 1, &second);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* open = nullptr;
    ASSERT_EQ(OpenStoryStorage(&ctx, story, 0, &open), lc::kNoErr);
    std::int16_t page = -1;
    bool master = false;
    EXPECT_EQ(FindPageOfTextPos(open, 7, &page, &master), lc::kNoErr);
    EXPECT_TRUE(master);
    EXPECT_EQ(page, kFirstMasterPageNumber + 1);
    EXPECT_EQ(FindPageOfTextPos(open, 2, &page, &master), lc::kNoErr);
    EXPECT_FALSE(master);
    EXPECT_EQ(CloseStoryStorage(open), lc::kNoErr);
}

TEST_F(TextPageTest, TextOnAHiddenLayerIsOnNoPage)
{
    std::int32_t second = -1;
    const std::int32_t story = MakeStory(true, -1, &second);
    HideSecondBlock(story, second, 2);
    EXPECT_EQ(PageOf(story, 7), 0x7FF5);
    EXPECT_EQ(PageOf(story, 2), CurrentPub().settings.firstPageNumber) << "the first block's layer";
    {
        CurrentPubChange change;
        change->settings.options1422 |= 0x0100;   // the pages of text without the layer test
    }
    EXPECT_EQ(PageOf(story, 7), CurrentPub().settings.firstPageNumber + 2);
}

TEST_F(FacingTextPageTest, TheLeftPageOfASpreadIsTestedInTheSpreadsList)
{
    // The second block on page 2, the left page of the spread 2-3, whose objects page 3 keeps.
    std::int32_t second = -1;
    const std::int32_t story = MakeStory(true, -1, &second, 1);
    EXPECT_EQ(PageOf(story, 7), CurrentPub().settings.firstPageNumber + 1) << "shown layers";
    HideSecondBlock(story, second, 2);
    EXPECT_EQ(PageOf(story, 7), 0x7FF5) << "on a hidden layer in the spread's list";
    EXPECT_EQ(PageOf(story, 2), CurrentPub().settings.firstPageNumber) << "page 1 stands alone";
}

}  // namespace
