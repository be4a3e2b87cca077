// The custom paper size dialog: the sheet checked the way the job sends it (across the feed
// the width, or a transverse sheet's height, with its offset), the fields shown and read in the
// publication's unit, and the dialog worked from the Print dialog.
#include "dialogs/CustomPaperDialog.h"

#include "dialogs/PrintDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/Units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

TEST(CustomPaperCheck, TheSideAcrossTheFeedAndItsOffsetAgainstTheGreatestWidth)
{
    const CustomPaperLimits limits{.width = 17280, .height = 25920, .offsetAcross = 2880,
                                   .offsetAlong = 64800};
    struct Case {
        std::uint16_t width, height, across;
        bool transverse;
        int wrong;
    } cases[] = {
        {17280, 25920, 0, false, 0},                          // exactly the greatest sides
        {17281, 20000, 0, false, kCustomItemWidth},
        {12240, 25921, 0, false, kCustomItemHeight},          // too long along the feed first
        {17281, 25921, 0, false, kCustomItemHeight},
        {15000, 15840, 2280, false, 0},
        {15000, 15840, 2281, false, kCustomItemOffsetAcross}, // the offset makes it too wide
        // Transverse: the height runs across the feed, the width along it.
        {25920, 17280, 0, true, 0},
        {25921, 12240, 0, true, kCustomItemWidth},
        {20000, 17281, 0, true, kCustomItemHeight},
        {20000, 16000, 1281, true, kCustomItemOffsetAcross},
        {17280, 25920, 0, true, kCustomItemHeight},           // fits untransposed only
    };
    for (const Case& c : cases) {
        const CustomPaperValues v{c.width, c.height, c.across, 0, c.transverse};
        EXPECT_EQ(CheckCustomPaper(v, limits), c.wrong)
            << c.width << " x " << c.height << " +" << c.across << (c.transverse ? " T" : "");
    }
    // A printer that names no limits takes what a record holds.
    const CustomPaperLimits open = CustomPaperLimitsOf(PRINTERCAPS{});
    EXPECT_EQ(open.width, kPaperMaxTwips);
    EXPECT_EQ(open.offsetAcross, kOffsetMaxTwips);
    EXPECT_EQ(CheckCustomPaper({kPaperMaxTwips, kPaperMaxTwips, 0, 0, false}, open), 0);
}

TEST(CustomPaperCheck, TheRecordsFieldsRoundTrip)
{
    PRINTREC record{};
    StoreCustomPaper({14400, 20160, 720, 360, true}, &record);
    const std::uint16_t width = record.customWidth, across = record.customWidthOffset;
    EXPECT_EQ(width, 14400);
    EXPECT_EQ(across, 720);
    const CustomPaperValues back = CustomPaperOf(record);
    EXPECT_EQ(back.height, 20160);
    EXPECT_EQ(back.offsetAlong, 360);
    EXPECT_TRUE(back.transverse);
}

class CustomPaperDialogTest : public DialogFixture {
protected:
    static PRINTERCAPS Caps()
    {
        PRINTERCAPS caps;
        caps.capFlags = kCapCustomPage;
        caps.maxCustomWidth = 17280;    // 12 inches across the feed
        caps.maxCustomHeight = 25920;
        caps.maxCustomWidthOffset = 2880;
        caps.maxCustomHeightOffset = 64800;
        return caps;
    }
};

// From the Print dialog, in inches: a sheet too wide is refused with the width selected and
// nothing stored; 11 x 17 inches is stored and becomes the job's paper.
TEST_F(CustomPaperDialogTest, TheSizeButtonStoresACheckedSheet)
{
    PrintDialogData data;
    DefaultPrintRecord({}, &data.record);
    data.record.copies = 1;
    data.printers = {"File - FILE:"};
    data.caps = Caps();
    data.measureUnit = lc::kUnitInches;
    std::vector<std::string> alerts;
    std::string unit;
    bool stayedOpen = false;
    bool enabled = false;
    HWND focused = 0, widthItem = 0;
    Drive([&](HWND dialog) {
        enabled = IsWindowEnabled(GetDlgItem(dialog, kPrintItemCustomPaper));
        Drive([&](HWND page) {
            unit = ItemText(page, kCustomItemFirstUnit);
            SetDlgItemTextA(page, kCustomItemWidth, "12.5");
            SetDlgItemTextA(page, kCustomItemHeight, "17");
            NoteAlert(&alerts);
            Click(page, kCustomItemOK);
            stayedOpen = IsWindow(page) && IsWindowVisible(page);
            focused = GetFocus();
            widthItem = GetDlgItem(page, kCustomItemWidth);
            SetDlgItemTextA(page, kCustomItemWidth, "11");
            Click(page, kCustomItemOK);
        });
        Click(dialog, kPrintItemCustomPaper);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&data));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(unit.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "8503:5206");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, widthItem);
    const std::uint16_t width = data.record.customWidth, height = data.record.customHeight;
    EXPECT_EQ(width, 15840);
    EXPECT_EQ(height, 24480);
    EXPECT_NE(data.record.colorFlags & kColorCustomPaper, 0);
}

TEST_F(CustomPaperDialogTest, CancelAndAPrinterWithoutCustomSizesLeaveTheRecord)
{
    PRINTREC record{};
    StoreCustomPaper({12240, 15840, 0, 0, false}, &record);
    const PRINTREC before = record;
    Drive([&](HWND page) {
        SetDlgItemTextA(page, kCustomItemWidth, "2p");
        Click(page, kCustomItemCancel);
    });
    EXPECT_FALSE(RunCustomPaperDialog(&record, Caps(), lc::kUnitPicas));
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    PrintDialogData data;
    data.record = record;
    data.printers = {"File - FILE:"};
    bool enabled = true;
    Drive([&](HWND dialog) {
        enabled = IsWindowEnabled(GetDlgItem(dialog, kPrintItemCustomPaper));
        Click(dialog, kPrintItemCancel);
    });
    EXPECT_FALSE(RunPrintDialog(&data));
    EXPECT_FALSE(enabled);
}

}  // namespace
