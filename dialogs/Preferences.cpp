/*
 * Carries the program's preferences from the publication's settings into a flat PrefsRecord, lets
 * two dialogs edit that record and writes it back. PreferencesCommand runs the whole path:
 * GetPrefsRecord fills a local record, the dialog procedures change it, and only an OK in the main
 * dialog reaches ApplyPrefsRecord, which stores it, refreshes the display and marks the store
 * modified. The second dialog is opened from the first on the same record, so its OK alone changes
 * nothing in the publication. Nudge fields have units of their own, which the code obtains by
 * switching the publication's horizontal unit for the length of one call.
 * InstallPreferencesDialogs has to register both procedures before the command can use them.
 */
#include "dialogs/Preferences.h"

#include "app/framework/DialogItems.h"
#include "app/framework/PopupLists.h"
#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Paint.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "view/DrawPipeline.h"
#include "view/Rulers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Ties a check box of the second dialog to one bit of PrefsRecord::flags. MoreInit and MoreOk both
// walk the table, so a box added to it is shown and read back with no other change.
struct CheckFlag {
    int item;
    std::uint16_t flag;
};
constexpr CheckFlag kMoreChecks[] = {{8, kPrefFlag7},  {10, kPrefFlag6}, {11, kPrefFlag5},
                                     {12, kPrefFlag3}, {13, kPrefFlag2}, {20, kPrefFlag10}};
// A pop-up of the second dialog with the name LoadPopupInfo is given for it. The same table drives
// the release in FreeMorePopups, which keeps loading and freeing matched.
struct NamedPopup {
    int item;
    const char* name;
};
constexpr NamedPopup kMorePopups[] = {{kMoreItemStoryFont, "font"},
                                      {kMoreItemStorySize, "size"},
                                      {kMoreItemEps, "popeps"},
                                      {kMoreItemResolution, "bitmapres"}};
constexpr std::uint16_t kFullResolutionString = 10539;   // 0 or 100
constexpr std::uint16_t kHalfResolutionString = 10540;   // 50
// The value of textThreshold that means no threshold. It is stored like a number, so MoreInit must
// test for it before showing the field.
constexpr std::uint16_t kThresholdOff = 32767;
constexpr std::int16_t kReasonThreshold = 5244;
constexpr std::int16_t kReasonStorySize = 5206;
constexpr std::int16_t kReasonValue924 = 5265;
constexpr std::int16_t kReasonValue926 = 5266;

constexpr std::int16_t kPrefsContext = 8517;
constexpr std::int16_t kReasonStep = 5237;
constexpr std::int16_t kReasonNudge = 5280;
constexpr std::int32_t kMinStep = 40;      // tenths of a point; stored doubled (twips)
// In tenths of a point the step runs from 4.0 to 256.0 points, so the stored twips run from 80 to
// 5120 and fit the 16-bit field.
constexpr std::int32_t kMaxStep = 2560;
// Also the upper bound of the resolution, value926 and threshold fields; whatever passes it fits
// the record's unsigned 16-bit members without loss.
constexpr std::int32_t kMaxNudge = 32767;

// The entries of the unit pop-ups, in order, and those of the vertical ruler pop-up. The text
// of unit code u is string kUnitEntryString + u.
constexpr std::uint16_t kUnitEntries[] = {1, 2, 3, 0, 4, 5};
// The position in this table is the pop-up index, so the order can change freely as long as both
// filling and reading use the same table. The custom entry, at index 5, exists only for the
// vertical ruler.
constexpr std::uint16_t kRulerEntries[] = {1, 2, 3, 0, 4, kCustomRulerUnit, 5};
constexpr std::uint16_t kUnitEntryString = 11740;

// Bits of DEFAULTSREC that the record mirrors.
constexpr std::uint16_t kChoice19Bit = 0x8000;   // word 0
constexpr std::uint16_t kOptionABit = 1u << 4;   // word 1420
constexpr std::uint16_t kOptionBBit = 1u << 5;
// Pairs a flag of the record with the bit that holds it in a settings word. The two positions are
// independent, and one flags member gathers bits from three different words.
struct BitPair {
    std::uint16_t flag;
    std::uint16_t bit;
};
constexpr BitPair k1420Flags[] = {{kPrefFlag1, 1u << 7},  {kPrefFlag2, 1u << 8},
                                  {kPrefFlag3, 1u << 9},  {kPrefFlag4, 1u << 10},
                                  {kPrefFlag5, 1u << 11}, {kPrefFlag6, 1u << 12},
                                  {kPrefFlag7, 1u << 13}};
// No table here contains kPrefFlagRefresh. That flag therefore lives only in the record, as a
// message to ApplyPrefsRecord, and never reaches the settings.
constexpr BitPair k1422Flags[] = {{kPrefFlagEps, 1u << 5}, {kPrefFlag10, 1u << 4}};
constexpr BitPair k2452Flags[] = {{kPrefFlag11, 1u << 3}};

// Collects the record flags whose bits are set in a settings word. With k1420Flags, a word of
// 0x0180 has bits 7 and 8 set and yields kPrefFlag1 | kPrefFlag2; bits outside the table are
// ignored.
std::uint16_t FlagsFrom(std::uint16_t word, const BitPair* pairs, std::size_t count)
{
    std::uint16_t flags = 0;
    for (std::size_t i = 0; i < count; ++i)
        if ((word & pairs[i].bit) != 0)
            flags |= pairs[i].flag;
    return flags;
}

// The reverse of FlagsFrom: each bit named in the table is cleared and then set again if its flag
// is on. Other bits of the word pass through unchanged, which matters because the settings words
// hold more than these preferences.
std::uint16_t WordWith(std::uint16_t word, std::uint16_t flags, const BitPair* pairs,
                       std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        word = static_cast<std::uint16_t>(word & ~pairs[i].bit);
        if ((flags & pairs[i].flag) != 0)
            word |= pairs[i].bit;
    }
    return word;
}

// The complement is computed as int, so the result is cast back to 16 bits. Bits other than the
// given one are kept.
std::uint16_t WithBit(std::uint16_t word, std::uint16_t bit, bool on)
{
    return static_cast<std::uint16_t>(on ? (word | bit) : (word & ~bit));
}

// The publication's measurement system switched to `unit` while the scope lives.
class UnitSwitch {
public:
    // The old unit is saved by the member initialiser, before the body overwrites it. Keep the
    // scope to the single formatting or parsing call, since code run inside it sees the temporary
    // unit as the publication's own.
    explicit UnitSwitch(std::uint16_t unit) : m_saved(CurrentPub().settings.horizontalUnit)
    {
        CurrentPubChange()->settings.horizontalUnit = unit;
    }
    // Restoring in the destructor covers early returns such as the one in ParseMeasureInUnit.
    ~UnitSwitch() { CurrentPubChange()->settings.horizontalUnit = m_saved; }
    // A copy would restore the saved unit a second time, possibly after another switch had begun.
    UnitSwitch(const UnitSwitch&) = delete;
    UnitSwitch& operator=(const UnitSwitch&) = delete;

private:
    std::uint16_t m_saved;
};

// Event packs the item number in its low word and the notification code in its high word. Both
// must match, so other notifications of the same control fall through.
bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return LOWORD(event) == item && HIWORD(event) == code;
}

void FillUnitPopup(DialogContext* context, int item, const std::uint16_t* entries,
                   std::size_t count, std::uint16_t selected)
{
    DlgPopupReset(context, item);
    // Stays -1 when the recorded code is not among the entries. PopupUnit then falls back to the
    // recorded code, so an unlisted value is not replaced merely by opening the dialog and
    // pressing OK.
    int index = -1;
    for (std::size_t i = 0; i < count; ++i) {
        char text[64] = {};
        // The string number follows the unit code, not the position: the first entry has code 1
        // and takes string 11741, the fourth has code 0 and takes 11740. A missing string still
        // adds an entry, shown as "?", because skipping it would shift the later indices away from
        // the table.
        if (lc::GetResString(0, static_cast<std::uint16_t>(kUnitEntryString + entries[i]), text,
                             sizeof text) == 0)
            std::strcpy(text, "?");
        DlgPopupAdd(context, item, text);
        if (entries[i] == selected)
            index = static_cast<int>(i);
    }
    DlgPopupSetSel(context, item, index);
}

// The unit code of the entry selected; `fallback` when none is.
std::uint16_t PopupUnit(DialogContext* context, int item, const std::uint16_t* entries,
                        std::size_t count, std::uint16_t fallback)
{
    const int index = DlgPopupGetSel(context, item);
    return index >= 0 && static_cast<std::size_t>(index) < count ? entries[index] : fallback;
}

// The nudge field's value: the record's own while the field shows it unchanged (the field's
// rounding would lose it), else what the field reads; the record's when it reads nothing.
std::int32_t NudgeShown(DialogContext* context, int item, std::uint16_t unit,
                        std::uint16_t recorded)
{
    char shown[64] = {};
    char typed[64] = {};
    {
        // Formats the recorded length just as the field would show it in this unit, so that equal
        // text means the user has not altered it. The inner scope puts the publication's unit back
        // before the field is read.
        UnitSwitch in(unit);
        FormatRulerLength(recorded, false, shown, sizeof shown);
    }
    GetDlgText(context, item, typed, sizeof typed);
    std::int32_t value = recorded;
    if (std::strcmp(shown, typed) != 0 && !ParseMeasureInUnit(context, item, unit, &value))
        value = recorded;
    return value;
}

// A nudge unit pop-up changed: the field shown again in the new unit, the old unit's default
// nudge becoming the new unit's.
void ChangeNudgeUnit(DialogContext* context, int field, std::uint16_t newUnit,
                     std::uint16_t* unit, std::uint16_t* nudge)
{
    // Must be read while *unit still holds the old unit, since the text in the field is written in
    // it. Going from unit 0 to unit 3, an untouched default of 20 becomes 57, while a nudge of 100
    // stays 100 and is only shown differently.
    std::int32_t value = NudgeShown(context, field, *unit, *nudge);
    if (value == DefaultNudgeForUnit(*unit))
        value = DefaultNudgeForUnit(newUnit);
    *unit = newUnit;
    *nudge = static_cast<std::uint16_t>(value);
    ShowMeasureInUnit(context, field, newUnit, value);
}

void ShowStepState(DialogContext* context, std::uint16_t ruler)
{
    // The step counts only with the custom ruler unit; PreferencesOk likewise checks and stores it
    // only then.
    SetDlgItemState(context, kPrefsItemStep, ruler == kCustomRulerUnit ? kItemEnable : kItemDisable);
}

// Fills the controls from the record without changing it. Each nudge is shown in its own unit,
// which need not be the measurement unit.
std::int16_t PreferencesInit(DialogContext* context, PrefsRecord* prefs)
{
    FillUnitPopup(context, kPrefsItemMeasure, kUnitEntries, std::size(kUnitEntries),
                  prefs->measureUnit);
    FillUnitPopup(context, kPrefsItemRuler, kRulerEntries, std::size(kRulerEntries),
                  prefs->verticalRuler);
    // The record holds twips and the field takes tenths of a point, so 240 is passed as 120 and
    // reads as 12 points.
    SetDlgPointSize(context, kPrefsItemStep, prefs->verticalStep / 2);
    ShowStepState(context, prefs->verticalRuler);
    FillUnitPopup(context, kPrefsItemFirstUnit, kUnitEntries, std::size(kUnitEntries),
                  prefs->firstNudgeUnit);
    FillUnitPopup(context, kPrefsItemSecondUnit, kUnitEntries, std::size(kUnitEntries),
                  prefs->secondNudgeUnit);
    ShowMeasureInUnit(context, kPrefsItemFirstNudge, prefs->firstNudgeUnit, prefs->firstNudge);
    ShowMeasureInUnit(context, kPrefsItemSecondNudge, prefs->secondNudgeUnit, prefs->secondNudge);
    CheckDlgBox(context, kPrefsItemOptionA, prefs->optionA != 0 ? 1 : 0);
    CheckDlgBox(context, kPrefsItemOptionB, prefs->optionB != 0 ? 1 : 0);
    CheckDlgBox(context, kPrefsItemFlag4, (prefs->flags & kPrefFlag4) != 0 ? 1 : 0);
    // Values 1 to 3 pick the three radio buttons in order, so 3 gives the first item plus 2. A
    // value outside that range selects the first button, and OK then stores 1.
    const int graphics = prefs->graphicsDisplay >= 1 && prefs->graphicsDisplay <= 3
                             ? kPrefsItemGraphicsFirst + prefs->graphicsDisplay - 1
                             : kPrefsItemGraphicsFirst;
    CheckDlgRadio(context, kPrefsItemGraphicsFirst, kPrefsItemGraphicsLast, graphics);
    CheckDlgRadio(context, kPrefsItemChoice17, kPrefsItemChoice18,
                  prefs->choice17 != 0 ? kPrefsItemChoice18 : kPrefsItemChoice17);
    CheckDlgRadio(context, kPrefsItemChoice19, kPrefsItemChoice20,
                  prefs->choice19 != 0 ? kPrefsItemChoice20 : kPrefsItemChoice19);
    return kDlgNotHandled;
}

// Validates first and stores afterwards: a refused field returns kDlgHandled with the dialog still
// open and the record untouched by this call. Keep new checks above the first assignment to prefs.
std::int16_t PreferencesOk(DialogContext* context, PrefsRecord* prefs)
{
    // Read ahead of the other pop-ups because it decides whether the step field is checked. Any
    // text in that field is ignored under another ruler unit, and the recorded step is kept.
    const std::uint16_t ruler = PopupUnit(context, kPrefsItemRuler, kRulerEntries,
                                          std::size(kRulerEntries), prefs->verticalRuler);
    std::int32_t step = prefs->verticalStep / 2;
    if (ruler == kCustomRulerUnit &&
        GetDlgValueChecked(context, kPrefsItemStep, &step, kDlgValueTenths, kMinStep, kMaxStep,
                           kPrefsContext, kReasonStep) != 0)
        return kDlgHandled;
    std::int32_t first = 0;
    std::int32_t second = 0;
    // This pass exists for its range check and alert; the values it reads are replaced just below.
    // NudgeShown alone would silently fall back to the recorded nudge on unreadable text.
    if (!ParseMeasureFieldInUnit(context, kPrefsItemFirstNudge, prefs->firstNudgeUnit, &first) ||
        !ParseMeasureFieldInUnit(context, kPrefsItemSecondNudge, prefs->secondNudgeUnit, &second))
        return kDlgHandled;
    // Shown unchanged, a field keeps the record's exact value.
    first = NudgeShown(context, kPrefsItemFirstNudge, prefs->firstNudgeUnit, prefs->firstNudge);
    second = NudgeShown(context, kPrefsItemSecondNudge, prefs->secondNudgeUnit, prefs->secondNudge);

    prefs->measureUnit = PopupUnit(context, kPrefsItemMeasure, kUnitEntries, std::size(kUnitEntries),
                                   prefs->measureUnit);
    prefs->verticalRuler = ruler;
    if (ruler == kCustomRulerUnit)
        prefs->verticalStep = static_cast<std::uint16_t>(step * 2);
    prefs->firstNudge = static_cast<std::uint16_t>(first);
    prefs->secondNudge = static_cast<std::uint16_t>(second);
    prefs->optionA = IsDlgBoxChecked(context, kPrefsItemOptionA) ? 1 : 0;
    prefs->optionB = IsDlgBoxChecked(context, kPrefsItemOptionB) ? 1 : 0;
    prefs->flags = WithBit(prefs->flags, kPrefFlag4, IsDlgBoxChecked(context, kPrefsItemFlag4));
    // If no button is checked the record keeps its graphicsDisplay.
    for (int item = kPrefsItemGraphicsFirst; item <= kPrefsItemGraphicsLast; ++item)
        if (IsDlgBoxChecked(context, item))
            prefs->graphicsDisplay = static_cast<std::uint8_t>(item - kPrefsItemGraphicsFirst + 1);
    prefs->choice17 = IsDlgBoxChecked(context, kPrefsItemChoice18) ? 1 : 0;
    prefs->choice19 = IsDlgBoxChecked(context, kPrefsItemChoice20) ? 1 : 0;
    return kDlgEndOk;
}

void ShowThresholdState(DialogContext* context, bool on)
{
    SetDlgItemState(context, kMoreItemThreshold, on ? kItemEnable : kItemDisable);
}

// Loads the pop-ups before selecting in them, then shows the record. What is loaded here is
// released by FreeMorePopups, on OK and on Cancel alike.
std::int16_t MoreInit(DialogContext* context, const PrefsRecord* prefs)
{
    // A pop-up without its record stays empty; its field still shows the value.
    for (const NamedPopup& popup : kMorePopups)
        static_cast<void>(LoadPopupInfo(context, popup.item, popup.name));
    char font[kFontNameSize] = {};
    // A font number without a usable name selects nothing, and MoreOk then has no text to look up
    // unless the user picks a font.
    if (GetFontName(prefs->storyFont, font) && font[0] != '\0') {
        int entry = FindPopupItem(context, kMoreItemStoryFont, font);
        // Entries count from 1 and 0 means not found. A font missing from the list is appended,
        // then searched for again, because the insertion reports a status and not the new
        // position.
        if (entry == 0 &&
            InsertPopupItem(context, kMoreItemStoryFont, kPopupLastItem, font) == kPopupOk)
            entry = FindPopupItem(context, kMoreItemStoryFont, font);
        static_cast<void>(SetPopupSel(context, kMoreItemStoryFont, entry, 1));
    }
    SetDlgPointSize(context, kMoreItemStorySize, prefs->storySize);
    // Entry 1 stands for the flag clear and entry 2 for it set; MoreOk reads the same pair.
    static_cast<void>(SetPopupSel(context, kMoreItemEps, (prefs->flags & kPrefFlagEps) != 0 ? 2 : 1, 1));
    // 0 and 100 show the same text and are told apart by the radio buttons below. That leaves a
    // valid resolution in the field when the recorded value is 0, so the check in MoreOk passes.
    const std::uint16_t resolution = prefs->imageResolution;
    if (resolution == 0 || resolution == 100)
        SetDlgTextRes(context, kMoreItemResolution, kFullResolutionString);
    else if (resolution == 50)
        SetDlgTextRes(context, kMoreItemResolution, kHalfResolutionString);
    else
        SetDlgInt(context, kMoreItemResolution, resolution, false);
    CheckDlgRadio(context, kMoreItemNoResolution, kMoreItemResolutionShown,
                  resolution == 0 ? kMoreItemNoResolution : kMoreItemResolutionShown);
    const bool threshold = prefs->textThreshold != kThresholdOff;
    CheckDlgBox(context, kMoreItemThresholdOn, threshold ? 1 : 0);
    // The off value is not shown as a number; the disabled field reads 0 instead.
    SetDlgInt(context, kMoreItemThreshold, threshold ? prefs->textThreshold : 0, false);
    ShowThresholdState(context, threshold);
    SetDlgInt(context, kMoreItemValue924, prefs->value924, false);
    SetDlgInt(context, kMoreItemValue926, prefs->value926, false);
    for (const CheckFlag& check : kMoreChecks)
        CheckDlgBox(context, check.item, (prefs->flags & check.flag) != 0 ? 1 : 0);
    CheckDlgRadio(context, kMoreItemFlag1Set, kMoreItemFlag1Clear,
                  (prefs->flags & kPrefFlag1) != 0 ? kMoreItemFlag1Set : kMoreItemFlag1Clear);
    CheckDlgRadio(context, kMoreItemFlag11Clear, kMoreItemFlag11Set,
                  (prefs->flags & kPrefFlag11) != 0 ? kMoreItemFlag11Set : kMoreItemFlag11Clear);
    return kDlgNotHandled;
}

void FreeMorePopups(DialogContext* context)
{
    for (const NamedPopup& popup : kMorePopups)
        FreePopupInfo(context, popup.item);
}

// The resolution typed or chosen: string 10539's text is 100, string 10540's 50, else a number.
bool ReadResolution(DialogContext* context, std::int32_t* resolution)
{
    char text[64] = {};
    GetDlgText(context, kMoreItemResolution, text, sizeof text);
    // The two named choices are compared as text before any number is parsed, as their strings
    // need not be numeric. Typed numbers must lie in 1 to 32767, so 0 can come only from the radio
    // button.
    if (lc::ResText(kFullResolutionString) == text) {
        *resolution = 100;
        return true;
    }
    if (lc::ResText(kHalfResolutionString) == text) {
        *resolution = 50;
        return true;
    }
    return GetDlgValueChecked(context, kMoreItemResolution, resolution, kDlgValueInteger, 1,
                              kMaxNudge, kPrefsContext, kReasonOutOfRange) == 0;
}

// Reads and checks every numeric field before writing to the record. The conditions short-circuit,
// so the first refused field ends the checks, and the return leaves the dialog open with its
// pop-ups still loaded.
std::int16_t MoreOk(DialogContext* context, PrefsRecord* prefs)
{
    std::int32_t value924 = 0;
    std::int32_t resolution = 0;
    std::int32_t value926 = 0;
    std::int32_t size = 0;
    // Starts as the off value and is overwritten only if the box is checked, so an unchecked box
    // stores 32767 without reading the field.
    std::int32_t threshold = kThresholdOff;
    const bool thresholdOn = IsDlgBoxChecked(context, kMoreItemThresholdOn);
    if (GetDlgValueChecked(context, kMoreItemValue924, &value924, kDlgValueInteger, 8, 1024,
                           kPrefsContext, kReasonValue924) != 0 ||
        !ReadResolution(context, &resolution) ||
        GetDlgValueChecked(context, kMoreItemValue926, &value926, kDlgValueInteger, 64, kMaxNudge,
                           kPrefsContext, kReasonValue926) != 0 ||
        GetDlgValueChecked(context, kMoreItemStorySize, &size, kDlgValueTenths, 40, 720,
                           kPrefsContext, kReasonStorySize) != 0 ||
        (thresholdOn &&
         GetDlgValueChecked(context, kMoreItemThreshold, &threshold, kDlgValueInteger, 0,
                            kMaxNudge, kPrefsContext, kReasonThreshold) != 0))
        return kDlgHandled;
    prefs->value924 = static_cast<std::uint16_t>(value924);
    prefs->value926 = static_cast<std::uint16_t>(value926);
    // The typed resolution is checked even when this button is chosen, but then 0 is stored in its
    // place.
    prefs->imageResolution = IsDlgBoxChecked(context, kMoreItemNoResolution)
                                 ? 0
                                 : static_cast<std::uint16_t>(resolution);
    prefs->storySize = static_cast<std::uint16_t>(size);
    prefs->textThreshold = static_cast<std::uint16_t>(threshold);
    char font[kFontNameSize] = {};
    if (GetPopupText(context, kMoreItemStoryFont, font, sizeof font) > 0) {
        // A negative number means the name was not found; the recorded font then stays.
        const std::int16_t number = FindFontByName(font, 1);
        if (number >= 0)
            prefs->storyFont = number;
    }
    // Worked on as a copy so that flag 1 can still be compared with its earlier value in the
    // record. A refresh request from an earlier OK in the same session is carried along, even if
    // flag 1 has since been put back.
    std::uint16_t flags = prefs->flags;
    const int eps = GetPopupSel(context, kMoreItemEps);
    if (eps == 1 || eps == 2)
        flags = WithBit(flags, kPrefFlagEps, eps == 2);
    for (const CheckFlag& check : kMoreChecks)
        flags = WithBit(flags, check.flag, IsDlgBoxChecked(context, check.item));
    flags = WithBit(flags, kPrefFlag1, IsDlgBoxChecked(context, kMoreItemFlag1Set));
    flags = WithBit(flags, kPrefFlag11, IsDlgBoxChecked(context, kMoreItemFlag11Set));
    // A changed display feature asks for the display palette and the page drawn afresh.
    if ((flags & kPrefFlag1) != (prefs->flags & kPrefFlag1))
        flags |= kPrefFlagRefresh;
    prefs->flags = flags;
    // Comes after the last pop-up read; the font text and the EPS entry are needed above.
    FreeMorePopups(context);
    return kDlgEndOk;
}

}  // namespace

// Builds the record in a zeroed local and assigns it whole, so no field of an earlier record
// survives. A null target is ignored.
void PrefsRecordFromSettings(const DEFAULTSREC& s, PrefsRecord* prefs)
{
    if (!prefs)
        return;
    PrefsRecord p{};
    p.measureUnit = s.horizontalUnit;
    p.verticalRuler = s.verticalUnit;
    p.verticalStep = s.verticalRulerStep;
    p.setting2352 = s.prefWord2352;
    p.setting2354 = s.prefWord2354;
    p.textThreshold = s.prefWord1426;
    const std::uint16_t options = s.options1420;
    p.optionA = (options & kOptionABit) != 0 ? 1 : 0;
    p.optionB = (options & kOptionBBit) != 0 ? 1 : 0;
    p.choice17 = s.prefWord1430;
    p.graphicsDisplay = s.prefByte928;
    p.storyFont = s.prefFontNumber;
    p.storySize = s.prefTypeSize;
    p.choice19 = (s.options & kChoice19Bit) != 0 ? 1 : 0;
    p.flags = static_cast<std::uint16_t>(
        FlagsFrom(options, k1420Flags, std::size(k1420Flags)) |
        FlagsFrom(s.options1422, k1422Flags, std::size(k1422Flags)) |
        FlagsFrom(s.pageSideBits, k2452Flags, std::size(k2452Flags)));
    // The order is crossed: the second nudge and its unit come from 2242 and 2246, the first from
    // 2244 and 2248. StorePrefsRecord crosses them the same way, and the two must stay in step.
    p.secondNudge = s.prefDistance2242;
    p.firstNudge = s.prefDistance2244;
    p.secondNudgeUnit = s.unit2246;
    p.firstNudgeUnit = s.unit2248;
    p.value924 = s.prefWord924;
    p.value926 = s.prefWord926;
    p.imageResolution = s.prefWord922;
    *prefs = p;
}

// The mirror of PrefsRecordFromSettings. It writes into existing settings and must leave fields
// and bits the record does not carry as they are, hence the masked updates of the option words.
void StorePrefsRecord(const PrefsRecord& p, DEFAULTSREC* s)
{
    if (!s)
        return;
    s->horizontalUnit = p.measureUnit;
    s->verticalUnit = p.verticalRuler;
    s->verticalRulerStep = p.verticalStep;
    s->prefWord2352 = p.setting2352;
    s->prefWord2354 = p.setting2354;
    s->prefWord1426 = p.textThreshold;
    std::uint16_t options = s->options1420;
    options = WithBit(options, kOptionABit, p.optionA != 0);
    options = WithBit(options, kOptionBBit, p.optionB != 0);
    s->options1420 = WordWith(options, p.flags, k1420Flags, std::size(k1420Flags));
    s->options1422 = WordWith(s->options1422, p.flags, k1422Flags, std::size(k1422Flags));
    s->pageSideBits = WordWith(s->pageSideBits, p.flags, k2452Flags, std::size(k2452Flags));
    s->prefWord1430 = p.choice17;
    s->prefByte928 = p.graphicsDisplay;
    s->prefFontNumber = p.storyFont;
    s->prefTypeSize = p.storySize;
    s->options = WithBit(s->options, kChoice19Bit, p.choice19 != 0);
    s->prefDistance2242 = p.secondNudge;
    s->prefDistance2244 = p.firstNudge;
    s->unit2246 = p.secondNudgeUnit;
    s->unit2248 = p.firstNudgeUnit;
    s->prefWord924 = p.value924;
    // One preference feeds two settings words; only prefWord924 is read back into the record.
    s->prefWord920 = p.value924;
    s->prefWord926 = p.value926;
    s->prefWord922 = p.imageResolution;
}

void GetPrefsRecord(PrefsRecord* prefs)
{
    PrefsRecordFromSettings(CurrentPub().settings, prefs);
}

void ApplyPrefsRecord(const PrefsRecord* prefs)
{
    if (!prefs)
        return;
    // Both snapshots must be taken before the store below: the record to see which preferences
    // changed, the full settings to tell whether anything changed.
    PrefsRecord before{};
    GetPrefsRecord(&before);
    const DEFAULTSREC old = CurrentPub().settings;
    {
        // The change object ends with this block, before the ruler and drawing calls that follow.
        CurrentPubChange change;
        StorePrefsRecord(*prefs, &change->settings);
    }
    const PrefsRecord& p = *prefs;
    // A changed step counts as a unit change, so altering the step alone also resets and redraws
    // the rulers.
    const bool units = p.measureUnit != before.measureUnit ||
                       p.verticalRuler != before.verticalRuler ||
                       p.verticalStep != before.verticalStep;
    if (units)
        SetRulerUnits(p.measureUnit, p.verticalRuler);
    if (units || (p.flags & kPrefFlag11) != (before.flags & kPrefFlag11))
        InvalRulers();
    // The nudges are read where they are used, from the state record just written.
    bool redraw = (p.flags & kPrefFlagRefresh) != 0;
    if (p.graphicsDisplay != before.graphicsDisplay || p.value924 != before.value924 ||
        p.value926 != before.value926) {
        RefreshScreenSegDrawProcs();
        redraw = true;
    }
    // FIXME(story windows): the story editor windows shown again with a changed story font,
    // size or flags 2, 3 and 10 once the story windows can be refreshed from outside.
    if (redraw && PubWindow() != 0)
        InvalidateRect(PubWindow(), nullptr, FALSE);
    // Compares the whole settings record, so pressing OK without a change does not mark the
    // publication modified.
    if (std::memcmp(&old, &CurrentPub().settings, sizeof old) != 0)
        MarkPublicationStateChanged();
}

void MarkPublicationStateChanged()
{
    const DocumentState& state = CurrentPub();
    // With no store open, or with the defaults store itself as the current one, there is no
    // publication to mark.
    if (state.store != 0 && state.store != state.defaultsStore)
        lc::IgnoreCode(FSMarkModified(state.store),
                       "a store that cannot be marked has no publication to lose");
}

void PreferencesCommand()
{
    // The dialogs write into this local record while still open, for instance when a unit pop-up
    // changes. Cancel needs no undo, since the record is simply dropped.
    PrefsRecord prefs{};
    GetPrefsRecord(&prefs);
    if (RunDialog(&prefs, kPreferencesDialog) != 1)
        return;
    ApplyPrefsRecord(&prefs);
    // Sent after the settings are stored, so a handler that reads them finds the new values.
    LCSetupAndDispatchEvent(kEventPreferencesChanged, nullptr);
}

// Default nudge in twips for a unit code. ChangeNudgeUnit compares against it to recognise an
// unaltered default, so changing a number here also changes which stored nudges follow a unit
// change. Unlisted codes give 1.
std::uint16_t DefaultNudgeForUnit(std::uint16_t unit)
{
    switch (unit) {
    case 0: return 20;
    case 1:
    case 2:
    case 5: return 14;
    case 3: return 57;
    case 4: return 21;
    default: return 1;
    }
}

void ShowMeasureInUnit(DialogContext* context, int item, std::uint16_t unit, std::int32_t value)
{
    UnitSwitch in(unit);
    SetDlgMeasureH(context, item, value);
}

// The silent parser: unreadable, negative or too large input returns false, shows no alert and
// leaves *value as it was. ParseMeasureFieldInUnit is the counterpart for OK, with a context and
// reason for the alert.
bool ParseMeasureInUnit(DialogContext* context, int item, std::uint16_t unit,
                        std::int32_t* value)
{
    UnitSwitch in(unit);
    bool ok = false;
    const std::int32_t read = GetDlgMeasureLong(context, item, &ok);
    if (!ok || read < 0 || read > kMaxNudge)
        return false;
    *value = read;
    return true;
}

bool ParseMeasureFieldInUnit(DialogContext* context, int item, std::uint16_t unit,
                             std::int32_t* value)
{
    UnitSwitch in(unit);
    return GetDlgValueChecked(context, item, value, kDlgValueULength, 0, kMaxNudge,
                              kPrefsContext, kReasonNudge) == 0;
}

// Event 0 is the initialisation; later events are matched on item and notification first, then on
// the item alone. Null data leaves the event unhandled.
std::int16_t PreferencesDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* prefs = static_cast<PrefsRecord*>(data);
    if (!prefs)
        return kDlgNotHandled;
    if (event == 0)
        return PreferencesInit(context, prefs);
    if (IsCommand(event, kPrefsItemMeasure, CBN_SELCHANGE)) {
        const std::uint16_t unit = PopupUnit(context, kPrefsItemMeasure, kUnitEntries,
                                             std::size(kUnitEntries), prefs->measureUnit);
        // The first nudge follows the measurement unit only while the two agree, so a unit chosen
        // separately is kept. The test needs the old measureUnit, which is why it is updated
        // afterwards. The second nudge does not follow.
        if (prefs->measureUnit == prefs->firstNudgeUnit && unit != prefs->firstNudgeUnit) {
            ChangeNudgeUnit(context, kPrefsItemFirstNudge, unit, &prefs->firstNudgeUnit,
                            &prefs->firstNudge);
            FillUnitPopup(context, kPrefsItemFirstUnit, kUnitEntries, std::size(kUnitEntries), unit);
        }
        prefs->measureUnit = unit;
        return kDlgHandled;
    }
    if (IsCommand(event, kPrefsItemFirstUnit, CBN_SELCHANGE)) {
        ChangeNudgeUnit(context, kPrefsItemFirstNudge,
                        PopupUnit(context, kPrefsItemFirstUnit, kUnitEntries, std::size(kUnitEntries),
                                  prefs->firstNudgeUnit),
                        &prefs->firstNudgeUnit, &prefs->firstNudge);
        return kDlgHandled;
    }
    if (IsCommand(event, kPrefsItemSecondUnit, CBN_SELCHANGE)) {
        ChangeNudgeUnit(context, kPrefsItemSecondNudge,
                        PopupUnit(context, kPrefsItemSecondUnit, kUnitEntries,
                                  std::size(kUnitEntries), prefs->secondNudgeUnit),
                        &prefs->secondNudgeUnit, &prefs->secondNudge);
        return kDlgHandled;
    }
    if (IsCommand(event, kPrefsItemRuler, CBN_SELCHANGE)) {
        ShowStepState(context, PopupUnit(context, kPrefsItemRuler, kRulerEntries,
                                         std::size(kRulerEntries), prefs->verticalRuler));
        return kDlgHandled;
    }
    if (IsCommand(event, kPrefsItemStep, EN_CHANGE) && context->editState == kEditChanged) {
        // Editing the step selects the custom ruler entry. Its index is looked up rather than
        // fixed, so it stays right if kRulerEntries is reordered.
        const auto custom = std::find(std::begin(kRulerEntries), std::end(kRulerEntries),
                                      kCustomRulerUnit) -
                            std::begin(kRulerEntries);
        DlgPopupSetSel(context, kPrefsItemRuler, static_cast<int>(custom));
        ShowStepState(context, kCustomRulerUnit);
        return kDlgHandled;
    }
    switch (LOWORD(event)) {
    case IDOK: return PreferencesOk(context, prefs);
    case IDCANCEL: return kDlgEndCancel;
    case kPrefsItemMore:
        // The result can be dropped because MoreOk has already written its values to the shared
        // record, and a Cancel there writes none. Cancelling the main dialog later discards those
        // values too.
        if (HIWORD(event) == BN_CLICKED)
            static_cast<void>(RunDialog(prefs, kMorePreferencesDialog));
        return kDlgHandled;
    case kPrefsItemFontMap:
        // FIXME(font mapping): the font-mapping library's substitution dialog for the display
        // once platform/fontmap has one.
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

std::int16_t MorePreferencesDialogProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* prefs = static_cast<PrefsRecord*>(data);
    if (!prefs)
        return kDlgNotHandled;
    if (event == 0)
        return MoreInit(context, prefs);
    switch (LOWORD(event)) {
    case kMoreItemThresholdOn:
        ShowThresholdState(context, IsDlgBoxChecked(context, kMoreItemThresholdOn));
        return kDlgHandled;
    case IDOK: return MoreOk(context, prefs);
    // Cancel must release the pop-ups just as MoreOk does, since MoreInit loaded them.
    case IDCANCEL: FreeMorePopups(context); return kDlgEndCancel;
    default: return kDlgNotHandled;
    }
}

bool InstallPreferencesDialogs()
{
    // Both calls are made before the results are combined, so a failure of the first does not keep
    // the second from being installed.
    const bool main = SetDialogProc(kPreferencesDialog, &PreferencesDialogProc);
    const bool more = SetDialogProc(kMorePreferencesDialog, &MorePreferencesDialogProc);
    return main && more;
}
