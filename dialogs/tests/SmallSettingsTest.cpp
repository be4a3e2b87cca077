// The default frame options, hyphenation and six-way choice dialogs worked as a user would:
// values stored only on OK, out-of-range values refused with their field alerts while the
// dialog stays open, and OK waiting for a choice.
#include "dialogs/AddWordDialog.h"
#include "dialogs/FrameOptions.h"
#include "dialogs/SmallSettings.h"

#include "app/framework/tests/TestLanguages.h"
#include "dialogs/tests/SettingsDialogFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using settingsdialogs::Enabled;
using settingsdialogs::Open;
using settingsdialogs::TryRefused;
using testing::ElementsAre;

using SmallSettingsTest = SettingsDialogFixture;

// Bits 0-4 of word 2338 show in their five boxes and come back from them; the other bits of
// the word stay; a value beyond 32767 is refused; event 50 follows OK.
TEST_F(SmallSettingsTest, DefaultFrameOptionsKeepTheOtherBitsAndRefuseABadValue)
{
    {
        CurrentPubChange change;
        change->settings.guideOptions = 0x8005;   // bits 0 and 2, and bit 15 of another user
        change->settings.word2340 = 20;
    }
    std::vector<bool> boxes;
    std::string value;
    std::vector<std::string> alerts;
    bool stayed = false;
    Drive([&](HWND dialog) {
        for (int item : kDefaultFrameOptionItems)
            boxes.push_back(IsDlgButtonChecked(dialog, item) == BST_CHECKED);
        value = ItemText(dialog, kDefaultFrameValueItem);
        SetDlgItemTextA(dialog, kDefaultFrameValueItem, "32768");
        NoteAlert(&alerts);
        Click(dialog, IDOK);
        stayed = Open(dialog);
        CheckDlgButton(dialog, kDefaultFrameOptionItems[0], BST_UNCHECKED);
        CheckDlgButton(dialog, kDefaultFrameOptionItems[4], BST_CHECKED);
        SetDlgItemTextA(dialog, kDefaultFrameValueItem, "32767");
        Click(dialog, IDOK);
    });
    DefaultFrameOptionsCommand();

    EXPECT_THAT(boxes, ElementsAre(true, false, true, false, false));
    EXPECT_EQ(value, "20");
    EXPECT_THAT(alerts, ElementsAre("8544:5215"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(CurrentPub().settings.guideOptions, 0x8014);
    EXPECT_EQ(CurrentPub().settings.word2340, 32767);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventDefaultFrameOptions));
}

TEST_F(SmallSettingsTest, DefaultFrameOptionsCancelStoresNothing)
{
    CurrentPubChange()->settings.guideOptions = 0x0003;
    Drive([&](HWND dialog) {
        CheckDlgButton(dialog, kDefaultFrameOptionItems[3], BST_CHECKED);
        Click(dialog, IDCANCEL);
    });
    DefaultFrameOptionsCommand();
    EXPECT_EQ(CurrentPub().settings.guideOptions, 0x0003);
    EXPECT_TRUE(m_events->EventNumbers().empty());
}

// The zone (0..2880 twips) and the limit (1..255, or the text of string 10091 for none):
// each bad value refused with its alert, the dialog kept open, the record untouched until OK.
TEST_F(SmallSettingsTest, HyphenationRefusesOutOfRangeValuesWithTheirAlerts)
{
    CurrentPubChange()->settings.horizontalUnit = 0;   // picas: "0p12" is 12 points
    struct Case {
        const char* zone;
        const char* limit;
        const char* alert;
    };
    const Case cases[] = {
        {"12p1", "3", "8523:5206"},   // 2900 twips
        {"0p12", "0", "8523:5251"},
        {"0p12", "256", "8523:5251"},
        {"0p12", "x", "8523:5205"},
    };
    char none[64] = {};
    ASSERT_NE(lc::GetResString(0, 10091, none, sizeof none), 0);
    HyphenationRecord record{1, 2, 240, kHyphenNoLimit};
    std::vector<std::string> alerts;
    std::vector<bool> stayed;
    std::string limitShown;
    bool dependentOff = false;
    bool dependentOnAgain = false;
    int answer = 0;
    Drive([&](HWND dialog) {
        limitShown = ItemText(dialog, kHyphenLimitItem);
        Click(dialog, kHyphenOffItem);
        dependentOff = !Enabled(dialog, 7) && !Enabled(dialog, 8) && !Enabled(dialog, 9);
        Click(dialog, kHyphenOnItem);
        dependentOnAgain = Enabled(dialog, 7) && Enabled(dialog, 9);
        for (const Case& c : cases) {
            SetDlgItemTextA(dialog, kHyphenZoneItem, c.zone);
            SetDlgItemTextA(dialog, kHyphenLimitItem, c.limit);
            NoteAlert(&alerts);
            Click(dialog, IDOK);
            stayed.push_back(Open(dialog));
        }
        SetDlgItemTextA(dialog, kHyphenZoneItem, "0p18");
        SetDlgItemTextA(dialog, kHyphenLimitItem, "255");
        Click(dialog, kHyphenMethodLast);
        Click(dialog, IDOK);
    });
    answer = RunDialog(&record, kHyphenationDialog);

    EXPECT_EQ(limitShown, none);
    EXPECT_TRUE(dependentOff);
    EXPECT_TRUE(dependentOnAgain);
    EXPECT_THAT(alerts, ElementsAre("8523:5206", "8523:5251", "8523:5251", "8523:5205"));
    EXPECT_THAT(stayed, ElementsAre(true, true, true, true));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(record.zone, 360);
    EXPECT_EQ(record.limit, 255);
    EXPECT_EQ(record.method, 4);
    EXPECT_EQ(record.on, 1);
}

// The text of string 10091 typed back reads as no limit.
TEST_F(SmallSettingsTest, HyphenationNoLimitTextMeansNone)
{
    HyphenationRecord record{0, 0, 0, 3};
    char none[64] = {};
    ASSERT_NE(lc::GetResString(0, 10091, none, sizeof none), 0);
    Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, kHyphenLimitItem, none);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&record, kHyphenationDialog), 1);
    EXPECT_EQ(record.limit, kHyphenNoLimit);
    EXPECT_EQ(record.on, 0);
}

// A mixed value chooses no radio and OK stays disabled until one is chosen; a value comes back
// as its radio's number.
TEST_F(SmallSettingsTest, ChoiceWaitsForARadioWhenMixed)
{
    std::uint8_t value = kChoiceMixed;
    bool okBefore = true;
    bool okAfter = false;
    Drive([&](HWND dialog) {
        okBefore = Enabled(dialog, IDOK);
        Click(dialog, kChoiceFirstItem + 4);
        okAfter = Enabled(dialog, IDOK);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&value, kChoiceDialog), 1);
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(value, 4);

    std::uint8_t shown = 2;
    bool checked = false;
    Drive([&](HWND dialog) {
        checked = IsDlgButtonChecked(dialog, kChoiceFirstItem + 2) == BST_CHECKED &&
                  Enabled(dialog, IDOK);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunDialog(&shown, kChoiceDialog), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(shown, 2);
}

int Entries(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCOUNT, 0, 0));
}
int Chosen(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0));
}

class FrameOptionsDialogTest : public SettingsDialogFixture {
protected:
    void SetUp() override
    {
        SettingsDialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        CurrentPubChange()->settings.horizontalUnit = 0;   // picas
        m_record.opts.vAlign = kFrameOptMixed;
        m_record.opts.hAlign = 2;
        m_record.opts.insets[0] = 240;
        m_record.contentKind = 2;
        m_record.maxWidth = 1440;
        m_record.maxHeight = 720;
    }

    FrameOptionsRecord m_record{};
};

// A vertical alignment that differs keeps the fourth entry and selects it, a horizontal one
// that does not loses it; insets beyond the frame's width or height are refused with 8544 /
// 5206; OK with a differing alignment aligns both to the start.
TEST_F(FrameOptionsDialogTest, InsetsAreBoundByTheFrameAndADifferingAlignmentIsReset)
{
    std::vector<std::string> alerts;
    std::vector<bool> stayed;
    int verticalEntries = 0, verticalChosen = -1, horizontalEntries = 0, horizontalChosen = -1;
    std::string left;
    Drive([&](HWND dialog) {
        verticalEntries = Entries(dialog, kFrameVAlignItem);
        verticalChosen = Chosen(dialog, kFrameVAlignItem);
        horizontalEntries = Entries(dialog, kFrameHAlignItem);
        horizontalChosen = Chosen(dialog, kFrameHAlignItem);
        left = ItemText(dialog, kFrameInsetItems[0]);
        TryRefused(dialog,
                   {{kFrameInsetItems[0], "6p1"},    // 1460 twips: wider than the frame
                    {kFrameInsetItems[1], "3p1"},    // 740: taller than the frame
                    {kFrameInsetItems[3], "-0p1"}},
                   &alerts, &stayed);
        SetDlgItemTextA(dialog, kFrameInsetItems[0], "6p");
        SetDlgItemTextA(dialog, kFrameInsetItems[1], "3p");
        CheckDlgButton(dialog, kFrameKeepItem, BST_CHECKED);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&m_record, kFrameOptionsDialog), 1);

    EXPECT_EQ(verticalEntries, 4);
    EXPECT_EQ(verticalChosen, 3);
    EXPECT_EQ(horizontalEntries, 3);
    EXPECT_EQ(horizontalChosen, 2);
    EXPECT_EQ(left, "1p");
    EXPECT_THAT(alerts, ElementsAre("8544:5206", "8544:5206", "8544:5206"));
    EXPECT_THAT(stayed, ElementsAre(true, true, true));
    EXPECT_EQ(m_record.opts.insets[0], 1440);
    EXPECT_EQ(m_record.opts.insets[1], 720);
    EXPECT_EQ(m_record.opts.vAlign, 0);
    EXPECT_EQ(m_record.opts.hAlign, 0);
    EXPECT_EQ(m_record.opts.proportional, 1);
}

// Text content takes no alignment: both pop-ups disabled and the alignments left as they
// were; the keep box is only for graphics.
TEST_F(FrameOptionsDialogTest, TextContentLeavesTheAlignmentsAlone)
{
    m_record.contentKind = 1;
    bool alignmentsOff = false, keepOff = false;
    Drive([&](HWND dialog) {
        alignmentsOff = !Enabled(dialog, kFrameVAlignItem) && !Enabled(dialog, kFrameHAlignItem);
        keepOff = !Enabled(dialog, kFrameKeepItem);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&m_record, kFrameOptionsDialog), 1);
    EXPECT_TRUE(alignmentsOff);
    EXPECT_TRUE(keepOff);
    EXPECT_EQ(m_record.opts.vAlign, kFrameOptMixed);
    EXPECT_EQ(m_record.opts.hAlign, 2);
}

// Add word (item 15) runs the add-word dialog on the language text is checked in (German); the
// word typed goes into the user dictionary of the language chosen. No language, or a
// dictionary that refuses the word, is reported with 8528 / 8529, and the hyphenation dialog
// stays open either way.
struct WordOp {
    std::int16_t which, language;
    std::string word;
    std::int16_t mode;
};
std::vector<WordOp> g_wordOps;
std::int16_t g_wordOpAnswer = 0;

TEST_F(SmallSettingsTest, AddWordPutsTheWordTypedIntoTheChosenLanguagesDictionary)
{
    StoryEditorServices ling = popuptest::TestLanguages();
    ling.defaultLingLanguage = [] { return std::int16_t{4}; };
    ling.lingWordOp = [](std::int16_t which, std::int16_t language, const char* word,
                         std::int32_t length, std::int16_t mode) {
        g_wordOps.push_back({which, language, std::string(word, static_cast<std::size_t>(length)),
                             mode});
        return g_wordOpAnswer;
    };
    ASSERT_EQ(RegisterServices(ling), lc::kNoErr);
    InstallAddWordDialog();
    struct Case {
        int pick;            // the language entry picked in the add-word dialog, -1 none
        bool ok;             // OK, else Cancel
        std::int16_t answer; // the dictionary's answer
        std::vector<std::string> alerts;
        std::int16_t language;   // the language the word went to, 0 none
    };
    const Case cases[] = {
        {-1, true, 0, {}, 4},
        {1, true, 0, {}, 1},
        {-1, false, 0, {}, 0},
        {0, true, 0, {"8528:8529"}, 0},
        {-1, true, -1, {"8528:8529"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pick " << c.pick << " ok " << c.ok);
        g_wordOps.clear();
        g_wordOpAnswer = c.answer;
        HyphenationRecord record{1, 0, 240, kHyphenNoLimit};
        std::string proposed;
        std::vector<std::string> alerts;
        bool stayed = false;
        Drive([&](HWND dialog) {
            Drive([&](HWND addWord) {
                proposed = settingsdialogs::Shown(addWord, kAddWordItemLanguage);
                if (c.pick >= 0)
                    settingsdialogs::Pick(addWord, kAddWordItemLanguage, c.pick);
                SetDlgItemTextA(addWord, kAddWordItemWord, "hy~phen");
                Click(addWord, c.ok ? IDOK : IDCANCEL);
            });
            for (std::size_t i = 0; i < c.alerts.size(); ++i)
                NoteAlert(&alerts);
            Click(dialog, kHyphenAddWordItem);
            stayed = Open(dialog);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(RunDialog(&record, kHyphenationDialog), 0);
        EXPECT_EQ(proposed, "German");
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_TRUE(stayed);
        if (c.language == 0) {
            EXPECT_TRUE(g_wordOps.empty());
        } else {
            ASSERT_EQ(g_wordOps.size(), 1u);
            EXPECT_EQ(g_wordOps[0].which, 1) << "the user dictionary";
            EXPECT_EQ(g_wordOps[0].language, c.language);
            EXPECT_EQ(g_wordOps[0].word, "hy~phen");
            EXPECT_EQ(g_wordOps[0].mode, 1) << "added";
        }
    }
    SetDialogProc(kAddWordDialog, nullptr);
    UnregisterAllServices();
}

}  // namespace
