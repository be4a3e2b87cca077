// The preferences record against the state record it mirrors, and the preferences dialog
// worked as a user would through scripted responders: nudge units that carry their default
// nudge along, the custom ruler step and the nudge fields refusing bad values with their
// field alerts, and the command storing only on OK.
#include "dialogs/Preferences.h"

#include "app/framework/DialogItems.h"
#include "platform/plugmgr/EventRecorder.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"

#include "app/framework/tests/DialogFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;
using dialogtest::Pump;
using testing::ElementsAre;

std::uint16_t WordAt(const DEFAULTSREC& record, std::size_t offset)
{
    std::uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&record) + offset, sizeof word);
    return word;
}
void SetWordAt(DEFAULTSREC* record, std::size_t offset, std::uint16_t word)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + offset, &word, sizeof word);
}

// One bit of the state record and the record's field it shows as.
struct BitRow {
    std::size_t offset;        // of the word in DEFAULTSREC
    std::uint16_t bit;
    std::size_t fieldOffset;   // of the 16- or 32-bit field in PrefsRecord
    std::uint16_t fieldValue;  // its value when the bit is set
};
constexpr BitRow kBits[] = {
    {0, 0x8000, offsetof(PrefsRecord, choice19), 1},
    {1420, 1u << 4, offsetof(PrefsRecord, optionA), 1},
    {1420, 1u << 5, offsetof(PrefsRecord, optionB), 1},
    {1420, 1u << 7, offsetof(PrefsRecord, flags), kPrefFlag1},
    {1420, 1u << 8, offsetof(PrefsRecord, flags), kPrefFlag2},
    {1420, 1u << 9, offsetof(PrefsRecord, flags), kPrefFlag3},
    {1420, 1u << 10, offsetof(PrefsRecord, flags), kPrefFlag4},
    {1420, 1u << 11, offsetof(PrefsRecord, flags), kPrefFlag5},
    {1420, 1u << 12, offsetof(PrefsRecord, flags), kPrefFlag6},
    {1420, 1u << 13, offsetof(PrefsRecord, flags), kPrefFlag7},
    {1422, 1u << 5, offsetof(PrefsRecord, flags), kPrefFlagEps},
    {1422, 1u << 4, offsetof(PrefsRecord, flags), kPrefFlag10},
    {2452, 1u << 3, offsetof(PrefsRecord, flags), kPrefFlag11},
};

// Each mirrored bit shows as its own field or flag and nothing else, and goes back to its own
// bit and nowhere else.
TEST(PrefsRecordTest, EachBitShowsAsItsOwnFlagAndGoesBackToItsOwnBit)
{
    for (const BitRow& row : kBits) {
        SCOPED_TRACE(testing::Message() << "word " << row.offset << " bit " << row.bit);
        DEFAULTSREC settings{};
        SetWordAt(&settings, row.offset, row.bit);
        PrefsRecord prefs{};
        PrefsRecordFromSettings(settings, &prefs);
        PrefsRecord expected{};
        std::memcpy(reinterpret_cast<std::uint8_t*>(&expected) + row.fieldOffset, &row.fieldValue,
                    sizeof row.fieldValue);
        EXPECT_EQ(std::memcmp(&prefs, &expected, sizeof prefs), 0);

        DEFAULTSREC back{};
        StorePrefsRecord(prefs, &back);
        EXPECT_EQ(std::memcmp(&back, &settings, sizeof back), 0);
    }
}

// A record read out of a state record full of values and written back leaves every byte as it
// was, but 920, which takes the value of 924; the bits the record does not carry stay, and the
// refresh request is never stored.
TEST(PrefsRecordTest, RoundTripKeepsEveryByteButTheCopyOf924)
{
    DEFAULTSREC settings{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&settings);
    for (std::size_t i = 0; i < sizeof settings; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    PrefsRecord prefs{};
    PrefsRecordFromSettings(settings, &prefs);
    EXPECT_EQ(prefs.measureUnit, WordAt(settings, 2350));
    EXPECT_EQ(prefs.verticalStep, WordAt(settings, 2358));
    EXPECT_EQ(prefs.textThreshold, WordAt(settings, 1426));
    EXPECT_EQ(prefs.graphicsDisplay, bytes[928]);
    EXPECT_EQ(prefs.firstNudge, WordAt(settings, 2244));
    EXPECT_EQ(prefs.secondNudgeUnit, WordAt(settings, 2246));
    EXPECT_EQ(prefs.imageResolution, WordAt(settings, 922));
    EXPECT_EQ(prefs.flags & kPrefFlagRefresh, 0);
    for (std::size_t i = 0; i < sizeof prefs.reserved46; ++i)
        EXPECT_EQ(prefs.reserved46[i], 0);

    prefs.flags |= kPrefFlagRefresh;
    DEFAULTSREC back = settings;
    StorePrefsRecord(prefs, &back);
    DEFAULTSREC expected = settings;
    SetWordAt(&expected, 920, WordAt(settings, 924));
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

TEST(PrefsRecordTest, DefaultNudgeOfEachUnit)
{
    const std::uint16_t expected[] = {20, 14, 14, 57, 21, 14, 1, 1};
    for (std::uint16_t unit = 0; unit < std::size(expected); ++unit)
        EXPECT_EQ(DefaultNudgeForUnit(unit), expected[unit]) << unit;
}

// Dialog 26 items the tests work.
constexpr int kMeasureItem = 7;
constexpr int kRulerItem = 9;
constexpr int kStepItem = 10;
constexpr int kFirstNudgeItem = 22;
constexpr int kFirstUnitItem = 23;
constexpr int kSecondNudgeItem = 25;
constexpr int kOptionAItem = 12;

// The user picks entry `index` of pop-up `item`.
void Pick(HWND dialog, int item, int index)
{
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE),
                 static_cast<LPARAM>(combo));
    Pump();
}
std::string Shown(HWND dialog, int item)
{
    const HWND combo = GetDlgItem(dialog, item);
    const auto at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[64] = {};
    if (at >= 0)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(text));
    return text;
}
// The text of string `id`, as the dialogs show it (code page 949).
std::string Res(std::uint16_t id)
{
    char text[64] = {};
    static_cast<void>(lc::GetResString(0, id, text, sizeof text));
    return text;
}
bool Open(HWND dialog)
{
    return IsWindow(dialog) && IsWindowVisible(dialog);
}

// No publication open: the state holds the application defaults, inches with the default
// inch nudge of 14 twips for both nudges.
class PreferencesDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallPreferencesDialogs());
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        CurrentPubChange change;
        *change = DocumentState{};
        DEFAULTSREC& s = change->settings;
        s.horizontalUnit = 1;
        s.verticalUnit = 1;
        s.verticalRulerStep = 240;
        s.unit2246 = 1;
        s.unit2248 = 1;
        s.prefDistance2242 = 14;
        s.prefDistance2244 = 14;
        s.prefByte928 = 2;
    }
    void TearDown() override
    {
        SetDialogProc(kPreferencesDialog, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        *CurrentPubChange() = DocumentState{};
        m_events.reset();
        DialogFixture::TearDown();
    }

    std::unique_ptr<lc::EventRecorder> m_events;
};

// Inches to millimetres with the default inch nudge in the field: the field takes the
// millimetre default (57 twips) and OK stores it with its unit; event 23 follows.
TEST_F(PreferencesDialogTest, ANudgeUnitChangeCarriesTheDefaultNudgeAlong)
{
    std::string unitShown, before, after;
    Drive([&](HWND dialog) {
        unitShown = Shown(dialog, kFirstUnitItem);
        before = ItemText(dialog, kFirstNudgeItem);
        Pick(dialog, kFirstUnitItem, 2);   // millimetres
        after = ItemText(dialog, kFirstNudgeItem);
        Click(dialog, IDOK);
    });
    PreferencesCommand();

    EXPECT_EQ(unitShown, Res(11741));   // inches
    EXPECT_NE(before, after);
    EXPECT_EQ(CurrentPub().settings.unit2248, 3);
    EXPECT_EQ(CurrentPub().settings.prefDistance2244, 57);
    EXPECT_EQ(CurrentPub().settings.prefDistance2242, 14);   // the other nudge kept exactly
    EXPECT_EQ(CurrentPub().settings.horizontalUnit, 1);
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventPreferencesChanged));
}

// A nudge the user typed is kept through a unit change, only shown in the new unit; the
// measurement pop-up takes the first nudge unit along while both were the same.
TEST_F(PreferencesDialogTest, TheMeasurementSystemTakesTheEqualNudgeUnitAlong)
{
    std::string unitAfter;
    Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, kFirstNudgeItem, "0.5");   // inches: 720 twips
        Pick(dialog, kMeasureItem, 2);                     // millimetres
        unitAfter = Shown(dialog, kFirstUnitItem);
        Click(dialog, IDOK);
    });
    PreferencesCommand();

    EXPECT_EQ(unitAfter, Res(11743));   // millimetres
    EXPECT_EQ(CurrentPub().settings.horizontalUnit, 3);
    EXPECT_EQ(CurrentPub().settings.unit2248, 3);
    EXPECT_EQ(CurrentPub().settings.prefDistance2244, 720);
}

// The custom ruler step (tenths of a point, 40..2560, stored doubled) and the nudge fields
// refuse what is out of range with their field alerts and keep the dialog open; the
// measurement system is the publication's again after each refusal.
TEST_F(PreferencesDialogTest, OutOfRangeValuesAreRefusedWithTheirFieldAlerts)
{
    struct Case {
        int item;
        const char* text;
        const char* alert;
    };
    const Case cases[] = {
        {kStepItem, "3.9", "8517:5237"},
        {kStepItem, "256.1", "8517:5237"},
        {kFirstNudgeItem, "abc", "8517:5205"},
        {kSecondNudgeItem, "30", "8517:5280"},   // 30 inches: beyond 32767 twips
    };
    std::vector<std::string> alerts;
    std::vector<bool> stayed;
    std::vector<std::uint16_t> units;
    std::string stepEnabledAfterTyping;
    Drive([&](HWND dialog) {
        for (const Case& c : cases) {
            if (c.item == kStepItem)
                SetDlgItemTextA(dialog, kStepItem, c.text);   // typing selects custom
            else
                SetDlgItemTextA(dialog, c.item, c.text);
            NoteAlert(&alerts);
            Click(dialog, IDOK);
            stayed.push_back(Open(dialog));
            units.push_back(CurrentPub().settings.horizontalUnit);
            SetDlgItemTextA(dialog, kStepItem, "12");
            SetDlgItemTextA(dialog, kFirstNudgeItem, "0.01");
            SetDlgItemTextA(dialog, kSecondNudgeItem, "0.01");
        }
        SetDlgItemTextA(dialog, kStepItem, "4");
        CheckDlgButton(dialog, kOptionAItem, BST_CHECKED);
        Click(dialog, IDOK);
    });
    PreferencesCommand();

    EXPECT_THAT(alerts, ElementsAre("8517:5237", "8517:5237", "8517:5205", "8517:5280"));
    EXPECT_THAT(stayed, ElementsAre(true, true, true, true));
    EXPECT_THAT(units, ElementsAre(1, 1, 1, 1));
    const DEFAULTSREC& s = CurrentPub().settings;
    EXPECT_EQ(s.verticalUnit, kCustomRulerUnit);
    EXPECT_EQ(s.verticalRulerStep, 80);
    EXPECT_EQ(s.options1420 & (1u << 4), 1u << 4);
}

// Cancel stores nothing and tells no plug-in.
TEST_F(PreferencesDialogTest, CancelStoresNothing)
{
    const DEFAULTSREC before = CurrentPub().settings;
    Drive([&](HWND dialog) {
        Pick(dialog, kRulerItem, 5);
        SetDlgItemTextA(dialog, kStepItem, "20");
        Pick(dialog, kFirstUnitItem, 3);
        Click(dialog, IDCANCEL);
    });
    PreferencesCommand();

    EXPECT_EQ(std::memcmp(&before, &CurrentPub().settings, sizeof before), 0);
    EXPECT_TRUE(m_events->EventNumbers().empty());
}

}  // namespace

namespace {

// Dialog 68's items the tests work.
constexpr int kThresholdItem = 3;
constexpr int kThresholdOnItem = 4;
constexpr int kStorySizeItem = 5;
constexpr int kValue924Item = 6;
constexpr int kResolutionItem = 7;
constexpr int kValue926Item = 9;
constexpr int kNoResolutionItem = 14;
constexpr int kEpsItem = 19;

class MorePreferencesTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InstallPreferencesDialogs());
        m_prefs.textThreshold = 9;
        m_prefs.storySize = 120;
        m_prefs.value924 = 64;
        m_prefs.value926 = 256;
        m_prefs.imageResolution = 100;
    }
    void TearDown() override
    {
        SetDialogProc(kMorePreferencesDialog, nullptr);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
        DialogFixture::TearDown();
    }

    PrefsRecord m_prefs{};
};

// Each field's range: the value refused with its own reason and the dialog kept open, the
// then good values stored, string 10540's text reading as 50.
TEST_F(MorePreferencesTest, OutOfRangeValuesAreRefusedWithTheirReasons)
{
    struct Case {
        int item;
        const char* text;
        const char* alert;
    };
    const Case cases[] = {
        {kValue924Item, "7", "8517:5265"},    {kValue924Item, "1025", "8517:5265"},
        {kValue926Item, "63", "8517:5266"},   {kStorySizeItem, "3.9", "8517:5206"},
        {kStorySizeItem, "72.1", "8517:5206"}, {kThresholdItem, "32768", "8517:5244"},
    };
    std::vector<std::string> alerts;
    std::vector<bool> stayed;
    std::string resolutionShown;
    Drive([&](HWND dialog) {
        resolutionShown = ItemText(dialog, kResolutionItem);
        for (const Case& c : cases) {
            const std::string kept = ItemText(dialog, c.item);
            SetDlgItemTextA(dialog, c.item, c.text);
            NoteAlert(&alerts);
            Click(dialog, IDOK);
            stayed.push_back(Open(dialog));
            SetDlgItemTextA(dialog, c.item, kept.c_str());
        }
        SetDlgItemTextA(dialog, kValue924Item, "1024");
        SetDlgItemTextA(dialog, kValue926Item, "64");
        SetDlgItemTextA(dialog, kStorySizeItem, "4");
        SetDlgItemTextA(dialog, kResolutionItem, Res(10540).c_str());
        Click(dialog, kThresholdOnItem);   // off
        Pick(dialog, kEpsItem, 1);         // the second entry
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&m_prefs, kMorePreferencesDialog), 1);

    EXPECT_EQ(resolutionShown, Res(10539));
    EXPECT_THAT(alerts, ElementsAre("8517:5265", "8517:5265", "8517:5266", "8517:5206",
                                    "8517:5206", "8517:5244"));
    EXPECT_THAT(stayed, ElementsAre(true, true, true, true, true, true));
    EXPECT_EQ(m_prefs.value924, 1024);
    EXPECT_EQ(m_prefs.value926, 64);
    EXPECT_EQ(m_prefs.storySize, 40);
    EXPECT_EQ(m_prefs.imageResolution, 50);
    EXPECT_EQ(m_prefs.textThreshold, 32767);
    EXPECT_EQ(m_prefs.flags & kPrefFlagEps, kPrefFlagEps);
}

// The radio of item 14 stores resolution 0 whatever the pop-up shows; Cancel leaves the record.
TEST_F(MorePreferencesTest, NoResolutionStoresZeroAndCancelKeepsTheRecord)
{
    Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, kValue924Item, "100");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunDialog(&m_prefs, kMorePreferencesDialog), 0);
    EXPECT_EQ(m_prefs.value924, 64);

    Drive([&](HWND dialog) {
        Click(dialog, kNoResolutionItem);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&m_prefs, kMorePreferencesDialog), 1);
    EXPECT_EQ(m_prefs.imageResolution, 0);
    EXPECT_EQ(m_prefs.textThreshold, 9);
}

}  // namespace
