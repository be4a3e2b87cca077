/*
 * Reads, writes, merges and applies the options of frames, and decides which objects may be frames
 * or their contents. Boxes and ellipses keep these options at other offsets than polygons, so the
 * accessors go through a table of offsets that PlacesOf picks by kind; an object of another kind
 * reads as a fixed default and ignores writes. ReadFrameOpts fills a set from one frame,
 * MergeFrameOpts turns fields that differ into kFrameOptMixed, and ApplyFrameOpts writes a set
 * back, skipping most fields so marked. Setters that affect the layout of the content only raise
 * kFrameRefit; the refit itself is not done here.
 */
#include "store/FrameOptions.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/StoryServices.h"

#include "platform/base/ByteOrder.h"

#include <cstddef>
#include <cstring>

namespace {

// Where a kind keeps its frame options, as offsets in the whole record.
struct OptionPlaces {
    // Four little-endian 16-bit values in the order left, top, right, bottom.
    std::size_t insets;
    std::size_t option58;
    std::size_t hAlign;
    std::size_t vAlign;
    std::size_t fitting;
    std::size_t proportional;   // a whole byte for boxes, bit 0 of the byte for polygons
    // The two words are read and written as little-endian 16-bit values; InitFrameOptsFromDefaults
    // fills their counterparts in FRAMEOPTS from the default column count and gutter.
    std::size_t word1;
    std::size_t word2;
    bool proportionalIsBit;
    bool vAlignRefits;          // boxes and ellipses refit when the vertical alignment changes
};

// Adds the start of the kind part to the field's place within it, so that the offsets can be
// applied to the record's first byte.
#define LC_BOX_AT(field) (kSegKindPartOffset + offsetof(SegBoxPart, field))
#define LC_POLY_AT(field) (kSegKindPartOffset + offsetof(SegPolygonPart, field))
constexpr OptionPlaces kBoxPlaces{LC_BOX_AT(insets),  LC_BOX_AT(frameOption58),
                                  LC_BOX_AT(hAlign),  LC_BOX_AT(vAlign),
                                  LC_BOX_AT(fitting), LC_BOX_AT(frameOption62),
                                  LC_BOX_AT(frameOptionWord64), LC_BOX_AT(frameOptionWord68),
                                  false, true};
// The same roles in the polygon's layout: its frameOption78 answers to the box's frameOption58,
// and its proportional flag shares a byte with other bits.
constexpr OptionPlaces kPolygonPlaces{LC_POLY_AT(insets),  LC_POLY_AT(frameOption78),
                                      LC_POLY_AT(hAlign),  LC_POLY_AT(vAlign),
                                      LC_POLY_AT(fitting), LC_POLY_AT(bitField82),
                                      LC_POLY_AT(frameOptionWord84),
                                      LC_POLY_AT(frameOptionWord88), true, false};
#undef LC_BOX_AT
#undef LC_POLY_AT

// The gate of the accessors below. Null, for a null object or a kind that cannot be a frame, makes
// getters return their default and setters do nothing.
const OptionPlaces* PlacesOf(const SEGMENT* seg)
{
    if (!seg)
        return nullptr;
    switch (GetSegKind(*seg)) {
    case kSegKindBox:
    case kSegKindEllipse:
        return &kBoxPlaces;
    case kSegKindPolygon:
        return &kPolygonPlaces;
    default:
        return nullptr;
    }
}

const std::uint8_t* BytesOf(const SEGMENT* seg)
{
    return reinterpret_cast<const std::uint8_t*>(seg);
}
std::uint8_t* BytesOf(SEGMENT* seg)
{
    return reinterpret_cast<std::uint8_t*>(seg);
}

void MarkRefit(SEGMENT* seg)
{
    seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags | kFrameRefit);
}

// `place` names a column of the table and PlacesOf chooses the row: &OptionPlaces::hAlign on an
// ellipse reads the byte at the box's hAlign offset.
std::uint8_t GetByte(const SEGMENT* seg, std::size_t OptionPlaces::*place)
{
    const OptionPlaces* places = PlacesOf(seg);
    return places ? BytesOf(seg)[places->*place] : 0;
}

// Writes a byte option unless it is 255; true when the stored value changed.
bool SetByteUnlessMixed(SEGMENT* seg, std::size_t OptionPlaces::*place, std::uint8_t value)
{
    const OptionPlaces* places = PlacesOf(seg);
    // False covers three cases: no such option, a mixed value, or a value equal to the stored one.
    // True therefore also tells the caller that PlacesOf is not null.
    if (!places || value == kFrameOptMixed)
        return false;
    std::uint8_t* at = BytesOf(seg) + places->*place;
    const bool changed = *at != value;
    *at = value;
    return changed;
}

std::uint16_t GetWord(const SEGMENT* seg, std::size_t OptionPlaces::*place)
{
    const OptionPlaces* places = PlacesOf(seg);
    // The fallback is 1 for both words, where the byte options fall back to 0.
    return places ? lc::LoadLE16(BytesOf(seg) + places->*place) : 1;
}

void SetWord(SEGMENT* seg, std::size_t OptionPlaces::*place, std::uint16_t value)
{
    if (const OptionPlaces* places = PlacesOf(seg))
        lc::StoreLE16(BytesOf(seg) + places->*place, value);
}

template <typename T>
void MergeField(T* merged, T other)
{
    // Mixed is lasting: 64 merged with 128 gives 255, and a further 64 leaves it at 255. The same
    // number is used for bytes and words, so 255 is not available as an ordinary value in a merged
    // field.
    if (*merged != other)
        *merged = static_cast<T>(kFrameOptMixed);
}

}  // namespace

void InitFrameOptsFromDefaults(const DEFAULTSREC* defaults, FRAMEOPTS* opts)
{
    if (!defaults || !opts)
        return;
    // Fields not set below, such as the insets, the corner and option58, stay 0. The frame
    // defaults that MakeEmptyFrame uses for insets and alignment are not read here.
    std::memset(opts, 0, sizeof *opts);
    opts->stroke32 = defaults->lineStyle;
    opts->strokeWeight = defaults->lineWeight;
    opts->fill = defaults->fillMode;
    opts->attr40 = defaults->lineColor;
    opts->attr44 = defaults->lineTint;
    opts->hAlign = 0;
    opts->vAlign = 0;
    opts->fitting = 0;
    opts->proportional = 1;
    opts->optionWord1 = defaults->columnCount;
    opts->optionWord2 = defaults->columnGutter;
}

// ---- Per-option accessors ---------------------------------------------------------------------

std::uint8_t GetFrameProportional(const SEGMENT* seg)
{
    const OptionPlaces* places = PlacesOf(seg);
    if (!places)
        return 0;
    const std::uint8_t stored = BytesOf(seg)[places->proportional];
    // The polygon's other bits are masked off, so the result there is 0 or 1; a box returns its
    // whole byte.
    return places->proportionalIsBit ? static_cast<std::uint8_t>(stored & 1) : stored;
}

void SetFrameProportional(SEGMENT* seg, std::uint8_t value)
{
    const OptionPlaces* places = PlacesOf(seg);
    if (!places || value == kFrameOptMixed)
        return;
    std::uint8_t* at = BytesOf(seg) + places->proportional;
    // Polygons keep the seven neighbouring bits: 0x06 becomes 0x07 for any value other than 0, and
    // 0x07 goes back to 0x06 for 0.
    if (places->proportionalIsBit)
        *at = static_cast<std::uint8_t>((*at & ~1u) | (value != 0 ? 1u : 0u));
    else
        *at = value;
}

std::uint8_t GetFrameHAlign(const SEGMENT* seg)
{
    return GetByte(seg, &OptionPlaces::hAlign);
}
void SetFrameHAlign(SEGMENT* seg, std::uint8_t value)
{
    // The result is dropped on purpose of the rule that horizontal alignment raises no refit,
    // unlike the vertical one.
    SetByteUnlessMixed(seg, &OptionPlaces::hAlign, value);
}

std::uint8_t GetFrameVAlign(const SEGMENT* seg)
{
    return GetByte(seg, &OptionPlaces::vAlign);
}
void SetFrameVAlign(SEGMENT* seg, std::uint8_t value)
{
    // The second PlacesOf cannot be null, as a true result means the kind was found. Writing the
    // value already stored raises no refit.
    if (SetByteUnlessMixed(seg, &OptionPlaces::vAlign, value) && PlacesOf(seg)->vAlignRefits)
        MarkRefit(seg);
}

std::uint8_t GetFrameFit(const SEGMENT* seg)
{
    return GetByte(seg, &OptionPlaces::fitting);
}
void SetFrameFit(SEGMENT* seg, std::uint8_t value)
{
    SetByteUnlessMixed(seg, &OptionPlaces::fitting, value);
}

std::uint8_t GetFrameOptByte58(const SEGMENT* seg)
{
    return GetByte(seg, &OptionPlaces::option58);
}
void SetFrameOptByte58(SEGMENT* seg, std::uint8_t value)
{
    // Written as given, without a test for the mixed value; SetWord treats the two words alike.
    if (const OptionPlaces* places = PlacesOf(seg))
        BytesOf(seg)[places->option58] = value;
}

void GetFrameInsets(const SEGMENT* seg, std::int16_t out[4])
{
    if (!out)
        return;
    const OptionPlaces* places = PlacesOf(seg);
    // All four values are written for any object, zeros where the kind has no insets, so the
    // caller's array needs no preparation.
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = places ? static_cast<std::int16_t>(
                              lc::LoadLE16(BytesOf(seg) + places->insets + 2 * i))
                        : 0;
}

void SetFrameInsets(SEGMENT* seg, const std::int16_t insets[4])
{
    const OptionPlaces* places = PlacesOf(seg);
    if (!places || !insets)
        return;
    std::uint8_t* at = BytesOf(seg) + places->insets;
    bool changed = false;
    // A polygon has in effect one inset, and the top value stands for it. With 20 stored, {5, 20,
    // 5, 5} changes nothing, while {5, 30, 5, 5} stores all four values and asks for a refit.
    if (places == &kPolygonPlaces) {
        const auto storedTop = static_cast<std::int16_t>(lc::LoadLE16(at + 2));
        if (insets[1] == kFrameOptMixed || insets[1] == storedTop)
            return;
        for (std::size_t i = 0; i < 4; ++i)
            lc::StoreLE16(at + 2 * i, static_cast<std::uint16_t>(insets[i]));
        changed = true;
    } else {
        // Each side stands alone here. Stored {10, 10, 10, 10} and given {255, 12, 10, 10}, the
        // result is {10, 12, 10, 10}: the mixed side is kept and one changed side is enough for a
        // refit.
        for (std::size_t i = 0; i < 4; ++i) {
            if (insets[i] == kFrameOptMixed)
                continue;
            if (static_cast<std::int16_t>(lc::LoadLE16(at + 2 * i)) != insets[i])
                changed = true;
            lc::StoreLE16(at + 2 * i, static_cast<std::uint16_t>(insets[i]));
        }
    }
    if (changed)
        MarkRefit(seg);
}

std::uint16_t GetFrameOptWord1(const SEGMENT* seg)
{
    return GetWord(seg, &OptionPlaces::word1);
}
void SetFrameOptWord1(SEGMENT* seg, std::uint16_t value)
{
    SetWord(seg, &OptionPlaces::word1, value);
}
std::uint16_t GetFrameOptWord2(const SEGMENT* seg)
{
    return GetWord(seg, &OptionPlaces::word2);
}
void SetFrameOptWord2(SEGMENT* seg, std::uint16_t value)
{
    SetWord(seg, &OptionPlaces::word2, value);
}

// ---- Frame operations -------------------------------------------------------------------------

bool IsFrame(const SEGMENT* seg)
{
    // PlacesOf also rejects null, so it has to come before the flags are read. The kind is tested
    // as well because the frame bit alone does not make an object a frame.
    return PlacesOf(seg) && (seg->frameFlags & kFrameIsFrame) != 0;
}

lc::ErrCode ApplyFrameOpts(const FRAMEOPTS* opts, SEGMENT* seg)
{
    if (!opts || !IsFrame(seg))
        return lc::Fail(lc::kErrRefused);
    // Bytes 32-45 lie at the same offsets in boxes and polygons.
    SegBoxPart part;
    // Changed in a local copy, which serves both layouts for the bytes they share; fields marked
    // mixed keep the value just read.
    std::memcpy(&part, seg->kindBytes, sizeof part);
    if (opts->stroke32 != kFrameOptMixed)
        part.stroke32 = opts->stroke32;
    if (opts->stroke33 != kFrameOptMixed)
        part.stroke33 = opts->stroke33;
    if (opts->strokeWeight != kFrameOptMixed)
        part.strokeWeight = opts->strokeWeight;
    if (opts->fill != kFrameOptMixed)
        part.fill = opts->fill;
    // Polygons have no corner byte: theirs is reserved.
    if (opts->corner != kFrameOptMixed && GetSegKind(*seg) != kSegKindPolygon)
        part.corner = opts->corner;
    if (opts->attr40 != kFrameOptMixed)
        part.attr40 = opts->attr40;
    if (opts->attr42 != kFrameOptMixed)
        part.attr42 = opts->attr42;
    if (opts->attr44 != kFrameOptMixed)
        part.attr44 = opts->attr44;
    // Stops before bitFields46. Beyond that point a polygon's bytes mean something else, and a
    // full copy would write them through the box's layout.
    std::memcpy(seg->kindBytes, &part, offsetof(SegBoxPart, bitFields46));

    // The remaining options lie at offsets that depend on the kind, so they go through the
    // accessors, which also raise the refit flag where it is needed.
    SetFrameInsets(seg, opts->insets);
    SetFrameOptByte58(seg, opts->option58);
    SetFrameOptWord1(seg, opts->optionWord1);
    SetFrameOptWord2(seg, opts->optionWord2);
    SetFrameHAlign(seg, opts->hAlign);
    SetFrameVAlign(seg, opts->vAlign);
    SetFrameFit(seg, opts->fitting);
    SetFrameProportional(seg, opts->proportional);
    return lc::kNoErr;
}

void MergeFrameOpts(FRAMEOPTS* merged, const FRAMEOPTS* other)
{
    if (!merged || !other)
        return;
    // `merged` must start as a real set, for instance the first frame's, since each field is
    // compared with what it already holds. option58 and the two option words take no part and keep
    // the values of `merged`.
    MergeField(&merged->stroke32, other->stroke32);
    MergeField(&merged->stroke33, other->stroke33);
    MergeField(&merged->strokeWeight, other->strokeWeight);
    MergeField(&merged->fill, other->fill);
    MergeField(&merged->corner, other->corner);
    MergeField(&merged->attr40, other->attr40);
    MergeField(&merged->attr42, other->attr42);
    MergeField(&merged->attr44, other->attr44);
    for (std::size_t i = 0; i < 4; ++i)
        MergeField(&merged->insets[i], other->insets[i]);
    MergeField(&merged->hAlign, other->hAlign);
    MergeField(&merged->vAlign, other->vAlign);
    MergeField(&merged->fitting, other->fitting);
    MergeField(&merged->proportional, other->proportional);
}

lc::ErrCode MakeEmptyFrame(SEGMENT* seg, const DEFAULTSREC* defaults)
{
    // The kind must be able to hold frame options, but the object need not be a frame yet; the
    // setters used below ask for the same and no more.
    if (!defaults || !PlacesOf(seg))
        return lc::Fail(lc::kErrRefused);
    std::int16_t insets[4];
    std::memcpy(insets, defaults->frameInsets, sizeof insets);
    SetFrameInsets(seg, insets);
    // -1 is the key for none: the new frame holds no content and is itself in no frame.
    seg->contentKey = -1;
    seg->frameKey = -1;
    // Joined with OR, so a refit flag raised by the insets just above survives.
    seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags | kFrameIsFrame);
    SetFrameHAlign(seg, defaults->frameHAlign);
    SetFrameVAlign(seg, defaults->frameVAlign);
    SetFrameFit(seg, defaults->frameFitting);
    SetFrameProportional(seg, defaults->frameProportional);
    // The links to the neighbours in a thread lie in different parts of the record for each
    // layout, and cleared ones leave the frame outside any thread.
    if (GetSegKind(*seg) == kSegKindPolygon) {
        seg->polygon.prevLink = kClearedSegRef;
        seg->polygon.nextLink = kClearedSegRef;
    } else {
        seg->box.prevLink = kClearedSegRef;
        seg->box.nextLink = kClearedSegRef;
    }
    return lc::kNoErr;
}

bool GetEmptyFrameInterior(const SEGMENT* seg, ShortRect* out)
{
    // A transformed object is refused because its bounds enclose the turned shape and are not the
    // rectangle the insets are measured from.
    if (!out || !IsFrame(seg) || seg->contentKey != -1 || seg->transformRef == kImplicitTransform ||
        HasStoredTransform(*seg))
        return false;
    std::int16_t insets[4];
    GetFrameInsets(seg, insets);
    // For bounds from (100, 100) to (300, 200) and insets {10, 5, 10, 5}, a square box gives (110,
    // 105) to (290, 195). An ellipse takes the top inset all round and gives (105, 105) to (295,
    // 195). No stroke edge is taken off, unlike in FrameInterior.
    if (!IsSquareBox(seg))
        insets[0] = insets[2] = insets[3] = insets[1];
    ShortRect r = seg->bounds;
    r.left = static_cast<std::int16_t>(r.left + insets[0]);
    r.top = static_cast<std::int16_t>(r.top + insets[1]);
    r.right = static_cast<std::int16_t>(r.right - insets[2]);
    r.bottom = static_cast<std::int16_t>(r.bottom - insets[3]);
    *out = r;
    return true;
}

// Answers 0 when the object may go into a frame, otherwise the alert for the first reason found.
// The order of the tests thus decides what is reported: a deleted group member is reported as
// deleted.
std::int16_t CanBeFrameContent(const SEGMENT* seg)
{
    if (!seg)
        return kAlertContentMissing;
    if (seg->flags & kSegDeleted)
        return kAlertContentDeleted;
    if ((seg->flags2 & kSeg2NotContent) || (seg->flags & kSegCounterpart))
        return kAlertContentCounterpart;
    if (seg->flags & kSegNoFraming)
        return kAlertContentNoFraming;
    if (seg->flags2 & kSeg2GroupMember)
        return kAlertContentGroupMember;
    switch (GetSegKind(*seg)) {
    case kSegKindLine:
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon:
        return kAlertContentIsShape;
    default:
        break;
    }
    if (seg->maskKey != 0)
        return kAlertContentMasked;
    // Left to the end because it needs the story services, which the flag tests above can do
    // without.
    if (GetSegKind(*seg) == kSegKindText && StoryHasManyBlocks(seg))
        return kAlertContentSharedStory;
    return 0;
}

bool StoryHasManyBlocks(const SEGMENT* text)
{
    if (!text || GetSegKind(*text) != kSegKindText)
        return false;
    const StoryServices* stories = nullptr;
    // Without the story code the block count is unknown; a story that may flow on into other
    // blocks must not be split into a frame, so the answer is yes (the failure is recorded).
    if (GetServices(&stories) != lc::kNoErr)
        return true;
    // Counts in the current publication's store, so the text has to belong to that publication.
    return stories->storyBlockCount(CurrentPub().store, text->text.storyId) > 1;
}

bool ReadFrameOpts(const SEGMENT* seg, FRAMEOPTS* opts)
{
    // On false the set is left untouched, so a caller must not merge it.
    if (!opts || !IsFrame(seg))
        return false;
    // Bytes 32-45 lie at the same offsets in boxes and polygons.
    SegBoxPart part;
    std::memcpy(&part, seg->kindBytes, sizeof part);
    opts->stroke32 = part.stroke32;
    opts->stroke33 = part.stroke33;
    opts->strokeWeight = part.strokeWeight;
    opts->fill = part.fill;
    // The polygon's byte at this place is reserved, so it is reported as 0 and never passed on as
    // a corner.
    opts->corner = GetSegKind(*seg) == kSegKindPolygon ? 0 : part.corner;
    opts->attr40 = part.attr40;
    opts->attr42 = part.attr42;
    opts->attr44 = part.attr44;
    GetFrameInsets(seg, opts->insets);
    opts->option58 = GetFrameOptByte58(seg);
    opts->hAlign = GetFrameHAlign(seg);
    opts->vAlign = GetFrameVAlign(seg);
    opts->fitting = GetFrameFit(seg);
    opts->optionWord1 = GetFrameOptWord1(seg);
    opts->optionWord2 = GetFrameOptWord2(seg);
    opts->proportional = GetFrameProportional(seg);
    return true;
}
