/*
 * Checks how an object's transform is created, read, replaced, copied and removed, and how its
 * geometry is worked out through a matrix. The segment's transformRef selects the form: no
 * transform, an implicit one kept in the segment itself, or the id of a record in the store's
 * transform list. The fixture makes a new store with a transform list and a point list for each
 * test, and a SegXformContext tells the functions under test which store and list to use. Many
 * tests check both sides, the reference in the segment and the records in the list, because the
 * two must change together.
 */
#include "store/SegXformStore.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/tests/TestRecords.h"

#include "foundation/ItemTransform.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The reference is set by name after the clearing, so the helper does not depend on zero meaning
// no transform.
SEGMENT ZeroSegment(std::uint8_t kind)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    seg.transformRef = kNoTransform;
    return seg;
}

// Angles are in thousandths of a degree, so 45000 is 45 degrees. The id stays 0 until the code
// under test assigns one.
SEGXFORM MakeXform(std::int32_t rotation, std::int32_t skew, std::int16_t flip, ShortRect base,
                   ShortPoint ref)
{
    SEGXFORM x;
    std::memset(&x, 0, sizeof x);
    x.rotation = rotation;
    x.skew = skew;
    x.flip = flip;
    x.baseRect = base;
    x.refPoint = ref;
    return x;
}

// A publication store with a transform list and a polygon point list.
class SegXformStore : public testing::Test {
protected:
    void SetUp() override
    {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        // Freed before the result is checked, because a failed ASSERT returns at once and would
        // skip it.
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);
        ASSERT_EQ(FSNewList(m_store, kSegXformRecordType, &m_ctx.xformListId), lc::kNoErr);
        m_ctx.store = m_store;
        ASSERT_EQ(FSNewList(m_store, 17, &m_pointListId), lc::kNoErr);
    }

    // Runs after a failed SetUp as well, so the store may not exist.
    void TearDown() override
    {
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "teardown");
    }

    // Opens the list anew for each count and closes it again, so no handle of the test's own is
    // open while the code under test changes the list.
    std::uint32_t XformCount()
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, m_ctx.xformListId, 0, &list), lc::kNoErr);
        const std::uint32_t n = FSGetListElementCount(list);
        lc::IgnoreCode(FSCloseList(list), "test");
        return n;
    }

    // Looks the record up by id, because a record's index can shift when others are removed. A
    // missing id fails the test and gives back a zeroed record.
    SEGXFORM StoredXform(std::int32_t id)
    {
        SEGXFORM x;
        std::memset(&x, 0, sizeof x);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, m_ctx.xformListId, 0, &list), lc::kNoErr);
        const std::int32_t index = FSIndexOfId(list, id);
        EXPECT_GE(index, 0);
        if (index >= 0) {
            EXPECT_EQ(FSReadBytes(list, index, 1, &x), lc::kNoErr);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return x;
    }

    void SetPoints(const std::vector<ShortPoint>& points)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_store, m_pointListId, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0,
                                points.data()),
                  lc::kNoErr);
        lc::IgnoreCode(FSCloseList(list), "test");
    }

    // Returns the points in list order, so a test can compare positions as well as values. An
    // empty list gives an empty vector without a read.
    std::vector<ShortPoint> Points()
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_store, m_pointListId, 0, &list), lc::kNoErr);
        std::vector<ShortPoint> points(FSGetListElementCount(list));
        if (!points.empty()) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(points.size()),
                                  points.data()),
                      lc::kNoErr);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return points;
    }

    // The bounds are 40 wide and 200 high. Turned by 270 degrees, the block's own base rectangle
    // is therefore 200 wide and 40 high, which is the shape used in the tests below.
    SEGMENT VerticalTextBlock()
    {
        SEGMENT seg = ZeroSegment(kSegKindText);
        seg.flags2 = kSeg2VerticalText;
        seg.bounds = MakeRect(100, 100, 140, 300);
        return seg;
    }

    HSTORE m_store = 0;
    SegXformContext m_ctx;
    std::int16_t m_pointListId = -1;
};

// The implicit form needs no record: the turn is exactly 270 degrees, there is no skew or flip,
// and the base rectangle is centred on the origin. The reference point (140, 100) is the right top
// corner of the bounds. Reading it back builds a full transform with a reserved id in place of a
// record's.
TEST_F(SegXformStore, TurnedTextBlockKeepsTheImplicitForm)
{
    SEGMENT seg = VerticalTextBlock();
    SEGXFORM x = MakeXform(270000, 0, 0, MakeRect(-100, -20, 100, 20), ShortPoint(140, 100));
    ASSERT_EQ(CreateSegXformRecord(m_ctx, &x, &seg), lc::kNoErr);
    EXPECT_EQ(V(seg.transformRef), kImplicitTransform);
    EXPECT_EQ(XformCount(), 0u);

    SEGXFORM back;
    ASSERT_EQ(GetSegXform(m_ctx, &back, &seg), lc::kNoErr);
    EXPECT_EQ(V(back.rotation), 270000);
    EXPECT_EQ(V(back.baseRect), MakeRect(-100, -20, 100, 20));
    EXPECT_EQ(V(back.refPoint), ShortPoint(140, 100));
    EXPECT_EQ(V(back.id), kImplicitXformId);
}

// One thousandth of a degree away from 270 is enough to need a record.
TEST_F(SegXformStore, AnyOtherTurnGetsAStoredCentredRecord)
{
    SEGMENT seg = VerticalTextBlock();
    // The base rectangle is given uncentred. Its centre is (100, 20), and taking that away from
    // (0, 0, 200, 40) gives the stored (-100, -20, 100, 20).
    SEGXFORM x = MakeXform(270001, 0, 0, MakeRect(0, 0, 200, 40), ShortPoint(140, 100));
    ASSERT_EQ(CreateSegXformRecord(m_ctx, &x, &seg), lc::kNoErr);
    ASSERT_TRUE(HasStoredTransform(seg));
    EXPECT_EQ(XformCount(), 1u);
    // The new id is written in three places that must agree: the caller's transform, the segment
    // and the stored record.
    EXPECT_EQ(V(x.id), V(seg.transformRef));
    const SEGXFORM stored = StoredXform(seg.transformRef);
    EXPECT_EQ(V(stored.id), V(seg.transformRef));
    EXPECT_EQ(V(stored.baseRect), MakeRect(-100, -20, 100, 20));
    EXPECT_EQ(V(stored.rotation), 270001);
}

// What an identity transform does depends on what the object already has, so the same call with
// the same arguments gives opposite results here.
TEST_F(SegXformStore, IdentityRemovesAStoredRecordButCreatesOneFromNothing)
{
    SEGMENT box = ZeroSegment(kSegKindBox);
    box.bounds = MakeRect(0, 0, 100, 50);
    SEGXFORM turned = MakeXform(45000, 0, 0, MakeRect(0, 0, 100, 50), ShortPoint(0, 0));
    ASSERT_EQ(UpdateSegXform(m_ctx, &box, &turned, 0), lc::kNoErr);
    ASSERT_TRUE(HasStoredTransform(box));

    SEGXFORM identity = MakeXform(0, 0, 0, MakeRect(-50, -25, 50, 25), ShortPoint(0, 0));
    ASSERT_EQ(UpdateSegXform(m_ctx, &box, &identity, 0), lc::kNoErr);
    EXPECT_EQ(V(box.transformRef), kNoTransform);
    EXPECT_EQ(XformCount(), 0u);

    // The object has no transform now, so this second call adds a record although the transform
    // changes nothing.
    ASSERT_EQ(UpdateSegXform(m_ctx, &box, &identity, 0), lc::kNoErr);
    EXPECT_TRUE(HasStoredTransform(box));
    EXPECT_EQ(XformCount(), 1u);
}

TEST_F(SegXformStore, SetSwitchesBetweenImplicitAndStored)
{
    SEGMENT seg = VerticalTextBlock();
    // Sets up the implicit form from the bounds alone. Width and height change places, so half of
    // 200 and half of 40 give the extents 100 and 20 around the origin.
    SetSegImplicitXform(&seg);
    ASSERT_EQ(V(seg.transformRef), kImplicitTransform);
    // Bounds 40 x 200: turned and centred, the reference point at the right top.
    EXPECT_EQ(V(seg.text.implicitRect), MakeRect(-100, -20, 100, 20));
    EXPECT_EQ(V(seg.text.implicitPoint), ShortPoint(140, 100));

    // The implicit form has no room for a skew, so the 5000 moves the transform into a record.
    SEGXFORM skewed = MakeXform(270000, 5000, 0, MakeRect(-100, -20, 100, 20), ShortPoint(1, 2));
    ASSERT_EQ(SetSegXform(m_ctx, &skewed, &seg), lc::kNoErr);
    ASSERT_TRUE(HasStoredTransform(seg));
    EXPECT_EQ(V(StoredXform(seg.transformRef).skew), 5000);

    // With the skew gone the transform fits in the segment again. The record must be deleted in
    // the same step, or it would stay in the list with nothing referring to it.
    SEGXFORM plain = MakeXform(270000, 0, 0, MakeRect(-100, -20, 100, 20), ShortPoint(3, 4));
    ASSERT_EQ(SetSegXform(m_ctx, &plain, &seg), lc::kNoErr);
    EXPECT_EQ(V(seg.transformRef), kImplicitTransform);
    EXPECT_EQ(V(seg.text.implicitPoint), ShortPoint(3, 4));
    EXPECT_EQ(XformCount(), 0u);

    // SetSegXform() only replaces a transform. On an object without one it returns kNoErr and adds
    // nothing, where UpdateSegXform() would create a record.
    SEGMENT none = ZeroSegment(kSegKindBox);
    EXPECT_EQ(SetSegXform(m_ctx, &plain, &none), lc::kNoErr);
    EXPECT_EQ(V(none.transformRef), kNoTransform);
}

TEST_F(SegXformStore, OverwritingAStoredRecordKeepsItsId)
{
    SEGMENT box = ZeroSegment(kSegKindBox);
    SEGXFORM x = MakeXform(10000, 0, 0, MakeRect(0, 0, 10, 10), ShortPoint(0, 0));
    ASSERT_EQ(CreateSegXformRecord(m_ctx, &x, &box), lc::kNoErr);
    const std::int32_t id = box.transformRef;
    SEGXFORM y = MakeXform(20000, 3000, 1, MakeRect(10, 10, 30, 50), ShortPoint(7, 8));
    // A foreign id in the caller's transform must not reach the list. The record keeps its own id,
    // or the segment's reference would no longer find it.
    y.id = 12345;
    ASSERT_EQ(SetSegXform(m_ctx, &y, &box), lc::kNoErr);
    EXPECT_EQ(V(box.transformRef), id);
    const SEGXFORM stored = StoredXform(id);
    EXPECT_EQ(V(stored.id), id);
    EXPECT_EQ(V(stored.rotation), 20000);
    // Centred on overwriting too: the centre of (10, 10, 30, 50) is (20, 30), which leaves (-10,
    // -20, 10, 20).
    EXPECT_EQ(V(stored.baseRect), MakeRect(-10, -20, 10, 20));
    EXPECT_EQ(XformCount(), 1u);
}

// With no stored transform one is derived from the object. A line gets only an angle, with an
// empty base rectangle and a zero reference point. A box gets no rotation, its bounds as they are,
// not centred, and their left top corner as the reference point.
TEST_F(SegXformStore, BuildsTransformsOfUntransformedObjects)
{
    SEGMENT line = ZeroSegment(kSegKindLine);
    line.line.start = ShortPoint(10, 10);
    line.line.end = ShortPoint(0, 20);   // down and left: 135 degrees down folds to 45
    line.bounds = MakeRect(0, 10, 10, 20);
    SEGXFORM x;
    ASSERT_EQ(BuildSegXform(m_ctx, &line, &x), lc::kNoErr);
    EXPECT_EQ(V(x.rotation), 45000);
    EXPECT_EQ(V(x.baseRect), MakeRect(0, 0, 0, 0));
    EXPECT_EQ(V(x.refPoint), ShortPoint(0, 0));

    SEGMENT box = ZeroSegment(kSegKindBox);
    box.bounds = MakeRect(5, 6, 50, 60);
    ASSERT_EQ(BuildSegXform(m_ctx, &box, &x), lc::kNoErr);
    EXPECT_EQ(V(x.rotation), 0);
    EXPECT_EQ(V(x.baseRect), MakeRect(5, 6, 50, 60));
    EXPECT_EQ(V(x.refPoint), ShortPoint(5, 6));
}

// Polygon points share the coordinates of the base rectangle, so centring the one must shift the
// other. The centre of (10, 20, 30, 60) is (20, 40), which takes (10, 20) to (-10, -20) and (30,
// 60) to (10, 20).
TEST_F(SegXformStore, PolygonPointsMoveWithTheirBaseRectangle)
{
    SetPoints({ShortPoint(10, 20), ShortPoint(30, 60)});
    SEGMENT poly = ZeroSegment(kSegKindPolygon);
    poly.polygon.pointListId = m_pointListId;
    poly.bounds = MakeRect(10, 20, 30, 60);
    SEGXFORM x = MakeXform(15000, 0, 0, MakeRect(10, 20, 30, 60), ShortPoint(10, 20));
    ASSERT_EQ(CreateSegXformRecord(m_ctx, &x, &poly), lc::kNoErr);
    EXPECT_EQ(Points(), (std::vector<ShortPoint>{ShortPoint(-10, -20), ShortPoint(10, 20)}));

    // Removing with correction puts them back by the centre of the bounds.
    ASSERT_EQ(RemoveSegXform(m_ctx, &poly, 1), lc::kNoErr);
    EXPECT_EQ(V(poly.transformRef), kNoTransform);
    EXPECT_EQ(Points(), (std::vector<ShortPoint>{ShortPoint(10, 20), ShortPoint(30, 60)}));
}

// A reference to a record that does not exist fails both reading and removing. The output keeps
// its old rotation of 1, and the segment keeps its reference.
TEST_F(SegXformStore, DanglingReferenceIsAnErrorAndChangesNothing)
{
    SEGMENT box = ZeroSegment(kSegKindBox);
    box.transformRef = 987654;
    SEGXFORM out = MakeXform(1, 2, 3, MakeRect(4, 5, 6, 7), ShortPoint(8, 9));
    EXPECT_NE(GetSegXform(m_ctx, &out, &box), lc::kNoErr);
    EXPECT_EQ(V(out.rotation), 1);
    EXPECT_NE(RemoveSegXform(m_ctx, &box, 0), lc::kNoErr);
    EXPECT_EQ(V(box.transformRef), 987654);

    SEGMENT none = ZeroSegment(kSegKindBox);
    // An object without any transform is a different case from a broken reference and has its own
    // code, kErrRefused. The bounds call gives it even with a null output, so it refuses before
    // writing.
    EXPECT_EQ(GetSegXform(m_ctx, &out, &none), lc::kErrRefused);
    EXPECT_EQ(GetSegPlacedBaseBounds(m_ctx, &none, nullptr), lc::kErrRefused);
}

TEST_F(SegXformStore, CopyIntoAnotherPublicationAndFailures)
{
    // A second transform list on the same store is enough to act as the other publication, since a
    // context is just a store and a list id.
    SegXformContext other;
    other.store = m_store;
    ASSERT_EQ(FSNewList(m_store, kSegXformRecordType, &other.xformListId), lc::kNoErr);
    SEGMENT source = ZeroSegment(kSegKindBox);
    SEGXFORM x = MakeXform(33000, 0, 0, MakeRect(-5, -5, 5, 5), ShortPoint(0, 0));
    ASSERT_EQ(CreateSegXformRecord(m_ctx, &x, &source), lc::kNoErr);
    SEGMENT target = ZeroSegment(kSegKindBox);
    ASSERT_EQ(CopySegXform(m_ctx, other, &source, &target), lc::kNoErr);
    SEGXFORM copied;
    ASSERT_EQ(GetSegXform(other, &copied, &target), lc::kNoErr);
    EXPECT_EQ(V(copied.rotation), 33000);

    // No list has this id, so the copy cannot be stored. The target's earlier 42 must not survive
    // the failure: the reference is cleared and the object ends with no transform.
    SegXformContext broken{m_store, 999};
    target.transformRef = 42;
    EXPECT_NE(CopySegXform(m_ctx, broken, &source, &target), lc::kNoErr);
    EXPECT_EQ(V(target.transformRef), kNoTransform);
}

TEST_F(SegXformStore, PlacedBaseBoundsAndInversePoints)
{
    SEGMENT box = ZeroSegment(kSegKindBox);
    SEGXFORM x = MakeXform(90000, 0, 0, MakeRect(-50, -20, 50, 20), ShortPoint(500, 800));
    ASSERT_EQ(CreateSegXformRecord(m_ctx, &x, &box), lc::kNoErr);
    ShortRect placed;
    ASSERT_EQ(GetSegPlacedBaseBounds(m_ctx, &box, &placed), lc::kNoErr);
    // The base rectangle is moved, not turned: it keeps its size of 100 by 40 and its left top
    // corner goes to the reference point (500, 800).
    EXPECT_EQ(placed, MakeRect(500, 800, 600, 840));

    std::int16_t px = 500;
    // The base corner (-50, -20) sits on the reference point (500, 800). The corner (50, -20) is
    // 100 to its right, and a quarter turn makes that 100 upwards, so y is 800 - 100 = 700.
    std::int16_t py = 700;   // where the base (50, -20) lands after the quarter turn
    ASSERT_EQ(InverseXformSegPoint(m_ctx, &box, &px, &py), lc::kNoErr);
    EXPECT_EQ(ShortPoint(px, py), ShortPoint(50, -20));

    SEGMENT plain = ZeroSegment(kSegKindBox);
    px = 1;
    py = 2;
    // Without a transform the point is already in the object's own coordinates. It comes back
    // unchanged, and this is no error.
    EXPECT_EQ(InverseXformSegPoint(m_ctx, &plain, &px, &py), lc::kNoErr);
    EXPECT_EQ(ShortPoint(px, py), ShortPoint(1, 2));
}

// Almost the whole range of a 16-bit coordinate, so the limits stay out of the way except for
// objects placed at its very edge.
PasteboardLimits WideLimits()
{
    return PasteboardLimits{MakeRect(-32000, -32000, 32000, 32000), 0, 0};
}

TEST_F(SegXformStore, GeometryOfABoxThroughItsMatrix)
{
    SEGMENT box = ZeroSegment(kSegKindBox);
    box.bounds = MakeRect(0, 0, 100, 40);
    SEGXFORM x = MakeXform(90000, 0, 0, MakeRect(-50, -20, 50, 20), ShortPoint(500, 800));
    DMATRIX m;
    BuildSegDMatrix(x, m);
    Quad quad{};
    // The answer is 1 for success and 0 for failure, not an error code. The quarter turn sends the
    // 100 long side up and the 40 short side to the right of (500, 800), which gives the bounds
    // (500, 700, 540, 800).
    ASSERT_EQ(TransformSegGeometry(&box, &x, m, &quad, nullptr, 0, WideLimits()), 1);
    EXPECT_EQ(V(box.bounds), MakeRect(500, 700, 540, 800));
    EXPECT_EQ(V(x.refPoint), ShortPoint(500, 800));
    EXPECT_EQ(quad.points[0], ShortPoint(500, 800));
}

TEST_F(SegXformStore, GeometryFailuresLeaveTheObject)
{
    SEGMENT box = ZeroSegment(kSegKindBox);
    box.bounds = MakeRect(1, 2, 3, 4);
    box.flags = static_cast<std::uint16_t>(box.flags | kSegNoFraming);
    // The box reaches from -15000 to 15241, well inside the pasteboard limits. It is therefore the
    // width of 30241 that is refused, and only because of the flag set above.
    SEGXFORM wide = MakeXform(0, 0, 0, MakeRect(0, 0, 30241, 10), ShortPoint(-15000, 0));
    DMATRIX m;
    BuildSegDMatrix(wide, m);
    EXPECT_EQ(TransformSegGeometry(&box, &wide, m, nullptr, nullptr, 0, WideLimits()), 0);
    EXPECT_EQ(V(box.bounds), MakeRect(1, 2, 3, 4));

    // Assigning the bare kind drops kSegNoFraming from the same word.
    box.flags = kSegKindBox;   // without the limit the same extent passes
    EXPECT_EQ(TransformSegGeometry(&box, &wide, m, nullptr, nullptr, 0, WideLimits()), 1);

    SEGMENT far = ZeroSegment(kSegKindBox);
    far.bounds = MakeRect(1, 2, 3, 4);
    // The far side would lie at 32700 + 100 = 32800, past both the pasteboard limit of 32000 and
    // the largest 16-bit value, 32767. The bounds and the reference point must both stay as they
    // were.
    SEGXFORM off = MakeXform(0, 0, 0, MakeRect(0, 0, 100, 100), ShortPoint(32700, 0));
    BuildSegDMatrix(off, m);
    EXPECT_EQ(TransformSegGeometry(&far, &off, m, nullptr, nullptr, 0, WideLimits()), 0);
    EXPECT_EQ(V(far.bounds), MakeRect(1, 2, 3, 4));
    EXPECT_EQ(V(off.refPoint), ShortPoint(32700, 0));
}

// The end points are moved by the matrix alone; the transform passed with it is all zeros. The
// matrix shifts by (10, 20), so (100, 0) becomes (110, 20).
TEST_F(SegXformStore, GeometryOfALineAndItsStandoff)
{
    SEGMENT line = ZeroSegment(kSegKindLine);
    line.line.start = ShortPoint(0, 0);
    line.line.end = ShortPoint(100, 0);
    line.wrapMode = 2;
    line.wrapStandoffs[0] = 5;    // left
    line.wrapStandoffs[1] = 6;    // right
    line.wrapStandoffs[2] = 7;    // top
    line.wrapStandoffs[3] = 8;    // bottom
    DMATRIX m;
    InitDMatrix(m);
    TranslateDMatrix(10, 20, m);
    SEGXFORM x = MakeXform(0, 0, 0, MakeRect(0, 0, 0, 0), ShortPoint(0, 0));
    Quad quad{};
    Quad standoff{};
    ASSERT_EQ(TransformSegGeometry(&line, &x, m, &quad, &standoff, 1, WideLimits()), 1);
    EXPECT_EQ(V(line.line.start), ShortPoint(10, 20));
    EXPECT_EQ(V(line.line.end), ShortPoint(110, 20));
    EXPECT_EQ(V(line.bounds), MakeRect(10, 20, 110, 20));
    EXPECT_EQ(quad.points[0], ShortPoint(10, 20));
    // A line has no area, so its quad has the start at corner 0 and the end at corner 2.
    EXPECT_EQ(quad.points[2], ShortPoint(110, 20));
    ShortRect standoffBounds;
    QuadToBounds(standoff, standoffBounds);
    // Each side of the moved bounds goes outwards by its own distance: 10 - 5, 20 - 7, 110 + 6 and
    // 20 + 8. Four different distances make any mix-up of sides visible.
    EXPECT_EQ(standoffBounds, MakeRect(5, 13, 116, 28));
}

TEST_F(SegXformStore, ContextsOfTheCurrentPublication)
{
    CurrentPubChange g;
    // The current publication's state is shared by the whole process, so it is saved here and put
    // back at the end. The checks in between are EXPECTs, which do not return early and skip the
    // restoring.
    const DocumentState saved = *g;
    g->store = m_store;
    g->settings.transformListId = m_ctx.xformListId;
    const SegXformContext current = GetCurrentSegXformContext();
    EXPECT_EQ(current.store, m_store);
    EXPECT_EQ(current.xformListId, m_ctx.xformListId);
    PUBCONTEXT pub;
    std::memset(&pub, 0, sizeof pub);
    pub.store = m_store;
    pub.transformListId = 7;
    // The list id comes from the publication passed in, not from the current one. It is only
    // copied, so no list with that id has to exist.
    EXPECT_EQ(SegXformContextOf(pub).xformListId, 7);
    *g = saved;
}

}   // namespace
