// Selected text of a real story marked as an anchor or a link source, and the palette finding
// the items of those markers again from a caret or a range in the text.
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "hyperlinks/TextLinkMarkers.h"

#include "hyperlinks/tests/ItemHelpers.h"

#include "store/PubContext.h"
#include "store/tests/PubFixture.h"
#include "text/GenStory.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TextLinkMarkersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        GetPubContext(&m_ctx);
    }
    void TearDown() override
    {
        if (m_story) {
            EXPECT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        }
    }
    // A new story of `text`, replacing the one before.
    void NewStory(const std::string& text)
    {
        if (m_story) {
            ASSERT_EQ(CloseStoryStorage(m_story), lc::kNoErr);
        }
        m_story = nullptr;
        ASSERT_EQ(CreateStory(&m_ctx, &m_story), lc::kNoErr);
        ASSERT_EQ(InsertTextWithRuns(m_story, -2, static_cast<std::uint16_t>(text.size()),
                                     text.data(), m_type, m_para, m_tab, nullptr, nullptr),
                  lc::kNoErr);
    }
    lc::ErrCode Mark(bool asSource, std::int32_t first, std::int32_t last, LinkRef* made)
    {
        return MarkTextForLink(m_story, asSource, first, last, m_type, m_para, m_tab, made);
    }
    std::string Text() const
    {
        std::string text(StoryCharCount(m_story), '\0');
        EXPECT_EQ(FSReadBytes(m_story->lists[kSlotChars], 0,
                              static_cast<std::uint32_t>(text.size()), text.data()),
                  lc::kNoErr);
        return text;
    }
    // "position:subtype" of each marker run, in order.
    std::string Markers() const
    {
        std::string out;
        std::int32_t end = 0;
        for (const MarkerRunView& run : ReadMarkerRuns(m_story)) {
            end += run.length;
            if (run.marker)
                out += std::to_string(end - 1) + ":" + std::to_string(run.subtype) + " ";
        }
        return out;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    StoryStorage* m_story = nullptr;
    std::uint8_t m_type[kTypeSpecSize] = {};
    std::uint8_t m_para[kParaSpecSize] = {};
    std::uint8_t m_tab[kTabSpecSize] = {};
};

TEST_F(TextLinkMarkersTest, SelectedTextTakesAnAnchorOrAStartAndAnEndMarker)
{
    struct Case {
        const char* what;
        bool asSource;
        std::int32_t first, last;
        lc::ErrCode result;
        const char* text;
        const char* markers;
    };
    const Case cases[] = {
        {"an anchor at a caret", false, 5, 5, lc::kNoErr, "Hello\x12 world", "5:10 "},
        {"an anchor over a range", false, 6, 11, lc::kNoErr, "Hello \x12world", "6:10 "},
        {"a link over a word", true, 6, 11, lc::kNoErr, "Hello \x12world\x12", "6:9 12:8 "},
        {"a link over all", true, 0, 11, lc::kNoErr, "\x12Hello world\x12", "0:9 12:8 "},
        {"no link at a caret", true, 4, 4, kErrNoLinkableSelection, "Hello world", ""},
        {"past the end", false, 3, 12, lc::kErrRefused, "Hello world", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewStory("Hello world");
        LinkRef made{0, -1, -1};
        EXPECT_EQ(Mark(c.asSource, c.first, c.last, &made), c.result);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Markers(), c.markers);
        if (c.result != lc::kNoErr)
            continue;
        // The reference names the story and the marker at the range's start.
        EXPECT_EQ(made.kind, kHcmTextSource);
        EXPECT_EQ(made.key, m_story->storyId);
        const std::vector<MarkerRunView> runs = ReadMarkerRuns(m_story);
        std::int32_t end = 0, id = -1;
        for (const MarkerRunView& run : runs)
            if ((end += run.length) == c.first + 1)
                id = run.id;
        EXPECT_NE(id, -1);
        EXPECT_EQ(made.id, id);
    }
}

// Links never overlap or nest: without the story's hyper-content a range holding a link's
// marker or lying inside a link gets no link of its own, and the story is left as it was.
TEST_F(TextLinkMarkersTest, ALinkIsRefusedOverOrInsideAnotherLink)
{
    NewStory("Hello world");
    LinkRef link{};
    ASSERT_EQ(Mark(true, 6, 11, &link), lc::kNoErr);   // "Hello \x12world\x12"
    const std::string before = Text();
    struct Case {
        std::int32_t first, last;
        lc::ErrCode result;
    } const cases[] = {
        {3, 8, kErrNoLinkableSelection},    // holds the start
        {10, 13, kErrNoLinkableSelection},  // holds the end
        {8, 10, kErrNoLinkableSelection},   // inside
        {0, 5, lc::kNoErr},                 // before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        LinkRef made{};
        EXPECT_EQ(Mark(true, c.first, c.last, &made), c.result);
        if (c.result != lc::kNoErr) {
            EXPECT_EQ(Text(), before);
        }
    }
    EXPECT_EQ(Markers(), "0:9 6:8 8:9 14:8 ");
    // An anchor may go inside a link.
    LinkRef anchor{};
    EXPECT_EQ(Mark(false, 10, 10, &anchor), lc::kNoErr);
    // A story with an index marker takes none.
    NewStory("Index");
    ASSERT_EQ(InsertLinkSourceMarker(m_story, m_type, m_para, m_tab, 2, 0xFFFF, -1, -1, -1, 0, 4,
                                     kMarkerIndexFirst),
              lc::kNoErr);
    EXPECT_EQ(Mark(false, 0, 0, &anchor), kErrStoryCannotLink);
    EXPECT_EQ(Mark(true, 0, 2, &anchor), kErrStoryCannotLink);
    EXPECT_EQ(Markers(), "2:2 ");
}

// With the story's hyper-content at hand a new link over other links makes them one: the text
// of the range becomes one link that keeps the first link's item and destination, the further
// links' items go; a range inside a link shrinks that link to it. Only markers: nothing.
TEST_F(TextLinkMarkersTest, ALinkOverOrInsideLinksMakesThemOne)
{
    struct Case {
        const char* what;
        std::int32_t first, last;
        lc::ErrCode result;
        const char* text;
        bool firstKept, secondKept;   // the items of "two"'s and "three"'s links
        int destination;              // of the link made: 1 or 2 (its kept item's), 0 none
    } const cases[] = {
        {"over both links", 5, 16, lc::kNoErr, "one \x12two three\x12 four", true, false, 1},
        {"from a link's start on", 2, 6, lc::kNoErr, "on\x12" "e t\x12wo \x12three\x12 four",
         true, true, 1},
        {"over a link's end", 14, 20, lc::kNoErr, "one \x12two\x12 thr\x12" "ee fo\x12ur", true,
         true, 2},
        {"inside a link", 12, 14, lc::kNoErr, "one \x12two\x12 t\x12hr\x12" "ee four", true, true,
         2},
        {"only a marker", 8, 9, kErrNoLinkableSelection, "one \x12two\x12 \x12three\x12 four", true,
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewStory("one two three four");
        HcmContext context(1);
        const std::uint32_t dest[2] = {
            hcmtest::Add(context, kHcmKindUrl, {-1, -1, -1}, "http://one.example/")->id,
            hcmtest::Add(context, kHcmKindUrl, {-1, -1, -1}, "http://two.example/")->id};
        std::uint32_t links[2] = {};
        LinkRef ref{};
        SelectionRequest request;
        request.quiet = true;
        ASSERT_EQ(Mark(true, 4, 7, &ref), lc::kNoErr);
        request.destId = dest[0];
        ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {ref}, &request), lc::kNoErr);
        links[0] = request.item;
        ASSERT_EQ(MarkTextForLink(m_story, true, 10, 15, m_type, m_para, m_tab, &ref), lc::kNoErr);
        request.destId = dest[1];
        ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {ref}, &request), lc::kNoErr);
        links[1] = request.item;
        ASSERT_EQ(Text(), "one \x12two\x12 \x12three\x12 four");

        std::vector<MarkEdit> edits;
        LinkRef made{0, -1, -1};
        EXPECT_EQ(MarkTextForLink(m_story, true, c.first, c.last, m_type, m_para, m_tab, &made,
                                  &context, &edits),
                  c.result);
        EXPECT_EQ(Text(), c.text);
        HcmItem* item = nullptr;
        EXPECT_EQ(context.FindById(links[0], &item) == lc::kNoErr, c.firstKept);
        EXPECT_EQ(context.FindById(links[1], &item) == lc::kNoErr, c.secondKept);
        if (c.destination == 0) {
            EXPECT_TRUE(edits.empty());
            continue;
        }
        // The edits noted add up to the change of the text's length.
        std::int32_t delta = 0;
        for (const MarkEdit& e : edits)
            delta += e.delta;
        EXPECT_EQ(delta, static_cast<std::int32_t>(Text().size()) - 22);
        // The kept item stands on the new start marker and leads where it led.
        std::uint32_t ids[3] = {};
        ASSERT_EQ(context.ClassifySource(made, &ids[0], &ids[1], &ids[2]), lc::kNoErr);
        EXPECT_EQ(ids[1], links[c.destination - 1]);
        ASSERT_EQ(context.FindById(ids[1], &item), lc::kNoErr);
        ASSERT_FALSE(item->Refs().empty());
        EXPECT_EQ(item->Refs().front()->id, dest[c.destination - 1]);
        // A caret just after the new start marker finds the link.
        std::int32_t end = 0, at = -1;
        for (const MarkerRunView& run : ReadMarkerRuns(m_story))
            if ((end += run.length) > 0 && run.marker && run.id == made.id)
                at = end - 1;
        ASSERT_NE(at, -1);
        EXPECT_EQ(TextSourcesInRange(ReadMarkerRuns(m_story), m_story->storyId, at + 1, at + 1),
                  std::vector<LinkRef>{made});
    }
}

// The palette's side: a hyperlink and an anchor made on marked text, then a caret or a range
// in the text finds their items through the story's marker runs.
TEST_F(TextLinkMarkersTest, TheTextSelectionFindsTheItemsOfTheMarkedText)
{
    NewStory("See the index here.");
    HcmContext context(1);
    SelectionRequest request;
    LinkRef anchorRef{};
    ASSERT_EQ(Mark(false, 8, 13, &anchorRef), lc::kNoErr);   // "index"
    ASSERT_EQ(ApplyToSources(kApplyAnchor, &context, {anchorRef}, &request), lc::kNoErr);
    const std::uint32_t anchor = request.item;
    LinkRef linkRef{};
    ASSERT_EQ(Mark(true, 0, 3, &linkRef), lc::kNoErr);   // "See"
    request.destId = anchor;
    ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {linkRef}, &request), lc::kNoErr);
    const std::uint32_t link = request.item;
    ASSERT_EQ(Text(), "\x12See\x12 the \x12index here.");
    const std::int32_t story = m_story->storyId;
    struct Case {
        const char* what;
        std::int32_t first, last;
        std::uint32_t selected;   // 0: none or several
        std::size_t sources;
    } const cases[] = {
        {"a caret in the link", 2, 2, link, 1},
        {"the link's word", 1, 4, link, 1},
        {"a caret in plain text", 6, 6, 0, 0},
        {"the anchor's word", 10, 15, anchor, 1},
        {"both", 0, 15, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LinkRef> sources =
            TextSourcesInRange(ReadMarkerRuns(m_story), story, c.first, c.last);
        EXPECT_EQ(sources.size(), c.sources);
        EXPECT_EQ(MarkItemsOfSources(&context, sources), c.selected);
    }
}

// The markers the editing code asks about, and a deletion done piece by piece as the editing
// code does it (from the end back, each piece after its links): a link wholly in the range goes
// with its item; a marker whose partner stays outside goes alone and takes its link's item; an
// anchor's item goes with it; plain text takes nothing.
TEST_F(TextLinkMarkersTest, DeletedTextTakesTheItemsOfTheMarkersItHolds)
{
    struct Case {
        const char* what;
        std::uint32_t first, last;
        const char* text;
        bool linkKept, anchorKept;
    } const cases[] = {
        {"plain text", 5, 8, "\x12See\x12" "e \x12index here.", true, true},
        {"the whole link", 0, 5, " the \x12index here.", false, true},
        {"the link's end and after", 2, 7, "\x12She \x12index here.", false, true},
        {"the anchor and its word", 10, 16, "\x12See\x12 the  here.", true, false},
        {"everything", 0, 22, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewStory("See the index here.");
        HcmContext context(1);
        SelectionRequest request;
        LinkRef anchorRef{}, linkRef{};
        ASSERT_EQ(Mark(false, 8, 13, &anchorRef), lc::kNoErr);
        ASSERT_EQ(ApplyToSources(kApplyAnchor, &context, {anchorRef}, &request), lc::kNoErr);
        const std::uint32_t anchor = request.item;
        ASSERT_EQ(Mark(true, 0, 3, &linkRef), lc::kNoErr);
        request.destId = anchor;
        ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {linkRef}, &request), lc::kNoErr);
        const std::uint32_t link = request.item;
        ASSERT_EQ(Text(), "\x12See\x12 the \x12index here.");
        std::uint8_t subtype = 0;
        std::int32_t id = -1;
        EXPECT_TRUE(FindMarkerAt(m_story, 0, &subtype, &id));
        EXPECT_EQ(subtype, kMarkerLinkStart);
        EXPECT_EQ(id, linkRef.id);
        EXPECT_FALSE(FindMarkerAt(m_story, 1, &subtype, &id));
        EXPECT_EQ(RangeHoldsLinkMarkers(m_story, c.first, c.last),
                  std::string(c.what) != "plain text");
        std::uint32_t end = c.last;
        for (int guard = 0; end > c.first && guard < 10; ++guard) {
            std::uint32_t piece = c.first;
            std::int16_t open = 0;
            ASSERT_EQ(PlanLinkPieceDeletion(m_story, &context, c.first, end, &piece, &open),
                      lc::kNoErr);
            ASSERT_GE(piece, c.first);
            ASSERT_LT(piece, end);
            ASSERT_EQ(DeleteStoryText(m_story, static_cast<std::int32_t>(piece),
                                      static_cast<std::int32_t>(end - piece)),
                      lc::kNoErr);
            end = piece;
        }
        EXPECT_EQ(end, c.first);
        EXPECT_EQ(Text(), c.text);
        HcmItem* item = nullptr;
        EXPECT_EQ(context.FindById(link, &item) == lc::kNoErr, c.linkKept);
        EXPECT_EQ(context.FindById(anchor, &item) == lc::kNoErr, c.anchorKept);
    }
}

// A deleted link comes back as an undo gives its text back: the text kept in another story
// (the markers' copies there have ids of their own) and copied back, the link's item is put
// back from the removed list on the new start marker, and it leads to the anchor again.
TEST_F(TextLinkMarkersTest, TextPutBackByAnUndoGetsItsLinksBack)
{
    NewStory("See the index here.");
    HcmContext context(1);
    SelectionRequest request;
    LinkRef anchorRef{}, linkRef{};
    ASSERT_EQ(Mark(false, 8, 13, &anchorRef), lc::kNoErr);
    ASSERT_EQ(ApplyToSources(kApplyAnchor, &context, {anchorRef}, &request), lc::kNoErr);
    const std::uint32_t anchor = request.item;
    ASSERT_EQ(Mark(true, 0, 3, &linkRef), lc::kNoErr);
    request.destId = anchor;
    ASSERT_EQ(ApplyToSources(kApplyLinkSource, &context, {linkRef}, &request), lc::kNoErr);
    const std::uint32_t link = request.item;
    // The whole link deleted, its text kept first as the typing undo keeps it.
    StoryStorage* kept = nullptr;
    ASSERT_EQ(CreateStory(&m_ctx, &kept), lc::kNoErr);
    std::uint32_t piece = 0;
    std::int16_t open = 0;
    ASSERT_EQ(PlanLinkPieceDeletion(m_story, &context, 0, 5, &piece, &open), lc::kNoErr);
    ASSERT_EQ(piece, 0u);
    ASSERT_EQ(CopyStoryText(m_story, kept, 0, 5, 0), lc::kNoErr);
    ASSERT_EQ(DeleteStoryText(m_story, 0, 5), lc::kNoErr);
    HcmItem* item = nullptr;
    ASSERT_EQ(context.FindById(link, &item), kErrHcmNotFound);
    // Undo: the text copied back.
    ASSERT_EQ(CopyStoryText(kept, m_story, 0, 5, 0), lc::kNoErr);
    ASSERT_EQ(Text(), "\x12See\x12 the \x12index here.");
    ASSERT_EQ(RestoreTextLinks(m_story, &context, 0, 5), lc::kNoErr);
    ASSERT_EQ(context.FindById(link, &item), lc::kNoErr);
    const std::vector<LinkRef> bound = BoundMarkersInRange(m_story, 0, 5);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(item->source, bound[0]);
    EXPECT_EQ(MarkItemsOfSources(&context, {bound[0]}), link);
    // The marker forgot its old id: a second restore finds nothing to do.
    ASSERT_EQ(RestoreTextLinks(m_story, &context, 0, 5), lc::kNoErr);
    EXPECT_EQ(context.FindById(link, &item), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(kept), lc::kNoErr);
}

// Pasted text whose links did not come with it: what is left of their markers is dead, so a
// link end pasted into another link no longer ends that link there.
TEST_F(TextLinkMarkersTest, PastedLinkMarkersWithoutTheirLinksAreDead)
{
    NewStory("one two three");
    LinkRef link{};
    ASSERT_EQ(Mark(true, 0, 13, &link), lc::kNoErr);   // "\x12one two three\x12"
    // A pasted end (its start stayed behind) and a pasted anchor at 4 and 9.
    for (const std::int32_t at : {4, 9})
        ASSERT_EQ(InsertLinkSourceMarker(m_story, m_type, m_para, m_tab, at, 0xFFFF, -1, -1, -1, 0,
                                         9, at == 4 ? kMarkerLinkEnd : kMarkerTextAnchor),
                  lc::kNoErr);
    const std::int32_t story = m_story->storyId;
    ASSERT_EQ(Markers(), "0:9 4:8 9:10 16:8 ");
    EXPECT_EQ(TextSourcesInRange(ReadMarkerRuns(m_story), story, 12, 12).size(), 0u)
        << "the pasted end cut the link short";
    EXPECT_EQ(MarkDeadLinkMarkers(m_story, 2, 12), 2u);
    EXPECT_EQ(Markers(), "0:9 4:13 9:13 16:8 ");
    EXPECT_FALSE(RangeHoldsLinkMarkers(m_story, 2, 12));
    const std::vector<LinkRef> sources = TextSourcesInRange(ReadMarkerRuns(m_story), story, 12, 12);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], link);
}

}  // namespace
