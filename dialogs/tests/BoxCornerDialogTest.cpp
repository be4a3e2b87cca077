// The box corner dialog (29) worked as a user would: the selection's corner shown checked, a
// mixed selection with none checked and OK waiting for a choice, Cancel keeping the byte.
#include "dialogs/BoxCornerDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/Dialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;

// Drives the box corner dialog through its radio items and checks the corner byte that RunDialog
// leaves behind. Each Drive call sets up the clicks for the next RunDialog, so the two come in
// pairs and in that order. What the lambda sees in the window is kept in locals and compared after
// the dialog has closed.
class BoxCornerDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallBoxCornerDialog());
    }
    void TearDown() override
    {
        // A responder still waiting here belongs to a dialog that never opened, and it could
        // answer a dialog of a later test.
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        SetDialogProc(kBoxCornerDialog, nullptr);
        DialogFixture::TearDown();
    }
};

// The corners checked, in item order.
std::vector<int> Checked(HWND dialog)
{
    // Gives offsets from the first item, which are the corner values themselves: item
    // kBoxCornerFirstItem + 3 yields 3.
    std::vector<int> checked;
    for (int item = kBoxCornerFirstItem; item <= kBoxCornerLastItem; ++item)
        if (IsDlgButtonChecked(dialog, item) == BST_CHECKED)
            checked.push_back(item - kBoxCornerFirstItem);
    return checked;
}

TEST_F(BoxCornerDialogTest, TheCornerShownIsCheckedAndTheOneChosenComesBack)
{
    // A click of 0 presses OK without touching the radio items, so corner 4 must come back as 4.
    struct Case {
        std::uint8_t shown;
        int click;              // the radio item clicked
        std::uint8_t chosen;
    } const cases[] = {{0, kBoxCornerLastItem, 5}, {2, kBoxCornerFirstItem + 3, 3},
                       {5, kBoxCornerFirstItem, 0}, {4, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.shown});
        std::uint8_t corner = c.shown;
        std::vector<int> shown;
        bool okEnabled = false;
        Drive([&](HWND dialog) {
            shown = Checked(dialog);
            okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
            if (c.click != 0)
                Click(dialog, c.click);
            Click(dialog, IDOK);
        });
        ASSERT_EQ(RunDialog(&corner, kBoxCornerDialog), 1);
        // A list of exactly one element, so a second checked item fails too.
        EXPECT_EQ(shown, std::vector<int>{c.shown});
        EXPECT_TRUE(okEnabled);
        EXPECT_EQ(corner, c.chosen);
    }
}

TEST_F(BoxCornerDialogTest, MixedCornersWaitForAChoiceAndCancelKeepsTheByte)
{
    std::uint8_t corner = kBoxCornerMixed;
    // The -1 makes the empty check below prove that the lambda ran and found nothing checked.
    std::vector<int> shown{-1};
    bool okBefore = true, okAfter = false, stayed = false;
    Drive([&](HWND dialog) {
        shown = Checked(dialog);
        okBefore = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        Click(dialog, IDOK);   // nothing chosen: the dialog stays
        stayed = IsWindow(dialog) != FALSE;
        Click(dialog, kBoxCornerFirstItem + 1);
        okAfter = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunDialog(&corner, kBoxCornerDialog), 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(corner, 1);

    // A different corner is picked before Cancel, so the byte would become 5 if the click were
    // written through at once.
    corner = 3;
    Drive([&](HWND dialog) {
        Click(dialog, kBoxCornerLastItem);
        Click(dialog, IDCANCEL);
    });
    EXPECT_NE(RunDialog(&corner, kBoxCornerDialog), 1);
    EXPECT_EQ(corner, 3) << "Cancel gives nothing back";
}

}  // namespace
