/*
 * Runs three dialogs over a type spec paired with a mask: character format, its type options, and
 * a short one for leading and track. A non-zero mask field means the value is known, a zero one
 * that the selection is mixed, and an edit marks its field known. RunTypeSpecsDialog copies the
 * caller's pair into a record, the dialog procedures edit that record, and it goes back to the
 * caller when the dialog ends with OK. Typed numbers stay in their fields until OK, where they are
 * checked, while picks and boxes change the record at once. InstallTypeSpecsDialogs registers the
 * procedures and the callbacks that fill the font, size and leading lists, so it has to come
 * before the first run.
 */
#include "dialogs/TypeSpecsDialog.h"

#include "app/framework/DialogItems.h"
#include "app/framework/PopupLists.h"
#include "color/ColorRecords.h"
#include "compose/FontList.h"
#include "compose/RuleSets.h"
#include "foundation/ResourceStrings.h"
#include "platform/store/Store.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "text/TypeCommands.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Shared by the procedures below and replaced as a whole by InstallTypeSpecsDialogs. Any callback
// may be null: it is tested before each call, and the list is then left as it stands.
TypeDialogFillers g_fillers;

// Marks a whole field known. Signed 16-bit mask fields take it through a cast, which gives -1, the
// value the tint mask is given directly.
constexpr std::uint16_t kAllBits = 0xFFFF;
// Case and position are each a choice of none or one of two bits within the shared style word, so
// a pick has to replace both bits of its pair and leave the rest of the word alone.
constexpr std::uint16_t kCaseBits = lc::kStyleAllCaps | lc::kStyleSmallCaps;
constexpr std::uint16_t kPositionBits = lc::kStyleSuperscript | lc::kStyleSubscript;
// The bits the six style boxes show, in item order 17 .. 22.
constexpr std::array<std::uint16_t, 6> kStyleBoxBits = {
    lc::kStyleBold,      lc::kStyleItalic,      lc::kStyleShadow,
    lc::kStyleUnderline, lc::kStyleStrikethru, lc::kStyleOutline};
// The bits the Normal box looks at: it shows checked only when all of them are known and clear. A
// style bit outside this mask has no influence on it.
constexpr std::uint16_t kStyleBoxMask = 0x011F;
// The track codes of the track pop-up's items 1 .. 6.
constexpr std::array<std::int8_t, 6> kTrackCodes = {lc::kTrackNone,  lc::kTrackVeryLoose,
                                                    lc::kTrackLoose, lc::kTrackNormal,
                                                    lc::kTrackTight, lc::kTrackVeryTight};
constexpr std::uint8_t kOption1 = 0x01;
constexpr std::uint8_t kOption2 = 0x02;

// The pop-ups of dialog 8 and the names they are bound by.
struct BoundPopup {
    int item;
    const char* name;
};
// InitTypeSpecs binds from this table and FreeTypePopups releases from it, so an entry added here
// gets both. The rule-set pop-up is not in it and is bound and freed by separate calls.
constexpr BoundPopup kTypePopups[] = {
    {kTypeItemFont, "font"},     {kTypeItemSize, "size"},     {kTypeItemLeading, "leading"},
    {kTypeItemSetWidth, "setwidth"}, {kTypeItemTint, "tint"}, {kTypeItemCase, "case"},
    {kTypeItemPosition, "position"}, {kTypeItemTrack, "track"}, {kTypeItemColor, "color"},
};

// Event 0 is the call that initialises a dialog, not a message from an item. Without the test its
// low word would match an item numbered 0.
bool IsItem(std::uintptr_t event, int item)
{
    return event != 0 && LOWORD(event) == item;
}
bool IsClick(std::uintptr_t event, int item)
{
    return IsItem(event, item) && HIWORD(event) == BN_CLICKED;
}

// A pop-up's event: the user picked an entry (its text then goes into the field) or typed.
bool IsPopupPick(const DialogContext* context, std::uintptr_t event)
{
    return context->subEvent == kSubPopupSelection || HIWORD(event) == CBN_SELCHANGE;
}
bool IsFieldTyped(std::uintptr_t event)
{
    return HIWORD(event) == CBN_EDITCHANGE;
}

// The pop-up's selected text put into its field and selected for typing.
void CopyPickIntoField(DialogContext* context, int item)
{
    // An entry without text, or no selection to read, leaves the field as it was. Selecting 0 to
    // 32767 covers the whole text, so the next key typed replaces the pick.
    char text[64] = {};
    if (GetPopupText(context, item, text, sizeof text) <= 0)
        return;
    SetDlgText(context, item, text);
    SelectDlgText(context, item, 0, 32767);
}

// The text of the pop-up field: the entry whose text it is selected, and the text set.
void ShowPopupText(DialogContext* context, int item, const char* text)
{
    // Entries count from 1, so 0 or less means the text is not in the list. The text is set last
    // and in either case, which lets a value such as an unlisted size still show in the field.
    const int found = FindPopupItem(context, item, text);
    if (found > 0)
        SetPopupSel(context, item, found, 1);
    SetDlgText(context, item, text);
}

// True when the field holds exactly the resource string, compared with regard to case. A resource
// that is missing or empty never matches, so a blank field is not taken for a word such as the
// automatic leading.
bool SameResText(const char* text, std::uint16_t id)
{
    char res[64] = {};
    return lc::GetResString(0, id, res, sizeof res) > 0 && std::strcmp(text, res) == 0;
}

// Both ways out of dialog 8 come through here. It must not run when OK is refused, because the
// dialog then stays open and goes on using its pop-ups.
void FreeTypePopups(DialogContext* context)
{
    for (const BoundPopup& p : kTypePopups)
        FreePopupInfo(context, p.item);
    FreePopupInfo(context, kTypeItemRuleSet);
}

// ---- the shell's lists ---------------------------------------------------------------------

void FillSizes(DialogContext* context, std::int16_t font)
{
    if (!g_fillers.fillSizePopup)
        return;
    LOGFONTA logFont{};
    char name[kFontNameSize] = {};
    // A negative font number, which stands for a mixed selection here, or one without a name gives
    // the filler a null font instead of a half-filled record.
    const bool known = font >= 0 && GetFontName(font, name) != nullptr;
    if (known) {
        // Overwrites the name just read with the substitute's, so the sizes listed are those of
        // the face that stands in for the font.
        GetFontSubstName(font, name);
        // A face name longer than the record's field is cut to it.
        std::snprintf(logFont.lfFaceName, sizeof logFont.lfFaceName, "%.*s",
                      static_cast<int>(sizeof logFont.lfFaceName - 1), name);
    }
    lc::IgnoreCode(static_cast<lc::ErrCode>(g_fillers.fillSizePopup(
                       context->window, kTypeItemSize, known ? &logFont : nullptr)),
                   "a list that cannot be filled stays empty; the field is typed");
}

// The size is in tenths of a point, and 0 says that it is unknown or mixed. The item is a
// parameter because dialogs 8 and 55 each have a leading pop-up of their own.
void FillLeading(DialogContext* context, int item, std::uint16_t size)
{
    if (!g_fillers.fillLeadingPopup)
        return;
    lc::IgnoreCode(
        static_cast<lc::ErrCode>(g_fillers.fillLeadingPopup(context->window, size, item)),
        "a list that cannot be filled stays empty; the field is typed");
}

// The size typed into the field in tenths, 0 when it is no size.
std::uint16_t TypedSize(DialogContext* context)
{
    const std::int32_t size = GetDlgTenths(context, kTypeItemSize);
    // The range test comes before the cast, so a large number cannot wrap into a plausible 16-bit
    // size. A typed 12.5 gives 125; text that reads as zero, negative or above the maximum gives
    // 0.
    return size > 0 && size <= kTypeSizeMax ? static_cast<std::uint16_t>(size) : 0;
}

// ---- the line-breaking rule sets -------------------------------------------------------------

// Entry n + 1 of the pop-up is record n of the publication's rule-set list.
void FillRuleSets(DialogContext* context)
{
    ClearPopupItems(context, kTypeItemRuleSet);
    const HSTORELIST list = CurrentPub().ruleSets;
    // The element size must equal the structure's, since each read below copies one whole element
    // into a RuleSetEntry on the stack.
    if (list == 0 || FSGetListElementSize(list) != sizeof(RuleSetEntry))
        return;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // The bound keeps both the record number and its entry, one higher, within 16 bits: the last
    // possible record 32766 becomes entry 32767.
    for (std::int32_t i = 0; i < count && i < 32767; ++i) {
        RuleSetEntry entry{};
        // Filling stops at an unreadable record rather than skipping it. A skipped one would shift
        // the later entries and break the rule that entry n + 1 is record n.
        if (FSReadBytes(list, i, 1, &entry) != lc::kNoErr)
            return;
        // Forces an end on the stored name, which may fill its whole field.
        entry.name[kRuleSetNameSize - 1] = '\0';
        InsertPopupItem(context, kTypeItemRuleSet, kPopupLastItem, entry.name);
    }
}

// The record of the rule set named by the field (compared without regard to case), -1 none.
std::int32_t RuleSetNamed(DialogContext* context)
{
    char text[kRuleSetNameSize] = {};
    GetDlgText(context, kTypeItemRuleSet, text, sizeof text);
    const HSTORELIST list = CurrentPub().ruleSets;
    if (list == 0 || FSGetListElementSize(list) != sizeof(RuleSetEntry))
        return -1;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count && i < 32767; ++i) {
        RuleSetEntry entry{};
        if (FSReadBytes(list, i, 1, &entry) != lc::kNoErr)
            return -1;
        entry.name[kRuleSetNameSize - 1] = '\0';
        if (strcasecmp(entry.name, text) == 0)
            return i;
    }
    return -1;
}

// ---- 8: character format -------------------------------------------------------------------

// What the procedure keeps while dialog 8 runs.
struct TypeSpecsRun {
    TypeSpecsRecord* record = nullptr;
    std::vector<std::int16_t> colors;   // entry n + 1 of the colour pop-up
};

// The reverse box stands for text in the paper colour. A mixed colour does not count as paper,
// whatever number the value happens to hold.
bool ColorIsKnownPaper(const TypeSpecsRecord& r)
{
    return r.mask.color != 0 && r.value.color == lc::kColorPaper;
}

// The style boxes, Normal and the reverse box as the value and mask stand.
void ShowStyleBoxes(DialogContext* context, const TypeSpecsRecord& r)
{
    // Normal needs each of the masked bits known as well as clear. With bold known and off but
    // italic mixed, the value may show no style at all and Normal still stays unchecked.
    const bool allKnown = (r.mask.styleBits & kStyleBoxMask) == kStyleBoxMask;
    const bool none = (r.value.styleBits & kStyleBoxMask) == 0;
    const bool paper = ColorIsKnownPaper(r);
    CheckDlgBox(context, kTypeItemNormal, allKnown && none && !paper ? 1 : 0);
    for (std::size_t i = 0; i < kStyleBoxBits.size(); ++i) {
        const std::uint16_t bit = kStyleBoxBits[i];
        // State 2 is the mixed look and is decided by the mask before the value is consulted. If
        // only bold is known and it is on, the bold box gets 1 and the other five get 2.
        const int state = (r.mask.styleBits & bit) == 0 ? 2 : (r.value.styleBits & bit) ? 1 : 0;
        CheckDlgBox(context, kTypeItemFirstStyle + static_cast<int>(i), state);
    }
    CheckDlgBox(context, kTypeItemReverse, paper ? 1 : 0);
}

// A two-bit choice of the style word (case or position) as its pop-up shows it.
void ShowStyleChoice(DialogContext* context, int item, const TypeSpecsRecord& r,
                     std::uint16_t first, std::uint16_t second)
{
    const std::uint16_t bits = first | second;
    // Both bits must be known before any entry is shown: with one of them mixed, even "none" would
    // be a guess.
    if ((r.mask.styleBits & bits) != bits) {
        ClearPopupSel(context, item);
        return;
    }
    // Entry 1 is neither bit, 2 the first and 3 the second. TypeSpecsEvent reads the same numbers
    // back, so the order of the pop-up's items, the arguments and that switch must agree.
    const int entry = (r.value.styleBits & first) ? 2 : (r.value.styleBits & second) ? 3 : 1;
    SetPopupSel(context, item, entry, 1);
}

void ShowTrack(DialogContext* context, int item, const lc::TypeSpec& value,
               const lc::TypeSpec& mask)
{
    if (mask.track == 0) {
        ClearPopupSel(context, item);
        return;
    }
    for (std::size_t i = 0; i < kTrackCodes.size(); ++i)
        if (kTrackCodes[i] == value.track) {
            SetPopupSel(context, item, static_cast<int>(i + 1), 1);
            return;
        }
    // A known code that is not in the table leaves the pop-up without a selection, so nothing
    // wrong is shown and the record keeps its code unless the user picks another.
    ClearPopupSel(context, item);
}

// The reverse of ShowTrack: entry 1 is the table's first code. An entry outside 1 to 6, such as no
// selection, counts as no track.
std::int8_t TrackOfEntry(int entry)
{
    return entry >= 1 && entry <= static_cast<int>(kTrackCodes.size())
               ? kTrackCodes[static_cast<std::size_t>(entry - 1)]
               : lc::kTrackNone;
}

void ShowLeading(DialogContext* context, int item, const lc::TypeSpec& value,
                 const lc::TypeSpec& mask)
{
    // Mixed leading leaves the field untouched. The mask stays zero until the user edits the
    // field, and OK then passes over it.
    if (mask.leading == 0)
        return;
    char text[64] = {};
    if (value.leading == lc::kLeadingAuto)
        lc::GetResString(0, kAutoLeadingText, text, sizeof text);
    else
        FormatTenths(text, value.leading);
    ShowPopupText(context, item, text);
}

// Fills each list before its value is shown, because the value is looked up among the entries to
// select one. Fields whose mask is zero are left blank, or their boxes drawn as mixed.
std::int16_t InitTypeSpecs(DialogContext* context, TypeSpecsRun* run)
{
    TypeSpecsRecord& r = *run->record;
    for (const BoundPopup& p : kTypePopups)
        lc::IgnoreCode(static_cast<lc::ErrCode>(LoadPopupInfo(context, p.item, p.name)),
                       "an unbound pop-up is filled by this dialog or left empty");
    SetDlgDecimalSample(context, kTypeItemDecimal1);
    SetDlgDecimalSample(context, kTypeItemDecimal2);

    // Size, for the selection's font.
    FillSizes(context, r.mask.font != 0 ? r.value.font : lc::kFontNone);
    if (r.mask.size != 0) {
        char text[kTenthsTextSize] = {};
        FormatTenths(text, r.value.size);
        ShowPopupText(context, kTypeItemSize, text);
    }

    // Font: its menu name, or its substitute's as "?name".
    if (g_fillers.fillFontPopup)
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           g_fillers.fillFontPopup(context->window, kTypeItemFont)),
                       "a font list that cannot be filled stays empty");
    if (r.mask.font != 0) {
        char name[kFontMenuNameSize] = {};
        if (GetFontMenuName(r.value.font, name)) {
            // The menu name is tried first, and only when the list lacks it is the entry with the
            // question mark looked for. If neither is there, no font is selected and the record
            // keeps its number.
            int found = FindPopupItem(context, kTypeItemFont, name);
            if (found <= 0) {
                char subst[kFontNameSize] = {};
                GetFontSubstName(r.value.font, subst);
                char shown[kFontNameSize + 2] = {};
                std::snprintf(shown, sizeof shown, "?%s", subst);
                found = FindPopupItem(context, kTypeItemFont, shown);
            }
            if (found > 0)
                SetPopupSel(context, kTypeItemFont, found, 1);
        }
    }

    // Leading, for the current size.
    FillLeading(context, kTypeItemLeading, r.mask.size != 0 ? r.value.size : 0);
    ShowLeading(context, kTypeItemLeading, r.value, r.mask);

    if (r.mask.setWidth != 0) {
        char text[64] = {};
        if (r.value.setWidth == lc::kSetWidthNormal)
            lc::GetResString(0, kNormalWidthString, text, sizeof text);
        else
            FormatTenths(text, r.value.setWidth);
        ShowPopupText(context, kTypeItemSetWidth, text);
    }
    // A known tint of -1 is not a percentage to show, so the field stays blank for it just as for
    // a mixed one.
    if (r.mask.tint != 0 && r.value.tint != -1)
        SetDlgInt(context, kTypeItemTint, r.value.tint, true);

    ShowStyleChoice(context, kTypeItemCase, r, lc::kStyleAllCaps, lc::kStyleSmallCaps);
    ShowStyleChoice(context, kTypeItemPosition, r, lc::kStyleSuperscript, lc::kStyleSubscript);
    ShowTrack(context, kTypeItemTrack, r.value, r.mask);

    // The returned vector must be kept for the whole run: it is the only link from an entry of the
    // colour pop-up back to a colour number.
    run->colors = FillColorPopup(context, kTypeItemColor);
    if (r.mask.color != 0) {
        r.paper = r.value.color == lc::kColorPaper ? 1 : 0;
        SelectColorEntry(context, kTypeItemColor, run->colors, r.value.color);
    }

    CheckDlgBox(context, kTypeItemNoBreak,
                (r.mask.flags & lc::kTypeFlagNoBreak) == 0 ? 2
                : (r.value.flags & lc::kTypeFlagNoBreak) ? 1 : 0);
    ShowStyleBoxes(context, r);
    CheckDlgBox(context, kTypeItemOption1, (r.value.optionFlags & kOption1) ? 1 : 0);
    CheckDlgBox(context, kTypeItemOption2, (r.value.optionFlags & kOption2) ? 1 : 0);

    lc::IgnoreCode(static_cast<lc::ErrCode>(LoadPopupInfo(context, kTypeItemRuleSet, "cjkopt")),
                   "the rule sets are listed by this dialog");
    FillRuleSets(context);
    if (r.mask.ruleSet != 0 && r.value.ruleSet >= 0)
        SetPopupSel(context, kTypeItemRuleSet, r.value.ruleSet + 1, 1);

    SelectDlgText(context, kTypeItemSize, 0, 32767);
    return kDlgFocusSet;
}

// OK: the marked fields checked in order; the first bad one keeps the dialog open.
bool ReadTypeSpecs(DialogContext* context, TypeSpecsRecord* r)
{
    // All the checks work on this copy, and it is stored only after the last one passes. A bad
    // tint after a good size therefore leaves the record exactly as it was.
    lc::TypeSpec value = r->value;
    std::int32_t v = 0;
    if (r->mask.size != 0) {
        if (GetDlgValueChecked(context, kTypeItemSize, &v, kDlgValueTenths, kTypeSizeMin,
                               kTypeSizeMax, kTypeSpecsAlert, kReasonTypeSize) != 0)
            return false;
        value.size = static_cast<std::uint16_t>(v);
    }
    if (r->mask.leading != 0) {
        char text[64] = {};
        GetDlgText(context, kTypeItemLeading, text, sizeof text);
        // The word for automatic leading is tested before the number check, which would otherwise
        // be handed text that is no number.
        if (SameResText(text, kAutoLeadingText)) {
            value.leading = lc::kLeadingAuto;
        } else {
            if (GetDlgValueChecked(context, kTypeItemLeading, &v, kDlgValueTenths, 0,
                                   kLeadingMax, kTypeSpecsAlert, kReasonLeading) != 0)
                return false;
            value.leading = static_cast<std::uint16_t>(v);
        }
    }
    if (r->mask.setWidth != 0) {
        char text[64] = {};
        GetDlgText(context, kTypeItemSetWidth, text, sizeof text);
        if (SameResText(text, kNormalWidthString)) {
            value.setWidth = lc::kSetWidthNormal;
        } else {
            if (GetDlgValueChecked(context, kTypeItemSetWidth, &v, kDlgValueTenths,
                                   kSetWidthMin, kSetWidthMax, kTypeSpecsAlert,
                                   kReasonSetWidth) != 0)
                return false;
            // The plain width typed as a number is stored as the same code as the word for it, so
            // one width does not end up with two different values.
            value.setWidth = v == kSetWidthPlain ? lc::kSetWidthNormal
                                                 : static_cast<std::uint16_t>(v);
        }
    }
    if (r->mask.tint != 0) {
        if (GetDlgValueChecked(context, kTypeItemTint, &v, kDlgValueInteger, 0, kTintMax,
                               kTypeSpecsAlert, kReasonTint) != 0)
            return false;
        value.tint = static_cast<std::int16_t>(v);
    }
    if (r->mask.ruleSet != 0) {
        const std::int32_t found = RuleSetNamed(context);
        // A name that matches no rule set raises no alert: the number already in the record
        // stands.
        if (found >= 0)
            value.ruleSet = static_cast<std::int16_t>(found);
    }
    r->value = value;
    return true;
}

// Applies one item's message to the record and redraws the items that depend on it. Number fields
// are only marked here, and ReadTypeSpecs fetches their values at OK.
std::int16_t TypeSpecsEvent(DialogContext* context, TypeSpecsRun* run, std::uintptr_t event)
{
    TypeSpecsRecord& r = *run->record;
    const int item = LOWORD(event);
    switch (item) {
    case kTypeItemSize:
        if (IsPopupPick(context, event))
            CopyPickIntoField(context, item);
        else if (!IsFieldTyped(event))
            return kDlgHandled;
        r.mask.size = kAllBits;
        // The leading list depends on the size, so it is rebuilt as the size changes, but not
        // while the typed text is no valid size, for instance when the field has just been
        // emptied.
        if (const std::uint16_t size = TypedSize(context); size != 0) {
            char kept[64] = {};
            // Rebuilding the list may disturb the field, so its text is saved first and put back
            // last. The selection is cleared in between so that no entry of the new list claims to
            // be the current leading.
            GetDlgText(context, kTypeItemLeading, kept, sizeof kept);
            FillLeading(context, kTypeItemLeading, size);
            ClearPopupSel(context, kTypeItemLeading);
            SetDlgText(context, kTypeItemLeading, kept);
        }
        return kDlgHandled;
    case kTypeItemLeading:
    case kTypeItemSetWidth:
    case kTypeItemTint:
        if (IsPopupPick(context, event))
            CopyPickIntoField(context, item);
        else if (!IsFieldTyped(event))
            return kDlgHandled;
        if (item == kTypeItemLeading)
            r.mask.leading = kAllBits;
        else if (item == kTypeItemSetWidth)
            r.mask.setWidth = kAllBits;
        else
            r.mask.tint = -1;
        return kDlgHandled;
    case kTypeItemFont: {
        if (!IsPopupPick(context, event))
            return kDlgHandled;
        char name[kFontMenuNameSize] = {};
        if (GetPopupText(context, item, name, sizeof name) <= 0)
            return kDlgHandled;
        r.value.font = FindFontByName(name, 1);
        r.mask.font = static_cast<std::int16_t>(kAllBits);
        char size[64] = {};
        // A new font brings its own list of sizes. The size text is read before the refill and
        // shown again after it, which also selects the matching entry if the new list has one.
        GetDlgText(context, kTypeItemSize, size, sizeof size);
        FillSizes(context, r.value.font);
        ShowPopupText(context, kTypeItemSize, size);
        return kDlgHandled;
    }
    case kTypeItemCase:
    case kTypeItemPosition: {
        if (!IsPopupPick(context, event))
            return kDlgHandled;
        const bool isCase = item == kTypeItemCase;
        const std::uint16_t bits = isCase ? kCaseBits : kPositionBits;
        const int entry = GetPopupSel(context, item);
        r.mask.styleBits |= bits;
        // Both bits of the pair are cleared before one is set, so all caps and small caps can
        // never be on together after a pick. Entry 1 leaves both clear, and with the mask set this
        // means a known "none", not a mixed one.
        r.value.styleBits &= static_cast<std::uint16_t>(~bits);
        if (entry == 2)
            r.value.styleBits |= isCase ? lc::kStyleAllCaps : lc::kStyleSuperscript;
        else if (entry == 3)
            r.value.styleBits |= isCase ? lc::kStyleSmallCaps : lc::kStyleSubscript;
        return kDlgHandled;
    }
    case kTypeItemTrack:
        if (!IsPopupPick(context, event))
            return kDlgHandled;
        r.value.track = TrackOfEntry(GetPopupSel(context, item));
        // All eight bits of the track's one-byte mask, which is -1 as a signed value.
        r.mask.track = static_cast<std::int8_t>(0xFF);
        return kDlgHandled;
    case kTypeItemColor: {
        if (!IsPopupPick(context, event))
            return kDlgHandled;
        const int entry = GetPopupSel(context, item);
        // Entries are not colour numbers, because FillColorPopup skips some records. If record 2
        // was skipped the vector starts 0, 1, 3, and entry 3 gives colour 3.
        if (entry >= 1 && static_cast<std::size_t>(entry) <= run->colors.size()) {
            r.value.color = run->colors[static_cast<std::size_t>(entry - 1)];
            r.mask.color = static_cast<std::int16_t>(kAllBits);
        }
        // Needed after a colour pick too, since the reverse box and Normal both depend on whether
        // the colour is paper.
        ShowStyleBoxes(context, r);
        return kDlgHandled;
    }
    case kTypeItemNormal:
        r.mask.styleBits |= lc::kStyleNormalGroup;
        r.value.styleBits &= static_cast<std::uint16_t>(~lc::kStyleNormalGroup);
        // Paper-coloured text counts as reversed and so not as normal; it turns black here. Any
        // other colour is kept.
        if (ColorIsKnownPaper(r)) {
            r.value.color = lc::kColorBlack;
            SelectColorEntry(context, kTypeItemColor, run->colors, r.value.color);
        }
        ShowStyleBoxes(context, r);
        // Comes after ShowStyleBoxes, which sets this box from its own test, so that the box ends
        // up checked whatever that test gave.
        CheckDlgBox(context, kTypeItemNormal, 1);
        return kDlgHandled;
    case kTypeItemReverse:
        ToggleReverse(&r.value, &r.mask);
        // The reverse box and the colour pop-up are two views of the same colour, so both are
        // redrawn from the record after the toggle.
        SelectColorEntry(context, kTypeItemColor, run->colors, r.value.color);
        ShowStyleBoxes(context, r);
        return kDlgHandled;
    case kTypeItemNoBreak:
        r.value.flags ^= lc::kTypeFlagNoBreak;
        r.mask.flags |= lc::kTypeFlagNoBreak;
        CheckDlgBox(context, item, (r.value.flags & lc::kTypeFlagNoBreak) ? 1 : 0);
        return kDlgHandled;
    case kTypeItemOption1:
    case kTypeItemOption2: {
        const std::uint8_t bit = item == kTypeItemOption1 ? kOption1 : kOption2;
        // While the bit is unknown its value may be left over from part of the selection. Clearing
        // it first makes the first click turn the option on, and later clicks alternate.
        if ((r.mask.optionFlags & bit) == 0)
            r.value.optionFlags &= static_cast<std::uint8_t>(~bit);
        r.value.optionFlags ^= bit;
        r.mask.optionFlags |= bit;
        CheckDlgBox(context, item, (r.value.optionFlags & bit) ? 1 : 0);
        return kDlgHandled;
    }
    case kTypeItemRuleSet:
        if (!IsPopupPick(context, event))
            return kDlgHandled;
        // Entry 3 is record 2. At OK the name in the field is looked up again, and this number
        // stands if the lookup finds nothing.
        r.value.ruleSet = static_cast<std::int16_t>(GetPopupSel(context, item) - 1);
        r.mask.ruleSet = static_cast<std::int16_t>(kAllBits);
        return kDlgHandled;
    case kTypeItemOptions: {
        if (HIWORD(event) != BN_CLICKED)
            return kDlgNotHandled;
        // The options dialog works on a copy that already holds the edits made so far. Cancelling
        // it drops the copy, and OK there still lets the outer dialog be cancelled as a whole.
        TypeSpecsRecord copy = r;
        if (RunDialog(&copy, kTypeOptionsDialog) == 1)
            r = copy;
        return kDlgHandled;
    }
    default:
        break;
    }
    // The range test keeps the index inside the six-element table; item 20, for example, is index
    // 3, the underline bit.
    if (item >= kTypeItemFirstStyle && item <= kTypeItemLastStyle) {
        const std::uint16_t bit = kStyleBoxBits[static_cast<std::size_t>(item - kTypeItemFirstStyle)];
        // Clears the bits that are not known, so the toggle below starts from off for a mixed box:
        // its first click turns the style on for all of the text, the next one off.
        r.value.styleBits &= r.mask.styleBits;
        r.value.styleBits ^= bit;
        r.mask.styleBits |= bit;
        ShowStyleBoxes(context, r);
        return kDlgHandled;
    }
    return kDlgNotHandled;
}

// The data pointer is a TypeSpecsRun here, while the other two procedures get a TypeSpecsRecord;
// each must match what is passed to RunDialog, as the cast checks nothing.
std::int16_t TypeSpecsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<TypeSpecsRun*>(data);
    if (event == 0)
        return InitTypeSpecs(context, run);
    if (IsClick(event, IDOK)) {
        // A refused field returns before the pop-ups are freed, so the dialog stays open and
        // usable.
        if (!ReadTypeSpecs(context, run->record))
            return kDlgHandled;
        FreeTypePopups(context);
        return kDlgEndOk;
    }
    if (IsClick(event, IDCANCEL)) {
        FreeTypePopups(context);
        return kDlgEndCancel;
    }
    return TypeSpecsEvent(context, run, event);
}

// ---- 41: type options -------------------------------------------------------------------------

// The relative fields of dialog 41, in tenths of a percent shown as percent.
struct OptionField {
    int item;
    std::uint16_t lc::TypeSpec::*field;
    std::int32_t minimum;
    std::int32_t maximum;
};
constexpr OptionField kOptionFields[] = {
    {kOptionsItemSmallCaps, &lc::TypeSpec::smallCapsSize, lc::kRelativeSizeMin,
     lc::kRelativeSizeMax},
    {kOptionsItemScriptSize, &lc::TypeSpec::scriptSize, lc::kRelativeSizeMin,
     lc::kRelativeSizeMax},
    {kOptionsItemSubPosition, &lc::TypeSpec::subscriptPosition, 0, lc::kScriptPositionMax},
    {kOptionsItemSuperPosition, &lc::TypeSpec::superscriptPosition, 0, lc::kScriptPositionMax},
};
// The baseline shift is kept in twentieths of a point and shown in points (the plain number
// field reads thousandths).
constexpr std::int32_t kThousandthsPerShift = 50;

bool FieldEmpty(DialogContext* context, int item)
{
    // Four bytes are enough, since only a length of zero matters and the text itself is not used.
    char text[4] = {};
    return GetDlgText(context, item, text, sizeof text) == 0;
}

// Does not follow typing as dialog 8 does: whether a mixed field was edited is judged at OK by its
// no longer being empty. The record changes only once every field has passed.
std::int16_t TypeOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<TypeSpecsRecord*>(data);
    if (event == 0) {
        for (const OptionField& f : kOptionFields)
            if (r->mask.*f.field != 0)
                SetDlgPointSize(context, f.item, r->value.*f.field);
        if (r->mask.baselineShift != 0)
            SetDlgPlainNumber(context, kOptionsItemBaseline,
                              r->value.baselineShift * kThousandthsPerShift);
        if (r->mask.kerning != 0)
            SetDlgInt(context, kOptionsItemKerning, r->value.kerning, true);
        SelectDlgText(context, kOptionsItemSmallCaps, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsClick(event, IDOK)) {
        // A field left blank over mixed values stays mixed; every other one is checked before
        // any is taken.
        lc::TypeSpec value = r->value;
        lc::TypeSpec mask = r->mask;
        std::int32_t v = 0;
        for (const OptionField& f : kOptionFields) {
            // Skipped only when the field is both mixed and blank. A field that was known and has
            // been emptied still goes to the check, as does a mixed one that now holds text.
            if (r->mask.*f.field == 0 && FieldEmpty(context, f.item))
                continue;
            if (GetDlgValueChecked(context, f.item, &v, kDlgValueTenths, f.minimum, f.maximum,
                                   kTypeSpecsAlert, kReasonTypeOption) != 0)
                return kDlgHandled;
            value.*f.field = static_cast<std::uint16_t>(v);
            mask.*f.field = kAllBits;
        }
        if (r->mask.baselineShift != 0 || !FieldEmpty(context, kOptionsItemBaseline)) {
            // The limit is given in tenths of a point and the field is read in thousandths, hence
            // the factor of 100.
            constexpr std::int32_t kLimit = lc::kBaselineShiftTenthsMax * 100;
            if (GetDlgValueChecked(context, kOptionsItemBaseline, &v, kDlgValuePlain, -kLimit,
                                   kLimit, kTypeSpecsAlert, kReasonTypeOption) != 0)
                return kDlgHandled;
            // Division drops what is finer than a twentieth, towards zero: 1.5 points reads as
            // 1500 and is stored as 30, while 1.234 reads as 1234 and is stored as 24, which shows
            // as 1.2.
            value.baselineShift = static_cast<std::int16_t>(v / kThousandthsPerShift);
            mask.baselineShift = static_cast<std::int16_t>(kAllBits);
        }
        if (r->mask.kerning != 0 || !FieldEmpty(context, kOptionsItemKerning)) {
            if (GetDlgValueChecked(context, kOptionsItemKerning, &v, kDlgValueInteger,
                                   lc::kKerningMin, lc::kKerningMax, kTypeSpecsAlert,
                                   kReasonTypeOption) != 0)
                return kDlgHandled;
            value.kerning = static_cast<std::int16_t>(v);
            mask.kerning = static_cast<std::int16_t>(kAllBits);
        }
        r->value = value;
        r->mask = mask;
        return kDlgEndOk;
    }
    if (IsClick(event, IDCANCEL))
        return kDlgEndCancel;
    return kDlgNotHandled;
}

// ---- 55: leading and track --------------------------------------------------------------------

std::int16_t LeadingTrackProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<TypeSpecsRecord*>(data);
    if (event == 0) {
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           LoadPopupInfo(context, kLeadTrackItemLeading, "leading")),
                       "an unbound pop-up is filled by this dialog or left empty");
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           LoadPopupInfo(context, kLeadTrackItemTrack, "track")),
                       "an unbound pop-up is left empty");
        FillLeading(context, kLeadTrackItemLeading, r->mask.size != 0 ? r->value.size : 0);
        ShowLeading(context, kLeadTrackItemLeading, r->value, r->mask);
        ShowTrack(context, kLeadTrackItemTrack, r->value, r->mask);
        SelectDlgText(context, kLeadTrackItemLeading, 0, 32767);
        return kDlgFocusSet;
    }
    // Every return that closes the dialog goes through this, so both pop-ups are freed exactly
    // then. The return after a bad leading value must bypass it, as the dialog stays open.
    const auto end = [&](std::int16_t answer) {
        FreePopupInfo(context, kLeadTrackItemLeading);
        FreePopupInfo(context, kLeadTrackItemTrack);
        return answer;
    };
    if (IsClick(event, IDOK)) {
        // Leading that was mixed and never touched is neither checked nor changed.
        if (r->mask.leading != 0) {
            char text[64] = {};
            GetDlgText(context, kLeadTrackItemLeading, text, sizeof text);
            std::int32_t v = 0;
            if (SameResText(text, kAutoLeadingText)) {
                r->value.leading = lc::kLeadingAuto;
            } else {
                if (GetDlgValueChecked(context, kLeadTrackItemLeading, &v, kDlgValueTenths, 0,
                                       kLeadingMax, kTypeSpecsAlert, kReasonLeading) != 0)
                    return kDlgHandled;
                r->value.leading = static_cast<std::uint16_t>(v);
            }
        }
        return end(kDlgEndOk);
    }
    if (IsClick(event, IDCANCEL))
        return end(kDlgEndCancel);
    if (IsItem(event, kLeadTrackItemLeading)) {
        if (IsPopupPick(context, event))
            CopyPickIntoField(context, kLeadTrackItemLeading);
        else if (!IsFieldTyped(event))
            return kDlgHandled;
        // Marks the leading as edited; its value is read from the field when OK is clicked.
        r->mask.leading = kAllBits;
        return kDlgHandled;
    }
    if (IsItem(event, kLeadTrackItemTrack)) {
        if (IsPopupPick(context, event)) {
            r->value.track = TrackOfEntry(GetPopupSel(context, kLeadTrackItemTrack));
            r->mask.track = static_cast<std::int8_t>(0xFF);
        }
        return kDlgHandled;
    }
    return kDlgNotHandled;
}

}  // namespace

// ---- the colour pop-up, and running the dialogs ----------------------------------------------

std::vector<std::int16_t> FillColorPopup(DialogContext* context, int item)
{
    std::vector<std::int16_t> colors;
    ClearPopupItems(context, item);
    if (OpenColorArrays(true, false) != lc::kNoErr)
        return colors;
    const HSTORELIST list = CurrentPub().colors;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count && i < 32767; ++i) {
        ColorRecord record{};
        // Unreadable and unnamed records get no entry. The name and the number are added together
        // below, which keeps the pop-up and the vector in step.
        if (ReadColorRecord(list, i, &record) != lc::kNoErr || record.name[0] == '\0')
            continue;
        // One byte longer than the record's field and zeroed, so a name that fills the field
        // without a terminator still ends properly.
        char name[sizeof record.name + 1] = {};
        std::memcpy(name, record.name, sizeof record.name);
        InsertPopupItem(context, item, kPopupLastItem, name);
        colors.push_back(static_cast<std::int16_t>(i));
    }
    // Pairs with the successful open above, with the same arguments; no return lies between the
    // two.
    CloseColorArrays(true, false);
    return colors;
}

void SelectColorEntry(DialogContext* context, int item, const std::vector<std::int16_t>& colors,
                      std::int16_t color)
{
    for (std::size_t n = 0; n < colors.size(); ++n)
        if (colors[n] == color) {
            SetPopupSel(context, item, static_cast<int>(n + 1), 1);
            return;
        }
    // A colour that the pop-up does not list leaves nothing selected, instead of the entry of an
    // earlier colour.
    ClearPopupSel(context, item);
}

void InstallTypeSpecsDialogs(const TypeDialogFillers& fillers)
{
    g_fillers = fillers;
    SetDialogProc(kTypeSpecsDialog, TypeSpecsProc);
    SetDialogProc(kTypeOptionsDialog, TypeOptionsProc);
    SetDialogProc(kLeadingTrackDialog, LeadingTrackProc);
}

std::int16_t RunTypeSpecsDialog(std::int16_t leadingTrackOnly, lc::TypeSpec* spec,
                                lc::TypeSpec* mask)
{
    // Both pointers are needed, and without them no dialog is opened and the answer is the same 0
    // as for Cancel.
    if (!spec || !mask)
        return 0;
    // The dialogs see only this copy, so the caller's spec and mask stay untouched until OK. The
    // mask that goes back also covers the fields the user has edited, which tells the caller what
    // to apply.
    TypeSpecsRecord record{*spec, *mask, 0};
    std::int16_t answer = 0;
    if (leadingTrackOnly) {
        answer = RunDialog(&record, kLeadingTrackDialog);
    } else {
        TypeSpecsRun run;
        run.record = &record;
        answer = RunDialog(&run, kTypeSpecsDialog);
    }
    // Only an answer of 1 is OK. Cancel or any other answer returns 0 with nothing written back.
    if (answer != 1)
        return 0;
    *spec = record.value;
    *mask = record.mask;
    return 1;
}
