// The paper page's lists of a description: the last entry first, and a translation listed
// once, a later paper of the same translation under its own name.
#include "print/PrintOptions.h"

#include "print/tests/CompiledPPD.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PaperPageChoices, LastFirstWithRepeatedTranslationsUnderTheirNames)
{
    // Letter and A4 share the translation "Sheet" and Legal has none, so one description covers
    // both a repeated and an absent translation.
    const Compiled ppd(
        "*PPD-Adobe: \"4.3\"\n*NickName: \"Choices\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n"
        "*PageSize Letter/Sheet: \"\"\n*PageSize A4/Sheet: \"\"\n*PageSize Legal: \"\"\n"
        "*CloseUI: *PageSize\n"
        "*PaperDimension Letter: \"612 792\"\n*PaperDimension A4: \"595 842\"\n"
        "*PaperDimension Legal: \"612 1008\"\n"
        "*OpenUI *InputSlot/Source: PickOne\n*DefaultInputSlot: Upper\n"
        "*InputSlot Upper/Upper tray: \"\"\n*InputSlot Lower/Lower tray: \"\"\n*CloseUI: *InputSlot\n");
    ASSERT_EQ(ppd.err, lc::kNoErr);
    std::vector<std::string> shown;
    for (const PaperListChoice& choice : ListPaperPageChoices(ppd.view, kPPDListPaper))
        shown.push_back(choice.name + "/" + choice.label);
    // Going from the last entry, A4 comes before Letter and takes "Sheet"; Letter then finds that
    // label used and shows its name. Legal has only its name to show.
    EXPECT_EQ(shown, (std::vector<std::string>{"Legal/Legal", "A4/Sheet", "Letter/Letter"}));
    shown.clear();
    for (const PaperListChoice& choice : ListPaperPageChoices(ppd.view, kPPDListInputSlot))
        shown.push_back(choice.name + "/" + choice.label);
    // These labels differ, so the reversed order is the only change.
    EXPECT_EQ(shown, (std::vector<std::string>{"Lower/Lower tray", "Upper/Upper tray"}));
    // An empty view gives an empty list, not a failure.
    EXPECT_TRUE(ListPaperPageChoices({}, kPPDListPaper).empty());
}

}  // namespace
