#include "storyeditor/tests/StoryEditingFixture.h"

#include "edit/clipboard/SystemClipboard.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "store/StoreLists.h"
#include "store/services/ShellServices.h"
#include "store/StyleRecord.h"
#include "text/tests/StylePubFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace story_editing_test;

TEST_F(StoryEditingTest, TypingRunsUndoInOneStepAndRedoComesBack)
{
    StoryEditorWindow* w = OpenWindow("One\r", 3, 3);
    ASSERT_NE(w, nullptr);
    TypeQuickly(w, "abc");
    EXPECT_EQ(WaitingChars(w), 0);   // the waiting keys went in with the first
    TypeSlowly(w, "def");
    EXPECT_EQ(Text(w), "Oneabcdef\r");
    EXPECT_EQ(Sel(w), std::make_pair(9u, 9u));
    EXPECT_EQ(StoryEdCommands().UndoLabel(), kLabelTypingUndo);
    // One Undo takes all six back; Undo again (Redo) brings them again.
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "One\r");
    EXPECT_EQ(StoryEdCommands().UndoLabel(), kLabelTypingRedo);
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "Oneabcdef\r");
    // Typing over a selection that ends with the paragraph mark keeps the mark; Undo puts the
    // replaced text back.
    ASSERT_EQ(w->SelectStoryRange(0, 10, false), lc::kNoErr);
    TypeSlowly(w, "X");
    EXPECT_EQ(Text(w), "X\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "Oneabcdef\r");
}

TEST_F(StoryEditingTest, BurstsStopAtTheirLimits)
{
    StoryEditorWindow* w = OpenWindow(std::string(300, 'x') + "\r", 300, 300);
    ASSERT_NE(w, nullptr);
    // 250 quick keys: one burst of 199, the rest still waiting.
    const std::uint32_t before = w->Selection()->RangeStory()->Length();
    TypeQuickly(w, std::string(250, 'k'));
    EXPECT_EQ(w->Selection()->RangeStory()->Length(), before + kStoryBurstLimit);
    EXPECT_EQ(WaitingChars(w), 250 - static_cast<int>(kStoryBurstLimit));
    // 250 quick Backspaces: one deletion of 200 characters, one undo step.
    StoryEdCommands().Forget(false);
    TypeQuickly(w, std::string(250, '\b'));
    EXPECT_EQ(w->Selection()->RangeStory()->Length(), before + kStoryBurstLimit - 200);
    EXPECT_EQ(WaitingChars(w), 50);
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(w->Selection()->RangeStory()->Length(), before + kStoryBurstLimit);
}

TEST_F(StoryEditingTest, BackspacesAndDeletesComeBackInTheirOrder)
{
    StoryEditorWindow* w = OpenWindow("\r", 0, 0);
    ASSERT_NE(w, nullptr);
    TypeSlowly(w, "Hello");
    TypeSlowly(w, "\b\b\b");
    EXPECT_EQ(Text(w), "He\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "Hello\r");
    // Delete forward at the caret, twice, then Undo.
    ASSERT_EQ(w->SelectStoryRange(1, 1, false), lc::kNoErr);
    StoryDeleteKeys(w, true);
    StoryDeleteKeys(w, true);
    EXPECT_EQ(Text(w), "Hlo\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "Hello\r");
    // Nothing to delete at the ends: no command.
    StoryEdCommands().Forget(false);
    ASSERT_EQ(w->SelectStoryRange(0, 0, false), lc::kNoErr);
    StoryDeleteKeys(w, false);
    const std::uint32_t length = w->Selection()->RangeStory()->Length();
    ASSERT_EQ(w->SelectStoryRange(length, length, false), lc::kNoErr);
    StoryDeleteKeys(w, true);
    EXPECT_EQ(StoryEdCommands().Pending(), nullptr);
    EXPECT_EQ(Text(w), "Hello\r");
}

TEST_F(StoryEditingTest, SeveralBackspacesDeleteTheLinksOfTheTextBeforeTheCaret)
{
    // A link marker (18) two characters before the caret; text after the caret has none.
    StoryEditorWindow* w = OpenWindow("ab\x12" "cdefgh\r", 5, 5);
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(RegisterLinks());
    TypeQuickly(w, "\b\b\b\b");
    EXPECT_EQ(Text(w), "aefgh\r");
    // The range asked about is the one deleted, [1, 5), and its links went with it.
    ASSERT_FALSE(m_links.asked.empty());
    EXPECT_EQ(m_links.asked.front(), std::make_pair(1u, 5u));
    ASSERT_EQ(m_links.deleted.size(), 1u);
    EXPECT_EQ(m_links.deleted.front(), std::make_pair(1u, 5u));
}

// Typing over a selection that holds a link marker deletes the marker's links with the text;
// the typing is final then: Undo offers nothing that would bring the marker back without its
// links. Typing over plain text stays undoable.
TEST_F(StoryEditingTest, TypingOverALinkMarkerDeletesItsLinksAndCannotBeUndone)
{
    StoryEditorWindow* w = OpenWindow("ab\x12" "cd plain\r", 1, 4);
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(RegisterLinks());
    TypeQuickly(w, "X");
    EXPECT_EQ(Text(w), "aXd plain\r");
    ASSERT_EQ(m_links.deleted.size(), 1u);
    EXPECT_EQ(m_links.deleted.front(), std::make_pair(1u, 4u));
    EXPECT_FALSE(StoryEdCommands().Pending());
    EXPECT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "aXd plain\r") << "nothing to undo";

    // Over text without markers the typing is one Undo as ever.
    ASSERT_EQ(w->SelectStoryRange(4, 9, false), lc::kNoErr);
    TypeQuickly(w, "Y");
    EXPECT_EQ(Text(w), "aXd Y\r");
    EXPECT_TRUE(StoryEdCommands().Pending());
    EXPECT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "aXd plain\r");
}

TEST(StoryQuotes, ConvertQuotesByKindAndPosition)
{
    struct Case {
        const char* burst;
        std::int16_t kind;
        std::int32_t before;   // -1: nothing before
        std::vector<std::uint8_t> want;
    };
    const Case cases[] = {
        {"'", 0, -1, {145}},                    // at a paragraph start: opening
        {"'", 0, '\r', {145}},
        {"'", 0, 'n', {146}},                   // after a letter: closing
        {"a'b", 0, -1, {'a', 146, 'b'}},
        {"(\"x\"", 0, -1, {'(', 147, 'x', 148}},
        {"'", 3, -1, {161, 174}},               // a double-byte font: lead byte 161
        {"x'", 3, -1, {'x', 161, 175}},
        {"\"", 25, ' ', {161, 176}},
        {"'", 7, -1, {'\''}},                   // no typographer's quotes for this kind
    };
    for (const Case& c : cases) {
        std::uint8_t buffer[kStoryBurstBufferSize] = {};
        std::size_t count = std::strlen(c.burst);
        std::memcpy(buffer, c.burst, count);
        ConvertQuotes(buffer, &count, sizeof buffer, c.kind, 0, c.before);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + count), c.want) << c.burst << " kind " << c.kind;
    }
    // A full burst of apostrophes in a double-byte font fills the buffer exactly.
    std::vector<std::uint8_t> burst(kStoryBurstBufferSize, 0);
    std::fill_n(burst.begin(), kStoryBurstLimit, '\'');
    std::size_t count = kStoryBurstLimit;
    ConvertQuotes(burst.data(), &count, burst.size(), 3, 0, 'x');
    ASSERT_EQ(count, 2 * kStoryBurstLimit);
    for (std::size_t i = 0; i < count; i += 2) {
        EXPECT_EQ(burst[i], 161);
        EXPECT_EQ(burst[i + 1], 175);
    }
}

TEST_F(StoryEditingTest, ABurstOfApostrophesInAKoreanFontGivesTwoBytesEach)
{
    StoryEditorWindow* w = OpenWindow("\xB0\xA1\r", 2, 2, kHangulFont);
    ASSERT_NE(w, nullptr);
    {
        CurrentPubChange change;
        change->settings.options1420 =
            static_cast<std::uint16_t>(change->settings.options1420 | kTypographerQuotes);
    }
    TypeQuickly(w, std::string(kStoryBurstLimit, '\''));
    const std::string text = Text(w);
    ASSERT_EQ(text.size(), 3 + 2 * kStoryBurstLimit);
    EXPECT_EQ(static_cast<std::uint8_t>(text[2]), 161);
    EXPECT_EQ(static_cast<std::uint8_t>(text[3]), 175);
    EXPECT_EQ(static_cast<std::uint8_t>(text[text.size() - 2]), 175);
}

TEST_F(StoryEditingTest, CutCopyAndPasteGoThroughTheClipboardSlots)
{
    StoryEditorWindow* w = OpenWindow("one two three\r", 4, 7);
    ASSERT_NE(w, nullptr);
    // An empty slot: nothing to paste, nothing pending.
    ASSERT_EQ(EnsureClipboardSlots(), lc::kNoErr);
    EXPECT_FALSE(StoryEdCanPaste());
    EXPECT_EQ(StoryPasteAtSelection(w), kErrStoryEdPasteRefused);
    EXPECT_EQ(StoryEdCommands().Pending(), nullptr);
    EXPECT_EQ(Text(w), "one two three\r");
    // Copy, and Undo after it changes no text.
    ASSERT_EQ(StoryCopySelection(w), lc::kNoErr);
    EXPECT_TRUE(StoryEdCanPaste());
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two three\r");
    EXPECT_EQ(StoryEdCommands().UndoLabel(), kLabelCopyRedo);
    // Paste at the end, twice over a selection, Undo of the paste.
    ASSERT_EQ(w->SelectStoryRange(13, 13, false), lc::kNoErr);
    ASSERT_EQ(StoryPasteAtSelection(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two threetwo\r");
    ASSERT_EQ(w->SelectStoryRange(0, 3, false), lc::kNoErr);
    ASSERT_EQ(StoryPasteAtSelection(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "two two threetwo\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two threetwo\r");
    // Cut, Undo, Redo.
    ASSERT_EQ(w->SelectStoryRange(8, 13, false), lc::kNoErr);
    ASSERT_EQ(StoryCutSelection(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two two\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two threetwo\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two two\r");
    // The cut text is what Paste gives now; a cut of nothing is refused.
    ASSERT_EQ(w->SelectStoryRange(0, 0, false), lc::kNoErr);
    EXPECT_EQ(StoryCutSelection(w), kErrStoryEdCutFailed);
    ASSERT_EQ(StoryPasteAtSelection(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "threeone two two\r");
}

// With the program owning the system clipboard, a copy or cut in the story editor leaves
// the text there as plain text (lines ended by CR LF, markers left out) beside the slot's
// promised format.
TEST_F(StoryEditingTest, CopiedTextIsOnTheSystemClipboardAsPlainText)
{
    StoryEditorWindow* w = OpenWindow("One\tTwo\rThr\x12" "ee\rlast\r", 0, 15);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(EnsureClipboardSlots(), lc::kNoErr);
    SetClipboardOwnerWindow(w->Handle());
    const auto plain = []() {
        std::string text;
        if (!lc::win::OpenClipboard(0))
            return std::string("(not open)");
        if (const HGLOBAL block = lc::win::GetClipboardData(lc::win::CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(block));
            GlobalUnlock(block);
        } else {
            text = "(none)";
        }
        lc::win::CloseClipboard();
        return text;
    };
    const auto promised = []() {
        bool offered = false;
        if (lc::win::OpenClipboard(0)) {
            offered = lc::win::IsClipboardFormatAvailable(ObjectClipboardFormat());
            lc::win::CloseClipboard();
        }
        return offered;
    };
    ASSERT_EQ(StoryCopySelection(w), lc::kNoErr);
    EXPECT_EQ(plain(), "One\tTwo\r\nThree\r\n");
    EXPECT_TRUE(promised());
    ASSERT_EQ(w->SelectStoryRange(15, 19, false), lc::kNoErr);
    ASSERT_EQ(StoryCutSelection(w), lc::kNoErr);
    EXPECT_EQ(plain(), "last");
    EXPECT_EQ(Text(w), "One\tTwo\rThr\x12" "ee\r\r");
    SetClipboardOwnerWindow(0);
}

// Plain text another program put on the system clipboard (it owns it, not we) is what Paste
// takes, over the slot's older text: its lines end in paragraph marks, control characters
// that would be story markers stay out, and Undo puts the replaced text back.
TEST_F(StoryEditingTest, AnotherProgramsPlainTextIsPasted)
{
    struct Case {
        std::string plain;
        std::string story;
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd", "a\rb\rc\rd"},
        {std::string("x\x12y\x14z\tw\x01", 9), "xyz\tw"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoryTextOfPlainText(c.plain.data(), c.plain.size()), c.story) << c.plain;

    StoryEditorWindow* w = OpenWindow("one two\r", 4, 7);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(EnsureClipboardSlots(), lc::kNoErr);
    ASSERT_EQ(StoryCopySelection(w), lc::kNoErr);   // the slot holds "two"
    // Another program copies: the clipboard has no owner of ours and holds its text.
    const std::string theirs = "Line one\r\nLine\x12 two";
    ASSERT_TRUE(lc::win::OpenClipboard(0));
    ASSERT_TRUE(lc::win::EmptyClipboard());
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, theirs.size() + 1);
    ASSERT_NE(block, 0u);
    std::memcpy(GlobalLock(block), theirs.c_str(), theirs.size() + 1);
    GlobalUnlock(block);
    ASSERT_NE(lc::win::SetClipboardData(lc::win::CF_TEXT, block), 0u);
    lc::win::CloseClipboard();
    ASSERT_EQ(lc::win::GetClipboardOwner(), 0u);
    EXPECT_TRUE(StoryEdCanPaste());
    ASSERT_EQ(StoryPasteAtSelection(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one Line one\rLine two\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "one two\r");
    ASSERT_TRUE(lc::win::OpenClipboard(0));
    lc::win::EmptyClipboard();
    lc::win::CloseClipboard();
}

TEST_F(StoryEditingTest, BoldAtACaretMakesOnlyTheNextCharactersBold)
{
    StoryEditorWindow* w = OpenWindow("plain\r", 5, 5);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(StoryTypeStyleCommand(w, kCmdTypeStyleBold), lc::kNoErr);
    StoryStorage* storage = w->Selection()->RangeStory()->Storage();
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    ASSERT_EQ(GetRangeTypeSpec(storage, 0, 6, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.styleBits & lc::kStyleBold, 0);   // the text is as it was
    ASSERT_NE(StoryTypingSpec(w->Handle()), nullptr);
    TypeSlowly(w, "B");
    EXPECT_EQ(StoryTypingSpec(w->Handle()), nullptr);
    ASSERT_EQ(GetRangeTypeSpec(storage, 5, 6, &spec, &mask), lc::kNoErr);
    EXPECT_NE(spec.styleBits & lc::kStyleBold, 0);
    ASSERT_EQ(GetRangeTypeSpec(storage, 4, 5, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.styleBits & lc::kStyleBold, 0);
    // Over a selection the text itself changes, and the tint service reports a change.
    ASSERT_EQ(w->SelectStoryRange(0, 2, false), lc::kNoErr);
    ASSERT_EQ(StoryTypeStyleCommand(w, kCmdTypeStyleBold), lc::kNoErr);
    ASSERT_EQ(GetRangeTypeSpec(storage, 0, 2, &spec, &mask), lc::kNoErr);
    EXPECT_NE(spec.styleBits & lc::kStyleBold, 0);
    bool changed = false;
    ASSERT_EQ(SetSelectionTypeWord28(w, 40, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    ASSERT_EQ(GetRangeTypeSpec(storage, 0, 2, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.tint, 40);
    ASSERT_EQ(SetSelectionTypeWord28(w, 40, &changed), lc::kNoErr);
    EXPECT_FALSE(changed);
    // Through the open story list's wrappers, as scripts reach them.
    ASSERT_EQ(ApplyStoryEdColor(3), lc::kNoErr);
    ASSERT_EQ(GetRangeTypeSpec(storage, 0, 2, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(spec.color, 3);
}

// Set width, track and leading from the window's menu commands: over a selection the text
// changes; at a caret only the typing attributes do. The track menu's Addition item is not
// the story editor's.
TEST_F(StoryEditingTest, TypeMenuCommandsFormatTheSelectionOrTheTypingAttributes)
{
    StoryEditorWindow* w = OpenWindow("plain text\r", 0, 5);
    ASSERT_NE(w, nullptr);
    StoryStorage* storage = w->Selection()->RangeStory()->Storage();
    struct Case {
        std::uint16_t command;
        std::uint16_t setWidth;
        std::int8_t track;
        std::uint16_t leading;
    };
    lc::TypeSpec before{};
    lc::TypeSpec mask{};
    ASSERT_EQ(GetRangeTypeSpec(storage, 0, 5, &before, &mask), lc::kNoErr);
    const Case cases[] = {
        {7682, 700, before.track, before.leading},                 // 70 %
        {kCmdTrackNone + 1, 700, lc::kTrackVeryLoose, before.leading},
        {kCmdAutoLeading, 700, lc::kTrackVeryLoose, lc::kLeadingAuto},
        {kCmdSetWidthNormal, lc::kSetWidthNormal, lc::kTrackVeryLoose, lc::kLeadingAuto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(w->HandleMenuCommand(c.command, false));
        lc::TypeSpec spec{};
        ASSERT_EQ(GetRangeTypeSpec(storage, 0, 5, &spec, &mask), lc::kNoErr);
        EXPECT_EQ(static_cast<std::uint16_t>(mask.setWidth), 0xFFFF);   // the whole selection
        EXPECT_EQ(static_cast<std::uint16_t>(spec.setWidth), c.setWidth);
        EXPECT_EQ(static_cast<std::int8_t>(spec.track), c.track);
        EXPECT_EQ(static_cast<std::uint16_t>(spec.leading), c.leading);
        ASSERT_EQ(GetRangeTypeSpec(storage, 6, 10, &spec, &mask), lc::kNoErr);
        EXPECT_EQ(static_cast<std::uint16_t>(spec.setWidth), std::uint16_t{before.setWidth});
    }
    EXPECT_FALSE(w->HandleMenuCommand(7937, false));
    // At a caret inside the text: the next characters, not the text.
    ASSERT_EQ(w->SelectStoryRange(8, 8, false), lc::kNoErr);
    ASSERT_TRUE(w->HandleMenuCommand(7688, false));   // 130 %
    lc::TypeSpec spec{};
    ASSERT_EQ(GetRangeTypeSpec(storage, 6, 10, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(static_cast<std::uint16_t>(spec.setWidth), std::uint16_t{before.setWidth});
    ASSERT_NE(StoryTypingSpec(w->Handle()), nullptr);
    EXPECT_EQ(static_cast<std::uint16_t>(StoryTypingSpec(w->Handle())->setWidth), 1300);
    TypeSlowly(w, "W");
    ASSERT_EQ(GetRangeTypeSpec(storage, 8, 9, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(static_cast<std::uint16_t>(spec.setWidth), 1300);
}

// The type and paragraph dialogs (1289, 1290) work on the story window's selection while it
// is in front: what the dialog returns goes on the selected text and its paragraphs only.
TEST_F(StoryEditingTest, TheTypeAndParagraphDialogsFormatTheStoryWindowsSelection)
{
    StoryEditorWindow* w = OpenWindow("one\rtwo\r", 0, 2);
    ASSERT_NE(w, nullptr);
    StoryStorage* storage = w->Selection()->RangeStory()->Storage();
    const ShellServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    const ShellServices saved = *registered;
    ShellServices shell = saved;
    shell.runTypeSpecsDialog = [](std::int16_t, lc::TypeSpec* spec, lc::TypeSpec* mask) -> std::int16_t {
        spec->size = 360;
        mask->size = 0xFFFF;
        return 1;
    };
    shell.runParaSpecsDialog = [](std::int16_t, lc::ParaSpec* spec, lc::ParaSpec* mask) -> std::int16_t {
        spec->leftIndent = 720;
        mask->leftIndent = -1;
        return 1;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    // As the menu bar and the context menu give them (18185 and 18186 become these).
    const bool type = w->HandleMenuCommand(kCmdStoryTypeSpecs, false);
    const bool para = w->HandleMenuCommand(kCmdStoryParaSpecs, false);
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
    ASSERT_TRUE(type);
    ASSERT_TRUE(para);
    lc::TypeSpec spec{}, mask{};
    ASSERT_EQ(GetRangeTypeSpec(storage, 0, 2, &spec, &mask), lc::kNoErr);
    EXPECT_EQ(static_cast<std::uint16_t>(spec.size), 360);
    ASSERT_EQ(GetRangeTypeSpec(storage, 2, 3, &spec, &mask), lc::kNoErr);
    EXPECT_NE(static_cast<std::uint16_t>(spec.size), 360);
    lc::ParaSpec first{}, second{}, paraMask{};
    ASSERT_EQ(GetRangeParaSpec(storage, 0, 1, &first, &paraMask), lc::kNoErr);
    ASSERT_EQ(GetRangeParaSpec(storage, 4, 5, &second, &paraMask), lc::kNoErr);
    EXPECT_EQ(first.leftIndent, 720);
    EXPECT_EQ(second.leftIndent, 0);
}

// Return at the end of a styled paragraph gives the new paragraph the style's next style;
// a next style of none only with the style's none flag; a style that is its own next keeps.
TEST_F(StoryEditingTest, ReturnAtAParagraphEndAppliesItsNextStyle)
{
    styletest::StyleKeys keys;
    ASSERT_NO_FATAL_FAILURE(styletest::MakeStyles({{"Body"}, {.name = "Head", .size = 240}},
                                                  &keys, false));
    const std::int32_t body = keys.at("Body");
    const std::int32_t head = keys.at("Head");
    struct Case {
        const char* name;
        std::int32_t next;
        std::uint16_t flags;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"itself", head, 0, head},
        {"none, unflagged", kNoStyleKey, 0, head},
        {"another style", body, 0, body},
        {"none, flagged", kNoStyleKey, kStyleNextNone, kNoStyleKey},
    };
    StoryEditorWindow* w = OpenWindow("Head\rafter\r", 4, 4);
    ASSERT_NE(w, nullptr);
    StoryStorage* storage = w->Selection()->RangeStory()->Storage();
    // The story's context names the style list made above, as a publication's stories do.
    storage->context.styleListId = CurrentPub().settings.styleListId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            HSTORELIST styles = 0;
            const std::int16_t listId = CurrentPub().settings.styleListId;
            ASSERT_EQ(OpenStoreList(CurrentPub().store, listId, 1, &styles), lc::kNoErr);
            std::int32_t index = -1;
            StyleRecord record;
            ASSERT_EQ(ReadStyleByKey(styles, head, &index, &record), lc::kNoErr);
            record.next = c.next;
            record.flags = c.flags;
            ASSERT_EQ(WriteStyleAt(styles, index, record), lc::kNoErr);
            ASSERT_EQ(CloseStoreList(&styles), lc::kNoErr);
        }
        ASSERT_EQ(w->SelectStoryRange(4, 4, false), lc::kNoErr);
        lc::ParaSpec para{};
        lc::ParaSpec mask{};
        ASSERT_EQ(GetRangeParaSpec(storage, 5, 11, &para, &mask), lc::kNoErr);
        const std::int32_t after = para.styleKey;
        para.styleKey = head;
        mask = lc::ParaSpec{};
        mask.styleKey = -1;
        std::int32_t shortened = 0;
        ASSERT_EQ(SetRangeParaSpec(storage, 0, 5, para, mask, &shortened), lc::kNoErr);
        TypeSlowly(w, "\r");
        EXPECT_EQ(Text(w), "Head\r\rafter\r");
        EXPECT_EQ(Sel(w), std::make_pair(5u, 5u));
        ASSERT_EQ(GetRangeParaSpec(storage, 0, 5, &para, &mask), lc::kNoErr);
        EXPECT_EQ(static_cast<std::int32_t>(para.styleKey), head);
        ASSERT_EQ(GetRangeParaSpec(storage, 5, 6, &para, &mask), lc::kNoErr);
        EXPECT_EQ(static_cast<std::int32_t>(para.styleKey), c.expected);
        ASSERT_EQ(GetRangeParaSpec(storage, 6, 12, &para, &mask), lc::kNoErr);
        EXPECT_EQ(static_cast<std::int32_t>(para.styleKey), after);
        // One Undo takes the paragraph away again.
        ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
        EXPECT_EQ(Text(w), "Head\rafter\r");
    }
}

TEST_F(StoryEditingTest, InputMethodTextIsOneTypingCommandAndBadBlocksAreRefused)
{
    StoryEditorWindow* w = OpenWindow("\r", 0, 0, kHangulFont);
    ASSERT_NE(w, nullptr);
    const std::string korean = "\xC7\xD1\xB1\xDB";   // two syllables in CP949
    const auto block = [](const std::string& bytes) {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        return h;
    };
    // At the block's start, and at the offset its second word holds.
    const HGLOBAL plain = block(korean + std::string(1, '\0'));
    std::string at(8, '\0');
    at[4] = 8;
    const HGLOBAL offset = block(at + "ab" + std::string(1, '\0'));
    std::string past(8, '\0');
    past[4] = 40;
    const HGLOBAL outside = block(past + "ab" + std::string(1, '\0'));
    const HGLOBAL unterminated = block("abc");
    const HGLOBAL freed = block("zz" + std::string(1, '\0'));
    GlobalFree(freed);
    struct Case {
        HGLOBAL handle;
        WPARAM kind;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {plain, kImeReportString, true, korean}, {offset, kImeReportStringAt, true, "ab"},
        {outside, kImeReportStringAt, false, ""}, {unterminated, kImeReportString, false, ""},
        {freed, kImeReportString, false, ""},     {static_cast<HGLOBAL>(0x7777), kImeReportString, false, ""},
        {plain, 0x0100, false, ""},
    };
    for (const Case& c : cases) {
        std::string text = "left over";
        EXPECT_EQ(ReadImeReportText(c.handle, c.kind, &text), c.ok) << c.text;
        EXPECT_EQ(text, c.text);
    }
    // Bad blocks reach the window and change nothing.
    for (const HGLOBAL bad : {outside, unterminated, freed})
        StoryImeMessage(w, WM_IME_REPORT, kImeReportString + (bad == outside ? 0x40 : 0),
                        static_cast<LPARAM>(bad));
    EXPECT_EQ(Text(w), "\r");
    // The good ones, then a composed character: one typing command, one Undo.
    EXPECT_EQ(StoryImeMessage(w, WM_IME_REPORT, kImeReportString, static_cast<LPARAM>(plain)), 1);
    EXPECT_EQ(StoryImeMessage(w, WM_IME_CHAR, 0xB0A1, 0), 1);
    EXPECT_EQ(Text(w), korean + "\xB0\xA1\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "\r");
    for (const HGLOBAL h : {plain, offset, outside, unterminated})
        GlobalFree(h);
}

TEST_F(StoryEditingTest, KeysMoveTheCaretOverWholeCharacters)
{
    StoryEditorWindow* w = OpenWindow("a\xB0\xA1z word\rnext\r", 1, 1, kHangulFont);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(StoryKeyDown(w, VK_RIGHT, false, false));
    EXPECT_EQ(Sel(w), std::make_pair(3u, 3u));   // over the double-byte character
    EXPECT_TRUE(StoryKeyDown(w, VK_LEFT, true, false));
    EXPECT_EQ(Sel(w), std::make_pair(1u, 3u));   // extending back over it
    EXPECT_TRUE(StoryKeyDown(w, VK_RIGHT, false, false));
    EXPECT_EQ(Sel(w), std::make_pair(3u, 3u));   // a selection collapses to its end
    EXPECT_TRUE(StoryKeyDown(w, VK_END, false, true));
    EXPECT_EQ(Sel(w).first, w->Selection()->RangeStory()->Length());
    EXPECT_TRUE(StoryKeyDown(w, VK_HOME, false, true));
    EXPECT_EQ(Sel(w), std::make_pair(0u, 0u));
    EXPECT_TRUE(StoryKeyDown(w, VK_DOWN, false, false));
    EXPECT_GE(Sel(w).first, 10u);                // on the second paragraph's line
    EXPECT_FALSE(StoryKeyDown(w, VK_F1 + 4, false, false));
    // Backspace behind the double-byte character deletes both bytes.
    ASSERT_EQ(w->SelectStoryRange(3, 3, false), lc::kNoErr);
    TypeSlowly(w, "\b");
    EXPECT_EQ(Text(w), "az word\rnext\r");
}

TEST_F(StoryEditingTest, EditCommandsArriveThroughTheWindowAndItsMessages)
{
    StoryEditorWindow* w = OpenWindow("\r", 0, 0);
    ASSERT_NE(w, nullptr);
    for (const char c : std::string("Hello")) {
        LRESULT result = 0;
        EXPECT_TRUE(StoryEditMessage(w, WM_CHAR, static_cast<std::uint8_t>(c), 0, &result));
    }
    EXPECT_EQ(Text(w), "Hello\r");
    EXPECT_TRUE(w->HandleMenuCommand(kCmdStoryUndo, false));
    EXPECT_EQ(Text(w), "\r");
    EXPECT_TRUE(w->HandleMenuCommand(kCmdStoryUndo, false));
    EXPECT_EQ(Text(w), "Hello\r");
    // The typing entry the open story list's callers use.
    TypeInStoryEditor('!');
    EXPECT_EQ(Text(w), "Hello!\r");
    ASSERT_EQ(w->SelectStoryRange(0, 1, false), lc::kNoErr);
    EXPECT_EQ(ClearStoryEdSelection(), lc::kNoErr);
    EXPECT_EQ(Text(w), "ello!\r");
}

}  // namespace

namespace {

class StoryMarkerTest : public StoryEditingTest {
protected:
    // "ab", a marker standing for `text` (its stored length `stored`), "cd".
    StoryEditorWindow* OpenWithMarker(const std::string& text, std::uint16_t stored)
    {
        SetText("ab");
        RangeAttrRun run{};
        run.kind = kRangeAttrMarker;
        run.textLength = stored;
        std::memcpy(run.text, text.data(), std::min(text.size(), sizeof run.text));
        lc::TypeSpec type{};
        EXPECT_EQ(InsertStoryText(m_story->Storage(), -2, 1, "\x14",
                                  reinterpret_cast<const std::uint8_t*>(&type), nullptr, nullptr,
                                  nullptr, nullptr, reinterpret_cast<const std::uint8_t*>(&run),
                                  nullptr),
                  lc::kNoErr);
        EXPECT_EQ(InsertStoryText(m_story->Storage(), -2, 3, "cd\r",
                                  reinterpret_cast<const std::uint8_t*>(&type), nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr),
                  lc::kNoErr);
        m_storyId = m_story->Ref()->StoryId();
        delete m_story;
        m_story = nullptr;
        EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, m_storyId, 0, 5), lc::kNoErr);
        return CurrentStoryEditorWindow();
    }
};

TEST_F(StoryMarkerTest, ExpandingAMarkerInsertsItsTextAndNoMoreThanItsField)
{
    StoryEditorWindow* w = OpenWithMarker("note", 4);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->HandleMenuCommand(kCmdExpandMarkers, false));
    EXPECT_EQ(Text(w), "abnotecd\r");
    EXPECT_EQ(Sel(w), std::make_pair(0u, 8u));   // the selection grew with the text
    // One Undo brings the marker back with its run; Redo expands it again.
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "ab\x14" "cd\r");
    EXPECT_EQ(Sel(w), std::make_pair(0u, 5u));
    RangeAttrRun run{};
    StoryStorage* storage = w->Selection()->RangeStory()->Storage();
    ASSERT_EQ(ReadRangeAttrRun(storage, 2, &run), lc::kNoErr);
    EXPECT_TRUE(IsRangeAttrMarker(run));
    EXPECT_EQ(RangeAttrTextLength(run), 4);
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "abnotecd\r");
    // Again: no marker is left, nothing changes.
    EXPECT_EQ(StoryExpandMarkers(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "abnotecd\r");
}

// Removing the annotations of a selection is one step for Undo: the text stays, the
// annotation comes back.
TEST_F(StoryMarkerTest, RemovedAnnotationsComeBackWithOneUndo)
{
    SetText("ab");
    RangeAttrRun run{};
    run.kind = kRangeAttrOverText;
    lc::TypeSpec type{};
    ASSERT_EQ(InsertStoryText(m_story->Storage(), -2, 2, "xy",
                              reinterpret_cast<const std::uint8_t*>(&type), nullptr, nullptr,
                              nullptr, nullptr, reinterpret_cast<const std::uint8_t*>(&run),
                              nullptr),
              lc::kNoErr);
    ASSERT_EQ(InsertStoryText(m_story->Storage(), -2, 3, "cd\r",
                              reinterpret_cast<const std::uint8_t*>(&type), nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              lc::kNoErr);
    m_storyId = m_story->Ref()->StoryId();
    delete m_story;
    m_story = nullptr;
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, m_storyId, 0, 6), lc::kNoErr);
    StoryEditorWindow* w = CurrentStoryEditorWindow();
    ASSERT_NE(w, nullptr);
    StoryStorage* storage = w->Selection()->RangeStory()->Storage();
    const auto kindAt = [&](std::int32_t at) {
        RangeAttrRun read{};
        EXPECT_EQ(ReadRangeAttrRun(storage, at, &read), lc::kNoErr);
        return static_cast<std::int16_t>(read.kind);
    };
    ASSERT_EQ(kindAt(2), kRangeAttrOverText);
    EXPECT_TRUE(w->HandleMenuCommand(kCmdRemoveAnnotations, false));
    EXPECT_EQ(kindAt(2), kRangeAttrNone);
    EXPECT_EQ(kindAt(3), kRangeAttrNone);
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "abxycd\r");
    EXPECT_EQ(kindAt(2), kRangeAttrOverText);
    EXPECT_EQ(kindAt(3), kRangeAttrOverText);
    EXPECT_EQ(kindAt(4), kRangeAttrNone);
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);   // Redo
    EXPECT_EQ(kindAt(2), kRangeAttrNone);
}

// The range-attribute dialogs as the shell runs them: what the test sets goes back as OK.
struct ScriptedRangeDialog {
    static inline int calls = 0;
    static inline std::int16_t dialog = 0;
    static inline std::string text;
    static inline std::int16_t answer = 1;
    static std::int16_t Run(std::int16_t id, std::uint8_t* bytes)
    {
        ++calls;
        dialog = id;
        RangeAttrSpec spec{};
        std::memcpy(&spec, bytes, sizeof spec);
        if (answer != 1)
            return 0;
        std::memset(spec.run.text, 0, sizeof spec.run.text);
        std::memcpy(spec.run.text, text.data(), std::min(text.size(), sizeof spec.run.text));
        spec.run.textLength = static_cast<std::uint16_t>(text.size());
        spec.ended = 1;
        std::memcpy(bytes, &spec, sizeof spec);
        return 1;
    }
};

class StoryRangeAttrTest : public StoryMarkerTest {
protected:
    void SetUp() override
    {
        StoryMarkerTest::SetUp();
        ASSERT_EQ(GetServices(&m_registered), lc::kNoErr);
        m_saved = *m_registered;
        ShellServices shell = m_saved;
        shell.runRangeAttrDialog = &ScriptedRangeDialog::Run;
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ScriptedRangeDialog::calls = 0;
        ScriptedRangeDialog::answer = 1;
    }
    void TearDown() override
    {
        EXPECT_EQ(RegisterServices(m_saved), lc::kNoErr);
        StoryMarkerTest::TearDown();
    }
    StoryEditorWindow* OpenAt(const std::string& text, std::uint32_t start, std::uint32_t end)
    {
        SetText(text);
        m_storyId = m_story->Ref()->StoryId();
        delete m_story;
        m_story = nullptr;
        EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, m_storyId, start, end), lc::kNoErr);
        return CurrentStoryEditorWindow();
    }
    static RangeAttrRun RunAt(StoryEditorWindow* w, std::int32_t at)
    {
        RangeAttrRun run{};
        EXPECT_EQ(ReadRangeAttrRun(w->Selection()->RangeStory()->Storage(), at, &run), lc::kNoErr);
        return run;
    }
    static std::string TextOf(const RangeAttrRun& run)
    {
        return std::string(run.text, RangeAttrTextLength(run));
    }
    const ShellServices* m_registered = nullptr;
    ShellServices m_saved{};
};

// An annotation (23297, dialog 118) and a mark (23299, dialog 121) over the selected text,
// each one Undo; Cancel changes nothing.
TEST_F(StoryRangeAttrTest, TheDialogsAnnotateTheSelectionAsOneUndoStep)
{
    StoryEditorWindow* w = OpenAt("abxycd\r", 2, 4);
    ASSERT_NE(w, nullptr);
    ScriptedRangeDialog::text = "ruby";
    EXPECT_TRUE(w->HandleMenuCommand(kCmdAnnotateRange, false));
    EXPECT_EQ(ScriptedRangeDialog::dialog, 118);
    EXPECT_EQ(+RunAt(w, 2).kind, kRangeAttrOverText);
    EXPECT_EQ(TextOf(RunAt(w, 3)), "ruby");
    EXPECT_EQ(+RunAt(w, 4).kind, kRangeAttrNone);
    EXPECT_EQ(Text(w), "abxycd\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(+RunAt(w, 2).kind, kRangeAttrNone);
    EXPECT_EQ(Text(w), "abxycd\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);   // Redo
    EXPECT_EQ(TextOf(RunAt(w, 2)), "ruby");
    // A mark over the same text takes the annotation's place.
    ScriptedRangeDialog::text = "A";
    EXPECT_TRUE(w->HandleMenuCommand(kCmdMarkRange, false));
    EXPECT_EQ(ScriptedRangeDialog::dialog, 121);
    EXPECT_EQ(+RunAt(w, 2).kind, kRangeAttrMark);
    // Cancel: nothing changes.
    ScriptedRangeDialog::answer = 0;
    EXPECT_TRUE(w->HandleMenuCommand(kCmdAnnotateRange, false));
    EXPECT_EQ(+RunAt(w, 2).kind, kRangeAttrMark);
    // 23301 does nothing; a marker command needs a caret, so the dialog is not run.
    const int calls = ScriptedRangeDialog::calls;
    EXPECT_TRUE(w->HandleMenuCommand(kCmdRangeAttrNone, false));
    EXPECT_EQ(StoryRangeAttrCommand(w, kCmdInsertMarker), lc::kErrRefused);
    EXPECT_EQ(ScriptedRangeDialog::calls, calls);
}

// A marker (23298, dialog 119) goes in at the caret as one character carrying its text; the
// same command at the marker edits it; Undo takes the marker out; 23303 expands it.
TEST_F(StoryRangeAttrTest, AMarkerIsInsertedAtTheCaretAndEditedInPlace)
{
    StoryEditorWindow* w = OpenAt("abcd\r", 2, 2);
    ASSERT_NE(w, nullptr);
    ScriptedRangeDialog::text = "note";
    EXPECT_TRUE(w->HandleMenuCommand(kCmdInsertMarker, false));
    EXPECT_EQ(ScriptedRangeDialog::dialog, 119);
    EXPECT_EQ(Text(w), "ab\x14" "cd\r");
    EXPECT_EQ(Sel(w), std::make_pair(3u, 3u));
    EXPECT_EQ(+RunAt(w, 2).kind, kRangeAttrMarker);
    EXPECT_EQ(TextOf(RunAt(w, 2)), "note");
    EXPECT_EQ(+RunAt(w, 3).kind, kRangeAttrNone);
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "abcd\r");
    ASSERT_EQ(StoryUndoLastEdit(w), lc::kNoErr);   // Redo
    EXPECT_EQ(Text(w), "ab\x14" "cd\r");
    // At the marker the command edits it: no second marker.
    SelectStoryOffsets(w->Selection(), 2, 2);
    ScriptedRangeDialog::text = "other";
    EXPECT_TRUE(w->HandleMenuCommand(kCmdInsertMarker, false));
    EXPECT_EQ(Text(w), "ab\x14" "cd\r");
    EXPECT_EQ(TextOf(RunAt(w, 2)), "other");
    SelectStoryOffsets(w->Selection(), 0, 5);
    EXPECT_TRUE(w->HandleMenuCommand(kCmdExpandMarkers, false));
    EXPECT_EQ(Text(w), "abothercd\r");
}

TEST_F(StoryMarkerTest, AStoredTextLengthPastTheFieldIsClamped)
{
    const std::string forty(kRangeAttrTextSize, 'x');
    StoryEditorWindow* w = OpenWithMarker(forty, 200);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(StoryExpandMarkers(w), lc::kNoErr);
    EXPECT_EQ(Text(w), "ab" + forty + "cd\r");
}

}  // namespace

namespace {

TEST_F(StoryEditingTest, TheContextMenuOffersTheCommandsTheSelectionAllows)
{
    StoryEditorWindow* w = OpenWindow("one two\r", 0, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(EnsureClipboardSlots(), lc::kNoErr);
    const auto state = [](HMENU popup, UINT item) {
        return GetMenuState(popup, item, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED);
    };
    // The menu comes from the Korean resource library.
    HMODULE library = 0;
    ASSERT_EQ(ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &library), lc::kNoErr);
    lc::SetResourceModules(library, 0);
    struct Unload {
        HMODULE library;
        ~Unload()
        {
            lc::SetResourceModules(0, 0);
            lc::IgnoreCode(ResFreeModule(library), "the test's own copy");
        }
    } unload{library};
    // A caret and an empty clipboard: nothing to cut, copy, clear or paste.
    HMENU popup = 0;
    HMENU menu = LoadStoryContextMenu(w, &popup);
    ASSERT_NE(menu, static_cast<HMENU>(0)) << "menu 18176 in the resource library";
    for (const UINT item : {kCtxCut, kCtxCopy, kCtxClear, kCtxPaste})
        EXPECT_EQ(state(popup, item), MF_GRAYED) << item;
    EXPECT_EQ(state(popup, kCtxStyleColumn), w->StyleColumnWanted() ? MF_CHECKED : 0u);
    // Without a style menu the style item is not offered.
    EXPECT_EQ(GetMenuState(popup, kCtxStyleMenu, MF_BYCOMMAND), static_cast<UINT>(-1));
    ReleaseStoryContextMenu(menu, popup);
    // With one it is the sub-menu at position 7, and it survives the pop-up.
    static HMENU styles = 0;
    styles = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(styles, MF_STRING, 0x1901, "Body"));
    ASSERT_TRUE(AppendMenuA(styles, MF_STRING, 0x1902, "Head"));
    const ShellServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    const ShellServices saved = *registered;
    ShellServices shell = saved;
    shell.styleMenu = [] { return styles; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    menu = LoadStoryContextMenu(w, &popup);
    ASSERT_NE(menu, static_cast<HMENU>(0));
    EXPECT_EQ(GetSubMenu(popup, kCtxStyleMenuPosition), styles);
    ReleaseStoryContextMenu(menu, popup);
    EXPECT_EQ(GetMenuItemCount(styles), 2);
    EXPECT_EQ(GetMenuItemID(styles, 1), 0x1902u);
    ASSERT_EQ(RegisterServices(saved), lc::kNoErr);
    DestroyMenu(styles);
    // A selection that was copied: everything enabled.
    ASSERT_EQ(w->SelectStoryRange(4, 7, false), lc::kNoErr);
    ASSERT_EQ(StoryCopySelection(w), lc::kNoErr);
    menu = LoadStoryContextMenu(w, &popup);
    ASSERT_NE(menu, static_cast<HMENU>(0));
    for (const UINT item : {kCtxCut, kCtxCopy, kCtxClear, kCtxPaste})
        EXPECT_EQ(state(popup, item), 0u) << item;
    ReleaseStoryContextMenu(menu, popup);
    // The point test: inside the highlighted "two", not on "one".
    StoryTextLayout* layout = w->Layout();
    const std::int16_t y = static_cast<std::int16_t>((layout->LineTop(0) + layout->LineBottom(0)) / 2);
    POINT inside{0, y};
    POINT outside{0, y};
    for (int x = 0; x < 400; ++x) {
        const std::uint32_t at = w->HitTestPoint(POINT{x, y});
        if (at == 5 && inside.x == 0)
            inside.x = x;
        if (at == 1 && outside.x == 0)
            outside.x = x;
    }
    EXPECT_TRUE(IsPointInSelection(w, inside));
    EXPECT_FALSE(IsPointInSelection(w, outside));
}

}  // namespace

namespace {

TEST_F(StoryEditingTest, UndoInAnotherWindowDoesNotReachAClosedWindowsCommand)
{
    StoryEditorWindow* first = OpenWindow("first\r", 5, 5);
    ASSERT_NE(first, nullptr);
    TypeSlowly(first, "ab");
    ASSERT_NE(StoryEdCommands().Pending(), nullptr);
    // A second window on a story of its own; the first one closes.
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, -1, 0, 0), lc::kNoErr);
    StoryEditorWindow* second = CurrentStoryEditorWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    first->SetAnswerGiven(true);
    first->CloseStoryWindow(0);
    // Undo there has nothing of its own to undo; typing there starts its own command.
    EXPECT_EQ(StoryUndoLastEdit(second), lc::kNoErr);
    EXPECT_EQ(StoryEdCommands().Pending(), nullptr);
    TypeSlowly(second, "x");
    EXPECT_EQ(Text(second), "x");
    ASSERT_EQ(StoryUndoLastEdit(second), lc::kNoErr);
    EXPECT_EQ(Text(second), "");
}

}  // namespace
