/*
 * Follows colours from the stored list to what the palette shows and back to the objects they are
 * applied to. Lists are built with user colours starting at index 4, behind four fixed entries,
 * and the tests rely on those indexes. Row numbers are a separate order, with user colours sorted
 * by name. The palette state is shared by the whole process, so tests register and reload before
 * they look at rows, and lists made current in the publication are taken out again before they are
 * destroyed.
 */
#include "color/ColorApply.h"
#include "color/ColorInfoLine.h"
#include "color/ColorList.h"
#include "color/ColoursPalette.h"
#include "color/ColoursPane.h"
#include "color/tests/ColorListBuilder.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/PaletteServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"

#include "platform/base/tests/TestPaths.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using colortest::Cmyk;
using colortest::ColorList;

// Puts the model a colour is shown in into flags2, replacing whatever was there. This is separate
// from the stored model: an RGB record marked 2 is displayed as HSB. The tests use 1 for CMYK, 2
// for HSB, 3 for RGB and 4 for an ink mix.
ColorRecord Shown(ColorRecord r, std::uint16_t model)
{
    r.flags2 = static_cast<std::uint16_t>(model << kColorOriginShift);
    return r;
}

// The record is zeroed and one byte of the name field is left out of the copy, so the name is
// terminated even when it is cut.
ColorRecord RgbShown(const char* name, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint16_t model)
{
    ColorRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.model = kColorModelRgb;
    r.engineId = 1;
    r.components[0] = red;
    r.components[1] = green;
    r.components[2] = blue;
    return Shown(r, model);
}

// The base is the index of another colour and the factor a share of 65535, so 32768 is 50 % and
// 13107 is 20 %.
ColorRecord TintOf(const char* name, std::uint16_t base, std::uint16_t factor)
{
    ColorRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.flags = kColorIsTint;
    r.tintBase = base;
    r.tintFactor = factor;
    return r;
}

TEST(ColorInfoLineTest, RowsShowTheirValuesPrefixesAndTexts)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ColorList colors;
    ColorRecord mix = Shown(Cmyk("Mix", 0, 0, 0, 0), 4);
    mix.model = kColorModelInkMix;
    mix.inkCount = 2;
    // The amounts of the two inks sit 6 bytes apart. 65535 and 32768 are what the ink mix row
    // shows as "100:50".
    lc::StoreLE16(mix.inkEntries + 4, 65535);
    lc::StoreLE16(mix.inkEntries + 10, 32768);
    // 4 CMYK, 5 a 50 % tint of it, 6 a tint of the tint, 7 RGB, 8 HSB, 9 an ink mix,
    // 10 a tint that names itself.
    ASSERT_EQ(colors.Build(pub.Store(),
                           {Shown(Cmyk("Orange", 0, 32768, 65535, 0), 1),
                            TintOf("Orange 50", 4, 32768), TintOf("Orange 25", 5, 32768),
                            RgbShown("Teal", 0, 128, 128, 3), RgbShown("Teal hsb", 0, 128, 128, 2),
                            mix, TintOf("Loop", 10, 32768)}),
              lc::kNoErr);
    // The row is the place in the palette and the index the place in the list; they differ even
    // for fixed entries, as registration is row 3 but index 1.
    const struct {
        const char* what;
        std::int32_t row, index;
        std::uint16_t tint;
        std::uint32_t textOnly;
        std::int16_t icon;
        const char* prefix;
        const char* values;
        bool parenthesised, italic;
        std::uint32_t suffix;
    } cases[] = {
        {"row 0 shows its text", 0, 0, 30, kInfoNoColor, 0, "", "", false, false, 0},
        {"row 3 shows its text", 3, 1, 100, kInfoRegistration, 0, "", "", false, false, 0},
        {"a CMYK colour", 5, 4, 100, 0, kIconCmyk, "", "0:50:100:0", false, false, 0},
        {"scaled by the palette tint", 5, 4, 30, 0, kIconCmyk, "[30%] ", "0:15:30:0", false,
         true, 0},
        {"a 50 % tint: its base's values", 6, 5, 100, 0, kIconCmyk, "50% ", "0:50:100:0", true,
         false, 0},
        {"a 50 % tint at palette tint 30", 6, 5, 30, 0, kIconCmyk, "50% [30%] ", "0:15:30:0",
         true, true, 0},
        {"a tint of a tint: the product", 7, 6, 100, 0, kIconCmyk, "25% ", "0:50:100:0", true,
         false, 0},
        {"RGB", 8, 7, 100, 0, kIconRgb, "", "0:128:128", false, false, 0},
        {"RGB lightened", 8, 7, 50, 0, kIconRgb, "[50%] ", "127:191:191", false, true, 0},
        {"HSB", 9, 8, 100, 0, kIconHsb, "", "180:100:50", false, false, 0},
        {"ink mix", 10, 9, 100, 0, kIconInkMix, "", "100:50", false, false, 0},
        {"row 1 (paper) ignores the palette tint", 1, 2, 30, 0, 0, "", "", false, false,
         kInfoPaperSuffix},
    };
    // A colour's own tint goes into the prefix and leaves the values alone, while the palette tint
    // in brackets scales them: 50 and 100 at 30 % give 15 and 30. RGB moves towards white instead:
    // at 50 %, 128 becomes 255 - 127 / 2 = 191.5, shown as 191, and 0 becomes 127. Chained tints
    // multiply, 50 % of 50 % being 25 %.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no field can pass on a value left by the case before.
        ColorInfo info;
        ASSERT_EQ(DescribeColorRow(colors.Colors(), c.row, c.index, c.tint, &info), lc::kNoErr);
        EXPECT_EQ(info.textOnly, c.textOnly);
        EXPECT_EQ(info.icon, c.icon);
        EXPECT_EQ(info.prefix, c.prefix);
        EXPECT_EQ(info.values, c.values);
        EXPECT_EQ(info.parenthesised, c.parenthesised);
        EXPECT_EQ(info.italic, c.italic);
        EXPECT_EQ(info.suffix, c.suffix);
    }
    // A damaged chain is reported, not followed for ever.
    ColorInfo info;
    // Colour 10 is its own base, so following bases would never reach a real colour.
    EXPECT_EQ(DescribeColorRow(colors.Colors(), 11, 10, 100, &info), kErrColorListDamaged);
}

// Hue is in degrees, saturation and brightness in percent. For 255,128,0 the hue is 60 * 128 / 255
// = 30.1, hence 30. Greys have no hue and report 0.
TEST(ColorInfoLineTest, HsbAndRgbConvertBothWays)
{
    const struct {
        std::uint8_t r, g, b;
        std::int32_t h, s, v;
    } cases[] = {{255, 0, 0, 0, 100, 100},   {0, 255, 0, 120, 100, 100},
                 {0, 0, 255, 240, 100, 100}, {255, 255, 255, 0, 0, 100},
                 {0, 0, 0, 0, 0, 0},         {255, 128, 0, 30, 100, 100},
                 {128, 0, 255, 270, 100, 100}};
    for (const auto& c : cases) {
        std::int32_t hsb[3];
        RgbToHsb(c.r, c.g, c.b, hsb);
        EXPECT_EQ(hsb[0], c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(hsb[1], c.s);
        EXPECT_EQ(hsb[2], c.v);
        std::uint8_t rgb[3];
        HsbToRgb(hsb, rgb);
        // Rounding to whole degrees and percents loses a little, so the way back is allowed to
        // miss by 2: hue 30 gives a green of 127.5, not 128.
        EXPECT_NEAR(rgb[0], c.r, 2);
        EXPECT_NEAR(rgb[1], c.g, 2);
        EXPECT_NEAR(rgb[2], c.b, 2);
    }
}

TEST(ColourTargetsTest, TheSelectionChoosesTargetsRowAndSwatches)
{
    const auto sel = [](std::int32_t boxes, std::int32_t lines, std::int32_t colourable,
                        std::int32_t images, std::int32_t colourless) {
        SelectionColours s;
        s.boxes = boxes;
        s.lines = lines;
        s.colourable = colourable;
        s.images = images;
        s.colourless = colourless;
        s.objects = boxes + lines + colourable + images + colourless;
        s.lineColor = 5;
        s.lineTint = 100;
        s.fillColor = 6;
        s.fillTint = 40;
        return s;
    };
    // Two boxes whose fill and line do not agree, for the case where no single row can stand for
    // both.
    SelectionColours differing = sel(2, 0, 0, 0, 0);
    differing.fillDiffersFromLine = true;
    SelectionColours paper = sel(0, 1, 0, 0, 0);
    // The fill tint stays 40 here, so kNoTint in the result must come from the paper colour and
    // not from the selection.
    paper.fillColor = paper.lineColor = kPaperColor;
    // The current target holds just where the selection allows it. Lines alone turn both into
    // fill, since a line's one colour is reached through the fill target; colourable images alone
    // turn it into line; boxes keep what was set. A target of -1 means neither button applies.
    const struct {
        const char* what;
        SelectionColours s;
        std::int16_t toolState, current;
        std::int16_t target;
        bool fill, line;
        std::int32_t color, tint, fillSwatch, lineSwatch;
    } cases[] = {
        {"only lines: fill, line disabled", sel(0, 2, 0, 0, 0), 6, kTargetBoth, kTargetFill,
         true, false, 6, 40, 5, kMixed},
        {"a line tool, nothing selected", sel(0, 0, 0, 0, 0), 8, kTargetLine, kTargetFill,
         true, false, 6, 40, 6, 5},
        {"only colourable images: line", sel(0, 0, 2, 0, 0), 6, kTargetBoth, kTargetLine,
         false, true, 5, 100, kMixed, 5},
        {"only placed graphics: none", sel(0, 0, 0, 3, 0), 6, kTargetFill, -1, false, false,
         kMixed, kMixed, kMixed, 5},
        {"only text blocks: none", sel(0, 0, 0, 0, 1), 6, kTargetFill, -1, false, false,
         kMixed, kMixed, kMixed, 5},
        {"boxes keep the target: fill", sel(1, 0, 0, 0, 0), 6, kTargetFill, kTargetFill, true,
         true, 6, 40, 6, 5},
        {"boxes keep the target: line", sel(1, 0, 0, 0, 0), 6, kTargetLine, kTargetLine, true,
         true, 5, 100, 6, 5},
        {"boxes with both: the common line colour", sel(1, 0, 0, 0, 0), 6, kTargetBoth,
         kTargetBoth, true, true, 5, 100, 6, 5},
        {"boxes whose fill and line differ, both: no row", differing, 6, kTargetBoth,
         kTargetBoth, true, true, kMixed, 100, 6, 5},
        {"a box and an image, fill: no fill colour", sel(1, 0, 0, 1, 0), 6, kTargetFill,
         kTargetFill, true, true, kMixed, kMixed, kMixed, 5},
        {"paper never takes a tint", paper, 6, kTargetBoth, kTargetFill, true, false,
         kPaperColor, static_cast<std::int32_t>(kNoTint), kPaperColor, kMixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With both as the target, boxes report the line's colour and tint, 5 and 100. When fill
        // and line differ the colour becomes kMixed, yet the tint is still the line's 100.
        const PaletteTargets t = ChooseTargets(c.s, c.toolState, c.current);
        EXPECT_EQ(t.target, c.target);
        EXPECT_EQ(t.fillEnabled, c.fill);
        EXPECT_EQ(t.lineEnabled, c.line);
        EXPECT_EQ(t.color, c.color);
        EXPECT_EQ(t.tint, c.tint);
        EXPECT_EQ(t.fillSwatch, c.fillSwatch);
        EXPECT_EQ(t.lineSwatch, c.lineSwatch);
    }
}

// At namespace scope so that the service lambdas, which capture nothing, can count their calls.
int g_commits = 0;
int g_invalidated = 0;

// Gives each test a publication with three user colours, at indexes 4 to 6, and services that
// count undo commits and redrawn objects.
class SelectionColourTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        // Starts from the neutral services, so just the two calls being counted are replaced.
        ToolsServices tools = NeutralTools();
        tools.commitUndo = [] { ++g_commits; };
        tools.invalSegment = [](const SEGMENT*) { ++g_invalidated; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        // The counters outlive a test, so they are cleared before each one.
        g_commits = g_invalidated = 0;
        ASSERT_EQ(m_colors.Build(m_pub.Store(), {Cmyk("A", 1, 0, 0, 0), Cmyk("B", 2, 0, 0, 0),
                                                 Cmyk("C", 3, 0, 0, 0)}),
                  lc::kNoErr);
        // The selection functions take no list argument; the list is made the publication's
        // current one here.
        CurrentPubChange()->colors = m_colors.Colors();
    }
    // Runs before the members are destroyed, so the publication does not keep a handle to a list
    // that is gone.
    void TearDown() override { CurrentPubChange()->colors = 0; }

    // Reads the object from the store at every call, so checks see what was written and not an
    // earlier copy. EXPECT is used because ASSERT cannot leave a function that returns a value.
    SEGMENT At(std::int32_t i)
    {
        SEGMENT s{};
        EXPECT_EQ(FSReadBytes(m_pub.PageObjects(), i, 1, &s), lc::kNoErr);
        return s;
    }

    // Declared before the list, which is built in its store: members are destroyed in reverse
    // order, so the list goes first.
    PubFixture m_pub;
    ColorList m_colors;
};

TEST_F(SelectionColourTest, TheTargetPicksTheWordsOfTheSelectedObjects)
{
    // For a line, attr4 is its one colour and attr224 its tint. A box uses attr4 for the fill and
    // box.attr40 for its line, so it is set up separately below.
    const auto select = [](SEGMENT* s) {
        s->flags |= kSegSelected;
        s->attr4 = 3;
        s->attr224 = 100;
    };
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
        s->flags |= kSegSelected;
        s->attr4 = 3;
        s->box.attr40 = 3;
    });
    m_pub.AddObject(m_pub.PageObjects(), kSegKindLine, select);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) { s->attr4 = 3; });
    m_pub.AddObject(m_pub.PageObjects(), kSegKindText,
                    [](SEGMENT* s) { s->flags |= kSegSelected; });

    SelectionColours s;
    GatherSelectionColours(&s);
    // The box, the line and the text block are counted; the unselected second box is not.
    EXPECT_EQ(s.objects, 3);
    EXPECT_EQ(s.boxes, 1);
    EXPECT_EQ(s.lines, 1);
    EXPECT_EQ(s.colourless, 1);
    EXPECT_EQ(s.lineColor, 3);

    bool changed = false;
    // The fill target writes attr4 in both the box and the line. The line target below writes a
    // box's box.attr40 but still attr4 for a line, so a line takes the colour whichever target is
    // chosen.
    ASSERT_EQ(SetSelectionColor(4, kTargetFill, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(At(0).attr4, 4);          // the box's fill
    EXPECT_EQ(At(0).box.attr40, 3);     // not its line
    EXPECT_EQ(At(1).attr4, 4);          // a line's one colour
    EXPECT_EQ(At(2).attr4, 3);          // not selected
    // One commit covers the whole selection, so a single undo step holds the change.
    EXPECT_EQ(g_commits, 1);
    // The box and the line are redrawn; the selected text block has no colour to change and is
    // left out.
    EXPECT_EQ(g_invalidated, 2);

    ASSERT_EQ(SetSelectionColor(5, kTargetLine, &changed), lc::kNoErr);
    EXPECT_EQ(At(0).attr4, 4);
    EXPECT_EQ(At(0).box.attr40, 5);
    EXPECT_EQ(At(1).attr4, 5);
    ASSERT_EQ(SetSelectionColor(6, kTargetBoth, &changed), lc::kNoErr);
    EXPECT_EQ(At(0).attr4, 6);
    EXPECT_EQ(At(0).box.attr40, 6);

    // The same colour again changes nothing and commits nothing.
    g_commits = 0;
    ASSERT_EQ(SetSelectionColor(6, kTargetBoth, &changed), lc::kNoErr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(g_commits, 0);

    ASSERT_EQ(SetSelectionTint(30, kTargetFill, &changed), lc::kNoErr);
    EXPECT_EQ(At(0).attr224, 30);
    // The box's line tint lives in box.attr44 and must stay untouched when the fill is the target.
    EXPECT_EQ(At(0).box.attr44, 0);

    // Bad arguments change nothing.
    EXPECT_EQ(SetSelectionColor(99, kTargetFill, &changed), lc::kErrRefused);
    // The value 3 names no target. The calls around it fail on a colour index past the list's
    // last, 6, and on a tint above 100.
    EXPECT_EQ(SetSelectionColor(4, 3, &changed), lc::kErrRefused);
    EXPECT_EQ(SetSelectionTint(101, kTargetFill, &changed), lc::kErrRefused);
    EXPECT_EQ(At(0).attr4, 6);
}

TEST_F(SelectionColourTest, WithNothingSelectedTheDefaultsTakeTheColour)
{
    // The box is there but not selected, so a colour that reached it would show up below as
    // something other than 3.
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) { s->attr4 = 3; });
    bool changed = false;
    ASSERT_EQ(SetSelectionColor(5, kTargetFill, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    // The default for new objects is kept in the publication's settings, with separate fields for
    // fill and line.
    EXPECT_EQ(CurrentPub().settings.fillColor, 5);
    EXPECT_EQ(At(0).attr4, 3);
    ASSERT_EQ(SetSelectionTint(20, kTargetLine, &changed), lc::kNoErr);
    EXPECT_EQ(CurrentPub().settings.lineTint, 20);
}

}  // namespace

namespace {

TEST(ColoursPaletteTest, ReloadingShowsEveryColourAndSelectsNone)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ASSERT_EQ(RegisterColoursPalette(), lc::kNoErr);
    ColorList colors;
    ASSERT_EQ(colors.Build(pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), Cmyk("Apricot", 0, 20000, 40000, 0)}),
              lc::kNoErr);
    // Set to a real colour first, so that the return to kColourChoiceNone below can be seen.
    ColoursPalette().choice = 5;
    ASSERT_EQ(ReloadColorList(colors.Names()->list), lc::kNoErr);
    // A reference to the shared state, so it shows the effect of later calls as well.
    const ColoursPaletteState& s = ColoursPalette();
    ASSERT_EQ(s.rows.size(), 6u);
    // User colours are sorted by name after the four fixed rows: Apricot was added second, at
    // index 5, but takes row 4.
    EXPECT_EQ(s.rows[4], "Apricot");
    EXPECT_EQ(s.rows[5], "Teal");
    EXPECT_EQ(ColourOfRow(4), 5);
    EXPECT_EQ(ColourOfRow(5), 4);
    // The last row is 5, so 6 is past the end and gives -1.
    EXPECT_EQ(ColourOfRow(6), -1);
    EXPECT_EQ(s.selected, -1);
    EXPECT_EQ(s.choice, kColourChoiceNone);
    // Reloading with no list empties the rows, so the shared palette does not go on showing this
    // test's colours.
    ASSERT_EQ(ReloadColorList(0), lc::kNoErr);
    EXPECT_TRUE(ColoursPalette().rows.empty());
}

// While colours are added to the lists the rows are not drawn; shown again, they are drawn.
TEST(ColoursPaletteTest, HiddenWhileColoursAreAddedAndDrawnAgainAfter)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ASSERT_EQ(RegisterColoursPalette(), lc::kNoErr);
    const PaletteServices* palettes = nullptr;
    ASSERT_EQ(GetServices(&palettes), lc::kNoErr);
    palettes->hideColorsPalette();
    EXPECT_FALSE(ColoursPalette().redraw);
    // Taken after hiding, so the increase checked below has to come from showing the palette
    // again.
    const std::uint32_t changes = ColoursPalette().changes;
    palettes->showColorsPalette();
    EXPECT_TRUE(ColoursPalette().redraw);
    EXPECT_GT(ColoursPalette().changes, changes) << "the palette draws its rows again";
}

TEST(ColoursPaletteTest, AColoursTintRowsAreSelectedUntilTheNextReload)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ASSERT_EQ(RegisterColoursPalette(), lc::kNoErr);
    ColorList colors;
    // 4 Teal, 5 Teal 50 and 7 Teal 20 its tints, 6 a tint of the tint, 8 a tint of black.
    ASSERT_EQ(colors.Build(pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), TintOf("Teal 50", 4, 32768),
                                         TintOf("Teal 50 50", 5, 32768), TintOf("Teal 20", 4, 13107),
                                         TintOf("Black 50", 3, 32768)}),
              lc::kNoErr);
    // SelectTintRowsOfColour is given a colour index and no list, so the publication's current
    // list must be the one the rows were loaded from.
    CurrentPubChange()->colors = colors.Colors();
    ASSERT_EQ(ReloadColorList(colors.Names()->list), lc::kNoErr);
    const ColoursPaletteState& s = ColoursPalette();
    // Rows are sorted by name, so they are looked up here and not written as numbers. Both returns
    // must have the same type for the lambda's result to be deduced, hence the explicit int32_t
    // for -1.
    const auto rowOf = [&](const char* name) {
        for (std::size_t r = 0; r < s.rows.size(); ++r)
            if (s.rows[r] == name)
                return static_cast<std::int32_t>(r);
        return std::int32_t{-1};
    };
    // Direct tints count and tints of tints do not: colour 4 selects Teal 20 and Teal 50, but not
    // Teal 50 50, whose base is 5. The rows come in palette order, so Teal 20 is first although
    // its index is higher.
    const struct {
        std::int32_t color;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {4, {rowOf("Teal 20"), rowOf("Teal 50")}},
        {5, {rowOf("Teal 50 50")}},
        {3, {rowOf("Black 50")}},
        {7, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        // Each call replaces the earlier selection; colour 7 has no tints and must clear the row
        // that colour 3 selected.
        const std::int32_t first = SelectTintRowsOfColour(c.color);
        EXPECT_EQ(s.tintRows, c.rows);
        EXPECT_EQ(first, c.rows.empty() ? -1 : c.rows.front());
    }
    // The last case left nothing selected, so rows are selected again to give the reload something
    // to clear.
    ASSERT_EQ(SelectTintRowsOfColour(4), rowOf("Teal 20"));
    ASSERT_EQ(ReloadColorList(colors.Names()->list), lc::kNoErr);
    EXPECT_TRUE(s.tintRows.empty());
    // The list is a local and is about to go, so the publication must stop naming it.
    CurrentPubChange()->colors = 0;
}

// A row dropped on the fill button removes a user colour; on the line button it edits the
// colour, or starts a new one from a row the dialog does not edit.
TEST(ColoursPaletteTest, ARowDroppedOnATargetButtonChoosesItsCommand)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ASSERT_EQ(RegisterColoursPalette(), lc::kNoErr);
    ColorList colors;
    ASSERT_EQ(colors.Build(pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0)}), lc::kNoErr);
    ASSERT_EQ(ReloadColorList(colors.Names()->list), lc::kNoErr);
    const int none = -1;
    // The fixed rows 0 to 3 differ: black, row 2, can be edited, while the other three start a new
    // colour. Teal is row 4 and the last, so row 5 is past the end and gives no command, as does
    // row -1.
    const struct {
        std::int32_t row;
        std::int16_t button;
        int command;
    } cases[] = {
        {4, kFillButton, static_cast<int>(kColoursMenuRemove)},
        {4, kLineButton, static_cast<int>(kColoursMenuEdit)},
        {4, kBothButton, none},
        {2, kLineButton, static_cast<int>(kColoursMenuEdit)},
        {0, kLineButton, static_cast<int>(kColoursMenuNew)},
        {1, kLineButton, static_cast<int>(kColoursMenuNew)},
        {3, kLineButton, static_cast<int>(kColoursMenuNew)},
        {0, kFillButton, none},
        {3, kFillButton, none},
        {5, kFillButton, none},
        {-1, kLineButton, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " button " << c.button);
        EXPECT_EQ(ColourRowDropCommand(c.row, c.button), c.command);
    }
    // Empties the shared palette before the local list is destroyed.
    ASSERT_EQ(ReloadColorList(0), lc::kNoErr);
}

// The steps build on each other, since each click starts from the buttons the step before left on.
TEST(ColoursPaletteTest, TheButtonsChooseTheTarget)
{
    SetColourTargetButtons(kTargetFill, true, true);
    EXPECT_EQ(GetColourTarget(), kTargetFill);
    // Without Shift the clicked button becomes the one target, and the fill button goes off.
    ClickTargetButton(kLineButton, false);
    EXPECT_EQ(GetColourTarget(), kTargetLine);
    ClickTargetButton(kFillButton, true);   // Shift on a button that is off: both
    EXPECT_EQ(GetColourTarget(), kTargetBoth);
    ClickTargetButton(kFillButton, false);
    EXPECT_EQ(GetColourTarget(), kTargetFill);
    ClickTargetButton(kFillButton, true);   // Shift on the button that is on: it stays
    EXPECT_EQ(GetColourTarget(), kTargetFill);
    SetColourTargetButtons(-1, true, false);
    EXPECT_EQ(GetColourTarget(), kTargetBoth);   // all off reads as both
    // kNoTint switches the field off, and a field that is off reads as 100, so a caller gets a
    // full tint and not the marker value.
    SetPaletteTintField(kNoTint);
    EXPECT_FALSE(ColoursPalette().tintEnabled);
    EXPECT_EQ(GetPaletteTintField(), 100);
    SetPaletteTintField(30);
    EXPECT_TRUE(ColoursPalette().tintEnabled);
    EXPECT_EQ(GetPaletteTintField(), 30);
}

}  // namespace

#include "color/ColorEdit.h"

namespace {

// The name is changed in place, and trimming is kept even when the name is refused: four spaces
// come back as an empty string. A forbidden character stays as it was unless replacing is asked
// for, when it becomes a space.
TEST(ColorNameTest, NamesAreTrimmedCheckedAndRefused)
{
    const struct {
        const char* in;
        bool trim, replace;
        lc::ErrCode err;
        const char* out;
    } cases[] = {
        {"  Teal  ", true, false, lc::kNoErr, "Teal"},
        {"  Teal", false, false, lc::kNoErr, "  Teal"},
        {"", true, false, kErrColorNameEmpty, ""},
        {"    ", true, false, kErrColorNameEmpty, ""},
        {"Red/Blue", true, false, kErrColorNameCharacter, "Red/Blue"},
        {"Red/Blue", true, true, lc::kNoErr, "Red Blue"},
        {"a(b)c", true, false, kErrColorNameCharacter, "a(b)c"},
        {"x^y", true, false, kErrColorNameCharacter, "x^y"},
        {"\x11", true, false, kErrColorNameCharacter, "\x11"},
    };
    for (const auto& c : cases) {
        // Zeroed, with one byte held back from the copy, so the text is terminated whatever its
        // length.
        char text[32] = {};
        std::strncpy(text, c.in, sizeof text - 1);
        // A value none of the names can have, so a length that was never written would be noticed.
        std::size_t length = 99;
        EXPECT_EQ(ValidateColorName(text, c.trim, c.replace, &length), c.err) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
        if (c.err == lc::kNoErr) {
            EXPECT_EQ(length, std::strlen(c.out));
        }
    }
    // A name of 32 bytes without its end is cut to the field.
    char full[32];
    std::memset(full, 'n', sizeof full);
    std::size_t length = 0;
    EXPECT_EQ(ValidateColorName(full, true, false, &length), lc::kNoErr);
    // The last of the 32 bytes is given up for the terminator.
    EXPECT_EQ(length, 31u);
}

TEST(ColorNameTest, ANameInUseAndTintBasesThatLoopAreRefusedAndChangeNothing)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ColorList colors;
    // 4 Teal, 5 a tint of 4, 6 a tint of 5, 7 and 8 tints naming each other (a damaged file).
    ASSERT_EQ(colors.Build(pub.Store(), {Cmyk("Teal", 65535, 0, 0, 0), TintOf("T1", 4, 30000),
                                         TintOf("T2", 5, 30000), TintOf("L1", 8, 30000),
                                         TintOf("L2", 7, 30000)}),
              lc::kNoErr);
    // The last argument is the colour allowed to have the name already: colour 4 may keep "Teal",
    // while -1, for a colour not yet in the list, finds it taken.
    EXPECT_EQ(CheckColorNameFree(colors.Names()->list, "Teal", 4), lc::kNoErr);
    EXPECT_EQ(CheckColorNameFree(colors.Names()->list, "Teal", -1), kErrColorNameInUse);
    EXPECT_EQ(CheckColorNameFree(colors.Names()->list, "Sea", -1), lc::kNoErr);
    // Compared after all the checks, accepted ones included, to show that CheckTintBase just
    // answers and does not write the new base.
    const std::vector<std::uint8_t> before = colors.Bytes();
    // Black, index 3, may be a base although it is a fixed entry; 0 and 2 may not. The walk along
    // the bases has to tell a loop through the edited colour from one that never reaches it: the
    // first refuses the choice, the second reports the list as damaged.
    const struct {
        std::int32_t index, base;
        lc::ErrCode err;
    } cases[] = {
        {5, 3, lc::kNoErr},               // black
        {6, 4, lc::kNoErr},
        {5, 0, kErrTintBaseFixed},
        {5, 2, kErrTintBaseFixed},
        {4, 4, kErrTintBaseLoop},         // itself
        {4, 6, kErrTintBaseLoop},         // 6 -> 5 -> 4
        {4, 7, kErrColorListDamaged},     // 7 -> 8 -> 7 ... never ends
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTintBase(colors.Colors(), c.index, c.base), c.err) << c.index << " " << c.base;
    EXPECT_EQ(colors.Bytes(), before);
}

// The row icons by the colour's kind, model and use by placed graphics, as the two list options
// let them show.
TEST(ColoursPaletteTest, RowIconsFollowTheColoursKindModelAndPlacedUse)
{
    const auto record = [](std::uint16_t kind, std::uint16_t model, std::uint16_t uses) {
        ColorRecord r{};
        r.flags = static_cast<std::uint16_t>(kind << kColorKindShift);
        r.flags2 = static_cast<std::uint16_t>(model << kColorOriginShift);
        r.useCount = uses;
        return r;
    };
    // The icon numbers do not follow the model numbers: models 1, 2, 3 and 4 give 800, 802, 801
    // and 803. A tint shares 805 with a process colour. The placed-graphic icon 806 depends on the
    // use count alone, so it shows even with both options off.
    const struct {
        std::uint16_t kind, model, uses;
        bool modelIcons, kindIcons;
        std::int16_t graphic, modelIcon, kindIcon;
    } cases[] = {
        {kColorKindSpot, 1, 0, true, true, 0, 800, 804},
        {kColorKindProcess, 2, 0, true, true, 0, 802, 805},
        {kColorKindProcess, 3, 1, true, true, 806, 801, 805},
        {kColorKindTint, 4, 0, true, true, 0, 803, 805},    // an ink-mix colour
        {3, 5, 0, true, true, 0, 0, 0},                     // no icons for these values
        {kColorKindSpot, 1, 2, false, false, 806, 0, 0},    // the options off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.model << " " << c.uses);
        const ColourRowIcons icons =
            RowIconsOf(record(c.kind, c.model, c.uses), c.modelIcons, c.kindIcons);
        EXPECT_EQ(icons.graphic, c.graphic);
        EXPECT_EQ(icons.model, c.modelIcon);
        EXPECT_EQ(icons.kind, c.kindIcon);
    }
}

// The program's icon font holds the row icons: each draws ink at the rows' 12 pixels, and no
// two alike (a face without them draws one fallback box for all).
TEST(ColoursPaletteTest, TheIconFontDrawsTheRowIcons)
{
    // Returns the number of fonts added, so 0 means the file could not be loaded and the drawing
    // below would use some other face.
    ASSERT_GT(AddFontResourceA(lc::testpaths::IconFontFile().c_str()), 0);
    const HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 3,
                                   CLIP_DEFAULT_PRECIS, 2, VARIABLE_PITCH, "Orrin Icon Font");
    ASSERT_NE(font, 0u);
    lc::win::testing::MemoryDc mem(16, 16);
    // The earlier font is kept so that it can be selected back before this one is deleted.
    const HGDIOBJ old = SelectObject(mem.dc(), font);
    std::vector<std::vector<bool>> drawn;
    for (std::int16_t id = 800; id <= 806; ++id) {
        // Wiped for each icon, or the ink of the one before would count as part of this one.
        mem.Fill(RGB(255, 255, 255));
        const char c = IconFontChar(id);
        TextOutA(mem.dc(), 2, 0, &c, 1);
        std::vector<bool> inked;
        // Two measures: the pattern marks any pixel that is not white, edge shades included, while
        // n counts pure black. More than 12 black pixels rules out a blank or nearly blank glyph.
        int n = 0;
        for (COLORREF p : mem.Pixels()) {
            inked.push_back(p != RGB(255, 255, 255));
            n += p == RGB(0, 0, 0) ? 1 : 0;
        }
        EXPECT_GT(n, 12) << id;
        // Compares with the earlier icons before this one is added, so an icon is never compared
        // with itself.
        for (std::size_t k = 0; k < drawn.size(); ++k)
            EXPECT_NE(inked, drawn[k]) << id << " draws as " << 800 + k;
        drawn.push_back(std::move(inked));
    }
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first. The font file is released last, once nothing made from it is left.
    SelectObject(mem.dc(), old);
    DeleteObject(font);
    RemoveFontResourceA(lc::testpaths::IconFontFile().c_str());
}

}  // namespace
