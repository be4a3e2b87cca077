// The Element menu's Fill and Line: what dialog 54 is given for a mixed selection, and that
// only what it changed is applied, to the selection or, with nothing selected, the defaults.
#include "tools/FillAndLine.h"

#include "platform/store/Store.h"
#include "store/LayoutEvent.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Run passes its own copy of this by address, so whatever the command writes there can't reach the
// next call.
constexpr std::int16_t kSelectedState = 7;

// Copied before the answer is laid over the record, so it keeps what the command worked out from
// the selection or the defaults.
FillAndLineRecord g_given;      // what the dialog double was handed
FillAndLineRecord g_answer;     // what it answers, field by field over the given record
bool g_ok = true;

// Plays the dialog: notes the record it was handed, writes the answer over it and returns g_ok.
// The fields are written even when g_ok is false, so a cancelled run proves that the command obeys
// the result and not the record.
bool DialogDouble(FillAndLineRecord* record)
{
    g_given = *record;
    // Walking the record as an array needs fillPattern to be its first field and all its fields to
    // be 16 bits wide; a field of another size would shift every answer after it.
    const std::int16_t* from = &g_answer.fillPattern;
    std::int16_t* to = &record->fillPattern;
    for (std::size_t i = 0; i < sizeof(FillAndLineRecord) / sizeof(std::int16_t); ++i)
        if (from[i] != -2)
            to[i] = from[i];
    return g_ok;
}

// -2 in the answer: the field as the dialog was given it.
FillAndLineRecord Keep()
{
    FillAndLineRecord r;
    std::int16_t* f = &r.fillPattern;
    for (std::size_t i = 0; i < sizeof(FillAndLineRecord) / sizeof(std::int16_t); ++i)
        f[i] = -2;
    return r;
}

// Gives a box known values that differ from the defaults in SetUp. A weight of 1280 is one point
// and shows as line entry 4, where the default 640 shows as entry 3, so a test can tell which
// source the dialog was filled from.
void Box(SEGMENT* s, std::uint8_t pattern)
{
    s->flags |= kSegSelected;
    s->bounds = MakeRect(0, 0, 2000, 2000);
    s->frameKey = -1;
    s->box.strokeWeight = 1280;
    s->box.fill = pattern;
    // The dialog's fillColour comes from attr4 and its lineColour from attr40.
    s->attr4 = 5;
    s->box.attr40 = 5;
    // The fill tint is kept here, the line tint in attr44.
    s->attr224 = 100;
    s->box.attr44 = 100;
}

class FillAndLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        CurrentPubChange pub;
        DEFAULTSREC& d = pub->settings;
        d.lineStyle = 0;
        d.lineWeight = 640;
        d.lineColor = 3;
        d.fillColor = 4;
        d.fillMode = 1;
        d.fillTint = 100;
        d.lineTint = 100;
        SetFillAndLineDialog(&DialogDouble);
        // The double's globals outlive a test, so a Cancel or an answer left by the previous one
        // is wiped here.
        g_ok = true;
        g_answer = Keep();
    }
    void TearDown() override { SetFillAndLineDialog(nullptr); }
    // Reads by position in the page's list, not by key. The copy is taken before the element is
    // released, so it stays usable afterwards but doesn't follow later commands.
    SEGMENT At(std::int32_t index)
    {
        SEGMENT s;
        std::uint8_t* element = nullptr;
        EXPECT_EQ(FSReadElement(m_pub.PageObjects(), index, &element, nullptr), lc::kNoErr);
        std::memcpy(&s, element, sizeof s);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "read");
        return s;
    }
    void Run(std::int16_t state = kSelectedState)
    {
        LayoutEvent record{};
        record.part = 1539;
        FillAndLineCommand(&record, &state);
    }
    PubFixture m_pub;
};

TEST_F(FillAndLineTest, AMixedFillIsLeftAloneWhileTheLineAndTintChosenApplyToEveryBox)
{
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) { Box(s, 2); });
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) { Box(s, 3); });
    g_answer.lineEntry = 5;    // 2 pt
    g_answer.fillTint = 40;
    g_answer.lineFlag = 1;
    Run();
    // The answer leaves this field at -2, so the record goes back still holding -1, which the
    // command must take as no choice.
    EXPECT_EQ(g_given.fillPattern, -1) << "patterns 2 and 3 read mixed";
    EXPECT_EQ(g_given.lineEntry, 4) << "both have the 1-point line";
    EXPECT_EQ(g_given.fillTint, 100);
    EXPECT_EQ(g_given.lineFlag, 0);
    for (std::int32_t i = 0; i < 2; ++i) {
        const SEGMENT s = At(i);
        // A local copy, like the unary plus below, gives the macro a plain integer instead of a
        // reference into the record.
        const std::uint32_t weight = s.box.strokeWeight;
        EXPECT_EQ(weight, 2560u) << i;
        EXPECT_EQ(+s.attr224, 40) << i;
        EXPECT_EQ(+s.box.attr44, 100) << "the line tint was not touched";
        EXPECT_EQ(+s.box.fill, 2 + i) << "the mixed pattern stays each box's own";
        EXPECT_NE(s.flags2 & 0x0002, 0) << "line flag";
    }
}

TEST_F(FillAndLineTest, WithNothingSelectedTheDefaultsChangeAndCancelChangesNothing)
{
    // Box marks the segment selected, so the flag has to be cleared after it.
    const std::int32_t other = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
        Box(s, 2);
        s->flags = static_cast<std::uint16_t>(s->flags & ~kSegSelected);
    });
    static_cast<void>(other);
    g_answer.fillPattern = 0;
    g_answer.lineEntry = 6;    // 4 pt
    g_ok = false;
    Run();
    EXPECT_EQ(+CurrentPub().settings.fillMode, 1) << "Cancel";
    EXPECT_EQ(+CurrentPub().settings.lineWeight, 640u);

    // The same answer, now accepted: entry 6 becomes 4 x 1280 = 5120, and the box beside it must
    // not move.
    g_ok = true;
    Run();
    EXPECT_EQ(g_given.lineEntry, 3) << "the default 0.5-point line";
    EXPECT_EQ(g_given.fillPattern, 1);
    EXPECT_EQ(+CurrentPub().settings.fillMode, 0);
    EXPECT_EQ(+CurrentPub().settings.lineWeight, 5120u);
    const SEGMENT s = At(0);
    const std::uint32_t weight = s.box.strokeWeight;
    EXPECT_EQ(weight, 1280u) << "an unselected box keeps its line";
    EXPECT_EQ(+s.box.fill, 2);
}

// The colours chosen in the dialog: a mixed fill colour shows as none and takes the colour
// chosen on every box; the line colour left alone stays; a colour id the list does not hold
// changes nothing.
TEST_F(FillAndLineTest, TheColoursChosenApplyAndAnUnknownOneChangesNothing)
{
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(m_pub.Store(), 21, &id), lc::kNoErr);
    HSTORELIST colours = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &colours), lc::kNoErr);
    // The cases rest on this list: it holds colours 4 and 7 but not 40.
    ASSERT_EQ(FSInsertElements(colours, 0, 8, 0, nullptr), lc::kNoErr);
    CurrentPubChange()->colors = colours;
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) { Box(s, 2); });
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
        Box(s, 2);
        s->attr4 = 6;
    });
    // The cases share two boxes and run in order, each starting from what the last one left: the
    // third is shown fill 7 because the second applied it.
    struct Case {
        const char* what;
        std::int16_t fill, line;
        std::int16_t givenFill;   // what the dialog is shown: -1 mixed
        std::uint16_t wantFill[2], wantLine;
    } cases[] = {
        {"a colour the list lacks", 40, -2, -1, {5, 6}, 5},
        {"a fill colour chosen", 7, -2, -1, {7, 7}, 5},
        {"a line colour chosen", -2, 4, 7, {7, 7}, 4},
    };
    for (const Case& c : cases) {
        g_answer = Keep();
        g_answer.fillColour = c.fill;
        g_answer.lineColour = c.line;
        Run();
        EXPECT_EQ(g_given.fillColour, c.givenFill) << c.what;
        // Still 5 in the last case, since the dialog is filled before the chosen 4 is applied.
        EXPECT_EQ(g_given.lineColour, 5) << c.what;
        for (std::int32_t i = 0; i < 2; ++i) {
            const SEGMENT s = At(i);
            EXPECT_EQ(+s.attr4, c.wantFill[i]) << c.what << " " << i;
            EXPECT_EQ(+s.box.attr40, c.wantLine) << c.what << " " << i;
        }
    }
    // The publication lets go of the list before it is closed, so it never holds a closed handle.
    CurrentPubChange()->colors = 0;
    lc::IgnoreCode(FSCloseList(colours), "test list");
}

}  // namespace
