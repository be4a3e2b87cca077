// The walk over a text block's lines: which pieces are drawn for a clip, greeking against
// imaging, the windowshade bytes a draw leaves behind, and a redraw interrupted by input.
#include "compose/TextBlockDraw.h"

#include "compose/LineImageBuild.h"
#include "compose/tests/ComposeFixture.h"

#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "platform/base/ByteOrder.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the page display was asked to show.
struct ViewRecord {
    // The callbacks are lambdas without captures, so what they record has to sit in a global that
    // SetUp resets for each test.
    std::vector<ShortRect> greekBars;
    std::vector<ShortRect> highlights;
    std::vector<ShortRect> invalidated;
    std::int32_t polls = 0;
    // -1 means input never arrives. Polls count from 0, so 3 lets three pieces through and stops
    // at the fourth.
    std::int32_t interruptAtPoll = -1;   // the poll from which on input is waiting
    // The scale runs inversely to size: 256 is 100 %, 512 is 50 %, 1024 is 25 % and 128 is 200 %.
    std::int16_t zoom = 256;
    std::int32_t runsDrawn = 0;
};
ViewRecord g_view;

// Stands in for imaging a run. It only counts, so the tests can tell imaged pieces from greeked
// ones without a real display.
std::int32_t RecordRun(LineImageHeader*, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, const SEGMENT*)
{
    ++g_view.runsDrawn;
    return 0;
}

class TextBlockDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_view = ViewRecord{};
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        const ViewServices* registered = nullptr;
        ASSERT_EQ(GetServices(&registered), lc::kNoErr);
        // Starting from a copy of the registered services keeps whatever the fixture set up and
        // replaces only the three callbacks below. It must therefore follow f.Build.
        ViewServices view = *registered;
        view.invalidateDeviceRect = [](const ShortRect* r) { g_view.invalidated.push_back(*r); };
        view.checkRedrawInterrupt = [] {
            // The count goes up on every call, interrupted or not, so a test can also check how
            // often the walk asked.
            const std::int32_t poll = g_view.polls++;
            return std::int16_t{g_view.interruptAtPoll >= 0 && poll >= g_view.interruptAtPoll};
        };
        view.getViewScale = [](std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY) {
            *zoom = g_view.zoom;
            *numY = 1;
            *denY = 1;
        };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        // Registered again for each test, so an editor that one test made active does not carry
        // over to the next.
        ASSERT_EQ(RegisterServices(servicetest::QuietStoryEditor()), lc::kNoErr);
        // Starts from a device that draws nothing and then fills in the callbacks that record.
        // Tests add drawObject or drawTextPlaceholder where they need them.
        device = NoTextDrawDevice();
        device.drawRun = &RecordRun;
        device.drawGreekBar = [](const ShortRect* r, std::int16_t) {
            g_view.greekBars.push_back(*r);
        };
        device.highlightDeviceRect = [](const ShortRect* r) {
            g_view.highlights.push_back(*r);
        };
    }

    void SetGreekThreshold(std::uint16_t threshold)
    {
        // The threshold is a publication setting, so it stays in force when a test resets g_view
        // partway through.
        CurrentPubChange()->settings.prefWord1426 = threshold;
    }

    // Ten short paragraphs in one block of room for all of them.
    void TenParagraphs()
    {
        std::string text;
        // Each paragraph is short enough for a single line, so the tests below can treat line
        // records as rows.
        for (int i = 0; i < 10; ++i)
            text += "Paragraph " + std::to_string(i) + "\r";
        ASSERT_EQ(f.Append(text), lc::kNoErr);
        f.AddBlock(0, {1440, 1440, 10080, 14400});
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    }

    // Counts the line records that hold characters, which is the number of bars a fully greeked
    // block must show.
    std::size_t TextPieces(std::int32_t block) const
    {
        std::size_t n = 0;
        for (const LineRecord& r : f.BlockLines(block))
            n += r.charCount > 0 ? 1 : 0;
        return n;
    }

    // Calls the line walk directly, without the checks DrawTextBlock makes first. `seg` is a copy,
    // so what a draw notes on the block has to be read back with f.BlockObject.
    lc::ErrCode DrawBlock(std::int32_t index, const ShortRect& clip, std::int16_t forced = 0)
    {
        SEGMENT seg = f.BlockObject(index);
        return DrawTextBlockLines(&seg, &clip, f.Story(), forced, device);
    }

    ComposeFixture f;
    TextDrawDevice device{};   // records what the walk draws
    // Close to the limits of 16-bit coordinates, so no block in these tests is clipped.
    const ShortRect kEverything{-32000, -32000, 32000, 32000};
};

TEST(TextBlockGreeking, ImagedOrGreekedByZoomThresholdAndContent)
{
    LineRecord plain{};
    plain.charCount = 5;
    LineRecord withGraphic = plain;
    withGraphic.flagsB = kLineBInlineGraphic;
    struct Case {
        const char* name;
        // A reference, so the line records above must outlive the table.
        const LineRecord& line;
        std::int32_t deviceSize;
        std::int16_t zoom;
        std::uint16_t threshold;
        bool printing;
        bool forced;
        bool imaged;
    };
    // The last three cases have size 1 against threshold 9 at 25 %, which alone would be greeked.
    // Each adds one reason that overrides it.
    const Case cases[] = {
        {"100 %: never greeked, whatever the threshold", plain, 1, 256, 30000, false, false, true},
        {"200 %: never greeked", plain, 1, 128, 30000, false, false, true},
        {"50 % below the threshold: greeked", plain, 5, 512, 6, false, false, false},
        {"50 % at the threshold: imaged", plain, 6, 512, 6, false, false, true},
        {"an inline graphic is imaged below the threshold", withGraphic, 1, 1024, 9, false,
         false, true},
        {"printing: imaged", plain, 1, 1024, 9, true, false, true},
        {"forced: imaged", plain, 1, 1024, 9, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineIsImaged(c.line, c.deviceSize, c.zoom, c.threshold, c.printing, c.forced),
                  c.imaged);
    }
}

TEST(TextBlockGreeking, TheSizeIsTheTallerOfRowAndBaselineOverTheLeadingPercent)
{
    LineRecord line{};
    line.baseline = 200;
    lc::ParaSpec para{};
    para.spacingPercent = 120;
    // The row of 240 is taller than the baseline of 200 and is used. Raising the baseline to 300
    // below makes that the larger of the two.
    EXPECT_EQ(GreekTestSize(line, 240, para), 200);   // 240 * 100 / 120
    line.baseline = 300;
    EXPECT_EQ(GreekTestSize(line, 240, para), 250);   // 300 * 100 / 120
    // A percent of 0 must not reach the division. Taken as 100 it leaves the 300 unchanged.
    para.spacingPercent = 0;                          // no percent: taken as 100
    EXPECT_EQ(GreekTestSize(line, 240, para), 300);
}

TEST(TextBlockRows, ARowsFirstPieceGivesItsHeightToTheOthers)
{
    // Builds a piece whose end kind sits in its bit field of flagsA, which is where RowHeightOf
    // learns whether the row goes on.
    auto piece = [](std::uint16_t endKind, std::int16_t height) {
        LineRecord r{};
        r.charCount = 3;
        r.flagsA = static_cast<std::uint16_t>(endKind << kLineAEndShift);
        r.height = height;
        return r;
    };
    // One carry goes through all the calls, in line order. The later pieces have height 0 and can
    // get 300 only from it.
    RowCarry carry{};
    EXPECT_EQ(RowHeightOf(piece(kEndTab, 300), &carry), 300);
    EXPECT_EQ(RowHeightOf(piece(kEndContinues, 0), &carry), 300);
    EXPECT_EQ(RowHeightOf(piece(kEndParagraph, 0), &carry), 300) << "the last piece closes it";
    EXPECT_FALSE(carry.open);
    // The closed carry must not leak into the next row: this piece reports its own 240, not 300.
    EXPECT_EQ(RowHeightOf(piece(kEndFull, 240), &carry), 240) << "a row of one piece";
}

TEST_F(TextBlockDrawTest, GreekedBelowTheThresholdOneBarPerPieceAndNeverAt100Percent)
{
    TenParagraphs();
    // Higher than the device size of any line here, so the zoom alone decides between bars and
    // imaging.
    SetGreekThreshold(30000);
    g_view.zoom = 1024;   // 25 %
    ASSERT_EQ(DrawBlock(0, kEverything), lc::kNoErr);
    EXPECT_EQ(g_view.greekBars.size(), TextPieces(0));
    EXPECT_EQ(g_view.runsDrawn, 0);

    // The same block at 100 %: every piece is imaged.
    g_view = ViewRecord{};
    // Resetting the record also resets the zoom, so each pass sets its own again.
    g_view.zoom = 256;
    ASSERT_EQ(DrawBlock(0, kEverything), lc::kNoErr);
    EXPECT_TRUE(g_view.greekBars.empty());
    // At least one run for each piece, since a piece may be drawn in several runs.
    EXPECT_GE(g_view.runsDrawn, static_cast<std::int32_t>(TextPieces(0)));
    // Forced: imaged even at 25 %.
    g_view = ViewRecord{};
    g_view.zoom = 1024;
    ASSERT_EQ(DrawBlock(0, kEverything, 1), lc::kNoErr);
    EXPECT_TRUE(g_view.greekBars.empty());
    EXPECT_GE(g_view.runsDrawn, static_cast<std::int32_t>(TextPieces(0)));
}

TEST_F(TextBlockDrawTest, OnlyPiecesMeetingTheClipAreDrawn)
{
    TenParagraphs();
    SetGreekThreshold(30000);
    g_view.zoom = 1024;
    const std::vector<LineRecord> lines = f.BlockLines(0);
    ASSERT_GE(lines.size(), 4u);
    // The third row of the block, a twip inside its top and bottom.
    std::int32_t top = 1440;
    // The rows stack from the block's top at 1440, so the third starts after the heights of the
    // first two.
    for (int i = 0; i < 2; ++i)
        top += lines[static_cast<std::size_t>(i)].height;
    const std::int16_t height = lines[2].height;
    // Staying one twip inside keeps the clip from touching the neighbouring rows, so exactly one
    // bar is expected.
    const ShortRect clip{1440, static_cast<std::int16_t>(top + 1), 10080,
                         static_cast<std::int16_t>(top + height - 1)};
    ASSERT_EQ(DrawBlock(0, clip), lc::kNoErr);
    ASSERT_EQ(g_view.greekBars.size(), 1u);
    EXPECT_EQ(g_view.greekBars[0].top, top) << "page and device are the same in the tests";
    EXPECT_EQ(g_view.greekBars[0].bottom, top + height);
    // The bar starts at the line's own offset within the block, not at the block's edge.
    EXPECT_EQ(g_view.greekBars[0].left, 1440 + lines[2].x);
}

TEST_F(TextBlockDrawTest, AnInterruptedRedrawInvalidatesEveryRemainingPiece)
{
    TenParagraphs();
    SetGreekThreshold(30000);
    g_view.zoom = 1024;
    g_view.interruptAtPoll = 3;
    // An interrupted draw still returns kNoErr. The pieces it left out are reported by
    // invalidating them, so they get painted later.
    ASSERT_EQ(DrawBlock(0, kEverything), lc::kNoErr);
    const std::size_t pieces = f.BlockLines(0).size();
    EXPECT_EQ(g_view.greekBars.size(), 3u) << "the pieces before the input came";
    // Drawn and invalidated pieces add up to all the lines: none is lost and none is in both
    // groups.
    EXPECT_EQ(g_view.invalidated.size(), pieces - 3) << "the rest, not half drawn";
    EXPECT_EQ(g_view.polls, 4) << "no more polls once interrupted";
    for (const ShortRect& r : g_view.invalidated) {
        EXPECT_EQ(r.left, 1440) << "the block's whole width";
        EXPECT_EQ(r.right, 10080);
    }
    // A forced walk is never interrupted.
    g_view = ViewRecord{};
    g_view.zoom = 1024;
    // Input is waiting from the very first poll, so one poll would be enough to stop the walk.
    g_view.interruptAtPoll = 0;
    ASSERT_EQ(DrawBlock(0, kEverything, 1), lc::kNoErr);
    EXPECT_EQ(g_view.polls, 0);
    EXPECT_TRUE(g_view.invalidated.empty());
}

// Copies of the objects handed to drawObject, kept so the tests can look at them after the draw.
std::vector<SEGMENT> g_anchored;

// "Before the picture ", an in-line graphic `object` (its run's transform `own`, or none),
// " after it." and a second paragraph.
void InsertInlineGraphic(ComposeFixture& f, const SEGMENT& object, const SEGXFORM* own)
{
    ASSERT_EQ(f.Append("Before the picture "), lc::kNoErr);
    // The run record is a plain byte array filled at fixed offsets, so structures go in by memcpy
    // and need no alignment. Without `own`, the transform bytes stay zero.
    std::uint8_t record[kInlineRunSize] = {};
    record[kInlineRunPresentAt] = 1;
    std::memcpy(record + kInlineRunSegmentAt, &object, sizeof object);
    lc::StoreLE32(record + kInlineRunBlockAt, 0xFFFFFFFFu);
    if (own)
        std::memcpy(record + kInlineRunTransformAt, own, sizeof *own);
    const lc::TypeSpec type = f.Type();
    const lc::ParaSpec para = ComposeFixture::Para();
    lc::TabSpec tabs{};
    lc::ClearTabSpec(tabs);
    // Inserted at -2, the end of the text so far, so the character 0x11 that carries the graphic
    // follows "picture " directly. The type, paragraph and tab specs describe this one character.
    ASSERT_EQ(InsertTextWithRuns(f.Story(), -2, 1, "\x11",
                                 reinterpret_cast<const std::uint8_t*>(&type),
                                 reinterpret_cast<const std::uint8_t*>(&para),
                                 reinterpret_cast<const std::uint8_t*>(&tabs), record, nullptr),
              lc::kNoErr);
    ASSERT_EQ(f.Append(" after it.\rA second paragraph\r"), lc::kNoErr);
}

TEST_F(TextBlockDrawTest, ALineWithAnInlineGraphicIsImagedBelowTheThresholdAndDrawsIt)
{
    SEGMENT box{};
    // A 720 by 720 box, and its width is checked again once the line has placed it.
    box.flags = kSegKindBox;
    box.bounds = ShortRect{0, 0, 720, 720};
    InsertInlineGraphic(f, box, nullptr);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<LineRecord> lines = f.BlockLines(0);
    ASSERT_EQ(lines.size(), 2u) << f.Dump();
    ASSERT_NE(lines[0].flagsB & kLineBInlineGraphic, 0) << f.Dump();

    g_anchored.clear();
    device.drawObject = [](SEGMENT* object) {
        g_anchored.push_back(*object);
        return lc::kNoErr;
    };
    SetGreekThreshold(30000);
    g_view.zoom = 1024;
    SEGMENT seg = f.BlockObject(0);
    const std::int16_t before = seg.text.inlineListId;
    // No list is noted before the first draw, so the id found afterwards was written by the draw.
    EXPECT_EQ(before, -1);
    ASSERT_EQ(DrawTextBlockLines(&seg, &kEverything, f.Story(), 0, device), lc::kNoErr);
    EXPECT_EQ(g_view.greekBars.size(), 1u) << "only the second line is greeked";
    EXPECT_GT(g_view.runsDrawn, 0) << "the first is imaged";
    ASSERT_EQ(g_anchored.size(), 1u);
    // The line moves the object from 0,0 to a place after the words before it, and still within
    // the line's width.
    const ShortRect placed = g_anchored[0].bounds;
    EXPECT_EQ(placed.right - placed.left, 720);
    EXPECT_GT(placed.left, 1440) << "after the text before it";
    EXPECT_LT(placed.left, 1440 + lines[0].width);
    // Read from the block again, because the draw has to store the id with the block for later
    // redraws to find it.
    const std::int16_t noted = f.BlockObject(0).text.inlineListId;
    EXPECT_EQ(noted, FSGetListId(f.Story()->lists[kSlotInlineObjects]))
        << "the block notes the story's inline-object list";

    // The object moves: every line of its block is painted again and the object redrawn.
    g_anchored.clear();
    // Only the rectangles from the move are to be counted, not those of the draw above.
    g_view.invalidated.clear();
    SEGMENT moved = box;
    // Uses the list id noted by the draw, so this step works only after the block has been drawn
    // once.
    const SEGPOS where{noted, 0, 1};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(InvalidateInlineAnchors(&moved, &where, &ctx, &box, device), lc::kNoErr);
    EXPECT_EQ(g_view.invalidated.size(), lines.size());
    ASSERT_EQ(g_anchored.size(), 1u);
    // Comparing with the whole mask requires both bits, 0x0800 and 0x0100. A plain nonzero test
    // would accept either one.
    EXPECT_EQ(g_anchored[0].flags & 0x0900, 0x0900);
}

// A graphic turned in its line is drawn through the transform its run keeps, moved with it
// to where the line places it; the screen and the print read it as any object's transform,
// and only while it is drawn.
SEGXFORM g_drawnXform{};
// Filled inside drawObject, because the transform can be read only while the object is being
// drawn.
lc::ErrCode g_drawnXformRead = lc::kNoErr;

TEST_F(TextBlockDrawTest, AnInlineGraphicTurnedInItsLineIsDrawnTurned)
{
    SEGXFORM own{};
    // A quarter turn, in thousandths of a degree.
    own.rotation = 90000;
    own.baseRect = ShortRect{0, 0, 1440, 720};
    own.refPoint = ShortPoint{720, 360};
    own.id = -1;
    SEGMENT box{};
    box.flags = kSegKindBox;
    box.transformRef = -1;
    // The centre 720,360 stays put and the half sizes 720 and 360 trade places: left 720 - 360 =
    // 360, top 360 - 720 = -360, right 1080, bottom 1080.
    box.bounds = ShortRect{360, -360, 1080, 1080};   // the base rectangle turned a quarter
    InsertInlineGraphic(f, box, &own);
    f.AddBlock(0, {1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);

    g_anchored.clear();
    // Set to a failure first, so the check below cannot pass unless the callback ran and its read
    // succeeded.
    g_drawnXformRead = -1;
    device.drawObject = [](SEGMENT* object) {
        g_anchored.push_back(*object);
        g_drawnXformRead = GetSegXform(GetCurrentSegXformContext(), &g_drawnXform, object);
        return lc::kNoErr;
    };
    SetGreekThreshold(30000);
    g_view.zoom = 1024;
    SEGMENT seg = f.BlockObject(0);
    ASSERT_EQ(DrawTextBlockLines(&seg, &kEverything, f.Story(), 0, device), lc::kNoErr);
    ASSERT_EQ(g_anchored.size(), 1u);
    const ShortRect placed = g_anchored[0].bounds;
    // The bounds are those of the turned shape, 720 wide and 1440 high, while baseRect keeps the
    // unturned 1440 by 720.
    EXPECT_EQ(placed.right - placed.left, 720);
    EXPECT_EQ(placed.bottom - placed.top, 1440);
    ASSERT_EQ(g_drawnXformRead, lc::kNoErr) << "drawn with a transform";
    EXPECT_EQ(g_drawnXform.rotation, 90000);
    EXPECT_EQ(g_drawnXform.baseRect.right - g_drawnXform.baseRect.left, 1440);
    // The centre of the placed bounds is left + 360, top + 720. The unturned rectangle reaches 720
    // to the left of it and 360 above, hence left - 360 and top + 360.
    EXPECT_EQ(g_drawnXform.baseRect.left, placed.left - 360) << "moved with the graphic";
    EXPECT_EQ(g_drawnXform.baseRect.top, placed.top + 360);
    EXPECT_EQ(g_drawnXform.refPoint.h, placed.left + 360);
    EXPECT_EQ(g_drawnXform.refPoint.v, placed.top + 720);
    SEGXFORM after{};
    // The same lookup on the same object must fail once the walk is over, or a later draw could
    // pick up a stale transform.
    EXPECT_NE(GetSegXform(GetCurrentSegXformContext(), &after, &g_anchored[0]), lc::kNoErr)
        << "held only while it is drawn";
}

class TextBlockWindowshadeTest : public TextBlockDrawTest {
protected:
    // Repeats the phrase past `length`, cuts it to exactly that and adds the paragraph end, so
    // Words(200) is 201 characters.
    std::string Words(std::size_t length)
    {
        std::string out;
        while (out.size() < length)
            out += "words of a story flowing on ";
        out.resize(length);
        return out + "\r";
    }
    // Draws every block of the story through the screen entry.
    void DrawAll(std::int32_t blocks)
    {
        // Each block is read fresh before it is drawn, since drawing an earlier block may change
        // what is stored. The results are again read from the store, not from `seg`.
        for (std::int32_t i = 0; i < blocks; ++i) {
            SEGMENT seg = f.BlockObject(i);
            ASSERT_EQ(DrawTextBlock(&seg, &kEverything, device), lc::kNoErr) << "block " << i;
        }
    }
};

TEST_F(TextBlockWindowshadeTest, ABlockBeforeTheEndContinuesAndTheBlockTheStoryEndsInEndsIt)
{
    // Two small blocks: the text fills the first and ends in the second.
    ASSERT_EQ(f.Append(Words(200)), lc::kNoErr);
    // Both blocks have the same rectangle, so their order in the story comes from the order of
    // these calls.
    f.AddBlock(0, {1440, 1440, 5000, 2880});
    f.AddBlock(0, {1440, 1440, 5000, 2880});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_GT(blocks[1].charCount, 0) << f.Dump();
    // All text is placed and some of it is in the second block, which sets this case apart from an
    // overset story.
    ASSERT_EQ(blocks[0].charCount + blocks[1].charCount, StoryCharCount(f.Story()));
    DrawAll(2);
    EXPECT_EQ(f.BlockObject(0).text.option41, kThreadContinues);
    EXPECT_EQ(f.BlockObject(1).text.option41, kThreadEndsHere);
    EXPECT_EQ(f.BlockObject(0).text.option40, 1) << "first-block byte";
    EXPECT_EQ(f.BlockObject(1).text.option40, 0);
}

TEST_F(TextBlockWindowshadeTest, TheLastBlockOfAStoryThatDoesNotFitIsOverset)
{
    ASSERT_EQ(f.Append(Words(3000)), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 5000, 2880});
    f.AddBlock(0, {1440, 1440, 5000, 2880});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    std::int32_t placed = 0;
    for (const StoryBlockRecord& b : f.Blocks())
        placed += b.charCount;
    // Confirms that text is really left over. If it all fitted, the last block would end the story
    // instead.
    ASSERT_LT(placed, static_cast<std::int32_t>(StoryCharCount(f.Story())));
    DrawAll(2);
    // The leftover text shows only on the last block. The first continues as it would in a story
    // that fits.
    EXPECT_EQ(f.BlockObject(0).text.option41, kThreadContinues);
    EXPECT_EQ(f.BlockObject(1).text.option41, kThreadOverset);
}

TEST_F(TextBlockWindowshadeTest, TypingInPlaceKeepsTheThreadState)
{
    ASSERT_EQ(f.Append(Words(3000)), lc::kNoErr);
    f.AddBlock(0, {1440, 1440, 5000, 2880});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    for (const std::int16_t state : {kToolLoadingText1, kToolLoadingText2}) {
        SCOPED_TRACE(state);
        // The service callback captures nothing, so it reads the state through a static, which is
        // set anew for each round.
        static std::int16_t toolState = 0;
        toolState = state;
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return toolState; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        // Taken before the draw and compared after it, so the check holds whatever value the byte
        // had.
        const std::uint8_t before = f.BlockObject(0).text.option41;
        DrawAll(1);
        EXPECT_EQ(f.BlockObject(0).text.option41, before);
        EXPECT_EQ(f.BlockObject(0).text.option40, 1) << "the first-block byte still follows";
    }
    ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
    // With the quiet tools back, the same draw writes the state, so it was the tool state that
    // held it back above.
    DrawAll(1);
    EXPECT_EQ(f.BlockObject(0).text.option41, kThreadOverset);
}

TEST_F(TextBlockDrawTest, ABlockWhoseStoryIsInAStoryWindowShowsItsPlaceholder)
{
    TenParagraphs();
    static int placeholders = 0;
    // The static outlives the test body, so it is cleared in case the test runs more than once in
    // a process.
    placeholders = 0;
    device.drawTextPlaceholder = [](const SEGMENT*) { ++placeholders; };
    StoryEditorServices editor = servicetest::QuietStoryEditor();
    editor.isStoryEditorActive = [] { return true; };
    ASSERT_EQ(RegisterServices(editor), lc::kNoErr);
    // The setup has both parts: an active story editor, and this state bit on the block's own
    // story.
    ASSERT_EQ(SetStoryStateBits(f.Story(), 1, 0, 1), lc::kNoErr);
    SEGMENT seg = f.BlockObject(0);
    ASSERT_EQ(DrawTextBlock(&seg, &kEverything, device), lc::kNoErr);
    EXPECT_EQ(placeholders, 1);
    // The placeholder replaces the text altogether. Neither the greeking path nor the imaging path
    // may have run.
    EXPECT_TRUE(g_view.greekBars.empty());
    EXPECT_EQ(g_view.runsDrawn, 0);
}

}  // namespace
