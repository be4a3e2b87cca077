// Reaching a page's object list by the page's id, and a story's text block in it by key.
#include "store/PageObjectLists.h"

#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/PubFixture.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class PageObjectListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.pages = 3}), lc::kNoErr);
        const DEFAULTSREC& s = CurrentPub().settings;
        m_lists = PageListIds{s.pageListId, s.masterListId, s.pasteboardListId};
        ASSERT_GE(m_pub.PageIds().size(), 3u);
    }

    PubFixture m_pub;
    PageListIds m_lists;
};

TEST_F(PageObjectListsTest, ListIdsByPageAndNeighbour)
{
    const std::vector<std::int32_t>& pages = m_pub.PageIds();
    const std::vector<std::int16_t>& objects = m_pub.PageObjectListIds();
    const std::vector<std::int32_t>& masters = m_pub.MasterIds();
    const std::vector<std::int16_t>& masterObjects = m_pub.MasterObjectListIds();
    const std::size_t last = pages.size() - 1;
    struct Case {
        const char* what;
        std::int32_t pageId;
        bool onMaster;
        int beside;
        std::int16_t expected;
    };
    const Case cases[] = {
        {"first page", pages[0], false, 0, objects[0]},
        {"the page after the first", pages[0], false, 1, objects[1]},
        {"nothing before the first", pages[0], false, -1, -1},
        {"the page before the second", pages[1], false, -1, objects[0]},
        {"nothing after the last", pages[last], false, 1, -1},
        {"a master page", masters[1], true, 0, masterObjects[1]},
        {"a page id looked up among the masters", pages[0], true, 0, -1},
        {"an id no record has", 0x7FFF0000, false, 0, -1},
        {"the pasteboard", kPasteboardPageId, false, 0, m_pub.PasteboardId()},
        {"nothing beside the pasteboard", kPasteboardPageId, false, 1, -1},
    };
    for (const Case& c : cases) {
        std::int16_t id = 7;
        EXPECT_EQ(FindPageObjectListId(m_pub.Store(), m_lists, c.pageId, c.onMaster, c.beside,
                                       &id),
                  lc::kNoErr)
            << c.what;
        EXPECT_EQ(id, c.expected) << c.what;
    }
}

TEST_F(PageObjectListsTest, OpensThePageListAndRefusesOtherRecords)
{
    HSTORELIST list = 0;
    ASSERT_EQ(OpenPageObjectList(m_pub.Store(), m_lists, m_pub.PageIds()[1], false, 0, &list),
              lc::kNoErr);
    EXPECT_EQ(FSGetListId(list), m_pub.PageObjectListIds()[1]);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);

    list = 9;
    EXPECT_EQ(OpenPageObjectList(m_pub.Store(), m_lists, 0x7FFF0000, false, 0, &list),
              kErrStoreNoList);
    EXPECT_EQ(list, 0u);

    // A page-record list id that names an object list: its records are not read as pages.
    PageListIds wrong = m_lists;
    wrong.pages = m_pub.PageObjectListIds()[0];
    std::int16_t id = 7;
    EXPECT_EQ(FindPageObjectListId(m_pub.Store(), wrong, m_pub.PageIds()[0], false, 0, &id),
              kErrStoreDamaged);
    EXPECT_EQ(id, -1);
    // An object list id that names the page records: not opened as objects.
    list = 9;
    EXPECT_EQ(OpenObjectList(m_pub.Store(), m_lists.pages, 1, &list), kErrStoreDamaged);
    EXPECT_EQ(list, 0u);
    // A list that is not there passes the store's code.
    EXPECT_EQ(OpenObjectList(m_pub.Store(), 0x7000, 1, &list), kErrStoreNoList);
    EXPECT_EQ(list, 0u);
}

TEST_F(PageObjectListsTest, FindsTheStorysTextBlockAcrossStoreBlocks)
{
    HSTORELIST list = 0;
    ASSERT_EQ(OpenPageObjectList(m_pub.Store(), m_lists, m_pub.PageIds()[0], false, 0, &list),
              lc::kNoErr);
    constexpr std::int32_t kStory = 4100;
    // Enough objects before it that the list holds several store blocks; a text block of
    // another story with the same block key, and a box, come first.
    for (int i = 0; i < 600; ++i)
        m_pub.AddObject(list, kSegKindBox);
    const std::int32_t other = m_pub.AddTextBlock(list, kStory + 1, 77, -1);
    const std::int32_t wanted = m_pub.AddTextBlock(list, kStory, 77, -1);
    const std::int32_t second = m_pub.AddTextBlock(list, kStory, 77, -1);
    ASSERT_NE(other, 0);
    ASSERT_NE(second, 0);

    std::int32_t index = -1;
    SEGMENT found{};
    ASSERT_EQ(FindStoryTextBlock(kStory, 77, list, &index, &found), lc::kNoErr);
    EXPECT_EQ(index, FSIndexOfId(list, wanted));
    const std::int32_t key = found.key;
    EXPECT_EQ(key, wanted);
    EXPECT_EQ(FSGetListFields(list)->flags & kListLocked, 0);

    EXPECT_EQ(FindStoryTextBlock(kStory, 78, list, &index, nullptr), kErrStoreNoId);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FSGetListFields(list)->flags & kListLocked, 0);
    EXPECT_EQ(FindStoryTextBlock(kStory, 77, 0, &index, nullptr), lc::kErrRefused);
    EXPECT_EQ(FindStoryTextBlock(kStory, 77, list, nullptr, nullptr), lc::kErrRefused);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);

    // A list of other records is refused, never read as page objects.
    HSTORELIST pages = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), m_lists.pages, 0, &pages), lc::kNoErr);
    EXPECT_EQ(FindStoryTextBlock(kStory, 77, pages, &index, nullptr), kErrStoreDamaged);
    EXPECT_EQ(FSCloseList(pages), lc::kNoErr);
}

}  // namespace
