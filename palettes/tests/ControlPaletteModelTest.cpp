#include "palettes/ControlPaletteModel.h"

#include "app/framework/Alerts.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

std::array<std::int32_t, kCpFieldCount> StatesOf(int mode, bool locked = false)
{
    std::array<std::int32_t, kCpFieldCount> s{};
    for (int f = 0; f < kCpFieldCount; ++f)
        s[static_cast<std::size_t>(f)] = FieldStateForMode(f, mode, locked);
    return s;
}

CpModeInput OneObject(std::uint16_t kindWord, std::int16_t tool = 6)
{
    CpModeInput in;
    in.toolState = tool;
    in.count = 1;
    in.kindWord = kindWord;
    return in;
}

// The mode follows the tool first, then the selection: one object by its kind, several, one
// inside a group, locked ones.
TEST(ControlPaletteModelTest, TheModeFollowsTheToolAndTheSelection)
{
    struct Case {
        CpModeInput in;
        int mode;
        bool locked;
    };
    CpModeInput none;
    none.toolState = 1;
    CpModeInput placing;
    placing.toolState = 32;
    CpModeInput text = OneObject(4, 3);
    CpModeInput story = OneObject(4);
    story.layoutViewFront = false;
    story.textViewChoice = 2;
    CpModeInput several = OneObject(4);
    several.count = 3;
    CpModeInput member = OneObject(4);
    member.groupKey = 17;
    CpModeInput locked = OneObject(4);
    locked.anyUnlocked = false;
    CpModeInput zoom = OneObject(4, 21);
    CpModeInput nothing;
    nothing.toolState = 6;
    const std::vector<Case> cases = {
        {none, 2, false},          {placing, 4, false},       {text, 9, false},
        {story, 10, false},        {several, 3, false},       {member, 4, false},
        {locked, 6, true},         {zoom, 4, false},          {nothing, 4, false},
        {OneObject(4), 6, false},  {OneObject(1), 6, false},  {OneObject(3), 7, false},
        {OneObject(6), 8, false},  {OneObject(15), 8, false}, {OneObject(14), 11, false},
        {OneObject(0x4004), 5, false}, {OneObject(13), 4, false},
    };
    for (const Case& c : cases) {
        const CpModeChoice got = ChooseControlPaletteMode(c.in);
        EXPECT_EQ(got.mode, c.mode) << "tool " << c.in.toolState << " kind " << c.in.kindWord;
        EXPECT_EQ(got.locked, c.locked) << "tool " << c.in.toolState << " kind " << c.in.kindWord;
    }
    EXPECT_TRUE(ChooseControlPaletteMode(OneObject(0x4004)).proxyToCentre);
}

// One box: fields 0-3, 5, 6, 8, 9, 11 and 13-16 enabled, every other field hidden; a locked
// box shows them disabled but keeps the proxy; modes without input never enable a field.
TEST(ControlPaletteModelTest, TheFieldTableOfABox)
{
    const auto box = StatesOf(kCpModeObject);
    for (int f = 0; f < kCpFieldCount; ++f) {
        const bool on = f <= 3 || f == 5 || f == 6 || f == 8 || f == 9 || f == 11 ||
                        (f >= 13 && f <= 16);
        EXPECT_EQ(box[static_cast<std::size_t>(f)], on ? kCpEnabled : kCpHidden) << "field " << f;
    }
    const auto locked = StatesOf(kCpModeObject, true);
    EXPECT_EQ(locked[1], kCpEnabled);
    EXPECT_EQ(locked[5], kCpDisabled);
    EXPECT_EQ(locked[4], kCpHidden);
    const auto nothing = StatesOf(kCpModeNothing);
    EXPECT_EQ(nothing[0], kCpShownBare);
    EXPECT_EQ(nothing[2], kCpShownBare);
    EXPECT_EQ(nothing[5], kCpHidden);
    EXPECT_EQ(StoredFieldState(kCpModeToolOnly, kCpEnabled), kCpDisabled);
    EXPECT_EQ(StoredFieldState(kCpModeToolOnly, kCpDisplayOnly), kCpDisplayOnly);
    EXPECT_EQ(StatesOf(kCpModeParagraph)[28], kCpDisabled);
    EXPECT_EQ(StatesOf(kCpModeCharacter)[17], kCpEnabled);
}

// Tab cycles 1 to 16 in an object mode, never reaching field 0; the text modes pass through
// field 17; with nothing enabled the current field stays.
TEST(ControlPaletteModelTest, TabWalksTheEnabledFieldsOfTheMode)
{
    const auto box = StatesOf(kCpModeObject);
    std::vector<int> walk;
    int f = 1;
    for (int i = 0; i < 12; ++i) {
        f = NextTabField(kCpModeObject, f, false, box);
        walk.push_back(f);
    }
    EXPECT_EQ(walk, (std::vector<int>{2, 3, 5, 6, 8, 9, 11, 13, 14, 15, 16, 1}));
    EXPECT_EQ(NextTabField(kCpModeObject, 1, true, box), 16);
    EXPECT_EQ(NextTabField(kCpModeObject, kCpNoField, false, box), 1);
    const auto character = StatesOf(kCpModeCharacter);
    EXPECT_EQ(NextTabField(kCpModeCharacter, 25, false, character), 17);
    EXPECT_EQ(NextTabField(kCpModeCharacter, 17, false, character), 18);
    EXPECT_EQ(NextTabField(kCpModeParagraph, 26, true, StatesOf(kCpModeParagraph)), 17);
    std::array<std::int32_t, kCpFieldCount> off{};
    EXPECT_EQ(NextTabField(kCpModeObject, 5, false, off), 5);
}

// The next-unit key: 5 -> 0, 0 -> 1 kept as 2, 1 -> 3; and the unit fields of each axis.
TEST(ControlPaletteModelTest, TheNextUnitKeyCyclesTheUnits)
{
    EXPECT_EQ(NextFieldUnit(5), 0);
    EXPECT_EQ(StoredFieldUnit(NextFieldUnit(0)), 2);
    EXPECT_EQ(NextFieldUnit(1), 3);
    EXPECT_EQ(NextFieldUnit(2), 3);
    for (int f : {2, 5, 7, 28, 29, 30, 31})
        EXPECT_TRUE(IsCpHorizontalUnitField(f)) << f;
    for (int f : {3, 4, 6, 25, 32, 33})
        EXPECT_TRUE(IsCpVerticalUnitField(f)) << f;
    EXPECT_FALSE(IsCpUnitField(13));
}

// Each error code shows its alert; the number parser's range codes depend on the field.
TEST(ControlPaletteModelTest, EveryErrorShowsItsAlert)
{
    struct Case {
        lc::ErrCode code;
        int field;
        bool marker;
        std::int16_t alert;
    };
    const std::vector<Case> cases = {
        {301, 2, false, 1520}, {11, 2, false, 1520}, {300, 4, false, 1523}, {303, 13, false, 1527},
        {304, 14, false, 1528}, {333, 20, false, 1534}, {334, 21, false, 1535},
        {334, 21, true, 1536}, {335, 23, false, 1537}, {340, 34, false, 1542},
        {105, 5, false, 1515}, {98, 7, false, 1521}, {99, 7, false, 1522}, {202, 6, false, 1522},
        {98, 2, false, 1520}, {101, 13, false, 1527}, {99, 21, true, 1536}, {98, 0, false, 1544},
        {4242, 5, false, 1544}, {342, 26, false, 1530},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlPaletteAlertOf(c.code, c.field, c.marker), c.alert)
            << "code " << c.code << " field " << c.field;
}

// Every alert an error can show has its own text in the resource library, not the numbered
// stand-in of a query without one.
TEST(ControlPaletteModelTest, EveryAlertHasItsText)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    std::vector<std::int16_t> alerts;
    for (lc::ErrCode code = 0; code < 400; ++code)
        for (const int field : {0, 2, 4, 5, 7, 13, 14, 20, 21, 23, 24, 25, 29, 32, 34})
            for (const bool marker : {false, true})
                alerts.push_back(ControlPaletteAlertOf(code, field, marker));
    for (const std::int16_t alert : alerts) {
        ASSERT_GE(alert, 1511);
        ASSERT_LE(alert, 1544);
        char text[kQueryTextSize] = {};
        FormatQueryText(alert, {}, text);
        EXPECT_GT(std::strlen(text), 0u) << alert;
        EXPECT_EQ(std::strstr(text, "QueryAlert"), nullptr) << alert;
    }
}

// The limits of the angles and of the text fields, at their edges.
TEST(ControlPaletteModelTest, TypedValuesKeepTheirLimits)
{
    EXPECT_EQ(CheckCpAngle(14, 85.0), lc::kNoErr);
    EXPECT_EQ(CheckCpAngle(14, 85.01), kCpErrSkew);
    EXPECT_EQ(CheckCpAngle(14, -85.01), kCpErrSkew);
    EXPECT_EQ(CheckCpAngle(13, 360.0), lc::kNoErr);
    EXPECT_EQ(CheckCpAngle(13, -360.5), kCpErrRotation);
    struct Case {
        int field;
        std::int32_t value;
        bool marker;
        lc::ErrCode err;
    };
    const std::vector<Case> cases = {
        {20, 39, false, kCpErrTypeSize}, {20, 40, false, 0}, {20, 6500, false, 0},
        {21, 13000, false, 0},          {21, 13001, false, kCpErrLeading},
        {21, 13001, true, 0},           {21, 16381, true, kCpErrLeading},
        {23, 49, false, kCpErrSetWidth}, {24, -1001, false, kCpErrKerning},
        {25, 32001, false, kCpErrBaselineShift}, {31, 30241, false, kCpErrIndent},
        {33, -1, false, kCpErrParaSpace}, {34, 13001, false, kCpErrGridSize},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCpTextValue(c.field, c.value, c.marker, 0, 0), c.err)
            << "field " << c.field << " value " << c.value;
    // A first-line indent may not reach left of the page edge the left indent sets.
    EXPECT_EQ(CheckCpTextValue(30, -300, false, 200, 0), kCpErrIndent);
    EXPECT_EQ(CheckCpTextValue(30, -300, false, 300, 0), lc::kNoErr);
    EXPECT_EQ(CheckCpTextValue(29, 200, false, 0, -300), kCpErrIndent);
}

// The cursor position shows only in the text tools of a layout view.
TEST(ControlPaletteModelTest, TheCursorPositionShowsInTheTextToolsOnly)
{
    EXPECT_TRUE(CpShowsCursorPosition(true, 3));
    EXPECT_FALSE(CpShowsCursorPosition(true, 6));
    EXPECT_FALSE(CpShowsCursorPosition(false, 3));
}

}  // namespace
