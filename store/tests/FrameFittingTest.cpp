/*
 * Checks the arithmetic that places and sizes a content against its frame, mostly on records built
 * in memory without a publication. Record makes a neutral segment, and BoxFrame and Graphic turn
 * it into a frame at (1000, 2000) and a content at (50, 60), so that the two origins cannot be
 * confused in a result. The target position, the fitting in both directions and the alignment of
 * text are run over tables of cases. The later tests cover failures, which must leave records and
 * results as they were, and smaller helpers for insets, point arrays and attribute words.
 */
#include "store/FrameFitting.h"

#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/services/ServiceRegistry.h"
#include "store/Segment.h"
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Zeroes the whole record and then sets the fields whose neutral value is not zero: the transform
// reference and both keys. Without these the record would refer to transform, content and frame
// number 0.
SEGMENT Record(std::uint8_t kind, ShortRect bounds)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    seg.bounds = bounds;
    seg.transformRef = kNoTransform;
    seg.contentKey = -1;
    seg.frameKey = -1;
    return seg;
}

// A square-cornered box frame at (1000, 2000) of 200 x 300 with the given options.
SEGMENT BoxFrame(std::uint8_t hAlign, std::uint8_t vAlign, std::uint8_t fitting)
{
    SEGMENT frame = Record(kSegKindBox, MakeRect(1000, 2000, 1200, 2300));
    frame.frameFlags = kFrameIsFrame;
    frame.box.hAlign = hAlign;
    frame.box.vAlign = vAlign;
    frame.box.fitting = fitting;
    // An offset that no other alignment gives for the contents used here, so a result of (1007,
    // 2011) can come from the stored offset alone.
    frame.box.contentOffset = ShortPoint{7, 11};
    return frame;
}

// The casts are needed because adding two 16-bit values gives an int.
SEGMENT Graphic(std::int16_t width, std::int16_t height)
{
    return Record(kSegKindImage, MakeRect(50, 60, static_cast<std::int16_t>(50 + width),
                                          static_cast<std::int16_t>(60 + height)));
}

TEST(FrameFittingTargetTest, AlignmentsOnBothAxes)
{
    // Content 101 x 51 in a frame 200 x 300 at (1000, 2000), stored offset (7, 11).
    struct Case {
        std::uint8_t align;
        std::int16_t h;
        std::int16_t v;
    };
    // 0 puts the content at the near edge, 1 in the centre, 2 at the far edge and 3 at the stored
    // offset from the frame's corner. The odd sizes pin down the rounding: half of 101 counts as
    // 50 and half of 51 as 25, which gives (1050, 2125).
    const Case cases[] = {
        {0, 1000, 2000},
        {1, 1000 + 100 - 50, 2000 + 150 - 25},
        {2, 1200 - 101, 2300 - 51},
        {3, 1000 + 7, 2000 + 11},
    };
    const SEGMENT content = Graphic(101, 51);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.align});
        const SEGMENT frame = BoxFrame(c.align, c.align, 0);
        // Starts at a position that no case expects, so a call that returns success without
        // writing the result is noticed.
        ShortPoint at{-1, -1};
        ASSERT_EQ(lc::kNoErr, ContentTargetPos(&frame, &content, nullptr, &at));
        EXPECT_EQ(c.h, at.h);
        EXPECT_EQ(c.v, at.v);
    }
    // Mixed axes: centred across, bottom down.
    const SEGMENT frame = BoxFrame(1, 2, 0);
    ShortPoint at{};
    ASSERT_EQ(lc::kNoErr, ContentTargetPos(&frame, &content, nullptr, &at));
    EXPECT_EQ(1050, at.h);
    EXPECT_EQ(2249, at.v);
}

TEST(FrameFittingTargetTest, StoredOffsetOnlyWithoutFitting)
{
    const SEGMENT content = Graphic(101, 51);
    // With either fitting in force, alignment 3 falls back to the frame's top left corner and the
    // stored (7, 11) is ignored.
    for (std::uint8_t fitting : {1, 2}) {
        const SEGMENT frame = BoxFrame(3, 3, fitting);
        ShortPoint at{};
        ASSERT_EQ(lc::kNoErr, ContentTargetPos(&frame, &content, nullptr, &at));
        EXPECT_EQ(1000, at.h);
        EXPECT_EQ(2000, at.v);
    }
    // The fitting of the options counts, not the frame's; 255 fields come from the frame.
    const SEGMENT frame = BoxFrame(3, 3, 0);
    FRAMEOPTS opts;
    // Fills every byte, so each option starts out as "take it from the frame". The fields set
    // afterwards are the ones that override it.
    std::memset(&opts, kFrameOptMixed, sizeof opts);
    opts.fitting = 2;
    ShortPoint at{};
    ASSERT_EQ(lc::kNoErr, ContentTargetPos(&frame, &content, &opts, &at));
    EXPECT_EQ(1000, at.h);
    // The fitting comes from the frame again, where it is 0, so the stored offset counts once
    // more. Across, the options' alignment 2 gives 1099; down, the frame's own 3 gives 2011.
    opts.fitting = kFrameOptMixed;
    opts.hAlign = 2;
    ASSERT_EQ(lc::kNoErr, ContentTargetPos(&frame, &content, &opts, &at));
    EXPECT_EQ(1200 - 101, at.h);
    EXPECT_EQ(2000 + 11, at.v);
}

TEST(FrameFittingTargetTest, PolygonFrameUsesItsOwnOffset)
{
    SEGMENT frame = Record(kSegKindPolygon, MakeRect(0, 0, 100, 100));
    frame.frameFlags = kFrameIsFrame;
    // A polygon frame keeps its alignments and offset in its own part of the record, not in the
    // box part. With the frame at (0, 0) the expected position is the offset itself, and it may be
    // negative.
    frame.polygon.hAlign = 3;
    frame.polygon.vAlign = 3;
    frame.polygon.contentOffset = ShortPoint{-5, 9};
    const SEGMENT content = Graphic(10, 10);
    ShortPoint at{};
    ASSERT_EQ(lc::kNoErr, ContentTargetPos(&frame, &content, nullptr, &at));
    EXPECT_EQ(-5, at.h);
    EXPECT_EQ(9, at.v);
}

TEST(FrameFittingTest, FrameToContentNeedsMoreThanTwoUnits)
{
    struct Case {
        std::int16_t extraWidth;
        std::int16_t extraHeight;
        bool resized;
    };
    // A difference of up to 2 units in either direction is tolerated on both axes; 3 units more or
    // less on one axis are enough to resize.
    const Case cases[] = {{2, 0, false}, {-2, 2, false}, {3, 0, true}, {0, -3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extraWidth << " " << c.extraHeight);
        // Fitting 1 sizes the frame to its content.
        SEGMENT frame = BoxFrame(0, 0, 1);
        SEGMENT content = Graphic(static_cast<std::int16_t>(200 + c.extraWidth),
                                  static_cast<std::int16_t>(300 + c.extraHeight));
        // Starts as the opposite of what is expected, so the function has to write it in both
        // outcomes.
        bool resized = !c.resized;
        ASSERT_EQ(lc::kNoErr, FitContentToFrame(&frame, &content, &resized));
        EXPECT_EQ(c.resized, resized);
        EXPECT_EQ(1000, V(frame.bounds.left));
        EXPECT_EQ(2000, V(frame.bounds.top));
        // The frame keeps its top left corner and takes the content's size: with 3 extra units of
        // width the right side goes from 1200 to 1203. The content's own position at (50, 60) does
        // not move the frame.
        EXPECT_EQ(c.resized ? 1200 + c.extraWidth : 1200, V(frame.bounds.right));
        EXPECT_EQ(c.resized ? 2300 + c.extraHeight : 2300, V(frame.bounds.bottom));
        EXPECT_EQ(60, V(content.bounds.top));   // the content is not touched
    }
}

TEST(FrameFittingTest, ContentToFrameAndNoFitting)
{
    SEGMENT frame = BoxFrame(0, 0, 2);
    frame.box.frameOption62 = 1;   // proportional
    SEGMENT content = Graphic(100, 50);
    // The flag reports a change of the frame, not of the content, so it must come back false
    // although the content grows here.
    bool resized = true;
    ASSERT_EQ(lc::kNoErr, FitContentToFrame(&frame, &content, &resized));
    EXPECT_FALSE(resized);
    EXPECT_EQ(50 + 200, V(content.bounds.right));   // width 200, height 100 fits 300
    EXPECT_EQ(60 + 100, V(content.bounds.bottom));

    // With fitting 0 neither record changes, even though the sizes are far apart.
    SEGMENT still = BoxFrame(0, 0, 0);
    SEGMENT untouched = Graphic(10, 10);
    ASSERT_EQ(lc::kNoErr, FitContentToFrame(&still, &untouched, &resized));
    EXPECT_FALSE(resized);
    EXPECT_EQ(60, V(untouched.bounds.right));
    EXPECT_EQ(1200, V(still.bounds.right));
}

TEST(FrameFittingTest, ScaleKeepsProportionsOfGraphicsOnly)
{
    // Frame 200 x 300.
    struct Case {
        std::uint8_t kind;
        std::int16_t width;
        std::int16_t height;
        bool proportional;
        std::int16_t wantWidth;
        std::int16_t wantHeight;
    };
    // With proportions kept, the smaller of the two ratios wins. 100 x 50 could grow 2 times
    // across and 6 times down, so it becomes 200 x 100; 50 x 100 could grow 4 and 3 times and
    // becomes 150 x 300. A width of 0 gives no ratio, so the content takes the frame's full size.
    const Case cases[] = {
        {kSegKindImage, 100, 50, true, 200, 100},       // limited by the width
        {kSegKindImage, 50, 100, true, 150, 300},       // limited by the height
        {kSegKindEmbedded, 30, 30, true, 200, 200},
        {kSegKindImage, 100, 50, false, 200, 300},
        {kSegKindText, 100, 50, true, 200, 300},        // not a graphic: the frame's size
        {kSegKindImage, 0, 50, true, 200, 300},         // no proportions to keep
    };
    const SEGMENT frame = BoxFrame(0, 0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.width << "x" << c.height);
        SEGMENT content = Graphic(c.width, c.height);
        SetSegKind(&content, c.kind);
        ASSERT_EQ(lc::kNoErr, ScaleContentToFrame(&frame, &content, c.proportional));
        // Scaling moves the right and bottom sides only. Placing the content in the frame is a
        // separate step, done from ContentTargetPos.
        EXPECT_EQ(50, V(content.bounds.left));
        EXPECT_EQ(60, V(content.bounds.top));
        EXPECT_EQ(c.wantWidth, V(content.bounds.right) - 50);
        EXPECT_EQ(c.wantHeight, V(content.bounds.bottom) - 60);
    }
}

TEST(FrameFittingTest, TextInBoxByVerticalAlignment)
{
    // Weight 640 gives an edge of 10; insets 100: interior 1110..1090 across, 2110..2190 down
    // of a frame 1000..1200 x 2000..2300.
    struct Case {
        std::uint8_t vAlign;
        std::uint32_t weight;
        std::int16_t wantTop;
        std::int16_t wantLeft;
    };
    // Bottom alignment subtracts edge, inset and depth from the frame's bottom: 2300 - 110 - 500 =
    // 1690. Centring takes the middle of the interior, 2150, less half the depth, which is 1900.
    // Both lie above the frame's top at 2000, so a text deeper than its frame is not held inside
    // it.
    const Case cases[] = {
        {2, 640, 2300 - 110 - 500, 1110},
        {1, 640, (2190 - 2110) / 2 + 2110 - 250, 1110},
        {2, 63, 2300 - 101 - 500, 1101},   // weights up to 63 give an edge of 1
        {0, 640, 5, 7},                    // top alignment leaves the block
        {3, 640, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.vAlign});
        SEGMENT frame = BoxFrame(0, c.vAlign, 0);
        frame.box.strokeWeight = c.weight;
        for (std::int16_t& inset : frame.box.insets)
            inset = 100;
        // The block is 20 high while its depth is 500. The expected tops come out only if the
        // depth is used for the placement, and the block is then moved without changing its
        // height.
        SEGMENT text = Record(kSegKindText, MakeRect(7, 5, 57, 25));
        text.text.depth = 500;
        ASSERT_EQ(lc::kNoErr, AlignTextInFrame(&text, &frame));
        EXPECT_EQ(c.wantTop, V(text.bounds.top));
        EXPECT_EQ(c.wantLeft, V(text.bounds.left));
        EXPECT_EQ(50, V(text.bounds.right) - V(text.bounds.left));
        EXPECT_EQ(20, V(text.bounds.bottom) - V(text.bounds.top));
        EXPECT_EQ(500, V(text.text.depth));
    }
    // Rounded corners and ellipses are left alone.
    SEGMENT rounded = BoxFrame(0, 2, 0);
    // The same bottom alignment that moves the text in a square box has no effect here, and the
    // call still succeeds.
    rounded.box.corner = 1;
    SEGMENT text = Record(kSegKindText, MakeRect(7, 5, 57, 25));
    ASSERT_EQ(lc::kNoErr, AlignTextInFrame(&text, &rounded));
    EXPECT_EQ(5, V(text.bounds.top));
}

TEST(FrameFittingTest, AnUnreadableTransformPassesItsCodeUpAndChangesNothing)
{
    // No publication is current: a stored transform cannot be read.
    UnregisterAllServices();
    *CurrentPubChange() = DocumentState{};
    SEGMENT frame = BoxFrame(1, 1, 1);
    SEGMENT content = Graphic(500, 500);
    SEGMENT text = Record(kSegKindText, MakeRect(0, 0, 10, 10));
    ShortPoint at{3, 4};
    // The first round gives the frame a transform, the second the content. Resetting the reference
    // at the end of each round makes sure that only one record is unreadable at a time, so both
    // have to be looked at.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        SEGMENT* turned = which == 0 ? &frame : &content;
        turned->transformRef = 42;
        EXPECT_NE(lc::kNoErr, ContentTargetPos(&frame, &content, nullptr, &at));
        // Starts as true: even on failure the flag is written, and it must not claim a resize.
        bool resized = true;
        EXPECT_NE(lc::kNoErr, FitContentToFrame(&frame, &content, &resized));
        EXPECT_FALSE(resized);
        EXPECT_NE(lc::kNoErr, ScaleContentToFrame(&frame, &content, true));
        turned->transformRef = kNoTransform;
    }
    // Now it is the text whose transform cannot be read, while the frame has none. Bottom
    // alignment is chosen because it is one that moves the text and does not leave it where it is.
    text.transformRef = 42;
    frame.box.vAlign = 2;
    frame.box.hAlign = 0;
    EXPECT_NE(lc::kNoErr, AlignTextInFrame(&text, &frame));
    // All failed calls shared these records, so one look at the end is enough. The content's right
    // side is still 50 + 500.
    EXPECT_EQ(3, at.h);
    EXPECT_EQ(1200, V(frame.bounds.right));
    EXPECT_EQ(550, V(content.bounds.right));
    EXPECT_EQ(0, V(text.bounds.top));
}

TEST(FrameFittingTest, BadRecordsAreRefused)
{
    UnregisterAllServices();
    // Not a frame, a bad alignment, null arguments, a text alignment of what is no text.
    SEGMENT plain = BoxFrame(0, 0, 1);
    plain.frameFlags = 0;
    SEGMENT content = Graphic(10, 10);
    ShortPoint at{};
    EXPECT_EQ(lc::kErrRefused, ContentTargetPos(&plain, &content, nullptr, &at));
    // Alignments run from 0 to 3 and fittings from 0 to 2, so 4 here and 3 below are the first
    // values outside.
    SEGMENT odd = BoxFrame(4, 0, 0);
    EXPECT_EQ(lc::kErrRefused, ContentTargetPos(&odd, &content, nullptr, &at));
    EXPECT_EQ(lc::kErrRefused, ContentTargetPos(nullptr, &content, nullptr, &at));
    EXPECT_EQ(lc::kErrRefused, FitContentToFrame(&plain, nullptr, nullptr));
    SEGMENT fitting3 = BoxFrame(0, 0, 3);
    EXPECT_EQ(lc::kErrRefused, FitContentToFrame(&fitting3, &content, nullptr));
    EXPECT_EQ(lc::kErrRefused, AlignTextInFrame(&content, &odd));
    EXPECT_EQ(lc::kErrRefused, ScaleContentToFrame(nullptr, &content, false));
    // A polygon frame is sized through the tools, whose points follow: without them nothing
    // changes.
    SEGMENT polygon = Record(kSegKindPolygon, MakeRect(0, 0, 100, 100));
    polygon.frameFlags = kFrameIsFrame;
    // The 100 x 100 polygon has to shrink to a 10 x 10 content, so the call gets as far as needing
    // the service. The error must leave the bounds alone, since bounds changed without the points
    // would no longer match the outline.
    polygon.polygon.fitting = 1;
    EXPECT_EQ(kErrServiceMissing, FitContentToFrame(&polygon, &content, nullptr));
    EXPECT_EQ(100, V(polygon.bounds.right));
}

TEST(FrameFittingTest, TextFramesTooSmallForTheirInsets)
{
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t corner;
        ShortRect bounds;
        bool tooSmall;
    };
    // Insets left 10, top 20, right 30, bottom 40.
    const Case cases[] = {
        {"square box, just wide and high enough", kSegKindBox, 0, MakeRect(0, 0, 40, 60), false},
        {"square box, one unit too narrow", kSegKindBox, 0, MakeRect(0, 0, 39, 60), true},
        {"square box, one unit too low", kSegKindBox, 0, MakeRect(0, 0, 40, 59), true},
        {"rounded box takes twice the top inset", kSegKindBox, 1, MakeRect(0, 0, 40, 60), false},
        {"rounded box below twice the top inset", kSegKindBox, 1, MakeRect(0, 0, 39, 60), true},
        {"ellipse", kSegKindEllipse, 0, MakeRect(0, 0, 100, 39), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT frame = Record(c.kind, c.bounds);
        frame.frameFlags = kFrameIsFrame;
        frame.box.corner = c.corner;
        const std::int16_t insets[4] = {10, 20, 30, 40};
        std::memcpy(frame.box.insets, insets, sizeof insets);
        EXPECT_EQ(c.tooSmall, TextFrameTooSmall(&frame));
    }
    SEGMENT plain = Record(kSegKindBox, MakeRect(0, 0, 1, 1));
    // The answer is a plain yes or no without an error code, so what is no frame, and null, count
    // as not too small.
    EXPECT_FALSE(TextFrameTooSmall(&plain));
    EXPECT_FALSE(TextFrameTooSmall(nullptr));
}

TEST(FrameFittingTest, TheBoundsOfAPointArray)
{
    const ShortPoint points[] = {{5, -3}, {-7, 9}, {2, 2}, {11, 0}};
    // The start value must not be merged into the result: if it were, the single point (5, -3)
    // below would not give 5 for both sides.
    ShortRect r = MakeRect(1, 1, 1, 1);
    ASSERT_EQ(lc::kNoErr, PointArrayBounds(points, 4, &r));
    // Each side comes from a different point where needed: left and bottom from (-7, 9), top from
    // (5, -3), right from (11, 0). Right and bottom are the largest coordinates themselves, with
    // nothing added.
    EXPECT_EQ(-7, r.left);
    EXPECT_EQ(-3, r.top);
    EXPECT_EQ(11, r.right);
    EXPECT_EQ(9, r.bottom);
    ASSERT_EQ(lc::kNoErr, PointArrayBounds(points, 1, &r));
    EXPECT_EQ(5, r.left);
    EXPECT_EQ(5, r.right);
    EXPECT_EQ(lc::kErrRefused, PointArrayBounds(points, 0, &r));
    EXPECT_EQ(lc::kErrRefused, PointArrayBounds(nullptr, 2, &r));
    // Both refused calls left the rectangle of the single point in place.
    EXPECT_EQ(5, r.left);
}

TEST(FrameFittingTest, PlacedAttributeWords)
{
    struct Case {
        std::uint8_t kind;
        bool placed;
    };
    const Case cases[] = {{2, true},  {6, true},  {8, true},  {9, true},  {10, true},
                          {11, true}, {15, true}, {1, false}, {4, false}, {7, false},
                          {12, false}, {14, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        SEGMENT seg = Record(c.kind, MakeRect(0, 0, 1, 1));
        // 77 is none of the expected values, so both words must be written for every kind,
        // including those that return false. The return value tells which of the two pairs was
        // stored.
        seg.attr4 = 77;
        seg.attr224 = 77;
        EXPECT_EQ(c.placed, SetPlacedAttrWords(&seg));
        EXPECT_EQ(c.placed ? 0 : 3, V(seg.attr4));
        EXPECT_EQ(c.placed ? 61166 : 100, V(seg.attr224));
    }
    EXPECT_FALSE(SetPlacedAttrWords(nullptr));
}

}  // namespace
