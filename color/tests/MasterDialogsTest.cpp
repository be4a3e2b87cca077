// The master page dialogs over a two-page publication with the Korean resources: the layout
// check of dialogs 87 and 88 as a table, and dialog 87 worked as a user would: a column count
// above what the text width takes is refused with the dialog kept open, then a fitting one
// and a name give a new master with that layout.
#include "color/MasterDialogs.h"
#include "color/MasterRecords.h"
#include "color/MastersPalette.h"
#include "color/MastersPane.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/tests/SaveCloseFixture.h"
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

TEST(MasterLayoutFields, TheFirstFieldThatDoesNotFitIsNamed)
{
    // A page of 8.5 x 11 inches: 12240 x 15840.
    constexpr std::int32_t w = 12240, h = 15840;
    struct Case {
        MasterLayoutFields fields;
        int field;
        std::int16_t reason;
    };
    const auto f = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                      std::int32_t cols, std::int32_t gutter) {
        return MasterLayoutFields{{l, t, r, b}, {cols, cols}, {gutter, gutter}, false};
    };
    const Case cases[] = {
        {f(720, 720, 720, 720, 1, 0), -1, 0},
        {f(720, h - 719, 720, 0, 1, 0), 1, 5206},      // top past the page less 720
        {f(-1, 720, 720, 720, 1, 0), 0, 5206},
        {f(720, 720, w - 720 - 239, 720, 1, 0), 2, 5206},
        {f(720, 720, 720, h - 720 - 719, 1, 0), 3, 5206},
        // Text width 10800: at most 45 columns by width, 20 by the rule.
        {f(720, 720, 720, 720, 20, 0), -1, 0},
        {f(720, 720, 720, 720, 21, 0), 4, 5208},
        {f(720, 720, 720, 720, 0, 0), 4, 5208},
        {f(720, 720, 720, 720, 2, 40000), 6, 5206},
        // Two columns of 240 and a gutter: 10800 >= g + 480.
        {f(720, 720, 720, 720, 2, 10320), -1, 0},
        {f(720, 720, 720, 720, 2, 10321), 6, 5210},
        // A narrow text width: 1200 takes 5 columns.
        {f(5520, 720, 5520, 720, 5, 0), -1, 0},
        {f(5520, 720, 5520, 720, 6, 0), 4, 5208},
    };
    for (const Case& c : cases) {
        const MasterFieldFault fault = CheckMasterLayoutFields(c.fields, w, h);
        EXPECT_EQ(fault.field, c.field) << c.fields.margins[0] << " " << c.fields.columns[0];
        if (c.field >= 0) {
            EXPECT_EQ(fault.reason, c.reason);
        }
    }
    // The right page's fields count with two pages only.
    MasterLayoutFields two = f(720, 720, 720, 720, 2, 0);
    two.columns[1] = 30;
    EXPECT_EQ(CheckMasterLayoutFields(two, w, h).field, -1);
    two.twoPages = true;
    EXPECT_EQ(CheckMasterLayoutFields(two, w, h).field, 5);
}

void Pump() { lc::win::PumpDialogMessages(); }

std::string ItemText(HWND dialog, int item)
{
    char text[300] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

class MasterDialogsTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        lc::SetSystemCodePage(949);
        savetest::SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MasterDialogsTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_main = CreateWindowExA(0, "MasterDialogsTestWindow", "main",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0,
                                 nullptr);
        ASSERT_NE(m_main, 0u);
        SetDialogOwnerWindow(m_main);
        ASSERT_EQ(RegisterMasterDialogs(), lc::kNoErr);
        // A letter page.
        CurrentPubChange()->settings.rightPage = ShortRect{0, 0, 12240, 15840};
    }

    void TearDown() override
    {
        for (int id = kNewMasterDialog; id <= kNameMasterDialog; ++id)
            SetDialogProc(id, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        SetDialogOwnerWindow(0);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
        savetest::SaveCloseFixture::TearDown();
    }

    // Queues the user of the next dialog; a dialog it leaves open is cancelled.
    static void Drive(std::function<void(HWND)> act)
    {
        lc::win::PushModalResponder(ModalKind::Dialog, [act](const ModalCall& call) -> LRESULT {
            Pump();
            act(call.owner);
            Pump();
            return IDCANCEL;
        });
    }

    // Dialog 87's name and margins of an inch each (in the vertical ruler's unit, which the
    // margins take).
    static void NameWithInchMargins(HWND dialog, const char* name)
    {
        SetDlgItemTextA(dialog, kMasterItemName, name);
        char inch[32] = {};
        FormatRulerLength(1440, true, inch, sizeof inch);
        for (const int item : {kMasterItemLeftMargin, kMasterItemRightMargin,
                               kMasterItemTopMargin, kMasterItemBottomMargin})
            SetDlgItemTextA(dialog, item, inch);
    }

    lc::testres::ScopedResourceModule m_resources;
    HWND m_main = 0;
};

TEST_F(MasterDialogsTest, TooManyColumnsAreRefusedAndAFittingLayoutMakesTheMaster)
{
    int alerts = 0;
    Drive([&alerts](HWND dialog) {
        NameWithInchMargins(dialog, "Chapter");
        // A text width of 6.5 inches takes 39 columns by width, 20 by the rule.
        SetDlgItemTextA(dialog, kMasterItemLeftColumns, "21");
        lc::win::PushModalResponder(ModalKind::Dialog, [&alerts](const ModalCall&) -> LRESULT {
            ++alerts;
            return IDOK;
        });
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        Pump();
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
        SetDlgItemTextA(dialog, kMasterItemLeftColumns, "3");
        char gutter[32] = {};
        FormatRulerLength(360, false, gutter, sizeof gutter);
        SetDlgItemTextA(dialog, kMasterItemLeftGutter, gutter);
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        Pump();
    });
    MasterInfo info{};
    info.onePage = 1;
    info.leftColumns = 1;
    ASSERT_EQ(RunDialog(&info, kNewMasterDialog), kDlgEndOk);
    EXPECT_EQ(alerts, 1);
    EXPECT_STREQ(info.leftName, "Chapter");
    EXPECT_EQ(V(info.leftColumns), 3);
    EXPECT_EQ(V(info.leftGutter), 360);
    EXPECT_EQ(V(info.margins[0]), 1440);
    EXPECT_EQ(V(info.margins[3]), 1440);
    ASSERT_EQ(CreateMasterFromInfo(&info), lc::kNoErr);
    MasterInfo stored{};
    CopyMasterName(stored.leftName, "Chapter");
    ASSERT_EQ(GetMasterInfo(&stored), lc::kNoErr);
    EXPECT_EQ(V(stored.leftColumns), 3);
    // Stored in page coordinates: the right margin from the page's right edge.
    EXPECT_EQ(V(stored.margins[2]), 12240 - 1440);
}

TEST_F(MasterDialogsTest, ANameInUseIsAskedAboutAndAnUnusableOneKeepsTheDialogOpen)
{
    MasterInfo first{};
    CopyMasterName(first.leftName, "Body");
    first.onePage = 1;
    ASSERT_EQ(CreateMasterFromInfo(&first), lc::kNoErr);
    int questions = 0;
    Drive([&questions](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kNameItemName), "Old");
        lc::win::PushModalResponder(ModalKind::MessageBox, [&questions](const ModalCall&) -> LRESULT {
            ++questions;
            return IDOK;
        });
        SetDlgItemTextA(dialog, kNameItemName, "[x");
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        Pump();
        EXPECT_TRUE(IsWindow(dialog));
        SetDlgItemTextA(dialog, kNameItemName, "  Renamed ");
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        Pump();
    });
    MasterInfo info{};
    CopyMasterName(info.leftName, "Old");
    info.leftId = -1;
    ASSERT_EQ(RunDialog(&info, kNameMasterDialog), kDlgEndOk);
    EXPECT_EQ(questions, 1);
    EXPECT_STREQ(info.leftName, "Renamed");
    EXPECT_STREQ(info.rightName, "Old");
}

// The masters pane's menu as the palette's menu button opens it: every item answers a command
// of its own, never the 0 of a dismissed pop-up (its first item, New, never ran). A new master
// whose records cannot be written reaches the user as an alert (the pane dropped the code).
TEST_F(MasterDialogsTest, AMenuCommandThatFailsIsShownToTheUser)
{
    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    const std::size_t before = MastersPalette().entries.size();
    int alerts = 0;
    Drive([&alerts](HWND dialog) {
        NameWithInchMargins(dialog, "Chapter");
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        Pump();
        // The records cannot be written: the alert that says so is answered.
        lc::win::PushModalResponder(ModalKind::Dialog, [&alerts](const ModalCall&) -> LRESULT {
            ++alerts;
            return IDOK;
        });
        FSFaults().Arm(1, lc::FaultRepeat::FromThenOn);
    });
    std::unique_ptr<PalettePane> pane = MakeMastersPane(-3, "Masters", 0);
    ASSERT_EQ(pane->BuildPaletteMenu(), lc::kNoErr);
    const HMENU menu = pane->PaletteMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (!(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
            EXPECT_NE(GetMenuItemID(menu, i), 0u) << "item " << i;
        }
    }
    pane->DoPaletteCommand(GetMenuItemID(menu, kMastersMenuNew));
    EXPECT_GT(FSFaults().Disarm(), 0);
    EXPECT_EQ(alerts, 1);
    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    EXPECT_EQ(MastersPalette().entries.size(), before);
}

}  // namespace
