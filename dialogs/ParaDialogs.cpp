/*
 * Runs the paragraph format dialog and the four dialogs beneath it, all editing a ParaSpec and a
 * same-shaped mask whose nonzero fields are known or changed. Most number fields are driven by
 * tables: shown at event 0, marked in the mask while the user types, and checked and stored at OK.
 * Pop-up choices and the align box go into the record at once. Each dialog works on a copy which
 * its opener takes back when the answer is 1, so a cancel at any level drops what was done there
 * and below.
 */
#include "dialogs/ParaDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "dialogs/TypeSpecsDialog.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace {

// ---- number fields over a ParaSpec ------------------------------------------------------------

// A 16-bit field of the record shown in a dialog item: {item, offset in the ParaSpec, how the
// field reads, smallest, largest}. The record is packed, so fields are copied in and out.
struct ParaField {
    int item;
    // The same offset serves the value and the mask, since both are a ParaSpec.
    std::size_t at;
    std::int16_t kind;   // kDlgValueLength, kDlgValueVLength, kDlgValueInteger, kDlgValueTenths
    // Both limits have to fit 16 bits: ReadFields narrows the checked number to std::int16_t
    // before storing it.
    std::int32_t minimum;
    std::int32_t maximum;
};

// Nested fields are reached by adding two offsets: kWord + kMin is wordSpacing.minimum, kLetter +
// kMin is letterSpacing.minimum. The three spacings can share kMin, kMax and kDesired because each
// is a SpacingTriple.
constexpr std::size_t kRuleAbove = offsetof(lc::ParaSpec, ruleAbove);
constexpr std::size_t kRuleBelow = offsetof(lc::ParaSpec, ruleBelow);
constexpr std::size_t kWord = offsetof(lc::ParaSpec, wordSpacing);
constexpr std::size_t kLetter = offsetof(lc::ParaSpec, letterSpacing);
constexpr std::size_t kDouble = offsetof(lc::ParaSpec, doubleByteSpacing);
constexpr std::size_t kMin = offsetof(lc::SpacingTriple, minimum);
constexpr std::size_t kMax = offsetof(lc::SpacingTriple, maximum);
constexpr std::size_t kDesired = offsetof(lc::SpacingTriple, desired);

// Only the first-line indent may be negative, down to -kParaLengthLimit; the other four start at
// 0. Alignment and language are missing here because they are pop-ups, which ParaSpecsProc handles
// itself.
constexpr ParaField kSpecsFields[] = {
    {kParaItemLeftIndent, offsetof(lc::ParaSpec, leftIndent), kDlgValueLength, 0,
     kParaLengthLimit},
    {kParaItemFirstIndent, offsetof(lc::ParaSpec, firstIndent), kDlgValueLength,
     -kParaLengthLimit, kParaLengthLimit},
    {kParaItemRightIndent, offsetof(lc::ParaSpec, rightIndent), kDlgValueLength, 0,
     kParaLengthLimit},
    {kParaItemSpaceBefore, offsetof(lc::ParaSpec, spaceBefore), kDlgValueVLength, 0,
     kParaLengthLimit},
    {kParaItemSpaceAfter, offsetof(lc::ParaSpec, spaceAfter), kDlgValueVLength, 0,
     kParaLengthLimit},
};
// The first row also decides the focus: FieldsProc selects the text of fields.front() when the
// dialog opens.
constexpr ParaField kSpacingFields[] = {
    {kSpacingItemWordMin, kWord + kMin, kDlgValueInteger, kWordSpacingMin, kWordSpacingMax},
    {kSpacingItemWordDesired, kWord + kDesired, kDlgValueInteger, kWordSpacingMin,
     kWordSpacingMax},
    {kSpacingItemWordMax, kWord + kMax, kDlgValueInteger, kWordSpacingMin, kWordSpacingMax},
    {kSpacingItemLetterMin, kLetter + kMin, kDlgValueInteger, kLetterSpacingMin,
     kLetterSpacingMax},
    {kSpacingItemLetterDesired, kLetter + kDesired, kDlgValueInteger, kLetterSpacingMin,
     kLetterSpacingMax},
    {kSpacingItemLetterMax, kLetter + kMax, kDlgValueInteger, kLetterSpacingMin,
     kLetterSpacingMax},
    {kSpacingItemPercent, offsetof(lc::ParaSpec, spacingPercent), kDlgValueInteger, 0,
     kSpacingPercentMax},
};
constexpr ParaField kDoubleByteFields[] = {
    {kDoubleByteItemMin, kDouble + kMin, kDlgValueInteger, kLetterSpacingMin,
     kLetterSpacingMax},
    {kDoubleByteItemDesired, kDouble + kDesired, kDlgValueInteger, kLetterSpacingMin,
     kLetterSpacingMax},
    {kDoubleByteItemMax, kDouble + kMax, kDlgValueInteger, kLetterSpacingMin,
     kLetterSpacingMax},
};
// The grid row is shown and read through this table, but its typing is marked by RuleOptionsProc,
// as that item is a combo box and sends CBN_ codes, not EN_CHANGE.
constexpr ParaField kRuleOptionFields[] = {
    {kRuleOptionsItemTopDistance, kRuleAbove + offsetof(lc::ParaRule, distance16),
     kDlgValueVLength, 0, kParaLengthLimit},
    {kRuleOptionsItemBottomDistance, kRuleBelow + offsetof(lc::ParaRule, distance16),
     kDlgValueVLength, 0, kParaLengthLimit},
    {kRuleOptionsItemGrid, offsetof(lc::ParaSpec, gridSize), kDlgValueTenths, 0, kGridSizeMax},
};

// `at` has to be the offset of a two-byte member, as two bytes are copied whatever stands there.
// Used on the mask, 0 means the field is not known.
std::int16_t Field(const lc::ParaSpec& spec, std::size_t at)
{
    std::int16_t v = 0;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&spec) + at, sizeof v);
    return v;
}
void SetField(lc::ParaSpec& spec, std::size_t at, std::int16_t v)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(&spec) + at, &v, sizeof v);
}

// BN_CLICKED is 0, so a click arrives as the bare item id: OK is event 1 (IDOK). Event 0 is the
// opening call and must not pass for a click.
bool IsClick(std::uintptr_t event, int item)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == BN_CLICKED;
}

// Rule distances keep their automatic value as a blank field.
bool BlankIsAuto(const ParaField& f)
{
    return f.item == kRuleOptionsItemTopDistance || f.item == kRuleOptionsItemBottomDistance;
}

// Fills in the known fields only. A rule distance can thus be blank for two reasons, not known or
// automatic, and the mask tells them apart at OK: ReadFields skips the first and stores
// kRuleDistanceAuto for the second.
void ShowFields(DialogContext* context, const ParaSpecsRecord& r, std::span<const ParaField> fields)
{
    for (const ParaField& f : fields) {
        if (Field(r.mask, f.at) == 0)
            continue;
        const std::int16_t v = Field(r.value, f.at);
        if (BlankIsAuto(f) && v == lc::kRuleDistanceAuto)
            continue;
        switch (f.kind) {
        case kDlgValueLength: SetDlgMeasureH(context, f.item, v); break;
        case kDlgValueVLength: SetDlgMeasureV(context, f.item, v); break;
        case kDlgValueTenths: SetDlgPointSize(context, f.item, v); break;
        default: SetDlgInt(context, f.item, v, true); break;
        }
    }
}

// A field of the table the user typed in is marked; true when the event was one of them.
bool MarkTypedField(DialogContext* context, ParaSpecsRecord* r, std::span<const ParaField> fields,
                    std::uintptr_t event)
{
    for (const ParaField& f : fields)
        if (LOWORD(event) == f.item) {
            // The edit state is tested as well as the code, so an EN_CHANGE that arrives in any
            // other state leaves the mask alone. Only the mark is made here; the number itself is
            // read at OK.
            if (HIWORD(event) == EN_CHANGE && context->editState == kEditChanged)
                SetField(r->mask, f.at, -1);
            // Other notifications of a table item, such as a focus change, also count as handled
            // although nothing is marked.
            return true;
        }
    return false;
}

// The marked fields checked and stored; false at the first bad one (its alert shown).
bool ReadFields(DialogContext* context, ParaSpecsRecord* r, std::span<const ParaField> fields)
{
    // Collected in a local copy, so that a bad third field does not leave the first two already
    // stored in the record.
    lc::ParaSpec value = r->value;
    for (const ParaField& f : fields) {
        // A field neither known at the start nor typed in is not read: its blank would otherwise
        // be checked as a number.
        if (Field(r->mask, f.at) == 0)
            continue;
        // Four bytes are enough, as only the length matters: 0 means the field is blank.
        char text[4] = {};
        if (BlankIsAuto(f) && GetDlgText(context, f.item, text, sizeof text) == 0) {
            SetField(value, f.at, lc::kRuleDistanceAuto);
            continue;
        }
        // Vertical lengths have a checking routine of their own; every other kind goes through
        // GetDlgValueChecked. Both answer nonzero for a refused entry.
        std::int32_t v = 0;
        const std::int16_t bad =
            f.kind == kDlgValueVLength
                ? GetDlgVMeasureChecked(context, f.item, f.minimum, f.maximum, f.kind,
                                        kParaSpecsAlert, kReasonParaRange, &v)
                : GetDlgValueChecked(context, f.item, &v, f.kind, f.minimum, f.maximum,
                                     kParaSpecsAlert, kReasonParaRange);
        if (bad != 0)
            return false;
        SetField(value, f.at, static_cast<std::int16_t>(v));
    }
    r->value = value;
    return true;
}

// A sub-dialog on a copy of the record; its OK takes the copy back.
void RunOnCopy(ParaSpecsRecord* r, int id)
{
    // The record itself is what the dialog gets as data, so this suits the procedures that cast to
    // ParaSpecsRecord. Dialog 50 expects a RulesRun and goes through RunRulesOnCopy.
    ParaSpecsRecord copy = *r;
    if (RunDialog(&copy, id) == 1)
        *r = copy;
}

// A dialog that is only a table of number fields.
std::int16_t FieldsProc(DialogContext* context, ParaSpecsRecord* r,
                        std::span<const ParaField> fields, std::uintptr_t event)
{
    // Must come before the item tests below, because at opening the event names no item.
    if (event == 0) {
        ShowFields(context, *r, fields);
        SelectDlgText(context, fields.front().item, 0, 32767);
        return kDlgFocusSet;
    }
    // A refused field answers kDlgHandled, which keeps the dialog open for another try.
    if (IsClick(event, IDOK))
        return ReadFields(context, r, fields) ? kDlgEndOk : kDlgHandled;
    if (IsClick(event, IDCANCEL))
        return kDlgEndCancel;
    if (MarkTypedField(context, r, fields, event))
        return kDlgHandled;
    return kDlgNotHandled;
}

// A pick is reported either through the context's subEvent or as a plain CBN_SELCHANGE, so both
// are accepted. With subEvent set, the event's high word is not looked at.
bool IsPopupPick(const DialogContext* context, std::uintptr_t event)
{
    return context->subEvent == kSubPopupSelection || HIWORD(event) == CBN_SELCHANGE;
}

bool RunRulesOnCopy(ParaSpecsRecord* r);

// ---- 9: paragraph format ----------------------------------------------------------------------

constexpr std::uint8_t kLastAlignment = lc::kAlignForceJustify;

std::int16_t ParaSpecsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<ParaSpecsRecord*>(data);
    // Every way out of the dialog passes through here, so the two pop-ups loaded at event 0 are
    // released. A failed OK must not call it, as the dialog goes on using them.
    const auto end = [&](std::int16_t answer) {
        FreePopupInfo(context, kParaItemAlignment);
        FreePopupInfo(context, kParaItemLanguage);
        return answer;
    };
    if (event == 0) {
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           LoadPopupInfo(context, kParaItemAlignment, "alignment")),
                       "an unbound pop-up is left empty");
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           LoadPopupInfo(context, kParaItemLanguage, "languag")),
                       "an unbound pop-up is left empty");
        lc::IgnoreCode(static_cast<lc::ErrCode>(FillLanguagePopup(context, kParaItemLanguage)),
                       "without the list only the paragraph's language is offered");
        ShowFields(context, *r, kSpecsFields);
        // Pop-up entries count from 1 and alignments from 0, so alignment 2 selects entry 3. A
        // code above kLastAlignment selects nothing and stays in the record untouched.
        if (r->mask.alignment != 0 && r->value.alignment <= kLastAlignment)
            SetPopupSel(context, kParaItemAlignment, r->value.alignment + 1, 1);
        if (r->mask.language != 0)
            SelectLanguagePopupItem(context, kParaItemLanguage, r->value.language);
        SelectDlgText(context, kParaItemLeftIndent, 0, 32767);
        return kDlgFocusSet;
    }
    if (IsClick(event, IDOK))
        return ReadFields(context, r, kSpecsFields) ? end(kDlgEndOk) : kDlgHandled;
    if (IsClick(event, IDCANCEL))
        return end(kDlgEndCancel);
    // The three sub-dialogs change this dialog's own record at their OK. That record is
    // RunParaSpecsDialog's local one, so cancelling here still discards their changes. Text typed
    // here but not yet read is not lost either: it stays in the items, and its marks travel with
    // the copy.
    if (IsClick(event, kParaItemSpacing)) {
        RunOnCopy(r, kParaSpacingDialog);
        return kDlgHandled;
    }
    if (IsClick(event, kParaItemRules)) {
        RunRulesOnCopy(r);
        return kDlgHandled;
    }
    if (IsClick(event, kParaItemDoubleByte)) {
        RunOnCopy(r, kParaDoubleByteDialog);
        return kDlgHandled;
    }
    if (LOWORD(event) == kParaItemAlignment || LOWORD(event) == kParaItemLanguage) {
        // The pop-ups' other notifications are swallowed, so opening or leaving a list marks
        // nothing as changed.
        if (!IsPopupPick(context, event))
            return kDlgHandled;
        if (LOWORD(event) == kParaItemLanguage) {
            // A language that is not installed (in braces) stays as it was.
            const int language = GetLanguagePopupCode(context, kParaItemLanguage);
            if (language != kNotALanguage) {
                r->value.language = static_cast<std::uint8_t>(language);
                r->mask.language = 0xFF;
            }
            return kDlgHandled;
        }
        const int entry = GetPopupSel(context, kParaItemAlignment);
        // The reverse of the opening step: entry 3 stores alignment 2. No selection (entry below
        // 1) or an entry past the last alignment changes neither value nor mask.
        if (entry >= 1 && entry - 1 <= kLastAlignment) {
            r->value.alignment = static_cast<std::uint8_t>(entry - 1);
            r->mask.alignment = 0xFF;
        }
        return kDlgHandled;
    }
    if (MarkTypedField(context, r, kSpecsFields, event))
        return kDlgHandled;
    return kDlgNotHandled;
}

std::int16_t SpacingProc(DialogContext* context, void* data, std::uintptr_t event)
{
    return FieldsProc(context, static_cast<ParaSpecsRecord*>(data), kSpacingFields, event);
}
std::int16_t DoubleByteProc(DialogContext* context, void* data, std::uintptr_t event)
{
    return FieldsProc(context, static_cast<ParaSpecsRecord*>(data), kDoubleByteFields, event);
}

// ---- 50: paragraph rules ------------------------------------------------------------------------

// The items of one rule in dialog 50.
struct RuleItems {
    // Offset of the ParaRule in the ParaSpec, kRuleAbove or kRuleBelow; it picks the rule in the
    // value and in the mask alike.
    std::size_t at;
    int line;
    int color;
    int tint;
    const char* lineName;
    const char* colorName;
};
// The index in this table is also the index into RulesRun::colors, so a row added here needs
// another list there.
constexpr RuleItems kRules[] = {
    {kRuleAbove, kRulesItemTopLine, kRulesItemTopColor, kRulesItemTopTint, "topline",
     "topcolor"},
    {kRuleBelow, kRulesItemBottomLine, kRulesItemBottomColor, kRulesItemBottomTint,
     "bottomline", "bottomcolor"},
};

// Gives a copy: a change to it reaches the record only through SetRule.
lc::ParaRule RuleOf(const lc::ParaSpec& spec, std::size_t at)
{
    lc::ParaRule rule{};
    std::memcpy(&rule, reinterpret_cast<const std::uint8_t*>(&spec) + at, sizeof rule);
    return rule;
}
void SetRule(lc::ParaSpec& spec, std::size_t at, const lc::ParaRule& rule)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(&spec) + at, &rule, sizeof rule);
}

// What dialog 50 keeps while it runs.
struct RulesRun {
    // Not owned: points to the copy in RunRulesOnCopy, which outlives the dialog.
    ParaSpecsRecord* record = nullptr;
    // Per rule, the colour behind each pop-up entry: entry n stands for element n - 1.
    std::vector<std::int16_t> colors[2];
};

void FreeRulePopups(DialogContext* context)
{
    for (const RuleItems& items : kRules) {
        FreePopupInfo(context, items.line);
        FreePopupInfo(context, items.color);
        FreePopupInfo(context, items.tint);
    }
}

// The rule's line entry: 1 for none, n + 1 for line code n of kind 0.
int LineEntry(const lc::ParaRule& rule)
{
    // Codes from 1 to 3498 map to the next entry, so code 3 gives entry 4. A rule that is switched
    // off shows as none even if it still carries a line code.
    if ((rule.flags & lc::kRuleOn) == 0 || rule.lineCode <= 0)
        return 1;
    return rule.lineCode < 3499 ? static_cast<int>(rule.lineCode) + 1 : 1;
}

std::int16_t ParaRulesProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* run = static_cast<RulesRun*>(data);
    ParaSpecsRecord* r = run->record;
    if (event == 0) {
        for (std::size_t i = 0; i < std::size(kRules); ++i) {
            const RuleItems& items = kRules[i];
            lc::IgnoreCode(static_cast<lc::ErrCode>(
                               LoadPopupInfo(context, items.line, items.lineName)),
                           "an unbound pop-up is left empty");
            lc::IgnoreCode(static_cast<lc::ErrCode>(
                               LoadPopupInfo(context, items.color, items.colorName)),
                           "the colours are listed by this dialog");
            lc::IgnoreCode(static_cast<lc::ErrCode>(LoadPopupInfo(context, items.tint, "tint")),
                           "an unbound pop-up is left empty");
            // The list has to be kept, as a later pick reports only an entry number. It is filled
            // before SelectColorEntry below, which looks the rule's colour up in it.
            run->colors[i] = FillColorPopup(context, items.color);
            const lc::ParaRule rule = RuleOf(r->value, items.at);
            const lc::ParaRule known = RuleOf(r->mask, items.at);
            // With nothing known of flags or line code, the pop-up is left without a selection
            // instead of claiming "none".
            if (known.flags != 0 || known.lineCode != 0)
                SetPopupSel(context, items.line, LineEntry(rule), 1);
            if (known.color != 0)
                SelectColorEntry(context, items.color, run->colors[i], rule.color);
            if (known.tint != 0)
                SetDlgInt(context, items.tint, rule.tint, false);
        }
        return kDlgHandled;
    }
    if (IsClick(event, IDOK)) {
        // Line and colour are in the record already, so only the tints remain to be read. Both go
        // into a local copy first: a bad tint below must not leave the tint above half accepted.
        lc::ParaSpec value = r->value;
        for (const RuleItems& items : kRules) {
            if (RuleOf(r->mask, items.at).tint == 0)
                continue;
            std::int32_t v = 0;
            if (GetDlgValueChecked(context, items.tint, &v, kDlgValueInteger, 0, kTintMax,
                                   kParaSpecsAlert, kReasonParaRange) != 0)
                return kDlgHandled;
            // Taken from `value`, not from the record, so that what the previous round stored is
            // kept.
            lc::ParaRule rule = RuleOf(value, items.at);
            rule.tint = static_cast<std::uint16_t>(v);
            SetRule(value, items.at, rule);
        }
        r->value = value;
        FreeRulePopups(context);
        return kDlgEndOk;
    }
    if (IsClick(event, IDCANCEL)) {
        FreeRulePopups(context);
        return kDlgEndCancel;
    }
    if (IsClick(event, kRulesItemOptions)) {
        // The options dialog edits a copy of this dialog's copy: its OK reaches the caller only if
        // this dialog ends with OK too.
        RunOnCopy(r, kParaRuleOptionsDialog);
        return kDlgHandled;
    }
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        const RuleItems& items = kRules[i];
        const int item = LOWORD(event);
        if (item != items.line && item != items.color && item != items.tint)
            continue;
        lc::ParaRule rule = RuleOf(r->value, items.at);
        lc::ParaRule known = RuleOf(r->mask, items.at);
        if (item == items.tint) {
            // A tint can be picked or typed. A pick is copied into the edit field as text, so that
            // OK reads both in the same way.
            if (IsPopupPick(context, event)) {
                char text[16] = {};
                if (GetPopupText(context, item, text, sizeof text) > 0)
                    SetDlgText(context, item, text);
            } else if (HIWORD(event) != CBN_EDITCHANGE) {
                return kDlgHandled;
            }
            // Only the mark is set; the tint in the record keeps its old number until OK checks
            // the new one.
            known.tint = 0xFFFF;
        } else if (!IsPopupPick(context, event)) {
            return kDlgHandled;
        } else if (item == items.line) {
            const int entry = GetPopupSel(context, item);
            // Entry 4 gives line code 3 and switches the rule on; entry 1 gives code 0 and
            // switches it off. LineEntry leads back to the same entries.
            rule.lineKind = 0;
            rule.lineCode = entry > 1 ? entry - 1 : 0;
            rule.flags = static_cast<std::uint16_t>(entry > 1 ? rule.flags | lc::kRuleOn
                                                             : rule.flags & ~lc::kRuleOn);
            // Only the on bit becomes known. The mask's other flag bits, such as kRuleAlignToGrid,
            // keep their state, since this pick says nothing about them.
            known.flags |= lc::kRuleOn;
            known.lineKind = 0xFF;
            known.lineCode = -1;
        } else {
            const int entry = GetPopupSel(context, item);
            // Guards the list access below: no selection, or an entry beyond the list, changes
            // nothing.
            if (entry < 1 || static_cast<std::size_t>(entry) > run->colors[i].size())
                return kDlgHandled;
            rule.color = run->colors[i][static_cast<std::size_t>(entry - 1)];
            known.color = -1;
        }
        // Value and mask are written back together, so a new line or colour is never stored
        // without its mark.
        SetRule(r->value, items.at, rule);
        SetRule(r->mask, items.at, known);
        return kDlgHandled;
    }
    return kDlgNotHandled;
}

// Dialog 50 on a copy of the record, with the colour lists of its pop-ups beside it.
bool RunRulesOnCopy(ParaSpecsRecord* r)
{
    ParaSpecsRecord copy = *r;
    RulesRun run;
    // The dialog edits the copy through this pointer, so `copy` must live until RunDialog returns.
    run.record = &copy;
    if (RunDialog(&run, kParaRulesDialog) != 1)
        return false;
    *r = copy;
    return true;
}

// ---- 51: rule options -------------------------------------------------------------------------

std::int16_t RuleOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* r = static_cast<ParaSpecsRecord*>(data);
    // One box stands for both rules, so the bit is set or cleared in each; the other flags stay.
    // The same routine marks the bit as known when given the mask.
    const auto alignBoth = [&](bool on, lc::ParaSpec& spec) {
        for (const std::size_t at : {kRuleAbove, kRuleBelow}) {
            lc::ParaRule rule = RuleOf(spec, at);
            rule.flags = static_cast<std::uint16_t>(on ? rule.flags | lc::kRuleAlignToGrid
                                                       : rule.flags & ~lc::kRuleAlignToGrid);
            SetRule(spec, at, rule);
        }
    };
    if (event == 0) {
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           LoadPopupInfo(context, kRuleOptionsItemGrid, "gridpopup")),
                       "an unbound pop-up is left empty");
        // The rule above speaks for both. State 2 is the undetermined look, for a bit that is not
        // known. The opening event then goes on to FieldsProc at the end, which fills the number
        // fields and sets the focus.
        const bool known = (RuleOf(r->mask, kRuleAbove).flags & lc::kRuleAlignToGrid) != 0;
        const bool on = (RuleOf(r->value, kRuleAbove).flags & lc::kRuleAlignToGrid) != 0;
        CheckDlgBox(context, kRuleOptionsItemAlignGrid, known ? (on ? 1 : 0) : 2);
    }
    if (IsClick(event, kRuleOptionsItemAlignGrid)) {
        // The new state comes from the record, not from the box: an undetermined box whose stored
        // bit is 0 becomes checked, and one whose stored bit is 1 becomes unchecked.
        const bool on = (RuleOf(r->value, kRuleAbove).flags & lc::kRuleAlignToGrid) == 0;
        alignBoth(on, r->value);
        alignBoth(true, r->mask);
        CheckDlgBox(context, kRuleOptionsItemAlignGrid, on ? 1 : 0);
        return kDlgHandled;
    }
    // Needs to stand before the call of FieldsProc, whose MarkTypedField would claim the grid
    // item's events without marking them, as it waits for EN_CHANGE.
    if (event != 0 && LOWORD(event) == kRuleOptionsItemGrid) {
        if (IsPopupPick(context, event)) {
            char text[16] = {};
            if (GetPopupText(context, kRuleOptionsItemGrid, text, sizeof text) > 0)
                SetDlgText(context, kRuleOptionsItemGrid, text);
        } else if (HIWORD(event) != CBN_EDITCHANGE) {
            return kDlgHandled;
        }
        // Picked or typed, the size is only marked here; ReadFields checks its range and stores it
        // at OK.
        r->mask.gridSize = -1;
        return kDlgHandled;
    }
    const std::int16_t answer = FieldsProc(context, r, kRuleOptionFields, event);
    // The pop-up is released only when the dialog really ends; after a refused field the answer is
    // kDlgHandled and it is still in use.
    if (answer == kDlgEndOk || answer == kDlgEndCancel)
        FreePopupInfo(context, kRuleOptionsItemGrid);
    return answer;
}

}  // namespace

// Each procedure casts its data without a check, so the type passed to RunDialog has to fit the
// id: a RulesRun for kParaRulesDialog, a ParaSpecsRecord for the other four.
void InstallParaDialogs()
{
    SetDialogProc(kParaSpecsDialog, ParaSpecsProc);
    SetDialogProc(kParaSpacingDialog, SpacingProc);
    SetDialogProc(kParaDoubleByteDialog, DoubleByteProc);
    SetDialogProc(kParaRuleOptionsDialog, RuleOptionsProc);
    SetDialogProc(kParaRulesDialog, ParaRulesProc);
}

// Answers 1 after OK, with both records replaced, and 0 after a cancel or for a null pointer, with
// both untouched. Fields known on entry stay marked, so the returned mask covers known and changed
// fields together.
std::int16_t RunParaSpecsDialog(std::int16_t editingDefaults, lc::ParaSpec* spec,
                                lc::ParaSpec* mask)
{
    if (!spec || !mask)
        return 0;
    ParaSpecsRecord record{*spec, *mask, editingDefaults};
    if (RunDialog(&record, kParaSpecsDialog) != 1)
        return 0;
    *spec = record.value;
    *mask = record.mask;
    return 1;
}

// Opens the rules dialog directly, without the paragraph format dialog around it, under the same
// contract as RunParaSpecsDialog. The whole spec and mask are still needed, because the options
// dialog below it also edits the grid size.
std::int16_t RunParaRulesDialog(lc::ParaSpec* spec, lc::ParaSpec* mask)
{
    if (!spec || !mask)
        return 0;
    ParaSpecsRecord record{*spec, *mask, 0};
    if (!RunRulesOnCopy(&record))
        return 0;
    *spec = record.value;
    *mask = record.mask;
    return 1;
}
