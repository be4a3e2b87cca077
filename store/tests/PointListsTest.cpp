/*
 * Tests the geometry on lists of points kept in a store: the spans that a horizontal row cuts from
 * an outline, the test whether a point lies inside, bounds and transformations, along with
 * creating and deleting such lists and rounding doubles. MakeList writes an outline to a store in
 * memory and leaves the list open; the functions under test then get that handle or the list's id.
 * The handles collect in m_open, and TearDown closes them before the store. The current
 * publication is pointed at the same store, because a lookup by id goes through it.
 */
#include "store/PointLists.h"

#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/Matrix.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Span {
    std::int16_t left, right;
    // Lets EXPECT_EQ compare whole vectors of spans, including their number and order.
    bool operator==(const Span&) const = default;
};

// The view service gets the plain function below, which has no place for state, so each case
// passes its value through this variable.
std::int16_t g_halfScale = 0;
std::int16_t HalfScale()
{
    return g_halfScale;
}

class PointListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitStoreDesc(&m_desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
        // GetPointListBounds takes no store. Given an id, it looks in the current publication's
        // store, and it refuses when there is none.
        CurrentPubChange()->store = m_store;
        servicetest::RegisterQuietServices();
    }

    void TearDown() override
    {
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        // By reference, because CloseListHandle sets the handle to 0. A handle of 0, left by a
        // failed open, does no harm here.
        for (HSTORELIST& list : m_open)
            lc::IgnoreCode(CloseListHandle(&list), "test cleanup");
        lc::IgnoreCode(FSCloseStore(m_store, 1), "a store in memory");
        FreeStoreDesc(&m_desc);
    }

    // A new point list holding `points`, left open (writable); its id in *id.
    HSTORELIST MakeList(const std::vector<ShortPoint>& points, std::int16_t* id = nullptr)
    {
        // The list belongs to the fixture from here on: TearDown closes it, so a test must not
        // close the returned handle itself.
        std::int16_t listId = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_store, 1, &listId, &list), lc::kNoErr);
        // An empty vector gives a list without elements, which the tests for empty outlines need.
        if (!points.empty()) {
            EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0,
                                    points.data()),
                      lc::kNoErr);
        }
        m_open.push_back(list);
        if (id)
            *id = listId;
        return list;
    }

    std::vector<ShortPoint> ReadPoints(std::int16_t id)
    {
        // Opens the list a second time by id, while the handle from MakeList is still open, and so
        // sees what the function under test has stored.
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, id, 0, &list), lc::kNoErr);
        std::vector<ShortPoint> points(FSGetListElementCount(list));
        if (!points.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(points.size()),
                                  points.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return points;
    }

    static std::vector<Span> Spans(HSTORELIST list, std::int16_t y, std::int16_t minWidth)
    {
        // The function writes pairs of left and right and counts the pairs, not the values, so the
        // array needs two entries for each span.
        std::int16_t raw[2 * kMaxRowSpans];
        // For an empty list the count is not written. It then stays -1, the loop below does not
        // run and the result is an empty vector.
        std::int16_t count = -1;
        EXPECT_EQ(ScanLineCrossings(list, list, y, minWidth, &count, raw), lc::kNoErr);
        std::vector<Span> spans;
        for (int i = 0; i < count; ++i)
            spans.push_back({raw[2 * i], raw[2 * i + 1]});
        return spans;
    }

    STOREDESC m_desc{};
    HSTORE m_store = 0;
    std::vector<HSTORELIST> m_open;
};

// The outline closes itself: the edge from the last vertex back to the first is implied. Here it
// is the left side, without which row 50 would have a single crossing.
const std::vector<ShortPoint> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// ---- Scan lines ------------------------------------------------------------------------------

struct RowCase {
    std::int16_t y;
    std::int16_t minWidth;
    std::vector<Span> spans;
    const char* what;
};

TEST_F(PointListsTest, SquareRows)
{
    const HSTORELIST list = MakeList(kSquare);
    // Top and bottom rows both belong to the outline. The minimum width is inclusive: the span of
    // 100 passes at 100 and is dropped at 101.
    const RowCase cases[] = {
        {-1, 0, {}, "above the outline"},
        {0, 0, {{0, 100}}, "top edge: the vertices give the span"},
        {1, 0, {{0, 100}}, "just inside"},
        {50, 0, {{0, 100}}, "middle"},
        {99, 0, {{0, 100}}, "just above the bottom"},
        {100, 0, {{0, 100}}, "bottom edge"},
        {101, 0, {}, "below"},
        {50, 101, {}, "narrower than minWidth"},
        {50, 100, {{0, 100}}, "exactly minWidth"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Spans(list, c.y, c.minWidth), c.spans);
    }
}

TEST_F(PointListsTest, TouchingVertexGivesZeroWidthSpan)
{
    // A triangle whose apex (50, 0) only touches row 0.
    const HSTORELIST list = MakeList({{0, 100}, {50, 0}, {100, 100}});
    // Both edges at the apex give a crossing at 50, which pairs up to 50..50. Its width is 0, so a
    // minimum width of 1 removes it.
    EXPECT_EQ(Spans(list, 0, 0), (std::vector<Span>{{50, 50}}));
    EXPECT_EQ(Spans(list, 0, 1), std::vector<Span>{});
    EXPECT_EQ(Spans(list, 50, 1), (std::vector<Span>{{25, 75}}));
}

TEST_F(PointListsTest, SlantedEdgesRoundToNearest)
{
    // Edges from (0,0) to (10,3) and back: at row 1 the exact crossings are 3.33 and 6.67.
    const HSTORELIST list = MakeList({{0, 0}, {10, 3}, {20, 0}, {20, 3}, {0, 3}});
    // The edge down to (10, 3) crosses row 1 at 3.33, stored as 3, and the edge back up crosses at
    // 20 - 3.33 = 16.67, stored as 17. Cutting off the fraction would give 16. The upright sides
    // add 0 and 20.
    EXPECT_EQ(Spans(list, 1, 0), (std::vector<Span>{{0, 3}, {17, 20}}));
}

// A row through a vertex where the outline passes through counts the vertex once, whichever
// vertex the list starts with -- including a start at that vertex, where the two edges meeting
// there are the first and the last of the walk.
TEST_F(PointListsTest, VertexOrderDoesNotMatter)
{
    const std::vector<ShortPoint> diamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    for (std::size_t start = 0; start < diamond.size(); ++start) {
        SCOPED_TRACE(testing::Message() << "starting at vertex " << start);
        std::vector<ShortPoint> rotated;
        for (std::size_t i = 0; i < diamond.size(); ++i)
            rotated.push_back(diamond[(start + i) % diamond.size()]);
        const HSTORELIST list = MakeList(rotated);
        // Row 50 runs through the corners at 0 and 100. Counted twice each, they would pair up as
        // 0..0 and 100..100 and the diamond's inside would be lost.
        EXPECT_EQ(Spans(list, 50, 0), (std::vector<Span>{{0, 100}}));
        EXPECT_EQ(Spans(list, 25, 0), (std::vector<Span>{{25, 75}}));
        // At the top corner the outline touches the row and turns back, so here the vertex does
        // count twice.
        EXPECT_EQ(Spans(list, 0, 0), (std::vector<Span>{{50, 50}}));
    }
}

TEST_F(PointListsTest, StepThroughHorizontalEdgeCountsOnce)
{
    // An outline whose left side steps sideways along row 50: the row passes through there,
    // so the step gives one crossing (at the vertex met first), not one at each end.
    const HSTORELIST list = MakeList({{0, 0}, {100, 0}, {100, 100}, {20, 100}, {20, 50},
                                      {0, 50}});
    // The step runs from (20, 50) to (0, 50), and the vertex met first gives 20. Counting both
    // ends would make three crossings, 0, 20 and 100, which cannot be paired.
    EXPECT_EQ(Spans(list, 50, 0), (std::vector<Span>{{20, 100}}));
    EXPECT_EQ(Spans(list, 75, 0), (std::vector<Span>{{20, 100}}));
}

// A comb of 20 teeth: row 25 crosses it 40 times; the 32 smallest crossings make 16 spans,
// whether they are met in ascending or descending order.
TEST_F(PointListsTest, RowKeepsTheSmallestCrossings)
{
    // Each tooth adds an upright edge at 20 * i and another at 20 * i + 10, both from row 0 to row
    // 50, so row 25 meets 0, 10, 20 and so on up to 390.
    std::vector<ShortPoint> comb = {{0, 100}};
    for (std::int16_t i = 0; i < 20; ++i) {
        const std::int16_t x = static_cast<std::int16_t>(20 * i);
        comb.insert(comb.end(), {{x, 0}, {static_cast<std::int16_t>(x + 10), 0},
                                 {static_cast<std::int16_t>(x + 10), 50},
                                 {static_cast<std::int16_t>(x + 20), 50}});
    }
    comb.push_back({400, 100});
    std::vector<Span> want;
    // The spans kept are 0..10, 20..30 and so on up to 300..310; the four teeth further right are
    // dropped.
    for (std::int16_t i = 0; i < kMaxRowSpans; ++i)
        want.push_back({static_cast<std::int16_t>(20 * i), static_cast<std::int16_t>(20 * i + 10)});

    EXPECT_EQ(Spans(MakeList(comb), 25, 0), want);
    const std::vector<ShortPoint> reversed(comb.rbegin(), comb.rend());
    // In this direction the crossing at 390 comes first, so a smaller one found later has to push
    // out a larger one that is already kept.
    EXPECT_EQ(Spans(MakeList(reversed), 25, 0), want);
}

TEST_F(PointListsTest, EmptyListWritesNothing)
{
    const HSTORELIST list = MakeList({});
    // The values 77 and 5 show whether anything was written. The call succeeds but leaves both
    // outputs alone, so a caller has to set the count before the call.
    std::int16_t count = 77;
    std::int16_t spans[2 * kMaxRowSpans] = {5};
    EXPECT_EQ(ScanLineCrossings(list, list, 0, 0, &count, spans), lc::kNoErr);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(spans[0], 5);
}

TEST_F(PointListsTest, ScanRefusesOtherLists)
{
    std::int16_t id = -1;
    // A list of another record type. Its elements are not points, so it has to be turned down by
    // type before anything is read as one.
    ASSERT_EQ(FSNewList(m_store, 25, &id), lc::kNoErr);
    HSTORELIST objects = 0;
    ASSERT_EQ(FSOpenList(m_store, id, 0, &objects), lc::kNoErr);
    m_open.push_back(objects);
    std::int16_t count = 0;
    std::int16_t spans[2 * kMaxRowSpans];
    EXPECT_EQ(ScanLineCrossings(objects, objects, 0, 0, &count, spans), kErrStoreWrongType);
    EXPECT_EQ(ScanLineCrossings(0, 12345, 0, 0, &count, spans), lc::kErrBadHandle);
    // The missing count pointer is reported although the list has the wrong type as well, so the
    // arguments are checked first.
    EXPECT_EQ(ScanLineCrossings(objects, objects, 0, 0, nullptr, spans), lc::kErrRefused);
}

// ---- Point in polygon ------------------------------------------------------------------------

struct InsideCase {
    ShortPoint pt;
    std::int16_t halfScale;
    int inside;
    std::int16_t nearestX;   // 999: left as it was
    const char* what;
};

TEST_F(PointListsTest, PointInPolygon)
{
    // Starts from the quiet table and replaces one entry, then registers the result over the table
    // from SetUp.
    ViewServices view = servicetest::QuietView();
    view.viewHalfScale = &HalfScale;
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    const HSTORELIST list = MakeList(kSquare);
    // A point on either side edge counts as inside. For a point outside, the nearest x is moved
    // into the outline by half the half scale: with 8 that is 4, giving 0 + 4 = 4 on the left and
    // 100 - 4 = 96 on the right. With 0 it stays on the edge. The nearest x is not written for a
    // point inside or for a row without spans, although the call succeeds.
    const InsideCase cases[] = {
        {{50, 50}, 8, 1, 999, "inside"},
        {{0, 50}, 8, 1, 999, "on the left edge"},
        {{100, 50}, 8, 1, 999, "on the right edge"},
        {{-30, 50}, 8, 0, 4, "left of the square: the left edge plus a quarter"},
        {{130, 50}, 8, 0, 96, "right of it: the right edge minus a quarter"},
        {{-30, 50}, 0, 0, 0, "no view scale"},
        {{50, 150}, 8, 0, 999, "a row without spans"},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_halfScale = c.halfScale;
        int inside = -1;
        std::int16_t nearest = 999;
        EXPECT_EQ(PointInPolygon(list, list, &c.pt, &inside, &nearest), lc::kNoErr);
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(nearest, c.nearestX);
    }

    // Without the view the nearest position cannot be placed: refused, nothing written; the
    // inside test alone needs no view.
    UnregisterAllServices();
    const ShortPoint outside{-30, 50};
    int inside = -1;
    std::int16_t nearest = 999;
    EXPECT_EQ(PointInPolygon(list, list, &outside, &inside, &nearest), kErrServiceMissing);
    EXPECT_EQ(inside, -1);
    EXPECT_EQ(nearest, 999);
    // Passing null for the nearest position makes the view unnecessary, so the same point that was
    // refused above is now answered.
    EXPECT_EQ(PointInPolygon(list, list, &outside, &inside, nullptr), lc::kNoErr);
    EXPECT_EQ(inside, 0);
}

TEST_F(PointListsTest, NearestEdgeOfTwoSpans)
{
    // Two squares side by side, 0-100 and 200-300; the gap's middle is 150.
    const HSTORELIST list = MakeList({{0, 0}, {100, 0}, {100, 50}, {200, 50}, {200, 0},
                                      {300, 0}, {300, 100}, {0, 100}});
    const std::vector<Span> rowSpans = Spans(list, 25, 0);
    // Checked first, so that a failure below concerns the choice of the edge and not the spans it
    // chooses from.
    ASSERT_EQ(rowSpans, (std::vector<Span>{{0, 100}, {200, 300}}));
    // From 140 the edges at 100 and 200 are 40 and 60 away, so 100 wins. At 150 both are 50 away,
    // and the later edge does not replace the earlier one.
    struct Case { std::int16_t x, nearest; const char* what; } cases[] = {
        {140, 100, "nearer the first span's right edge"},
        {160, 200, "nearer the second span's left edge"},
        {150, 100, "equal distances: the first edge found stays"},
        {-5, 0, "left of everything"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShortPoint pt{c.x, 25};
        int inside = -1;
        std::int16_t nearest = -1;
        EXPECT_EQ(PointInPolygon(list, list, &pt, &inside, &nearest), lc::kNoErr);
        EXPECT_EQ(inside, 0);
        EXPECT_EQ(nearest, c.nearest);
    }
}

// ---- Bounds ----------------------------------------------------------------------------------

TEST_F(PointListsTest, Bounds)
{
    std::int16_t id = -1;
    const HSTORELIST list = MakeList({{10, -5}, {-20, 40}, {30, 7}}, &id);
    SEGMENT seg{};
    seg.bounds = ShortRect(1000, 2000, 1500, 2500);

    ShortRect out{};
    // The open handle is used here and the id is ignored. The call below does the reverse: handle
    // 0, with the list found by its id.
    ASSERT_EQ(GetPointListBounds(&seg, 0, false, list, &out, false), lc::kNoErr);
    EXPECT_EQ(out.left, -20);
    EXPECT_EQ(out.top, -5);
    EXPECT_EQ(out.right, 30);
    EXPECT_EQ(out.bottom, 40);

    // The last argument adds the object's top left corner (1000, 2000) to the result: -20 becomes
    // 980 and -5 becomes 1995. The object's size plays no part.
    ASSERT_EQ(GetPointListBounds(&seg, id, true, 0, &out, true), lc::kNoErr);
    EXPECT_EQ(out.left, 980);
    EXPECT_EQ(out.top, 1995);
    EXPECT_EQ(out.right, 1030);
    EXPECT_EQ(out.bottom, 2040);
}

TEST_F(PointListsTest, BoundsRefusalsLeaveOutAlone)
{
    std::int16_t emptyId = -1;
    const HSTORELIST empty = MakeList({}, &emptyId);
    // Four different values, so that a refused call that writes any side of the rectangle is
    // noticed.
    const ShortRect untouched(1, 2, 3, 4);
    ShortRect out = untouched;
    auto same = [&] {
        return out.left == 1 && out.top == 2 && out.right == 3 && out.bottom == 4;
    };
    EXPECT_EQ(GetPointListBounds(nullptr, 0, false, empty, &out, false), lc::kErrRefused);
    EXPECT_TRUE(same());
    EXPECT_EQ(GetPointListBounds(nullptr, emptyId, true, 0, &out, false), lc::kErrRefused);
    EXPECT_TRUE(same());
    EXPECT_EQ(GetPointListBounds(nullptr, 0, true, 0, &out, false), lc::kErrRefused)
        << "id 0 names no list";
    const HSTORELIST square = MakeList(kSquare);
    EXPECT_EQ(GetPointListBounds(nullptr, 0, false, square, &out, true), lc::kErrRefused)
        << "relative needs an object";
    // The fixture's m_store still holds the store, so TearDown can close it although the
    // publication no longer names it.
    CurrentPubChange()->store = 0;
    EXPECT_EQ(GetPointListBounds(nullptr, emptyId, true, 0, &out, false), lc::kErrRefused)
        << "no current publication";
    EXPECT_TRUE(same());
}

// ---- Transformation --------------------------------------------------------------------------

TEST_F(PointListsTest, TransformsPolygonPoints)
{
    std::int16_t id = -1;
    MakeList({{0, 0}, {10, 0}, {10, 20}}, &id);
    SEGMENT seg{};
    SetSegKind(&seg, kSegKindPolygon);
    seg.polygon.pointListId = id;
    seg.wrapListId = -1;
    DMATRIX m;
    InitDMatrix(m);
    ScaleDMatrix(2.0, 3.0, m);
    TranslateDMatrix(5.0, 7.0, m);
    // The origin is added before the matrix is applied, and the matrix scales before it
    // translates. The point (10, 20) becomes (11, 21), then (22, 63), then (27, 70).
    const ShortPoint origin{1, 1};
    ASSERT_EQ(TransformPointList(m_store, &seg, &m, &origin, false), lc::kNoErr);
    const std::vector<ShortPoint> got = ReadPoints(id);
    ASSERT_EQ(got.size(), 3u);
    const ShortPoint want[] = {{7, 10}, {27, 10}, {27, 70}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].h, want[i].h) << i;
        EXPECT_EQ(got[i].v, want[i].v) << i;
    }
}

TEST_F(PointListsTest, TransformsWrapBoundaryRelative)
{
    std::int16_t id = -1;
    MakeList({{0, 0}, {50, 0}, {50, 50}}, &id);
    SEGMENT seg{};
    SetSegKind(&seg, kSegKindBox);
    seg.bounds = ShortRect(100, 200, 150, 250);
    seg.wrapListId = id;
    DMATRIX m;
    InitDMatrix(m);
    TranslateDMatrix(10.0, 20.0, m);
    // The caller offsets by the object's corner to make the points absolute first.
    const ShortPoint origin{100, 200};
    // The last argument selects the wrap boundary in place of the polygon's points. The boundary
    // is stored relative to the object's corner, so (50, 50) becomes (150, 250), moves to (160,
    // 270) and is stored as (60, 70) once the corner is taken off again.
    ASSERT_EQ(TransformPointList(m_store, &seg, &m, &origin, true), lc::kNoErr);
    const std::vector<ShortPoint> got = ReadPoints(id);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].h, 10);
    EXPECT_EQ(got[0].v, 20);
    EXPECT_EQ(got[2].h, 60);
    EXPECT_EQ(got[2].v, 70);
}

TEST_F(PointListsTest, TransformRefusals)
{
    DMATRIX m;
    InitDMatrix(m);
    const ShortPoint origin{0, 0};
    SEGMENT box{};
    SetSegKind(&box, kSegKindBox);
    box.wrapListId = -1;
    // The same box is refused for polygon points but accepted for the wrap boundary: an object
    // without polygon points is an error, while one without a boundary is an ordinary case.
    EXPECT_EQ(TransformPointList(m_store, &box, &m, &origin, false), lc::kErrRefused)
        << "a box has no polygon points";
    EXPECT_EQ(TransformPointList(m_store, &box, &m, &origin, true), lc::kNoErr)
        << "no wrap boundary: nothing to do";
    EXPECT_EQ(TransformPointList(m_store, nullptr, &m, &origin, true), lc::kErrRefused);
    std::int16_t objects = -1;
    ASSERT_EQ(FSNewList(m_store, 25, &objects), lc::kNoErr);
    box.wrapListId = objects;
    EXPECT_EQ(TransformPointList(m_store, &box, &m, &origin, true), kErrStoreWrongType);
}

// ---- List operations -------------------------------------------------------------------------

TEST_F(PointListsTest, NewAndDeleteLists)
{
    std::int16_t id = 5;
    HSTORELIST list = 9;
    ASSERT_EQ(NewPointList(m_store, 1, &id, &list), lc::kNoErr);
    EXPECT_GT(id, 0);
    EXPECT_EQ(FSGetListType(list), kPointRecordType);
    ASSERT_EQ(CloseListHandle(&list), lc::kNoErr);
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(CloseListHandle(&list), lc::kNoErr) << "a null handle is left alone";

    // Deleting sets the caller's id to -1, so a copy is needed to show that the list can no longer
    // be opened.
    const std::int16_t kept = id;
    ASSERT_EQ(DeleteListById(m_store, &id), lc::kNoErr);
    EXPECT_EQ(id, -1);
    HSTORELIST gone = 0;
    EXPECT_EQ(FSOpenList(m_store, kept, 0, &gone), kErrStoreNoList);

    std::int16_t none = 0;
    EXPECT_EQ(DeleteListById(m_store, &none), lc::kNoErr);
    EXPECT_EQ(none, 0) << "id 0 is kept";
    std::int16_t stale = kept;
    EXPECT_EQ(DeleteListById(m_store, &stale), kErrStoreNoList);
    EXPECT_EQ(stale, kept) << "a failed delete keeps the id";

    // A failed creation clears both outputs, so the handle can still be passed to CloseListHandle.
    // A failed delete, in contrast, leaves the id as it was.
    std::int16_t failedId = 3;
    HSTORELIST failed = 4;
    EXPECT_NE(NewPointList(0, 1, &failedId, &failed), lc::kNoErr);
    EXPECT_EQ(failedId, -1);
    EXPECT_EQ(failed, 0u);
}

TEST_F(PointListsTest, DeletesOneElement)
{
    std::int16_t id = -1;
    const HSTORELIST list = MakeList(kSquare, &id);
    ASSERT_EQ(DeleteListElement(list, 1), lc::kNoErr);
    const std::vector<ShortPoint> got = ReadPoints(id);
    ASSERT_EQ(got.size(), 3u);
    // Removing (100, 0) at index 1 moves the later points down by one, so (100, 100) now has that
    // index. Index 3 was valid before and is now past the end.
    EXPECT_EQ(got[1].h, 100);
    EXPECT_EQ(got[1].v, 100);
    EXPECT_NE(DeleteListElement(list, 3), lc::kNoErr);
}

// ---- Rounding --------------------------------------------------------------------------------

TEST(RoundDouble, HalvesAwayFromZero)
{
    // Rounding by adding 0.5 and taking the floor would give -2 for -2.5 and 0 for -0.5, so the
    // negative halves tell the two methods apart. In C++ the conversion of a double that is too
    // large, or not a number, to an integer is undefined, so such values need an answer of their
    // own: the nearest limit, or 0.
    struct Case { double in; std::int32_t out; const char* what; } cases[] = {
        {2.5, 3, "positive half"},
        {-2.5, -3, "negative half"},
        {2.49, 2, "below half"},
        {-2.49, -2, "above negative half"},
        {0.0, 0, "zero"},
        {-0.5, -1, "minus one half"},
        {1e12, std::numeric_limits<std::int32_t>::max(), "beyond the range"},
        {-1e12, std::numeric_limits<std::int32_t>::min(), "beyond the range below"},
        {std::nan(""), 0, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RoundDouble(c.in), c.out);
    }
}

}  // namespace
