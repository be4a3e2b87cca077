// The end of a composition pass and what it meets on the way: text blocks the text no longer
// reaches, blocks in frames and their threads, the progress indicator, waiting input and the
// anchored objects in the text.
#include "compose/ComposeRows.h"
#include "compose/ComposeState.h"
#include "compose/Recompose.h"
#include "compose/tests/ComposeFixture.h"

#include "platform/win/Messages.h"
#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ViewServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/StoryEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Repeats the thirteen words until there are at least `length` characters, then cuts the string
// and overwrites its last character with 13, so the text has exactly `length` characters and ends
// with a complete paragraph. `length` must be at least 1, because back() needs a character;
// Words(1) is just the paragraph end.
std::string Words(std::size_t length)
{
    static const char* const kWords[] = {"lines", "of", "a", "story", "flow", "from", "block",
                                         "to", "block", "until", "the", "text", "ends"};
    std::string out;
    for (std::size_t i = 0; out.size() < length; ++i) {
        out += kWords[i % std::size(kWords)];
        // Every fiftieth word (i = 49, 99, ...) ends a paragraph, the others a space, so a block
        // holds rows of several paragraphs.
        out += i % 50 == 49 ? '\r' : ' ';
    }
    out.resize(length);
    out.back() = '\r';
    return out;
}

// 8640 units wide and 5760 high, which is 6 by 4 inches at 1440 units per inch. The tests put
// several blocks on this same rectangle, so the order of the AddBlock calls, not the place on the
// page, says which block the text reaches next.
const ShortRect kSmallBlock{1440, 1440, 10080, 7200};

class ComposePassTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Build(3), lc::kNoErr); }

    // The index of block `index`'s text block object in page `page`'s list.
    std::int32_t ObjectIndex(int page, std::int32_t index)
    {
        // The block record is read first because its key, together with the story id, is what
        // finds the text block object on the page. The position in the thread is no index into the
        // page's list.
        StoryBlockRecord r{};
        EXPECT_EQ(ReadBlockRecord(fx->Story(), index, &r), lc::kNoErr);
        std::int32_t at = -1;
        SEGMENT seg{};
        lc::IgnoreCode(FindStoryTextBlock(fx->StoryId(), r.key, fx->PageList(page), &at, &seg),
                       "-1 when not found");
        return at;
    }

    ComposeFixture f;
    // A test that builds a fixture of its own for each case points this at it, so that the helpers
    // here and in the derived class look at that publication. It has to point back to `f` before
    // the local fixture is destroyed.
    ComposeFixture* fx = &f;   // the fixture the helpers work on
};

// ---- Rows shown as they are made -------------------------------------------------------------

std::vector<ShortRect>& InvalidatedBands()
{
    // The service doubles are lambdas without captures, so they reach their log through a
    // function. The static outlives a test, which is why it is cleared before each pass that is
    // looked at.
    static std::vector<ShortRect> bands;
    return bands;
}

// An interactive pass shows each row it changed: the row's band of its text block, across the
// block's width, is painted again (from the line images); a pass that draws nothing shows none.
TEST_F(ComposePassTest, AnInteractivePassShowsEveryChangedRowOfItsBlock)
{
    const ViewServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    // Taken by value before the doubles are registered, so that the table found here can be
    // registered again at the end of the test.
    const ViewServices saved = *registered;
    ViewServices view = saved;
    view.invalidateDeviceRect = [](const ShortRect* r) { InvalidatedBands().push_back(*r); };
    // Device coordinates are made equal to page coordinates, so the recorded bands can be compared
    // directly with the block's bounds.
    view.pageToDevicePoint = [](const ShortPoint* page, ShortPoint* device) { *device = *page; };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "Row drawing paragraph " + std::to_string(i) + "\r";
    ASSERT_EQ(f.Append(text), lc::kNoErr);
    f.AddBlock(0, {1440, 2880, 10080, 14400});
    InvalidatedBands().clear();
    ASSERT_EQ(f.ComposeAll(kComposeInteractive), lc::kNoErr);
    std::int32_t textRows = 0;
    std::int32_t depth = 0;
    for (const LineRecord& line : f.BlockLines(0)) {
        // A record with characters counts as one row here, as each short paragraph fits on one
        // line of an unwrapped block. Space records hold no characters and are left out of the row
        // count, but their height still goes into the depth.
        textRows += line.charCount > 0 ? 1 : 0;
        depth += line.height;
    }
    ASSERT_GT(textRows, 0);
    EXPECT_EQ(static_cast<std::int32_t>(InvalidatedBands().size()), textRows);
    // The start values lie at the ends of the 16-bit coordinate range, so the first band replaces
    // both.
    std::int32_t top = 32767;
    std::int32_t bottom = -32767;
    for (const ShortRect& r : InvalidatedBands()) {
        EXPECT_EQ(r.left, 1440);
        EXPECT_EQ(r.right, 10080);
        EXPECT_LT(r.top, r.bottom);
        top = std::min<std::int32_t>(top, r.top);
        bottom = std::max<std::int32_t>(bottom, r.bottom);
    }
    EXPECT_EQ(top, 2880) << "from the block's top, not the page's";
    // An upper bound rather than an equality: the depth also contains the height of space records,
    // for which no band is expected.
    EXPECT_LE(bottom, 2880 + depth);
    // Composed again without drawing: nothing is shown.
    InvalidatedBands().clear();
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    EXPECT_TRUE(InvalidatedBands().empty());
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
}

// ---- Blocks the text no longer reaches -------------------------------------------------------

TEST_F(ComposePassTest, BlocksLeftEmptyAfterTheTextGoAndTheStoryIsComposed)
{
    struct Case {
        const char* name;
        std::int32_t keep;            // characters left
        std::size_t blocksLeft;
    };
    // The story starts with 3000 characters in three blocks. Keeping 200 deletes 2800 from
    // position 200 on and should leave one record; keeping 1400 must end in the second block and
    // leave two; keeping none still leaves the first block, so a story does not lose its last one.
    const Case cases[] = {
        {"the text shrinks into the first block", 200, 1},
        {"the text shrinks into the second block", 1400, 2},
        {"no text is left: the first block stays", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeFixture g;
        ASSERT_EQ(g.Build(1), lc::kNoErr);
        ASSERT_EQ(g.Append(Words(3000)), lc::kNoErr);
        for (int b = 0; b < 3; ++b)
            g.AddBlock(0, kSmallBlock);
        ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
        ASSERT_EQ(g.Blocks().size(), 3u);
        // The third block must hold text beforehand. Otherwise its removal would not show that the
        // deletion emptied it.
        ASSERT_GT(g.Blocks()[2].charCount, 0) << g.Dump();
        const std::uint32_t objects = FSGetListElementCount(g.PageList(0));
        ASSERT_EQ(g.DeleteText(c.keep, 3000 - c.keep), lc::kNoErr);
        // Set by hand so that the later check for a cleared flag cannot pass merely because the
        // flag was never set. The cast is needed because the OR is computed as an int.
        g.Story()->flags = static_cast<std::int16_t>(g.Story()->flags | kStoryNeedsCompose);
        std::int32_t stop = 0;
        ASSERT_EQ(g.Recompose(0, &stop), lc::kNoErr);
        // A stop position of -1 means that all text was placed; otherwise the pass answers the
        // position at which it stopped.
        EXPECT_EQ(stop, -1);
        const std::vector<StoryBlockRecord> blocks = g.Blocks();
        ASSERT_EQ(blocks.size(), c.blocksLeft) << g.Dump();
        // Each record that goes takes its text block object off the page with it. With one block
        // left of three, the list is shorter by 3 - 1 = 2.
        EXPECT_EQ(FSGetListElementCount(g.PageList(0)), objects - (3 - c.blocksLeft));
        EXPECT_TRUE(g.CheckInvariants()) << g.Dump();
        for (const StoryBlockRecord& b : blocks)
            EXPECT_EQ(b.flags & kBlockRecompose, 0);
        EXPECT_EQ(g.Story()->flags & kStoryNeedsCompose, 0);
        // The last remaining block must now be marked as the end of the thread, although blocks
        // followed it before. The unary plus turns the byte into an int, so a failed check prints
        // a number and not a character.
        EXPECT_EQ(+g.BlockObject(static_cast<std::int32_t>(blocks.size()) - 1).text.option41,
                  kThreadEndsHere);
    }
}

TEST_F(ComposePassTest, EmptyBlocksOnAPageNotShownStayWithoutLines)
{
    ASSERT_EQ(f.Append(Words(3000)), lc::kNoErr);
    f.AddBlock(0, kSmallBlock);
    f.AddBlock(0, kSmallBlock);
    f.AddBlock(1, kSmallBlock);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_EQ(f.DeleteText(100, 2900), lc::kNoErr);
    ASSERT_EQ(f.Recompose(), lc::kNoErr);
    // Block 1 (page 0, on show) went; block 2 on page 1 stays, holding nothing.
    ASSERT_EQ(f.Blocks().size(), 2u) << f.Dump();
    EXPECT_EQ(f.Blocks()[1].charCount, 0);
    EXPECT_EQ(f.Blocks()[1].lineCount, 0);
    // Index 1 is now the record that was block 2, because the removal of block 1 moved it down.
    // Its object must still be in the list of page 1.
    EXPECT_GE(ObjectIndex(1, 1), 0);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    EXPECT_EQ(f.Story()->flags & kStoryNeedsCompose, 0);
}

// ---- Frames and threads ----------------------------------------------------------------------

struct FlowLog {
    std::vector<std::int32_t> framesFlowed;   // keys of the frames text flowed on from
    int autoflowAsked = 0;
    bool makeBlock = false;                   // autoflow makes a block below the last
};
FlowLog& Flow()
{
    static FlowLog log;
    return log;
}

void RegisterFlowDoubles()
{
    // The log is replaced before the doubles go in, so makeBlock has to be set after this call,
    // and each call starts a test case with empty counts.
    Flow() = FlowLog{};
    ToolsServices tools = servicetest::QuietTools();
    // This double only notes the frame's key and places no text. A pass that flows on through it
    // therefore stops where the framed block ended.
    tools.flowIntoNextFrame = [](ComposeState*, const SEGMENT* frame, std::int16_t) {
        const std::int32_t key = frame->key;
        Flow().framesFlowed.push_back(key);
        return lc::kNoErr;
    };
    // Answers 1 when a block was made and 0 when there is none to go on with, be it that makeBlock
    // is off or that the creation failed. The pass uses the answer to decide whether the text has
    // somewhere to continue.
    tools.autoflowNextBlock = [](ComposeState* state) -> std::int16_t {
        ++Flow().autoflowAsked;
        if (!Flow().makeBlock)
            return 0;
        ShortRect r = state->bounds;
        // The new block starts 200 units below the current one and is 2000 high: a bottom of 3440
        // gives a block from 3640 to 5640. Each block adds 2200 units to a 16-bit coordinate, so
        // from 3440 there is room for 13 of them; the text of a test has to stay short enough for
        // that.
        r.top = static_cast<std::int16_t>(r.bottom + 200);
        r.bottom = static_cast<std::int16_t>(r.top + 2000);
        // The current record count is the index of the new block, so it is appended behind the
        // last one in the thread.
        return CreateAutoflowBlock(state, BlockRecordCount(state->storage), r, false) == lc::kNoErr
                   ? 1
                   : 0;
    };
    // ASSERT_EQ returns from the function it stands in without a value, so this helper has to stay
    // void.
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
}

class ComposeFrameTest : public ComposePassTest {
protected:
    void SetUp() override
    {
        ComposePassTest::SetUp();
        RegisterFlowDoubles();
    }

    // Both list helpers go through `fx`, so they follow a test that works on a fixture of its own.
    HSTORELIST Page() { return fx->PageList(0); }
    HSTORELIST Contents() { return fx->Fonts().Pub().FrameContents(); }

    std::int32_t EmptyFrame() { return fx->AddEmptyFrame(0, kSmallBlock); }
    // Block `index` (on page 0) put into a new frame: its text block object becomes the
    // counterpart of a text content of the frame. The frame's key.
    std::int32_t Frame(std::int32_t index) { return fx->FrameBlock(index, kSmallBlock); }
    void Link(std::int32_t from, std::int32_t to) { fx->LinkFrames(from, to); }

    // Takes two steps: the frame object on the page gives contentKey, and that key finds the
    // frame's text content in the frame-content list. The thread state is kept there as well as in
    // the block's own object, and the two must agree.
    std::uint8_t ContentThreadState(std::int32_t frame)
    {
        SEGMENT holder{};
        EXPECT_EQ(FSReadBytes(Page(), FSIndexOfId(Page(), frame), 1, &holder), lc::kNoErr);
        const std::int32_t contentKey = holder.contentKey;
        SEGMENT content{};
        EXPECT_EQ(FSReadBytes(Contents(), FSIndexOfId(Contents(), contentKey), 1, &content),
                  lc::kNoErr);
        return content.text.option41;
    }
};

TEST_F(ComposeFrameTest, TextLeftInAFrameFlowsIntoTheEmptyNextFrameOfItsThread)
{
    ASSERT_EQ(f.Append(Words(3000)), lc::kNoErr);
    f.AddBlock(0, kSmallBlock);
    f.AddBlock(0, kSmallBlock);   // not in the thread
    const std::int32_t frame = Frame(0);
    Link(frame, EmptyFrame());
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_GT(blocks[0].charCount, 0);
    // The stop position is the first character not placed. Only block 0 was composed, so it equals
    // that block's count.
    EXPECT_EQ(stop, blocks[0].charCount);
    // The block after it waits: the text goes into the thread's next frame.
    EXPECT_EQ(LastComposeCounters().blocksComposed, 1);
    EXPECT_EQ(Flow().framesFlowed, std::vector<std::int32_t>{frame});
    EXPECT_EQ(+f.BlockObject(0).text.option41, kThreadContinues);
    EXPECT_EQ(+ContentThreadState(frame), kThreadContinues);
}

TEST_F(ComposeFrameTest, BlocksAfterAFrameThatTheThreadDoesNotReachAreDeleted)
{
    struct Case {
        const char* name;
        std::size_t length;
        bool linkToEmpty;
        std::uint8_t thread;
    };
    // The three cases differ in whether text is left and whether a next frame exists. In each of
    // them the two blocks behind the framed one must go: the thread does not lead to them, and an
    // empty next frame is not used when 300 characters already fit.
    const Case cases[] = {
        {"no next link, text left over", 3000, false, kThreadOverset},
        {"no next link, all text placed", 300, false, kThreadEndsHere},
        {"next frame empty, all text placed", 300, true, kThreadEndsHere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeFixture g;
        ASSERT_EQ(g.Build(1), lc::kNoErr);
        // Called again for each case so that the check for no flowed frames sees only this pass.
        RegisterFlowDoubles();
        fx = &g;
        ASSERT_EQ(g.Append(Words(c.length)), lc::kNoErr);
        g.AddBlock(0, kSmallBlock);
        g.AddBlock(0, kSmallBlock);
        g.AddBlock(0, kSmallBlock);
        const std::int32_t frame = Frame(0);
        if (c.linkToEmpty)
            Link(frame, EmptyFrame());
        // Counted after the frames were added, so the difference after the pass comes from the two
        // deleted blocks alone.
        const std::uint32_t objects = FSGetListElementCount(Page());
        std::int32_t stop = 0;
        ASSERT_EQ(g.ComposeAll(0, &stop), lc::kNoErr);
        ASSERT_EQ(g.Blocks().size(), 1u) << g.Dump();
        EXPECT_EQ(FSGetListElementCount(Page()), objects - 2);
        EXPECT_TRUE(g.CheckInvariants()) << g.Dump();
        EXPECT_EQ(+g.BlockObject(0).text.option41, c.thread);
        // Overset text stops at the end of the only block left; in the other two cases everything
        // was placed and the answer is -1.
        EXPECT_EQ(stop, c.thread == kThreadOverset ? g.Blocks()[0].charCount : -1);
        EXPECT_TRUE(Flow().framesFlowed.empty());
        // `g` is destroyed at the end of this turn of the loop, so the helpers are led back to the
        // member fixture first.
        fx = &f;
    }
}

TEST_F(ComposeFrameTest, AutoflowMakesBlocksWhileTextRemains)
{
    Flow().makeBlock = true;
    ASSERT_EQ(f.Append(Words(2500)), lc::kNoErr);
    f.AddBlock(0, ShortRect{1440, 1440, 10080, 3440});
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(kComposeAutoflow, &stop), lc::kNoErr);
    EXPECT_EQ(stop, -1);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_GT(blocks.size(), 2u);
    // The first block was there already and each request made one more. The last block took the
    // rest of the text, so nothing was asked for after it: four blocks would mean three requests.
    EXPECT_EQ(Flow().autoflowAsked, static_cast<int>(blocks.size()) - 1);
    EXPECT_GT(blocks.back().charCount, 0);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    for (std::size_t b = 0; b + 1 < blocks.size(); ++b)
        EXPECT_EQ(+f.BlockObject(static_cast<std::int32_t>(b)).text.option41, kThreadContinues);
    EXPECT_EQ(+f.BlockObject(static_cast<std::int32_t>(blocks.size()) - 1).text.option41,
              kThreadEndsHere);
    // A made block is unmasked: at most its story's other blocks keep it out of a frame
    // (the last rule, reached when every other one lets it in).
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        const SEGMENT made = f.BlockObject(static_cast<std::int32_t>(b));
        const std::int16_t refusal = CanBeFrameContent(&made);
        EXPECT_TRUE(refusal == 0 || refusal == kAlertContentSharedStory)
            << "block " << b << ": " << refusal;
    }
}

// ---- Progress --------------------------------------------------------------------------------

struct ProgressLog {
    std::vector<std::int32_t> begun;   // totals
    std::vector<std::int16_t> noCancel;
    std::vector<std::int32_t> steps;
    std::vector<std::uint16_t> lines;
    int ended = 0;
    int polls = 0;
    int cancelAtPoll = 0;   // 0: never
};
ProgressLog& Progress()
{
    static ProgressLog log;
    return log;
}

void RecordProgress(int cancelAtPoll = 0)
{
    // Replacing the log also resets cancelAtPoll, so the requested poll has to be stored
    // afterwards.
    Progress() = ProgressLog{};
    Progress().cancelAtPoll = cancelAtPoll;
    ShellServices shell = servicetest::QuietShell();
    shell.beginProgress = [](std::int16_t noCancel, std::int16_t, std::int32_t total) {
        Progress().begun.push_back(total);
        Progress().noCancel.push_back(noCancel);
        return lc::kNoErr;
    };
    shell.stepProgress = [](std::int32_t done) {
        Progress().steps.push_back(done);
        return true;
    };
    shell.setProgressLine1 = [](std::uint16_t id, const char*, const char*) {
        Progress().lines.push_back(id);
        return true;
    };
    // Both text lines share one recorder, so `lines` holds their ids in the order of the calls.
    shell.setProgressLine2 = shell.setProgressLine1;
    shell.endProgress = [] {
        ++Progress().ended;
        return true;
    };
    // False means cancel. The counter is raised before the comparison, so it starts at 1 and a
    // cancelAtPoll of 0 is never met. With 2, the first poll answers true and the second false.
    shell.pollProgressCancel = [] {
        return ++Progress().polls != Progress().cancelAtPoll;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

TEST_F(ComposePassTest, OwnProgressLevelStepsPerBlockOrPerCharacter)
{
    ASSERT_EQ(f.Append(Words(4000)), lc::kNoErr);
    for (int b = 0; b < 3; ++b)
        f.AddBlock(0, kSmallBlock);
    // A pass without progress comes first to learn how many characters each block takes; the step
    // values of the later passes are compared with these counts.
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_GT(blocks[2].charCount, 0);

    RecordProgress();
    ASSERT_EQ(f.ComposeAll(kComposeOwnProgress | kComposeStepPerBlock), lc::kNoErr);
    // Counted in blocks, the total is 3 and the steps are 1, 2, 3. Counted in characters, as in
    // the next pass, the total is the story's 4000 and each step is the running sum of the block
    // counts.
    EXPECT_EQ(Progress().begun, std::vector<std::int32_t>{3});
    EXPECT_EQ(Progress().noCancel, std::vector<std::int16_t>{1});
    EXPECT_EQ(Progress().lines, (std::vector<std::uint16_t>{10777, 10752}));
    EXPECT_EQ(Progress().steps, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(Progress().ended, 1);

    RecordProgress();
    ASSERT_EQ(f.ComposeAll(kComposeOwnProgress | kComposeStepPerBlock | kComposeProgressChars |
                           kComposeKeepProgressTexts | kComposeProgressFlagClear),
              lc::kNoErr);
    EXPECT_EQ(Progress().begun, std::vector<std::int32_t>{4000});
    EXPECT_EQ(Progress().noCancel, std::vector<std::int16_t>{0});
    EXPECT_TRUE(Progress().lines.empty());
    const std::int32_t first = blocks[0].charCount;
    const std::int32_t second = first + blocks[1].charCount;
    const std::int32_t third = second + blocks[2].charCount;
    EXPECT_EQ(Progress().steps, (std::vector<std::int32_t>{first, second, third}));
    EXPECT_EQ(Progress().ended, 1);

    // No progress bits: nothing is shown.
    RecordProgress();
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    EXPECT_TRUE(Progress().begun.empty());
    EXPECT_TRUE(Progress().steps.empty());
    EXPECT_EQ(Progress().polls, 0);
}

TEST_F(ComposePassTest, CancellingAnAutoflowEndsThePassAfterTheBlockWithTheStoryLength)
{
    ASSERT_EQ(f.Append(Words(6000)), lc::kNoErr);
    for (int b = 0; b < 5; ++b)
        f.AddBlock(0, kSmallBlock);
    // The second poll cancels. Two blocks are composed by then, so the pass asks once for each
    // finished block. Autoflow brings the polling with it: the mode below sets no progress bit.
    RecordProgress(2);
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(kComposeAutoflow, &stop), lc::kNoErr);
    // After a cancel the stop position is the length of the story, not the place where the text
    // stopped. A caller cannot use it to find the first character not placed.
    EXPECT_EQ(stop, 6000);
    EXPECT_EQ(Progress().polls, 2);
    EXPECT_EQ(LastComposeCounters().blocksComposed, 2);
    EXPECT_GT(f.Blocks()[1].charCount, 0);
    // The blocks behind the cancelled one keep their flag, so a later Recompose can start from
    // there.
    EXPECT_NE(f.Blocks()[2].flags & kBlockRecompose, 0);
}

// ---- Type-ahead --------------------------------------------------------------------------------

void DrainQueue()
{
    MSG msg{};
    // Window 0 and an empty filter range match every message of this thread. They are removed
    // without being dispatched, so no window procedure sees them.
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
}

struct Selection {
    std::int32_t start = 0;
    std::int32_t storyId = -1;
};
Selection& SelectionAt()
{
    static Selection s;
    return s;
}

TEST_F(ComposePassTest, WaitingInputSuspendsThePassPastTheSelectionAndTheNextPassResumes)
{
    ASSERT_EQ(f.Append(Words(8000)), lc::kNoErr);
    // The blocks go to pages 0, 1, 2, 0, 1, so the thread crosses pages in both directions.
    for (int b = 0; b < 5; ++b)
        f.AddBlock(b % 3, kSmallBlock);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    // The blocks narrow: every row is made again, over the stored ones.
    for (std::int32_t b = 0; b < 5; ++b) {
        StoryBlockRecord r{};
        ASSERT_EQ(ReadBlockRecord(f.Story(), b, &r), lc::kNoErr);
        // Only the record's width changes, and the flag makes Recompose start at this block. The
        // line records of the wider layout stay in place, so the pass has to replace stored rows
        // instead of appending to an empty list.
        r.width = static_cast<std::int16_t>(r.width - 1000);
        r.flags |= kBlockRecompose;
        ASSERT_EQ(WriteBlockRecord(f.Story(), b, r), lc::kNoErr);
    }
    const std::vector<StoryBlockRecord> blocks = f.Blocks();

    // The selection lies in block 2: the pass goes on until it has passed it.
    SelectionAt() = Selection{blocks[0].charCount + blocks[1].charCount + 40, f.StoryId()};
    EditServices edit = servicetest::QuietEdit();
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* story) {
        *start = SelectionAt().start;
        *length = 0;
        *story = SelectionAt().storyId;
        return true;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    DrainQueue();
    // Without a window the message goes into this thread's own queue. Nothing dispatches it during
    // the pass, so it stays there as waiting input.
    ASSERT_TRUE(PostMessageA(0, WM_KEYDOWN, 65, 0));
    // Cleared so that the two bits checked below can only come from this pass.
    ComposeFlags() = 0;
    std::int32_t stop = -1;
    ASSERT_EQ(f.Recompose(kComposeInteractive | kComposeTypeAhead, &stop), lc::kNoErr);
    EXPECT_EQ(ComposeFlags() & (kComposeFlagSuspended | kComposeFlagBlocksLeft),
              kComposeFlagSuspended | kComposeFlagBlocksLeft);
    // The pass must go beyond the selection, so that the text around it is up to date, yet stop
    // soon after it: within 400 characters.
    EXPECT_GT(stop, SelectionAt().start);
    EXPECT_LT(stop, SelectionAt().start + 400);
    // Blocks 0 and 1 are finished and the block stopped in is counted too.
    EXPECT_EQ(LastComposeCounters().blocksComposed, 3);
    // The counts still add up to the records, and the block stopped in waits for the next
    // pass from the marked line.
    const std::vector<LineRecord> lines = f.Lines();
    std::size_t records = 0;
    for (const StoryBlockRecord& b : f.Blocks())
        records += b.lineCount;
    EXPECT_EQ(records, lines.size());
    EXPECT_NE(f.Blocks()[2].flags & kBlockRecompose, 0);
    // Line records lie block after block in one list, so the line counts of the blocks before it
    // give the index of block 2's first record.
    std::int32_t firstOfBlock2 = f.Blocks()[0].lineCount + f.Blocks()[1].lineCount;
    bool marked = false;
    for (std::size_t k = static_cast<std::size_t>(firstOfBlock2); k < lines.size(); ++k)
        marked = marked || (lines[k].flagsB & kLineBRecompose) != 0;
    EXPECT_TRUE(marked);

    // The input was handled: the next pass goes on to the end and comes out as a pass from
    // scratch does.
    DrainQueue();
    std::int32_t resumed = 0;
    ASSERT_EQ(f.Recompose(kComposeInteractive | kComposeTypeAhead, &resumed), lc::kNoErr);
    EXPECT_EQ(ComposeFlags() & (kComposeFlagSuspended | kComposeFlagBlocksLeft), 0);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    // The redraw mark tells how a pass went, not how the text is laid out, so it is left out
    // before the resumed result is compared with the one from scratch.
    const std::vector<LineRecord> incremental = WithoutRedrawMarks(f.Lines());
    std::int32_t scratch = 0;
    ASSERT_EQ(f.ComposeAll(0, &scratch), lc::kNoErr);
    EXPECT_EQ(resumed, scratch);
    EXPECT_EQ(incremental, WithoutRedrawMarks(f.Lines()));
    ASSERT_EQ(RegisterServices(servicetest::QuietEdit()), lc::kNoErr);
}

TEST_F(ComposePassTest, WaitingInputIsIgnoredWithoutTypeAhead)
{
    ASSERT_EQ(f.Append(Words(4000)), lc::kNoErr);
    for (int b = 0; b < 3; ++b)
        f.AddBlock(0, kSmallBlock);
    DrainQueue();
    // The same kind of waiting message as in the suspended pass, but mode 0 lacks the type-ahead
    // bit, so all three blocks must be composed in one go.
    ASSERT_TRUE(PostMessageA(0, WM_LBUTTONDOWN, 0, 0));
    std::int32_t stop = 0;
    ASSERT_EQ(f.ComposeAll(0, &stop), lc::kNoErr);
    EXPECT_EQ(ComposeFlags() & kComposeFlagSuspended, 0);
    EXPECT_EQ(LastComposeCounters().blocksComposed, 3);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    // The message was never read by the pass and would otherwise still be waiting when the next
    // test starts.
    DrainQueue();
}

// ---- Anchored objects --------------------------------------------------------------------------

constexpr std::size_t kMarkerBlockKeyAt = 262;
// Directly behind the 32-bit block key: 262 + 4 = 266. The state itself is a 16-bit value.
constexpr std::size_t kMarkerStateAt = 266;

// The inline-object runs of the story.
std::vector<std::vector<std::uint8_t>> MarkerRuns(StoryStorage* storage)
{
    std::vector<std::vector<std::uint8_t>> out;
    const HSTORELIST list = storage->lists[kSlotInlineObjects];
    // A story without inline objects may have no list; the handle is tested before the count is
    // asked for.
    for (std::uint32_t i = 0; list != 0 && i < FSGetListElementCount(list); ++i) {
        std::vector<std::uint8_t> run(kStorySlotSizes[kSlotInlineObjects]);
        EXPECT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, run.data()), lc::kNoErr);
        out.push_back(run);
    }
    return out;
}

TEST_F(ComposePassTest, AnchoredObjectsTakeTheirBlockKeyAndTheRowState)
{
    const std::string text = Words(2400);
    ASSERT_EQ(f.Append(text.substr(0, 1500)), lc::kNoErr);
    // An anchored object at character 1500 (character 17), passed-over one at 1502.
    std::uint8_t object[294] = {};
    object[2] = 1;
    // Stands for no block (-1 as a signed key), so a real key found after the pass must have been
    // written by it.
    lc::StoreLE32(object + kMarkerBlockKeyAt, 0xFFFFFFFFu);
    lc::StoreLE16(object + 4, 0x0C00);
    const lc::TypeSpec type = f.Type();
    const lc::ParaSpec para = ComposeFixture::Para();
    lc::TabSpec tabs{};
    lc::ClearTabSpec(tabs);
    ASSERT_EQ(InsertTextWithRuns(f.Story(), -2, 1, "\x11", reinterpret_cast<const std::uint8_t*>(&type),
                                 reinterpret_cast<const std::uint8_t*>(&para),
                                 reinterpret_cast<const std::uint8_t*>(&tabs), object, nullptr),
              lc::kNoErr);
    // The first object took position 1500, the space and the x take 1501 and 1502, and so the
    // second object lands at 1503.
    ASSERT_EQ(f.Append(" x"), lc::kNoErr);
    // Replaces the whole 16-bit word: the second object has the passed-over bit and none of the
    // placement bits of the first.
    lc::StoreLE16(object + 4, 0x0010);
    ASSERT_EQ(InsertTextWithRuns(f.Story(), -2, 1, "\x11", reinterpret_cast<const std::uint8_t*>(&type),
                                 reinterpret_cast<const std::uint8_t*>(&para),
                                 reinterpret_cast<const std::uint8_t*>(&tabs), object, nullptr),
              lc::kNoErr);
    ASSERT_EQ(f.Append(text.substr(1500)), lc::kNoErr);
    f.AddBlock(0, kSmallBlock);
    f.AddBlock(0, kSmallBlock);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    // Both objects must lie in the second block: it has to begin at or before 1500 and end behind
    // 1503. If the font or the block size changes, the text lengths have to be adjusted to keep
    // this true.
    ASSERT_LT(blocks[0].charCount, 1500) << "the object lies in the second block";
    ASSERT_GT(blocks[0].charCount + blocks[1].charCount, 1503);

    std::int32_t at = -1, index = -1;
    ASSERT_EQ(FindMarkerRunAt(f.Story(), 0, false, &at, &index), lc::kNoErr);
    EXPECT_EQ(at, 1500);
    std::int32_t hiddenAt = -1;
    // The flag decides whether passed-over objects are found. From 1501 on, true finds the one at
    // 1503, while false finds nothing and answers -1 for both position and index.
    ASSERT_EQ(FindMarkerRunAt(f.Story(), 1501, true, &hiddenAt, &index), lc::kNoErr);
    EXPECT_EQ(hiddenAt, 1503);
    ASSERT_EQ(FindMarkerRunAt(f.Story(), 1501, false, &hiddenAt, &index), lc::kNoErr);
    EXPECT_EQ(hiddenAt, -1);
    EXPECT_EQ(index, -1);

    int anchored = 0;
    for (const std::vector<std::uint8_t>& run : MarkerRuns(f.Story())) {
        // Only runs with 1 in this byte are the objects inserted above. The count after the loop
        // makes sure that both were seen, as the loop would also pass on an empty list.
        if (run[2] != 1)
            continue;
        ++anchored;
        EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(run.data() + kMarkerBlockKeyAt)),
                  blocks[1].key);
        // It came from no block: its placement bits are gone.
        EXPECT_EQ(lc::LoadLE16(run.data() + 4) & 0x0C00, 0);
        // The visible object's row took the row state; the passed-over one was left alone.
        const bool passedOver = (lc::LoadLE16(run.data() + 4) & 0x0010) != 0;
        EXPECT_EQ(lc::LoadLE16(run.data() + kMarkerStateAt), passedOver ? 0 : 1);
    }
    EXPECT_EQ(anchored, 2);
}

}  // namespace

// ---- A run without a font ---------------------------------------------------------------------

// A run whose face the publication's font list does not hold cannot be measured: the pass ends
// with the error instead of filling the blocks with empty lines, and nothing is left half done
// (the counts still add up).
TEST_F(ComposePassTest, ARunWithoutAFontEndsThePassWithAnError)
{
    lc::TypeSpec type = f.Type(120);
    type.font = 900;   // no such entry
    ASSERT_EQ(f.Append(Words(2000), type, ComposeFixture::Para()), lc::kNoErr);
    f.AddBlock(0, kSmallBlock);
    f.AddBlock(1, kSmallBlock);
    // EXPECT and not ASSERT, so that the records are still examined after the failed pass.
    EXPECT_EQ(f.ComposeAll(), kErrNoRunFont);
    EXPECT_LT(f.Lines().size(), 10u) << f.Dump();
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}
