/*
 * Works out where a handle lies, which point faces it, which cursor suits it and how far it may be
 * dragged. Handle numbers are column + row, with columns 0, 2, 4 and rows 0, 16, 32, so 20 is the
 * right middle and 36 the bottom right corner. For a transformed object the cursor takes two
 * steps: the angle gives a direction from 1 to 4, and the direction gives the cursor. The two
 * limit functions stand apart from this, one shrinking a rectangle it is given and the other
 * building one from the pasteboard.
 */
#include "tools/ToolHandles.h"

#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"

#include "foundation/Matrix.h"
#include "platform/memory/Memory.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"

#include <algorithm>

// Answers 1 horizontal, 2 rising, 3 vertical, 4 falling, or 0 to keep the upright cursor. At 45000
// (45 degrees) handle 0 uses row 0 and gives 1, and handle 2 gives 4. One full turn is added to a
// negative angle, so -45000 becomes 315000 and uses row 2; an angle still outside 0 to 359999
// gives 0.
std::int16_t HandleCursorForAngle(const SEGXFORM& x, std::int16_t ref)
{
    std::int32_t a = x.rotation;
    if (a < 0)
        a += 360000;
    // A flip swaps the top and bottom corners. The edge middles stay out of it, since their line
    // of movement is the same either way.
    if (x.flip != 0) {
        switch (ref) {
        case 0: ref = 32; break;
        case 32: ref = 0; break;
        case 4: ref = 36; break;
        case 36: ref = 4; break;
        default: break;
        }
    }
    const auto in = [a](std::int32_t low, std::int32_t high) { return a >= low && a <= high; };
    // Near 0 and 180 degrees the corners are still answered here, because a flip may have swapped
    // them: a flipped handle 0 counts as 32 and gives 2. The edge middles answer 0.
    if (in(0, 22499) || in(157500, 202499) || in(337500, 359999)) {
        if (ref == 0 || ref == 36)
            return 4;
        if (ref == 4 || ref == 32)
            return 2;
        return 0;
    }
    // Rows of the table: the directions of handles 0/36, 2/34, 4/32 and 16/20.
    static constexpr std::int16_t kRows[3][4] = {{1, 4, 3, 2}, {2, 1, 4, 3}, {3, 2, 1, 4}};
    int row = -1;
    if (in(22500, 67499) || in(202500, 247499))
        row = 0;
    else if (in(67500, 112499) || in(247500, 292499))
        row = 1;
    else if (in(112500, 157499) || in(292500, 337499))
        row = 2;
    if (row < 0)
        return 0;
    switch (ref) {
    case 0:
    case 36: return kRows[row][0];
    case 2:
    case 34: return kRows[row][1];
    case 4:
    case 32: return kRows[row][2];
    case 16:
    case 20: return kRows[row][3];
    default: return 0;
    }
}

std::int16_t ResizeCursorOfDirection(std::int16_t direction, std::int16_t upright)
{
    switch (direction) {
    case 1: return kResizeCursorHorizontal;
    case 2: return kResizeCursorRising;
    case 3: return kResizeCursorVertical;
    case 4: return kResizeCursorFalling;
    default: return upright;
    }
}

std::int16_t GetHandlePoints(const SEGMENT* seg, std::int16_t ref, ShortPoint* handle,
                             ShortPoint* opposite, const SEGXFORM* xform, std::int16_t* cursor)
{
    if (!seg || !handle || !opposite)
        return 0;
    // With a transform the points are taken from the untransformed rectangle, and the handle is
    // mapped further down.
    const ShortRect r = xform ? xform->baseRect : seg->bounds;
    // Each half is cut to a whole number before the sum, so edges 3 and 5 give 1 + 2 = 3, not 4.
    const std::int16_t cx = static_cast<std::int16_t>(r.right / 2 + r.left / 2);
    const std::int16_t cy = static_cast<std::int16_t>(r.bottom / 2 + r.top / 2);
    std::int16_t c = kCursorPointer;
    std::int16_t mask = kAxisBoth;
    ShortPoint h(0, 0), o(0, 0);
    // A line has two handles, 0 and 2, at the corners of its bounds. Its cursor stays the pointer,
    // which also keeps it out of the mapping below.
    if (GetSegKind(*seg) == kSegKindLine && (ref == 0 || ref == 2)) {
        const ShortPoint first(seg->bounds.left, seg->bounds.top);
        const ShortPoint second(seg->bounds.right, seg->bounds.bottom);
        h = ref == 0 ? first : second;
        o = ref == 0 ? second : first;
    } else {
        switch (ref) {
        case 0: h = {r.left, r.top}; o = {r.right, r.bottom}; c = kResizeCursorFalling; break;
        case 2: h = {cx, r.top}; o = {cx, r.bottom}; c = kResizeCursorVertical; mask = kAxisY; break;
        case 4: h = {r.right, r.top}; o = {r.left, r.bottom}; c = kResizeCursorRising; break;
        case 16: h = {r.left, cy}; o = {r.right, cy}; c = kResizeCursorHorizontal; mask = kAxisX; break;
        case 20: h = {r.right, cy}; o = {r.left, cy}; c = kResizeCursorHorizontal; mask = kAxisX; break;
        case 32: h = {r.left, r.bottom}; o = {r.right, r.top}; c = kResizeCursorRising; break;
        case 34: h = {cx, r.bottom}; o = {cx, r.top}; c = kResizeCursorVertical; mask = kAxisY; break;
        case 36: h = {r.right, r.bottom}; o = {r.left, r.top}; c = kResizeCursorFalling; break;
        default: break;
        }
        if (xform && !IsIdentityXform(*xform) && c != kCursorPointer) {
            FIXMATRIX m;
            BuildSegMatrix(*xform, m);
            // The mapping works on a copy, so a point that cannot be mapped leaves the handle
            // where it was. Only the handle is mapped; the opposite point and the axis mask stay
            // those of the upright rectangle.
            ShortPoint mapped = h;
            if (XformPointChecked(mapped, m))
                h = mapped;
            c = ResizeCursorOfDirection(HandleCursorForAngle(*xform, ref), c);
        }
    }
    *handle = h;
    *opposite = o;
    if (cursor)
        *cursor = c;
    return mask;
}

// Types 0 to 3 move the left, top, right and bottom edge, and 4 the top left corner. An edge may
// pass the opposite one only by that side's standoff, and moves at most 32767 from its place. With
// left 100, right 500 and a right standoff of 20, type 0 keeps the left edge between -32667 and
// 520.
void NarrowToolDragLimits(const SEGMENT& seg, bool transformed, std::int16_t type,
                          ShortRect* limit)
{
    if (!limit || transformed)
        return;
    const ShortRect b = seg.bounds;
    const std::int16_t sLeft = seg.wrapStandoffs[0], sRight = seg.wrapStandoffs[1];
    const std::int16_t sTop = seg.wrapStandoffs[2], sBottom = seg.wrapStandoffs[3];
    // These two only tighten a limit, so bounds already narrower than the computed ones are kept.
    const auto atLeast = [](std::int16_t& v, std::int16_t bound) { v = std::max(v, bound); };
    const auto atMost = [](std::int16_t& v, std::int16_t bound) { v = std::min(v, bound); };
    switch (type) {
    case 0:
        atLeast(limit->left, VMCoordSum(b.left, -32767, 0));
        atMost(limit->right, VMCoordSum(b.left, 32767, 0));
        atMost(limit->right, VMCoordSum(b.right, sRight, 0));
        break;
    case 1:
        atLeast(limit->top, VMCoordSum(b.top, -32767, 0));
        atMost(limit->bottom, VMCoordSum(b.top, 32767, 0));
        atMost(limit->bottom, VMCoordSum(b.bottom, sBottom, 0));
        break;
    case 2:
        atLeast(limit->left, VMCoordSum(b.right, -32767, 0));
        atLeast(limit->left, VMCoordSum(b.left, static_cast<std::int16_t>(-sLeft), 0));
        atMost(limit->right, VMCoordSum(b.right, 32767, 0));
        break;
    case 3:
        atLeast(limit->top, VMCoordSum(b.bottom, -32767, 0));
        atLeast(limit->top, VMCoordSum(b.top, static_cast<std::int16_t>(-sTop), 0));
        atMost(limit->bottom, VMCoordSum(b.bottom, 32767, 0));
        break;
    case 4:
        atLeast(limit->left, VMCoordSum(b.left, -32767, 0));
        atMost(limit->right, VMCoordSum(b.left, 32767, 0));
        atLeast(limit->top, VMCoordSum(b.top, -32767, 0));
        atMost(limit->bottom, VMCoordSum(b.top, 32767, 0));
        break;
    default: break;
    }
}

lc::ErrCode GetHandleDragLimits(const SEGMENT& seg, std::int16_t ref, ShortRect* pageRect)
{
    if (!pageRect)
        return lc::Fail(lc::kErrRefused);
    ShortRect r = CurrentPub().settings.pasteboardLimit;
    if (!SegHasXform(seg) && seg.wrapMode != kWrapModeNone) {
        // The centre handle is passed on as 0. An error returns before the result is stored,
        // leaving *pageRect as it was.
        if (lc::ErrCode err = ApplyWrapLimits(ref == kHandleCentre ? 0 : ref, &seg, &r);
            err != lc::kNoErr)
            return err;
    }
    const RedrawMargins m = CurrentRedrawMargins();
    const bool inlineGraphic = (seg.flags & kSegNoFraming) != 0;
    // The margins pull all four sides inward, with an in-line graphic using its own pair: a margin
    // of 5 turns 0 to 1000 into 5 to 995.
    const std::int16_t mx = inlineGraphic ? m.tx : m.hx;
    const std::int16_t my = inlineGraphic ? m.ty : m.hy;
    r.left = VMCoordSum(r.left, mx, 0);
    r.right = VMCoordSum(r.right, static_cast<std::int16_t>(-mx), 0);
    r.top = VMCoordSum(r.top, my, 0);
    r.bottom = VMCoordSum(r.bottom, static_cast<std::int16_t>(-my), 0);
    *pageRect = r;
    return lc::kNoErr;
}
