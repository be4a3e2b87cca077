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

// Runs the add-word dialog with a scripted user. Each test hands Drive a lambda that works the
// open window, then calls RunDialog or RunAddWordWithChoices and checks the results once that call
// returns. Drive has to come before the run because the run is modal and does not return until the
// dialog ends. The lambdas only collect what the window showed into locals captured by reference.
// The fixture registers the test languages before a dialog opens and removes them afterwards.
class AddWordDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so without this check
        // the set-up would go on with a broken fixture.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterServices(popuptest::TestLanguages()), lc::kNoErr);
        // The entry for no language is read from the resources, so the expected list follows the
        // resource text instead of a copy of it.
        ASSERT_GT(lc::GetResString(0, kNoLanguageString, m_none, sizeof m_none), 0);
        InstallAddWordDialog();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base fixture last.
        SetDialogProc(kAddWordDialog, nullptr);
        UnregisterAllServices();
        DialogFixture::TearDown();
    }
    char m_none[kLanguageNameSize] = {};
};

std::string SelectedText(HWND popup)
{
    // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected, so the sign is tested before the
    // cast to an index.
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
    // A language number, not a list position: 4 is German, which stands at index 2 of the pop-up.
    record.language = 4;
    std::vector<std::string> entries;
    std::string shown, word;
    dialogtest::Drive([&](HWND dialog) {
        const HWND popup = GetDlgItem(dialog, kAddWordItemLanguage);
        entries = popuptest::Entries(popup);
        shown = SelectedText(popup);
        word = dialogtest::ItemText(dialog, kAddWordItemWord);
        SendMessageA(popup, CB_SETCURSEL, 1, 0);   // English
        // CB_SETCURSEL does not notify the parent, so the notice a real choice would cause is sent
        // by hand.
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
    // No registered language has number 7, yet it must survive OK unchanged.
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
    // Starts as true so that the check below fails if the lambda never runs.
    bool enabled = true;
    dialogtest::Drive([&](HWND dialog) {
        enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        // Sent straight to the dialog, past the disabled button, so the dialog itself has to
        // refuse the empty word.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);   // Enter
    });
    EXPECT_EQ(RunDialog(&record, kAddWordDialog), 0) << "still open: cancelled";
    EXPECT_FALSE(enabled);
    EXPECT_STREQ(record.word, "");
    EXPECT_EQ(record.language, 1);
}

// The spelling window's run: the dictionary choice comes in checked and goes out as chosen,
// Remove ends the dialog with its action; the hyphenation settings' run shows neither.
TEST_F(AddWordDialogTest, TheSpellingWindowsRunOffersTheDictionaryAndRemove)
{
    // One run: the state passed in, the clicks made, and the action and exact-case flag expected
    // back.
    struct Case {
        int click;
        std::int32_t exactCaseIn;
        int radio;   // 0: left as it came
        std::int16_t action;
        std::int32_t exactCaseOut;
    };
    // The second case comes in as 0, picks the exact-case radio and returns 1. The last one comes
    // in as 1, picks any case and cancels, so it must still return 1.
    for (const Case& c : {Case{IDOK, 0, 0, kAddWordActionAdd, 0},
                          Case{IDOK, 0, kAddWordItemExactCase, kAddWordActionAdd, 1},
                          Case{kAddWordItemRemove, 1, 0, kAddWordActionRemove, 1},
                          Case{kAddWordItemRemove, 1, kAddWordItemAnyCase, kAddWordActionRemove, 0},
                          Case{IDCANCEL, 1, kAddWordItemAnyCase, kAddWordActionCancel, 1}}) {
        char word[kAddWordSize] = "Zorb~lax";
        std::int16_t language = 1;
        std::int32_t exactCase = c.exactCaseIn;
        bool checkedIn = false;
        dialogtest::Drive([&](HWND dialog) {
            checkedIn = IsDlgButtonChecked(dialog, kAddWordItemExactCase) == BST_CHECKED;
            if (c.radio != 0)
                dialogtest::Click(dialog, c.radio);
            SetDlgItemTextA(dialog, kAddWordItemWord, "Zor~blax");
            dialogtest::Click(dialog, c.click);
        });
        EXPECT_EQ(RunAddWordWithChoices(word, sizeof word, &language, &exactCase), c.action)
            << c.click;
        EXPECT_EQ(checkedIn, c.exactCaseIn != 0);
        EXPECT_EQ(exactCase, c.exactCaseOut) << c.click << " " << c.radio;
        // Remove hands back the edited word just as Add does; only Cancel leaves the caller's
        // buffer alone.
        EXPECT_STREQ(word, c.action == kAddWordActionCancel ? "Zorb~lax" : "Zor~blax");
    }
    // The same dialog run directly on a record, without the choices, must hide both controls.
    AddWordRecord record{};
    std::strcpy(record.word, "word");
    bool removeShown = true, radioShown = true;
    dialogtest::Drive([&](HWND dialog) {
        removeShown = IsWindowVisible(GetDlgItem(dialog, kAddWordItemRemove)) != FALSE;
        radioShown = IsWindowVisible(GetDlgItem(dialog, kAddWordItemExactCase)) != FALSE;
        dialogtest::Click(dialog, IDOK);
    });
    ASSERT_EQ(RunDialog(&record, kAddWordDialog), 1);
    EXPECT_FALSE(removeShown);
    EXPECT_FALSE(radioShown);
}

}  // namespace
