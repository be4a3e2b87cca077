#include "tools/CropDrag.h"
#include "tools/Guides.h"
#include "tools/HitTest.h"
#include "tools/ObjectResize.h"
#include "tools/RotationDrag.h"
#include "tools/SelectionMove.h"
#include "tools/TextWrap.h"
#include "tools/ShapeResize.h"
#include "tools/ToolDispatch.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "platform/win/Clock.h"
#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "store/Layers.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/NeutralServices.h"
#include "store/SegXformStore.h"
#include "store/services/EditServices.h"
#include "view/MouseTracking.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"
#include "view/tests/PubWindowFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using lc::win::InjectMouseButton;
using lc::win::InjectMouseMove;
using lc::win::MouseButton;

namespace {

// A message that locks the default layer when the drag loop dispatches it.
constexpr UINT kLockLayerMessage = WM_USER + 17;

LRESULT LockerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLockLayerMessage) {
        lc::IgnoreCode(SetLayerLocked(kDefaultLayerKey, 1), "the test checks the lock");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class MovingGestureTest : public pubwindowtest::PubWindowFixture {
protected:
    void SetUp() override
    {
        Build(600, 400, 0);
        ResetDragState();
        lc::IgnoreCode(ClearUndo(), "a fresh record");
        m_box = AddRedBox(pubwindowtest::SRect(1500, 1500, 3000, 2400));
        auto* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 0));
        ASSERT_NE(s, nullptr);
        s->flags |= kSegSelected;
        s->transformRef = -1;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
        UpdateWindow(m_window);
        Drain();
    }
    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    POINT Screen(POINT p) const
    {
        ClientToScreen(m_window, &p);
        return p;
    }
    SEGMENT Box() const
    {
        SEGMENT s;
        EXPECT_EQ(FSReadBytes(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 1, &s),
                  lc::kNoErr);
        return s;
    }
    // The device point of page point (x, y).
    static POINT Device(std::int16_t x, std::int16_t y)
    {
        return {PageToDeviceX(x), PageToDeviceY(y)};
    }
    // Press at `from`, the moves of `path` (a null point: the lock message posted there), the
    // release at the last point; the press event for the tool.
    LayoutEvent Gesture(POINT from, const std::vector<POINT>& path, unsigned mods = 0,
                        HWND locker = 0)
    {
        InjectMouseButton(MouseButton::Left, true, Screen(from), mods);
        MSG msg{};
        EXPECT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        POINT last = from;
        for (const POINT& p : path) {
            if (p.x == -9999) {
                PostMessageA(locker, kLockLayerMessage, 0, 0);
                continue;
            }
            InjectMouseMove(Screen(p), mods);
            last = p;
        }
        InjectMouseButton(MouseButton::Left, false, Screen(last), mods);
        LayoutEvent e{};
        e.kind = kHitSelectedBody;
        e.flags = kLayoutFlagMouse;
        e.x = static_cast<std::int16_t>(from.x);
        e.y = static_cast<std::int16_t>(from.y);
        e.pos = SEGPOS{m_pub.PageObjectsId(), FSIndexOfId(m_pub.PageObjects(), m_box), 1};
        return e;
    }
    // The in-line graphic of the story's first run with its record and own transform.
    SEGMENT StoredInline(const PubFixture::Story& story, SEGXFORM* x) const
    {
        SEGMENT seg{};
        HSTORELIST runs = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
        std::uint8_t* run = nullptr;
        EXPECT_EQ(FSReadElement(runs, 0, &run, nullptr), lc::kNoErr);
        if (run) {
            std::memcpy(&seg, run + kInlineRunSegmentAt, sizeof seg);
            std::memcpy(x, run + kInlineRunTransformAt, sizeof *x);
        }
        EXPECT_EQ(FSReleaseElement(runs), lc::kNoErr);
        EXPECT_EQ(FSCloseList(runs), lc::kNoErr);
        return seg;
    }
    // A story of one in-line graphic of kind `kind`, selected, in a text block on the page
    // (the box no longer selected): its base rectangle `base` with its own reference point
    // `ref`, a line from `ref` to `lineEnd`, a polygon with the vertex list `points`.
    PubFixture::Story AddSelectedInline(std::uint8_t kind, ShortRect base, ShortPoint ref,
                                        ShortPoint lineEnd = {}, std::int16_t points = -1)
    {
        const PubFixture::Story story = m_pub.AddStory({{3, true, 7, 0}});
        EXPECT_EQ(story.keys.size(), 1u);
        m_pub.AddTextBlock(m_pub.PageObjects(), story.id, 7, story.inlineId);
        HSTORELIST runs = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
        std::uint8_t* run = nullptr;
        EXPECT_EQ(FSReadElement(runs, 0, &run, nullptr), lc::kNoErr);
        auto* seg = reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt);
        seg->flags |= kSegSelected;
        SetSegKind(seg, kind);
        if (kind == kSegKindPolygon)
            seg->polygon.pointListId = points;
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(runs)), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(runs), lc::kNoErr);
        SEGXFORM x0{};
        SEGMENT record = StoredInline(story, &x0);
        x0.baseRect = base;
        x0.refPoint = ref;
        if (kind == kSegKindLine) {
            record.line.start = ref;
            record.line.end = lineEnd;
        }
        EXPECT_EQ(WriteSegGeometry(runs, 0, record, x0, true, story.id), lc::kNoErr);
        EXPECT_EQ(FSCloseList(runs), lc::kNoErr);
        auto* box = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 0));
        EXPECT_NE(box, nullptr);
        box->flags &= ~kSegSelected;
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
        UpdateWindow(m_window);
        Drain();
        return story;
    }
    // The press on the bottom-right handle of the story's in-line graphic (its page bounds
    // `bounds`), dragged 20 pixels right and 10 down.
    LayoutEvent CornerDragOfInline(const PubFixture::Story& story, const ShortRect& bounds)
    {
        const POINT corner = Device(bounds.right, bounds.bottom);
        LayoutEvent e = Gesture(
            corner, {POINT{corner.x + 8, corner.y + 4}, POINT{corner.x + 20, corner.y + 10}});
        e.kind = kHitHandle;
        e.part = static_cast<std::uint16_t>(MakeHitHandle(2, 2));
        e.pos = SEGPOS{story.inlineId, 0, 0};
        return e;
    }
    // The rotating tool pressed at `press` (device) on the object at `pos`, held still past
    // the hold time (virtual clock), the lever moved to `up`, the window probed there
    // (ProbeProc, mid-drag) and the button released there.
    void HeldStillRotation(POINT press, POINT up, SEGPOS pos);
    std::int32_t m_box = -1;
};

}  // namespace

// A drag at 100 % moves the box by the dragged pixels (15 units each), Shift locks the longer
// axis and holds still within 5 pixels, Undo puts it back; a release outside every window
// changes nothing and leaves the undo as it was.
TEST_F(MovingGestureTest, ADragMovesTheSelectionByTheDraggedDistance)
{
    const POINT start = Device(2000, 2000);
    struct Case {
        std::vector<POINT> path;  // offsets from the press
        unsigned mods;
        ShortPoint moved;  // page units
    } cases[] = {
        {{{5, 2}, {12, 6}, {20, 10}}, 0, ShortPoint(300, 150)},
        {{{3, 1}, {4, 3}}, lc::win::kModShift, ShortPoint(0, 0)},
        {{{10, 2}, {30, 8}}, lc::win::kModShift, ShortPoint(450, 0)},
        {{{2, 10}, {-4, -26}}, lc::win::kModShift, ShortPoint(0, -390)},
    };
    for (const Case& c : cases) {
        const ShortRect before = Box().bounds;
        std::vector<POINT> path;
        for (const POINT& d : c.path)
            path.push_back(POINT{start.x + d.x, start.y + d.y});
        LayoutEvent e = Gesture(start, path, c.mods);
        std::int16_t state = 6;
        TrackSelectionMove(&e, &state);
        Drain();
        const ShortRect after = Box().bounds;
        EXPECT_EQ(after.left - before.left, c.moved.h) << c.path.back().x << "," << c.path.back().y;
        EXPECT_EQ(after.top - before.top, c.moved.v) << c.path.back().x << "," << c.path.back().y;
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(CurrentUndo().undoString, kUndoStringMove);
        RunUndoHooks(&state);
        EXPECT_EQ(Box().bounds, before) << "undone";
        RunUndoHooks(&state);
        EXPECT_EQ(Box().bounds, after) << "redone";
        lc::IgnoreCode(CommitUndo(nullptr), "the next case");
    }
    // Released far outside the window: the box stays, nothing to undo.
    const ShortRect before = Box().bounds;
    lc::IgnoreCode(ClearUndo(), "no operation");
    LayoutEvent e =
        Gesture(start, {POINT{start.x + 40, start.y}, POINT{start.x - 3000, start.y - 3000}});
    std::int16_t state = 6;
    TrackSelectionMove(&e, &state);
    Drain();
    EXPECT_EQ(Box().bounds, before);
    EXPECT_NE(CurrentUndo().undoString, kUndoStringMove);
    EXPECT_EQ(RefreshUndoItem(), 0);
}

// A handle press names the hit test's handle (column + 8 x row): the bottom-right handle
// drags the bottom-right corner. A turned box is resized by the same handle in its own frame:
// the opposite corner stays where it is on the page, and Undo puts the box back.
TEST_F(MovingGestureTest, HandleDragsResizePlainAndTurnedShapes)
{
    const auto press = [&](LayoutEvent* e) {
        e->kind = kHitHandle;
        e->part = static_cast<std::uint16_t>(MakeHitHandle(2, 2));
    };
    const ShortRect before = Box().bounds;
    POINT corner = Device(before.right, before.bottom);
    LayoutEvent e = Gesture(corner, {POINT{corner.x + 8, corner.y + 4},
                                     POINT{corner.x + 20, corner.y + 10}});
    press(&e);
    std::int16_t state = 7;
    TrackHandleDrag(&e, &state);
    Drain();
    EXPECT_EQ(Box().bounds, (ShortRect{before.left, before.top, static_cast<std::int16_t>(before.right + 300),
                                       static_cast<std::int16_t>(before.bottom + 150)}));
    RunUndoHooks(&state);
    EXPECT_EQ(Box().bounds, before);
    lc::IgnoreCode(CommitUndo(nullptr), "the next gesture");

    // A quarter turn, then the bottom-right handle of the turned box.
    const POINT pivot = Device(2250, 1950);
    e = Gesture(pivot, {POINT{pivot.x, pivot.y - 10}, POINT{pivot.x, pivot.y - 100}});
    TrackRotationDrag(&e, &state);
    Drain();
    lc::IgnoreCode(CommitUndo(nullptr), "the turn stands");
    const SEGMENT turned = Box();
    SEGXFORM x{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &turned, &x), lc::kNoErr);
    ASSERT_EQ(x.rotation, 90000);
    DMATRIX m{};
    BuildSegDMatrix(x, m);
    ShortPoint handle(x.baseRect.right, x.baseRect.bottom);
    ShortPoint anchor(x.baseRect.left, x.baseRect.top);
    ASSERT_TRUE(XformPointD(handle, m));
    ASSERT_TRUE(XformPointD(anchor, m));
    corner = Device(handle.h, handle.v);
    e = Gesture(corner, {POINT{corner.x + 8, corner.y + 4}, POINT{corner.x + 20, corner.y + 10}});
    press(&e);
    ResizeShapeByHandle(&e, &state);
    Drain();
    const SEGMENT resized = Box();
    SEGXFORM y{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &resized, &y), lc::kNoErr);
    EXPECT_EQ(y.rotation, 90000);
    EXPECT_NE(y.baseRect, x.baseRect);
    DMATRIX n{};
    BuildSegDMatrix(y, n);
    ShortPoint stays(y.baseRect.left, y.baseRect.top);
    ShortPoint dragged(y.baseRect.right, y.baseRect.bottom);
    ASSERT_TRUE(XformPointD(stays, n));
    ASSERT_TRUE(XformPointD(dragged, n));
    EXPECT_NEAR(stays.h, anchor.h, 2);
    EXPECT_NEAR(stays.v, anchor.v, 2);
    EXPECT_NEAR(dragged.h, handle.h + 300, 2) << "the corner follows the mouse on the page";
    EXPECT_NEAR(dragged.v, handle.v + 150, 2);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringShapeResize);
    RunUndoHooks(&state);
    const SEGMENT back = Box();
    SEGXFORM z{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &back, &z), lc::kNoErr);
    EXPECT_EQ(z.baseRect, x.baseRect);
    EXPECT_EQ(back.bounds, turned.bounds);
    lc::IgnoreCode(CommitUndo(nullptr), "done");
}

// An in-line line turns its end points about their middle, and its undo puts them back.
TEST_F(MovingGestureTest, TheRotatingToolTurnsASelectedInlineLineAboutItsMiddle)
{
    const PubFixture::Story story = AddSelectedInline(kSegKindLine, ShortRect{0, 0, 600, 1},
                                                      ShortPoint(2400, 2100), ShortPoint(3000, 2100));
    SEGXFORM unused{};
    const SEGMENT before = StoredInline(story, &unused);
    ASSERT_EQ(before.line.start, ShortPoint(2400, 2100));
    const POINT middle = Device(2700, 2100);
    LayoutEvent e = Gesture(POINT{middle.x + 60, middle.y},
                            {POINT{middle.x + 40, middle.y - 40}, POINT{middle.x, middle.y - 60}});
    std::int16_t state = 13;
    TrackRotationDrag(&e, &state);
    Drain();
    const SEGMENT after = StoredInline(story, &unused);
    // Counter-clockwise on the screen: the start goes below the middle, the end above it.
    EXPECT_NEAR(after.line.start.h, 2700, 1);
    EXPECT_NEAR(after.line.start.v, 2400, 1);
    EXPECT_NEAR(after.line.end.h, 2700, 1);
    EXPECT_NEAR(after.line.end.v, 1800, 1);
    RunUndoHooks(&state);
    const SEGMENT undone = StoredInline(story, &unused);
    EXPECT_EQ(undone.line.start, before.line.start);
    EXPECT_EQ(undone.line.end, before.line.end);
}

// A handle drag on a selected in-line graphic resizes it in its own frame through its host's
// story, and Undo puts it back.
TEST_F(MovingGestureTest, AHandleDragResizesASelectedInlineGraphic)
{
    const PubFixture::Story story =
        AddSelectedInline(kSegKindBox, ShortRect{0, 0, 600, 900}, ShortPoint(2400, 2100));
    SEGXFORM before{};
    const ShortRect boundsBefore = StoredInline(story, &before).bounds;

    LayoutEvent e = CornerDragOfInline(story, boundsBefore);
    std::int16_t state = 7;
    TrackHandleDrag(&e, &state);
    Drain();
    SEGXFORM after{};
    const ShortRect boundsAfter = StoredInline(story, &after).bounds;
    const int widthBefore = before.baseRect.right - before.baseRect.left;
    const int heightBefore = before.baseRect.bottom - before.baseRect.top;
    EXPECT_EQ(after.baseRect.right - after.baseRect.left, widthBefore + 300);
    EXPECT_EQ(after.baseRect.bottom - after.baseRect.top, heightBefore + 150);
    // The top-left corner stays on the page.
    EXPECT_NEAR(boundsAfter.left, boundsBefore.left, 1);
    EXPECT_NEAR(boundsAfter.top, boundsBefore.top, 1);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringShapeResize);
    RunUndoHooks(&state);
    SEGXFORM undone{};
    const ShortRect boundsUndone = StoredInline(story, &undone).bounds;
    EXPECT_EQ(boundsUndone, boundsBefore);
    EXPECT_EQ(undone.baseRect, before.baseRect);
}

// The rotating tool turns a selected in-line graphic about its own centre by the lever's
// angle from there, through its host's story, as one undo step (10255, then 10256 to redo): a
// box turned a quarter lies on its side about the same centre; a line turns its end points.
TEST_F(MovingGestureTest, TheRotatingToolTurnsASelectedInlineGraphicAboutItsCentre)
{
    const PubFixture::Story story =
        AddSelectedInline(kSegKindBox, ShortRect{0, 0, 600, 900}, ShortPoint(2400, 2100));
    SEGXFORM before{};
    const ShortRect b0 = StoredInline(story, &before).bounds;
    const POINT centre = Device(static_cast<std::int16_t>((b0.left + b0.right) / 2),
                                static_cast<std::int16_t>((b0.top + b0.bottom) / 2));
    // Pressed right of the centre (the lever at 0), let go straight above it: a quarter turn.
    const POINT press{centre.x + 60, centre.y};
    LayoutEvent e =
        Gesture(press, {POINT{centre.x + 40, centre.y - 40}, POINT{centre.x, centre.y - 60}});
    std::int16_t state = 13;
    TrackRotationDrag(&e, &state);
    Drain();
    SEGXFORM after{};
    const ShortRect b1 = StoredInline(story, &after).bounds;
    EXPECT_EQ(after.rotation, 90000);
    EXPECT_NEAR(b1.right - b1.left, b0.bottom - b0.top, 2) << "on its side";
    EXPECT_NEAR(b1.bottom - b1.top, b0.right - b0.left, 2);
    EXPECT_NEAR(b1.left + b1.right, b0.left + b0.right, 2) << "about its centre";
    EXPECT_NEAR(b1.top + b1.bottom, b0.top + b0.bottom, 2);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);
    RunUndoHooks(&state);
    SEGXFORM undone{};
    EXPECT_EQ(StoredInline(story, &undone).bounds, b0);
    EXPECT_EQ(undone.rotation, 0);
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringRotate);
    RunUndoHooks(&state);
    SEGXFORM redone{};
    EXPECT_EQ(StoredInline(story, &redone).bounds, b1);
    EXPECT_EQ(redone.rotation, 90000);
    lc::IgnoreCode(CommitUndo(nullptr), "the next gesture");
}

// An in-line graphic keeps to the size its line can hold (edit/'s limit, 30240 units each
// way, stood in for here): a turn that would make its page bounds larger is refused and
// writes nothing, a turn that keeps them is made; the rotation drag's feedback refuses the
// same angles, so a release keeps the last angle that fits.
TEST_F(MovingGestureTest, AnInlineGraphicIsNotTurnedLargerThanItsLineCanHold)
{
    const EditServices* current = nullptr;
    const EditServices saved = GetServices(&current) == lc::kNoErr ? *current : NeutralEdit();
    EditServices limited = saved;
    limited.inlineExtentFits = [](std::int32_t w, std::int32_t h) {
        return w <= 30240 && h <= 30240;
    };
    ASSERT_EQ(RegisterServices(limited), lc::kNoErr);
    CurrentPubChange()->settings.pasteboardLimit = ShortRect{-30000, -30000, 30000, 30000};
    const PubFixture::Story story =
        AddSelectedInline(kSegKindBox, ShortRect{0, 0, 22000, 22000}, ShortPoint(-8000, -8000));
    SEGXFORM before{};
    const ShortRect b0 = StoredInline(story, &before).bounds;
    const ShortPoint centre(static_cast<std::int16_t>((b0.left + b0.right) / 2),
                            static_cast<std::int16_t>((b0.top + b0.bottom) / 2));
    struct Case {
        std::int32_t angle;
        bool turns;  // 22000 square: 30052 each way at 30 degrees, 30998 at 40, 31113 at 45
    } cases[] = {{45000, false}, {-40000, false}, {30000, true}, {90000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SEGXFORM x0{};
        const ShortRect from = StoredInline(story, &x0).bounds;
        const lc::ErrCode err = RotateSelectedSegs(c.angle, centre);
        SEGXFORM x1{};
        const ShortRect to = StoredInline(story, &x1).bounds;
        if (c.turns) {
            EXPECT_EQ(err, lc::kNoErr);
            EXPECT_EQ(x1.rotation, AddRotation(x0.rotation, c.angle));
        } else {
            EXPECT_NE(err, lc::kNoErr);
            EXPECT_EQ(to, from) << "nothing written";
            EXPECT_EQ(x1.rotation, x0.rotation);
        }
        EXPECT_LE(to.right - to.left, 30240);
        EXPECT_LE(to.bottom - to.top, 30240);
    }
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
}

// The shape tools' handle press on a selected in-line polygon or line resizes it in its own
// frame through its host's story, as one undo step: the polygon's vertices are scaled into a
// list of their own (the list before stays for the undo), the line's end moves.
TEST_F(MovingGestureTest, AnInlinePolygonOrLineTakesAHandleDrag)
{
    // The polygon's vertices fill its base rectangle.
    const std::vector<ShortPoint> pts = {{0, 0}, {600, 0}, {600, 900}, {0, 900}};
    std::int16_t points = -1;
    {
        HSTORELIST list = 0;
        ASSERT_EQ(NewPointList(m_pub.Store(), 1, &points, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, -2, 4, 0, pts.data()), lc::kNoErr);
        ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    }
    const PubFixture::Story story = AddSelectedInline(
        kSegKindPolygon, ShortRect{0, 0, 600, 900}, ShortPoint(2400, 2100), {}, points);
    SEGXFORM before{};
    const SEGMENT polygon = StoredInline(story, &before);
    const auto pointsOf = [&](std::int16_t id) {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 0, &list), lc::kNoErr);
        std::vector<ShortPoint> out(FSGetListElementCount(list));
        if (!out.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::int32_t>(out.size()), out.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return out;
    };
    const std::vector<ShortPoint> centred = pointsOf(points);
    LayoutEvent e = CornerDragOfInline(story, polygon.bounds);
    std::int16_t state = 15;
    ResizeShapeByHandle(&e, &state);
    Drain();
    SEGXFORM after{};
    const SEGMENT resized = StoredInline(story, &after);
    EXPECT_EQ(after.baseRect.right - after.baseRect.left, 900);
    EXPECT_EQ(after.baseRect.bottom - after.baseRect.top, 1050);
    EXPECT_NEAR(resized.bounds.left, polygon.bounds.left, 1) << "the top-left corner stays";
    EXPECT_NEAR(resized.bounds.top, polygon.bounds.top, 1);
    ASSERT_NE(resized.polygon.pointListId, points);
    // The new vertices fill the new, centred base rectangle; the old ones are as they were.
    const std::vector<ShortPoint> scaled = pointsOf(resized.polygon.pointListId);
    ASSERT_FALSE(scaled.empty());
    ShortRect filled(scaled[0], scaled[0]);
    for (ShortPoint p : scaled)
        filled += p;
    EXPECT_EQ(filled, after.baseRect);
    EXPECT_EQ(pointsOf(points), centred);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringShapeResize);
    RunUndoHooks(&state);
    SEGXFORM undone{};
    const SEGMENT back = StoredInline(story, &undone);
    EXPECT_EQ(back.bounds, polygon.bounds);
    EXPECT_EQ(back.polygon.pointListId, points);
    EXPECT_EQ(undone.baseRect, before.baseRect);
    EXPECT_EQ(pointsOf(points), centred);
    // Redone: the geometry as the drag left it, its vertices not moved again.
    RunUndoHooks(&state);
    SEGXFORM redone{};
    const SEGMENT again = StoredInline(story, &redone);
    EXPECT_EQ(again.bounds, resized.bounds);
    EXPECT_EQ(redone.baseRect, after.baseRect);
    EXPECT_EQ(pointsOf(again.polygon.pointListId), scaled);
    lc::IgnoreCode(CommitUndo(nullptr), "the next gesture");
    {
        HSTORELIST runs = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
        std::uint8_t* run = nullptr;
        ASSERT_EQ(FSReadElement(runs, 0, &run, nullptr), lc::kNoErr);
        reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt)->flags &= ~kSegSelected;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(runs)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(runs), lc::kNoErr);
        ASSERT_EQ(FSCloseList(runs), lc::kNoErr);
    }

    // A line: its right end dragged on.
    const PubFixture::Story lineStory = AddSelectedInline(
        kSegKindLine, ShortRect{0, 0, 600, 1}, ShortPoint(2400, 2100), ShortPoint(3000, 2100));
    SEGXFORM unused{};
    const SEGMENT line = StoredInline(lineStory, &unused);
    const POINT end = Device(3000, 2100);
    e = Gesture(end, {POINT{end.x + 8, end.y}, POINT{end.x + 20, end.y}});
    e.kind = kHitHandle;
    e.part = static_cast<std::uint16_t>(MakeHitHandle(2, 1));
    e.pos = SEGPOS{lineStory.inlineId, 0, 0};
    state = 9;
    ResizeShapeByHandle(&e, &state);
    Drain();
    const SEGMENT longer = StoredInline(lineStory, &unused);
    EXPECT_EQ(longer.line.start, line.line.start);
    EXPECT_EQ(longer.line.end, ShortPoint(3300, 2100));
    RunUndoHooks(&state);
    const SEGMENT lineBack = StoredInline(lineStory, &unused);
    EXPECT_EQ(lineBack.line.end, line.line.end);
}

// The cropping tool's handle press names the hit test's handle too: the picture's
// bottom-right handle crops from the right and the bottom (10214 to undo).
TEST_F(MovingGestureTest, TheCroppingToolCropsByTheHandlePressed)
{
    {
        auto* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 0));
        ASSERT_NE(s, nullptr);
        s->flags = static_cast<std::uint16_t>((s->flags & ~kSegKindMask) | kSegKindImage);
        s->graphic.rect32 = ShortRect{0, 0, 100, 60};
        s->graphic.rect40 = ShortRect{0, 0, 100, 60};
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    }
    const ShortRect before = Box().bounds;
    const POINT corner = Device(before.right, before.bottom);
    LayoutEvent e = Gesture(corner, {POINT{corner.x - 8, corner.y - 4},
                                     POINT{corner.x - 20, corner.y - 10}});
    e.kind = kHitHandle;
    e.part = static_cast<std::uint16_t>(MakeHitHandle(2, 2));
    std::int16_t state = 26;
    TrackSegDrag(&state, &e);
    Drain();
    EXPECT_EQ(Box().bounds, (ShortRect{before.left, before.top, static_cast<std::int16_t>(before.right - 300),
                                       static_cast<std::int16_t>(before.bottom - 150)}));
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringCrop);
    lc::IgnoreCode(CommitUndo(nullptr), "done");
}

// The rotating tool: a lever straight up turns the box a quarter turn about the press point
// (10255 to undo, 10256 to redo); a release in the dead zone records a 0 rotation; a layer
// locked during the drag turns nothing and records nothing.
TEST_F(MovingGestureTest, TheRotatingToolTurnsTheBoxAboutThePress)
{
    const POINT pivot = Device(2250, 1950);  // the box's middle
    const ShortRect before = Box().bounds;
    LayoutEvent e = Gesture(pivot, {POINT{pivot.x, pivot.y - 10}, POINT{pivot.x, pivot.y - 100}});
    std::int16_t state = 13;
    TrackRotationDrag(&e, &state);
    Drain();
    SEGMENT s = Box();
    SEGXFORM x{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
    EXPECT_EQ(x.rotation, 90000);
    EXPECT_NEAR(s.bounds.right - s.bounds.left, before.bottom - before.top, 2)
        << "turned on its side";
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);
    RunUndoHooks(&state);
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringRotate);
    s = Box();
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
    EXPECT_EQ(x.rotation, 0);
    EXPECT_NEAR(s.bounds.left, before.left, 1);
    EXPECT_NEAR(s.bounds.bottom, before.bottom, 1);
    lc::IgnoreCode(CommitUndo(nullptr), "the next gesture");

    const ShortRect still = Box().bounds;
    e = Gesture(pivot, {POINT{pivot.x + 10, pivot.y - 5}});
    TrackRotationDrag(&e, &state);
    Drain();
    EXPECT_EQ(Box().bounds, still);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate) << "a rotation by 0, recorded";
    EXPECT_EQ(CurrentUndo().move.delta[0], 0);
    lc::IgnoreCode(ClearUndo(), "the next gesture");

    WNDCLASSA wc{};
    wc.lpfnWndProc = &LockerProc;
    wc.lpszClassName = "MovingGestureLocker";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND locker =
        CreateWindowExA(0, "MovingGestureLocker", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    ASSERT_NE(locker, 0u);
    e = Gesture(pivot,
                {POINT{pivot.x, pivot.y - 60}, POINT{-9999, 0}, POINT{pivot.x, pivot.y - 100}}, 0,
                locker);
    TrackRotationDrag(&e, &state);
    Drain();
    EXPECT_EQ(IsLayerLocked(kDefaultLayerKey), 1) << "the layer was locked during the drag";
    EXPECT_EQ(Box().bounds, still);
    EXPECT_EQ(RefreshUndoItem(), 0) << "nothing to undo";
    DestroyWindow(locker);
}

namespace {

// What the window showed mid-drag at the probe point, and the window the release comes from.
COLORREF g_probed = CLR_INVALID;
POINT g_probe{};
HWND g_pub = 0;
std::int32_t g_probedKey = -1;        // the object whose flags the probe reads
std::uint16_t g_probedFlags = 0xFFFF;
std::int16_t g_probedInline = -1;     // or the in-line list whose first graphic it reads
HSTORE g_probedStore = 0;
constexpr UINT kProbeMessage = WM_USER + 18;

LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbeMessage) {
        const HDC dc = GetDC(g_pub);
        g_probed = GetPixel(dc, g_probe.x, g_probe.y);
        ReleaseDC(g_pub, dc);
        if (const HSTORELIST page = CurrentPub().pageObjects; page != 0 && g_probedKey != -1) {
            SEGMENT s;
            if (FSReadBytes(page, FSIndexOfId(page, g_probedKey), 1, &s) == lc::kNoErr)
                g_probedFlags = s.flags;
        }
        HSTORELIST runs = 0;
        if (g_probedInline != -1 && FSOpenList(g_probedStore, g_probedInline, 0, &runs) == lc::kNoErr) {
            std::uint8_t* run = nullptr;
            if (FSReadElement(runs, 0, &run, nullptr) == lc::kNoErr) {
                SEGMENT s;
                std::memcpy(&s, run + kInlineRunSegmentAt, sizeof s);
                g_probedFlags = s.flags;
                lc::IgnoreCode(FSReleaseElement(runs), "read");
            }
            lc::IgnoreCode(FSCloseList(runs), "read");
        }
        const POINT at{static_cast<LONG>(static_cast<std::int16_t>(LOWORD(lParam))),
                       static_cast<LONG>(static_cast<std::int16_t>(HIWORD(lParam)))};
        PostMessageA(g_pub, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void MovingGestureTest::HeldStillRotation(POINT press, POINT up, SEGPOS pos)
{
    g_pub = m_window;
    // Every test starts a fresh window system: the class is registered for this one.
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ProbeProc;
    wc.lpszClassName = "MovingGestureProbe";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND probe =
        CreateWindowExA(0, "MovingGestureProbe", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    ASSERT_NE(probe, 0u);
    InjectMouseButton(MouseButton::Left, true, Screen(press), 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    LayoutEvent e{};
    e.kind = kHitSelectedBody;
    e.flags = kLayoutFlagMouse;
    e.x = static_cast<std::int16_t>(press.x);
    e.y = static_cast<std::int16_t>(press.y);
    e.pos = pos;
    e.time = msg.time;
    // While the tool waits the time passes; then the lever goes up, the screen is probed and
    // the button comes up there.
    int idle = 0;
    lc::win::SetIdleDriver([&] {
        if (++idle > 1)
            return false;
        lc::win::AdvanceClock(600);
        PostMessageA(m_window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
        PostMessageA(probe, kProbeMessage, 0, MAKELPARAM(up.x, up.y));
        return true;
    });
    std::int16_t state = 13;
    TrackRotationDrag(&e, &state);
    lc::win::SetIdleDriver(nullptr);
    Drain();
    DestroyWindow(probe);
}

}  // namespace

// The text-wrap boundary turns with the box in the feedback: an angle at which the boundary
// would leave the pasteboard is not taken (the drag stays at the last angle that fitted, here
// none), while the same box without that boundary turns.
TEST_F(MovingGestureTest, TheRotationFeedbackKeepsTheWrapBoundaryOnThePasteboard)
{
    const ShortRect board = CurrentPub().settings.pasteboardLimit;
    const ShortRect box = Box().bounds;
    // The right side's standoff reaches far: turned a quarter about the middle it would rise
    // above the pasteboard's top, though unturned it stays inside on the right.
    const std::int16_t middleY = static_cast<std::int16_t>((box.top + box.bottom) / 2);
    const int reach = middleY - board.top + 200 - (box.right - box.left) / 2;
    ASSERT_LT(box.right + reach, board.right - 400) << "the fixture's pasteboard is too small";
    const POINT pivot = Device(static_cast<std::int16_t>((box.left + box.right) / 2), middleY);
    for (const bool wrapped : {true, false}) {
        SCOPED_TRACE(wrapped);
        {
            auto* s = reinterpret_cast<SEGMENT*>(
                FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 0));
            ASSERT_NE(s, nullptr);
            s->wrapMode = wrapped ? kWrapModeRect : kWrapModeNone;
            s->wrapListId = -1;
            s->wrapStandoffs[0] = s->wrapStandoffs[2] = s->wrapStandoffs[3] = 0;
            s->wrapStandoffs[1] = static_cast<std::int16_t>(reach);
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
        }
        UpdateWindow(m_window);
        Drain();
        LayoutEvent e = Gesture(pivot, {POINT{pivot.x, pivot.y - 10}, POINT{pivot.x, pivot.y - 100}});
        std::int16_t state = 13;
        TrackRotationDrag(&e, &state);
        Drain();
        SEGMENT s = Box();
        SEGXFORM x{};
        ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        EXPECT_EQ(x.rotation, wrapped ? 0 : 90000);
        if (!wrapped)
            RunUndoHooks(&state);
        lc::IgnoreCode(ClearUndo(), "the next case");
    }
}

// Held still half a second before the drag, the rotating tool shows the box's picture turned
// (inside the turned box, where outlines leave the screen white, the picture shows), and the
// release turns the box as the outlines would.
TEST_F(MovingGestureTest, HeldStillTheRotatingToolTurnsThePicture)
{
    const POINT pivot = Device(2250, 1950);  // the box's middle
    const POINT up{pivot.x, pivot.y - 100};
    g_probe = Device(2600, 1300);  // above the box, off the lever; inside it turned a quarter
    g_probed = CLR_INVALID;
    g_probedKey = m_box;
    ASSERT_EQ(At(g_probe.x, g_probe.y), RGB(255, 255, 255));
    {
        auto* s = reinterpret_cast<SEGMENT*>(
            FSLockElement(m_pub.PageObjects(), FSIndexOfId(m_pub.PageObjects(), m_box), 0));
        ASSERT_NE(s, nullptr);
        s->flags |= kSegHandlesShown;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    }
    HeldStillRotation(pivot, up,
                      SEGPOS{m_pub.PageObjectsId(), FSIndexOfId(m_pub.PageObjects(), m_box), 1});
    EXPECT_NE(g_probed, CLR_INVALID) << "probed mid-drag";
    EXPECT_NE(g_probed, RGB(255, 255, 255)) << "the turned picture shows";
    EXPECT_EQ(g_probedFlags & kSegHandlesShown, 0) << "no handles beside the turning picture";
    g_probedKey = -1;
    SEGMENT s = Box();
    EXPECT_NE(s.flags & kSegHandlesShown, 0) << "the handles are back";
    SEGXFORM x{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
    EXPECT_EQ(x.rotation, 90000);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);
}

// Held still over a selected in-line graphic, the rotating tool turns its picture without its
// handles, and they come back on the release.
TEST_F(MovingGestureTest, HeldStillTheInlineGraphicTurnsWithoutItsHandles)
{
    const PubFixture::Story story =
        AddSelectedInline(kSegKindBox, ShortRect{0, 0, 600, 900}, ShortPoint(2400, 2100));
    {
        HSTORELIST runs = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
        std::uint8_t* run = nullptr;
        ASSERT_EQ(FSReadElement(runs, 0, &run, nullptr), lc::kNoErr);
        auto* seg = reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt);
        seg->flags |= kSegHandlesShown;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(runs)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(runs), lc::kNoErr);
        ASSERT_EQ(FSCloseList(runs), lc::kNoErr);
    }
    SEGXFORM x0{};
    const ShortRect b0 = StoredInline(story, &x0).bounds;
    const POINT centre = Device(static_cast<std::int16_t>((b0.left + b0.right) / 2),
                                static_cast<std::int16_t>((b0.top + b0.bottom) / 2));
    const POINT press{centre.x + 60, centre.y};
    const POINT up{centre.x, centre.y - 60};
    g_probedFlags = 0xFFFF;
    g_probedInline = story.inlineId;
    g_probedStore = m_pub.Store();
    HeldStillRotation(press, up, SEGPOS{story.inlineId, 0, 0});
    g_probedInline = -1;
    EXPECT_NE(g_probedFlags, 0xFFFF) << "probed mid-drag";
    EXPECT_EQ(g_probedFlags & kSegHandlesShown, 0) << "no handles beside the turning picture";
    SEGXFORM x1{};
    const SEGMENT after = StoredInline(story, &x1);
    EXPECT_NE(after.flags & kSegHandlesShown, 0) << "the handles are back";
    EXPECT_EQ(x1.rotation, 90000);
    lc::IgnoreCode(CommitUndo(nullptr), "the next gesture");
}

// Held at the view's bottom edge the drag scrolls the view along: the box lands under the
// release on the scrolled page, farther than the pixels dragged.
TEST_F(MovingGestureTest, ADragAtTheViewsEdgeScrollsTheViewAlong)
{
    const ShortRect before = Box().bounds;
    const ShortPoint centreBefore = PageViewCenter();
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    const POINT start = Device(2000, 2000);
    const POINT edge{start.x, view.bottom - 1};
    ASSERT_GT(edge.y, start.y);
    LayoutEvent e = Gesture(start, {POINT{start.x, start.y + 10}, edge, edge, edge});
    std::int16_t state = 6;
    TrackSelectionMove(&e, &state);
    Drain();
    const ShortRect after = Box().bounds;
    EXPECT_EQ(after.left, before.left);
    EXPECT_GT(PageViewCenter().v, centreBefore.v) << "the view scrolled down";
    EXPECT_GT(after.top - before.top, (edge.y - start.y) * 15) << "beyond the dragged pixels";
    EXPECT_NEAR(DeviceToPageY(static_cast<std::int16_t>(edge.y)) - 2000, after.top - before.top,
                15)
        << "under the release on the scrolled page, within a pixel";
}

// With Ctrl the rotating tool turns the box about its own centre, wherever the press was:
// a press to the right of the centre and a lever brought straight above it turn a quarter,
// the centre stays exactly where it was, and the undo turns it back about that centre.
TEST_F(MovingGestureTest, WithCtrlTheRotatingToolTurnsAboutTheCentre)
{
    const ShortRect before = Box().bounds;
    const POINT centre = Device(2250, 1950);  // the box's middle
    const POINT press{centre.x + 100, centre.y};
    LayoutEvent e = Gesture(press, {POINT{centre.x + 60, centre.y - 60},
                                    POINT{centre.x, centre.y - 100}},
                            lc::win::kModControl);
    std::int16_t state = 13;
    TrackRotationDrag(&e, &state);
    Drain();
    SEGMENT s = Box();
    SEGXFORM x{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
    EXPECT_EQ(x.rotation, 90000);
    EXPECT_EQ((s.bounds.left + s.bounds.right) / 2, 2250);
    EXPECT_EQ((s.bounds.top + s.bounds.bottom) / 2, 1950);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringRotate);
    RunUndoHooks(&state);
    s = Box();
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
    EXPECT_EQ(x.rotation, 0);
    EXPECT_NEAR(s.bounds.left, before.left, 1);
    EXPECT_NEAR(s.bounds.top, before.top, 1);
    EXPECT_NEAR(s.bounds.right, before.right, 1);
    EXPECT_NEAR(s.bounds.bottom, before.bottom, 1);
}

namespace {

HWND g_otherPub = 0;
int g_drops = 0;
HWND g_dropTarget = 0;
ShortPoint g_dropPress{};

LRESULT OtherPubProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLockLayerMessage) {  // the publication closes during the drag
        DestroyWindow(window);
        g_otherPub = 0;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// A release over another publication's window hands the selection to the drop hook with that
// window and leaves the origin's objects where they were; a window closed during the drag is
// no target any more, and the drop changes nothing.
TEST_F(MovingGestureTest, ADropOnAnotherPublicationGoesToTheCopyAndAClosedOneChangesNothing)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &OtherPubProc;
    wc.lpszClassName = "MovingGestureOtherPub";
    ASSERT_NE(RegisterClassA(&wc), 0);
    g_drops = 0;
    const auto open = [] {
        g_otherPub = CreateWindowExA(0, "MovingGestureOtherPub", "other", WS_POPUP | WS_VISIBLE,
                                     900, 100, 300, 300, 0, 0, 0, nullptr);
        return g_otherPub;
    };
    ASSERT_NE(open(), 0u);
    SetPubWindowTest([](HWND w) { return w != 0 && w == g_otherPub; });
    SetSelectionDropHook([](const LayoutEvent*, ShortPoint press, HWND target, POINT) {
        ++g_drops;
        g_dropTarget = target;
        g_dropPress = press;
        return false;  // the copy engine is not there
    });
    const ShortRect before = Box().bounds;
    const ShortPoint centre = PageViewCenter();
    const ShortPoint scrolled = PageScrollPos();
    const POINT start = Device(2000, 2000);
    POINT over{1000, 200};
    ScreenToClient(m_window, &over);
    // Out through the window's right edge (where the view scrolls), held over the other
    // window a while, released there.
    const POINT edge{CurrentPub().viewGeometry.viewRect.right - 1, start.y};
    LayoutEvent e = Gesture(start, {POINT{start.x + 20, start.y}, edge, over, over, over});
    std::int16_t state = 6;
    TrackSelectionMove(&e, &state);
    Drain();
    EXPECT_EQ(g_drops, 1);
    EXPECT_EQ(PageViewCenter(), centre) << "the origin's view is where the drag found it";
    EXPECT_EQ(PageScrollPos(), scrolled);
    EXPECT_EQ(g_dropTarget, g_otherPub);
    // The press as it was pressed, whatever the view scrolled at its edge on the way out.
    EXPECT_NEAR(g_dropPress.h, 2000, 20);
    EXPECT_NEAR(g_dropPress.v, 2000, 20);
    EXPECT_EQ(Box().bounds, before) << "the origin's objects stay";
    EXPECT_EQ(RefreshUndoItem(), 0);

    // Closed while the mouse is on its way there.
    e = Gesture(start, {POINT{start.x + 20, start.y}, POINT{-9999, 0}, over}, 0, g_otherPub);
    TrackSelectionMove(&e, &state);
    Drain();
    EXPECT_EQ(g_otherPub, 0u);
    EXPECT_EQ(g_drops, 1) << "no drop on a closed publication";
    EXPECT_EQ(Box().bounds, before);
    EXPECT_EQ(RefreshUndoItem(), 0);
    SetSelectionDropHook(nullptr);
    SetPubWindowTest(nullptr);
}

namespace {

std::vector<ShortPoint>& Tracked()
{
    static std::vector<ShortPoint> tracked;
    return tracked;
}

}  // namespace

// Every move of a drag hands the offset so far to the control palette's live display.
TEST_F(MovingGestureTest, EveryMoveOfADragReportsItsOffsetToTheControlPalette)
{
    Tracked().clear();
    TheToolLoopHooks().controlPaletteTrackDelta = [](std::int16_t dx, std::int16_t dy) {
        Tracked().push_back(ShortPoint(dx, dy));
    };
    const POINT start = Device(2000, 2000);
    LayoutEvent e = Gesture(start, {POINT{start.x + 4, start.y}, POINT{start.x + 10, start.y + 2}});
    std::int16_t state = 6;
    TrackSelectionMove(&e, &state);
    Drain();
    TheToolLoopHooks().controlPaletteTrackDelta = nullptr;
    ASSERT_GE(Tracked().size(), 2u);
    EXPECT_EQ(Tracked().back(), ShortPoint(150, 30)) << "10 and 2 pixels at 15 units each";
}

// A guide dragged across the page follows the mouse as an inverted line that leaves nothing
// behind, and lies where it was let go; let go outside the pages, nothing is added.
TEST_F(MovingGestureTest, AGuideDragFollowsTheMouseAndLiesWhereItWasLetGo)
{
    const POINT start = Device(1000, 1000);
    const POINT end = Device(2000, 1000);
    const COLORREF before = At(end.x, end.y + 30);
    InjectMouseButton(MouseButton::Left, true, Screen(start), 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    InjectMouseMove(Screen(POINT{start.x + 20, start.y}), 0);
    InjectMouseMove(Screen(end), 0);
    InjectMouseButton(MouseButton::Left, false, Screen(end), 0);
    std::int16_t position = 0;
    ASSERT_TRUE(TrackGuideDrag(true, ShortPoint(static_cast<std::int16_t>(start.x),
                                                static_cast<std::int16_t>(start.y)),
                               &position));
    EXPECT_EQ(position, DeviceToPageX(static_cast<std::int16_t>(end.x))) << "within a pixel of 2000";
    EXPECT_NEAR(position, 2000, 15);
    EXPECT_EQ(At(end.x, end.y + 30), before) << "the line is gone after the drag";

    // Let go beyond the right page's edge (4000) in the pasteboard.
    const POINT outside = Device(4400, 1000);
    Drain();
    ResetDragState();
    InjectMouseButton(MouseButton::Left, true, Screen(start), 0);
    ASSERT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    InjectMouseMove(Screen(outside), 0);
    InjectMouseButton(MouseButton::Left, false, Screen(outside), 0);
    position = -1;
    EXPECT_FALSE(TrackGuideDrag(true, ShortPoint(static_cast<std::int16_t>(start.x),
                                                 static_cast<std::int16_t>(start.y)),
                                &position));
    EXPECT_EQ(position, -1) << outside.x << " view " << CurrentPub().viewGeometry.viewRect.right
                            << " page right " << PageToDeviceX(4000);
}
