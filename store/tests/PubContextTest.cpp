/*
 * Walks the objects of a small publication and checks which ones come, in what order, and what the
 * iterator says about each. The fixture builds the lists and names the objects by key, then
 * GetPubContext puts the list handles into the context that the walks start from. A walk is
 * FirstSegment, then NextSegment until it returns null, then EndSegIter; its flags choose the
 * lists and kinds visited. Tests that delete, save positions or provoke errors drive the iterator
 * themselves, and the last test checks how the context is filled.
 */
#include "store/PubContext.h"

#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A page with a box A, a group G, a text block T with inline objects, a frame F holding a
// content C, and a master page with M1 and M2.
//
// The story's inline list holds, in order: I1 (in T), a run without object, I2 (in T), I3 (in
// another block), an overset I4.
class WalkTest : public testing::Test {
protected:
    // Ties the runs to the text block T, which is added with the same id. No text block on the
    // page has kOtherBlock, so I3 and I4 turn up in story walks but not in page walks.
    static constexpr std::int32_t kBlockT = 500;
    static constexpr std::int32_t kOtherBlock = 99;

    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        m_story = m_pub.AddStory({{3, true, kBlockT, kInlinePlaced},
                                  {4, false, kBlockT, kInlinePlaced},
                                  {5, true, kBlockT, kInlinePlaced},
                                  {6, true, kOtherBlock, kInlinePlaced},
                                  {7, true, kOtherBlock, kInlineOverset}});
        // Five runs but four keys: the run without an object gets none, so the keys do not line up
        // with the run indexes.
        ASSERT_EQ(m_story.keys.size(), 4u);
        Name(m_story.keys[0], "I1");
        Name(m_story.keys[1], "I2");
        Name(m_story.keys[2], "I3");
        Name(m_story.keys[3], "I4");
        // The order of these calls is the order of the lists and so of the expected walks. G must
        // stay second on the page, because a later test finds it at index 1.
        Name(m_pub.AddObject(m_pub.PageObjects(), kSegKindBox), "A");
        Name(m_pub.AddObject(m_pub.PageObjects(), kSegKindGroup), "G");
        Name(m_pub.AddTextBlock(m_pub.PageObjects(), m_story.id, kBlockT, m_story.inlineId), "T");
        const auto [frame, content] = m_pub.AddFrame(m_pub.PageObjects(), kSegKindText);
        Name(frame, "F");
        Name(content, "C");
        Name(m_pub.AddObject(m_pub.MasterObjects(), kSegKindBox), "M1");
        Name(m_pub.AddObject(m_pub.MasterObjects(), kSegKindLine), "M2");
        GetPubContext(&m_ctx);
    }

    void Name(std::int32_t key, const char* name) { m_names[key] = name; }

    std::string NameOf(const SEGMENT* seg)
    {
        // Copied into a local because find takes its argument by reference.
        const std::int32_t key = seg->key;
        const auto found = m_names.find(key);
        // An object the test did not name shows as "?" and its key, so a failed comparison still
        // tells which one came.
        return found == m_names.end() ? "?" + std::to_string(key) : found->second;
    }

    // The names of the objects a whole walk returns.
    std::vector<std::string> Walk(std::uint16_t flags, std::int32_t start = 0,
                                  std::int32_t step = 1)
    {
        std::vector<std::string> seen;
        SEGITER it;
        for (SEGMENT* seg = FirstSegment(&it, &m_ctx, flags, start, step); seg;
             seg = NextSegment(&it, step)) {
            seen.push_back(NameOf(seg));
            // Ends a walk that would go round forever, which then fails the comparison and does
            // not hang the run.
            if (seen.size() > 100)
                break;
        }
        EndSegIter(&it);
        // The error can still be read after EndSegIter. The unary plus makes a copy, since the
        // test macro takes its arguments by reference and the iterator is packed.
        EXPECT_EQ(+it.error, lc::kNoErr);
        return seen;
    }

    PubFixture m_pub;
    PubFixture::Story m_story;
    PUBCONTEXT m_ctx{};
    std::map<std::int32_t, std::string> m_names;
};

using Names = std::vector<std::string>;

TEST_F(WalkTest, EveryFlagSetInUseVisitsInItsOrder)
{
    // Read bit by bit, the rows show 0x0001 giving page objects other than groups, 0x0100 groups,
    // 0x0002 inline objects, 0x0200 frame contents and 0x0010 the master page after the page.
    // Inline objects come just before their text block and a content just before its frame. 0x0004
    // walks stories and not the page.
    const struct {
        std::uint16_t flags;
        Names expected;
    } cases[] = {
        {0x0001, {"A", "T", "F"}},
        {0x0002, {"I1", "I2"}},
        {0x0003, {"A", "I1", "I2", "T", "F"}},
        {0x0011, {"A", "T", "F", "M1", "M2"}},
        {0x0041, {"A", "T", "F"}},
        {0x0100, {"G"}},
        {0x0101, {"A", "G", "T", "F"}},
        {0x0103, {"A", "G", "I1", "I2", "T", "F"}},
        {0x0113, {"A", "G", "I1", "I2", "T", "F", "M1", "M2"}},
        {0x0201, {"A", "T", "C", "F"}},
        {0x0203, {"A", "I1", "I2", "T", "C", "F"}},
        {0x0301, {"A", "G", "T", "C", "F"}},
        {0x0303, {"A", "G", "I1", "I2", "T", "C", "F"}},
        {0x0311, {"A", "G", "T", "C", "F", "M1", "M2"}},
        // Story walks: every present run of a story whose inline objects are not hidden.
        {0x0004, {"I1", "I2", "I3", "I4"}},
        {0x0006, {"I1", "I2", "I3", "I4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.flags), c.expected) << "flags 0x" << std::hex << c.flags;
}

TEST_F(WalkTest, BackwardWalksTakeTheMasterFromItsEndThenThePage)
{
    // A start of -2 with a step of -1 begins at the last object. The content still comes before
    // its frame in this direction, as the last of these checks shows: C, then F.
    EXPECT_EQ(Walk(0x0011, -2, -1), (Names{"M2", "M1", "F", "T", "A"}));
    EXPECT_EQ(Walk(0x0001, -2, -1), (Names{"F", "T", "A"}));
    EXPECT_EQ(Walk(0x0301, -2, -1), (Names{"C", "F", "T", "G", "A"}));
}

TEST_F(WalkTest, StatesSayWhatIsCurrent)
{
    std::map<std::string, std::uint16_t> states;
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0313, 0, 1); seg; seg = NextSegment(&it, 1))
        states[NameOf(seg)] = GetSegIterPos(&it, nullptr);
    // Masking with both bits and comparing with one proves that the other is clear: the iterator
    // is on the content or on the frame, not on both.
    EXPECT_EQ(states["C"] & (kIterContent | kIterFrame), kIterContent);
    EXPECT_EQ(states["F"] & (kIterContent | kIterFrame), kIterFrame);
    EXPECT_EQ(states["I1"] & (kIterInline | kIterObject), kIterInline);
    EXPECT_EQ(states["T"] & (kIterInline | kIterObject), kIterObject);
    EXPECT_EQ(states["M1"] & kIterInSecondList, kIterInSecondList);
    EXPECT_EQ(states["A"] & kIterInSecondList, 0);
    EXPECT_NE(states["T"] & kIterGroupSeen, 0);   // stays once a group came by
}

TEST_F(WalkTest, InlineObjectsCarryTheirStoryAndTextOffset)
{
    SEGITER it;
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;   // story id, text offset
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0002, 0, 1); seg; seg = NextSegment(&it, 1)) {
        const std::int32_t storyId = it.storyId;   // out of the packed iterator
        const std::int32_t offset = it.textOffset;
        seen.emplace_back(storyId, offset);
        ASSERT_NE(CurInlineObjectRun(&it), nullptr);
        // The returned segment lies inside the run itself at a fixed offset and is not a copy, so
        // writing to it changes the stored run.
        EXPECT_EQ(CurInlineObjectRun(&it) + kInlineRunSegmentAt,
                  reinterpret_cast<std::uint8_t*>(seg));
    }
    // The offset adds up the runs' first numbers up to and including the object's own: 3 for I1,
    // then 3 + 4 + 5 = 12 for I2. The run without an object counts too.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{m_story.id, 3},
                                                                        {m_story.id, 12}}));
}

TEST_F(WalkTest, StoryWalkOfAHiddenStoryReturnsOnlyUnplacedObjects)
{
    PubFixture::Story hidden =
        m_pub.AddStory({{1, true, 7, kInlinePlaced},
                        {1, true, 7, kInlineNotPlaced},
                        {1, true, 7, kInlineOverset},
                        {1, true, 7, kInlinePlaced}},
                       kStoryInlineHidden);
    const char* names[] = {"H1", "H2", "H3", "H4"};
    for (std::size_t i = 0; i < hidden.keys.size(); ++i)
        Name(hidden.keys[i], names[i]);
    // H1 is left out because it is placed. H4 is marked as placed too, but it follows the overset
    // H3 and is still returned.
    EXPECT_EQ(Walk(0x0004), (Names{"I1", "I2", "I3", "I4", "H2", "H3", "H4"}));
    // Adding 0x0002 brings H1 back, so the hidden story gives all of its objects.
    EXPECT_EQ(Walk(0x0006), (Names{"I1", "I2", "I3", "I4", "H1", "H2", "H3", "H4"}));
}

TEST_F(WalkTest, PositionsLeadBackToTheSameObject)
{
    // One walk over page objects and one over stories, since a position has to work for both
    // kinds.
    for (const std::uint16_t flags : {std::uint16_t{0x0313}, std::uint16_t{0x0004}}) {
        std::vector<std::pair<SEGPOS, std::string>> positions;
        SEGITER it;
        for (SEGMENT* seg = FirstSegment(&it, &m_ctx, flags, 0, 1); seg; seg = NextSegment(&it, 1)) {
            SEGPOS pos{};
            GetSegIterPos(&it, &pos);
            positions.emplace_back(pos, NameOf(seg));
        }
        ASSERT_FALSE(positions.empty());
        for (const auto& [pos, name] : positions) {
            // A new iterator each time, long after the first walk moved on, so the position alone
            // must be enough to find the object.
            SEGITER at;
            SEGMENT* seg = SegmentAtPos(&at, &m_ctx, &pos);
            ASSERT_NE(seg, nullptr) << name;
            EXPECT_EQ(NameOf(seg), name);
            EndSegIter(&at);
        }
    }
    SEGITER at;
    const SEGPOS unusable{-1, -1, 0};
    EXPECT_EQ(SegmentAtPos(&at, &m_ctx, &unusable), nullptr);
}

TEST_F(WalkTest, DeletingEveryElementDuringAForwardWalkVisitsEachOnce)
{
    // Enough objects to fill several store blocks in both lists.
    for (int i = 0; i < 70; ++i)
        Name(m_pub.AddObject(m_pub.PageObjects(), kSegKindLine), "p");
    for (int i = 0; i < 40; ++i)
        Name(m_pub.AddObject(m_pub.MasterObjects(), kSegKindLine), "m");
    // The keys are read before the walk, because the lists are empty after it.
    const std::vector<std::int32_t> page = m_pub.KeysOf(m_pub.PageObjects());
    const std::vector<std::int32_t> master = m_pub.KeysOf(m_pub.MasterObjects());
    std::vector<std::int32_t> expected = page;
    expected.insert(expected.end(), master.begin(), master.end());

    std::vector<std::int32_t> seen;
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0111, 0, 1); seg; seg = NextSegment(&it, 1)) {
        // Read before the delete, after which the segment must not be used.
        const std::int32_t key = seg->key;
        seen.push_back(key);
        // Later elements move up when one is removed, so the next step must take the one now in
        // its place. Stepping on as usual would skip every second object.
        ASSERT_EQ(DeleteCurSegment(&it), lc::kNoErr);
    }
    EXPECT_EQ(+it.error, lc::kNoErr);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
    EXPECT_EQ(FSGetListElementCount(m_pub.MasterObjects()), 0u);
}

TEST_F(WalkTest, DeletingBackwardsAndDeletingContentsKeepTheOrder)
{
    SEGITER it;
    Names seen;
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0011, -2, -1); seg; seg = NextSegment(&it, -1)) {
        seen.push_back(NameOf(seg));
        ASSERT_EQ(DeleteCurSegment(&it), lc::kNoErr);
    }
    EXPECT_EQ(seen, (Names{"M2", "M1", "F", "T", "A"}));
    // The flags 0x0011 do not ask for groups, so G was not visited and not deleted.
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 1u);   // the group stays

    // A content deleted during a content walk: its frame still follows, now without content.
    const auto [frame, content] = m_pub.AddFrame(m_pub.PageObjects(), kSegKindBox);
    Name(frame, "F2");
    Name(content, "C2");
    seen.clear();
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0201, 0, 1); seg; seg = NextSegment(&it, 1)) {
        seen.push_back(NameOf(seg));
        if (seen.back() == "C2") {
            ASSERT_EQ(DeleteCurSegment(&it), lc::kNoErr);
        }
    }
    EXPECT_EQ(seen, (Names{"C2", "F2"}));
    // An index of -1 means the id is no longer in the list, so the content itself is gone and not
    // just unlinked from its frame.
    EXPECT_EQ(FSIndexOfId(m_pub.FrameContents(), content), -1);
}

TEST_F(WalkTest, LongListsWalkAcrossStoreBlocksBothWays)
{
    for (int i = 0; i < 100; ++i)
        m_pub.AddObject(m_pub.PageObjects(), kSegKindLine);
    const std::vector<std::int32_t> all = m_pub.KeysOf(m_pub.PageObjects());
    std::vector<std::int32_t> expected;
    // The walk flags 0x0001 leave groups out, so G is dropped from the expected keys.
    for (std::int32_t key : all)
        if (key != FSIdAtIndex(m_pub.PageObjects(), 1))   // the group
            expected.push_back(key);
    std::vector<std::int32_t> forward;
    std::vector<std::int32_t> backward;
    SEGITER it;
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0001, 0, 1); seg; seg = NextSegment(&it, 1))
        forward.push_back(std::int32_t{seg->key});
    // Each key goes in at the front, which turns the backward walk round so that both can be
    // compared with the same list.
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0001, -2, -1); seg; seg = NextSegment(&it, -1))
        backward.insert(backward.begin(), std::int32_t{seg->key});
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
}

TEST_F(WalkTest, AnEmptyPageStartsInTheMasterList)
{
    while (FSGetListElementCount(m_pub.PageObjects()) > 0)
        ASSERT_EQ(FSChangeElements(m_pub.PageObjects(), 1, 0, 1, 0, 0), lc::kNoErr);
    // An empty first list must not end the walk, in either direction: it goes on with the master.
    // Without 0x0010 there is no second list to go to, so nothing is returned.
    EXPECT_EQ(Walk(0x0011), (Names{"M1", "M2"}));
    EXPECT_EQ(Walk(0x0011, -2, -1), (Names{"M2", "M1"}));
    EXPECT_EQ(Walk(0x0001), Names{});
}

TEST_F(WalkTest, StaleInlineListIdsAreRepairedOnlyInWritableWalks)
{
    // A block whose inline list holds nothing for it. (In the fixture's story an overset run
    // ends every search, which keeps a block's id: objects may still come to it.)
    PubFixture::Story other = m_pub.AddStory({{2, true, kOtherBlock, kInlinePlaced}});
    const std::int32_t stale = m_pub.AddTextBlock(m_pub.PageObjects(), other.id, 777,
                                                  other.inlineId);
    Name(stale, "S");
    const std::int32_t kept = m_pub.AddTextBlock(m_pub.PageObjects(), m_story.id, 778,
                                                 m_story.inlineId);
    Name(kept, "K");
    StoreListFields* fields = FSGetListFields(m_pub.PageObjects());
    ASSERT_NE(fields, nullptr);
    // The changed bit was set by adding the blocks. Clearing it lets the checks below see whether
    // a walk itself wrote to the list.
    fields->flags &= static_cast<std::uint8_t>(~kListChanged);

    // 0x0040 makes the walk read-only: it visits the same objects as 0x0003 but leaves the stale
    // id and the changed bit as they were.
    EXPECT_EQ(Walk(0x0043), (Names{"A", "I1", "I2", "T", "F", "S", "K"}));
    EXPECT_EQ(FSListChanged(m_pub.PageObjects()), 0);
    auto inlineIdOf = [&](std::int32_t key) {
        auto* seg = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), key), 0));
        // A failed lock gives 0, so the test does not read through a null pointer.
        return seg ? seg->text.inlineListId : std::int16_t{0};
    };
    EXPECT_EQ(inlineIdOf(stale), other.inlineId);

    // The writable walk finds nothing for S and sets its id to -1, which marks the list as
    // changed. K keeps its id, because the overset run ended the search.
    EXPECT_EQ(Walk(0x0003), (Names{"A", "I1", "I2", "T", "F", "S", "K"}));
    EXPECT_EQ(FSListChanged(m_pub.PageObjects()), 1);
    EXPECT_EQ(inlineIdOf(stale), -1);
    EXPECT_EQ(inlineIdOf(kept), m_story.inlineId);
}

TEST_F(WalkTest, AStoreErrorEndsTheWalkAndStays)
{
    m_pub.AddTextBlock(m_pub.PageObjects(), m_story.id, kBlockT, 999);   // no such list
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    SEGITER it;
    Names seen;
    for (SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0003, 0, 1); seg; seg = NextSegment(&it, 1))
        seen.push_back(NameOf(seg));
    // The walk stops at the block whose inline list cannot be found. Neither that block nor the
    // box after it is returned.
    EXPECT_EQ(seen, (Names{"A", "I1", "I2", "T", "F"}));
    EXPECT_EQ(+it.error, kErrStoreNoList);
    // The error stays in the iterator: later calls return null, no list or state 0, and a delete
    // answers with the same error instead of acting.
    EXPECT_EQ(NextSegment(&it, 1), nullptr);
    EXPECT_EQ(CurSegList(&it), 0u);
    EXPECT_EQ(DeleteCurSegment(&it), kErrStoreNoList);
    EXPECT_EQ(GetSegIterPos(&it, nullptr), 0);
}

TEST_F(WalkTest, WithoutContextHandlesTheIteratorOpensItsOwnLists)
{
    // Only the handles are cleared. The list ids remain in the context, so the iterator can open
    // the lists for itself.
    m_ctx.pageObjects = 0;
    m_ctx.frameContents = 0;
    EXPECT_EQ(Walk(0x0201), (Names{"A", "T", "C", "F"}));

    // Read-only: the lists it opens refuse changes, and a walk's end closes them.
    SEGITER it;
    ASSERT_NE(FirstSegment(&it, &m_ctx, 0x0041, 0, 1), nullptr);
    const HSTORELIST own = it.firstList;
    EXPECT_NE(own, m_pub.PageObjects());
    EXPECT_EQ(DeleteCurSegment(&it), kErrStoreReadOnly);
    // The refused delete left its error in the iterator, so the walk is over although objects
    // remain.
    EXPECT_EQ(NextSegment(&it, 1), nullptr);
    EndSegIter(&it);
    // A closed handle has no fields any more, which shows that EndSegIter closed the list the
    // iterator had opened.
    EXPECT_EQ(FSGetListFields(own), nullptr);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 4u);

    // 0x0020: the first list is not walked at all, the master still is.
    GetPubContext(&m_ctx);
    EXPECT_EQ(Walk(0x0021), Names{});
    EXPECT_EQ(Walk(0x0031), (Names{"M1", "M2"}));
}

TEST_F(WalkTest, AFrameWhoseContentIsGoneIsReturnedAlone)
{
    ASSERT_EQ(FSChangeElements(m_pub.FrameContents(), 1, 0, 1, 0, 0), lc::kNoErr);
    // The frame comes without an error even though its content cannot be found; Walk checks that
    // too.
    EXPECT_EQ(Walk(0x0201), (Names{"A", "T", "F"}));
}

TEST_F(WalkTest, BadArgumentsAreRefusedWithoutChanges)
{
    SEGITER it;
    // A start of 0 goes with forward steps, so a step of -1 from there is refused.
    EXPECT_EQ(FirstSegment(&it, &m_ctx, 0x0001, 0, -1), nullptr);
    EXPECT_EQ(+it.error, lc::kErrRefused);
    EXPECT_EQ(FirstSegment(&it, nullptr, 0x0001, 0, 1), nullptr);
    EXPECT_EQ(FirstSegment(nullptr, &m_ctx, 0x0001, 0, 1), nullptr);
    // An initialised iterator that has not started a walk has no current element, so there is
    // nothing to delete or return.
    InitSegIter(&it, m_ctx.store);
    EXPECT_EQ(DeleteCurSegment(&it), lc::kErrRefused);
    EXPECT_EQ(CurSegment(&it), nullptr);
    EndSegIter(&it);
    EndSegIter(&it);   // twice is safe
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 4u);
}

TEST_F(WalkTest, CurSegmentAndDirtyReachTheCurrentElement)
{
    SEGITER it;
    SEGMENT* seg = FirstSegment(&it, &m_ctx, 0x0203, 0, 1);
    while (seg && NameOf(seg) != "C")
        seg = NextSegment(&it, 1);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(CurSegList(&it), m_pub.FrameContents());
    // After the unlock the old pointer must not be used. CurSegment locks the same element again
    // and returns a new pointer, and the walk keeps its place.
    UnlockCurSegment(&it);
    SEGMENT* again = CurSegment(&it);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(NameOf(again), "C");
    StoreListFields* fields = FSGetListFields(m_pub.FrameContents());
    // Cleared so that the next check proves DirtyCurSegment marks the list of the current element,
    // here the frame contents and not the page.
    fields->flags &= static_cast<std::uint8_t>(~kListChanged);
    DirtyCurSegment(&it);
    EXPECT_EQ(FSListChanged(m_pub.FrameContents()), 1);
    EXPECT_EQ(NameOf(NextSegment(&it, 1)), "F");
    EndSegIter(&it);
}

TEST(PubContext, FillsFromTheCurrentPublicationAndKeepsHighFlags)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    {
        // The inner block ends the life of the change object before the context is filled.
        CurrentPubChange g;
        g->settings.layerListId = 41;
        g->settings.transformListId = 42;
        g->settings.ruleSetListId = 43;
        g->ruleSets = 1234;
        SetCmsProfile(&*g, 0xABCD);
    }
    PUBCONTEXT ctx{};
    // Starts with all bits set to show which ones the call owns: it clears the lowest three,
    // giving 0xFFF8, and keeps the rest.
    ctx.flags = 0xFFFF;
    // The call does not write this array, so a value put there beforehand must survive.
    ctx.unfilled[1] = 7;
    GetPubContext(&ctx);
    EXPECT_EQ(+ctx.flags, 0xFFF8);
    EXPECT_EQ(+ctx.store, pub.Store());
    EXPECT_EQ(+ctx.pageListId, pub.PageObjectsId());
    EXPECT_EQ(+ctx.pageObjects, pub.PageObjects());
    EXPECT_EQ(+ctx.masterObjects, pub.MasterObjects());
    EXPECT_EQ(+ctx.frameContents, pub.FrameContents());
    EXPECT_EQ(+ctx.layerListId, 41);
    EXPECT_EQ(+ctx.transformListId, 42);
    EXPECT_EQ(+ctx.ruleSetListId, 43);
    EXPECT_EQ(+ctx.ruleSets, 1234u);
    EXPECT_EQ(+ctx.cmsProfile, 0xABCDu);
    EXPECT_EQ(+ctx.contentListId, CurrentPub().settings.frameContentListId);
    EXPECT_EQ(+ctx.unfilled[1], 7);
    // A null context is accepted and does nothing.
    GetPubContext(nullptr);
}

}  // namespace
