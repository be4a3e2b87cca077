#include "storyeditor/StoryWindow.h"
#include "storyeditor/FindWindows.h"
#include "storyeditor/StoryWindowsKept.h"

#include "storyeditor/tests/LayoutFixture.h"

#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/PluginEvents.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteWindows.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/AttrRuns.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"

#include "compose/CodePages.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kMB = 1024u * 1024u;

TEST(StoryWindowRules, ScrollValueAndThumbHoldPastSixteenMegabytes)
{
    struct Case {
        std::uint32_t first, end, length;
        std::int16_t entries;
        std::uint32_t firstLine;
        std::int16_t value;
    };
    const Case cases[] = {
        {0, 0, 0, 5, 0, kScrollValueHidden},             // an empty story
        {0, 400, 400, 5, 40, kScrollValueHidden},        // everything shown
        {100, 200, 400, 5, 40, 64},
        {100, 200, 400, 2, 100, 128},                    // one line: its length counts
        {15 * kMB, 15 * kMB + 900, 20 * kMB, 40, 60, 192},
        {20 * kMB - 10, 20 * kMB, 20 * kMB, 40, 60, 255},
        {4000u * kMB, 4000u * kMB + 5, 4095u * kMB, 40, 60, 250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoryScrollValue(c.first, c.end, c.length, c.entries, c.firstLine), c.value)
            << c.first << " of " << c.length;
    }
    EXPECT_EQ(StoryThumbOffset(20 * kMB, 256), 20 * kMB);
    EXPECT_EQ(StoryThumbOffset(20 * kMB, 128), 10 * kMB);
    EXPECT_EQ(StoryThumbOffset(20 * kMB, 999), 20 * kMB);   // never past the story
    EXPECT_EQ(StoryThumbOffset(20 * kMB, -4), 0u);
    EXPECT_EQ(StoryThumbOffset(4095u * kMB, 256), 4095u * kMB);
}

// A story editor window over a story of the layout fixture, through the program's own path
// (OpenStoryEditorAt), with the open story list, the real window entries and a tools table
// that records the tool state.
struct ToolStateLog {
    std::vector<std::int16_t> states;
};
ToolStateLog* g_tools = nullptr;

class StoryWindowTest : public LayoutFixture {
protected:
    [[nodiscard]] Backing StoryBacking() const override { return Backing::File; }
    void SetUp() override
    {
        LayoutFixture::SetUp();
        g_tools = &m_tools;
        ToolsServices tools = NeutralTools();
        tools.setToolState = [](std::int16_t state) { g_tools->states.push_back(state); };
        tools.toolState = [] {
            return g_tools->states.empty() ? kToolStatePointer : g_tools->states.back();
        };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        ASSERT_EQ(RegisterStoryWindowServices(), lc::kNoErr);
        ASSERT_NE(OpenPubEntryForStore(m_ctx.store, true), nullptr);
        m_list = new OpenStoryList;
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_list));
    }
    void TearDown() override
    {
        while (StoryEditorWindow* w = CurrentStoryEditorWindow()) {
            w->SetAnswerGiven(true);
            w->CloseStoryWindow(0);
        }
        delete m_list;
        m_list = nullptr;
        DestroyOpenPubList();
        ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(NeutralTools()), lc::kNoErr);
        g_tools = nullptr;
        LayoutFixture::TearDown();
    }

    // The fixture's story with `text`, handed over to a story window with [start, end)
    // selected; `placed` marks it placed first.
    StoryEditorWindow* OpenWindow(const std::string& text, std::int32_t start, std::int32_t end,
                                  bool placed = false)
    {
        if (!text.empty())
            SetText(text);   // else the story as the test wrote it
        m_storyId = m_story->Ref()->StoryId();
        if (placed)
            MarkPlaced();
        delete m_story;
        m_story = nullptr;
        const lc::ErrCode err = OpenStoryEditorAt(m_ctx.store, m_storyId, start, end);
        EXPECT_EQ(err, lc::kNoErr);
        if (err != lc::kNoErr)
            return nullptr;
        return CurrentStoryEditorWindow();
    }
    void MarkPlaced()
    {
        StoryStorage* storage = m_story->TextBuffer()->Storage();
        ASSERT_NE(storage, nullptr);
        ASSERT_EQ(SetStoryStateBits(storage, 1, 0, 1), lc::kNoErr);
    }
    bool StoryExists() const
    {
        StoryRef ref(m_ctx, m_storyId);
        return ref.GetStoryListIndex(nullptr) >= 0;
    }
    static void Offsets(StoryEditorWindow* w, std::uint32_t* start, std::uint32_t* end)
    {
        w->Selection()->UpdateRange();
        *start = TextPosOffset(w->Selection()->Start());
        *end = TextPosOffset(w->Selection()->End());
    }
    // Dark pixels the window paints in the rows [top, bottom).
    static int InkIn(StoryEditorWindow* w, int top, int bottom, int left = 0, int right = -1)
    {
        const RECT client = w->TextRect();
        const HDC dc = CreateCompatibleDC(0);
        const HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));   // what is not painted
        w->Paint(dc, client);
        int ink = 0;
        const int to = right < 0 ? client.right : right;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < to; ++x)
                if ((GetPixel(dc, x, y) & 0xFF) < 0x80)
                    ++ink;
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return ink;
    }
    // "line 0", "line 1", ... each its own paragraph.
    static std::string NumberedLines(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line " + std::to_string(i) + "\r";
        return text;
    }
    static POINT PointOf(StoryEditorWindow* w, std::int16_t line, std::uint32_t offset)
    {
        StoryTextLayout* layout = w->Layout();
        return POINT{layout->XOfOffset(line, offset) + w->TextLeft(),
                     (layout->LineTop(line) + layout->LineBottom(line)) / 2};
    }

    ToolStateLog m_tools;
    OpenStoryList* m_list = nullptr;
    std::int32_t m_storyId = -1;
};

TEST_F(StoryWindowTest, EditStoryOpensAWindowAtTheSelectionThatShowsTheText)
{
    StoryEditorWindow* w = OpenWindow("One two three\rFour five\r", 4, 7);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w->Handle()));
    EXPECT_EQ(CountStoryWindows(), 1);
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, m_storyId));
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 7u);
    char title[64] = {};
    GetWindowTextA(w->Handle(), title, sizeof title);
    EXPECT_STREQ(title, "One");   // the story's first word
    StoryTextLayout* layout = w->Layout();
    ASSERT_GE(layout->VisibleLineCount(), 2);
    // Both lines carry ink; below them the view is blank.
    EXPECT_GT(InkIn(w, layout->LineTop(0), layout->LineBottom(0) + 1), 20);
    EXPECT_GT(InkIn(w, layout->LineTop(1), layout->LineBottom(1) + 1), 20);
    const int below = layout->LineBottom(static_cast<std::int16_t>(layout->VisibleLineCount() - 1)) + 2;
    EXPECT_EQ(InkIn(w, below, w->TextRect().bottom), 0);
    // A range past the story is refused and changes nothing.
    EXPECT_EQ(w->SelectStoryRange(3, 999, false), kErrStoryRangeOutside);
    EXPECT_EQ(w->SelectStoryRange(5, 2, false), kErrStoryRangeOutside);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 7u);
}

// A remembered placement is taken only where the window can be seen and used: one outside
// the screen goes to the default place, one too small grows to the minimum size.
TEST_F(StoryWindowTest, PlacementsKeepTheWindowOnScreenAndAtLeastItsMinimumSize)
{
    StoryEditorWindow* w = OpenWindow("One two three\r", 0, 0);
    ASSERT_NE(w, nullptr);
    const StoryEditorServices* table = nullptr;
    ASSERT_EQ(GetServices(&table), lc::kNoErr);
    const SIZE least = w->MinimumSize();
    EXPECT_GT(least.cx, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_GT(least.cy, GetSystemMetrics(SM_CYCAPTION));
    struct Case {
        const char* name;
        std::int32_t rect[4];
        bool moved;   // to the default place
    };
    const Case cases[] = {
        {"kept", {40, 50, 640, 550}, false},
        {"too small", {40, 50, 70, 70}, false},
        {"a sliver inside", {-595, 50, 5, 550}, true},
        {"off the right", {30000, 50, 30600, 550}, true},
        {"above", {40, -900, 640, -895}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->setStoryWindowPlacement(w->Handle(), c.rect, 0, 1);
        std::int32_t got[4] = {};
        table->getStoryWindowPlacement(w->Handle(), got, nullptr, nullptr);
        EXPECT_GE(got[2] - got[0] + 1, least.cx);
        EXPECT_GE(got[3] - got[1] + 1, least.cy);
        if (c.moved) {
            EXPECT_EQ(got[0], 100);
            EXPECT_EQ(got[1], 30);
        } else {
            EXPECT_EQ(got[0], c.rect[0]);
            EXPECT_EQ(got[1], c.rect[1]);
            EXPECT_EQ(got[2], std::max(c.rect[2], c.rect[0] + least.cx - 1));
        }
        EXPECT_GT(w->Layout()->VisibleLineCount(), 0);
    }
}

TEST_F(StoryWindowTest, InvisiblesShowParagraphMarksAndSpaceDots)
{
    StoryEditorWindow* w = OpenWindow("a b\rc d\re\r", 0, 0);
    ASSERT_NE(w, nullptr);
    StoryTextLayout* layout = w->Layout();
    // The marks of the paragraph ends and the dots of the spaces show only with invisibles.
    const auto line = [&](std::int16_t n) {
        return InkIn(w, layout->LineTop(n), layout->LineBottom(n) + 1);
    };
    const int spaceX = w->TextLeft() + (layout->XOfOffset(0, 1) + layout->XOfOffset(0, 2)) / 2;
    const auto dots = [&] {
        return InkIn(w, layout->LineTop(0), layout->LineBottom(0) + 1, spaceX, spaceX + 1);
    };
    const int plain[3] = {line(0), line(1), line(2)};
    EXPECT_EQ(dots(), 0);
    ASSERT_TRUE(w->HandleMenuCommand(kCmdToggleSpecialChars, false));
    EXPECT_TRUE(w->SpecialCharsShown());
    for (std::int16_t n = 0; n < 3; ++n)
        EXPECT_GT(line(n), plain[n] + 3) << n;
    EXPECT_EQ(dots(), 1);
    ASSERT_TRUE(w->HandleMenuCommand(kCmdToggleSpecialChars, false));
    EXPECT_EQ(line(1), plain[1]);
}

TEST_F(StoryWindowTest, ClicksSelectCharactersWordsAndParagraphs)
{
    StoryEditorWindow* w = OpenWindow("alpha beta gamma\rsecond line\r", 0, 0);
    ASSERT_NE(w, nullptr);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    w->ClickAt(PointOf(w, 0, 7), false);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, end);
    EXPECT_EQ(start, 7u);
    w->ClickAt(PointOf(w, 1, 20), true);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(end, 20u);
    // Words by the character classes of the code page, as the layout's text units are.
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    ASSERT_EQ(InitCodePageTables(), lc::kNoErr);
    w->DoubleClickAt(PointOf(w, 0, 7));
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 6u);
    EXPECT_GE(end, 10u);
    EXPECT_LE(end, 11u);   // "beta", with or without its space
    // Just left of a word's end the click takes the word before it, not the space after.
    POINT late = PointOf(w, 0, 5);
    late.x -= 1;
    w->DoubleClickAt(late);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_GE(end, 5u);
    EXPECT_LE(end, 6u);
    // The last word of a paragraph leaves its mark out.
    w->DoubleClickAt(PointOf(w, 1, 24));
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 24u);
    EXPECT_EQ(end, 28u);
    ResetCodePageTables();
    w->TripleClickAt(PointOf(w, 1, 20));
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 17u);
    EXPECT_EQ(end, 29u);   // the paragraph with its mark
}

// Closing a story that was never placed, with the answer given by a script: mode 1 places
// it, mode 0 discards it, and any other mode leaves the window open and answers so.
TEST_F(StoryWindowTest, ScriptedCloseOfAnUnplacedStoryInEveryMode)
{
    struct Case {
        std::int16_t mode;
        std::int16_t result;
        bool windowStays;
        bool storyStays;
        bool placeArmed;
    };
    const Case cases[] = {
        {0, 1, false, false, false},
        {1, 0, false, true, true},
        {2, 0, true, true, false},
        {7, 0, true, true, false},
        {-1, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (!m_story)
            m_story = new Story(new StoryRef(m_ctx, -1));   // a new story for each case
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_story));
        StoryEditorWindow* w = OpenWindow("never placed\r", 0, 0);
        ASSERT_NE(w, nullptr);
        const HWND handle = w->Handle();
        m_tools.states.clear();
        w->SetAnswerGiven(true);
        EXPECT_EQ(w->CloseStoryWindow(c.mode), c.result);
        EXPECT_EQ(IsWindow(handle) != 0, c.windowStays);
        EXPECT_EQ(CountStoryWindows(), c.windowStays ? 1 : 0);
        EXPECT_EQ(StoryExists(), c.storyStays);
        EXPECT_EQ(!m_tools.states.empty() && m_tools.states.back() == kToolStatePlaceStory,
                  c.placeArmed);
        if (c.windowStays) {
            w->SetAnswerGiven(true);
            EXPECT_EQ(w->CloseStoryWindow(0), 1);
        }
        if (c.storyStays && StoryExists()) {
            StoryRef ref(m_ctx, m_storyId);
            ASSERT_EQ(ref.DeleteRefStory(), lc::kNoErr);
        }
    }
}

TEST_F(StoryWindowTest, PlacedAndEmptyStoriesCloseWithoutAQuestion)
{
    StoryEditorWindow* w = OpenWindow("placed text\r", 0, 0, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CloseStoryWindow(2), 1);   // no answer given: nothing is asked
    EXPECT_EQ(CountStoryWindows(), 0);
    EXPECT_TRUE(StoryExists());
}

// Menu commands: offered to the plug-ins first; a plug-in that takes one leaves it undone.
std::int32_t TakeSpecialChars(std::int32_t, void* data, void* context)
{
    const auto* command = static_cast<const MenuCommandEventData*>(data);
    *static_cast<int*>(context) += 1;
    return command->commandId == kCmdToggleSpecialChars && command->group == 0xB00 ? 1 : 0;
}

TEST_F(StoryWindowTest, MenuCommandsGoToPluginsFirst)
{
    StoryEditorWindow* w = OpenWindow("text\r", 0, 0);
    ASSERT_NE(w, nullptr);
    int offers = 0;
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListenerFor(kEventMenuCommand, &TakeSpecialChars, &offers, &id),
              lc::kNoErr);
    EXPECT_TRUE(w->HandleMenuCommand(kCmdToggleSpecialChars, false));
    EXPECT_FALSE(w->SpecialCharsShown());
    EXPECT_EQ(offers, 1);
    const bool column = w->StyleColumnWanted();
    EXPECT_TRUE(w->HandleMenuCommand(kCmdToggleStyleColumn, false));
    EXPECT_EQ(offers, 2);
    EXPECT_NE(w->StyleColumnWanted(), column);
    ASSERT_EQ(LCRemoveEventListener(id), lc::kNoErr);
    // Unavailable here: taken, nothing happens; passed on: not taken.
    for (const std::uint16_t command : {1291, 1292})
        EXPECT_TRUE(w->HandleMenuCommand(command, false)) << command;
    for (const std::uint16_t command : {775, 1801, 1816, 1817})
        EXPECT_FALSE(w->HandleMenuCommand(command, false)) << command;
    EXPECT_TRUE(w->HandleMenuCommand(kCmdStorySelectAll, false));
    std::uint32_t start = 9;
    std::uint32_t end = 0;
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
}

TEST_F(StoryWindowTest, ScrollingKeepsTheThumbInsideTheStory)
{
    const std::string text = NumberedLines(200);
    StoryEditorWindow* w = OpenWindow(text, 0, 0);
    ASSERT_NE(w, nullptr);
    w->Scroll(SB_THUMBPOSITION, 256);
    EXPECT_GT(w->ScrollValue(), 200);
    EXPECT_TRUE(w->Layout()->IsOffsetShown(static_cast<std::uint32_t>(text.size()), false));
    w->Scroll(SB_THUMBPOSITION, 0);
    EXPECT_EQ(w->Layout()->LineStartOffset(0), 0u);
    w->Scroll(SB_LINEDOWN, 0);
    EXPECT_GT(w->Layout()->LineStartOffset(0), 0u);
}

// Closing a story never placed asks: Yes places it, No discards it, Cancel keeps the window.
TEST_F(StoryWindowTest, TheQuestionOfAnUnplacedStoryDecidesItsClose)
{
    struct Case {
        LRESULT answer;
        std::int16_t result;
        bool windowStays;
        bool storyStays;
    };
    const Case cases[] = {{IDYES, 0, false, true}, {IDNO, 1, false, false}, {IDCANCEL, 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        if (!m_story)
            m_story = new Story(new StoryRef(m_ctx, -1));
        StoryEditorWindow* w = OpenWindow("asked about\r", 0, 0);
        ASSERT_NE(w, nullptr);
        lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, c.answer);
        EXPECT_EQ(w->CloseStoryWindow(0), c.result);
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
        EXPECT_EQ(CountStoryWindows(), c.windowStays ? 1 : 0);
        EXPECT_EQ(StoryExists(), c.storyStays);
        if (c.windowStays) {
            w->SetAnswerGiven(true);
            EXPECT_EQ(w->CloseStoryWindow(0), 1);
        }
        if (StoryExists()) {
            StoryRef ref(m_ctx, m_storyId);
            ASSERT_EQ(ref.DeleteRefStory(), lc::kNoErr);
        }
    }
}

// Shift+Close closes every story window, the current one first, until one stays open.
TEST_F(StoryWindowTest, ShiftCloseClosesEveryWindowUntilOneStays)
{
    std::vector<std::int32_t> ids;
    for (const char* text : {"first\r", "second\r", "third\r"}) {
        if (!m_story)
            m_story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_NE(OpenWindow(text, 0, 0, true), nullptr);
        ids.push_back(m_storyId);
    }
    // The second window's story is made unplaced: its question is cancelled.
    Story* secondStory = FindOpenStory(m_ctx.store, ids[1], false, nullptr);
    ASSERT_NE(secondStory, nullptr);
    ASSERT_EQ(SetStoryStateBits(secondStory->TextBuffer()->Storage(), 0, 0, 1), lc::kNoErr);
    ASSERT_EQ(CountStoryWindows(), 3);
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDCANCEL);
    StoryEditorWindow* front = CurrentStoryEditorWindow();
    ASSERT_NE(front, nullptr);
    front->CloseRequest(true);
    // The third (front) closed; the second refused and stays, with the first behind it.
    EXPECT_EQ(CountStoryWindows(), 2);
    EXPECT_FALSE(IsStoryInStoryEditor(m_ctx.store, ids[2]));
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, ids[1]));
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, ids[0]));
    if (StoryEditorWindow* w = CurrentStoryEditorWindow())
        w->SetAnswerGiven(true);
}

// Find and change from a story window: the match is the window's selection; a match in a
// story no window shows opens a window on it; the wrap question is an alert.
TEST_F(StoryWindowTest, FindSelectsItsMatchesInStoryWindows)
{
    SetText("No felines here, only a dog.\r");
    const std::int32_t other = m_story->Ref()->StoryId();
    delete m_story;
    m_story = new Story(new StoryRef(m_ctx, -1));
    StoryEditorWindow* w = OpenWindow("The cat sat on the mat.\r", 2, 2, true);
    ASSERT_NE(w, nullptr);
    ConnectFindWindows(0);
    FindChangeController& fc = TheFindChange();
    fc.SetPublication(m_ctx);
    fc.SetFoundState(false);
    fc.findText = "cat";
    fc.scope = kFindScopeStory;
    ASSERT_EQ(fc.RunFind(), 1);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 7u);
    // Past the only match the search asks whether to go on from the start; "no" ends it.
    lc::win::PushModalAnswer(lc::win::ModalKind::MessageBox, IDNO);
    EXPECT_EQ(fc.RunFind(), 0);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::MessageBox), 0u);
    EXPECT_TRUE(fc.WrapDeclined());

    // "dog" is only in the other story: a second window opens on it, the match selected.
    fc.findText = "dog";
    fc.scope = kFindScopeAllStories;
    fc.SetFoundState(false);
    ASSERT_EQ(fc.RunFind(), 1) << fc.LastError();
    EXPECT_EQ(CountStoryWindows(), 2);
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, other));
    StoryEditorWindow* shown = CurrentStoryEditorWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, w);
    Offsets(shown, &start, &end);
    EXPECT_EQ(start, 24u);
    EXPECT_EQ(end, 27u);
    // Change replaces it there.
    fc.changeText = "cow";
    EXPECT_EQ(fc.ChangeFoundText(), 1);
    Story* story = shown->Selection()->RangeStory();
    StoryCharReader reader(story->TextBuffer());
    std::string text;
    for (std::uint32_t i = 0; i < reader.Length(); ++i)
        text.push_back(static_cast<char>(reader.Byte(i)));
    EXPECT_EQ(text, "No felines here, only a cow.\r");
    // A closed window's selection is not used again.
    shown->SetAnswerGiven(true);
    EXPECT_EQ(shown->CloseStoryWindow(0), 1);
    EXPECT_EQ(fc.ChangeFoundText(), 0);
    fc.SetHost({});
    fc.SetFoundState(false);
}

// The style-name column names each paragraph's style once, beside its first line, marks a
// paragraph without one, and a click there selects whole paragraphs.
TEST_F(StoryWindowTest, TheStyleColumnNamesParagraphsAndSelectsThem)
{
    // A style list, named in the publication's state record (byte 14) where the story
    // window's story reads its context.
    std::int16_t styleList = -1;
    ASSERT_EQ(FSNewList(m_ctx.store, kStyleRecordType, &styleList), lc::kNoErr);
    {
        HSTORELIST root = 0;
        ASSERT_EQ(FSOpenList(m_ctx.store, FSRootListId(m_ctx.store), 1, &root), lc::kNoErr);
        std::uint8_t* state = FSLockElement(root, 0, 0);
        ASSERT_NE(state, nullptr);
        lc::StoreLE16(state + 14, static_cast<std::uint16_t>(styleList));
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(root)), "test");
        lc::IgnoreCode(FSReleaseElement(root), "test");
        ASSERT_EQ(FSCloseList(root), lc::kNoErr);
    }
    HSTORELIST styles = 0;
    ASSERT_EQ(FSOpenList(m_ctx.store, styleList, 1, &styles), lc::kNoErr);
    std::uint8_t* record = nullptr;
    ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
    std::strncpy(reinterpret_cast<char*>(record + kStyleNameAt), "Body", kStyleNameSize - 1);
    lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
    lc::IgnoreCode(FSReleaseElement(styles), "test");
    ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    // The second paragraph wraps over several lines and has the style.
    std::string second;
    for (int i = 0; i < 40; ++i)
        second += "word ";
    const std::string p1 = "First\r";
    const std::string p2 = second + "\r";
    const std::string p3 = "Third\r";
    SetText(p1 + p2 + p3);
    lc::ParaSpec para{};
    lc::ParaSpec mask{};
    mask.styleKey = -1;
    para.styleKey = key;
    const auto s2 = static_cast<std::int32_t>(p1.size());
    const auto s3 = static_cast<std::int32_t>(p1.size() + p2.size());
    ASSERT_EQ(SetRangeParaSpec(m_story->Storage(), s2, s3, para, mask, nullptr), lc::kNoErr);
    StoryEditorWindow* w = OpenWindow("", 0, 0, true);
    ASSERT_NE(w, nullptr);
    w->SetViewSettings(false, true);
    ASSERT_GT(w->StyleColumnWidth(), 0);
    StoryTextLayout* layout = w->Layout();
    ASSERT_GE(layout->VisibleLineCount(), 4);
    const int column = w->StyleColumnWidth() - 2;   // left of the separator
    const auto rowInk = [&](std::int16_t line) {
        return InkIn(w, layout->LineTop(line), layout->LineBottom(line) + 1, 0, column);
    };
    std::int16_t second1 = -1;
    std::int16_t third = -1;
    for (std::int16_t line = 0; line < layout->VisibleLineCount(); ++line) {
        if (layout->LineStartOffset(line) == static_cast<std::uint32_t>(s2))
            second1 = line;
        if (layout->LineStartOffset(line) == static_cast<std::uint32_t>(s3))
            third = line;
    }
    ASSERT_EQ(second1, 1);
    ASSERT_GT(third, second1 + 1);
    EXPECT_GT(rowInk(0), 0);                // the mark of a paragraph without a style
    EXPECT_LE(rowInk(0), 6);
    EXPECT_GT(rowInk(second1), 12);         // "Body"
    EXPECT_EQ(rowInk(second1 + 1), 0);      // the paragraph's next line: nothing
    // The separator survives the rows.
    EXPECT_GT(InkIn(w, 0, w->TextRect().bottom, w->StyleColumnWidth() - 1, w->StyleColumnWidth()),
              w->TextRect().bottom / 2);

    std::uint32_t start = 0;
    std::uint32_t end = 0;
    const auto rowPoint = [&](std::int16_t line) {
        return POINT{4, (layout->LineTop(line) + layout->LineBottom(line)) / 2};
    };
    w->ClickAt(rowPoint(second1), false);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, static_cast<std::uint32_t>(s2));
    EXPECT_EQ(end, static_cast<std::uint32_t>(s3));
    // A line that continues a paragraph: nothing changes.
    w->ClickAt(rowPoint(static_cast<std::int16_t>(second1 + 1)), false);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, static_cast<std::uint32_t>(s2));
    // Shift on the third: from the old start's paragraph to the end of the third.
    w->ClickAt(rowPoint(third), true);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, static_cast<std::uint32_t>(s2));
    EXPECT_EQ(end, static_cast<std::uint32_t>(s3 + p3.size()));
    // Shift on the first, the selection after it: from the first to the old end's paragraph.
    w->ClickAt(rowPoint(0), true);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, static_cast<std::uint32_t>(s3 + p3.size()));
    // Hidden, the column gives its width back to the text.
    const std::int16_t left = w->TextLeft();
    const std::int16_t width = w->StyleColumnWidth();
    w->ToggleStyleColumn();
    EXPECT_EQ(w->StyleColumnWidth(), 0);
    EXPECT_EQ(w->TextLeft(), left - width);
    EXPECT_EQ(InkIn(w, 0, w->TextRect().bottom, 0, 10), 0);
}

// Place arms the tool with the story; Edit Story then opens it again, and entering the
// story editor instead deletes it while it was never placed.
TEST_F(StoryWindowTest, TheArmedStoryReopensOrGoesWhenTheEditorIsEntered)
{
    StoryEditorWindow* w = OpenWindow("to be placed\r", 0, 0);
    ASSERT_NE(w, nullptr);
    w->SetAnswerGiven(true);
    EXPECT_EQ(w->CloseStoryWindow(1), 0);
    ASSERT_FALSE(m_tools.states.empty());
    EXPECT_EQ(m_tools.states.back(), kToolStatePlaceStory);
    EXPECT_EQ(ArmedStoryId(), m_storyId);
    EXPECT_EQ(CountStoryWindows(), 0);
    // Edit Story with the tool armed: the story back in a window, the pointer tool.
    OpenArmedStory();
    EXPECT_EQ(m_tools.states.back(), kToolStatePointer);
    EXPECT_EQ(CountStoryWindows(), 1);
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, m_storyId));
    // Armed again, then the story editor entered: the never-placed story goes.
    w = CurrentStoryEditorWindow();
    ASSERT_NE(w, nullptr);
    w->SetAnswerGiven(true);
    EXPECT_EQ(w->CloseStoryWindow(1), 0);
    ASSERT_TRUE(StoryExists());
    CancelArmedStory();
    EXPECT_EQ(m_tools.states.back(), kToolStatePointer);
    EXPECT_FALSE(StoryExists());
    // Nothing is armed in the pointer tool: nothing happens.
    const std::size_t calls = m_tools.states.size();
    CancelArmedStory();
    OpenArmedStory();
    EXPECT_EQ(m_tools.states.size(), calls);
    CurrentPubChange()->flow.pendingStoryId = -1;
}

// A full repaint of a 60-line view with invisibles shown and a run change at every word.
TEST_F(StoryWindowTest, AFullRepaintOfSixtyLinesStaysWithinAFrame)
{
    // Every word in the other face: a run change at each one.
    for (int i = 0; i < 90 * 4; ++i) {
        const std::string word = (i % 4 == 3 ? "more\r" : i % 4 == 2 ? "and\t" : "word ");
        ASSERT_NO_FATAL_FAILURE(Append(word, 0, i % 2 == 0 ? kMonoFont : kSerifFont));
    }
    StoryEditorWindow* w = OpenWindow("", 0, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->HandleMenuCommand(kCmdToggleSpecialChars, false));
    const int pitch = w->Layout()->LineTop(1) - w->Layout()->LineTop(0);
    MoveWindow(w->Handle(), 0, 0, 600, 60 * pitch + 60, FALSE);
    ASSERT_GE(w->Layout()->VisibleLineCount(), 55);
    const RECT client = w->TextRect();
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    w->Paint(dc, client);   // fonts realised
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 10;
    for (int i = 0; i < kRounds; ++i)
        w->Paint(dc, client);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        kRounds;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    RecordProperty("repaint_ms", std::to_string(ms));
    // The goal is a frame (16 ms); the bound leaves room for sanitizer builds.
    EXPECT_LT(ms, 16.0 * 4) << "one repaint took " << ms << " ms";
}

// The stories of the windows open at a save are noted in the state record, each once and
// front first; opening reads them back, and what the record names that no story is (or -1,
// which would make a new story) opens nothing and stops the walk.
TEST_F(StoryWindowTest, TheStateRecordKeepsTheStoriesOfOpenWindows)
{
    std::vector<std::int32_t> ids;
    for (const char* text : {"first\r", "second\r"}) {
        if (!m_story)
            m_story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_NE(OpenWindow(text, 0, 0, true), nullptr);
        ids.push_back(m_storyId);
    }
    // A second window on the second story is noted once.
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, ids[1], 1, 1), lc::kNoErr);
    ASSERT_EQ(CountStoryWindows(), 3);
    KeepStoryWindows(m_ctx.store);
    {
        const DEFAULTSREC& settings = CurrentPub().settings;
        const std::uint16_t count = settings.storyWindowCount;
        const std::int32_t front = settings.storyWindowIds[0];
        const std::int32_t back = settings.storyWindowIds[1];
        EXPECT_EQ(count, 2);
        EXPECT_EQ(front, ids[1]);
        EXPECT_EQ(back, ids[0]);
    }
    while (StoryEditorWindow* w = CurrentStoryEditorWindow())
        EXPECT_EQ(w->CloseStoryWindow(0), 1);
    ASSERT_EQ(CountStoryWindows(), 0);

    // The back story was saved waiting for composition.
    {
        StoryStorage* storage = nullptr;
        ASSERT_EQ(OpenStoryStorage(&m_ctx, ids[0], 1, &storage), lc::kNoErr);
        storage->flags = static_cast<std::uint16_t>(storage->flags | kStoryNeedsCompose);
        ASSERT_EQ(CloseStoryStorage(storage), lc::kNoErr);
        ASSERT_TRUE(StoryRef(m_ctx, ids[0]).IsStoryBit2Set());
    }

    // Opened again: the front one at the save is in front, the caret at the start; the story
    // waiting for composition was composed before its window held it.
    ASSERT_EQ(ReopenStoryWindows(m_ctx.store), lc::kNoErr);
    EXPECT_EQ(CountStoryWindows(), 2);
    EXPECT_FALSE(StoryRef(m_ctx, ids[0]).IsStoryBit2Set()) << "the story was not composed";
    StoryEditorWindow* front = CurrentStoryEditorWindow();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Selection()->RangeStory()->Ref()->StoryId(), ids[1]);
    std::uint32_t start = 9, end = 9;
    Offsets(front, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    {
        const std::uint16_t count = CurrentPub().settings.storyWindowCount;
        EXPECT_EQ(count, 0) << "the names outlived the open";
    }
    while (StoryEditorWindow* w = CurrentStoryEditorWindow())
        EXPECT_EQ(w->CloseStoryWindow(0), 1);

    struct Case {
        const char* what;
        std::uint16_t count;
        std::int32_t named;   // what the back entry names
        lc::ErrCode answer;
        std::int16_t windows;
    };
    const Case cases[] = {
        {"a new story", 1, -1, kErrNoStoryToOpen, 0},
        {"no story", 1, 0x7FFF0000, kErrNoStoryToOpen, 0},
        {"a count past the names", 60, ids[0], lc::kNoErr, 1},
    };
    const std::int16_t storiesBefore = m_list->StoryCount();
    for (const Case& c : cases) {
        {
            CurrentPubChange change;
            for (std::int32_t& id : change->settings.storyWindowIds)
                id = ids[0];
            change->settings.storyWindowIds[c.count < kMaxKeptStoryWindows ? c.count - 1
                                                                           : 15] = c.named;
            change->settings.storyWindowCount = c.count;
        }
        EXPECT_EQ(ReopenStoryWindows(m_ctx.store), c.answer) << c.what;
        EXPECT_EQ(CountStoryWindows(), c.windows) << c.what;
        while (StoryEditorWindow* w = CurrentStoryEditorWindow())
            EXPECT_EQ(w->CloseStoryWindow(0), 1);
        EXPECT_EQ(m_list->StoryCount(), storiesBefore) << c.what << ": a story was made";
    }
}

// Find and spelling move their window to the story of a match: the window shows the new
// story from its start and the old one leaves the list; a story another window shows brings
// that window forward; a story that cannot be held leaves the window as it was.
TEST_F(StoryWindowTest, RetargetingShowsAnotherStoryInTheSameWindow)
{
    std::vector<std::int32_t> ids;
    for (const char* text : {"alpha alpha\r", "beta\r", "gamma\r"}) {
        if (!m_story)
            m_story = new Story(new StoryRef(m_ctx, -1));
        SetText(text);
        ids.push_back(m_story->Ref()->StoryId());
        delete m_story;
        m_story = nullptr;
    }
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, ids[0], 3, 5), lc::kNoErr);
    StoryEditorWindow* w = CurrentStoryEditorWindow();
    ASSERT_NE(w, nullptr);
    const HWND window = w->Handle();
    const auto storyOf = [](StoryEditorWindow* win) {
        return win->Selection()->RangeStory()->Ref()->StoryId();
    };

    ASSERT_EQ(w->RetargetStory(m_ctx.store, ids[1]), lc::kNoErr);
    EXPECT_EQ(storyOf(w), ids[1]);
    EXPECT_EQ(w->Selection()->RangeStory()->Length(), 5u);
    std::uint32_t start = 9, end = 9;
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    EXPECT_FALSE(IsStoryInStoryEditor(m_ctx.store, ids[0]));
    EXPECT_EQ(FindOpenStory(m_ctx.store, ids[0], false, nullptr), nullptr)
        << "the old story stayed listed";
    EXPECT_EQ(m_list->StoryWindowCount(m_list->StoryOfWindow(window)), 1);
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "beta");
    EXPECT_GT(InkIn(w, 0, 30), 0) << "the new story's text was not painted";

    // Its own story: only the caret moves.
    ASSERT_EQ(w->SelectStoryRange(2, 4, false), lc::kNoErr);
    ASSERT_EQ(w->RetargetStory(m_ctx.store, ids[1]), lc::kNoErr);
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);

    // A story of another window: that window comes forward, this one keeps its story.
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, ids[2], 0, 0), lc::kNoErr);
    StoryEditorWindow* other = CurrentStoryEditorWindow();
    ASSERT_NE(other, w);
    w->Activate();
    ASSERT_EQ(CurrentStoryEditorWindow(), w);
    ASSERT_EQ(w->RetargetStory(m_ctx.store, ids[2]), lc::kNoErr);
    EXPECT_EQ(CurrentStoryEditorWindow(), other);
    EXPECT_EQ(storyOf(w), ids[1]);

    // Nothing to hold: refused, the window as it was and no story made.
    const std::int16_t stories = m_list->StoryCount();
    for (const std::int32_t bad : {-1, 0x7FFF0000}) {
        EXPECT_EQ(w->RetargetStory(m_ctx.store, bad), kErrStoryNotRetargeted) << bad;
        EXPECT_EQ(storyOf(w), ids[1]) << bad;
        EXPECT_EQ(m_list->StoryCount(), stories) << bad;
    }
}

}  // namespace

// While the keyboard is elsewhere (the control palette holds it) the window's caret is held
// hidden: the paint leaves the insertion point out until it is resumed; a selected range keeps
// its highlight either way, and a handle that is no story window is let be.
TEST_F(StoryWindowTest, ASuspendedCaretIsLeftOutOfThePaint)
{
    StoryEditorWindow* w = OpenWindow("alpha beta\r", 3, 3);
    ASSERT_NE(w, nullptr);
    const StoryEditorServices* table = nullptr;
    ASSERT_EQ(GetServices(&table), lc::kNoErr);
    StoryTextLayout* layout = w->Layout();
    const int top = layout->LineTop(0);
    const int bottom = layout->LineBottom(0) + 1;
    // The caret's column: one pixel left of the offset's x, between 'p' and 'h'.
    const int x = layout->XOfOffset(0, 3) + w->TextLeft() - 1;
    const auto caretInk = [&] { return InkIn(w, top, bottom, x, x + 1); };
    const int shown = caretInk();
    ASSERT_GT(shown, (bottom - top) / 2);
    table->setStoryWindowCaretSuspended(w->Handle(), true);
    EXPECT_TRUE(w->CaretSuspended());
    EXPECT_LT(caretInk(), shown / 2);
    table->setStoryWindowCaretSuspended(w->Handle(), false);
    EXPECT_FALSE(w->CaretSuspended());
    EXPECT_EQ(caretInk(), shown);
    // A range shows as its one-pixel outline while the caret is held: its inside is no longer
    // inverted, its edge is.
    ASSERT_EQ(w->SelectStoryRange(0, 5, false), lc::kNoErr);
    const int range = InkIn(w, top, bottom);
    const int left = layout->XOfOffset(0, 0) + w->TextLeft();
    const int right = layout->XOfOffset(0, 5) + w->TextLeft();
    const int mid = (top + bottom) / 2;
    table->setStoryWindowCaretSuspended(w->Handle(), true);
    const int outlined = InkIn(w, top, bottom);
    EXPECT_LT(outlined, range / 2) << "the range is still inverted whole";
    EXPECT_GT(InkIn(w, top, top + 1, left + 2, right - 2), (right - left) / 2)
        << "no outline along the range's top";
    EXPECT_EQ(InkIn(w, mid, mid + 1, left, left + 1), 1) << "no outline on the range's left";
    table->setStoryWindowCaretSuspended(w->Handle(), false);
    EXPECT_EQ(InkIn(w, top, bottom), range);
    // Not a story window: nothing happens.
    table->setStoryWindowCaretSuspended(w->Handle() + 7777, true);
    table->setStoryWindowCaretSuspended(0, true);
    EXPECT_FALSE(w->CaretSuspended());
}

// While the layout replaces the story's text the window is frozen: other notices are dropped,
// and the thaw puts back the first shown line and the selection, clamped to the story. A thaw
// without a freeze does nothing.
TEST_F(StoryWindowTest, AFreezeKeepsTheViewAndSelectionUntilTheThaw)
{
    const std::string text = NumberedLines(80);
    StoryEditorWindow* w = OpenWindow(text, 40, 44);
    ASSERT_NE(w, nullptr);
    w->Scroll(SB_LINEDOWN, 0);
    const std::uint32_t first = w->Layout()->LineStartOffset(0);
    ASSERT_GT(first, 0u);
    w->OnLayoutChangedNotice(0, 0, kBandThaw);
    EXPECT_FALSE(w->Frozen());
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 40u);

    w->OnLayoutChangedNotice(0, 0, kBandFreeze);
    ASSERT_TRUE(w->Frozen());
    ValidateRect(w->Handle(), nullptr);
    w->OnLayoutChangedNotice(0, 50, kBandRepaint);   // dropped
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(w->Handle(), &pending, FALSE));
    w->OnLayoutChangedNotice(0, 50, -12);   // dropped too
    ASSERT_EQ(w->SelectStoryRange(0, 0, false), lc::kNoErr);
    w->Scroll(SB_THUMBPOSITION, 0);
    w->OnLayoutChangedNotice(0, 0, kBandThaw);
    EXPECT_FALSE(w->Frozen());
    Offsets(w, &start, &end);
    EXPECT_EQ(start, 40u);
    EXPECT_EQ(end, 44u);
    EXPECT_EQ(w->Layout()->LineStartOffset(0), first);
}

// A key waiting while the view paints stops it after the selection's lines; what is left
// stays invalid and the next paint draws it. After a scroll the exposed strip is painted whole.
TEST_F(StoryWindowTest, AKeyWaitingStopsThePaintAfterTheSelectionsLines)
{
    const std::string text = NumberedLines(30);
    StoryEditorWindow* w = OpenWindow(text, 0, 0);
    ASSERT_NE(w, nullptr);
    StoryTextLayout* layout = w->Layout();
    ASSERT_GE(layout->VisibleLineCount(), 6);
    const int line3 = layout->LineTop(3);
    const int line4 = layout->LineBottom(4) + 1;
    ASSERT_GT(InkIn(w, line3, line4), 0);
    ValidateRect(w->Handle(), nullptr);
    ASSERT_TRUE(PostMessageA(w->Handle(), WM_KEYDOWN, 'A', 0));
    EXPECT_TRUE(w->Interruptible());
    EXPECT_EQ(InkIn(w, line3, line4), 0) << "lines after the caret's were drawn";
    EXPECT_GT(InkIn(w, layout->LineTop(0), layout->LineBottom(0) + 1), 0);
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(w->Handle(), &pending, FALSE));
    EXPECT_LE(pending.top, layout->LineTop(1));
    // A scroll: the next paint is whole although the key still waits.
    w->ScrollBand(0, static_cast<std::int16_t>(layout->ViewHeight() - 1), false, -2);
    EXPECT_FALSE(w->Interruptible());
    EXPECT_GT(InkIn(w, line3, line4), 0);
    EXPECT_TRUE(w->Interruptible());
    MSG msg{};
    while (PeekMessageA(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

// A scroll moves the band's pixels, the caret drawn in them with the text; a repaint pending
// over the band's far end keeps that part, and the rest moves. A line whose end got shorter is
// erased from its new end, the caret before it untouched.
TEST_F(StoryWindowTest, ScrollsMoveTheCaretWithTheTextAndLeavePendingPartsToTheRepaint)
{
    const std::string text = NumberedLines(30);
    StoryEditorWindow* w = OpenWindow(text, 16, 16);   // line 2, after "li"
    ASSERT_NE(w, nullptr);
    StoryTextLayout* layout = w->Layout();
    UpdateWindow(w->Handle());
    const int x = layout->XOfOffset(2, 16) + w->TextLeft() - 1;
    const int y = (layout->LineTop(2) + layout->LineBottom(2)) / 2;
    const auto dark = [&](int px, int py) {
        const HDC dc = GetDC(w->Handle());
        const COLORREF c = GetPixel(dc, px, py);
        ReleaseDC(w->Handle(), dc);
        return (c & 0xFF) < 0x80;
    };
    ASSERT_TRUE(dark(x, y)) << "no caret";
    const std::int16_t dy = -static_cast<std::int16_t>(layout->LineTop(1) - layout->LineTop(0));
    const auto bottom = static_cast<std::int16_t>(layout->ViewHeight() - 1);
    ValidateRect(w->Handle(), nullptr);
    w->ScrollBand(0, bottom, false, dy);
    EXPECT_TRUE(dark(x, y + dy)) << "the caret stayed behind the text";
    // A band below the caret's line: the caret stays.
    UpdateWindow(w->Handle());
    ValidateRect(w->Handle(), nullptr);
    const auto lowTop = static_cast<std::int16_t>(layout->LineTop(4));
    w->ScrollBand(lowTop, bottom, false, dy);
    EXPECT_TRUE(dark(x, y + dy)) << "a caret outside the band moved";
    // A repaint pending over the band's lower half: only the part above it moves.
    UpdateWindow(w->Handle());
    const RECT client = w->TextRect();
    const RECT lower{client.left, bottom / 2, client.right, bottom + 1};
    InvalidateRect(w->Handle(), &lower, FALSE);
    w->ScrollBand(lowTop, bottom, false, dy);
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(w->Handle(), &pending, FALSE));
    EXPECT_LE(pending.top, bottom / 2 + dy);
    EXPECT_GE(pending.bottom, bottom);
    // A shorter line end: what stood beyond the line's new end is erased, directly.
    UpdateWindow(w->Handle());
    const int lineY = (layout->LineTop(5) + layout->LineBottom(5)) / 2;
    const std::uint32_t end5 = layout->LineStartOffset(5) + layout->LineLength(5);
    const int cut = layout->XOfOffset(5, end5) + w->TextLeft();
    {
        const HDC dc = GetDC(w->Handle());
        const RECT stale{cut + 4, lineY - 2, cut + 40, lineY + 2};   // the old tail's pixels
        FillRect(dc, &stale, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(w->Handle(), dc);
    }
    ASSERT_TRUE(dark(cut + 10, lineY));
    ValidateRect(w->Handle(), nullptr);
    const auto top5 = static_cast<std::int16_t>(layout->LineTop(5));
    const auto bottom5 = static_cast<std::int16_t>(layout->LineBottom(5));
    w->OnLayoutChangedNotice(top5, bottom5, kBandTailShorter);
    EXPECT_FALSE(dark(cut + 10, lineY)) << "the old tail is still there";
    EXPECT_FALSE(GetUpdateRect(w->Handle(), &pending, FALSE)) << "erased without a repaint";
    // With a repaint pending over the band it is left to the repaint.
    InvalidateRect(w->Handle(), nullptr, FALSE);
    w->OnLayoutChangedNotice(top5, bottom5, kBandTailShorter);
    EXPECT_TRUE(GetUpdateRect(w->Handle(), &pending, FALSE));
}

// A floating list palette (colours) over the lower half of the text: a scroll by one line is
// split at the palette's edge, and what the window shows afterwards is what a full paint
// draws, row by row.
TEST_F(StoryWindowTest, AScrollUnderAFloatingPaletteShowsWhatAFullPaintDraws)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "StoryScrollTestMain";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HWND main = CreateWindowExA(0, wc.lpszClassName, "main", WS_POPUP | WS_VISIBLE, 0, 0,
                                      1000, 700, 0, 0, 0, nullptr);
    PaletteHost host;
    host.mainWindow = main;
    PaletteManager* manager = CreatePaletteManager(host);
    ASSERT_EQ(manager->CreatePalettes(), 0);
    manager->ShowPalettesAfterStartup();
    PalettePane* colours = manager->FindPalettePane(-1);
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(colours->owner, nullptr);
    colours->owner->SelectPaneTab(colours);
    ShowWindow(colours->owner->Handle(), SW_SHOW);

    StoryEditorWindow* w = OpenWindow(NumberedLines(60), 0, 0);
    ASSERT_NE(w, nullptr);
    StoryTextLayout* layout = w->Layout();
    ASSERT_TRUE(IsPaletteVisible(-1));
    // The palette's top at the middle of the view, in screen coordinates.
    POINT mid{0, layout->ViewHeight() / 2};
    ClientToScreen(w->Handle(), &mid);
    POINT at{mid.x + 100, mid.y};
    ScreenToClient(main, &at);
    SetWindowPos(colours->owner->Handle(), HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE);
    UpdateWindow(w->Handle());
    const RECT client = w->TextRect();
    const auto rows = [&](HDC dc) {
        std::vector<int> ink;
        for (int y = 0; y < layout->ViewHeight(); ++y) {
            int n = 0;
            for (int x = 0; x < client.right; ++x)
                n += (GetPixel(dc, x, y) & 0xFF) < 0x80 ? 1 : 0;
            ink.push_back(n);
        }
        return ink;
    };
    for (const int part : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP}) {
        w->Scroll(part, 0);
        UpdateWindow(w->Handle());
        const HDC shown = GetDC(w->Handle());
        const std::vector<int> onScreen = rows(shown);
        ReleaseDC(w->Handle(), shown);
        const HDC dc = CreateCompatibleDC(0);
        const HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        w->Paint(dc, client);
        const std::vector<int> painted = rows(dc);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        EXPECT_EQ(onScreen, painted) << "after a scroll " << (part == SB_LINEUP ? "up" : "down");
    }
    DestroyPaletteManager();
    DestroyWindow(main);
    UnregisterClassA(wc.lpszClassName, 0);
}
