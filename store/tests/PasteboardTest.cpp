/*
 * Exercises the moves of objects between a page's list and the pasteboard list, the shifts that
 * keep objects off the pages and inside the pasteboard limit, the repair of broken frame contents,
 * and two page commands. Each test gets a fresh publication from SetUp, puts records into its
 * lists with the fixture's helpers, calls the store functions and reads the lists back by key.
 * Service calls land in one shared record, TheLog(), which RegisterWatchedServices clears, so a
 * test that changes the log's settings has to do so after that call. ExpectIntact checks the
 * references between lists before and after a move.
 */
#include "store/Pasteboard.h"

#include "store/Integrity.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/SpreadMasters.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the watched services were asked.
struct Log {
    int viewRedrawn = 0;
    int wrapRecomputed = 0;
    int linkStateRefreshed = 0;
    int linksReset = 0;
    std::vector<std::int32_t> wrapMarked;
    std::vector<std::int32_t> linksDeleted;
    std::vector<std::int16_t> guidesUndo;
    // The fields from here on are inputs that the service lambdas read for their answers; the ones
    // above are outputs that the lambdas write. With tool 6 the master items toggle leaves the
    // hyperlink state alone.
    std::int16_t toolState = 6;
    std::int32_t linkedKey = -1;       // the object that has a hyperlink
    std::int32_t missingStory = 999;   // the story that is gone
    std::int32_t missingBlock = 777;   // a block entry that left its story
};
Log& TheLog()
{
    // The service lambdas capture nothing, so they have to reach the record through a function
    // with static storage rather than through the test object. It therefore outlives each test and
    // needs the reset below.
    static Log log;
    return log;
}

void RegisterWatchedServices()
{
    // Sets the counters to zero and the inputs back to their defaults. Calling this function again
    // within a test starts a new count, but also undoes any toolState or linkedKey set before.
    TheLog() = Log{};
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return TheLog().toolState; };
    tools.invalPubView = [] { ++TheLog().viewRedrawn; };
    tools.recomputePageTextWrap = [] { ++TheLog().wrapRecomputed; };
    tools.markWrapAffectedBlocks = [](const SEGMENT* seg) {
        const std::int32_t key = seg->key;   // out of the packed record
        TheLog().wrapMarked.push_back(key);
    };
    tools.setGuidesUndo = [](std::int16_t id) { TheLog().guidesUndo.push_back(id); };
    // A failed ASSERT returns from this helper alone, so the later tables would then stay
    // unregistered while the caller goes on.
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    HyperlinkServices links = servicetest::QuietHyperlinks();
    links.hasHyperlink = [](const SEGMENT* seg) { return seg->key == TheLog().linkedKey; };
    links.deleteObjectHyperlink = [](SEGMENT* seg) {
        const std::int32_t key = seg->key;
        TheLog().linksDeleted.push_back(key);
    };
    links.resetHyperlinkPending = [] { ++TheLog().linksReset; };
    links.refreshHyperlinkState = [] {
        ++TheLog().linkStateRefreshed;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    StoryServices stories = servicetest::QuietStories();
    // Each story but the missing one reports one block. Tests can thus use an id such as 5 for a
    // story that exists, as far as the repair can ask.
    stories.storyBlockCount = [](HSTORE, std::int32_t story) {
        return story == TheLog().missingStory ? std::int32_t{0} : std::int32_t{1};
    };
    // A story that is gone has no entries; the entry `missingBlock` left its story.
    stories.hasBlockEntry = [](HSTORE, std::int32_t story, std::int32_t block) {
        return story != TheLog().missingStory && block != TheLog().missingBlock;
    };
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
}

std::string Describe(const std::vector<IntegrityFault>& faults)
{
    // One line for each fault, with list id and key, so that a failed ExpectIntact tells which
    // record is broken and not just that one is.
    std::string text;
    for (const IntegrityFault& f : faults)
        text += std::string(IntegrityFaultName(f.kind)) + " list " + std::to_string(f.listId) +
                " key " + std::to_string(f.key) + ": " + f.text + "\n";
    return text;
}

// The fixture's publication (left page -12240..0, right page 0..12240, 0..15840 high) as a
// facing one with both pages of a spread on show, a pasteboard list, the pasteboard limit
// -20000..20000 across and -5000..20000 down, and the layers [7 (top), 1 (bottom)].
class PasteboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: Store() comes from the built publication, the two new lists need that
        // store, and their ids have to be known before they go into the settings further down.
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterWatchedServices();
        std::int16_t layersId = -1;
        ASSERT_EQ(FSNewList(Store(), kLayerRecordType, &layersId), lc::kNoErr);
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(Store(), layersId, 1, &layers), lc::kNoErr);
        // Index -2 appends, so inserting 7 and then 1 gives the list order [7, 1], which is top
        // layer first.
        for (const std::int32_t key : {7, 1}) {
            LAYERREC layer;
            // The record is written to the store as raw bytes, so every byte that is not set below
            // has to be zero.
            std::memset(&layer, 0, sizeof layer);
            layer.flags = kLayerShown;
            layer.key = key;
            ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &layer), lc::kNoErr);
        }
        ASSERT_EQ(FSCloseList(layers), lc::kNoErr);
        ASSERT_EQ(FSNewList(Store(), kSegmentRecordType, &m_boardId), lc::kNoErr);
        // The pasteboard list stays open for the whole test. The functions under test get its id
        // and open the list themselves, while the helpers read and edit through this handle.
        ASSERT_EQ(FSOpenList(Store(), m_boardId, 1, &m_board), lc::kNoErr);
        CurrentPubChange change;
        DEFAULTSREC& s = change->settings;
        s.options = kDefaultsFacingPages | kDefaultsDoubleSided;
        s.pageCount = 4;
        s.currentPage = 2;
        s.layerListId = layersId;
        s.currentLayerKey = kDefaultLayerKey;
        s.pasteboardListId = m_boardId;
        s.pasteboardLimit = ShortRect{-20000, -5000, 20000, 20000};
        // The two words work as a pair: 0 and 1 show both pages, 1 and 1 the right page alone, 0
        // and 0 the left page alone. The first one is an "absent" flag and the second a "present"
        // flag, so equal values mean a single page.
        change->leftPageAbsent = 0;
        change->rightPagePresent = 1;
        // Comes after the layer list id has been set, so that layers cached for an earlier
        // publication are not used for this one.
        InvalidateLayerCache();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed half way, and the handle is then still 0. The list
        // is closed here, before the member m_pub and its store are destroyed.
        if (m_board)
            lc::IgnoreCode(FSCloseList(m_board), "test teardown");
    }

    HSTORE Store() const { return m_pub.Store(); }
    HSTORELIST Page() const { return m_pub.PageObjects(); }

    template <typename Edit>
    void EditSeg(HSTORELIST list, std::int32_t key, Edit edit)
    {
        // Finds the element by key and locks it, so `edit` changes the stored record itself and
        // not a copy. That is why the list is marked dirty by hand before the element is released.
        // If the lock gives null, the helper ends before `edit` runs.
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        edit(seg);
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    std::int32_t AddBox(HSTORELIST list, ShortRect bounds, std::int32_t layer = 1)
    {
        // The new object goes to the end of the list. The expected key lists in the tests rely on
        // this, as they name objects in the order in which they were added.
        const std::int32_t key = m_pub.AddObject(list, kSegKindBox);
        EditSeg(list, key, [&](SEGMENT* seg) {
            seg->bounds = bounds;
            seg->layerKey = layer;
        });
        return key;
    }
    SEGMENT Read(HSTORELIST list, std::int32_t key)
    {
        // Returns a copy, which does not follow later moves; read again after each call under
        // test. For an unknown key the test fails but goes on with a record of zeros, so the
        // checks that follow may fail as well.
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        const std::int32_t at = FSIndexOfId(list, key);
        EXPECT_GE(at, 0) << "key " << key;
        if (at >= 0) {
            EXPECT_EQ(FSReadBytes(list, at, 1, &seg), lc::kNoErr);
        }
        return seg;
    }
    ShortRect BoundsOf(HSTORELIST list, std::int32_t key) { return Read(list, key).bounds; }
    std::vector<std::int32_t> LayersOf(HSTORELIST list)
    {
        std::vector<std::int32_t> layers;
        for (const std::int32_t key : m_pub.KeysOf(list)) {
            const std::int32_t layer = Read(list, key).layerKey;
            layers.push_back(layer);
        }
        return layers;
    }
    void ExpectIntact()
    {
        // Takes the lists from the current publication and not from the fixture. Tests call this
        // once before the operation too, so that a fault found afterwards comes from the operation
        // and not from the way the records were set up.
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(Store(), lists, &faults, nullptr), lc::kNoErr);
        EXPECT_TRUE(faults.empty()) << Describe(faults);
    }
    // A group of two boxes in `list`: header, members, end record, in the bottom layer.
    std::vector<std::int32_t> AddGroup(HSTORELIST list, ShortRect a, ShortRect b)
    {
        // Header and end record have the same kind and enclose the members in list order. The
        // result keeps that order too: header, first, second, end.
        const std::int32_t header = m_pub.AddObject(list, kSegKindGroup);
        const std::int32_t first = AddBox(list, a);
        const std::int32_t second = AddBox(list, b);
        const std::int32_t end = m_pub.AddObject(list, kSegKindGroup);
        // The group's bounds are the union of its members' bounds: {1000, 100, 2000, 200} and
        // {1500, 300, 2500, 400} give {1000, 100, 2500, 400}. Header and end record both store it.
        const ShortRect all{std::min(a.left, b.left), std::min(a.top, b.top),
                            std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
        for (const std::int32_t key : {header, first, second, end}) {
            EditSeg(list, key, [&](SEGMENT* seg) {
                // All four records, the header included, carry the header's key as their group
                // key.
                seg->groupKey = header;
                seg->flags2 |= kSeg2GroupMember;
                if (key == header || key == end) {
                    seg->bounds = all;
                    seg->wrapMode = 1;
                    // This word is what tells the two group records apart, since their kind,
                    // bounds and group key are equal.
                    seg->group.hiddenFromKeySearch = key == header ? kGroupHeaderWord
                                                                   : kGroupEndWord;
                    seg->group.reserved32 = end;
                    seg->group.transformRef = -1;
                }
            });
        }
        return {header, first, second, end};
    }

    PubFixture m_pub;
    std::int16_t m_boardId = -1;
    // Zero means not open; TearDown tests for it.
    HSTORELIST m_board = 0;
};

// ---- Leaving and entering a page --------------------------------------------------------------

TEST_F(PasteboardTest, EnteringMovesEveryPasteboardObjectIntoItsLayer)
{
    // Objects of both layers are mixed on the pasteboard, with 7, 1, 7, 1 against a page of 1, 7.
    // Just appending them would break the layer order of the page list.
    const std::int32_t p1 = AddBox(Page(), ShortRect{100, 100, 200, 200}, 1);
    const std::int32_t p2 = AddBox(Page(), ShortRect{300, 100, 400, 200}, 7);
    const std::int32_t b1 = AddBox(m_board, ShortRect{14000, 100, 14100, 200}, 7);
    const std::int32_t b2 = AddBox(m_board, ShortRect{14200, 100, 14300, 200}, 1);
    const std::int32_t b3 = AddBox(m_board, ShortRect{14400, 100, 14500, 200}, 7);
    const std::int32_t b4 = AddBox(m_board, ShortRect{14600, 100, 14700, 200}, 1);
    ASSERT_EQ(TakePasteboardObjects(m_boardId, Page()), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(m_board), 0u);
    // The bottom layer comes first in the list. Within a layer the page's own objects stay ahead
    // and the arrivals keep their pasteboard order: p1, then b2 and b4, all in layer 1, then p2,
    // b1 and b3 in layer 7.
    EXPECT_EQ(m_pub.KeysOf(Page()), (std::vector<std::int32_t>{p1, b2, b4, p2, b1, b3}));
    EXPECT_EQ(LayersOf(Page()), (std::vector<std::int32_t>{1, 1, 1, 7, 7, 7}));
    ExpectIntact();
    // An empty pasteboard and a publication without one take nothing.
    const std::vector<std::int32_t> before = m_pub.KeysOf(Page());
    EXPECT_EQ(TakePasteboardObjects(m_boardId, Page()), lc::kNoErr);
    EXPECT_EQ(TakePasteboardObjects(-1, Page()), lc::kNoErr);
    EXPECT_EQ(m_pub.KeysOf(Page()), before);
    // The pasteboard is empty here, yet a null page handle is still refused, so the handle is
    // checked before the shortcut for having nothing to take.
    EXPECT_EQ(TakePasteboardObjects(m_boardId, 0), lc::kErrBadHandle);
}

TEST_F(PasteboardTest, LeavingMovesBackExactlyThoseOnThePasteboard)
{
    struct Case {
        ShortRect bounds;
        std::uint16_t flags2;
        std::int32_t groupKey;
        bool onPasteboard;
        const char* what;
    };
    // The pages span -12240..12240 across and start at 0 down, and touching counts as being on the
    // page: a left edge at 12240 stays, while a right edge at -12241 or a bottom edge at -1
    // leaves. For a group member the bounds do not count. The one at {100, 100, 200, 200} leaves
    // because its bit is set, and the one beyond 14000 stays because its bit is clear.
    const Case cases[] = {
        {{100, 100, 200, 200}, 0, -1, false, "on the right page"},
        {{14000, 100, 15000, 200}, 0, -1, true, "right of the spread"},
        {{12240, 100, 12300, 200}, 0, -1, false, "touching the right page"},
        {{-13000, 100, -12241, 200}, 0, -1, true, "left of the spread"},
        {{100, -900, 200, -1}, 0, -1, true, "above the pages"},
        {{100, 100, 200, 200}, kSeg2GroupMember | kSeg2OnPasteboard, 77, true,
         "a member answers its stored bit (set)"},
        {{14000, 100, 15000, 200}, kSeg2GroupMember, 77, false,
         "a member answers its stored bit (clear)"},
    };
    for (const bool dirtyBefore : {false, true}) {
        SCOPED_TRACE(dirtyBefore);
        std::vector<std::int32_t> stay;
        std::vector<std::int32_t> leave;
        for (const Case& c : cases) {
            const std::int32_t key = AddBox(Page(), c.bounds);
            EditSeg(Page(), key, [&](SEGMENT* seg) {
                // Overwrites the whole flag word, so a case holds just the bits given in its row.
                seg->flags2 = c.flags2;
                seg->groupKey = c.groupKey;
            });
            SEGMENT copy = Read(Page(), key);
            EXPECT_EQ(ExpIsSegOnPasteBd(&copy), c.onPasteboard ? 1 : 0) << c.what;
            (c.onPasteboard ? leave : stay).push_back(key);
        }
        // The edits above have changed the store. Committing them first means that FSHasChanges,
        // after the move, reports either what the move left behind or the extra box of the second
        // pass.
        ASSERT_EQ(FSCommit(Store()), lc::kNoErr);
        if (dirtyBefore)
            AddBox(m_board, ShortRect{16000, 100, 16100, 200});   // a change of its own
        // Read after the extra box and before the move, so the expected list is whatever the
        // pasteboard held, followed by the leaving objects in page order.
        std::vector<std::int32_t> board = m_pub.KeysOf(m_board);
        board.insert(board.end(), leave.begin(), leave.end());

        ASSERT_EQ(MovePasteboardObjects(m_boardId, Page(), &AsStorePredicate<ExpIsSegOnPasteBd>),
                  lc::kNoErr);
        EXPECT_EQ(m_pub.KeysOf(Page()), stay);
        EXPECT_EQ(m_pub.KeysOf(m_board), board) << "in their order, at the end";
        // Leaving a clean publication leaves it clean; a changed one stays changed.
        EXPECT_EQ(FSHasChanges(Store()), dirtyBefore ? 1 : 0);

        // Empties both lists, as the second pass builds its expected key lists from nothing.
        ASSERT_EQ(FSChangeElements(Page(), 1, 0, FSGetListElementCount(Page()), 0, 0), lc::kNoErr);
        ASSERT_EQ(FSChangeElements(m_board, 1, 0, FSGetListElementCount(m_board), 0, 0),
                  lc::kNoErr);
    }
}

TEST_F(PasteboardTest, MovingBackRefusesOrSkipsWhatItCannotUse)
{
    const std::int32_t off = AddBox(m_board, ShortRect{14000, 100, 15000, 200});
    EXPECT_EQ(MovePasteboardObjects(m_boardId, Page(), nullptr), lc::kErrRefused);
    EXPECT_EQ(MovePasteboardObjects(m_boardId, 0, &AsStorePredicate<ExpIsSegOnPasteBd>),
              lc::kErrBadHandle);
    // An empty page list moves nothing (and opens nothing): even a bad pasteboard id is fine.
    EXPECT_EQ(MovePasteboardObjects(3333, Page(), &AsStorePredicate<ExpIsSegOnPasteBd>),
              lc::kNoErr);
    // With one object on the page there is something to move, so the same id 3333 that passed
    // above now has to be opened and fails. The id -1 means that there is no pasteboard: the call
    // succeeds and the object stays on the page.
    const std::int32_t onBoard = AddBox(Page(), ShortRect{14000, 100, 15000, 200});
    EXPECT_EQ(MovePasteboardObjects(-1, Page(), &AsStorePredicate<ExpIsSegOnPasteBd>), lc::kNoErr);
    EXPECT_EQ(MovePasteboardObjects(3333, Page(), &AsStorePredicate<ExpIsSegOnPasteBd>),
              kErrStoreNoList);
    // Neither the refusals nor the failed open left a half-done move behind.
    EXPECT_EQ(m_pub.KeysOf(Page()), (std::vector<std::int32_t>{onBoard}));
    EXPECT_EQ(m_pub.KeysOf(m_board), (std::vector<std::int32_t>{off}));
}

TEST_F(PasteboardTest, ACounterpartAndItsContentKeepNamingEachOther)
{
    // Three records refer to each other here: the frame in the page list, its content in the frame
    // contents list, and a counterpart in the page list. Content and counterpart name each other
    // by list id and key, so a counterpart that changes lists makes the id held by its content
    // stale unless the move updates it.
    const auto [frame, content] = m_pub.AddFrame(Page(), kSegKindText);
    const std::int32_t counterpart = m_pub.AddObject(Page(), kSegKindText);
    const std::int16_t pageId = m_pub.PageObjectsId();
    const std::int16_t contentsId = CurrentPub().settings.frameContentListId;
    const ShortRect beyond{21000, 100, 22000, 1100};   // on the pasteboard, beyond its limit
    EditSeg(Page(), frame, [&](SEGMENT* seg) { seg->bounds = beyond; });
    EditSeg(m_pub.FrameContents(), content, [&](SEGMENT* seg) {
        seg->bounds = beyond;
        seg->frameFlags |= kFrameOnPasteboard;
        seg->text.counterpartListId = pageId;
        seg->text.counterpartKey = counterpart;
    });
    EditSeg(Page(), counterpart, [&](SEGMENT* seg) {
        seg->bounds = beyond;
        seg->flags |= kSegCounterpart;
        seg->frameFlags |= kFrameIsContent | kFrameOnPasteboard;
        seg->frameKey = frame;
        seg->text.counterpartListId = contentsId;
        seg->text.counterpartKey = content;
    });
    const std::int32_t onPage = AddBox(Page(), ShortRect{100, 100, 200, 200});
    ExpectIntact();

    // Leaving the page: the frame and the counterpart go to the pasteboard.
    ASSERT_EQ(MovePasteboardObjects(m_boardId, Page(), &AsStorePredicate<ExpIsSegOnPasteBd>),
              lc::kNoErr);
    EXPECT_EQ(m_pub.KeysOf(m_board), (std::vector<std::int32_t>{frame, counterpart}));
    // The content itself has not moved. Its reference was rewritten from the page list's id to the
    // pasteboard's, while the counterpart's key stayed the same.
    EXPECT_EQ(std::int16_t{Read(m_pub.FrameContents(), content).text.counterpartListId}, m_boardId);
    ExpectIntact();

    // Entering again: the frame is pulled inside the limit with its content, and both come
    // back to the page.
    ASSERT_EQ(FitPasteboardObjects(m_boardId), lc::kNoErr);
    // The right limit of 20000 less the 360 margin gives 19640 for the right edge, and the width
    // of 1000 is kept. The frame at 21000..22000 thus shifts by -2360, and its content has to make
    // the same shift although it lies in another list.
    const ShortRect pulled{19640 - 1000, 100, 19640, 1100};
    EXPECT_EQ(BoundsOf(m_board, frame).left, pulled.left);
    EXPECT_EQ(BoundsOf(m_board, frame).right, pulled.right);
    EXPECT_EQ(BoundsOf(m_pub.FrameContents(), content).left, pulled.left);
    ExpectIntact();
    ASSERT_EQ(TakePasteboardObjects(m_boardId, Page()), lc::kNoErr);
    EXPECT_EQ(m_pub.KeysOf(Page()), (std::vector<std::int32_t>{onPage, frame, counterpart}));
    // The reference follows the counterpart on the way back as well, so a round trip restores the
    // list id it started with.
    EXPECT_EQ(std::int16_t{Read(m_pub.FrameContents(), content).text.counterpartListId}, pageId);
    ExpectIntact();
}

// ---- Keeping pasteboard objects off the pages and inside the limits ----------------------------

TEST_F(PasteboardTest, FitPushesObjectsOffThePagesOnShowAndPullsThemInsideTheLimit)
{
    // Two shifts are tested. An object that touches a shown page goes 360 beyond an edge of the
    // pages, on the side of x = 0 that holds its larger part: 1000..2000 starts at 12240 + 360 =
    // 12600. An object beyond the limit is pulled to 360 inside it, unless the pages are in the
    // way: -21000..-12700 would need 1360 to reach -19640, but moves just 100, since its right
    // edge has to stop at -12600.
    const struct {
        std::int16_t first, second;   // the shown-side words
        ShortRect bounds, moved;
        const char* what;
    } cases[] = {
        {0, 1, {1000, 100, 2000, 200}, {12600, 100, 13600, 200}, "on the right page"},
        {0, 1, {-2000, 100, -1000, 200}, {-13600, 100, -12600, 200}, "on the left page"},
        {0, 1, {-1000, 100, 3000, 200}, {12600, 100, 16600, 200}, "mostly right of the spine"},
        {0, 1, {-3000, 100, 1000, 200}, {-16600, 100, -12600, 200}, "mostly left of the spine"},
        {0, 1, {12240, 100, 12300, 200}, {12600, 100, 12660, 200}, "touching the right page"},
        {1, 1, {-100, 100, 50, 200}, {-510, 100, -360, 200}, "right page alone"},
        {1, 1, {-5000, 100, -4000, 200}, {-5000, 100, -4000, 200}, "beside a lone right page"},
        {0, 0, {100, 100, 200, 200}, {100, 100, 200, 200}, "beside a lone left page"},
        {0, 0, {-200, 100, -100, 200}, {-12700, 100, -12600, 200}, "left page alone"},
        {0, 1, {-25000, 100, -24000, 200}, {-19640, 100, -18640, 200}, "beyond the left limit"},
        {0, 1, {-21000, 100, -12700, 200}, {-20900, 100, -12600, 200},
         "pulled no nearer than 360 to the pages"},
        {0, 1, {-16000, 100, -12500, 200}, {-16000, 100, -12500, 200},
         "already nearer: not pulled, never pushed"},
        {0, 1, {24000, 100, 25000, 200}, {18640, 100, 19640, 200}, "beyond the right limit"},
        {0, 1, {15000, -9000, 16000, -8000}, {15000, -4640, 16000, -3640}, "above the limit"},
        {0, 1, {15000, 25000, 16000, 26000}, {15000, 18640, 16000, 19640}, "below the limit"},
        {0, 1, {-25000, -9000, -24000, -8000}, {-19640, -4640, -18640, -3640}, "both axes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The change object gets a block of its own, so it is destroyed before the function
            // under test reads the publication.
            CurrentPubChange change;
            change->leftPageAbsent = c.first;
            change->rightPagePresent = c.second;
        }
        const std::int32_t key = AddBox(m_board, c.bounds);
        ASSERT_EQ(FitPasteboardObjects(m_boardId), lc::kNoErr);
        const ShortRect b = BoundsOf(m_board, key);
        EXPECT_TRUE(SameShortRect(b, c.moved))
            << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        // Deletes the only element, at index 0, so that each case starts with an empty pasteboard.
        ASSERT_EQ(FSChangeElements(m_board, 1, 0, 1, 0, 0), lc::kNoErr);
    }
}

TEST_F(PasteboardTest, AnObjectFallingOnTheNewSpreadGoes360BeyondItsOuterEdge)
{
    // The object was left beside the last spread; the spread entered now covers it.
    const std::int32_t key = AddBox(m_board, ShortRect{5000, 4000, 6000, 5000});
    // Already off the pages and within the limit, this object shows that the pass moves single
    // objects and not the whole list.
    const std::int32_t other = AddBox(m_board, ShortRect{-15000, 4000, -14000, 5000});
    ASSERT_EQ(FitPasteboardObjects(m_boardId), lc::kNoErr);
    // The object lies right of the spine, so it goes to the right: 12240 + 360 = 12600. The move
    // is across only, and the top stays at 4000.
    EXPECT_EQ(BoundsOf(m_board, key).left, CurrentPub().settings.rightPage.right + 360);
    EXPECT_EQ(BoundsOf(m_board, key).top, 4000);
    EXPECT_EQ(BoundsOf(m_board, other).left, -15000) << "off the pages and inside: stays";
}

TEST_F(PasteboardTest, AGroupMovesWithItsMembersAndEndRecord)
{
    // The group's bounds, 1000..2500, decide the shift for all four records. Pushed one by one,
    // both members would start at 12600 and lose the 500 between their left edges.
    const std::vector<std::int32_t> group =
        AddGroup(m_board, ShortRect{1000, 100, 2000, 200}, ShortRect{1500, 300, 2500, 400});
    const std::int32_t alone = AddBox(m_board, ShortRect{14000, 100, 14100, 200});
    ExpectIntact();
    std::vector<ShortRect> before;
    for (const std::int32_t key : group)
        before.push_back(BoundsOf(m_board, key));
    ASSERT_EQ(FitPasteboardObjects(m_boardId), lc::kNoErr);
    // The header's left edge moves from 1000 to 12600, so the shift is 11600. The second member
    // thus goes from 1500 to 13100.
    const std::int16_t dx = static_cast<std::int16_t>(12240 + 360 - 1000);
    for (std::size_t i = 0; i < group.size(); ++i) {
        SCOPED_TRACE(i);
        const ShortRect b = BoundsOf(m_board, group[i]);
        EXPECT_EQ(b.left, before[i].left + dx);
        EXPECT_EQ(b.right, before[i].right + dx);
        EXPECT_EQ(b.top, before[i].top);
    }
    EXPECT_EQ(BoundsOf(m_board, alone).left, 14000);
    ExpectIntact();
}

TEST_F(PasteboardTest, KeepBringsPageObjectsBackInsideTheLimit)
{
    {
        CurrentPubChange change;
        change->pasteboardToleranceH = 100;
        change->pasteboardToleranceV = 100;
    }
    // Unlike pasteboard objects, these may lie over the pages, so {100, 100, 200, 200} stays. The
    // room inside the margins is -19640..19640 across, 39280 wide, and -4640..19640 down, 24280
    // high, and each axis is judged by itself. A width of 40050 does not fit, so that object is
    // left alone. In the last row the width of 39100 fits and shifts by 460, while the height of
    // 35050 does not fit and stays.
    const struct {
        ShortRect bounds, moved;
        const char* what;
    } cases[] = {
        {{100, 100, 200, 200}, {100, 100, 200, 200}, "inside"},
        {{-20000, 100, -19000, 200}, {-20000, 100, -19000, 200}, "on the limit"},
        {{-20500, 100, -19500, 200}, {-19640, 100, -18640, 200}, "over the left limit"},
        {{19500, 100, 20500, 200}, {18640, 100, 19640, 200}, "over the right limit"},
        {{100, -6000, 200, -5500}, {100, -4640, 200, -4140}, "over the top"},
        {{100, 21000, 200, 22000}, {100, 18640, 200, 19640}, "below the bottom"},
        {{-20100, 100, 19950, 200}, {-20100, 100, 19950, 200}, "too wide to fit"},
        {{-20100, -5050, 19000, 30000}, {-19640, -5050, 19460, 30000},
         "too tall to fit, moved only across"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t key = AddBox(Page(), c.bounds);
        // Takes no list argument: it works on the page objects of the current publication, which
        // is why the cases are added to Page().
        ASSERT_EQ(KeepObjectsInsidePasteboard(), lc::kNoErr);
        const ShortRect b = BoundsOf(Page(), key);
        EXPECT_TRUE(SameShortRect(b, c.moved))
            << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        ASSERT_EQ(FSChangeElements(Page(), 1, 0, 1, 0, 0), lc::kNoErr);
    }
}

// A publication saved before its setup gave it a limit holds an empty one: nothing moves.
TEST_F(PasteboardTest, AnEmptyLimitKeepsEveryObjectWhereItIs)
{
    {
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{0, 0, 0, 0};
    }
    // The top at -6840 lies well above the fixture's usual limit of -5000, and all of the object
    // lies outside a rectangle of zeros. An empty limit thus has to mean no limit, not a limit at
    // the origin.
    const std::int32_t key = AddBox(Page(), ShortRect{1440, -6840, 11160, 6860});
    ASSERT_EQ(KeepObjectsInsidePasteboard(), lc::kNoErr);
    const ShortRect b = BoundsOf(Page(), key);
    EXPECT_TRUE(SameShortRect(b, ShortRect{1440, -6840, 11160, 6860}))
        << b.left << "," << b.top << "," << b.right << "," << b.bottom;
}

TEST_F(PasteboardTest, WithoutTheToolsNothingMoves)
{
    // The box lies on the right page, so Fit would push it if the tools were there. Its unchanged
    // left edge shows that the missing service is noticed before anything is moved.
    const std::int32_t key = AddBox(m_board, ShortRect{1000, 100, 2000, 200});
    UnregisterAllServices();
    EXPECT_EQ(FitPasteboardObjects(m_boardId), kErrServiceMissing);
    EXPECT_EQ(KeepObjectsInsidePasteboard(), kErrServiceMissing);
    EXPECT_EQ(BoundsOf(m_board, key).left, 1000);
}

// ---- Broken frame contents ----------------------------------------------------------------------

TEST_F(PasteboardTest, TextOfAMissingStoryBecomesADeletedRecordAndGoes)
{
    const std::int32_t missing = TheLog().missingStory;
    // The sound records stand between broken ones, so the expected lists also show that the
    // survivors keep their order.
    const std::int32_t kept = m_pub.AddTextBlock(Page(), 5, 1, -1);
    const std::int32_t orphan = m_pub.AddTextBlock(Page(), missing, 2, -1);
    // Its story is there, its entry is not.
    m_pub.AddTextBlock(Page(), 5, TheLog().missingBlock, -1);
    const std::int32_t box = AddBox(Page(), ShortRect{100, 100, 200, 200});
    const std::int32_t empty = m_pub.AddObject(Page(), kSegKindBox);
    EditSeg(Page(), empty, [](SEGMENT* seg) { SetSegKind(seg, kSegKindNone); });
    const auto [frame, content] = m_pub.AddFrame(Page(), kSegKindText);
    const auto [keptFrame, keptContent] = m_pub.AddFrame(Page(), kSegKindText);
    // Here the broken text is a frame's content in another list. The content has to go and the
    // frame has to stay, so the frame's own key for it must be cleared too.
    EditSeg(m_pub.FrameContents(), content, [&](SEGMENT* seg) { seg->text.storyId = missing; });
    EditSeg(m_pub.FrameContents(), keptContent, [&](SEGMENT* seg) { seg->text.storyId = 5; });
    // A deleted counterpart, which RepairPageFrames purges first.
    const std::int32_t deadProxy = m_pub.AddObject(Page(), kSegKindBox);
    EditSeg(Page(), deadProxy, [](SEGMENT* seg) {
        seg->flags |= kSegDeleted;
        seg->frameFlags |= kFrameIsContent;
    });
    // Just one of the records to be removed has a hyperlink, so linksDeleted must hold exactly
    // this key.
    TheLog().linkedKey = orphan;

    ASSERT_EQ(RepairPageFrames(), lc::kNoErr);
    // Four of the eight page records go: the two broken text blocks, the record of no kind and the
    // deleted counterpart.
    EXPECT_EQ(m_pub.KeysOf(Page()), (std::vector<std::int32_t>{kept, box, frame, keptFrame}));
    EXPECT_EQ(m_pub.KeysOf(m_pub.FrameContents()), (std::vector<std::int32_t>{keptContent}));
    EXPECT_EQ(std::int32_t{Read(Page(), frame).contentKey}, -1) << "the frame is left empty";
    EXPECT_EQ(std::int32_t{Read(Page(), keptFrame).contentKey}, keptContent);
    EXPECT_EQ(TheLog().linksDeleted, (std::vector<std::int32_t>{orphan}));
    // Several records were removed, but the pending hyperlinks are reset once for the whole
    // repair.
    EXPECT_EQ(TheLog().linksReset, 1);
    ExpectIntact();

    // Nothing broken: nothing changes, no hyperlink state is reset.
    ASSERT_EQ(RepairPageFrames(), lc::kNoErr);
    EXPECT_EQ(m_pub.KeysOf(Page()), (std::vector<std::int32_t>{kept, box, frame, keptFrame}));
    EXPECT_EQ(TheLog().linksReset, 1);
}

TEST_F(PasteboardTest, RepairNeedsTheStoryAndHyperlinkTables)
{
    const std::int32_t orphan = m_pub.AddTextBlock(Page(), TheLog().missingStory, 2, -1);
    UnregisterAllServices();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Without the story table the repair cannot tell a missing story from one it is unable to ask
    // about, so it has to refuse; treating the text as orphaned would delete it. The kind is
    // checked below as well as the key, since a broken text is first turned into another record
    // and then removed.
    EXPECT_EQ(RepairFrameContents(&ctx), kErrServiceMissing);
    EXPECT_EQ(m_pub.KeysOf(Page()), (std::vector<std::int32_t>{orphan}));
    EXPECT_EQ(GetSegKind(Read(Page(), orphan)), kSegKindText);
}

// ---- The page commands -------------------------------------------------------------------------

TEST_F(PasteboardTest, AMasterPageIgnoresTheMasterItemsToggle)
{
    CurrentPubChange()->settings.options916 |= kDefaultsOnMasterPage;
    const std::uint16_t flags = CurrentPub().page.flags;
    // The result is 1 although nothing was toggled, and it is 1 without the tools too. It does not
    // tell the caller whether the display changed; the page flags do.
    EXPECT_EQ(ToggleMasterItemsDisplay(), 1);
    EXPECT_EQ(std::uint16_t{CurrentPub().page.flags}, flags);
    EXPECT_EQ(TheLog().viewRedrawn, 0);
    EXPECT_EQ(TheLog().wrapRecomputed, 0);
}

TEST_F(PasteboardTest, TheMasterItemsToggleRedrawsAndRewraps)
{
    // The master page holds a box, a text block and a line. The box and the line are expected
    // among the wrap marks and the text block is not.
    const std::int32_t box = AddBox(m_pub.MasterObjects(), ShortRect{100, 100, 200, 200});
    m_pub.AddTextBlock(m_pub.MasterObjects(), 5, 1, -1);
    const std::int32_t line = m_pub.AddObject(m_pub.MasterObjects(), kSegKindLine);
    const struct {
        std::int16_t tool;
        int refreshed;
    } cases[] = {{6, 0}, {28, 1}, {36, 1}, {37, 1}, {4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // Clears the log, so each case counts from zero; the tool has to be set after this.
        RegisterWatchedServices();
        TheLog().toolState = c.tool;
        const std::uint16_t flags = CurrentPub().page.flags;
        EXPECT_EQ(ToggleMasterItemsDisplay(), 1);
        // The bit is flipped, not set, and the five cases run on the same page, so they alternate
        // between showing and hiding. The redraw and the wrap marks are thus checked in both
        // directions.
        EXPECT_EQ(std::uint16_t{CurrentPub().page.flags}, flags ^ kPageMasterItemsShown);
        EXPECT_EQ(TheLog().viewRedrawn, 1);
        EXPECT_EQ(TheLog().linkStateRefreshed, c.refreshed);
        EXPECT_EQ(TheLog().wrapMarked, (std::vector<std::int32_t>{box, line}));
        EXPECT_EQ(TheLog().wrapRecomputed, 1);
    }
    UnregisterAllServices();
    const std::uint16_t flags = CurrentPub().page.flags;
    EXPECT_EQ(ToggleMasterItemsDisplay(), 1);
    EXPECT_EQ(std::uint16_t{CurrentPub().page.flags}, flags) << "without the tools nothing changes";
}

TEST_F(PasteboardTest, CopyMasterGuidesGivesThePageTheMastersGuidesAndLayout)
{
    {
        CurrentPubChange change;
        // The page records are copied, changed and written back whole, both here for the master
        // and below for the page.
        PageRecord master = change->master.page;
        const std::int16_t guides[] = {-700, 0, 900};
        for (std::size_t i = 0; i < 3; ++i)
            SetPageGuide(&master, GuideAxis::Vertical, i, guides[i]);
        SetPageGuideCount(&master, GuideAxis::Vertical, 3);
        // Fills both layout bodies, which lie next to each other, with one byte value. The first
        // byte and the last byte of the range are checked later, so a copy of just one body would
        // show up.
        std::memset(PageBytes(&master) + kPageLayoutBodyAt, 0x5A, 2 * kPageLayoutBodySize);
        change->master.page = master;
        PageRecord page = change->page;
        // The page starts with guides and layouts of its own. The command has to replace the data
        // and also clear these marks, or the page would go on counting as one that keeps its own.
        page.flags |= kPageOwnGuides;
        SetPageOwnLayout(&page, 0, 1);
        SetPageOwnLayout(&page, 1, 1);
        SetPageGuide(&page, GuideAxis::Vertical, 0, 42);
        SetPageGuideCount(&page, GuideAxis::Vertical, 1);
        change->page = page;
        change->settings.currentPage = 1;   // the odd first page stands alone on the right
    }
    ASSERT_EQ(CopyMasterGuidesCommand(), lc::kNoErr);
    const PageRecord page = CurrentPub().page;
    EXPECT_EQ(TheLog().guidesUndo, (std::vector<std::int16_t>{10230}));
    // Of the master's guides at -700, 0 and 900, a page standing alone on the right takes just the
    // one at 900; those at -700 and at the spine are left out. The page's own guide at 42 is
    // replaced, not kept beside it.
    EXPECT_EQ(GetPageGuideCount(page, GuideAxis::Vertical), 1);
    EXPECT_EQ(GetPageGuide(page, GuideAxis::Vertical, 0), 900);
    EXPECT_FALSE(PageKeepsOwnGuides(page));
    EXPECT_FALSE(PageKeepsOwnLayout(page, 0));
    EXPECT_FALSE(PageKeepsOwnLayout(page, 1));
    EXPECT_EQ(PageBytes(page)[kPageLayoutBodyAt], 0x5A);
    EXPECT_EQ(PageBytes(page)[kPageLayoutBodyAt + 2 * kPageLayoutBodySize - 1], 0x5A);
    EXPECT_EQ(TheLog().viewRedrawn, 1);

    UnregisterAllServices();
    EXPECT_EQ(CopyMasterGuidesCommand(), kErrServiceMissing);
}

}  // namespace
