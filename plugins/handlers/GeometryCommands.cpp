#include "plugins/handlers/GeometryCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "app/framework/Alerts.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "palettes/ControlPaletteApply.h"
#include "platform/store/Store.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ApplyTransform.h"
#include "tools/Invalidate.h"
#include "tools/RefPointTransform.h"
#include "tools/RotationDrag.h"
#include "tools/SelectionMove.h"
#include "tools/TextWrap.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolState.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The tools' handle codes of the nine plug-in codes, and the control palette's proxy points
// (column * 3 + row) of each handle code.
constexpr std::int16_t kHandleOfPluginCode[9] = {kHandleLeft, kHandleCentre, kHandleRight,
                                                 kHandleTop, kHandleBottom, kHandleTopLeft,
                                                 kHandleBottomLeft, kHandleTopRight,
                                                 kHandleBottomRight};

int ProxyPointOf(std::int16_t handle)
{
    for (int p = 0; p < 9; ++p)
        if (ProxyToRefPoint(p) == handle)
            return p;
    return -1;
}

// The proxy point opposite a handle: what stays put while the handle is dragged.
int OppositeProxyPoint(std::int16_t handle)
{
    const int p = ProxyPointOf(handle);
    return p < 0 ? -1 : 8 - p;
}

bool OnLeftEdge(std::int16_t code) { return code == kHandleTopLeft || code == kHandleLeft || code == kHandleBottomLeft; }
bool OnTopEdge(std::int16_t code) { return code == kHandleTopLeft || code == kHandleTop || code == kHandleTopRight; }
bool MovesX(std::int16_t code) { return code != kHandleTop && code != kHandleBottom; }
bool MovesY(std::int16_t code) { return code != kHandleLeft && code != kHandleRight; }

bool IsStateIn(std::int16_t state, std::initializer_list<std::int16_t> states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Moving, resizing and scaling need an odd tool word from 3 to 29 (objects selected).
bool SelectionStateAllowsGeometry(std::int16_t state)
{
    return ToolActs(state) && state >= 3 && state <= 29;
}

lc::ErrCode Opening(const CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    if (!SelectionStateAllowsGeometry(CurrentToolState()))
        return kErrNotAvailable;
    return lc::kNoErr;
}

// The plug-in code of argument 0 as a handle code; a range error on argument 1.
lc::ErrCode RefCodeArg(const CMDCONTEXT* c, std::int16_t* handle)
{
    std::int16_t code = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &code); err != lc::kNoErr)
        return err;
    *handle = MapRefPointCode(code);
    return *handle < 0 ? ReportBadArg(1) : lc::kNoErr;
}

// The rectangle the reference points are measured on: a single line's end points, else the
// selection's bounds.
ShortRect BaseRect(const CpSnapshot& snap)
{
    if (snap.count == 1 && GetSegKind(snap.record) == kSegKindLine) {
        const ShortPoint a = snap.record.line.start, b = snap.record.line.end;
        return ShortRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
    }
    return snap.bounds;
}

lc::ErrCode Snapshot(CpSnapshot* snap)
{
    if (!GetControlPaletteSnapshot(snap) || snap->count == 0)
        return kErrNotAvailable;
    return lc::kNoErr;
}

bool IsOneGroup(const CpSnapshot& snap)
{
    return snap.count == 1 && GetSegKind(snap.record) == kSegKindGroup;
}

// The selection moved by (dx, dy) when it stays inside the pasteboard less its margins;
// 7209 (alert 9008) when it would not.
lc::ErrCode MoveSelectionWithin(const CpSnapshot& snap, std::int32_t dx, std::int32_t dy)
{
    const ShortRect limits = PasteboardLessMargins();
    const ShortRect& b = snap.bounds;
    const bool outX = dx != 0 && (b.left + dx < limits.left || b.right + dx > limits.right);
    const bool outY = dy != 0 && (b.top + dy < limits.top || b.bottom + dy > limits.bottom);
    if (outX || outY) {
        ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrBadValue));
        return kErrBadValue;
    }
    if (dx == 0 && dy == 0)
        return lc::kNoErr;
    const std::int32_t delta[2] = {dx, dy};
    MoveSelectionBy(delta);
    return lc::kNoErr;
}

// The handle of `code` dragged by (dx, dy): the control palette's change of size that keeps
// the opposite point where it is.
lc::ErrCode DragHandleBy(const CpSnapshot& snap, std::int16_t code, std::int32_t dx, std::int32_t dy)
{
    const std::int32_t dw = OnLeftEdge(code) ? -dx : dx;
    const std::int32_t dh = OnTopEdge(code) ? -dy : dy;
    if (dw == 0 && dh == 0)
        return lc::kNoErr;
    const int fixed = code == kHandleCentre ? 4 : OppositeProxyPoint(code);
    return ApplyCpResize(snap, fixed, MovesX(code) ? dw : 0, MovesY(code) ? dh : 0,
                         CurrentToolState()) == lc::kNoErr
               ? lc::kNoErr
               : kErrNoSuchObject;
}

}  // namespace

std::int16_t MapRefPointCode(std::int16_t pluginCode)
{
    return pluginCode >= 0 && pluginCode < 9 ? kHandleOfPluginCode[pluginCode] : std::int16_t{-1};
}

bool ScaleDeltas(std::int16_t code, const ShortRect& rect, std::int32_t fx, std::int32_t fy,
                 std::int32_t* dx, std::int32_t* dy)
{
    if (ProxyPointOf(code) < 0)
        return false;
    const std::int64_t w = OnLeftEdge(code) ? -(rect.right - rect.left) : rect.right - rect.left;
    const std::int64_t h = OnTopEdge(code) ? -(rect.bottom - rect.top) : rect.bottom - rect.top;
    // Rounded half away from zero, so that the left and top edges move as far as the others.
    const auto scaled = [](std::int64_t extent, std::int32_t factor) {
        const std::int64_t q = extent * (factor - 1000);
        return static_cast<std::int32_t>((q >= 0 ? q + 500 : q - 500) / 1000);
    };
    *dx = MovesX(code) ? scaled(w, fx) : 0;
    *dy = MovesY(code) ? scaled(h, fy) : 0;
    return true;
}

bool PointDeltas(std::int16_t code, const ShortRect& rect, std::int32_t x, std::int32_t y,
                 std::int32_t* dx, std::int32_t* dy)
{
    if (code == kHandleCentre || ProxyPointOf(code) < 0)
        return false;
    *dx = !MovesX(code) ? 0 : x - (OnLeftEdge(code) ? rect.left : rect.right);
    *dy = !MovesY(code) ? 0 : y - (OnTopEdge(code) ? rect.top : rect.bottom);
    return true;
}

ShortRect ClampCropRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        const ShortRect& full)
{
    // Clamped as 32-bit values: a far value must not wrap back inside the item.
    ShortRect r;
    r.left = static_cast<std::int16_t>(std::clamp<std::int32_t>(left, full.left, full.right));
    r.top = static_cast<std::int16_t>(std::clamp<std::int32_t>(top, full.top, full.bottom));
    r.right = static_cast<std::int16_t>(std::clamp<std::int32_t>(right, r.left, full.right));
    r.bottom = static_cast<std::int16_t>(std::clamp<std::int32_t>(bottom, r.top, full.bottom));
    return r;
}

namespace {

// The arguments of the reference-point commands: the code (argument 1; with `noCentre` the
// centre is refused, no drag moving it), the point (arguments 2 and 3), then the selection.
lc::ErrCode RefPointArgs(const CMDCONTEXT* c, bool noCentre, std::int16_t* code, ShortPoint* to,
                         CpSnapshot* snap)
{
    if (lc::ErrCode err = RefCodeArg(c, code); err != lc::kNoErr)
        return err;
    if (noCentre && *code == kHandleCentre)
        return ReportBadArg(1);
    if (lc::ErrCode err = PagePointArgs(c, 1, to); err != lc::kNoErr)
        return err;
    return Snapshot(snap);
}

}  // namespace

lc::ErrCode CmdMoveRefPoint(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    std::int16_t code = 0;
    ShortPoint to{};
    CpSnapshot snap;
    if (lc::ErrCode err = RefPointArgs(c, false, &code, &to, &snap); err != lc::kNoErr)
        return err;
    ShortPoint at{};
    static_cast<void>(HandlePointOnRect(BaseRect(snap), code, &at));
    const std::int32_t dx = MovesX(code) ? to.h - at.h : 0;
    const std::int32_t dy = MovesY(code) ? to.v - at.v : 0;
    return MoveSelectionWithin(snap, dx, dy);
}

lc::ErrCode CmdMoveBy(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    std::int32_t delta[2] = {};
    if (lc::ErrCode err = c->params->Lock(delta, sizeof delta); err != lc::kNoErr)
        return err;
    c->params->Release();
    CpSnapshot snap;
    if (lc::ErrCode err = Snapshot(&snap); err != lc::kNoErr)
        return err;
    return MoveSelectionWithin(snap, delta[0], delta[1]);
}

namespace {

lc::ErrCode DragRefPointTo(const CMDCONTEXT* c, bool singleOnly)
{
    // No drag moves the centre: refused rather than answered as done.
    std::int16_t code = 0;
    ShortPoint to{};
    CpSnapshot snap;
    if (lc::ErrCode err = RefPointArgs(c, true, &code, &to, &snap); err != lc::kNoErr)
        return err;
    if (snap.count != 1 || (singleOnly && IsOneGroup(snap)))
        return kErrNotAvailable;
    std::int32_t dx = 0, dy = 0;
    static_cast<void>(PointDeltas(code, BaseRect(snap), to.h, to.v, &dx, &dy));
    return DragHandleBy(snap, code, dx, dy);
}

}  // namespace

lc::ErrCode CmdDragRefPoint(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    return DragRefPointTo(c, true);
}

lc::ErrCode CmdResizeOrScale(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    if (c->row.id == kCmdResize)
        return DragRefPointTo(c, false);
    if (c->row.id != kCmdScale)
        return lc::kNoErr;
    std::int16_t code = 0;
    if (lc::ErrCode err = RefCodeArg(c, &code); err != lc::kNoErr)
        return err;
    std::int16_t factor[2] = {};
    for (std::int16_t i = 0; i < 2; ++i) {
        if (lc::ErrCode err = ShortArg(c, static_cast<std::int16_t>(i + 1), &factor[i]); err != lc::kNoErr)
            return err;
        if (factor[i] == -1 || factor[i] == -2)
            factor[i] = 1000;
        if (factor[i] <= 0)
            return ReportBadArg(static_cast<std::int16_t>(i + 2));
    }
    CpSnapshot snap;
    if (lc::ErrCode err = Snapshot(&snap); err != lc::kNoErr)
        return err;
    if (snap.count != 1)
        return kErrNotAvailable;
    std::int32_t dx = 0, dy = 0;
    static_cast<void>(ScaleDeltas(code, BaseRect(snap), factor[0], factor[1], &dx, &dy));
    if (code != kHandleCentre)
        return DragHandleBy(snap, code, dx, dy);
    // About the centre: the size changes by the whole scaled extent.
    const ShortRect b = BaseRect(snap);
    std::int32_t dw = 0, dh = 0;
    static_cast<void>(ScaleDeltas(kHandleBottomRight, b, factor[0], factor[1], &dw, &dh));
    return ApplyCpResize(snap, 4, dw, dh, CurrentToolState()) == lc::kNoErr ? lc::kNoErr : kErrNoSuchObject;
}

namespace {

// Mirrors the whole selection as one piece about the page point `pivot`: left to right
// (kFlipLeftRight) or top to bottom. The change is the mirror's transform over the identity,
// both anchored at the pivot, handed to the selection-wide transform writer.
// A transform without angles whose matrix keeps the page point `pivot` where it is: the
// anchor of a change of the whole selection about that point.
SEGXFORM AnchoredAt(ShortPoint pivot)
{
    SEGXFORM x{};
    x.baseRect.left = x.baseRect.right = pivot.h;
    x.baseRect.top = x.baseRect.bottom = pivot.v;
    x.refPoint = pivot;
    return x;
}

lc::ErrCode MirrorSelectionAbout(ShortPoint pivot, std::int16_t flip, std::int16_t state)
{
    const SEGXFORM before = AnchoredAt(pivot);
    SEGXFORM after = before;
    after.flip = kXformFlipBit;   // top to bottom; with a half turn, left to right
    if (flip == kFlipLeftRight)
        after.rotation = 180000;
    return SetSegmentsTransform(SEGMENT{}, after, true, before, state);
}

// Whether the selection is one group and nothing else: its header and its end record, which
// the snapshot counts as two objects.
bool IsOneSelectedGroup(const CpSnapshot& snap)
{
    if (GetSegKind(snap.record) != kSegKindGroup || snap.count > 2)
        return false;
    const HSTORELIST page = CurrentPub().pageObjects;
    const std::int32_t n = page ? static_cast<std::int32_t>(FSGetListElementCount(page)) : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr)
            return false;
        if (!IsSegmentSelected(s) || (s.flags & kSegDeleted) != 0 ||
            ((s.flags2 & kSeg2GroupMember) != 0 && GetSegKind(s) != kSegKindGroup))
            continue;
        if (s.key != snap.record.key &&
            (GetSegKind(s) != kSegKindGroup || s.groupKey != snap.record.key))
            return false;
    }
    return true;
}

// Skews the one selected group as one piece: its members take the change from the group's
// own angles to the same angles with `skew`, about the reference point `code` of the group's
// base rectangle.
lc::ErrCode SkewGroup(const CpSnapshot& snap, std::int16_t code, std::int32_t skew,
                      std::int16_t state)
{
    SEGMENT header = snap.record;
    SEGXFORM own{};
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &header, &own);
        err != lc::kNoErr)
        return err;
    if (skew == own.skew)
        return lc::kNoErr;
    ShortPoint pivot{};
    if (!HandlePointOnRect(own.baseRect, code, &pivot))
        return kErrOutOfRange;
    SEGXFORM before = AnchoredAt(pivot);
    before.rotation = own.rotation;
    before.skew = own.skew;
    before.flip = own.flip;
    SEGXFORM after = before;
    after.skew = skew;
    return SetSegmentsTransform(SEGMENT{}, after, true, before, state);
}

}  // namespace

lc::ErrCode CmdTransformSelection(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    if (!IsStateIn(CurrentToolState(), {7, 9, 11, 13, 15, 17, 19, 27}))
        return kErrNoSuchObject;
    std::int16_t code = 0;
    if (lc::ErrCode err = RefCodeArg(c, &code); err != lc::kNoErr)
        return err;
    std::int32_t value = 0;
    if (c->row.id == kCmdFlip) {
        std::int16_t mode = 0;
        if (lc::ErrCode err = ShortArg(c, 1, &mode); err != lc::kNoErr)
            return err;
        value = mode;
    } else if (lc::ErrCode err = LongArg(c, 1, &value); err != lc::kNoErr) {
        return err;
    }
    CpSnapshot snap;
    if (lc::ErrCode err = Snapshot(&snap); err != lc::kNoErr)
        return err;
    const bool line = snap.count == 1 && GetSegKind(snap.record) == kSegKindLine;
    std::int32_t limit = 0;
    switch (c->row.id) {
    case kCmdRotate: limit = 360000; break;
    case kCmdSkew: limit = 85000; break;
    case kCmdFlip: limit = 2; break;
    default: return kErrNotSupported;
    }
    if (c->row.id == kCmdSkew && line)
        return kErrNotAvailable;
    if (value > limit || value < (c->row.id == kCmdFlip ? 0 : -limit))
        return ReportBadArg(2);
    // A line turns about its start, its end or its middle only.
    if (line && code != kHandleLeft && code != kHandleRight && code != kHandleCentre)
        return ReportBadArg(2);
    // More than one object turns as the rotating tool turns them, about the reference point
    // of their bounds; one object as the control palette turns it. One group skews as one
    // piece; several objects do not skew.
    const std::int16_t state = CurrentToolState();
    lc::ErrCode err = lc::kNoErr;
    if (c->row.id == kCmdSkew && IsOneSelectedGroup(snap)) {
        err = SkewGroup(snap, code, value, state);
    } else if (snap.count > 1) {
        if (c->row.id == kCmdSkew)
            return kErrNotAvailable;
        ShortPoint pivot{};
        static_cast<void>(HandlePointOnRect(snap.bounds, code, &pivot));
        if (c->row.id == kCmdRotate)
            err = RotateSelectedSegs(value, pivot);
        else if (value != 0)
            err = MirrorSelectionAbout(pivot, static_cast<std::int16_t>(value), state);
    } else {
        // The object's reference point where it stands on the page, kept there while the
        // rotation, the skew or the mirror changes about it.
        const SEGXFORM& x = snap.xform;
        DMATRIX own;
        BuildSegDMatrix(x, own);
        ShortPoint at{};
        static_cast<void>(HandlePointOnRect(x.baseRect, code, &at));
        if (!XformPointD(at, own))
            return kErrNoSuchObject;
        const std::int32_t rotation = c->row.id == kCmdRotate ? value : x.rotation;
        const std::int32_t skew = c->row.id == kCmdSkew ? value : x.skew;
        const std::int16_t flip = c->row.id == kCmdFlip ? static_cast<std::int16_t>(value) : 0;
        SEGMENT next = snap.record;
        SEGXFORM nx = x;
        err = RotateSegmentAtRefPoint(&next, &nx, code, at, rotation, skew, flip, false);
        if (err == lc::kNoErr)
            err = SetSegmentsTransform(next, nx, false, x, state);
    }
    return err == lc::kNoErr ? lc::kNoErr : kErrNoSuchObject;
}

lc::ErrCode CmdSetContentCrop(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int32_t v[5] = {};
    for (std::int16_t i = 0; i < 5; ++i)
        if (LongArg(c, i, &v[i]) != lc::kNoErr)
            return kErrBadValue;
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return kErrNoObjectOfKey;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr || s.key != v[0] || (s.flags & kSegDeleted) != 0)
            continue;
        const std::uint8_t kind = GetSegKind(s);
        const bool placed = kind == 2 || kind == 6 || (kind >= 8 && kind <= 11) || kind == 15;
        if (!placed)
            return lc::kNoErr;
        const ShortRect visible = ClampCropRect(v[1], v[2], v[3], v[4], s.graphic.rect40);
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSReadElement(page, i, &element, nullptr); err != lc::kNoErr)
            return err;
        std::memcpy(element + offsetof(SEGMENT, graphic) + offsetof(SegGraphicPart, rect32), &visible,
                    sizeof visible);
        FSSetListChanged(page);
        const lc::ErrCode marked = FSMarkModified(FSGetListCurrentBlock(page));
        lc::IgnoreCode(FSReleaseElement(page), "the element was read just now");
        return marked;
    }
    return kErrNoObjectOfKey;
}

namespace {

// A new point list of the current publication holding `points`: its id in *id, or the
// store's code with no list left.
lc::ErrCode NewPolygonPointList(const std::vector<ShortPoint>& points, std::int16_t* id)
{
    const HSTORE store = CurrentPub().store;
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewPointList(store, 1, id, &list); err != lc::kNoErr)
        return err;
    const lc::ErrCode err =
        FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0, points.data());
    lc::IgnoreCode(CloseListHandle(&list), "the new list is read again by its id");
    if (err != lc::kNoErr)
        lc::IgnoreCode(DeleteListById(store, id), "the half-made list goes with the failure");
    return err;
}

// A turned, skewed or mirrored polygon takes the page points as its vertices and keeps its
// transform's angles: the points are taken into the polygon's own space by the inverse of its
// matrix, their bounds become the base rectangle, whose corner the reference point follows so
// that the matrix stays the same. Written as the control palette writes a transform (its
// undo keeps the old vertices); 7209 when a point has no place in that space. `index` is the
// polygon's place in the page's object list.
lc::ErrCode SetTurnedPolygonPoints(std::int32_t index, const SEGMENT& before,
                                   const std::vector<ShortPoint>& points)
{
    SEGMENT stored = before;
    SEGXFORM x{};
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &stored, &x); err != lc::kNoErr)
        return err;
    DMATRIX toPage;
    BuildSegDMatrix(x, toPage);
    DMATRIX toBase = toPage;
    InvertDMatrix(toBase);
    std::vector<ShortPoint> own;
    for (ShortPoint p : points) {
        if (!XformPointD(p, toBase))
            return kErrBadValue;
        if (own.empty() || own.back().h != p.h || own.back().v != p.v)
            own.push_back(p);
    }
    if (own.size() < 3)
        return ReportBadArg(1);
    ShortRect base(own.front());
    for (const ShortPoint& p : own) {
        base.left = std::min(base.left, p.h);
        base.top = std::min(base.top, p.v);
        base.right = std::max(base.right, p.h);
        base.bottom = std::max(base.bottom, p.v);
    }
    SEGXFORM nx = x;
    nx.baseRect = base;
    ShortPoint corner(base.left, base.top);
    if (!XformPointD(corner, toPage))
        return kErrBadValue;
    nx.refPoint = corner;
    SEGMENT after = before;
    FIXMATRIX m;
    BuildSegMatrix(nx, m);
    XformRectBounds(m, base, after.bounds);
    std::int16_t id = -1;
    if (lc::ErrCode err = NewPolygonPointList(own, &id); err != lc::kNoErr)
        return err;
    after.polygon.pointListId = id;
    after.polygon.outlineSelector |= kPolygonOwnPoints;
    lc::ErrCode err = SetSegmentsTransform(after, nx, false, x, CurrentToolState());
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &id), "the new points go with the failure");
        return err;
    }
    // The transform writer takes the point list, not the outline byte: a regular polygon's
    // shape is its new points from now on.
    const HSTORELIST page = CurrentPub().pageObjects;
    std::uint8_t* element = nullptr;
    if (lc::ErrCode read = FSReadElement(page, index, &element, nullptr); read != lc::kNoErr)
        return read;
    SEGMENT written;
    std::memcpy(&written, element, sizeof written);
    written.polygon.outlineSelector |= kPolygonOwnPoints;
    std::memcpy(element, &written, sizeof written);
    FSSetListChanged(page);
    err = FSMarkModified(FSGetListCurrentBlock(page));
    lc::IgnoreCode(FSReleaseElement(page), "the element was read just now");
    return err;
}

}  // namespace

lc::ErrCode CmdSetPolygonPoints(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t n = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &n); err != lc::kNoErr)
        return err;
    if (!IsStateIn(CurrentToolState(), {7, 15, 17, 19}))
        return kErrNotAvailable;
    // Every point is read and checked before anything changes; repeats of the point before
    // are dropped, and what is left must still make a polygon.
    std::vector<ShortPoint> points;
    for (std::int16_t i = 0; i < n; ++i) {
        ShortPoint p{};
        if (lc::ErrCode err = PagePointArgs(c, static_cast<std::int16_t>(1 + 2 * i), &p); err != lc::kNoErr)
            return err;
        if (points.empty() || points.back().h != p.h || points.back().v != p.v)
            points.push_back(p);
    }
    if (points.size() < 3)
        return ReportBadArg(1);
    const DocumentState& pub = CurrentPub();
    const HSTORELIST page = pub.pageObjects;
    if (page == 0)
        return kErrNotAvailable;
    // The first selected object that is not a text block: an untransformed polygon only.
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(page));
    std::int32_t found = -1;
    SEGMENT before{};
    for (std::int32_t i = 0; i < count && found < 0; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr || (s.flags & kSegSelected) == 0 ||
            (s.flags & kSegDeleted) != 0 || GetSegKind(s) == kSegKindText)
            continue;
        found = i;
        before = s;
    }
    if (found < 0 || GetSegKind(before) != kSegKindPolygon)
        return kErrNotAvailable;
    if (before.transformRef != -1 && before.transformRef != 0)
        return SetTurnedPolygonPoints(found, before, points);
    std::int16_t id = -1;
    lc::ErrCode err = NewPolygonPointList(points, &id);
    if (err != lc::kNoErr)
        return err;
    SEGMENT after = before;
    after.polygon.pointListId = id;
    after.polygon.outlineSelector |= kPolygonOwnPoints;
    err = GetPointListBounds(&after, id, true, 0, &after.bounds, false);
    std::uint8_t* element = nullptr;
    if (err == lc::kNoErr)
        err = FSReadElement(page, found, &element, nullptr);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteListById(pub.store, &id), "the new points go with the failure");
        return err;
    }
    InvalSegment(&before);
    std::memcpy(element, &after, sizeof after);
    FSSetListChanged(page);
    err = FSMarkModified(FSGetListCurrentBlock(page));
    lc::IgnoreCode(FSReleaseElement(page), "the element was read just now");
    std::int16_t old = before.polygon.pointListId;
    lc::IgnoreCode(DeleteListById(pub.store, &old), "the old points are no longer named");
    InvalSegment(&after);
    lc::IgnoreCode(RewrapAfterChange(&after, true, true), "the text is rewrapped next time");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    lc::IgnoreCode(UpdateGroupBounds(&ctx, 1, nullptr), "group bounds follow at the next change");
    return err;
}
