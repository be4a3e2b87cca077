// The story-text interface over a story of the test publication: its text in the conversion
// modes, tagged with the paragraphs' style names, and its line runs by offset.
#include "plugins/interfaces/StoryTextInterface.h"

#include "plugins/PluginSetup.h"
#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/PlugInterfaces.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextCursor.h"
#include "text/TextSpecs.h"
#include "text/tests/StylePubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace lc;

// Reads stories back through the story-text interface from a one-page publication whose one style
// made here is Body. SetUp builds the publication and its style, sets the tool state, starts the
// plug-in managers and fetches the interface, which TearDown hands back. Tests make their stories
// with MakeStory, which writes to the story storage directly and closes it, and then ask m_text
// about them by story id. The answers also depend on the tool state, which the whole process
// shares: GetStoryInfo works with 6 and refuses with 1.
class StoryText : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.pages = 1}), kNoErr);
        styletest::MakeStyles({{"Body"}}, &m_keys);
        CurrentToolState() = 6;
        ASSERT_TRUE(InitPluginManagers());
        void* made = nullptr;
        // The object comes back as a void pointer, so the cast below is right only for this
        // interface id, and TearDown must release it under the same id.
        ASSERT_EQ(LCXvtMgr_Manager()->GetInterface(kIfaceStoryText, &made), kNoErr);
        m_text = static_cast<StoryTextIface*>(made);
    }
    void TearDown() override
    {
        EXPECT_EQ(LCXvtMgr_Manager()->ReleaseInterface(kIfaceStoryText, m_text), kNoErr);
    }

    // A story of two paragraphs: `first` without a style, `second` in Body; and line runs of
    // the lengths given.
    std::int32_t MakeStory(const std::string& first, const std::string& second,
                           std::initializer_list<std::uint16_t> lines = {})
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        // The ASSERT macros need a function returning void, so failures here are only recorded;
        // the null check stops the work, and -1 stands for no story.
        EXPECT_EQ(CreateStory(&ctx, &story), kNoErr);
        if (!story)
            return -1;
        TypeSpec type{};
        InitDefaultTypeSpec(type);
        ParaSpec para{};
        InitDefaultParaSpec(para, 0, MeasureSystem::Metric);
        TabSpec tab{};
        ClearTabSpec(tab);
        // The two paragraphs share one ParaSpec in which only the style key changes, so the style
        // alone tells them apart.
        para.styleKey = kNoStyleKey;
        const auto* t = reinterpret_cast<const std::uint8_t*>(&type);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&tab);
        EXPECT_EQ(InsertTextWithRuns(story, 0, static_cast<std::uint16_t>(first.size()), first.data(),
                                     t, reinterpret_cast<const std::uint8_t*>(&para), b, nullptr,
                                     nullptr),
                  kNoErr);
        para.styleKey = m_keys.at("Body");
        // The second paragraph goes in right behind the first, at offset 6 after "Title" and its
        // return. Lengths are passed as 16 bits, so a test text must stay below 65536 characters.
        EXPECT_EQ(InsertTextWithRuns(story, static_cast<std::int32_t>(first.size()),
                                     static_cast<std::uint16_t>(second.size()), second.data(), t,
                                     reinterpret_cast<const std::uint8_t*>(&para), b, nullptr,
                                     nullptr),
                  kNoErr);
        // The runs are written by hand, with no composition, and need not add up to the text's
        // length. Inserting at -2 adds behind the runs already there: {5, 7} makes run 1 the one
        // of length 7.
        for (std::uint16_t length : lines) {
            LineRun run{};
            run.length = length;
            // The kind sits from bit 5 up: 2 << 5 is 0x40, and the whole word is 0x48. The run
            // test gets kind 2 and flag bit 0 back from it.
            run.kind = 0x0008 | (2 << 5);
            EXPECT_EQ(FSInsertBytes(story->lists[kSlotLineRuns], -2, 1, 0, &run), kNoErr);
        }
        // The id is read before the storage is closed, after which the pointer must not be used.
        const std::int32_t id = story->storyId;
        EXPECT_EQ(CloseStoryStorage(story), kNoErr);
        return id;
    }
    std::string Text(std::int32_t story, std::int16_t mode, bool styled = false,
                     std::int32_t start = 0, std::uint32_t count = 0xFFFFFFFF)
    {
        char* text = nullptr;
        std::int32_t length = 0;
        const ErrCode err = styled ? m_text->GetStyledStoryText(story, mode, start, count, &text, &length)
                                   : m_text->GetStoryText(story, mode, start, count, &text, &length);
        EXPECT_EQ(err, kNoErr);
        // "(none)" matches no expected text, so a missing buffer shows as a failed comparison and
        // never reaches strlen.
        if (!text)
            return "(none)";
        // The length counts the closing zero: three characters answer 4. A zero inside the text
        // would fail here too, as strlen would stop at it.
        EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(text) + 1);
        return text;
    }

    PubFixture m_pub;
    styletest::StyleKeys m_keys;
    StoryTextIface* m_text = nullptr;
};

TEST_F(StoryText, ModesConvertTheSpecialCharacters)
{
    // The literals are split because a hex escape takes in any hex digits that follow: "\x05b"
    // would be the single character 0x5B.
    const std::int32_t story = MakeStory("a\x05" "b\x0d", "\x19" "c\x11\x96\x0b");
    struct Case {
        std::int16_t mode;
        std::string text;
    };
    // Spaced keeps the length, 9 characters for 9, so offsets still fit the stored text. Plain
    // does not: the return becomes two characters and 0x19 two spaces, which makes 10 in all.
    const Case cases[] = {
        {kStoryTextStored, "a\x05" "b\x0d\x19" "c\x11\x96\x0b"},
        {kStoryTextSpaced, "a b\x0d c   "},
        {kStoryTextPlain, "a-b\r\n  c-\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(story, c.mode), c.text) << c.mode;
    // A count beyond the story gives the rest of it.
    EXPECT_EQ(Text(story, kStoryTextStored, false, 5, 1000), "c\x11\x96\x0b");
}

TEST_F(StoryText, StyledTextTagsEachParagraphRun)
{
    const std::int32_t story = MakeStory("Title\x0d", "Text\x0d");
    EXPECT_EQ(Text(story, kStoryTextStored, true), "<No Style>Title\x0d<Body>Text\x0d");
    // Tags do not count towards the range: 8 characters are "Title" with its return, 6, and "Te".
    // A paragraph cut short still gets its tag.
    EXPECT_EQ(Text(story, kStoryTextStored, true, 0, 8), "<No Style>Title\x0d<Body>Te");
}

TEST_F(StoryText, RunsByOffsetAndStoreFailures)
{
    const std::int32_t story = MakeStory("Title\x0d", "Text\x0d", {5, 7});
    struct Case {
        std::int32_t offset;
        std::int32_t index;
    };
    // An offset at a run's end still belongs to it: 5 is in the first run of length 5, and 6 is in
    // the second. 1000 lies past both, 5 + 7 = 12, and gets the last run, not an error.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{1000, 1}}) {
        RUNINFOREC run{};
        ASSERT_EQ(m_text->GetRunAtOffset(story, c.offset, &run), kNoErr);
        EXPECT_EQ(run.index, c.index) << c.offset;
        EXPECT_EQ(run.kind, 2);
        EXPECT_EQ(run.flags & 1u, 1u);
    }
    RUNINFOREC run{};
    ASSERT_EQ(m_text->GetRunInfo(story, 1, &run), kNoErr);
    EXPECT_EQ(run.length, 7);
    // By index nothing is clamped: 2 is one past the last of two runs and is refused.
    EXPECT_EQ(m_text->GetRunInfo(story, 2, &run), 7264);

    // A story that cannot be read, or one without line runs, is a failure with the record
    // cleared, not a run of length 0.
    const std::int32_t bare = MakeStory("x", "");
    // A planted length, so that the clearing shows.
    run.length = 99;
    EXPECT_EQ(m_text->GetRunAtOffset(bare, 0, &run), kErrCmdFailed);
    EXPECT_EQ(run.length, 0);
    EXPECT_EQ(m_text->GetRunAtOffset(story + 1000, 0, &run), kErrCmdFailed);
    char* text = nullptr;
    std::int32_t length = 0;
    EXPECT_EQ(m_text->GetStoryText(story + 1000, 0, 0, 10, &text, &length), kErrCmdFailed);
    EXPECT_EQ(text, nullptr);
}

// A story's size: its characters, its blocks with their line runs, and the text block on the
// page that shows its first block; -1 while no text block shows it.
TEST_F(StoryText, StoryInfoCountsTheBlocksAndNamesTheFirstOnesTextBlock)
{
    const std::int32_t story = MakeStory("Title\x0d", "Text\x0d");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* open = nullptr;
    ASSERT_EQ(OpenStoryStorage(&ctx, story, 1, &open), kNoErr);
    const HSTORELIST blocks = open->lists[kSlotBlocks];
    ASSERT_NE(blocks, 0u);
    // A block of three line runs; the first block lies on the first page.
    BlockEntry added{};
    added.charCount = 4;
    added.lineRunCount = 3;
    added.pageId = m_pub.PageIds().at(0);
    ASSERT_EQ(FSInsertBytes(blocks, -2, 1, 0, &added), kNoErr);
    // The count is read back, not assumed to be 1, since the list may hold blocks besides the one
    // added here.
    const std::uint32_t count = FSGetListElementCount(blocks);
    ASSERT_GE(count, 1u);
    // The first entry is edited in place through a pointer into the store: copied out, changed,
    // and copied back only up to its id, which stays as stored. The store cannot see such a write,
    // so the block is marked modified before the element is released.
    std::uint8_t* first = nullptr;
    ASSERT_EQ(FSReadElement(blocks, 0, &first, nullptr), kNoErr);
    BlockEntry entry{};
    std::memcpy(&entry, first, sizeof entry);
    entry.pageId = m_pub.PageIds().at(0);
    entry.flags = static_cast<std::uint16_t>(entry.flags & ~kBlockEntryOnMaster);
    std::memcpy(first, &entry, offsetof(BlockEntry, id));
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(blocks)), kNoErr);
    ASSERT_EQ(FSReleaseElement(blocks), kNoErr);
    std::uint32_t runs = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        BlockEntry e{};
        ASSERT_EQ(FSReadBytes(blocks, static_cast<std::int32_t>(i), 1, &e), kNoErr);
        runs += e.lineRunCount;
    }
    // Closed before the interface is asked, so that it opens the story itself and answers from
    // what was stored.
    ASSERT_EQ(CloseStoryStorage(open), kNoErr);

    STORYINFOREC info{};
    ASSERT_EQ(m_text->GetStoryInfo(story, &info), kNoErr);
    // "Title" and "Text" with their returns are 6 + 5 characters; the added block's made-up count
    // of 4 is not added to them.
    EXPECT_EQ(info.chars, 11);
    EXPECT_EQ(info.blocks, static_cast<std::int32_t>(count));
    EXPECT_EQ(info.lineRuns, static_cast<std::int32_t>(runs));
    EXPECT_EQ(info.firstBlock, -1);

    // A text block on the page that shows the first block.
    SEGMENT seg = NewSegment(kSegKindText);
    // The story id and the block entry's id together tie this text block to the story's first
    // block.
    seg.text.storyId = story;
    seg.text.blockEntryId = entry.id;
    seg.text.frameShapeListId = -1;
    seg.text.inlineListId = -1;
    seg.text.counterpartListId = -1;
    seg.text.counterpartKey = -1;
    HSTORELIST page = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), m_pub.PageObjectListIds().at(0), 1, &page), kNoErr);
    std::uint8_t* element = nullptr;
    ASSERT_EQ(FSInsertElements(page, -2, 1, 1, &element), kNoErr);
    // The new element already has its key. It is read first, and the copy below stops just short
    // of it, so the key expected from GetStoryInfo is still the one on the page.
    const std::int32_t key = reinterpret_cast<SEGMENT*>(element)->key;
    std::memcpy(element, &seg, offsetof(SEGMENT, key));
    ASSERT_EQ(FSReleaseElement(page), kNoErr);
    ASSERT_EQ(FSCloseList(page), kNoErr);
    ASSERT_EQ(m_text->GetStoryInfo(story, &info), kNoErr);
    EXPECT_EQ(info.firstBlock, key);

    EXPECT_EQ(m_text->GetStoryInfo(story, nullptr), kErrBadValue);
    EXPECT_EQ(m_text->GetStoryInfo(story + 1000, &info), kErrCmdFailed);
    // Comes last and with a story that was readable a moment ago, so the refusal can come only
    // from the tool state.
    CurrentToolState() = 1;
    EXPECT_EQ(m_text->GetStoryInfo(story, &info), kErrNotAvailable);
}

// Recomposition asked by a plug-in: every story marked, then the flagged ones composed.
TEST_F(StoryText, RecomposeRequestsReachComposition)
{
    // Only the codes are checked, not the composed lines. The request comes first because
    // RecomposeNow works on the stories it has marked.
    MakeStory("Title\x0d", "Text\x0d");
    EXPECT_EQ(m_text->RequestRecompose(), kNoErr);
    EXPECT_EQ(m_text->RecomposeNow(1), kNoErr);
}

}  // namespace
