/*
 * Works out where a frame's content goes and resizes or moves the records to match. Measurements
 * start from base rectangles, and sizes are computed in wider integers before Coord brings them
 * back to 16-bit coordinates. FitContentToFrame follows the frame's fitting option: it either
 * resizes the frame itself or passes the work to ScaleContentToFrame. AlignTextInFrame takes its
 * move from GetTextAlignMove, which changes nothing and can be called alone to learn the move
 * beforehand. Results go to the caller's output late, after the steps that can fail.
 */
#include "store/FrameFitting.h"

#include "store/FrameInternal.h"
#include "store/FrameMaintenance.h"
#include "store/FrameOptions.h"
#include "store/ObjectRecords.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"

#include <cstdint>
#include <cstdlib>

using frameinternal::Coord;

namespace {

// The result is 32 bits wide because a difference of two 16-bit edges may not fit in 16: -30000
// and 30000 give 60000.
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

// kFrameOptMixed in a given field means "no choice made", so the frame's own option stands.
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
        // The two halves are rounded separately, which is not the same as halving the difference:
        // a frame from 100 to 200 and an extent of 51 give 100 + 50 - 25 = 125, not 124. Content
        // larger than the frame sticks out on both sides: an extent of 200 starts at 50.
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

    std::uint8_t hAlign = GetFrameHAlign(frame);
    std::uint8_t vAlign = GetFrameVAlign(frame);
    std::uint8_t fitting = GetFrameFit(frame);
    if (opts) {
        hAlign = Pick(opts->hAlign, hAlign);
        vAlign = Pick(opts->vAlign, vAlign);
        fitting = Pick(opts->fitting, fitting);
    }
    // Tested after the merge, so an alignment out of range is refused whether it came from the
    // options or from the frame.
    if (hAlign > 3 || vAlign > 3)
        return lc::Fail(lc::kErrRefused);

    const SegXformContext xctx = GetCurrentSegXformContext();
    ShortRect base;
    if (lc::ErrCode err = GetSegPlacedBaseBounds(xctx, frame, &base); err != lc::kNoErr)
        return err;
    ShortRect inner;
    // Only the size of this rectangle is used; where the content lies now has no influence on the
    // target.
    if (lc::ErrCode err = GetSegBaseBounds(xctx, content, &inner); err != lc::kNoErr)
        return err;
    // The fitting used here is the merged one, so options that ask for another fitting switch the
    // stored offset off even if the frame itself has fitting 0.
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

    switch (GetFrameFit(frame)) {
    case 0:
        return lc::kNoErr;
    case 1: {
        const SegXformContext xctx = GetCurrentSegXformContext();
        ShortRect base;
        if (lc::ErrCode err = GetSegBaseBounds(xctx, frame, &base); err != lc::kNoErr)
            return err;
        ShortRect inner;
        if (lc::ErrCode err = GetSegBaseBounds(xctx, content, &inner); err != lc::kNoErr)
            return err;
        const std::int32_t width = WidthOf(inner);
        const std::int32_t height = HeightOf(inner);
        // Both sides must be within 2 units for the frame to stay: a frame 300 wide keeps its size
        // for content 302 wide and equal in height, but content 303 wide resizes it. The tolerance
        // keeps tiny differences from changing the frame.
        if (std::abs(WidthOf(base) - width) <= 2 && std::abs(HeightOf(base) - height) <= 2)
            return lc::kNoErr;
        base.right = Coord(base.left + width);
        base.bottom = Coord(base.top + height);
        if (lc::ErrCode err = ResizeSegBase(frame, &base); err != lc::kNoErr)
            return err;
        // Set only after the resize has succeeded. Fitting 2 leaves it false, because there the
        // content changes and not the frame.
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
    const SegXformContext xctx = GetCurrentSegXformContext();
    ShortRect base;
    if (lc::ErrCode err = GetSegBaseBounds(xctx, frame, &base); err != lc::kNoErr)
        return err;
    ShortRect inner;
    if (lc::ErrCode err = GetSegBaseBounds(xctx, content, &inner); err != lc::kNoErr)
        return err;

    // 64 bits are needed for the products below: two sides of 60000 give 3600000000, beyond a
    // signed 32-bit integer.
    std::int64_t width = WidthOf(base);
    std::int64_t height = HeightOf(base);
    const std::int64_t ownWidth = WidthOf(inner);
    const std::int64_t ownHeight = HeightOf(inner);
    // The test for positive sides also guards both divisions against a zero divisor.
    if (proportional && IsGraphicOrImage(content) && ownWidth > 0 && ownHeight > 0) {
        const std::int64_t frameHeight = height;
        // The full frame width is tried first and the height used only if the result is too tall.
        // Content of 200 x 200 in a frame of 400 x 300 gives height 400, above 300, so it becomes
        // 300 x 300; content of 800 x 100 gives 400 x 50 and stays so.
        height = width * ownHeight / ownWidth;
        if (height > frameHeight) {
            height = frameHeight;
            width = height * ownWidth / ownHeight;
        }
    }
    inner.right = Coord(static_cast<std::int32_t>(inner.left + width));
    inner.bottom = Coord(static_cast<std::int32_t>(inner.top + height));
    return ResizeSegBase(content, &inner);
}

lc::ErrCode GetTextAlignMove(const SEGMENT* text, const SEGMENT* frame, ShortPoint* move)
{
    if (!text || !frame || !move || GetSegKind(*text) != kSegKindText || !IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    *move = ShortPoint(0, 0);
    const std::uint8_t vAlign = GetFrameVAlign(frame);
    // The move is already zero here, so for other shapes and alignments the caller gets a success
    // that moves nothing.
    if (!IsSquareBox(frame) || (vAlign != 1 && vAlign != 2))
        return lc::kNoErr;

    const SegXformContext xctx = GetCurrentSegXformContext();
    frameinternal::PlacedSpace space;
    if (lc::ErrCode err = frameinternal::GetPlacedSpace(xctx, *frame, &space); err != lc::kNoErr)
        return err;
    ShortPoint corner;
    if (lc::ErrCode err = frameinternal::GetPlacedTopLeft(xctx, *text, &corner); err != lc::kNoErr)
        return err;

    // Unlike the clip for drawing, this interior also leaves out the stroke's edge.
    const ShortRect interior = frameinternal::FrameInterior(*frame, space.rect, true);
    const std::int32_t top = interior.top;
    const std::int32_t bottom = interior.bottom;
    const std::int32_t depth = text->text.depth;
    // With an interior from 100 to 301 and a depth of 51, centring gives 100 + 100 - 25 = 175 and
    // bottom alignment 301 - 51 = 250.
    const std::int32_t newTop = vAlign == 1 ? (bottom - top) / 2 + top - depth / 2 : bottom - depth;
    // The target is found in the frame's space and turned to the page before the subtraction,
    // since the block's corner is a page point; mixing the two would misplace text in a turned
    // frame.
    const ShortPoint target =
        frameinternal::SpaceToPage(space, ShortPoint(interior.left, Coord(newTop)));
    *move = frameinternal::Minus(target, corner);
    return lc::kNoErr;
}

lc::ErrCode AlignTextInFrame(SEGMENT* text, const SEGMENT* frame)
{
    ShortPoint move;
    if (lc::ErrCode err = GetTextAlignMove(text, frame, &move); err != lc::kNoErr)
        return err;
    // A zero move returns from OffsetSegOnPage before anything is written.
    return frameinternal::OffsetSegOnPage(GetCurrentSegXformContext(), text, move);
}

// ScaleContentToFrame keeps proportions only for these kinds; a kind left out here is stretched to
// the frame's size.
bool IsGraphicOrImage(const SEGMENT* seg)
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
    const bool placed = IsPlacedGraphicSeg(seg);
    seg->attr4 = placed ? 0 : 3;
    seg->attr224 = placed ? 61166 : 100;
    return placed;
}

bool TextFrameTooSmall(const SEGMENT* frame)
{
    if (!IsFrame(frame))
        return false;
    ShortRect r = frame->bounds;
    if (SegHasXform(*frame)) {
        ShortRect base;
        // When the transform cannot be read, the bounds set above remain the measure and no error
        // is reported.
        if (GetSegBaseBounds(GetCurrentSegXformContext(), frame, &base) == lc::kNoErr)
            r = base;
    }
    std::int16_t insets[4];
    GetFrameInsets(frame, insets);
    const std::int32_t width = WidthOf(r);
    const std::int32_t height = HeightOf(r);
    // The insets run left, top, right, bottom. The comparison is strict: with 20 left and 30
    // right, a width of 49 is too small and 50 is not.
    if (IsSquareBox(frame))
        return width < insets[0] + insets[2] || height < insets[1] + insets[3];
    return width < 2 * insets[1] || height < 2 * insets[1];
}

lc::ErrCode PointArrayBounds(const ShortPoint* points, std::int32_t count, ShortRect* out)
{
    if (!points || !out || count < 1)
        return lc::Fail(lc::kErrRefused);
    ShortRect r;
    // Starting from the first point needs no artificial extremes, and a single point gives a
    // rectangle of no width or height. The points (10, 20) and (40, 5) give left 10, top 5, right
    // 40, bottom 20.
    r.left = r.right = points[0].h;
    r.top = r.bottom = points[0].v;
    for (std::int32_t i = 1; i < count; ++i) {
        const ShortPoint p = points[i];
        if (p.h < r.left)
            r.left = p.h;
        if (p.h > r.right)
            r.right = p.h;
        if (p.v < r.top)
            r.top = p.v;
        if (p.v > r.bottom)
            r.bottom = p.v;
    }
    *out = r;
    return lc::kNoErr;
}
