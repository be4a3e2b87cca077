// The options page of printers not used as PostScript: the record's flags through the page's
// values and back, the checks of its fields, the two-sided rows as the printing system's
// sides, and the page worked as a user would from the Print dialog.
#include "dialogs/PrintNonPSOptions.h"

#include "dialogs/PrintDialog.h"
#include "dialogs/TilingPreview.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/Units.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

// A default record with the two values the tests read back as text. The scale is in tenths of a
// percent, so 1000 shows as 100%; the overlap is in twips, 240 to a pica, so 720 shows as 3p.
PRINTREC Record()
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    record.scale = 1000;
    record.tileOverlap = 720;
    return record;
}

// A two-sided printer with Letter paper, 8.5 by 11 inches at 1440 twips to the inch. Half its
// smaller side, 6120 twips, is the overlap limit the refusal cases are built on.
PRINTERCAPS Letter()
{
    PRINTERCAPS caps;
    caps.paperWidth = 12240;
    caps.paperHeight = 15840;
    caps.capFlags = kCapDuplex;
    return caps;
}

TEST(NonPSOptionsValues, FlagsGoThroughThePageAndBack)
{
    PRINTREC record = Record();
    record.jobFlags = static_cast<std::uint16_t>(kJobAllPages | kJobDuplex | kJobTumble | kJobTiling);
    record.outputFlags = static_cast<std::uint16_t>(kOutputPrinterMarks | kOutputPageInfo);
    record.fileFlags = static_cast<std::uint16_t>(kFileCodePageOption | 0x0800);
    const NonPSValues v = LoadNonPSValues(record, lc::kUnitPicas);
    // Both two-sided bits together read as 1, the short edge; the duplex bit alone would be 2.
    EXPECT_EQ(v.sides, 1);
    EXPECT_TRUE(v.tiling);
    EXPECT_FALSE(v.manualTiling);
    EXPECT_EQ(v.overlap, "3p");
    EXPECT_EQ(v.scale, "100%");
    EXPECT_TRUE(v.marks && v.marksOption && v.marksCjk && v.pageInfo);
    // Storing goes over a copy of the full record, so the comparison of bytes catches a lost flag
    // and also a change to a field the page does not show.
    PRINTREC back = record;
    std::int16_t reason = 0;
    ASSERT_EQ(StoreNonPSValues(v, Letter(), lc::kUnitPicas, &back, &reason), 0);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof back), 0) << "what is shown stores as it was";
}

TEST(NonPSOptionsValues, StoringSetsTheTwoSidedBitsScaleAndTiles)
{
    struct Case {
        int sides;
        std::uint16_t duplexBits;
        const char* cups;
    };
    // The last column is the name that SidesOfJobFlags must give for the stored bits, so the page
    // and the printing system cannot drift apart on which edge is meant.
    const Case cases[] = {
        {0, 0, "one-sided"},
        {1, kJobDuplex | kJobTumble, "two-sided-short-edge"},
        {2, kJobDuplex, "two-sided-long-edge"},
    };
    for (const Case& c : cases) {
        PRINTREC record = Record();
        // Both bits are set beforehand, so one-sided has to clear the two of them and the long
        // edge has to clear the tumble bit; a store that merely added bits would fail.
        record.jobFlags = static_cast<std::uint16_t>(kJobAllPages | kJobDuplex | kJobTumble);
        NonPSValues v = LoadNonPSValues(record, lc::kUnitPicas);
        v.sides = c.sides;
        v.scale = "50%";
        std::int16_t reason = 0;
        ASSERT_EQ(StoreNonPSValues(v, Letter(), lc::kUnitPicas, &record, &reason), 0);
        const std::uint16_t job = record.jobFlags;
        EXPECT_EQ(job & (kJobDuplex | kJobTumble), c.duplexBits) << c.sides;
        EXPECT_STREQ(SidesOfJobFlags(job), c.cups);
        EXPECT_NE(job & kJobAllPages, 0) << "other flags stay";
        const std::int16_t scale = record.scale;
        EXPECT_EQ(scale, 500);
    }
}

// The overlap is checked against half the smaller paper side only for automatic tiling; a
// refusal names the item and leaves the record alone.
TEST(NonPSOptionsValues, RefusedFieldsNameTheirItem)
{
    struct Case {
        bool tiling, manual, thumbnails;
        const char* overlap;
        const char* scale;
        const char* count;
        int item;
    };
    // An item of 0 means the values were stored. The cases sit on the limits: 306 points are 6120
    // twips, just allowed, and 307 are 6140, refused; 1600% passes and 1601% does not; a count of
    // 1000 passes, 0 and 1001 do not. With thumbnails on, a scale of 1% is accepted, so the scale
    // is checked only without them.
    const Case cases[] = {
        {true, false, false, "306", "100%", "4", 0},         // exactly half of 12240 twips
        {true, false, false, "307", "100%", "4", kNonPSItemOverlap},
        {true, true, false, "9000", "100%", "4", 0},         // manual tiling keeps its overlap
        {false, false, false, "9000", "100%", "4", 0},
        {false, false, false, "0", "4%", "4", kNonPSItemScale},
        {false, false, false, "0", "1601%", "4", kNonPSItemScale},
        {false, false, false, "0", "1600%", "4", 0},
        {false, false, true, "0", "1%", "0", kNonPSItemThumbnailCount},
        {false, false, true, "0", "1%", "1001", kNonPSItemThumbnailCount},
        {false, false, true, "0", "1%", "1000", 0},
    };
    for (const Case& c : cases) {
        PRINTREC record = Record();
        const PRINTREC before = record;
        NonPSValues v = LoadNonPSValues(record, lc::kUnitPicas);
        v.tiling = c.tiling;
        v.manualTiling = c.manual;
        v.thumbnails = c.thumbnails;
        // The prefix means no picas, so the number after it is read as points: 0p306.
        v.overlap = std::string("0p") + c.overlap;   // points: 20 twips each
        v.scale = c.scale;
        v.thumbnailCount = c.count;
        std::int16_t reason = 0;
        PRINTERCAPS caps = Letter();
        const int item = StoreNonPSValues(v, caps, lc::kUnitPicas, &record, &reason);
        EXPECT_EQ(item, c.item) << c.overlap << " " << c.scale << " " << c.count;
        // A refusal must also give a reason, which the page needs for its alert.
        if (item != 0) {
            EXPECT_NE(reason, 0);
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
        }
    }
}

class NonPSOptionsPageTest : public DialogFixture {};

TEST_F(NonPSOptionsPageTest, TheOptionsButtonOfThePrintDialogOpensThePage)
{
    PrintDialogData data;
    data.record = Record();
    data.record.jobFlags = static_cast<std::uint16_t>(kJobAllPages | kJobOddPages | kJobEvenPages |
                                                      kJobDuplex | kJobTumble);
    data.record.copies = 1;
    data.pageCount = 2;
    data.printers = {"File - FILE:"};
    data.caps = Letter();
    std::string shownScale;
    Drive([&](HWND dialog) {
        // The steps for the page are handed over before the button is clicked, because the click
        // opens the page modally and comes back once the page has closed. Set after the click,
        // they would come too late.
        Drive([&](HWND page) {
            shownScale = ItemText(page, kNonPSItemScale);
            // The record's duplex and tumble bits must arrive as the short-edge button; choosing
            // the long edge below then has something to change.
            EXPECT_EQ(IsDlgButtonChecked(page, kNonPSItemTumble), BST_CHECKED);
            Click(page, kNonPSItemLongEdge);
            SetDlgItemTextA(page, kNonPSItemScale, "75%");
            Click(page, kNonPSItemOK);
        });
        Click(dialog, kPrintItemOptions);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&data));
    EXPECT_EQ(shownScale, "100%");
    // The page's OK and then the dialog's Print have both run by now, so the choices must have
    // travelled from the page through the dialog into the caller's record.
    EXPECT_STREQ(SidesOfJobFlags(data.record.jobFlags), "two-sided-long-edge");
    const std::int16_t scale = data.record.scale;
    EXPECT_EQ(scale, 750);
}

TEST_F(NonPSOptionsPageTest, ABadScaleAlertsAndKeepsThePageOpen)
{
    PRINTREC record = Record();
    const PRINTREC before = record;
    std::vector<std::string> alerts;
    bool stayedOpen = false;
    Drive([&](HWND page) {
        SetDlgItemTextA(page, kNonPSItemScale, "2000%");
        // The alert is modal, so its answer has to be waiting before OK raises it.
        NoteAlert(&alerts);
        Click(page, kNonPSItemOK);
        // Noted while the page is still up: after the run the window is gone and the question
        // could not be asked.
        stayedOpen = IsWindow(page) && IsWindowVisible(page);
        // Ends the page's modal loop; the refused OK did not.
        Click(page, kNonPSItemCancel);
    });
    EXPECT_FALSE(RunPrintNonPSOptionsPage(&record, Letter(), lc::kUnitPicas));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("8503:", 0), 0u) << alerts[0];
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// The preview follows the page's values: tiling a page twice the paper's width shows two
// tiles, and the picture in the page shows the paper and the page's blue outline.
TEST_F(NonPSOptionsPageTest, ThePreviewFollowsTheValues)
{
    PRINTREC record = Record();
    NonPSValues v = LoadNonPSValues(record, lc::kUnitPicas);
    v.tiling = true;
    v.manualTiling = false;
    v.overlap = "0";
    // The publication page is 24480 twips wide, twice 12240, and 15840 high, just the paper's
    // height. At 100% with no overlap that makes two tiles across and one down.
    const TilingPreviewInput in = NonPSPreviewInput(v, record, Letter(), lc::kUnitPicas, 24480, 15840);
    EXPECT_EQ(TilingPreviewText(in, ComputeTilingPreview(in, 200, 240), lc::kUnitPicas)[0],
              "2 Tiles per Publication Page.");
    int white = 0, blue = 0;
    Drive([&](HWND page) {
        Click(page, kNonPSItemTiling);
        HWND preview = GetDlgItem(page, kNonPSItemPreview);
        // Painting is otherwise left until the message queue is idle, so the pixels read below
        // could still show the state before tiling was clicked.
        UpdateWindow(page);
        RECT box{};
        GetClientRect(preview, &box);
        const HDC dc = GetDC(preview);
        for (int y = 0; y < box.bottom; ++y)
            for (int x = 0; x < box.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                // Exact colours are counted, pure white for the paper and pure blue for the
                // outline; a change of either drawing colour needs a change here.
                white += c == RGB(255, 255, 255) ? 1 : 0;
                blue += c == RGB(0, 0, 255) ? 1 : 0;
            }
        ReleaseDC(preview, dc);
        Click(page, kNonPSItemCancel);
    });
    EXPECT_FALSE(RunPrintNonPSOptionsPage(&record, Letter(), lc::kUnitPicas, 24480, 15840));
    // The limits are low on purpose of tolerance: they ask that the shapes are there, not that
    // they have a certain size or place.
    EXPECT_GT(white, 100) << "the paper";
    EXPECT_GT(blue, 10) << "the page's outline";
}

}  // namespace
