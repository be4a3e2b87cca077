/*
 * Draws frames stored in a page list and checks what reached the recorder behind Calls(): records
 * drawn, lines, clips, thread marks and offscreen areas. A test builds its frame with the support
 * helpers, runs a drawing function on a locked record or on a copy, and compares the recorded
 * keys, order and coordinates. The recorder is shared by all steps of a test, so a test with
 * several rounds either replaces it with a fresh FrameCalls between them or reads the rounds as
 * one sequence. That object also carries the printing switch, which therefore has to be set after
 * the replacement.
 */
#include "store/FrameDrawing.h"

#include "store/tests/FrameTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using frametest::Calls;
using frametest::ExpectRect;
using frametest::Framed;
using testing::ElementsAre;
using testing::IsEmpty;

// Adds two shortcuts to the shared frame fixture: one draws a stored frame by its key, the other
// switches the publication's frame edge option.
class FrameDrawing : public frametest::FrameTest {
protected:
    lc::ErrCode Draw(std::int32_t key, const ShortRect* clip = nullptr)
    {
        // The record stays locked for the whole drawing call, because DrawFrame works through a
        // pointer to this pointer. A failed lock returns before the release, so lock and release
        // stay paired.
        SEGMENT* frame = Lock(Page(), key);
        if (!frame)
            return lc::kErrRefused;
        const lc::ErrCode err = DrawFrame(&frame, clip);
        // The drawing result is already saved in err, so ignoring the release code cannot hide a
        // drawing error from the test.
        lc::IgnoreCode(FSReleaseElement(Page()), "test");
        return err;
    }
    void ShowFrameEdges(bool shown)
    {
        // Sets or clears one bit and leaves the other options as they are. The cast is needed
        // because the complement and the mask are computed as int.
        CurrentPubChange g;
        if (shown)
            g->settings.options |= kShowFrameEdges;
        else
            g->settings.options =
                static_cast<std::uint16_t>(g->settings.options & ~kShowFrameEdges);
    }
};

TEST_F(FrameDrawing, AnEmptyFrameShowsItsDiagonalsOnScreenAndIsNotPrinted)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(10, 20, 110, 220), [](SEGMENT& s) {
        s.box.strokeWeight = 64;
        s.box.attr40 = 1;
    });
    ASSERT_EQ(Draw(frame), lc::kNoErr);
    ASSERT_EQ(Calls().drawn.size(), 1u);
    EXPECT_EQ(V(Calls().drawn[0].key), frame);
    // One diagonal runs from top left to bottom right, (10, 20) to (110, 220), the other from top
    // right to bottom left, (110, 20) to (10, 220). The order and direction of both are part of
    // the check.
    ASSERT_EQ(Calls().lines.size(), 2u);
    EXPECT_EQ(Calls().lines[0].first.h, 10);
    EXPECT_EQ(Calls().lines[0].first.v, 20);
    EXPECT_EQ(Calls().lines[0].second.h, 110);
    EXPECT_EQ(Calls().lines[0].second.v, 220);
    EXPECT_EQ(Calls().lines[1].first.h, 110);
    EXPECT_EQ(Calls().lines[1].first.v, 20);
    EXPECT_EQ(Calls().lines[1].second.h, 10);
    EXPECT_EQ(Calls().lines[1].second.v, 220);

    Calls() = frametest::FrameCalls{};
    // Must follow the reset above, which would otherwise overwrite the flag and turn this round
    // into a second screen drawing.
    Calls().printing = true;
    ASSERT_EQ(Draw(frame), lc::kNoErr);
    EXPECT_THAT(Calls().drawn, IsEmpty());
    EXPECT_THAT(Calls().lines, IsEmpty());
}

TEST_F(FrameDrawing, TheDiagonalsOfATurnedFrameTurnWithIt)
{
    const std::int32_t frame = EmptyFrame(kSegKindEllipse, MakeRect(0, 0, 10, 10));
    // A quarter turn to the right: the base rectangle 200 x 100 stands at (1000, 2000) going down.
    Turn(Page(), frame, 270000, MakeRect(-100, -50, 100, 50), ShortPoint(1000, 2000));
    // The base rectangle's top left corner lands on the reference point (1000, 2000). Its diagonal
    // (200, 100) becomes (-100, 200) after the quarter turn, so the first line ends at (900,
    // 2200). The 10 x 10 bounds given at creation play no part.
    ASSERT_EQ(Draw(frame), lc::kNoErr);
    ASSERT_EQ(Calls().lines.size(), 2u);
    EXPECT_EQ(Calls().lines[0].first.h, 1000);
    EXPECT_EQ(Calls().lines[0].first.v, 2000);
    EXPECT_EQ(Calls().lines[0].second.h, 900);
    EXPECT_EQ(Calls().lines[0].second.v, 2200);
}

TEST_F(FrameDrawing, TheContentIsDrawnClippedToTheFramesInterior)
{
    const Framed f = FrameWithContent(kSegKindImage, MakeRect(0, 0, 400, 300),
                                      MakeRect(0, 0, 500, 500), [](SEGMENT& s) {
                                          s.box.strokeWeight = 64;
                                          s.box.attr40 = 1;
                                          // Left, top, right, bottom. Within the 400 x 300 frame
                                          // they leave an interior of 10..370 across and 20..260
                                          // down.
                                          const std::int16_t insets[4] = {10, 20, 30, 40};
                                          std::memcpy(s.box.insets, insets, sizeof insets);
                                      });
    const ShortRect update = MakeRect(0, 0, 200, 1000);
    ASSERT_EQ(Draw(f.frame, &update), lc::kNoErr);
    ASSERT_EQ(Calls().drawn.size(), 2u);
    EXPECT_EQ(V(Calls().drawn[0].key), f.frame);
    EXPECT_EQ(V(Calls().drawn[1].key), f.content);
    ASSERT_EQ(Calls().clips.size(), 1u);
    // The interior cut by the update rectangle: the right side drops from 370 to 200, while the
    // bottom stays at 260 because the update reaches down to 1000.
    ExpectRect(Calls().clips[0], 10, 20, 200, 260);
    // The one clip that was set is also taken off again; a clip left behind would cut whatever is
    // drawn next.
    EXPECT_EQ(Calls().clipsPopped, 1);
    EXPECT_THAT(Calls().lines, IsEmpty());
}

TEST_F(FrameDrawing, AFrameWithoutAStrokeShowsItsEdgeOnScreenOnly)
{
    const std::int32_t frame = EmptyFrame(kSegKindBox, MakeRect(0, 0, 100, 100), [](SEGMENT& s) {
        // Every field that the edge drawing replaces starts with a value different from its
        // replacement, so a field that is not put back shows up in the byte comparison below.
        s.box.stroke32 = 7;
        s.box.stroke33 = 8;
        s.box.fill = 9;
        s.box.strokeWeight = 0;
        s.box.attr40 = 5;
        s.box.attr44 = 6;
        s.attr4 = 4;
    });
    const SEGMENT before = Read(Page(), frame);
    // Set explicitly, so that the single drawn record does not depend on the fixture's default
    // options.
    ShowFrameEdges(false);
    ASSERT_EQ(Draw(frame), lc::kNoErr);
    EXPECT_EQ(Calls().drawn.size(), 1u);

    Calls() = frametest::FrameCalls{};
    ShowFrameEdges(true);
    ASSERT_EQ(Draw(frame), lc::kNoErr);
    ASSERT_EQ(Calls().drawn.size(), 2u);
    // The frame's record is drawn twice: first with its own values, then with the edge's stroke,
    // fill and attributes in their place. The recorder kept the record as it was at that moment,
    // so the temporary values can still be read here.
    const SEGMENT edge = Calls().drawn[1];
    EXPECT_EQ(edge.box.stroke32, 0);
    EXPECT_EQ(edge.box.stroke33, 0);
    EXPECT_EQ(edge.box.fill, 0);
    EXPECT_EQ(V(edge.box.strokeWeight), 640u);
    EXPECT_EQ(V(edge.box.attr40), 3);
    EXPECT_EQ(V(edge.box.attr44), 30);
    EXPECT_EQ(V(edge.attr4), 0);
    const SEGMENT after = Read(Page(), frame);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);   // its own values again

    Calls() = frametest::FrameCalls{};
    Calls().printing = true;
    // The edge option is still on from the round before, so the missing third record is due to
    // printing alone.
    const Framed printed =
        FrameWithContent(kSegKindImage, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 5, 5));
    ASSERT_EQ(Draw(printed.frame), lc::kNoErr);
    EXPECT_EQ(Calls().drawn.size(), 2u);   // the frame and its content, no edge
}

TEST_F(FrameDrawing, ThreadMarksTakeTheSecondPatternForLinkedOrMarkedText)
{
    const Framed f = FrameWithContent(kSegKindText, MakeRect(0, 0, 100, 100), MakeRect(0, 0, 5, 5));
    SEGMENT* frame = Lock(Page(), f.frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(DrawThreadMarks(&frame, 1), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    // The first round had neither a link nor this mark. Here the mark on the content alone is
    // enough to change the pattern.
    Change(Contents(), f.content, [](SEGMENT& s) { s.text.option41 = 4; });
    frame = Lock(Page(), f.frame);
    ASSERT_EQ(DrawThreadMarks(&frame, 1), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    // The mark is cleared before the links are set, so the third result can come from the links
    // alone.
    Change(Contents(), f.content, [](SEGMENT& s) { s.text.option41 = 0; });
    Change(Page(), f.frame, [](SEGMENT& s) {
        s.box.prevLink.key = 77;
        s.box.nextLink.key = 78;
    });
    frame = Lock(Page(), f.frame);
    ASSERT_EQ(DrawThreadMarks(&frame, 1), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(Page()), "test");
    EXPECT_THAT(Calls().threadMarks, ElementsAre(1, 2, 2));
}

TEST_F(FrameDrawing, PostScriptAndDragFeedbackDrawTheContentClipped)
{
    const Framed f =
        FrameWithContent(kSegKindImage, MakeRect(100, 100, 300, 300), MakeRect(100, 100, 400, 400));
    // Both functions are given a copy of the record, so the frame need not be locked while its
    // content is drawn.
    SEGMENT frame = Read(Page(), f.frame);
    const ShortRect page = MakeRect(0, 0, 250, 1000);
    ASSERT_EQ(WriteFrameContentPS(&frame, &page), lc::kNoErr);
    ASSERT_EQ(Calls().drawn.size(), 1u);
    EXPECT_EQ(V(Calls().drawn[0].key), f.content);
    // The frame's 100..300 in both directions, cut by the page rectangle at 250 across. The frame
    // itself is not among the drawn records, only its content.
    ExpectRect(Calls().clips.at(0), 100, 100, 250, 300);

    Calls() = frametest::FrameCalls{};
    ASSERT_EQ(DrawFrameDragFeedback(&frame, ShortPoint(50, -20)), lc::kNoErr);
    ASSERT_EQ(Calls().offscreen.size(), 1u);
    // The frame's rectangle moved by (50, -20). The content is drawn moved by the same offset, at
    // its full 300 x 300, and it is the clip that cuts it to the frame.
    ExpectRect(Calls().offscreen[0], 150, 80, 350, 280);
    ExpectRect(Calls().clips.at(0), 150, 80, 350, 280);
    ExpectRect(Calls().drawn.at(0).bounds, 150, 80, 450, 380);
    EXPECT_EQ(Calls().offscreenEnded, 1);

    Calls() = frametest::FrameCalls{};
    SEGMENT empty = Read(Page(), EmptyFrame(kSegKindBox, MakeRect(0, 0, 10, 10)));
    // A null rectangle is accepted. A frame without content is no error for either function: they
    // return kNoErr and draw nothing.
    ASSERT_EQ(WriteFrameContentPS(&empty, nullptr), lc::kNoErr);
    ASSERT_EQ(DrawFrameDragFeedback(&empty, ShortPoint(1, 1)), lc::kNoErr);
    EXPECT_THAT(Calls().drawn, IsEmpty());
    EXPECT_THAT(Calls().offscreen, IsEmpty());
}

TEST_F(FrameDrawing, NothingIsDrawnWithoutTheViewOrForWhatIsNoFrame)
{
    SEGMENT plain = Read(Page(), Append(Page(), kSegKindBox, MakeRect(0, 0, 10, 10)));
    SEGMENT* p = &plain;
    // The record is an ordinary box without the frame flag, and each function refuses it by
    // itself.
    EXPECT_EQ(DrawFrame(&p, nullptr), lc::kErrRefused);
    EXPECT_EQ(DrawEmptyFrameCross(&plain), lc::kErrRefused);
    EXPECT_EQ(DrawFrameEdge(&plain), lc::kErrRefused);
    SEGMENT frame = Read(Page(), EmptyFrame(kSegKindBox, MakeRect(0, 0, 10, 10)));
    // The frame copy is read beforehand, so the calls below fail over the missing services and not
    // over the record. They report this with a code of its own, distinct from the refusal above.
    UnregisterAllServices();
    SEGMENT* f = &frame;
    EXPECT_EQ(DrawFrame(&f, nullptr), kErrServiceMissing);
    EXPECT_EQ(DrawThreadMarks(&f, 1), kErrServiceMissing);
    EXPECT_EQ(WriteFrameContentPS(&frame, nullptr), kErrServiceMissing);
    EXPECT_THAT(Calls().drawn, IsEmpty());
}

}   // namespace
