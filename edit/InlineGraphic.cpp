/*
 * Turns a page object into one character of story text with a 294-byte inline-object record that
 * carries a copy of the object and its transform. Every check and the transform come first, so a
 * refusal leaves the story as it was. The object is then copied, its flags, layer and line
 * distance are set on the copy, and the copy goes into the record. InsertTextWithRuns puts the
 * character and its records into the story in one call.
 */
#include "edit/InlineGraphic.h"

#include "app/framework/Alerts.h"
#include "compose/Recompose.h"
#include "edit/TextLocate.h"
#include "foundation/ItemTransform.h"
#include "store/Layers.h"
#include "store/SegXformStore.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include <cstring>

namespace {

// The character that stands for an in-line graphic in the text.
constexpr char kInlineGraphicChar = 17;
// The inline-object run record: the object present (byte 2), the object's record (4-261),
// the story id slot (262), the word 266 and the object's transform (268-293).
constexpr std::size_t kInlinePresentAt = kMarkerPresentAt;
constexpr std::size_t kInlineSegmentAt = 4;
constexpr std::size_t kInlineStoryAt = 262;
constexpr std::size_t kInlineWord266At = 266;
constexpr std::uint16_t kInlineWord266 = 2;
constexpr std::size_t kInlineXformAt = 268;
constexpr std::uint8_t kLastInlineKind = 15;

// These two checks tie the offsets above to the real record sizes: a change to SEGMENT or SEGXFORM
// stops the build instead of shifting what the memcpy calls below write.
static_assert(kInlineSegmentAt + sizeof(SEGMENT) == kInlineStoryAt);
static_assert(kInlineXformAt + sizeof(SEGXFORM) == sizeof(StoryRunRecords::inlineObject));

bool CanBeInline(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    // Kinds up to text, and kinds from group upward except 15, are refused; what lies between is
    // accepted.
    if (kind <= kSegKindText || (kind >= kSegKindGroup && kind != kLastInlineKind))
        return false;
    return (seg.flags & kSegDeleted) == 0;
}

}  // namespace

bool InlineExtentFits(std::int32_t width, std::int32_t height)
{
    return width <= kMaxInlineExtent && height <= kMaxInlineExtent;
}

lc::ErrCode InsertInlineGraphic(const SEGMENT& object, const PUBCONTEXT* ctx,
                                StoryStorage* story, std::int32_t position,
                                const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                                const std::uint8_t* tabSpec)
{
    if (!ctx || !story || !typeSpec)
        return lc::Fail(lc::kErrRefused);
    if (!CanBeInline(object))
        return kErrNotInlineKind;
    // Widened to 32 bits: edges of -20000 and 20000 give 40000, which is over 30240 and refused.
    const std::int32_t width = std::int32_t{object.bounds.right} - object.bounds.left;
    const std::int32_t height = std::int32_t{object.bounds.bottom} - object.bounds.top;
    if (!InlineExtentFits(width, height)) {
        ErrorAlert(0, kInlineTooLargeAlert, static_cast<std::int16_t>(kErrInlineTooLarge));
        return kErrInlineTooLarge;
    }
    SEGXFORM xform{};
    if (BuildSegXform(SegXformContextOf(*ctx), &object, &xform) != lc::kNoErr)
        return kErrNotInlineKind;

    SEGMENT seg = object;
    seg.flags = static_cast<std::uint16_t>(
        (seg.flags | kSegShown | kSegMarqueeSelectable | kSegNoFraming) &
        ~(kSegSelected | kSegHandlesShown));
    BlockEntry entry{};
    std::int32_t entryId = -1;
    std::int32_t layer = kNoLayerKey;
    if (FindBlockEntryOfPos(story, position, &entry, &entryId) == lc::kNoErr && entryId != -1 &&
        ctx->pageObjects != 0)
        layer = GetStoryLayer(ctx->pageObjects, entryId);
    seg.layerKey = layer != kNoLayerKey ? layer : GetCurLayer();
    // A distance of zero counts as unset and becomes a third of the transform's base height, so
    // 300 gives 100; any other value is clamped against the base rectangle.
    std::int32_t distance = seg.reserved24;
    if (distance != 0)
        ClampCountToRange(&distance, xform.baseRect);
    else
        distance = (std::int32_t{xform.baseRect.bottom} - xform.baseRect.top) / 3;
    seg.reserved24 = static_cast<std::uint16_t>(distance);

    std::uint8_t record[sizeof(StoryRunRecords::inlineObject)] = {};
    record[kInlinePresentAt] = 1;
    std::memcpy(record + kInlineSegmentAt, &seg, sizeof seg);
    std::memset(record + kInlineStoryAt, 0xFF, 4);
    std::memcpy(record + kInlineWord266At, &kInlineWord266, sizeof kInlineWord266);
    std::memcpy(record + kInlineXformAt, &xform, sizeof xform);

    lc::TypeSpec spec{};
    std::memcpy(&spec, typeSpec, sizeof spec);
    // The caller's spec is copied first, so the run length of one, the frozen flag and the
    // automatic leading stay out of its buffer.
    spec.runLength = 1;
    spec.flags = static_cast<std::uint8_t>(spec.flags | kTypeRunFrozen);
    spec.leading = lc::kLeadingAuto;
    return InsertTextWithRuns(story, position, 1, &kInlineGraphicChar,
                              reinterpret_cast<const std::uint8_t*>(&spec), paraSpec, tabSpec,
                              record, nullptr);
}
