// The add-word dialog (59) run as a user works it: the language proposed selected among the
// installed ones (or shown in braces when it is not installed), the word typed kept with the
// language chosen, and no OK without a word.
#include "dialogs/AddWordDialog.h"

#include "app/framework/PopupLists.h"
#include "app/framework/tests/DialogFixture.h"
#include "app/framework/tests/PopupEntries.h"
#include "app/framework/tests/TestLanguages.h"
#include "platform/win/ListControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class AddWordDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), lc::kNoErr);
        ASSERT_GT(lc::GetResString(0, kNoLanguageString, m_none, sizeof m_none), 0);
        InstallAddWordDialog();
    }
    void TearDown() override
    {
        SetDialogProc(kAddWordDialog, nullptr);
        UnregisterAllServices();
        DialogFixture::TearDown();
    }
    char m_none[kLanguageNameSize] = {};
};

std::string SelectedText(HWND popup)
{
    const LRESULT selected = SendMessageA(popup, CB_GETCURSEL, 0, 0);
    const std::vector<std::string> entries = popuptest::Entries(popup);
    return selected >= 0 && selected < static_cast<LRESULT>(entries.size())
               ? entries[static_cast<std::size_t>(selected)]
               : std::string("(none)");
}

TEST_F(AddWordDialogTest, TheWordTypedIsAddedInTheLanguageChosen)
{
    AddWordRecord record{};
    std::strcpy(record.word, "hy~phen");
    record.language = 4;
    std::vector<std::string> entries;
    std::string shown, word;
    dialogtest::Drive([&](HWND dialog) {
        const HWND popup = GetDlgItem(dialog, kAddWordItemLanguage);
        entries = popuptest::Entries(popup);
        shown = SelectedText(popup);
        word = dialogtest::ItemText(dialog, kAddWordItemWord);
        SendMessageA(popup, CB_SETCURSEL, 1, 0);   // English
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kAddWordItemLanguage, CBN_SELCHANGE),
                     static_cast<LPARAM>(popup));
        SetDlgItemTextA(dialog, kAddWordItemWord, "lay~out");
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunDialog(&record, kAddWordDialog), 1);
    EXPECT_EQ(entries, (std::vector<std::string>{m_none, "English", "German"}));
    EXPECT_EQ(shown, "German");
    EXPECT_EQ(word, "hy~phen");
    EXPECT_STREQ(record.word, "lay~out");
    EXPECT_EQ(record.language, 1);
}

TEST_F(AddWordDialogTest, ALanguageNotInstalledIsShownInBracesAndKept)
{
    AddWordRecord record{};
    std::strcpy(record.word, "word");
    record.language = 7;
    std::string shown;
    dialogtest::Drive([&](HWND dialog) {
        shown = SelectedText(GetDlgItem(dialog, kAddWordItemLanguage));
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunDialog(&record, kAddWordDialog), 1);
    EXPECT_EQ(shown, "{Latin}");
    EXPECT_EQ(record.language, 7);
}

TEST_F(AddWordDialogTest, WithoutAWordOkDoesNothing)
{
    AddWordRecord record{};
    record.language = 1;
    bool enabled = true;
    dialogtest::Drive([&](HWND dialog) {
        enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);   // Enter
    });
    EXPECT_EQ(RunDialog(&record, kAddWordDialog), 0) << "still open: cancelled";
    EXPECT_FALSE(enabled);
    EXPECT_STREQ(record.word, "");
    EXPECT_EQ(record.language, 1);
}

}  // namespace
