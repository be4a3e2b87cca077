// The features page of the Print dialog: the rows a description's options make (the no-choice
// item, the saved choice by name or shown text, the defaults), the selections block they are
// stored as (with no memory for it: no entries at all), and the page worked as a user would,
// with its scroll bar past five options. The proof box of the Print dialog beside it.
#include "dialogs/PrintFeaturesPage.h"

#include "dialogs/PrintDialog.h"
#include "print/tests/CompiledPPD.h"
#include "print/tests/PPDFolder.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::NoteAlert;

// Seven options: an ordinary one with a default, a JCL one, an installable one and four more.
std::string SevenOptions()
{
    std::string ppd = "*PPD-Adobe: \"4.3\"\n*NickName: \"Feature Test\"\n"
                      "*OpenUI *MediaType/Media Type: PickOne\n*DefaultMediaType: Glossy\n"
                      "*MediaType Plain/Plain Paper: \"\"\n*MediaType Glossy/Glossy Paper: \"\"\n"
                      "*CloseUI: *MediaType\n"
                      "*JCLOpenUI *JCLEcono/Economode: PickOne\n*DefaultJCLEcono: On\n"
                      "*JCLEcono Off/Off: \"\"\n*JCLEcono On/On: \"\"\n*JCLCloseUI: *JCLEcono\n"
                      "*OpenGroup: InstallableOptions\n"
                      "*OpenUI *Tray3/Tray 3: Boolean\n*DefaultTray3: False\n"
                      "*Tray3 True/Installed: \"\"\n*Tray3 False/Not Installed: \"\"\n"
                      "*CloseUI: *Tray3\n*CloseGroup: InstallableOptions\n";
    for (int i = 4; i <= 7; ++i) {
        const std::string k = "Opt" + std::to_string(i);
        ppd += "*OpenUI *" + k + ": PickOne\n*Default" + k + ": B\n*" + k + " A: \"\"\n*" + k +
               " B: \"\"\n*CloseUI: *" + k + "\n";
    }
    return ppd;
}

FEATURESEL Selection(const char* keyword, const char* choice)
{
    FEATURESEL f{};
    SetRecordText(f.keyword, keyword);
    SetRecordText(f.choice, choice);
    return f;
}

std::string Choice(const FEATURESEL& f)
{
    return std::string(f.choice, strnlen(f.choice, sizeof f.choice));
}

TEST(FeatureRows, OptionsMakeTheirRowsWithSavedOrDefaultChoices)
{
    const Compiled ppd(SevenOptions());
    ASSERT_EQ(ppd.err, lc::kNoErr);
    // MediaType saved by name, JCLEcono by the text shown, Opt4 with a choice that is gone.
    const std::vector<FEATURESEL> saved = {Selection("MediaType", "Plain"), Selection("JCLEcono", "Off"),
                                           Selection("Opt4", "Z")};
    const std::vector<FeatureRow> rows = BuildFeatureRows(ppd.view, saved);
    ASSERT_EQ(rows.size(), 7u);
    struct Case {
        const char* keyword;
        const char* label;
        std::size_t items;
        const char* selectedName;
    } cases[] = {
        {"MediaType", "Media Type:", 3, "Plain"},   // no choice first, then its two
        {"JCLEcono", "Economode:", 2, "Off"},
        {"Tray3", "Tray 3:", 2, "False"},          // installable: its default
        {"Opt4", "Opt4:", 3, ""},                   // an ordinary option: no choice
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FeatureRow& row = rows[i];
        SCOPED_TRACE(cases[i].keyword);
        EXPECT_EQ(row.keyword, cases[i].keyword);
        EXPECT_EQ(row.label, cases[i].label);
        ASSERT_EQ(row.items.size(), cases[i].items);
        ASSERT_EQ(row.names.size(), row.items.size());
        EXPECT_EQ(row.names[static_cast<std::size_t>(row.selected)], cases[i].selectedName);
    }
    // The choices listed from the last to the first, as the paper lists are, by translation.
    EXPECT_EQ(rows[0].items, (std::vector<std::string>{lc::ResText(kFeatureNoChoiceString),
                                                       "Glossy Paper", "Plain Paper"}));
    EXPECT_EQ(rows[0].names[0], "");
    // Without a description: no rows.
    EXPECT_TRUE(BuildFeatureRows({}, saved).empty());
}

// Two options that exclude each other in part: a glossy finish takes no staple.
const char* kConstrained = "*PPD-Adobe: \"4.3\"\n*NickName: \"Constrained\"\n"
                           "*OpenUI *Finish: PickOne\n*DefaultFinish: Matte\n"
                           "*Finish Matte: \"\"\n*Finish Gloss: \"\"\n*CloseUI: *Finish\n"
                           "*OpenUI *Stapler: PickOne\n*DefaultStapler: Off\n"
                           "*Stapler Off: \"\"\n*Stapler Corner: \"\"\n*Stapler Edge: \"\"\n"
                           "*CloseUI: *Stapler\n"
                           "*UIConstraints: *Finish Gloss *Stapler\n"
                           "*UIConstraints: *Stapler *Finish Gloss\n";

std::string Selected(const FeatureRow& row)
{
    return row.names[static_cast<std::size_t>(row.selected)];
}

std::vector<std::string> DisabledNames(const FeatureRow& row)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < row.names.size(); ++i)
        if (row.disabled[i])
            out.push_back(row.names[i]);
    return out;
}

// A choice forbids the other option's conflicting choices; a row holding one of them moves
// to its first allowed item unless it is the row just chosen in; changing back lifts it.
TEST(FeatureRows, ConstraintsDisableConflictingChoicesAndMoveTheOtherRow)
{
    const Compiled ppd(kConstrained);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    struct Case {
        const char* what;
        const char* finish;
        const char* stapler;
        int kept;                       // 0 Finish, 1 Stapler
        const char* finishAfter;
        const char* staplerAfter;
        std::vector<std::string> finishOff, staplerOff;
    } cases[] = {
        {"gloss chosen: the staple goes", "Gloss", "Edge", 0, "Gloss", "", {}, {"Edge", "Corner"}},
        {"a staple chosen: gloss goes", "Gloss", "Corner", 1, "", "Corner", {"Gloss"}, {}},
        {"matte with a staple: gloss is forbidden", "Matte", "Edge", 0, "Matte", "Edge", {"Gloss"}, {}},
        {"both saved: the first row gives way", "Gloss", "Edge", -1, "", "Edge", {"Gloss"}, {}},
        {"no staple: gloss is allowed", "Gloss", "Off", 1, "Gloss", "Off", {}, {"Edge", "Corner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FeatureRow> rows = BuildFeatureRows(ppd.view, std::vector<FEATURESEL>{
            Selection("Finish", c.finish), Selection("Stapler", c.stapler)});
        ASSERT_EQ(rows.size(), 2u);
        ApplyFeatureConstraints(ppd.view, &rows, c.kept);
        EXPECT_EQ(Selected(rows[0]), c.finishAfter);
        EXPECT_EQ(Selected(rows[1]), c.staplerAfter);
        EXPECT_EQ(DisabledNames(rows[0]), c.finishOff);
        EXPECT_EQ(DisabledNames(rows[1]), c.staplerOff);
    }
}

class FeaturesPageTest : public DialogFixture {};

TEST_F(FeaturesPageTest, TheSelectionsBlockHoldsOneEntryARowOrNoneWithoutMemory)
{
    const Compiled ppd(SevenOptions());
    std::vector<FeatureRow> rows = BuildFeatureRows(ppd.view, {});
    for (std::size_t i = 0; i < rows[1].names.size(); ++i)
        if (rows[1].names[i] == "Off")
            rows[1].selected = static_cast<int>(i);
    HGLOBAL block = 0;
    std::uint16_t count = 0;
    const std::size_t live = lc::win::GlobalBlockCount();
    ASSERT_EQ(StoreFeatureRows(rows, &block, &count), lc::kNoErr);
    EXPECT_EQ(count, 7);
    const std::vector<FEATURESEL> stored = TakeFeatureSelections(block, count);
    ASSERT_EQ(stored.size(), 7u);
    EXPECT_STREQ(stored[0].keyword, "MediaType");
    EXPECT_EQ(Choice(stored[0]), "");       // no choice: an empty name
    EXPECT_EQ(Choice(stored[1]), "Off");
    EXPECT_EQ(Choice(stored[2]), "False");
    EXPECT_EQ(lc::win::GlobalBlockCount(), live);   // taken and freed

    // No memory for the block: no handle, no count, and the code says so.
    block = static_cast<HGLOBAL>(99);
    count = 99;
    lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(StoreFeatureRows(rows, &block, &count), lc::kErrNoMemory);
    EXPECT_EQ(lc::win::GlobalAllocFaults().Disarm(), 1);
    EXPECT_EQ(block, HGLOBAL{0});
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(TakeFeatureSelections(block, count).empty());
    EXPECT_EQ(lc::win::GlobalBlockCount(), live);
}

TEST_F(FeaturesPageTest, SevenOptionsScrollFiveAtATimeAndOKStoresTheChoices)
{
    const Compiled ppd(SevenOptions());
    PrintFeaturesPageData data;
    data.ppd = ppd.view;
    data.title = "Feature Test";
    data.features = {Selection("Opt7", "A")};
    bool barThere = false, firstShown = false, sixthShown = true, afterScroll[2] = {true, false};
    int barMax = 0;
    Drive([&](HWND page) {
        HWND bar = GetDlgItem(page, kFeaturesFirstItem + 14);
        barThere = bar != 0;
        int low = 0;
        GetScrollRange(bar, SB_CTL, &low, &barMax);
        firstShown = IsWindowVisible(GetDlgItem(page, kFeaturesFirstItem + 0));
        sixthShown = IsWindowVisible(GetDlgItem(page, kFeaturesFirstItem + 5));
        SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), static_cast<LPARAM>(bar));
        afterScroll[0] = IsWindowVisible(GetDlgItem(page, kFeaturesFirstItem + 0));
        afterScroll[1] = IsWindowVisible(GetDlgItem(page, kFeaturesFirstItem + 6));
        SendDlgItemMessageA(page, kFeaturesFirstItem + 0, CB_SETCURSEL, 1, 0);   // Glossy
        Click(page, kFeaturesItemOK);
    });
    ASSERT_TRUE(RunPrintFeaturesPage(&data));
    EXPECT_TRUE(barThere);
    EXPECT_EQ(barMax, 2);                       // seven rows, five in view
    EXPECT_TRUE(firstShown);
    EXPECT_FALSE(sixthShown);
    EXPECT_FALSE(afterScroll[0]);
    EXPECT_TRUE(afterScroll[1]);
    ASSERT_EQ(data.features.size(), 7u);
    EXPECT_EQ(Choice(data.features[0]), "Glossy");
    EXPECT_EQ(Choice(data.features[6]), "A");   // the saved choice kept
}

// The fault this guards: without memory for the block the page stored no handle with a count
// of seven, and the job read seven entries of nothing. Now the alert tells and none is kept.
TEST_F(FeaturesPageTest, NoMemoryForTheSelectionsAlertsAndKeepsNone)
{
    const Compiled ppd(SevenOptions());
    PrintFeaturesPageData data;
    data.ppd = ppd.view;
    data.features = {Selection("MediaType", "Plain")};
    std::vector<std::string> alerts;
    Drive([&](HWND page) {
        NoteAlert(&alerts);
        lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
        Click(page, kFeaturesItemOK);
        lc::IgnoreCode(static_cast<lc::ErrCode>(lc::win::GlobalAllocFaults().Disarm()), "counted below");
    });
    EXPECT_TRUE(RunPrintFeaturesPage(&data));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("16385"), std::string::npos) << alerts[0];
    EXPECT_TRUE(data.features.empty());
}

TEST_F(FeaturesPageTest, WithoutOptionsThePageSaysWhy)
{
    struct Case {
        bool postScript;
        std::uint32_t first;
    } cases[] = {{true, kFeaturesNoOptionsString}, {false, kFeaturesNotPostScriptString}};
    for (const Case& c : cases) {
        PrintFeaturesPageData data;
        data.postScript = c.postScript;
        std::string lines[2];
        Drive([&](HWND page) {
            lines[0] = dialogtest::ItemText(page, kFeaturesItemNote1);
            lines[1] = dialogtest::ItemText(page, kFeaturesItemNote2);
            Click(page, kFeaturesItemOK);
        });
        ASSERT_TRUE(RunPrintFeaturesPage(&data));
        EXPECT_EQ(lines[0], lc::ResText(c.first));
        EXPECT_EQ(lines[1], lc::ResText(c.first + 1));
        EXPECT_TRUE(data.features.empty());
    }
}

// The proof box sets the record's placeholder bit and shows it again.
TEST_F(FeaturesPageTest, TheProofBoxOfThePrintDialogIsTheRecordsPlaceholderBit)
{
    for (const bool on : {true, false}) {
        PrintDialogData data;
        DefaultPrintRecord({}, &data.record);
        data.record.fileFlags = on ? 0 : kFilePlaceholders;
        data.printers = {"File - FILE:"};
        bool shown = !on;
        Drive([&](HWND dialog) {
            shown = PrintItemChecked(dialog, kPrintItemPlaceholders);
            Click(dialog, kPrintItemPlaceholders);
            Click(dialog, kPrintItemPrint);
        });
        ASSERT_TRUE(RunPrintDialog(&data));
        EXPECT_EQ(shown, !on);
        EXPECT_EQ((data.record.fileFlags & kFilePlaceholders) != 0, on);
    }
}

// On the page: saved choices that conflict are settled as it opens (the finish gives way); a
// staple chosen forbids gloss, and gloss picked then is not taken.
TEST_F(FeaturesPageTest, AChoiceMovesTheOptionItConflictsWith)
{
    const Compiled ppd(kConstrained);
    PrintFeaturesPageData data;
    data.ppd = ppd.view;
    data.features = {Selection("Finish", "Gloss"), Selection("Stapler", "Corner")};
    auto choose = [](HWND page, int row, int item) {
        SendDlgItemMessageA(page, kFeaturesFirstItem + row, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(kFeaturesFirstItem + row, CBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(page, kFeaturesFirstItem + row)));
    };
    std::string finishShown, finishAfter;
    Drive([&](HWND page) {
        finishShown = dialogtest::ItemText(page, kFeaturesFirstItem + 0);
        choose(page, 0, 2);   // the finish's items: no choice, Gloss, Matte
        choose(page, 1, 1);   // the stapler's: no choice, Edge, Corner, Off
        choose(page, 0, 1);   // gloss, forbidden by the staple
        finishAfter = dialogtest::ItemText(page, kFeaturesFirstItem + 0);
        Click(page, kFeaturesItemOK);
    });
    ASSERT_TRUE(RunPrintFeaturesPage(&data));
    EXPECT_EQ(finishShown, lc::ResText(kFeatureNoChoiceString));
    EXPECT_EQ(finishAfter, "Matte");
    ASSERT_EQ(data.features.size(), 2u);
    EXPECT_EQ(Choice(data.features[0]), "Matte");
    EXPECT_EQ(Choice(data.features[1]), "Edge");
}

// An installable option's choice is remembered for the description in the catalogue: the
// next opening shows it whatever the selections handed to the page say.
TEST_F(FeaturesPageTest, InstallableChoicesAreRememberedBetweenOpenings)
{
    PPDFolder folder("features-page");
    folder.Write("seven.ppd", SevenOptions());
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    const int position = FindPPDByNickName("Feature Test");
    ASSERT_GE(position, 0);
    const Compiled ppd(SevenOptions());
    std::string shown[2];
    for (int opening = 0; opening < 2; ++opening) {
        PrintFeaturesPageData data;
        data.ppd = ppd.view;
        data.catalogued = position;
        data.features = {Selection("Tray3", "False")};
        Drive([&](HWND page) {
            shown[opening] = dialogtest::ItemText(page, kFeaturesFirstItem + 2);
            if (opening == 0)   // the tray's items: Not Installed, Installed
                SendDlgItemMessageA(page, kFeaturesFirstItem + 2, CB_SETCURSEL, 1, 0);
            Click(page, kFeaturesItemOK);
        });
        ASSERT_TRUE(RunPrintFeaturesPage(&data));
        ASSERT_EQ(data.features.size(), 7u);
        EXPECT_EQ(Choice(data.features[2]), "True");
    }
    EXPECT_EQ(shown[0], "Not Installed");
    EXPECT_EQ(shown[1], "Installed");
}

}  // namespace
