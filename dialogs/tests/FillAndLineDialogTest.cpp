// The fill-and-line dialog (54) worked as a user would: what it shows for a mixed record, what
// OK reads back (a field left alone stays mixed), the tint range with its alert, and Cancel.
#include "dialogs/FillAndLineDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "color/tests/ColorListBuilder.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;

// Installs the dialog's procedure for each test and removes it afterwards. Tests queue their work
// with Drive first and then call RunDialog, which runs that work once the dialog is up.
class FillAndLineDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallFillAndLineDialog());
    }
    void TearDown() override
    {
        // A responder still queued means a dialog the test expected never opened, and its checks
        // never ran.
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        SetDialogProc(kFillAndLineDialog, nullptr);
        DialogFixture::TearDown();
    }
};

// Gives the 0-based entry, or -1 (CB_ERR) when nothing is selected, which is how the pop-ups show
// a mixed value.
int Selected(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0));
}
int Count(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCOUNT, 0, 0));
}
void Pick(HWND dialog, int item, int entry)
{
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    // CB_SETCURSEL does not notify the parent, so the change a user's pick would report is sent by
    // hand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), static_cast<LPARAM>(combo));
    Pump();
}
// Can also be BST_INDETERMINATE, the grey state a check box takes for a mixed value.
UINT Box(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item);
}

TEST_F(FillAndLineDialogTest, AMixedRecordShowsBlankAndOkGivesBackOnlyWhatWasChosen)
{
    // A new record has its fields at -1, meaning the selected objects differ. That value must
    // survive OK for each field the user leaves alone.
    FillAndLineRecord r;   // everything mixed but the line and its flag
    r.lineEntry = 4;
    r.lineFlag = 0;
    r.fillOverprint = 1;
    // The starting values -2 and 9 are ones no control returns, so a value never read cannot pass
    // for a real answer such as -1.
    struct Shown {
        int pattern = -2, line = -2, patterns = 0, lines = 0;
        std::string fillTint, lineTint;
        UINT reverse = 9, transparent = 9, overprint = 9;
    } shown;
    Drive([&](HWND dialog) {
        shown.pattern = Selected(dialog, kFillLineItemPattern);
        shown.line = Selected(dialog, kFillLineItemLine);
        shown.patterns = Count(dialog, kFillLineItemPattern);
        shown.lines = Count(dialog, kFillLineItemLine);
        shown.fillTint = ItemText(dialog, kFillLineItemFillTint);
        shown.lineTint = ItemText(dialog, kFillLineItemLineTint);
        shown.reverse = Box(dialog, kFillLineItemReverse);
        shown.transparent = Box(dialog, kFillLineItemTransparent);
        shown.overprint = Box(dialog, kFillLineItemFillOverprint);
        // Three fields change: the pattern, the line tint and the transparent box, which comes
        // back as lineOption 1. The others must return as they went in, whether set or mixed.
        Pick(dialog, kFillLineItemPattern, 3);
        SetDlgItemTextA(dialog, kFillLineItemLineTint, "30");
        CheckDlgButton(dialog, kFillLineItemTransparent, BST_CHECKED);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunDialog(&r, kFillAndLineDialog), 1);
    EXPECT_EQ(shown.pattern, -1);
    EXPECT_EQ(shown.line, 4);
    EXPECT_EQ(shown.patterns, kFillPatternEntries);
    EXPECT_EQ(shown.lines, kLineEntries);
    EXPECT_EQ(shown.fillTint, "");
    EXPECT_EQ(shown.lineTint, "");
    // The box shows the opposite of the flag: lineFlag 0 checks it, and OK turns the checked box
    // back into 0.
    EXPECT_EQ(shown.reverse, static_cast<UINT>(BST_CHECKED)) << "line flag clear: a reverse line";
    EXPECT_EQ(shown.transparent, static_cast<UINT>(BST_INDETERMINATE));
    EXPECT_EQ(shown.overprint, static_cast<UINT>(BST_CHECKED));

    EXPECT_EQ(r.fillPattern, 3);
    EXPECT_EQ(r.lineTint, 30);
    EXPECT_EQ(r.lineOption, 1);
    EXPECT_EQ(r.fillTint, -1) << "left blank: still mixed";
    EXPECT_EQ(r.lineOverprint, -1) << "left grey: still mixed";
    EXPECT_EQ(r.lineEntry, 4);
    EXPECT_EQ(r.lineFlag, 0);
    EXPECT_EQ(r.fillOverprint, 1);
}

TEST_F(FillAndLineDialogTest, ATintOutsideItsRangeIsRefusedAndCancelKeepsTheRecord)
{
    FillAndLineRecord r;
    r.fillTint = 50;
    std::vector<std::string> alerts;
    std::string kept;
    Drive([&](HWND dialog) {
        // 150 is refused when OK is clicked, not while typing, so the dialog stays up and the same
        // callback can go on to type 20 and cancel.
        SetDlgItemTextA(dialog, kFillLineItemFillTint, "150");
        Click(dialog, IDOK);   // refused: the alert, the dialog stays
        kept = ItemText(dialog, kFillLineItemFillTint);
        SetDlgItemTextA(dialog, kFillLineItemFillTint, "20");
        Click(dialog, IDCANCEL);
    });
    // Queued before RunDialog because the alert comes up inside the OK click, while the dialog is
    // still running.
    NoteAlert(&alerts);
    EXPECT_NE(RunDialog(&r, kFillAndLineDialog), 1);
    EXPECT_EQ(alerts.size(), 1u);
    if (!alerts.empty()) {
        EXPECT_NE(alerts[0].find("13130"), std::string::npos) << alerts[0];
    }
    // Neither the refused 150 nor the acceptable 20 may reach the record; it is written on OK
    // alone.
    EXPECT_EQ(r.fillTint, 50) << "Cancel gives nothing back";
}

// The colour pop-ups list the publication's colours in list order with the selection's own
// chosen; a mixed colour shows none, and what the user picks comes back as its colour id.
TEST_F(FillAndLineDialogTest, TheColourPopupsListThePublicationsColours)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    colortest::ColorList colours;
    // Teal follows the four fixed colours, entries 0 to 3, and so becomes entry 4, which is also
    // the colour id expected back in fillColour.
    ASSERT_EQ(colours.Build(pub.Store(), {colortest::Cmyk("Teal", 65535, 0, 32768, 0)}), lc::kNoErr);
    CurrentPubChange()->colors = colours.Colors();
    FillAndLineRecord r;
    r.lineColour = 3;   // black; the fill colour mixed
    struct Shown {
        int fill = -2, line = -2, count = 0;
        std::string last;
    } shown;
    Drive([&](HWND dialog) {
        shown.fill = Selected(dialog, kFillLineItemFillColour);
        shown.line = Selected(dialog, kFillLineItemLineColour);
        shown.count = Count(dialog, kFillLineItemFillColour);
        char text[64] = {};
        // CB_GETLBTEXT copies the entry's text without being told the buffer's size, so `text`
        // must be large enough for the name and its null.
        SendDlgItemMessageA(dialog, kFillLineItemFillColour, CB_GETLBTEXT, 4,
                            reinterpret_cast<LPARAM>(text));
        shown.last = text;
        Pick(dialog, kFillLineItemFillColour, 4);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunDialog(&r, kFillAndLineDialog), 1);
    // The list and its publication are locals of this test, so the current publication must stop
    // referring to the handle before they go.
    CurrentPubChange()->colors = 0;
    EXPECT_EQ(shown.count, 5) << "the four fixed colours and Teal";
    EXPECT_EQ(shown.last, "Teal");
    EXPECT_EQ(shown.fill, -1) << "mixed";
    EXPECT_EQ(shown.line, 3);
    // The fill pop-up began blank, so 4 comes from the pick alone; the line pop-up was not touched
    // and gives back 3.
    EXPECT_EQ(r.fillColour, 4);
    EXPECT_EQ(r.lineColour, 3) << "left as it was";
}

}  // namespace
