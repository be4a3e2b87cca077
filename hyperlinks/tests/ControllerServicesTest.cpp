// The controller's entries of the hyperlinks table on a real publication: hyperlinks handed
// between a frame and its content, the items checked against the markers of real stories, and
// the hyperlinks of a selected group carried into the group that absorbs it.
#include "hyperlinks/ControllerServices.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/tests/ItemHelpers.h"

#include "store/services/HyperlinkServices.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

namespace {

using hcmtest::Add;

constexpr LinkRef kGraphic{2, 40, -1};
constexpr LinkRef kFrame{3, 41, -1};

class ControllerServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(RegisterHyperlinkServices(), lc::kNoErr);
        ASSERT_EQ(GetServices(&m_links), lc::kNoErr);
        m_context = ContextOf(m_pub.Store(), true);
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override { ForgetContext(m_pub.Store()); }

    PubFixture m_pub;
    const HyperlinkServices* m_links = nullptr;
    HcmContext* m_context = nullptr;
};

// Into the frame, a class only the content carries moves to the frame and back out with it; a
// class both carry loses the content's item (kept in the removed list for an undo).
TEST_F(ControllerServicesTest, FrameContentHandsItsItemsToTheFrameAndTakesThemBack)
{
    HcmItem* link = Add(*m_context, kHcmKindHyperlink, kGraphic, "link");
    HcmItem* dest = Add(*m_context, kHcmKindAnchor, kGraphic, "content anchor");
    HcmItem* frameDest = Add(*m_context, kHcmKindAnchor, kFrame, "frame anchor");
    const std::uint32_t linkId = link->id, destId = dest->id;

    ASSERT_EQ(HandFrameItems(m_context, kGraphic, kFrame, true, true), lc::kNoErr);
    EXPECT_TRUE(link->source == kFrame);
    EXPECT_TRUE(link->movedLink);
    HcmItem* found = nullptr;
    EXPECT_NE(m_context->FindById(destId, &found), lc::kNoErr) << "the frame's anchor wins";
    EXPECT_EQ(m_context->RemovedCount(), 1u);
    EXPECT_TRUE(frameDest->source == kFrame);

    ASSERT_EQ(HandFrameItems(m_context, kGraphic, kFrame, false, true), lc::kNoErr);
    ASSERT_EQ(m_context->FindById(linkId, &found), lc::kNoErr);
    EXPECT_TRUE(found->source == kGraphic);
    EXPECT_FALSE(found->movedLink);
    EXPECT_TRUE(frameDest->source == kFrame) << "never moved: it stays with the frame";
}

// The content record of a frame goes: what it handed over stays the frame's, but for its STOR
// item, which goes with it.
TEST_F(ControllerServicesTest, ARemovedContentLeavesItsHyperlinkWithTheFrame)
{
    Add(*m_context, kHcmKindHyperlink, kGraphic, "link");
    Add(*m_context, kHcmKindStor, kGraphic, "story");
    SEGMENT content{};
    SetSegKind(&content, static_cast<std::uint8_t>(kGraphic.kind));
    content.key = kGraphic.key;
    SEGMENT frame{};
    SetSegKind(&frame, static_cast<std::uint8_t>(kFrame.kind));
    frame.key = kFrame.key;
    ASSERT_EQ(m_links->hyperContentConsent(&content, &frame, 0, true), lc::kNoErr);
    content.frameKey = kFrame.key;
    ASSERT_EQ(m_links->hyperContentRemoveItem(&content), lc::kNoErr);
    ASSERT_EQ(m_context->Count(), 1u);
    EXPECT_TRUE(m_context->At(0)->source == kFrame);
    EXPECT_FALSE(m_context->At(0)->movedLink);
    EXPECT_EQ(m_context->RemovedCount(), 1u);
}

// Items of text whose marker is gone are removed; those of a story that cannot be read stay.
TEST_F(ControllerServicesTest, VerifyingDropsOnlyTheItemsWhoseMarkerIsGone)
{
    LinkRef anchor{};
    ASSERT_EQ(hcmtest::StoryWithAnchor("an anchor here", 3, 9, &anchor), lc::kNoErr);
    const std::int32_t storyId = anchor.key;

    const std::uint32_t kept = Add(*m_context, kHcmKindAnchor, anchor, "kept")->id;
    const std::uint32_t gone =
        Add(*m_context, kHcmKindAnchor, {kHcmTextSource, storyId, anchor.id + 100}, "gone")->id;
    const std::uint32_t unread =
        Add(*m_context, kHcmKindAnchor, {kHcmTextSource, storyId + 1000, 1}, "unread")->id;
    const std::uint32_t object = Add(*m_context, kHcmKindAnchor, kGraphic, "object")->id;

    EXPECT_EQ(VerifyItems(m_context), 1u);
    HcmItem* found = nullptr;
    EXPECT_EQ(m_context->FindById(kept, &found), lc::kNoErr);
    EXPECT_NE(m_context->FindById(gone, &found), lc::kNoErr);
    EXPECT_EQ(m_context->FindById(unread, &found), lc::kNoErr);
    EXPECT_EQ(m_context->FindById(object, &found), lc::kNoErr);
    EXPECT_EQ(m_context->RemovedCount(), 1u) << "an undo can put it back";

    // While the page lists are held closed, the commit's rebinding reads nothing.
    const std::uint32_t again =
        Add(*m_context, kHcmKindAnchor, {kHcmTextSource, storyId, anchor.id + 200}, "held")->id;
    m_links->setHyperContentHold(1);
    EXPECT_EQ(m_links->rebindPublicationHyperlinks(), lc::kNoErr);
    EXPECT_EQ(m_context->FindById(again, &found), lc::kNoErr);
    m_links->setHyperContentHold(0);
    EXPECT_EQ(m_links->rebindPublicationHyperlinks(), lc::kNoErr);
    EXPECT_NE(m_context->FindById(again, &found), lc::kNoErr);
}

// One selected group that carries a hyperlink hands it to the new group; nothing else moves.
TEST_F(ControllerServicesTest, GroupingCarriesTheOneSelectedGroupsHyperlink)
{
    const std::int32_t group = m_pub.AddObject(m_pub.PageObjects(), kSegKindGroup, [](SEGMENT* s) {
        s->flags |= kSegSelected;
    });
    const std::int32_t other = m_pub.AddObject(m_pub.PageObjects(), kSegKindGroup);
    HcmItem* link = Add(*m_context, kHcmKindHyperlink, {kSegKindGroup, group, -1}, "grouped");
    HcmItem* stays = Add(*m_context, kHcmKindHyperlink, {kSegKindGroup, other, -1}, "not selected");

    std::uint32_t data = 0;
    ASSERT_EQ(m_links->prepareGroupHyperlinks(&data), lc::kNoErr);
    EXPECT_NE(data, 0u);
    ASSERT_EQ(m_links->mergeGroupHyperlinks(data, 777), lc::kNoErr);
    EXPECT_TRUE(link->source == (LinkRef{kSegKindGroup, 777, -1}));
    EXPECT_TRUE(stays->source == (LinkRef{kSegKindGroup, other, -1}));

    // A grouping without such a group carries nothing, even with the data of an older one.
    link->source = {kSegKindGroup, group + 5000, -1};
    ASSERT_EQ(m_links->prepareGroupHyperlinks(&data), lc::kNoErr);
    EXPECT_EQ(data, 0u);
    ASSERT_EQ(m_links->mergeGroupHyperlinks(1, 778), lc::kNoErr);
    EXPECT_TRUE(link->source == (LinkRef{kSegKindGroup, group + 5000, -1}));
}

}  // namespace
