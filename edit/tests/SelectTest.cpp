// Selecting by click, Shift-click, marquee and select-all, deleting with undo and redo, and the
// move's undo list on the small publication of the store's fixture.
#include "edit/Select.h"

#include "store/Layers.h"
#include "store/LayoutEvent.h"
#include "store/NeutralServices.h"
#include "store/StoreLists.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolServices.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "edit/StyleReformat.h"

#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/StoryServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// Exercises selection, deletion, undo and purging on real page records, with service doubles where
// calls must be counted or made to fail. The tests find objects by key, turn the key into a
// position just before a click, and read the flags back from the store. The tool word is passed by
// address and changes with the selection, while undo state and registered services are shared by
// the process. A commit can purge records and shift later positions, so a position taken earlier
// may be out of date. The second fixture adds stories whose empty blocks vanish on deselection.
void Shown(SEGMENT* seg)
{
    seg->flags |= kSegShown | kSegMarqueeSelectable;
}

// The keys vector lists the standard objects in page order, and Selected() answers in that same
// order. The tests hand the fixture's own tool word to the selection calls, apart from the word
// CurrentToolState() holds.
class SelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        ASSERT_EQ(RegisterToolsServices(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        ASSERT_EQ(ClearUndo(), lc::kNoErr);
        // Both tool words start at 6, the value these tests find when nothing is selected; 7
        // appears once something is.
        CurrentToolState() = 6;
        // Boxes at x 0, 100, 200 (each 10 wide) and a line at 300.
        for (int i = 0; i < 3; ++i)
            keys.push_back(Add(kSegKindBox, static_cast<std::int16_t>(100 * i)));
        keys.push_back(Add(kSegKindLine, 300));
    }

    std::int32_t Add(std::uint8_t kind, std::int16_t x)
    {
        const std::int32_t key = pub.AddObject(pub.PageObjects(), kind, &Shown);
        // Each object spans 10 units from x, so the four standard ones cover 0-10, 100-110,
        // 200-210 and 300-310. The marquee cases count on these numbers.
        Edit(key, [x](SEGMENT* s) { s->bounds = ShortRect{0, x, 10, static_cast<std::int16_t>(x + 10)}; });
        return key;
    }

    // Walks the whole page list, locking one record at a time, and runs f on the record with the
    // key. That record alone is marked modified. A key that is not on the page changes nothing and
    // raises no failure. The pointer given to f must not be kept, since the record is unlocked
    // right after.
    template <typename F>
    void Edit(std::int32_t key, F f)
    {
        const std::uint32_t n = FSGetListElementCount(pub.PageObjects());
        for (std::uint32_t i = 0; i < n; ++i) {
            auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(pub.PageObjects(), static_cast<std::int32_t>(i), 0));
            ASSERT_NE(s, nullptr);
            if (s->key == key) {
                f(s);
                ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(pub.PageObjects())), lc::kNoErr);
            }
            lc::IgnoreCode(UnlockListRecord(pub.PageObjects()), "the lock just taken");
        }
    }

    SEGMENT Read(std::int32_t key)
    {
        SEGMENT found{};
        // The record is copied while it is locked, so the copy stays good afterwards. A key that
        // is gone gives a zeroed SEGMENT.
        Edit(key, [&found](SEGMENT* s) { found = *s; });
        return found;
    }

    // Objects a test adds without pushing their keys are left out of the answer, so they have to
    // be checked by themselves.
    std::vector<bool> Selected()
    {
        std::vector<bool> out;
        for (const std::int32_t key : keys)
            out.push_back((Read(key).flags & kSegSelected) != 0);
        return out;
    }

    // Positions hold an index into the page list, which moves when an earlier record is purged.
    // Look the position up again after a commit.
    SEGPOS PosOf(std::int32_t key)
    {
        SEGPOS pos{-1, -1, 0};
        EXPECT_TRUE(PagePosOfKey(key, &pos));
        return pos;
    }

    PubFixture pub;
    std::vector<std::int32_t> keys;
    std::int16_t tool = 6;
};

TEST_F(SelectTest, ClicksAndShiftClicksSelectAndDeselectOneObject)
{
    const SEGPOS second = PosOf(keys[1]);
    EXPECT_TRUE(SelectByClick(&second, 0, &tool));
    EXPECT_EQ(tool, 7);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false, false}));
    // A click on a selected object keeps it.
    EXPECT_TRUE(SelectByClick(&second, 0, &tool));
    const SEGPOS line = PosOf(keys[3]);
    // With Shift the line joins the selection and the second box stays in it.
    EXPECT_TRUE(SelectByClick(&line, kClickShift, &tool));
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false, true}));
    ASSERT_EQ(DeselectByClick(&second, &tool), lc::kNoErr);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, true}));
    // One object is still selected, so the tool word stays at 7; it falls to 6 with the last one.
    EXPECT_EQ(tool, 7);
    ASSERT_EQ(DeselectByClick(&line, &tool), lc::kNoErr);
    EXPECT_EQ(tool, 6);
    // The page's own flag has to follow the last deselection, or the page would claim a selection
    // that no record carries.
    EXPECT_EQ(CurrentPub().page.flags & kPageHasSelection, 0);
}

// The cropping tool keeps a selection of one object that is not a text block, line or shape.
TEST_F(SelectTest, OnlyOneSelectedGraphicIsCroppable)
{
    const std::int32_t image = Add(kSegKindImage, 400);
    const std::int32_t text = Add(kSegKindText, 500);
    keys.push_back(image);
    keys.push_back(text);
    const EditServices* edit = nullptr;
    // The same answer is asked through the registered table as well, which covers the entry other
    // modules would call.
    ASSERT_EQ(GetServices(&edit), lc::kNoErr);
    struct Row {
        std::vector<std::int32_t> selected;
        bool croppable;
    };
    // The last row holds an image that would be croppable alone; the box beside it makes the
    // answer false.
    const Row rows[] = {
        {{}, false},
        {{image}, true},
        {{keys[0]}, false},     // a box
        {{keys[3]}, false},     // a line
        {{text}, false},
        {{image, keys[1]}, false},
    };
    for (const Row& r : rows) {
        // The selection is built up with Shift-clicks, so leftovers of the row before would add to
        // this row's count.
        ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
        for (const std::int32_t key : r.selected) {
            const SEGPOS pos = PosOf(key);
            EXPECT_TRUE(SelectByClick(&pos, kClickShift, &tool));
        }
        EXPECT_EQ(SingleCroppableSelected(), r.croppable) << r.selected.size();
        EXPECT_EQ(edit->singleCroppableSelected(), r.croppable) << r.selected.size();
    }
}

TEST_F(SelectTest, BadClicksSelectNothing)
{
    const SEGPOS none{-1, -1, 0};
    SEGPOS stale = PosOf(keys[0]);
    // Three ways to be wrong: no position at all, an index past the end of the right list, and a
    // good index with the id of another list. Each must be refused without touching the tool word.
    stale.index = 999;
    SEGPOS foreign = PosOf(keys[0]);
    foreign.listId = static_cast<std::int16_t>(foreign.listId + 7);
    for (const SEGPOS& pos : {none, stale, foreign})
        EXPECT_FALSE(SelectByClick(&pos, 0, &tool));
    EXPECT_EQ(Selected(), (std::vector<bool>(4, false)));
    EXPECT_EQ(tool, 6);
}

TEST_F(SelectTest, MarqueeEnclosesOrTouches)
{
    struct Case {
        ShortRect marquee;   // top, left, bottom, right
        bool touch;
        std::vector<bool> selected;
    } cases[] = {
        {{-5, -5, 20, 120}, false, {true, true, false, false}},
        // The right edge equal to the marquee's is not inside.
        {{-5, -5, 20, 110}, false, {true, false, false, false}},
        {{-5, -5, 20, 110}, true, {true, true, false, false}},
        {{5, 205, 6, 305}, true, {false, false, true, true}},
        {{5, 205, 6, 305}, false, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty selection, so what is selected afterwards comes from its
        // marquee alone.
        ASSERT_EQ(DeselectSegments(&tool, 1, -1), lc::kNoErr);
        // With the edge at 110 the second box, 100-110, ends exactly on it: enclosing leaves it
        // out and touching takes it. The thin marquee from 205 to 305 cuts the box at 200-210 and
        // the line at 300-310 but encloses neither.
        ASSERT_EQ(SelectInRect(c.marquee, &tool, c.touch), lc::kNoErr);
        EXPECT_EQ(Selected(), c.selected) << c.marquee.left << " " << c.marquee.right << " " << c.touch;
    }
}

TEST_F(SelectTest, SelectAllSkipsHiddenAndDeleted)
{
    // The shown flag alone is cleared and kSegMarqueeSelectable stays set, so being hidden is
    // enough to keep the object out of select-all.
    Edit(keys[2], [](SEGMENT* s) { s->flags = static_cast<std::uint16_t>(s->flags & ~kSegShown); });
    ASSERT_EQ(SelectAllSegments(&tool, -1), lc::kNoErr);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE(AnySegmentSelected());
    ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
    EXPECT_FALSE(AnySegmentSelected());
}

TEST_F(SelectTest, SelectAllAndTheMarqueeTakeAGroupThroughItsHeader)
{
    // A group at x 400-460 of two boxes: header, members, end record.
    const auto role = [](std::uint16_t word) {
        return [word](SEGMENT* s) {
            // The role is byte 40 counted from the start of the record, while kindBytes starts at
            // kSegKindPartOffset, hence the subtraction.
            s->kindBytes[40 - kSegKindPartOffset] = static_cast<std::uint8_t>(word);
            s->flags2 |= kSeg2GroupMember;
        };
    };
    // The order of these four calls is the order of the records in the list, and a group is
    // header, members, end record in a row.
    const std::int32_t header = Add(kSegKindGroup, 400);
    const std::int32_t first = Add(kSegKindBox, 400);
    const std::int32_t second = Add(kSegKindBox, 440);
    const std::int32_t end = Add(kSegKindGroup, 400);
    Edit(header, role(kGroupHeaderWord));
    Edit(end, role(kGroupEndWord));
    // The four records get the header's key and the whole group's rectangle, 400-460. The two
    // boxes are narrowed to their own extent afterwards, so this loop has to come first.
    for (const std::int32_t key : {header, first, second, end})
        Edit(key, [header](SEGMENT* s) {
            s->groupKey = header;
            s->flags2 |= kSeg2GroupMember;
            s->bounds = ShortRect{0, 400, 10, 460};
        });
    Edit(first, [](SEGMENT* s) { s->bounds = ShortRect{0, 400, 10, 420}; });
    Edit(second, [](SEGMENT* s) { s->bounds = ShortRect{0, 440, 10, 460}; });

    // A selected group carries kSegSelected on its header, and kSeg2GroupSelected on its members
    // and end record. The helper expects these to agree, then answers for the group as a whole.
    const auto groupSelected = [&] {
        const bool headerOn = (Read(header).flags & kSegSelected) != 0;
        const bool membersOn = (Read(first).flags2 & kSeg2GroupSelected) != 0 &&
                               (Read(second).flags2 & kSeg2GroupSelected) != 0 &&
                               (Read(first).flags & kSegSelected) == 0;
        const bool endOn = (Read(end).flags2 & kSeg2GroupSelected) != 0;
        EXPECT_EQ(headerOn, membersOn);
        EXPECT_EQ(headerOn, endOn);
        return headerOn;
    };
    struct Case {
        const char* what;
        bool all;
        ShortRect marquee;
        bool touch;
        bool group;
        std::vector<bool> others;
    } cases[] = {
        {"select all", true, {}, false, true, {true, true, true, true}},
        {"a marquee around the group", false, {-5, 395, 20, 470}, false, true, {false, false, false, false}},
        {"a marquee around one member", false, {-5, 395, 20, 425}, false, false, {false, false, false, false}},
        {"a touching marquee over one member", false, {5, 405, 6, 406}, true, true, {false, false, false, false}},
        {"a marquee around the line and the group", false, {-5, 295, 20, 470}, false, true, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The deselection must clear the member and end marks too, which the next line checks
        // before the new selection is made.
        ASSERT_EQ(DeselectSegments(&tool, 1, -1), lc::kNoErr);
        EXPECT_FALSE(groupSelected());
        ASSERT_EQ(c.all ? SelectAllSegments(&tool, -1) : SelectInRect(c.marquee, &tool, c.touch),
                  lc::kNoErr);
        // The marquee from 395 to 425 encloses the first member, 400-420, but not the group,
        // 400-460, so nothing is taken. The touching one at 405-406 takes the whole group through
        // that member.
        EXPECT_EQ(groupSelected(), c.group);
        EXPECT_EQ(Selected(), c.others);
        EXPECT_EQ(tool, c.group || c.all ? 7 : 6);
    }
}

TEST_F(SelectTest, DeleteUndoRedoAndCommitPurges)
{
    const SEGPOS first = PosOf(keys[0]);
    ASSERT_TRUE(SelectByClick(&first, 0, &tool));
    // The flags are written straight into the record, so the object is selected and a counterpart
    // when the delete runs, without going through a click.
    Edit(keys[1], [](SEGMENT* s) { s->flags |= kSegSelected | kSegCounterpart; });
    ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
    EXPECT_NE(Read(keys[0]).flags & kSegDeleted, 0);
    // The locked object is only deselected.
    EXPECT_EQ(Read(keys[1]).flags & (kSegDeleted | kSegSelected), 0);
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringDelete);
    EXPECT_TRUE(CurrentUndoItem().enabled);

    // The same call goes both ways: the first run undoes the delete and leaves the redo string,
    // the second deletes again and puts the undo string back. The undone object comes back
    // selected.
    RunUndoHooks(&tool);
    EXPECT_EQ(Read(keys[0]).flags & (kSegDeleted | kSegSelected), kSegSelected);
    EXPECT_EQ(CurrentUndoItem().stringId, kRedoStringDelete);
    RunUndoHooks(&tool);
    EXPECT_NE(Read(keys[0]).flags & kSegDeleted, 0);
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringDelete);

    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    // Until the commit the deleted record was still in the list with its flag set, which is what
    // made the undo possible. Now it is gone: 4 - 1 = 3.
    EXPECT_EQ(FSGetListElementCount(pub.PageObjects()), 3u);
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringNone);
    EXPECT_FALSE(CurrentUndoItem().enabled);
    // The committed operation's string is kept apart from the current item, which has already gone
    // back to none.
    EXPECT_EQ(CurrentUndo().lastString, kUndoStringDelete);
}

// The colours a placed graphic names are released with its delete and added back with the
// undo; other objects leave the colours alone.
TEST_F(SelectTest, DeletingAPlacedGraphicReleasesItsColoursUntilTheUndo)
{
    struct ColourCalls {
        std::vector<std::int32_t> released, added;
        int redrawn = 0;
    };
    // The callbacks capture nothing, so their record is static. A static keeps its contents
    // between runs of the test, so it is cleared by hand.
    static ColourCalls calls;
    calls = ColourCalls{};
    ColorServices colors = servicetest::QuietColor();
    colors.releaseGraphicColors = [](SEGMENT* s) { calls.released.push_back(std::int32_t{s->key}); };
    colors.addGraphicColors = [](const SEGMENT* s) {
        calls.added.push_back(std::int32_t{s->key});
        return lc::kNoErr;
    };
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.redrawColorsPalette = [] { ++calls.redrawn; };
    ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    const std::int32_t graphic = Add(kSegKindEmbedded, 400);
    const std::int32_t builtIn = Add(kSegKindBuiltInGraphic, 500);
    // Six objects are selected here, but just the two graphics may reach the colour calls, in list
    // order.
    ASSERT_EQ(SelectAllSegments(&tool, -1), lc::kNoErr);
    ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
    EXPECT_EQ(calls.released, (std::vector<std::int32_t>{graphic, builtIn}));
    EXPECT_TRUE(calls.added.empty());
    // Two graphics were released but the palette is redrawn once for the delete as a whole; the
    // undo adds one more redraw.
    EXPECT_EQ(calls.redrawn, 1);
    RunUndoHooks(&tool);
    EXPECT_EQ(calls.added, (std::vector<std::int32_t>{graphic, builtIn}));
    EXPECT_EQ(calls.redrawn, 2);
    // Only boxes and a line: no colour changes hands.
    calls = ColourCalls{};
    ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
    const SEGPOS box = PosOf(keys[0]);
    ASSERT_TRUE(SelectByClick(&box, 0, &tool));
    // The record of calls was cleared before this commit, so the checks below cover it as well as
    // the delete of the box.
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
    EXPECT_TRUE(calls.released.empty());
    EXPECT_EQ(calls.redrawn, 0);
}

// A delete brings the link sources of what it takes up to date first, and a refusal stops it
// with nothing deleted; a hyperlink on a deleted object goes with it.
TEST_F(SelectTest, DeletingDropsTheHyperlinksOfWhatGoesUnlessTheyMayNotChange)
{
    struct LinkCalls {
        std::vector<std::int32_t> updated, dropped;
        int pendingReset = 0;
        lc::ErrCode answer = lc::kNoErr;
        // The one object that answers yes to hasHyperlink; the two answer fields are what the
        // update and save callbacks return.
        std::int32_t linked = 0;
        int saves = 0;
        lc::ErrCode saveAnswer = lc::kNoErr;
        // The refresh holds (1 on, 0 off) and whether the hold stood at each link dropped.
        std::vector<int> holds;
        std::vector<bool> heldWhenDropped;
    };
    static LinkCalls calls;
    calls = LinkCalls{};
    calls.linked = keys[1];
    HyperlinkServices links = servicetest::QuietHyperlinks();
    links.updateObjectHyperlinks = [](SEGMENT* s) {
        calls.updated.push_back(std::int32_t{s->key});
        return calls.answer;
    };
    links.hasHyperlink = [](const SEGMENT* s) { return std::int32_t{s->key} == calls.linked; };
    links.deleteObjectHyperlink = [](SEGMENT* s) {
        calls.dropped.push_back(std::int32_t{s->key});
        // The last hold value is looked at while the link is being dropped; afterwards the hold
        // has been released and could no longer be seen.
        calls.heldWhenDropped.push_back(!calls.holds.empty() && calls.holds.back() == 1);
    };
    links.resetHyperlinkPending = [] { ++calls.pendingReset; };
    links.saveHyperContent = [] {
        ++calls.saves;
        return calls.saveAnswer;
    };
    links.setHyperlinkRefreshSuppressed = [](std::int16_t on) { calls.holds.push_back(on); };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    for (const std::int32_t key : {keys[0], keys[1]}) {
        const SEGPOS pos = PosOf(key);
        ASSERT_TRUE(SelectByClick(&pos, kClickShift, &tool));
    }
    // The first attempt fails at the link update. No object is deleted and no save is made, so the
    // updates have to come before the save.
    calls.answer = kErrHyperContentRefused;
    EXPECT_EQ(DeleteSelectedSegments(&tool), kErrHyperContentRefused);
    EXPECT_EQ(Read(keys[0]).flags & kSegDeleted, 0);
    EXPECT_EQ(Read(keys[1]).flags & kSegDeleted, 0);
    EXPECT_TRUE(calls.dropped.empty());
    EXPECT_EQ(calls.saves, 0);
    calls.answer = lc::kNoErr;
    // The hyper-content cannot be saved: nothing goes either, and no hold is left standing.
    calls.saveAnswer = lc::ErrCode{4321};
    // In the second attempt the updates pass and the save fails with 4321. The empty holds vector
    // shows that the refresh is held after the save has succeeded.
    EXPECT_EQ(DeleteSelectedSegments(&tool), lc::ErrCode{4321});
    EXPECT_EQ(Read(keys[0]).flags & kSegDeleted, 0);
    EXPECT_EQ(Read(keys[1]).flags & kSegDeleted, 0);
    EXPECT_TRUE(calls.holds.empty());
    calls.saveAnswer = lc::kNoErr;
    // Updates and saves of the failed attempts are cleared before the real delete. The dropped
    // links and the pending resets are not, so their counts below also prove that neither failed
    // attempt reached those steps.
    calls.updated.clear();
    calls.saves = 0;
    ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
    EXPECT_EQ(calls.updated, (std::vector<std::int32_t>{keys[0], keys[1]}));
    EXPECT_EQ(calls.dropped, (std::vector<std::int32_t>{keys[1]}));
    EXPECT_EQ(calls.pendingReset, 1);
    EXPECT_NE(Read(keys[1]).flags & kSegDeleted, 0);
    // Saved once before the delete; the refresh held while the links went, then let go.
    EXPECT_EQ(calls.saves, 1);
    EXPECT_EQ(calls.holds, (std::vector<int>{1, 0}));
    EXPECT_EQ(calls.heldWhenDropped, (std::vector<bool>{true}));
}

// The press whose commit purges a delete still names the object it hit.
TEST_F(SelectTest, ThePurgeKeepsThePressOnTheObjectItHit)
{
    struct Case {
        std::uint16_t kind;
        bool lowered;
    } cases[] = {{kHitBody, true}, {kHitInline, true}, {kHitNothing, false}, {kHitGuide, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The object to be purged is added before the one that is hit, so purging it moves the hit
        // object down by one. In the first row they stand at 4 and 5, and the hit object ends at
        // 4.
        const std::int32_t gone = Add(kSegKindBox, 400);
        const std::int32_t hit = Add(kSegKindBox, 500);
        // The surviving object's key is kept because the last part of the test presses on the
        // newest of them.
        keys.push_back(hit);
        const SEGPOS deleted = PosOf(gone);
        ASSERT_TRUE(SelectByClick(&deleted, 0, &tool));
        ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
        LayoutEvent event{};
        event.kind = c.kind;
        event.pos = PosOf(hit);
        // The index is noted before the commit, which may rewrite the event.
        const std::int32_t at = event.pos.index;
        ASSERT_EQ(CommitUndo(&event), lc::kNoErr);
        const std::int32_t index = event.pos.index;   // packed: copied, not bound
        EXPECT_EQ(index, c.lowered ? at - 1 : at);
        const std::int32_t now = PosOf(hit).index;
        // The record itself moves down in every row; whether the event follows depends on its
        // kind.
        EXPECT_EQ(now, at - 1);
        ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
    }
    // The place the press keeps selects the object it hit.
    LayoutEvent event{};
    event.kind = kHitBody;
    // This time the purged object comes after the one pressed, so the position must stay as it is.
    // Lowering it would select a neighbour.
    const std::int32_t gone = Add(kSegKindBox, 600);
    const SEGPOS deleted = PosOf(gone);
    ASSERT_TRUE(SelectByClick(&deleted, 0, &tool));
    ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
    event.pos = PosOf(keys.back());
    ASSERT_EQ(CommitUndo(&event), lc::kNoErr);
    EXPECT_TRUE(SelectByClick(&event.pos, 0, &tool));
    EXPECT_NE(Read(keys.back()).flags & kSegSelected, 0);
}

// Ending the selection idles the word it was handed, wherever it lives, and no other.
TEST_F(SelectTest, ClearSelectionChangesTheToolWordHandedIn)
{
    const SEGPOS first = PosOf(keys[0]);
    ASSERT_TRUE(SelectByClick(&first, 0, &tool));
    ASSERT_EQ(tool, 7);
    // A third value, 13, tells the two words apart: a call that wrote to the global word instead
    // of the one it was given would be caught.
    CurrentToolState() = 13;
    ASSERT_EQ(ClearSelection(&tool, -1), lc::kNoErr);
    EXPECT_EQ(tool, 6);
    EXPECT_EQ(CurrentToolState(), 13);
    EXPECT_EQ(Selected(), (std::vector<bool>(4, false)));
    // Through the edit table as the page switch calls it.
    ASSERT_TRUE(SelectByClick(&first, 0, &tool));
    const EditServices* edit = nullptr;
    ASSERT_EQ(GetServices(&edit), lc::kNoErr);
    // This entry returns nothing to check here, so its effect is read from the tool word.
    edit->deselectSegments(&tool, 1, -1);
    EXPECT_EQ(tool, 6);
    EXPECT_EQ(CurrentToolState(), 13);
}

// Each publication keeps its tool: the word goes with the state block when publications switch.
TEST_F(SelectTest, TheToolStateIsSwitchedWithThePublication)
{
    std::vector<std::uint8_t> first(kDocumentStateSize);
    std::vector<std::uint8_t> second(kDocumentStateSize);
    CurrentToolState() = 7;
    SaveDocumentState(first.data());
    CurrentToolState() = 22;
    // Stores the current state in the first argument and loads the second: 22 goes to `second` and
    // 7 comes back from `first`. The reverse move below then leaves 7 in `first`.
    MoveDocumentState(second.data(), first.data());
    EXPECT_EQ(CurrentToolState(), 7);
    EXPECT_EQ(CurrentPub().toolState, 7);
    MoveDocumentState(first.data(), second.data());
    EXPECT_EQ(CurrentToolState(), 22);
    *CurrentPubChange() = DocumentState{};
    // A fresh DocumentState has 1 as its tool word, a value neither buffer holds, so the load that
    // follows has something to change.
    EXPECT_EQ(CurrentToolState(), 1);
    LoadDocumentState(first.data());
    EXPECT_EQ(CurrentToolState(), 7);
}

TEST_F(SelectTest, MoveCommitDeletesOnlyTheListOfThisMove)
{
    std::int16_t listId = -1;
    ASSERT_EQ(FSNewList(pub.Store(), kSegmentRecordType, &listId), lc::kNoErr);
    const std::int32_t delta[2] = {10, 0};
    // A move that saved the list, then a later move that saved none: the stale id is forgotten.
    RecordMoveUndo(6, ShortPoint{}, ShortPoint{}, delta, true, nullptr);
    // The id goes into entry 1 of the move's list ids. Recording another move resets that entry to
    // kNoUndoList, so the commit cannot delete a list that belonged to an earlier move.
    SetMoveUndoList(1, listId);
    RecordMoveUndo(6, ShortPoint{}, ShortPoint{}, delta, true, nullptr);
    EXPECT_EQ(CurrentUndo().move.listIds[1], kNoUndoList);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    HSTORELIST again = 0;
    // Opening the list by its id proves that it survived the commit. It is closed again so that no
    // open handle stands in the way of the later steps.
    ASSERT_EQ(FSOpenList(pub.Store(), listId, 1, &again), lc::kNoErr);
    ASSERT_EQ(FSCloseList(again), lc::kNoErr);
    // With only the first id written, the Undo state deletes nothing either.
    RecordMoveUndo(6, ShortPoint{}, ShortPoint{}, delta, true, nullptr);
    SetMoveUndoList(0, listId);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ASSERT_EQ(FSOpenList(pub.Store(), listId, 1, &again), lc::kNoErr);
    ASSERT_EQ(FSCloseList(again), lc::kNoErr);
    // The list this move named goes.
    RecordMoveUndo(6, ShortPoint{}, ShortPoint{}, delta, true, nullptr);
    // Entry 1 is set after the last RecordMoveUndo, so the commit now deletes the list and opening
    // it fails.
    SetMoveUndoList(1, listId);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    EXPECT_NE(FSOpenList(pub.Store(), listId, 1, &again), lc::kNoErr);
}

// Stories of several text blocks on the page: an empty block goes when it is deselected, and
// the blocks left of its story take the thread marks of their new places.
class EmptyBlockTest : public SelectTest {
protected:
    // A block entry: characters and line runs of the story in it.
    struct Entry {
        // Both numbers must be zero for a block to count as empty; line runs without characters
        // keep it on the page.
        std::uint16_t chars;
        std::uint16_t lineRuns;
    };

    void SetUp() override
    {
        // The base fixture comes first: it builds the publication whose lists the doubles below
        // read and change.
        SelectTest::SetUp();
        StoryServices t = servicetest::QuietStories();
        t.storyBlockCount = [](HSTORE store, std::int32_t storyId) {
            return static_cast<std::int32_t>(EntriesOf(store, storyId).size());
        };
        // The flag makes entry removal fail on demand. The text removal below it does not look at
        // the flag, and it takes out the entry without touching the characters.
        t.removeBlockEntry = [](HSTORE store, std::int32_t storyId, std::int32_t blockId) {
            return s_failRemove ? lc::Fail(kErrStoreNoId) : RemoveEntry(store, storyId, blockId);
        };
        t.removeBlockText = [](HSTORE store, std::int32_t storyId, std::int32_t blockId,
                               std::int16_t* wasLast) {
            *wasLast = 0;
            return RemoveEntry(store, storyId, blockId);
        };
        ASSERT_EQ(RegisterServices(t), lc::kNoErr);
        s_failRemove = false;
    }

    // Reads the current publication whatever store is passed. When the entries cannot be read the
    // answer is an empty vector, which the count callback reports as zero blocks.
    static std::vector<StoryBlockEntryInfo> EntriesOf(HSTORE, std::int32_t storyId)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        std::vector<StoryBlockEntryInfo> out;
        lc::IgnoreCode(ReadStoryBlockEntries(&ctx, storyId, &out, nullptr), "none: empty");
        return out;
    }

    static lc::ErrCode RemoveEntry(HSTORE store, std::int32_t storyId, std::int32_t blockId)
    {
        HSTORELIST blocks = 0;
        if (lc::ErrCode err = OpenStoreList(store, s_blockLists.at(storyId), 1, &blocks);
            err != lc::kNoErr)
            return err;
        // An id that is no longer in the list counts as removed already and gives kNoErr. The list
        // is closed on both paths before the result is returned.
        const std::int32_t at = FSIndexOfId(blocks, blockId);
        const lc::ErrCode err = at >= 0 ? FSChangeElements(blocks, 1, at, 1, 0, 0) : lc::kNoErr;
        lc::IgnoreCode(CloseStoreList(&blocks), "a fixture list");
        return err;
    }

    // A story of `entries` with `chars` characters, and a text block on the page for each entry
    // carrying the thread marks of its place; answers the blocks' keys.
    std::vector<std::int32_t> AddStory(const std::vector<Entry>& entries, std::uint32_t chars)
    {
        const PubFixture::Story story = pub.AddStory({});
        std::int16_t blockListId = -1;
        std::int16_t charListId = -1;
        EXPECT_EQ(NewStoreList(pub.Store(), 27, &blockListId), lc::kNoErr);
        EXPECT_EQ(NewStoreList(pub.Store(), 13, &charListId), lc::kNoErr);
        // Remembers which block list belongs to the story, since RemoveEntry is given just the
        // story's id. A later story with the same id replaces the entry.
        s_blockLists[story.id] = blockListId;
        HSTORELIST list = 0;
        EXPECT_EQ(OpenStoreList(pub.Store(), charListId, 1, &list), lc::kNoErr);
        // The characters are inserted without data, since the tests use their number and not their
        // content.
        if (chars > 0) {
            EXPECT_EQ(FSInsertElements(list, -2, chars, 0, nullptr), lc::kNoErr);
        }
        lc::IgnoreCode(CloseStoreList(&list), "a fixture list");

        std::vector<std::int32_t> ids;
        EXPECT_EQ(OpenStoreList(pub.Store(), blockListId, 1, &list), lc::kNoErr);
        for (const Entry& e : entries) {
            std::uint8_t* p = nullptr;
            EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &p), lc::kNoErr);
            if (!p)
                break;
            std::memcpy(p + 0, &e.chars, 2);
            std::memcpy(p + 4, &e.lineRuns, 2);
            // The entry's id is read back from byte 20 after the insert. The page block made for
            // this entry has to name the same id.
            std::int32_t id = 0;
            std::memcpy(&id, p + 20, 4);
            ids.push_back(id);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        }
        lc::IgnoreCode(CloseStoreList(&list), "a fixture list");

        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        EXPECT_EQ(OpenStoreList(pub.Store(), ctx.storyListId, 1, &list), lc::kNoErr);
        // The story's record is pointed at the two new lists, which are filled by now; until then
        // the story does not lead to them.
        if (std::uint8_t* rec = FSLockElement(list, FSIndexOfId(list, story.id), 0)) {
            std::memcpy(rec + kStoryBlockListAt, &blockListId, 2);
            std::memcpy(rec + 4, &charListId, 2);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        }
        lc::IgnoreCode(CloseStoreList(&list), "a fixture list");

        // This local vector hides the fixture's member of the same name, so Selected() keeps
        // answering for the four standard objects.
        std::vector<std::int32_t> keys;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::int32_t key = pub.AddTextBlock(pub.PageObjects(), story.id, ids[i], -1);
            const bool last = i + 1 == ids.size();
            Edit(key, [&](SEGMENT* s) {
                Shown(s);
                // Three blocks get {1, 3}, {0, 3}, {0, 2}, and a single block gets {1, 2}: 3 says
                // that another block follows, 2 that the block is the last.
                s->text.option40 = i == 0 ? 1 : 0;
                s->text.option41 = last ? 2 : 3;
            });
            keys.push_back(key);
        }
        return keys;
    }

    // {first-block mark, thread-end mark} of the block `key`.
    std::pair<int, int> Marks(std::int32_t key)
    {
        const SEGMENT s = Read(key);
        return {s.text.option40, s.text.option41};
    }

    bool Removed(std::int32_t key)
    {
        const SEGMENT s = Read(key);
        // A removed block stays in the page list until a purge, with its deleted flag set and its
        // kind taken away.
        return (s.flags & kSegDeleted) != 0 && GetSegKind(s) == kSegKindNone;
    }

    // The service callbacks capture nothing, so what they need is static. The failure flag is
    // lowered again in SetUp.
    static inline std::map<std::int32_t, std::int16_t> s_blockLists;
    static inline bool s_failRemove = false;
};

TEST_F(EmptyBlockTest, DeselectingAnEmptyBlockRemovesItFromAStoryOfSeveral)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::uint32_t chars;
        std::size_t deselected;
        bool removed;
        // The marks of the blocks afterwards (of the removed one: left as they were).
        std::vector<std::pair<int, int>> marks;
    };
    // When the first block goes, the remaining one becomes both first and last. It holds 3 of 5
    // characters, so 2 are left over and its end mark is 4 instead of 2.
    const std::vector<Case> cases = {
        {"the only block stays", {{0, 0}}, 0, 0, false, {{1, 2}}},
        {"a block with text stays", {{4, 1}, {3, 1}}, 7, 1, false, {{1, 3}, {0, 2}}},
        {"an entry with line runs stays", {{4, 1}, {0, 1}}, 4, 1, false, {{1, 3}, {0, 2}}},
        {"a middle block goes", {{4, 1}, {0, 0}, {3, 1}}, 7, 1, true, {{1, 3}, {0, 3}, {0, 2}}},
        // The block before it becomes the last, with every character placed.
        {"the last block goes", {{4, 1}, {0, 0}}, 4, 1, true, {{1, 2}, {0, 2}}},
        // The block after it becomes the first; two characters are not placed.
        {"the first block goes", {{0, 0}, {3, 1}}, 5, 0, true, {{1, 2}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> blocks = AddStory(c.entries, c.chars);
        ASSERT_EQ(blocks.size(), c.entries.size());
        const SEGPOS at = PosOf(blocks[c.deselected]);
        ASSERT_TRUE(SelectByClick(&at, 0, &tool));
        // The empty block is selected just so that it can be deselected: leaving it is what sets
        // off the removal.
        ASSERT_EQ(DeselectByClick(&at, &tool), lc::kNoErr);
        EXPECT_EQ(Removed(blocks[c.deselected]), c.removed);
        // The story's id is read from the first block even in the row where that block was
        // removed, so the removal has to leave the id in the record.
        EXPECT_EQ(EntriesOf(pub.Store(), Read(blocks[0]).text.storyId).size() +
                      (c.removed ? 1u : 0u),
                  c.entries.size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (!(c.removed && i == c.deselected)) {
                EXPECT_EQ(Marks(blocks[i]), c.marks[i]) << "block " << i;
            }
        EXPECT_EQ(tool, 6);
    }
}

TEST_F(EmptyBlockTest, DeselectingAllRemovesTheEmptyEndAndTheStoreFailureKeepsIt)
{
    const std::vector<std::int32_t> kept = AddStory({{4, 1}, {0, 0}}, 4);
    const std::vector<std::int32_t> gone = AddStory({{4, 1}, {0, 0}}, 6);
    // Both empty end blocks are selected together, so the first can be deselected by itself and
    // the second left for the call that clears the rest.
    for (const std::int32_t key : {kept[1], gone[1]}) {
        const SEGPOS at = PosOf(key);
        ASSERT_TRUE(SelectByClick(&at, kClickShift, &tool));
    }
    // Its entry cannot be removed: the first story's block stays as it was, selection apart.
    s_failRemove = true;
    const SEGPOS first = PosOf(kept[1]);
    // The failed removal is not passed on as an error: deselecting succeeds, and the block remains
    // shown with its entry and marks.
    ASSERT_EQ(DeselectByClick(&first, &tool), lc::kNoErr);
    EXPECT_FALSE(Removed(kept[1]));
    EXPECT_EQ(Read(kept[1]).flags & (kSegShown | kSegSelected), kSegShown);
    EXPECT_EQ(EntriesOf(pub.Store(), Read(kept[0]).text.storyId).size(), 2u);
    EXPECT_EQ(Marks(kept[0]), (std::pair<int, int>{1, 3}));

    s_failRemove = false;
    ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
    EXPECT_TRUE(Removed(gone[1]));
    // A removed block also loses its shown and marquee flags, so later selections pass it by.
    EXPECT_EQ(Read(gone[1]).flags & (kSegShown | kSegMarqueeSelectable), 0);
    // Two of its six characters are left over after the block that is now its last.
    EXPECT_EQ(Marks(gone[0]), (std::pair<int, int>{1, 4}));
    // Nothing selected, the removed record is passed over by the undo of a later delete.
    EXPECT_FALSE(AnySegmentSelected());
}

// A deleted text block takes the link sources in the text it shows with it (the last block of
// its story the text no block holds as well); a link marker among them ends the undo.
TEST_F(EmptyBlockTest, DeletingTextBlocksDropsTheLinksInTheirText)
{
    struct Dropped {
        std::int32_t story;
        std::uint32_t start, end;
        bool operator==(const Dropped&) const = default;
    };
    // Static for the callbacks, which capture nothing; both are set anew in each row.
    static std::vector<Dropped> dropped;
    static bool markers = false;
    HyperlinkServices links = servicetest::QuietHyperlinks();
    links.deleteRangeHyperlinks = [](HSTORE, std::int32_t story, std::uint32_t start,
                                     std::uint32_t end) { dropped.push_back({story, start, end}); };
    links.rangeHasLinkMarkers = [](HSTORE, std::int32_t, std::uint32_t, std::uint32_t) {
        return markers;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    struct Case {
        const char* name;
        int block;   // -1: a box
        bool markers;
        std::uint32_t start, end;   // start == end: nothing dropped
    } cases[] = {
        {"a middle block's own text", 1, false, 4, 7},
        {"the last block takes the rest", 2, true, 7, 11},
        {"a box has no text", -1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> blocks = AddStory({{4, 1}, {3, 1}, {2, 1}}, 11);
        const std::int32_t key = c.block < 0 ? keys[0] : blocks[static_cast<std::size_t>(c.block)];
        const std::int32_t story = Read(blocks[0]).text.storyId;
        dropped.clear();
        markers = c.markers;
        ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
        const SEGPOS at = PosOf(key);
        ASSERT_TRUE(SelectByClick(&at, 0, &tool));
        ASSERT_EQ(DeleteSelectedSegments(&tool), lc::kNoErr);
        if (c.start == c.end) {
            EXPECT_TRUE(dropped.empty());
        } else {
            EXPECT_EQ(dropped, (std::vector<Dropped>{{story, c.start, c.end}}));
        }
        // The box row has markers set as well, yet keeps its undo, since a box has no range of
        // text to ask about.
        EXPECT_EQ(CurrentUndo().undoString,
                  c.markers && c.start != c.end ? kUndoStringNone : kUndoStringDelete);
        // Commits the delete so that the next row starts without a pending undo.
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    }
}

// The text of a frame that holds none of its story's characters goes when the frame is
// deselected: the entry leaves the story, the frame its content record, and the block's
// counterpart on the page is deleted; the marks of the story's other blocks follow.
TEST_F(EmptyBlockTest, DeselectingAFrameWhoseTextIsAnEmptyBlockEmptiesTheFrame)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool failRemove;
        bool emptied;
    };
    const std::vector<Case> cases = {
        {"an empty last block goes", {{4, 1}, {0, 0}}, false, true},
        {"a block with text stays", {{4, 1}, {3, 1}}, false, false},
        {"a store failure keeps it", {{4, 1}, {0, 0}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> blocks = AddStory(c.entries, 4);
        // The second block becomes the counterpart of a frame's text.
        const std::pair<std::int32_t, std::int32_t> keysOf =
            pub.AddFrame(pub.PageObjects(), kSegKindText);
        const std::int32_t frame = keysOf.first;
        const std::int32_t content = keysOf.second;
        Edit(frame, &Shown);
        // A copy is taken before the block changes, because the story's id is needed again after
        // the deselection.
        const SEGMENT block = Read(blocks[1]);
        const HSTORELIST contents = pub.FrameContents();
        // The frame's content record and the page block are tied both ways: they share story and
        // entry ids, and each names the other as its counterpart. With one half missing, the frame
        // would not lead to the block that has to be deleted.
        auto* text = reinterpret_cast<SEGMENT*>(
            FSLockElement(contents, FSIndexOfId(contents, content), 0));
        ASSERT_NE(text, nullptr);
        text->text.storyId = block.text.storyId;
        text->text.blockEntryId = block.text.blockEntryId;
        text->text.counterpartListId = static_cast<std::int16_t>(FSGetListId(pub.PageObjects()));
        text->text.counterpartKey = blocks[1];
        text->text.frameShapeListId = -1;
        ASSERT_EQ(MarkListDirty(contents), lc::kNoErr);
        lc::IgnoreCode(UnlockListRecord(contents), "the lock just taken");
        Edit(blocks[1], [content](SEGMENT* s) {
            s->frameFlags |= kFrameIsContent;
            s->text.counterpartKey = content;
            s->text.frameShapeListId = -1;
        });

        // The click is on the frame; neither the content record nor the page block is selected
        // directly.
        const SEGPOS at = PosOf(frame);
        ASSERT_TRUE(SelectByClick(&at, 0, &tool));
        // Failure is switched on just around the deselection, so neither the setup nor the checks
        // run with it.
        s_failRemove = c.failRemove;
        ASSERT_EQ(DeselectSegments(&tool, 0, -1), lc::kNoErr);
        s_failRemove = false;

        const std::size_t entries = EntriesOf(pub.Store(), block.text.storyId).size();
        EXPECT_EQ(entries, c.emptied ? 1u : 2u);
        const std::int32_t contentKey = Read(frame).contentKey;
        EXPECT_EQ(contentKey, c.emptied ? -1 : content);
        // A negative index means that the record is no longer in the contents list, which must
        // agree with the frame's content key of -1.
        EXPECT_EQ(FSIndexOfId(contents, content) < 0, c.emptied);
        EXPECT_EQ((Read(blocks[1]).flags & kSegDeleted) != 0, c.emptied);
        EXPECT_EQ(Read(frame).flags & kSegSelected, 0);
        // In the emptied row the first block holds all 4 characters of the story, so it becomes
        // the last with end mark 2.
        EXPECT_EQ(Marks(blocks[0]), (std::pair<int, int>{1, c.emptied ? 2 : 3}));
        EXPECT_FALSE(AnySegmentSelected());
    }
}

TEST_F(EmptyBlockTest, PurgingDeletedBlocksRefreshesTheMarksOfTheirStory)
{
    const std::vector<std::int32_t> blocks = AddStory({{4, 1}, {3, 1}, {2, 1}}, 9);
    // The last two blocks of the story are deleted; the commit purges them and their entries.
    Edit(blocks[1], [](SEGMENT* s) { s->flags |= kSegDeleted; });
    Edit(blocks[2], [](SEGMENT* s) { s->flags |= kSegDeleted; });
    // The flags were set directly, so no undo is involved, and the null argument says that there
    // is no press whose position needs keeping.
    PurgeDeletedObjects(nullptr);
    // The four standard objects and the story's first block remain: 4 + 1 = 5.
    ASSERT_EQ(FSGetListElementCount(pub.PageObjects()), keys.size() + 1);
    EXPECT_EQ(EntriesOf(pub.Store(), Read(blocks[0]).text.storyId).size(), 1u);
    // The first block is the last now, and five of the nine characters are not placed.
    EXPECT_EQ(Marks(blocks[0]), (std::pair<int, int>{1, 4}));
}

}  // namespace
