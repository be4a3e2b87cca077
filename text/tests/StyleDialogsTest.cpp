// The Define styles dialog (22) and the edit-style dialog (23) worked as a user would by
// scripted responders, under the Define styles command on a publication in a file: New with a
// name already taken refused and then a free one, the new style listed, selected and
// described; Remove handing the selection to the neighbour and Cancel reading the
// publication back.
#include "text/StyleDialogs.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "edit/StyleReformat.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/tests/SaveCloseFixture.h"
#include "text/StyleCommands.h"
#include "text/TextServices.h"
#include "text/tests/StylePubFixture.h"

#include "app/framework/tests/DialogFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using lc::win::ModalKind;
using testing::ElementsAre;

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;

// The rows of the style list and the selected one ("" for none).
std::vector<std::string> Rows(HWND dialog)
{
    std::vector<std::string> rows;
    const HWND list = GetDlgItem(dialog, kDefineItemList);
    const auto count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}
std::string SelectedRow(HWND dialog)
{
    const auto at = static_cast<int>(SendDlgItemMessageA(dialog, kDefineItemList, LB_GETCURSEL, 0, 0));
    const std::vector<std::string> rows = Rows(dialog);
    return at >= 0 && at < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(at)] : "";
}
// The user clicks row `index` of the style list.
void PickRow(HWND dialog, int index)
{
    const HWND list = GetDlgItem(dialog, kDefineItemList);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kDefineItemList, LBN_SELCHANGE),
                 static_cast<LPARAM>(list));
    Pump();
}
std::string PopupText(HWND dialog, int item)
{
    const HWND combo = GetDlgItem(dialog, item);
    const auto at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[64] = {};
    if (at >= 0)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}
bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != FALSE;
}

// Body and Head (24 pt), committed to the file; the program's style commands, dialogs and
// alerts, and the layout's reformatting.
class StyleDialogsTest : public DialogFixtureOn<savetest::SaveCloseFixture> {
protected:
    void SetUp() override
    {
        DialogFixtureOn::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        const ShellServices* registered = nullptr;
        ASSERT_EQ(GetServices(&registered), lc::kNoErr);
        ShellServices shell = *registered;
        InstallStyleDialogs(shell);
        shell.errorAlert = [](std::int16_t message) { ErrorAlert(0, message, 0); };
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            ErrorAlert(0, message, reason);
        };
        shell.formatTenths = &FormatTenths;
        shell.setDlgText = &SetDlgText;
        shell.dlgListInsert = &DlgListInsert;
        shell.dlgListDelete = &DlgListDelete;
        shell.dlgListReset = &DlgListReset;
        shell.dlgListGetSel = &DlgListGetSel;
        shell.dlgListSetSel = &DlgListSetSel;
        shell.setDlgItemRedraw = &SetDlgItemRedraw;
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);

        styletest::MakeStyles({{"Body"}, {.name = "Head", .size = 240}}, &m_keys);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    }
    void TearDown() override
    {
        SetDialogProc(kDefineStylesDialog, nullptr);
        SetDialogProc(kEditStyleDialog, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
        styletest::CloseReopenedStore(m_pub.Store());
        DialogFixtureOn::TearDown();
    }

    // Type > Define styles, as the menu's command runs it.
    void DefineStyles()
    {
        lc::IgnoreCode(DefineStylesCommand(&m_toolState), "the command alerts its failure");
    }

    styletest::StyleKeys m_keys;
};

// New on Body: the edit dialog offers a style based on Body; a name that Head has is refused
// with the field alert and the dialog stays; a free name makes the style, which the list shows
// selected and item 9 describes after its parent's name. OK keeps it.
TEST_F(StyleDialogsTest, NewMakesAStyleThatIsListedSelectedAndDescribed)
{
    std::vector<std::string> before, after, alerts;
    std::string selected, described, basedOn;
    bool stayed = false;
    bool editable = false;
    Drive([&](HWND dialog) {
        before = Rows(dialog);
        EXPECT_FALSE(Enabled(dialog, kDefineItemEdit));   // nothing selected yet
        PickRow(dialog, 1);
        EXPECT_TRUE(Enabled(dialog, kDefineItemEdit));
        Drive([&](HWND edit) {
            basedOn = PopupText(edit, kEditItemBasedOn);
            EXPECT_EQ(ItemText(edit, kEditItemName), "");
            SetDlgItemTextA(edit, kEditItemName, "Head");
            NoteAlert(&alerts);
            Click(edit, IDOK);
            stayed = IsWindow(edit) && IsWindowVisible(edit);
            SetDlgItemTextA(edit, kEditItemName, "  Fresh ");
            Click(edit, IDOK);
        });
        Click(dialog, kDefineItemNew);
        after = Rows(dialog);
        selected = SelectedRow(dialog);
        described = ItemText(dialog, kDefineItemDescription);
        editable = Enabled(dialog, kDefineItemEdit) && Enabled(dialog, kDefineItemRemove);
        Click(dialog, IDOK);
    });
    DefineStyles();

    ASSERT_EQ(before.size(), 3u);   // the selection's own row, then the styles
    EXPECT_EQ(before[1], "Body");
    EXPECT_EQ(basedOn, "Body");
    EXPECT_THAT(alerts, ElementsAre("8111:5510"));
    EXPECT_TRUE(stayed);
    EXPECT_THAT(after, ElementsAre(before[0], "Body", "Fresh", "Head"));
    EXPECT_EQ(selected, "Fresh");
    EXPECT_EQ(described.rfind("Body", 0), 0u) << described;
    EXPECT_TRUE(editable);
    EXPECT_THAT(styletest::StyleNames(), ElementsAre("Body", "Head", "Fresh"));
    EXPECT_EQ(styletest::Style("Fresh").basedOn, m_keys.at("Body"));
    EXPECT_THAT(styletest::ListedNames(), ElementsAre("Body", "Fresh", "Head"));
}

// From the menu command until the dialog is drawn: the dialog made, its list and description
// filled, shown and painted, the median of a few runs. A person would feel 50 ms.
TEST_F(StyleDialogsTest, DefineStylesIsDrawnWithinFiftyMilliseconds)
{
    std::vector<double> ms;
    for (int run = 0; run < 7; ++run) {
        std::chrono::steady_clock::time_point start;
        Drive([&](HWND dialog) {
            UpdateWindow(dialog);
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count());
            Click(dialog, IDCANCEL);
        });
        start = std::chrono::steady_clock::now();
        DefineStyles();
    }
    ASSERT_EQ(ms.size(), 7u);
    std::sort(ms.begin(), ms.end());
    std::printf("Define styles drawn: median %.2f ms, worst %.2f ms\n", ms[3], ms.back());
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(ms[3], 50.0);
#endif
}

// Removing the last row selects the one before it, removing the only style leaves nothing
// selected and Edit and Remove grey; Cancel reads the publication back with both styles.
TEST_F(StyleDialogsTest, RemoveHandsOnTheSelectionAndCancelBringsTheStylesBack)
{
    std::vector<std::string> selected, rows;
    std::vector<bool> removable;
    Drive([&](HWND dialog) {
        PickRow(dialog, 2);   // Head, the last
        Click(dialog, kDefineItemRemove);
        selected.push_back(SelectedRow(dialog));
        removable.push_back(Enabled(dialog, kDefineItemRemove));
        Click(dialog, kDefineItemRemove);
        selected.push_back(SelectedRow(dialog));
        removable.push_back(Enabled(dialog, kDefineItemRemove) || Enabled(dialog, kDefineItemEdit));
        rows = Rows(dialog);
        Click(dialog, IDCANCEL);
    });
    DefineStyles();

    EXPECT_THAT(selected, ElementsAre("Body", ""));
    EXPECT_THAT(removable, ElementsAre(true, false));
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_NE(CurrentPub().store, m_pub.Store());   // read back from the file
    EXPECT_THAT(styletest::StyleNames(), ElementsAre("Body", "Head"));
    EXPECT_THAT(styletest::ListedNames(), ElementsAre("Body", "Head"));
}

}  // namespace
