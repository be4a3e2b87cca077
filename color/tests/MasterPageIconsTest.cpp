// The page icon bar's master entries as the masters palette installs them: a master's pair of
// records, the icon of a master and of a command of the master pop-up, the pop-up chosen from
// turning the page to that master, and a double click on a palette entry while a master page
// is edited turning to that entry's master ("None" beeping and turning nowhere); the palette's
// prompt and adjust-layout items kept for the next run.
#include "color/MasterRecords.h"
#include "color/ListPaletteOptions.h"
#include "color/MastersPalette.h"

#include "app/framework/Alerts.h"
#include "color/tests/MasterNameStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/tests/SaveCloseFixture.h"
#include "view/PageIconBar.h"

#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "platform/win/Input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

template <typename T>
T V(const T& v)
{
    return v;
}

class MasterPageIconsTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        savetest::SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mastertest::LoadMasterNameStrings(&m_resources), lc::kNoErr);
        ASSERT_EQ(RegisterMastersPalette(), lc::kNoErr);
        m_spread = NewMaster("Spread", false);
        m_alone = NewMaster("Alone", true);
        ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
        ASSERT_EQ(RegisterPageIconBarClass(), 1);
        m_bar = CreateWindowExA(0, kPageIconBarClassName, "bar", WS_VISIBLE, 0, 0, 400, 20, 0,
                                0, 0, nullptr);
        ASSERT_NE(m_bar, HWND{0});
    }
    void TearDown() override
    {
        SetPageIconBarHooks(PageIconBarHooks{});
        if (m_bar)
            DestroyWindow(m_bar);
        EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::PopupMenu), 0u);
        ASSERT_EQ(m_resources.Release(), lc::kNoErr);
        savetest::SaveCloseFixture::TearDown();
    }

    static MasterInfo NewMaster(const char* name, bool onePage)
    {
        MasterInfo info{};
        CopyMasterName(info.leftName, name);
        info.onePage = onePage ? 1 : 0;
        EXPECT_EQ(CreateMasterFromInfo(&info), lc::kNoErr) << name;
        return info;
    }
    static void Pump()
    {
        MSG msg{};
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // The name of the master page shown ("page" on an ordinary page; the document master's
    // records carry no name here).
    static std::string ShownMaster()
    {
        const DocumentState& g = CurrentPub();
        return IsOnMasterPage(g.settings) ? MasterNameOf(g.master) : std::string("page");
    }
    std::int32_t EntryOf(const char* name) const
    {
        const MastersPaletteState& s = MastersPalette();
        for (std::size_t i = 0; i < s.entries.size(); ++i)
            if (s.entries[i].name == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    lc::testres::ScopedResourceModule m_resources;
    MasterInfo m_spread{};
    MasterInfo m_alone{};
    HWND m_bar = 0;
};

TEST_F(MasterPageIconsTest, MastersAnswerTheirPairsAndIcons)
{
    std::int32_t left = 0, right = 0;
    GetMasterSpreadIds(V(m_spread.rightId), &left, &right);
    EXPECT_EQ(left, V(m_spread.leftId));
    EXPECT_EQ(right, V(m_spread.rightId));
    GetMasterSpreadIds(V(m_alone.rightId), &left, &right);
    EXPECT_EQ(left, V(m_alone.rightId)) << "a one-page master on both sides";
    EXPECT_EQ(right, V(m_alone.rightId));
    left = right = 77;
    GetMasterSpreadIds(123456, &left, &right);
    EXPECT_EQ(left, 77) << "an unknown record leaves the ids as given";

    EXPECT_EQ(MasterIconOf(V(m_spread.leftId)), kFirstMasterPageNumber + V(m_spread.leftIndex));
    EXPECT_EQ(MasterIconOf(V(m_spread.rightId)), kFirstMasterPageNumber + V(m_spread.rightIndex));
    EXPECT_EQ(MasterIconOf(kNoneMasterId), 0);
    EXPECT_EQ(MasterIconOf(123456), 0);
    EXPECT_EQ(MasterIconOfCommand(static_cast<std::uint16_t>(m_spread.rightId)),
              kFirstMasterPageNumber + V(m_spread.leftIndex));
    EXPECT_EQ(MasterIconOfCommand(static_cast<std::uint16_t>(kNoneMasterId)), 0);
    EXPECT_EQ(MasterIconOfCommand(0xFFF0), 0);
}

// The pop-up shown through the bar's entry, "Spread" chosen: the bar hears the command and
// the page turns to the master.
TEST_F(MasterPageIconsTest, AMasterChosenFromTheBarsPopUpIsTurnedTo)
{
    ASSERT_EQ(ShownMaster(), "page");
    int items = 0;
    lc::win::PushModalResponder(ModalKind::PopupMenu, [&](const ModalCall& call) -> LRESULT {
        items = GetMenuItemCount(call.menu);
        return static_cast<LRESULT>(static_cast<UINT>(m_spread.rightId));
    });
    ShowMasterPopupMenu(m_bar, POINT{10, 10});
    Pump();
    EXPECT_EQ(items, 4);
    EXPECT_EQ(ShownMaster(), "Spread");
}

TEST_F(MasterPageIconsTest, ADoubleClickWhileAMasterIsEditedTurnsToThatMaster)
{
    // On an ordinary page a double click turns nowhere.
    ASSERT_EQ(TurnToMasterEntry(EntryOf("Alone")), lc::kNoErr);
    EXPECT_EQ(ShownMaster(), "page");

    ASSERT_EQ(TurnToMasterEntry(-1), lc::kNoErr);
    lc::win::PushModalResponder(ModalKind::PopupMenu, [&](const ModalCall&) -> LRESULT {
        return static_cast<LRESULT>(static_cast<UINT>(m_spread.rightId));
    });
    ShowMasterPopupMenu(m_bar, POINT{10, 10});
    Pump();
    ASSERT_EQ(ShownMaster(), "Spread");
    SyncMasterPaletteToPage();
    ASSERT_EQ(MastersPalette().displayMode, 2);

    ASSERT_EQ(TurnToMasterEntry(EntryOf("Alone")), lc::kNoErr);
    EXPECT_EQ(ShownMaster(), "Alone");
    // "None" and an entry past the list stay where they are.
    ASSERT_EQ(TurnToMasterEntry(EntryOf("None")), lc::kNoErr);
    EXPECT_EQ(ShownMaster(), "Alone");
    ASSERT_EQ(TurnToMasterEntry(99), lc::kNoErr);
    EXPECT_EQ(ShownMaster(), "Alone");
    ASSERT_EQ(TurnToMasterEntry(EntryOf("Document master")), lc::kNoErr);
    EXPECT_EQ(ShownMaster(), "");
}

// Items 9 and 10 toggled in one run are what the next run starts with; the colours palette's
// options in the same value are left as they were.
TEST_F(MasterPageIconsTest, ThePromptAndAdjustItemsAreKeptForTheNextRun)
{
    const std::string path = ::testing::TempDir() + "master-options-" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                             ".ini";
    std::remove(path.c_str());
    lc::win::SetSettingsPath(path);
    ListPaletteOptions colours;
    colours.colourKindIcons = true;
    SaveListPaletteOptions(colours);
    ASSERT_EQ(RegisterMastersPalette(), lc::kNoErr);
    ASSERT_FALSE(MastersPalette().prompt);
    ASSERT_FALSE(MastersPalette().adjustLayout);
    ASSERT_EQ(MasterPaletteCommand(kMastersMenuPrompt, -1, false), lc::kNoErr);
    ASSERT_EQ(MasterPaletteCommand(kMastersMenuAdjust, -1, false), lc::kNoErr);
    ASSERT_EQ(MasterPaletteCommand(kMastersMenuAdjust, -1, false), lc::kNoErr);

    lc::win::DropSettingsCache();   // as a new run would start
    MastersPalette().prompt = MastersPalette().adjustLayout = false;
    ASSERT_EQ(RegisterMastersPalette(), lc::kNoErr);
    EXPECT_TRUE(MastersPalette().prompt);
    EXPECT_FALSE(MastersPalette().adjustLayout);
    const ListPaletteOptions read = LoadListPaletteOptions();
    EXPECT_TRUE(read.colourKindIcons);
    EXPECT_FALSE(read.colourModelIcons);

    MastersPalette().prompt = false;
    lc::win::SetSettingsPath("");
    std::remove(path.c_str());
}

// What a drag of an entry onto the new button with Alt runs: a copy under a name of its own,
// the document master's too.
TEST_F(MasterPageIconsTest, ASilentDuplicateCopiesTheMasterUnderAFreeName)
{
    for (const char* name : {"Spread", "Document master"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
        const std::size_t before = MastersPalette().entries.size();
        ASSERT_EQ(MasterPaletteCommand(kMastersMenuDuplicate, EntryOf(name), true), lc::kNoErr);
        EXPECT_EQ(MastersPalette().entries.size(), before + 1);
    }
}

// An entry whose master cannot be read is refused: nothing is duplicated in its place (the
// current spread's master was copied instead).
TEST_F(MasterPageIconsTest, AnEntryThatCannotBeReadIsRefusedNotReplacedByTheCurrentMaster)
{
    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    const std::size_t before = MastersPalette().entries.size();
    const std::int32_t entry = EntryOf("Spread");
    MastersPalette().entries[static_cast<std::size_t>(entry)].rightId = 0x7FFF0000;
    EXPECT_NE(MasterPaletteCommand(kMastersMenuDuplicate, entry, true), lc::kNoErr);
    EXPECT_EQ(MastersPalette().entries.size(), before);
}

// An entry dragged onto the duplicate button whose master cannot be read: the failure reaches
// the user as an alert with its code (it was dropped without a word).
TEST_F(MasterPageIconsTest, ADropThatFailsIsShownToTheUser)
{
    static std::vector<std::int16_t> reasons;
    reasons.clear();
    AlertHooks hooks;
    hooks.plugin.inCall = [] { return true; };
    hooks.plugin.setError = [](const char*, std::int16_t reason) { reasons.push_back(reason); };
    hooks.plugin.appendError = [](const char*) {};
    hooks.plugin.showErrorAlert = [] { return false; };
    SetAlertHooks(hooks);
    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    const std::int32_t entry = EntryOf("Spread");
    MastersPalette().entries[static_cast<std::size_t>(entry)].rightId = 0x7FFF0000;
    const lc::ErrCode err = DropMasterRow(entry, 1, true);
    SetAlertHooks(AlertHooks{});
    EXPECT_NE(err, lc::kNoErr);
    EXPECT_EQ(reasons, (std::vector<std::int16_t>{static_cast<std::int16_t>(err)}));
    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    EXPECT_EQ(DropMasterRow(EntryOf("Spread"), 1, true), lc::kNoErr) << "a readable entry copies";
}

}  // namespace
