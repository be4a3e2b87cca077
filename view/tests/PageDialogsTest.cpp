// The page dialogs worked as a user would, through the Layout menu's page commands on publications
// built through the store: pages inserted and removed through dialogs 6 and 7, the limits
// shown on the offending item with the dialog kept open, and go to page through dialog 14.
#include "view/PageDialogs.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/ListControls.h"
#include "store/Integrity.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::NoteAlert;
using dialogtest::Pump;

// Returns a copy, so that a gtest assertion binds its reference to a temporary and not to a field
// of the settings record.
template <typename T>
T Val(T value)
{
    return value;
}

// Replaces the item's whole text, then pumps so that pending messages are handled before the next
// step.
void Type(HWND dialog, int item, const char* text)
{
    SetDlgItemTextA(dialog, item, text);
    Pump();
}

// CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
// sent by hand. Without it the dialog would not react to the new selection.
void Pick(HWND dialog, int item, int index)
{
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), static_cast<LPARAM>(combo));
    Pump();
}

int Count(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCOUNT, 0, 0));
}

bool Enabled(HWND dialog, int item)
{
    return IsWindowEnabled(GetDlgItem(dialog, item)) != 0;
}

// The publication of a test: `pages` pages numbered from `first`, entered on `current`.
struct Pub {
    std::uint16_t options = kDefaultsDoubleSided | kDefaultsFacingPages;
    int pages = 6;
    std::int16_t first = 1;
    std::int16_t current = 1;
};

// The page dialogs with the program's questions.
void InstallWithQuestions(ShellServices& shell)
{
    InstallPageDialogs(shell);
    // Sends the program's questions to QueryAlert, whose message box AnswerQuestion can answer;
    // the text argument is dropped.
    shell.queryAlert = [](std::int16_t question, const char*) {
        return static_cast<std::int16_t>(QueryAlert(0, question));
    };
}

// Answers for dialogs and alerts are queued before a command runs, since the command does not
// return until its modal dialog closes.
class PageDialogsTest : public DialogFixture {
protected:
    void TearDown() override
    {
        // An answer left over means that an expected dialog did not open.
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        // Dialog procedures and runners are registered globally, so they are taken out again
        // before the base fixture shuts down.
        for (int id : {kInsertPagesDialog, kRemovePagesDialog, kGoToPageDialog})
            SetDialogProc(id, nullptr);
        SetPageDialogRunners({});
        DialogFixture::TearDown();
    }

    // Builds the publication, then sets its numbering, then opens the page lists on the current
    // page. The inner braces end the settings change before OpenPageLists runs.
    void Make(const Pub& pub)
    {
        ASSERT_EQ(m_pub.BuildPaged({.options = pub.options, .pages = pub.pages}), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.firstPageNumber = pub.first;
            change->settings.currentPage = pub.current;
        }
        ASSERT_EQ(OpenPageLists(pub.current, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(dialogtest::RegisterShellWith(&InstallWithQuestions), lc::kNoErr);
    }

    const DEFAULTSREC& S() const { return CurrentPub().settings; }

    void InsertCommand()
    {
        // The return code is dropped on purpose: the tests judge a command by its alerts and by
        // the publication it leaves.
        lc::IgnoreCode(DoInsertPages(nullptr, 0), "a failure has shown its alert");
    }
    void RemoveCommand()
    {
        lc::IgnoreCode(DoRemovePages(nullptr, 0), "a failure has shown its alert");
    }
    // OK on the question before pages go.
    static void AnswerQuestion()
    {
        lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                    [](const lc::win::ModalCall&) -> LRESULT { return IDOK; });
    }

    // Reads the ids from the store's page list in page order, so index i is page number first + i.
    // Comparing two results shows which pages moved, went or stayed.
    std::vector<std::int32_t> PageIds() const
    {
        std::vector<std::int32_t> ids;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), S().pageListId, 0, &list), lc::kNoErr);
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < count; ++i)
            ids.push_back(FSIdAtIndex(list, i));
        lc::IgnoreCode(FSCloseList(list), "test");
        return ids;
    }

    // Beyond the store's own integrity check, the page count in the settings must equal the length
    // of the page list.
    void ExpectIntact() const
    {
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(m_pub.Store(), lists, &faults, nullptr), lc::kNoErr);
        EXPECT_TRUE(faults.empty());
        EXPECT_EQ(static_cast<std::int32_t>(PageIds().size()), Val(S().pageCount));
    }

    PubFixture m_pub;
};

// ---- 6: insert pages -----------------------------------------------------------------------------

TEST_F(PageDialogsTest, InsertingBeforeTheCurrentSpreadWithOwnRightMasters)
{
    // Six facing pages from number 1. The dialog proposes 2 pages because the current spread has
    // two.
    Make({.current = 4});   // spread 4-5
    const std::vector<std::int32_t> before = PageIds();
    Drive([](HWND dialog) {
        EXPECT_EQ(dialogtest::ItemText(dialog, kInsertItemCount), "2");
        EXPECT_EQ(Count(dialog, kInsertItemPosition), 3) << "before, after, between";
        EXPECT_EQ(Count(dialog, kInsertItemLeftMaster), 2);
        EXPECT_FALSE(Enabled(dialog, kInsertItemRightMaster)) << "one master for both sides";
        EXPECT_TRUE(Enabled(dialog, kInsertItemBothSidesNote));
        Click(dialog, kInsertItemSeparateRight);
        EXPECT_TRUE(Enabled(dialog, kInsertItemRightMaster));
        EXPECT_FALSE(Enabled(dialog, kInsertItemBothSidesNote));
        Pick(dialog, kInsertItemPosition, 0);   // before
        Type(dialog, kInsertItemCount, "4");
        Click(dialog, IDOK);
    });
    InsertCommand();
    // Six pages and four new ones make ten. The new pages take indexes 3 to 6, so old page 4 moves
    // from index 3 to 7, and spread 4-5 becomes 8-9.
    EXPECT_EQ(Val(S().pageCount), 10);
    const std::vector<std::int32_t> after = PageIds();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after[2], before[2]) << "page 3 stays";
    EXPECT_EQ(after[7], before[3]) << "old page 4 follows the four new pages";
    EXPECT_TRUE(S().currentPage == 8 || S().currentPage == 9)
        << "the current spread moved with its records: " << S().currentPage;
    ExpectIntact();
}

TEST_F(PageDialogsTest, TheCountIsCheckedOnItsItemAndTheDialogStaysOpen)
{
    // Pages 9990 to 9994. Six more would end at 10000 and are refused, while five end exactly at
    // 9999.
    Make({.options = kDefaultsDoubleSided, .pages = 5, .first = 9990, .current = 9992});
    std::vector<std::string> alerts;
    Drive([](HWND dialog) {
        EXPECT_EQ(dialogtest::ItemText(dialog, kInsertItemCount), "1");
        for (const char* bad : {"abc", "0", "-2", "6"}) {
            Type(dialog, kInsertItemCount, bad);
            Click(dialog, IDOK);
            ASSERT_TRUE(IsWindow(dialog)) << bad;
        }
        Type(dialog, kInsertItemCount, "5");   // 9990 + 5 + 5 - 1 = 9999
        Click(dialog, IDOK);
    });
    // One alert is expected for each bad count, in the order typed: text, zero, a negative number,
    // too many.
    for (int i = 0; i < 4; ++i)
        NoteAlert(&alerts);
    InsertCommand();
    EXPECT_EQ(alerts, (std::vector<std::string>{"8504:5205", "8504:5240", "8504:5240",
                                                "8504:5224"}));
    EXPECT_EQ(Val(S().pageCount), 10);
    ExpectIntact();
}

TEST_F(PageDialogsTest, ACancelledInsertChangesNothing)
{
    Make({});
    const std::vector<std::int32_t> before = PageIds();
    Drive([](HWND dialog) { Click(dialog, IDCANCEL); });
    InsertCommand();
    EXPECT_EQ(PageIds(), before);
}

// ---- 7: remove pages -------------------------------------------------------------------------------

TEST_F(PageDialogsTest, RemovingEveryPageIsRefusedWhateverTheFirstNumber)
{
    // The pages are numbered 3 to 7, so a range of 3 to 7 is all of them although it ends well
    // above the page count of 5.
    Make({.options = kDefaultsDoubleSided, .pages = 5, .first = 3, .current = 3});
    const std::vector<std::int32_t> before = PageIds();
    std::vector<std::string> alerts;
    Drive([](HWND dialog) {
        EXPECT_EQ(dialogtest::ItemText(dialog, kRemoveItemFrom), "3");
        EXPECT_EQ(dialogtest::ItemText(dialog, kRemoveItemTo), "3");
        Type(dialog, kRemoveItemTo, "7");
        Click(dialog, IDOK);
        ASSERT_TRUE(IsWindow(dialog));
        Type(dialog, kRemoveItemFrom, "2");   // before the first page
        Click(dialog, IDOK);
        ASSERT_TRUE(IsWindow(dialog));
        // A valid range at last: pages 4 and 5 are indexes 1 and 2, so the ids at indexes 0, 3 and
        // 4 remain.
        Type(dialog, kRemoveItemFrom, "4");
        Type(dialog, kRemoveItemTo, "5");
        Click(dialog, IDOK);
    });
    NoteAlert(&alerts);
    NoteAlert(&alerts);
    // Queued after the two alerts because the question comes only once a range has passed the
    // checks.
    AnswerQuestion();
    RemoveCommand();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "8505:5214");
    EXPECT_EQ(alerts[1].substr(0, 5), "8505:") << "the field check's own alert";
    EXPECT_EQ(PageIds(), (std::vector<std::int32_t>{before[0], before[3], before[4]}));
    // The current page was not among those removed, so its number stays.
    EXPECT_EQ(Val(S().currentPage), 3);
    ExpectIntact();
}

// ---- 14: go to page --------------------------------------------------------------------------------

TEST_F(PageDialogsTest, GoToPageRefusesPageZeroAndTurnsToAPageOrAMaster)
{
    Make({.options = kDefaultsDoubleSided, .pages = 5});
    std::vector<std::string> alerts;
    Drive([](HWND dialog) {
        EXPECT_EQ(dialogtest::ItemText(dialog, kGoToItemNumber), "1");
        EXPECT_EQ(IsDlgButtonChecked(dialog, kGoToItemPage), BST_CHECKED);
        EXPECT_TRUE(Enabled(dialog, kGoToItemLeft)) << "double-sided without facing pages";
        Type(dialog, kGoToItemNumber, "0");
        Click(dialog, IDOK);
        ASSERT_TRUE(IsWindow(dialog));
        Type(dialog, kGoToItemNumber, "x");
        Click(dialog, IDOK);
        ASSERT_TRUE(IsWindow(dialog));
        Type(dialog, kGoToItemNumber, "4");
        Click(dialog, IDOK);
    });
    // Two alerts for two refusals: page 0 gets 5206 and the text "x" gets 5215. Page 4 then closes
    // the dialog.
    NoteAlert(&alerts);
    NoteAlert(&alerts);
    std::int16_t toolState = 0;
    GoToPageCmd(PageCommand{0, 0, kCmdGoToPage}, &toolState, 0);
    EXPECT_EQ(alerts, (std::vector<std::string>{"8506:5206", "8506:5215"}));
    EXPECT_EQ(Val(S().currentPage), 4);
    EXPECT_FALSE(IsOnMasterPage(S()));

    // The masters: the pair is a spread master, so its sides are not offered; it is entered
    // on its right master.
    Drive([](HWND dialog) {
        // Choosing from the master list switches the dialog to the master option by itself, with
        // no click on the button.
        Pick(dialog, kGoToItemMasterList, 0);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kGoToItemMaster), BST_CHECKED);
        EXPECT_FALSE(Enabled(dialog, kGoToItemLeft));
        Click(dialog, IDOK);
    });
    GoToPageCmd(PageCommand{0, 0, kCmdGoToPage}, &toolState, 0);
    EXPECT_TRUE(IsOnMasterPage(S()));
    // On a master page currentPage holds a master's index rather than a page number, so the value
    // means little without the IsOnMasterPage check above.
    EXPECT_EQ(Val(S().currentPage), 1) << "the index of the right master";
    EXPECT_EQ(Val(CurrentPub().master.page.id), m_pub.MasterIds()[1]);
}

}  // namespace
