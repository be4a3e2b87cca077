// Recomposition: which stories and blocks a pass takes, the progress it shows, the growth of a
// resized text block, and one keystroke in a long story.
#include "compose/Recompose.h"

#include "compose/ComposeState.h"
#include "compose/ComposedRecords.h"
#include "compose/tests/ComposeFixture.h"
#include "store/PageRecords.h"
#include "store/services/ShellServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the progress indicator was asked to show.
struct ProgressLog {
    int levels = 0;
    int open = 0;
    std::vector<std::string> lines;   // "id text1 text2"
};
ProgressLog& Log()
{
    static ProgressLog log;
    return log;
}

void RecordProgress()
{
    Log() = ProgressLog{};
    const ShellServices* current = nullptr;
    ASSERT_EQ(GetServices(&current), lc::kNoErr);
    ShellServices shell = *current;
    shell.beginProgress = [](std::int16_t, std::int16_t, std::int32_t) {
        ++Log().levels;
        ++Log().open;
        return lc::kNoErr;
    };
    shell.endProgress = [] {
        --Log().open;
        return true;
    };
    shell.setProgressLine1 = [](std::uint16_t id, const char* a, const char* b) {
        Log().lines.push_back(std::to_string(id) + " " + (a ? a : "") + " " + (b ? b : ""));
        return true;
    };
    shell.stepProgress = [](std::int32_t) { return true; };
    shell.setProgressChunk = [](std::int32_t) {};
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

// The story record's flags word, read and written in the stories list.
std::uint16_t StoryFlags(std::int32_t storyId)
{
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.storyListId, 0, &list),
              lc::kNoErr);
    StoryRecord story{};
    EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, storyId), 1, &story), lc::kNoErr);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return story.flags;
}
void SetStoryFlags(std::int32_t storyId, std::uint16_t set)
{
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.storyListId, 1, &list),
              lc::kNoErr);
    auto* story = reinterpret_cast<StoryRecord*>(FSLockElement(list, FSIndexOfId(list, storyId), 0));
    ASSERT_NE(story, nullptr);
    story->flags = static_cast<std::uint16_t>(story->flags | set);
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

void SetBlockFlags(StoryStorage* storage, std::int32_t index, std::uint16_t set,
                   std::int32_t pageId = 0, bool setPage = false)
{
    StoryBlockRecord block{};
    ASSERT_EQ(ReadBlockRecord(storage, index, &block), lc::kNoErr);
    block.flags = static_cast<std::uint16_t>(block.flags | set);
    if (setPage)
        block.pageId = pageId;
    ASSERT_EQ(WriteBlockRecord(storage, index, block), lc::kNoErr);
}

std::string Words(int count)
{
    static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                         "adipiscing", "elit", "sed", "do", "eiusmod"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kWords[i % 11];
        text += (i % 40 == 39) ? "\r" : " ";
    }
    return text;
}

const ShortRect kColumn{1440, 1440, 5760, 14400};

class RecomposeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(3), lc::kNoErr);
        CurrentPubChange()->settings.pasteboardLimit = ShortRect{-20000, -20000, 20000, 20000};
    }
    ComposeFixture f;
};

}  // namespace

// Walking back from the end: the last block in range, then the first flagged one at or before
// it (the last in range when that block asks to be composed through).
TEST_F(RecomposeTest, BlocksInPageRange)
{
    ASSERT_EQ(f.Append(Words(20)), lc::kNoErr);
    for (int i = 0; i < 5; ++i)
        f.AddBlock(0, kColumn);
    StoryStorage* s = f.Story();
    // Pages: 10, 10, 20, master, 30; flags: -, 0x04, -, -, 0x04|0x10.
    const std::int32_t pages[] = {10, 10, 20, 99, 30};
    for (int i = 0; i < 5; ++i)
        SetBlockFlags(s, i, 0, pages[i], true);
    SetBlockFlags(s, 1, kBlockRecompose);
    SetBlockFlags(s, 3, kBlockOnMaster);
    SetBlockFlags(s, 4, kBlockRecompose | kBlockRecomposeToEnd);
    struct Case {
        std::int32_t left, right, lowest, start, mustReach, last;
    };
    const Case cases[] = {
        {10, 10, 0, kFromLastBlock, 1, 3},   // the master block is in every range
        {30, 30, 0, kFromLastBlock, 4, 4},   // flagged through to the end: the last in range
        {20, 10, 0, 2, 1, 2},                // from block 2 back
        {10, 10, 2, kFromLastBlock, -1, 3},  // nothing flagged from block 2 up to the last
        {kAllPages, kAllPages, 0, kFromLastBlock, 4, 4},
        {40, 40, 0, 2, -1, -1},              // no block in range below the master one
    };
    for (const Case& c : cases) {
        std::int32_t mustReach = 7;
        std::int32_t last = 7;
        ASSERT_EQ(FindBlocksInPageRange(s, c.left, c.right, c.lowest, c.start, &mustReach, &last),
                  lc::kNoErr);
        EXPECT_EQ(mustReach, c.mustReach) << c.left << " from " << c.start;
        EXPECT_EQ(last, c.last) << c.left << " from " << c.start;
    }
}

TEST_F(RecomposeTest, FirstDirtyBlockSumsTheBlocksBefore)
{
    ASSERT_EQ(f.Append(Words(900)), lc::kNoErr);
    for (int i = 0; i < 3; ++i)
        f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    std::int32_t index = 0, chars = -1, lines = -1;
    ASSERT_EQ(FindFirstDirtyBlock(f.Story(), &index, &chars, &lines), lc::kNoErr);
    EXPECT_EQ(index, -1);
    SetBlockFlags(f.Story(), 2, kBlockRecompose);
    ASSERT_EQ(FindFirstDirtyBlock(f.Story(), &index, &chars, &lines), lc::kNoErr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(chars, blocks[0].charCount + blocks[1].charCount);
    EXPECT_EQ(lines, blocks[0].lineCount + blocks[1].lineCount);
}

TEST_F(RecomposeTest, NothingFlaggedReturnsAtOnceWithoutProgress)
{
    ASSERT_EQ(f.Append(Words(50)), lc::kNoErr);
    f.AddBlock(0, kColumn);
    RecordProgress();
    EXPECT_EQ(RecomposeStories(0), lc::kNoErr);
    EXPECT_EQ(Log().levels, 0);
    EXPECT_TRUE(Log().lines.empty());
}

// One story with work shows line 10777; with two flagged stories the first shows 10778 with
// its number and the count. The story without blocks has nothing to compose and loses its
// flag; the composed one is placed and loses it too.
TEST_F(RecomposeTest, ProgressNamesTheStoryAndTheCount)
{
    ASSERT_EQ(f.Append(Words(100)), lc::kNoErr);   // fits its block
    f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    SetBlockFlags(f.Story(), 0, kBlockRecompose);
    SetStoryFlags(f.StoryId(), kStoryNeedsCompose);
    RecordProgress();
    ASSERT_EQ(RecomposeStories(0), lc::kNoErr);
    // The recomposition's level, and inside it the pass's own (which keeps the texts).
    ASSERT_EQ(Log().levels, 2);
    EXPECT_EQ(Log().open, 0);
    ASSERT_FALSE(Log().lines.empty());
    EXPECT_EQ(Log().lines.back(), "10777  ");

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* other = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &other), lc::kNoErr);
    const std::int32_t otherId = other->storyId;
    ASSERT_EQ(CloseStoryStorage(other), lc::kNoErr);
    SetBlockFlags(f.Story(), 0, kBlockRecompose);
    SetStoryFlags(f.StoryId(), kStoryNeedsCompose);
    SetStoryFlags(otherId, kStoryNeedsCompose);
    RecordProgress();
    ASSERT_EQ(RecomposeStories(0), lc::kNoErr);
    ASSERT_EQ(Log().levels, 2);   // the story without blocks makes no pass
    EXPECT_EQ(Log().open, 0);
    EXPECT_EQ(Log().lines.back(), "10778 1 2");
    EXPECT_EQ(StoryFlags(otherId) & kStoryNeedsCompose, 0);
    EXPECT_EQ(StoryFlags(f.StoryId()) & kStoryNeedsCompose, 0);
}

// A story whose flagged block lies on another page is not composed on this spread and keeps
// both its flags; the whole-publication pass composes it.
TEST_F(RecomposeTest, FlaggedBlocksOnOtherSpreadsWait)
{
    ASSERT_EQ(f.Append(Words(1200)), lc::kNoErr);
    f.AddBlock(0, kColumn);
    f.AddBlock(1, kColumn);
    f.AddBlock(2, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<LineRecord> before = f.Lines();
    SetBlockFlags(f.Story(), 2, kBlockRecompose);
    SetStoryFlags(f.StoryId(), kStoryNeedsCompose);
    RecordProgress();
    ASSERT_EQ(RecomposeStories(0), lc::kNoErr);
    EXPECT_EQ(Log().levels, 0);
    EXPECT_NE(StoryFlags(f.StoryId()) & kStoryNeedsCompose, 0);
    EXPECT_NE(f.Blocks()[2].flags & kBlockRecompose, 0);

    ASSERT_EQ(RecomposeStories(1), lc::kNoErr);
    EXPECT_EQ(Log().levels, 2);
    EXPECT_EQ(Log().open, 0);
    EXPECT_EQ(f.Blocks()[2].flags & kBlockRecompose, 0);
    EXPECT_EQ(WithoutRedrawMarks(f.Lines()), WithoutRedrawMarks(before));
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

TEST_F(RecomposeTest, StoryWithoutFlaggedBlockLosesItsFlag)
{
    ASSERT_EQ(f.Append(Words(100)), lc::kNoErr);
    f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    SetStoryFlags(f.StoryId(), kStoryNeedsCompose);
    RecordProgress();
    ASSERT_EQ(RecomposeStories(0), lc::kNoErr);
    EXPECT_EQ(Log().levels, 0);
    EXPECT_EQ(StoryFlags(f.StoryId()) & kStoryNeedsCompose, 0);
}

// A story held open by a story-editor window is not counted.
TEST_F(RecomposeTest, StoryKeptForAnEditorCountsOnlyWhenNotOpen)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SetStoryFlags(f.StoryId(), kStoryNeedsCompose | kStoryKeptForEditor);
    EXPECT_EQ(CountStoriesToRecompose(&ctx), 1);   // flagged, its storage not in the open list
    std::int32_t index = 0, story = 0;
    ASSERT_EQ(FindNextStoryToRecompose(&ctx, &index, &story), lc::kNoErr);
    EXPECT_EQ(story, f.StoryId());
    ASSERT_EQ(FindNextStoryToRecompose(&ctx, &index, &story), lc::kNoErr);
    EXPECT_EQ(story, -1);
}

// ---- RecomposeTextBlock --------------------------------------------------------------------

namespace {

// The text block object of block 0 on page 0 and its index in the page's list.
std::int32_t BlockObjectIndex(const ComposeFixture& f)
{
    const SEGMENT seg = f.BlockObject(0);
    return FSIndexOfId(f.PageList(0), seg.key);
}

void EditBlockObject(const ComposeFixture& f, void (*edit)(SEGMENT*))
{
    const HSTORELIST list = f.PageList(0);
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, BlockObjectIndex(f), 0));
    ASSERT_NE(seg, nullptr);
    edit(seg);
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
}

}  // namespace

TEST_F(RecomposeTest, TextBlockThatIsNotFullDoesNotGrow)
{
    ASSERT_EQ(f.Append(Words(20)), lc::kNoErr);
    f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    ASSERT_EQ(RecomposeTextBlock(BlockObjectIndex(f), 1, 0), lc::kNoErr);
    EXPECT_EQ(+f.BlockObject(0).bounds.bottom, kColumn.bottom);
    EXPECT_EQ(+f.Blocks()[0].height, kColumn.bottom - kColumn.top);
}

// An overset block whose rows leave a gap at its bottom grows by what the next row needs (four
// rows of 360 in 1600, so 1440 + 360); a depth limit below that, or a frame, refuses; the
// layout area caps it.
TEST_F(RecomposeTest, OversetTextBlockGrowsWithinItsLimits)
{
    struct Case {
        const char* name;
        void (*edit)(SEGMENT*);
        std::int16_t pasteboardBottom;
        std::int16_t bottom;   // expected
    };
    const Case cases[] = {
        {"free", nullptr, 20000, 1440 + 1800},
        {"capped", nullptr, 3200, 3200},
        {"depth limit", [](SEGMENT* s) { s->text.reserved52 = 1000; }, 20000, 3040},
        {"in a frame", [](SEGMENT* s) { s->frameKey = 77; }, 20000, 3040},
    };
    for (const Case& c : cases) {
        ComposeFixture g;
        ASSERT_EQ(g.Build(1), lc::kNoErr);
        CurrentPubChange()->settings.pasteboardLimit = ShortRect{-20000, -20000, 20000,
                                                                 c.pasteboardBottom};
        ASSERT_EQ(g.Append(Words(400)), lc::kNoErr);
        g.AddBlock(0, ShortRect{1440, 1440, 5760, 3040});
        ASSERT_EQ(g.ComposeAll(), lc::kNoErr);
        ASSERT_EQ(+g.Blocks()[0].usedDepth, 1440) << g.Dump();
        if (c.edit)
            EditBlockObject(g, c.edit);
        const std::int32_t placedBefore = g.Blocks()[0].charCount;
        ASSERT_EQ(RecomposeTextBlock(BlockObjectIndex(g), 1, 0), lc::kNoErr) << c.name;
        const SEGMENT seg = g.BlockObject(0);
        EXPECT_EQ(+seg.bounds.bottom, c.bottom) << c.name;
        EXPECT_EQ(+g.Blocks()[0].height, seg.bounds.bottom - seg.bounds.top) << c.name;
        if (c.bottom == 1440 + 1800) {
            EXPECT_GT(g.Blocks()[0].charCount, placedBefore) << c.name;
        }
        EXPECT_TRUE(g.CheckInvariants()) << c.name << g.Dump();
    }
}

// ---- edits ---------------------------------------------------------------------------------

// One character typed in the middle of a 20-page story recomposes a few lines, and the result
// is what composing the whole text again gives.
TEST(RecomposeLongStoryTest, OneKeystrokeTouchesFewLines)
{
    ComposeFixture f;
    ASSERT_EQ(f.Build(20), lc::kNoErr);
    ASSERT_EQ(f.Append(Words(20 * 330)), lc::kNoErr);
    for (int page = 0; page < 20; ++page)
        f.AddBlock(page, ShortRect{1440, 1440, 10080, 14400});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::int32_t total = static_cast<std::int32_t>(f.Lines().size());
    ASSERT_GT(total, 20 * 30);

    const std::int32_t position = static_cast<std::int32_t>(f.Text().size() / 2 + 3);
    ASSERT_EQ(f.InsertText(position, "x"), lc::kNoErr);
    ASSERT_EQ(RecomposeAtPos(f.Story(), position, 0, 0, 0), lc::kNoErr);
    EXPECT_LE(LastComposeCounters().linesWritten, 6);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    const std::vector<LineRecord> incremental = WithoutRedrawMarks(f.Lines());
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    EXPECT_EQ(incremental, WithoutRedrawMarks(f.Lines()));
}

// Typing at the very end of a story that ends with a paragraph end: the new character is
// composed on the empty last line.
TEST_F(RecomposeTest, TypingAfterTheLastLineBreakComposesTheEmptyLine)
{
    ASSERT_EQ(f.Append("First line\rSecond line\r"), lc::kNoErr);
    f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::int32_t end = static_cast<std::int32_t>(f.Text().size());
    ASSERT_EQ(f.InsertText(end, "Z"), lc::kNoErr);
    ASSERT_EQ(RecomposeAtPos(f.Story(), end, 0, 0, 0), lc::kNoErr);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    EXPECT_EQ(+f.Blocks()[0].charCount, end + 1);
    const std::vector<LineRecord> lines = f.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(+lines.back().charCount, 1);
}

TEST_F(RecomposeTest, StoryToPosStopsWhenThePositionIsPassed)
{
    ASSERT_EQ(f.Append(Words(1200)), lc::kNoErr);
    for (int i = 0; i < 3; ++i)
        f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> composed = f.Blocks();
    for (int i = 0; i < 3; ++i)
        SetBlockFlags(f.Story(), i, kBlockRecompose);
    // Before the first flagged block nothing happens; here everything is flagged from block 0,
    // so a position inside block 0 composes block 0 only.
    ASSERT_EQ(RecomposeStoryToPos(f.Story(), 10, f.StoryId()), lc::kNoErr);
    const std::vector<StoryBlockRecord> after = f.Blocks();
    EXPECT_EQ(after[0].flags & kBlockRecompose, 0);
    EXPECT_NE(after[2].flags & kBlockRecompose, 0);
    EXPECT_EQ(+after[0].charCount, +composed[0].charCount);
}

TEST_F(RecomposeTest, TextBlockEndPosition)
{
    ASSERT_EQ(f.Append(Words(900)), lc::kNoErr);
    for (int i = 0; i < 2; ++i)
        f.AddBlock(0, kColumn);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::int16_t listId = f.Story()->lists[kSlotBlocks] != 0
                                    ? FSGetListId(f.Story()->lists[kSlotBlocks])
                                    : -1;
    std::int32_t position = 0, story = 0;
    ASSERT_EQ(GetTextBlockEndPos(TextBlockRef{listId, 0}, &ctx, &position, &story), lc::kNoErr);
    EXPECT_EQ(story, f.StoryId());
    EXPECT_EQ(position, f.Blocks()[0].charCount - 1);
    EXPECT_EQ(GetTextBlockEndPos(TextBlockRef{listId, 2}, &ctx, &position, &story),
              kErrNoSuchTextBlock);
    EXPECT_EQ(FindStoryByBlockList(&ctx, 32000, &story), kErrNoStoryForBlocks);
}

TEST(RecomposeSmallTest, FormatAndClamp)
{
    char buffer[12];
    for (auto [value, text] : {std::pair<std::uint32_t, const char*>{0, "0"},
                               {7, "7"},
                               {10778, "10778"},
                               {4294967295u, "4294967295"}}) {
        FormatUnsigned(value, buffer);
        EXPECT_STREQ(buffer, text);
    }
    struct Case {
        std::int32_t count;
        ShortRect rect;
        std::int32_t clamped;
        std::int16_t answer;
    };
    for (const Case& c : {Case{-5, {0, 10, 0, 110}, 0, 0}, Case{50, {0, 10, 0, 110}, 50, 10},
                          Case{500, {0, 10, 0, 110}, 100, 10},
                          Case{40000, {0, -32768, 0, 32767}, 40000, -32768}}) {
        std::int32_t count = c.count;
        EXPECT_EQ(ClampCountToRange(&count, c.rect), c.answer) << c.count;
        EXPECT_EQ(count, c.clamped) << c.count;
    }
    std::uint8_t record[10] = {};
    ResetInsertRecord(record);
    EXPECT_EQ(record[6], 0xFF);
    EXPECT_EQ(record[7], 0xFF);
    EXPECT_EQ(record[5], 0);
    EXPECT_EQ(record[8], 0);
}
