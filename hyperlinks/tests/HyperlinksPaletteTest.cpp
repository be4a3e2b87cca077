// The hyperlinks palette over a publication: the selected objects of the page in view made
// anchors and link sources under the object tools, nothing under the text tools, and the info
// line naming the page of an item's object.
#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/tests/ItemHelpers.h"
#include "hyperlinks/ui/HyperlinksCommands.h"
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/services/EditServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs the palette's selection commands and its info line against a publication built by the
// fixture, with doubles standing in for the shell, tool and edit services. SetUp builds the
// publication and registers the services before it opens the page lists, adds objects and fetches
// the store's context. The tool state is one static that the registered service reads and the
// tests write, so SetUp puts it back to 6 before each test. Items are then made from the selection
// or added by hand, and looked up by their object's kind and key.
std::int16_t& ToolStateNow()
{
    static std::int16_t state = 6;
    return state;
}

// Page list 0 holds two selected objects and one that is not; page list 2 holds a box on another
// page, for telling page numbers apart.
class HyperlinksPaletteTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({}), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietShell()), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        // The state is read at each call, so a test can change the tool without registering the
        // service again.
        tools.toolState = [] { return ToolStateNow(); };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterHyperlinkServices(), lc::kNoErr);
        ToolStateNow() = 6;
        for (const std::int16_t id : m_pub.PageObjectListIds()) {
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
            m_pages.push_back(list);
        }
        // The third list is used below for the far object, so fewer than three would index past
        // the end.
        ASSERT_GE(m_pages.size(), 3u);
        const auto selected = [](SEGMENT* s) { s->flags |= kSegSelected; };
        m_selected = m_pub.AddObject(m_pages[0], kSegKindBox, selected);
        m_other = m_pub.AddObject(m_pages[0], kSegKindBox);
        m_second = m_pub.AddObject(m_pages[0], kSegKindEllipse, selected);
        m_farAway = m_pub.AddObject(m_pages[2], kSegKindBox);
        // Puts the first page in view; the selection commands work on the page in view, so the
        // objects of list 0 are the ones they see.
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        m_context = ContextOf(m_pub.Store(), true);
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override
    {
        // The context belongs to the store, so it is dropped while the store's lists are still
        // open.
        ForgetContext(m_pub.Store());
        for (const HSTORELIST list : m_pages)
            lc::IgnoreCode(FSCloseList(list), "test teardown");
    }
    std::uint32_t ItemOn(std::int32_t key, std::uint8_t kind) const
    {
        // The slots are destination, hyperlink and STOR. The destination wins over the hyperlink,
        // a STOR id is ignored, and 0 means neither was found.
        std::uint32_t ids[3] = {};
        lc::IgnoreCode(m_context->ClassifySource({kind, key, -1}, &ids[0], &ids[1], &ids[2]),
                       "none: zeros");
        return ids[0] != 0 ? ids[0] : ids[1];
    }

    PubFixture m_pub;
    std::vector<HSTORELIST> m_pages;
    // Not owned: obtained from ContextOf in SetUp and given up through ForgetContext in TearDown.
    HcmContext* m_context = nullptr;
    std::int32_t m_selected = -1, m_other = -1, m_second = -1, m_farAway = -1;
};

TEST_F(HyperlinksPaletteTest, TheSelectedObjectsOfThePageBecomeAnchorsUnderTheObjectTools)
{
    // A test request only reports whether something could be linked; the count of 0 shows it makes
    // no items.
    SelectionRequest test;
    test.firstOnly = true;
    ASSERT_EQ(ApplyToSelection(kApplyTest, m_context, &test), lc::kNoErr);
    EXPECT_TRUE(test.available);
    EXPECT_EQ(m_context->Count(), 0u);

    SelectionRequest request;
    ASSERT_EQ(ApplyToSelection(kApplyAnchor, m_context, &request), lc::kNoErr);
    EXPECT_NE(ItemOn(m_selected, kSegKindBox), 0u);
    EXPECT_NE(ItemOn(m_second, kSegKindEllipse), 0u);
    EXPECT_EQ(ItemOn(m_other, kSegKindBox), 0u) << "not selected";
    EXPECT_EQ(m_context->Count(), 2u);

    // The text tools and the tools without a selection offer nothing.
    for (const std::int16_t state : {3, 4, 5, 1, 30}) {
        SCOPED_TRACE(state);
        // The objects stay selected throughout, so the refusal comes from the tool state alone.
        ToolStateNow() = state;
        SelectionRequest none;
        EXPECT_EQ(ApplyToSelection(kApplyTest, m_context, &none), kErrNoLinkableSelection);
        EXPECT_FALSE(none.available);
    }
}

TEST_F(HyperlinksPaletteTest, TheInfoLineNamesThePageOfTheItemsObject)
{
    HcmItem* near = hcmtest::Add(*m_context, kHcmKindAnchor, {kSegKindBox, m_selected, -1}, "N");
    HcmItem* far = hcmtest::Add(*m_context, kHcmKindAnchor, {kSegKindBox, m_farAway, -1}, "F");
    // No object has the key 99999, so this item has no page to name.
    HcmItem* gone = hcmtest::Add(*m_context, kHcmKindAnchor, {kSegKindBox, 99999, -1}, "G");
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    const std::int16_t first = CurrentPub().settings.firstPageNumber;
    const std::string page = lc::ResText(13012);
    // The string is used as a printf format below, so it must hold the %s that takes the page.
    ASSERT_NE(page.find("%s"), std::string::npos) << "the Korean resources are read";
    const auto onPage = [&](const std::string& what) {
        char text[128];
        std::snprintf(text, sizeof text, page.c_str(), what.c_str());
        return std::string(text);
    };
    EXPECT_EQ(HyperlinksItemInfo(*m_context, near->id), onPage(std::to_string(first)));
    // Numbers count on from the publication's first page number: with a first page of 1, list 0 is
    // page 1 and list 2 is page 3.
    EXPECT_EQ(HyperlinksItemInfo(*m_context, far->id), onPage(std::to_string(first + 2)));
    EXPECT_EQ(HyperlinksItemInfo(*m_context, gone->id), onPage(lc::ResText(13055)));
    // Pasteboard and master pages replace the whole line, while page 0 keeps the usual line with
    // the text of 13055 in place of the number.
    EXPECT_EQ(InfoLineOfPage(kPasteboardPageNumber), lc::ResText(13045));
    EXPECT_EQ(InfoLineOfPage(65535), lc::ResText(13045));
    EXPECT_EQ(InfoLineOfPage(kPageNumberMaster), lc::ResText(13046));
    EXPECT_EQ(InfoLineOfPage(0), onPage(lc::ResText(13055)));
}

// A text item's page is the page of the text block holding its marker, as the layout finds
// the page of a text position; text placed nowhere or in an in-line graphic has none.
TEST_F(HyperlinksPaletteTest, TheInfoLineNamesThePageOfTheItemsText)
{
    LinkRef anchor{};
    // "linked " is seven characters long, so 7 to 12 marks "words".
    ASSERT_EQ(hcmtest::StoryWithAnchor("linked words", 7, 12, &anchor), lc::kNoErr);

    // Static, so that the lambda below can use them without a capture.
    static std::int32_t askedStory = -1, askedAt = -1;
    static std::int16_t answer = 0;
    EditServices edit = servicetest::QuietEdit();
    edit.findPageOfTextPos = [](std::int32_t storyId, std::int32_t position) {
        askedStory = storyId;
        askedAt = position;
        return answer;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    HcmItem* item = hcmtest::Add(*m_context, kHcmKindAnchor, anchor, "T");
    // Same story, but a marker id the story does not hold.
    HcmItem* lost =
        hcmtest::Add(*m_context, kHcmKindAnchor, {kHcmTextSource, anchor.key, anchor.id + 50}, "L");

    struct Case {
        std::int16_t answer;
        std::int32_t number;
    };
    // An ordinary page and the pasteboard pass through unchanged, the two codes for text without a
    // page become 0, and a master page becomes kPageNumberMaster.
    for (const Case c : {Case{3, 3}, Case{kPageOfTextInInline, 0}, Case{kPageOfTextNotPlaced, 0},
                         Case{kFirstMasterPageNumber, kPageNumberMaster},
                         Case{kPasteboardPageNumber, kPasteboardPageNumber}}) {
        answer = c.answer;
        // Reset for each case, so that a position left from the case before cannot satisfy the
        // check.
        askedAt = -1;
        EXPECT_EQ(TextItemPageNumber(item->source), c.number) << c.answer;
        EXPECT_EQ(askedStory, anchor.key);
        EXPECT_EQ(askedAt, 7) << "the anchor marker stands before the marked text";
    }
    // With 3 on offer from the service, a result of 0 can only come from the missing marker.
    answer = 3;
    askedAt = -1;
    EXPECT_EQ(TextItemPageNumber(lost->source), 0);
    EXPECT_EQ(askedAt, -1) << "no marker, no page asked for";
}

}  // namespace
