// The tool cursor's choice: the cursor table's numbers by tool state, the vertical forms, the
// text place keys, the refused layer and the hand over hyperlinks.
#include "tools/ToolCursor.h"

#include "tools/ToolState.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. The query is kept as a template: ChooseToolCursor takes a pointer and may
// rewrite the state, so the loop hands it a copy. The text is printed when the row fails.
struct CursorCase {
    const char* what;
    ToolCursorQuery query;
    std::int16_t cursor;
};

ToolCursorQuery Q(std::int16_t state)
{
    ToolCursorQuery q;
    q.state = state;
    return q;
}

// The callable gets the local query by reference, so what it assigns lands in the returned copy;
// fields it leaves alone keep their defaults.
template <typename F>
ToolCursorQuery With(std::int16_t state, F change)
{
    ToolCursorQuery q = Q(state);
    change(q);
    return q;
}

TEST(ToolCursor, ChoosesByStateModesAndKeys)
{
    // Ctrl flips between text place and autoflow, but cannot turn autoflow on where
    // autoflowAllowed is false. Shift wins over Ctrl: the first Shift row sets both and still
    // expects the semi-automatic cursor.
    const CursorCase cases[] = {
        {"pointer", Q(kToolPointer), 0},
        {"line", Q(kToolLine), 1},
        {"constrained line, started", Q(kToolConstrainedLine + 1), 1},
        {"box", Q(kToolRectangle), 1},
        {"polygon", Q(kToolRectangle + 4), 1},
        {"rotating", Q(kToolRotate), 20},
        {"text", Q(2), kCursorIBeam},
        {"vertical story", With(2, [](auto& q) { q.verticalStory = true; }), kCursorVerticalIBeam},
        {"a drawing tool on a refused layer", With(kToolRectangle, [](auto& q) { q.layerRefused = true; }),
         28},
        {"text place", Q(kToolTextPlace), kCursorTextPlace},
        {"text place, vertical", With(kToolTextPlace, [](auto& q) { q.verticalSelection = true; }),
         kCursorVerticalTextPlace},
        {"autoflow", Q(kToolTextPlace + 1), kCursorAutoflow},
        {"autoflow, vertical", With(kToolTextPlace + 1, [](auto& q) { q.verticalSelection = true; }),
         kCursorVerticalAutoflow},
        {"Shift: one column at a time", With(kToolTextPlace, [](auto& q) { q.shift = q.ctrl = true; }),
         kCursorSemiAutoflow},
        {"Shift, vertical", With(kToolTextPlace + 1, [](auto& q) { q.shift = q.verticalSelection = true; }),
         kCursorVerticalSemiAutoflow},
        {"Ctrl turns autoflow off", With(kToolTextPlace + 1, [](auto& q) { q.ctrl = true; }),
         kCursorTextPlace},
        {"Ctrl turns autoflow on", With(kToolTextPlace, [](auto& q) { q.ctrl = true; }), kCursorAutoflow},
        {"Ctrl, autoflow not allowed",
         With(kToolTextPlace, [](auto& q) { q.ctrl = true; q.autoflowAllowed = false; }),
         kCursorTextPlace},
        {"Ctrl, vertical", With(kToolTextPlace, [](auto& q) { q.ctrl = q.verticalSelection = true; }),
         kCursorVerticalAutoflow},
        {"hand", Q(kToolHand), 14},
        {"out of range", Q(40), 0},
    };
    for (const CursorCase& c : cases) {
        ToolCursorQuery q = c.query;
        // Fresh for each row, so that a hand remembered in one row cannot change the next row's
        // answer.
        ToolCursorMemory memory;
        EXPECT_EQ(ChooseToolCursor(&q, &memory), c.cursor) << c.what;
    }
}

TEST(ToolCursor, HandFollowsHyperlinksAndComesBack)
{
    // Memory and query are shared by the calls below, each starting from the state the last one
    // left, so their order matters.
    ToolCursorMemory memory;
    ToolCursorQuery q = Q(kToolHand);
    q.link = LinkUnderPoint::Url;
    EXPECT_EQ(ChooseToolCursor(&q, &memory), 36);
    EXPECT_EQ(q.state, kToolHyperlinkHand + 1);
    q.link = LinkUnderPoint::Link;
    EXPECT_EQ(ChooseToolCursor(&q, &memory), 35);
    EXPECT_EQ(q.state, kToolHyperlinkHand);
    q.link = LinkUnderPoint::None;
    EXPECT_EQ(ChooseToolCursor(&q, &memory), 14);
    EXPECT_EQ(q.state, kToolHand) << "back to the remembered hand";

    // The link is still None, as in the call before, which went back to the hand. Only
    // inCurrentWindow differs, so that flag alone must keep the state and cursor 35.
    q.state = kToolHyperlinkHand;
    q.inCurrentWindow = false;
    EXPECT_EQ(ChooseToolCursor(&q, &memory), 35) << "another window's state is left alone";
    EXPECT_EQ(q.state, kToolHyperlinkHand);
}

TEST(ToolCursor, SetToolCursorAnswersThePreviousOne)
{
    // Kept so that the last call can put the earlier cursor back.
    const std::int16_t before = SetToolCursor(1);
    // 0x70000 + 12 is 0x7000C, whose low 16 bits are 12. This call still answers the 1 set before
    // it; the 12 shows in the next answer.
    EXPECT_EQ(SetToolCursor(0x70000 + 12), 1);
    EXPECT_EQ(SetToolCursor(before), 12) << "only the low 16 bits count";
}

}  // namespace
