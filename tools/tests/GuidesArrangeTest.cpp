/*
 * Checks ruler guides, column guides and the commands that restack, lock or make objects
 * non-printing. Most guide tests work on a page record held in a local variable, while the undo
 * test and the arranging tests build a publication and read its records back after each command.
 * The order of keys in the page's object list is the stacking order, back to front, so restacking
 * is checked by comparing key lists. The undo record and the view setting for non-printing objects
 * influence results, so tests that depend on them set them first.
 */
#include "tools/Arrange.h"
#include "tools/Autoflow.h"
#include "tools/Guides.h"
#include "tools/Undo.h"

#include "platform/base/ByteOrder.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// ---- Ruler guides -----------------------------------------------------------------------------

TEST(RulerGuides, UpTo120GuidesDuplicatesAddNothing)
{
    PageRecord page{};
    // Even steps add vertical guides at 100, 102 and so on to 218, odd ones horizontal guides from
    // 101 to 217. That makes 60 and 59, one short of the 120 that both axes share.
    for (int i = 0; i < 119; ++i) {
        const GuideAxis axis = i % 2 == 0 ? GuideAxis::Vertical : GuideAxis::Horizontal;
        ASSERT_EQ(AddRulerGuide(&page, axis, static_cast<std::int16_t>(100 + i)), 1) << i;
    }
    EXPECT_EQ(AddRulerGuide(&page, GuideAxis::Vertical, 100), 0) << "a duplicate adds nothing";
    EXPECT_EQ(AddRulerGuide(&page, GuideAxis::Horizontal, 5000), 1) << "the 120th";
    PageRecord full = page;
    // The result has three outcomes: 1 for a guide added, 0 for a duplicate and a negative value
    // when no slot is left.
    EXPECT_LT(AddRulerGuide(&page, GuideAxis::Horizontal, 6000), 0) << "the 121st is refused";
    EXPECT_EQ(std::memcmp(&page, &full, sizeof page), 0) << "page unchanged";
    const GuideCounts c = ClampedGuideCounts(page);
    EXPECT_EQ(c.vertical, 60);
    EXPECT_EQ(c.horizontal, 60);
    // The 60th horizontal guide, so its index is 59.
    EXPECT_EQ(GetPageGuide(page, GuideAxis::Horizontal, 59), 5000);

    // Removing one closes the gap.
    ASSERT_TRUE(RemoveRulerGuide(&page, GuideAxis::Vertical, 0));
    // The guide at 100 was the first, so 102 moves down into its slot.
    EXPECT_EQ(GetPageGuide(page, GuideAxis::Vertical, 0), 102);
    EXPECT_FALSE(IsGuideAt(page, GuideAxis::Vertical, 100));
    // Only 59 vertical guides remain, with indexes 0 to 58, so 59 is past the end.
    EXPECT_FALSE(RemoveRulerGuide(&page, GuideAxis::Vertical, 59));
}

// The vertical count is limited to 0 to 120 first, and the horizontal one gets what is left: 100
// and 100 become 100 and 20, while -3 and 130 become 0 and 120.
TEST(RulerGuides, DamagedCountsAreClampedToTheArray)
{
    struct Case {
        std::int16_t v, h;
        std::int16_t wantV, wantH;
    };
    const Case cases[] = {{200, 5, 120, 0}, {100, 100, 100, 20}, {-3, 130, 0, 120}, {7, -1, 7, 0}};
    for (const Case& c : cases) {
        PageRecord page{};
        // Sets the counts alone, without adding guides, so they can claim more slots than the
        // array has.
        SetPageGuideCount(&page, GuideAxis::Vertical, c.v);
        SetPageGuideCount(&page, GuideAxis::Horizontal, c.h);
        const GuideCounts got = ClampedGuideCounts(page);
        EXPECT_EQ(got.vertical, c.wantV) << c.v << "/" << c.h;
        EXPECT_EQ(got.horizontal, c.wantH) << c.v << "/" << c.h;
        // Searching a damaged record stays inside the slots.
        EXPECT_FALSE(IsGuideAt(page, GuideAxis::Horizontal, 1));
    }
    PageRecord page{};
    SetPageGuideCount(&page, GuideAxis::Vertical, 300);
    const PageRecord before = page;
    EXPECT_LT(AddRulerGuide(&page, GuideAxis::Vertical, 10), 0) << "a full (damaged) array";
    EXPECT_EQ(std::memcmp(&page, &before, sizeof page), 0);
}

// Each drop replaces the undo before it, so only the latest guide can be taken back. Running the
// hooks exchanges the present page record with the saved one, which is why the same call undoes
// first and then redoes.
TEST(RulerGuides, UndoSwapsThePageRecordAndRedoes)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    lc::IgnoreCode(ClearUndo(), "start clean");
    ASSERT_EQ(DropNewGuide(GuideAxis::Vertical, 720), 1);
    EXPECT_EQ(+CurrentUndo().undoString, +kUndoStringGuides);
    ASSERT_EQ(DropNewGuide(GuideAxis::Horizontal, 1440), 1);
    EXPECT_EQ(ClampedGuideCounts(CurrentPub().page).horizontal, 1);
    std::int16_t state = 7;
    RunUndoHooks(&state);
    EXPECT_EQ(ClampedGuideCounts(CurrentPub().page).horizontal, 0) << "undone";
    EXPECT_EQ(ClampedGuideCounts(CurrentPub().page).vertical, 1) << "the earlier guide stays";
    EXPECT_EQ(+CurrentUndo().undoString, kRedoStringGuides);
    RunUndoHooks(&state);
    EXPECT_EQ(ClampedGuideCounts(CurrentPub().page).horizontal, 1) << "redone";
    EXPECT_EQ(GetPageGuide(CurrentPub().page, GuideAxis::Horizontal, 0), 1440);
    ClearAllGuides();
    EXPECT_EQ(ClampedGuideCounts(CurrentPub().page).vertical, 0);
    // The undo record outlasts pub, so it is emptied before the publication it belongs to goes
    // away.
    lc::IgnoreCode(ClearUndo(), "end clean");
}

// ---- Column guides ------------------------------------------------------------------------------

TEST(ColumnGuides, CountsFitTheAreaAndNeverFallBelowOne)
{
    struct Case {
        std::uint16_t count;
        std::int16_t gutter;
        std::int32_t span;
        std::uint16_t want;
    };
    // A column needs at least 240 units besides its gutter. In the first case (3000 + 240) / 480
    // is 6.75, so six fit. The top bit of the count is a flag that must survive: 9 is cut to 6 and
    // the bit stays set. With its gutter read as 0, the last case has room for 2000 / 240, or 8,
    // so its 5 are kept.
    const Case cases[] = {
        {30, 240, 3000, 6},                              // (3000 + 240) / 480
        {3, 240, 3000, 3},
        {0, 0, 3000, 1},                                 // no columns: one
        {4, 0, 100, 1},                                  // an area under 240 units: one column
        {40, 0, 30000, 20},                              // at most 20
        {static_cast<std::uint16_t>(0x8000 | 9), 240, 3000, static_cast<std::uint16_t>(0x8000 | 6)},
        {5, -300, 2000, 5},                              // a negative gutter reads as none
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitColumnCount(c.count, c.gutter, c.span), c.want) << c.count << " over " << c.span;
}

TEST(ColumnGuides, SpreadGivesEqualColumnsAndGutters)
{
    PageRecord page{};
    // One 240 gutter leaves 4800 units for two columns of 2400, so the second starts at 2640.
    ASSERT_TRUE(SpreadColumnGuides(&page, 1, 2, 240, 0, 5040));
    EXPECT_EQ(PageColumnCount(page, 1), 2);
    std::int16_t a = 0, b = 0;
    GetPageColumn(page, 1, 0, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2400);
    GetPageColumn(page, 1, 1, &a, &b);
    EXPECT_EQ(a, 2640);
    EXPECT_EQ(b, 5040);

    // A damaged count (0) or a count the area cannot hold still lays out whole columns.
    ASSERT_TRUE(SpreadColumnGuides(&page, 0, 0, 120, 100, 200));
    // The area of 100 units is below the usual minimum width, yet one column still fills it from
    // edge to edge.
    EXPECT_EQ(PageColumnCount(page, 0), 1);
    GetPageColumn(page, 0, 0, &a, &b);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 200);
    ASSERT_TRUE(SpreadColumnGuides(&page, 0, 7, 120, 0, 7000));
    EXPECT_EQ(PageColumnCount(page, 0), 7);
    // Six gutters leave 6280 units, which seven columns can't share evenly, so widths and gutters
    // may differ by one unit from rounding.
    for (int c = 0; c + 1 < 7; ++c) {
        std::int16_t l = 0, r = 0, nl = 0, nr = 0;
        GetPageColumn(page, 0, c, &l, &r);
        GetPageColumn(page, 0, c + 1, &nl, &nr);
        EXPECT_NEAR(nl - r, 120, 1) << c;
        EXPECT_NEAR(r - l, nr - nl, 1) << c;
    }
    // Sides are numbered 0 and 1, so side 2 is refused.
    EXPECT_FALSE(SpreadColumnGuides(&page, 2, 2, 0, 0, 100));
}

TEST(ColumnGuides, ABoundaryMovesBothEdgesOfItsGutterKeepingEveryColumnWide)
{
    PageRecord page{};
    ASSERT_TRUE(SpreadColumnGuides(&page, 1, 2, 240, 0, 5040));
    const ShortRect area{0, 0, 5040, 7000};
    struct Case {
        std::uint16_t part;
        bool valid;
        std::int32_t at, low, high;
    };
    // In the part number, 0x0100 picks side 1, the low byte counts boundaries from the area's
    // first edge, and 0x0200 picks the far edge of the gutter. The limits keep each neighbouring
    // column at least 240 wide: the edge at 2400 may go down to 240 and up to 5040 - 240 - 240 =
    // 4560. The gutter's other edge has the same range shifted by 240.
    const Case cases[] = {
        {0x0101, true, 2400, 240, 4560},           // the first column's second edge
        {0x0301, true, 2640, 480, 4800},           // the second column's first edge
        {0x0100, true, 0, 0, 2160},                // the first edge: the area's edge below
        {0x0102, true, 5040, 2880, 5040},          // the last edge: the area's edge above
        {0x0103, false, 0, 0, 0},                  // past the columns
        {0x0001, false, 0, 0, 0},                  // the left side has none
    };
    for (const Case& c : cases) {
        const ColumnBoundary b = FindColumnBoundary(page, c.part, area);
        EXPECT_EQ(b.valid, c.valid) << std::hex << c.part;
        if (!c.valid)
            continue;
        EXPECT_EQ(b.at, c.at) << std::hex << c.part;
        EXPECT_EQ(b.low, c.low) << std::hex << c.part;
        EXPECT_EQ(b.high, c.high) << std::hex << c.part;
    }
    const ColumnBoundary b = FindColumnBoundary(page, 0x0101, area);
    // The last argument is a distance, not a position: 2400 goes to 3400 and 2640 to 3640, so the
    // gutter keeps its 240 units.
    ASSERT_TRUE(MoveColumnBoundary(&page, b, 1000));
    std::int16_t l = 0, r = 0;
    GetPageColumn(page, 1, 0, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 3400);
    GetPageColumn(page, 1, 1, &l, &r);
    EXPECT_EQ(l, 3640);
    EXPECT_EQ(r, 5040);
    // Read from the raw page bytes; the mark is a little-endian word for each side, and the second
    // word belongs to side 1.
    const std::uint16_t byHand = lc::LoadLE16(PageBytes(page) + kPageOwnLayoutAt + 2);
    EXPECT_EQ(byHand, 1) << "the right side's columns are set by hand";
    // A distance of 0 reports that nothing moved.
    EXPECT_FALSE(MoveColumnBoundary(&page, b, 0));
}

TEST(ColumnGuides, TheDefaultMastersGetTheirColumnsInsideTheMargins)
{
    DEFAULTSREC d{};
    // The left page lies at negative horizontal positions, mirroring the right one about 0.
    d.leftMargins = ShortRect{-11520, 1080, -1080, 14760};
    d.rightMargins = ShortRect{1080, 1080, 11520, 14760};
    MasterPageRecord left{}, right{};
    SetDefaultMasterColumnGuides(&d, 3, 240, &left, &right);
    // Both masters must have the same layout on their right side, from 1080 to 11520, whichever
    // record was filled.
    for (const MasterPageRecord* m : {&left, &right}) {
        EXPECT_EQ(PageColumnCount(m->page, 0), 3);
        EXPECT_EQ(PageColumnCount(m->page, 1), 3);
        std::int16_t a = 0, b = 0;
        GetPageColumn(m->page, 1, 0, &a, &b);
        EXPECT_EQ(a, 1080);
        GetPageColumn(m->page, 1, 2, &a, &b);
        EXPECT_EQ(b, 11520);
        EXPECT_TRUE(MasterSideMargins(*m, 0).left == 0 && MasterSideMargins(*m, 0).right == 0)
            << "the publication's margins stay the flow's";
    }
    // Without settings: one column.
    SetDefaultMasterColumnGuides(nullptr, 5, 240, &left, nullptr);
    // Five columns were asked for, but missing settings win. The right master is null here, so
    // either master may be left out.
    EXPECT_EQ(PageColumnCount(left.page, 0), 1);
}

// ---- Stacking order, lock, non-printing --------------------------------------------------------

void Pick(SEGMENT* s)
{
    s->flags |= kSegSelected;
}

// On a page object the counterpart flag is what the lock command sets and clears, so this makes a
// selected object that is already locked.
void PickLocked(SEGMENT* s)
{
    s->flags |= kSegSelected | kSegCounterpart;
}

class ArrangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        // The restacking test reads layer keys back, so the publication gets its layer list, along
        // with the transform list, before objects are added.
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    }
    // Back to front, since the last key in the list is the object in front.
    std::vector<std::int32_t> Keys() { return m_pub.KeysOf(m_pub.PageObjects()); }
    // Copies the element before releasing it, so the result is a snapshot and must be read again
    // after a command.
    SEGMENT At(std::int32_t index)
    {
        SEGMENT s;
        std::uint8_t* element = nullptr;
        EXPECT_EQ(FSReadElement(m_pub.PageObjects(), index, &element, nullptr), lc::kNoErr);
        std::memcpy(&s, element, sizeof s);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "read");
        return s;
    }
    PubFixture m_pub;
};

TEST_F(ArrangeTest, ForwardAndBackwardMoveRunsTogetherAndStopAtTheTop)
{
    const std::int32_t a = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    const std::int32_t b = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    const std::int32_t c = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    const std::int32_t d = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    // Adjacent selected objects move as one run. If b and c stepped separately, one could pass the
    // other instead of d.
    ASSERT_EQ(BringForwardCommand(), lc::kNoErr);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{a, d, b, c})) << "b and c pass d together";
    ASSERT_EQ(BringForwardCommand(), lc::kNoErr);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{a, d, b, c})) << "already in front";
    ASSERT_EQ(SendBackwardCommand(), lc::kNoErr);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{a, b, c, d}));
    // Both go behind a while b stays behind c, so the selection keeps its inner order.
    ASSERT_EQ(SendToBackCommand(), lc::kNoErr);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{b, c, a, d}));
    ASSERT_EQ(BringToFrontCommand(), lc::kNoErr);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{a, d, b, c}));
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t layer = At(i).layerKey;
        EXPECT_EQ(layer, 1) << "every object keeps its layer";
    }
}

TEST_F(ArrangeTest, LockingALockedSelectionKeepsTheUndo)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &PickLocked);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &PickLocked);
    UndoState& u = CurrentUndo();
    // A planted undo that is never run; it only shows whether a command cleared the record.
    u.undoString = 10212;
    u.undoA = [](std::int16_t*) {};
    // 1 locks and 0 unlocks, and the result counts the objects really changed. Both are locked
    // already, so it is 0 and the undo must survive.
    EXPECT_EQ(LockSelectionCommand(1), 0);
    EXPECT_NE(+CurrentUndo().undoA, nullptr) << "nothing changed: the undo stays";
    EXPECT_EQ(LockSelectionCommand(0), 2);
    EXPECT_EQ(+CurrentUndo().undoA, nullptr) << "a change clears the undo";
    EXPECT_EQ(At(0).flags & kSegCounterpart, 0);
    EXPECT_EQ(LockSelectionCommand(1), 2);
    EXPECT_NE(At(1).flags & kSegCounterpart, 0);
}

TEST_F(ArrangeTest, NonPrintingFlipsEverySelectedObject)
{
    // With non-printing objects hidden, making one non-printing also deselects it, and the second
    // command below would find nothing to change.
    if (!NonPrintingShown())
        ToggleShowNonPrinting(nullptr);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
    // NonPrintingToggle tells which way the next command goes: false means it will make the
    // selection non-printing. It is read before the command, which reverses it.
    const bool on = !NonPrintingToggle();
    EXPECT_EQ(NonPrintingCommand(), 1);
    EXPECT_EQ((At(0).flags2 & kSeg2NonPrinting) != 0, on);
    EXPECT_EQ(At(1).flags2 & kSeg2NonPrinting, 0) << "unselected objects keep theirs";
    EXPECT_EQ(NonPrintingCommand(), 1);
    EXPECT_EQ((At(0).flags2 & kSeg2NonPrinting) != 0, !on);
}

}  // namespace

namespace {

void Member(SEGMENT* s)
{
    s->flags2 |= kSeg2GroupMember;
}
// An object picked inside a group carries a flag of its own in flags2 and not kSegSelected, so the
// commands must look for both.
void PickedMember(SEGMENT* s)
{
    s->flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
}
// A group is a stretch of the list between two records of the group kind. This word marks the
// opening one, and GroupTail writes the closing one.
void GroupHead(SEGMENT* s)
{
    s->group.hiddenFromKeySearch = kGroupHeaderWord;
    s->flags2 |= kSeg2GroupMember;
}
void GroupTail(SEGMENT* s)
{
    s->group.hiddenFromKeySearch = kGroupEndWord;
    s->flags2 |= kSeg2GroupMember;
}

TEST_F(ArrangeTest, AMemberPickedInsideAGroupStepsWithinItsGroupOnly)
{
    HSTORELIST list = m_pub.PageObjects();
    const std::int32_t a = m_pub.AddObject(list, kSegKindBox);
    const std::int32_t head = m_pub.AddObject(list, kSegKindGroup, &GroupHead);
    const std::int32_t m1 = m_pub.AddObject(list, kSegKindBox, &Member);
    const std::int32_t m2 = m_pub.AddObject(list, kSegKindBox, &PickedMember);
    const std::int32_t m3 = m_pub.AddObject(list, kSegKindBox, &Member);
    const std::int32_t tail = m_pub.AddObject(list, kSegKindGroup, &GroupTail);
    const std::int32_t b = m_pub.AddObject(list, kSegKindBox);
    struct Step {
        bool forward;
        std::vector<std::int32_t> after;
        const char* why;
    };
    // The steps act on one list in turn, each starting from the order the last one left. The
    // second and fifth expect no change, because m2 already stands next to the group's tail or
    // head record.
    const Step steps[] = {
        {true, {a, head, m1, m3, m2, tail, b}, "one place forward, inside the group"},
        {true, {a, head, m1, m3, m2, tail, b}, "frontmost in its group: it stays"},
        {false, {a, head, m1, m2, m3, tail, b}, "one place backward"},
        {false, {a, head, m2, m1, m3, tail, b}, "backmost member"},
        {false, {a, head, m2, m1, m3, tail, b}, "it never passes its group's own record"},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(s.forward ? BringForwardCommand() : SendBackwardCommand(), lc::kNoErr);
        EXPECT_EQ(Keys(), s.after) << s.why;
    }
}

TEST_F(ArrangeTest, TwoPickedMembersStepForwardTogetherKeepingTheirOrder)
{
    HSTORELIST list = m_pub.PageObjects();
    const std::int32_t head = m_pub.AddObject(list, kSegKindGroup, &GroupHead);
    const std::int32_t m1 = m_pub.AddObject(list, kSegKindBox, &PickedMember);
    const std::int32_t m2 = m_pub.AddObject(list, kSegKindBox, &PickedMember);
    const std::int32_t m3 = m_pub.AddObject(list, kSegKindBox, &Member);
    const std::int32_t tail = m_pub.AddObject(list, kSegKindGroup, &GroupTail);
    // The pair passes m3 as one, and with m3 behind them only the tail record follows, which they
    // may not cross.
    ASSERT_EQ(BringForwardCommand(), lc::kNoErr);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{head, m3, m1, m2, tail}));
}

TEST_F(ArrangeTest, HidingNonPrintingObjectsDeselectsTheOnesMadeNonPrinting)
{
    {
        // The block ends the change object before the view setting is read back.
        CurrentPubChange pub;
        pub->settings.options916 = static_cast<std::uint16_t>(pub->settings.options916 &
                                                              ~kViewNonPrintingShown);
    }
    ASSERT_FALSE(NonPrintingShown());
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    if (NonPrintingToggle())
        NonPrintingCommand();  // start from a toggle that makes objects non-printing
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    // New objects go to the end of the list, so this is the position of the one just added.
    const std::int32_t last = static_cast<std::int32_t>(Keys().size()) - 1;
    ASSERT_GE(NonPrintingCommand(), 1);
    const SEGMENT s = At(last);
    const std::uint16_t flags2 = s.flags2;
    const std::uint16_t flags = s.flags;
    EXPECT_NE(flags2 & kSeg2NonPrinting, 0);
    EXPECT_EQ(flags & (kSegSelected | kSegHandlesShown), 0) << "hidden, so no longer selected";

    // Shown, a newly non-printing object keeps its selection.
    std::int16_t state = 7;
    // The result says that the command was carried out, not what the view now is: it is true again
    // below, where the objects become hidden.
    EXPECT_TRUE(ToggleShowNonPrinting(&state));
    EXPECT_TRUE(NonPrintingShown());
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Pick);
    if (NonPrintingToggle())
        NonPrintingCommand();
    ASSERT_GE(NonPrintingCommand(), 1);
    // The third object was added after the view was switched on, so it sits one place past last.
    const std::uint16_t kept = At(last + 1).flags;
    EXPECT_NE(kept & kSegSelected, 0);
    EXPECT_TRUE(ToggleShowNonPrinting(&state));
    EXPECT_FALSE(NonPrintingShown());
}

}  // namespace
