// The name-clash question (dialog 79) answered as a user would: the name shown in its text,
// each button's answer, and the colour list deciding by it.
#include "dialogs/ColorMergeDialog.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ColorMergeDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallColorMergeDialog();
    }
    void TearDown() override
    {
        // The dialog procedure and the clash question are registered outside the fixture object.
        // Both are withdrawn so that later tests do not meet a question nobody answers.
        SetDialogProc(kColorMergeDialog, nullptr);
        SetColorClashQuestion(nullptr);
        DialogFixture::TearDown();
    }
};

TEST_F(ColorMergeDialogTest, EachButtonGivesItsAnswerAndTheNameIsShown)
{
    const struct {
        int button;
        ColorClashAnswer answer;
    } cases[] = {
        {kColorMergeItemKeep, ColorClashAnswer::Keep},
        {kColorMergeItemReplace, ColorClashAnswer::Replace},
        {kColorMergeItemReplaceAll, ColorClashAnswer::ReplaceAll},
        {kColorMergeItemKeepAll, ColorClashAnswer::KeepAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::string text;
        // The driver is queued first because AskColorMerge does not return until the dialog has
        // been answered.
        dialogtest::Drive([&](HWND dialog) {
            text = dialogtest::ItemText(dialog, kColorMergeItemText);
            dialogtest::Click(dialog, c.button);
        });
        EXPECT_EQ(AskColorMerge("Teal 50"), c.answer);
        EXPECT_NE(text.find("\"Teal 50\""), std::string::npos) << text;
        // The name has to replace the placeholder in the text, not merely appear beside it.
        EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    }
}

TEST_F(ColorMergeDialogTest, ALongNameIsCutToTheRecordsNameAndKeepIsTheDefault)
{
    std::string text;
    dialogtest::Drive([&](HWND dialog) {
        text = dialogtest::ItemText(dialog, kColorMergeItemText);
        dialogtest::Click(dialog, kColorMergeItemKeep);
    });
    EXPECT_EQ(AskColorMerge(std::string(40, 'n').c_str()), ColorClashAnswer::Keep);
    // The closing quote directly after the 31st letter shows the cut: of 40 letters exactly 31
    // remain.
    EXPECT_NE(text.find("\"" + std::string(31, 'n') + "\""), std::string::npos) << text;
    // A dialog that cannot run keeps the stored definition.
    SetDialogProc(kColorMergeDialog, nullptr);
    // No driver is queued for this call. With the procedure withdrawn no dialog comes up, and the
    // answer is still Keep.
    EXPECT_EQ(AskColorMerge("Teal"), ColorClashAnswer::Keep);
}

}  // namespace
