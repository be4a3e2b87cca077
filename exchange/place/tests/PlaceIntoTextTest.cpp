// Placed text put where the selection asks for it, composed for real: into the text selection
// (replacing the selected range, at an insertion point, or the whole story of a text block
// selected with the pointer), and a loaded story poured into an empty frame by a click.
#include "exchange/filters/FilterSetup.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/ExportCommand.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/tests/PlaceTestHelpers.h"
#include "exchange/place/PlaceCommand.h"

#include "compose/ComposedRecords.h"
#include "compose/Recompose.h"
#include "app/framework/Alerts.h"
#include "compose/tests/ComposeFixture.h"
#include "edit/InlineGraphic.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/TextUndo.h"
#include "store/AppDefaults.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/Threads.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/Autoflow.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include "platform/metafile/tests/MetafileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const ShortRect kBlock{1440, 1440, 10080, 14400};
const ShortRect kFrame{1440, 2000, 8000, 9000};

class PlaceIntoTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        SetAutoflowEntries(&tools);
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        SetTextSelectionEntries(&edit);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        // The scratch store the typing undo keeps its stories in.
        if (CurrentPub().defaultsStore == 0) {
            ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
            CurrentPubChange()->defaultsStore = m_defaults;
        }
        lc::IgnoreCode(ClearUndo(), "each test starts with no undo");
        ResetTextEdit();
    }
    void TearDown() override
    {
        TextEditState& t = TextEdit();
        if (t.selStory != nullptr && t.selStory != f.Story()) {
            EXPECT_EQ(CloseSelectionStory(), lc::kNoErr);
        }
        lc::IgnoreCode(CommitUndo(nullptr), "the typing record goes with its story");
        ResetTextEdit();
        ThePendingPlace() = PendingPlace{};
        if (m_defaults != 0) {
            CurrentPubChange()->defaultsStore = 0;
            EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        }
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }

    // The fixture's story composed into one block, with the text selection over [anchor,
    // active) in it.
    void StoryWithSelection(const std::string& text, std::uint32_t anchor, std::uint32_t active)
    {
        ASSERT_EQ(f.Append(text), lc::kNoErr);
        f.AddBlock(0, kBlock);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        TextEditState& t = TextEdit();
        t.selStoryId = f.StoryId();
        t.selStory = f.Story();
        t.anchor.position = t.extAnchor.position = anchor;
        t.active.position = active;
    }
    // A second story of the publication holding `text`, as the text import leaves it; closed.
    std::int32_t ImportedStory(const std::string& text)
    {
        StoryStorage* story = nullptr;
        EXPECT_EQ(CreateStory(&f.Story()->context, &story), lc::kNoErr);
        if (!story)
            return -1;
        const std::int32_t id = story->storyId;
        const lc::TypeSpec type = f.Type();
        const lc::ParaSpec para = ComposeFixture::Para();
        EXPECT_EQ(InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(text.size()),
                                     text.data(), reinterpret_cast<const std::uint8_t*>(&type),
                                     reinterpret_cast<const std::uint8_t*>(&para), nullptr,
                                     nullptr, nullptr),
                  lc::kNoErr);
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return id;
    }
    std::string TextOf(std::int32_t storyId)
    {
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&f.Story()->context, storyId, 0, &story), lc::kNoErr);
        if (!story)
            return {};
        std::string text(StoryCharCount(story), '\0');
        if (!text.empty()) {
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0,
                                  static_cast<std::uint32_t>(text.size()), text.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return text;
    }

    ComposeFixture f;
    HSTORE m_defaults = 0;
};

// In text editing the text goes at the selection: a range is replaced, an insertion point
// takes it in, and the caret follows it; the imported story itself is left as it was.
struct SelectionCase {
    const char* what;
    std::uint32_t anchor, active;
    std::int16_t state;
    bool replace;
    const char* text;
    std::uint32_t caret;
};

class TextSelectionPlace : public PlaceIntoTextTest,
                           public testing::WithParamInterface<SelectionCase> {};

TEST_P(TextSelectionPlace, TextGoesInAtTheTextSelection)
{
    const SelectionCase& c = GetParam();
    StoryWithSelection("Hello world\r", c.anchor, c.active);
    const std::int32_t imported = ImportedStory("big ");
    std::int16_t tool = c.state;
    PUBCONTEXT ctx = f.Story()->context;
    ASSERT_EQ(ReplaceOrInsertStory(&tool, &ctx, imported, f.StoryId(), c.replace), lc::kNoErr);
    EXPECT_EQ(f.Text(), c.text);
    const std::uint32_t caret = TextEdit().active.position;
    EXPECT_EQ(caret, c.caret);
    EXPECT_TRUE(tool == kToolTextCaret || tool == kToolTextRange) << tool;
    EXPECT_EQ(TextOf(imported), "big ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextSelectionPlace,
    testing::Values(
        SelectionCase{"insertion point", 6, 6, kToolTextCaret, false, "Hello big world\r", 10},
        SelectionCase{"range", 0, 5, kToolTextRange, true, "big  world\r", 4},
        SelectionCase{"backwards", 11, 6, kToolTextRange, true, "Hello big \r", 10}),
    [](const testing::TestParamInfo<SelectionCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// "The selected text only" exports the layout selection's range of its own story; an
// insertion point, an empty range or another story's selection export the whole story.
TEST_F(PlaceIntoTextTest, TheSelectedTextOnlyIsTheSelectionsRange)
{
    StoryWithSelection("Hello world\r", 8, 2);
    const struct {
        const char* what;
        std::int16_t tool;
        std::int32_t story;
        bool selected;
        std::int32_t start, count;
    } cases[] = {
        {"a range", kToolTextRange, f.StoryId(), true, 2, 6},
        {"an insertion point's tool", kToolTextCaret, f.StoryId(), false, 0, -1},
        {"another story", kToolTextRange, f.StoryId() + 1, false, 0, -1},
        {"no story", kToolTextRange, -1, false, 0, -1},
    };
    for (const auto& c : cases) {
        std::int32_t start = 7, count = 7;
        EXPECT_EQ(SelectedExportRange(c.tool, c.story, &start, &count), c.selected) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
    TextEdit().active.position = 8;
    std::int32_t start = 0, count = 0;
    EXPECT_FALSE(SelectedExportRange(kToolTextRange, f.StoryId(), &start, &count)) << "empty";
    EXPECT_EQ(count, -1);
}

// With the pointer a selected text block's whole story is replaced; without the replace flag,
// or in a state that edits no text, nothing changes.
TEST_F(PlaceIntoTextTest, ThePointerReplacesTheWholeStoryOnly)
{
    ASSERT_EQ(f.Append("Old text of the block\rsecond paragraph\r"), lc::kNoErr);
    f.AddBlock(0, kBlock);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::int32_t imported = ImportedStory("New\r");
    PUBCONTEXT ctx = f.Story()->context;
    for (const std::int16_t state : {kToolPointer, kToolLine, kToolTextPlace}) {
        std::int16_t tool = state;
        const bool replace = state != kToolPointer;
        EXPECT_EQ(ReplaceOrInsertStory(&tool, &ctx, imported, f.StoryId(), replace),
                  lc::kErrRefused)
            << state;
        EXPECT_EQ(tool, state);
    }
    EXPECT_EQ(f.Text(), "Old text of the block\rsecond paragraph\r");

    std::int16_t tool = kToolPointerSelection;
    ASSERT_EQ(ReplaceOrInsertStory(&tool, &ctx, imported, f.StoryId(), true), lc::kNoErr);
    EXPECT_EQ(tool, kToolPointerSelection);
    EXPECT_EQ(TextOf(f.StoryId()), "New\r");
    const StoryStorage* open = TextEdit().selStory;
    EXPECT_EQ(open, nullptr) << "the editing is ended again";
}

// A click of the loaded cursor on an empty frame (hit, or inside its bounds) pours the whole
// story into the frame; a story already partly placed is refused there and stays loaded.
TEST_F(PlaceIntoTextTest, AClickOnAnEmptyFrameTakesTheWholeStory)
{
    // The flow into the frame composes for real.
    RegisterComposingServices();
    const std::int32_t frameKey = f.AddEmptyFrame(0, kFrame);
    const std::int32_t storyId = ImportedStory("Placed into the frame\r");
    SEGREF ref{};
    ASSERT_EQ(FindSegByKey(frameKey, &ref), 0);
    LayoutEvent event{};
    event.kind = kHitBody;
    event.pos = ref.pos;

    PendingPlace& pending = ThePendingPlace();
    pending.store = CurrentPub().store;
    pending.storyId = storyId;
    pending.flowPosition = 1;   // part of it is placed already
    std::int16_t tool = kToolTextPlace;
    PlaceLoadedTextAt(ShortPoint(3000, 3000), &event, &tool);
    EXPECT_EQ(tool, kToolTextPlace);
    EXPECT_TRUE(PlaceCursorLoaded());

    // An unfilled frame is hit only on its edge: a click inside finds it by its bounds.
    pending.flowPosition = 0;
    PlaceLoadedTextAt(ShortPoint(3000, 3000), nullptr, &tool);
    EXPECT_EQ(tool, 7);
    EXPECT_FALSE(PlaceCursorLoaded());
    const std::int32_t flowing = CurrentPub().flow.pendingStoryId;
    EXPECT_EQ(flowing, -1);
    HSTORELIST page = f.PageList(0);
    SEGMENT frame{};
    ASSERT_EQ(FSReadBytes(page, FSIndexOfId(page, frameKey), 1, &frame), lc::kNoErr);
    ASSERT_NE(+frame.contentKey, -1) << "the frame holds the text";
    HSTORELIST contents = f.Fonts().Pub().FrameContents();
    SEGMENT content{};
    ASSERT_EQ(FSReadBytes(contents, FSIndexOfId(contents, frame.contentKey), 1, &content),
              lc::kNoErr);
    EXPECT_EQ(GetSegKind(content), kSegKindText);
    EXPECT_EQ(+content.text.storyId, storyId);
    EXPECT_EQ(TextOf(storyId), "Placed into the frame\r");
    // The text is composed into the block the frame holds.
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&f.Story()->context, storyId, 0, &story), lc::kNoErr);
    ASSERT_EQ(BlockRecordCount(story), 1);
    StoryBlockRecord block{};
    EXPECT_EQ(ReadBlockRecord(story, 0, &block), lc::kNoErr);
    EXPECT_EQ(+block.charCount, 22);
    EXPECT_GT(LineRecordCount(story), 0);
    EXPECT_EQ(+block.key, +content.text.blockEntryId);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);

    // Nothing pending: a frame key alone places nothing.
    EXPECT_EQ(FlowPendingStoryIntoFrame(frameKey), lc::kErrRefused);
}

// The loaded cursor taken up again from a text block: from its bottom handle the rest of the
// story after it, from the block itself the story from that block; the last block's bottom
// handle of a story placed whole loads nothing.
TEST_F(PlaceIntoTextTest, ABlocksBottomHandleLoadsTheRestOfItsStory)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "A paragraph of text that runs on for a while.\r";
    ASSERT_EQ(f.Append(text), lc::kNoErr);
    const std::int32_t index = f.AddBlock(0, {1440, 1440, 10080, 2880});   // a one-inch block
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const SEGMENT block = f.BlockObject(index);
    const struct {
        bool bottom;
        std::int16_t autoflow;
        std::int32_t flowPosition;
        bool atEnd;
        std::int16_t tool;
    } cases[] = {
        {true, 0, 1, true, kToolTextPlace},
        {true, 1, 1, true, kToolTextPlace + 1},
        {false, 1, 0, false, kToolTextPlace},
    };
    const std::int16_t autoflowWas = AutoflowWord();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bottom ? "bottom handle" : "the block");
        AutoflowWord() = c.autoflow;
        std::int16_t tool = kToolPointer;
        ASSERT_EQ(LoadTextCursorFromBlock(block, c.bottom, &tool), lc::kNoErr);
        const PendingPlace& pending = ThePendingPlace();
        EXPECT_EQ(pending.storyId, f.StoryId());
        EXPECT_EQ(pending.flowPosition, c.flowPosition);
        EXPECT_EQ(pending.continueAtEnd, c.atEnd);
        EXPECT_EQ(tool, c.tool);
        EXPECT_TRUE(PlaceCursorLoaded());
        ThePendingPlace() = PendingPlace{};
    }
    AutoflowWord() = autoflowWas;

    // Placed whole: the bottom handle of its last block has nothing to load.
    const std::int32_t last = f.AddBlock(0, {1440, 3000, 10080, 30000});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    std::int16_t tool = 7;
    EXPECT_EQ(LoadTextCursorFromBlock(f.BlockObject(last), true, &tool), kErrNothingLeftToPlace);
    EXPECT_FALSE(PlaceCursorLoaded());
    EXPECT_EQ(tool, 7);
    // From the first block's bottom handle the flow goes on after it, not at the end.
    ASSERT_EQ(LoadTextCursorFromBlock(block, true, &tool), lc::kNoErr);
    EXPECT_EQ(ThePendingPlace().flowPosition, 1);
    EXPECT_FALSE(ThePendingPlace().continueAtEnd);
}

// A dragged rectangle is the block's, even where the cursor would flow automatically.
TEST_F(PlaceIntoTextTest, ADraggedRectangleIsTheBlocks)
{
    RegisterComposingServices();
    const std::int32_t storyId = ImportedStory("Dragged into place\r");
    PendingPlace& pending = ThePendingPlace();
    pending.store = CurrentPub().store;
    pending.storyId = storyId;
    const ShortRect dragged(2000, 3000, 6000, 8000);
    std::int16_t tool = kToolTextPlace + 1;
    PlaceLoadedTextAt(ShortPoint(2000, 3000), nullptr, &tool, &dragged);
    EXPECT_EQ(tool, 7);
    HSTORELIST page = f.PageList(0);
    int blocks = 0;
    for (std::uint32_t i = 0; i < FSGetListElementCount(page); ++i) {
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(page, i, 1, &seg), lc::kNoErr);
        if (GetSegKind(seg) != kSegKindText || seg.text.storyId != storyId)
            continue;
        ++blocks;
        EXPECT_EQ(seg.bounds.left, 2000);
        EXPECT_EQ(seg.bounds.top, 3000);
        EXPECT_EQ(seg.bounds.right, 6000);
        EXPECT_EQ(seg.bounds.bottom, 8000);
    }
    EXPECT_EQ(blocks, 1);
}

// A placed story's block takes the pending story's direction, not the text tool's mode,
// which is left as it was.
TEST_F(PlaceIntoTextTest, APlacedStoryTakesItsOwnDirection)
{
    RegisterComposingServices();
    const struct {
        std::uint8_t direction;
        bool toolMode;
    } cases[] = {{1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        const std::int32_t storyId = ImportedStory("Placed text\r");
        CurrentPubChange()->flow.verticalText = c.toolMode;
        PendingPlace& pending = ThePendingPlace();
        pending.store = CurrentPub().store;
        pending.storyId = storyId;
        pending.direction = c.direction;
        std::int16_t tool = kToolTextPlace;
        PlaceLoadedTextAt(ShortPoint(-3000, 20000), nullptr, &tool);
        EXPECT_EQ(tool, 7);
        EXPECT_EQ(CurrentPub().flow.verticalText, c.toolMode);
        HSTORELIST page = f.PageList(0);
        bool found = false;
        for (std::uint32_t i = 0; i < FSGetListElementCount(page); ++i) {
            SEGMENT seg{};
            ASSERT_EQ(FSReadBytes(page, i, 1, &seg), lc::kNoErr);
            if (GetSegKind(seg) != kSegKindText || seg.text.storyId != storyId)
                continue;
            found = true;
            // The block's lines run along its height for vertical text.
            StoryStorage* story = nullptr;
            ASSERT_EQ(OpenStoryStorage(&f.Story()->context, storyId, 0, &story), lc::kNoErr);
            StoryBlockRecord block{};
            EXPECT_EQ(ReadBlockRecord(story, 0, &block), lc::kNoErr);
            EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
            const std::int32_t along = c.direction == 1 ? seg.bounds.bottom - seg.bounds.top
                                                        : seg.bounds.right - seg.bounds.left;
            EXPECT_EQ(+block.width, along);
        }
        EXPECT_TRUE(found);
        CurrentPubChange()->flow.verticalText = false;
    }
}

// File > Place of a graphic with the text tool's insertion point in a block: the picture goes
// into the story in line at the caret, the page keeps only the text block, and the caret
// follows it; a picture too large for a line is refused with its alert and leaves the text and
// the page as they were.
class GraphicIntoText : public PlaceIntoTextTest {
protected:
    void SetUp() override
    {
        PlaceIntoTextTest::SetUp();
        m_folder = testing::TempDir() + "/graphicintotext_" + std::to_string(::getpid());
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
        // The placed pictures are linked to their files: the publication has a link list.
        if (CurrentPub().settings.linkListId == -1) {
            std::int16_t links = -1;
            ASSERT_EQ(FSNewList(CurrentPub().store, kLinkRecordType, &links), lc::kNoErr);
            CurrentPubChange()->settings.linkListId = links;
        }
        EditServices edit = *Edit();
        edit.insertInlineGraphic = &InsertInlineGraphicAtSelection;
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        Reasons().clear();
        AlertHooks hooks;
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.setError = [](const char*, std::int16_t reason) {
            Reasons().push_back(reason);
        };
        hooks.plugin.showErrorAlert = [] { return false; };
        SetAlertHooks(hooks);
        // The program's selection words carry no text bits: the place takes them from the text
        // selection itself.
        ThePlaceHooks().selection = [](PlaceSelection* out) { out->w0 = 0x0001; };
    }
    void TearDown() override
    {
        ThePlaceHooks().selection = nullptr;
        SetAlertHooks(AlertHooks{});
        CloseFilterManager();
        std::filesystem::remove_all(m_folder);
        PlaceIntoTextTest::TearDown();
    }
    static const EditServices* Edit()
    {
        const EditServices* edit = nullptr;
        EXPECT_EQ(GetServices(&edit), lc::kNoErr);
        return edit;
    }
    static std::vector<std::int16_t>& Reasons()
    {
        static std::vector<std::int16_t> reasons;
        return reasons;
    }
    // A placeable metafile `inches` wide and half as high.
    std::string Wmf(const char* name, int inches)
    {
        lc::metafile::testing::WmfWriter w;
        w.WindowExt(100 * inches, 50 * inches);
        w.Brush(0, 0x0000FF, 0);
        w.Select(0);
        w.Rectangle(0, 0, 100 * inches, 50 * inches);
        const std::vector<std::uint8_t> bytes =
            w.Bytes(true, {0, 0, static_cast<std::int16_t>(100 * inches),
                           static_cast<std::int16_t>(50 * inches)}, 100);
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    lc::ErrCode Place(const std::string& path, std::uint16_t mode, std::int16_t* tool)
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, *tool);
        request.mode = mode;
        const lc::ErrCode err = PlaceFileIntoPub(&request);
        *tool = request.toolWord;
        return err;
    }

    std::string m_folder;
};

TEST_F(GraphicIntoText, APlacedGraphicGoesInLineAtTheInsertionPoint)
{
    StoryWithSelection("Hello world\r", 6, 6);
    const std::uint32_t objects = FSGetListElementCount(f.PageList(0));
    for (const std::uint16_t mode : {kPlaceInsert, kPlaceReplace}) {
        SCOPED_TRACE(mode);
        CurrentToolState() = kToolTextCaret;
        std::int16_t tool = kToolTextCaret;
        ASSERT_EQ(Place(Wmf("two.wmf", 2), mode, &tool), lc::kNoErr);
        EXPECT_EQ(tool, kToolTextCaret);
        EXPECT_EQ(FSGetListElementCount(f.PageList(0)), objects) << "nothing new on the page";
    }
    EXPECT_EQ(f.Text(), "Hello \x11\x11world\r");
    const std::uint32_t caret = TextEdit().active.position;
    EXPECT_EQ(caret, 8u);
    EXPECT_TRUE(Reasons().empty());
}

TEST_F(GraphicIntoText, AGraphicTooLargeForALineLeavesTextAndPage)
{
    StoryWithSelection("Hello world\r", 6, 6);
    const std::uint32_t objects = FSGetListElementCount(f.PageList(0));
    std::int16_t tool = kToolTextCaret;
    CurrentToolState() = tool;
    // 22 inches: 31680 units across, more than a line takes.
    EXPECT_EQ(Place(Wmf("wide.wmf", 22), kPlaceInsert, &tool), kErrInlineTooLarge);
    ASSERT_EQ(Reasons().size(), 1u);
    EXPECT_EQ(Reasons()[0], kErrInlineTooLarge);
    EXPECT_EQ(f.Text(), "Hello world\r");
    EXPECT_EQ(FSGetListElementCount(f.PageList(0)), objects);
    HSTORELIST links = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.linkListId, 0, &links),
              lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(links), 0u) << "the refused picture's link goes again";
    EXPECT_EQ(FSCloseList(links), lc::kNoErr);
}

// A text file placed at the text tool's insertion point takes the typing attributes there
// (here 24 pt, set at the caret before the place), not the publication's defaults; the text
// around it keeps its own.
TEST_F(GraphicIntoText, PlacedTextTakesTheTypingAttributes)
{
    StoryWithSelection("Hello world\r", 6, 6);
    const std::uint16_t before = f.Type().size;
    ASSERT_NE(before, 240);
    lc::TypeSpec typing{};
    std::memcpy(&typing, TextEdit().typingTypeSpec, sizeof typing);
    if (typing.size == 0)
        typing = f.Type();
    typing.size = 240;
    std::memcpy(TextEdit().typingTypeSpec, &typing, sizeof typing);
    const std::string path = m_folder + "/big.txt";
    std::ofstream(path, std::ios::binary) << "big ";
    CurrentToolState() = kToolTextCaret;
    std::int16_t tool = kToolTextCaret;
    ASSERT_EQ(Place(path, kPlaceInsert, &tool), lc::kNoErr);
    EXPECT_EQ(f.Text(), "Hello big world\r");
    const struct {
        std::int32_t at;
        std::uint16_t size;
    } runs[] = {{0, before}, {6, 240}, {10, before}};
    for (const auto& r : runs) {
        StoryRunRecords records{};
        std::uint32_t piece = 0;
        ASSERT_EQ(GetRunSpecsAt(f.Story(), r.at, 1, &records, &piece), lc::kNoErr);
        lc::TypeSpec type{};
        std::memcpy(&type, records.typeSpec, sizeof type);
        EXPECT_EQ(type.size, r.size) << "at " << r.at;
    }
}

// Text replacing the text tool's range links the story to the file; text inserted at the
// caret keeps the story's link as it is.
TEST_F(GraphicIntoText, ReplacedTextLinksTheLayoutStory)
{
    StoryWithSelection("Hello world\r", 0, 5);
    const std::string path = m_folder + "/big.txt";
    std::ofstream(path, std::ios::binary) << "big";
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const std::uint16_t mode : {kPlaceReplace, kPlaceInsert}) {
        SCOPED_TRACE(mode);
        CurrentToolState() = kToolTextRange;
        std::int16_t tool = kToolTextRange;
        ASSERT_EQ(Place(path, mode, &tool), lc::kNoErr);
        LINKINFO info{};
        ASSERT_EQ(GetStoryLink(&ctx, f.StoryId(), &info), lc::kNoErr);
        const std::int32_t id = info.rec.id;
        EXPECT_NE(id, -1);
        EXPECT_EQ(std::string(info.rec.spec.path), path);
        EXPECT_EQ(GetLinkCount(&ctx), 1);
    }
    EXPECT_EQ(f.Text(), "bigbig world\r");
}

}  // namespace
