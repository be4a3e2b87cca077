#include "tools/HitTestWalk.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/services/PaletteServices.h"
#include "store/SegXformStore.h"
#include "tools/HitTest.h"
#include "tools/Invalidate.h"
#include "tools/TextWrap.h"
#include "tools/ToolState.h"
#include "tools/VertexReshape.h"
#include "view/EngineShapes.h"
#include "view/Handles.h"
#include "view/MouseTracking.h"
#include "view/PageGuides.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Page lists, inline objects, group records and frame contents, topmost first.
constexpr std::uint16_t kHitWalk = kWalkObjects | kWalkInline | kWalkGroups | kWalkFrameContent;
constexpr std::uint16_t kSelectedMember = kSeg2GroupMember | kSeg2GroupSelected;
// Guides: locked (word 0 bit 7), shown (bit 8) of the state record.
constexpr std::uint16_t kGuidesLocked = 0x0080;
constexpr std::uint16_t kGuidesShown = 0x0100;
constexpr std::uint16_t kNonPrintingShown = 0x0100;   // bit 8 of word 916
constexpr std::uint16_t kNonPrinting2 = 0x0004;       // second flag word

bool IsFrame(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameIsFrame) != 0;
}
bool IsGroupRecord(const SEGMENT& seg)
{
    return GetSegKind(seg) == kSegKindGroup;
}
std::uint16_t GroupRole(const SEGMENT& seg)
{
    return static_cast<std::uint16_t>(seg.kindBytes[40 - kSegKindPartOffset] |
                                      (seg.kindBytes[41 - kSegKindPartOffset] << 8));
}

std::int32_t StrokeOf(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    if (kind == kSegKindLine) {
        const std::uint32_t w = seg.line.strokeWeight;
        return static_cast<std::int32_t>(std::min<std::uint32_t>(w / 64, 32767));
    }
    if (kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon) {
        const std::uint32_t w = seg.box.strokeWeight;
        return static_cast<std::int32_t>(std::min<std::uint32_t>(w / 64, 32767));
    }
    return 0;
}
bool Filled(const SEGMENT& seg)
{
    return seg.box.fill != 0 || IsFrame(seg);
}

// A text block's text area: its rectangle between the top tab and the bottom tab, when they
// are set.
ShortRect TextArea(const SEGMENT& seg)
{
    ShortRect r = seg.bounds;
    const std::int16_t depth = seg.text.depth;
    if (depth > 0 && r.top + depth < r.bottom)
        r.bottom = static_cast<std::int16_t>(r.top + depth);
    return r;
}

// The control palette, when it is shown, follows the handle a press found.
void ShowHandleInControlPalette(HitHandle handle)
{
    const PaletteServices* palettes = nullptr;
    if (GetServices(&palettes) == lc::kNoErr && palettes->isPaletteShown(kControlPaletteType))
        palettes->setControlPaletteHandle(static_cast<std::int16_t>(handle));
}

// Whether the point lies in a text block's text area (grown by the tolerance) and, in a shaped
// frame, inside the block's frame-shape outline (word 44; page coordinates of the block's own
// space). An outline that cannot be read leaves the rectangle to decide.
bool TextBlockHitsPoint(const SEGMENT& seg, std::int16_t x, std::int16_t y, std::int16_t tol)
{
    if (RectHitsPoint(TextArea(seg), x, y, tol) == 0)
        return false;
    const std::int16_t shape = seg.text.frameShapeListId;
    if (shape == -1 || shape == 0)
        return true;
    HSTORELIST list = 0;
    if (FSOpenList(CurrentPub().store, shape, 0, &list) != lc::kNoErr)
        return true;
    const ShortPoint pt(x, y);
    int inside = 1;
    const lc::ErrCode err = PointInPolygon(list, list, &pt, &inside, nullptr);
    lc::IgnoreCode(CloseListHandle(&list), "a list opened read-only");
    return err != lc::kNoErr || inside != 0;
}

// A polygon's outline collected from its engine path, in page units (curves, which a
// polygon's path does not hold, as their chords).
class OutlinePoints final : public GPathTarget {
public:
    lc::ErrCode AddSegment(const GSegment& segment) override
    {
        if (points.empty())
            Add(segment.p0);
        Add(segment.p2);
        return lc::kNoErr;
    }
    lc::ErrCode CloseContour() override
    {
        // One contour: the outline of a polygon.
        return lc::kNoErr;
    }
    std::vector<ShortPoint> points;

private:
    void Add(const GPoint& p)
    {
        const auto page = [](GReal v) {
            return static_cast<std::int16_t>(std::clamp<long>(
                std::lround(static_cast<double>(v) / kEngineUnitsPerPageUnit), -32767, 32767));
        };
        const ShortPoint q(page(p.x), page(p.y));
        if (points.empty() || points.back().h != q.h || points.back().v != q.v)
            points.push_back(q);
    }
};

// A polygon by its outline (in its own space: its stored points, or a regular polygon fitted
// into its base rectangle); one whose outline cannot be built is not hit.
bool PolygonShapeHitsPoint(const SEGMENT& seg, std::int16_t x, std::int16_t y,
                           std::int32_t tol, std::int32_t stroke, bool filled)
{
    OutlinePoints outline;
    if (BuildPolygonPath(&seg, &outline, nullptr, 0) != lc::kNoErr)
        return false;
    return PolygonHitsPoint(outline.points.data(), outline.points.size(), x, y, tol, stroke,
                            filled) != 0;
}

// An object in its own space: a transformed object (lines excepted: their end points are page
// points) as a copy with its base rectangle for bounds and the point mapped through the
// inverse of its transform. False when the point cannot be mapped (it leaves the page space);
// a transform that cannot be read leaves the object as it is drawn then, untransformed.
bool InOwnSpace(const SEGMENT& seg, std::int16_t* x, std::int16_t* y, SEGMENT* own)
{
    *own = seg;
    if (GetSegKind(seg) == kSegKindLine || !SegHasXform(seg))
        return true;
    const SegXformContext xctx = GetCurrentSegXformContext();
    SEGMENT base{};
    if (CopySegWithBaseBounds(xctx, &seg, &base) != lc::kNoErr)
        return true;
    std::int16_t mx = *x, my = *y;
    const lc::ErrCode err = InverseXformSegPoint(xctx, &seg, &mx, &my);
    if (err == lc::kErrRefused)
        return false;
    if (err != lc::kNoErr)
        return true;
    *own = base;
    *x = mx;
    *y = my;
    return true;
}

// The body test, the point in the object's space (a polygon's path is built from the record
// as stored, which fits a regular polygon into its base rectangle itself).
bool ShapeHitsPoint(const SEGMENT& seg, std::int16_t x, std::int16_t y, std::int16_t tol)
{
    switch (GetSegKind(seg)) {
    case kSegKindText:
        return !IsCounterpartRecord(seg) && TextBlockHitsPoint(seg, x, y, tol);
    case kSegKindLine: {
        const std::uint8_t sides[2] = {seg.kindBytes[38 - kSegKindPartOffset],
                                       seg.kindBytes[39 - kSegKindPartOffset]};
        return LineHitsPoint(seg.line.start, seg.line.end, x, y, StrokeOf(seg), tol, sides) != 0;
    }
    case kSegKindBox:
        return BoxHitsPoint(seg.bounds, x, y, tol, StrokeOf(seg), Filled(seg)) != 0;
    case kSegKindEllipse:
        return EllipseHitsPoint(seg.bounds, x, y, tol, StrokeOf(seg), Filled(seg)) != 0;
    case kSegKindPolygon:
        return PolygonShapeHitsPoint(seg, x, y, tol, StrokeOf(seg), Filled(seg));
    default:
        return RectHitsPoint(seg.bounds, x, y, tol) != 0;
    }
}

// Whether the page point (x, y) hits `seg` by its shape, mapped into its own space first.
bool ObjectHitsPoint(const SEGMENT& seg, std::int16_t x, std::int16_t y, std::int16_t tol)
{
    SEGMENT own{};
    if (!InOwnSpace(seg, &x, &y, &own))
        return false;
    return ShapeHitsPoint(own, x, y, tol);
}

// The handle of a selected object under the point; true when it counts at once (a text
// block's, a frame's port, or any with a held press).
bool HandleOf(const SEGMENT& page, std::int16_t x, std::int16_t y, std::int16_t tol,
              HitHandle* out, bool* atOnce)
{
    *atOnce = false;
    SEGMENT seg{};
    if (!InOwnSpace(page, &x, &y, &seg))
        return false;
    const std::uint8_t kind = GetSegKind(seg);
    bool found = false;
    if (kind == kSegKindLine)
        found = HitTestLineHandles(seg.line.start, seg.line.end, x, y, tol, out);
    else if (kind == kSegKindText)
        found = HitTestRectHandles(TextArea(seg), x, y, tol, false, out);
    else if (!IsReshapingPolygon(seg))
        found = HitTestRectHandles(seg.bounds, x, y, tol, IsFrame(seg), out);
    // A reshaping polygon's vertices are its handles, recorded for the vertex commands.
    std::int32_t vertex = -1;
    if (IsReshapingPolygon(seg) && (found = HitTestPolyVertices(seg, x, y, tol, &vertex)))
        *out = static_cast<HitHandle>(vertex);
    *atOnce = found && (kind == kSegKindText || IsFrame(seg) || IsReshapingPolygon(seg));
    return found;
}

// A press on the wrap boundary of `seg` (code kHitWrapVertex or kHitWrapEdge, with the
// vertex's or the edge's index); a boundary that cannot be read is not hit.
bool WrapBoundaryHit(const SEGMENT& seg, std::int16_t x, std::int16_t y, std::int16_t tol,
                     HitResult* out)
{
    if (seg.wrapMode != kWrapModeRect && seg.wrapMode != kWrapModePolygon)
        return false;
    WrapOutline outline;
    if (BoundaryOutline(seg, CurrentPub().store, &outline) != lc::kNoErr)
        return false;
    std::vector<ShortPoint> vertices;
    vertices.reserve(outline.size());
    for (const WrapPoint& p : outline)
        vertices.emplace_back(static_cast<std::int16_t>(std::clamp(p.x, -32767, 32767)),
                              static_cast<std::int16_t>(std::clamp(p.y, -32767, 32767)));
    std::uint16_t index = 0;
    bool onVertex = false;
    if (!HitTestBoundaryOutline(vertices.data(), vertices.size(), x, y, tol, &index, &onVertex))
        return false;
    out->code = onVertex ? kHitWrapVertex : kHitWrapEdge;
    out->part = index;
    return true;
}

class LayerTest {
public:
    bool Editable(std::int32_t key)
    {
        if (!m_known || key != m_key) {
            m_known = true;
            m_key = key;
            m_editable = IsLayerEditable(key) != 0;
        }
        return m_editable;
    }

private:
    std::int32_t m_key = -1;
    bool m_known = false;
    bool m_editable = false;
};

struct WalkState {
    const LayoutEvent* event;
    std::int16_t x, y, tol;
    bool ctrl, alt, ctrlAlone;
    bool seekHandles = true;
    bool seekWrap = false;     // the pointer tool with the wrap boundaries shown, no Ctrl
    bool wrapOnly = false;     // a handle was found: only wrap boundaries are sought further
    bool held = false;
    bool heldKnown = false;
    bool passedOver = false;   // an object skipped only for its eligibility bit
    HitResult result;
    bool found = false;

    bool Held()
    {
        if (!heldKnown) {
            heldKnown = true;
            held = event && (event->flags & kLayoutFlagMouse) != 0 &&
                   IsPressAndHold(PressRecord{event->x, event->y, event->time});
        }
        return held;
    }
};

bool NonPrintingHidden()
{
    return (CurrentPub().settings.options916 & kNonPrintingShown) == 0;
}

// One pass of the walk; the eligibility bits are set and cleared as it goes.
void WalkOnce(WalkState& w)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return;
    LayerTest layers;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    // The position of the header of the group being walked through (members come before it,
    // topmost first) is found when needed.
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kHitWalk, -2, -1); seg;
         seg = NextSegment(&it, -1)) {
        const SEGMENT s = *seg;
        if ((s.flags & kSegDeleted) != 0)
            continue;
        const bool inFrame = s.frameKey != -1;
        if (inFrame && (GetSegKind(s) == kSegKindText || (!w.ctrl && !w.alt)))
            continue;
        if (!layers.Editable(s.layerKey))
            continue;
        if ((s.flags & kSegShown) == 0)
            continue;
        if ((s.flags2 & kNonPrinting2) != 0 && NonPrintingHidden())
            continue;
        const bool inlineObject = (it.state & kIterInline) != 0;
        if (!w.ctrl && (s.flags & kSegMarqueeSelectable) == 0) {
            seg->flags |= kSegMarqueeSelectable;
            DirtyCurSegment(&it);
        }
        const bool eligible = (seg->flags & kSegMarqueeSelectable) != 0;
        ShortRect quick{};
        GetSegRedrawBounds(&s, &quick, true, false);
        const bool selected = (s.flags & kSegSelected) != 0;
        if (!IsGroupRecord(s) && RectHitsPoint(quick, w.x, w.y, w.tol) == 0)
            continue;
        const bool fixed = (s.flags & kSegCounterpart) != 0 || inFrame;
        SEGPOS here{-1, -1, 0};
        GetSegIterPos(&it, &here);

        // The wrap boundary of a selected object that pushes text.
        if (w.seekWrap && selected && !inlineObject && GetSegKind(s) != kSegKindText &&
            !IsGroupRecord(s) && WrapBoundaryHit(s, w.x, w.y, w.tol, &w.result)) {
            w.result.pos = here;
            w.found = true;
            return;
        }
        if (w.wrapOnly)
            continue;

        // Handles of a selected object (a selected group: its header).
        if (w.seekHandles && selected && !(IsGroupRecord(s) && GroupRole(s) != kGroupHeaderWord)) {
            HitHandle handle{};
            bool atOnce = false;
            const ShortRect groupBounds = s.bounds;
            const bool hit = IsGroupRecord(s)
                                 ? HitTestRectHandles(groupBounds, w.x, w.y, w.tol, false, &handle)
                                 : HandleOf(s, w.x, w.y, w.tol, &handle, &atOnce);
            if (hit) {
                w.result.part = static_cast<std::uint16_t>(handle);
                ShowHandleInControlPalette(handle);
                if (atOnce || w.Held()) {
                    w.result.code = inlineObject ? kHitInlineHandle
                                                 : (fixed ? kHitFixedHandle : kHitHandle);
                    w.result.pos = here;
                    w.found = true;
                    if (!w.seekWrap)
                        return;
                    w.wrapOnly = true;
                    continue;
                }
            }
        }
        if (IsGroupRecord(s))
            continue;   // a group answers through its members
        if (w.found && !selected && (s.flags2 & kSelectedMember) != kSelectedMember)
            continue;
        if (!eligible) {
            w.passedOver = true;
            continue;
        }
        if (!ObjectHitsPoint(s, w.x, w.y, w.tol))
            continue;
        const bool member = (s.flags2 & kSeg2GroupMember) != 0;
        const bool memberOfSelected = (s.flags2 & kSelectedMember) == kSelectedMember;
        // A member answers for its group, except with Ctrl alone.
        SEGPOS pos = here;
        if (member && !w.ctrlAlone) {
            if (!SegPosOfKey(s.groupKey, &it, &pos))
                pos = here;
        }
        if (selected || memberOfSelected) {
            if (w.ctrl && !w.Held()) {
                // Ctrl-clicking a selected object again selects through to the one below.
                seg->flags = static_cast<std::uint16_t>(seg->flags & ~kSegMarqueeSelectable);
                DirtyCurSegment(&it);
                w.passedOver = true;
                continue;
            }
            if (!w.found || w.Held()) {
                w.result.code = inlineObject ? ((s.flags & kSegCounterpart) != 0 ? kHitFixedSelected
                                                                                  : kHitInlineBody)
                                             : (fixed ? kHitFixedSelected : kHitSelectedBody);
                w.result.pos = pos;
                w.found = true;
                if (w.Held())
                    return;
            }
            continue;
        }
        if (w.found)
            continue;
        if (s.maskKey != 0 && !PointInMask(s.maskKey, w.x, w.y))
            continue;
        if (inlineObject)
            w.result.code = (s.flags & kSegCounterpart) != 0 ? kHitFixedInline : kHitInline;
        else
            w.result.code = fixed ? kHitFixedBody : kHitBody;
        w.result.pos = pos;
        w.found = true;
        // Walk on: a selected object below is taken instead when the press is held.
    }
}

// Every shown object of the page made eligible again.
void MakeAllEligible()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kHitWalk, 0, 1); seg; seg = NextSegment(&it, 1))
        if ((seg->flags & kSegShown) != 0 && (seg->flags & kSegMarqueeSelectable) == 0) {
            seg->flags |= kSegMarqueeSelectable;
            DirtyCurSegment(&it);
        }
}

}  // namespace

std::int16_t HitTolerance()
{
    return static_cast<std::int16_t>(
        std::clamp<std::int32_t>(DeviceToPageDistY(static_cast<std::int16_t>(HandleSize())), 1,
                                 1440));
}

HitResult HitTestSegments(const LayoutEvent* event, std::int16_t x, std::int16_t y,
                          std::int16_t tolerance)
{
    WalkState w{};
    w.event = event;
    w.x = x;
    w.y = y;
    w.tol = tolerance;
    const std::uint16_t flags = event ? event->flags : 0;
    w.ctrl = (flags & kLayoutFlagCtrl) != 0;
    w.alt = (flags & kLayoutFlagAlt) != 0;
    w.ctrlAlone = w.ctrl && !w.alt && (flags & kLayoutFlagShift) == 0;
    w.seekWrap = CurrentToolState() == kToolPointerSelection && !w.ctrl &&
                 (CurrentPub().settings.options & kShowWrapBoundaries) != 0;
    WalkOnce(w);
    if (!w.found && w.passedOver && w.ctrl && !w.alt) {
        MakeAllEligible();
        w.seekHandles = false;
        w.seekWrap = false;
        w.passedOver = false;
        w.result = HitResult{};
        WalkOnce(w);
    }
    return w.result;
}

void HitTestTextAt(LayoutEvent* event, std::int16_t x, std::int16_t y)
{
    if (!event)
        return;
    HitResult r = HitTestSegments(event, x, y, HitTolerance());
    const DEFAULTSREC& settings = CurrentPub().settings;
    const bool guidesInFront = settings.prefWord1430 == 0;
    const bool ctrlOrAlt = (event->flags & (kLayoutFlagCtrl | kLayoutFlagAlt)) != 0;
    if ((r.code == kHitNothing || (r.code == kHitBody && guidesInFront)) && !ctrlOrAlt &&
        (settings.options & kGuidesLocked) == 0 && (settings.options & kGuidesShown) != 0) {
        std::uint16_t part = 0;
        std::int16_t code = 0;
        if (HitTestGuides(x, y, &part, &code, HitTolerance()) != 0 &&
            (code == kHitGuide || code == kHitColumn)) {
            r.code = static_cast<std::uint16_t>(code);
            r.pos = SEGPOS{-1, -1, 0};
            r.part = part;
        }
    }
    event->kind = r.code;
    event->pos = r.pos;
    event->part = r.part;
}

void HitTestPubPoint(LayoutEvent* event)
{
    if (!event)
        return;
    const std::uint16_t part = event->part;
    HitTestTextAt(event, DeviceToPageX(event->x), DeviceToPageY(event->y));
    if (part == kTextPathPart)
        event->part = part;
}

void HitTestTextBlocks(LayoutEvent* event)
{
    if (!event)
        return;
    event->kind = kHitNothing;
    event->pos = SEGPOS{-1, -1, 0};
    const std::int16_t x = DeviceToPageX(event->x);
    const std::int16_t y = DeviceToPageY(event->y);
    const std::int16_t tol = HitTolerance();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return;
    LayerTest layers;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkFrameContent | kWalkReadOnly,
                                     -2, -1);
         seg; seg = NextSegment(&it, -1)) {
        const SEGMENT s = *seg;
        if (GetSegKind(s) != kSegKindText || IsCounterpartRecord(s) || (s.flags & kSegDeleted) != 0 ||
            (s.flags & kSegShown) == 0 || !layers.Editable(s.layerKey))
            continue;
        if ((s.flags2 & kNonPrinting2) != 0 && NonPrintingHidden())
            continue;
        std::int16_t ox = x, oy = y;
        SEGMENT own{};
        if (!InOwnSpace(s, &ox, &oy, &own) || !TextBlockHitsPoint(own, ox, oy, tol))
            continue;
        GetSegIterPos(&it, &event->pos);
        event->kind = kHitBody;
        return;
    }
}

bool PointInMask(std::int32_t maskKey, std::int16_t x, std::int16_t y)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0 || maskKey == 0)
        return true;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (seg->key != maskKey || (seg->flags & kSegDeleted) != 0)
            continue;
        const SEGMENT mask = *seg;
        SEGMENT own{};
        if (!InOwnSpace(mask, &x, &y, &own))
            return false;
        const ShortRect bounds = own.bounds;
        switch (GetSegKind(own)) {
        case kSegKindBox:
            return RectHitsPoint(bounds, x, y, 0) != 0;
        case kSegKindEllipse:
            return EllipseHitsPoint(bounds, x, y, 0, 0, true) != 0;
        case kSegKindPolygon:
            return PolygonShapeHitsPoint(own, x, y, 0, 0, true);
        default:
            return true;
        }
    }
    return true;
}

std::uint8_t GetSegKindAtPos(const SEGPOS* pos, bool intoFrames, std::int32_t* key)
{
    if (key)
        *key = -1;
    if (!pos || pos->listId == -1)
        return 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return 0;
    SEGITER it;
    SEGMENT* seg = SegmentAtPos(&it, &ctx, pos);
    if (!seg) {
        EndSegIter(&it);
        return 0;
    }
    const SEGMENT s = *seg;
    EndSegIter(&it);
    std::uint8_t kind = GetSegKind(s);
    std::int32_t found = s.key;
    if (intoFrames && IsFrame(s) && s.contentKey != -1 && ctx.frameContents != 0) {
        if (const SEGMENT* content = LockFrameContent(&s, ctx.frameContents)) {
            kind = GetSegKind(*content);
            found = content->key;
            lc::IgnoreCode(UnlockListRecord(ctx.frameContents), "the lock taken just above");
        }
    }
    if (key)
        *key = found;
    return kind;
}
