#include "tools/ApplyTransform.h"
#include "tools/CropDrag.h"
#include "tools/GroupTransform.h"
#include "tools/HandleResize.h"
#include "tools/Invalidate.h"
#include "tools/ObjectResize.h"
#include "tools/RefPointTransform.h"
#include "tools/RotationDrag.h"
#include "tools/SelectionMove.h"
#include "tools/ShapePoints.h"
#include "tools/ShapeResize.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "store/Groups.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/tests/PubFixture.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "view/tests/SnapPageSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// An angle as a turn of 0..359999 (-60000 and 300000 are the same turn).
std::int32_t Turns(std::int32_t angle)
{
    return ((angle % 360000) + 360000) % 360000;
}

class MovingToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        SetUpSnapPage(1000, 3000);
        SetSnapDistance(4);  // 60 units at 100 %
        ASSERT_EQ(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 0, 0}), 1);
    }
    HSTORELIST Page() const { return m_pub.PageObjects(); }
    SEGMENT Read(std::int32_t key) const
    {
        SEGMENT s;
        EXPECT_EQ(FSReadBytes(Page(), FSIndexOfId(Page(), key), 1, &s), lc::kNoErr);
        return s;
    }
    SEGXFORM Xform(std::int32_t key) const
    {
        const SEGMENT s = Read(key);
        SEGXFORM x{};
        EXPECT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        return x;
    }
    void Change(std::int32_t key, const std::function<void(SEGMENT*)>& f)
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        ASSERT_NE(s, nullptr);
        f(s);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    std::int32_t Box(ShortRect r, bool selected = true, std::uint8_t kind = kSegKindBox)
    {
        const std::int32_t key = m_pub.AddObject(Page(), kind);
        Change(key, [&](SEGMENT* s) {
            s->bounds = r;
            if (selected)
                s->flags |= kSegSelected;
            s->wrapMode = 1;
            s->transformRef = -1;
        });
        return key;
    }
    // Gives the box a stored transform turned by `rotation`.
    void Turn(std::int32_t key, std::int32_t rotation)
    {
        SEGMENT s = Read(key);
        SEGXFORM x{};
        ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        x.rotation = rotation;
        SEGMENT next = s;
        SEGXFORM nx = x;
        DMATRIX m;
        BuildSegDMatrix(nx, m);
        const PasteboardLimits limits{CurrentPub().settings.pasteboardLimit, 0, 0};
        ASSERT_EQ(TransformSegGeometry(&next, &nx, m, nullptr, nullptr, 0, limits), 1);
        ASSERT_EQ(UpdateSegXform(GetCurrentSegXformContext(), &next, &nx, 1), lc::kNoErr);
        Change(key, [&](SEGMENT* p) { *p = next; });
    }
    static Quad CornersOf(const SEGXFORM& x)
    {
        DMATRIX m;
        BuildSegDMatrix(x, m);
        Quad q{};
        EXPECT_TRUE(XformRectToQuadD(x.baseRect, q, m));
        return q;
    }
    PubFixture m_pub;
};

}  // namespace

// The Shift lock, the edges a press snaps by, and the snap of the moved bounds to the guide at
// x = 1000 and the page's top edge (60 units of snap distance).
TEST_F(MovingToolsTest, AMoveSnapsByThePressedSideAndShiftLocksTheLongerAxis)
{
    struct Lock {
        std::int32_t sx, sy;
        bool constrain;
        std::int16_t edges, cursor;
    } locks[] = {
        {3, 40, false, kSnapEdgesAll, kCursorMove},
        {5, -5, true, 0, kCursorMove},  // 5 pixels or less moves nothing
        {6, 2, true, kSnapEdgesHorizontal, kCursorMoveHorizontal},
        {-2, -6, true, kSnapEdgesVertical, kCursorMoveVertical},
        {7, 7, true, kSnapEdgesHorizontal, kCursorMoveHorizontal},
    };
    for (const Lock& c : locks) {
        std::int16_t cursor = 0;
        EXPECT_EQ(LockMoveAxis(c.sx, c.sy, c.constrain, &cursor), c.edges) << c.sx << "," << c.sy;
        EXPECT_EQ(cursor, c.cursor) << c.sx << "," << c.sy;
    }
    const ShortRect b{500, 500, 900, 800};
    EXPECT_EQ(PressSnapEdges(b, ShortPoint(880, 700)), kSnapEdgeRight | kSnapEdgeBottom);
    EXPECT_EQ(PressSnapEdges(b, ShortPoint(510, 510)), kSnapEdgeLeft | kSnapEdgeTop);
    EXPECT_EQ(PressSnapEdges(b, ShortPoint(700, 650)), kSnapEdgeRight | kSnapEdgeBottom);

    struct Snap {
        std::uint16_t options;
        std::int16_t edges;
        std::int32_t dx, dy, wantX, wantY;
    } snaps[] = {
        {kViewSnapToGuides, kSnapEdgeRight | kSnapEdgeBottom, 80, 0, 100, 0},  // right onto 1000
        {kViewSnapToGuides, kSnapEdgeLeft | kSnapEdgeBottom, 80, 0, 80, 0},  // left has none near
        {kViewSnapToGuides, kSnapEdgeLeft | kSnapEdgeTop, 480, -460, 500,
         -500},  // left 1000, top 0
        {kViewSnapToGuides, kSnapEdgesVertical, 80, -460, 80, -500},  // locked: y only
        {0, kSnapEdgesAll, 80, 0, 80, 0},  // snapping off
    };
    for (const Snap& c : snaps) {
        {
            CurrentPubChange change;
            change->settings.options = c.options;
        }
        std::int32_t delta[2] = {c.dx, c.dy};
        SnapMoveDelta(c.options != 0, c.edges, delta, b);
        EXPECT_EQ(delta[0], c.wantX) << c.dx << "," << c.dy << " edges " << c.edges;
        EXPECT_EQ(delta[1], c.wantY) << c.dx << "," << c.dy << " edges " << c.edges;
    }
}

// The selection (not the other object) moves by the offset, the bounds and limits keep it on
// the pasteboard, and Undo and Redo move it back and forth.
TEST_F(MovingToolsTest, MovingTheSelectionIsUndoneAndRedone)
{
    const std::int32_t a = Box({1000, 1000, 2000, 1500});
    const std::int32_t b = Box({3000, 1200, 3500, 2000});
    const std::int32_t other = Box({100, 100, 200, 200}, false);
    const SelectionBounds sel = GetMovingSelectionBounds(ShortPoint(1500, 1200));
    EXPECT_EQ(sel.count, 2);
    EXPECT_EQ(sel.bounds, (ShortRect{1000, 1000, 3500, 2000}));
    const RedrawMargins m = CurrentRedrawMargins();
    // The press may go as far left as keeps the selection's left edge (less a handle) on the
    // pasteboard, which starts at -20000.
    EXPECT_EQ(sel.limits.left, -20000 + (1500 - (1000 - m.hx)));
    EXPECT_EQ(sel.limits.right, 20000 - ((3500 + m.hx) - 1500));

    const std::int32_t delta[2] = {300, -200};
    MoveSelectionBy(delta);
    RecordMoveUndo(6, ShortPoint(0, 0), ShortPoint(0, 0), delta, false, &MoveSelectionBy);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1300, 800, 2300, 1300}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{3300, 1000, 3800, 1800}));
    EXPECT_EQ(Read(other).bounds, (ShortRect{100, 100, 200, 200}));
    std::int16_t state = 6;
    RunUndoHooks(&state);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1000, 1000, 2000, 1500}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{3000, 1200, 3500, 2000}));
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringMove);
    RunUndoHooks(&state);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1300, 800, 2300, 1300}));

    // Nothing movable selected: nothing to drag.
    Change(a, [](SEGMENT* s) { s->flags &= static_cast<std::uint16_t>(~kSegSelected); });
    Change(b, [](SEGMENT* s) { s->flags |= kSegCounterpart; });
    EXPECT_EQ(GetMovingSelectionBounds(ShortPoint(0, 0)).count, 0);
}

// The lever's angle: the quarter-inch dead zone, the eight constrained directions with their
// strict tests, and the free angle.
TEST_F(MovingToolsTest, TheLeverGivesTheConstrainedAngles)
{
    const ShortPoint pivot(200, 200);
    struct Case {
        std::int16_t dx, dy;
        bool constrain;
        std::int32_t angle;
    } cases[] = {
        {-100, -100, true, 135000},  // upper left
        {0, 100, true, -90000},  // straight down
        {100, -50, true, 45000},  // exactly twice as far in x: still the diagonal
        {100, 50, true, -45000},    {101, 50, true, 0},  // more than twice: horizontal
        {-101, 50, true, 180000},   {-100, 100, true, -135000}, {40, -100, true, 90000},
        {23, -23, true, 0},  // inside the quarter inch (24 pixels)
        {23, -23, false, 0},        {0, -100, false, 90000},    {-100, 0, false, 180000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragAngle(pivot, ShortPoint(pivot.h + c.dx, pivot.v + c.dy), c.constrain, 96, 96),
                  c.angle)
            << c.dx << "," << c.dy << (c.constrain ? " constrained" : "");
    EXPECT_EQ(AddRotation(300000, 90000), 30000);
    EXPECT_EQ(AddRotation(-300000, -90000), -30000);
    EXPECT_EQ(AddRotation(10000, -20000), -10000);
}

// Rotating the selection: the turned box keeps its centre when turned about it, 300000 + 90000
// is stored as 30000, Undo and Redo alternate 10255 / 10256, and a zero angle changes nothing.
TEST_F(MovingToolsTest, ARotationIsStoredWrappedAndUndone)
{
    const std::int32_t box = Box({1000, 1000, 2000, 1600});
    Turn(box, 300000);
    const SEGXFORM before = Xform(box);
    const ShortRect boundsBefore = Read(box).bounds;
    const ShortPoint pivot(static_cast<std::int16_t>((boundsBefore.left + boundsBefore.right) / 2),
                           static_cast<std::int16_t>((boundsBefore.top + boundsBefore.bottom) / 2));
    ASSERT_EQ(RotateSelectedSegs(90000, pivot), lc::kNoErr);
    RecordRotationUndo(12, 90000, pivot);
    const SEGXFORM turned = Xform(box);
    EXPECT_EQ(turned.rotation, 30000);
    const ShortRect b = Read(box).bounds;
    EXPECT_NEAR((b.left + b.right) / 2, pivot.h, 1) << "turned about its centre";
    EXPECT_NEAR((b.top + b.bottom) / 2, pivot.v, 1);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);

    std::int16_t other = 6;
    RunUndoHooks(&other);  // another tool: nothing
    EXPECT_EQ(Xform(box).rotation, 30000);
    std::int16_t state = 12;
    RunUndoHooks(&state);
    EXPECT_EQ(Turns(Xform(box).rotation), Turns(before.rotation));
    const ShortRect back = Read(box).bounds;
    EXPECT_NEAR(back.left, boundsBefore.left, 1);
    EXPECT_NEAR(back.top, boundsBefore.top, 1);
    EXPECT_NEAR(back.right, boundsBefore.right, 1);
    EXPECT_NEAR(back.bottom, boundsBefore.bottom, 1);
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringRotate);
    RunUndoHooks(&state);
    EXPECT_EQ(Xform(box).rotation, 30000);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);

    const SEGMENT still = Read(box);
    ASSERT_EQ(RotateSelectedSegs(0, pivot), lc::kNoErr);
    EXPECT_EQ(Read(box).bounds, still.bounds);
}

// A rotation that one selected object cannot take (it would leave the pasteboard) turns none
// of them; objects locked, or on a layer locked meanwhile, are left where they are.
TEST_F(MovingToolsTest, ARotationThatDoesNotFitTurnsNothing)
{
    const std::int32_t inside = Box({1000, 1000, 2000, 1600});
    const std::int32_t edge = Box({18000, 1000, 19900, 1600});
    const SEGMENT a = Read(inside), b = Read(edge);
    EXPECT_EQ(RotateSelectedSegs(90000, ShortPoint(1500, 1300)), kXformOutOfRange);
    EXPECT_EQ(Read(inside).bounds, a.bounds);
    EXPECT_EQ(Read(inside).transformRef, a.transformRef);
    EXPECT_EQ(Read(edge).bounds, b.bounds);

    // The far box held in place: the rest turns, it does not.
    Change(edge, [](SEGMENT* s) { s->flags |= kSegCounterpart; });
    ASSERT_EQ(RotateSelectedSegs(90000, ShortPoint(1500, 1300)), lc::kNoErr);
    EXPECT_EQ(Xform(inside).rotation, 90000);
    EXPECT_EQ(Read(edge).bounds, b.bounds);
    EXPECT_EQ(Read(edge).transformRef, b.transformRef);

    // Their layer locked (during a drag, say): nothing turns, and the undo of the earlier
    // rotation finds nothing to turn back either.
    ASSERT_EQ(SetLayerLocked(Read(inside).layerKey, 1), lc::kNoErr);
    ASSERT_EQ(IsLayerLocked(Read(inside).layerKey), 1);
    const SEGMENT turned = Read(inside);
    ASSERT_EQ(RotateSelectedSegs(45000, ShortPoint(1500, 1300)), lc::kNoErr);
    EXPECT_EQ(Read(inside).bounds, turned.bounds);
    EXPECT_EQ(Xform(inside).rotation, 90000);
}

// Mirroring on the page: every corner of the flipped box is the mirror image of the same
// corner before, about the vertical (left-right) or horizontal (top-bottom) line through the
// centre. A box turned by 30 degrees and mirrored left-right is turned by 150 degrees and
// flagged; mirrored again it is back at 30 degrees, unflagged.
TEST_F(MovingToolsTest, AFlipMirrorsTheCornersOnThePage)
{
    struct Case {
        std::int16_t flip;
        std::int32_t rotation, skew;
        std::int32_t wantRotation;
    } cases[] = {
        {kFlipLeftRight, 30000, 0, 150000},
        {kFlipTopBottom, 30000, 0, -30000},
        {kFlipLeftRight, -200000, 10000, 20000},
        {kFlipLeftRight, 0, 0, 180000},
    };
    const ShortPoint centre(1500, 1300);
    for (const Case& c : cases) {
        SEGMENT rec{};
        rec.flags = kSegKindBox;
        rec.bounds = ShortRect{1000, 1000, 2000, 1600};
        SEGXFORM x{};
        x.rotation = c.rotation;
        x.skew = c.skew;
        x.baseRect = ShortRect{-500, -300, 500, 300};
        DMATRIX m;
        BuildSegDMatrixAt(x, ShortPoint(0, 0), centre, m);
        ShortPoint ref(-500, -300);
        ASSERT_TRUE(XformPointD(ref, m));
        x.refPoint = ref;
        const Quad before = CornersOf(x);
        SEGMENT r = rec;
        SEGXFORM fx = x;
        ASSERT_EQ(FlipSegGeometry(&r, &fx, c.flip, centre), lc::kNoErr);
        EXPECT_EQ(fx.rotation, c.wantRotation) << c.rotation;
        EXPECT_EQ(fx.skew, -c.skew);
        EXPECT_EQ(fx.flip, 1);
        const Quad after = CornersOf(fx);
        for (int i = 0; i < 4; ++i) {
            const ShortPoint p = before.points[i], q = after.points[i];
            const int mx = c.flip == kFlipLeftRight ? 2 * centre.h - p.h : p.h;
            const int my = c.flip == kFlipLeftRight ? p.v : 2 * centre.v - p.v;
            EXPECT_NEAR(q.h, mx, 1) << "corner " << i << " rotation " << c.rotation;
            EXPECT_NEAR(q.v, my, 1) << "corner " << i << " rotation " << c.rotation;
        }
        SEGXFORM again = fx;
        ASSERT_EQ(FlipSegGeometry(&r, &again, c.flip, centre), lc::kNoErr);
        EXPECT_EQ(Turns(again.rotation), Turns(c.rotation));
        EXPECT_EQ(again.flip, 0);
    }
    // A line's end points are mirrored.
    SEGMENT line{};
    line.flags = kSegKindLine;
    line.line.start = ShortPoint(1000, 1000);
    line.line.end = ShortPoint(1800, 1200);
    line.bounds = ShortRect{1000, 1000, 1800, 1200};
    SEGXFORM lx{};
    ASSERT_EQ(FlipSegGeometry(&line, &lx, kFlipLeftRight, centre), lc::kNoErr);
    EXPECT_EQ(line.line.start, ShortPoint(2000, 1000));
    EXPECT_EQ(line.line.end, ShortPoint(1200, 1200));
}

// A text block's corners and tabs: the width kept between 240 and 30240, the height between 0
// and 32767, fixed axes left alone.
TEST_F(MovingToolsTest, TextBlockHandlesClampTheColumn)
{
    const ShortRect start{1000, 1000, 5000, 3000};
    struct Case {
        std::int16_t handle;
        ShortPoint point;
        bool xFixed, yFixed;
        ShortRect want;
    } cases[] = {
        {kTextHandleBottomRight, {1100, 4000}, false, false, {1000, 1000, 1240, 4000}},
        {kTextHandleBottomRight, {32000, 4000}, false, false, {1000, 1000, 31240, 4000}},
        {kTextHandleTopLeft, {4900, 3500}, false, false, {4760, 3000, 5000, 3000}},
        {kTextHandleTopLeft, {-30000, 500}, false, false, {-25240, 500, 5000, 3000}},
        {kTextHandleBottomLeft, {2000, 9000}, false, true, {2000, 1000, 5000, 3000}},
        {kTextHandleTopTab, {9000, 2000}, true, false, {1000, 2000, 5000, 3000}},
        {kTextHandleBottomTab, {9000, 500}, true, false, {1000, 1000, 5000, 1000}},
    };
    for (const Case& c : cases) {
        ShortRect r = start;
        ConstrainTextBlockRect(c.point, &r, c.handle, c.xFixed, c.yFixed);
        EXPECT_EQ(r, c.want) << "handle " << c.handle;
    }
    EXPECT_EQ(TextBlockHandleRef(kTextHandleTopRight), kHandleTopRight);
    EXPECT_EQ(TextBlockHandleRef(kTextHandleBottomTab), kHandleBottom);
    EXPECT_EQ(TextBlockHandleRef(9), -1);
}

// A group widened by its right edge scales its members about its left edge; widened by its
// left edge, about its right edge; a size a member cannot take leaves every member as it was.
TEST_F(MovingToolsTest, AGroupResizeScalesItsMembersAboutTheFixedSide)
{
    const std::int32_t a = Box({1000, 1000, 2000, 1500});
    const std::int32_t b = Box({3000, 1200, 4000, 2000});
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    std::int32_t group = -1;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(Page()));
    for (std::int32_t i = 0; i < n && group < 0; ++i) {
        SEGMENT s;
        ASSERT_EQ(FSReadBytes(Page(), i, 1, &s), lc::kNoErr);
        if (GetSegKind(s) == kSegKindGroup && s.groupKey == s.key)
            group = i;
    }
    ASSERT_GE(group, 0);
    SEGMENT g;
    ASSERT_EQ(FSReadBytes(Page(), group, 1, &g), lc::kNoErr);
    ASSERT_EQ(g.bounds, (ShortRect{1000, 1000, 4000, 2000}));

    ASSERT_EQ(ResizeGroupTo(Page(), group, ShortRect{1000, 1000, 7000, 2000}, kHandleRight),
              lc::kNoErr);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1000, 1000, 3000, 1500}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{5000, 1200, 7000, 2000}));
    ASSERT_EQ(FSReadBytes(Page(), group, 1, &g), lc::kNoErr);
    EXPECT_EQ(g.bounds, (ShortRect{1000, 1000, 7000, 2000}));

    ASSERT_EQ(ResizeGroupTo(Page(), group, ShortRect{4000, 1000, 7000, 2000}, kHandleLeft),
              lc::kNoErr);
    EXPECT_EQ(Read(a).bounds, (ShortRect{4000, 1000, 5000, 1500}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{6000, 1200, 7000, 2000}));

    EXPECT_EQ(ResizeGroupTo(Page(), group, ShortRect{4000, 1000, 32000, 2000}, kHandleRight),
              kXformOutOfRange);
    EXPECT_EQ(Read(a).bounds, (ShortRect{4000, 1000, 5000, 1500}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{6000, 1200, 7000, 2000}));
    EXPECT_EQ(ResizeGroupTo(Page(), FSIndexOfId(Page(), a), ShortRect{0, 0, 10, 10}, kHandleRight),
              lc::kErrRefused);
}

// The crop handle stops at the whole image's edge and at the minimum size; the pan slides the
// image behind the frame but never uncovers it.
TEST_F(MovingToolsTest, CropEdgesAndPanStayInsideTheImage)
{
    SEGMENT g{};
    g.flags = kSegKindImage;
    g.bounds = ShortRect{1000, 1000, 2000, 2000};  // the frame shows
    g.graphic.rect32 = ShortRect{100, 100, 200, 200};  // this part of
    g.graphic.rect40 = ShortRect{0, 0, 300, 300};  // the whole image
    ShortRect whole{};
    ASSERT_EQ(WholeImageRect(g, &whole), lc::kNoErr);
    EXPECT_EQ(whole, (ShortRect{0, 0, 3000, 3000}));
    const ShortPoint minimum = MinimumCropSize(g);
    EXPECT_EQ(minimum, ShortPoint(100, 100));  // 10 image units at 10 page units each
    const RedrawMargins m = CurrentRedrawMargins();
    struct Case {
        std::int16_t ref;
        ShortPoint point;
        ShortRect want;
    } cases[] = {
        {kHandleRight, {2500, 1500}, {1000, 1000, 2500, 2000}},
        {kHandleRight, {3600, 1500}, {1000, 1000, 3000, 2000}},  // the image's right edge
        {kHandleTopLeft, {-500, -400}, {0, 0, 2000, 2000}},
        {kHandleBottom,
         {1500, 900},
         {1000, 1000, 2000, static_cast<std::int16_t>(1000 + std::max<int>(8 * m.hy, 100))}},
    };
    for (const Case& c : cases) {
        ShortRect r = g.bounds;
        ShortPoint p = c.point;
        ConstrainCropEdges(&r, &p, c.ref, &whole, minimum);
        EXPECT_EQ(r, c.want) << "handle " << c.ref;
    }
    struct Pan {
        std::int32_t dx, dy;
        ShortRect crop;
    } pans[] = {
        {300, 0, {70, 100, 170, 200}},  // the image moves right: the crop looks further left
        {0, -500, {100, 150, 200, 250}},
        {5000, 5000, {0, 0, 100, 100}},  // stops where the image's corner meets the frame's
        {-9000, 0, {200, 100, 300, 200}},
    };
    for (const Pan& c : pans) {
        SEGMENT p = g;
        ASSERT_EQ(PanCrop(&p, c.dx, c.dy), lc::kNoErr);
        EXPECT_EQ(p.graphic.rect32, c.crop) << c.dx << "," << c.dy;
        EXPECT_EQ(p.bounds, g.bounds) << "the frame stays";
    }
}

// One object's new geometry goes to that object only, even with others selected; a change of
// the whole selection moves every selected object, or none when one cannot take it.
TEST_F(MovingToolsTest, ANewGeometryGoesToTheObjectItNames)
{
    const std::int32_t a = Box({1000, 1000, 2000, 1500});
    const std::int32_t b = Box({3000, 1200, 3500, 2000});
    SEGMENT next = Read(a);
    SEGXFORM nx = Xform(a);
    next.bounds = ShortRect{1200, 1000, 2600, 1800};
    nx.baseRect = next.bounds;
    nx.refPoint = ShortPoint(1200, 1000);
    ASSERT_EQ(SetSegmentsTransform(next, nx, false, Xform(a), 6), lc::kNoErr);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1200, 1000, 2600, 1800}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{3000, 1200, 3500, 2000})) << "not given a's record";
    std::int16_t state = 6;
    RunUndoHooks(&state);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1000, 1000, 2000, 1500}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{3000, 1200, 3500, 2000}));
    next.key = 999999;
    EXPECT_EQ(SetSegmentsTransform(next, nx, false, Xform(a), 6), lc::kErrRefused);

    SEGXFORM from{}, to{};
    to.refPoint = ShortPoint(400, -100);
    ASSERT_EQ(SetSegmentsTransform(Read(a), to, true, from, 6), lc::kNoErr);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1400, 900, 2400, 1400}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{3400, 1100, 3900, 1900}));
    to.refPoint = ShortPoint(16500, 0);  // b would leave the pasteboard
    EXPECT_EQ(SetSegmentsTransform(Read(a), to, true, from, 6), kXformOutOfRange);
    EXPECT_EQ(Read(a).bounds, (ShortRect{1400, 900, 2400, 1400}));
    EXPECT_EQ(Read(b).bounds, (ShortRect{3400, 1100, 3900, 1900}));
}

// A handle drag of an image as the drag applies it: Shift keeps the crop's aspect whatever the
// record holds past its crop (the bytes of its image record id), Ctrl fits whole 300-dpi
// printer dots per image pixel (100 pixels across: 480 units a step).
TEST_F(MovingToolsTest, AnImageHandleDragKeepsTheAspectOrFitsPrinterDots)
{
    struct Case {
        bool shift, ctrl;
        std::int16_t ref;
        std::int32_t dx, dy;
        ShortRect want;
    } cases[] = {
        {true, false, kHandleBottomRight, 1000, 0, {1000, 1000, 3000, 2000}},
        {true, false, kHandleBottomRight, 0, 500, {1000, 1000, 3000, 2000}},
        {false, true, kHandleRight, 300, 0, {1000, 1000, 2440, 1500}},
        {false, true, kHandleRight, -100, 0, {1000, 1000, 1960, 1500}},
        {false, false, kHandleRight, 300, 0, {1000, 1000, 2300, 1500}},
    };
    for (const Case& c : cases) {
        const std::int32_t key = Box({1000, 1000, 2000, 1500}, true, kSegKindImage);
        Change(key, [](SEGMENT* s) {
            s->graphic.rect32 = ShortRect{0, 0, 100, 50};
            s->graphic.rect40 = ShortRect{0, 0, 100, 50};
            s->graphic.word64 = 0;  // natural size not known
            s->graphic.word66 = 0;
            auto* raw = reinterpret_cast<std::uint8_t*>(s);
            raw[76] = 0x07;  // the image record id: nothing to take a size from
            raw[77] = 0x00;
            raw[78] = 0x00;
            raw[79] = 0x00;
        });
        TransformOptions options;
        options.keepProportions = c.shift;
        options.printerFit = c.ctrl;
        ASSERT_EQ(
            ResizeObjectByHandle(Page(), FSIndexOfId(Page(), key), c.ref, c.dx, c.dy, 6, options),
            lc::kNoErr)
            << c.dx << "," << c.dy;
        EXPECT_EQ(Read(key).bounds, c.want)
            << c.dx << "," << c.dy << (c.shift ? " shift" : "") << (c.ctrl ? " ctrl" : "");
        Change(key,
               [](SEGMENT* s) { s->flags = static_cast<std::uint16_t>(s->flags & ~kSegSelected); });
    }
}

// Removing the transform: a turned box keeps its centre and its unturned size; one pressed
// against the pasteboard's edge slides inward instead of shrinking; one object's change is
// undone and redone (10259 / 10260), several objects' is not offered for undo.
TEST_F(MovingToolsTest, RemovingTheTransformKeepsTheCentreAndTheSize)
{
    const std::int32_t box = Box({1000, 1000, 2000, 1600});
    Turn(box, 30000);
    const ShortRect turned = Read(box).bounds;
    const std::int16_t cx = static_cast<std::int16_t>((turned.left + turned.right) / 2);
    const std::int16_t cy = static_cast<std::int16_t>((turned.top + turned.bottom) / 2);
    ASSERT_EQ(ApplyElementTransform(6), lc::kNoErr);
    SEGMENT s = Read(box);
    EXPECT_EQ(s.transformRef, -1) << "no transform left";
    EXPECT_EQ(s.bounds.right - s.bounds.left, 1000);
    EXPECT_EQ(s.bounds.bottom - s.bounds.top, 600);
    EXPECT_NEAR((s.bounds.left + s.bounds.right) / 2, cx, 1);
    EXPECT_NEAR((s.bounds.top + s.bounds.bottom) / 2, cy, 1);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringElementTransform);
    std::int16_t state = 6;
    RunUndoHooks(&state);
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringElementTransform);
    EXPECT_EQ(Xform(box).rotation, 30000);
    EXPECT_EQ(Read(box).bounds, turned);
    RunUndoHooks(&state);
    EXPECT_EQ(Read(box).transformRef, -1);
    EXPECT_EQ(Read(box).bounds, s.bounds);

    // Turned by 90 degrees against the right edge (20000): standing up it would pass it.
    const RedrawMargins m = CurrentRedrawMargins();
    Change(box,
           [](SEGMENT* p) { p->flags = static_cast<std::uint16_t>(p->flags & ~kSegSelected); });
    const std::int32_t edge = Box({10000, 3000, 11800, 3400});
    Turn(edge, 90000);
    // Standing on its end, 400 wide, its right edge 10 units inside the pasteboard's margin.
    const std::int32_t shift[2] = {20000 - m.hx - 10 - Read(edge).bounds.right, 0};
    MoveSelectionBy(shift);
    const ShortRect upright = Read(edge).bounds;
    ASSERT_EQ(upright.right, 20000 - m.hx - 10);
    ASSERT_EQ(upright.right - upright.left, 400);
    const std::int32_t other = Box({5000, 5000, 5500, 5300});
    Turn(other, 45000);
    ASSERT_EQ(ApplyElementTransform(6), lc::kNoErr);
    const SEGMENT e = Read(edge);
    EXPECT_EQ(e.transformRef, -1);
    EXPECT_EQ(e.bounds.right, 20000 - m.hx) << "slid inward";
    EXPECT_EQ(e.bounds.right - e.bounds.left, 1800) << "not shrunk";
    EXPECT_EQ(e.bounds.bottom - e.bounds.top, 400);
    EXPECT_EQ(Read(other).transformRef, -1);
    EXPECT_EQ(RefreshUndoItem(), 0) << "several objects: no undo";
}

// Turning and skewing about a reference point keeps that point of the object where it is on
// the page; a mirror follows the same rotation rule as the flip of the rotating tool. The
// centre of the box {1000, 1000, 3000, 2000} is (2000, 1500).
TEST_F(MovingToolsTest, ARotationAboutAReferencePointKeepsThatPointInPlace)
{
    struct Case {
        std::int16_t ref;
        ShortPoint page;  // where the reference point is and stays
        std::int32_t rotation, skew;
        std::int16_t flip;
        lc::ErrCode result;
        std::int32_t wantRotation;
        ShortRect wantBounds;  // {0, 0, 0, 0}: not checked
    } cases[] = {
        {kHandleCentre, {2000, 1500}, 0, 0, 0, lc::kNoErr, 0, {1000, 1000, 3000, 2000}},
        {kHandleCentre, {2000, 1500}, 90000, 0, 0, lc::kNoErr, 90000, {1500, 500, 2500, 2500}},
        {kHandleTopLeft, {1000, 1000}, 90000, 0, 0, lc::kNoErr, 90000, {1000, -1000, 2000, 1000}},
        {kHandleBottomRight, {3000, 2000}, 180000, 0, 0, lc::kNoErr, 180000,
         {3000, 2000, 5000, 3000}},
        {kHandleCentre, {2000, 1500}, 0, 45000, 0, lc::kNoErr, 0, {}},
        {kHandleLeft, {1000, 1500}, 0, 0, kFlipLeftRight, lc::kNoErr, 180000,
         {-1000, 1000, 1000, 2000}},
        {kHandleTop, {2000, 1000}, 0, 0, kFlipTopBottom, lc::kNoErr, 0, {1000, 0, 3000, 1000}},
        {40, {2000, 1500}, 90000, 0, 0, -1, 0, {}},
        {18, {2000, 1500}, 90000, 0, 0, -1, 0, {}},
        {kHandleCentre, {2000, 1500}, 0, 0, kFlipLeftRight, lc::kNoErr, 180000,
         {1000, 1000, 3000, 2000}},
    };
    const std::int32_t box = Box({1000, 1000, 3000, 2000});
    for (const Case& c : cases) {
        SEGMENT r = Read(box);
        SEGXFORM x = Xform(box);
        const SEGMENT stored = r;
        const lc::ErrCode err =
            RotateSegmentAtRefPoint(&r, &x, c.ref, c.page, c.rotation, c.skew, c.flip, false);
        ASSERT_EQ(err, c.result) << "ref " << c.ref << " rotation " << c.rotation;
        if (err != lc::kNoErr) {
            EXPECT_EQ(r.bounds, stored.bounds);
            continue;
        }
        EXPECT_EQ(x.rotation, c.wantRotation) << "ref " << c.ref;
        EXPECT_EQ(x.skew, c.skew);
        EXPECT_EQ(x.flip, c.flip != 0 ? 1 : 0);
        if (c.wantBounds != ShortRect{}) {
            EXPECT_EQ(r.bounds, c.wantBounds) << "ref " << c.ref << " rotation " << c.rotation;
        }
        // The reference point of the base rectangle lands on its page point.
        DMATRIX m;
        BuildSegDMatrix(x, m);
        ShortPoint basePoint{};
        ASSERT_TRUE(HandlePointOnRect(x.baseRect, c.ref, &basePoint));
        ASSERT_TRUE(XformPointD(basePoint, m));
        EXPECT_NEAR(basePoint.h, c.page.h, 1) << "ref " << c.ref;
        EXPECT_NEAR(basePoint.v, c.page.v, 1) << "ref " << c.ref;
        EXPECT_EQ(Read(box).bounds, stored.bounds) << "only the copies change";
    }

    // Written through the single form and turned again: 30 degrees mirrored left-right is 150
    // and flagged, mirrored again 30 and clear; a turn to the angle it has writes nothing.
    SEGMENT r = Read(box);
    SEGXFORM x = Xform(box);
    ASSERT_EQ(RotateSegmentAtRefPoint(&r, &x, kHandleCentre, {2000, 1500}, 30000, 0, 0, false),
              lc::kNoErr);
    ASSERT_EQ(SetSegmentsTransform(r, x, false, Xform(box), 6), lc::kNoErr);
    EXPECT_EQ(Xform(box).rotation, 30000);
    for (const auto& [rotation, flag] : {std::pair{150000, 1}, std::pair{30000, 0}}) {
        r = Read(box);
        x = Xform(box);
        ASSERT_EQ(RotateSegmentAtRefPoint(&r, &x, kHandleCentre, {2000, 1500}, x.rotation, 0, 1,
                                          false),
                  lc::kNoErr);
        ASSERT_EQ(SetSegmentsTransform(r, x, false, Xform(box), 6), lc::kNoErr);
        EXPECT_EQ(Xform(box).rotation, rotation);
        EXPECT_EQ(Xform(box).flip, flag);
    }
    r = Read(box);
    x = Xform(box);
    const SEGXFORM same = x;
    EXPECT_EQ(RotateSegmentAtRefPoint(&r, &x, kHandleCentre, {0, 0}, x.rotation, 0, 0, false),
              lc::kNoErr);
    EXPECT_EQ(x.refPoint, same.refPoint);

    // A line turns about the page point; one pushed past the pasteboard answers 11, an
    // in-line graphic 13.
    SEGMENT line{};
    line.flags = kSegKindLine;
    line.line.start = ShortPoint(1000, 1000);
    line.line.end = ShortPoint(3000, 1000);
    line.bounds = ShortRect{1000, 1000, 3000, 1000};
    SEGXFORM lx{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &line, &lx), lc::kNoErr);
    SEGMENT turned = line;
    SEGXFORM tx = lx;
    ASSERT_EQ(RotateSegmentAtRefPoint(&turned, &tx, 0, {2000, 1000}, 90000, 0, 0, false),
              lc::kNoErr);
    EXPECT_EQ(turned.bounds, (ShortRect{2000, 0, 2000, 2000}));
    SEGMENT far = line;
    SEGXFORM fx = lx;
    EXPECT_EQ(RotateSegmentAtRefPoint(&far, &fx, 0, {1000, 1000}, -90000, 0, 0, false),
              lc::kNoErr);
    far = line;
    far.line.end = ShortPoint(19000, 1000);
    far.bounds = ShortRect{1000, 1000, 19000, 1000};
    const SEGMENT farBefore = far;
    EXPECT_EQ(RotateSegmentAtRefPoint(&far, &fx, 0, {1000, 1000}, 90000, 0, 0, false),
              kXformOutOfRange);
    EXPECT_EQ(far.line.end, farBefore.line.end);
    far.flags |= kSegNoFraming;
    EXPECT_EQ(RotateSegmentAtRefPoint(&far, &fx, 0, {1000, 1000}, 90000, 0, 0, false),
              kXformTooLarge);
}

// A polygon turned for the first time gets its base rectangle centred and a working copy of
// its vertices: the stored list stays as it was for the undo.
TEST_F(MovingToolsTest, APolygonTurnedAtAReferencePointWorksOnACopyOfItsVertices)
{
    const std::int32_t poly = Box({1000, 1000, 2000, 2000}, true, kSegKindPolygon);
    std::int16_t id = -1;
    HSTORELIST list = 0;
    const std::vector<ShortPoint> points = {{1000, 1000}, {2000, 1000}, {1500, 2000}};
    ASSERT_EQ(NewPointList(CurrentPub().store, 1, &id, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0,
                            points.data()),
              lc::kNoErr);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    Change(poly, [id](SEGMENT* s) { s->polygon.pointListId = id; });
    SEGMENT r = Read(poly);
    SEGXFORM x = Xform(poly);
    ASSERT_EQ(RotateSegmentAtRefPoint(&r, &x, kHandleCentre, {1500, 1500}, 90000, 0, 0, false),
              lc::kNoErr);
    EXPECT_NE(r.polygon.pointListId, id) << "a working copy";
    EXPECT_EQ(x.baseRect, (ShortRect{-500, -500, 500, 500}));
    std::vector<ShortPoint> stored, copy;
    ASSERT_EQ(ReadStoredPoints(id, &stored), lc::kNoErr);
    ASSERT_EQ(ReadStoredPoints(r.polygon.pointListId, &copy), lc::kNoErr);
    EXPECT_EQ(stored, points);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[0], ShortPoint(-500, -500));
    EXPECT_EQ(copy[2], ShortPoint(0, 500));
    // A turn that cannot be made leaves the record naming its own vertices.
    r = Read(poly);
    x = Xform(poly);
    EXPECT_EQ(RotateSegmentAtRefPoint(&r, &x, kHandleCentre, {19900, 1500}, 90000, 0, 0, false),
              kXformOutOfRange);
    EXPECT_EQ(r.polygon.pointListId, id);
}

// Scaling a turned box about a new centre, in page axes: every corner keeps its offset from
// the centre scaled by (sx, sy), the centre lands on the point given; an even scale keeps the
// turn. A scale that leaves the page space changes nothing.
TEST_F(MovingToolsTest, ScalingATransformAboutANewCentreMovesEveryCorner)
{
    const std::int32_t box = Box({1000, 1000, 2000, 1600});
    Turn(box, 30000);
    const Quad before = CornersOf(Xform(box));
    const double c0x = (before.points[0].h + before.points[2].h) / 2.0;
    const double c0y = (before.points[0].v + before.points[2].v) / 2.0;
    struct Case {
        double sx, sy;
        ShortPoint centre;
    } cases[] = {
        {2.0, 1.0, {5000, 5000}},
        {1.0, 0.5, {1500, 1300}},
        {1.5, 1.5, {0, 0}},
    };
    for (const Case& c : cases) {
        SEGMENT r = Read(box);
        SEGXFORM x = Xform(box);
        ASSERT_EQ(ScaleSegXformAbout(&r, &x, c.centre, c.sx, c.sy), lc::kNoErr);
        const Quad q = CornersOf(x);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.points[i].h, c.centre.h + c.sx * (before.points[i].h - c0x), 2)
                << "corner " << i << " scale " << c.sx << "," << c.sy;
            EXPECT_NEAR(q.points[i].v, c.centre.v + c.sy * (before.points[i].v - c0y), 2)
                << "corner " << i << " scale " << c.sx << "," << c.sy;
        }
        if (c.sx == c.sy) {
            EXPECT_NEAR(x.rotation, 30000, 1);
        }
        ShortRect b{};
        QuadToBounds(q, b);
        EXPECT_EQ(r.bounds, b);
    }
    SEGMENT r = Read(box);
    SEGXFORM x = Xform(box);
    const SEGMENT stale = r;
    EXPECT_EQ(ScaleSegXformAbout(&r, &x, {30000, 30000}, 40.0, 40.0), -1);
    EXPECT_EQ(r.bounds, stale.bounds);
}

// A group that keeps a turn of its own: removing it turns the members back about the
// centre of the group's bounds and clears the group's transform; a change a member cannot
// take leaves every member as it was.
TEST_F(MovingToolsTest, RemovingAGroupsTransformTurnsItsMembersBack)
{
    const std::int32_t a = Box({1000, 1000, 2000, 1500});
    const std::int32_t b = Box({3000, 1200, 4000, 2000});
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    std::int32_t header = -1;
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(Page()));
    for (std::int32_t i = 0; i < n && header < 0; ++i) {
        SEGMENT s;
        ASSERT_EQ(FSReadBytes(Page(), i, 1, &s), lc::kNoErr);
        if (GetSegKind(s) == kSegKindGroup && s.groupKey == s.key)
            header = s.key;
    }
    ASSERT_GE(header, 0);
    const ShortRect aBefore = Read(a).bounds, bBefore = Read(b).bounds;
    // The members turned a quarter about the group's centre (2500, 1500), the group keeping
    // the turn.
    const ShortPoint centre(2500, 1500);
    ASSERT_EQ(RotateSelectedSegs(90000, centre), lc::kNoErr);
    ASSERT_EQ(Xform(a).rotation, 90000);
    SEGMENT g = Read(header);
    SEGMENT carrier = g;
    carrier.transformRef = -1;
    SEGXFORM gx{};
    gx.rotation = 90000;
    gx.baseRect = g.bounds;
    gx.refPoint = ShortPoint(g.bounds.left, g.bounds.top);
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &gx, &carrier), lc::kNoErr);
    Change(header, [&](SEGMENT* s) { s->group.transformRef = carrier.transformRef; });
    ASSERT_TRUE(AnySelectedGroupTransformed());

    // A change a member cannot take: nothing moves.
    SEGXFORM from{}, to{};
    from.baseRect = to.baseRect = ShortRect{0, 0, 100, 100};
    to.refPoint = ShortPoint(30000, 0);
    const SEGMENT aTurned = Read(a);
    EXPECT_EQ(TransformGroupMembers(header, to, from), kXformOutOfRange);
    EXPECT_EQ(Read(a).bounds, aTurned.bounds);

    bool changed = false;
    ASSERT_EQ(RemoveGroupTransforms(&changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Turns(Xform(a).rotation), 0);
    EXPECT_EQ(Turns(Xform(b).rotation), 0);
    for (const auto& [key, want] : {std::pair{a, aBefore}, std::pair{b, bBefore}}) {
        const ShortRect now = Read(key).bounds;
        EXPECT_NEAR(now.left, want.left, 2) << key;
        EXPECT_NEAR(now.top, want.top, 2) << key;
        EXPECT_NEAR(now.right, want.right, 2) << key;
        EXPECT_NEAR(now.bottom, want.bottom, 2) << key;
    }
    g = Read(header);
    const std::int32_t groupRef = g.group.transformRef;  // packed: copied out
    const std::int32_t ownRef = g.transformRef;
    EXPECT_EQ(groupRef, -1);
    EXPECT_EQ(ownRef, -1);
    EXPECT_FALSE(AnySelectedGroupTransformed());
    ASSERT_EQ(RemoveGroupTransforms(&changed), lc::kNoErr);
    EXPECT_FALSE(changed);
}

// The rotating tool's Ctrl turn of one object: about its own centre, which stays exactly;
// a selection of two is not one object.
TEST_F(MovingToolsTest, OneObjectTurnsAboutItsOwnCentre)
{
    const std::int32_t box = Box({1000, 1000, 2001, 1601});
    Turn(box, 20000);
    const SEGXFORM x = Xform(box);
    DMATRIX m;
    BuildSegDMatrix(x, m);
    ShortPoint centre{};
    ASSERT_TRUE(HandlePointOnRect(x.baseRect, kHandleCentre, &centre));
    ASSERT_TRUE(XformPointD(centre, m));
    ShortPoint pivot{};
    ASSERT_EQ(RotateSelectedSegAtCentre(45000, &pivot), lc::kNoErr);
    EXPECT_EQ(pivot, centre);
    const SEGXFORM after = Xform(box);
    EXPECT_EQ(after.rotation, 65000);
    BuildSegDMatrix(after, m);
    ShortPoint now{};
    ASSERT_TRUE(HandlePointOnRect(after.baseRect, kHandleCentre, &now));
    ASSERT_TRUE(XformPointD(now, m));
    EXPECT_EQ(now, centre);
    Box({5000, 5000, 5500, 5500});
    EXPECT_EQ(RotateSelectedSegAtCentre(45000, &pivot), lc::kErrRefused);
    EXPECT_EQ(Xform(box).rotation, 65000);
}

// Shift on a group's handle keeps its aspect (here 1 : 3, a group 3000 wide and 1000 high):
// a corner's width follows the dragged height unless that passes the limits, when the height
// follows the width; a side's other size is centred on the anchor's line.
TEST_F(MovingToolsTest, ShiftKeepsAGroupsAspect)
{
    const ShortRect limits{0, 0, 10000, 10000};
    struct Case {
        std::int16_t ref;
        ShortPoint anchor, handle;
        double aspect;
        ShortRect want;
    } cases[] = {
        {kHandleBottomRight, {1000, 1000}, {7000, 2500}, 1.0 / 3, {1000, 1000, 5500, 2500}},
        {kHandleBottomRight, {1000, 1000}, {2000, 8000}, 1.0 / 3, {1000, 1000, 10000, 4000}},
        {kHandleTopLeft, {4000, 2000}, {2500, 1500}, 1.0 / 3, {2500, 1500, 4000, 2000}},
        {kHandleTopRight, {1000, 2000}, {9000, -500}, 1.0 / 3, {1000, 0, 7000, 2000}},
        {kHandleRight, {1000, 1500}, {7000, 1700}, 1.0 / 3, {1000, 500, 7000, 2500}},
        {kHandleBottom, {2500, 1000}, {2900, 1600}, 1.0 / 3, {1600, 1000, 3400, 1600}},
        {kHandleBottomRight, {1000, 1000}, {3000, 1200}, 0.0, {1000, 1000, 3000, 1200}},
    };
    for (const Case& c : cases) {
        ShortPoint p = c.handle;
        EXPECT_EQ(ConstrainGroupAspect(c.anchor, &p, c.ref, c.aspect, limits), c.want)
            << "ref " << c.ref << " to " << c.handle.h << "," << c.handle.v;
    }
}

// A pan with the cropping tool is offered as the crop's undo (10214), flips to its redo
// (10215) and back, the crop following; only the first text of a pair retitles it.
TEST_F(MovingToolsTest, ACropAndAResizeOfferTheirOwnUndoTexts)
{
    const std::int32_t image = Box({1000, 1000, 2000, 2000}, true, kSegKindImage);
    Change(image, [](SEGMENT* s) {
        s->graphic.rect32 = ShortRect{100, 100, 200, 200};
        s->graphic.rect40 = ShortRect{0, 0, 300, 300};
    });
    ASSERT_EQ(PanCropOf(Page(), FSIndexOfId(Page(), image), 300, 0, 6), lc::kNoErr);
    const ShortRect panned = Read(image).graphic.rect32;
    EXPECT_EQ(panned, (ShortRect{70, 100, 170, 200}));
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringCrop);
    EXPECT_EQ(RefreshUndoItem(), kUndoStringCrop);
    std::int16_t state = 6;
    RunUndoHooks(&state);
    EXPECT_EQ(Read(image).graphic.rect32, (ShortRect{100, 100, 200, 200}));
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringCrop);
    RunUndoHooks(&state);
    EXPECT_EQ(Read(image).graphic.rect32, panned);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringCrop);

    bool undo = true;
    EXPECT_TRUE(IsTransformUndoString(10217, &undo));
    EXPECT_FALSE(undo);
    EXPECT_FALSE(IsTransformUndoString(10255, nullptr));
    RetitleTransformUndo(kRedoStringShapeResize);  // a redo text: nothing
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringCrop);
}

// Clearing the marks of the selection: plain objects and a selected group come out with no
// selection bit left, the unselected object as it was.
TEST_F(MovingToolsTest, ClearingTheSelectedMarksLeavesNothingSelected)
{
    const std::int32_t a = Box({1000, 1000, 2000, 1500});
    const std::int32_t b = Box({3000, 1200, 4000, 2000});
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    const std::int32_t c = Box({5000, 1000, 6000, 1500});
    const std::int32_t d = Box({7000, 1000, 8000, 1500}, false);
    Change(c, [](SEGMENT* s) { s->flags |= kSegHandlesShown; });
    ASSERT_TRUE(IsSegmentSelected(Read(a)));
    ASSERT_EQ(ClearSelectedMarks(), lc::kNoErr);
    const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(Page()));
    for (std::int32_t i = 0; i < n; ++i) {
        SEGMENT s;
        ASSERT_EQ(FSReadBytes(Page(), i, 1, &s), lc::kNoErr);
        const std::int32_t key = s.key;
        EXPECT_EQ(s.flags & (kSegSelected | kSegHandlesShown), 0) << key;
        if (GetSegKind(s) != kSegKindGroup) {
            EXPECT_FALSE(IsSegmentSelected(s)) << key;
        }
    }
    EXPECT_EQ(Read(d).bounds, (ShortRect{7000, 1000, 8000, 1500}));
    const std::int32_t groupA = Read(a).groupKey, groupB = Read(b).groupKey;  // packed: copied
    EXPECT_EQ(groupB, groupA) << "still grouped";
}
