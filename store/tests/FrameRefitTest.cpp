/*
 * Tests how a frame and its content are brought into line after a change, mainly through
 * RefitFrameContent. A test puts a frame in the page list and its content in the contents list,
 * joined by their keys, runs the refit and reads both records back. A text content also has a
 * counterpart record in the page list, which has to stay in step with it. Calls() holds what the
 * doubles were asked to do and switches that change their answers. The later tests cover the point
 * lists that shape text inside a frame, and the turning of frames for vertical text.
 */
#include "store/FrameRefit.h"

#include "store/FrameContent.h"
#include "store/FrameFitting.h"
#include "store/FrameOptions.h"
#include "store/PointLists.h"
#include "store/SegmentAccess.h"
#include "store/tests/FrameTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using frametest::Calls;
using frametest::ExpectRect;
using frametest::Framed;
using testing::Contains;

// Adds to the shared frame fixture a refit that handles the locking, and helpers that look into
// point lists by id.
class FrameRefit : public frametest::FrameTest {
protected:
    // Refits the frame `key` of the page list.
    lc::ErrCode Refit(std::int32_t key, std::int16_t flag = 0)
    {
        // The lock gives a pointer to the record inside the page list. RefitFrameContent receives
        // the address of that pointer and so can replace it; nothing here uses the old one
        // afterwards.
        SEGMENT* frame = Lock(Page(), key);
        if (!frame)
            return lc::kErrRefused;
        PUBCONTEXT ctx = Context();
        const lc::ErrCode err = RefitFrameContent(&frame, nullptr, &ctx, flag);
        // Marking and releasing happen whether the refit succeeded or not, so an error does not
        // leave the element locked for the rest of the test.
        lc::IgnoreCode(MarkListDirty(Page()), "test");
        lc::IgnoreCode(FSReleaseElement(Page()), "test");
        return err;
    }
    // The points of a point list.
    std::vector<ShortPoint> PointsOf(std::int16_t id)
    {
        std::vector<ShortPoint> points;
        HSTORELIST list = 0;
        // A list that will not open gives an empty result, just like a list with no points. Tests
        // that a list is gone use ListExists for that reason.
        if (FSOpenList(m_pub.Store(), id, 0, &list) != lc::kNoErr)
            return points;
        const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(list));
        points.resize(static_cast<std::size_t>(count));
        if (count > 0) {
            EXPECT_EQ(FSReadBytes(list, 0, static_cast<std::uint32_t>(count), points.data()),
                      lc::kNoErr);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return points;
    }
    bool ListExists(std::int16_t id)
    {
        // Being able to open the list is the test for its existence; it is closed again at once so
        // that the check leaves no open handle behind.
        HSTORELIST list = 0;
        if (FSOpenList(m_pub.Store(), id, 0, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(FSCloseList(list), "test");
        return true;
    }
};

// ---- Every fitting and alignment through the refit --------------------------------------------

TEST_F(FrameRefit, EveryFittingAndAlignmentIsReachedThroughTheRefit)
{
    // An image of 101 x 51 at (50, 60) in a square box of 200 x 300 at (1000, 2000) whose stored
    // content offset is (7, 11).
    struct Case {
        const char* what;
        std::uint8_t fitting;
        std::uint8_t hAlign;
        std::uint8_t vAlign;
        std::uint8_t proportional;
        ShortRect frame;   // afterwards
        ShortRect content;   // afterwards
    };
    // Centring 101 x 51 in 200 x 300 gives 100 - 50 = 50 across and 150 - 25 = 125 down. Right and
    // bottom give 1200 - 101 = 1099 and 2300 - 51 = 2249. Keeping proportions, the width grows to
    // 200 and the height to 200 * 51 / 101, cut down to 100, which leaves 100 above and below when
    // centred. Fitting the frame to its content leaves no room, so the alignment has no effect.
    const Case cases[] = {
        {"no fitting, top left", 0, 0, 0, 0, MakeRect(1000, 2000, 1200, 2300),
         MakeRect(1000, 2000, 1101, 2051)},
        {"no fitting, centred: 101 in 200 puts the left at 100 - 50", 0, 1, 1, 0,
         MakeRect(1000, 2000, 1200, 2300), MakeRect(1050, 2125, 1151, 2176)},
        {"no fitting, right and bottom", 0, 2, 2, 0, MakeRect(1000, 2000, 1200, 2300),
         MakeRect(1099, 2249, 1200, 2300)},
        {"no fitting, the stored offset", 0, 3, 3, 0, MakeRect(1000, 2000, 1200, 2300),
         MakeRect(1007, 2011, 1108, 2062)},
        {"frame to content", 1, 1, 2, 0, MakeRect(1000, 2000, 1101, 2051),
         MakeRect(1000, 2000, 1101, 2051)},
        {"content to frame", 2, 0, 0, 0, MakeRect(1000, 2000, 1200, 2300),
         MakeRect(1000, 2000, 1200, 2300)},
        {"content to frame keeping proportions, centred", 2, 1, 1, 1,
         MakeRect(1000, 2000, 1200, 2300), MakeRect(1000, 2100, 1200, 2200)},
        {"offset alignment with fitting takes the frame's corner", 2, 3, 3, 1,
         MakeRect(1000, 2000, 1200, 2300), MakeRect(1000, 2000, 1200, 2100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Framed f = FrameWithContent(kSegKindImage, MakeRect(1000, 2000, 1200, 2300),
                                          MakeRect(50, 60, 151, 111), [&](SEGMENT& s) {
                                              // The fields are written straight into the record,
                                              // past the setters, so each case starts from exactly
                                              // these values.
                                              s.box.fitting = c.fitting;
                                              s.box.hAlign = c.hAlign;
                                              s.box.vAlign = c.vAlign;
                                              s.box.frameOption62 = c.proportional;
                                              s.box.contentOffset = ShortPoint(7, 11);
                                          });
        ASSERT_EQ(Refit(f.frame), lc::kNoErr);
        const SEGMENT frame = Read(Page(), f.frame);
        const SEGMENT content = Read(Contents(), f.content);
        ExpectRect(frame.bounds, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom);
        ExpectRect(content.bounds, c.content.left, c.content.top, c.content.right,
                   c.content.bottom);
        // The offset the content now stands at.
        EXPECT_EQ(V(frame.box.contentOffset.h), c.content.left - c.frame.left);
        EXPECT_EQ(V(frame.box.contentOffset.v), c.content.top - c.frame.top);
    }
    EXPECT_FALSE(Calls().movesAsked.empty());   // every move went past the pasteboard limit
}

TEST_F(FrameRefit, FrameToContentNeedsMoreThanTwoUnits)
{
    // A content 2 units wider leaves the frame at 200, while 3 units wider makes it 203. Below
    // that threshold there is no redraw and no palette refresh either.
    for (const std::int16_t extra : {2, 3}) {
        SCOPED_TRACE(extra);
        // The record of calls lasts for the whole test, so it is cleared for each width; otherwise
        // the counts of one pass would run into the next.
        Calls() = frametest::FrameCalls{};
        const Framed f =
            FrameWithContent(kSegKindImage, MakeRect(0, 0, 200, 300),
                             MakeRect(0, 0, static_cast<std::int16_t>(200 + extra), 300),
                             [](SEGMENT& s) { s.box.fitting = 1; });
        ASSERT_EQ(Refit(f.frame), lc::kNoErr);
        const bool resized = extra == 3;
        EXPECT_EQ(V(Read(Page(), f.frame).bounds.right), resized ? 203 : 200);
        EXPECT_EQ(Calls().paletteRefreshed, resized ? 1 : 0);
        EXPECT_EQ(resized, !Calls().redrawn.empty());
    }
}

TEST_F(FrameRefit, TheMoveIsLimitedToThePasteboard)
{
    // The double now allows half of each move. Going from (0, 0) to (1000, 2000) is asked for in
    // full, but the content ends at (500, 1000).
    Calls().halveMoves = true;
    const Framed f =
        FrameWithContent(kSegKindImage, MakeRect(1000, 2000, 1200, 2300), MakeRect(0, 0, 100, 100));
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    ASSERT_EQ(Calls().movesAsked.size(), 1u);
    EXPECT_EQ(Calls().movesAsked[0][0], 1000);
    EXPECT_EQ(Calls().movesAsked[0][1], 2000);
    const SEGMENT frame = Read(Page(), f.frame);
    ExpectRect(Read(Contents(), f.content).bounds, 500, 1000, 600, 1100);
    // The offset tells where the content really stands.
    EXPECT_EQ(V(frame.box.contentOffset.h), -500);
    EXPECT_EQ(V(frame.box.contentOffset.v), -1000);
}

TEST_F(FrameRefit, ATurnedFrameAlignsItsTurnedContentInItsOwnSpace)
{
    // Frame 200 x 300 and content 100 x 50, both turned a quarter to the left; the content is
    // centred in the frame's space, 50 across and 125 down from the frame's corner (1000, 2000),
    // which is (125, -50) on the page.
    const Framed f = FrameWithContent(kSegKindImage, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 10, 10),
                                      [](SEGMENT& s) {
                                          s.box.hAlign = 1;
                                          s.box.vAlign = 1;
                                      });
    // Turn replaces the small placeholder rectangles given above. Rotation is in thousandths of a
    // degree, so 90000 is a quarter turn.
    Turn(Page(), f.frame, 90000, MakeRect(-100, -150, 100, 150), ShortPoint(1000, 2000));
    Turn(Contents(), f.content, 90000, MakeRect(-50, -25, 50, 25), ShortPoint(0, 0));
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    SEGXFORM x;
    const SEGMENT content = Read(Contents(), f.content);
    ASSERT_EQ(GetSegXform(m_xctx, &x, &content), lc::kNoErr);
    EXPECT_EQ(V(x.refPoint.h), 1125);
    EXPECT_EQ(V(x.refPoint.v), 1950);
    const SEGMENT frame = Read(Page(), f.frame);
    // The offset is kept in the frame's own space, as 50 and 125, and not as the page distance of
    // 125 and -50.
    EXPECT_EQ(V(frame.box.contentOffset.h), 50);
    EXPECT_EQ(V(frame.box.contentOffset.v), 125);
}

TEST_F(FrameRefit, EmptyFramesAndOtherRecords)
{
    const std::int32_t empty = EmptyFrame(kSegKindBox, MakeRect(0, 0, 100, 100));
    const SEGMENT before = Read(Page(), empty);
    // A frame without content has nothing to refit. That counts as success, and the record must
    // stay the same byte for byte.
    EXPECT_EQ(Refit(empty), lc::kNoErr);
    const SEGMENT after = Read(Page(), empty);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    const std::int32_t plain = Append(Page(), kSegKindBox, MakeRect(0, 0, 100, 100));
    // A box without the frame bit is refused, unlike an empty frame.
    EXPECT_EQ(Refit(plain), lc::kErrRefused);
    SEGMENT* none = nullptr;
    // Both a null pointer and a pointer to a null frame are refused, here even with no context
    // given.
    EXPECT_EQ(RefitFrameContent(&none, nullptr, nullptr, 0), lc::kErrRefused);
    EXPECT_EQ(RefitFrameContent(nullptr, nullptr, nullptr, 0), lc::kErrRefused);
    // A frame naming a content that is not there.
    const std::int32_t dangling = EmptyFrame(kSegKindBox, MakeRect(0, 0, 100, 100),
                                             [](SEGMENT& s) { s.contentKey = 424242; });
    EXPECT_EQ(Refit(dangling), lc::kErrRefused);
}

// ---- Text contents ------------------------------------------------------------------------------

TEST_F(FrameRefit, TextSitsAtTheInteriorBottomOfAThickFrame)
{
    // Weight 640 gives an edge of 10; with insets 100 the interior runs 1110 .. 2190 across and
    // 2110 .. 2190 down; a block of depth 500 aligned to the bottom has its top at 2190 - 500.
    const Framed f = FrameWithContent(
        kSegKindText, MakeRect(1000, 2000, 2300, 2300), MakeRect(0, 0, 50, 20),
        [](SEGMENT& s) {
            // The edge is 10 and the inset 100, so each side moves in by 110: 1000 + 110 = 1110
            // and 2300 - 110 = 2190.
            s.box.strokeWeight = 640;
            for (std::int16_t& inset : s.box.insets)
                inset = 100;
            s.box.vAlign = 2;
            // The record is edited directly, so no setter raises the bit. Without it the refit
            // would take the counterpart's bounds and not shape the text.
            s.frameFlags |= kFrameRefit;
        },
        [](SEGMENT& s) { s.text.depth = 500; });
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    const SEGMENT content = Read(Contents(), f.content);
    // The interior is only 80 high, so the block of 500 starts at 1690, above the frame's own top
    // at 2000. Bottom alignment keeps the lower edge fixed and lets the text run out at the top.
    EXPECT_EQ(V(content.bounds.top), 2190 - 500);
    EXPECT_EQ(V(content.bounds.left), 1110);
    EXPECT_EQ(V(content.bounds.right), 2190);
    // The refit uses up the request, so a second call would not shape the text again.
    EXPECT_EQ(Read(Page(), f.frame).frameFlags & kFrameRefit, 0);
    // The counterpart shows the block where it now is, and the block was recomposed.
    const SEGMENT counterpart = Read(Page(), f.counterpart);
    EXPECT_EQ(V(counterpart.bounds.top), 2190 - 500);
    EXPECT_NE(counterpart.flags & kSegCounterpart, 0);
    // The recompose call is recorded by the element's index in the page list, so the counterpart's
    // id is converted first.
    EXPECT_THAT(Calls().recomposed, Contains(FSIndexOfId(Page(), f.counterpart)));
    EXPECT_GE(Calls().wrapRecomputed, 1);
}

TEST_F(FrameRefit, WithoutTheRefitBitTheTextTakesItsCounterpartsBounds)
{
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 1000, 1000), MakeRect(10, 10, 20, 20));
    // Gives the counterpart bounds that differ from both the frame and the content, so the check
    // shows where the new bounds came from.
    Change(Page(), f.counterpart, [](SEGMENT& s) { s.bounds = MakeRect(30, 40, 500, 600); });
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    ExpectRect(Read(Contents(), f.content).bounds, 30, 40, 500, 600);
    EXPECT_TRUE(Calls().recomposed.empty());   // nothing was reshaped
}

TEST_F(FrameRefit, ATextContentWithoutCounterpartGetsOne)
{
    // Built by hand, step by step, to get a text without a counterpart. The frame comes first
    // because the content needs its key; the frame's contentKey is filled in once the content
    // exists.
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(0, 0, 1000, 1000));
    const std::int32_t content =
        Append(Contents(), kSegKindText, MakeRect(0, 0, 10, 10), [&](SEGMENT& s) {
            s.frameFlags = kFrameIsContent;
            s.frameKey = frame;
        });
    Change(Page(), frame, [&](SEGMENT& s) { s.contentKey = content; });
    // Counted after the frame is in place, so the one extra element afterwards is the new
    // counterpart.
    const std::uint32_t before = Count(Page());
    ASSERT_EQ(Refit(frame), lc::kNoErr);
    EXPECT_EQ(Count(Page()), before + 1);
    const SEGMENT text = Read(Contents(), content);
    EXPECT_EQ(V(text.text.counterpartListId), FSGetListId(Page()));
    // The link has to work both ways: the text names the counterpart's list and key, and the
    // counterpart names the text.
    const SEGMENT counterpart = Read(Page(), V(text.text.counterpartKey));
    EXPECT_EQ(V(counterpart.text.counterpartKey), content);
}

TEST_F(FrameRefit, ShapedFramesGiveTheirTextAFrameShapeList)
{
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t corner;
    };
    const Case cases[] = {
        {"ellipse", kSegKindEllipse, 0},
        {"polygon", kSegKindPolygon, 0},
        {"rounded box", kSegKindBox, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the top inset is set, to 10, yet the text ends up 10 in from each side: 0 + 10, 400
        // - 10 = 390 and 200 - 10 = 190. These shapes use the top inset all round.
        const std::int32_t frame = EmptyFrame(c.kind, MakeRect(0, 0, 400, 200), [&](SEGMENT& s) {
            if (c.kind == kSegKindPolygon) {
                s.polygon.insets[1] = 10;
            } else {
                s.box.corner = c.corner;
                s.box.insets[1] = 10;
            }
            s.frameFlags |= kFrameRefit;
        });
        const std::int32_t content =
            Append(Contents(), kSegKindText, MakeRect(0, 0, 5, 5), [&](SEGMENT& s) {
                s.frameFlags = kFrameIsContent;
                s.frameKey = frame;
            });
        Change(Page(), frame, [&](SEGMENT& s) { s.contentKey = content; });
        ASSERT_EQ(Refit(frame), lc::kNoErr);
        const SEGMENT text = Read(Contents(), content);
        const std::int16_t id = text.text.frameShapeListId;
        // The value -1 stands for no shape list, so another value means that the refit made one.
        ASSERT_NE(id, -1);
        const std::vector<ShortPoint> points = PointsOf(id);
        ASSERT_EQ(points.size(), 4u);
        // The first of the four points lies in the middle of the top edge: half of 400 across and
        // 10 down.
        EXPECT_EQ(points[0].h, 200);
        EXPECT_EQ(points[0].v, 10);
        // The block covers the outline's bounding box.
        ExpectRect(text.bounds, 10, 10, 390, 190);
    }
}

TEST_F(FrameRefit, ABoxWhoseCornersBecomeSquareDropsTheFrameShapeList)
{
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 200), MakeRect(0, 0, 5, 5),
                                      [](SEGMENT& s) {
                                          // The corner makes the box rounded, so the first refit
                                          // produces the shape list that the second one has to
                                          // remove.
                                          s.box.corner = 2;
                                          s.frameFlags |= kFrameRefit;
                                      });
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    const std::int16_t id = Read(Contents(), f.content).text.frameShapeListId;
    ASSERT_NE(id, -1);
    ASSERT_TRUE(ListExists(id));
    Change(Page(), f.frame, [](SEGMENT& s) {
        s.box.corner = 0;
        // The bit must be raised again, because the first refit cleared it and the change of
        // corner is made directly in the record.
        s.frameFlags |= kFrameRefit;
    });
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    const SEGMENT text = Read(Contents(), f.content);
    EXPECT_EQ(V(text.text.frameShapeListId), -1);
    // Clearing the id is not enough; the list itself must go too, or it would stay in the store
    // with nothing pointing to it.
    EXPECT_FALSE(ListExists(id));
    ExpectRect(text.bounds, 1, 1, 399, 199);   // the interior within the edge of 1
}

TEST_F(FrameRefit, AShapeTheToolsGiveNoOutlineForTakesItsInteriorRectangle)
{
    Calls().noOutline = true;
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 400, 200), MakeRect(0, 0, 5, 5),
                                      [](SEGMENT& s) {
                                          // The kind passed to FrameWithContent is that of the
                                          // content, so the frame becomes an ellipse here.
                                          SetSegKind(&s, kSegKindEllipse);
                                          s.box.insets[1] = 20;
                                          s.frameFlags |= kFrameRefit;
                                      });
    ASSERT_EQ(Refit(f.frame), lc::kNoErr);
    const SEGMENT text = Read(Contents(), f.content);
    EXPECT_EQ(V(text.text.frameShapeListId), -1);
    // The top inset 20 plus the edge of 1 moves each side in by 21: 400 - 21 = 379 and 200 - 21 =
    // 179.
    ExpectRect(text.bounds, 21, 21, 379, 179);
}

TEST_F(FrameRefit, FrameShapeListsAreReplacedAndCheckedArguments)
{
    const std::int32_t frame = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 100, 100));
    SEGMENT frameRecord = Read(Page(), frame);
    SEGMENT text;
    std::memset(&text, 0, sizeof text);
    SetSegKind(&text, kSegKindText);
    // Clearing leaves 0, which is not the marker for no list, so -1 is set before the first call;
    // otherwise 0 could be taken for a list to replace.
    text.text.frameShapeListId = -1;
    const ShortPoint first[] = {{0, 0}, {10, 0}, {10, 10}};
    ASSERT_EQ(StoreFrameShapeList(&text, &frameRecord, m_pub.Store(), first, 3), lc::kNoErr);
    const std::int16_t old = text.text.frameShapeListId;
    ASSERT_EQ(PointsOf(old).size(), 3u);
    const ShortPoint second[] = {{1, 1}, {2, 2}};
    // Storing again gives the text a new list and removes the old one, so a text holds one shape
    // list at a time.
    ASSERT_EQ(StoreFrameShapeList(&text, &frameRecord, m_pub.Store(), second, 2), lc::kNoErr);
    EXPECT_NE(V(text.text.frameShapeListId), old);
    EXPECT_FALSE(ListExists(old));
    EXPECT_EQ(PointsOf(text.text.frameShapeListId).size(), 2u);

    // Refused calls must leave the current list in place. The three cases are no points, no frame
    // record, and a target that is not a text.
    const std::int16_t kept = text.text.frameShapeListId;
    EXPECT_EQ(StoreFrameShapeList(&text, &frameRecord, m_pub.Store(), second, 0), lc::kErrRefused);
    EXPECT_EQ(StoreFrameShapeList(&text, nullptr, m_pub.Store(), second, 2), lc::kErrRefused);
    SEGMENT box = frameRecord;
    EXPECT_EQ(StoreFrameShapeList(&box, &frameRecord, m_pub.Store(), second, 2), lc::kErrRefused);
    EXPECT_EQ(V(text.text.frameShapeListId), kept);
}

TEST_F(FrameRefit, WhichShapesNeedAnOutline)
{
    SEGMENT box = Read(Page(), EmptyFrame(kSegKindBox, MakeRect(0, 0, 100, 100)));
    SEGMENT ellipse = Read(Page(), EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 100, 100)));
    // Two polygons that differ only in outlineSelector: the one left at its default needs an
    // outline, the one set to 1 depends on what the outline looks like.
    SEGMENT generated = Read(Page(), EmptyFrame(kSegKindPolygon, MakeRect(0, 0, 100, 100)));
    SEGMENT drawn = Read(Page(), EmptyFrame(kSegKindPolygon, MakeRect(0, 0, 100, 100),
                                            [](SEGMENT& s) { s.polygon.outlineSelector = 1; }));
    EXPECT_TRUE(ShapeNeedsOutline(&box));
    EXPECT_TRUE(ShapeNeedsOutline(&ellipse));
    EXPECT_TRUE(ShapeNeedsOutline(&generated));
    // The double's outline inset by 20 keeps its extent less 20: the rectangle will do.
    EXPECT_FALSE(ShapeNeedsOutline(&drawn));
    // If no outline can be had, the polygon cannot be shown to match its rectangle, so the answer
    // turns to true.
    Calls().noOutline = true;
    EXPECT_TRUE(ShapeNeedsOutline(&drawn));
    SEGMENT plain = drawn;
    // Noninterference of the shape: without the frame bit the answer is false, although the same
    // polygon gave true just before.
    plain.frameFlags = 0;
    EXPECT_FALSE(ShapeNeedsOutline(&plain));
    EXPECT_FALSE(ShapeNeedsOutline(nullptr));
}

// ---- Turning for vertical text -----------------------------------------------------------------

TEST_F(FrameRefit, AFrameTurnsForVerticalTextInPlaceAndBack)
{
    for (const std::uint8_t kind : {kSegKindBox, kSegKindEllipse}) {
        SCOPED_TRACE(int{kind});
        // The frame is 300 wide and 100 high on the page. After the turn its base rectangle is 100
        // by 300, and the rotation brings it back to the same bounds.
        const std::int32_t key = EmptyFrame(kind, MakeRect(100, 200, 400, 300));
        SEGMENT* frame = Lock(Page(), key);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(TurnFrameForVertical(frame, kVerticalFrameTurn), lc::kNoErr);
        ExpectRect(frame->bounds, 100, 200, 400, 300);
        ASSERT_TRUE(HasStoredTransform(*frame));
        SEGXFORM x;
        ASSERT_EQ(GetSegXform(m_xctx, &x, frame), lc::kNoErr);
        EXPECT_EQ(V(x.rotation), 270000);
        EXPECT_EQ(x.baseRect.right - x.baseRect.left, 100);   // the sides swapped
        EXPECT_EQ(x.baseRect.bottom - x.baseRect.top, 300);

        // The opposite angle cancels the first turn, so the frame ends with no transform at all
        // and not with one of angle 0.
        ASSERT_EQ(TurnFrameForVertical(frame, -kVerticalFrameTurn), lc::kNoErr);
        EXPECT_FALSE(SegHasXform(*frame));   // a full turn drops the transform
        ExpectRect(frame->bounds, 100, 200, 400, 300);
        lc::IgnoreCode(FSReleaseElement(Page()), "test");
    }
}

TEST_F(FrameRefit, APolygonIsNotTurned)
{
    const std::int32_t key = EmptyFrame(kSegKindPolygon, MakeRect(0, 0, 100, 50));
    SEGMENT polygon = Read(Page(), key);
    const SEGMENT before = polygon;
    // The refusal must come before any write, so the whole record is compared.
    EXPECT_EQ(TurnFrameForVertical(&polygon, kVerticalFrameTurn), lc::kErrRefused);
    EXPECT_EQ(std::memcmp(&before, &polygon, sizeof before), 0);
    EXPECT_EQ(TurnFrameForVertical(nullptr, kVerticalFrameTurn), lc::kErrRefused);
}

}   // namespace

namespace {

TEST_F(FrameRefit, VerticalTextTurnsTheFrameAndRefitsItsText)
{
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(100, 200, 400, 300), MakeRect(100, 200, 400, 300));
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    // One call does the whole chain: it turns the frame, marks it as vertical, and refits the text
    // and its counterpart.
    ASSERT_EQ(SetFrameTextVertical(frame, true), lc::kNoErr);
    // The frame is fetched again and the old pointer dropped, since the refit works on the same
    // list in between.
    frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    ExpectRect(frame->bounds, 100, 200, 400, 300);   // the frame stays where it was
    EXPECT_NE(frame->frameFlags & kFrameVerticalText, 0);
    EXPECT_EQ(frame->frameFlags & kFrameRefit, 0);   // the refit ran
    SEGXFORM x;
    ASSERT_EQ(GetSegXform(m_xctx, &x, frame), lc::kNoErr);
    EXPECT_EQ(V(x.rotation), 270000);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    // The text turned with it, in the implicit form a vertical text block keeps.
    const SEGMENT text = Read(Contents(), f.content);
    // The vertical flag must reach the content and its counterpart alike, as both describe the
    // same block.
    EXPECT_NE(text.flags2 & kSeg2VerticalText, 0);
    EXPECT_EQ(V(text.transformRef), kImplicitTransform);
    ExpectRect(text.bounds, 101, 201, 399, 299);   // the interior within the edge of 1
    EXPECT_NE(Read(Page(), f.counterpart).flags2 & kSeg2VerticalText, 0);

    // Going back must undo each part: the frame's transform, the flag on the text and the text's
    // implicit transform, with both bounds as they were after the first turn.
    frame = Lock(Page(), f.frame);
    ASSERT_EQ(SetFrameTextVertical(frame, false), lc::kNoErr);
    frame = Lock(Page(), f.frame);
    EXPECT_FALSE(SegHasXform(*frame));
    ExpectRect(frame->bounds, 100, 200, 400, 300);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    const SEGMENT back = Read(Contents(), f.content);
    EXPECT_EQ(back.flags2 & kSeg2VerticalText, 0);
    EXPECT_EQ(V(back.transformRef), kNoTransform);   // the text does not stay turned
    ExpectRect(back.bounds, 101, 201, 399, 299);
}

}   // namespace
