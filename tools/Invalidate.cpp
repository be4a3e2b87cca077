#include "tools/Invalidate.h"

#include "tools/MaskCommand.h"
#include "tools/TextWrap.h"

#include "store/PageRecords.h"
#include "store/Layers.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"

#include "app/framework/DialogRunner.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <cstdint>

namespace {

// Text blocks and frames grow by at least this much for their tabs, thread marks and ports.
constexpr std::int16_t kTabRoom = 120;
// A frame narrower than this many device pixels gets room for its port marks on the left.
constexpr std::int32_t kNarrowFramePixels = 10;
constexpr std::int32_t kMaxPolygonStrokeGrowth = 1440;
// The width of the line a crossed box without width or height is printed as, in page units.
constexpr std::int16_t kOutputBoxLineWidth = 20;

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

// Every side out by (dx, dy), kept within hx - 32767 .. 32767 - hx.
void Grow(ShortRect* r, std::int32_t dx, std::int32_t dy, std::int16_t hx)
{
    const std::int32_t low = hx - 32767;
    const std::int32_t high = 32767 - hx;
    r->left = Clamp16(std::max<std::int32_t>(r->left - dx, low));
    r->top = Clamp16(std::max<std::int32_t>(r->top - dy, low));
    r->right = Clamp16(std::min<std::int32_t>(r->right + dx, high));
    r->bottom = Clamp16(std::min<std::int32_t>(r->bottom + dy, high));
}

bool IsTransformed(const SEGMENT& seg)
{
    return seg.transformRef != kNoTransform && seg.transformRef != 0;
}

// A copy of the frame holding `seg`, from the current page's list; false when it is not there.
bool ReadContainingFrame(const SEGMENT& seg, SEGMENT* out)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    if (list == 0)
        return false;
    const std::int32_t index = FSIndexOfId(list, seg.frameKey);
    return index >= 0 && FSReadBytes(list, index, 1, out) == lc::kNoErr;
}

bool ContainingFrameBounds(const SEGMENT& seg, ShortRect* out)
{
    SEGMENT frame;
    if (!ReadContainingFrame(seg, &frame))
        return false;
    *out = frame.bounds;
    return true;
}

std::int32_t RoundedStrokeWidth(std::uint32_t weight)
{
    return weight < 64 ? 1 : static_cast<std::int32_t>(((weight + 32) & ~63u) / 64);
}

// Calls visit(seg) for every object of the open list, block by block, until it answers false.
template <typename Visit>
void WalkObjects(HSTORELIST list, Visit&& visit)
{
    const std::uint16_t size = FSGetListElementSize(list);
    if (size < sizeof(SEGMENT))
        return;
    for (std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list))
        for (std::uint8_t* end = FSGetListBlockEnd(list); p < end; p += size)
            if (!visit(reinterpret_cast<const SEGMENT*>(p))) {
                lc::IgnoreCode(FSReleaseElement(list), "the walk's lock, released early");
                return;
            }
}

void UniteInto(ShortRect* a, const ShortRect& b)
{
    a->left = std::min(a->left, b.left);
    a->top = std::min(a->top, b.top);
    a->right = std::max(a->right, b.right);
    a->bottom = std::max(a->bottom, b.bottom);
}

}  // namespace

RedrawMargins CurrentRedrawMargins()
{
    const ViewGeometry& g = CurrentViewGeometry();
    RedrawMargins m;
    m.hx = g.handleMarginX;
    m.hy = g.handleMarginY;
    m.tx = Clamp16(DeviceToPageDistX(8 / 2) + 1);
    m.ty = Clamp16(DeviceToPageDistY(9 / 2) + 1);
    return m;
}

void GrowForPolygonStroke(const SEGMENT* polygon, ShortRect* rect)
{
    if (!polygon || !rect || GetSegKind(*polygon) != kSegKindPolygon ||
        polygon->polygon.outlineSelector == 0)
        return;
    const std::int32_t growth = std::min<std::int32_t>(
        RoundedStrokeWidth(polygon->polygon.strokeWeight) * 10, kMaxPolygonStrokeGrowth);
    Grow(rect, growth, growth, CurrentRedrawMargins().hx);
}

void GetSegRedrawBounds(const SEGMENT* seg, ShortRect* out, bool strokeAllowance,
                        bool exactStroke)
{
    if (!seg || !out)
        return;
    const RedrawMargins m = CurrentRedrawMargins();
    ShortRect r = seg->bounds;
    if (seg->frameKey != -1)
        lc::IgnoreCode(ContainingFrameBounds(*seg, &r) ? lc::kNoErr : lc::kErrRefused,
                       "an object whose frame is not on the page keeps its own bounds");
    const std::uint8_t kind = GetSegKind(*seg);
    const std::int16_t gx = std::max({m.hx, kTabRoom, static_cast<std::int16_t>(2 * m.ty)});
    const std::int16_t gy = std::max(static_cast<std::int16_t>(2 * m.ty), kTabRoom);
    if (kind == kSegKindText) {
        Grow(&r, gx, gy, m.hx);
    } else if (kind == kSegKindLine) {
        const std::int32_t w = static_cast<std::int32_t>(seg->line.strokeWeight / 64);
        Grow(&r, std::max<std::int32_t>(m.hx, w), std::max<std::int32_t>(m.hy, w), m.hx);
    } else {
        // The exact outline needs the engine's measure, which the view does not offer yet; the
        // estimate covers it.
        (void)exactStroke;
        if (kind == kSegKindPolygon && strokeAllowance)
            GrowForPolygonStroke(seg, &r);
        Grow(&r, m.hx, 0, m.hx);
        if ((seg->frameFlags & kFrameIsFrame) != 0) {
            Grow(&r, gx, gy, m.hx);
            if (PageToDeviceDistX(Clamp16(r.right - r.left)) < kNarrowFramePixels)
                r.left = Clamp16(std::max<std::int32_t>(r.left - 2 * m.hx, m.hx - 32767));
        } else {
            Grow(&r, 0, m.hy, m.hx);
        }
    }
    if ((CurrentPub().settings.options & kShowWrapBoundaries) != 0 && kind != kSegKindText &&
        seg->wrapMode != kWrapModeNone) {
        ShortRect wrap{};
        if (GetWrapBoundaryBounds(seg, true, 0, &wrap) != lc::kNoErr) {
            *out = r;
            return;
        }
        const std::int32_t grow = m.hx + DeviceToPageDistX(2);
        Grow(&wrap, grow, grow, m.hx);
        UniteInto(&r, wrap);
    }
    if (IsTransformed(*seg))
        Grow(&r, DeviceToPageDistX(1), DeviceToPageDistY(1), m.hx);
    *out = r;
}

void InvalWindowRect(HWND window, const ShortRect* deviceRect)
{
    if (window == 0)
        return;
    if (!deviceRect) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    const RECT r{deviceRect->left, deviceRect->top, deviceRect->right, deviceRect->bottom};
    InvalidateRect(window, &r, FALSE);
}

void InvalPubView()
{
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    InvalWindowRect(CurrentPub().windowParts.window, &view);
}

void InvalSegment(const SEGMENT* seg)
{
    if (!seg)
        return;
    ShortRect area{};
    GetSegRedrawBounds(seg, &area, true, false);
    PageRectToDevice(&area, &area);
    area.right = Clamp16(area.right + 1);
    area.bottom = Clamp16(area.bottom + 1);

    CurrentPubChange change;
    const std::int16_t before = change->invalCount;
    if (before <= 0)
        change->invalUnion = area;
    else
        UniteInto(&change->invalUnion, area);
    change->invalCount = static_cast<std::int16_t>(std::min<std::int32_t>(before + 1, 32767));
    const ShortRect target = before < kInvalSeparateAreas ? area : change->invalUnion;
    InvalWindowRect(change->windowParts.window, &target);
}

void InvalLayerSegments(HSTORELIST list, std::int32_t layerKey)
{
    if (list == 0)
        return;
    bool matched = false;
    WalkObjects(list, [&](const SEGMENT* seg) {
        if (seg->layerKey != layerKey)
            return !matched;
        matched = true;
        if ((seg->frameFlags & kFrameIsContent) == 0)
            InvalSegment(seg);
        return true;
    });
}

void InvalMaskedSegments(HSTORELIST list, std::int32_t maskKey)
{
    if (list == 0 || maskKey == 0)
        return;
    WalkObjects(list, [&](const SEGMENT* seg) {
        if (seg->maskKey == maskKey && (seg->flags & kSegDeleted) == 0)
            InvalSegment(seg);
        return true;
    });
}

void DrawSegHandles(const SEGMENT* seg, std::int16_t show)
{
    // Nor does an inactive program during a plug-in call.
    if (!seg || (RedrawFlags() & kRedrawDeferring) != 0 || (seg->flags & kSegShown) == 0 ||
        CurrentPub().selectionFeedback == kSelectionFeedbackHiddenToPaint ||
        (LCXvtMgr_InXContext() && !IsAppActive()))
        return;
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return;
    // Within a paint of the window the handles go into the paint's DC, clipped to the area
    // it paints; a window DC would invert them outside it too.
    const bool painting = (RedrawFlags() & kRedrawPainting) != 0 &&
                          CurrentDrawWindow() == window && CurrentDrawDC() != 0;
    if (!painting && PushWindowDC(window) == 0)
        return;
    const bool on = show != 0;
    const std::uint8_t kind = GetSegKind(*seg);
    const bool frame = (seg->frameFlags & kFrameIsFrame) != 0;
    const std::int16_t style = frame ? kHandleStyleCornersAndSides : kHandleStyleAll;
    SEGMENT holder;
    if (kind == kSegKindText) {
        // FIXME(text threads): a text block's tabs with their thread marks and its corner
        // handles; a block inside a frame shows none.
    } else if (kind == kSegKindLine) {
        ShortPoint ends[2] = {seg->line.start, seg->line.end};
        PagePointToDevice(&ends[0], &ends[0]);
        PagePointToDevice(&ends[1], &ends[1]);
        DrawLineHandles(RECT{ends[0].h, ends[0].v, ends[1].h, ends[1].v},
                        GetSegLayerColor(*seg), on);
    } else if (seg->frameKey != -1) {
        if (ReadContainingFrame(*seg, &holder))
            lc::IgnoreCode(DrawSegmentHandles(&holder, on, kHandleStyleMiddles),
                           "a frame whose outline leaves the page space shows no handles");
    } else if (IsTransformed(*seg)) {
        lc::IgnoreCode(DrawSegmentHandles(seg, on, style),
                       "an outline that leaves the page space shows no handles");
    } else {
        ShortRect device = seg->bounds;
        PageRectToDevice(&device, &device);
        DrawRectHandles(RECT{device.left, device.top, device.right, device.bottom},
                        GetSegLayerColor(*seg), on, style);
    }
    // FIXME(frame ports): a frame's ports.
    if (!painting)
        PopWindowDC(window);
}

namespace {

// The outline of a device rectangle with the one-pixel black pen and its two diagonals; a
// rectangle without width or height as one line of `penWidth` pixels from its top-left to its
// bottom-right corner.
void DrawOutputBox(HDC dc, const ShortRect& r, int penWidth)
{
    const bool line = r.left == r.right || r.top == r.bottom;
    const HPEN pen = CreatePen(PS_SOLID, line ? std::max(penWidth, 1) : 1, RGB(0, 0, 0));
    if (pen == 0)
        return;
    const HGDIOBJ previous = SelectObject(dc, pen);
    if (line) {
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.right, r.bottom);
    } else {
        const POINT outline[5] = {{r.left, r.top},
                                  {r.right, r.top},
                                  {r.right, r.bottom},
                                  {r.left, r.bottom},
                                  {r.left, r.top}};
        Polyline(dc, outline, 5);
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.right, r.bottom);
        MoveToEx(dc, r.right, r.top, nullptr);
        LineTo(dc, r.left, r.bottom);
    }
    SelectObject(dc, previous);
    DeleteObject(pen);
}

}  // namespace

std::uint16_t DrawSegAsCrossedBox(SEGMENT* seg, const ShortRect* /*area*/)
{
    const HDC dc = CurrentDrawDC();
    if (!seg || dc == 0)
        return 0;
    // FIXME(separations): an object whose colour leaves no ink on the plate being printed
    // prints nothing; composite output always prints it.
    const ShortRect bounds = seg->bounds;
    if (bounds.left > bounds.right || bounds.top > bounds.bottom)
        return 0;
    ShortRect device{};
    PageRectToDevice(&bounds, &device);
    DrawOutputBox(dc, device, PageToDeviceDistX(kOutputBoxLineWidth));
    return 0;
}
