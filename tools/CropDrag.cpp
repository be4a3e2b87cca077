/*
 * Runs the cropping drag on a graphic and turns it into a new frame or a new crop. While the
 * button is down TrackSegDrag only draws an XOR outline; the store is written after the release. A
 * handle drag limits each mouse position with ConstrainCropEdges and ends in ResizeObjectByHandle.
 * A body drag ends in PanCropOf, which reads the element, has PanCrop work out the new crop on a
 * copy, writes it and records the undo. A crop is a rectangle plus four fraction bytes, and a pan
 * replaces both together.
 */
#include "tools/CropDrag.h"

#include "tools/HandleResize.h"
#include "tools/HitTest.h"
#include "tools/Invalidate.h"
#include "tools/ToolCrop.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"

#include "platform/win/Gdi.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "view/DrawDC.h"
#include "view/MouseTracking.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include <algorithm>
#include <cstring>

namespace {

// The grabber cursor of a pan.
constexpr std::int16_t kCursorPan = 14;

// Hands out the first four bytes of reserved56 in place, so the reference is valid only as long as
// g is.
const std::uint8_t (&CropFractions(const SEGMENT& g))[4]
{
    return *reinterpret_cast<const std::uint8_t(*)[4]>(&g.graphic.reserved56[0]);
}

// The outline is XORed, so a second call with the same rectangle takes the first one off the
// screen again.
void DrawOutline(const ShortRect& page)
{
    Quad q;
    q.points[0] = ShortPoint(PageToDeviceX(page.left), PageToDeviceY(page.top));
    q.points[1] = ShortPoint(PageToDeviceX(page.left), PageToDeviceY(page.bottom));
    q.points[2] = ShortPoint(PageToDeviceX(page.right), PageToDeviceY(page.bottom));
    q.points[3] = ShortPoint(PageToDeviceX(page.right), PageToDeviceY(page.top));
    XorQuadOutline(q, false, PS_SOLID);
}

}  // namespace

// The two axes are handled independently, and the edge opposite the handle is never written. The
// minimum is applied before the bounds, so the bounds win when they conflict: with left 100, a
// minimum width of 80 and the mouse at 150, the right edge goes to 180, but a bounds right of 170
// brings it back to 170.
void ConstrainCropEdges(ShortRect* rect, ShortPoint* point, std::int16_t ref,
                        const ShortRect* bounds, ShortPoint minimum)
{
    if (!rect || !point)
        return;
    const RedrawMargins m = CurrentRedrawMargins();
    // The floor is 8 redraw margins, and the caller's minimum can only raise it: with hx 3, a
    // minimum of 40 gives 40 and one of 10 gives 24.
    const std::int32_t minW = std::max<std::int32_t>(8 * m.hx, minimum.h);
    const std::int32_t minH = std::max<std::int32_t>(8 * m.hy, minimum.v);
    std::int32_t x = point->h, y = point->v;
    if (HandleMovesTop(ref)) {
        y = std::min<std::int32_t>(y, rect->bottom - minH);
        if (bounds)
            y = std::max<std::int32_t>(y, bounds->top);
        rect->top = static_cast<std::int16_t>(y);
    } else if (HandleMovesBottom(ref)) {
        y = std::max<std::int32_t>(y, rect->top + minH);
        if (bounds)
            y = std::min<std::int32_t>(y, bounds->bottom);
        rect->bottom = static_cast<std::int16_t>(y);
    }
    if (HandleMovesLeft(ref)) {
        x = std::min<std::int32_t>(x, rect->right - minW);
        if (bounds)
            x = std::max<std::int32_t>(x, bounds->left);
        rect->left = static_cast<std::int16_t>(x);
    } else if (HandleMovesRight(ref)) {
        x = std::max<std::int32_t>(x, rect->left + minW);
        if (bounds)
            x = std::min<std::int32_t>(x, bounds->right);
        rect->right = static_cast<std::int16_t>(x);
    }
    *point = ShortPoint(static_cast<std::int16_t>(std::clamp(x, -32767, 32767)),
                        static_cast<std::int16_t>(std::clamp(y, -32767, 32767)));
}

ShortPoint MinimumCropSize(const SEGMENT& graphic)
{
    std::int32_t w = 0, h = 0;
    // When no ratio can be worked out the size is 0 by 0, which leaves the margin floor in
    // ConstrainCropEdges as the only limit.
    if (SizeRatioTimesTen(graphic.graphic.rect32, graphic.bounds, &w, &h) != lc::kNoErr)
        w = h = 0;
    return ShortPoint(static_cast<std::int16_t>(std::clamp(w, 0, 32767)),
                      static_cast<std::int16_t>(std::clamp(h, 0, 32767)));
}

lc::ErrCode WholeImageRect(const SEGMENT& graphic, ShortRect* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // The stored fraction bytes belong to the crop in rect32, so the whole image in rect40 is
    // passed with zeros instead.
    const std::uint8_t none[4] = {0, 0, 0, 0};
    if (FullImageRect(graphic.graphic.rect40, none, out, graphic.graphic.rect32,
                      CropFractions(graphic), graphic.bounds) != 0)
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

// Works only on the record passed in and changes it only after the mapping has succeeded, so a
// refusal leaves the graphic as it was. With a frame from 100 to 300 and dx 20, the mapping sees
// 80 to 280. The shifted frame is held in a LongRect, which keeps positions near the 16-bit limits
// from wrapping.
lc::ErrCode PanCrop(SEGMENT* graphic, std::int32_t dx, std::int32_t dy)
{
    if (!graphic)
        return lc::Fail(lc::kErrRefused);
    const ShortRect frame = graphic->bounds;
    // The image moving by (dx, dy) is the frame moving by minus that over a still image.
    const LongRect moved{frame.left - dx, frame.top - dy, frame.right - dx, frame.bottom - dy};
    ShortRect crop{};
    std::uint8_t fractions[4] = {0, 0, 0, 0};
    const std::uint16_t r = MapCropToFrame(moved, &crop, fractions, frame, graphic->graphic.rect32,
                                           CropFractions(*graphic), graphic->graphic.rect40, true);
    if (r == kCropDegenerate)
        return lc::Fail(lc::kErrRefused);
    graphic->graphic.rect32 = crop;
    std::memcpy(graphic->graphic.reserved56, fractions, 4);
    return lc::kNoErr;
}

lc::ErrCode PanCropOf(HSTORELIST list, std::int32_t index, std::int32_t dx, std::int32_t dy,
                      std::int16_t toolState)
{
    if (list == 0 || index < 0 || index >= static_cast<std::int32_t>(FSGetListElementCount(list)))
        return lc::Fail(lc::kErrRefused);
    SEGMENT before;
    if (lc::ErrCode err = FSReadBytes(list, index, 1, &before); err != lc::kNoErr)
        return err;
    // A pan changes the crop and not the transform, so this one value serves the write and both
    // sides of the undo record.
    SEGXFORM x{};
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &before, &x);
        err != lc::kNoErr)
        return err;
    SEGMENT after = before;
    if (lc::ErrCode err = PanCrop(&after, dx, dy); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = WriteSegGeometry(list, index, after, x, true); err != lc::kNoErr)
        return err;
    // Undo is recorded only after the write has succeeded. The retitling takes no record of its
    // own, so it has to follow directly.
    RecordTransformUndo(toolState, before, x, after, x);
    RetitleTransformUndo(kUndoStringCrop);
    return lc::kNoErr;
}

void TrackSegDrag(std::int16_t* state, LayoutEvent* event)
{
    if (!state || !event)
        return;
    const HWND window = CurrentPub().windowParts.window;
    const HSTORELIST page = CurrentPub().pageObjects;
    if (window == 0 || page == 0)
        return;
    SEGMENT g;
    std::int32_t index = -1;
    // A miss becomes index -1 and then kind 0, which the kind test below turns away without g
    // being read.
    if (!ReadPageObjectAt(event->pos, &g, &index))
        index = -1;
    const std::uint8_t kind = index < 0 ? 0 : GetSegKind(g);
    if (kind != 2 && (kind < 6 || kind > 11) && kind != 15)
        return;
    const bool handle = event->kind == kHitHandle;
    const std::int16_t ref = HandleCodeOfPart(event->part);
    if (handle && !IsHandleCode(ref))
        return;
    const bool turned = SegHasXform(g);
    ShortRect whole{};
    // The outer limit exists only for an untransformed graphic whose whole image can be worked
    // out. Otherwise the handle moves without bounds, and ResizeObjectByHandle decides whether the
    // crop is possible.
    const bool bounded = !turned && WholeImageRect(g, &whole) == lc::kNoErr;
    const ShortPoint minimum = MinimumCropSize(g);
    const ShortPoint pressPage(DeviceToPageX(event->x), DeviceToPageY(event->y));
    ShortPoint device(event->x, event->y);
    std::uint16_t buttons = GetDragState(window, &device);
    // If the button is already up the press was only a click, and nothing is drawn or changed.
    if (buttons == 0)
        return;
    if (!handle)
        ShowToolCursor(kCursorPan);
    const bool drawing = PushWindowDC(window) != 0;
    ShortRect shown = g.bounds;
    std::int32_t dx = 0, dy = 0;
    const auto draw = [&] {
        if (drawing)
            DrawOutline(shown);
    };
    // XOR outlines have to come in pairs. This one is erased by the first draw() in the loop, each
    // later one by the next move, and the last by the draw() after the loop. For that reason shown
    // may change only between an erase and the draw that follows it.
    draw();
    ShortPoint last = device;
    while (buttons != 0) {
        buttons = GetDragState(window, &device);
        if (buttons == 0 || device == last)
            continue;
        last = device;
        draw();
        ShortPoint p(DeviceToPageX(device.h), DeviceToPageY(device.v));
        if (handle) {
            // Each move starts again from the stored bounds, so limits applied to an earlier mouse
            // position do not carry over.
            shown = g.bounds;
            ConstrainCropEdges(&shown, &p, ref, bounded ? &whole : nullptr, minimum);
            // The deltas come from the limited edge and not from the mouse: a right edge going
            // from 300 to 260 gives dx -40.
            dx = HandleMovesLeft(ref)    ? shown.left - g.bounds.left
                 : HandleMovesRight(ref) ? shown.right - g.bounds.right
                                         : 0;
            dy = HandleMovesTop(ref)      ? shown.top - g.bounds.top
                 : HandleMovesBottom(ref) ? shown.bottom - g.bounds.bottom
                                          : 0;
        } else {
            // Measuring from the press and not from the previous position keeps rounding in the
            // device-to-page conversion from adding up.
            dx = p.h - pressPage.h;
            dy = p.v - pressPage.v;
        }
        draw();
    }
    draw();
    if (drawing)
        PopWindowDC(window);
    UpdateToolCursor();
    // A drag that ends with no net movement returns before any write, so it leaves no undo entry.
    if (dx == 0 && dy == 0)
        return;
    if (handle) {
        TransformOptions crop;
        crop.crop = true;
        if (ResizeObjectByHandle(page, index, ref, dx, dy, *state, crop) == lc::kNoErr)
            RetitleTransformUndo(kUndoStringCrop);
        // else a crop the image cannot give leaves the graphic as it was
    } else if (!turned) {
        lc::IgnoreCode(PanCropOf(page, index, dx, dy, *state),
                       "a crop without extent is not panned");
    }
}
