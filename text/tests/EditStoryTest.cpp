/*
 * Checks the passage between the page layout and the story editor windows, in both directions.
 * EditStoryCommand takes a story from the layout's text selection, a given object position or the
 * selected objects, and opens it in a window with a matching range; GoToStoryPosInLayout turns a
 * story range back into a selection in text blocks. The publication and its stories are real and
 * on file, while the layout, the windows and composition are service callbacks that record into
 * Fakes. The second fixture adds a paged publication to check how TidyStoryAfterEdit removes
 * emptied blocks and where recomposition starts.
 */
#include "text/EditStory.h"

#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageSwitching.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The layout text selection and the story editor windows as the hand-over sees them.
struct Fakes {
    // The first four fields are what the layout reports as its text selection; a test sets them
    // before it runs a command.
    bool hasTextSel = false;
    std::int32_t selStart = 0;
    std::int32_t selLength = 0;
    std::int32_t selStory = -1;
    std::vector<std::int16_t> marksRemoved;
    int storiesForgotten = 0;
    // Handed out as window handles, counting up from 100, so none is 0, the value that ends a walk
    // through the windows.
    HWND next = 100;
    std::map<HWND, TextSelection*> windows;
    std::int16_t pageOfText = kPageOfTextNotPlaced;
    // One entry per call: story, start block, start, end block, end.
    std::vector<std::array<std::int32_t, 5>> selEnds;
    std::vector<std::int32_t> selectedKeys;
    int heldStoriesOpened = 0;
    int editorNotices = 0;
};
// The callbacks below capture nothing, so they reach the running test's Fakes through this
// pointer. SetUp sets it and TearDown clears it.
Fakes* g_fakes = nullptr;

void RegisterFakes()
{
    EditServices edit = NeutralEdit();
    // Fills in the outputs even when it reports no selection, so code that skips the return value
    // would see story -1.
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* story) {
        *start = g_fakes->selStart;
        *length = g_fakes->selLength;
        *story = g_fakes->selStory;
        return g_fakes->hasTextSel;
    };
    edit.removeTextSelMark = [](std::int16_t state) { g_fakes->marksRemoved.push_back(state); };
    // Drops the story but leaves hasTextSel as it is, so a test that runs a second command has to
    // set selStory again.
    edit.forgetTextSelStory = [] {
        ++g_fakes->storiesForgotten;
        g_fakes->selStory = -1;
    };
    edit.findPageOfTextPos = [](std::int32_t, std::int32_t) { return g_fakes->pageOfText; };
    edit.setTextSelEnds = [](std::int32_t story, std::int32_t startBlock, std::int32_t start,
                             std::int32_t endBlock, std::int32_t end) {
        g_fakes->selEnds.push_back({story, startBlock, start, endBlock, end});
        return lc::kNoErr;
    };
    edit.selectSegment = [](const SEGREF* ref, PUBCONTEXT*) {
        g_fakes->selectedKeys.push_back(ref->key);
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ASSERT_EQ(RegisterServices(NeutralTools()), lc::kNoErr);   // a settable tool state

    StoryEditorServices editor = NeutralStoryEditor();
    // Keeps the selection under its new handle. The map is how the tests read a window's range,
    // and how TearDown finds the selections to delete.
    editor.makeStoryWindow = [](TextSelection* selection) {
        const HWND window = g_fakes->next++;
        g_fakes->windows[window] = selection;
        return window;
    };
    editor.adoptStoryWindow = [](HWND) { return true; };
    editor.setStoryWindowSelection = [](HWND window, std::int32_t start, std::int32_t end,
                                        std::int16_t) {
        // Moves the real selection, so that the tests read its offsets through TextPos. For 6 to
        // 11 it collapses to 6 and then extends by 5.
        TextSelection* sel = g_fakes->windows[window];
        TextPos pos{};
        // Copying the selection's own start gives a position in the right story; only its offset
        // is then replaced.
        CopyTextPos(&pos, sel->Start());
        SetTextPosOffset(&pos, static_cast<std::uint32_t>(start));
        sel->CollapseTo(&pos);
        ReleaseTextPos(&pos);
        sel->ExtendBy(end - start);
        return lc::kNoErr;
    };
    editor.openHeldStory = [] { ++g_fakes->heldStoriesOpened; };
    ASSERT_EQ(RegisterServices(editor), lc::kNoErr);
    HyperlinkServices hyperlinks = NeutralHyperlinks();
    hyperlinks.notifyStoryEditorOpened = [] {
        ++g_fakes->editorNotices;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
}

// Values for the fill callback in AddSelectedBlock, which captures nothing either.
std::int32_t g_fillStory = -1;
std::int32_t g_fillBlock = -1;

class EditStoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep runs in parallel from sharing a folder.
        m_folder = testing::TempDir() + "/edit_story_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        if (m_paged) {
            ASSERT_EQ(m_pub.BuildPaged({.pages = 2, .path = m_folder + "/a.g65"}), lc::kNoErr);
            ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
            // The page's lists must be open before GetPubContext below, as m_ctx is a copy and
            // takes the list handles current at that moment.
            ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        } else {
            ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        }
        GetPubContext(&m_ctx);
        ASSERT_NE(OpenPubEntryForStore(m_ctx.store, true), nullptr);
        g_fakes = &m_fakes;
        RegisterFakes();
        // Made after the services are registered and the publication is open, since opening a
        // story window relies on both.
        m_list = new OpenStoryList;
        ASSERT_TRUE(m_list->IsConstructed());
    }
    void TearDown() override
    {
        for (auto& [window, selection] : m_fakes.windows)
            delete selection;   // before their Stories
        delete m_list;
        DestroyOpenPubList();
        // Cleared only after the list and the publication are gone, so a callback made while they
        // close still finds the Fakes.
        g_fakes = nullptr;
        std::filesystem::remove_all(m_folder);
    }

    std::int32_t NewStory(const char* text)
    {
        // With -1 for the id a new story is made. The Story lives only within this helper, so it
        // does not count as open in the tests that follow.
        Story story(new StoryRef(m_ctx, -1));
        // The helpers that return a value use EXPECT, because a failing ASSERT needs a function
        // returning void.
        EXPECT_TRUE(story.IsConstructed());
        const auto length = static_cast<std::uint32_t>(std::strlen(text));
        EXPECT_EQ(InsertIntoStory(&story, 0, text, length, 0), lc::kNoErr);
        return story.Ref()->StoryId();
    }

    // Block entries of `chars` characters each appended to the story; their ids.
    std::vector<std::int32_t> AddBlocks(std::int32_t storyId,
                                        const std::vector<std::uint16_t>& chars)
    {
        // Only the entries are written: no text is added and no object is put on a page. The
        // counts should therefore add up to the story's length, as 5 + 6 = 11 does for "Hello
        // world".
        std::vector<std::int32_t> ids;
        StoryStorage* storage = nullptr;
        EXPECT_EQ(OpenStoryStorage(&m_ctx, storyId, 1, &storage), lc::kNoErr);
        if (!storage)
            return ids;
        const HSTORELIST blocks = storage->lists[kSlotBlocks];
        for (const std::uint16_t n : chars) {
            std::uint8_t* record = nullptr;
            EXPECT_EQ(FSInsertElements(blocks, -2, 1, 1, &record), lc::kNoErr);
            auto* entry = reinterpret_cast<BlockEntry*>(record);
            // The new entry already has its id; the count is what has to be filled in. The record
            // may be used only until FSReleaseElement, so the id is copied before that.
            entry->charCount = n;
            ids.push_back(entry->id);
            FSSetListChanged(blocks);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(blocks)), lc::kNoErr);
            EXPECT_EQ(FSReleaseElement(blocks), lc::kNoErr);
        }
        EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
        return ids;
    }

    // A selected text block of the story on the current page.
    std::int32_t AddSelectedBlock(std::int32_t storyId, std::int32_t blockId = -1)
    {
        // Without a block id the object names its story but no entry in it, and the story then
        // opens at offset 0.
        g_fillStory = storyId;
        g_fillBlock = blockId;
        return m_pub.AddObject(m_ctx.pageObjects, kSegKindText, [](SEGMENT* seg) {
            seg->text.storyId = g_fillStory;
            seg->text.blockEntryId = g_fillBlock;
            seg->flags = static_cast<std::uint16_t>(seg->flags | kSegSelected);
        });
    }

    // The story and selection offsets of every window, front first.
    std::vector<std::pair<std::int32_t, std::pair<std::uint32_t, std::uint32_t>>> Windows()
    {
        std::vector<std::pair<std::int32_t, std::pair<std::uint32_t, std::uint32_t>>> out;
        for (HWND w = m_list->FirstStoryWindow(); w != 0; w = m_list->NextStoryWindow(w)) {
            TextSelection* sel = m_fakes.windows[w];
            out.push_back({m_list->StoryOfWindow(w)->Ref()->StoryId(),
                           {TextPosOffset(sel->Start()), TextPosOffset(sel->End())}});
        }
        return out;
    }

    std::int32_t StoryListCount()
    {
        // Any reference into the publication will do; only the number of stories in its list is
        // wanted, not the index returned.
        StoryRef first(m_ctx);
        std::int32_t count = 0;
        EXPECT_GE(first.GetStoryListIndex(&count), 0);
        return count;
    }

    bool m_paged = false;   // a publication of pages, on its first page
    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    std::string m_folder;
    Fakes m_fakes;
    OpenStoryList* m_list = nullptr;
};

using Offsets = std::pair<std::uint32_t, std::uint32_t>;

TEST_F(EditStoryTest, LeavingTheLayoutSelectionGivesItsRangeOnlyForItsStory)
{
    // Both start at 9, a value no case expects, so an output left unwritten shows.
    std::int32_t start = 9;
    std::int32_t length = 9;
    NeutralToolState() = 7;
    m_fakes.hasTextSel = true;
    m_fakes.selStart = 4;
    m_fakes.selLength = 3;
    m_fakes.selStory = 12;
    // In tool state 7 the text selection is not in use: the result is -1, the start is cleared and
    // the state stays.
    EXPECT_EQ(LeaveLayoutTextSelection(12, &start, &length), -1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(NeutralToolState(), 7);

    NeutralToolState() = kToolStateTextRange;
    // The selection belongs to story 12, so asking for 13 succeeds but leaves the selection, its
    // mark and the tool state alone.
    EXPECT_EQ(LeaveLayoutTextSelection(13, &start, &length), 0);   // another story
    EXPECT_EQ(NeutralToolState(), kToolStateTextRange);
    EXPECT_TRUE(m_fakes.marksRemoved.empty());

    // For its own story the range is given and the selection is ended: the mark goes, the story is
    // forgotten and the tool state becomes no selection.
    EXPECT_EQ(LeaveLayoutTextSelection(12, &start, &length), 0);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(m_fakes.marksRemoved, std::vector<std::int16_t>{kToolStateTextRange});
    EXPECT_EQ(m_fakes.storiesForgotten, 1);
    EXPECT_EQ(NeutralToolState(), kToolStateNoSelection);
}

TEST_F(EditStoryTest, TheTextSelectionsStoryOpensWithItsRangeAndIsNotDeletedWhenEmpty)
{
    const std::int32_t empty = NewStory("");
    const std::int32_t before = StoryListCount();
    NeutralToolState() = kToolStateTextCaret;
    m_fakes.hasTextSel = true;
    m_fakes.selStory = empty;
    EditStoryCommand(kToolStateTextCaret);
    EXPECT_EQ(Windows(), (decltype(Windows()){{empty, Offsets{0, 0}}}));
    // The same count shows two things: the empty story was not deleted when the layout let go of
    // it, and no new one was made in its place.
    EXPECT_EQ(StoryListCount(), before);
    EXPECT_EQ(NeutralToolState(), kToolStateNoSelection);

    // Again on a story with text: its window comes forward with the layout's range.
    const std::int32_t text = NewStory("Hello world");
    NeutralToolState() = kToolStateTextRange;
    m_fakes.hasTextSel = true;
    m_fakes.selStory = text;
    m_fakes.selStart = 6;
    m_fakes.selLength = 5;
    EditStoryCommand(kToolStateTextRange);
    ASSERT_EQ(Windows().size(), 2u);
    // Start 6 and length 5 become the offsets 6 and 11.
    EXPECT_EQ(Windows().front(), (std::pair{text, Offsets{6, 11}}));
    m_fakes.hasTextSel = true;
    m_fakes.selStory = text;
    m_fakes.selStart = 0;
    m_fakes.selLength = 5;
    NeutralToolState() = kToolStateTextRange;
    m_list->SetCurrentStoryWindow(0);
    // Brings the other window to the front first; otherwise the story's window would be in front
    // already and the check below would prove nothing.
    ASSERT_EQ(m_list->MoveOpenStoryToFront(m_list->LastStoryWindow()), lc::kNoErr);
    EditStoryCommand(kToolStateTextRange);
    ASSERT_EQ(Windows().size(), 2u);   // no second window on the story
    EXPECT_EQ(Windows().front(), (std::pair{text, Offsets{0, 5}}));
}

TEST_F(EditStoryTest, SelectedTextBlocksOfTwoStoriesOpenBothAtTheirStart)
{
    const std::int32_t a = NewStory("First story");
    const std::int32_t b = NewStory("Second story");
    AddSelectedBlock(a);
    AddSelectedBlock(b);
    AddSelectedBlock(a);   // a story is opened once
    EditStoryCommand(kToolStatePointerObjects);
    auto windows = Windows();
    ASSERT_EQ(windows.size(), 2u);
    // Sorted because the order in which the two stories open is not part of the check.
    std::sort(windows.begin(), windows.end());
    EXPECT_EQ(windows, (decltype(windows){{a, Offsets{0, 0}}, {b, Offsets{0, 0}}}));
}

TEST_F(EditStoryTest, WithNothingToOpenANewStoryIsOpened)
{
    const std::int32_t before = StoryListCount();
    // Two ways to have nothing to open, no selected object and a tool state without a story; each
    // must add one story and one window.
    EditStoryCommand(kToolStatePointerObjects);   // nothing selected
    EditStoryCommand(4);
    EXPECT_EQ(Windows().size(), 2u);
    EXPECT_EQ(StoryListCount(), before + 2);
}

TEST_F(EditStoryTest, ABlockMissingFromItsStoryHasNoStartOffset)
{
    const std::int32_t id = NewStory("abc");
    std::int32_t offset = 0;
    // A missing block is not an error: the call succeeds and gives -1. A missing story fails and
    // gives 0. A caller has to look at both the result and the offset, since 0 is also a valid
    // start.
    EXPECT_EQ(TextBlockStartOffset(id, 12345, &offset), lc::kNoErr);
    EXPECT_EQ(offset, -1);
    EXPECT_NE(TextBlockStartOffset(id + 1000, 1, &offset), lc::kNoErr);
    EXPECT_EQ(offset, 0);
}

TEST_F(EditStoryTest, AStartOffsetIsTheTextOfTheBlocksBeforeIt)
{
    const std::int32_t id = NewStory("Hello world");
    const std::vector<std::int32_t> blocks = AddBlocks(id, {5, 6});
    std::int32_t offset = -1;
    // The second block starts after the 5 characters of the first; the first has nothing before it
    // and starts at 0.
    ASSERT_EQ(TextBlockStartOffset(id, blocks[1], &offset), lc::kNoErr);
    EXPECT_EQ(offset, 5);
    ASSERT_EQ(TextBlockStartOffset(id, blocks[0], &offset), lc::kNoErr);
    EXPECT_EQ(offset, 0);

    // A single selected block opens its story with the caret at the block's start.
    AddSelectedBlock(id, blocks[1]);
    EditStoryCommand(kToolStatePointerObjects);
    EXPECT_EQ(Windows(), (decltype(Windows()){{id, Offsets{5, 5}}}));
}

TEST_F(EditStoryTest, GoingBackToTheLayoutFromUnplacedTextDoesNothing)
{
    const std::int32_t bare = NewStory("abc");
    // A story without block entries is an error, whereas one whose entries exist but whose text is
    // on no page, as below, succeeds and changes nothing.
    EXPECT_EQ(GoToStoryPosInLayout(bare, 0, 0), kErrStoryHasNoBlocks);

    const std::int32_t id = NewStory("Hello world");
    AddBlocks(id, {5, 6});
    NeutralToolState() = 6;
    m_fakes.pageOfText = kPageOfTextNotPlaced;   // all of it overset
    EXPECT_EQ(GoToStoryPosInLayout(id, 2, 3), lc::kNoErr);
    EXPECT_TRUE(m_fakes.selEnds.empty());
    EXPECT_EQ(NeutralToolState(), 6);
}

TEST_F(EditStoryTest, GoingBackToTheLayoutSelectsTheRangeInItsBlocks)
{
    const std::int32_t id = NewStory("Hello world");
    AddBlocks(id, {5, 6});
    m_fakes.pageOfText = kPageOfTextShown;
    struct Case {
        std::int32_t start, length;
        std::array<std::int32_t, 5> ends;
        std::int16_t toolState;
    };
    // Blocks are numbered from 0: the first holds 0 to 4, the second 5 to 10. Offset 5 belongs to
    // the block it begins, and 11, the story's end, to the last block. In {2, 6} the range runs
    // from block 0 to 2 + 6 = 8 in block 1; in {0, 40} the end is cut back to 11.
    const Case cases[] = {
        {7, 0, {id, 1, 7, 1, 7}, kToolStateTextCaret},
        {2, 6, {id, 0, 2, 1, 8}, kToolStateTextRange},
        {5, 6, {id, 1, 5, 1, 11}, kToolStateTextRange},   // the end at the story's end
        {11, 0, {id, 1, 11, 1, 11}, kToolStateTextCaret},  // so is a start there
        {0, 40, {id, 0, 0, 1, 11}, kToolStateTextRange},   // an end beyond: the story's end
    };
    for (const Case& c : cases) {
        m_fakes.selEnds.clear();
        // Set anew for each case, so the state checked afterwards must come from this call and not
        // from the previous one.
        NeutralToolState() = 7;
        EXPECT_EQ(GoToStoryPosInLayout(id, c.start, c.length), lc::kNoErr) << c.start;
        ASSERT_EQ(m_fakes.selEnds.size(), 1u) << c.start;
        EXPECT_EQ(m_fakes.selEnds[0], c.ends) << c.start;
        EXPECT_EQ(NeutralToolState(), c.toolState) << c.start;
    }
    NeutralToolState() = 7;
    m_fakes.selEnds.clear();
    // Offset 12 is past the end at 11. Unlike the end of a range, a start is not pulled back, and
    // the tool state has already left 7 when the call fails.
    EXPECT_EQ(SelectLayoutRange(id, 12, 0), kErrNoTextBlockForPos);
    EXPECT_TRUE(m_fakes.selEnds.empty());
    EXPECT_EQ(NeutralToolState(), kToolStateNoSelection);
}

TEST_F(EditStoryTest, APositionInAnInlineGraphicSelectsTheLastTextBlock)
{
    const std::int32_t id = NewStory("Hello world");
    const std::vector<std::int32_t> blocks = AddBlocks(id, {5, 6});
    m_fakes.pageOfText = kPageOfTextInInline;
    // The story has entries, but no object on the page shows them yet, so there is nothing to
    // select.
    EXPECT_EQ(GoToStoryPosInLayout(id, 3, 0), kErrNoTextBlockForPos);   // not on this page
    const std::int32_t key = AddSelectedBlock(id, blocks[1]);
    // Offset 3 lies in the first block, yet the object of the last entry is selected, as an object
    // and not as a text range: the tool state is the pointer's and no ends are set.
    EXPECT_EQ(GoToStoryPosInLayout(id, 3, 0), lc::kNoErr);
    EXPECT_EQ(m_fakes.selectedKeys, std::vector<std::int32_t>{key});
    EXPECT_EQ(NeutralToolState(), kToolStatePointerObjects);
    EXPECT_TRUE(m_fakes.selEnds.empty());
}

// Changes the record of `key` in `list`.
template <typename Fn>
void EditObject(HSTORELIST list, std::int32_t key, Fn fn)
{
    // Elements are locked by index, so the key is looked up first. The list must be marked dirty
    // before the release, and the pointer is not to be used after it.
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    ASSERT_NE(seg, nullptr);
    fn(seg);
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
}

TEST_F(EditStoryTest, TheCommandsObjectPositionOpensTheObjectThere)
{
    const std::int32_t id = NewStory("Hello world");
    const std::vector<std::int32_t> blocks = AddBlocks(id, {5, 6});
    const std::int32_t block = AddSelectedBlock(id, blocks[1]);
    const std::int32_t box = m_pub.AddObject(m_ctx.pageObjects, kSegKindBox);
    // An inline object anchored at the story's fifth character: its inline list given to the
    // story (the fixture's own story record that comes with the list stays behind it).
    const PubFixture::Story anchored = m_pub.AddStory({{3, true, -1, 0}, {2, true, -1, 0}, {6, false, -1, 0}});
    {
        HSTORELIST stories = 0;
        ASSERT_EQ(FSOpenList(m_ctx.store, m_ctx.storyListId, 1, &stories), lc::kNoErr);
        auto* record = reinterpret_cast<StoryRecord*>(
            FSLockElement(stories, FSIndexOfId(stories, id), 0));
        ASSERT_NE(record, nullptr);
        // Stored in the record on file before any window opens the story, so the editor reads it
        // with the inline list in place.
        record->listIds[kSlotInlineObjects] = anchored.inlineId;
        ASSERT_EQ(MarkListDirty(stories), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(stories), lc::kNoErr);
        ASSERT_EQ(FSCloseList(stories), lc::kNoErr);
    }
    const auto page = static_cast<std::int16_t>(FSGetListId(m_ctx.pageObjects));
    const SEGPOS atBlock{page, FSIndexOfId(m_ctx.pageObjects, block), kIterObject};
    const SEGPOS atBox{page, FSIndexOfId(m_ctx.pageObjects, box), kIterObject};
    // Index 1 is the second inline object. The counts 3 and 2 in front of it add up to 5, so it is
    // the story's fifth character, selected as 4 to 5.
    const SEGPOS atInline{anchored.inlineId, 1, kIterInline};
    struct Case {
        const char* name;
        SEGPOS pos;
        std::size_t windows;
        Offsets front;
    };
    const Case cases[] = {
        {"another kind of object opens nothing", atBox, 0, {}},
        {"a text block: the caret at its start", atBlock, 1, {5, 5}},
        {"an inline object: its character", atInline, 1, {4, 5}},
        // A frame's state or an unusable one: the selection decides (the selected block).
        {"a frame's place", {page, atBox.index, kIterObject | kIterFrame}, 1, {5, 5}},
        {"no state", {page, atBox.index, 0}, 1, {5, 5}},
    };
    // The cases share their windows, so the order matters: the one that expects none has to come
    // first, and the others must reuse the one window on the story.
    for (const Case& c : cases) {
        // The box case shows that a usable position outranks the selection: a text block is
        // selected all the while, yet nothing opens.
        EditStoryCommand(kToolStatePointerObjects, &c.pos);
        const auto windows = Windows();
        ASSERT_EQ(windows.size(), c.windows) << c.name;
        if (!windows.empty()) {
            EXPECT_EQ(windows.front(), (std::pair{id, c.front})) << c.name;
        }
    }
    // One notice per command, including the one that opened nothing.
    EXPECT_EQ(m_fakes.editorNotices, 5);
}

TEST_F(EditStoryTest, ASelectedTextFrameOpensTheStoryOfItsText)
{
    const std::int32_t id = NewStory("Hello world");
    const std::vector<std::int32_t> blocks = AddBlocks(id, {5, 6});
    // Two records are made: the frame in the page's list and its content in the list of frame
    // contents. The story is named by the content, the selection flag is set on the frame.
    const auto [frame, content] = m_pub.AddFrame(m_ctx.pageObjects, kSegKindText);
    EditObject(m_ctx.frameContents, content, [&](SEGMENT* seg) {
        seg->text.storyId = id;
        seg->text.blockEntryId = blocks[1];
    });
    EditStoryCommand(kToolStatePointerObjects);   // the frame not selected: a new story
    ASSERT_EQ(Windows().size(), 1u);
    // The command fell back to a new story, so the unselected frame was passed over.
    EXPECT_NE(Windows().front().first, id);
    EditObject(m_ctx.pageObjects, frame, [](SEGMENT* seg) { seg->flags |= kSegSelected; });
    EditStoryCommand(kToolStatePointerObjects);
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(Windows().front(), (std::pair{id, Offsets{5, 5}}));
}

TEST_F(EditStoryTest, TheToolStatesThatKeepAStoryOpenIt)
{
    // Both states hand over to openHeldStory and make no window themselves, but the notice is
    // still sent.
    for (const std::int16_t state : {kToolStateHoldsStory, kToolStateHoldsStory2})
        EditStoryCommand(state);
    EXPECT_EQ(m_fakes.heldStoriesOpened, 2);
    EXPECT_TRUE(Windows().empty());
    EXPECT_EQ(m_fakes.editorNotices, 2);
}

// ---- Tidying a story after an edit ---------------------------------------------------------

struct Recomposed {
    std::int32_t storyId;
    std::int32_t position;
    bool operator==(const Recomposed&) const = default;
};
// Points to the running test's record, for the same reason as g_fakes.
std::vector<Recomposed>* g_recomposed = nullptr;
// Goes up with each drawing context taken and down with each given back, so it must be 0 once a
// call is over.
int g_windowDCs = 0;

// The paged publication, composition and drawing contexts recorded.
class TidyStoryTest : public EditStoryTest {
protected:
    // Set in the constructor because the base SetUp reads it to choose which publication to build.
    TidyStoryTest() { m_paged = true; }
    void SetUp() override
    {
        // Runs first, as the callbacks registered below add to the services and the open
        // publication that the base sets up.
        EditStoryTest::SetUp();
        g_recomposed = &m_recomposed;
        g_windowDCs = 0;
        ComposeServices compose = NeutralCompose();
        compose.recomposeStoryFrom = [](std::int32_t storyId, std::int32_t position,
                                        PUBCONTEXT*) {
            g_recomposed->push_back({storyId, position});
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
        ViewServices view = NeutralView();
        view.pushWindowDC = [] { ++g_windowDCs; };
        view.popWindowDC = [] { --g_windowDCs; };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    }
    void TearDown() override
    {
        g_recomposed = nullptr;
        EditStoryTest::TearDown();
    }

    // Story `storyId` placed in one text block per entry of `chars` on the first page (the
    // entries flagged `entryFlags`), with the story flags `storyFlags` added; the blocks' keys.
    std::vector<std::int32_t> Place(std::int32_t storyId, const std::vector<std::uint16_t>& chars,
                                    std::uint16_t storyFlags = 0, std::uint16_t entryFlags = 0)
    {
        // Unlike AddBlocks, this puts each entry on the first page and adds a text block object
        // for it, linked by story and entry id, so that tidying has both sides to remove.
        std::vector<std::int32_t> keys;
        StoryStorage* storage = nullptr;
        EXPECT_EQ(OpenStoryStorage(&m_ctx, storyId, 1, &storage), lc::kNoErr);
        if (!storage)
            return keys;
        const HSTORELIST blocks = storage->lists[kSlotBlocks];
        for (const std::uint16_t n : chars) {
            std::uint8_t* record = nullptr;
            EXPECT_EQ(FSInsertElements(blocks, -2, 1, 1, &record), lc::kNoErr);
            auto* entry = reinterpret_cast<BlockEntry*>(record);
            entry->charCount = n;
            entry->pageId = m_pub.PageIds().at(0);
            entry->flags = entryFlags;
            // Copied out because the record is released before AddTextBlock needs the id.
            const std::int32_t entryId = entry->id;
            EXPECT_EQ(MarkListDirty(blocks), lc::kNoErr);
            EXPECT_EQ(FSReleaseElement(blocks), lc::kNoErr);
            keys.push_back(m_pub.AddTextBlock(CurrentPub().pageObjects, storyId, entryId, -1));
        }
        EXPECT_EQ(SetStoryStateBits(storage, 1, 0, 0), lc::kNoErr);
        // Flags are changed while the storage is open, before CloseStoryStorage ends the access to
        // it.
        storage->flags = static_cast<std::int16_t>(storage->flags | storyFlags);
        EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
        return keys;
    }

    // The story's block entries and flags; false when the story is gone.
    bool ReadStory(std::int32_t storyId, std::uint32_t* entries, std::uint16_t* flags)
    {
        // Uses a context read at the time of the call, since the tidying just done may have
        // changed what m_ctx was copied from.
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* storage = nullptr;
        if (OpenStoryStorage(&ctx, storyId, 0, &storage) != lc::kNoErr)
            return false;
        *entries = FSGetListElementCount(storage->lists[kSlotBlocks]);
        *flags = static_cast<std::uint16_t>(storage->flags);
        EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
        return true;
    }
    static bool OnPage(std::int32_t key)
    {
        // A key that is not in the list has a negative index.
        return FSIndexOfId(CurrentPub().pageObjects, key) >= 0;
    }

    std::vector<Recomposed> m_recomposed;
};

TEST_F(TidyStoryTest, AnEmptyStoryLosesItsTextBlockAndEntryTogether)
{
    struct Case {
        const char* name;
        bool inWindow;
        bool deleteIfEmpty;
        bool storyKept;
    };
    const Case cases[] = {
        {"kept when not asked to delete", false, false, true},
        {"deleted when asked", false, true, false},
        {"shown in a window: only marked", true, true, true},
    };
    for (const Case& c : cases) {
        const std::int32_t id = NewStory("");
        // One block of 0 characters: the story is on the page but has no text.
        const std::vector<std::int32_t> keys = Place(id, {0});
        ASSERT_EQ(keys.size(), 1u);
        ASSERT_TRUE(OnPage(keys[0])) << c.name;
        if (c.inWindow) {
            ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, id, 0, 0), lc::kNoErr);
        }
        // The block leaves the page in all three cases; `deleteIfEmpty` decides about the story
        // only, and a story shown in a window is kept even then.
        EXPECT_EQ(TidyStoryAfterEdit(id, c.deleteIfEmpty), lc::kNoErr) << c.name;
        EXPECT_FALSE(OnPage(keys[0])) << c.name;
        // Starts at 9 so that the 0 expected below must come from the story.
        std::uint32_t entries = 9;
        std::uint16_t flags = 0;
        ASSERT_EQ(ReadStory(id, &entries, &flags), c.storyKept) << c.name;
        if (c.storyKept) {
            EXPECT_EQ(entries, 0u) << c.name;
            EXPECT_EQ(flags & kStoryPlaced, 0) << c.name;
        }
        if (c.inWindow) {
            Story* story = m_list->StoryOfWindow(m_list->FirstStoryWindow());
            ASSERT_NE(story, nullptr);
            // The open window's text buffer must learn of the change too, or it would still take
            // the story for placed.
            EXPECT_FALSE(story->TextBuffer()->IsPlaced());
        }
        // The next case builds on m_ctx, so the copy is renewed after the tidying.
        GetPubContext(&m_ctx);
    }
    EXPECT_TRUE(m_recomposed.empty());
}

TEST_F(TidyStoryTest, AStoryWithTextKeepsItsBlocksAndIsRecomposedFromTheFirstChangedOne)
{
    const std::int32_t id = NewStory("Hello world");
    const std::vector<std::int32_t> keys = Place(id, {5, 6});
    // Deleting if empty is asked for but does not apply, as the story has text. Without
    // kStoryNeedsCompose nothing is composed either.
    EXPECT_EQ(TidyStoryAfterEdit(id, true), lc::kNoErr);
    EXPECT_TRUE(OnPage(keys[0]) && OnPage(keys[1]));
    EXPECT_TRUE(m_recomposed.empty()) << "not marked for composition";

    // Marked: composition starts at the first entry marked changed.
    StoryStorage* storage = nullptr;
    GetPubContext(&m_ctx);
    ASSERT_EQ(OpenStoryStorage(&m_ctx, id, 1, &storage), lc::kNoErr);
    auto* second = reinterpret_cast<BlockEntry*>(FSLockElement(storage->lists[kSlotBlocks], 1, 0));
    ASSERT_NE(second, nullptr);
    // Two flags work together: the story's says that composition is needed, the entry's says where
    // the change begins.
    second->flags = static_cast<std::uint16_t>(second->flags | kBlockEntryRecompose);
    ASSERT_EQ(MarkListDirty(storage->lists[kSlotBlocks]), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(storage->lists[kSlotBlocks]), lc::kNoErr);
    storage->flags = static_cast<std::int16_t>(storage->flags | kStoryNeedsCompose);
    ASSERT_EQ(CloseStoryStorage(storage), lc::kNoErr);
    EXPECT_EQ(TidyStoryAfterEdit(id, true), lc::kNoErr);
    // The first changed entry is the second one, so composition starts after the 5 characters of
    // the first.
    EXPECT_EQ(m_recomposed, (std::vector<Recomposed>{{id, 5}}));
    std::uint32_t entries = 0;
    std::uint16_t flags = 0;
    ASSERT_TRUE(ReadStory(id, &entries, &flags));
    EXPECT_EQ(entries, 2u);
}

TEST_F(TidyStoryTest, OnlyAPlacedStoryIsRecomposedThroughItsReference)
{
    const std::int32_t loose = NewStory("abc");
    StoryRef looseRef(m_ctx, loose);
    // A story without blocks is no error; there is just nothing to compose.
    EXPECT_EQ(RecomposeRefStory(&looseRef, true), lc::kNoErr);
    EXPECT_TRUE(m_recomposed.empty());

    const std::int32_t placed = NewStory("abc");
    Place(placed, {3}, kStoryNeedsCompose);
    // Place has changed the publication since m_ctx was copied, and the reference below is made
    // from it.
    GetPubContext(&m_ctx);
    StoryRef placedRef(m_ctx, placed);
    RefreshStoryBlocks(&placedRef, false);   // only invalidated
    EXPECT_TRUE(m_recomposed.empty());
    RefreshStoryBlocks(&placedRef, true);
    // No entry was marked as changed, so composition starts at the beginning of the story, 0.
    EXPECT_EQ(m_recomposed, (std::vector<Recomposed>{{placed, 0}}));
    EXPECT_EQ(g_windowDCs, 0) << "every drawing context taken was given back";
}

}  // namespace
