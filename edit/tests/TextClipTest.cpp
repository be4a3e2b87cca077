// Text through the clipboard in the layout view: Copy and Cut of a text range put the text into
// a clipboard slot as a story of its own, Paste while text is edited puts it back at the
// selection as one undoable step, and Paste with no text being edited makes a text block of it.
#include "edit/clipboard/TextClip.h"

#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/TextUndo.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/SystemClipboard.h"

#include "compose/tests/ComposeFixture.h"
#include "store/AppDefaults.h"
#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/GenStory.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

const ShortRect kBlock{1440, 1440, 10080, 14400};

class TextClipTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        ASSERT_EQ(f.Fonts().Pub().AddLayerAndTransformLists(), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
            change->settings.rightMargins = ShortRect{1440, 15000, 10080, 20000};
        }
        f.AddBlock(0, kBlock);
        ASSERT_EQ(f.Append("Hello world, said the page."), lc::kNoErr);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        EditServices edit = servicetest::QuietEdit();
        SetTextSelectionEntries(&edit);
        SetCopyPasteEntries(&edit);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietView()), lc::kNoErr);
        if (CurrentPub().defaultsStore == 0) {
            ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
            CurrentPubChange()->defaultsStore = m_defaults;
        }
        lc::IgnoreCode(ClearUndo(), "each test starts with no undo");
        ResetTextEdit();
        TextEditState& t = TextEdit();
        t.selStoryId = f.StoryId();
        t.selStory = f.Story();
        const lc::TypeSpec type = f.Type();
        const lc::ParaSpec para = ComposeFixture::Para();
        std::memcpy(t.typingTypeSpec, &type, sizeof type);
        std::memcpy(t.typingParaSpec, &para, sizeof para);
        Select(0, 0);
    }
    void TearDown() override
    {
        ResetClipboardForTests();
        TextEditState& t = TextEdit();
        if (t.selStory != nullptr && t.selStory != f.Story()) {
            EXPECT_EQ(CloseSelectionStory(), lc::kNoErr);
        }
        lc::IgnoreCode(CommitUndo(nullptr), "the typing record goes with its story");
        ResetTextEdit();
        if (m_defaults != 0) {
            CurrentPubChange()->defaultsStore = 0;
            EXPECT_EQ(FSCloseStore(m_defaults, 1), lc::kNoErr);
        }
        CurrentToolState() = kToolPointer;
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }
    // The text tool's selection from `anchor` to `active`, as clicks and drags leave it.
    static void Select(std::uint32_t anchor, std::uint32_t active)
    {
        TextEdit().anchor.position = TextEdit().extAnchor.position = anchor;
        TextEdit().active.position = active;
        CurrentToolState() = anchor == active ? kToolTextCaret : kToolTextRange;
    }
    static std::string SlotText()
    {
        const PUBCONTEXT* slot = CurrentClipboardSlot();
        std::string text;
        for (const std::int32_t id : SlotStories(slot)) {
            StoryStorage* story = nullptr;
            EXPECT_EQ(OpenStoryStorage(slot, id, 0, &story), lc::kNoErr);
            if (!story)
                continue;
            std::string chars(StoryCharCount(story), '\0');
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(chars.size()),
                                  chars.data()),
                      lc::kNoErr);
            text += chars;
            EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        }
        return text;
    }
    static std::uint32_t Anchor() { return TextEdit().anchor.position; }
    static std::uint32_t Active() { return TextEdit().active.position; }
    static void Undo() { RunUndoHooks(&CurrentToolState()); }

    ComposeFixture f;
    HSTORE m_defaults = 0;
};

// Cut of a range takes the text to the clipboard before it goes from the story: a paste at
// the place it left gives the story back as it was, and a paste elsewhere adds it again.
TEST_F(TextClipTest, CutThenPasteGivesTheSameTextBack)
{
    Select(5, 11);   // " world"
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_TRUE(SlotHoldsText(CurrentClipboardSlot()));
    EXPECT_EQ(SlotText(), " world");
    EXPECT_EQ(GetEditOpState(), kEditStateOwner);
    EXPECT_TRUE(ClipboardCanPaste()) << "Edit > Paste is offered for the text";
    DeleteSelectedText(&CurrentToolState());
    ASSERT_EQ(f.Text(), "Hello, said the page.");
    ASSERT_EQ(CurrentToolState(), kToolTextCaret);

    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text(), "Hello world, said the page.");
    EXPECT_EQ(Anchor(), 11u);
    EXPECT_EQ(Active(), 11u);
    // The slot keeps the text for another paste, here over a selected word.
    Select(22, 26);   // "page"
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text(), "Hello world, said the  world.");
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    // The whole story cut and pasted back twice into the story it emptied.
    const auto all = static_cast<std::uint32_t>(f.Text().size());
    Select(0, all);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    DeleteSelectedText(&CurrentToolState());
    ASSERT_EQ(f.Text(), "");
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text(), "Hello world, said the  world.Hello world, said the  world.");
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// The clipboard story keeps its markers through a paste: the paste leaves an anchor marker
// behind, and the next paste gives the same text again.
TEST_F(TextClipTest, EveryPasteOfTextWithAnAnchorGivesTheSameText)
{
    static StoryStorage* story = nullptr;
    static std::int32_t storyId = -1;
    story = f.Story();
    storyId = f.StoryId();
    const TextEditState& t = TextEdit();
    ASSERT_EQ(InsertLinkSourceMarker(f.Story(), t.typingTypeSpec, t.typingParaSpec,
                                     t.typingTabSpec, 5, 0xFFFF, -1, -1, -1, 0, 9, 10),
              lc::kNoErr);
    ASSERT_EQ(f.Text(), "Hello\x12 world, said the page.");
    HyperlinkServices links = NeutralHyperlinks();
    // The story's own anchor markers; the clipboard's story holds the copied one at 1.
    links.isAnchorMarkerAt = [](HSTORE, std::int32_t id, std::uint32_t offset) {
        return id == storyId ? IsLinkMarkerAt(story, static_cast<std::int32_t>(offset))
                             : offset == 1;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    Select(4, 7);   // "o", the anchor, " "
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(SlotText(), "o\x12 ");
    Select(0, 0);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text(), "o Hello\x12 world, said the page.");
    EXPECT_EQ(SlotText(), "o\x12 ") << "the clipboard's story as it was copied";
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    EXPECT_EQ(f.Text(), "o o Hello\x12 world, said the page.");
    EXPECT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// The paste over a selection is one step of the undo: Undo gives back the word it replaced
// and the selection, Redo the pasted text again.
TEST_F(TextClipTest, APasteIsUndoneInOneStep)
{
    Select(0, 5);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    lc::IgnoreCode(CommitUndo(nullptr), "the copy is final");
    Select(22, 26);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ASSERT_EQ(f.Text(), "Hello world, said the Hello.");
    EXPECT_EQ(CurrentUndo().undoString, kUndoStringInsertText);
    Undo();
    EXPECT_EQ(f.Text(), "Hello world, said the page.");
    EXPECT_EQ(Anchor(), 22u);
    EXPECT_EQ(Active(), 26u);
    Undo();
    EXPECT_EQ(f.Text(), "Hello world, said the Hello.");
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// Copy with the text tool and nothing selected, or a copy of objects, keeps the text slot it
// had; a slot of text pasted with no text being edited becomes a new text block of its own
// story, selected, the original untouched.
TEST_F(TextClipTest, CopiedTextPastedWithoutATextSelectionIsANewTextBlock)
{
    Select(6, 11);   // "world"
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    Select(3, 3);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_EQ(SlotText(), "world");

    CurrentToolState() = kToolPointer;
    const std::uint32_t before = FSGetListElementCount(f.PageList(0));
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(f.PageList(0)), before + 1);
    SEGMENT block{};
    ASSERT_EQ(FSReadBytes(f.PageList(0), static_cast<std::int32_t>(before), 1, &block), lc::kNoErr);
    EXPECT_EQ(GetSegKind(block), kSegKindText);
    EXPECT_TRUE(IsSegmentSelected(block));
    EXPECT_EQ(std::int16_t{block.bounds.top}, 15000);
    const std::int32_t storyId = block.text.storyId;
    EXPECT_NE(storyId, f.StoryId());
    StoryStorage* pasted = nullptr;
    ASSERT_EQ(OpenStoryStorage(&f.Story()->context, storyId, 0, &pasted), lc::kNoErr);
    std::string chars(StoryCharCount(pasted), '\0');
    EXPECT_EQ(FSReadBytes(pasted->lists[kSlotChars], 0, static_cast<std::uint32_t>(chars.size()),
                          chars.data()),
              lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(pasted), lc::kNoErr);
    EXPECT_EQ(chars, "world");
    EXPECT_EQ(f.Text(), "Hello world, said the page.");
    // The slot still holds the text alone, for the next paste into text.
    EXPECT_TRUE(SlotHoldsText(CurrentClipboardSlot()));
    EXPECT_EQ(ClipboardObjectCount(), 0);
}

// A megabyte of the story through the clipboard: copied, and pasted at the story's end.
TEST_F(TextClipTest, AMegabyteRangeGoesThroughTheClipboard)
{
    const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\r";
    std::string piece;
    while (piece.size() + line.size() < 0xFFFF)
        piece += line;
    std::string big;
    while (big.size() < (1u << 20)) {
        ASSERT_EQ(f.InsertText(0, piece), lc::kNoErr);
        big += piece;
    }
    const auto length = static_cast<std::uint32_t>(big.size());
    Select(0, length);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    const auto copied = std::chrono::steady_clock::now();
    const std::uint32_t end = StoryCharCount(f.Story());
    Select(end, end);
    ASSERT_EQ(PasteObjects(kPasteNudged, 0, 0), lc::kNoErr);
    const auto pasted = std::chrono::steady_clock::now();
    EXPECT_EQ(StoryCharCount(f.Story()), end + length);
    const std::string text = f.Text();
    EXPECT_TRUE(text.compare(end, std::string::npos, big) == 0) << "the pasted text differs";
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    EXPECT_LT(ms(copied - start), 1000) << "copy";
    EXPECT_LT(ms(pasted - copied), 3000) << "paste with its composition";
    RecordProperty("copy_ms", static_cast<int>(ms(copied - start)));
    RecordProperty("paste_ms", static_cast<int>(ms(pasted - copied)));
}

}  // namespace

namespace {

// Copied text pasted as a block of its own lies within the margins of the page on show: a
// left page's own margins on a left page, the right page's elsewhere.
TEST_F(TextClipTest, ATextBlockPastedOnALeftPageLiesWithinItsMargins)
{
    const ShortRect left{-11160, -6840, -1440, 6840};
    const ShortRect right{1440, -6000, 11160, 6000};
    Select(6, 11);   // "world"
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    const struct {
        std::uint16_t options;
        std::int16_t page;
        const ShortRect* margins;
    } cases[] = {
        {kDefaultsDoubleSided, 2, &left},   // an even page of a double-sided publication
        {kDefaultsDoubleSided, 3, &right},
        {0, 2, &right},                     // single-sided: every page a right one
    };
    for (const auto& c : cases) {
        {
            CurrentPubChange change;
            change->settings.options = c.options;
            change->settings.currentPage = c.page;
            change->settings.leftMargins = left;
            change->settings.rightMargins = right;
        }
        CurrentToolState() = kToolPointer;
        const std::uint32_t before = FSGetListElementCount(f.PageList(0));
        ASSERT_EQ(PasteObjects(kPasteInPlace, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSGetListElementCount(f.PageList(0)), before + 1);
        SEGMENT block{};
        ASSERT_EQ(FSReadBytes(f.PageList(0), static_cast<std::int32_t>(before), 1, &block),
                  lc::kNoErr);
        ASSERT_EQ(GetSegKind(block), kSegKindText);
        const ShortRect bounds = block.bounds;
        EXPECT_EQ(bounds.left, c.margins->left) << "page " << c.page;
        EXPECT_EQ(bounds.top, c.margins->top) << "page " << c.page;
        EXPECT_LE(bounds.right, c.margins->right) << "page " << c.page;
    }
}

}  // namespace
