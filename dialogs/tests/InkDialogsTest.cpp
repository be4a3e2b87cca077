// The ink setup and ink list dialogs worked as a user would: an ink's plate and screen angle
// changed in the ink list and committed by OK, put back by the ink list's Cancel or the ink
// setup's Cancel, a screen angle out of range refused with its alert, and the settings kept.
#include "dialogs/InkDialogs.h"

#include "app/framework/tests/DialogFixture.h"
#include "color/ColorList.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"
#include "text/NameList.h"

#include "platform/win/ListControls.h"
#include "platform/win/ModalResponder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::NoteAlert;
using dialogtest::Pump;

ColorRecord Color(const char* name, std::uint16_t flags)
{
    ColorRecord r{};
    std::strcpy(r.name, name);
    r.flags = flags;
    return r;
}

// A publication whose colour list holds the four fixed entries and the spot colour "Teal",
// and whose ink list holds an ink "Teal".
class InkPub : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(dialogtest::RegisterShellWith([](ShellServices&) {}), lc::kNoErr);
        const HSTORE store = m_pub.Store();
        std::int16_t colorId = -1;
        std::int16_t inkId = -1;
        ASSERT_EQ(NewStoreList(store, 21, &colorId), lc::kNoErr);
        ASSERT_EQ(NewStoreList(store, kInkListType, &inkId), lc::kNoErr);
        {
            HSTORELIST colors = 0;
            ASSERT_EQ(OpenStoreList(store, colorId, 1, &colors), lc::kNoErr);
            const ColorRecord records[] = {Color("None", 0), Color("Registration", 0),
                                           Color("Paper", 0), Color("Black", 0),
                                           Color("Teal", 0)};
            ASSERT_EQ(FSInsertBytes(colors, -2, 5, 0, records), lc::kNoErr);
            ASSERT_EQ(CloseStoreList(&colors), lc::kNoErr);
            HSTORELIST inks = 0;
            ASSERT_EQ(OpenStoreList(store, inkId, 1, &inks), lc::kNoErr);
            InkRecord teal{};
            InitInkRecord(&teal, "Teal", "45", "85", -1, 0, false);
            ASSERT_EQ(FSInsertBytes(inks, -2, 1, 0, &teal), lc::kNoErr);
            ASSERT_EQ(CloseStoreList(&inks), lc::kNoErr);
        }
        ASSERT_EQ(DuplicateColorArray(store, colorId, &m_namesId), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(store, m_namesId, 1, &m_names), lc::kNoErr);
        CurrentPubChange change;
        change->settings.colorListId = colorId;
        change->settings.inkListId = inkId;
        change->tempListHandles[kTempColorArray] = m_names;
        InstallInkDialogs();
    }
    void TearDown() override
    {
        CurrentPubChange()->tempListHandles[kTempColorArray] = 0;
        EXPECT_EQ(CloseStoreList(&m_names), lc::kNoErr);
        SetDialogProc(kInkSetupDialog, nullptr);
        SetDialogProc(kInkListDialog, nullptr);
        SetColorOutputHooks(NeutralOutputHooks());
    }

    InkRecord Teal()
    {
        HSTORELIST inks = 0;
        InkRecord ink{};
        EXPECT_EQ(OpenStoreList(m_pub.Store(), CurrentPub().settings.inkListId, 0, &inks),
                  lc::kNoErr);
        EXPECT_EQ(FSGetListElementCount(inks), 1u);
        EXPECT_EQ(FSReadBytes(inks, 0, 1, &ink), lc::kNoErr);
        EXPECT_EQ(CloseStoreList(&inks), lc::kNoErr);
        return ink;
    }

    PubFixture m_pub;
    std::int16_t m_namesId = -1;
    HSTORELIST m_names = 0;
};

class InkDialogsTest : public DialogFixtureOn<InkPub> {};

void Type(HWND dialog, int item, const char* text)
{
    SetFocus(GetDlgItem(dialog, item));
    Pump();
    SetDlgItemTextA(dialog, item, text);
    Pump();
}

// Selects entry `index` of the ink list as a click would.
void SelectInk(HWND dialog, int index)
{
    const HWND list = GetDlgItem(dialog, kInkListItemList);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kInkListItemList, LBN_SELCHANGE),
                 static_cast<LPARAM>(list));
    Pump();
}

std::string ListText(HWND dialog, int index)
{
    char text[64] = {};
    SendDlgItemMessageA(dialog, kInkListItemList, LB_GETTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(text));
    return text;
}

// The ink setup run once: in the ink list Teal (the fifth entry, after the four process inks)
// is made to print at `angle`, the ink list closed with `listButton`, the setup with
// `setupButton`.
void ChangeTeal(const char* angle, int listButton, int setupButton,
                std::vector<std::string>* alerts = nullptr, std::string* shown = nullptr)
{
    Drive([=](HWND setup) {
        Drive([=](HWND list) {
            SelectInk(list, 4);
            if (shown)
                *shown = ListText(list, 4) + " " + dialogtest::ItemText(list, kInkListItemAngle);
            Click(list, kInkListItemPrints);
            Type(list, kInkListItemAngle, angle);
            if (alerts)
                NoteAlert(alerts);
            Click(list, kInkListItemApply);
            Click(list, listButton);
        });
        Click(setup, kInkSetupItemInks);
        Type(setup, kInkSetupItemFirstValue + 2, "250");
        Click(setup, setupButton);
    });
    InkSetupCommand();
}

TEST_F(InkDialogsTest, TheInkListsChangesCommitOnlyThroughBothOks)
{
    const InkRecord before = Teal();
    std::string shown;
    ChangeTeal("30", IDOK, IDOK, nullptr, &shown);
    EXPECT_EQ(shown, "Teal 45");
    InkRecord after = Teal();
    EXPECT_STREQ(after.screenAngle, "30");
    EXPECT_STREQ(after.screenRuling, "85");
    EXPECT_NE(after.flags & kInkPrints, 0);
    EXPECT_EQ(after.id, before.id);
    InkSettings settings;
    OutputHooks().loadInkSettings(&settings);
    EXPECT_EQ(settings.values[2], 250);

    // Cancelled in the ink list or in the ink setup: the ink stays as it was.
    for (const auto& buttons : {std::pair{IDCANCEL, IDOK}, std::pair{IDOK, IDCANCEL}}) {
        SCOPED_TRACE(buttons.first * 10 + buttons.second);
        ChangeTeal("60", buttons.first, buttons.second);
        const InkRecord kept = Teal();
        EXPECT_STREQ(kept.screenAngle, "30");
        EXPECT_NE(kept.flags & kInkPrints, 0);   // clicked again, then put back
    }
}

TEST_F(InkDialogsTest, AnAngleOutOfRangeIsRefusedWithItsAlert)
{
    std::vector<std::string> alerts;
    ChangeTeal("20000", IDOK, IDOK, &alerts);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("8541"), std::string::npos) << "[" << alerts[0] << "]";
    EXPECT_STREQ(Teal().screenAngle, "45");
    EXPECT_NE(Teal().flags & kInkPrints, 0);   // the plate change stands
}

TEST_F(InkDialogsTest, SettingsFixedByAPrintJobShowNoDialog)
{
    ColorOutputHooks hooks = NeutralOutputHooks();
    hooks.inkSettingsFixed = [] { return true; };
    SetColorOutputHooks(hooks);
    bool shown = false;
    Drive([&](HWND) { shown = true; });
    InkSetupCommand();
    EXPECT_FALSE(shown);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 1u);
    lc::win::ResetModalResponders();
}

}  // namespace
