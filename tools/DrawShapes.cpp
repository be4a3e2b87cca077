/*
 * Turns a press with a drawing tool into a stored shape. DrawNewShape finds the kind, snaps and
 * pins the press, fills a record from the defaults and lets the drag shape it. StoreDrawnShape
 * then completes the record with polygon points, wrap limits and frame content, adds it to the
 * store, and redraws and rewraps afterwards. Nothing reaches the store until the drag is over, and
 * the tool state advances only when storing succeeds. The installed frame query is the one piece
 * of state kept here between calls.
 */
#include "tools/DrawShapes.h"

#include "tools/Invalidate.h"
#include "tools/MoveSegments.h"
#include "tools/ShapeDrag.h"
#include "tools/TextWrap.h"
#include "tools/TextWrapBoundary.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolState.h"
#include "tools/ToolTransform.h"

#include "store/FrameOptions.h"
#include "store/Layers.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

#include <algorithm>

namespace {

bool (*g_frameToolQuery)() = nullptr;

// Defaults words 1420 and 1422: the line overprint, the line flag; the fill overprint and the
// wrap-on-own-layer bit.
constexpr std::uint16_t kLineOverprint1420 = 0x8000;
constexpr std::uint16_t kLineFlag1420 = 0x4000;
constexpr std::uint16_t kFillOverprint1422 = 0x0001;
constexpr std::uint16_t kWrapOwnLayer1422 = 0x0200;
constexpr std::uint16_t kFlags2Overprint = 0x0001;
constexpr std::uint16_t kFlags2LineFlag = 0x0002;
// A new polygon: byte 58's parameter and the weight limit of a regular polygon (byte 60).
constexpr std::uint16_t kPolygonParameter = 1000;
constexpr std::int32_t kPolygonWeightLimit = 0x7FFF;

}  // namespace

void SetFrameToolQuery(bool (*query)()) { g_frameToolQuery = query; }

// ToolIdle folds an acting state back to its idle form, so rectangle states 14 and 15 meet the
// same case. The 0 for other states is what makes DrawNewShape refuse them.
std::uint8_t ShapeKindOfTool(std::int16_t state)
{
    switch (ToolIdle(state)) {
    case kToolLine: case kToolConstrainedLine: return kSegKindLine;
    case kToolRectangle: return kSegKindBox;
    case kToolEllipse: return kSegKindEllipse;
    case kToolPolygon: return kSegKindPolygon;
    default: return 0;
    }
}

void NewShapeRecord(std::uint8_t kind, bool cornered, const DEFAULTSREC& d, ShortPoint at,
                    SEGMENT* out)
{
    SEGMENT s = NewSegment(kind);
    const bool line = kind == kSegKindLine;
    // Byte 32-37 are the same in every shape part: style bytes and the stroke weight.
    s.line.stroke32 = d.lineStyle;
    s.line.stroke33 = d.fillStyle;
    s.line.strokeWeight = d.lineWeight;
    std::uint16_t flags2 = 0;
    // The overprint bit in flags2 goes with the colour in attr4: the line's for a line, the fill's
    // for a closed shape. A closed shape keeps its outline's overprint, colour and tint in attr42,
    // attr40 and attr44 instead.
    if (line ? (d.options1420 & kLineOverprint1420) != 0 : (d.options1422 & kFillOverprint1422) != 0)
        flags2 |= kFlags2Overprint;
    if ((d.options1420 & kLineFlag1420) != 0)
        flags2 |= kFlags2LineFlag;
    s.flags2 = flags2;
    s.attr4 = line ? d.lineColor : d.fillColor;
    s.attr224 = line ? d.lineTint : d.fillTint;
    if ((d.options1422 & kWrapOwnLayer1422) != 0)
        s.frameFlags = kFrameWrapOwnLayer;
    s.wrapMode = d.textWrapOption;
    s.wrapOption = d.textFlowOption;
    // Only wrap mode 2 takes the default standoffs; in other modes they stay as NewSegment left
    // them.
    if (s.wrapMode == 2)
        for (int i = 0; i < 4; ++i)
            s.wrapStandoffs[i] = d.wrapStandoffs[i];
    s.bounds = ShortRect(at.h, at.v, at.h, at.v);
    s.layerKey = GetCurLayer();
    switch (kind) {
    case kSegKindLine:
        s.line.start = at;
        s.line.end = at;
        // Has to come after both end points are set, because a line's bounds follow from them.
        SetLineSegBounds(&s);
        break;
    case kSegKindBox: case kSegKindEllipse:
        s.box.fill = d.fillMode;
        s.box.corner = kind == kSegKindBox && cornered ? d.cornerStyle : 0;
        s.box.attr40 = d.lineColor;
        s.box.attr42 = (d.options1420 & kLineOverprint1420) != 0 ? 1 : 0;
        s.box.attr44 = d.lineTint;
        s.box.prevLink = kClearedSegRef;
        s.box.nextLink = kClearedSegRef;
        s.box.word162 = -1;
        break;
    case kSegKindPolygon:
        s.polygon.fill = d.fillMode;
        s.polygon.attr40 = d.lineColor;
        s.polygon.attr42 = (d.options1420 & kLineOverprint1420) != 0 ? 1 : 0;
        s.polygon.attr44 = d.lineTint;
        // No point list exists yet. The points are made in StoreDrawnShape, once the drag has
        // settled the rectangle.
        s.polygon.pointListId = -1;
        s.polygon.reserved48 = 1;
        s.polygon.reserved52 = 1;
        s.polygon.reserved58 = kPolygonParameter;
        s.polygon.reserved60 = kPolygonWeightLimit;
        s.polygon.outline64 = d.polygonSides;
        s.polygon.outline65 = d.polygonStarInset;
        s.polygon.word182 = -1;
        s.polygon.prevLink = kClearedSegRef;
        s.polygon.nextLink = kClearedSegRef;
        break;
    default: break;
    }
    *out = s;
}

// Places the chosen end relative to the other one: 32 is added when it lies lower, 4 when it lies
// further right. For a line from (100, 50) to (300, 200), part 0 gives 0 and part 1 gives 36.
// Equal coordinates count as upper and left, so a level line gives 0 and 4, and coinciding ends
// give 0.
std::uint16_t LineHandleCode(const SEGMENT& line, std::uint16_t part)
{
    const ShortPoint a = part == 0 ? line.line.start : line.line.end;
    const ShortPoint b = part == 0 ? line.line.end : line.line.start;
    const bool below = a.v > b.v;
    const bool left = a.h <= b.h;
    if (below)
        return left ? 32 : 36;
    return left ? 0 : 4;
}

// The steps that complete the record run before AddNewSegment, so the stored element is finished
// when it goes in. Redrawing and rewrapping come after it because they concern an object that is
// already on the page.
lc::ErrCode StoreDrawnShape(SEGMENT* rec, bool frame)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    const std::uint8_t kind = GetSegKind(*rec);
    const DEFAULTSREC& d = CurrentPub().settings;
    const HSTORE store = CurrentPub().store;
    if (kind == kSegKindPolygon) {
        // A regular polygon gets its points for the final rectangle.
        if (lc::ErrCode err = RegeneratePolygonPoints(store, rec, rec->bounds, false); err != lc::kNoErr)
            return err;
    }
    if (rec->wrapMode == 2)
        lc::IgnoreCode(ClampWrapBoundaryToPasteboard(rec, store), "standoffs stay as drawn");
    if (frame && kind != kSegKindLine)
        lc::IgnoreCode(MakeEmptyFrame(rec, &d), "a shape of a frame kind");
    // When the add fails, a polygon's new point list would be left without an owner, so it is
    // deleted before the store's error is returned.
    if (lc::ErrCode err = AddNewSegment(rec); err != lc::kNoErr) {
        if (kind == kSegKindPolygon) {
            std::int16_t id = rec->polygon.pointListId;
            lc::IgnoreCode(DeleteListById(store, &id), "the new polygon's points go with it");
        }
        return err;
    }
    // The store leaves a box or ellipse it appends to be drawn by its caller.
    InvalSegment(rec);
    // Wrap mode 1 needs no rewrap. In the other modes the marks are cleared only if SpaceBarUp
    // returns nonzero, but the rewrap is tried either way. Its failure does not fail the drawing,
    // since the shape is already stored.
    if (rec->wrapMode != 1) {
        if (SpaceBarUp() != 0)
            ClearWrapMarks();
        lc::IgnoreCode(RewrapAfterChange(rec, false, false), "the text is rewrapped next time");
    }
    return lc::kNoErr;
}

lc::ErrCode DrawNewShape(LayoutEvent* event, std::int16_t* state, bool updatePalette)
{
    if (!event || !state)
        return lc::Fail(lc::kErrRefused);
    const std::uint8_t kind = ShapeKindOfTool(*state);
    if (kind == 0)
        return lc::Fail(lc::kErrRefused);
    static_cast<void>(updatePalette);   // the control palette follows the drag's ruler markers
    const DEFAULTSREC& d = CurrentPub().settings;
    // The press: snapped, and pinned to the pasteboard less the handle half-size.
    ShortPoint device(event->x, event->y);
    // Preset to the press itself, so it is a usable point even if snapping does not move it.
    ShortPoint snapped = device;
    static_cast<void>(SnapDevicePoint(&device, &snapped, kSnapModeAll));
    const ShortPoint press = PinPagePointToPasteboard(DeviceToPageX(snapped.h),
                                                      DeviceToPageY(snapped.v));
    SEGMENT rec;
    NewShapeRecord(kind, ToolIdle(*state) == kToolRectangle, d, press, &rec);
    if (rec.wrapMode == 2) {
        // The standoffs around the press stay on the pasteboard less the handle half-size.
        const ShortRect inner = PasteboardLessMargins();
        // Standoffs left, right, top, bottom.
        const std::int16_t room[4] = {static_cast<std::int16_t>(press.h - inner.left),
                                      static_cast<std::int16_t>(inner.right - press.h),
                                      static_cast<std::int16_t>(press.v - inner.top),
                                      static_cast<std::int16_t>(inner.bottom - press.v)};
        // Each standoff is cut to the room on its own side: a default of 100 with 60 units left
        // becomes 60. Negative room counts as 0, so a standoff is never made negative here.
        for (int i = 0; i < 4; ++i)
            rec.wrapStandoffs[i] = std::min(rec.wrapStandoffs[i], std::max<std::int16_t>(0, room[i]));
    }
    std::int16_t mode = kTrackBoth;
    if (kind == kSegKindLine) {
        if (ToolIdle(*state) == kToolConstrainedLine)
            mode = kTrackConstrainedLine;
        event->part = LineHandleCode(rec, 0);
    }
    ShapeTrack track = BeginShapeTrack(&rec, press, press, mode);
    // The track was begun with the address of rec, so rec carries the dragged geometry when this
    // returns.
    TrackShapeDrag(&track);
    // Lines never become frames, so the query is not asked for them, nor when none is installed.
    const bool frameTool = kind != kSegKindLine && g_frameToolQuery && g_frameToolQuery();
    // A failure returns with the tool state untouched. Success sets the idle state plus one, for
    // example 14 to 15.
    if (lc::ErrCode err = StoreDrawnShape(&rec, frameTool); err != lc::kNoErr)
        return err;
    *state = static_cast<std::int16_t>(ToolIdle(*state) + 1);
    return lc::kNoErr;
}
