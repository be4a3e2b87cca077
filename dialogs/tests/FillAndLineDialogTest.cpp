// The fill-and-line dialog (54) worked as a user would: what it shows for a mixed record, what
// OK reads back (a field left alone stays mixed), the tint range with its alert, and Cancel.
#include "dialogs/FillAndLineDialog.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;

class FillAndLineDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallFillAndLineDialog());
    }
    void TearDown() override
    {
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        SetDialogProc(kFillAndLineDialog, nullptr);
        DialogFixture::TearDown();
    }
};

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
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), static_cast<LPARAM>(combo));
    Pump();
}
UINT Box(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item);
}

TEST_F(FillAndLineDialogTest, AMixedRecordShowsBlankAndOkGivesBackOnlyWhatWasChosen)
{
    FillAndLineRecord r;   // everything mixed but the line and its flag
    r.lineEntry = 4;
    r.lineFlag = 0;
    r.fillOverprint = 1;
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
        SetDlgItemTextA(dialog, kFillLineItemFillTint, "150");
        Click(dialog, IDOK);   // refused: the alert, the dialog stays
        kept = ItemText(dialog, kFillLineItemFillTint);
        SetDlgItemTextA(dialog, kFillLineItemFillTint, "20");
        Click(dialog, IDCANCEL);
    });
    NoteAlert(&alerts);
    EXPECT_NE(RunDialog(&r, kFillAndLineDialog), 1);
    EXPECT_EQ(alerts.size(), 1u);
    if (!alerts.empty()) {
        EXPECT_NE(alerts[0].find("13130"), std::string::npos) << alerts[0];
    }
    EXPECT_EQ(r.fillTint, 50) << "Cancel gives nothing back";
}

}  // namespace
