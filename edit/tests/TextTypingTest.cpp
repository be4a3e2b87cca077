// Typing at the layout view's text selection: the selection read as a range and kept in step
// with edits, typographer's quotes judged by the C library's iconv, the type-ahead ring, the
// text change protocol over a composed Korean story (keys, bursts, input-method strings,
// Backspace over double-byte characters, a story made at a click and removed when emptied),
// and clicks, cursor keys and Select All in that story.
#include "edit/InlineGraphic.h"
#include "edit/TextCaret.h"
#include "edit/TextClick.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "edit/TextUndo.h"

#include "app/framework/Alerts.h"
#include "compose/CodePages.h"
#include "compose/Recompose.h"
#include "compose/TextBlockDraw.h"
#include "compose/tests/ComposeFixture.h"
#include "foundation/DoubleByte.h"
#include "platform/base/CodePage.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Ime.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/AppDefaults.h"
#include "store/NeutralServices.h"
#include "store/PageObjectLists.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/GenStory.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/DrawPipeline.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- the selection record ----------------------------------------------------------------

TextSelEnd EndAt(std::uint32_t position, std::int32_t blockId)
{
    TextSelEnd end{};
    end.position = position;
    end.blockId = blockId;
    return end;
}

class TextSelectionTest : public testing::Test {
protected:
    void SetUp() override { ResetTextEdit(); }
    void TearDown() override { ResetTextEdit(); }
};

TEST_F(TextSelectionTest, TheRangeRunsFromTheLowerEndWithItsBlock)
{
    struct Case {
        std::uint32_t anchor, active;
        std::uint32_t start, length;
        std::int32_t blockId;
    } const cases[] = {
        {10, 4, 4, 6, 2},   // active end lower: its block
        {4, 10, 4, 6, 1},   // anchor lower
        {7, 7, 7, 0, 1},    // insertion point: the anchor's block
    };
    for (const Case& c : cases) {
        TextEdit().anchor = EndAt(c.anchor, 1);
        TextEdit().active = EndAt(c.active, 2);
        std::uint32_t start = 99, length = 99;
        std::int32_t block = 99;
        GetTextSelRange(&start, &length, &block);
        EXPECT_EQ(start, c.start) << c.anchor << "-" << c.active;
        EXPECT_EQ(length, c.length) << c.anchor << "-" << c.active;
        EXPECT_EQ(block, c.blockId) << c.anchor << "-" << c.active;
    }
}

// An edit at p moves what lies beyond p, never an end at p; the typed range moves likewise,
// an unset one stays unset; edits of another story move nothing.
TEST_F(TextSelectionTest, EditsMoveTheEndsBeyondTheirPositionOnly)
{
    StoryStorage story{};
    story.storyId = 7;
    StoryStorage other{};
    other.storyId = 8;
    TextEditState& t = TextEdit();
    t.selStoryId = 7;
    t.anchor = EndAt(5, 1);
    t.active = EndAt(9, 1);
    t.extAnchor = EndAt(6, 1);
    t.undoTypedEnd = 9;

    AdjustSelectionForEdit(&other, 0, 100);
    EXPECT_EQ(+t.active.position, 9u);

    AdjustSelectionForEdit(&story, 5, 3);
    EXPECT_EQ(+t.anchor.position, 5u);
    EXPECT_EQ(+t.extAnchor.position, 9u);
    EXPECT_EQ(+t.active.position, 12u);
    EXPECT_EQ(t.undoTypedStart, kNoTypedPos);
    EXPECT_EQ(t.undoTypedEnd, 12u);

    AdjustSelectionForEdit(&story, 8, -2);
    EXPECT_EQ(+t.extAnchor.position, 7u);
    EXPECT_EQ(+t.active.position, 10u);

    // A range does not follow text put in at a caret; an insertion point does, all three ends.
    AdvanceCaret(&story, 4);
    EXPECT_EQ(+t.anchor.position, 5u);
    t.active.position = t.extAnchor.position = 5;
    AdvanceCaret(&story, 4);
    EXPECT_EQ(+t.anchor.position, 9u);
    EXPECT_EQ(+t.active.position, 9u);
    EXPECT_EQ(+t.extAnchor.position, 9u);
}

// ---- typographer's quotes ----------------------------------------------------------------

std::string Decode(const std::string& bytes, const char* codePage)
{
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "no converter";
    std::string in = bytes;
    char out[64] = {};
    char* inp = in.data();
    char* outp = out;
    std::size_t inLeft = in.size(), outLeft = sizeof out - 1;
    const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    return done == static_cast<std::size_t>(-1) ? "not converted" : std::string(out);
}

TEST(TypographicQuotes, EachCodePageKindGivesTheQuotesItsCodePageHas)
{
    struct Kind {
        std::int16_t kind;
        const char* codePage;
    } const kinds[] = {{0, "CP1252"}, {1, "SHIFT_JIS"}, {2, "BIG5"}, {3, "CP949"}, {25, "GBK"}};
    struct Quote {
        std::uint8_t quote;
        bool opening;
        const char* utf8;
    } const quotes[] = {{'\'', true, "\xE2\x80\x98"},
                        {'\'', false, "\xE2\x80\x99"},
                        {'"', true, "\xE2\x80\x9C"},
                        {'"', false, "\xE2\x80\x9D"}};
    for (const Kind& k : kinds) {
        EXPECT_TRUE(HasTypographicQuotes(k.kind));
        for (const Quote& q : quotes) {
            std::uint8_t out[2] = {};
            const std::size_t n = TypographicQuote(k.kind, 1, q.quote, q.opening, out);
            ASSERT_EQ(n, k.kind == 0 ? 1u : 2u) << k.codePage;
            EXPECT_EQ(Decode(std::string(reinterpret_cast<char*>(out), n), k.codePage), q.utf8)
                << k.codePage << " " << q.quote << (q.opening ? " opening" : " closing");
        }
    }
    std::uint8_t out[2] = {};
    EXPECT_EQ(TypographicQuote(3, 1, 'a', true, out), 0u);
    EXPECT_FALSE(HasTypographicQuotes(4));
}

TEST(TypographicQuotes, AQuoteOpensAfterSpacesAndOpeningBrackets)
{
    for (const std::uint8_t c : {std::uint8_t{' '}, std::uint8_t{'('}, std::uint8_t{'['},
                                 std::uint8_t{'{'}, std::uint8_t{'<'}, std::uint8_t{160},
                                 std::uint8_t{25}})
        EXPECT_TRUE(OpensQuote(c)) << int{c};
    for (const std::uint8_t c : {std::uint8_t{'a'}, std::uint8_t{'.'}, std::uint8_t{')'},
                                 std::uint8_t{'7'}})
        EXPECT_FALSE(OpensQuote(c)) << int{c};
}

// ---- type-ahead ----------------------------------------------------------------------------

TEST(TypeAheadRingTest, HoldsFortyNineCharactersInOrderAndRefusesMore)
{
    TypeAheadRing ring;
    for (int round = 0; round < 3; ++round) {   // the pointers wrap past the 50th slot
        for (int i = 0; i < 49; ++i)
            ASSERT_TRUE(ring.Push(static_cast<std::uint8_t>('a' + i % 26))) << i;
        EXPECT_FALSE(ring.Push('z'));
        EXPECT_EQ(ring.Count(), 49u);
        EXPECT_TRUE(ring.DropLast());
        EXPECT_EQ(ring.Count(), 48u);
        for (int i = 0; i < 48; ++i) {
            std::uint8_t c = 0;
            ASSERT_TRUE(ring.Pop(&c));
            EXPECT_EQ(c, 'a' + i % 26);
        }
        std::uint8_t c = 0;
        EXPECT_FALSE(ring.Pop(&c));
        EXPECT_FALSE(ring.DropLast());
    }
}

// ---- the protocol over a composed story -----------------------------------------------------

const ShortRect kBlock{1440, 1440, 10080, 14400};

LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class TypingInStory : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        m_font = f.Fonts().AddFont("NanumGothic", 129);
        ASSERT_GE(m_font, 0);
        ASSERT_NE(lc::GetFontCodePage(m_font), 0);
        f.AddBlock(0, kBlock);
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        m_layerKey = f.BlockObject(0).layerKey;
        // The program's character classes (the fixture loads the code-page tables).
        const ComposeServices* compose = nullptr;
        ASSERT_EQ(GetServices(&compose), lc::kNoErr);
        ComposeServices classes = *compose;
        classes.charClassFlags = &CharClassWord;
        ASSERT_EQ(RegisterServices(classes), lc::kNoErr);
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
        TextEditState& t = TextEdit();
        t.selStoryId = f.StoryId();
        t.selStory = f.Story();
        const lc::TypeSpec korean = FontFixture::Spec(m_font, 120);
        const lc::ParaSpec para = ComposeFixture::Para();
        std::memcpy(t.typingTypeSpec, &korean, sizeof korean);
        std::memcpy(t.typingParaSpec, &para, sizeof para);
    }
    void TearDown() override
    {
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
        SetPubWindow(0);
        if (m_window)
            DestroyWindow(m_window);
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    }
    static std::string Korean(const char* utf8)
    {
        std::string bytes;
        EXPECT_EQ(lc::Utf8ToCodePage(utf8, 949, &bytes), lc::kNoErr);
        return bytes;
    }
    // A key typed at the selection, as the key dispatch hands it over.
    void Type(std::uint8_t key)
    {
        LayoutEvent event{};
        event.kind = kLayoutEventKey;
        event.part = key;
        TypeTextKey(&event, &m_state);
    }
    // Committed input-method text, as the publication window hands it over.
    void Commit(const std::string& bytes)
    {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        ASSERT_NE(block, 0u);
        auto* text = static_cast<char*>(GlobalLock(block));
        std::memcpy(text, bytes.c_str(), bytes.size() + 1);
        GlobalUnlock(block);
        LayoutEvent event{};
        event.kind = kLayoutEventImeText;
        event.story = static_cast<std::int32_t>(block);
        TypeTextKey(&event, &m_state);
        GlobalFree(block);
    }
    // A publication window with characters waiting for it, as keys typed quickly leave them.
    void QueueChars(const std::string& chars)
    {
        if (!m_window) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &QuietProc;
            wc.lpszClassName = "TypingTestPub";
            RegisterClassA(&wc);
            m_window = CreateWindowExA(0, "TypingTestPub", "pub", WS_POPUP, 0, 0, 200, 200, 0,
                                       0, 0, nullptr);
            ASSERT_NE(m_window, 0u);
            SetPubWindow(m_window);
        }
        for (const char c : chars)
            PostMessageA(m_window, WM_CHAR, static_cast<std::uint8_t>(c), 0);
    }
    // A text-tool click on empty page space: the caret waits there, the story still to be made
    // (on the layer of the objects the page has).
    void ClickOnEmptySpace()
    {
        CurrentPubChange()->settings.currentLayerKey = m_layerKey;
        TextEditState& t = TextEdit();
        t.selStory = nullptr;
        t.selStoryId = -1;
        t.editedBlockRect = ShortRect(2000, 8000, 6000, 9000);
        t.anchor = TextSelEnd{};
        t.active = t.anchor;
        m_state = kToolTextEntered;
    }
    void Caret(std::uint32_t position)
    {
        TextEdit().anchor.position = TextEdit().active.position = position;
        TextEdit().extAnchor.position = position;
    }

    ComposeFixture f;
    std::int16_t m_font = -1;
    std::int16_t m_state = kToolTextCaret;
    std::int32_t m_layerKey = 0;   // the layer of the objects the page has
    HWND m_window = 0;
    HSTORE m_defaults = 0;
};

TEST_F(TypingInStory, KeysAndAnInputMethodStringGoInAtTheCaretAndCompose)
{
    for (const char c : std::string("Hello "))
        Type(static_cast<std::uint8_t>(c));
    Commit(Korean("\xED\x95\x9C\xEA\xB8\x80"));   // 한글
    EXPECT_EQ(f.Text(), "Hello " + Korean("\xED\x95\x9C\xEA\xB8\x80"));
    EXPECT_EQ(f.Text(), std::string("Hello \xC7\xD1\xB1\xDB"));
    EXPECT_EQ(m_state, kToolTextCaret);
    EXPECT_EQ(+TextEdit().anchor.position, 10u);
    EXPECT_EQ(+TextEdit().active.position, 10u);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    // The caret stands in the block, right of where it stood after "Hello ".
    EXPECT_EQ(+TextEdit().anchor.blockId, +f.Blocks()[0].key);
    EXPECT_GT(+TextEdit().anchor.x, kBlock.left);
    EXPECT_LT(+TextEdit().anchor.x, kBlock.right);
    EXPECT_EQ(+TextEdit().anchor.edge, 1);
}

// The layout selection set by story positions, as a jump to text or a story window's return
// to the layout sets it: both ends in the story's block, found again on the page; bad ends
// leave the selection as it was.
TEST_F(TypingInStory, TheSelectionEndsAreSetByTheirStoryPositions)
{
    for (const char c : std::string("Hello world"))
        Type(static_cast<std::uint8_t>(c));
    const EditServices* edit = nullptr;
    ASSERT_EQ(GetServices(&edit), lc::kNoErr);
    ASSERT_EQ(edit->setTextSelEnds(f.StoryId(), 0, 6, 0, 11), lc::kNoErr);
    ASSERT_EQ(edit->locateTextSelection(), lc::kNoErr);
    std::uint32_t start = 0, length = 0;
    std::int32_t block = -1;
    GetTextSelRange(&start, &length, &block);
    EXPECT_EQ(start, 6u);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(block, f.Blocks()[0].key);
    EXPECT_GT(+TextEdit().active.x, +TextEdit().anchor.x);
    for (const auto& [first, last] : {std::pair{5, 2}, std::pair{-1, 3}}) {
        EXPECT_NE(edit->setTextSelEnds(f.StoryId(), 0, first, 0, last), lc::kNoErr);
        GetTextSelRange(&start, &length, &block);
        EXPECT_EQ(start, 6u);
        EXPECT_EQ(length, 5u);
    }
}

TEST_F(TypingInStory, APlacedGraphicGoesInAtTheCaretAndComposesInTheLine)
{
    for (const char c : std::string("ab"))
        Type(static_cast<std::uint8_t>(c));
    Caret(1);
    SEGMENT box{};
    box.flags = kSegKindBox | kSegSelected;
    box.bounds = ShortRect{0, 0, 120, 90};
    ASSERT_EQ(InsertInlineGraphicAtSelection(&box, &m_state), lc::kNoErr);
    EXPECT_EQ(f.Text(), std::string("a\x11" "b"));
    EXPECT_EQ(m_state, kToolTextCaret);
    EXPECT_EQ(+TextEdit().anchor.position, 2u) << "the caret moves on past the graphic";
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    StoryRunRecords records{};
    std::uint32_t piece = 0;
    ASSERT_EQ(GetRunSpecsAt(f.Story(), 1, 1, &records, &piece), lc::kNoErr);
    ASSERT_TRUE(HasInlineObject(records));
    SEGMENT held{};
    std::memcpy(&held, records.inlineObject + 4, sizeof held);
    EXPECT_EQ(GetSegKind(held), kSegKindBox);
    EXPECT_EQ(held.flags & kSegSelected, 0);
    // Typing after it takes the typing attributes, not the graphic's run.
    Type('c');
    EXPECT_EQ(f.Text(), std::string("a\x11" "cb"));
    ASSERT_EQ(GetRunSpecsAt(f.Story(), 2, 1, &records, &piece), lc::kNoErr);
    EXPECT_FALSE(HasInlineObject(records));

    // Refused objects leave text and caret as they were.
    SEGMENT group = box;
    group.flags = kSegKindGroup;
    EXPECT_EQ(InsertInlineGraphicAtSelection(&group, &m_state), kErrNotInlineKind);
    EXPECT_EQ(f.Text(), std::string("a\x11" "cb"));
    EXPECT_EQ(+TextEdit().anchor.position, 3u);
}

TEST_F(TypingInStory, BackspaceAndDeleteTakeADoubleByteCharacterWhole)
{
    Commit(Korean("\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4"));   // 가나다
    ASSERT_EQ(f.Text().size(), 6u);
    Type(8);
    EXPECT_EQ(f.Text(), Korean("\xEA\xB0\x80\xEB\x82\x98"));
    Caret(0);
    TextEditChange change{};
    ASSERT_EQ(BeginTextChange(&change, true, &m_state), lc::kNoErr);
    EXPECT_EQ(DeleteForward(&change, 1), lc::kNoErr);
    EXPECT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
    EXPECT_EQ(f.Text(), Korean("\xEB\x82\x98"));
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// A straight quote opens at the story start and after a space, closes after a letter.
TEST_F(TypingInStory, TypographersQuotesFollowTheCharacterBefore)
{
    CurrentPubChange()->settings.options1420 |= 0x0800;
    for (const char c : std::string("\"a\" 'b'"))
        Type(static_cast<std::uint8_t>(c));
    CurrentPubChange()->settings.options1420 &= static_cast<std::uint16_t>(~0x0800);
    EXPECT_EQ(Decode(f.Text(), "CP949"),
              "\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x98" "b\xE2\x80\x99");
}

// Nine bytes waiting, then a quote that becomes two: the burst holds all eleven, goes in with
// one insertion, and the characters after it come in the next burst.
TEST_F(TypingInStory, ABurstTakesAReplacedQuoteAtItsLimit)
{
    CurrentPubChange()->settings.options1420 |= 0x0800;
    QueueChars("aaaaaaaa\"bc");
    Type('a');
    CurrentPubChange()->settings.options1420 &= static_cast<std::uint16_t>(~0x0800);
    EXPECT_EQ(f.Text(), std::string("aaaaaaaaa\xA1\xB1" "bc"));
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, m_window, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// Input that is no text goes nowhere: a stale text block, a position past the story.
TEST_F(TypingInStory, BadInputChangesNothing)
{
    Commit(Korean("\xEA\xB0\x80"));
    LayoutEvent event{};
    event.kind = kLayoutEventImeText;
    event.story = 0x7FFF0001;   // no such block
    TypeTextKey(&event, &m_state);
    EXPECT_EQ(f.Text(), Korean("\xEA\xB0\x80"));
    TextSelEnd end{};
    end.position = 3;
    EXPECT_EQ(LocateSelEnd(f.Story(), &end), kErrPositionOutside);
    event.kind = kLayoutEventCursorKey;   // not a typing event
    event.part = 'x';
    TypeTextKey(&event, &m_state);
    EXPECT_EQ(f.Text(), Korean("\xEA\xB0\x80"));
}

// Typing at a click on empty space makes a story and its text block on the page; emptied
// again, the story goes with its block when editing ends.
TEST_F(TypingInStory, AStoryMadeAtAClickGoesWhenLeftEmpty)
{
    TextEditState& t = TextEdit();
    ClickOnEmptySpace();
    Type('H');
    ASSERT_EQ(m_state, kToolTextCaret);
    ASSERT_NE(t.selStoryId, -1);
    ASSERT_NE(t.selStoryId, f.StoryId());
    const std::int32_t storyId = t.selStoryId;
    EXPECT_EQ(StoryCharCount(t.selStory), 1u);
    const std::int32_t blockKey = FSIdAtIndex(t.selStory->lists[kSlotBlocks], 0);
    std::int32_t at = -1;
    SEGMENT block{};
    ASSERT_EQ(FindStoryTextBlock(storyId, blockKey, CurrentPub().pageObjects, &at, &block),
              lc::kNoErr);
    EXPECT_EQ(+block.bounds.left, 2000);
    EXPECT_EQ(+block.bounds.right, 6000);

    Type(8);
    EXPECT_EQ(StoryCharCount(t.selStory), 0u);
    LeaveTextEdit(&m_state);
    EXPECT_EQ(m_state, kToolTextIdle);
    EXPECT_EQ(t.selStory, nullptr);
    EXPECT_NE(FindStoryTextBlock(storyId, blockKey, CurrentPub().pageObjects, &at, &block),
              lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* gone = nullptr;
    EXPECT_NE(OpenStoryStorage(&ctx, storyId, 0, &gone), lc::kNoErr);
    if (gone) {
        EXPECT_EQ(CloseStoryStorage(gone), lc::kNoErr);
    }
}

// A caret waiting for its text block is placed again when the typing size changes: two of
// the new leadings deep at the same line top.
TEST_F(TypingInStory, ACaretWaitingForItsBlockFollowsTheTypingSize)
{
    ClickOnEmptySpace();
    const EditServices* edit = nullptr;
    ASSERT_EQ(GetServices(&edit), lc::kNoErr);
    edit->prepareCaretGeometry();
    const TextSelEnd before = TextEdit().anchor;
    ASSERT_GT(before.bottom, before.top);
    const lc::TypeSpec big = FontFixture::Spec(m_font, 360);
    edit->setTypingSpecs(reinterpret_cast<const std::uint8_t*>(&big), nullptr, nullptr);
    edit->prepareCaretGeometry();
    const TextSelEnd& after = TextEdit().anchor;
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom - after.top, 3 * (before.bottom - before.top));
    EXPECT_EQ(TextEdit().active.bottom, after.bottom);
    EXPECT_EQ(TextEdit().extAnchor.bottom, after.bottom);
}

// Outside text editing, a text block losing its story's last character takes the story and
// itself off the page; a story with characters left keeps both.
TEST_F(TypingInStory, AStoryWhoseLastCharacterGoesWithItsBlockGoesToo)
{
    for (const char* typed : {"H", "Hi"}) {
        SCOPED_TRACE(typed);
        TextEditState& t = TextEdit();
        ClickOnEmptySpace();
        for (const char* c = typed; *c; ++c)
            Type(static_cast<std::uint8_t>(*c));
        ASSERT_NE(t.selStoryId, -1);
        const std::int32_t storyId = t.selStoryId;
        const HSTORELIST blocks = t.selStory->lists[kSlotBlocks];
        const std::int32_t blockKey = FSIdAtIndex(blocks, 0);
        const TextBlockRef ref{FSGetListId(blocks), 0};
        LeaveTextEdit(&m_state);

        ASSERT_EQ(RemoveTextBlockEnd(ref, nullptr), lc::kNoErr);
        const bool kept = typed[1] != 0;
        std::int32_t at = -1;
        SEGMENT block{};
        EXPECT_EQ(FindStoryTextBlock(storyId, blockKey, CurrentPub().pageObjects, &at, &block) ==
                      lc::kNoErr,
                  kept);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story) == lc::kNoErr, kept);
        if (story) {
            EXPECT_EQ(StoryCharCount(story), 1u);
            EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        }
        // A story with text is never taken for an emptied one.
        if (kept) {
            EXPECT_EQ(DeleteEmptiedStory(&ctx, storyId), lc::kErrRefused);
        }
    }
}

// ---- the typing undo -------------------------------------------------------------------------

class TypingUndoTest : public TypingInStory {
protected:
    void SetUp() override
    {
        TypingInStory::SetUp();
        if (HasFatalFailure())
            return;
        Commit("Hello world");
        ASSERT_EQ(f.Text(), "Hello world");
        // Another operation: what was typed so far is final.
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    }
    void Select(std::uint32_t anchor, std::uint32_t active)
    {
        TextEdit().anchor.position = TextEdit().extAnchor.position = anchor;
        TextEdit().active.position = active;
        m_state = anchor == active ? kToolTextCaret : kToolTextRange;
    }
    void Keys(const std::string& keys)
    {
        for (const char c : keys)
            Type(static_cast<std::uint8_t>(c));
    }
    void Undo() { RunUndoHooks(&m_state); }
    static std::uint16_t Item()
    {
        return CurrentUndoItem().enabled ? CurrentUndoItem().stringId : std::uint16_t{0};
    }
    std::uint32_t Anchor() const { return TextEdit().anchor.position; }
    std::uint32_t Active() const { return TextEdit().active.position; }
};

// Every run of typing goes back whole to the text and selection it started from, and comes
// back again: typed over a word, Backspace into the text before it, Delete past the typed end,
// a Return, and several bursts in one run.
TEST_F(TypingUndoTest, UndoRestoresTheTextAndSelectionAndRedoRetypes)
{
    struct Case {
        const char* name;
        std::uint32_t anchor, active;
        const char* keys;   // \b Backspace; \x7F is sent as Clear (Delete forward)
        const char* typed;
    } const cases[] = {
        {"over a word", 6, 11, "there", "Hello there"},
        {"over a word selected backwards", 11, 6, "you", "Hello you"},
        {"backspace into earlier text", 11, 11, "\b\b\b\bnder", "Hello wnder"},
        {"delete past the typed end", 5, 5, "X\x7F\x7F\x7F", "HelloXrld"},
        {"a return between bursts", 5, 5, ",\r\bthere", "Hello,there world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.anchor, c.active);
        for (const char k : std::string(c.keys)) {
            if (k == '\x7F') {
                LayoutEvent event{};
                event.part = kClearCommand;
                TypeTextKey(&event, &m_state);
            } else {
                Type(static_cast<std::uint8_t>(k));
            }
        }
        ASSERT_EQ(f.Text(), c.typed);
        EXPECT_EQ(Item(), kUndoStringTyping);
        const std::uint32_t caret = Active();
        Undo();
        EXPECT_EQ(f.Text(), "Hello world");
        EXPECT_EQ(Anchor(), c.anchor);
        EXPECT_EQ(Active(), c.active);
        EXPECT_EQ(m_state, c.anchor == c.active ? kToolTextCaret : kToolTextRange);
        EXPECT_EQ(Item(), kRedoStringTyping);
        EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
        Undo();
        EXPECT_EQ(f.Text(), c.typed);
        EXPECT_EQ(Anchor(), caret);
        EXPECT_EQ(Active(), caret);
        EXPECT_EQ(Item(), kUndoStringTyping);
        Undo();
        EXPECT_EQ(f.Text(), "Hello world");
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
        EXPECT_EQ(+TypingUndo().undoStoryId, -1);
        EXPECT_EQ(TextEdit().undoStory, nullptr);
    }
}

// A scratch story holds the removed text while the record lives; the commit of another
// operation deletes it, and typing after that starts a new record.
TEST_F(TypingUndoTest, TheUndoStoryLivesOnTheScratchStoreUntilTheCommit)
{
    Select(6, 11);
    Keys("you");
    const std::int32_t id = TypingUndo().undoStoryId;
    ASSERT_NE(id, -1);
    PUBCONTEXT scratch{};
    ASSERT_EQ(ScratchPubContext(&scratch), lc::kNoErr);
    EXPECT_EQ(+scratch.store, +CurrentPub().defaultsStore);
    ASSERT_NE(TextEdit().undoStory, nullptr);
    EXPECT_EQ(StoryCharCount(TextEdit().undoStory), 5u);   // "world"
    // The undo story closed (as closing the selection's story does): the record stays and
    // opens its story again.
    ASSERT_EQ(ReleaseUndoStory(&TextEdit().undoStory, nullptr), lc::kNoErr);
    EXPECT_EQ(TextEdit().undoStory, nullptr);
    Keys("!");
    EXPECT_EQ(f.Text(), "Hello you!");
    Undo();
    EXPECT_EQ(f.Text(), "Hello world");

    ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    EXPECT_EQ(Item(), 0u);
    StoryStorage* gone = nullptr;
    EXPECT_NE(OpenStoryStorage(&scratch, id, 0, &gone), lc::kNoErr);
    if (gone) {
        EXPECT_EQ(CloseStoryStorage(gone), lc::kNoErr);
    }
    Select(0, 0);
    Keys("Oh ");
    Undo();
    EXPECT_EQ(f.Text(), "Hello world");   // only the new run

    // Leaving text edit makes the typing final: its story is no longer the selection's.
    Select(11, 11);
    Keys("!");
    TextEdit().selStory = nullptr;   // the fixture's storage stays the fixture's
    LeaveTextEdit(&m_state);
    EXPECT_EQ(Item(), 0u);
    EXPECT_EQ(+TypingUndo().undoStoryId, -1);
}

// A change away from where the typing left off cannot be folded into the record: the record
// starts again there, and an undo takes back only what was typed since.
TEST_F(TypingUndoTest, TypingElsewhereStartsTheRecordAgain)
{
    Select(11, 11);
    Keys("!!");
    Select(0, 0);
    Keys("Oh ");
    EXPECT_EQ(f.Text(), "Oh Hello world!!");
    Undo();
    EXPECT_EQ(f.Text(), "Hello world!!");
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// Nothing deleted or typed leaves no record; Clear of a range is undone and redone as
// 10237 and 10238.
TEST_F(TypingUndoTest, ClearIsItsOwnUndoableOperation)
{
    Select(0, 0);
    Type(8);   // Backspace at the story start
    EXPECT_EQ(Item(), 0u);
    EXPECT_EQ(+TypingUndo().undoStoryId, -1);

    Select(5, 11);
    DeleteSelectedText(&m_state);
    EXPECT_EQ(f.Text(), "Hello");
    EXPECT_EQ(m_state, kToolTextCaret);
    EXPECT_EQ(Item(), kUndoStringDeleteText);
    Undo();
    EXPECT_EQ(f.Text(), "Hello world");
    EXPECT_EQ(Anchor(), 5u);
    EXPECT_EQ(Active(), 11u);
    EXPECT_EQ(Item(), kRedoStringDeleteText);
    Undo();
    EXPECT_EQ(f.Text(), "Hello");
    EXPECT_EQ(Item(), kUndoStringDeleteText);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// A range holding link spans goes span by span from its end; the first failure ends the
// deletion, is answered, and the change still ends balanced.
TEST_F(TypingUndoTest, ALinkSpanDeletionStopsAtTheFirstFailure)
{
    static int calls = 0;
    calls = 0;
    HyperlinkServices links = NeutralHyperlinks();
    links.rangeHasLinkMarkers = [](HSTORE, std::int32_t, std::uint32_t, std::uint32_t) {
        return true;
    };
    // Spans [8, end) and then [start, 8); the store fails from the second span on.
    links.deleteTextLinks = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t end,
                               std::uint32_t* piece, std::int16_t* open) -> lc::ErrCode {
        ++calls;
        *open = 0;
        *piece = end > 8 ? 8 : start;
        if (end <= 8)
            FSFaults().Arm(1, lc::FaultRepeat::FromThenOn);
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    Select(2, 11);
    TextEditChange change{};
    ASSERT_EQ(BeginTextChange(&change, true, &m_state), lc::kNoErr);
    const lc::ErrCode err = DeleteTextSpans(&change, 2, 9, SpanCaller::Clear);
    EXPECT_GT(FSFaults().Disarm(), 0);
    EXPECT_NE(err, lc::kNoErr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
    EXPECT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
    EXPECT_EQ(f.Text(), "Hello wo");
    EXPECT_EQ(Active(), 8u);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// After a link-aware deletion the change goes on behind the start marker of the link that
// follows the range (Clear, Backspace and Delete); typing inserts in front of it.
TEST_F(TypingUndoTest, ADeletionBeforeALinkStartGoesOnBehindTheMarker)
{
    HyperlinkServices links = NeutralHyperlinks();
    links.rangeHasLinkMarkers = [](HSTORE, std::int32_t, std::uint32_t, std::uint32_t) {
        return true;
    };
    links.deleteTextLinks = [](HSTORE, std::int32_t, std::uint32_t start, std::uint32_t,
                               std::uint32_t* piece, std::int16_t* open) -> lc::ErrCode {
        *open = 0;
        *piece = start;   // no link span inside the range
        return lc::kNoErr;
    };
    // After "llo" goes, a link starts at position 2.
    links.isSourceMarkerAt = [](HSTORE, std::int32_t, std::uint32_t offset) { return offset == 2; };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    struct Case {
        SpanCaller caller;
        std::uint32_t caret;
    } const cases[] = {
        {SpanCaller::Clear, 3},
        {SpanCaller::DeleteKeys, 3},
        {SpanCaller::UndoTyping, 3},
        {SpanCaller::Typing, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.caller));
        Select(2, 5);
        TextEditChange change{};
        ASSERT_EQ(BeginTextChange(&change, c.caller != SpanCaller::Clear, &m_state), lc::kNoErr);
        EXPECT_EQ(DeleteTextSpans(&change, 2, 3, c.caller), lc::kNoErr);
        EXPECT_EQ(change.position, c.caret);
        EXPECT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
        EXPECT_EQ(f.Text(), "He world");
        EXPECT_EQ(Active(), c.caret);
        EXPECT_EQ(Anchor(), c.caret);
        EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
        // The text as it was for the next case.
        Select(2, 2);
        Keys("llo");
        ASSERT_EQ(f.Text(), "Hello world");
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    }
    EXPECT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
}

// Another story's text goes in without its anchor and link-start markers, and the story it came
// from keeps them: a clipboard story gives the same text at every paste.
TEST_F(TypingUndoTest, AnotherStorysTextComesInWithoutItsAnchorAndLinkStartMarkers)
{
    static std::int32_t sourceId = -1;
    static std::int32_t targetId = -1;
    StoryStorage* source = nullptr;
    ASSERT_EQ(CreateStory(&f.Story()->context, &source), lc::kNoErr);
    sourceId = source->storyId;
    targetId = f.Story()->storyId;
    const TextEditState& t = TextEdit();
    // "ab", an anchor, "c", a link start, "d".
    for (const char* piece : {"ab", "", "c", "", "d"}) {
        const lc::ErrCode err =
            *piece != 0 ? InsertTextWithRuns(source, -2, static_cast<std::uint16_t>(std::strlen(piece)),
                                             piece, t.typingTypeSpec, t.typingParaSpec,
                                             t.typingTabSpec, nullptr, nullptr)
                        : InsertLinkMarker(source, t.typingTypeSpec, t.typingParaSpec,
                                           t.typingTabSpec, 0xFFFF, -1, 0, 8);
        ASSERT_EQ(err, lc::kNoErr);
    }
    ASSERT_EQ(StoryCharCount(source), 6u);
    // The source's markers at 2 and 4; copied in at 5 they lie at 7 and 9.
    HyperlinkServices links = NeutralHyperlinks();
    links.isAnchorMarkerAt = [](HSTORE, std::int32_t story, std::uint32_t offset) {
        return (story == sourceId && offset == 2) || (story == targetId && offset == 7);
    };
    links.isSourceMarkerAt = [](HSTORE, std::int32_t story, std::uint32_t offset) {
        return (story == sourceId && offset == 4) || (story == targetId && offset == 9);
    };
    // What is left of the links in the pasted text is made dead.
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> dead;
    dead.clear();
    links.markDeadLinkMarkers = [](StoryStorage*, std::uint32_t first, std::uint32_t last) {
        dead.emplace_back(first, last);
        return 0u;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    Select(5, 5);
    TextEditChange change{};
    ASSERT_EQ(BeginTextChange(&change, false, &m_state), lc::kNoErr);
    EXPECT_EQ(InsertTextOfStory(&change, source, false), lc::kNoErr);
    EXPECT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
    EXPECT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
    EXPECT_EQ(f.Text(), "Helloabcd world");
    EXPECT_EQ(Active(), 9u);
    EXPECT_EQ(dead, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 9}}));
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    // The source is as it was, markers and all.
    EXPECT_EQ(StoryCharCount(source), 6u);
    std::string kept(6, '\0');
    ASSERT_EQ(FSReadBytes(source->lists[kSlotChars], 0, 6, kept.data()), lc::kNoErr);
    EXPECT_EQ(kept, std::string("ab\x12" "c\x12" "d"));
    const PUBCONTEXT ctx = source->context;
    EXPECT_EQ(CloseStoryStorage(source), lc::kNoErr);
    EXPECT_EQ(DeleteStory(&ctx, sourceId), lc::kNoErr);
}

// Undo of a deletion puts the deleted link markers back with the text, anchors and link starts
// too (text from another story leaves those behind), and asks for their links to come back
// over the text as it now stands.
TEST_F(TypingUndoTest, UndoOfADeletionPutsTheLinkMarkersBack)
{
    static StoryStorage* story = nullptr;
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> restored;
    story = f.Story();
    restored.clear();
    const TextEditState& t = TextEdit();
    // An anchor before "world" and a link start before "Hello".
    for (const std::int32_t at : {6, 0})
        ASSERT_EQ(InsertLinkSourceMarker(f.Story(), t.typingTypeSpec, t.typingParaSpec,
                                         t.typingTabSpec, at, 0xFFFF, -1, -1, -1, 0, 9,
                                         at == 0 ? std::uint8_t{9} : std::uint8_t{10}),
                  lc::kNoErr);
    ASSERT_EQ(f.Text(), "\x12Hello \x12world");
    HyperlinkServices links = NeutralHyperlinks();
    links.isAnchorMarkerAt = [](HSTORE, std::int32_t, std::uint32_t offset) {
        return IsLinkMarkerAt(story, static_cast<std::int32_t>(offset));
    };
    links.isSourceMarkerAt = links.isAnchorMarkerAt;
    links.restoreTextLinks = [](StoryStorage* in, std::uint32_t first, std::uint32_t last) {
        EXPECT_EQ(in, story);
        restored.emplace_back(first, last);
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    struct Case {
        const char* what;
        std::uint32_t anchor, active;
        bool clear;   // Clear, else Backspace
        const char* deleted;
    } const cases[] = {
        {"the anchor and its word, cleared", 7, 13, true, "\x12Hello "},
        {"all of it, cleared", 0, 13, true, ""},
        {"the link start, backspaced", 0, 3, false, "llo \x12world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restored.clear();
        Select(c.anchor, c.active);
        if (c.clear)
            DeleteSelectedText(&m_state);
        else
            Type(8);
        EXPECT_EQ(f.Text(), c.deleted);
        Undo();
        EXPECT_EQ(f.Text(), "\x12Hello \x12world");
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(restored[0].first, c.anchor);
        EXPECT_EQ(restored[0].second, c.active);
        EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
        ASSERT_EQ(CommitUndo(nullptr), lc::kNoErr);
    }
    EXPECT_EQ(RegisterServices(NeutralHyperlinks()), lc::kNoErr);
}

// A recomposition for typed keys takes the characters typed meanwhile into the type-ahead
// (a Backspace taking back the one before it); one for other changes leaves them waiting.
TEST_F(TypingInStory, CompositionForKeysHandsCharactersTypedMeanwhileToTheTypeAhead)
{
    Commit("Hello world");
    for (const std::uint16_t mode : {std::uint16_t{1}, std::uint16_t{0}}) {
        SCOPED_TRACE(mode);
        TypeAhead().Reset();
        QueueChars("ab\bc");
        TextEditChange change{};
        ASSERT_EQ(BeginTextChange(&change, true, &m_state), lc::kNoErr);
        ASSERT_EQ(InsertTextString(&change, "!", 1), lc::kNoErr);
        ASSERT_EQ(RecomposeTextChange(&change, mode), lc::kNoErr);
        ASSERT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
        std::string ring;
        for (std::uint8_t c = 0; TypeAhead().Pop(&c);)
            ring += static_cast<char>(c);
        std::string queued;
        for (MSG msg{}; PeekMessageA(&msg, m_window, WM_CHAR, WM_CHAR, PM_REMOVE);)
            queued += static_cast<char>(msg.wParam);
        EXPECT_EQ(ring, mode == 1 ? "ac" : "");
        EXPECT_EQ(queued, mode == 1 ? "" : "ab\bc");
    }
}

// All the text of a story of several lines deleted in one step: the story composes empty and
// takes typing again.
TEST_F(TypingInStory, AStoryOfSeveralLinesEmptiedComposesAndTakesTypingAgain)
{
    Commit("Head\rBody\rMore");
    TextEdit().anchor.position = TextEdit().extAnchor.position = 0;
    TextEdit().active.position = 14;
    m_state = kToolTextRange;
    TextEditChange change{};
    ASSERT_EQ(BeginTextChange(&change, true, &m_state), lc::kNoErr);
    EXPECT_EQ(DeleteBackward(&change, 1), lc::kNoErr);
    EXPECT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
    EXPECT_EQ(f.Text(), "");
    EXPECT_EQ(m_state, kToolTextCaret);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    Type('x');
    EXPECT_EQ(f.Text(), "x");
    EXPECT_EQ(+TextEdit().active.position, 1u);
    EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
}

// A Return at the end of a paragraph starts a paragraph of the style's next style, with the
// caret in it; a style whose next style is none gives no style; one that is its own next
// style, or a Return inside a paragraph, keeps the style.
TEST_F(TypingInStory, AReturnStartsAParagraphOfTheNextStyle)
{
    HSTORELIST styles = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, f.Fonts().StyleListId(), 1, &styles), lc::kNoErr);
    auto addStyle = [&](std::uint16_t flags) {
        std::uint8_t* record = nullptr;
        EXPECT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
        lc::StoreLE16(record, flags);
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
        lc::StoreLE32(record + kStyleParaSpecAt + 6, static_cast<std::uint32_t>(key));
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
        lc::IgnoreCode(FSReleaseElement(styles), "test");
        return key;
    };
    auto setNext = [&](std::int32_t key, std::int32_t next) {
        const std::int32_t at = FSIndexOfId(styles, key);
        ASSERT_GE(at, 0);
        std::uint8_t* record = FSLockElement(styles, at, 1);
        ASSERT_NE(record, nullptr);
        lc::StoreLE32(record + kStyleNextAt, static_cast<std::uint32_t>(next));
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
        lc::IgnoreCode(FSReleaseElement(styles), "test");
    };
    const std::int32_t head = addStyle(0);
    const std::int32_t body = addStyle(0);
    const std::int32_t plain = addStyle(kStyleNextNone);
    setNext(head, body);
    setNext(body, body);
    setNext(plain, kNoStyleKey);
    lc::IgnoreCode(FSCloseList(styles), "test");

    struct Case {
        std::int32_t style;
        std::uint32_t caret;
        std::int32_t newStyle;
        const char* text;
    } const cases[] = {
        {head, 4, body, "Head\r\rBody"},
        {plain, 4, kNoStyleKey, "Head\r\rBody"},
        {body, 4, body, "Head\r\rBody"},
        {head, 2, head, "He\rad\rBody"},   // inside the paragraph
        {head, 8, head, "Head\rBod\ry"},   // before the last character
        {head, 9, body, "Head\rBody\r"},   // at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        TextEditChange change{};
        Caret(0);
        ASSERT_EQ(BeginTextChange(&change, true, &m_state), lc::kNoErr);
        ASSERT_EQ(DeleteForward(&change, StoryCharCount(f.Story())), lc::kNoErr);
        lc::StoreLE32(TextEdit().typingParaSpec + 6, static_cast<std::uint32_t>(c.style));
        ASSERT_EQ(InsertTextString(&change, "Head\rBody", 9), lc::kNoErr);
        ASSERT_EQ(EndTextChange(&change, &m_state), lc::kNoErr);
        Caret(c.caret);
        Type(13);
        EXPECT_EQ(f.Text(), c.text);
        EXPECT_EQ(+TextEdit().active.position, c.caret + 1);
        // What is typed next takes the new paragraph's style; inside the text its mark has it.
        EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(TextEdit().typingParaSpec + 6)),
                  c.newStyle);
        lc::ParaSpec para{};
        ASSERT_EQ(GetParaSpecsAt(f.Story(), static_cast<std::int32_t>(c.caret + 1), &para,
                                 nullptr),
                  lc::kNoErr);
        if (c.caret + 1 < f.Text().size()) {
            EXPECT_EQ(+para.styleKey, c.newStyle);
        }
        EXPECT_TRUE(f.CheckInvariants()) << f.Dump();
    }
}

// ---- clicks, cursor keys and Select All -----------------------------------------------------

class ClickingInStory : public TypingInStory {
protected:
    void SetUp() override
    {
        TypingInStory::SetUp();
        if (HasFatalFailure())
            return;
        // Two paragraphs; the first wraps over several lines of the narrow block.
        Commit(Korean("\xED\x95\x9C\xEA\xB8\x80") + " Hello world, typed in a narrow block" +
                      " of the page \r" + "Second");
        ASSERT_EQ(m_state, kToolTextCaret);
        std::int32_t at = -1;
        ASSERT_EQ(FindStoryTextBlock(f.StoryId(), f.Blocks()[0].key, CurrentPub().pageObjects,
                                     &at, &m_block),
                  lc::kNoErr);
        m_index = at;
    }
    // Where position `p` is located (its caret x and line).
    TextSelEnd Located(std::uint32_t p)
    {
        TextSelEnd end{};
        end.position = p;
        EXPECT_EQ(LocateSelEnd(f.Story(), &end), lc::kNoErr);
        return end;
    }
    // A press at page point (x, y) on the block.
    LayoutEvent ClickEvent(std::int16_t x, std::int16_t y, std::uint16_t flags = 0) const
    {
        LayoutEvent event{};
        event.kind = kHitBody;
        event.flags = flags;
        event.x = x;
        event.y = y;
        event.pos.index = m_index;
        return event;
    }
    void ClickAt(std::int16_t x, std::int16_t y, std::uint16_t flags = 0)
    {
        LayoutEvent event = ClickEvent(x, y, flags);
        TrackTextClick(&event, &m_state, 0);
    }
    void Key(std::uint16_t code, bool shift = false)
    {
        LayoutEvent event{};
        event.kind = kLayoutEventCursorKey;
        event.part = code;
        event.flags = shift ? kLayoutFlagShift : 0;
        DoTextCursorKey(&event, &m_state);
    }
    // A publication window and its view as large as the page's text, the caret clicked in
    // after position 9.
    void CaretInLargeView()
    {
        QueueChars("");
        ASSERT_TRUE(MoveWindow(m_window, 0, 0, 12000, 16000, FALSE));
        CurrentPubChange()->viewGeometry.viewRect = ShortRect(0, 0, 12000, 16000);
        const TextSelEnd at = Located(9);
        ClickAt(static_cast<std::int16_t>(at.x + 1), static_cast<std::int16_t>(at.top + 1));
    }
    std::uint32_t Anchor() { return TextEdit().anchor.position; }
    std::uint32_t Active() { return TextEdit().active.position; }

    SEGMENT m_block{};
    std::int32_t m_index = -1;
};

TEST_F(ClickingInStory, AClickFindsTheBoundaryNearestItAndTheCaretStandsThere)
{
    // After the Hangul syllable 한 (2 bytes) and after "Hel" on the same line.
    for (const std::uint32_t p : {2u, 4u, 8u}) {
        const TextSelEnd want = Located(p);
        ClickAt(static_cast<std::int16_t>(want.x + 1), static_cast<std::int16_t>(want.top + 1));
        EXPECT_EQ(m_state, kToolTextCaret);
        EXPECT_EQ(Anchor(), p);
        EXPECT_EQ(Active(), p);
        EXPECT_EQ(+TextEdit().anchor.x, +want.x);
    }
    // The x positions grow along the line; a syllable is wider than a Latin letter.
    EXPECT_LT(Located(2).x, Located(4).x);
    EXPECT_GT(Located(2).x - Located(0).x, Located(8).x - Located(7).x);
    // Above the text: the block's start; below it: the block's end.
    ClickAt(m_block.bounds.left, static_cast<std::int16_t>(m_block.bounds.top - 10));
    EXPECT_EQ(Anchor(), 0u);
    ClickAt(m_block.bounds.left, static_cast<std::int16_t>(m_block.bounds.bottom - 10));
    EXPECT_EQ(Anchor(), StoryCharCount(f.Story()));
}

TEST_F(ClickingInStory, DoubleAndTripleClicksSelectTheWordAndTheParagraph)
{
    const std::string text = f.Text();
    const auto hello = static_cast<std::uint32_t>(text.find("Hello"));
    const TextSelEnd in = Located(hello + 2);
    ClickAt(static_cast<std::int16_t>(in.x + 1), static_cast<std::int16_t>(in.top + 1),
            kLayoutFlagDouble);
    EXPECT_EQ(m_state, kToolTextRange);
    EXPECT_EQ(Anchor(), hello);
    EXPECT_EQ(Active(), hello + 5);
    ClickAt(static_cast<std::int16_t>(in.x + 1), static_cast<std::int16_t>(in.top + 1),
            kLayoutFlagTriple);
    EXPECT_EQ(Anchor(), 0u);
    EXPECT_EQ(Active(), static_cast<std::uint32_t>(text.find('\r') + 1));
    // Shift-click: the range runs from the anchor to the click.
    ClickAt(static_cast<std::int16_t>(in.x + 1), static_cast<std::int16_t>(in.top + 1));
    const TextSelEnd later = Located(hello + 4);
    ClickAt(static_cast<std::int16_t>(later.x + 1), static_cast<std::int16_t>(later.top + 1),
            kLayoutFlagShift);
    EXPECT_EQ(m_state, kToolTextRange);
    EXPECT_EQ(Anchor(), hello + 2);
    EXPECT_EQ(Active(), hello + 4);
}

// A drag after a double click takes whole words, keeping the first word selected when it
// turns back past it; after a triple click whole paragraphs; outside every block nothing moves.
TEST_F(ClickingInStory, DraggingAfterADoubleOrTripleClickGoesByTheUnit)
{
    const std::string text = f.Text();
    const auto hello = static_cast<std::uint32_t>(text.find("Hello"));
    const auto typed = static_cast<std::uint32_t>(text.find("typed"));
    const auto narrow = static_cast<std::uint32_t>(text.find("narrow"));
    const TextSelEnd in = Located(typed + 2);
    ClickAt(static_cast<std::int16_t>(in.x + 1), static_cast<std::int16_t>(in.top + 1),
            kLayoutFlagDouble);
    ASSERT_EQ(Anchor(), typed);
    ASSERT_EQ(Active(), typed + 5);
    auto dragTo = [&](std::uint32_t position) {
        const TextSelEnd at = Located(position);
        DragTextSelection(ShortPoint(static_cast<std::int16_t>(at.x + 1),
                                     static_cast<std::int16_t>(at.top + 1)),
                          &m_state);
    };
    dragTo(narrow + 2);                       // into "narrow": to its end
    EXPECT_EQ(Anchor(), typed);
    EXPECT_EQ(Active(), narrow + 6);
    dragTo(hello + 2);                        // back into "Hello": "typed" stays selected
    EXPECT_EQ(Anchor(), typed + 5);
    EXPECT_EQ(Active(), hello);
    EXPECT_EQ(m_state, kToolTextRange);
    dragTo(typed + 3);                        // into the first word again: just that word
    EXPECT_EQ(std::min(Anchor(), Active()), typed);
    EXPECT_EQ(std::max(Anchor(), Active()), typed + 5);
    const std::uint32_t before = Active();
    DragTextSelection(ShortPoint(20000, 20000), &m_state);   // outside every block
    EXPECT_EQ(Active(), before);

    ClickAt(static_cast<std::int16_t>(in.x + 1), static_cast<std::int16_t>(in.top + 1),
            kLayoutFlagTriple);
    const auto second = static_cast<std::uint32_t>(text.find('\r') + 1);
    ASSERT_EQ(Anchor(), 0u);
    ASSERT_EQ(Active(), second);
    dragTo(second + 2);                       // into the second paragraph: to its end
    EXPECT_EQ(Anchor(), 0u);
    EXPECT_EQ(Active(), static_cast<std::uint32_t>(text.size()));
}

// A point is on the selection inside the highlighted rectangles only: on one line between the
// two carets; over two lines from the first caret on and up to the last caret.
TEST_F(ClickingInStory, APointIsInTheSelectionOnlyOnTheHighlightedText)
{
    const std::string text = f.Text();
    const auto hello = static_cast<std::uint32_t>(text.find("Hello"));
    const TextSelEnd a = Located(hello);
    const TextSelEnd b = Located(hello + 5);
    ASSERT_EQ(a.top, b.top);
    TextEdit().anchor = TextEdit().extAnchor = a;
    TextEdit().active = b;
    auto at = [](std::int32_t x, std::int32_t y) {
        return ShortPoint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    };
    const std::int16_t mid = static_cast<std::int16_t>((a.top + a.bottom) / 2);
    EXPECT_TRUE(IsPagePointInTextSelection(at((a.x + b.x) / 2, mid)));
    EXPECT_FALSE(IsPagePointInTextSelection(at(b.x + 10, mid)));
    EXPECT_FALSE(IsPagePointInTextSelection(at(a.x - 10, mid)));
    EXPECT_FALSE(IsPagePointInTextSelection(at((a.x + b.x) / 2, a.bottom + 10)));

    // Over two lines: the first line right of its caret, the last line left of its caret.
    const auto second = static_cast<std::uint32_t>(text.find('\r') + 1);
    const TextSelEnd last = Located(second + 3);
    ASSERT_EQ(last.top, a.bottom);   // the next line
    TextEdit().active = last;
    EXPECT_TRUE(IsPagePointInTextSelection(at(kBlock.right - 10, mid)));
    EXPECT_FALSE(IsPagePointInTextSelection(at(a.x - 10, mid)));
    EXPECT_TRUE(IsPagePointInTextSelection(at(kBlock.left + 10, a.bottom + 10)));
    EXPECT_FALSE(IsPagePointInTextSelection(at(kBlock.left + 10, last.bottom + 10)));
    EXPECT_TRUE(IsPagePointInTextSelection(at(last.x - 5, (last.top + last.bottom) / 2)));
    EXPECT_FALSE(IsPagePointInTextSelection(at(last.x + 50, (last.top + last.bottom) / 2)));
    // A caret is no selection.
    TextEdit().active = a;
    EXPECT_FALSE(IsPagePointInTextSelection(at(a.x, mid)));
}

TEST_F(ClickingInStory, CursorKeysMoveByCharacterLineAndStory)
{
    Caret(0);
    TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = Located(0);
    struct Step {
        std::uint16_t code;
        bool shift;
        std::uint32_t anchor, active;
        std::int16_t state;
    } const steps[] = {
        {kKeyCharRight, false, 2, 2, kToolTextCaret},    // over a whole syllable
        {kKeyCharRight, false, 4, 4, kToolTextCaret},
        {kKeyCharLeft, false, 2, 2, kToolTextCaret},
        {kKeyCharRight, true, 2, 4, kToolTextRange},     // Shift extends
        {kKeyCharLeft, true, 2, 2, kToolTextCaret},      // back to the anchor: a caret again
        {kKeyStoryEnd, false, 0, 0, kToolTextCaret},     // filled in below
        {kKeyStoryStart, false, 0, 0, kToolTextCaret},
        {kKeyNothing, false, 0, 0, kToolTextCaret},
        {19, false, 0, 0, kToolTextCaret},               // refused: nothing moves
        {21, false, 0, 0, kToolTextCaret},
    };
    const std::uint32_t end = StoryCharCount(f.Story());
    for (const Step& s : steps) {
        Key(s.code, s.shift);
        const std::uint32_t want = s.code == kKeyStoryEnd ? end : s.active;
        EXPECT_EQ(Active(), want) << "code " << s.code;
        EXPECT_EQ(Anchor(), s.code == kKeyStoryEnd ? end : s.anchor) << "code " << s.code;
        EXPECT_EQ(m_state, s.state) << "code " << s.code;
    }
}

// Block start and end keys go to the ends of the text block the end stands in.
TEST_F(TypingInStory, BlockKeysGoToTheEndsOfTheBlock)
{
    // Committed as one input-method string of more than 1,000 bytes, which goes in whole.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Words flowing on into the next block of the thread. ";
    Commit(text);
    ASSERT_EQ(f.Text(), text);
    // A second block takes what the first cannot hold.
    f.AddBlock(0, ShortRect(kBlock.left, kBlock.bottom + 100, kBlock.right, kBlock.bottom + 9000));
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const std::vector<StoryBlockRecord> blocks = f.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const std::uint32_t first = blocks[0].charCount;
    ASSERT_GT(first, 0u);
    ASSERT_GT(+blocks[1].charCount, 0);
    struct Case {
        std::uint32_t from;
        std::uint16_t code;
        std::uint32_t to;
    } const cases[] = {
        {first + 20, kKeyBlockStart, first},
        {first + 20, kKeyBlockEnd, first + blocks[1].charCount},
        {10, kKeyBlockStart, 0},
        {10, kKeyBlockEnd, first},
    };
    for (const Case& c : cases) {
        TextSelEnd end{};
        end.position = c.from;
        ASSERT_EQ(LocateSelEnd(f.Story(), &end), lc::kNoErr);
        TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = end;
        m_state = kToolTextCaret;
        LayoutEvent event{};
        event.kind = kLayoutEventCursorKey;
        event.part = c.code;
        DoTextCursorKey(&event, &m_state);
        EXPECT_EQ(+TextEdit().active.position, c.to) << c.from << " key " << c.code;
        EXPECT_EQ(m_state, kToolTextCaret);
    }
}

// Line moves keep the column: ten moves down and back up come back to the same position.
TEST_F(ClickingInStory, LineMovesKeepTheGoalColumn)
{
    const TextSelEnd start = Located(9);
    ClickAt(static_cast<std::int16_t>(start.x + 1), static_cast<std::int16_t>(start.top + 1));
    ASSERT_EQ(Anchor(), 9u);
    const std::int16_t goal = TextEdit().goalX;
    std::vector<std::int16_t> tops;
    for (int i = 0; i < 10; ++i) {
        Key(kKeyLineDown);
        tops.push_back(TextEdit().active.top);
        EXPECT_EQ(TextEdit().goalX, goal) << i;
    }
    EXPECT_GT(tops.back(), start.top);
    for (int i = 0; i < 10 && TextEdit().active.top > start.top; ++i)
        Key(kKeyLineUp);
    EXPECT_EQ(+TextEdit().active.top, +start.top);
    EXPECT_LE(std::abs(TextEdit().active.x - start.x), 120);   // the nearest boundary
}

TEST_F(ClickingInStory, SelectAllTakesTheStoryAndLeavesACaretInAnEmptyOne)
{
    EXPECT_EQ(SelectAllText(&m_state, true), lc::kNoErr);
    EXPECT_EQ(m_state, kToolTextRange);
    EXPECT_EQ(Anchor(), 0u);
    EXPECT_EQ(Active(), StoryCharCount(f.Story()));
    Type(8);   // the whole story goes
    EXPECT_EQ(StoryCharCount(f.Story()), 0u);
    EXPECT_EQ(SelectAllText(&m_state, true), lc::kNoErr);
    EXPECT_EQ(m_state, kToolTextCaret);
}

}  // namespace

namespace {

// The reasons of the alerts shown, taken as a plug-in call takes them (no dialog is shown).
std::vector<std::int16_t>& Alerts()
{
    static std::vector<std::int16_t> reasons;
    return reasons;
}

// Input that names no text is refused with its alert and moves nothing: a press on an object
// that is no text block of the page, key codes 19 and above 20, a code-0 position past the
// story or before it.
TEST_F(ClickingInStory, BadClicksAndKeysAreRefusedWithTheirAlert)
{
    Alerts().clear();
    AlertHooks hooks;
    hooks.plugin.inCall = [] { return true; };
    hooks.plugin.setError = [](const char*, std::int16_t reason) { Alerts().push_back(reason); };
    hooks.plugin.showErrorAlert = [] { return false; };
    SetAlertHooks(hooks);
    const std::uint32_t length = StoryCharCount(f.Story());
    TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = Located(4);
    struct Case {
        const char* what;
        std::uint16_t code;        // a cursor key, or 0xFFFF for a click on object `index`
        std::int32_t textPos;      // the code-0 position
        std::int32_t index;
    } const cases[] = {
        {"key 19", 19, 0, 0},
        {"key 21", 21, 0, 0},
        {"key 300", 300, 0, 0},
        {"position past the story", kKeyToPosition, static_cast<std::int32_t>(length) + 1, 0},
        {"position before the story", kKeyToPosition, -1, 0},
        {"click past the page's objects", 0xFFFF, 0, 0x7FFF},
        {"click on no object", 0xFFFF, 0, -1},
    };
    for (const Case& c : cases) {
        Alerts().clear();
        if (c.code == 0xFFFF) {
            TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = Located(4);
            // Text edit of the story, its storage (the fixture's own) not open for the edit.
            TextEdit().selStory = nullptr;
            m_state = kToolTextCaret;
            LayoutEvent event{};
            event.kind = kHitBody;
            event.x = m_block.bounds.left;
            event.y = m_block.bounds.top;
            event.pos.index = c.index;
            TrackTextClick(&event, &m_state, 0);
            ASSERT_EQ(Alerts().size(), 1u) << c.what;
            EXPECT_EQ(Alerts()[0], kErrPositionOutside) << c.what;
            // A failed click ends text editing.
            EXPECT_EQ(TextEdit().selStoryId, -1) << c.what;
            TextEdit().selStoryId = f.StoryId();
            TextEdit().selStory = f.Story();
            continue;
        }
        LayoutEvent event{};
        event.kind = kLayoutEventCursorKey;
        event.part = c.code;
        event.textPos = c.textPos;
        DoTextCursorKey(&event, &m_state);
        ASSERT_EQ(Alerts().size(), 1u) << c.what;
        EXPECT_EQ(Alerts()[0], kErrPositionOutside) << c.what;
        EXPECT_EQ(Anchor(), 4u) << c.what;
        EXPECT_EQ(Active(), 4u) << c.what;
        EXPECT_EQ(m_state, kToolTextCaret) << c.what;
    }
    EXPECT_EQ(StoryCharCount(f.Story()), length);
    SetAlertHooks(AlertHooks{});
}

}  // namespace

namespace {

// Sentence keys go from sentence start to sentence start: after a sentence-ending mark and
// the spaces after it, at a paragraph mark and after it, and to the text's ends.
TEST_F(TypingInStory, SentenceKeysGoFromSentenceToSentence)
{
    const std::string text = "One two. Three four! Five?  Six\rSeven";
    Commit(text);
    ASSERT_EQ(f.Text(), text);
    const auto at = [&](const char* word) { return static_cast<std::uint32_t>(text.find(word)); };
    struct Case {
        std::uint32_t from;
        std::uint16_t code;
        std::uint32_t to;
    } const cases[] = {
        {0, kKeySentenceRight, at("Three")},
        {at("Three"), kKeySentenceRight, at("Five")},
        {at("four"), kKeySentenceRight, at("Five")},
        {at("Five"), kKeySentenceRight, at("Six")},              // two spaces after the mark
        {at("Six"), kKeySentenceRight, at("\r")},                // the paragraph mark
        {at("\r"), kKeySentenceRight, at("Seven")},
        {at("Seven"), kKeySentenceRight, static_cast<std::uint32_t>(text.size())},
        {static_cast<std::uint32_t>(text.size()), kKeySentenceRight, static_cast<std::uint32_t>(text.size())},
        {at("four") + 2, kKeySentenceLeft, at("Three")},
        {at("Three"), kKeySentenceLeft, 0},
        {at("Seven") + 3, kKeySentenceLeft, at("Seven")},
        {0, kKeySentenceLeft, 0},
    };
    for (const Case& c : cases) {
        TextSelEnd end{};
        end.position = c.from;
        ASSERT_EQ(LocateSelEnd(f.Story(), &end), lc::kNoErr);
        TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = end;
        m_state = kToolTextCaret;
        LayoutEvent event{};
        event.kind = kLayoutEventCursorKey;
        event.part = c.code;
        DoTextCursorKey(&event, &m_state);
        EXPECT_EQ(+TextEdit().active.position, c.to) << c.from << " key " << c.code;
        EXPECT_EQ(+TextEdit().anchor.position, c.to) << c.from << " key " << c.code;
    }
    // A mark inside a word ends no sentence.
    std::int16_t ends = 1;
    EXPECT_EQ(IsSentenceEnd(f.Story(), static_cast<std::int32_t>(at("two")), &ends), lc::kNoErr);
    EXPECT_EQ(ends, 0);
}

// A character step never stops between a link marker and the character after it, nor inside
// a double-byte character.
TEST_F(TypingInStory, ACharacterStepTakesALinkMarkerWithItsCharacter)
{
    Commit("ab");
    const TextEditState& t = TextEdit();
    ASSERT_EQ(InsertLinkMarker(f.Story(), t.typingTypeSpec, t.typingParaSpec, t.typingTabSpec,
                               0xFFFF, -1, 0, 8),
              lc::kNoErr);
    const std::string tail = "c" + Korean("\xEA\xB0\x80") + "d";
    ASSERT_EQ(InsertTextWithRuns(f.Story(), -2, static_cast<std::uint16_t>(tail.size()),
                                 tail.c_str(), t.typingTypeSpec, t.typingParaSpec,
                                 t.typingTabSpec, nullptr, nullptr),
              lc::kNoErr);
    ResetDbcsCache();
    ASSERT_TRUE(IsLinkMarkerAt(f.Story(), 2));
    // a b M c 가 d: 0 1 2 3 4-5 6
    struct Case {
        std::uint32_t from;
        bool forward;
        std::uint32_t to;
    } const cases[] = {
        {1, true, 2}, {2, true, 4}, {4, true, 6}, {6, true, 7}, {7, true, 7},
        {3, false, 1}, {6, false, 4}, {4, false, 3}, {0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepOneChar(f.Story(), c.from, c.forward), c.to) << c.from << " " << c.forward;
}

// Screen keys go two thirds of the view's height down or up at the goal column, and back.
TEST_F(ClickingInStory, ScreenKeysGoTwoThirdsOfTheViewAtTheGoalColumn)
{
    Commit("\rOne line\rAnd another\rThe third\rA fourth\rFive\rAnd six\rSeven");
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    const TextSelEnd first = Located(9);
    const std::int32_t lineHeight = first.bottom - first.top;
    ASSERT_GT(lineHeight, 0);
    // A view whose two thirds are three lines.
    const std::int16_t pixels = static_cast<std::int16_t>(PageToDeviceDistY(
        static_cast<std::int16_t>(3 * lineHeight)) * 3 / 2);
    CurrentPubChange()->viewGeometry.viewRect = ShortRect(0, 0, 400, pixels);
    const std::int32_t h = DeviceToPageDistY(static_cast<std::int16_t>(pixels * 2 / 3));
    ClickAt(static_cast<std::int16_t>(first.x + 1), static_cast<std::int16_t>(first.top + 1));
    ASSERT_EQ(Anchor(), 9u);
    const std::int16_t goal = TextEdit().goalX;
    // Down: the line at h below the caret's bottom; up: the line at h - 1 above its top.
    Key(kKeyScreenDown);
    const TextSelEnd down = TextEdit().active;
    EXPECT_LE(+down.top, first.bottom + h);
    EXPECT_GT(+down.bottom, first.bottom + h);
    EXPECT_GE(down.top - first.top, 3 * lineHeight);
    EXPECT_EQ(TextEdit().goalX, goal);
    EXPECT_EQ(m_state, kToolTextCaret);
    Key(kKeyScreenUp);
    EXPECT_LE(+TextEdit().active.top, down.top - h + 1);
    EXPECT_GT(+TextEdit().active.bottom, down.top - h + 1);
    EXPECT_EQ(TextEdit().goalX, goal);
    // Up from the first lines: the block's first position.
    Key(kKeyScreenUp);
    EXPECT_EQ(Active(), 0u);
    CurrentPubChange()->viewGeometry.viewRect = view;
}

}  // namespace

namespace {

// In a frame's text set vertically the arrows turn a quarter: up and down step over
// characters, right and left go by lines; in a frame's text set horizontally they do not.
TEST_F(ClickingInStory, TheArrowsTurnAQuarterInAFramesVerticalText)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    auto setBlock = [&](bool vertical) {
        std::uint8_t* record = FSLockElement(list, m_index, 0);
        ASSERT_NE(record, nullptr);
        SEGMENT seg{};
        std::memcpy(&seg, record, sizeof seg);
        seg.frameFlags = static_cast<std::uint16_t>(seg.frameFlags | kFrameIsContent);
        seg.flags2 = static_cast<std::uint16_t>(vertical ? seg.flags2 | kSeg2VerticalText
                                                         : seg.flags2 & ~kSeg2VerticalText);
        std::memcpy(record, &seg, sizeof seg);
        ASSERT_EQ(FSMarkModified(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    };
    struct Case {
        bool vertical;
        std::uint16_t code;
        std::uint32_t to;
    } const cases[] = {
        {true, kKeyLineUp, 8},   {true, kKeyLineDown, 10},
        {false, kKeyLineUp, 0},  {false, kKeyCharRight, 10},
    };
    for (const Case& c : cases) {
        setBlock(c.vertical);
        const TextSelEnd at = Located(9);
        ClickAt(static_cast<std::int16_t>(at.x + 1), static_cast<std::int16_t>(at.top + 1));
        ASSERT_EQ(Anchor(), 9u);
        Key(c.code);
        EXPECT_EQ(Active(), c.to) << c.vertical << " key " << c.code;
    }
    setBlock(false);
    f.Story()->flags = static_cast<std::int16_t>(f.Story()->flags & ~kStoryDrawVertical);
}

}  // namespace

namespace {

// In lines broken around a wrap object, a click right of the object finds the text of the
// line's piece there, not of its first piece.
TEST_F(TypingInStory, AClickBesideAWrapObjectFindsTheTextOfThatPiece)
{
    WrapWorkRecord work{};
    InitWrapWork(&work, static_cast<std::int16_t>(kBlock.right - kBlock.left),
                 static_cast<std::int16_t>(kBlock.bottom - kBlock.top));
    const WrapObstacle box = WrapObstacleFromRect(3000, 0, 5000, 3000);
    ASSERT_FALSE(SkipWrapObstacle(&work, box, 4));
    ASSERT_EQ(ClipWrapRegionAround(&work, box, 4), lc::kNoErr);
    f.SetBlockWrap(0, &work);
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "words run around the box ";
    Commit(text);
    ASSERT_EQ(f.Text(), text);
    std::int32_t at = -1;
    SEGMENT block{};
    ASSERT_EQ(FindStoryTextBlock(f.StoryId(), f.Blocks()[0].key, CurrentPub().pageObjects, &at,
                                 &block),
              lc::kNoErr);
    const std::int32_t boxRight = kBlock.left + 5000;
    int beside = 0;
    for (std::uint32_t p = 1; p + 1 < text.size(); ++p) {
        if (text[p - 1] == ' ' || text[p] == ' ')
            continue;   // inside words only: a boundary has a single place
        TextSelEnd end{};
        end.position = p;
        ASSERT_EQ(LocateSelEnd(f.Story(), &end), lc::kNoErr);
        if (end.x <= boxRight || end.top >= kBlock.top + 3000)
            continue;
        ++beside;
        LayoutEvent event{};
        event.kind = kHitBody;
        event.x = static_cast<std::int16_t>(end.x + 1);
        event.y = static_cast<std::int16_t>(end.top + 1);
        event.pos.index = at;
        TrackTextClick(&event, &m_state, 0);
        EXPECT_EQ(+TextEdit().anchor.position, p);
    }
    EXPECT_GT(beside, 20) << f.Dump();
}

}  // namespace

namespace {

// A caret on a line boundary: at a space it stands at the start of the next line, inside a
// word broken without a hyphen at the end of the upper one. A range that starts on a boundary
// is shown from the next line; one that ends on it up to the upper line's end. Down and up from
// a line's start go line by line.
TEST_F(TypingInStory, APositionOnALineBoundaryShowsOnTheLineItBelongsTo)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "spaced words ";
    const std::size_t longStart = text.size();
    text += std::string(300, 'x');
    Commit(text);
    const std::vector<LineRecord> lines = f.BlockLines(0);
    ASSERT_GT(lines.size(), 4u);
    // The first boundary, after a space; a boundary inside the long word.
    const std::uint32_t atSpace = lines[0].charCount;
    ASSERT_EQ(text[atSpace - 1], ' ');
    std::uint32_t inWord = 0;
    for (std::size_t i = 0, p = 0; i < lines.size(); p += lines[i].charCount, ++i)
        if (p > longStart + 1 && p < text.size()) {
            inWord = static_cast<std::uint32_t>(p);
            break;
        }
    ASSERT_NE(inWord, 0u);
    auto located = [&](std::uint32_t p, std::int16_t side) {
        TextSelEnd end{};
        end.position = p;
        EXPECT_EQ(LocateSelEnd(f.Story(), &end, side), lc::kNoErr);
        return end;
    };
    const TextSelEnd upper = located(atSpace, 0), lower = located(atSpace, 1);
    ASSERT_LT(+upper.top, +lower.top);
    EXPECT_EQ(+lower.x, kBlock.left);
    EXPECT_GT(+upper.x, kBlock.left);
    EXPECT_EQ(+located(atSpace, -1).top, +lower.top);
    const TextSelEnd wordUpper = located(inWord, 0);
    EXPECT_EQ(+located(inWord, -1).top, +wordUpper.top);
    EXPECT_LT(+wordUpper.top, +located(inWord, 1).top);

    // A range from the boundary on, and one up to it.
    for (const bool startsThere : {true, false}) {
        TextEditState& t = TextEdit();
        t.anchor.position = t.extAnchor.position = startsThere ? atSpace : 0;
        t.active.position = startsThere ? atSpace + 5 : atSpace;
        ASSERT_EQ(LocateTextSelection(), lc::kNoErr);
        const TextSelEnd& end = startsThere ? t.anchor : t.active;
        EXPECT_EQ(+end.top, startsThere ? +lower.top : +upper.top) << startsThere;
    }

    // Down from the start of the first line, then back up.
    TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = located(0, -1);
    TextEdit().goalX = 0;
    m_state = kToolTextCaret;
    auto key = [&](std::uint16_t code) {
        LayoutEvent event{};
        event.kind = kLayoutEventCursorKey;
        event.part = code;
        DoTextCursorKey(&event, &m_state);
        return TextEdit().active;
    };
    std::vector<std::int16_t> tops{TextEdit().active.top};
    for (int i = 0; i < 3; ++i)
        tops.push_back(key(kKeyLineDown).top);
    for (std::size_t i = 1; i < tops.size(); ++i)
        EXPECT_GT(tops[i], tops[i - 1]) << i;
    EXPECT_EQ(+key(kKeyLineUp).top, +tops[2]);
    EXPECT_EQ(+key(kKeyLineUp).top, +tops[1]);
    // Left from the second line's second character to its start: shown on the second line.
    TextEdit().anchor = TextEdit().active = TextEdit().extAnchor = located(atSpace + 1, -1);
    EXPECT_EQ(+key(kKeyCharLeft).top, +lower.top);
    EXPECT_EQ(+TextEdit().active.position, atSpace);
}

}  // namespace

namespace {

// The caret places the input method's conversion window just after it, clipped to the view,
// and gives it back its own place when the caret goes or leaves the view.
TEST_F(ClickingInStory, TheCaretPlacesTheInputMethodsWindowAfterIt)
{
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    CaretInLargeView();
    ASSERT_EQ(m_state, kToolTextCaret);
    const RECT caret = CaretRectAtAnchor();
    lc::win::ImeConversion ime{};
    ASSERT_TRUE(lc::win::GetImeConversion(m_window, &ime));
    EXPECT_EQ(ime.style, kImeWindowPoint | kImeWindowClip);
    EXPECT_EQ(ime.point.x, caret.right + 1);
    EXPECT_EQ(ime.point.y, caret.top);
    EXPECT_EQ(ime.clip.left, 1);
    EXPECT_EQ(ime.clip.bottom, 15999);
    EXPECT_TRUE(ime.fontSet);
    // The caret outside the view, then stopped: the input method's own place.
    CurrentPubChange()->viewGeometry.viewRect = ShortRect(0, 0, 1000, 1000);
    StartCaret();
    ASSERT_TRUE(lc::win::GetImeConversion(m_window, &ime));
    EXPECT_EQ(ime.style, 0u);
    CurrentPubChange()->viewGeometry.viewRect = ShortRect(0, 0, 12000, 16000);
    StartCaret();
    ASSERT_TRUE(lc::win::GetImeConversion(m_window, &ime));
    EXPECT_EQ(ime.style, kImeWindowPoint | kImeWindowClip);
    // Vertical text in a double-byte font: below the caret, the font's face turned.
    f.Story()->flags = static_cast<std::int16_t>(f.Story()->flags | kStoryDrawVertical);
    StartCaret();
    f.Story()->flags = static_cast<std::int16_t>(f.Story()->flags & ~kStoryDrawVertical);
    ASSERT_TRUE(lc::win::GetImeConversion(m_window, &ime));
    EXPECT_EQ(ime.style, kImeWindowVertical | kImeWindowPoint | kImeWindowClip);
    EXPECT_EQ(ime.point.x, caret.right);
    EXPECT_EQ(ime.point.y, caret.bottom + 1);
    EXPECT_EQ(ime.font.lfFaceName[0], '@');
    EXPECT_EQ(ime.font.lfEscapement, 2700);
    EXPECT_EQ(ime.font.lfOrientation, 900);
    StopCaret();
    ASSERT_TRUE(lc::win::GetImeConversion(m_window, &ime));
    EXPECT_EQ(ime.style, 0u);
    CurrentPubChange()->viewGeometry.viewRect = view;
}

// Going to text from elsewhere sets the selection by story positions; the layout then shows
// where they stand. Positions outside the story or out of order are refused.
TEST_F(ClickingInStory, TheSelectionIsSetByStoryPositions)
{
    const EditServices* edit = nullptr;
    ASSERT_EQ(GetServices(&edit), lc::kNoErr);
    ASSERT_EQ(edit->setTextSelEnds(f.StoryId(), 0, 4, 0, 8), lc::kNoErr);
    ASSERT_EQ(LocateTextSelection(), lc::kNoErr);
    std::uint32_t start = 0, length = 0;
    std::int32_t block = -1;
    GetTextSelRange(&start, &length, &block);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(block, m_block.text.blockEntryId);
    EXPECT_EQ(TextEdit().active.x, Located(8).x);
    const auto chars = static_cast<std::int32_t>(StoryCharCount(f.Story()));
    EXPECT_EQ(edit->setTextSelEnds(f.StoryId(), 0, 4, 0, chars + 1), lc::kErrRefused);
    EXPECT_EQ(edit->setTextSelEnds(f.StoryId(), 0, 8, 0, 4), lc::kErrRefused);
    EXPECT_EQ(+TextEdit().anchor.position, 4u);
}

// The view centres on what the text selection covers: an insertion point one unit wide, a
// range on one line from end to end, a range over lines the block's width between them.
TEST_F(ClickingInStory, TheSelectionsRectangleIsWhatItsHighlightCovers)
{
    const TextSelEnd first = Located(4), sameLine = Located(8);
    const auto second = static_cast<std::uint32_t>(f.Text().find("Second"));
    const TextSelEnd below = Located(second + 3);
    ASSERT_NE(below.top, first.top);
    const ShortRect& b = m_block.bounds;
    struct Case {
        const char* name;
        TextSelEnd anchor, active;
        ShortRect want;
    } const cases[] = {
        {"caret", first, first,
         ShortRect(first.x, first.top, static_cast<std::int16_t>(first.x + 1), first.bottom)},
        {"one line", sameLine, first, ShortRect(first.x, first.top, sameLine.x, first.bottom)},
        {"two lines", first, below, ShortRect(b.left, first.top, b.right, below.bottom)},
    };
    for (const Case& c : cases) {
        TextEdit().anchor = TextEdit().extAnchor = c.anchor;
        TextEdit().active = c.active;
        ShortRect got{};
        ASSERT_TRUE(GetTextSelRect(&got)) << c.name;
        EXPECT_EQ(got.left, c.want.left) << c.name;
        EXPECT_EQ(got.top, c.want.top) << c.name;
        EXPECT_EQ(got.right, c.want.right) << c.name;
        EXPECT_EQ(got.bottom, c.want.bottom) << c.name;
    }
    // Ends in two blocks, or no story: nothing to centre on.
    TextEdit().active.blockIndex = TextEdit().anchor.blockIndex + 1;
    ShortRect got{};
    EXPECT_FALSE(GetTextSelRect(&got));
    TextEdit().active = TextEdit().anchor;
    TextEdit().selStoryId = -1;
    EXPECT_FALSE(GetTextSelRect(&got));
    TextEdit().selStoryId = f.StoryId();
}

// A paint after the view changed scale (View > Actual size) puts the caret back where its
// anchor now shows, not where the old scale had it; the input method's window follows.
TEST_F(ClickingInStory, ThePaintAfterAZoomDrawsTheCaretWhereItsTextNowIs)
{
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    CaretInLargeView();
    ASSERT_EQ(m_state, kToolTextCaret);
    ASSERT_TRUE(::Caret().active);
    const RECT before = ::Caret().rect;

    const ViewTransform old = CurrentViewTransform();
    ASSERT_NE(SetViewTransform(ViewRecord{old.numX, old.numY, static_cast<std::int16_t>(old.denX), static_cast<std::int16_t>(old.denY),
                                          static_cast<std::int16_t>(old.zoom * 2), 3, 5}),
              0);
    ASSERT_EQ(LocateTextSelection(), lc::kNoErr);
    for (const bool shown : {true, false}) {
        // The paint comes while the bar is drawn, and while it is in its hidden phase.
        if (::Caret().visible != shown)
            EDBlinkCaret(m_window, WM_TIMER, kCaretTimerId, 0);
        ASSERT_EQ(::Caret().visible, shown);
        CaretAroundPaint(false);
        EXPECT_FALSE(::Caret().visible);
        CaretAroundPaint(true);
        const RECT want = CaretRectAtAnchor();
        EXPECT_NE(want.left, before.left);
        EXPECT_EQ(::Caret().rect.left, want.left) << shown;
        EXPECT_EQ(::Caret().rect.top, want.top) << shown;
        EXPECT_EQ(::Caret().rect.bottom, want.bottom) << shown;
        EXPECT_EQ(::Caret().visible, shown);
        lc::win::ImeConversion ime{};
        ASSERT_TRUE(lc::win::GetImeConversion(m_window, &ime));
        EXPECT_EQ(ime.point.x, want.right + 1);
        EXPECT_EQ(ime.point.y, want.top);
    }
    StopCaret();
    ASSERT_NE(SetViewTransform(ViewRecord{old.numX, old.numY, static_cast<std::int16_t>(old.denX), static_cast<std::int16_t>(old.denY), old.zoom,
                                          old.originX, old.originY}),
              0);
    CurrentPubChange()->viewGeometry.viewRect = view;
}

// A scroll moves the page's pixels: the caret goes off the screen before and comes back where
// its text went, not where it stood (nor is it carried along as a copy that no blink erases).
TEST_F(ClickingInStory, AScrollTakesTheCaretAlongWithItsText)
{
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    CaretInLargeView();
    ASSERT_EQ(m_state, kToolTextCaret);
    ASSERT_TRUE(::Caret().visible);
    const PubWindowParts parts = CurrentPub().windowParts;
    const ShortRect limits = CurrentPub().viewGeometry.scrollLimits;
    CurrentPubChange()->windowParts.window = m_window;
    CurrentPubChange()->viewGeometry.scrollLimits = ShortRect(-2000, -2000, 2000, 2000);
    const RECT before = ::Caret().rect;
    ShortPoint delta(0, 40);
    ScrollPubView(&delta);
    ASSERT_EQ(delta.v, 40);
    const RECT want = CaretRectAtAnchor();
    EXPECT_NE(want.top, before.top);
    EXPECT_EQ(::Caret().rect.top, want.top);
    EXPECT_EQ(::Caret().rect.left, want.left);
    EXPECT_TRUE(::Caret().visible);
    StopCaret();
    delta = ShortPoint(0, -40);
    ScrollPubView(&delta);
    CurrentPubChange()->windowParts = parts;
    CurrentPubChange()->viewGeometry.scrollLimits = limits;
    CurrentPubChange()->viewGeometry.viewRect = view;
}

TEST(VerticalFaceNameTest, TheMarkGoesFirstAndTheNameIsCutToFit)
{
    struct Case {
        std::string face, want;
    } const cases[] = {
        {"Gulim", "@Gulim"},
        {"", "@"},
        {std::string(30, 'a'), "@" + std::string(30, 'a')},
        {std::string(31, 'b'), "@" + std::string(30, 'b')},
        {std::string(40, 'c'), "@" + std::string(30, 'c')},
    };
    for (const Case& c : cases) {
        char face[LF_FACESIZE + 8] = {};
        std::memcpy(face, c.face.data(), std::min(c.face.size(), sizeof face - 1));
        char out[LF_FACESIZE];
        std::memset(out, 'z', sizeof out);
        VerticalFaceName(face, out);
        ASSERT_NE(std::memchr(out, 0, sizeof out), nullptr) << c.face;
        EXPECT_EQ(std::string(out), c.want);
    }
}

}  // namespace

namespace {

// The context menu's right-click puts the insertion point where it lands: a range selected
// before becomes a caret there, with no drag followed.
TEST_F(ClickingInStory, ARightClickPlacesTheCaretWithoutTracking)
{
    const auto hello = static_cast<std::uint32_t>(f.Text().find("Hello"));
    const TextSelEnd word = Located(hello + 2);
    ClickAt(static_cast<std::int16_t>(word.x + 1), static_cast<std::int16_t>(word.top + 1),
            kLayoutFlagDouble);
    ASSERT_EQ(m_state, kToolTextRange);
    const TextSelEnd want = Located(2);
    LayoutEvent event =
        ClickEvent(static_cast<std::int16_t>(want.x + 1), static_cast<std::int16_t>(want.top + 1));
    PlaceCaretAtClick(&event, &m_state, 0);
    EXPECT_EQ(m_state, kToolTextCaret);
    EXPECT_EQ(Anchor(), 2u);
    EXPECT_EQ(Active(), 2u);
    EXPECT_EQ(TextEdit().extAnchor.position, 2u);
    EXPECT_EQ(+TextEdit().anchor.x, +want.x);
}

}  // namespace
