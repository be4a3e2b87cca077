#include "tools/RotationDrag.h"

#include "tools/Invalidate.h"
#include "tools/RefPointTransform.h"
#include "tools/SelectionMove.h"
#include "tools/TextWrap.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/Matrix.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/services/EditServices.h"
#include "view/DrawDC.h"
#include "view/Handles.h"
#include "view/OffscreenImages.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"
#include "view/XorFeedback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kEventRotateBegin = 83;
constexpr std::int32_t kEventRotateEnd = 84;
constexpr std::int32_t kFullTurn = 360000;

PasteboardLimits CurrentLimits()
{
    const RedrawMargins m = CurrentRedrawMargins();
    return PasteboardLimits{CurrentPub().settings.pasteboardLimit, m.hx, m.hy};
}

// Whether the object takes part in a rotation of the selection.
bool Turns(const SEGMENT& s)
{
    return IsSegmentSelected(s) && (s.flags & (kSegDeleted | kSegCounterpart)) == 0 &&
           GetSegKind(s) != kSegKindGroup && IsLayerLocked(s.layerKey) == 0;
}

// Maps the object's geometry through `m` (page to page) onto the copies, with `next` its new
// transform angles: a line's end points, another object's base rectangle.
lc::ErrCode MapSegGeometry(SEGMENT* record, SEGXFORM* xform, const DMATRIX& m, SEGXFORM next)
{
    SEGMENT r = *record;
    if (TransformSegGeometry(&r, &next, m, nullptr, nullptr, 0, CurrentLimits()) == 0)
        return kXformOutOfRange;
    *record = r;
    *xform = next;
    return lc::kNoErr;
}

// The object's page matrix (a line: the identity; its end points are the geometry).
DMATRIX PageMatrixOf(const SEGMENT& record, const SEGXFORM& xform)
{
    DMATRIX m;
    if (GetSegKind(record) == kSegKindLine)
        InitDMatrix(m);
    else
        BuildSegDMatrix(xform, m);
    return m;
}

struct Planned {
    std::int32_t index;
    SEGMENT before;
    SEGXFORM xBefore;
    SEGMENT after;
    SEGXFORM xAfter;
};

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr)),
                   "the rotation goes on whatever a plug-in answers");
}

void DropSuperseded(std::int16_t old, std::int16_t now)
{
    if (old != now && old != -1 && old != 0)
        lc::IgnoreCode(DeleteListById(CurrentPub().store, &old), "nothing names it now");
}

// The selected in-line graphic the rotating tool turns when no page object does; false when
// there is none (or on a store error, its code in *err).
bool FindTurningInline(SelectedInline* at, lc::ErrCode* err)
{
    return FindSelectedInline(-1, at, err) && Turns(at->record);
}

// Whether an in-line graphic whose outline on the page is `q` keeps to the size its line can
// hold (edit/'s limit; without edit/ nothing limits it).
bool InlineFits(const Quad& q)
{
    ShortRect b{};
    QuadToBounds(q, b);
    const EditServices* edit = nullptr;
    return GetServices(&edit) != lc::kNoErr ||
           edit->inlineExtentFits(std::int32_t{b.right} - b.left, std::int32_t{b.bottom} - b.top);
}

// The outline on the page of an in-line graphic of story `storyId` whose record in its host's
// frame is `record` with its own transform `xform` (a line: its end points); false when the
// host cannot be read or a point leaves the page space.
bool InlineQuadOnPage(std::int32_t storyId, const SEGMENT& record, const SEGXFORM& xform,
                      Quad* q)
{
    if (GetSegKind(record) == kSegKindLine) {
        q->points[0] = q->points[1] = record.line.start;
        q->points[2] = q->points[3] = record.line.end;
    } else {
        DMATRIX own;
        BuildSegDMatrix(xform, own);
        if (!XformRectToQuadD(xform.baseRect, *q, own))
            return false;
    }
    DMATRIX host;
    bool turned = false;
    if (!InlineHostDMatrix(storyId, host, &turned))
        return false;
    for (ShortPoint& p : q->points)
        if (turned && !XformPointD(p, host))
            return false;
    return true;
}

// Turns the in-line graphic `at` by `angle` about `pivot` (its host's frame) and writes it
// through its host story, which is recomposed. A turn that would make it larger than its line
// can hold is refused (kXformOutOfRange), nothing written.
lc::ErrCode RotateInline(const SelectedInline& at, std::int32_t angle, ShortPoint pivot)
{
    SEGMENT after{};
    if (!InlineRecordInHostFrame(at, &after))
        return kXformOutOfRange;
    SEGXFORM xAfter = at.xform;
    if (lc::ErrCode err = RotateSegGeometry(&after, &xAfter, angle, pivot); err != lc::kNoErr)
        return err;
    Quad onPage{};
    if (!InlineQuadOnPage(at.storyId, after, xAfter, &onPage) || !InlineFits(onPage))
        return kXformOutOfRange;
    return WriteInlineSegGeometry(at, after, xAfter);
}

}  // namespace

lc::ErrCode RotateSelectedSegAtCentre(std::int32_t angle, ShortPoint* pivot)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0 || !pivot)
        return lc::Fail(lc::kErrRefused);
    const SegXformContext xc = GetCurrentSegXformContext();
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    std::int32_t found = -1;
    SEGMENT before{};
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &s); err != lc::kNoErr)
            return err;
        if (!Turns(s))
            continue;
        if (found >= 0 || GetSegKind(s) == kSegKindLine)
            return lc::Fail(lc::kErrRefused);  // one object other than a line only
        found = i;
        before = s;
    }
    if (found < 0)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x{};
    if (lc::ErrCode err = BuildSegXform(xc, &before, &x); err != lc::kNoErr)
        return err;
    DMATRIX own;
    BuildSegDMatrix(x, own);
    ShortPoint centre{};
    static_cast<void>(HandlePointOnRect(x.baseRect, kHandleCentre, &centre));
    if (!XformPointD(centre, own))
        return kXformOutOfRange;
    if (angle == 0) {
        *pivot = centre;
        return lc::kNoErr;
    }
    SEGMENT after = before;
    SEGXFORM xAfter = x;
    if (lc::ErrCode err = RotateSegmentAtRefPoint(&after, &xAfter, kHandleCentre, centre,
                                                  AddRotation(x.rotation, angle), x.skew, 0,
                                                  false);
        err != lc::kNoErr)
        return err;
    lc::ErrCode written = WriteSegGeometry(page, found, after, xAfter, true);
    if (written == lc::kNoErr)
        written = CarryChangeToFrameContent(page, found, ChangeBetweenXforms(x, xAfter));
    if (lc::ErrCode err = written; err != lc::kNoErr) {
        DropSuperseded(after.wrapListId, before.wrapListId);
        if (GetSegKind(before) == kSegKindPolygon)
            DropSuperseded(after.polygon.pointListId, before.polygon.pointListId);
        return err;
    }
    // The undo turns the object back by the angle about its centre: the lists it had go.
    DropSuperseded(before.wrapListId, after.wrapListId);
    if (GetSegKind(before) == kSegKindPolygon)
        DropSuperseded(before.polygon.pointListId, after.polygon.pointListId);
    *pivot = centre;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    lc::IgnoreCode(UpdateGroupBounds(&ctx, 0, nullptr), "group bounds follow at the next change");
    return RecomputePageTextWrap();
}

std::int32_t DragAngle(ShortPoint pivot, ShortPoint point, bool constrain, std::int16_t dpiX,
                       std::int16_t dpiY)
{
    const std::int32_t dx = point.h - pivot.h;
    const std::int32_t dy = point.v - pivot.v;
    const std::int32_t ax = std::abs(dx), ay = std::abs(dy);
    if (ax < dpiX / 4 && ay < dpiY / 4)
        return 0;
    if (!constrain)
        return GetVectorAngle(dx, dy);
    if (2 * ax < ay)
        return dy > 0 ? -90000 : 90000;
    if (2 * ay < ax)
        return dx < 0 ? 180000 : 0;
    if (dx < 0)
        return dy > 0 ? -135000 : 135000;
    return dy > 0 ? -45000 : 45000;
}

std::int32_t AddRotation(std::int32_t rotation, std::int32_t angle)
{
    std::int64_t r = static_cast<std::int64_t>(rotation) + angle;
    while (r > kFullTurn - 1)
        r -= kFullTurn;
    while (r < -(kFullTurn - 1))
        r += kFullTurn;
    return static_cast<std::int32_t>(r);
}

lc::ErrCode RotateSegGeometry(SEGMENT* record, SEGXFORM* xform, std::int32_t angle,
                              ShortPoint pivot)
{
    if (!record || !xform)
        return lc::Fail(lc::kErrRefused);
    DMATRIX m = PageMatrixOf(*record, *xform);
    RotateDMatrixAbout(angle, pivot, m);
    SEGXFORM next = *xform;
    if (GetSegKind(*record) != kSegKindLine)
        next.rotation = AddRotation(xform->rotation, angle);
    return MapSegGeometry(record, xform, m, next);
}

SEGXFORM FlippedXform(const SEGXFORM& x, std::int16_t flip)
{
    // A mirror M conjugates the angles: M R(a) = R(-a) M and M K(s) = K(-s) M; the left-right
    // mirror is the top-bottom one (the flip flag) turned by 180 degrees. So a box turned by
    // 30 degrees and mirrored left-right is turned by 150 degrees and flagged.
    SEGXFORM out = x;
    out.skew = -x.skew;
    out.rotation = flip == kFlipLeftRight ? AddRotation(180000, -x.rotation) : -x.rotation;
    out.flip = x.flip != 0 ? 0 : 1;
    return out;
}

lc::ErrCode FlipSegGeometry(SEGMENT* record, SEGXFORM* xform, std::int16_t flip, ShortPoint centre)
{
    if (!record || !xform)
        return lc::Fail(lc::kErrRefused);
    DMATRIX m = PageMatrixOf(*record, *xform);
    TranslateDMatrix(-centre.h, -centre.v, m);
    if (flip == kFlipLeftRight)
        ScaleDMatrix(-1.0, 1.0, m);
    else
        ScaleDMatrix(1.0, -1.0, m);
    TranslateDMatrix(centre.h, centre.v, m);
    const SEGXFORM next = GetSegKind(*record) == kSegKindLine ? *xform : FlippedXform(*xform, flip);
    return MapSegGeometry(record, xform, m, next);
}

lc::ErrCode RotateSelectedSegs(std::int32_t angle, ShortPoint pivot)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0 || angle == 0)
        return lc::kNoErr;
    const SegXformContext xc = GetCurrentSegXformContext();
    std::vector<Planned> plan;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        Planned p{};
        p.index = i;
        if (lc::ErrCode err = FSReadBytes(page, i, 1, &p.before); err != lc::kNoErr)
            return err;
        if (!Turns(p.before))
            continue;
        if (lc::ErrCode err = BuildSegXform(xc, &p.before, &p.xBefore); err != lc::kNoErr)
            return err;
        p.after = p.before;
        p.xAfter = p.xBefore;
        if (lc::ErrCode err = RotateSegGeometry(&p.after, &p.xAfter, angle, pivot);
            err != lc::kNoErr)
            return err;
        plan.push_back(p);
    }
    if (plan.empty()) {
        // A selected in-line graphic turns alone, through its host story.
        SelectedInline at;
        lc::ErrCode walkErr = lc::kNoErr;
        if (FindTurningInline(&at, &walkErr))
            return RotateInline(at, angle, pivot);
        return walkErr;
    }
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const Planned& p = plan[k];
        const lc::ErrCode err = WriteSegGeometry(page, p.index, p.after, p.xAfter, true);
        if (err == lc::kNoErr)
            continue;
        // What was turned goes back, so that the selection stays one piece.
        for (std::size_t j = k; j-- > 0;) {
            SEGMENT now;
            SEGXFORM xNow{};
            if (FSReadBytes(page, plan[j].index, 1, &now) != lc::kNoErr ||
                BuildSegXform(xc, &now, &xNow) != lc::kNoErr)
                continue;
            SEGMENT back = plan[j].before;
            back.transformRef = now.transformRef;
            lc::IgnoreCode(WriteSegGeometry(page, plan[j].index, back, plan[j].xBefore, true),
                           "the geometry it had was written before");
        }
        lc::IgnoreCode(RecomputePageTextWrap(), "the blocks stay marked for the next pass");
        return err;
    }
    // Frame contents turn with their frames.
    DMATRIX turn;
    InitDMatrix(turn);
    RotateDMatrixAbout(angle, pivot, turn);
    lc::ErrCode carried = lc::kNoErr;
    for (const Planned& p : plan) {
        if (lc::ErrCode err = CarryChangeToFrameContent(page, p.index, turn);
            err != lc::kNoErr && carried == lc::kNoErr)
            carried = err;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    lc::IgnoreCode(UpdateGroupBounds(&ctx, 0, nullptr), "group bounds follow at the next change");
    if (lc::ErrCode err = RecomputePageTextWrap(); err != lc::kNoErr)
        return err;
    return carried;
}

void RecordRotationUndo(std::int16_t toolState, std::int32_t angle, ShortPoint pivot)
{
    lc::IgnoreCode(CommitUndo(nullptr), "committing cannot fail");
    // The rotation keeps its angle in the move data of the undo record (delta and negated x)
    // and its pivot as the centre.
    const std::int32_t delta[2] = {angle, 0};
    RecordMoveUndo(toolState, pivot, pivot, delta, false, nullptr);
    UndoState& u = CurrentUndo();
    u.undoA = &UndoRotation;
    u.undoString = kUndoStringRotate;
    RefreshUndoItem();
}

void UndoRotation(std::int16_t* toolState)
{
    UndoState& u = CurrentUndo();
    if (u.undoString != kUndoStringRotate && u.undoString != kRedoStringRotate)
        return;
    if (toolState && *toolState != u.move.toolState)
        return;
    const bool undo = u.undoString == kUndoStringRotate;
    SendEvent(kEventRotateBegin);
    const lc::ErrCode err =
        RotateSelectedSegs(undo ? u.move.negated[0] : u.move.delta[0], u.move.centreBefore);
    if (err == lc::kNoErr) {
        CurrentUndo().undoString = undo ? kRedoStringRotate : kUndoStringRotate;
        RefreshUndoItem();
    }
    SendEvent(kEventRotateEnd);
}

namespace {

// The outlines of the selection turned by an angle: each object's quadrilateral (a line's end
// points) on the page, turned about the pivot for the feedback.
// The text-wrap boundaries of the objects that push text turn with them (shown in the image
// mode too): a rectangular one drawn dotted, a polygon solid.
struct RotationWrap {
    std::vector<ShortPoint> points;   // page points, in order
    bool rectangle = false;
};

struct RotationOutlines {
    std::vector<Quad> quads;
    std::vector<bool> lines;
    std::vector<RotationWrap> wraps;
    ShortPoint pivot{};
    std::vector<Quad> shown;  // device quadrilaterals drawn last
    std::vector<std::vector<POINT>> shownWraps;   // device boundaries drawn last
    // A selected in-line graphic turns alone, in its host's frame (quads and pivot are in
    // that frame; `host` takes them to the page), about its centre.
    bool inLine = false;
    SelectedInline inlineAt{};
    DMATRIX host{};
    bool hostTurned = false;
    ShortPoint centre{};

    // A quadrilateral of `quads` (or turned from one) on the page.
    bool ToPage(Quad* q) const
    {
        for (ShortPoint& p : q->points)
            if (hostTurned && !XformPointD(p, host))
                return false;
        return true;
    }

    // Turns every outline and boundary by `angle`: false when one leaves the pasteboard less
    // margins (the boundaries are then left as they were).
    bool Turn(std::int32_t angle, std::vector<Quad>* device, std::vector<std::vector<POINT>>* wrapDevice) const
    {
        DMATRIX m;
        InitDMatrix(m);
        RotateDMatrixAbout(angle, pivot, m);
        const PasteboardLimits limits = CurrentLimits();
        std::vector<std::vector<POINT>> turnedWraps;
        for (const RotationWrap& w : wraps) {
            std::vector<POINT> d;
            ShortRect b{};
            bool first = true;
            for (ShortPoint p : w.points) {
                if (!XformPointD(p, m))
                    return false;
                if (first)
                    b = ShortRect(p.h, p.v, p.h, p.v);
                else
                    b += p;
                first = false;
                d.push_back(POINT{PageToDeviceX(p.h), PageToDeviceY(p.v)});
            }
            if (!FitsPasteboard(b, limits))
                return false;
            turnedWraps.push_back(std::move(d));
        }
        device->clear();
        for (const Quad& q : quads) {
            Quad page = q;
            for (ShortPoint& p : page.points)
                if (!XformPointD(p, m))
                    return false;
            if (!ToPage(&page) || (inLine && !InlineFits(page)))
                return false;
            Quad d{};
            for (int i = 0; i < 4; ++i)
                d.points[i] = ShortPoint(PageToDeviceX(page.points[i].h),
                                         PageToDeviceY(page.points[i].v));
            ShortRect b{};
            QuadToBounds(page, b);
            if (!FitsPasteboard(b, limits))
                return false;
            device->push_back(d);
        }
        *wrapDevice = std::move(turnedWraps);
        return true;
    }
    void DrawWraps() const
    {
        for (std::size_t i = 0; i < shownWraps.size(); ++i) {
            const std::vector<POINT>& d = shownWraps[i];
            if (wraps[i].rectangle && d.size() == 4) {
                Quad q{};
                for (int k = 0; k < 4; ++k)
                    q.points[k] = ShortPoint(static_cast<std::int16_t>(d[static_cast<std::size_t>(k)].x),
                                             static_cast<std::int16_t>(d[static_cast<std::size_t>(k)].y));
                XorQuadOutline(q, false, PS_DOT);
            } else if (!d.empty()) {
                XorPointList(d.data(), static_cast<int>(d.size()), true);
            }
        }
    }
    void Draw() const
    {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (lines[i]) {
                const POINT ends[2] = {{shown[i].points[0].h, shown[i].points[0].v},
                                       {shown[i].points[2].h, shown[i].points[2].v}};
                XorPointList(ends, 2, false);
            } else {
                XorQuadOutline(shown[i], false, PS_SOLID);
            }
        }
    }
};

// The selection's outlines, or false when nothing may turn.
bool CollectOutlines(RotationOutlines* out)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    if (page == 0)
        return false;
    const SegXformContext xc = GetCurrentSegXformContext();
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        if (FSReadBytes(page, i, 1, &s) != lc::kNoErr)
            return false;
        if (!Turns(s))
            continue;
        Quad q{};
        const bool line = GetSegKind(s) == kSegKindLine;
        if (line) {
            q.points[0] = q.points[1] = s.line.start;
            q.points[2] = q.points[3] = s.line.end;
        } else {
            SEGXFORM x{};
            DMATRIX m;
            if (BuildSegXform(xc, &s, &x) != lc::kNoErr)
                return false;
            BuildSegDMatrix(x, m);
            if (!XformRectToQuadD(x.baseRect, q, m))
                return false;
        }
        out->quads.push_back(q);
        out->lines.push_back(line);
        if (GetSegKind(s) != kSegKindText &&
            (s.wrapMode == kWrapModeRect || s.wrapMode == kWrapModePolygon)) {
            WrapOutline outline;
            if (BoundaryOutline(s, CurrentPub().store, &outline) != lc::kNoErr)
                continue;   // a boundary that cannot be read is not shown
            RotationWrap w;
            w.rectangle = s.wrapMode == kWrapModeRect;
            for (const WrapPoint& p : outline)
                w.points.emplace_back(static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y));
            out->wraps.push_back(std::move(w));
        }
    }
    if (!out->quads.empty())
        return true;
    // Else a selected in-line graphic, about its centre in its host's frame.
    SelectedInline& at = out->inlineAt;
    SEGMENT r{};
    if (!FindTurningInline(&at, nullptr) ||
        !InlineHostDMatrix(at.storyId, out->host, &out->hostTurned) ||
        !InlineRecordInHostFrame(at, &r))
        return false;
    Quad q{};
    const bool line = GetSegKind(r) == kSegKindLine;
    if (line) {
        q.points[0] = q.points[1] = r.line.start;
        q.points[2] = q.points[3] = r.line.end;
        out->centre = ShortPoint(static_cast<std::int16_t>((r.line.start.h + r.line.end.h) / 2),
                                 static_cast<std::int16_t>((r.line.start.v + r.line.end.v) / 2));
    } else {
        DMATRIX own;
        BuildSegDMatrix(at.xform, own);
        if (!XformRectToQuadD(at.xform.baseRect, q, own))
            return false;
        static_cast<void>(HandlePointOnRect(at.xform.baseRect, kHandleCentre, &out->centre));
        if (!XformPointD(out->centre, own))
            return false;
    }
    out->inLine = true;
    out->quads.push_back(q);
    out->lines.push_back(line);
    return true;
}

void DrawPivot(ShortPoint p, std::int16_t dpiX, std::int16_t dpiY)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const int hx = dpiX / 12, hy = dpiY / 12;
    PatBlt(dc, p.h - hx, p.v, 2 * hx, 1, DSTINVERT);
    PatBlt(dc, p.h, p.v - hy, 1, 2 * hy, DSTINVERT);
}

void DrawLever(ShortPoint pivot, ShortPoint to, std::int16_t dpiX, std::int16_t dpiY)
{
    if (std::abs(to.h - pivot.h) < dpiX / 4 && std::abs(to.v - pivot.v) < dpiY / 4)
        return;
    const POINT ends[2] = {{pivot.h, pivot.v}, {to.h, to.v}};
    XorPointList(ends, 2, false);
}

// The image mode: the selection drawn once into a bitmap, shown turned about the pivot. The
// turned copy is drawn by inverting where the picture is dark (white leaves the screen as
// it is), so that drawing it again takes it away.
struct RotationImage {
    OffscreenImage source;  // the selection as drawn, over `source.deviceRect`
    OffscreenImage shown;   // the turned copy on the screen, empty when none is
    ShortPoint pivot{};     // device
    std::int32_t angle = 0;
};

struct TurnRequest {
    const RotationImage* image;
    double cosA, sinA;
};

// Fills the turned copy: each device pixel of the target takes the source pixel it comes from.
lc::ErrCode DrawTurnedPixels(const OffscreenTarget& target, void* data)
{
    const auto* t = static_cast<const TurnRequest*>(data);
    const OffscreenImage& src = t->image->source;
    const RECT& from = src.deviceRect;
    const double px = t->image->pivot.h, py = t->image->pivot.v;
    for (int y = target.deviceRect.top; y < target.deviceRect.bottom; ++y) {
        for (int x = target.deviceRect.left; x < target.deviceRect.right; ++x) {
            // Back by the angle (counter-clockwise on the screen, y down).
            const double dx = x - px, dy = y - py;
            const double sx = px + dx * t->cosA - dy * t->sinA;
            const double sy = py + dx * t->sinA + dy * t->cosA;
            const int ix = static_cast<int>(std::lround(sx));
            const int iy = static_cast<int>(std::lround(sy));
            if (ix < from.left || ix >= from.right || iy < from.top || iy >= from.bottom)
                continue;
            const COLORREF c = GetPixel(src.dc, ix - from.left, iy - from.top);
            if (c != CLR_INVALID && c != RGB(255, 255, 255))
                SetPixel(target.dc, x, y, c);
        }
    }
    return lc::kNoErr;
}

// Takes the turned copy off the screen (when one is shown) and frees it.
void HideTurnedImage(RotationImage* r)
{
    if (r->shown.bitmap == 0)
        return;
    if (const HDC dc = CurrentDrawDC())
        lc::IgnoreCode(BlitSavedImage(dc, r->shown, r->shown.deviceRect, POINT{0, 0}, 0, 0, true),
                       "a copy not taken off is drawn over by the next repaint");
    FreeSegmentImage(&r->shown);
}

// Shows the selection's image turned by `angle`; false when it cannot be made (the caller
// goes back to outlines).
bool ShowTurnedImage(HWND window, RotationImage* r, std::int32_t angle)
{
    HideTurnedImage(r);
    const double a = angle * 0.001 * 3.14159265358979323846 / 180.0;
    TurnRequest t{r, std::cos(a), std::sin(a)};
    // The turned bounds of the source rectangle, about the pivot.
    const RECT& from = r->source.deviceRect;
    double l = 1e9, tp = 1e9, rt = -1e9, b = -1e9;
    for (const auto& [cx, cy] : {std::pair<double, double>{from.left, from.top},
                                 {from.right, from.top}, {from.right, from.bottom},
                                 {from.left, from.bottom}}) {
        const double dx = cx - r->pivot.h, dy = cy - r->pivot.v;
        const double x = r->pivot.h + dx * t.cosA + dy * t.sinA;
        const double y = r->pivot.v - dx * t.sinA + dy * t.cosA;
        l = std::min(l, x);
        tp = std::min(tp, y);
        rt = std::max(rt, x);
        b = std::max(b, y);
    }
    const RECT to{static_cast<LONG>(std::floor(l)), static_cast<LONG>(std::floor(tp)),
                  static_cast<LONG>(std::ceil(rt)) + 1, static_cast<LONG>(std::ceil(b)) + 1};
    if (RenderToBitmap(window, to, &DrawTurnedPixels, &t, true, false, false, &r->shown) !=
            lc::kNoErr ||
        r->shown.reduction != 1) {
        FreeSegmentImage(&r->shown);
        return false;
    }
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || BlitSavedImage(dc, r->shown, r->shown.deviceRect, POINT{0, 0}, 0, 0, true) !=
                       lc::kNoErr) {
        FreeSegmentImage(&r->shown);
        return false;
    }
    r->angle = angle;
    return true;
}

// An OffscreenDrawProc: what the window (data) shows over the target's rectangle.
lc::ErrCode CopyWindowPixels(const OffscreenTarget& target, void* data)
{
    const HWND window = *static_cast<const HWND*>(data);
    const HDC screen = GetDC(window);
    if (screen == 0)
        return lc::Fail(lc::kErrRefused);
    const RECT& r = target.deviceRect;
    const bool copied = BitBlt(target.dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               screen, r.left, r.top, SRCCOPY) != 0;
    ReleaseDC(window, screen);
    return copied ? lc::kNoErr : lc::Fail(lc::kErrRefused);
}

// The selection's image for the image mode, over the device bounds of its outlines; false
// (nothing kept) when it cannot be made.
bool CaptureSelectionImage(HWND window, const RotationOutlines& outlines, RotationImage* r)
{
    ShortRect all{};
    bool any = false;
    for (Quad q : outlines.quads) {
        if (!outlines.ToPage(&q))
            return false;
        ShortRect b{};
        QuadToBounds(q, b);
        all = any ? ShortRect(std::min(all.left, b.left), std::min(all.top, b.top),
                              std::max(all.right, b.right), std::max(all.bottom, b.bottom))
                  : b;
        any = true;
    }
    if (!any)
        return false;
    const RECT device{PageToDeviceX(all.left), PageToDeviceY(all.top),
                      PageToDeviceX(all.right) + 1, PageToDeviceY(all.bottom) + 1};
    // An in-line graphic is drawn by its line, not with the page's objects: its picture is
    // taken from the window as the line shows it.
    const OffscreenDrawProc draw = outlines.inLine ? &CopyWindowPixels : &DrawSelectionProc;
    HWND from = window;
    void* data = outlines.inLine ? static_cast<void*>(&from) : nullptr;
    if (SaveSelectionImage(window, device, draw, data, &r->source) !=
            lc::kNoErr ||
        r->source.reduction != 1 || r->source.dc == 0) {
        FreeSegmentImage(&r->source);
        return false;
    }
    return true;
}

// The handles of the selected objects taken off the screen (show false) while the turned
// picture stands in for the selection, or drawn again; each record's handles-shown flag
// follows. A selected in-line graphic's handles go with the rest.
void ShowSelectionMarks(HWND window, bool show)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return;
    const bool drawing = PushWindowDC(window) != 0;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkInline, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (!IsSegmentSelected(*seg) || ((seg->flags & kSegHandlesShown) != 0) == show)
            continue;
        if (drawing)
            lc::IgnoreCode(DrawSegmentHandles(seg, show, kHandleStyleAll),
                           "handles that cannot be placed are not drawn");
        seg->flags = static_cast<std::uint16_t>(seg->flags ^ kSegHandlesShown);
        DirtyCurSegment(&it);
    }
    EndSegIter(&it);
    if (drawing)
        PopWindowDC(window);
}

}  // namespace

void TrackRotationDrag(LayoutEvent* event, std::int16_t* state)
{
    if (!event || !state)
        return;
    const HWND window = CurrentPub().windowParts.window;
    if (window == 0)
        return;
    ShortPoint pivotDevice(event->x, event->y);
    ShortPoint pivot(DeviceToPageX(event->x), DeviceToPageY(event->y));
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    const auto onBoard = [&board](ShortPoint p) {
        return p.h > board.left && p.h < board.right && p.v > board.top && p.v < board.bottom;
    };
    if (!onBoard(pivot))
        return;
    SendEvent(kEventRotateBegin);
    RotationOutlines outlines;
    outlines.pivot = pivot;
    if (!CollectOutlines(&outlines)) {
        RefuseDragUntilRelease();
        SendEvent(kEventRotateEnd);
        return;
    }
    std::int16_t dpiX = 96, dpiY = 96;
    DisplayDpi(&dpiX, &dpiY);
    ShortPoint device = pivotDevice;
    std::uint16_t buttons = GetDragState(window, &device);
    if (buttons == 0) {
        SendEvent(kEventRotateEnd);
        return;
    }
    // With Ctrl the selection turns about the centre of its bounds, and the lever starts at
    // the angle from there to the press. An in-line graphic turns about its own centre.
    const bool aboutCentre = (buttons & kDragCtrl) != 0 || outlines.inLine;
    if (outlines.inLine) {
        pivot = outlines.centre;
        ShortPoint onPage = pivot;
        if (outlines.hostTurned && !XformPointD(onPage, outlines.host)) {
            SendEvent(kEventRotateEnd);
            return;
        }
        outlines.pivot = pivot;
        pivotDevice = ShortPoint(PageToDeviceX(onPage.h), PageToDeviceY(onPage.v));
    } else if (aboutCentre) {
        ShortRect all{};
        QuadToBounds(outlines.quads[0], all);
        for (const Quad& q : outlines.quads) {
            ShortRect b{};
            QuadToBounds(q, b);
            all = ShortRect(std::min(all.left, b.left), std::min(all.top, b.top),
                            std::max(all.right, b.right), std::max(all.bottom, b.bottom));
        }
        pivot = ShortPoint(static_cast<std::int16_t>(all.left + (all.right - all.left) / 2),
                           static_cast<std::int16_t>(all.top + (all.bottom - all.top) / 2));
        if (!onBoard(pivot)) {
            SendEvent(kEventRotateEnd);
            return;
        }
        outlines.pivot = pivot;
        pivotDevice = ShortPoint(PageToDeviceX(pivot.h), PageToDeviceY(pivot.v));
    }
    // Held still first: the selection's picture turns instead of its outlines (outlines when
    // no picture can be made).
    RotationImage image;
    image.pivot = pivotDevice;
    bool imageMode = false;
    if (WaitHoldStill(PressOfEvent(*event)) != 0) {
        imageMode = CaptureSelectionImage(window, outlines, &image);
        buttons = GetDragState(window, &device);
        if (buttons == 0) {
            FreeSegmentImage(&image.source);
            SendEvent(kEventRotateEnd);
            return;
        }
    }
    // The picture turns without the handles that mark the selection.
    const bool marksHidden = imageMode;
    if (marksHidden) {
        ShowSelectionMarks(window, false);
        UpdateWindow(window);
    }
    HideRulerMarkers();
    ShowToolCursor(kCursorRotating);
    const bool drawing = PushWindowDC(window) != 0;
    if (!drawing)
        imageMode = false;
    std::int32_t angle = 0;
    bool valid = false;
    if (aboutCentre) {
        const bool constrain = (buttons & (kDragShift | kDragMiddle)) != 0;
        angle = DragAngle(pivotDevice, device, constrain, dpiX, dpiY);
        valid = outlines.Turn(angle, &outlines.shown, &outlines.shownWraps);
    }
    if (!valid) {
        angle = 0;
        valid = outlines.Turn(0, &outlines.shown, &outlines.shownWraps);
    }
    ShortPoint lever = device;
    const auto draw = [&] {
        if (!drawing)
            return;
        if (!imageMode)
            outlines.Draw();
        outlines.DrawWraps();
        DrawLever(pivotDevice, lever, dpiX, dpiY);
    };
    // The picture at the angle; when it cannot be shown the outlines take over.
    const auto showImage = [&] {
        if (imageMode && !ShowTurnedImage(window, &image, angle)) {
            imageMode = false;
            outlines.Draw();
        }
    };
    if (drawing)
        DrawPivot(pivotDevice, dpiX, dpiY);
    draw();
    showImage();
    // From the press on: a move read before the loop (while the tool waited, say) counts.
    ShortPoint last(event->x, event->y);
    std::uint16_t lastButtons = buttons;
    for (;; buttons = GetDragState(window, &device)) {
        if (buttons == 0)
            break;
        if (device == last && buttons == lastButtons)
            continue;
        last = device;
        lastButtons = buttons;
        const bool constrain = (buttons & (kDragShift | kDragMiddle)) != 0;
        const std::int32_t next = DragAngle(pivotDevice, device, constrain, dpiX, dpiY);
        std::vector<Quad> turned;
        std::vector<std::vector<POINT>> turnedWraps;
        if (!outlines.Turn(next, &turned, &turnedWraps))
            continue;  // the feedback stays at the last angle that fits
        draw();
        outlines.shown = std::move(turned);
        outlines.shownWraps = std::move(turnedWraps);
        lever = device;
        angle = next;
        valid = true;
        draw();
        showImage();
        CallToolHook(TheToolLoopHooks().controlPaletteTrackRotation, angle);
    }
    draw();
    if (drawing) {
        HideTurnedImage(&image);
        DrawPivot(pivotDevice, dpiX, dpiY);
        PopWindowDC(window);
    }
    FreeSegmentImage(&image.shown);
    FreeSegmentImage(&image.source);
    // What may turn changed during the drag (an object or its layer locked, say): nothing is
    // turned rather than a part of the selection, and the undo stays as it was.
    RotationOutlines now;
    if (valid && (!CollectOutlines(&now) || now.quads.size() != outlines.quads.size() ||
                  now.inLine != outlines.inLine))
        valid = false;
    if (valid) {
        CurrentUndo().undoString = kUndoStringBusy;
        // A rotation that does not fit turns nothing, so there is nothing to undo either. One
        // object turned about its centre keeps that centre exactly.
        lc::ErrCode err = kXformOutOfRange;
        if (aboutCentre && !outlines.inLine && outlines.quads.size() == 1 && !outlines.lines[0])
            err = RotateSelectedSegAtCentre(angle, &pivot);
        else
            err = RotateSelectedSegs(angle, pivot);
        if (err == lc::kNoErr) {
            RecordRotationUndo(*state, angle, pivot);
        } else {
            lc::IgnoreCode(ClearUndo(), "nothing was turned");
            RefreshUndoItem();
        }
    }
    if (marksHidden)
        ShowSelectionMarks(window, true);
    UpdateToolCursor();
    SendEvent(kEventRotateEnd);
}
