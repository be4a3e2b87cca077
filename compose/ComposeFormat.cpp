/*
 * Keeps the formatting in force at the composition position by following four parallel run lists
 * and copying each current run into state->format. LoadComposeFormat finds the runs at a position
 * from scratch; AdvanceFormatRun steps one list forward, and AdvanceExhaustedRuns does so for each
 * kind whose count of characters left is zero. Both ways of loading copy the record first, then
 * store the run's index and remaining length, and only then apply it, because the apply step reads
 * them back from the state. Applying a type run sets the font before tracking, spacing and
 * leading, which are worked out from it.
 */
#include "compose/ComposeFormat.h"

#include "compose/ComposeState.h"
#include "compose/FontObjects.h"
#include "compose/ParaSettings.h"
#include "compose/TrackTable.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Indexed by FormatRunKind, so the order here must match that enum.
constexpr int kSlotOfKind[kFormatRunKinds] = {kSlotRangeAttrs, kSlotTypeSpecs, kSlotParaSpecs,
                                              kSlotTabSpecs};

// A run list that does not exist never runs out.
constexpr std::int32_t kEndlessRun = INT32_MAX;

// Copies run element `element` (of `list`) into the record of `kind`; a shorter element (a
// store of the plain record set) leaves the rest zero.
void CopyRunRecord(ComposeFormat& f, int kind, HSTORELIST list, const std::uint8_t* element,
                   std::uint8_t* rangeRecord)
{
    const std::size_t have = FSGetListElementSize(list);
    auto copy = [&](void* to, std::size_t size) {
        // An element longer than the record is cut at the record's size.
        std::memset(to, 0, size);
        std::memcpy(to, element, std::min(have, size));
    };
    switch (kind) {
    // The raw range record goes to the caller's buffer; the other three kinds have a field of
    // their own in the format.
    case kRunRangeAttrs: copy(rangeRecord, kRangeAttrRunSize); break;
    case kRunTypeSpec: copy(&f.type, sizeof f.type); break;
    case kRunParaSpec: copy(&f.para, sizeof f.para); break;
    case kRunTabSpec: copy(&f.tabs, sizeof f.tabs); break;
    default: break;
    }
}

void ApplyTypeRun(ComposeState* state)
{
    ComposeFormat& f = state->format;
    // The result is not checked: when no font is found, the steps below work with the measures
    // already in f.font.
    ApplyRunFont(state);
    const MeasureFont& font = f.font;
    // The size is in tenths of a point, 720 to the inch: size 120 at resolution 1440 gives an em
    // of 240 units.
    const std::int32_t em = MulDivRound(f.type.size, font.resolution, 720);
    ApplyTracking(f.type.kerning, f.type.track, f.type.styleBits, f.type.font,
                  static_cast<std::int16_t>(f.type.size / 10), em, &f.tracking);
    SetSpacingFractions(state);
    UpdateFormatLeading(state);
}

void ApplyRun(ComposeState* state, int kind, const std::uint8_t* rangeRecord, bool hasRange)
{
    ComposeFormat& f = state->format;
    switch (kind) {
    case kRunRangeAttrs:
        // A whole run element: the record is never short.
        LoadRangeAttrForLine(state, hasRange ? rangeRecord : nullptr, kRangeAttrRunSize);
        break;
    case kRunTypeSpec: ApplyTypeRun(state); break;
    case kRunParaSpec: {
        LoadParaSpecForLine(state, f.para);
        // Takes the run's index as well as its record, so runs.index must be up to date before a
        // paragraph run is applied.
        SetParaBreakOptions(state, f.para, true, state->storage->lists[kSlotParaSpecs],
                            f.runs.index[kRunParaSpec]);
        break;
    }
    case kRunTabSpec: LoadTabSpecForLine(state, f.tabs); break;
    default: break;
    }
}

}  // namespace

std::int32_t RescaleSpacing(std::int32_t value, std::int32_t oldResolution,
                            std::int32_t newResolution)
{
    // Without a usable old resolution there is no ratio to scale by, so the value is returned as
    // it is. Otherwise 20 units at 300 become 40 at 600.
    if (oldResolution <= 0 || oldResolution == newResolution)
        return value;
    return MulDivRound(value, newResolution, oldResolution);
}

bool ApplyRunFont(ComposeState* state)
{
    ComposeFormat& f = state->format;
    RunFontContext& c = f.runFont;
    c.verticalText = f.vertical;
    c.data = state;
    // Ignores the position asked for and hands back the type record already loaded, so format.type
    // must be filled before SetRunFont is called.
    c.readRunSpec = [](void* data, std::int32_t, lc::TypeSpec* spec) {
        *spec = static_cast<ComposeState*>(data)->format.type;
        return true;
    };
    if (!SetRunFont(&c, state->position, false))
        return false;
    // Checked before anything is stored, so a failure here leaves f.font whole; the resolution is
    // also a divisor below.
    const RunFontState& run = GetRunFont();
    if (!run.widths || run.resolution <= 0)
        return false;
    MeasureFont& font = f.font;
    // Read before it is overwritten, since the pending spaces below are rescaled from it.
    const std::int16_t oldResolution = font.resolution;
    font.widths = run.widths;
    font.resolution = run.resolution;
    font.ascent = run.ascent;
    // The descent is converted from device units to twips: 10 units at 300 per inch give 48.
    // Without a font object it counts as 0.
    font.lineHeight =
        run.ascent + (run.font ? MulDivRound(run.font->Descent(), 1440, run.resolution) : 0);
    font.size = run.size;
    font.script = run.script;
    font.fontId = run.fontId;
    font.kerns = run.kerns != nullptr;
    f.breaksAllowed = c.breaksAllowed;
    // Spaces still pending at the end of the line were measured in the old units.
    LineLayout& layout = state->fill.layout;
    if (oldResolution != font.resolution && layout.pendingSpaces > 0) {
        layout.pendingWidth = RescaleSpacing(layout.pendingWidth, oldResolution, font.resolution);
        layout.pendingStretch =
            RescaleSpacing(layout.pendingStretch, oldResolution, font.resolution);
        layout.pendingShrink = RescaleSpacing(layout.pendingShrink, oldResolution, font.resolution);
    }
    layout.pendingResolution = font.resolution;
    return true;
}

lc::ErrCode LoadComposeFormat(ComposeState* state, std::int32_t position)
{
    if (!state || !state->storage)
        return lc::Fail(kErrStoreBadArgument);
    ComposeFormat& f = state->format;
    std::uint8_t range[kRangeAttrRunSize]{};
    bool hasRange = false;
    for (int kind = 0; kind < kFormatRunKinds; ++kind) {
        const int slot = kSlotOfKind[kind];
        HSTORELIST list = state->storage->lists[slot];
        // The endless count keeps AdvanceExhaustedRuns from ever picking this kind; index -1 marks
        // that no run is held.
        if (list == 0) {
            f.runs.index[kind] = -1;
            f.runs.left[kind] = kEndlessRun;
            continue;
        }
        std::int32_t index = 0, offset = 0;
        std::uint8_t* run = nullptr;
        if (lc::ErrCode err = FindRunAt(list, CacheOfSlot(state->storage, slot),
                                        std::max(position, 0), &index, &offset, &run);
            err != lc::kNoErr)
            return err;
        if (!run)
            return lc::Fail(kErrStoreDamaged);
        // Copied before the element is released, because run points at the list's own data; the
        // length below is read early for the same reason.
        CopyRunRecord(f, kind, list, run, range);
        const std::int32_t length = lc::LoadLE16(run);
        if (lc::ErrCode err = FSReleaseElement(list); err != lc::kNoErr)
            return err;
        f.runs.index[kind] = index;
        // Only the part from the position on is left: a run of 12 characters entered at offset 5
        // leaves 7. The floor of 0 covers an offset past the run's end.
        f.runs.left[kind] = std::max(length - offset, 0);
        if (kind == kRunRangeAttrs)
            hasRange = true;
    }
    // The font first: the spacing and the leading of the paragraph are measured against it.
    ApplyTypeRun(state);
    ApplyRun(state, kRunRangeAttrs, range, hasRange);
    ApplyRun(state, kRunParaSpec, range, hasRange);
    ApplyRun(state, kRunTabSpec, range, hasRange);
    return lc::kNoErr;
}

lc::ErrCode AdvanceFormatRun(ComposeState* state, int kind)
{
    if (!state || !state->storage || kind < 0 || kind >= kFormatRunKinds)
        return lc::Fail(kErrStoreBadArgument);
    ComposeFormat& f = state->format;
    const int slot = kSlotOfKind[kind];
    HSTORELIST list = state->storage->lists[slot];
    if (list == 0) {
        f.runs.left[kind] = kEndlessRun;
        return lc::kNoErr;
    }
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    std::uint8_t range[kRangeAttrRunSize]{};
    // Runs without characters are passed over, since a length of 0 would at once read as used up.
    for (std::int32_t index = f.runs.index[kind] + 1; index < count; ++index) {
        std::uint8_t* run = nullptr;
        if (lc::ErrCode err = FSReadElement(list, index, &run, nullptr); err != lc::kNoErr)
            return err;
        const std::int32_t length = lc::LoadLE16(run);
        if (length == 0)
            continue;
        CopyRunRecord(f, kind, list, run, range);
        if (lc::ErrCode err = FSReleaseElement(list); err != lc::kNoErr)
            return err;
        f.runs.index[kind] = index;
        f.runs.left[kind] = length;
        ApplyRun(state, kind, range, true);
        return lc::kNoErr;
    }
    lc::IgnoreCode(FSReleaseElement(list), "nothing was changed");
    // The list ends: the text ends with it.
    f.runs.left[kind] = 0;
    return lc::kNoErr;
}

lc::ErrCode AdvanceExhaustedRuns(ComposeState* state)
{
    // The ascending order matters when several runs end together: the new type run sets the font
    // before the new paragraph run is applied. An error stops the loop with the earlier kinds
    // already advanced.
    for (int kind = 0; kind < kFormatRunKinds; ++kind) {
        if (state->format.runs.left[kind] != 0)
            continue;
        if (lc::ErrCode err = AdvanceFormatRun(state, kind); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}
