/*
 * Carries out the colour commands on the current publication's lists and works out the records a
 * colour editor changes. RunColourCommand opens the lists, builds a start record and hands it to
 * the runner installed through SetColourEditRunner; after a reported change the name list is
 * reloaded and the views redrawn. The functions that edit a record work on a copy and write it
 * back on success, so a failed edit leaves the caller's record as it was. Tints are refreshed from
 * the end of their base's chain by ResolveTintRecord. Colours of another publication are merged
 * while an OtherPubFile holds its store open.
 */
#include "color/ColorEdit.h"

#include "color/ColorConvert.h"
#include "color/ColorEngine.h"
#include "color/ColorInfoLine.h"
#include "color/ColorList.h"
#include "color/ColoursPalette.h"
#include "color/Inks.h"
#include "color/OtherPubColors.h"
#include "color/TintChains.h"
#include "color/UnusedColors.h"

#include "app/framework/Alerts.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/MessageBox.h"

#include "foundation/Geometry.h"
#include "platform/base/ByteOrder.h"
#include "store/NewOpen.h"
#include "store/Progress.h"
#include "store/StoreLists.h"
#include "store/services/ViewServices.h"
#include "text/NameList.h"

#include <algorithm>
#include <cstring>

namespace {

// strchr also matches the terminating zero of its search string, so '\0' is excluded separately;
// without that test it would count as a bad character.
bool IsBadNameCharacter(char c)
{
    return std::strchr("\x11!()+/;<[^", c) != nullptr && c != '\0';
}

// Holds the one installed runner behind a reference, so that SetColourEditRunner can assign
// through it. It is null until then, and RunColourCommand treats null as nothing to do.
ColourEditRunner& Runner()
{
    static ColourEditRunner runner = nullptr;
    return runner;
}

constexpr std::uint16_t kFull = 0xFFFF;
// Two engine codes that ApplyEditValues turns into success, so that the edited definition is still
// written back.
constexpr lc::ErrCode kErrCmsIgnoredA = 30515;
constexpr lc::ErrCode kErrCmsIgnoredB = 30619;

bool IsTintRecord(const ColorRecord& r) { return (r.flags & kColorIsTint) != 0; }

// Maps 0..range onto 0..0xFFFF, rounded to nearest by adding half the range: 50 of 100 gives
// (3276750 + 50) / 100 = 32768. A v above the range wraps in the 16-bit cast: 101 of 100 gives
// 66190, which is stored as 654.
std::uint16_t Scaled16(std::int32_t v, std::int32_t range)
{
    return static_cast<std::uint16_t>((static_cast<std::int64_t>(v) * kFull + range / 2) / range);
}

// A record to start a new colour from: the definition of `from` with no name, no uses and
// none of the list's own marks.
ColorRecord FreshCopy(const ColorRecord& from)
{
    // The tint flag, tintBase and tintFactor are carried over, so a fresh copy of a tint is still
    // a tint of the same base.
    ColorRecord r = from;
    std::memset(r.name, 0, sizeof r.name);
    r.flags &= static_cast<std::uint16_t>(
        ~(kColorInUseMark | kColorReferenced | kColorFreeSlot | kColorFromGraphic | kColorRemoved));
    r.flags2 &= static_cast<std::uint16_t>(~kColorUncounted);
    r.useCount = 0;
    r.replacedBy = 0;
    return r;
}

// A tint's record worked out from the colour at the end of its base's chain.
lc::ErrCode ResolveTintRecord(ColorRecord* r, HSTORELIST colors)
{
    std::int32_t root = 0;
    std::uint16_t factor = kFull;
    // The chain starts at the record's base, not at the record itself, so this also works for a
    // new tint that has no place in the list yet. Its own tintFactor is multiplied in below.
    if (lc::ErrCode err = ResolveTintChain(colors, r->tintBase, &root, &factor); err != lc::kNoErr)
        return err;
    ColorRecord base{};
    if (lc::ErrCode err = ReadColorRecord(colors, root, &base); err != lc::kNoErr)
        return err;
    // Both factors are fractions of 0xFFFF, so the product is divided by it once, with rounding. A
    // chain factor of 0x8000 and a tintFactor of 0x8000 give 16384, a quarter strength. Even two
    // full factors plus the rounding term stay below 2^32, so the unsigned 32-bit product cannot
    // overflow.
    const auto total = static_cast<std::uint16_t>(
        (static_cast<std::uint32_t>(factor) * r->tintFactor + 0x7FFF) / kFull);
    ApplyTintToRecord(base, total, r);
    return lc::kNoErr;
}

// Switches a colour between spot and process and stores it through StoreEditedColor. Tints and the
// three fixed colours tested here are passed over with kNoErr, so success does not mean that the
// record changed.
lc::ErrCode ToggleKind(HSTORELIST colors, HSTORELIST names, std::int32_t color)
{
    ColorRecord r{};
    if (lc::ErrCode err = ReadColorRecord(colors, color, &r); err != lc::kNoErr)
        return err;
    if (IsTintRecord(r) || color == kFirstFixedColor || color == kPaperColor ||
        color == kBlackColor)
        return lc::kNoErr;
    // Clear kind bits make the colour process; any other kind goes back to spot.
    const std::uint16_t kind = (r.flags & kColorKindMask) == 0 ? kColorKindProcess : kColorKindSpot;
    r.flags = WithColorKind(r.flags, kind);
    NameList list{};
    list.list = names;
    return StoreEditedColor(colors, &list, color, r, nullptr);
}

}  // namespace

void RedrawAllViews()
{
    const ViewServices* view = nullptr;
    if (GetServices(&view) != lc::kNoErr || !view->invalidateDeviceRect)
        return;
    // Nearly the whole 16-bit coordinate range, so no view's position or size has to be known
    // here.
    const ShortRect all(-32767, -32767, 32767, 32767);
    view->invalidateDeviceRect(&all);
}

void SetColourEditRunner(ColourEditRunner runner)
{
    Runner() = runner;
}

// Commands that do not apply to the selection return kNoErr without a change, as does an unknown
// command. The lists object lives until the function returns, so the list handles in the request
// are meant for use during the runner's call and must not be kept by it.
lc::ErrCode RunColourCommand(int command, std::int32_t color, bool variant)
{
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    ColorRecord selected{};
    // A negative index or an unreadable record counts as no selection rather than as an error; the
    // cases below decide whether they can go on without one.
    const bool have = color >= 0 && ReadColorRecord(lists.colors, color, &selected) == lc::kNoErr;
    ColourEditRequest request;
    request.colors = lists.colors;
    request.inks = lists.inks;
    request.names = lists.names;
    bool changed = false;
    std::int32_t stored = -1;
    switch (command) {
    case kColourCommandNew: {
        // A new colour starts from the selected one (black when none, or a fixed entry).
        ColorRecord from{};
        // Entries below black are not used as a starting point even when selected; black's record
        // is read instead.
        const bool usable = have && color >= kBlackColor;
        if (!usable) {
            if (lc::ErrCode err = ReadColorRecord(lists.colors, kBlackColor, &from);
                err != lc::kNoErr)
                return err;
        }
        request.start = FreshCopy(usable ? selected : from);
        request.isNew = true;
        break;
    }
    case kColourCommandEdit:
        if (!have || color == kFirstFixedColor || color == kRegistrationColor ||
            color == kBlackColor)
            return lc::kNoErr;
        // With variant set, the edit turns into a duplicate: the start record loses its name and
        // use count and is marked new, while index still tells the runner which colour it came
        // from.
        request.index = color;
        request.copy = variant;
        request.isNew = variant;
        request.start = variant ? FreshCopy(selected) : selected;
        break;
    case kColourCommandTint:
        if (!have || color == kFirstFixedColor || color == kPaperColor || color == kBlackColor)
            return lc::kNoErr;
        // The new tint starts at half strength (0x8000 of 0xFFFF, shown as 50) with the selected
        // colour as its base. That colour may itself be a tint, in which case ResolveTintRecord
        // combines the factors. Base and factor must be set before that call, as it reads both.
        request.isNew = true;
        request.start = FreshCopy(selected);
        request.start.flags |= kColorIsTint;
        request.start.tintBase = static_cast<std::uint16_t>(color);
        request.start.tintFactor = 0x8000;
        if (lc::ErrCode err = ResolveTintRecord(&request.start, lists.colors); err != lc::kNoErr)
            return err;
        break;
    case kColourCommandKind: {
        if (!have)
            return lc::kNoErr;
        if (lc::ErrCode err = ToggleKind(lists.colors, lists.names, color); err != lc::kNoErr)
            return err;
        changed = true;
        break;
    }
    default: return lc::kNoErr;
    }
    // The kind command has already stored its result, so it needs no runner and works when none is
    // installed.
    if (command != kColourCommandKind) {
        if (!Runner())
            return lc::kNoErr;
        if (lc::ErrCode err = Runner()(request, &changed, &stored); err != lc::kNoErr)
            return err;
    }
    if (!changed)
        return lc::kNoErr;
    // The change is already stored at this point, so a failed reload is not reported as a failure
    // of the command.
    lc::IgnoreCode(ReloadColorList(lists.names), "the palette shows the list at its next sync");
    RedrawAllViews();
    return lc::kNoErr;
}

// A fixed colour, a colour in use and a declined question all end with kNoErr, so the caller has
// to look at *removed to learn whether the colour is gone.
lc::ErrCode RemoveColourCommand(std::int32_t color, bool noQuestion, bool* removed)
{
    if (removed)
        *removed = false;
    if (color < kFirstAddedColor)
        return lc::kNoErr;
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    ColorRecord record{};
    if (lc::ErrCode err = ReadColorRecord(lists.colors, color, &record); err != lc::kNoErr)
        return err;
    // Tested before the question, so the user is not asked to confirm a removal that would then be
    // refused.
    if (record.useCount != 0) {
        ErrorAlert(0, 8521, static_cast<std::int16_t>(kErrColorInUse));
        return lc::kNoErr;
    }
    if (!noQuestion) {
        // One byte longer than the record's name field and zero-filled, so the text is terminated
        // even when the name fills the field.
        char name[sizeof record.name + 1] = {};
        std::memcpy(name, record.name, sizeof record.name);
        const int answer = QueryAlert(0, 49, {AlertArg(name)});
        if (answer != IDOK && answer != IDYES)
            return lc::kNoErr;
    }
    NameList names{};
    names.list = lists.names;
    if (lc::ErrCode err = RemoveColor(lists.colors, &names, color); err != lc::kNoErr)
        return err;
    if (removed)
        *removed = true;
    lc::IgnoreCode(ReloadColorList(lists.names), "the palette shows the list at its next sync");
    RedrawAllViews();
    // Sent last, after the removal and the reload attempt, so handlers run when the colour is
    // already gone from the list.
    static_cast<void>(LCSetupAndDispatchEvent(kEventColourRemoved, nullptr));
    return lc::kNoErr;
}

lc::ErrCode RemoveUnusedColoursCommand(std::int16_t toolState, bool* removed)
{
    if (removed)
        *removed = false;
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    NameList names{};
    names.list = lists.names;
    UnusedColorsResult result;
    // The code is kept instead of returned at once: colours may have been removed before a
    // failure, and then the palette, the views and the event still have to follow.
    const lc::ErrCode err =
        RemoveUnusedColors(lists.colors, lists.inks, &names, toolState, 0, &result);
    if (result.colorsRemoved != 0) {
        if (removed)
            *removed = true;
        lc::IgnoreCode(ReloadColorList(lists.names), "the palette shows the list at its next sync");
        RedrawAllViews();
        static_cast<void>(LCSetupAndDispatchEvent(kEventColourRemoved, nullptr));
    }
    return err;
}

namespace {

// The other publication or template file the open dialog chose, open read-only while it
// lives. Cancel leaves it unopened with kNoErr.
class OtherPubFile {
public:
    OtherPubFile() = default;
    // Not copyable, because two objects holding the same handles would close them twice.
    OtherPubFile(const OtherPubFile&) = delete;
    OtherPubFile& operator=(const OtherPubFile&) = delete;
    // The root list is closed before the store it was opened from. Either handle may be 0, after a
    // cancel or a failed open, and is then skipped.
    ~OtherPubFile()
    {
        if (m_root)
            lc::IgnoreCode(CloseStoreList(&m_root), "read only");
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "read only");
    }
    lc::ErrCode Choose()
    {
        std::uint8_t* rootRecord = nullptr;
        const lc::ErrCode err = OpenPubOrTemplate(0, &m_store, &m_root, &rootRecord, m_state);
        // Since cancel becomes kNoErr, callers must also test Store() before they go on.
        return err == kErrUserCancelled ? lc::kNoErr : err;
    }
    HSTORE Store() const { return m_store; }
    const std::uint8_t* State() const { return m_state; }

private:
    HSTORE m_store = 0;
    HSTORELIST m_root = 0;
    // Filled by OpenPubOrTemplate; MergeColoursFrom takes the id of the other file's colour list
    // from it.
    std::uint8_t m_state[kPubRootRecordCopySize] = {};
};

// The merge of the other publication's colours into the given lists; *changed whether any
// record of `colors` differs afterwards.
lc::ErrCode MergeColoursFrom(HSTORE store, const std::uint8_t* stateRecord, HSTORELIST colors,
                             HSTORELIST inks, NameList* names, bool* changed)
{
    *changed = false;
    if (!store || !stateRecord)
        return lc::Fail(lc::kErrRefused);
    // The colour list's id is word 8 of the state record.
    const auto otherColors = static_cast<std::int16_t>(lc::LoadLE16(stateRecord + 2 * 8));
    // A snapshot from before the merge, the only basis for telling whether anything changed. Sizes
    // are compared before the bytes, so memcmp never reads past the shorter table; a table that
    // cannot be loaded again counts as changed.
    ColorTable was;
    if (lc::ErrCode err = LoadColorTable(colors, &was); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = MergeOtherPubColors(store, otherColors, colors, inks, names);
    ColorTable now;
    *changed = LoadColorTable(colors, &now) != lc::kNoErr || now.size() != was.size() ||
               std::memcmp(now.data(), was.data(), now.size() * sizeof(ColorRecord)) != 0;
    // Answered after *changed is set, so a merge that fails partway still reports the records it
    // altered.
    return err;
}

}  // namespace

lc::ErrCode CopyColoursCommand(bool* copied)
{
    if (copied)
        *copied = false;
    OtherPubFile other;
    if (lc::ErrCode err = other.Choose(); err != lc::kNoErr || !other.Store())
        return err;
    // `other` is destroyed after this call returns, so the store and state record stay valid for
    // the whole merge.
    return CopyColoursFromStore(other.Store(), other.State(), copied);
}

// Merges into lists the caller already has open and leaves reloading the palette and redrawing to
// the caller, unlike CopyColoursFromStore. *copied can be true together with an error code.
lc::ErrCode ImportColoursInto(HSTORELIST colors, HSTORELIST inks, NameList* names, bool* copied)
{
    if (copied)
        *copied = false;
    OtherPubFile other;
    if (lc::ErrCode err = other.Choose(); err != lc::kNoErr || !other.Store())
        return err;
    bool changed = false;
    const lc::ErrCode err =
        MergeColoursFrom(other.Store(), other.State(), colors, inks, names, &changed);
    if (copied)
        *copied = changed;
    return err;
}

lc::ErrCode CopyColoursFromStore(HSTORE store, const std::uint8_t* stateRecord, bool* copied)
{
    if (copied)
        *copied = false;
    if (!store || !stateRecord)
        return lc::Fail(lc::kErrRefused);
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    NameList names{};
    names.list = lists.names;
    bool changed = false;
    const lc::ErrCode err =
        MergeColoursFrom(store, stateRecord, lists.colors, lists.inks, &names, &changed);
    // Follows the change, not the code: a merge that failed partway still refreshes the palette
    // and the views.
    if (changed) {
        if (copied)
            *copied = true;
        lc::IgnoreCode(ReloadColorList(lists.names), "the palette shows the list at its next sync");
        RedrawAllViews();
    }
    return err;
}

// Gives the numbers an editor shows: for a tint a single percentage, otherwise the components in
// the record's shown model.
ShownValues ReadEditValues(const ColorRecord& record)
{
    ShownValues out;
    if (IsTintRecord(record)) {
        out.count = 1;
        // The inverse of Scaled16 for percentages, rounded to nearest: 32768 gives 3309568 / 65535
        // = 50, so a percentage survives being stored and read back.
        out.v[0] = (static_cast<std::int32_t>(record.tintFactor) * 100 + 0x8000) / kFull;
        return out;
    }
    std::int16_t icon = 0;
    // A copy, because a record without a shown model gets a default one here and the caller's must
    // stay unchanged.
    ColorRecord shown = record;
    if (ShownModelOf(shown) == 0)
        DefaultShownModel(&shown);
    out.count = ShownColorValues(shown, 100, &icon, out.v);
    return out;
}

std::int32_t EditValueMaximum(const ColorRecord& record, int i)
{
    if (IsTintRecord(record))
        return 100;
    ColorRecord shown = record;
    if (ShownModelOf(shown) == 0)
        DefaultShownModel(&shown);
    switch (ShownModelOf(shown)) {
    // Hue is in degrees and stops at 359, since 360 would be 0 again; saturation and brightness
    // are percentages.
    case kShownHsb: return i == 0 ? 359 : 100;
    case kShownRgb: return 255;
    default: return 100;
    }
}

// Picks the shown model from the definition model: RGB models as RGB, ink mixes as ink mixes,
// everything else as CMYK. Only the origin bits of flags2 are replaced.
void DefaultShownModel(ColorRecord* record)
{
    std::uint16_t shown = kShownCmyk;
    if (record->model == kColorModelRgb || record->model == kColorModelRgbLike)
        shown = kShownRgb;
    else if (record->model == kColorModelInkMix)
        shown = kShownInkMix;
    record->flags2 = static_cast<std::uint16_t>((record->flags2 & ~kColorOriginMask) |
                                                (shown << kColorOriginShift));
}

// Writes the shown numbers back as the record's definition and has the derived fields worked out
// again. *values is both input and output: its count is cut to what the record has and its numbers
// are clamped, which the caller sees even when a later step fails. *record changes on success
// alone.
lc::ErrCode ApplyEditValues(ColorRecord* record, HSTORELIST colors, HSTORELIST inks,
                            ShownValues* values)
{
    if (!record || !values)
        return lc::Fail(lc::kErrRefused);
    ColorRecord r = *record;
    if (ShownModelOf(r) == 0)
        DefaultShownModel(&r);
    const ShownValues had = ReadEditValues(r);
    values->count = std::min(values->count, had.count);
    for (int i = 0; i < values->count; ++i)
        values->v[i] = std::clamp<std::int32_t>(values->v[i], 0, EditValueMaximum(r, i));
    if (IsTintRecord(r)) {
        // A tint has no definition of its own to edit; the new factor is applied to the root
        // colour, and the conversion below is skipped.
        r.tintFactor = Scaled16(values->v[0], 100);
        if (lc::ErrCode err = ResolveTintRecord(&r, colors); err != lc::kNoErr)
            return err;
        *record = r;
        return lc::kNoErr;
    }
    switch (ShownModelOf(r)) {
    case kShownCmyk:
        r.model = kColorModelCmyk;
        // Cleared first, so no bytes of an earlier, longer definition such as an ink mix remain
        // behind the four components.
        std::memset(r.components, 0, sizeof r.components);
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t c = Scaled16(values->v[i], 100);
            lc::StoreLE16(r.components + 2 * i, c);
            r.definitionCmyk[i] = c;
        }
        break;
    case kShownHsb:
    case kShownRgb: {
        std::uint8_t rgb[3];
        // HSB is an input form only: the definition is stored as RGB bytes, while the shown model
        // in the record stays HSB.
        if (ShownModelOf(r) == kShownHsb) {
            HsbToRgb(values->v, rgb);
        } else {
            for (int i = 0; i < 3; ++i)
                rgb[i] = static_cast<std::uint8_t>(values->v[i]);
        }
        r.model = kColorModelRgb;
        std::memset(r.components, 0, sizeof r.components);
        std::memcpy(r.components, rgb, 3);
        break;
    }
    case kShownInkMix: {
        // The amounts of an ink mix, in the definition and in the ink entries.
        const int n = std::min<int>(values->count, lc::LoadLE16(r.components));
        // The amounts are kept twice. In inkEntries an entry is 6 bytes with the amount at offset
        // 4; components has the same entries behind a 2-byte count, so the first amount lies at
        // byte 6 there and the second at byte 12. The second loop also stops before an entry that
        // would not fit in components.
        for (int k = 0; k < values->count; ++k)
            lc::StoreLE16(r.inkEntries + 6 * k + 4, Scaled16(values->v[k], 100));
        for (int k = 0; k < n && 2 + 6 * k + 6 <= static_cast<int>(sizeof r.components); ++k)
            lc::StoreLE16(r.components + 2 + 6 * k + 4, Scaled16(values->v[k], 100));
        break;
    }
    default: return lc::Fail(lc::kErrRefused);
    }
    // Cleared before ReconvertColor, so that the conversion sees the record without this flag.
    r.flags &= static_cast<std::uint16_t>(~kColorTintLightensRgb);
    lc::ErrCode err = ReconvertColor(&r, inks);
    if (err == kErrCmsIgnoredA || err == kErrCmsIgnoredB)
        err = lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    if (r.model == kColorModelRgb) {
        // The screen shows an RGB definition as it is when the engine is off.
        std::int16_t on = 1;
        // A state that cannot be read is treated like an engine that is on: the converted screen
        // RGB stays.
        if (CmsGetState(&on) == lc::kNoErr && !on)
            std::memcpy(r.screenRgb, r.components, 3);
    }
    *record = r;
    return lc::kNoErr;
}

// Kinds 1, 2 and 3 are spot, process and tint. Going to 1 or 2 clears the tint flag but keeps
// tintBase and tintFactor, so a return to 3 finds the earlier base and strength.
lc::ErrCode SetEditKind(ColorRecord* record, HSTORELIST colors, int kind)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    ColorRecord r = *record;
    switch (kind) {
    case 1:
    case 2:
        r.flags &= static_cast<std::uint16_t>(~kColorIsTint);
        r.flags = WithColorKind(r.flags, kind == 1 ? kColorKindSpot : kColorKindProcess);
        if (ShownModelOf(r) == 0)
            DefaultShownModel(&r);
        break;
    case 3:
        r.flags |= kColorIsTint;
        // A base that is not allowed for tints falls back to black, and a zero factor to full
        // strength, so that a colour that was never a tint gets usable settings.
        if (r.tintBase == kFirstFixedColor || r.tintBase == kPaperColor)
            r.tintBase = static_cast<std::uint16_t>(kBlackColor);
        if (r.tintFactor == 0)
            r.tintFactor = kFull;
        if (lc::ErrCode err = ResolveTintRecord(&r, colors); err != lc::kNoErr)
            return err;
        break;
    default: return lc::Fail(lc::kErrRefused);
    }
    *record = r;
    return lc::kNoErr;
}

lc::ErrCode SetEditTintBase(ColorRecord* record, HSTORELIST colors, std::int32_t index,
                            std::int32_t base)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    // A negative index is a colour not yet in the list. Nothing can refer to it, so no loop is
    // possible and just the fixed bases are ruled out.
    if (index >= 0) {
        if (lc::ErrCode err = CheckTintBase(colors, index, base); err != lc::kNoErr)
            return err;
    } else if (base == kFirstFixedColor || base == kPaperColor) {
        return lc::Fail(kErrTintBaseFixed);
    }
    ColorRecord r = *record;
    r.tintBase = static_cast<std::uint16_t>(base);
    if (lc::ErrCode err = ResolveTintRecord(&r, colors); err != lc::kNoErr)
        return err;
    *record = r;
    return lc::kNoErr;
}

// Edits the text in place: cut to 31 characters, trimmed and with bad characters blanked as
// requested. The buffer may therefore be altered even when an error is answered, while *length is
// then 0.
lc::ErrCode ValidateColorName(char* text, bool trim, bool replaceBad, std::size_t* length)
{
    if (length)
        *length = 0;
    if (!text)
        return lc::Fail(lc::kErrRefused);
    // 32 means that no terminator was found in the first 32 bytes, or that one follows directly;
    // the last of them becomes the terminator.
    std::size_t n = strnlen(text, 32);
    if (n == 32) {
        text[31] = '\0';
        n = 31;
    }
    if (trim) {
        std::size_t start = 0;
        while (start < n && text[start] == ' ')
            ++start;
        while (n > start && text[n - 1] == ' ')
            --n;
        // Source and target overlap, hence memmove. The terminator is set afterwards: "  Red "
        // becomes "Red" with n = 3.
        std::memmove(text, text + start, n - start);
        n -= start;
        text[n] = '\0';
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsBadNameCharacter(text[i]))
            continue;
        if (!replaceBad)
            return lc::Fail(kErrColorNameCharacter);
        text[i] = ' ';
    }
    // Tested after trimming, so with trim set a name of blanks alone is refused as empty.
    if (n == 0)
        return lc::Fail(kErrColorNameEmpty);
    if (length)
        *length = n;
    return lc::kNoErr;
}

lc::ErrCode CheckColorNameFree(HSTORELIST names, const char* name, std::int32_t self)
{
    bool found = false;
    std::int32_t value = -1;
    if (lc::ErrCode err = FindNameValue(names, name, &found, &value); err != lc::kNoErr)
        return err;
    // A name found under the colour's own value is accepted, so an edit that leaves the name alone
    // passes.
    return found && value != self ? lc::Fail(kErrColorNameInUse) : lc::kNoErr;
}

// Makes sure that colour `index` can take `base` without its chain leading back to itself. If 7 is
// a tint of 5, base 7 for colour 5 goes from 7 to 5 and is refused as a loop; a base equal to the
// index is refused at the first step.
lc::ErrCode CheckTintBase(HSTORELIST colors, std::int32_t index, std::int32_t base)
{
    if (base == 0 || base == kPaperColor)
        return lc::Fail(kErrTintBaseFixed);
    ColorTable table;
    if (lc::ErrCode err = LoadColorTable(colors, &table); err != lc::kNoErr)
        return err;
    const auto size = static_cast<std::int32_t>(table.size());
    if (base < 0 || base >= size || index < 0 || index >= size)
        return lc::Fail(lc::kErrRefused);
    // Along the base's chain, at most as many steps as the list has records.
    std::int32_t at = base;
    for (std::int32_t steps = 0; steps <= size; ++steps) {
        if (at == index)
            return lc::Fail(kErrTintBaseLoop);
        const ColorRecord& r = table[static_cast<std::size_t>(at)];
        // A colour that is not a tint ends the chain, and `index` was not met on the way.
        if (!(r.flags & kColorIsTint))
            return lc::kNoErr;
        if (r.tintBase >= size)
            return lc::Fail(kErrColorListDamaged);
        at = r.tintBase;
    }
    // More steps than records means that the chain circles without passing `index`, so the stored
    // list itself is at fault, not the requested base.
    return lc::Fail(kErrColorListDamaged);
}
