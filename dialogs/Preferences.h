// The preferences of the current publication (with none open, of the application defaults
// that stand in its place): a 60-byte PrefsRecord copied out of the publication state record,
// edited by the preferences dialog (26) and its "more" dialog (68), and written back on OK.
//
//   PrefsRecord prefs;
//   GetPrefsRecord(&prefs);
//   if (RunDialog(&prefs, kPreferencesDialog) == 1) ApplyPrefsRecord(&prefs);
//
// PreferencesCommand does just that and tells the plug-ins (event 23). The fields mirror
// words and bits of DEFAULTSREC one to one; each field's source is given beside it.
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

struct DEFAULTSREC;

inline constexpr int kPreferencesDialog = 26;
inline constexpr int kMorePreferencesDialog = 68;
inline constexpr std::int32_t kEventPreferencesChanged = 23;

// The items of dialog 26.
inline constexpr int kPrefsItemMore = 3;
inline constexpr int kPrefsItemFontMap = 4;
inline constexpr int kPrefsItemMeasure = 7;
inline constexpr int kPrefsItemRuler = 9;
inline constexpr int kPrefsItemStep = 10;
inline constexpr int kPrefsItemOptionA = 12;
inline constexpr int kPrefsItemOptionB = 13;
inline constexpr int kPrefsItemGraphicsFirst = 14;   // 14, 15, 16: graphics display 1, 2, 3
inline constexpr int kPrefsItemGraphicsLast = 16;
inline constexpr int kPrefsItemChoice17 = 17;
inline constexpr int kPrefsItemChoice18 = 18;
inline constexpr int kPrefsItemChoice19 = 19;
inline constexpr int kPrefsItemChoice20 = 20;
inline constexpr int kPrefsItemFirstNudge = 22;
inline constexpr int kPrefsItemFirstUnit = 23;
inline constexpr int kPrefsItemSecondNudge = 25;
inline constexpr int kPrefsItemSecondUnit = 26;
inline constexpr int kPrefsItemFlag4 = 27;

// The items of dialog 68.
inline constexpr int kMoreItemThreshold = 3;
inline constexpr int kMoreItemThresholdOn = 4;
inline constexpr int kMoreItemStorySize = 5;
inline constexpr int kMoreItemValue924 = 6;
inline constexpr int kMoreItemResolution = 7;
inline constexpr int kMoreItemValue926 = 9;
inline constexpr int kMoreItemNoResolution = 14;   // stores resolution 0
inline constexpr int kMoreItemResolutionShown = 15;
inline constexpr int kMoreItemFlag1Set = 16;
inline constexpr int kMoreItemFlag1Clear = 17;
inline constexpr int kMoreItemStoryFont = 18;
inline constexpr int kMoreItemEps = 19;
inline constexpr int kMoreItemFlag11Clear = 21;
inline constexpr int kMoreItemFlag11Set = 22;

// The vertical ruler's "custom step" unit.
inline constexpr std::uint16_t kCustomRulerUnit = 6;

// Bits of PrefsRecord::flags (the bit of DEFAULTSREC each mirrors beside it).
inline constexpr std::uint16_t kPrefFlag1 = 1u << 1;    // bit 7 of 1420: dialog 68 radio 16/17
inline constexpr std::uint16_t kPrefFlag2 = 1u << 2;    // bit 8 of 1420: dialog 68 check 13
inline constexpr std::uint16_t kPrefFlag3 = 1u << 3;    // bit 9 of 1420: dialog 68 check 12
inline constexpr std::uint16_t kPrefFlag4 = 1u << 4;    // bit 10 of 1420: dialog 26 check 27
inline constexpr std::uint16_t kPrefFlag5 = 1u << 5;    // bit 11 of 1420: dialog 68 check 11
inline constexpr std::uint16_t kPrefFlag6 = 1u << 6;    // bit 12 of 1420: dialog 68 check 10
inline constexpr std::uint16_t kPrefFlag7 = 1u << 7;    // bit 13 of 1420: dialog 68 check 8
inline constexpr std::uint16_t kPrefFlagEps = 1u << 8;  // bit 5 of 1422: pop-up "popeps"
// Asks ApplyPrefsRecord for a fresh display palette and a full redraw; never stored.
inline constexpr std::uint16_t kPrefFlagRefresh = 1u << 9;
inline constexpr std::uint16_t kPrefFlag10 = 1u << 10;  // bit 4 of 1422: dialog 68 check 20
inline constexpr std::uint16_t kPrefFlag11 = 1u << 11;  // bit 3 of 2452: dialog 68 radio 22/21

// The record, 60 bytes, zero-filled before use; the DEFAULTSREC byte each field mirrors is
// given beside it. Lengths are twips.
struct PrefsRecord {
    std::uint16_t measureUnit;      // 0: 2350, unit code
    std::uint16_t verticalRuler;    // 2: 2356, unit code or kCustomRulerUnit
    std::uint16_t verticalStep;     // 4: 2358, the custom step
    std::uint16_t setting2352;      // 6: 2352, carried
    std::uint16_t setting2354;      // 8: 2354, carried
    std::uint16_t textThreshold;    // 10: 1426, 32767 for off
    std::uint32_t optionA;          // 12: bit 4 of 1420 (0 / 1)
    std::uint32_t optionB;          // 16: bit 5 of 1420 (0 / 1)
    std::uint16_t choice17;         // 20: 1430, 0 or 1
    std::uint8_t graphicsDisplay;   // 22: 928, 1..3
    std::uint8_t reserved23;        // 23
    std::int16_t storyFont;         // 24: 2220, font number
    std::uint16_t storySize;        // 26: 2222, tenths of a point
    std::uint16_t choice19;         // 28: bit 15 of word 0 (0 / 1)
    std::uint16_t flags;            // 30: kPrefFlag...
    std::uint16_t secondNudge;      // 32: 2242, in units of secondNudgeUnit
    std::uint16_t firstNudge;       // 34: 2244, in units of firstNudgeUnit
    std::uint16_t secondNudgeUnit;  // 36: 2246
    std::uint16_t firstNudgeUnit;   // 38: 2248
    std::uint16_t value924;         // 40: 924 (also 920 when applied)
    std::uint16_t value926;         // 42: 926
    std::uint16_t imageResolution;  // 44: 922, percent; 0 for the radio of item 14
    std::uint8_t reserved46[14];    // 46
};
static_assert(sizeof(PrefsRecord) == 60);
static_assert(offsetof(PrefsRecord, optionA) == 12);
static_assert(offsetof(PrefsRecord, graphicsDisplay) == 22);
static_assert(offsetof(PrefsRecord, flags) == 30);
static_assert(offsetof(PrefsRecord, imageResolution) == 44);

// The record from `settings` as tabled above; the refresh request is always clear.
void PrefsRecordFromSettings(const DEFAULTSREC& settings, PrefsRecord* prefs);
// Writes every field of `prefs` into `settings` (the refresh request is not stored).
void StorePrefsRecord(const PrefsRecord& prefs, DEFAULTSREC* settings);

// The record of the current publication state (null: nothing).
void GetPrefsRecord(PrefsRecord* prefs);
// Writes `prefs` into the current publication state and brings the display up to date with
// what changed: the ruler units, the rulers, the screen drawing procedures and the page view;
// a publication whose preferences changed is marked modified. Null: nothing.
void ApplyPrefsRecord(const PrefsRecord* prefs);
// The current publication's store marked changed after its state record was (nothing while
// the state holds the application defaults: they are written when the program ends).
void MarkPublicationStateChanged();
// The Preferences command: dialog 26 on the current preferences, applied on OK and then
// plug-in event 23.
void PreferencesCommand();

// The nudge of `unit` in twips while none was typed: 20 picas, 14 inches, decimal inches and
// H units, 57 millimetres, 21 ciceros, 1 any other.
[[nodiscard]] std::uint16_t DefaultNudgeForUnit(std::uint16_t unit);

// A length field shown or read in `unit` rather than the publication's unit; the publication's
// measurement system is the same after the call as before, whatever the outcome.
void ShowMeasureInUnit(DialogContext* context, int item, std::uint16_t unit, std::int32_t value);
// Reads without an alert: false when the text is no length of 0..32767 twips.
bool ParseMeasureInUnit(DialogContext* context, int item, std::uint16_t unit,
                        std::int32_t* value);
// Reads with the field alert 8517 / 5280 (the field selected again) on a bad value.
bool ParseMeasureFieldInUnit(DialogContext* context, int item, std::uint16_t unit,
                             std::int32_t* value);

// The procedures of dialogs 26 and 68, on a PrefsRecord.
std::int16_t PreferencesDialogProc(DialogContext* context, void* data, std::uintptr_t event);
std::int16_t MorePreferencesDialogProc(DialogContext* context, void* data, std::uintptr_t event);
// Installs both procedures (once, at start-up); false when an entry does not take them.
bool InstallPreferencesDialogs();
