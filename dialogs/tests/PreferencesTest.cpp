// The preferences record against the state record it mirrors, and the preferences dialog
// worked as a user would through scripted responders: nudge units that carry their default
// nudge along, the custom ruler step and the nudge fields refusing bad values with their
// field alerts, and the command storing only on OK.
#include "dialogs/Preferences.h"

#include "dialogs/tests/SettingsDialogFixture.h"
#include "store/DefaultsRecord.h"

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
using settingsdialogs::Open;
using settingsdialogs::Pick;
using settingsdialogs::Res;
using settingsdialogs::Shown;
using settingsdialogs::TryRefused;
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

// No publication open: the state holds the application defaults, inches with the default
// inch nudge of 14 twips for both nudges.
class PreferencesDialogTest : public SettingsDialogFixture {
protected:
    void SetUp() override
    {
        SettingsDialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        CurrentPubChange change;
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
};

// Inches to millimetres with the default inch nudge in the field: the field takes the
// millimetre default (57 twips) and OK stores it with its unit; event 23 follows.
TEST_F(PreferencesDialogTest, ANudgeUnitChangeCarriesTheDefaultNudgeAlong)
{
    std::string unitShown, before, after;
    Drive([&](HWND dialog) {
        unitShown = Shown(dialog, kPrefsItemFirstUnit);
        before = ItemText(dialog, kPrefsItemFirstNudge);
        Pick(dialog, kPrefsItemFirstUnit, 2);   // millimetres
        after = ItemText(dialog, kPrefsItemFirstNudge);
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
        SetDlgItemTextA(dialog, kPrefsItemFirstNudge, "0.5");   // inches: 720 twips
        Pick(dialog, kPrefsItemMeasure, 2);                     // millimetres
        unitAfter = Shown(dialog, kPrefsItemFirstUnit);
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
        {kPrefsItemStep, "3.9", "8517:5237"},
        {kPrefsItemStep, "256.1", "8517:5237"},
        {kPrefsItemFirstNudge, "abc", "8517:5205"},
        {kPrefsItemSecondNudge, "30", "8517:5280"},   // 30 inches: beyond 32767 twips
    };
    std::vector<std::string> alerts;
    std::vector<bool> stayed;
    std::vector<std::uint16_t> units;
    std::string stepEnabledAfterTyping;
    Drive([&](HWND dialog) {
        for (const Case& c : cases) {
            if (c.item == kPrefsItemStep)
                SetDlgItemTextA(dialog, kPrefsItemStep, c.text);   // typing selects custom
            else
                SetDlgItemTextA(dialog, c.item, c.text);
            NoteAlert(&alerts);
            Click(dialog, IDOK);
            stayed.push_back(Open(dialog));
            units.push_back(CurrentPub().settings.horizontalUnit);
            SetDlgItemTextA(dialog, kPrefsItemStep, "12");
            SetDlgItemTextA(dialog, kPrefsItemFirstNudge, "0.01");
            SetDlgItemTextA(dialog, kPrefsItemSecondNudge, "0.01");
        }
        SetDlgItemTextA(dialog, kPrefsItemStep, "4");
        CheckDlgButton(dialog, kPrefsItemOptionA, BST_CHECKED);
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
        Pick(dialog, kPrefsItemRuler, 5);
        SetDlgItemTextA(dialog, kPrefsItemStep, "20");
        Pick(dialog, kPrefsItemFirstUnit, 3);
        Click(dialog, IDCANCEL);
    });
    PreferencesCommand();

    EXPECT_EQ(std::memcmp(&before, &CurrentPub().settings, sizeof before), 0);
    EXPECT_TRUE(m_events->EventNumbers().empty());
}

class MorePreferencesTest : public SettingsDialogFixture {
protected:
    void SetUp() override
    {
        SettingsDialogFixture::SetUp();
        m_prefs.textThreshold = 9;
        m_prefs.storySize = 120;
        m_prefs.value924 = 64;
        m_prefs.value926 = 256;
        m_prefs.imageResolution = 100;
    }

    PrefsRecord m_prefs{};
};

// Each field's range: the value refused with its own reason and the dialog kept open; then
// good values stored, string 10540's text reading as 50.
TEST_F(MorePreferencesTest, OutOfRangeValuesAreRefusedWithTheirReasons)
{
    std::vector<std::string> alerts;
    std::vector<bool> stayed;
    std::string resolutionShown;
    Drive([&](HWND dialog) {
        resolutionShown = ItemText(dialog, kMoreItemResolution);
        TryRefused(dialog,
                   {{kMoreItemValue924, "7"},
                    {kMoreItemValue924, "1025"},
                    {kMoreItemValue926, "63"},
                    {kMoreItemStorySize, "3.9"},
                    {kMoreItemStorySize, "72.1"},
                    {kMoreItemThreshold, "32768"}},
                   &alerts, &stayed);
        SetDlgItemTextA(dialog, kMoreItemValue924, "1024");
        SetDlgItemTextA(dialog, kMoreItemValue926, "64");
        SetDlgItemTextA(dialog, kMoreItemStorySize, "4");
        SetDlgItemTextA(dialog, kMoreItemResolution, Res(10540).c_str());
        Click(dialog, kMoreItemThresholdOn);   // off
        Pick(dialog, kMoreItemEps, 1);         // the second entry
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
        SetDlgItemTextA(dialog, kMoreItemValue924, "100");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunDialog(&m_prefs, kMorePreferencesDialog), 0);
    EXPECT_EQ(m_prefs.value924, 64);

    Drive([&](HWND dialog) {
        Click(dialog, kMoreItemNoResolution);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(RunDialog(&m_prefs, kMorePreferencesDialog), 1);
    EXPECT_EQ(m_prefs.imageResolution, 0);
    EXPECT_EQ(m_prefs.textThreshold, 9);
}

}  // namespace
