// The colour page of the Print dialog: composite or separations, the process plates and their
// screens through the page's values and back, the checks of the screen fields, the screen-set
// pop-up, and the page worked as a user would from the Print dialog.
#include "dialogs/PrintColorPage.h"

#include "dialogs/PrintDialog.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

PRINTREC Record()
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    record.copies = 1;
    const char* angles[] = {"15.0", "75.0", "0.0", "45.0"};
    for (int ink = 0; ink < 4; ++ink) {
        SetRecordText(record.inkAngle[ink], angles[ink]);
        SetRecordText(record.inkRuling[ink], "60.0");
    }
    SetRecordText(record.defaultAngle, "45.0");
    SetRecordText(record.defaultRuling, "60.0");
    return record;
}

const std::vector<ScreenSetChoice> kSets = {{"60 lpi / 300 dpi", ".60lpi.300dpi"},
                                            {"85 lpi / 600 dpi", ".85lpi.600dpi"}};

TEST(ColorPageValues, PlatesAndScreensGoThroughThePageAndBack)
{
    PRINTREC record = Record();
    ColorPageValues v = LoadColorValues(record);
    EXPECT_FALSE(v.separations);   // a new record prints composite with every plate on
    EXPECT_EQ(v.plates, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(v.angle[1], "75.0");
    v.separations = true;
    v.plates = {true, false, false, true};
    v.angle[3] = "30";
    v.ruling[0] = "85.5";
    std::int16_t reason = 0;
    ASSERT_EQ(StoreColorValues(v, {}, &record, &reason), 0);
    const std::uint16_t out = record.outputFlags;
    EXPECT_EQ(out & kOutputComposite, 0);
    EXPECT_EQ(out & kOutputProcessPlates, ProcessPlateBit(0) | ProcessPlateBit(3));
    EXPECT_STREQ(record.inkAngle[3], "30");
    EXPECT_STREQ(record.inkRuling[0], "85.5");
    const ColorPageValues back = LoadColorValues(record);
    EXPECT_TRUE(back.separations);
    EXPECT_EQ(back.plates, v.plates);
    EXPECT_EQ(back.angle, v.angle);
    EXPECT_EQ(back.ruling, v.ruling);
}

// In composite mode the fields edit the record's default screen; the inks keep theirs and
// the plates stay as they were.
TEST(ColorPageValues, CompositeEditsTheDefaultScreenOnly)
{
    PRINTREC record = Record();
    record.outputFlags = static_cast<std::uint16_t>(record.outputFlags & ~ProcessPlateBit(2));
    ColorPageValues v = LoadColorValues(record);
    v.defaultAngle = "22.5";
    v.defaultRuling = "120";
    v.plates.fill(true);
    v.angle[0] = "abc";   // not shown in composite mode: not checked, not stored
    v.screenSet = 1;
    std::int16_t reason = 0;
    ASSERT_EQ(StoreColorValues(v, kSets, &record, &reason), 0);
    EXPECT_STREQ(record.defaultAngle, "22.5");
    EXPECT_STREQ(record.defaultRuling, "120");
    EXPECT_STREQ(record.inkAngle[0], "15.0");
    EXPECT_EQ(record.outputFlags & ProcessPlateBit(2), 0);
    EXPECT_NE(record.colorFlags & kColorScreenDefaults, 0);   // the typed screen, not the printer's
}

// A record no description filled shows usable screens: separations then print as they are.
TEST(ColorPageValues, EmptyScreensShowTheCompositeScreenElseTheUsualOne)
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    ColorPageValues v = LoadColorValues(record);
    EXPECT_EQ(v.defaultAngle, "45.0");
    EXPECT_EQ(v.defaultRuling, "60.0");
    EXPECT_EQ(v.angle[2], "45.0");
    SetRecordText(record.defaultRuling, "85");
    SetRecordText(record.inkAngle[1], "75");
    v = LoadColorValues(record);
    EXPECT_EQ(v.ruling[0], "85");
    EXPECT_EQ(v.angle[1], "75");
    v.separations = true;
    std::int16_t reason = 0;
    EXPECT_EQ(StoreColorValues(v, {}, &record, &reason), 0);
    EXPECT_STREQ(record.inkRuling[3], "85");
}

TEST(ColorPageValues, ScreensOutsideTheirRangesAreRefusedAndNothingIsStored)
{
    struct Case {
        bool separations;
        int ink;   // -1 the composite screen
        const char* angle;
        const char* ruling;
        int item;
    } cases[] = {
        {false, -1, "360", "500", 0},
        {false, -1, "360.1", "60", kColorItemAngle},
        {false, -1, "-1", "60", kColorItemAngle},
        {false, -1, "45", "0", kColorItemRuling},
        {false, -1, "45", "500.5", kColorItemRuling},
        {false, -1, "45", "1", 0},
        {true, 2, "x", "60", kColorItemAngle},
        {true, 3, "45", "", kColorItemRuling},
        {true, 1, "0", "1.0", 0},
    };
    for (const Case& c : cases) {
        PRINTREC record = Record();
        const PRINTREC before = record;
        ColorPageValues v = LoadColorValues(record);
        v.separations = c.separations;
        (c.ink < 0 ? v.defaultAngle : v.angle[c.ink]) = c.angle;
        (c.ink < 0 ? v.defaultRuling : v.ruling[c.ink]) = c.ruling;
        std::int16_t reason = 0;
        int ink = 99;
        EXPECT_EQ(StoreColorValues(v, {}, &record, &reason, &ink), c.item) << c.angle << " " << c.ruling;
        if (c.item != 0) {
            EXPECT_NE(reason, 0);
            EXPECT_EQ(ink, c.ink);
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
        }
    }
}

// With separations the pop-up lists the description's sets last to first and the chosen one
// becomes the record's; without sets, or composite, the two fixed items stand.
TEST(ColorPageValues, TheScreenSetPopupAndTheRecordsSet)
{
    EXPECT_EQ(ScreenSetItems(kSets, true),
              (std::vector<std::string>{"85 lpi / 600 dpi", "60 lpi / 300 dpi"}));
    EXPECT_EQ(ScreenSetItems(kSets, false).size(), 2u);
    EXPECT_EQ(ScreenSetItems({}, true), ScreenSetItems(kSets, false));
    PRINTREC record = Record();
    record.outputFlags = static_cast<std::uint16_t>(record.outputFlags & ~kOutputComposite);
    SetRecordText(record.screenSetSuffix, ".60lpi.300dpi");
    ColorPageValues v = LoadColorValues(record, kSets);
    EXPECT_EQ(v.screenSet, 1);
    v.screenSet = 0;
    std::int16_t reason = 0;
    ASSERT_EQ(StoreColorValues(v, kSets, &record, &reason), 0);
    EXPECT_STREQ(record.screenSetSuffix, ".85lpi.600dpi");
    EXPECT_NE(record.colorFlags & kColorScreenDefaults, 0);
    EXPECT_EQ(InkEntryText("Cyan", true), "x        Cyan");
    EXPECT_EQ(InkEntryText("Cyan", false), "         Cyan");
}

class ColorPageTest : public DialogFixture {};

// From the Print dialog: separations, the yellow plate off, the black screen changed; Print
// hands the record back with them.
TEST_F(ColorPageTest, TheColourButtonOfThePrintDialogOpensThePage)
{
    PrintDialogData data;
    data.record = Record();
    data.record.jobFlags |= kJobPostScript;
    data.pageCount = 2;
    data.printers = {"File - FILE:"};
    std::string entries[2];
    bool listEnabled = true;
    Drive([&](HWND dialog) {
        Drive([&](HWND page) {
            listEnabled = IsWindowEnabled(GetDlgItem(page, kColorItemInks));
            Click(page, kColorItemSeparations);
            SendDlgItemMessageA(page, kColorItemInks, LB_SETCURSEL, 2, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(kColorItemInks, LBN_SELCHANGE),
                         static_cast<LPARAM>(GetDlgItem(page, kColorItemInks)));
            Click(page, kColorItemPrintInk);   // yellow off
            char text[64] = {};
            SendDlgItemMessageA(page, kColorItemInks, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
            entries[0] = text;
            SendDlgItemMessageA(page, kColorItemInks, LB_SETCURSEL, 3, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(kColorItemInks, LBN_SELCHANGE),
                         static_cast<LPARAM>(GetDlgItem(page, kColorItemInks)));
            entries[1] = ItemText(page, kColorItemAngle);
            SetDlgItemTextA(page, kColorItemAngle, "30");
            Click(page, kColorItemOK);
        });
        Click(dialog, kPrintItemColor);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&data));
    EXPECT_FALSE(listEnabled);          // composite at first: no plates to choose
    EXPECT_EQ(entries[0][0], ' ');      // the yellow entry lost its mark
    EXPECT_EQ(entries[1], "45.0");      // black's own angle
    const std::uint16_t out = data.record.outputFlags;
    EXPECT_EQ(out & kOutputComposite, 0);
    EXPECT_EQ(out & kOutputProcessPlates, kOutputProcessPlates & ~ProcessPlateBit(2));
    EXPECT_STREQ(data.record.inkAngle[3], "30");
}

TEST_F(ColorPageTest, ABadRulingAlertsAndCancelKeepsTheRecord)
{
    PRINTREC record = Record();
    const PRINTREC before = record;
    PrintColorPageData data;
    data.record = &record;
    std::vector<std::string> alerts;
    bool stayedOpen = false;
    Drive([&](HWND page) {
        SetDlgItemTextA(page, kColorItemRuling, "0");
        NoteAlert(&alerts);
        Click(page, kColorItemOK);
        stayedOpen = IsWindow(page) && IsWindowVisible(page);
        Click(page, kColorItemSeparations);
        Click(page, kColorItemCancel);
    });
    EXPECT_FALSE(RunPrintColorPage(&data));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("8503:", 0), 0u) << alerts[0];
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

}  // namespace
