/*
 * Tests how line, fill, colour, corner and polygon attributes are read from a selection, set on it
 * and undone. Small filler functions shape the records that AddObject puts in the page list; the
 * fixture gives the publication known defaults, and At and Summary read the outcome back. Dialogs
 * are played by plain functions and alerts by hooks that gather reason codes in globals, so both
 * have to be put back after use. The recurring rule is that a setter which finds a selected object
 * to change leaves the defaults alone, and one that finds none changes the defaults.
 */
#include "tools/SelectionAttributes.h"
#include "tools/SelectionSummary.h"
#include "tools/Undo.h"

#include "app/framework/Alerts.h"
#include "store/LayoutEvent.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Odd, and that matters: Summary(6) on a page with two flagged objects still reports a count of 0,
// so the tool state is looked at before the flags of the records.
constexpr std::int16_t kSelectedState = 7;   // the pointer with objects selected

// Filled by the setError hook in the order of the calls and emptied in SetUp, so that one test's
// alerts do not count in the next.
std::vector<std::int16_t> g_reasons;

// ORs the flag in because the same word also carries the object's kind. The bounds of 200 by 200
// are what the stroke is measured against in the too-thick test.
void Selected(SEGMENT* s)
{
    s->flags |= kSegSelected;
    s->bounds = MakeRect(0, 0, 200, 200);
    s->frameKey = -1;
}

// The colour 5 goes into both attr4 and box.attr40, since a colour edit is checked in both places.
void SelectedBox(SEGMENT* s)
{
    Selected(s);
    s->box.corner = 2;
    s->box.strokeWeight = 1280;
    s->attr4 = 5;
    s->box.attr40 = 5;
    s->box.fill = 2;
}

// Weight and fill equal those of SelectedBox while the colour is 6 instead of 5, so a box and a
// polygon together have a common weight and fill but a mixed colour.
void SelectedPolygon(SEGMENT* s)
{
    Selected(s);
    s->box.strokeWeight = 1280;
    s->attr4 = 6;
    s->box.attr40 = 6;
    s->box.fill = 2;
    s->polygon.outlineSelector = 0;
    s->polygon.outline64 = 6;
}

// Starts with no weight and no colour, so that a colour found on it after a line command can only
// have come from the defaults.
void SelectedLine(SEGMENT* s)
{
    Selected(s);
    s->line.start = ShortPoint(0, 0);
    s->line.end = ShortPoint(200, 0);
    s->line.strokeWeight = 0;
    s->line.stroke32 = 0;
    s->attr4 = 0;
}

// Clears the one flag and keeps the kind bits. Colour 9 and corner 4 differ from those of the
// selected records, so a summary that counted this object, or a setter that reached it, would
// show.
void Unselected(SEGMENT* s)
{
    s->flags = static_cast<std::uint16_t>(s->flags & ~kSegSelected);
    s->attr4 = 9;
    s->box.corner = 4;
}

class AttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        d.lineStyle = 0;
        d.lineWeight = 640;
        // With line colour 3 and fill colour 4 a summary taken from the defaults reports
        // fillLineColourDiffer as 1.
        d.lineColor = 3;
        d.fillColor = 4;
        d.fillMode = 1;
        d.cornerStyle = 1;
        d.fillTint = 100;
        d.lineTint = 100;
        g_reasons.clear();
        AlertHooks hooks;
        // inCall answers true and setError keeps the reason, which is how a test sees that an
        // alert was raised and which one.
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.setError = [](const char*, std::int16_t reason) { g_reasons.push_back(reason); };
        hooks.plugin.appendError = [](const char*) {};
        hooks.plugin.showErrorAlert = [] { return false; };
        SetAlertHooks(hooks);
    }
    // The hooks are set for the whole program, so the empty set goes back before another test
    // runs.
    void TearDown() override { SetAlertHooks(AlertHooks{}); }

    // Returns a copy, since the element pointer is good only between the read and the release. A
    // copy does not follow later commands: call At again after each one.
    SEGMENT At(std::int32_t index)
    {
        SEGMENT s;
        std::uint8_t* element = nullptr;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot
        // stand in a function that returns one.
        EXPECT_EQ(FSReadElement(m_pub.PageObjects(), index, &element, nullptr), lc::kNoErr);
        std::memcpy(&s, element, sizeof s);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "read");
        return s;
    }
    SelectionSummary Summary(std::int16_t state = kSelectedState)
    {
        SelectionSummary s{};
        EXPECT_EQ(GetSelectionSummary(state, &s), lc::kNoErr);
        return s;
    }
    void Colours(std::uint32_t count)
    {
        // A colour list of `count` entries (ids 0 .. count - 1).
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), 21, &id), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertElements(list, 0, count, 0, nullptr), lc::kNoErr);
        // The publication and m_colours now hold the same open handle; the destructor takes it out
        // of the publication and then closes it.
        CurrentPubChange()->colors = list;
        m_colours = list;
    }
    // The body runs before the member m_pub is destroyed, so the list is closed while its store
    // still exists. The publication's field is zeroed first, or it would hold a closed handle.
    // Tests that never called Colours have m_colours at 0 and skip this.
    ~AttributesTest() override
    {
        if (m_colours != 0) {
            CurrentPubChange()->colors = 0;
            lc::IgnoreCode(FSCloseList(m_colours), "test list");
        }
    }

    PubFixture m_pub;
    HSTORELIST m_colours = 0;
};

// Each value in the summary has a companion whose name ends in Common: zero means the selected
// objects differ or one of them lacks the attribute, anything else means they agree. That is why
// agreement is checked as not equal to 0.
TEST_F(AttributesTest, MixedSelectionsReadMixedAndDefaultsFillWhatNothingCarries)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &SelectedBox);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, &SelectedPolygon);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Unselected);
    const SelectionSummary s = Summary();
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.shapes, 2u);
    EXPECT_EQ(s.boxes, 1);
    EXPECT_EQ(s.polygons, 1);
    EXPECT_EQ(s.cornerCommon, 0) << "a box and a polygon give the corner mixed";
    EXPECT_EQ(s.polySidesCommon, 0);
    EXPECT_EQ(s.colourCommon, 0) << "colours 5 and 6";
    EXPECT_NE(s.weightCommon, 0u);
    EXPECT_EQ(s.weight, 1280u);
    EXPECT_NE(s.fillPatternCommon, 0);
    EXPECT_EQ(GetFillMenuItem(s), kFillMenuFirst + 2);
    EXPECT_EQ(GetLineMenuItem(s), kLineMenuFirst + 4) << "solid one point";

    // With nothing selected (an even tool state) every field holds the defaults, common.
    const SelectionSummary none = Summary(6);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.corner, 1);
    EXPECT_NE(none.cornerCommon, 0);
    EXPECT_EQ(none.weight, 640u);
    EXPECT_EQ(none.colour, 4);
    EXPECT_EQ(none.lineColour, 3);
    EXPECT_EQ(none.fillLineColourDiffer, 1);
    EXPECT_EQ(GetLineMenuItem(none), kLineMenuFirst + 3);
}

// Checks the table both ways, from index to style and weight and back. Weight 1280 stands at entry
// 4 with style 0 and at entry 14 with style 5, so the lookup back needs both values.
TEST_F(AttributesTest, LineMenuTable)
{
    struct Case {
        int index;
        std::uint8_t style;
        std::uint32_t weight;
    };
    const Case cases[] = {{1, 0, 0}, {4, 0, 1280}, {9, 0, 15360}, {10, 1, 5120},
                          {14, 5, 1280}, {16, 5, 7680}, {18, 7, 5120}};
    for (const Case& c : cases) {
        std::uint8_t style = 0;
        std::uint32_t weight = 0;
        EXPECT_EQ(GetLineStyleEntry(c.index, &style, &weight, nullptr, false, false), 0);
        EXPECT_EQ(style, c.style) << c.index;
        EXPECT_EQ(weight, c.weight) << c.index;
        EXPECT_EQ(FindLineMenuIndex(c.style, c.weight), c.index);
    }
    std::uint8_t style = 0;
    std::uint32_t weight = 0;
    // Entry 18 is accepted above and 19 is refused, as is 0. The result 0xFFFF marks the refusal,
    // and style, set to 0 just before, must come back as 255. The lookup back reports an unknown
    // pair as index 0.
    EXPECT_EQ(GetLineStyleEntry(19, &style, &weight, nullptr, false, false), 0xFFFF);
    EXPECT_EQ(style, 255);
    EXPECT_EQ(GetLineStyleEntry(0, &style, &weight, nullptr, true, false), 0xFFFF);
    EXPECT_EQ(FindLineMenuIndex(3, 1), 0);
}

TEST_F(AttributesTest, TooThickLineIsRefusedForTheBoxAndTakenByTheLine)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &SelectedBox);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindLine, &SelectedLine);
    SelectionSummary s = Summary();
    // Entry 9: twelve points, a stroke of 240 on each side of a box 200 units wide.
    LayoutEvent menu{};
    menu.part = kLineMenuFirst + 9;
    std::int16_t state = kSelectedState;
    LineMenuCommand(&menu, &state);
    // The unary plus makes a temporary, so the macro's reference does not bind to the field inside
    // the record, and a byte prints as a number rather than a character. Here two strokes of 240
    // make 480, more than the box's 200, hence the refusal.
    EXPECT_EQ(+At(0).box.strokeWeight, 1280u) << "the box keeps its weight";
    EXPECT_EQ(+At(1).line.strokeWeight, 15360u);
    EXPECT_EQ(+At(1).attr4, 3) << "a line without colour takes the default line colour";
    ASSERT_EQ(g_reasons.size(), 1u);
    EXPECT_EQ(g_reasons[0], kReasonLineTooThick);
    EXPECT_EQ(+CurrentPub().settings.lineWeight, 640u) << "something was applied: defaults stay";

    // Entry 1 (none) clears the line's colour.
    menu.part = kLineMenuFirst + 1;
    // Entry 1 is style 0 with weight 0, so the line loses both the weight and the colour 3 that
    // entry 9 had given it.
    LineMenuCommand(&menu, &state);
    EXPECT_EQ(+At(1).line.strokeWeight, 0u);
    EXPECT_EQ(+At(1).attr4, 0);
    (void)s;
}

TEST_F(AttributesTest, WithNothingSelectedEverySetterChangesOnlyTheDefaults)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Unselected);
    // Twelve entries make ids 0 to 11 valid; without a list that holds id 7 the colour setter
    // below would have nothing to accept.
    Colours(12);
    const SEGMENT before = At(0);
    SelectionSummary s = Summary(6);
    EXPECT_EQ(SetSelectionLine(6, &s, 0, 2560), 0);
    SetShapeFillMode(6, kFillMenuFirst + 3);
    SetSelectionBoxStyle(6, 3);
    EXPECT_EQ(SetSelectionColor(6, 7, kColorPartFill), lc::kNoErr);
    bool changed = false;
    SetSelectionTint(6, 40, kColorPartLine, &changed);
    EXPECT_TRUE(changed);
    // An odd tool state with nothing that carries the attribute: the defaults as well.
    SetSelectionBoxStyle(kSelectedState, 5);
    const DEFAULTSREC& d = CurrentPub().settings;
    EXPECT_EQ(+d.lineWeight, 2560u);
    EXPECT_EQ(+d.fillMode, 3);
    // 5 and not the 3 set first: the second call came with an odd state, found no selected box and
    // so fell through to the defaults.
    EXPECT_EQ(+d.cornerStyle, 5);
    EXPECT_EQ(+d.fillColor, 7);
    EXPECT_EQ(+d.lineTint, 40);
    const SEGMENT after = At(0);
    // Both copies were taken byte for byte by memcpy, so comparing whole records is valid even for
    // padding.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the unselected box is untouched";
}

// Eight entries make 0 to 7 the valid ids, so 8 is the first refused and 7 the last taken. The
// palette flag may be combined with the part and does not change which part is coloured.
TEST_F(AttributesTest, ColourIdsOutsideTheListAreRefused)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &SelectedBox);
    Colours(8);
    EXPECT_NE(SetSelectionColor(kSelectedState, 8, kColorPartBoth), lc::kNoErr);
    EXPECT_NE(SetSelectionColor(kSelectedState, 65000, kColorPartFill), lc::kNoErr);
    EXPECT_EQ(+At(0).attr4, 5) << "nothing changed";
    EXPECT_EQ(SetSelectionColor(kSelectedState, 7, kColorPartFill | kColorPartFromPalette),
              lc::kNoErr);
    EXPECT_EQ(+At(0).attr4, 7);
}

std::uint8_t g_cornerShown = 0;

// Plays the corner dialog. The argument goes both ways: on entry it holds the corner to show, kept
// in g_cornerShown, and on return the choice; true means the choice is to be applied.
bool ChooseCorner3(std::uint8_t* corner)
{
    g_cornerShown = *corner;
    *corner = 3;
    return true;
}

void OtherCornerBox(SEGMENT* s)
{
    SelectedBox(s);
    s->box.corner = 5;
}

// The dialog pointer is set just before the command and cleared right after it, so no later
// command meets it.
TEST_F(AttributesTest, BoxCornersShowMixedAndApplyTheChoiceToBoxesOnly)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &SelectedBox);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &OtherCornerBox);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, &SelectedPolygon);
    SetBoxStyleDialog(&ChooseCorner3);
    std::int16_t state = kSelectedState;
    BoxStyleCommand(&state);
    SetBoxStyleDialog(nullptr);
    EXPECT_EQ(g_cornerShown, 255) << "corners 2 and 5 show as mixed";
    EXPECT_EQ(+At(0).box.corner, 3);
    EXPECT_EQ(+At(1).box.corner, 3);
    EXPECT_EQ(+At(2).polygon.reserved39, 0) << "the polygon has no corner";
    EXPECT_EQ(+CurrentPub().settings.cornerStyle, 1) << "applied: the default stays";
}

// Undo gives the boxes whose corner changed their own corners back, even after the selection
// changed, and Redo the new corner again; a box the command did not touch keeps its own.
// Without a dialog the command does nothing.
TEST_F(AttributesTest, ACornerChangeIsUndoneAndRedoneBoxByBox)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &SelectedBox);      // corner 2
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &Unselected);       // corner 4
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &OtherCornerBox);   // corner 5
    // Starts from an empty undo record; otherwise the check for a null undoA would say nothing
    // about the command that ran without a dialog.
    ASSERT_EQ(ClearUndo(), lc::kNoErr);
    std::int16_t state = kSelectedState;
    SetBoxStyleDialog(nullptr);
    BoxStyleCommand(&state);
    EXPECT_EQ(+At(0).box.corner, 2) << "no dialog, no change";
    EXPECT_EQ(CurrentUndo().undoA, nullptr);

    SetBoxStyleDialog(&ChooseCorner3);
    BoxStyleCommand(&state);
    SetBoxStyleDialog(nullptr);
    ASSERT_EQ(+At(2).box.corner, 3);
    EXPECT_EQ(RefreshUndoItem(), kUndoStringCorner);
    // The selection moves to the unselected box before Undo.
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), i, 0));
        ASSERT_NE(seg, nullptr);
        // The exclusive OR flips every box: 0 and 2 lose the selection and 1 gains it. An undo
        // that went by the current selection would now write to the wrong box.
        seg->flags = static_cast<std::uint16_t>(seg->flags ^ kSegSelected);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    }
    // One hook run swaps undo and redo, so the three steps are undo, redo, undo. The string is the
    // one for the next run: after an undo it offers the redo.
    const struct {
        std::uint16_t string;
        std::uint8_t corners[3];
    } steps[] = {{kRedoStringCorner, {2, 4, 5}}, {kUndoStringCorner, {3, 4, 3}},
                 {kRedoStringCorner, {2, 4, 5}}};
    for (const auto& step : steps) {
        RunUndoHooks(&state);
        EXPECT_EQ(CurrentUndo().undoString, step.string);
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(+At(i).box.corner, step.corners[i]) << "box " << i;
    }
    EXPECT_EQ(+CurrentPub().settings.cornerStyle, 1) << "the default is not the undo's";
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    RunUndoHooks(&state);
    EXPECT_EQ(+At(0).box.corner, 2) << "committed: nothing more to undo";
}

PolygonShapeRecord g_polygonShown{};
std::uint8_t g_sidesChosen = 5;

// Keeps a copy of what was shown before writing the choice; the other way round the test would
// read its own choice back.
bool ChooseSides(PolygonShapeRecord* r)
{
    g_polygonShown = *r;
    r->sides = g_sidesChosen;
    return true;
}

// Has no point list at first, so an id other than -1 after the command shows that points were
// generated.
void EightSides(SEGMENT* s)
{
    SelectedPolygon(s);
    s->polygon.outline64 = 8;
    s->polygon.pointListId = -1;
}

TEST_F(AttributesTest, PolygonSettingsRegenerateTheSelectedRegularPolygons)
{
    ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, &SelectedPolygon);   // 6 sides
    m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, &EightSides);
    SetPolygonShapeDialog(&ChooseSides);
    std::int16_t state = kSelectedState;
    g_sidesChosen = 2;   // the dialog cannot give fewer than 3: nothing happens
    PolygonShapeCommand(&state);
    EXPECT_EQ(+At(0).polygon.outline64, 6);
    g_sidesChosen = 5;
    PolygonShapeCommand(&state);
    SetPolygonShapeDialog(nullptr);
    EXPECT_EQ(g_polygonShown.sides, 255) << "6 and 8 sides show as mixed";
    for (std::int32_t i = 0; i < 2; ++i) {
        const SEGMENT p = At(i);
        EXPECT_EQ(+p.polygon.outline64, 5) << i;
        const std::int16_t list = p.polygon.pointListId;
        EXPECT_NE(list, -1) << "the points were made again";
    }
    EXPECT_EQ(+CurrentPub().settings.polygonSides, 0) << "applied: the default stays";
}

std::uint16_t g_edited = 0;

// Reports a change without making one, so the test sees only which colour was handed over and what
// the command does with it afterwards.
lc::ErrCode EditDouble(std::uint16_t colour, bool* changed)
{
    g_edited = colour;
    *changed = true;
    return lc::kNoErr;
}

TEST_F(AttributesTest, ColourEditOfAMixedSelectionAppliesTheColourEdited)
{
    Colours(16);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, &SelectedBox);       // colour 5
    m_pub.AddObject(m_pub.PageObjects(), kSegKindPolygon, &SelectedPolygon);   // colour 6
    // Without a palette colour a mixed selection has no colour to edit.
    g_edited = 0;
    EXPECT_NE(EditSelectionColorCommand(kSelectedState, 0, &EditDouble), lc::kNoErr);
    EXPECT_EQ(g_edited, 0) << "the dialog did not run";
    // The OR of 5 and 6 is 7, a colour neither object has: the colour edited (the palette's
    // 9) is what both end with.
    EXPECT_EQ(EditSelectionColorCommand(kSelectedState, 9, &EditDouble), lc::kNoErr);
    EXPECT_EQ(g_edited, 9);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(+At(i).attr4, 9) << i;
        EXPECT_EQ(+At(i).box.attr40, 9) << i;
    }
}

}  // namespace
