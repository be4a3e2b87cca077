// The link markers of a story's text as the running program's editing code asks about them:
// the hyperlinks table that start-up installs answers from the story itself, and a deletion
// planned over a link takes the link's item out of the publication's hyper-content.
#include "app/tests/ProgramRunFixture.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/ui/HyperlinksSelection.h"
#include "store/PubContext.h"
#include "store/services/HyperlinkServices.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TextLinksProgramTest : public ProgramRunTest {
protected:
    void SetUp() override { SetUpWithFile("textlinks.G65"); }
};

TEST_F(TextLinksProgramTest, TheLinkMarkerEntriesAnswerFromTheStory)
{
    RunWith(PubPath(), [](HWND) {
        ASSERT_NE(CurrentPub().store, 0u);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        // "\x12See\x12 the \x12index.": a link over "See" to an anchor before "index".
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        std::uint8_t type[kTypeSpecSize] = {}, para[kParaSpecSize] = {}, tab[kTabSpecSize] = {};
        const std::string text = "See the index.";
        ASSERT_EQ(InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(text.size()), text.data(),
                                     type, para, tab, nullptr, nullptr),
                  lc::kNoErr);
        LinkRef anchorRef{}, linkRef{};
        ASSERT_EQ(MarkTextForLink(story, false, 8, 13, type, para, tab, &anchorRef), lc::kNoErr);
        ASSERT_EQ(MarkTextForLink(story, true, 0, 3, type, para, tab, &linkRef), lc::kNoErr);
        const std::int32_t id = story->storyId;
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
        HcmContext* context = CurrentContext();
        ASSERT_NE(context, nullptr);
        SelectionRequest request;
        ASSERT_EQ(ApplyToSources(kApplyAnchor, context, {anchorRef}, &request), lc::kNoErr);
        request.destId = request.item;
        ASSERT_EQ(ApplyToSources(kApplyLinkSource, context, {linkRef}, &request), lc::kNoErr);
        const std::uint32_t link = request.item;

        const HyperlinkServices* links = nullptr;
        ASSERT_EQ(GetServices(&links), lc::kNoErr);
        const HSTORE store = CurrentPub().store;
        EXPECT_TRUE(links->isSourceMarkerAt(store, id, 0));
        EXPECT_FALSE(links->isSourceMarkerAt(store, id, 4)) << "a link end";
        EXPECT_TRUE(links->isAnchorMarkerAt(store, id, 10));
        EXPECT_FALSE(links->isAnchorMarkerAt(store, id, 0));
        EXPECT_TRUE(links->rangeHasLinkMarkers(store, id, 3, 6));
        EXPECT_FALSE(links->rangeHasLinkMarkers(store, id, 5, 10));
        // The whole link in a deletion: one piece from its start, its item gone.
        std::uint32_t piece = 99;
        std::int16_t open = 9;
        EXPECT_EQ(links->deleteTextLinks(store, id, 0, 6, &piece, &open), lc::kNoErr);
        EXPECT_EQ(piece, 0u);
        EXPECT_EQ(open, 0);
        HcmItem* item = nullptr;
        EXPECT_EQ(context->FindById(link, &item), kErrHcmNotFound);
    });
}

}  // namespace
