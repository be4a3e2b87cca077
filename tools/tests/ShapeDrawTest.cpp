// Drawing shapes: the drag's constraints worked on records, and whole gestures with scripted
// mouse and key input in a headless publication window (the drawing tools' drags, the polygon
// tool's own loop, the vertex commands), each checked against the store and the window's
// pixels: the XOR feedback must leave every pixel as it was except where a repaint is due.
#include "tools/DrawShapes.h"
#include "tools/HitTest.h"
#include "tools/HitTestWalk.h"
#include "tools/PolygonTool.h"
#include "tools/RefPointTransform.h"
#include "tools/ShapeDrag.h"
#include "tools/ShapeResize.h"
#include "tools/ShapeToolHooks.h"
#include "tools/TextWrap.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolPolygonPoints.h"
#include "tools/ToolState.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"
#include "tools/VertexReshape.h"
#include "tools/WrapReshape.h"

#include "app/framework/Alerts.h"
#include "store/Integrity.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"
#include "view/MouseTracking.h"
#include "view/tests/PubWindowFixture.h"

#include "platform/win/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using lc::win::InjectKey;
using lc::win::InjectMouseButton;
using lc::win::InjectMouseMove;
using lc::win::MouseButton;

ShortRect R(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    ShortRect out;
    out.left = l;
    out.top = t;
    out.right = r;
    out.bottom = b;
    return out;
}

// The memset clears the whole record, so fields a test does not set are zero. flags receives the
// bare kind, which leaves the object unselected.
SEGMENT Record(std::uint8_t kind, ShortRect bounds, std::uint32_t weight = 0)
{
    SEGMENT s;
    std::memset(&s, 0, sizeof s);
    s.flags = kind;
    s.bounds = bounds;
    s.line.strokeWeight = weight;   // bytes 34-37 in every shape part
    s.contentKey = -1;
    return s;
}

// Keeps a pointer to the record, which must outlive the track, since ConstrainTrackPoint writes
// the result into it. The stroke unit is taken from the record here, so the weight has to be set
// before the call; 1280 gives 20.
ShapeTrack Track(SEGMENT* rec, ShortPoint anchor, ShortPoint point, std::int16_t mode)
{
    ShapeTrack t;
    t.rec = rec;
    t.anchor = anchor;
    t.point = point;
    t.mode = mode;
    t.unit = ShapeStrokeUnit(*rec);
    t.limits = R(-8000, -3000, 12000, 6000);
    t.pasteboard = t.limits;
    return t;
}

// ---- The constraints ------------------------------------------------------------------------

struct LineCase {
    ShortPoint to;
    std::int16_t mode;
    ShortPoint end;
    const char* what;
};

// At a ratio of exactly 2 the two axes differ: 200 across and 100 down is horizontal, but 100
// across and 200 down is a diagonal, and vertical begins at 201. A diagonal takes the smaller
// extent and keeps both signs, so 200 left and 300 up ends at 800, 800.
TEST(ShapeConstraint, LinesFollowTheTwoToOneThresholds)
{
    // Stroke weight 1280 / 64 = 20 units: f = 20 (well, (1280 + 32) >> 6 = 20).
    const LineCase cases[] = {
        {{1000, 1000}, kTrackBoth, {1000, 981}, "no movement: vertical, f - 1 up"},
        {{1010, 1300}, kTrackBoth, {1000, 1300}, "less than f across: vertical"},
        {{1300, 1015}, kTrackBoth, {1300, 1000}, "less than f down: horizontal"},
        {{1300, 1100}, kTrackConstrainedLine, {1300, 1000}, "dx = 3 dy: horizontal"},
        {{1200, 1100}, kTrackConstrainedLine, {1200, 1000}, "dx = 2 dy exactly: still horizontal"},
        {{1199, 1100}, kTrackConstrainedLine, {1100, 1100}, "dx just under 2 dy: 45 degrees on x"},
        {{1100, 1200}, kTrackConstrainedLine, {1100, 1100}, "dy = 2 dx exactly: 45 degrees on y"},
        {{1100, 1201}, kTrackConstrainedLine, {1000, 1201}, "dy over 2 dx: vertical"},
        {{800, 700}, kTrackConstrainedLine, {800, 800}, "up and left: the diagonal keeps its signs"},
        {{1300, 1100}, static_cast<std::int16_t>(kTrackBoth | kTrackConstrain), {1300, 1000},
         "Shift constrains the plain line tool too"},
        {{1300, 1100}, kTrackBoth, {1300, 1100}, "no constraint: the point stands"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT line = Record(kSegKindLine, R(1000, 1000, 1000, 1000), 1280);
        ShapeTrack t = Track(&line, {1000, 1000}, c.to, c.mode);
        ConstrainTrackPoint(&t);
        EXPECT_EQ(line.line.start, ShortPoint(1000, 1000));
        EXPECT_EQ(line.line.end, c.end);
        // kLineDirXAt counts from the start of the record, hence the subtraction to index
        // kindBytes. The byte is 1 when the pointer lies to the left of the anchor.
        EXPECT_EQ(line.kindBytes[kLineDirXAt - kSegKindPartOffset], c.to.h < 1000 ? 1 : 0);
        EXPECT_LE(line.bounds.left, std::min<std::int16_t>(1000, c.end.h)) << "bounds follow";
    }
}

struct BoxCase {
    std::uint8_t kind;
    ShortPoint to;
    bool shift;
    ShortRect tracked;
    const char* what;
};

// With f = 20 the smallest side is 2f = 40. Without movement the box grows left and up, to 960; 10
// units to the right become 40 to the right, to 1040. Shift takes the smaller extent, so the
// ellipse dragged 600 left and 900 down becomes 600 by 600, still on the side it was dragged to.
TEST(ShapeConstraint, BoxesKeepTheMinimumAndShiftMakesSquares)
{
    const BoxCase cases[] = {
        {kSegKindBox, {1000, 1000}, false, R(960, 960, 1000, 1000),
         "no movement: 2f on both axes, left and up"},
        {kSegKindBox, {1010, 1500}, false, R(1000, 1000, 1040, 1500), "narrow: 2f to the right"},
        {kSegKindBox, {1600, 1300}, true, R(1000, 1000, 1300, 1300), "Shift: the smaller extent"},
        {kSegKindEllipse, {400, 1900}, true, R(400, 1000, 1000, 1600), "a circle up and left"},
        {kSegKindBox, {1600, 1300}, false, R(1000, 1000, 1600, 1300), "no Shift: as dragged"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT box = Record(c.kind, R(1000, 1000, 1000, 1000), 1280);
        const std::int16_t mode =
            c.shift ? static_cast<std::int16_t>(kTrackBoth | kTrackConstrain) : kTrackBoth;
        ShapeTrack t = Track(&box, {1000, 1000}, c.to, mode);
        ConstrainTrackPoint(&t);
        // The rectangle is kept twice, in the track for the feedback and in the record for
        // storing, and the two must agree.
        EXPECT_EQ(t.tracked, c.tracked);
        EXPECT_EQ(box.bounds, c.tracked);
    }
}

TEST(ShapeConstraint, ARegularPolygonKeepsItsAspectAndSizeLimitsHold)
{
    SEGMENT poly = Record(kSegKindPolygon, R(0, 0, 0, 0));
    poly.polygon.reserved48 = 2;   // width unit : height unit = 2 : 1
    poly.polygon.reserved52 = 1;
    ShapeTrack t = Track(&poly, {0, 0}, {1000, 1000}, kTrackBoth | kTrackConstrain);
    // The ratio is width to height: the drag offers 1000 by 1000, the width is kept and the height
    // becomes 1000 / 2 = 500.
    t.ratio = 2.0;
    ConstrainTrackPoint(&t);
    EXPECT_EQ(t.tracked, R(0, 0, 1000, 500));

    SEGMENT frame = Record(kSegKindBox, R(-8000, -3000, -8000, -3000));
    ShapeTrack big = Track(&frame, {-8000, -3000}, {32000, 6000}, kTrackBoth);
    // Wider limits than those from Track, so that the size limit is what stops this drag. From
    // -8000 to 32000 is 40000 units, more than a signed 16-bit difference can hold, so the width
    // has to be worked out in a wider type.
    big.limits = R(-32000, -32000, 32000, 32000);
    big.pasteboard = big.limits;
    big.sizeLimit = true;
    ConstrainTrackPoint(&big);
    EXPECT_EQ(big.tracked.right - big.tracked.left, kTrackSizeLimit)
        << "a frame holding text stops at 21 inches";
}

// The pointer goes 3000 units past the right limit of 12000. Stopping there leaves 11900 to 12000,
// 100 units, still above the minimum of 2f = 40, so the clamp and the minimum do not conflict.
TEST(ShapeConstraint, APointOffThePasteboardIsPulledBack)
{
    SEGMENT box = Record(kSegKindBox, R(0, 0, 0, 0), 1280);
    ShapeTrack t = Track(&box, {11900, 0}, {15000, 400}, kTrackBoth);
    ConstrainTrackPoint(&t);
    EXPECT_EQ(t.tracked.right, 12000) << "the right edge stops at the limit";
    EXPECT_GE(t.tracked.right - t.tracked.left, 40);
}

struct Step45 {
    ShortPoint p;
    ShortPoint out;
};

// The same thresholds as for a dragged line, seen from an anchor at the origin: twice as wide is
// already horizontal, twice as high is still a diagonal. 60 left and 40 up keeps the smaller
// extent with its signs and gives -40, -40.
TEST(ShapeConstraint, ConstrainTo45OnEachSide)
{
    const Step45 cases[] = {
        {{100, -5}, {100, 0}},    // right and slightly up: horizontal
        {{-100, 50}, {-100, 0}},  // dx = 2 dy: horizontal
        {{50, 100}, {50, 50}},    // dy = 2 dx: a diagonal
        {{-30, -100}, {0, -100}}, // steep: vertical
        {{-60, -40}, {-40, -40}}, // a diagonal up and left
    };
    for (const Step45& c : cases)
        EXPECT_EQ(ConstrainTo45({0, 0}, c.p), c.out) << c.p.h << ", " << c.p.v;
}

// The codes add up: 4 for the end on the right and 32 for the lower one, so the lower right corner
// is 36. An end with the same x as the other counts as left, which is why the vertical line gives
// 0 and 32. The bounds are left empty, so the answer has to come from the two ends.
TEST(ShapeConstraint, LineHandleCodesNameTheCornerOfTheDraggedEnd)
{
    struct Case {
        ShortPoint a, b;
        std::uint16_t first, second;
    } cases[] = {
        {{0, 0}, {10, 10}, 0, 36},
        {{10, 0}, {0, 10}, 4, 32},
        {{0, 10}, {10, 0}, 32, 4},
        {{0, 0}, {0, 10}, 0, 32},
    };
    for (const Case& c : cases) {
        SEGMENT line = Record(kSegKindLine, R(0, 0, 0, 0));
        line.line.start = c.a;
        line.line.end = c.b;
        EXPECT_EQ(LineHandleCode(line, 0), c.first);
        EXPECT_EQ(LineHandleCode(line, 1), c.second);
    }
}

// ---- Gestures in a window -------------------------------------------------------------------

class ShapeGestureTest : public pubwindowtest::PubWindowFixture {
protected:
    // Drag state, undo record and recorded vertex outlive a test, so all three are cleared here.
    // Painting and draining come last: a test's first Pixels must show a finished window with
    // nothing waiting to be painted.
    void SetUp() override
    {
        Build(600, 400, 0);
        {
            CurrentPubChange change;
            DEFAULTSREC& d = change->settings;
            d.lineWeight = 1280;
            d.lineColor = 3;
            d.fillColor = 0;
            d.lineTint = 100;
            d.fillTint = 100;
            d.textWrapOption = 1;
            d.polygonSides = 5;
        }
        ResetDragState();
        lc::IgnoreCode(ClearUndo(), "a fresh record");
        ResetPolyVertexHit();
        UpdateWindow(m_window);
        Drain();
    }

    // Dispatches paint messages as well, so afterwards the pending repaint is done and the update
    // region is gone. Comparisons with ChangedOutsideRepaint that rely on the pending region
    // therefore belong before this call.
    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    // Tests speak in client pixels while the injected mouse input takes screen positions, so each
    // scripted point goes through here.
    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(m_window, &p);
        return p;
    }

    // The client pixels of the window as they stand.
    std::vector<COLORREF> Pixels() const
    {
        // Row by row from the top left. ChangedOutsideRepaint walks in the same order and compares
        // by running index, so the window must keep its size between the two snapshots.
        std::vector<COLORREF> out;
        const HDC dc = GetDC(m_window);
        RECT client{};
        GetClientRect(m_window, &client);
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                out.push_back(GetPixel(dc, x, y));
        ReleaseDC(m_window, dc);
        return out;
    }

    // Pixels changed outside the pending update region.
    long ChangedOutsideRepaint(const std::vector<COLORREF>& before) const
    {
        const std::vector<COLORREF> after = Pixels();
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // FALSE asks for the region without erasing the background, so looking does not alter the
        // pixels. The region stays pending: what lies inside will be painted anew and may differ,
        // what lies outside must be as before.
        GetUpdateRgn(m_window, region, FALSE);
        RECT client{};
        GetClientRect(m_window, &client);
        long changed = 0;
        std::size_t i = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x, ++i)
                if (after[i] != before[i] && !PtInRegion(region, x, y))
                    ++changed;
        DeleteObject(region);
        return changed;
    }

    // Press at `from`, moves through `path`, release at the last point, `mods` held.
    LayoutEvent Drag(POINT from, std::vector<POINT> path, unsigned mods = 0)
    {
        // Queues a gesture and does not carry it out: the tool called next reads the moves and the
        // release in its own tracking loop. Call it directly before that tool, with at least one
        // point in the path, since the release uses the last one.
        InjectMouseButton(MouseButton::Left, true, Screen(from.x, from.y), mods);
        MSG msg{};
        // Takes the press out of the queue, as the program's loop has already done by the time a
        // tool is called. Left there, the tool's tracking would meet a second press.
        EXPECT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        for (const POINT& p : path)
            InjectMouseMove(Screen(p.x, p.y), mods);
        InjectMouseButton(MouseButton::Left, false, Screen(path.back().x, path.back().y), mods);
        LayoutEvent e{};
        // The event describes the press, in client pixels, and says it hit nothing, which suits
        // drawing a new shape. For a resize or a boundary drag the caller replaces kind, part and
        // pos.
        e.kind = kHitNothing;
        e.flags = kLayoutFlagMouse;
        e.x = static_cast<std::int16_t>(from.x);
        e.y = static_cast<std::int16_t>(from.y);
        return e;
    }

    // The records are copied out, so the vector shows the page at this moment. Tests fetch it anew
    // after each command, and a new shape is expected at the back.
    std::vector<SEGMENT> Objects() const
    {
        std::vector<SEGMENT> out;
        const std::uint32_t n = FSGetListElementCount(m_pub.PageObjects());
        for (std::uint32_t i = 0; i < n; ++i) {
            SEGMENT s;
            std::memcpy(&s, FSLockElement(m_pub.PageObjects(), static_cast<std::int32_t>(i), 0),
                        sizeof s);
            out.push_back(s);
        }
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "read only");
        return out;
    }

    // The points of a drawn polygon are page coordinates and can be compared with Page directly,
    // unlike those of a wrap boundary, which count from the object's top left corner.
    std::vector<ShortPoint> PointsOf(const SEGMENT& polygon) const
    {
        std::vector<ShortPoint> out;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), polygon.polygon.pointListId, 0, &list), lc::kNoErr);
        EXPECT_EQ(ReadPointList(list, &out), lc::kNoErr);
        lc::IgnoreCode(CloseListHandle(&list), "read only");
        return out;
    }

    // Runs the integrity check over the whole store and reports every fault by name. A resize
    // keeps the superseded point list for its undo, so tests that resize make the undo final
    // before calling this.
    void ExpectNoOrphans() const
    {
        PubListIds lists;
        GetCurrentPubLists(&lists);
        std::vector<IntegrityFault> faults;
        ASSERT_EQ(CheckPubIntegrity(m_pub.Store(), lists, &faults, nullptr), lc::kNoErr);
        for (const IntegrityFault& f : faults)
            ADD_FAILURE() << IntegrityFaultName(f.kind);
    }

    // Expected positions are worked out through the view's own conversion, so they follow its
    // scale and scroll position and include its rounding.
    static ShortPoint Page(int x, int y)
    {
        return {DeviceToPageX(static_cast<std::int16_t>(x)), DeviceToPageY(static_cast<std::int16_t>(y))};
    }
};

struct DrawCase {
    std::int16_t tool;
    unsigned mods;
    POINT to;
    std::uint8_t kind;
    const char* what;
};

// The checks have an order: pixels are compared and the pending repaint is measured straight after
// the tool returns, and only then does Drain paint. Painted first, the region would be empty and
// the new shape itself would count as stray pixels.
TEST_F(ShapeGestureTest, EachDrawingToolDrawsFromTheDefaults)
{
    const DrawCase cases[] = {
        {kToolRectangle, 0, {260, 180}, kSegKindBox, "a box"},
        {kToolEllipse, lc::win::kModShift, {260, 220}, kSegKindEllipse, "a circle"},
        {kToolLine, 0, {260, 200}, kSegKindLine, "a line"},
        {kToolConstrainedLine, 0, {250, 125}, kSegKindLine, "a constrained line"},
        {kToolPolygon, 0, {260, 180}, kSegKindPolygon, "a regular polygon"},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t had = Objects().size();
        const std::vector<COLORREF> before = Pixels();
        LayoutEvent e = Drag({100, 100}, {{150, 130}, c.to}, c.mods);
        std::int16_t state = c.tool;
        ASSERT_EQ(DrawNewShape(&e, &state, false), lc::kNoErr);
        // The tool goes in and the value one higher comes out, so an even tool state turns into
        // the odd one used with a selected object.
        EXPECT_EQ(state, c.tool + 1);
        EXPECT_EQ(ChangedOutsideRepaint(before), 0) << "the XOR feedback balances";
        EXPECT_GT(PendingPixels(), 0) << "the new shape is to be painted";
        Drain();   // the release and the paint, as the program's loop takes them
        const std::vector<SEGMENT> objects = Objects();
        ASSERT_EQ(objects.size(), had + 1);
        const SEGMENT s = objects.back();
        EXPECT_EQ(GetSegKind(s), c.kind);
        // Copied to a local first, since the macro takes its arguments by reference and would
        // otherwise bind to the field inside the record.
        const std::uint32_t weight = s.line.strokeWeight;
        EXPECT_EQ(weight, 1280u);
        const ShortPoint a = Page(100, 100);
        const ShortPoint b = Page(c.to.x, c.to.y);
        switch (c.kind) {
        case kSegKindLine: {
            EXPECT_EQ(s.attr4, 3) << "a line takes the line colour";
            const ShortPoint start = s.line.start, end = s.line.end;
            EXPECT_EQ(start, a);
            // The constrained line goes 150 pixels across and 25 down, flatter than two to one, so
            // its end takes the height of its start. The plain line keeps the released point.
            if (c.tool == kToolConstrainedLine)
                EXPECT_EQ(end.v, a.v) << "dx = 2 dy: horizontal";
            else
                EXPECT_EQ(end, b);
            break;
        }
        case kSegKindEllipse:
            // Shift was held over a drag of 160 by 120 pixels, so equal extents show that the
            // modifier reached the constraint. For a closed shape the line colour 3 is in attr40,
            // while attr4 holds the fill.
            EXPECT_EQ(s.bounds.right - s.bounds.left, s.bounds.bottom - s.bounds.top);
            EXPECT_EQ(s.box.attr40, 3);
            break;
        case kSegKindPolygon:
            EXPECT_NE(s.polygon.pointListId, -1) << "its generated points";
            EXPECT_EQ(s.polygon.outline64, 5);
            break;
        default:
            EXPECT_EQ(s.bounds, R(a.h, a.v, b.h, b.v));
            EXPECT_EQ(s.attr4, 0) << "a shape takes the fill colour";
            break;
        }
        // Finishes any painting before the next case takes its snapshot; a late repaint would
        // otherwise be counted against that case.
        UpdateWindow(m_window);
    }
    ExpectNoOrphans();
}

// One pixel of movement counts as none: the box gets the minimum of 2f = 40 units and lies left of
// and above the press, as in the constraint test with no movement at all.
TEST_F(ShapeGestureTest, APressWithoutMovementGivesTheMinimumBox)
{
    LayoutEvent e = Drag({100, 100}, {{101, 101}});
    std::int16_t state = kToolRectangle;
    ASSERT_EQ(DrawNewShape(&e, &state, false), lc::kNoErr);
    const SEGMENT s = Objects().back();
    const ShortPoint a = Page(100, 100);
    EXPECT_EQ(s.bounds, R(static_cast<std::int16_t>(a.h - 40), static_cast<std::int16_t>(a.v - 40),
                          a.h, a.v));
}

TEST_F(ShapeGestureTest, ADragOffThePasteboardIsClamped)
{
    // The pasteboard's right edge 12000 lies far right of the window at actual size: the view
    // is scrolled so that the window's right edge is past it.
    LayoutEvent e = Drag({100, 100}, {{5000, 100}, {30000, 300}});
    std::int16_t state = kToolRectangle;
    ASSERT_EQ(DrawNewShape(&e, &state, false), lc::kNoErr);
    const SEGMENT s = Objects().back();
    EXPECT_LE(s.bounds.right, 12000);
    EXPECT_GE(s.bounds.left, -8000);
}

// The drag's feedback generates a regular polygon's points without storing them: they are
// the points a stored regular polygon gets, for every number of sides and for stars.
TEST_F(ShapeGestureTest, FeedbackPointsOfARegularPolygonAreThoseItIsStoredWith)
{
    // Covers 98 side counts, each plain and with an inset of 40, so 196 polygons. The feedback and
    // the stored version must agree point for point and in the rectangle, or a shape would jump
    // when the button is released.
    for (int sides = 3; sides <= 100; ++sides)
        for (const std::uint8_t inset : {std::uint8_t{0}, std::uint8_t{40}}) {
            SCOPED_TRACE(testing::Message() << sides << "/" << int(inset));
            SEGMENT seg = Record(kSegKindPolygon, R(0, 0, 100, 100));
            // The value -1 says that the polygon has no list yet, so the call below makes one and
            // writes its id back.
            seg.polygon.pointListId = -1;
            seg.polygon.outline64 = static_cast<std::uint8_t>(sides);
            seg.polygon.outline65 = inset;
            ShortRect fed{};
            const std::vector<ShortPoint> feedback = RegularPolygonPoints(seg, &fed);
            ShortRect stored{};
            ASSERT_EQ(MakeRegularPolygonPoints(&seg, m_pub.Store(), &stored), lc::kNoErr);
            EXPECT_EQ(feedback, PointsOf(seg));
            EXPECT_EQ(fed, stored);
            std::int16_t id = seg.polygon.pointListId;
            // The record is a local and not on the page, so nothing would refer to its list
            // afterwards. Each list is deleted at once, or the final integrity check would report
            // it.
            ASSERT_EQ(DeleteListById(m_pub.Store(), &id), lc::kNoErr);
        }
    ExpectNoOrphans();
}

// A box, and a polygon with its own points, resized by the bottom-right handle; Undo and Redo
// swap the geometry (10217, 10216); made final, the superseded point list goes.
TEST_F(ShapeGestureTest, AHandleResizeIsUndoneAndRedone)
{
    const ShortPoint a = Page(100, 100), b = Page(200, 160);
    AddRedBox(R(a.h, a.v, b.h, b.v));
    // Names the object by its list, its index and a count of 1. The box was appended, so its index
    // is the element count less one; the same position serves after the kind is changed below.
    const SEGPOS pos{m_pub.PageObjectsId(),
                     static_cast<std::int32_t>(FSGetListElementCount(m_pub.PageObjects()) - 1), 1};
    std::int16_t state = kToolPointerSelection;
    LayoutEvent e = Drag({200, 160}, {{230, 180}, {260, 200}});
    // Turns the plain press into one on a handle of this object. Without kind, pos and part the
    // event would still say that nothing was hit.
    e.kind = kHitHandle;
    e.pos = pos;
    e.part = static_cast<std::uint16_t>(MakeHitHandle(2, 2));
    ResizeShapeByHandle(&e, &state);
    Drain();
    const ShortPoint c = Page(260, 200);
    EXPECT_EQ(Objects().back().bounds, R(a.h, a.v, c.h, c.v));
    // The item names what the next hook run does: after the resize it offers Undo, after the undo
    // Redo. The same RunUndoHooks call therefore serves for both.
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringShapeResize);
    RunUndoHooks(&state);
    EXPECT_EQ(Objects().back().bounds, R(a.h, a.v, b.h, b.v)) << "undo";
    EXPECT_EQ(CurrentUndoItem().stringId, kRedoStringShapeResize);
    RunUndoHooks(&state);
    EXPECT_EQ(Objects().back().bounds, R(a.h, a.v, c.h, c.v)) << "redo";

    // A polygon with its own points: a fitted copy of its list; the old one stays for the undo.
    SEGMENT* s = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), pos.index, 0));
    // Exchanges the kind and keeps the other bits of the word, which turns the resized box into a
    // polygon in place. It needs a point list of its own before it can be resized again.
    s->flags = static_cast<std::uint16_t>((s->flags & ~kSegKindMask) | kSegKindPolygon);
    s->polygon.outlineSelector = kPolygonOwnPoints;
    std::int16_t id = -1;
    HSTORELIST list = 0;
    ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
    // The triangle fills the box exactly, with its right angle at a. When the lower right handle
    // goes from c to d, a stays, the second point moves to d.h and the third to d.v, which gives
    // the values expected below.
    const ShortPoint corners[3] = {{a.h, a.v}, {c.h, a.v}, {a.h, c.v}};
    ASSERT_EQ(FSInsertBytes(list, -2, 3, 0, corners), lc::kNoErr);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    s->polygon.pointListId = id;
    lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    // Makes the box's resize final first. Otherwise its undo would still be standing over an
    // object that has since become a polygon.
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    const ShortPoint d = Page(320, 260);
    LayoutEvent again = Drag({260, 200}, {{300, 240}, {320, 260}});
    again.kind = kHitHandle;
    again.pos = pos;
    again.part = static_cast<std::uint16_t>(MakeHitHandle(2, 2));
    ResizeShapeByHandle(&again, &state);
    Drain();
    const SEGMENT grown = Objects().back();
    // The resize writes a fitted copy into a new list and leaves the old one whole, so Undo needs
    // to put back just the old id and the geometry.
    EXPECT_NE(grown.polygon.pointListId, id);
    const std::vector<ShortPoint> fitted = PointsOf(grown);
    ASSERT_EQ(fitted.size(), 3u);
    EXPECT_EQ(fitted[1], ShortPoint(d.h, a.v));
    EXPECT_EQ(fitted[2], ShortPoint(a.h, d.v));
    RunUndoHooks(&state);
    EXPECT_EQ(Objects().back().polygon.pointListId, id) << "undo takes the old list back";
    // Redo once more, so that the commit finds the new list in use and has to delete the old one;
    // the integrity check then shows whether it did.
    RunUndoHooks(&state);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ExpectNoOrphans();
}

// The polygon tool, click by click: its input is queued before the loop starts.
class PolygonToolTest : public ShapeGestureTest {
protected:
    // Queues the move, the press and the release and returns; nothing is handled before Run starts
    // the tool's loop.
    void Click(int x, int y, unsigned mods = 0)
    {
        InjectMouseMove(Screen(x, y), mods);
        InjectMouseButton(MouseButton::Left, true, Screen(x, y), mods);
        InjectMouseButton(MouseButton::Left, false, Screen(x, y), mods);
    }
    void Key(int vk)
    {
        InjectKey(vk, true);
        InjectKey(vk, false);
    }
    // Starts the loop with the first vertex at x, y, so the vertices placed are this one plus one
    // for each click that adds one. Each script ends with Enter, Escape or a click on the first
    // vertex, which is what lets the loop finish.
    PolygonEnd Run(int x, int y, std::vector<ShortPoint>* placed = nullptr)
    {
        ShortPoint at(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        return TrackPolygon(m_window, &at, placed);
    }
};

// The start at 200, 60 and three clicks make four vertices. The leftmost, 150, 200, was placed
// third; the list is turned to begin there, so 250, 200 follows and then the start. Only the
// starting point changes and not the direction.
TEST_F(PolygonToolTest, ClicksThenEnterMakeAClosedPolygonStartingLeftmost)
{
    const std::vector<COLORREF> before = Pixels();
    Click(200, 100);
    Click(150, 200);
    Click(250, 200);
    Key(VK_RETURN);
    EXPECT_EQ(Run(100 + 100, 60), PolygonEnd::Closed);
    EXPECT_EQ(ChangedOutsideRepaint(before), 0) << "the inverting lines are repainted over";
    const SEGMENT s = Objects().back();
    ASSERT_EQ(GetSegKind(s), kSegKindPolygon);
    EXPECT_TRUE(PolyFlag(s, kPolyIrregular));
    EXPECT_TRUE(PolyFlag(s, kPolyClosed));
    const std::vector<ShortPoint> points = PointsOf(s);
    // A closed polygon stores each vertex once: four records and no repeat of the first at the
    // end.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], Page(150, 200)) << "a closed polygon starts at its leftmost vertex";
    EXPECT_EQ(points[1], Page(250, 200)) << "in the order drawn";
    EXPECT_EQ(s.bounds, R(Page(150, 60).h, Page(150, 60).v, Page(250, 200).h, Page(250, 200).v));
}

// The start and three clicks make four vertices, Backspace takes 300, 300 away and Escape stores
// the remaining three as an open polygon. The vector from the loop and the stored list must have
// the same length.
TEST_F(PolygonToolTest, EscapeLeavesItOpenAndBackspaceTakesTheLastVertex)
{
    Click(200, 100);
    Click(150, 200);
    Click(300, 300);
    Key(VK_BACK);   // four vertices: the last one goes
    Key(VK_ESCAPE);
    std::vector<ShortPoint> placed;
    EXPECT_EQ(Run(100, 100, &placed), PolygonEnd::Open);
    EXPECT_EQ(placed.size(), 3u);
    const SEGMENT s = Objects().back();
    EXPECT_FALSE(PolyFlag(s, kPolyClosed));
    EXPECT_EQ(PointsOf(s).size(), 3u);
}

// A start and one click are too few for a polygon. The loop still hands back the two vertices
// placed, but neither an object nor a point list may remain in the store.
TEST_F(PolygonToolTest, TwoVerticesMakeNothingAndTheirLinesGo)
{
    const std::vector<COLORREF> before = Pixels();
    Click(200, 100);
    Key(VK_BACK);      // two vertices: Backspace does nothing
    Key(VK_RETURN);    // a polygon closed with two vertices is refused
    std::vector<ShortPoint> placed;
    Run(100, 100, &placed);
    EXPECT_EQ(placed.size(), 2u);
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(ChangedOutsideRepaint(before), 0) << "the drawn edge is invalidated away";
    ExpectNoOrphans();
}

// The second click is two pixels from the first vertex while just two are placed, so it adds a
// third instead of closing. With four placed, the click at 101, 99 closes and adds nothing, hence
// 4 and not 5.
TEST_F(PolygonToolTest, TheFirstVertexClosesOnlyFromThreeOn)
{
    Click(200, 100);
    Click(102, 101);   // near the first with two placed: a third vertex there
    Click(150, 220);
    Click(101, 99);    // now it closes
    std::vector<ShortPoint> placed;
    EXPECT_EQ(Run(100, 100, &placed), PolygonEnd::Closed);
    EXPECT_EQ(placed.size(), 4u);
    EXPECT_EQ(PointsOf(Objects().back()).size(), 4u);
}

// From 100, 100 the first click goes 200 right and 5 up, so the vertex is put at height 100. The
// placed vertices are window coordinates, as the clicks are; the conversion to the page comes with
// storing.
TEST_F(PolygonToolTest, ShiftHoldsEdgesToFortyFiveDegrees)
{
    Click(300, 95, lc::win::kModShift);   // right and slightly up: horizontal
    Click(300, 300);
    Key(VK_ESCAPE);
    std::vector<ShortPoint> placed;
    Run(100, 100, &placed);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1], ShortPoint(300, 100));
}

// ---- Vertex commands ------------------------------------------------------------------------

class VertexReshapeTest : public PolygonToolTest {
protected:
    // A reshaping polygon of four vertices (100,100 300,100 300,300 100,300) drawn with the
    // tool.
    SEGPOS MakePolygon(bool closed = true)
    {
        Click(300, 100);
        Click(300, 300);
        Click(100, 300);
        // Both keys keep the same four vertices and differ only in the closed flag, so the tests
        // can choose whether the edge from the last vertex back to the first belongs to the
        // outline.
        Key(closed ? VK_RETURN : VK_ESCAPE);
        Run(100, 100);
        const std::uint32_t n = FSGetListElementCount(m_pub.PageObjects());
        SEGMENT* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), static_cast<std::int32_t>(n - 1), 0));
        // Set by hand, because the vertex hit test passes over a polygon that is not being
        // reshaped.
        SetPolyFlag(s, kPolyReshaping, true);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
        return SEGPOS{m_pub.PageObjectsId(), static_cast<std::int32_t>(n - 1), 1};
    }
    // Builds a press on the object's body without queuing any mouse input. That is enough for
    // inserting and deleting vertices, which run no tracking loop; a vertex drag needs Drag
    // instead.
    LayoutEvent At(SEGPOS pos, int x, int y, std::uint16_t flags = kLayoutFlagMouse)
    {
        LayoutEvent e{};
        e.kind = kHitSelectedBody;
        e.flags = flags;
        e.pos = pos;
        e.x = static_cast<std::int16_t>(x);
        e.y = static_cast<std::int16_t>(y);
        return e;
    }
    std::vector<ShortPoint> Points() { return PointsOf(Objects().back()); }
};

// Four vertices allow one deletion. The undo item steps between the string and the string plus 1
// as the vertex comes and goes, and the second deletion, tried on a triangle, must change nothing.
TEST_F(VertexReshapeTest, DeleteUndoRedoAndNeverBelowThree)
{
    const SEGPOS pos = MakePolygon();
    const std::vector<ShortPoint> start = Points();
    ASSERT_EQ(start.size(), 4u);
    std::int16_t state = kToolPointerSelection;
    LayoutEvent e = At(pos, 300, 300);
    // Records which vertex was hit. The delete command goes by this record and not by the position
    // in the event, so it has to be set before each call.
    SetPolyVertexHit(2);
    DeletePolyVertex(&e, &state);
    std::vector<ShortPoint> now = Points();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_TRUE(PolyFlag(Objects().back(), kPolyReshaped));
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringVertexDelete);
    RunUndoHooks(&state);
    EXPECT_EQ(Points(), start) << "undo puts it back at its index";
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringVertexDelete + 1);
    RunUndoHooks(&state);
    EXPECT_EQ(Points().size(), 3u) << "redo takes it again";
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringVertexDelete);
    SetPolyVertexHit(0);
    DeletePolyVertex(&e, &state);
    EXPECT_EQ(Points().size(), 3u) << "a triangle keeps its vertices";
    ExpectNoOrphans();
}

// A damaged polygon whose point-list id names a list of larger records: its records cannot be
// taken as vertices (reading as many points as it has records would not fit), so the vertex
// commands refuse it and leave the list as it was.
TEST_F(VertexReshapeTest, AListOfOtherRecordsIsNoPointList)
{
    const SEGPOS pos = MakePolygon();
    std::int16_t other = -1;
    ASSERT_EQ(FSNewList(m_pub.Store(), 21, &other), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), other, 1, &list), lc::kNoErr);
    ASSERT_GT(FSGetListElementSize(list), kPointRecordSize);
    ASSERT_EQ(FSInsertElements(list, -2, 6, 0, nullptr), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    // Kept because the polygon is about to name another list. From then on nothing refers to this
    // one, and the test itself has to delete it at the end.
    const std::int16_t own = Objects().back().polygon.pointListId;
    {
        SEGMENT* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), pos.index, 0));
        s->polygon.pointListId = other;
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    std::int16_t state = kToolPointerSelection;
    LayoutEvent e = At(pos, 300, 300);
    SetPolyVertexHit(2);
    DeletePolyVertex(&e, &state);
    // Without a recorded vertex the click counts as one on an edge, so the insert command, the
    // second way to the list, is tried as well.
    ResetPolyVertexHit();
    LayoutEvent edge = At(pos, 302, 200);
    InsertPolyVertexAtClick(&edge, &state);
    ASSERT_EQ(FSOpenList(m_pub.Store(), other, 0, &list), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(list), 6u) << "the other list is left alone";
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    EXPECT_EQ(Objects().back().polygon.pointListId, other);
    // A copy, because deleting takes the id by address and own is constant.
    std::int16_t id = own;
    ASSERT_EQ(DeleteListById(m_pub.Store(), &id), lc::kNoErr);
}

// The transforms' own reader of point lists refuses a list of larger records too: reading as
// many points as it has records would write past the points' buffer.
TEST_F(VertexReshapeTest, ThePointReaderRefusesAListOfOtherRecords)
{
    std::int16_t other = -1;
    ASSERT_EQ(FSNewList(m_pub.Store(), 21, &other), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), other, 1, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertElements(list, -2, 6, 0, nullptr), lc::kNoErr);
    // Starts with three points in it, so that finding it empty shows that the reader clears its
    // output on refusal and leaves no old points to be taken for new ones.
    std::vector<ShortPoint> out(3);
    EXPECT_NE(ReadPointList(list, &out), lc::kNoErr);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    ASSERT_EQ(DeleteListById(m_pub.Store(), &other), lc::kNoErr);
}

// The hit test's look at the vertices records what the vertex commands and the drag read.
TEST_F(VertexReshapeTest, AVertexPressIsRecordedForTheCommands)
{
    const SEGPOS pos = MakePolygon();
    const SEGMENT seg = Objects().back();
    const std::vector<ShortPoint> points = Points();
    std::int32_t index = -1;
    const ShortPoint v2 = points[2];
    // The press is 3 units off in each direction, inside the tolerance of 5. The record must
    // nevertheless hold the vertex itself, not the position pressed.
    ASSERT_TRUE(HitTestPolyVertices(seg, static_cast<std::int16_t>(v2.h + 3),
                                    static_cast<std::int16_t>(v2.v - 3), 5, &index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(IsPolyVertexHit());
    // A reference to the shared record, not a copy, so its fields are read before the reset
    // further down.
    const PolyVertexHit& hit = CurrentPolyVertexHit();
    EXPECT_EQ(hit.point, v2);
    EXPECT_EQ(hit.first, points.front());
    EXPECT_EQ(hit.last, points.back());
    EXPECT_EQ(hit.count, 4);
    // The press through the hit-test walk: the selected polygon's vertex is its handle.
    ResetPolyVertexHit();
    {
        SEGMENT* s = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), pos.index, 0));
        // The walk from the page needs an object that is selected, shown and selectable. The
        // direct call above was given the record and did not depend on these flags.
        s->flags |= kSegSelected | kSegShown | kSegMarqueeSelectable;
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    LayoutEvent press{};
    press.flags = kLayoutFlagMouse;
    const HitResult r = HitTestSegments(&press, v2.h, v2.v, 5);
    const std::uint16_t code = r.code, part = r.part;
    const std::int32_t at = r.pos.index, expected = pos.index;
    EXPECT_EQ(code, kHitHandle);
    // For a polygon being reshaped the part is the vertex index, not one of the handle codes of a
    // rectangle. This index is what the drag receives as the event's part.
    EXPECT_EQ(part, 2);
    EXPECT_EQ(at, expected);
    EXPECT_TRUE(IsPolyVertexHit());
    // The command acts on the recorded vertex.
    std::int16_t state = kToolPointerSelection;
    LayoutEvent e = At(pos, PageToDeviceX(v2.h), PageToDeviceY(v2.v));
    DeletePolyVertex(&e, &state);
    EXPECT_EQ(Points().size(), 3u);
    // Between vertices, or on a polygon not being reshaped: nothing is recorded.
    const ShortPoint mid(static_cast<std::int16_t>((points[0].h + points[1].h) / 2), points[0].v);
    EXPECT_FALSE(HitTestPolyVertices(Objects().back(), mid.h, mid.v, 5, &index));
    EXPECT_FALSE(IsPolyVertexHit());
    // A copy with the flag cleared: the press is exactly on a vertex, so the flag alone accounts
    // for the miss.
    SEGMENT plain = Objects().back();
    SetPolyFlag(&plain, kPolyReshaping, false);
    EXPECT_FALSE(HitTestPolyVertices(plain, points[0].h, points[0].v, 5, &index));
}

// A recorded vertex dragged through the resize entry: it moves, its XOR feedback balances; an
// end vertex of the open polygon dropped on the other end closes it without the dragged end.
TEST_F(VertexReshapeTest, AVertexDragMovesItAndAnEndDroppedOnTheOtherCloses)
{
    const SEGPOS pos = MakePolygon(false);
    UpdateWindow(m_window);
    Drain();
    const std::vector<COLORREF> before = Pixels();
    std::int16_t state = kToolPointerSelection;
    // Recorded and passed as the event's part as well; both name vertex 1, as a real press on it
    // would leave them.
    SetPolyVertexHit(1);   // 300,100
    LayoutEvent e = Drag({300, 100}, {{320, 90}, {340, 80}});
    e.kind = kHitHandle;
    e.pos = pos;
    e.part = 1;
    ResizeShapeByHandle(&e, &state);
    std::vector<ShortPoint> now = Points();
    // Moving keeps the number of vertices. The pixels are compared before Drain, while the repaint
    // is still pending.
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1], Page(340, 80));
    EXPECT_EQ(ChangedOutsideRepaint(before), 0) << "the feedback balances";
    EXPECT_TRUE(PolyFlag(Objects().back(), kPolyReshaped));
    Drain();

    ResetPolyVertexHit();
    SetPolyVertexHit(3);   // the last vertex, 100,300, onto the first, 100,100
    // Released one pixel away from the first vertex, near enough to count as on it. The dragged
    // end is dropped and the first vertex takes its place, so four become three and the polygon is
    // closed.
    LayoutEvent close = Drag({100, 300}, {{100, 200}, {101, 101}});
    close.kind = kHitHandle;
    close.pos = pos;
    close.part = 3;
    ResizeShapeByHandle(&close, &state);
    now = Points();
    EXPECT_EQ(now.size(), 3u) << "the dragged end goes";
    EXPECT_TRUE(PolyFlag(Objects().back(), kPolyClosed));
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ExpectNoOrphans();
}

// A vertex drag and the join of two ends are undone and redone as resizes: the points, the
// bounds and the closed flag come back; whichever state stands when it is made final, no list
// is left over.
TEST_F(VertexReshapeTest, VertexDragsAreUndoneAndRedone)
{
    const SEGPOS pos = MakePolygon(false);
    std::int16_t state = kToolPointerSelection;
    // Each pass drags, undoes and redoes. With false it then undoes once more, so the commit meets
    // the old state and must drop the new list; with true it meets the new state and must drop the
    // old one. The first pass ends as it began, so the second can start from the same points.
    for (const bool redoFirst : {false, true}) {
        SCOPED_TRACE(redoFirst);
        const SEGMENT start = Objects().back();
        const std::vector<ShortPoint> points = Points();
        SetPolyVertexHit(1);   // 300,100
        LayoutEvent e = Drag({300, 100}, {{320, 90}, {340, 80}});
        e.kind = kHitHandle;
        e.pos = pos;
        e.part = 1;
        ResizeShapeByHandle(&e, &state);
        Drain();
        const SEGMENT moved = Objects().back();
        ASSERT_EQ(Points()[1], Page(340, 80));
        EXPECT_EQ(CurrentUndo().undoString, kUndoStringShapeResize);
        RunUndoHooks(&state);
        EXPECT_EQ(Points(), points);
        EXPECT_EQ(Objects().back().bounds, start.bounds);
        EXPECT_EQ(CurrentUndo().undoString, kRedoStringShapeResize);
        RunUndoHooks(&state);
        EXPECT_EQ(Points()[1], Page(340, 80));
        EXPECT_EQ(Objects().back().bounds, moved.bounds);
        if (!redoFirst)
            RunUndoHooks(&state);
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
        ExpectNoOrphans();
        ResetPolyVertexHit();
    }
    SetPolyVertexHit(3);   // the last vertex onto the first
    LayoutEvent close = Drag({100, 300}, {{100, 200}, {101, 101}});
    close.kind = kHitHandle;
    close.pos = pos;
    close.part = 3;
    ResizeShapeByHandle(&close, &state);
    Drain();
    ASSERT_TRUE(PolyFlag(Objects().back(), kPolyClosed));
    // The join removed a vertex and set the closed flag, so Undo has to bring back both. The
    // commit then finds the undone state in place.
    RunUndoHooks(&state);
    EXPECT_FALSE(PolyFlag(Objects().back(), kPolyClosed)) << "open again";
    EXPECT_EQ(Points().size(), 4u);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ExpectNoOrphans();
}

// Traces three clicks. 302, 200 is two pixels from the edge at x = 300 and its foot, 300, 200,
// goes in at index 2. 98, 200 is two pixels from the line joining the open polygon's ends and goes
// in at index 0. 200, 200 is 100 pixels from each side and inserts nothing.
TEST_F(VertexReshapeTest, AnEdgeClickInsertsOnTheNearerEdge)
{
    const SEGPOS pos = MakePolygon(false);   // open: the closing edge 100,300 -> 100,100 too
    std::int16_t state = kToolPointerSelection;
    LayoutEvent e = At(pos, 302, 200);      // beside the edge from vertex 1 to vertex 2
    InsertPolyVertexAtClick(&e, &state);
    std::vector<ShortPoint> now = Points();
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(now[2], Page(300, 200)) << "at the foot, before the edge's end vertex";
    RunUndoHooks(&state);
    EXPECT_EQ(Points().size(), 4u);
    LayoutEvent closing = At(pos, 98, 200);  // the missing closing edge of the open polygon
    InsertPolyVertexAtClick(&closing, &state);
    now = Points();
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(now[0], Page(100, 200)) << "inserted at index 0";
    LayoutEvent far = At(pos, 200, 200);     // in the middle: no edge within the tolerance
    InsertPolyVertexAtClick(&far, &state);
    EXPECT_EQ(Points().size(), 5u);
}

// Opening loses no vertex: the list is turned so that the vertex hit, the third of four, becomes
// the first. On the open polygon the same click on index 0 sets the closed flag again.
TEST_F(VertexReshapeTest, CtrlClickOpensAtAVertexAndLeavesNoOrphan)
{
    const SEGPOS pos = MakePolygon();
    std::int16_t state = kToolPointerSelection;
    const std::vector<ShortPoint> four = Points();
    LayoutEvent ctrl = At(pos, 300, 300, kLayoutFlagMouse | kLayoutFlagCtrl);
    SetPolyVertexHit(2);
    DeletePolyVertex(&ctrl, &state);
    const SEGMENT s = Objects().back();
    EXPECT_FALSE(PolyFlag(s, kPolyClosed));
    const std::vector<ShortPoint> opened = PointsOf(s);
    ASSERT_EQ(opened.size(), four.size());
    EXPECT_EQ(opened[0], four[2]) << "the hit vertex comes first";
    ExpectNoOrphans();
    SetPolyVertexHit(0);
    DeletePolyVertex(&ctrl, &state);
    EXPECT_TRUE(PolyFlag(Objects().back(), kPolyClosed)) << "Ctrl+click on the first closes";
}

// Five vertices, so four remain after the delete. The delete's undo refers to the polygon's list
// as it was; opening the polygon afterwards replaces that list, so the undo has to be dropped with
// it.
TEST_F(VertexReshapeTest, OpeningAfterADeleteClearsTheUndoThatNamesTheOldList)
{
    Click(300, 100);
    Click(300, 300);
    Click(100, 300);
    Click(50, 200);
    Key(VK_RETURN);
    Run(100, 100);
    const std::uint32_t n = FSGetListElementCount(m_pub.PageObjects());
    const SEGPOS pos{m_pub.PageObjectsId(), static_cast<std::int32_t>(n - 1), 1};
    {
        SEGMENT* s = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), pos.index, 0));
        SetPolyFlag(s, kPolyReshaping, true);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    std::int16_t state = kToolPointerSelection;
    // The position 0, 0 is far from the polygon; that the commands work all the same shows that
    // they act on the recorded vertex.
    LayoutEvent e = At(pos, 0, 0);
    SetPolyVertexHit(1);
    DeletePolyVertex(&e, &state);
    ASSERT_EQ(CurrentUndoItem().stringId, kUndoStringVertexDelete);
    LayoutEvent ctrl = At(pos, 0, 0, kLayoutFlagMouse | kLayoutFlagCtrl);
    SetPolyVertexHit(2);
    DeletePolyVertex(&ctrl, &state);
    EXPECT_NE(CurrentUndoItem().stringId, kUndoStringVertexDelete) << "no undo into a deleted list";
    // With the undo dropped, running the hooks must leave the points exactly as the opening left
    // them.
    const std::vector<ShortPoint> after = Points();
    RunUndoHooks(&state);
    EXPECT_EQ(Points(), after);
    ExpectNoOrphans();
}

// Calls the drawing tool through the table that the tool loop uses, not directly. The hooks are
// shared by the whole program, so they are reset at the end.
TEST_F(ShapeGestureTest, TheDispatchHooksReachTheDrawingTools)
{
    InstallShapeToolHooks(nullptr);
    EXPECT_NE(TheToolLoopHooks().drawNewShape, nullptr);
    EXPECT_NE(TheToolLoopHooks().trackPolygon, nullptr);
    LayoutEvent e = Drag({100, 100}, {{160, 160}});
    std::int16_t state = kToolEllipse;
    TheToolLoopHooks().drawNewShape(&e, &state, 1);
    EXPECT_EQ(GetSegKind(Objects().back()), kSegKindEllipse);
    ResetToolLoopHooks();
}

}  // namespace

// ---- Wrap boundaries ------------------------------------------------------------------------

namespace {

// Emptied in SetUp and filled by the setError hook, so a test can tell both that no alert came and
// that exactly one did.
std::vector<std::int16_t> g_alertReasons;

class WrapReshapeTest : public ShapeGestureTest {
protected:
    void SetUp() override
    {
        // The base builds the window first and the alert hooks follow. TearDown goes the other way
        // and removes the hooks while the window is still there.
        ShapeGestureTest::SetUp();
        g_alertReasons.clear();
        AlertHooks hooks;
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.setError = [](const char*, std::int16_t reason) { g_alertReasons.push_back(reason); };
        hooks.plugin.appendError = [](const char*) {};
        hooks.plugin.showErrorAlert = [] { return false; };
        SetAlertHooks(hooks);
    }
    void TearDown() override
    {
        SetAlertHooks(AlertHooks{});
        ShapeGestureTest::TearDown();
    }

    // A box at device 100,100 - 200,200 with a rectangular wrap of 150 units on each side.
    SEGPOS AddWrappedBox()
    {
        const ShortPoint a = Page(100, 100), b = Page(200, 200);
        const std::int32_t key = AddRedBox(R(a.h, a.v, b.h, b.v));
        static_cast<void>(key);
        const std::uint32_t n = FSGetListElementCount(m_pub.PageObjects());
        SEGMENT* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), static_cast<std::int32_t>(n - 1), 0));
        // In mode 2 the boundary is a rectangle worked out from the four standoffs and needs no
        // point list, hence the id -1. A boundary with points of its own has mode 8 and keeps them
        // in wrapListId.
        s->wrapMode = 2;
        s->wrapListId = -1;
        for (std::int16_t& v : s->wrapStandoffs)
            v = 150;
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
        return SEGPOS{m_pub.PageObjectsId(), static_cast<std::int32_t>(n - 1), 1};
    }
    // Queues the drag and then labels its press as one on the boundary: kind tells edge from
    // vertex, and part is the index in the numbering of the hit test.
    LayoutEvent WrapPress(SEGPOS pos, std::uint16_t kind, std::uint16_t part, POINT from,
                          std::vector<POINT> path)
    {
        LayoutEvent e = Drag(from, std::move(path));
        e.kind = kind;
        e.part = part;
        e.pos = pos;
        return e;
    }
    // Reads the points of a mode 8 boundary, which count from the top left corner of the object's
    // bounds. The object must have a list; a rectangle in mode 2 has none.
    std::vector<ShortPoint> Boundary()
    {
        const SEGMENT s = Objects().back();
        std::vector<ShortPoint> out;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), s.wrapListId, 0, &list), lc::kNoErr);
        EXPECT_EQ(ReadPointList(list, &out), lc::kNoErr);
        lc::IgnoreCode(CloseListHandle(&list), "read only");
        return out;
    }
};

TEST_F(WrapReshapeTest, ASideDraggedPastTheOtherStopsOneUnitShort)
{
    const SEGPOS pos = AddWrappedBox();
    const SEGMENT box = Objects().back();
    // The side stops one unit before this edge. For a box W units wide the left standoff then
    // becomes -(W + 149): a standoff may be negative, and the boundary keeps a width of 1.
    const std::int16_t rightEdge = static_cast<std::int16_t>(box.bounds.right + 150);
    const std::vector<COLORREF> before = Pixels();
    std::int16_t state = kToolPointerSelection;
    // The left side (edge 0), 10 pixels left of the box, dragged far to the right.
    LayoutEvent e = WrapPress(pos, kHitWrapEdge, 0, {90, 150}, {{150, 150}, {400, 150}});
    DragWrapEdge(&e, &state);
    Drain();
    const SEGMENT after = Objects().back();
    EXPECT_EQ(after.bounds.left - after.wrapStandoffs[0], rightEdge - 1);
    EXPECT_EQ(after.wrapStandoffs[2], 150) << "the other sides stay";
    EXPECT_EQ(CurrentUndoItem().stringId, 10212);
    RunUndoHooks(&state);
    EXPECT_EQ(Objects().back().wrapStandoffs[0], 150) << "undo puts the side back";
    EXPECT_EQ(ChangedOutsideRepaint(before), 0) << "the XOR boundary balances";
}

// The edge the hit test reports is the edge the drag moves: a rectangle's sides (standoffs
// stored left, right, top, bottom, each different here) and a polygon's edges, pressed at
// the middle of each edge of the outline the hit test walks.
TEST_F(WrapReshapeTest, TheHitEdgeIsTheDraggedEdge)
{
    const SEGPOS pos = AddWrappedBox();
    // Four different values, so a mix-up between the storing order (left, right, top, bottom) and
    // the edge order (left, top, right, bottom) cannot go unnoticed.
    const std::int16_t standoffs[4] = {90, 180, 270, 360};
    // Called before each side, since every drag changes one of the standoffs and the next
    // comparison starts from the original four.
    const auto setStandoffs = [&] {
        SEGMENT* s = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), pos.index, 0));
        std::copy(standoffs, standoffs + 4, s->wrapStandoffs);
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    };
    // The middle of the outline's edge `edge` (from vertex edge - 1 to vertex edge), as the hit
    // test numbers it, checked by the hit test itself.
    const auto pressOn = [&](std::uint16_t edge, std::vector<ShortPoint>* vertices) {
        WrapOutline outline;
        EXPECT_EQ(BoundaryOutline(Objects().back(), m_pub.Store(), &outline), lc::kNoErr);
        vertices->clear();
        for (const WrapPoint& p : outline)
            vertices->emplace_back(static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y));
        const std::size_t n = vertices->size();
        // Edge 0 runs from the last vertex to the first: with n = 4 the start is (0 + 4 - 1) % 4 =
        // 3. Adding n before subtracting keeps the unsigned value from going below zero.
        const ShortPoint a = (*vertices)[(edge + n - 1) % n], b = (*vertices)[edge % n];
        const ShortPoint mid(static_cast<std::int16_t>((a.h + b.h) / 2),
                             static_cast<std::int16_t>((a.v + b.v) / 2));
        // Both are preset to what the checks reject, so a hit test that left them unwritten would
        // fail here.
        std::uint16_t index = 99;
        bool onVertex = true;
        EXPECT_TRUE(HitTestBoundaryOutline(vertices->data(), n, mid.h, mid.v, 20, &index, &onVertex));
        EXPECT_EQ(index, edge);
        EXPECT_FALSE(onVertex);
        return POINT{PageToDeviceX(mid.h), PageToDeviceY(mid.v)};
    };
    std::int16_t state = kToolPointerSelection;
    // Each side dragged 4 pixels outward: only its own standoff grows.
    const POINT outward[4] = {{-4, 0}, {0, -4}, {4, 0}, {0, 4}};
    // Translates an edge number into a place in wrapStandoffs: edge 1, the top, is standoff 2, and
    // edge 2, the right, is standoff 1.
    const int standoffOfEdge[4] = {0, 2, 1, 3};   // left, top, right, bottom
    for (std::uint16_t edge = 0; edge < 4; ++edge) {
        SCOPED_TRACE(edge);
        setStandoffs();
        std::vector<ShortPoint> vertices;
        const POINT at = pressOn(edge, &vertices);
        const POINT to{at.x + outward[edge].x, at.y + outward[edge].y};
        LayoutEvent e = WrapPress(pos, kHitWrapEdge, edge, at, {to});
        DragWrapEdge(&e, &state);
        Drain();
        const SEGMENT after = Objects().back();
        for (int k = 0; k < 4; ++k) {
            if (k == standoffOfEdge[edge])
                EXPECT_GT(after.wrapStandoffs[k], standoffs[k]) << "standoff " << k;
            else
                EXPECT_EQ(after.wrapStandoffs[k], standoffs[k]) << "standoff " << k;
        }
    }
    // A polygon boundary: the two vertices of the pressed edge move, no other.
    {
        SEGMENT* s = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), pos.index, 0));
        // Changes the same object to a polygon boundary. The five points count from the box's
        // corner and have no parallel sides to lean on, so each edge has its own middle.
        s->wrapMode = 8;
        std::int16_t id = -1;
        HSTORELIST list = 0;
        ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        const ShortPoint rel[5] = {{-100, -100}, {600, -200}, {700, 500}, {300, 800}, {-200, 400}};
        ASSERT_EQ(FSInsertBytes(list, -2, 5, 0, rel), lc::kNoErr);
        ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
        s->wrapListId = id;
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    // Edge 0 tests the wrap-around, its vertices being 4 and 0; edge 2 has vertices 1 and 2. The
    // start is read anew in each pass, as the first drag has already moved two points.
    for (const std::uint16_t edge : {std::uint16_t{0}, std::uint16_t{2}}) {
        SCOPED_TRACE(edge);
        const std::vector<ShortPoint> start = Boundary();
        std::vector<ShortPoint> vertices;
        const POINT at = pressOn(edge, &vertices);
        // Straight down by five pixels, so the horizontal positions must stay exactly the same and
        // just the two vertices of the edge may gain height.
        LayoutEvent e = WrapPress(pos, kHitWrapEdge, edge, at, {{at.x, at.y + 5}});
        DragWrapEdge(&e, &state);
        Drain();
        const std::vector<ShortPoint> now = Boundary();
        ASSERT_EQ(now.size(), start.size());
        for (std::size_t k = 0; k < now.size(); ++k) {
            const bool ofEdge = k == edge || k == (edge + now.size() - 1) % now.size();
            EXPECT_EQ(now[k].h, start[k].h) << k;
            if (ofEdge)
                EXPECT_GT(now[k].v, start[k].v) << "vertex " << k << " of the edge moves";
            else
                EXPECT_EQ(now[k].v, start[k].v) << "vertex " << k << " stays";
        }
    }
}

// A turned object's rectangular boundary is dragged in the object's own frame: each side,
// pressed where the hit test finds it and pulled outward on the page, grows its own standoff
// only; Undo puts it back. A vertex drag turns it into a polygon through the transform.
TEST_F(WrapReshapeTest, TheBoundaryOfATurnedObjectIsReshapedInItsFrame)
{
    const SEGPOS pos = AddWrappedBox();
    {
        SEGMENT next = Objects().back();
        // Rotates a copy of the record with its transform and then writes both back in one call.
        // The rotation is about the centre of the bounds, so that point stays where it is.
        SEGXFORM x{};
        ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &next, &x), lc::kNoErr);
        const ShortPoint centre(static_cast<std::int16_t>((next.bounds.left + next.bounds.right) / 2),
                                static_cast<std::int16_t>((next.bounds.top + next.bounds.bottom) / 2));
        ASSERT_EQ(RotateSegmentAtRefPoint(&next, &x, kHandleCentre, centre, 30000, x.skew, 0, false),
                  lc::kNoErr);
        ASSERT_EQ(WriteSegGeometry(m_pub.PageObjects(), pos.index, next, x, true), lc::kNoErr);
        ASSERT_TRUE(SegHasXform(Objects().back()));
    }
    std::int16_t state = kToolPointerSelection;
    const int standoffOfEdge[4] = {0, 2, 1, 3};   // left, top, right, bottom
    for (std::uint16_t edge = 0; edge < 4; ++edge) {
        SCOPED_TRACE(edge);
        WrapOutline outline;
        ASSERT_EQ(BoundaryOutline(Objects().back(), m_pub.Store(), &outline), lc::kNoErr);
        std::vector<ShortPoint> v;
        for (const WrapPoint& p : outline)
            v.emplace_back(static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y));
        ASSERT_EQ(v.size(), 4u);
        // edge + 3 is edge - 1 modulo 4, the vertex before. The outline is already turned, so the
        // middle found from it is where the edge lies on the page.
        const ShortPoint a = v[(edge + 3) % 4], b = v[edge];
        const ShortPoint mid(static_cast<std::int16_t>((a.h + b.h) / 2),
                             static_cast<std::int16_t>((a.v + b.v) / 2));
        std::uint16_t index = 99;
        bool onVertex = true;
        ASSERT_TRUE(HitTestBoundaryOutline(v.data(), v.size(), mid.h, mid.v, 20, &index, &onVertex));
        ASSERT_EQ(index, edge);
        // Outward: away from the middle of the boundary, 6 pixels.
        const double cx = (v[0].h + v[2].h) / 2.0, cy = (v[0].v + v[2].v) / 2.0;
        // The vector from the middle of the boundary to the middle of the side gives the outward
        // direction. Divided by its length and multiplied by 6 it is a pull of six pixels, rounded
        // to whole ones, whatever the angle of the side.
        const double dx = mid.h - cx, dy = mid.v - cy, len = std::hypot(dx, dy);
        const POINT at{PageToDeviceX(mid.h), PageToDeviceY(mid.v)};
        const POINT to{at.x + static_cast<LONG>(std::lround(6 * dx / len)),
                       at.y + static_cast<LONG>(std::lround(6 * dy / len))};
        const SEGMENT before = Objects().back();
        LayoutEvent e = WrapPress(pos, kHitWrapEdge, edge, at, {to});
        DragWrapEdge(&e, &state);
        Drain();
        const SEGMENT after = Objects().back();
        for (int k = 0; k < 4; ++k) {
            // 150 units are ten pixels in this view, so six pixels are about 90. Asking for more
            // than 40 leaves room for rounding while still ruling out a side that hardly moved.
            // The other three must match exactly.
            const std::int16_t was = before.wrapStandoffs[k], now = after.wrapStandoffs[k];
            if (k == standoffOfEdge[edge])
                EXPECT_GT(now, was + 40) << "standoff " << k;
            else
                EXPECT_EQ(now, was) << "standoff " << k;
        }
        EXPECT_EQ(CurrentUndoItem().stringId, 10212);
        RunUndoHooks(&state);
        const std::int16_t back = Objects().back().wrapStandoffs[standoffOfEdge[edge]];
        EXPECT_EQ(back, before.wrapStandoffs[standoffOfEdge[edge]]);
        // Made final in every pass, so the undo item checked next belongs to the next side alone.
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    }
    // A vertex of the turned rectangle dragged: the boundary becomes the polygon of its turned
    // corners with that vertex moved.
    WrapOutline outline;
    ASSERT_EQ(BoundaryOutline(Objects().back(), m_pub.Store(), &outline), lc::kNoErr);
    // Vertex 2 of the turned outline, converted to the window and pulled ten pixels right and
    // down. A rectangle with one corner moved cannot be told by four standoffs, so the boundary
    // becomes a list of points.
    const POINT corner{PageToDeviceX(static_cast<std::int16_t>(outline[2].x)),
                       PageToDeviceY(static_cast<std::int16_t>(outline[2].y))};
    LayoutEvent v = WrapPress(pos, kHitWrapVertex, 2, corner, {{corner.x + 10, corner.y + 10}});
    DragWrapVertex(&v, &state);
    Drain();
    EXPECT_EQ(+Objects().back().wrapMode, 8);
    const std::vector<ShortPoint> polygon = Boundary();
    ASSERT_EQ(polygon.size(), 4u);
    const SEGMENT turned = Objects().back();
    // Stored points count from the bounds, so left and top are added before comparing with the
    // outline. The tolerance of 1 covers the rounding of turned corners to whole units.
    EXPECT_NEAR(polygon[0].h + turned.bounds.left, outline[0].x, 1) << "a corner that stays";
    EXPECT_NEAR(polygon[0].v + turned.bounds.top, outline[0].y, 1);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ExpectNoOrphans();
}

// With Shift a polygon boundary's edge slides its two vertices along their neighbouring edges;
// without, the edge moves with both vertices as they are.
TEST_F(WrapReshapeTest, ShiftSlidesAnEdgeAlongItsNeighbours)
{
    const SEGPOS pos = AddWrappedBox();
    {
        SEGMENT* s = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), pos.index, 0));
        s->wrapMode = 8;
        std::int16_t id = -1;
        HSTORELIST list = 0;
        ASSERT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        // A trapezoid, 400 wide at the top and 200 at the bottom. Its slanting sides make the two
        // ways of moving the bottom edge give different results.
        const ShortPoint rel[4] = {{0, 0}, {400, 0}, {300, 300}, {100, 300}};
        ASSERT_EQ(FSInsertBytes(list, -2, 4, 0, rel), lc::kNoErr);
        ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
        s->wrapListId = id;
        lc::IgnoreCode(FSReleaseElement(m_pub.PageObjects()), "written in place");
    }
    const SEGMENT box = Objects().back();
    // The bottom edge (edge 3, from vertex 2 to vertex 3), pressed at its middle, 4 pixels down.
    const int x = PageToDeviceX(static_cast<std::int16_t>(box.bounds.left + 200));
    const int y = PageToDeviceY(static_cast<std::int16_t>(box.bounds.top + 300));
    // The page distance of four pixels at this very place, taken from the conversion itself, so
    // that rounding cannot make the expected points differ by one.
    const int down = DeviceToPageY(static_cast<std::int16_t>(y + 4)) - DeviceToPageY(static_cast<std::int16_t>(y));
    std::int16_t state = kToolPointerSelection;
    LayoutEvent e = WrapPress(pos, kHitWrapEdge, 3, {x, y}, {{x, y + 2}, {x, y + 4}});
    DragWrapEdge(&e, &state);
    Drain();
    std::vector<ShortPoint> now = Boundary();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[2], ShortPoint(300, static_cast<std::int16_t>(300 + down))) << "plain: moved as it is";
    EXPECT_EQ(now[3], ShortPoint(100, static_cast<std::int16_t>(300 + down)));
    // Puts the trapezoid back, so the drag with Shift starts from the same points as the plain
    // one.
    RunUndoHooks(&state);
    ASSERT_EQ(Boundary()[2], ShortPoint(300, 300));

    LayoutEvent shifted = Drag({x, y}, {{x, y + 2}, {x, y + 4}}, lc::win::kModShift);
    shifted.kind = kHitWrapEdge;
    shifted.part = 3;
    shifted.pos = pos;
    DragWrapEdge(&shifted, &state);
    Drain();
    now = Boundary();
    // The share of the sides' height of 300 by which the edge went down. For down = 60 it is 0.2:
    // vertex 2 slides from 300 to 280 and vertex 3 from 100 to 120, each along its own side, and
    // the edge becomes shorter.
    const double along = down / 300.0;
    EXPECT_NEAR(now[2].h, 300 - 100 * along, 1) << "on the line from vertex 1 through vertex 2";
    EXPECT_EQ(now[2].v, 300 + down);
    EXPECT_NEAR(now[3].h, 100 + 100 * along, 1) << "on the line from vertex 0 through vertex 3";
    EXPECT_EQ(now[3].v, 300 + down);
    EXPECT_EQ(now[0], ShortPoint(0, 0));
    EXPECT_EQ(now[1], ShortPoint(400, 0));
}

// The drop is two pixels across and one down from the top left corner, near enough to delete the
// vertex. The rectangle turns into a polygon of three points, and from then on another such drop
// is refused.
TEST_F(WrapReshapeTest, AVertexDroppedOnANeighbourIsDeletedButNeverBelowThree)
{
    const SEGPOS pos = AddWrappedBox();
    const SEGMENT box = Objects().back();
    const int left = PageToDeviceX(static_cast<std::int16_t>(box.bounds.left - 150));
    const int top = PageToDeviceY(static_cast<std::int16_t>(box.bounds.top - 150));
    const int right = PageToDeviceX(static_cast<std::int16_t>(box.bounds.right + 150));
    std::int16_t state = kToolPointerSelection;
    // Vertex 1 (top right) onto vertex 0 (top left): the rectangle becomes a triangle.
    LayoutEvent e = WrapPress(pos, kHitWrapVertex, 1, {right, top}, {{left + 40, top}, {left + 2, top + 1}});
    DragWrapVertex(&e, &state);
    Drain();
    EXPECT_EQ(Objects().back().wrapMode, 8);
    ASSERT_EQ(Boundary().size(), 3u);
    EXPECT_EQ(CurrentUndoItem().stringId, 10218);
    EXPECT_TRUE(g_alertReasons.empty());
    // Once more with the triangle: the vertex snaps back with the alert.
    const std::vector<ShortPoint> triangle = Boundary();
    // The stored points count from the bounds, so the box's corner is added before converting to
    // the window. Index 1 of the triangle is another corner than index 1 of the rectangle was.
    LayoutEvent again = WrapPress(pos, kHitWrapVertex, 1, {PageToDeviceX(static_cast<std::int16_t>(triangle[1].h + box.bounds.left)),
                                                          PageToDeviceY(static_cast<std::int16_t>(triangle[1].v + box.bounds.top))},
                                  {{left + 30, top + 20}, {left + 1, top}});
    DragWrapVertex(&again, &state);
    Drain();
    EXPECT_EQ(Boundary(), triangle);
    EXPECT_EQ(g_alertReasons, std::vector<std::int16_t>{kReasonThreeVertices});
    ExpectNoOrphans();
}

// A click on a rectangle boundary's top edge inserts a vertex there: Undo gives the rectangle
// back, Redo the polygon, and a polygon made for an insertion that stands undone goes when the
// undo is made final.
TEST_F(WrapReshapeTest, AnEdgeClickInsertsAVertexThatUndoTakesBack)
{
    const SEGPOS pos = AddWrappedBox();
    const SEGMENT box = Objects().back();
    const int x = PageToDeviceX(static_cast<std::int16_t>((box.bounds.left + box.bounds.right) / 2));
    const int y = PageToDeviceY(static_cast<std::int16_t>(box.bounds.top - 150));
    std::int16_t state = kToolPointerSelection;
    // Built by hand and without queued input, since inserting a vertex runs no drag. The position
    // is the middle of the top side, 150 units above the box.
    LayoutEvent e{};
    e.kind = kHitWrapEdge;
    e.flags = kLayoutFlagMouse;
    e.part = 1;   // the top
    e.pos = pos;
    e.x = static_cast<std::int16_t>(x);
    e.y = static_cast<std::int16_t>(y);
    InsertWrapVertex(&e, &state);
    const SEGMENT after = Objects().back();
    EXPECT_EQ(after.wrapMode, 8);
    const std::vector<ShortPoint> points = Boundary();
    ASSERT_EQ(points.size(), 5u);
    // Edge 1 runs from vertex 0 to vertex 1, so the new vertex takes index 1 and four corners
    // become five points. The expected values are the click on the page less the box's corner.
    EXPECT_EQ(points[1], ShortPoint(static_cast<std::int16_t>(DeviceToPageX(static_cast<std::int16_t>(x)) - box.bounds.left),
                                    static_cast<std::int16_t>(DeviceToPageY(static_cast<std::int16_t>(y)) - box.bounds.top)))
        << "between the top-left and top-right corners";
    EXPECT_EQ(CurrentUndoItem().stringId, 10241);
    RunUndoHooks(&state);
    EXPECT_EQ(Objects().back().wrapMode, 2) << "undo: the rectangle again";
    EXPECT_EQ(Objects().back().wrapStandoffs[0], 150);
    // The hook runs go undo, redo, undo, so the commit finds the rectangle standing. The polygon's
    // list is then used by nobody and must go, which the integrity check confirms.
    RunUndoHooks(&state);
    EXPECT_EQ(Objects().back().wrapMode, 8) << "redo";
    EXPECT_EQ(Boundary().size(), 5u);
    RunUndoHooks(&state);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    ExpectNoOrphans();
}

// Tried on plain values, without a window or a store. DroppedOnNeighbour returns the index of the
// neighbour the vertex came to lie on, or -1 for none.
TEST(WrapReshapeRules, DropsAndStandoffLimits)
{
    const std::vector<ShortPoint> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(DroppedOnNeighbour(square, 1, 10), -1);
    std::vector<ShortPoint> near = square;
    // 5 and 8 units from vertex 2, within the reach of 10; the next position, -5, 8, lies equally
    // near to vertex 0. Unmoved, vertex 1 is 100 from both.
    near[1] = ShortPoint(95, 92);
    EXPECT_EQ(DroppedOnNeighbour(near, 1, 10), 2) << "the next neighbour";
    near[1] = ShortPoint(-5, 8);
    EXPECT_EQ(DroppedOnNeighbour(near, 1, 10), 0) << "the previous one";
    EXPECT_EQ(DroppedOnNeighbour(square, 2, 10), -1) << "the opposite vertex is no neighbour";
    const ShortRect b = R(0, 0, 100, 50);
    // Edges count left, top, right, bottom. Left may go up to right - 1 = 99 and top up to bottom
    // - 1 = 49; right and bottom may come down to left + 1 and top + 1, both 1. This is the one
    // unit that also stops the dragged side above.
    EXPECT_EQ(ClampStandoffEdge(b, 0, 500), 99);
    EXPECT_EQ(ClampStandoffEdge(b, 1, 500), 49);
    EXPECT_EQ(ClampStandoffEdge(b, 2, -500), 1);
    EXPECT_EQ(ClampStandoffEdge(b, 3, -500), 1);
    EXPECT_EQ(ClampStandoffEdge(b, 0, 40), 40) << "inside: as dragged";
}

}  // namespace
