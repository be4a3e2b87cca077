/*
 * Shows the fill and line settings of the selection in a dialog and applies only what was altered
 * there. FillAndLineCommand turns a selection summary into a record, in which -1 marks a tint or
 * flag the selection does not share, and lets the dialog edit a copy. ApplyFillAndLine then
 * compares the two records field by field. The first record must stay as it was read, because the
 * difference from it decides which attributes are written.
 */
#include "tools/FillAndLine.h"

#include "app/framework/DialogRunner.h"
#include "tools/SelectionAttributes.h"
#include "tools/SelectionSummary.h"

namespace {

bool RunFillAndLineDialog(FillAndLineRecord* record)
{
    return RunDialog(record, kFillAndLineDialog) == 1;
}

// Returns a reference to the one stored function pointer, so SetFillAndLineDialog can replace it
// by assignment.
FillAndLineDialogFn& Dialog()
{
    static FillAndLineDialogFn fn = &RunFillAndLineDialog;
    return fn;
}

// A tint above 100 is treated like a mixed one: a shared 40 gives 40, while a shared 101 gives -1.
std::int16_t Percent(bool common, std::uint16_t tint)
{
    return common && tint <= 100 ? static_cast<std::int16_t>(tint) : std::int16_t{-1};
}

std::int16_t Flag(bool common, std::uint32_t value)
{
    return common ? static_cast<std::int16_t>(value != 0 ? 1 : 0) : std::int16_t{-1};
}

// A negative choice means no value was picked, so a mixed attribute left alone is not written.
// From -1, choosing 0 counts as a change and staying at -1 does not; from 1, choosing 1 again does
// not either.
bool Changed(std::int16_t before, std::int16_t chosen)
{
    return chosen >= 0 && chosen != before;
}

}  // namespace

FillAndLineRecord FillAndLineFromSummary(const SelectionSummary& s)
{
    FillAndLineRecord r;
    if (s.fillPatternCommon != 0 && s.fillPattern < kFillPatternEntries)
        r.fillPattern = s.fillPattern;
    r.fillTint = Percent(s.tintCommon != 0, s.tint);
    r.fillOverprint = Flag(s.fillOverprintCommon != 0, s.fillOverprint);
    // The entry is the item's distance from the first line item, so that item gives 0. An item
    // outside the range leaves the field at its initial value.
    if (const std::uint16_t item = GetLineMenuItem(s); item >= kLineMenuFirst && item <= kLineMenuLast)
        r.lineEntry = static_cast<std::int16_t>(item - kLineMenuFirst);
    r.lineTint = Percent(s.lineTintCommon != 0, s.lineTint);
    r.lineOverprint = Flag(s.lineOverprintCommon != 0, s.lineOverprint);
    r.lineFlag = Flag(s.lineFlagCommon != 0, s.lineFlag);
    r.lineOption = Flag(s.lineOptionCommon != 0, s.lineOption);
    // An id above 0x7FFF would turn negative in the 16-bit field and be taken for no choice, so it
    // is left out.
    if (s.colourCommon != 0 && s.colour <= 0x7FFF)
        r.fillColour = static_cast<std::int16_t>(s.colour);
    if (s.lineColourCommon != 0 && s.lineColour <= 0x7FFF)
        r.lineColour = static_cast<std::int16_t>(s.lineColour);
    return r;
}

void ApplyFillAndLine(std::int16_t toolState, const FillAndLineRecord& before,
                      const FillAndLineRecord& chosen)
{
    // A colour id the list does not hold is refused there, with nothing changed.
    if (Changed(before.fillColour, chosen.fillColour))
        lc::IgnoreCode(SetSelectionColor(toolState, static_cast<std::uint16_t>(chosen.fillColour),
                                         kColorPartFill),
                       "a colour the list lacks changes nothing");
    if (Changed(before.lineColour, chosen.lineColour))
        lc::IgnoreCode(SetSelectionColor(toolState, static_cast<std::uint16_t>(chosen.lineColour),
                                         kColorPartLine),
                       "a colour the list lacks changes nothing");
    if (Changed(before.fillPattern, chosen.fillPattern) && chosen.fillPattern < kFillPatternEntries)
        SetShapeFillMode(toolState, static_cast<std::uint16_t>(kFillMenuFirst + chosen.fillPattern));
    if (Changed(before.fillTint, chosen.fillTint) && chosen.fillTint <= 100)
        SetSelectionTint(toolState, static_cast<std::uint16_t>(chosen.fillTint), kColorPartFill,
                         nullptr);
    if (Changed(before.fillOverprint, chosen.fillOverprint))
        SetSelectionFillOverprint(toolState, chosen.fillOverprint != 0);
    if (Changed(before.lineTint, chosen.lineTint) && chosen.lineTint <= 100)
        SetSelectionTint(toolState, static_cast<std::uint16_t>(chosen.lineTint), kColorPartLine,
                         nullptr);
    if (Changed(before.lineOverprint, chosen.lineOverprint))
        SetSelectionLineOverprint(toolState, chosen.lineOverprint != 0);

    // The line and its two options go through a fresh summary, as the line menu's do.
    SelectionSummary s{};
    // Read again at this point so that the summary reflects the colours, tints and overprints just
    // applied, not the state before the dialog.
    lc::IgnoreCode(GetSelectionSummary(toolState, &s), "the summary holds what was read");
    // Entry 0 and entries from kLineEntries upwards are not applied, even when they differ from
    // before.
    if (Changed(before.lineEntry, chosen.lineEntry) && chosen.lineEntry >= 1 &&
        chosen.lineEntry < kLineEntries) {
        std::uint8_t style = 255;
        std::uint32_t weight = 0;
        if (GetLineStyleEntry(chosen.lineEntry, &style, &weight, &s, false, false) == 0)
            SetSelectionLine(toolState, &s, style, static_cast<std::int32_t>(weight));
    }
    const bool flag = Changed(before.lineFlag, chosen.lineFlag);
    const bool option = Changed(before.lineOption, chosen.lineOption);
    if (flag || option) {
        // The common fields serve as a mask here: nonzero marks the option to set, zero the one to
        // leave alone. If only the line flag went from 0 to 1, lineFlagCommon is 0xFFFF and
        // lineOptionCommon is 0.
        s.lineFlagCommon = flag ? 0xFFFF : 0;
        s.lineFlag = flag ? static_cast<std::uint16_t>(chosen.lineFlag) : 0;
        s.lineOptionCommon = option ? 0xFF : 0;
        s.lineOption = option ? static_cast<std::uint8_t>(chosen.lineOption) : 0;
        SetSelectionLineOptions(toolState, &s);
    }
}

void SetFillAndLineDialog(FillAndLineDialogFn fn)
{
    // Null brings back the built-in dialog, so the stored pointer is never null and AskFillAndLine
    // can call it without a test.
    Dialog() = fn ? fn : &RunFillAndLineDialog;
}

bool AskFillAndLine(FillAndLineRecord* record)
{
    return record && Dialog()(record);
}

void FillAndLineCommand(const LayoutEvent*, std::int16_t* toolState)
{
    if (!toolState || *toolState == 1)
        return;
    SelectionSummary s{};
    lc::IgnoreCode(GetSelectionSummary(*toolState, &s), "the summary holds what was read");
    const FillAndLineRecord before = FillAndLineFromSummary(s);
    FillAndLineRecord chosen = before;
    // When the dialog returns false, the edited copy is dropped and the selection stays as it was.
    if (!AskFillAndLine(&chosen))
        return;
    ApplyFillAndLine(*toolState, before, chosen);
}
