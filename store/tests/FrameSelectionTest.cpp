/*
 * Exercises the operations that act on the selected frames of a page: swapping shapes and empty
 * frames, reporting shape, content kind and smallest size, and reading, setting or previewing
 * frame options. Each test builds records through the shared fixture, marks some as selected
 * through their flags, calls an operation, then reads the records back by key or looks at what the
 * doubles logged. The selection lives in the records themselves, so a test changes it by rewriting
 * flags, and records left from an earlier step still count while they are flagged.
 */
#include "store/FrameSelection.h"

#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/tests/FrameTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using frametest::Calls;
using frametest::ExpectRect;
using frametest::Framed;
using testing::Contains;
using testing::UnorderedElementsAre;

// Both selection bits together, so one constant selects a record and its complement deselects it.
constexpr std::uint16_t kPicked = kSegSelected | kSegHandlesShown;

// Serves as the fill argument of the record builders. It ORs the bits in, so flags the record
// already has are kept.
void Pick(SEGMENT& s)
{
    s.flags |= kPicked;
}

class FrameSelection : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it builds the publication whose settings are changed below.
        FrameTest::SetUp();
        CurrentPubChange g;
        DEFAULTSREC& d = g->settings;
        // Four different values, so an inset copied to the wrong side shows up in a test.
        const std::int16_t insets[4] = {11, 12, 13, 14};
        std::memcpy(d.frameInsets, insets, sizeof insets);
        d.frameHAlign = 1;
        d.frameVAlign = 2;
        d.frameFitting = 0;
        d.frameProportional = 1;
    }
};

// ---- Shapes into frames and back ----------------------------------------------------------

TEST_F(FrameSelection, AMixedSelectionSwapsShapesAndEmptyFrames)
{
    const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(0, 0, 100, 100), Pick);
    const std::int32_t frame = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 100, 100), Pick);
    // The frame goes into the page list and its image into the content list, so two separate keys
    // come back.
    const Framed full =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 100, 100), MakeRect(0, 0, 10, 10), Pick);
    int allFrames = -1;
    EXPECT_FALSE(CanChangeToFrame(&allFrames));   // mixed, and one holds content

    // The call succeeds although CanChangeToFrame said no, because each record is handled by
    // itself: the box becomes a frame, the empty ellipse becomes a plain shape, and the full frame
    // is passed over.
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    const SEGMENT madeFrame = Read(Page(), box);
    EXPECT_NE(madeFrame.frameFlags & kFrameIsFrame, 0);
    EXPECT_EQ(V(madeFrame.contentKey), -1);
    EXPECT_EQ(V(madeFrame.box.insets[3]), 14);   // the defaults
    EXPECT_EQ(V(madeFrame.box.hAlign), 1);
    EXPECT_EQ(Read(Page(), frame).frameFlags & kFrameIsFrame, 0);
    EXPECT_EQ(V(Read(Page(), full.frame).contentKey), full.content);   // a full frame stays
    // The match is exact, so redrawing the untouched full frame, or one record twice, would fail
    // here.
    EXPECT_THAT(Calls().redrawn, UnorderedElementsAre(box, frame));
}

TEST_F(FrameSelection, OnlyShapesThatMayBeFramesChange)
{
    // Each of these records lacks one condition: the first forbids framing by flag, the second has
    // a mask key, the third is not selected.
    const std::int32_t fixed = Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10), [](SEGMENT& s) {
        Pick(s);
        s.flags |= kSegNoFraming;
    });
    const std::int32_t masked =
        Append(Page(), kSegKindPolygon, MakeRect(0, 0, 10, 10), [](SEGMENT& s) {
            Pick(s);
            s.maskKey = 5;
        });
    const std::int32_t unselected = Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10));
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    for (const std::int32_t key : {fixed, masked, unselected})
        EXPECT_EQ(Read(Page(), key).frameFlags & kFrameIsFrame, 0);
    // Finding nothing to change is still success, but it must cause no redraw.
    EXPECT_TRUE(Calls().redrawn.empty());
    EXPECT_FALSE(CanChangeToFrame(nullptr));
}

TEST_F(FrameSelection, CanChangeWhenAllArePlainShapesOrAllAreEmptyFrames)
{
    EXPECT_FALSE(CanChangeToFrame(nullptr));   // nothing selected
    const std::int32_t a = Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10), Pick);
    Append(Page(), kSegKindPolygon, MakeRect(0, 0, 10, 10), Pick);
    // The value -1 is neither answer, so a result of 0 or 1 proves that the call wrote it.
    int allFrames = -1;
    EXPECT_TRUE(CanChangeToFrame(&allFrames));
    EXPECT_EQ(allFrames, 0);
    // Turns both plain shapes into empty frames, which flips the next answer from 0 to 1.
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    EXPECT_TRUE(CanChangeToFrame(&allFrames));
    EXPECT_EQ(allFrames, 1);
    // A plain image beside two empty frames makes the selection mixed again.
    Append(Page(), kSegKindImage, MakeRect(0, 0, 10, 10), Pick);
    EXPECT_FALSE(CanChangeToFrame(&allFrames));
    (void)a;
}

TEST_F(FrameSelection, ChangingAThreadedEmptyFrameTakesItOutOfItsThread)
{
    const std::int32_t first = EmptyFrame(kSegKindBox, MakeRect(0, 0, 100, 100), Pick);
    const std::int32_t second = EmptyFrame(kSegKindBox, MakeRect(200, 0, 300, 100));
    // The links are set after both frames exist, because each reference needs the key of the other
    // frame.
    Change(Page(), first,
           [&](SEGMENT& s) { s.box.nextLink = frameinternal::RefOnPage(Context(), second); });
    Change(Page(), second,
           [&](SEGMENT& s) { s.box.prevLink = frameinternal::RefOnPage(Context(), first); });
    // Just the first frame is selected, yet the second must change too: its back link would
    // otherwise point at a record that is no longer a frame.
    ASSERT_EQ(ChangeToFrame(), lc::kNoErr);
    const SEGMENT a = Read(Page(), first);
    const SEGMENT b = Read(Page(), second);
    EXPECT_EQ(a.frameFlags & kFrameIsFrame, 0);
    EXPECT_EQ(V(a.box.nextLink.key), -1);
    EXPECT_EQ(V(b.box.prevLink.key), -1);
}

// ---- What the selected frames are
// ------------------------------------------------------------------

TEST_F(FrameSelection, TheShapeOfTheSelectedFrames)
{
    std::uint8_t shape = 0;
    EXPECT_FALSE(GetSelFrameShape(&shape));
    const std::int32_t ellipse = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 10, 10), Pick);
    const std::int32_t polygon = EmptyFrame(kSegKindPolygon, MakeRect(0, 0, 10, 10), Pick);
    ASSERT_TRUE(GetSelFrameShape(&shape));
    EXPECT_EQ(shape, 5);   // an ellipse and then a polygon: neither is a square box
    EXPECT_TRUE(GetSelFrameShape(nullptr));

    // The frames stay on the page, so they have to be deselected or they would count in the next
    // answer. The cast is needed because the complement is computed as an int.
    Change(Page(), ellipse,
           [](SEGMENT& s) { s.flags = static_cast<std::uint16_t>(s.flags & ~kPicked); });
    Change(Page(), polygon,
           [](SEGMENT& s) { s.flags = static_cast<std::uint16_t>(s.flags & ~kPicked); });
    const std::int32_t rounded = EmptyFrame(kSegKindBox, MakeRect(0, 0, 10, 10), [](SEGMENT& s) {
        Pick(s);
        s.box.corner = 3;
    });
    ASSERT_TRUE(GetSelFrameShape(&shape));
    EXPECT_EQ(shape, 12);   // a rounded box counts as a polygon
    Change(Page(), rounded,
           [](SEGMENT& s) { s.flags = static_cast<std::uint16_t>(s.flags & ~kPicked); });

    EmptyFrame(kSegKindBox, MakeRect(0, 0, 10, 10), Pick);
    EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 10, 10), Pick);
    ASSERT_TRUE(GetSelFrameShape(&shape));
    EXPECT_EQ(shape, 255);   // a square box and then an ellipse
}

TEST_F(FrameSelection, MarksAndContentKinds)
{
    EXPECT_FALSE(AnySelFrameMarked());
    EXPECT_EQ(GetSelFrameContentKind(), 0);
    const Framed image =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5), Pick);
    EXPECT_EQ(GetSelFrameContentKind(), kSegKindImage);
    const Framed text =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5), Pick);
    // An image and a text disagree, which gives the mixed value 255.
    EXPECT_EQ(GetSelFrameContentKind(), 255);
    Change(Page(), image.frame,
           [](SEGMENT& s) { s.flags = static_cast<std::uint16_t>(s.flags & ~kPicked); });
    EXPECT_EQ(GetSelFrameContentKind(), kSegKindText);
    // An empty frame of a thread waits for text.
    const std::int32_t waiting = EmptyFrame(kSegKindBox, MakeRect(0, 0, 10, 10), Pick);
    // A back link alone is enough to make the empty frame count as text, so the answer does not
    // turn mixed.
    Change(Page(), waiting,
           [&](SEGMENT& s) { s.box.prevLink = frameinternal::RefOnPage(Context(), text.frame); });
    EXPECT_EQ(GetSelFrameContentKind(), kSegKindText);
    EmptyFrame(kSegKindBox, MakeRect(0, 0, 10, 10), Pick);
    EXPECT_EQ(GetSelFrameContentKind(), 255);   // an empty frame holds nothing

    // The text's counterpart on the page carries kSegCounterpart already, but it is not selected,
    // so it does not count.
    EXPECT_FALSE(AnySelFrameMarked());
    Change(Page(), waiting, [](SEGMENT& s) { s.flags |= kSegCounterpart; });
    EXPECT_TRUE(AnySelFrameMarked());
}

TEST_F(FrameSelection, TheSmallestSizesOfTheSelectedFrames)
{
    std::int16_t width = 0;
    std::int16_t height = 0;
    GetSelFramesMinSize(&width, &height);
    // With no frame to measure, both minimums keep their starting value, the largest 16-bit
    // number.
    EXPECT_EQ(width, 32767);
    EXPECT_EQ(height, 32767);
    EmptyFrame(kSegKindBox, MakeRect(0, 0, 300, 40), Pick);
    EmptyFrame(kSegKindEllipse, MakeRect(100, 100, 150, 400), Pick);
    Append(Page(), kSegKindBox, MakeRect(0, 0, 5, 5), Pick);   // no frame
    // The two minimums come from different frames: width 150 - 100 = 50 from the ellipse, height
    // 40 from the box. Counting the plain 5 by 5 shape would have made both 5.
    GetSelFramesMinSize(&width, &height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 40);
    GetSelFramesMinSize(nullptr, nullptr);
}

// ---- Options ------------------------------------------------------------------------------------

TEST_F(FrameSelection, WithoutASelectedFrameTheOptionsAreTheDefaults)
{
    FRAMEOPTS opts;
    // A recognisable fill shows which fields the call leaves alone.
    std::memset(&opts, 0x5A, sizeof opts);
    ASSERT_EQ(GetFrameOptions(&opts, nullptr), lc::kNoErr);
    EXPECT_EQ(opts.insets[0], 11);
    EXPECT_EQ(opts.insets[3], 14);
    EXPECT_EQ(opts.hAlign, 1);
    EXPECT_EQ(opts.vAlign, 2);
    EXPECT_EQ(opts.fitting, 0);
    EXPECT_EQ(opts.proportional, 1);
    EXPECT_EQ(opts.stroke32, 0x5A);   // left as the caller filled it

    // Setting them changes the defaults; 255 leaves a default as it was.
    opts.insets[0] = 100;
    // The insets take the same marker as the alignment fields, so this one must stay 12.
    opts.insets[1] = static_cast<std::int16_t>(kFrameOptMixed);
    opts.hAlign = 2;
    opts.vAlign = kFrameOptMixed;
    opts.fitting = 2;
    opts.proportional = kFrameOptMixed;
    // With no record passed and no frame selected, the values go to the publication's defaults.
    ASSERT_EQ(SetFrameOptions(&opts, nullptr), lc::kNoErr);
    const DEFAULTSREC& d = CurrentPub().settings;
    EXPECT_EQ(V(d.frameInsets[0]), 100);
    EXPECT_EQ(V(d.frameInsets[1]), 12);
    EXPECT_EQ(d.frameHAlign, 2);
    EXPECT_EQ(d.frameVAlign, 2);
    EXPECT_EQ(d.frameFitting, 2);
    EXPECT_EQ(d.frameProportional, 1);
}

TEST_F(FrameSelection, TheOptionsOfSelectedFramesMergeAndApplyToEach)
{
    const Framed a = FrameWithContent(kSegKindImage, MakeRect(0, 0, 200, 200),
                                      MakeRect(0, 0, 10, 10), [](SEGMENT& s) {
                                          Pick(s);
                                          s.box.hAlign = 0;
                                          s.box.vAlign = 1;
                                          s.box.strokeWeight = 20;
                                      });
    const std::int32_t b = EmptyFrame(kSegKindEllipse, MakeRect(500, 0, 700, 200), [](SEGMENT& s) {
        Pick(s);
        s.box.hAlign = 2;
        s.box.vAlign = 1;
        s.box.strokeWeight = 20;
    });
    FRAMEOPTS merged{};
    ASSERT_EQ(GetFrameOptions(&merged, nullptr), lc::kNoErr);
    EXPECT_EQ(merged.hAlign, 255);
    EXPECT_EQ(merged.vAlign, 1);
    EXPECT_EQ(merged.strokeWeight, 20u);
    FRAMEOPTS one{};
    // Passing a record bypasses the selection, so the answer is this frame's own 2 and not the
    // merged 255.
    SEGMENT record = Read(Page(), b);
    ASSERT_EQ(GetFrameOptions(&one, &record), lc::kNoErr);
    EXPECT_EQ(one.hAlign, 2);

    merged.hAlign = 1;   // centre them all
    ASSERT_EQ(SetFrameOptions(&merged, nullptr), lc::kNoErr);
    EXPECT_EQ(V(Read(Page(), a.frame).box.hAlign), 1);
    EXPECT_EQ(V(Read(Page(), b).box.hAlign), 1);
    // The content was refitted: centred across, centred down.
    ExpectRect(Read(Contents(), a.content).bounds, 95, 95, 105, 105);
    EXPECT_THAT(Calls().redrawn, Contains(a.frame));
    EXPECT_THAT(Calls().redrawn, Contains(b));

    // One frame alone, and what is not a frame.
    SEGMENT single = Read(Page(), b);
    merged.vAlign = 2;
    // The change is made in the record passed in, here a local copy, so the result is read from
    // there and not from the page.
    ASSERT_EQ(SetFrameOptions(&merged, &single), lc::kNoErr);
    EXPECT_EQ(V(single.box.vAlign), 2);
    SEGMENT plain = single;
    plain.frameFlags = 0;
    EXPECT_EQ(SetFrameOptions(&merged, &plain), lc::kErrRefused);
    EXPECT_EQ(SetFrameOptions(nullptr, nullptr), lc::kErrRefused);
}

TEST_F(FrameSelection, WhetherNewOptionsWouldMoveAContent)
{
    FrameWithContent(kSegKindImage, MakeRect(0, 0, 200, 200), MakeRect(0, 0, 10, 10), Pick);
    FRAMEOPTS opts;
    // Marks every byte as mixed, so a test then sets just the fields it wants to try.
    std::memset(&opts, kFrameOptMixed, sizeof opts);
    EXPECT_FALSE(FrameOptsMoveContent(&opts));   // every field taken from the frame
    // The content already sits at the left and top, so asking for that moves nothing.
    opts.hAlign = 0;
    opts.vAlign = 0;
    EXPECT_FALSE(FrameOptsMoveContent(&opts));
    // At the bottom the 10 high content would run from 190 to 200 instead of 0 to 10, so it would
    // move.
    opts.vAlign = 2;
    EXPECT_TRUE(FrameOptsMoveContent(&opts));
    EXPECT_FALSE(FrameOptsMoveContent(nullptr));
}

TEST_F(FrameSelection, NewOptionsWouldMoveTextOnlyInASquareBox)
{
    // The depth of 49 matches the content's height, 50 - 1, which leaves room below the text in a
    // frame 200 high.
    const Framed f =
        FrameWithContent(kSegKindText, MakeRect(0, 0, 200, 200), MakeRect(1, 1, 199, 50), Pick,
                         [](SEGMENT& s) { s.text.depth = 49; });
    FRAMEOPTS opts;
    std::memset(&opts, kFrameOptMixed, sizeof opts);
    opts.vAlign = 2;
    EXPECT_TRUE(FrameOptsMoveContent(&opts));
    // The options stay the same; the corner alone makes the box no longer square and turns the
    // answer to false.
    Change(Page(), f.frame, [](SEGMENT& s) { s.box.corner = 1; });
    EXPECT_FALSE(FrameOptsMoveContent(&opts));
}

}   // namespace
