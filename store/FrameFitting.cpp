#include "store/FrameFitting.h"

#include "store/FrameOptions.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The value `value` narrowed to a 16-bit coordinate, wrapping as all rectangle arithmetic does.
std::int16_t Coord(std::int32_t value)
{
    return static_cast<std::int16_t>(value);
}

std::int32_t WidthOf(const ShortRect& r)
{
    return static_cast<std::int32_t>(r.right) - r.left;
}

std::int32_t HeightOf(const ShortRect& r)
{
    return static_cast<std::int32_t>(r.bottom) - r.top;
}

// The first 32 bits of a frame's content offset; zero for kinds without one.
ShortPoint StoredContentOffset(const SEGMENT& frame)
{
    switch (GetSegKind(frame)) {
    case kSegKindBox:
    case kSegKindEllipse:
        return frame.box.contentOffset;
    case kSegKindPolygon:
        return frame.polygon.contentOffset;
    default:
        return ShortPoint{0, 0};
    }
}

std::uint8_t Pick(std::uint8_t given, std::uint8_t stored)
{
    return given == kFrameOptMixed ? stored : given;
}

// One axis of the target point: `low` and `high` are the frame's edges, `extent` the content's.
std::int16_t AlignOnAxis(std::uint8_t align, std::int16_t low, std::int16_t high,
                         std::int32_t extent, std::int16_t offset)
{
    const std::int32_t frameExtent = static_cast<std::int32_t>(high) - low;
    switch (align) {
    case 1:
        return Coord(low + frameExtent / 2 - extent / 2);
    case 2:
        return Coord(high - extent);
    case 3:
        return Coord(low + offset);
    default:
        return low;
    }
}

}  // namespace

lc::ErrCode ContentTargetPos(const SEGMENT* frame, const SEGMENT* content, const FRAMEOPTS* opts,
                             ShortPoint* out)
{
    if (!frame || !content || !out || !IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    // A transformed object's base rectangle is not its bounds: not handled yet.
    if (SegHasXform(*frame) || SegHasXform(*content))
        return lc::Fail(lc::kErrRefused);

    std::uint8_t hAlign = GetFrameHAlign(frame);
    std::uint8_t vAlign = GetFrameVAlign(frame);
    std::uint8_t fitting = GetFrameFit(frame);
    if (opts) {
        hAlign = Pick(opts->hAlign, hAlign);
        vAlign = Pick(opts->vAlign, vAlign);
        fitting = Pick(opts->fitting, fitting);
    }
    if (hAlign > 3 || vAlign > 3)
        return lc::Fail(lc::kErrRefused);

    const ShortRect base = frame->bounds;
    const ShortRect inner = content->bounds;
    const ShortPoint offset = fitting == 0 ? StoredContentOffset(*frame) : ShortPoint{0, 0};
    *out = ShortPoint{AlignOnAxis(hAlign, base.left, base.right, WidthOf(inner), offset.h),
                      AlignOnAxis(vAlign, base.top, base.bottom, HeightOf(inner), offset.v)};
    return lc::kNoErr;
}

lc::ErrCode FitContentToFrame(SEGMENT* frame, SEGMENT* content, bool* resized)
{
    if (resized)
        *resized = false;
    if (!frame || !content || !IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    // Transformed frames and contents are not handled yet.
    if (SegHasXform(*frame) || SegHasXform(*content))
        return lc::Fail(lc::kErrRefused);

    switch (GetFrameFit(frame)) {
    case 0:
        return lc::kNoErr;
    case 1: {
        ShortRect base = frame->bounds;
        const ShortRect inner = content->bounds;
        const std::int32_t width = WidthOf(inner);
        const std::int32_t height = HeightOf(inner);
        if (std::abs(WidthOf(base) - width) <= 2 && std::abs(HeightOf(base) - height) <= 2)
            return lc::kNoErr;
        // A polygon's outline would have to be scaled with it.
        if (GetSegKind(*frame) == kSegKindPolygon)
            return lc::Fail(lc::kErrRefused);
        base.right = Coord(base.left + width);
        base.bottom = Coord(base.top + height);
        frame->bounds = base;
        if (resized)
            *resized = true;
        return lc::kNoErr;
    }
    case 2:
        return ScaleContentToFrame(frame, content, GetFrameProportional(frame) != 0);
    default:
        return lc::Fail(lc::kErrRefused);
    }
}

lc::ErrCode ScaleContentToFrame(const SEGMENT* frame, SEGMENT* content, bool proportional)
{
    if (!frame || !content)
        return lc::Fail(lc::kErrRefused);
    // Transformed objects are not handled yet; a polygon's outline would have to follow.
    if (SegHasXform(*frame) || SegHasXform(*content) ||
        GetSegKind(*content) == kSegKindPolygon)
        return lc::Fail(lc::kErrRefused);

    const ShortRect base = frame->bounds;
    ShortRect inner = content->bounds;
    std::int64_t width = WidthOf(base);
    std::int64_t height = HeightOf(base);
    const std::int64_t ownWidth = WidthOf(inner);
    const std::int64_t ownHeight = HeightOf(inner);
    if (proportional && IsPlacedGraphic(content) && ownWidth > 0 && ownHeight > 0) {
        const std::int64_t frameHeight = height;
        height = width * ownHeight / ownWidth;
        if (height > frameHeight) {
            height = frameHeight;
            width = height * ownWidth / ownHeight;
        }
    }
    inner.right = Coord(static_cast<std::int32_t>(inner.left + width));
    inner.bottom = Coord(static_cast<std::int32_t>(inner.top + height));
    content->bounds = inner;
    return lc::kNoErr;
}

lc::ErrCode AlignTextInFrame(SEGMENT* text, const SEGMENT* frame)
{
    if (!text || !frame || GetSegKind(*text) != kSegKindText || !IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    // Transformed frames and text blocks are not handled yet.
    if (SegHasXform(*frame) || SegHasXform(*text))
        return lc::Fail(lc::kErrRefused);

    const std::uint8_t vAlign = GetFrameVAlign(frame);
    if (!IsSquareBox(frame) || (vAlign != 1 && vAlign != 2))
        return lc::kNoErr;

    const std::uint32_t weight = frame->box.strokeWeight;
    const std::int32_t edge = weight > 63 ? static_cast<std::int32_t>((weight + 32) >> 6) : 1;
    std::int16_t insets[4];
    GetFrameInsets(frame, insets);
    const ShortRect base = frame->bounds;
    const std::int32_t left = base.left + edge + insets[0];
    const std::int32_t top = base.top + edge + insets[1];
    const std::int32_t bottom = base.bottom - edge - insets[3];
    const std::int32_t depth = text->text.depth;
    const std::int32_t newTop = vAlign == 1 ? (bottom - top) / 2 + top - depth / 2 : bottom - depth;

    ShortRect block = text->bounds;
    OffsetRect16(&block, ShortPoint{Coord(left - block.left), Coord(newTop - block.top)});
    text->bounds = block;
    return lc::kNoErr;
}

bool IsPlacedGraphic(const SEGMENT* seg)
{
    if (!seg)
        return false;
    switch (GetSegKind(*seg)) {
    case 2:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
        return true;
    default:
        return false;
    }
}

bool SetPlacedAttrWords(SEGMENT* seg)
{
    if (!seg)
        return false;
    const bool placed = IsPlacedGraphic(seg);
    seg->attr4 = placed ? 0 : 3;
    seg->attr224 = placed ? 61166 : 100;
    return placed;
}
