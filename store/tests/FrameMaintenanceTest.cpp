/*
 * Runs the upkeep of frames on records stored in a publication: moving, resizing, fitting after a
 * change, and passing depth, selection and page tests on to the content. Frames and counterparts
 * live in the page list and contents in a list of their own, so most tests call a function on the
 * frame and then read the other records back from their lists. A frame that is changed in place is
 * locked, changed, marked dirty and released before it is read again. The last test covers the
 * values that composition takes from a frame's shape and transform.
 */
#include "store/FrameMaintenance.h"

#include "store/FrameContent.h"
#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/PointLists.h"
#include "store/tests/FrameTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using frametest::Calls;
using frametest::ExpectRect;
using frametest::Framed;
using testing::Contains;
using testing::ElementsAre;

// Extends the shared frame fixture with a way to store outlines, which polygons and frame shapes
// refer to by list id.
class FrameMaintenance : public frametest::FrameTest {
protected:
    // Creates a list in the publication's store, fills it with the points and returns its id. The
    // handle is closed again, as records keep just the id. The checks are EXPECT and not ASSERT,
    // because a fatal assertion can be used only in a function that returns void.
    std::int16_t PointList(const std::vector<ShortPoint>& points)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        EXPECT_EQ(
            FSInsertBytes(list, -2, static_cast<std::uint32_t>(points.size()), 0, points.data()),
            lc::kNoErr);
        EXPECT_EQ(CloseListHandle(&list), lc::kNoErr);
        return id;
    }
};

// ---- Moving ------------------------------------------------------------------------------------

TEST_F(FrameMaintenance, AFrameMovesWithItsContentPinnedToThePasteboard)
{
    const Framed f = FrameWithContent(kSegKindImage, MakeRect(100, 100, 300, 300),
                                      MakeRect(100, 100, 150, 150), [](SEGMENT& s) {
                                          s.box.hAlign = 3;
                                          s.box.vAlign = 3;
                                      });
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    PUBCONTEXT ctx = Context();
    // The function changes the locked frame in place and finds the content through it. The
    // content's list needs no lock in the test.
    ASSERT_EQ(MoveFrameWithContent(&frame, ShortPoint(1000, -50), &ctx, false), lc::kNoErr);
    ExpectRect(frame->bounds, 1100, 50, 1300, 250);
    // The frame was changed through the locked pointer, so the list has to be told before the
    // element is released.
    lc::IgnoreCode(MarkListDirty(Page()), "test");
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    // The content moved by the same (1000, -50) as its frame and kept its size of 50 x 50.
    ExpectRect(Read(Contents(), f.content).bounds, 1100, 50, 1150, 100);
    EXPECT_THAT(Calls().movesAsked, Contains(std::array<std::int32_t, 2>{1000, -50}));
    // The offset alignment keeps the content where it stands against its frame.
    EXPECT_EQ(V(Read(Page(), f.frame).box.contentOffset.h), 0);
}

TEST_F(FrameMaintenance, LinesPolygonsAndTransformsMoveTheirOwnGeometry)
{
    const std::int16_t points = PointList({{0, 0}, {100, 0}, {50, 80}});
    const std::int32_t polygon = Append(Page(), kSegKindPolygon, MakeRect(0, 0, 100, 80),
                                        [&](SEGMENT& s) { s.polygon.pointListId = points; });
    const std::int32_t line = Append(Page(), kSegKindLine, MakeRect(0, 0, 10, 10), [](SEGMENT& s) {
        s.line.start = ShortPoint(0, 0);
        s.line.end = ShortPoint(10, 10);
    });
    const std::int32_t turned = Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10));
    Turn(Page(), turned, 30000, MakeRect(-10, -10, 10, 10), ShortPoint(500, 500));
    PUBCONTEXT ctx = Context();
    // None of the three is a frame with content; the same function moves plain objects too. Each
    // kind keeps its geometry in another place: a point list, two end points, or a stored
    // transform.
    for (const std::int32_t key : {polygon, line, turned}) {
        SEGMENT* seg = Lock(Page(), key);
        ASSERT_NE(seg, nullptr);
        ASSERT_EQ(MoveFrameWithContent(&seg, ShortPoint(7, 9), &ctx, false), lc::kNoErr);
        lc::IgnoreCode(MarkListDirty(Page()), "test");
        lc::IgnoreCode(FSReleaseElement(Page()), "test");
    }
    ExpectRect(Read(Page(), polygon).bounds, 7, 9, 107, 89);
    ShortRect moved;
    const SEGMENT p = Read(Page(), polygon);
    // Recomputes the bounds from the stored points. They must agree with the bounds in the record,
    // which shows that the points moved along and not just the rectangle around them.
    ASSERT_EQ(GetPointListBounds(&p, points, true, 0, &moved, false), lc::kNoErr);
    ExpectRect(moved, 7, 9, 107, 89);
    const SEGMENT l = Read(Page(), line);
    EXPECT_EQ(V(l.line.end.h), 17);
    EXPECT_EQ(V(l.line.end.v), 19);
    const SEGMENT t = Read(Page(), turned);
    SEGXFORM x;
    ASSERT_EQ(GetSegXform(m_xctx, &x, &t), lc::kNoErr);
    // A turned object is moved by its reference point, from (500, 500) to (507, 509); its base
    // rectangle has no need to change.
    EXPECT_EQ(V(x.refPoint.h), 507);
    EXPECT_EQ(V(x.refPoint.v), 509);
}

TEST_F(FrameMaintenance, ATransformedObjectIsResizedThroughItsTransform)
{
    const std::int32_t key = Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10));
    Turn(Page(), key, 180000, MakeRect(-50, -25, 50, 25), ShortPoint(1000, 1000));
    SEGMENT seg = Read(Page(), key);
    const ShortRect bigger = MakeRect(-50, -25, 150, 75);
    // The rectangle is given in the object's own space before the turn, not in page coordinates.
    ASSERT_EQ(ResizeSegBase(&seg, &bigger), lc::kNoErr);
    SEGXFORM x;
    // Read back through the record's reference, so this checks the stored transform and not just
    // the copy in seg.
    ASSERT_EQ(GetSegXform(m_xctx, &x, &seg), lc::kNoErr);
    ExpectRect(x.baseRect, -50, -25, 150, 75);
    // Turned half round about its reference point, it reaches back and up from there.
    ExpectRect(seg.bounds, 800, 900, 1000, 1000);

    SEGMENT plain = Read(Page(), Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10)));
    // Without a transform the base rectangle and the bounds are the same thing, so the new
    // rectangle is taken over as it is.
    ASSERT_EQ(ResizeSegBase(&plain, &bigger), lc::kNoErr);
    ExpectRect(plain.bounds, -50, -25, 150, 75);
    SEGMENT polygon = Read(Page(), Append(Page(), kSegKindPolygon, MakeRect(0, 0, 10, 10)));
    ASSERT_EQ(ResizeSegBase(&polygon, &bigger), lc::kNoErr);
    // A polygon is resized through a service, which is why the request shows up in the recorder,
    // and why the same call fails once the services are gone.
    ASSERT_EQ(Calls().polygonRects.size(), 1u);
    UnregisterAllServices();
    EXPECT_EQ(ResizeSegBase(&polygon, &bigger), kErrServiceMissing);
    EXPECT_EQ(ResizeSegBase(nullptr, &bigger), lc::kErrRefused);
}

// ---- After a change -----------------------------------------------------------------------------

TEST_F(FrameMaintenance, SizingTheFrameToItsContentHappensOnceAfterAChange)
{
    const Framed f =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 200, 200), MakeRect(0, 0, 100, 50),
                         [](SEGMENT& s) { s.box.fitting = 1; });
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(FitFrameAfterChange(&frame, &ctx), lc::kNoErr);
    ExpectRect(frame->bounds, 0, 0, 100, 50);
    // The fitting is switched back to 0 after it has been applied. If it stayed at 1, a later
    // change of the frame's size by hand would be undone the next time.
    EXPECT_EQ(GetFrameFit(frame), 0);
    lc::IgnoreCode(MarkListDirty(Page()), "test");
    lc::IgnoreCode(FSReleaseElement(Page()), "test");

    // Scaling the content to the frame happens every time.
    const Framed g =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 300, 100), MakeRect(0, 0, 10, 10),
                         [](SEGMENT& s) { s.box.fitting = 2; });
    frame = Lock(Page(), g.frame);
    ASSERT_EQ(FitFrameAfterChange(&frame, &ctx), lc::kNoErr);
    // Fitting 2 stays set, so the content follows each further change. Here the 10 x 10 content is
    // stretched to the full 300 x 100, without keeping its proportions.
    EXPECT_EQ(GetFrameFit(frame), 2);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    ExpectRect(Read(Contents(), g.content).bounds, 0, 0, 300, 100);
}

TEST_F(FrameMaintenance, AfterAChangeATextContentTakesTheFramesTransformAndShape)
{
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5));
    // The turn goes to the frame only. The content starts out without a transform and with
    // unrelated bounds of 5 x 5, so everything checked below must have come from the frame.
    Turn(Page(), f.frame, 90000, MakeRect(-100, -50, 100, 50), ShortPoint(500, 500));
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(FitFrameAfterChange(&frame, &ctx), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    const SEGMENT text = Read(Contents(), f.content);
    ASSERT_TRUE(HasStoredTransform(text));
    SEGXFORM x;
    ASSERT_EQ(GetSegXform(m_xctx, &x, &text), lc::kNoErr);
    EXPECT_EQ(V(x.rotation), 90000);
    // The interior within the edge of 1, in the frame's own space, is 198 x 98.
    EXPECT_EQ(x.baseRect.right - x.baseRect.left, 198);
    EXPECT_EQ(x.baseRect.bottom - x.baseRect.top, 98);
    // A text with a new shape has to be composed again, so a request for it must have been
    // recorded.
    EXPECT_FALSE(Calls().recomposed.empty());
}

TEST_F(FrameMaintenance, TheTextsDepthMovesItsBottomWhileItStaysInside)
{
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 400), MakeRect(1, 1, 399, 100));
    SEGMENT frame = Read(Page(), f.frame);
    // The second argument is a change and not a new depth: 100 + 50 gives 150, and -30 then gives
    // 120.
    ASSERT_EQ(AdjustTextFrameDepth(&frame, 50, Contents()), lc::kNoErr);
    EXPECT_EQ(V(Read(Contents(), f.content).bounds.bottom), 150);
    ASSERT_EQ(AdjustTextFrameDepth(&frame, -30, Contents()), lc::kNoErr);
    EXPECT_EQ(V(Read(Contents(), f.content).bounds.bottom), 120);
    // Past the interior (399) only redraws.
    ASSERT_EQ(AdjustTextFrameDepth(&frame, 300, Contents()), lc::kNoErr);
    EXPECT_EQ(V(Read(Contents(), f.content).bounds.bottom), 120);
    EXPECT_EQ(Calls().redrawn.size(), 3u);
    const Framed image =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5));
    SEGMENT other = Read(Page(), image.frame);
    // The adjustment is for frames with a text content; a frame that holds an image is refused.
    EXPECT_EQ(AdjustTextFrameDepth(&other, 5, Contents()), lc::kErrRefused);
}

TEST_F(FrameMaintenance, ATextContentFollowsItsCounterpart)
{
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 400), MakeRect(0, 0, 5, 5));
    Change(Page(), f.counterpart, [](SEGMENT& s) {
        // The height of 969 and the depth of 70 disagree on purpose, so the bottom side tells
        // which of the two was used.
        s.bounds = MakeRect(20, 30, 220, 999);
        s.text.depth = 70;
        s.flags2 |= kSeg2VerticalText;
    });
    SEGMENT frame = Read(Page(), f.frame);
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(SyncContentFromCounterpart(&frame, &ctx), lc::kNoErr);
    SEGMENT text = Read(Contents(), f.content);
    EXPECT_EQ(V(text.text.depth), 70);
    ExpectRect(text.bounds, 20, 30, 220, 999);   // vertical text keeps the counterpart's bounds
    EXPECT_EQ(text.flags2 & kSeg2VerticalText, 0);   // taken only with an implicit transform
    // Without the vertical flag the bottom is worked out anew: top 30 plus depth 70 gives 100, and
    // the counterpart's 999 is ignored.
    Change(Page(), f.counterpart, [](SEGMENT& s) { s.flags2 = 0; });
    ASSERT_EQ(SyncContentFromCounterpart(&frame, &ctx), lc::kNoErr);
    ExpectRect(Read(Contents(), f.content).bounds, 20, 30, 220, 100);   // top plus depth
}

// ---- Selection and page tests
// ---------------------------------------------------------------------

TEST_F(FrameMaintenance, SelectingAFrameMarksItsContentAndCounterpart)
{
    // The content starts out selected in its own right. Marking it as the content of a selected
    // frame takes that flag away, so it is not treated as selected twice.
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 400), MakeRect(0, 0, 5, 5),
                                      nullptr, [](SEGMENT& s) { s.flags |= kSegSelected; });
    SEGMENT frame = Read(Page(), f.frame);
    ASSERT_EQ(MarkFrameContentSel(&frame, Contents()), lc::kNoErr);
    SEGMENT text = Read(Contents(), f.content);
    EXPECT_NE(text.frameFlags & kFrameHolderSelected, 0);
    EXPECT_EQ(text.flags & kSegSelected, 0);
    EXPECT_NE(Read(Page(), f.counterpart).frameFlags & kFrameHolderSelected, 0);
    // Takes the mark off both the content and the counterpart again, so the two calls form a pair.
    ASSERT_EQ(UnmarkFrameContent(&frame, Contents()), lc::kNoErr);
    EXPECT_EQ(Read(Contents(), f.content).frameFlags & kFrameHolderSelected, 0);
    EXPECT_EQ(Read(Page(), f.counterpart).frameFlags & kFrameHolderSelected, 0);
    // No frame means nothing to mark, which counts as success and not as a refusal.
    EXPECT_EQ(MarkFrameContentSel(nullptr, Contents()), lc::kNoErr);
}

TEST_F(FrameMaintenance, ContentsTakeTheirFramesPageAndPasteboardTests)
{
    // The fixture's spread runs from -12240 to 12240 across and 0 to 15840 down.
    const Framed left =
        FrameWithContent(kSegKindText, MakeRect(-5000, 100, -4000, 200), MakeRect(0, 0, 5, 5));
    // Ends at -18000, well to the left of the spread's edge at -12240, so it lies on the
    // pasteboard. Both contents have bounds of (0, 0, 5, 5), so the flags can come only from their
    // frames.
    const Framed off =
        FrameWithContent(kSegKindImage, MakeRect(-19000, 100, -18000, 200), MakeRect(0, 0, 5, 5));
    ASSERT_EQ(SyncContentPageFlags(m_pub.Store(), m_pub.PageObjectsId()), lc::kNoErr);
    // The frame lies between -5000 and -4000, on the left half of the spread. The flag is passed
    // on to the content and to the counterpart in the page list.
    EXPECT_NE(Read(Contents(), left.content).frameFlags & kFrameLeftPage, 0);
    EXPECT_NE(Read(Page(), left.counterpart).frameFlags & kFrameLeftPage, 0);
    ASSERT_EQ(SyncContentPasteboardFlags(Page()), lc::kNoErr);
    EXPECT_NE(Read(Contents(), off.content).frameFlags & kFrameOnPasteboard, 0);
    EXPECT_EQ(Read(Contents(), left.content).frameFlags & kFrameOnPasteboard, 0);
    // The frames moved: the tests follow.
    Change(Page(), left.frame, [](SEGMENT& s) { s.bounds = MakeRect(4000, 100, 5000, 200); });
    // The flags are stored values and not worked out when read, so they follow a moved frame only
    // when this runs again. It has to clear a flag as well as set one.
    ASSERT_EQ(SyncContentPageFlags(m_pub.Store(), m_pub.PageObjectsId()), lc::kNoErr);
    EXPECT_EQ(Read(Contents(), left.content).frameFlags & kFrameLeftPage, 0);
    EXPECT_EQ(Read(Page(), left.counterpart).frameFlags & kFrameLeftPage, 0);
}

// ---- What composition reads -------------------------------------------------------------------

TEST_F(FrameMaintenance, TheFrameShapeHeightAndTurnedOffsets)
{
    // This text is never put in a list; the function needs just the record and the store that
    // holds its shape list.
    SEGMENT text;
    std::memset(&text, 0, sizeof text);
    SetSegKind(&text, kSegKindText);
    text.transformRef = kNoTransform;
    text.text.frameShapeListId = PointList({{0, 10}, {50, 110}, {100, 40}});
    std::int16_t height = 0;
    ASSERT_EQ(FrameShapeHeight(m_pub.Store(), &text, 640, &height), lc::kNoErr);
    // The points span 10 to 110 down, which is 100, and the stroke weight of 640 adds its edge of
    // 10.
    EXPECT_EQ(height, 100 + 10);
    // A text without a shape list has no height to give, so the call is refused.
    text.text.frameShapeListId = -1;
    EXPECT_EQ(FrameShapeHeight(m_pub.Store(), &text, 640, &height), lc::kErrRefused);

    const std::int32_t key = Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10));
    Turn(Page(), key, 90000, MakeRect(-5, -5, 5, 5), ShortPoint(0, 0));
    const SEGMENT turned = Read(Page(), key);
    // An offset is a direction and not a position. The quarter turn to the left takes (10, 0) to
    // (0, -10), where negative means up.
    ShortPoint offset(10, 0);
    ASSERT_EQ(MapOffsetThroughXform(&turned, &offset), lc::kNoErr);
    EXPECT_EQ(offset.h, 0);
    EXPECT_EQ(offset.v, -10);
    // Without a stored transform the offset comes back unchanged and the call succeeds, so callers
    // need not check for a transform first.
    SEGMENT plain = Read(Page(), Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10)));
    offset = ShortPoint(10, 0);
    ASSERT_EQ(MapOffsetThroughXform(&plain, &offset), lc::kNoErr);
    EXPECT_EQ(offset.h, 10);
    EXPECT_EQ(MapOffsetThroughXform(nullptr, &offset), lc::kErrRefused);
}

}   // namespace
