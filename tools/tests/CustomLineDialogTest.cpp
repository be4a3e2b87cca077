// The custom line of the line menu (dialog 76) worked as a user would: the selection's common
// values shown, the fields changed and read back into the summary, a weight past 800 points
// refused with its alert and the field left for retyping, Cancel changing nothing.
#include "tools/SelectionAttributes.h"
#include "tools/SelectionSummary.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

class CustomLineDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallElementDialogs());
    }
    void TearDown() override
    {
        SetCustomLineDialog(nullptr);
        DialogFixture::TearDown();
    }
    // A selection of lines agreeing on style 1, 4 points, the reverse flag set; its option
    // byte mixed.
    static SelectionSummary Summary()
    {
        SelectionSummary s{};
        s.lineStyle = 1;
        s.lineStyleCommon = 0xFF;
        s.weight = 4 * 1280;
        s.weightCommon = 0xFFFFFFFFu;
        s.lineFlag = 0x0002;
        s.lineFlagCommon = 0xFFFF;
        s.lineOption = 1;
        s.lineOptionCommon = 0;
        return s;
    }
};

std::string ComboText(HWND dialog, int item)
{
    const HWND combo = GetDlgItem(dialog, item);
    const auto at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[64] = {};
    if (at >= 0)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(CustomLineDialogTest, ShowsTheCommonValuesAndTakesTheChangedOnes)
{
    SelectionSummary s = Summary();
    std::string style, weight;
    LRESULT reverse = -1, option = -1;
    Drive([&](HWND dialog) {
        style = ComboText(dialog, 3);
        weight = ItemText(dialog, 4);
        reverse = SendDlgItemMessageA(dialog, 8, BM_GETCHECK, 0, 0);
        option = SendDlgItemMessageA(dialog, 9, BM_GETCHECK, 0, 0);
        SendDlgItemMessageA(dialog, 3, CB_SETCURSEL, 5, 0);
        SetDlgItemTextA(dialog, 4, "2.5");
        SendDlgItemMessageA(dialog, 8, BM_SETCHECK, BST_CHECKED, 0);
        Click(dialog, IDOK);
    });
    std::uint8_t outStyle = 0;
    std::uint32_t outWeight = 0;
    ASSERT_EQ(GetLineStyleEntry(0, &outStyle, &outWeight, &s, true, false), 0);
    EXPECT_EQ(style, "\xBB\xEF\xC1\xDF\xBC\xB1") << "style 1's name";
    EXPECT_EQ(weight, "4");
    EXPECT_EQ(reverse, BST_UNCHECKED) << "the flag shown inverted";
    EXPECT_EQ(option, BST_INDETERMINATE) << "mixed";
    EXPECT_EQ(outStyle, 5);
    EXPECT_EQ(outWeight, 3200u) << "2.5 points";
    EXPECT_EQ(s.lineFlag, 0) << "checked: the flag cleared";
    EXPECT_NE(s.lineFlagCommon, 0);
    EXPECT_EQ(s.lineOptionCommon, 0) << "left grey: still mixed";
}

TEST_F(CustomLineDialogTest, AWeightPast800PointsIsRefusedAndCancelKeepsTheSummary)
{
    SelectionSummary s = Summary();
    std::vector<std::string> alerts;
    std::string kept;
    Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, 4, "800.1");
        Click(dialog, IDOK);
        kept = ItemText(dialog, 4);
        Click(dialog, IDCANCEL);
    });
    NoteAlert(&alerts);  // the alert the OK above brings up
    std::uint8_t outStyle = 0;
    std::uint32_t outWeight = 0;
    EXPECT_EQ(GetLineStyleEntry(0, &outStyle, &outWeight, &s, true, false), 0xFFFF);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("8413"), std::string::npos) << alerts[0];
    EXPECT_EQ(kept, "800.1") << "the dialog stays for retyping";
    EXPECT_EQ(s.weight, 4u * 1280u);
    EXPECT_EQ(s.lineStyle, 1);
}

}  // namespace
