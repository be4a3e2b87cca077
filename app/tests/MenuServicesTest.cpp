// The menu services on the layout view's menu bar of the Korean resource library: menus by
// number, the item operations, tenths as text, the size and leading menus and the sample
// pictures of the line and fill menus.
#include "app/MenuDispatch.h"
#include "app/MenuServices.h"
#include "app/SizeMenus.h"

#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Window.h"
#include "store/services/ServiceRegistry.h"
#include "tools/SelectionSummary.h"

#include "app/tests/MenuBarFixture.h"
#include "app/tests/SizeMenusTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the menu services against a live menu bar set up by the base fixture, and reads the results
// back through plain Win32 menu calls. Menus go by a number that is also the high byte of their
// commands: 22 * 256 + 2 is 5634, the first size item. The size and leading tests fill a menu from
// a font or a type size, then compare texts and commands, and the translation test turns those
// texts back into tenths of a point. The sample pictures are state kept outside the fixture, so
// the teardown takes them out after each test.
class MenuServicesTest : public MenuBarFixture {
protected:
    void SetUp() override
    {
        MenuBarFixture::SetUp();
    }
    void TearDown() override
    {
        // Runs before the base teardown, while the bar that shows the pictures is still there. It
        // also covers a test that an ASSERT ended early, and it may follow a removal the test has
        // already made.
        RemoveMainMenuBitmaps();
        MenuBarFixture::TearDown();
    }

    // Positions here count from zero, as in Win32, unlike the one-based positions of the services
    // under test.
    static std::string TextAt(HMENU menu, int position)
    {
        // The zeroed buffer makes an item without text, or a position that is not there, read as
        // an empty string.
        char text[256] = {};
        GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }
    // The items of a menu from `first` on: text and command.
    static std::vector<std::pair<std::string, UINT>> Items(HMENU menu, int first)
    {
        // Passing the number of a menu's fixed items as `first` leaves just the filled part: 1 for
        // the size menu, 2 for the leading menu.
        std::vector<std::pair<std::string, UINT>> items;
        for (int i = first; i < GetMenuItemCount(menu); ++i)
            items.emplace_back(TextAt(menu, i), GetMenuItemID(menu, i));
        return items;
    }

};

TEST_F(MenuServicesTest, MenusAreFoundByNumberAndTheEmptyOnesByTheirPlace)
{
    for (const std::uint16_t number : {2, 5, 22, 23, 32, 33, 27}) {
        const HMENU menu = GetMenuHandle(number);
        ASSERT_NE(menu, 0u) << number;
        // The first item's command carries the menu number above its low eight bits, for example
        // 5634 >> 8 = 22. An empty menu has no such item, so it has to be found another way.
        EXPECT_EQ(GetMenuItemID(menu, 0) >> 8, number) << number;
    }
    // The fonts just before the sizes, the styles just after the alignment, both empty.
    const HMENU text = GetMenuHandle(5);
    // -1 marks a submenu not met yet. The loop compares handles, so both neighbours are located
    // without relying on fixed positions in the text menu.
    int sizesAt = -1;
    int alignAt = -1;
    for (int i = 0; i < GetMenuItemCount(text); ++i) {
        if (GetSubMenu(text, i) == GetMenuHandle(22))
            sizesAt = i;
        if (GetSubMenu(text, i) == GetMenuHandle(27))
            alignAt = i;
    }
    // Strictly above 0, because the fonts are looked up at sizesAt - 1. The styles sit at alignAt
    // + 1, so there 0 would do.
    ASSERT_GT(sizesAt, 0);
    ASSERT_GE(alignAt, 0);
    EXPECT_EQ(GetMenuHandle(21), GetSubMenu(text, sizesAt - 1));
    EXPECT_EQ(GetMenuHandle(28), GetSubMenu(text, alignAt + 1));
    EXPECT_EQ(GetMenuItemCount(GetMenuHandle(28)), 0);
    EXPECT_NE(GetMenuHandle(60), 0u);
    EXPECT_NE(GetMenuHandle(82), 0u);
    // An unknown number gives a null handle, and so does a search that starts from a null menu.
    EXPECT_EQ(GetMenuHandle(0), 0u);
    EXPECT_EQ(GetMenuHandle(99), 0u);
    EXPECT_EQ(FindMenuHandle(0, 22), 0u);
}

TEST_F(MenuServicesTest, TheLineMenuLabelsNameTheWeightsOfItsTable)
{
    // Every entry of the line table has one item, whose label names the entry's weight in
    // points (1280 units a point); entry 0 is the custom line, then the two toggles.
    const HMENU lines = GetMenuHandle(32);
    ASSERT_NE(lines, 0u);
    // Commands are collected in menu order and compared as a sorted list at the end, so a missing,
    // doubled or extra item shows up.
    std::vector<UINT> seen;
    for (const auto& [label, command] : Items(lines, 0)) {
        seen.push_back(command);
        if (command == kLineMenuFirst) {
            EXPECT_NE(label.find("..."), std::string::npos) << "the custom line opens a dialog";
            continue;
        }
        if (command == kLineMenuFlag || command == kLineMenuOption)
            continue;
        ASSERT_GT(command, kLineMenuFirst) << label;
        ASSERT_LE(command, kLineMenuLast) << label;
        std::uint8_t style = 0;
        std::uint32_t weight = 0;
        // The table index is the command's distance from the custom line, so the first command
        // after it reads entry 1.
        ASSERT_EQ(GetLineStyleEntry(static_cast<int>(command - kLineMenuFirst), &style, &weight,
                                    nullptr, false, false),
                  0)
            << command;
        const std::size_t pt = label.find("pt");
        if (pt == std::string::npos) {
            // Only the unnamed weights: none and the thin line.
            EXPECT_TRUE(weight == 0 || weight == 320) << command << " " << label;
            // A label without "pt" has to tell the two cases apart: weight 0 belongs to
            // kLineMenuNone alone, and 320 is 320 / 1280 = 0.25 points.
            EXPECT_EQ(weight == 0, command == kLineMenuNone) << label;
            continue;
        }
        // atof stops at the first character that is not part of the number, so the unit behind it
        // does no harm. A label that starts with 12 calls for a weight of 12 * 1280 = 15360.
        const double points = std::atof(label.c_str());
        EXPECT_EQ(static_cast<double>(weight), points * 1280.0) << command << " " << label;
    }
    // This list is not sorted later, so it must be built in ascending order: the two toggles have
    // to lie above kLineMenuLast, the flag before the option.
    std::vector<UINT> want;
    for (UINT c = kLineMenuFirst; c <= kLineMenuLast; ++c)
        want.push_back(c);
    want.push_back(kLineMenuFlag);
    want.push_back(kLineMenuOption);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, want) << "one item per table entry, no other";
}

TEST_F(MenuServicesTest, ItemOperationsTakePositionsFromOneAndCommandsPlusOne)
{
    const HMENU menu = GetMenuHandle(22);
    // The menu starts with one fixed item, so these two land at Win32 positions 1 and 2, which the
    // services call 2 and 3. The command goes in as its value plus one and is stored without the
    // one.
    ASSERT_EQ(AppendMenuItem(menu, "7", 5634 + 1), 0);
    ASSERT_EQ(AppendMenuItem(menu, "8", 5635 + 1), 0);
    EXPECT_EQ(GetMenuItemID(menu, 1), 5634u);

    EXPECT_EQ(EnableMenuItemBy(menu, 5634 + 1, false), 0);
    EXPECT_EQ(GetMenuState(menu, 5634, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED),
              MF_GRAYED | MF_DISABLED);
    // Position 2 is the item just greyed by command, which shows that both ways of addressing
    // reach the same entry.
    EXPECT_EQ(EnableMenuItemAt(menu, 2, true), 0);
    EXPECT_EQ(GetMenuState(menu, 5634, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(CheckMenuItemAt(menu, 3, true), 0);
    EXPECT_NE(GetMenuState(menu, 5635, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItemBy(menu, 5635 + 1, false), 0);
    EXPECT_EQ(GetMenuState(menu, 5635, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // A new text keeps the id and the state.
    ASSERT_EQ(CheckMenuItemBy(menu, 5635 + 1, true), 0);
    // Unlike the enable and check calls, this one takes the plain command, without the plus one.
    EXPECT_EQ(SetMenuItemText(menu, 5635, "9"), 0);
    char text[8] = {};
    EXPECT_EQ(GetMenuItemTextAt(menu, 3, text, sizeof text), 1);
    EXPECT_STREQ(text, "9");
    EXPECT_NE(GetMenuState(menu, 5635, MF_BYCOMMAND) & MF_CHECKED, 0u);

    bool found = false;
    // Starting from 100 shows that the one-based position found, 3, is added to the caller's value
    // instead of replacing it. A miss clears the flag and leaves the position at 103.
    int position = 100;
    FindMenuItemByText(menu, "9", &found, &position);
    EXPECT_TRUE(found);
    EXPECT_EQ(position, 103);
    FindMenuItemByText(menu, "10", &found, &position);
    EXPECT_FALSE(found);
    EXPECT_EQ(position, 103);

    // Removing position 2 takes out "7", and the item with command 5635 moves up into its place.
    EXPECT_EQ(RemoveMenuItemAt(menu, 2), 0);
    EXPECT_EQ(GetMenuItemID(menu, 1), 5635u);

    // Failures: a stale menu, a position or command that is not there.
    const HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    EXPECT_EQ(AppendMenuItem(gone, "x", 2), -1);
    // Menu 23 has two items, so position 9 is past its end. Below, 5634 is a command of menu 22,
    // and position 0 lies under the one-based range.
    EXPECT_EQ(RemoveMenuItemAt(GetMenuHandle(23), 9), -1);
    EXPECT_EQ(EnableMenuItemBy(GetMenuHandle(23), 5634 + 1, true), -1);
    EXPECT_EQ(CheckMenuItemAt(GetMenuHandle(23), 0, true), -1);
    EXPECT_EQ(SetMenuItemText(GetMenuHandle(23), 1, "x"), -1);
}

TEST_F(MenuServicesTest, ABytePassesOverTheTrailBytesOfDoubleByteCharacters)
{
    // 0x81 0x41 is one character of code page 949 whose second byte is 'A'.
    EXPECT_EQ(FindByteInDbcsText("\x81" "AA", 'A'), 2);
    EXPECT_EQ(FindByteInDbcsText("\x81" "A", 'A'), -1);
    EXPECT_EQ(FindByteInDbcsText("xyA", 'A'), 2);
    EXPECT_EQ(FindByteInDbcsText(nullptr, 'A'), -1);
}

TEST_F(MenuServicesTest, NextTypeSizeStepsThroughTheStandardSizesOrWholePoints)
{
    // Sizes are in tenths of a point. Standard steps go to the next table entry, so 115 goes up to
    // 120 and 65 down to 60, and they stop at 60 and 720. Point steps land on whole points, so 125
    // goes down to 120, and they stay between 40 and 6500.
    const struct {
        std::uint16_t size;
        bool up;
        bool standard;
        std::uint16_t next;
    } cases[] = {
        {40, true, true, 60},      {40, true, false, 50},    {115, true, true, 120},
        {120, true, true, 140},    {700, true, true, 720},   {720, true, true, 720},
        {120, false, true, 110},   {60, false, true, 60},    {730, false, true, 720},
        {65, false, true, 60},     {125, false, false, 120}, {120, false, false, 110},
        {40, false, false, 40},    {6495, true, false, 6500}, {6500, true, false, 6500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextTypeSize(c.size, c.up, c.standard), c.next)
            << c.size << (c.up ? " up" : " down") << (c.standard ? " standard" : " points");

    // Without the resource the standard steps leave the size.
    lc::SetResourceModules(0, 0);
    // The same call gave 140 in the table above, so the step has no built-in sizes to fall back
    // on.
    EXPECT_EQ(NextTypeSize(120, true, true), 120);
}

TEST_F(MenuServicesTest, LeadingStepsFollowTheSizeInHalfPoints)
{
    using Values = std::vector<std::uint16_t>;
    // The size is first rounded to the nearest half point: 121 gives 120, and 38 gives 40. Seven
    // values follow, from 10 below to 20 above in steps of 5, then 1.5, 2 and 3 times the size.
    // Rounding also decides the limits: 37 becomes 35 and is refused, 6502 becomes 6500 and
    // passes, 6503 becomes 6505 and is refused.
    const struct {
        std::uint16_t size;
        std::size_t capacity;
        std::uint16_t result;
        Values values;
    } cases[] = {
        {120, 10, 0, {110, 115, 120, 125, 130, 135, 140, 180, 240, 360}},
        {121, 10, 0, {110, 115, 120, 125, 130, 135, 140, 180, 240, 360}},
        {38, 10, 0, {30, 35, 40, 45, 50, 55, 60, 80, 120}},  // 1.5 x 4 is not above 6
        {120, 3, 0, {110, 115, 120}},
        {37, 10, 0xFFFF, {}},
        {6502, 10, 0, {6490, 6495, 6500, 6505, 6510, 6515, 6520, 9750, 13000, 19500}},
        {6503, 10, 0xFFFF, {}},
    };
    for (const auto& c : cases) {
        std::uint16_t values[10] = {};
        // The count goes in as the room in the array and comes out as the number of values
        // written. Too little room, as with 3, shortens the list without an error, while a refused
        // size sets the count to 0.
        std::size_t count = c.capacity;
        EXPECT_EQ(LeadingSteps(&count, c.size, values), c.result) << c.size;
        EXPECT_EQ(Values(values, values + count), c.values) << c.size;
    }
}

TEST_F(MenuServicesTest, TheLeadingMenuListsTheStepsUpTo1300Points)
{
    const HMENU menu = GetMenuHandle(kLeadingMenu);
    // The two fixed items are the "other" entry and the automatic leading, 5890. Filled items
    // start at 5891 and take consecutive commands.
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    // The second round must give the same list, so a fill has to remove the earlier steps before
    // it adds new ones.
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(FillLeadingMenu(0, 120, 0), 0);
        using List = std::vector<std::pair<std::string, UINT>>;
        EXPECT_EQ(Items(menu, 2),
                  (List{{"11", 5891}, {"11.5", 5892}, {"12", 5893}, {"12.5", 5894},
                         {"13", 5895}, {"13.5", 5896}, {"14", 5897}, {"18", 5898},
                         {"24", 5899}, {"36", 5900}}));
        EXPECT_EQ(GetMenuItemID(menu, 1), 5890u);
    }
    // The value above 13000 tenths is left out; a size with no steps empties the list.
    ASSERT_EQ(FillLeadingMenu(0, 6502, 0), 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2 + 9);
    // Size 6502 has ten steps, the last of them 19500. Nine stay, so 13000 is the last item, at
    // position 2 + 8 = 10.
    EXPECT_EQ(TextAt(menu, 10), "1300");
    // A size of 2 points has no steps, yet the call reports success and still clears the old list.
    ASSERT_EQ(FillLeadingMenu(0, 20, 0), 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
}

TEST_F(MenuServicesTest, TheSizeMenuOffersAnOutlineFontTheStandardSizes)
{
    const HMENU menu = GetMenuHandle(kSizeMenu);
    // The first face installed (every face here is an outline).
    const LOGFONTA font = FirstInstalledFace();
    // An empty face name would mean that no font was found, and the list below would then prove
    // nothing.
    ASSERT_NE(font.lfFaceName[0], '\0');
    // Filling twice checks that the earlier sizes are replaced, not added to. Commands run from
    // 5634 in the order of the standard sizes, so the fourteenth, 72, is 5647.
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(FillSizeMenu(0, 0, &font), 0);
        using List = std::vector<std::pair<std::string, UINT>>;
        EXPECT_EQ(Items(menu, 1), (List{{"6", 5634},  {"8", 5635},  {"9", 5636},  {"10", 5637},
                                         {"11", 5638}, {"12", 5639}, {"14", 5640}, {"18", 5641},
                                         {"24", 5642}, {"30", 5643}, {"36", 5644}, {"48", 5645},
                                         {"60", 5646}, {"72", 5647}}));
        EXPECT_EQ(GetMenuItemID(menu, 0), kOtherSizeCommand);
    }
    // Without a font the menu keeps only "other".
    ASSERT_EQ(FillSizeMenu(0, 0, nullptr), 0);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
}

// The size and leading items as the Type menu's commands apply them: the value of the item's
// text, in tenths, with its mask field uniform; anything else leaves both records as they were.
TEST_F(MenuServicesTest, TheSizeAndLeadingItemsTranslateIntoTheValuesTheyShow)
{
    const LOGFONTA font = FirstInstalledFace();
    ASSERT_EQ(FillSizeMenu(0, 0, &font), 0);    // 6 (5634) .. 72 (5647)
    ASSERT_EQ(FillLeadingMenu(0, 125, 0), 0);   // 11.5 (5891) .. 14.5, 18.5, 25, 37.5 (5900)
    // An item whose text is not a number of points.
    ASSERT_EQ(SetMenuItemText(GetMenuHandle(kSizeMenu), 5640, "14 pt"), 0);
    ASSERT_EQ(SetMenuItemText(GetMenuHandle(kLeadingMenu), 5895, "13,5x"), 0);

    // A value that no successful case expects, so a field that still holds it was not written.
    constexpr std::uint16_t kUnchanged = 0x1234;
    enum class Field { Size, Leading };
    struct Case {
        std::uint16_t command;
        Field field;
        lc::ErrCode result;
        std::uint16_t value;   // kUnchanged: neither record touched
    };
    const Case cases[] = {
        {5634, Field::Size, lc::kNoErr, 60},
        {5639, Field::Size, lc::kNoErr, 120},
        {5642, Field::Size, lc::kNoErr, 240},
        {5647, Field::Size, lc::kNoErr, 720},
        {5640, Field::Size, lc::kErrRefused, kUnchanged},           // "14 pt"
        {5648, Field::Size, lc::kErrRefused, kUnchanged},           // past the last size
        {kFirstLeadingCommand, Field::Size, lc::kErrRefused, kUnchanged},   // another menu
        {kOtherSizeCommand, Field::Size, lc::kErrRefused, kUnchanged},   // dialog cancelled
        {5890, Field::Leading, lc::kNoErr, lc::kLeadingAuto},
        {5891, Field::Leading, lc::kNoErr, 115},
        {5893, Field::Leading, lc::kNoErr, 125},
        {5897, Field::Leading, lc::kNoErr, 145},
        {5900, Field::Leading, lc::kNoErr, 375},
        {5901, Field::Leading, lc::kErrRefused, kUnchanged},
        {5895, Field::Leading, lc::kErrRefused, kUnchanged},        // "13,5x": no number
        {5642, Field::Leading, lc::kErrRefused, kUnchanged},        // a size item
        {kOtherLeadingCommand, Field::Leading, lc::kErrRefused, kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        spec.size = spec.leading = kUnchanged;
        mask.size = mask.leading = 0;
        // The whole record is compared later, so a refused command may not disturb any other field
        // of it either.
        const lc::TypeSpec specBefore = spec;
        const lc::ErrCode result = c.field == Field::Size
                                       ? TranslateSizeMenuCommand(c.command, &spec, &mask)
                                       : TranslateLeadingMenuCommand(c.command, 0, &spec, &mask);
        EXPECT_EQ(result, c.result);
        const std::uint16_t size = spec.size, leading = spec.leading;
        const std::uint16_t sizeMask = mask.size, leadingMask = mask.leading;
        if (c.value == kUnchanged) {
            EXPECT_EQ(std::memcmp(&spec, &specBefore, sizeof spec), 0);
            EXPECT_EQ(sizeMask, 0u);
            EXPECT_EQ(leadingMask, 0u);
        } else if (c.field == Field::Size) {
            EXPECT_EQ(size, c.value);
            // All bits set in the mask mark the field as uniform. The other field and its mask
            // must keep their starting values, since one command sets one property.
            EXPECT_EQ(sizeMask, 0xFFFFu);
            EXPECT_EQ(leading, kUnchanged);
            EXPECT_EQ(leadingMask, 0u);
        } else {
            EXPECT_EQ(leading, c.value);
            EXPECT_EQ(leadingMask, 0xFFFFu);
            EXPECT_EQ(size, kUnchanged);
            EXPECT_EQ(sizeMask, 0u);
        }
    }
}

TEST_F(MenuServicesTest, ARasterFaceMarksOnlyItsOwnSizes)
{
    SizeCollection sizes{};
    // At 96 pixels an inch, points are pixels * 72 / 96. The text capabilities stay 0 from the
    // initialiser, so the device counts as one that does not scale faces.
    sizes.resolution = 96;
    sizes.standardCount = kMaxStandardSizes;
    // The count goes in as the room in the array and comes out as the number of sizes loaded.
    ASSERT_EQ(LoadStandardSizes(&sizes.standardCount, sizes.standard), 1);
    ASSERT_EQ(sizes.standardCount, 14u);

    TEXTMETRICA metrics{};
    // The size is the height without the internal leading: 16 - 3 = 13 pixels. The leading of 3
    // stays in force for the next two heights, giving 6 - 3 = 3 and 128 - 3 = 125 pixels.
    metrics.tmHeight = 16;
    metrics.tmInternalLeading = 3;  // 13 pixels: 9.75 points, 10 rounded
    // A return of 1 lets the font enumeration go on, since a raster face reports its sizes one by
    // one. A return of 0 ends it.
    EXPECT_EQ(LCSizeProc(nullptr, &metrics, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&sizes)), 1);
    metrics.tmHeight = 6;  // 3 pixels: 2 points, not offered
    EXPECT_EQ(LCSizeProc(nullptr, &metrics, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&sizes)), 1);
    metrics.tmHeight = 128;  // 125 pixels: 94 points, not offered
    EXPECT_EQ(LCSizeProc(nullptr, &metrics, DEVICE_FONTTYPE, reinterpret_cast<LPARAM>(&sizes)), 1);
    std::vector<int> marked;
    // The marks are indexed by whole points, so the array needs room for index 72, the largest
    // standard size.
    for (int i = 0; i <= 72; ++i)
        if (sizes.marked[i])
            marked.push_back(i);
    EXPECT_EQ(marked, (std::vector<int>{10}));

    // An outline face, or a device that scales any face, offers the standard sizes and stops.
    for (const auto& [type, caps] : {std::pair<DWORD, int>{TRUETYPE_FONTTYPE, 0},
                                     std::pair<DWORD, int>{RASTER_FONTTYPE, 0x100},
                                     std::pair<DWORD, int>{0, 0}}) {
        // The copy keeps the loaded standard sizes and the resolution. Clearing its marks drops
        // the 10 from the raster calls, so the count covers this call alone.
        SizeCollection scaled = sizes;
        std::fill(std::begin(scaled.marked), std::end(scaled.marked), false);
        scaled.textCaps = caps;
        // The metrics still describe 94 points, which is not offered, so the fourteen marks can
        // come only from the standard list.
        EXPECT_EQ(LCSizeProc(nullptr, &metrics, type, reinterpret_cast<LPARAM>(&scaled)), 0);
        int count = 0;
        for (const bool m : scaled.marked)
            count += m ? 1 : 0;
        EXPECT_EQ(count, 14) << type << " " << caps;
    }

    // A table that holds more sizes than the caller's room is refused.
    std::uint16_t few[4] = {};
    std::size_t room = 4;
    EXPECT_EQ(LoadStandardSizes(&room, few), 0);
    // A refusal also sets the count to 0, so the caller is left with no part of a list to use.
    EXPECT_EQ(room, 0u);
}

TEST_F(MenuServicesTest, SamplePicturesGoInOnceAndComeOutAsTheItemsTheyWere)
{
    // One item greyed before: it stays so through the pictures.
    ASSERT_NE(EnableMenuItem(m_bar, 8203, MF_BYCOMMAND | MF_GRAYED), kNoMenuItem);
    // The label is kept because a picture replaces the item's text, and the removal has to bring
    // the same text back.
    char before[64] = {};
    GetMenuStringA(m_bar, 8203, before, sizeof before, MF_BYCOMMAND);

    ASSERT_EQ(InstallLineBitmaps(), 0);
    EXPECT_EQ(BitmapMenuFlags(), kBitmapMenuLine);
    std::vector<HBITMAP> lines;
    for (std::uint16_t id = kFirstLineSample; id <= kLastLineSample; ++id) {
        EXPECT_NE(GetMenuState(m_bar, id, MF_BYCOMMAND) & MF_BITMAP, 0u) << id;
        EXPECT_EQ(GetMenuStringA(m_bar, id, nullptr, 0, MF_BYCOMMAND), 0) << id;
        // The handles are kept so that the end of the test can check that the bitmaps themselves
        // were deleted, not just taken off the menu.
        lines.push_back(SampleBitmapOf(id));
        EXPECT_EQ(GetObjectType(lines.back()), static_cast<DWORD>(OBJ_BITMAP)) << id;
    }
    EXPECT_NE(GetMenuState(m_bar, 8203, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // The other items of the line menu stay text.
    EXPECT_EQ(GetMenuState(m_bar, 8193, MF_BYCOMMAND) & MF_BITMAP, 0u);

    // Twice makes one set.
    ASSERT_EQ(InstallLineBitmaps(), 0);
    // The same handle as before shows that the second call kept the first set and did not build
    // another.
    EXPECT_EQ(SampleBitmapOf(kFirstLineSample), lines.front());

    // The 12-point rule crosses the middle of its picture to the right of the label.
    BITMAP info{};
    ASSERT_EQ(GetObjectA(SampleBitmapOf(8202), sizeof info, &info), static_cast<int>(sizeof info));
    // Four more than the width is a multiple of 16, so a width of 60 or 76 would pass.
    EXPECT_EQ((info.bmWidth + 4) % 16, 0);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, SampleBitmapOf(8202));
    // The sampled column is four pixels from the right edge. Its middle row must show the rule in
    // the menu text colour, and its top row the menu background.
    EXPECT_EQ(GetPixel(dc, info.bmWidth - 4, info.bmHeight / 2), GetSysColor(COLOR_MENUTEXT));
    EXPECT_EQ(GetPixel(dc, info.bmWidth - 4, 0), GetSysColor(COLOR_MENU));
    // GDI does not delete a bitmap that is selected into a device context, and the removal below
    // has to delete this one.
    SelectObject(dc, old);
    DeleteDC(dc);

    ASSERT_EQ(InstallFillBitmaps(), 0);
    // Each set has its own flag bit, so adding the fill pictures leaves the line bit in place. The
    // one removal call then clears both.
    EXPECT_EQ(BitmapMenuFlags(), kBitmapMenuLine | kBitmapMenuFill);
    for (std::uint16_t id = kFirstFillSample; id <= kLastFillSample; ++id)
        EXPECT_NE(GetMenuState(m_bar, id, MF_BYCOMMAND) & MF_BITMAP, 0u) << id;

    RemoveMainMenuBitmaps();
    EXPECT_EQ(BitmapMenuFlags(), 0);
    for (std::uint16_t id = kFirstLineSample; id <= kLastLineSample; ++id)
        EXPECT_EQ(GetMenuState(m_bar, id, MF_BYCOMMAND) & MF_BITMAP, 0u) << id;
    for (const HBITMAP bitmap : lines)
        EXPECT_EQ(GetObjectType(bitmap), 0u);
    char after[64] = {};
    GetMenuStringA(m_bar, 8203, after, sizeof after, MF_BYCOMMAND);
    EXPECT_STREQ(after, before);
    EXPECT_NE(GetMenuState(m_bar, 8203, MF_BYCOMMAND) & MF_GRAYED, 0u);
    char fill[64] = {};
    GetMenuStringA(m_bar, 8459, fill, sizeof fill, MF_BYCOMMAND);
    // The fill label was not recorded beforehand, so the check is just that the item has a text
    // again.
    EXPECT_GT(std::string(fill).size(), 0u);
}

TEST_F(MenuServicesTest, WithoutAMenuBarThePicturesFail)
{
    // The pictures reach the menu bar through the application's main window, so without that
    // window there is nothing to put them on.
    m_app->SetMainWindow(nullptr);
    EXPECT_EQ(InstallLineBitmaps(), -1);
    // Removal with nothing installed must leave the flags at 0, and the teardown repeats it in the
    // same state.
    RemoveMainMenuBitmaps();
    EXPECT_EQ(BitmapMenuFlags(), 0);
}

}  // namespace
