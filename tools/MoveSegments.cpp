/*
 * Cuts a requested move down to what the pasteboard allows and applies it to one object.
 * OffsetSegment copies the caller's offset, pins the copy through PinOffsetToPasteboard, then
 * either shifts the bounds alone or hands the object to MoveFrameWithContent. PinAxis works on one
 * axis at a time, so a move blocked in x can still go its full way in y. The limits are computed
 * afresh on each call, because the margins depend on the current view.
 */
#include "tools/MoveSegments.h"

#include "tools/Invalidate.h"

#include "store/FrameMaintenance.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/SegXformStore.h"

#include <algorithm>

namespace {

struct Limits {
    std::int32_t left, top, right, bottom;
};

Limits InnerLimits(const SEGMENT& seg)
{
    const RedrawMargins m = CurrentRedrawMargins();
    const bool text = GetSegKind(seg) == kSegKindText;
    const std::int32_t dx = text ? m.tx : m.hx;
    const std::int32_t dy = text ? m.ty : m.hy;
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    return {board.left + dx, board.top + dy, board.right - dx, board.bottom - dy};
}

// One axis of the pin: the object's low and high edges, the limits and the move.
std::int32_t PinAxis(std::int32_t low, std::int32_t high, std::int32_t lowLimit,
                     std::int32_t highLimit, std::int32_t move)
{
    if (low <= lowLimit && high >= highLimit) {
        // Already spanning the limits: only back inside, as far as it goes.
        std::int32_t d = 0;
        if (low < lowLimit)
            d = lowLimit - low;
        if (high > highLimit)
            d = highLimit - high;
        return d;
    }
    // With high at 900, a limit of 1000 and a move of 250, 100 is left. An object already past the
    // limit gets a negative result, so it comes back inside.
    if (move > 0)
        return std::min(move, highLimit - high);
    return std::max(move, lowLimit - low);
}

}  // namespace

void PinOffsetToPasteboard(const SEGMENT* seg, std::int32_t offset[2])
{
    if (!seg || !offset)
        return;
    const Limits lim = InnerLimits(*seg);
    const ShortRect b = seg->bounds;
    offset[0] = PinAxis(b.left, b.right, lim.left, lim.right, offset[0]);
    offset[1] = PinAxis(b.top, b.bottom, lim.top, lim.bottom, offset[1]);
}

ShortPoint PinPagePointToPasteboard(std::int16_t x, std::int16_t y)
{
    const RedrawMargins m = CurrentRedrawMargins();
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    const auto pin = [](std::int32_t v, std::int32_t low, std::int32_t high) {
        // std::clamp needs low <= high; when the margins leave no room between them, the point
        // lands on the low limit.
        return static_cast<std::int16_t>(std::clamp(v, low, std::max(low, high)));
    };
    return ShortPoint(pin(x, board.left + m.hx, board.right - m.hx),
                      pin(y, board.top + m.hy, board.bottom - m.hy));
}

std::int16_t OffsetSegment(SEGMENT** seg, const std::int32_t offset[2], bool reassign,
                           bool movePoints, PUBCONTEXT* ctx)
{
    if (!seg || !*seg || !offset)
        return 0;
    SEGMENT* s = *seg;
    if ((s->frameFlags & kFrameIsContent) != 0)
        return 0;
    // Copied before the move, because ReassignSegPage needs the place the object came from.
    const ShortRect oldBounds = s->bounds;
    std::int32_t move[2] = {offset[0], offset[1]};
    PinOffsetToPasteboard(s, move);
    const ShortPoint delta(static_cast<std::int16_t>(move[0]), static_cast<std::int16_t>(move[1]));
    // An untransformed polygon whose points are not to move keeps them: only its bounds move.
    if (!movePoints && GetSegKind(*s) == kSegKindPolygon && !SegHasXform(*s)) {
        ShortRect b = s->bounds;
        b.Offset(delta.h, delta.v);
        s->bounds = b;
    } else if (MoveFrameWithContent(seg, delta, ctx, reassign) != lc::kNoErr) {
        return 0;
    }
    // MoveFrameWithContent may have changed *seg, so the earlier pointer must not be used from
    // here on.
    s = *seg;
    if (reassign && GetSegKind(*s) == kSegKindText && (s->frameFlags & kFrameIsFrame) == 0)
        return static_cast<std::int16_t>(ReassignSegPage(s, &oldBounds) != 0 ? 1 : 0);
    return 0;
}
