#include "tools/ApplyTransform.h"
#include "tools/TextWrap.h"
#include "tools/ToolTransform.h"
#include "tools/ToolTransformCodes.h"
#include "tools/TransformUndo.h"
#include "tools/Undo.h"

#include "foundation/ItemTransform.h"
#include "foundation/Matrix.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/tests/PubFixture.h"
#include "view/WindowChildren.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class TransformUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 20000};
    }
    HSTORELIST Page() const { return m_pub.PageObjects(); }
    SEGMENT Read(std::int32_t key) const
    {
        SEGMENT s;
        EXPECT_EQ(FSReadBytes(Page(), FSIndexOfId(Page(), key), 1, &s), lc::kNoErr);
        return s;
    }
    bool ListExists(std::int16_t id) const
    {
        HSTORELIST list = 0;
        if (FSOpenList(m_pub.Store(), id, 0, &list) != lc::kNoErr)
            return false;
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return true;
    }
    // A selected box at `r` with a polygon wrap boundary around it.
    std::int32_t AddWrappedBox(ShortRect r)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        const std::vector<ShortPoint> pts = {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}};
        EXPECT_EQ(FSInsertBytes(list, -2, 4, 0, pts.data()), lc::kNoErr);
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        s_rect = r;
        s_wrap = id;
        return m_pub.AddObject(Page(), kSegKindBox, [](SEGMENT* s) {
            s->bounds = s_rect;
            s->flags |= kSegSelected;
            s->wrapMode = kWrapModePolygon;
            s->wrapOption = 4;
            s->wrapListId = s_wrap;
            s->transformRef = -1;
            s->line.strokeWeight = 64;
        });
    }

    static inline ShortRect s_rect{};
    static inline std::int16_t s_wrap = -1;
    PubFixture m_pub;
};

}  // namespace

// A resize recorded as the transform undo: undo gives back the geometry and lists before, redo
// the ones after, as often as asked; the record made final deletes the lists only the
// abandoned side named.
TEST_F(TransformUndoTest, UndoThenRedoGivesTheSameGeometry)
{
    const std::int32_t key = AddWrappedBox({1000, 1000, 1100, 1100});
    const SEGMENT before = Read(key);
    SEGXFORM xBefore{};
    xBefore.baseRect = before.bounds;
    xBefore.refPoint = ShortPoint(before.bounds.left, before.bounds.top);
    SEGMENT after = before;
    SEGXFORM xAfter = xBefore;
    const ShortRect start = before.bounds;
    ASSERT_EQ(TransformSegment(kHandleBottomRight, 100, 50, &after, &xAfter, &start,
                               TransformOptions{}),
              lc::kNoErr);
    ASSERT_NE(after.wrapListId, before.wrapListId);
    ASSERT_EQ(WriteSegGeometry(Page(), FSIndexOfId(Page(), key), after, xAfter, true),
              lc::kNoErr);
    RecordTransformUndo(6, before, xBefore, after, xAfter);
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringTransform);
    const SEGMENT resized = Read(key);
    EXPECT_EQ(resized.bounds, (ShortRect{1000, 1000, 1200, 1150}));

    std::int16_t toolState = 6;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RunUndoHooks(&toolState);
        SEGMENT s = Read(key);
        EXPECT_EQ(s.bounds, before.bounds);
        EXPECT_EQ(s.wrapListId, before.wrapListId);
        EXPECT_EQ(CurrentUndo().undoString, kRedoStringTransform);
        RunUndoHooks(&toolState);
        s = Read(key);
        EXPECT_EQ(s.bounds, resized.bounds);
        EXPECT_EQ(s.wrapListId, resized.wrapListId);
        ShortRect wrap{};
        ASSERT_EQ(GetWrapBoundaryBounds(&s, true, 0, &wrap), lc::kNoErr);
        EXPECT_EQ(wrap, (ShortRect{980, 985, 1220, 1165})) << "scaled with the box";
        EXPECT_EQ(CurrentUndo().undoString, kUndoStringTransform);
    }
    // Undone, then made final: the resized copy goes, the original boundary stays.
    RunUndoHooks(&toolState);
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    EXPECT_TRUE(ListExists(before.wrapListId));
    EXPECT_FALSE(ListExists(after.wrapListId));
}

TEST_F(TransformUndoTest, AMatrixMovesEndPointsReferencePointAndBoundary)
{
    // A quarter turn about the origin: (x, y) -> (-y, x).
    DMATRIX turn{0.0, 1.0, -1.0, 0.0, 0.0, 0.0};
    SEGMENT line{};
    SetSegKind(&line, kSegKindLine);
    line.wrapMode = kWrapModeNone;
    line.wrapListId = -1;
    line.transformRef = -1;
    line.line.start = ShortPoint(100, 0);
    line.line.end = ShortPoint(300, 0);
    SEGXFORM lx{};
    SEGMENT outLine{};
    SEGXFORM outLx{};
    ASSERT_EQ(ApplyMatrixToSegment(turn, line, lx, &outLine, &outLx), lc::kNoErr);
    EXPECT_EQ(outLine.line.start, ShortPoint(0, 100));
    EXPECT_EQ(outLine.line.end, ShortPoint(0, 300));

    // A wrapped box moved by (500, 200): bounds, reference point and boundary follow.
    const std::int32_t key = AddWrappedBox({1000, 1000, 1100, 1100});
    const SEGMENT box = Read(key);
    SEGXFORM bx{};
    bx.baseRect = box.bounds;
    bx.refPoint = ShortPoint(box.bounds.left, box.bounds.top);
    DMATRIX move{1.0, 0.0, 0.0, 1.0, 500.0, 200.0};
    SEGMENT moved{};
    SEGXFORM mx{};
    ASSERT_EQ(ApplyMatrixToSegment(move, box, bx, &moved, &mx), lc::kNoErr);
    EXPECT_EQ(mx.refPoint, ShortPoint(1500, 1200));
    EXPECT_EQ(moved.bounds, (ShortRect{1500, 1200, 1600, 1300}));
    EXPECT_NE(moved.wrapListId, box.wrapListId);
    ShortRect wrap{};
    ASSERT_EQ(GetWrapBoundaryBounds(&moved, true, 0, &wrap), lc::kNoErr);
    EXPECT_EQ(wrap, (ShortRect{1490, 1190, 1610, 1310}));
    // Thrown off the page space: refused, and no copy is left behind.
    DMATRIX far{1.0, 0.0, 0.0, 1.0, 40000.0, 0.0};
    const std::int16_t probeBefore = moved.wrapListId;
    EXPECT_EQ(ApplyMatrixToSegment(far, box, bx, &moved, &mx), -1);
    EXPECT_EQ(moved.wrapListId, probeBefore) << "outputs untouched";
    EXPECT_FALSE(ListExists(static_cast<std::int16_t>(probeBefore + 1)));
}

// One change of the whole selection, undone and redone: every selected object is mapped back
// and forth by the saved matrix (a boundary it no longer names is deleted), and the view goes
// back to its scroll position of each side.
TEST_F(TransformUndoTest, AWholeSelectionChangeIsUndoneAsOneMatrixWithItsView)
{
    const std::int32_t wrapped = AddWrappedBox({1000, 1000, 1100, 1100});
    const std::int32_t plain = AddWrappedBox({2000, 1000, 2300, 1200});
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), plain), 0));
        ASSERT_NE(s, nullptr);
        s->wrapMode = kWrapModeNone;
        s->wrapListId = -1;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    const SEGMENT wrappedBefore = Read(wrapped);
    const SEGMENT plainBefore = Read(plain);
    // The change as the selection's transform makes it: a move by (500, 200).
    SEGXFORM change{};
    change.refPoint = ShortPoint(500, 200);
    DMATRIX move;
    BuildSegDMatrix(change, move);
    for (const std::int32_t key : {wrapped, plain}) {
        const SEGMENT s = Read(key);
        SEGXFORM x{};
        ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        SEGMENT next{};
        SEGXFORM nextX{};
        ASSERT_EQ(ApplyMatrixToSegment(move, s, x, &next, &nextX), lc::kNoErr);
        ASSERT_EQ(WriteSegGeometry(Page(), FSIndexOfId(Page(), key), next, nextX, true),
                  lc::kNoErr);
    }
    SetPageScrollPos(ShortPoint(10, 20));
    RecordSelectionTransformUndo(6, change);
    TransformUndoRecord record = CurrentTransformUndo();
    record.viewAfter = ShortPoint(30, 40);   // the drag scrolled the view
    SetCurrentTransformUndo(record);
    SetPageScrollPos(ShortPoint(30, 40));
    const SEGMENT wrappedMoved = Read(wrapped);
    EXPECT_EQ(wrappedMoved.bounds, (ShortRect{1500, 1200, 1600, 1300}));

    std::int16_t toolState = 6;
    RunUndoHooks(&toolState);
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringTransform);
    EXPECT_EQ(Read(wrapped).bounds, wrappedBefore.bounds);
    EXPECT_EQ(Read(plain).bounds, plainBefore.bounds);
    EXPECT_EQ(PageScrollPos(), ShortPoint(10, 20));
    SEGMENT s = Read(wrapped);
    ShortRect wrap{};
    ASSERT_EQ(GetWrapBoundaryBounds(&s, true, 0, &wrap), lc::kNoErr);
    EXPECT_EQ(wrap, (ShortRect{990, 990, 1110, 1110}));
    EXPECT_FALSE(ListExists(wrappedMoved.wrapListId)) << "the superseded boundary is deleted";

    RunUndoHooks(&toolState);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringTransform);
    EXPECT_EQ(Read(wrapped).bounds, wrappedMoved.bounds);
    EXPECT_EQ(Read(plain).bounds, (ShortRect{2500, 1200, 2800, 1400}));
    EXPECT_EQ(PageScrollPos(), ShortPoint(30, 40));
}

// A new geometry written into a graphic: outside frames it takes the new crop; a frame's
// content keeps its crop, which its frame governs, and takes its new bounds.
TEST_F(TransformUndoTest, AFramesContentKeepsItsCrop)
{
    const std::int32_t loose = m_pub.AddObject(Page(), 6, [](SEGMENT* s) {
        s->bounds = ShortRect{100, 100, 300, 300};
        s->graphic.rect32 = ShortRect{0, 0, 50, 50};
    });
    const auto [frame, content] = m_pub.AddFrame(Page(), 6);
    ASSERT_NE(frame, -1);
    const HSTORELIST contents = m_pub.FrameContents();
    struct Case {
        const char* what;
        HSTORELIST list;
        std::int32_t key;
        bool takesCrop;
    };
    for (const Case& c : {Case{"outside frames", Page(), loose, true},
                          Case{"a frame's content", contents, content, false}}) {
        SCOPED_TRACE(c.what);
        const std::int32_t index = FSIndexOfId(c.list, c.key);
        SEGMENT s;
        ASSERT_EQ(FSReadBytes(c.list, index, 1, &s), lc::kNoErr);
        EXPECT_EQ(s.frameKey != -1, !c.takesCrop);
        const ShortRect cropBefore = s.graphic.rect32;
        SEGMENT next = s;
        next.bounds = ShortRect{400, 400, 700, 600};
        next.graphic.rect32 = ShortRect{5, 5, 20, 20};
        SEGXFORM x{};
        x.baseRect = next.bounds;
        x.refPoint = ShortPoint(400, 400);
        ASSERT_EQ(WriteSegGeometry(c.list, index, next, x, true), lc::kNoErr);
        ASSERT_EQ(FSReadBytes(c.list, index, 1, &s), lc::kNoErr);
        EXPECT_EQ(s.bounds, next.bounds);
        const ShortRect crop = s.graphic.rect32;
        EXPECT_EQ(crop, c.takesCrop ? next.graphic.rect32 : cropBefore);
    }
}

// An in-line graphic written through its story's in-line list: its base rectangle centred on
// the origin and its transform kept in the in-line record, its bounds through its own and its
// host text block's transforms; a line's end points through the host's. Without a host on the
// page nothing is written.
TEST_F(TransformUndoTest, AnInlineGraphicIsWrittenThroughItsHost)
{
    const PubFixture::Story story = m_pub.AddStory({{3, true, 7, 0}, {2, true, 7, 0}});
    ASSERT_EQ(story.keys.size(), 2u);
    HSTORELIST runs = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
    const auto objectAt = [&](std::int32_t index) {
        SEGMENT s;
        std::uint8_t* run = nullptr;
        EXPECT_EQ(FSReadElement(runs, index, &run, nullptr), lc::kNoErr);
        std::memcpy(&s, run + kInlineRunSegmentAt, sizeof s);
        EXPECT_EQ(FSReleaseElement(runs), lc::kNoErr);
        return s;
    };
    SEGMENT box = objectAt(0);
    SEGXFORM x{};
    x.baseRect = ShortRect{0, 0, 200, 100};
    x.refPoint = ShortPoint(500, 500);
    EXPECT_EQ(WriteSegGeometry(runs, 0, box, x, true, story.id), -1) << "no host on the page";

    // The host, turned a quarter.
    const std::int32_t host = m_pub.AddTextBlock(Page(), story.id, 7, story.inlineId);
    SEGXFORM hx{};
    hx.rotation = 90000;
    hx.baseRect = ShortRect{1000, 1000, 3000, 2000};
    hx.refPoint = ShortPoint(2000, 1000);
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), host), 0));
        ASSERT_NE(s, nullptr);
        s->bounds = hx.baseRect;
        ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &hx, s), lc::kNoErr);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    DMATRIX hostMatrix;
    BuildSegDMatrix(hx, hostMatrix);
    ASSERT_EQ(WriteSegGeometry(runs, 0, box, x, true, story.id), lc::kNoErr);
    box = objectAt(0);
    SEGXFORM stored{};
    {
        std::uint8_t* run = nullptr;
        ASSERT_EQ(FSReadElement(runs, 0, &run, nullptr), lc::kNoErr);
        std::memcpy(&stored, run + kInlineRunTransformAt, sizeof stored);
        ASSERT_EQ(FSReleaseElement(runs), lc::kNoErr);
    }
    EXPECT_EQ(stored.baseRect, (ShortRect{-100, -50, 100, 50}));
    // Its own transform puts the centred corner at (500, 500); the host turns that.
    std::vector<ShortPoint> corners = {{500, 500}, {700, 500}, {700, 600}, {500, 600}};
    int left = 32767, top = 32767, right = -32767, bottom = -32767;
    for (ShortPoint& p : corners) {
        ASSERT_TRUE(XformPointD(p, hostMatrix));
        left = std::min<int>(left, p.h);
        top = std::min<int>(top, p.v);
        right = std::max<int>(right, p.h);
        bottom = std::max<int>(bottom, p.v);
    }
    EXPECT_NEAR(box.bounds.left, left, 1);
    EXPECT_NEAR(box.bounds.top, top, 1);
    EXPECT_NEAR(box.bounds.right, right, 1);
    EXPECT_NEAR(box.bounds.bottom, bottom, 1);

    SEGMENT line = objectAt(1);
    SetSegKind(&line, kSegKindLine);
    line.line.start = ShortPoint(100, 0);
    line.line.end = ShortPoint(300, 0);
    {
        std::uint8_t* run = nullptr;
        ASSERT_EQ(FSReadElement(runs, 1, &run, nullptr), lc::kNoErr);
        SetSegKind(reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt), kSegKindLine);
        ASSERT_EQ(FSReleaseElement(runs), lc::kNoErr);
    }
    ASSERT_EQ(WriteSegGeometry(runs, 1, line, SEGXFORM{}, true, story.id), lc::kNoErr);
    ShortPoint a(100, 0), b(300, 0);
    ASSERT_TRUE(XformPointD(a, hostMatrix));
    ASSERT_TRUE(XformPointD(b, hostMatrix));
    line = objectAt(1);
    EXPECT_EQ(line.line.start, a);
    EXPECT_EQ(line.line.end, b);
    EXPECT_EQ(WriteSegGeometry(runs, 1, box, x, true, story.id), lc::kErrRefused)
        << "another object there";
    ASSERT_EQ(FSCloseList(runs), lc::kNoErr);
}

// The control palette's change of one selected in-line graphic reaches it through its host's
// story, and its undo and redo take it back and forth there; an in-line polygon keeps the
// point list of its new geometry, moved with its centred base rectangle.
TEST_F(TransformUndoTest, ASelectedInlineGraphicTakesItsTransformAndItsUndo)
{
    const PubFixture::Story story = m_pub.AddStory({{3, true, 7, 0}, {2, true, 7, 0}});
    ASSERT_EQ(story.keys.size(), 2u);
    m_pub.AddTextBlock(Page(), story.id, 7, story.inlineId);
    HSTORELIST runs = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), story.inlineId, 1, &runs), lc::kNoErr);
    const auto stored = [&](std::int32_t index, SEGXFORM* x) {
        SEGMENT s;
        std::uint8_t* run = nullptr;
        EXPECT_EQ(FSReadElement(runs, index, &run, nullptr), lc::kNoErr);
        std::memcpy(&s, run + kInlineRunSegmentAt, sizeof s);
        if (x)
            std::memcpy(x, run + kInlineRunTransformAt, sizeof *x);
        EXPECT_EQ(FSReleaseElement(runs), lc::kNoErr);
        return s;
    };
    const auto edit = [&](std::int32_t index, std::uint8_t kind, std::int16_t points) {
        std::uint8_t* run = nullptr;
        ASSERT_EQ(FSReadElement(runs, index, &run, nullptr), lc::kNoErr);
        auto* seg = reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt);
        SetSegKind(seg, kind);
        seg->flags |= kSegSelected;
        seg->polygon.pointListId = points;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(runs)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(runs), lc::kNoErr);
    };
    const auto newPoints = [&](const std::vector<ShortPoint>& pts) {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::int32_t>(pts.size()), 0, pts.data()),
                  lc::kNoErr);
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return id;
    };
    const auto pointsOf = [&](std::int16_t id) {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 0, &list), lc::kNoErr);
        std::vector<ShortPoint> pts(FSGetListElementCount(list));
        if (!pts.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::int32_t>(pts.size()), pts.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return pts;
    };

    // The box starts centred at the page's (100, 100).
    edit(0, kSegKindBox, -1);
    SEGXFORM x0{};
    x0.baseRect = ShortRect{0, 0, 100, 100};
    x0.refPoint = ShortPoint(50, 50);
    ASSERT_EQ(WriteSegGeometry(runs, 0, stored(0, nullptr), x0, true, story.id), lc::kNoErr);
    SEGXFORM before{};
    const SEGMENT boxBefore = stored(0, &before);
    SEGXFORM x1 = before;
    x1.baseRect = ShortRect{0, 0, 200, 100};
    x1.rotation = 30000;
    ASSERT_EQ(SetSegmentsTransform(boxBefore, x1, false, before, 6), lc::kNoErr);
    SEGXFORM after{};
    const SEGMENT boxAfter = stored(0, &after);
    const ShortRect centred{-100, -50, 100, 50};
    EXPECT_EQ(after.baseRect, centred);
    EXPECT_EQ(after.rotation, 30000);
    EXPECT_NE(boxAfter.bounds, boxBefore.bounds);
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringTransform);
    std::int16_t toolState = 6;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RunUndoHooks(&toolState);
        SEGXFORM x{};
        ShortRect bounds = stored(0, &x).bounds;
        EXPECT_EQ(bounds, boxBefore.bounds);
        EXPECT_EQ(x.rotation, before.rotation);
        EXPECT_EQ(CurrentUndo().undoString, kRedoStringTransform);
        RunUndoHooks(&toolState);
        bounds = stored(0, &x).bounds;
        EXPECT_EQ(bounds, boxAfter.bounds);
        EXPECT_EQ(x.rotation, 30000);
    }
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);

    // A polygon given a working copy of its points: the record names the copy, whose points
    // move with the centring; its old points stay where they were.
    const std::vector<ShortPoint> pts = {{0, 0}, {200, 0}, {200, 100}};
    const std::int16_t old = newPoints(pts);
    const std::int16_t copy = newPoints(pts);
    edit(0, kSegKindBox, -1);
    {
        std::uint8_t* run = nullptr;
        ASSERT_EQ(FSReadElement(runs, 0, &run, nullptr), lc::kNoErr);
        reinterpret_cast<SEGMENT*>(run + kInlineRunSegmentAt)->flags &= ~kSegSelected;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(runs)), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(runs), lc::kNoErr);
    }
    edit(1, kSegKindPolygon, old);
    SEGMENT polygon = stored(1, nullptr);
    polygon.polygon.pointListId = copy;
    SEGXFORM px{};
    px.baseRect = ShortRect{0, 0, 100, 200};
    px.refPoint = ShortPoint(300, 300);
    ASSERT_EQ(SetSegmentsTransform(polygon, px, false, SEGXFORM{}, 6), lc::kNoErr);
    SEGXFORM pAfter{};
    const std::int16_t named = stored(1, &pAfter).polygon.pointListId;
    EXPECT_EQ(named, copy);
    const ShortRect pCentred = pAfter.baseRect;
    const int dh = pCentred.left - px.baseRect.left, dv = pCentred.top - px.baseRect.top;
    ASSERT_TRUE(dh != 0 || dv != 0);
    const std::vector<ShortPoint> moved = pointsOf(copy);
    ASSERT_EQ(moved.size(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(moved[i].h, pts[i].h + dh) << i;
        EXPECT_EQ(moved[i].v, pts[i].v + dv) << i;
    }
    EXPECT_EQ(pointsOf(old), pts);
    // Undone and redone, the copy's vertices stay where the change put them.
    std::int16_t polygonState = 6;
    RunUndoHooks(&polygonState);
    RunUndoHooks(&polygonState);
    EXPECT_EQ(stored(1, nullptr).polygon.pointListId, copy);
    EXPECT_EQ(pointsOf(copy), moved) << "redone";
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);

    // The same list at twice the width: the vertices follow the new size, and the undo record
    // carries both sizes, so that undo and redo scale them back and forth.
    SEGXFORM p1{};
    const SEGMENT kept = stored(1, &p1);
    ASSERT_EQ(kept.polygon.pointListId, copy);
    SEGXFORM wide = p1;
    wide.baseRect.right = static_cast<std::int16_t>(wide.baseRect.left +
                                                    2 * (p1.baseRect.right - p1.baseRect.left));
    ASSERT_EQ(SetSegmentsTransform(kept, wide, false, p1, 6), lc::kNoErr);
    SEGXFORM p2{};
    EXPECT_EQ(stored(1, &p2).polygon.pointListId, copy);
    // The base rectangle was centred: twice as wide about the same centre, every x doubled.
    ASSERT_EQ(p2.baseRect.left + p2.baseRect.right, 0);
    std::vector<ShortPoint> doubled = moved;
    for (ShortPoint& p : doubled)
        p.h = static_cast<std::int16_t>(2 * p.h);
    EXPECT_EQ(pointsOf(copy), doubled) << "the vertices follow the wider base rectangle";
    RunUndoHooks(&polygonState);
    EXPECT_EQ(pointsOf(copy), moved) << "undone";
    RunUndoHooks(&polygonState);
    EXPECT_EQ(pointsOf(copy), doubled) << "redone";
    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    // No in-line graphic of that key is selected: refused.
    SEGMENT stranger = polygon;
    stranger.key = 999999;
    EXPECT_EQ(SetSegmentsTransform(stranger, px, false, SEGXFORM{}, 6), lc::kErrRefused);
    ASSERT_EQ(FSCloseList(runs), lc::kNoErr);
}

// The Element menu's change of the whole selection undoes as the transform's does: the undo
// applies the saved change inverted (not the change again), the redo applies it.
TEST_F(TransformUndoTest, AnElementTransformOfTheWholeSelectionIsUndoneByItsInverse)
{
    const std::int32_t box = AddWrappedBox({1000, 1000, 1100, 1100});
    const SEGMENT before = Read(box);
    SEGXFORM change{};
    change.refPoint = ShortPoint(500, 200);
    DMATRIX move;
    BuildSegDMatrix(change, move);
    SEGXFORM x{};
    ASSERT_EQ(BuildSegXform(GetCurrentSegXformContext(), &before, &x), lc::kNoErr);
    SEGMENT next{};
    SEGXFORM nextX{};
    ASSERT_EQ(ApplyMatrixToSegment(move, before, x, &next, &nextX), lc::kNoErr);
    ASSERT_EQ(WriteSegGeometry(Page(), FSIndexOfId(Page(), box), next, nextX, true), lc::kNoErr);
    RecordSelectionTransformUndo(6, change);
    CurrentUndo().undoString = kUndoStringElementTransform;
    const ShortRect moved{1500, 1200, 1600, 1300};
    ASSERT_EQ(Read(box).bounds, moved);

    std::int16_t toolState = 6;
    RunUndoHooks(&toolState);
    EXPECT_EQ(CurrentUndo().undoString, kRedoStringElementTransform);
    EXPECT_EQ(Read(box).bounds, before.bounds) << "undone, not applied a second time";
    RunUndoHooks(&toolState);
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringElementTransform);
    EXPECT_EQ(Read(box).bounds, moved);
}
