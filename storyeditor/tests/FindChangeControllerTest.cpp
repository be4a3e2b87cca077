#include "storyeditor/FindChangeController.h"

#include "app/framework/DialogRunner.h"
#include "app/framework/Progress.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/store/Store.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "platform/win/Clock.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Window.h"
#include "text/AttrRuns.h"
#include "text/EditLog.h"
#include "text/Paragraphs.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Three stories of one publication, none of them open; the controller opens what it searches.
class FindChangeControllerTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        BuildStory(Backing::Memory, "find_controller_");
        RegisterQuietLayout();
        RegisterCharClasses();
        m_ids.push_back(m_story->Ref()->StoryId());
        Write("The Cat sat on the cat mat.");
        delete m_story;
        m_story = nullptr;
        AddStory("A CAT and a dog.");
        AddStory("No felines here, cat");
        m_fc = std::make_unique<FindChangeController>();
        m_fc->SetPublication(m_ctx);
    }
    void TearDown() override
    {
        m_fc.reset();
        delete m_sel;   // a range goes before its story
        m_sel = nullptr;
        delete m_open;
        m_open = nullptr;
        OpenStoryTest::TearDown();
    }

    void AddStory(const std::string& text)
    {
        auto* story = new Story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(story));
        ASSERT_EQ(InsertIntoStory(story, 0, text.data(), static_cast<std::uint32_t>(text.size()),
                                  0),
                  lc::kNoErr);
        m_ids.push_back(story->Ref()->StoryId());
        delete story;
    }

    // The story's text now (through the open story when the test holds it).
    std::string Text(std::size_t index)
    {
        std::unique_ptr<Story> own;
        Story* story = m_open && m_open->Ref()->StoryId() == m_ids[index] ? m_open : nullptr;
        if (!story) {
            own = std::make_unique<Story>(new StoryRef(m_ctx, m_ids[index]));
            if (!own->IsConstructed())
                return "<unreadable>";
            story = own.get();
        }
        StoryCharReader reader(story->TextBuffer());
        std::string text;
        for (std::uint32_t i = 0; i < reader.Length(); ++i)
            text.push_back(static_cast<char>(reader.Byte(i)));
        return text;
    }

    // Story `index` opened as a story window's would be, [start, end) selected; the
    // controller's host hands it out as the current selection.
    void OpenAsWindow(std::size_t index, std::uint32_t start, std::uint32_t end,
                      FindChangeHost host = {})
    {
        m_open = new Story(new StoryRef(m_ctx, m_ids[index]));
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_open));
        m_sel = new TextSelection(m_open);
        SetTextPosOffset(m_sel->Start(), start);
        SetTextPosOffset(m_sel->End(), end);
        TextSelection* sel = m_sel;
        host.currentSelection = [sel] { return sel; };
        m_fc->SetHost(std::move(host));
    }

    std::pair<std::uint32_t, std::uint32_t> Selected()
    {
        TextSelection* sel = m_fc->StepSelection();
        if (!sel)
            return {0xFFFFFFFFu, 0xFFFFFFFFu};
        sel->UpdateRange();
        return {TextPosOffset(sel->Start()), TextPosOffset(sel->End())};
    }

    std::vector<std::int32_t> m_ids;
    std::unique_ptr<FindChangeController> m_fc;
    Story* m_open = nullptr;
    TextSelection* m_sel = nullptr;
};

TEST_F(FindChangeControllerTest, ChangeAllOverAllStoriesKeepsTheCaseOfWhatItReplaces)
{
    EXPECT_EQ(m_fc->ScriptChangeAll("cat", "dog", kFindScopeAllStories, 0, 0, 1), 1);
    EXPECT_EQ(m_fc->LastError(), lc::kNoErr);
    EXPECT_EQ(Text(0), "The Dog sat on the dog mat.");
    EXPECT_EQ(Text(1), "A DOG and a dog.");
    EXPECT_EQ(Text(2), "No felines here, dog");
    // Nothing left to change: 0, the stories as they are.
    EXPECT_EQ(m_fc->ScriptChangeAll("cat", "dog", kFindScopeAllStories, 0, 0, 1), 0);
    EXPECT_EQ(Text(1), "A DOG and a dog.");
    // Match case changes only the exact spelling, and whole word leaves "dogs" alone.
    EXPECT_EQ(m_fc->ScriptChangeAll("dog", "cow", kFindScopeAllStories, 1, 1, 1), 1);
    EXPECT_EQ(Text(0), "The Dog sat on the cow mat.");
    EXPECT_EQ(Text(1), "A DOG and a cow.");
}

TEST_F(FindChangeControllerTest, AnEmptyChangeTextDeletesWhatItFinds)
{
    EXPECT_EQ(m_fc->ScriptChangeAll(" cat", "", kFindScopeAllStories, 0, 0, 1), 1);
    EXPECT_EQ(Text(0), "The sat on the mat.");
    EXPECT_EQ(Text(1), "A and a dog.");
    EXPECT_EQ(Text(2), "No felines here,");
}

TEST_F(FindChangeControllerTest, AStorySearchFromMidStoryWrapsOnlyWhenAnsweredYes)
{
    int asked = 0;
    bool answer = false;
    FindChangeHost host;
    host.askWrapAround = [&] { ++asked; return answer; };
    // After "Cat" (4..7): the next "cat" is at 19; after it only wrapping finds "Cat" again.
    OpenAsWindow(0, 8, 8, host);
    m_fc->findText = "cat";
    m_fc->scope = kFindScopeStory;
    ASSERT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(Selected(), std::make_pair(19u, 22u));
    EXPECT_EQ(m_fc->RunFind(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_fc->WrapDeclined());   // no "not found" alert follows the "no"
    answer = true;
    ASSERT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(m_fc->WrapDeclined());
    EXPECT_EQ(Selected(), std::make_pair(4u, 7u));
    // The declined search left the selection after "cat" at 19: the new search began
    // there, and its wrapped pass ends there, without asking again.
    ASSERT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(Selected(), std::make_pair(19u, 22u));
    EXPECT_EQ(m_fc->RunFind(), 0);
    EXPECT_EQ(asked, 2);
}

TEST_F(FindChangeControllerTest, AScriptedSearchTakesTheWrapAnswerInsteadOfAsking)
{
    int asked = 0;
    FindChangeHost host;
    host.askWrapAround = [&] { ++asked; return true; };
    OpenAsWindow(0, 23, 23, host);   // after the last "cat"
    EXPECT_EQ(m_fc->ScriptFind("cat", kFindScopeStory, 0, 0, 0, 1), 0);
    EXPECT_EQ(m_fc->ScriptFind("cat", kFindScopeStory, 1, 0, 0, 1), 1);
    EXPECT_EQ(Selected(), std::make_pair(4u, 7u));
    EXPECT_EQ(asked, 0);
    // A search from the very start does not wrap.
    SetTextPosOffset(m_sel->Start(), 0);
    SetTextPosOffset(m_sel->End(), 0);
    EXPECT_EQ(m_fc->ScriptFind("mat", kFindScopeStory, 1, 0, 0, 1), 1);
    EXPECT_EQ(Selected(), std::make_pair(23u, 26u));
    EXPECT_EQ(m_fc->ScriptFindNext(), 0) << Selected().first << " " << Selected().second;
    // The caret codes of the script's text are expanded for the search only.
    EXPECT_EQ(m_fc->findText, "mat");
}

TEST_F(FindChangeControllerTest, ASelectionSearchStaysInsideTheSelection)
{
    // "sat on the cat" (8..22): one "cat"; Change All there changes only it and selects the
    // adjusted range again.
    OpenAsWindow(0, 8, 22);
    EXPECT_EQ(m_fc->ScriptChangeAll("cat", "zebra", kFindScopeSelection, 0, 0, 1), 1);
    EXPECT_EQ(Text(0), "The Cat sat on the zebra mat.");
    m_sel->UpdateRange();
    EXPECT_EQ(TextPosOffset(m_sel->Start()), 8u);
    EXPECT_EQ(TextPosOffset(m_sel->End()), 24u);
    // Scope -2 with a selection searches the selection.
    EXPECT_EQ(m_fc->ScriptFind("Cat", kFindScopeWidest, 1, 1, 0, 1), 0);
    EXPECT_EQ(m_fc->scope, kFindScopeSelection);
}

TEST_F(FindChangeControllerTest, CaretCodesOfTheChangeTextRequestTheIndexCommand)
{
    std::vector<std::pair<std::string, std::uint16_t>> ran;
    FindChangeHost host;
    host.indexEntryCommand = [&](Story* story, std::uint32_t start, std::uint32_t end,
                                 std::uint16_t command) {
        StoryCharReader reader(story->TextBuffer());
        std::string text;
        for (std::uint32_t i = start; i < end; ++i)
            text.push_back(static_cast<char>(reader.Byte(i)));
        ran.emplace_back(text, command);
        return lc::kNoErr;
    };
    OpenAsWindow(1, 0, 0, host);
    // Only the code: the found text stays and the command runs on it.
    EXPECT_EQ(m_fc->ScriptChange("dog", "^;", kFindScopeStory, 1, 0, 0, 1), 1);
    EXPECT_EQ(Text(1), "A CAT and a dog.");
    // With text beside it: replaced, the command runs on the new text; "^:" asks nothing.
    EXPECT_EQ(m_fc->ScriptChange("CAT", "^zlion^:", kFindScopeStory, 1, 1, 0, 1), 1);
    EXPECT_EQ(Text(1), "A lion and a dog.");
    const std::vector<std::pair<std::string, std::uint16_t>> expected{
        {"dog", kCmdIndexTopicOfSelection}, {"lion", kCmdIndexProperName}};
    EXPECT_EQ(ran, expected);

    std::uint16_t command = 0;
    EXPECT_EQ(m_fc->DecodeChangeText("a^;b^zc", &command), "abc");
    EXPECT_EQ(command, kCmdIndexProperName);   // the last code wins
}

TEST_F(FindChangeControllerTest, MarkersPassedInsideAMatchStay)
{
    OpenAsWindow(2, 0, 0);
    const std::string marked = "ca\x18t";
    ASSERT_EQ(InsertIntoStory(m_open, 0, marked.data(), 4, 0), lc::kNoErr);
    SetTextPosOffset(m_sel->Start(), 0);   // the caret moved behind the insertion
    SetTextPosOffset(m_sel->End(), 0);
    EXPECT_EQ(m_fc->ScriptChange("cat", "dog", kFindScopeStory, 1, 1, 0, 1), 1);
    EXPECT_EQ(Text(2).substr(0, 4), "\x18" "dog");
}

TEST_F(FindChangeControllerTest, ShowCommandsAnswerWhenTheWindowDidNotOpen)
{
    bool refuse = false;
    bool open = false;
    FindChangeHost host;
    // The other window refuses to close: the window is not opened, whatever the opener says.
    host.showWindow = [&](FindWindowKind, bool show) {
        if (!refuse)
            open = show;
        return lc::kNoErr;
    };
    host.isWindowOpen = [&](FindWindowKind) { return open; };
    m_fc->SetHost(host);
    EXPECT_EQ(m_fc->ShowWindowForScript(FindWindowKind::Change, 1), lc::kNoErr);
    EXPECT_EQ(m_fc->ShowWindowForScript(FindWindowKind::Change, 0), lc::kNoErr);
    refuse = true;
    EXPECT_EQ(m_fc->ShowWindowForScript(FindWindowKind::Find, 1), kErrScriptWindowNotShown);
    EXPECT_EQ(m_fc->ShowWindowForScript(FindWindowKind::Find, 2), kErrScriptBadParam);
    m_fc->SetHost({});
    EXPECT_EQ(m_fc->ShowWindowForScript(FindWindowKind::Spelling, 1), kErrScriptWindowNotShown);
}

// A match in a story no window shows is handed to a new window, which then holds it; a
// story another window shows is searched in that window's selection; each match is shown.
TEST_F(FindChangeControllerTest, MatchesAreSelectedAndShownInStoryWindows)
{
    std::unique_ptr<TextSelection> adopted;   // the "window's" selection, before its story
    std::unique_ptr<Story> adoptedStory;
    std::vector<TextSelection*> shown;
    int opened = 0;
    FindChangeHost host;
    host.openStoryWindow = [&](TextSelection* sel) {
        ++opened;
        adopted.reset();
        adoptedStory.reset(sel->RangeStory());
        adopted.reset(sel);
        return sel;
    };
    host.showFound = [&](TextSelection* sel) { shown.push_back(sel); };
    host.currentSelection = [&] { return adopted.get(); };
    m_fc->SetHost(host);
    m_fc->findText = "cat";
    m_fc->scope = kFindScopeAllStories;
    ASSERT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(m_fc->StepSelection(), adopted.get());
    EXPECT_EQ(Selected(), std::make_pair(4u, 7u));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], adopted.get());
    // The next step goes on in the window's selection; no second window for the same story.
    ASSERT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Selected(), std::make_pair(19u, 22u));
    // Change All keeps to the stories and opens no window.
    std::int32_t count = 0;
    m_fc->changeText = "cow";
    EXPECT_EQ(m_fc->ChangeAll(&count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(opened, 1);
    m_fc->SetHost({});
    adopted.reset();
    adoptedStory.reset();

    // Story 1 shown by a window that is not current: the search selects there.
    OpenAsWindow(1, 0, 0);
    TextSelection* other = m_sel;
    FindChangeHost second;
    second.windowSelection = [&](const StoryRef& ref) {
        return ref.StoryId() == m_ids[1] ? other : nullptr;
    };
    second.openStoryWindow = [&](TextSelection* sel) {
        ++opened;
        delete sel;
        return static_cast<TextSelection*>(nullptr);
    };
    second.showFound = [&](TextSelection* sel) { shown.push_back(sel); };
    m_fc->SetHost(second);
    m_fc->findText = "dog";
    m_fc->SetFoundState(false);
    ASSERT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(m_fc->StepSelection(), other);
    EXPECT_EQ(Selected(), std::make_pair(12u, 15u));
    EXPECT_EQ(shown.back(), other);
}

// A window that cannot be made takes the story with it: nothing found, nothing left over.
TEST_F(FindChangeControllerTest, AWindowThatCannotBeMadeEndsTheSearch)
{
    FindChangeHost host;
    host.openStoryWindow = [](TextSelection* sel) {
        Story* story = sel->RangeStory();
        delete sel;
        delete story;
        return static_cast<TextSelection*>(nullptr);
    };
    m_fc->SetHost(host);
    m_fc->findText = "cat";
    m_fc->scope = kFindScopeAllStories;
    EXPECT_EQ(m_fc->RunFind(), 0);
    EXPECT_FALSE(m_fc->HasFound());
    EXPECT_EQ(m_fc->StepSelection(), nullptr);
    // A later search starts afresh.
    m_fc->SetHost({});
    EXPECT_EQ(m_fc->RunFind(), 1);
    EXPECT_EQ(Selected(), std::make_pair(4u, 7u));
}

// Change patterns: the stories' formatting set and read back through their own objects.
class FindChangeAttrTest : public FindChangeControllerTest {
protected:
    template <typename Edit>
    void WithStory(std::size_t index, Edit edit)
    {
        Story story(new StoryRef(m_ctx, m_ids[index]));
        ASSERT_TRUE(story.IsConstructed());
        edit(&story);
    }
    void SetType(std::size_t index, std::int32_t start, std::int32_t end, const lc::TypeSpec& spec,
                 const lc::TypeSpec& mask)
    {
        WithStory(index, [&](Story* story) {
            ASSERT_EQ(SetRangeTypeSpec(story->Storage(), start, end, spec, mask), lc::kNoErr);
        });
    }
    // The TypeSpec of [start, end) and whether it is uniform in the fields the test reads.
    lc::TypeSpec TypeOf(std::size_t index, std::int32_t start, std::int32_t end)
    {
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        WithStory(index, [&](Story* story) {
            EXPECT_EQ(GetRangeTypeSpec(story->Storage(), start, end, &spec, &mask), lc::kNoErr);
            const std::uint16_t fontMask = static_cast<std::uint16_t>(mask.font);
            const std::uint16_t sizeMask = mask.size;
            const std::uint16_t styleMask = mask.styleBits;
            EXPECT_EQ(fontMask, 0xFFFF) << "font not uniform over " << start << ".." << end;
            EXPECT_EQ(sizeMask, 0xFFFF) << "size not uniform over " << start << ".." << end;
            EXPECT_EQ(styleMask, 0xFFFF) << "style not uniform over " << start << ".." << end;
        });
        return spec;
    }
};

TEST_F(FindChangeAttrTest, ChangeAllByFontKeepsTheTextAndSetsTheChangeAttributes)
{
    // "cat" of "cat mat." (19..22) in font 3; the rest in the default font.
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    spec.font = 3;
    mask.font = -1;
    SetType(0, 19, 22, spec, mask);
    m_fc->findPattern.font = 3;
    m_fc->changePattern.size = 240;
    m_fc->changePattern.typeStyle = lc::kStyleBold;
    // No find or change text: the formatted stretch is the match, and it keeps its text.
    EXPECT_EQ(m_fc->ScriptChangeAll("", "", kFindScopeAllStories, 0, 0, 0), 1);
    EXPECT_EQ(m_fc->LastError(), lc::kNoErr);
    EXPECT_EQ(Text(0), "The Cat sat on the cat mat.");
    const lc::TypeSpec changed = TypeOf(0, 19, 22);
    const std::int16_t font = changed.font;
    const std::uint16_t size = changed.size;
    const std::uint16_t style = changed.styleBits;
    EXPECT_EQ(font, 3);
    EXPECT_EQ(size, 240);
    EXPECT_EQ(style, lc::kStyleBold);
    // Outside the match nothing changed.
    const lc::TypeSpec before = TypeOf(0, 0, 19);
    const std::uint16_t beforeSize = before.size;
    EXPECT_NE(beforeSize, 240);
    EXPECT_EQ(Text(1), "A CAT and a dog.");
}

TEST_F(FindChangeAttrTest, ChangedTextTakesTheTypeStyleAndKeepsReverse)
{
    struct Case {
        std::uint16_t had;
        std::uint16_t change;
        std::uint16_t result;
    };
    const Case cases[] = {
        {lc::kStyleBold, lc::kStyleItalic, lc::kStyleItalic},
        {0x2000 | lc::kStyleBold, lc::kStyleItalic | lc::kStyleUnderline,
         0x2000 | lc::kStyleItalic | lc::kStyleUnderline},
        {0x2000 | lc::kStyleBold, 0, 0},             // plain clears every bit
        {lc::kStyleBold, kFindStyleAny, lc::kStyleBold},   // "any" changes nothing
    };
    for (const Case& c : cases) {
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        spec.styleBits = c.had;
        mask.styleBits = 0xFFFF;
        SetType(1, 0, 16, spec, mask);
        m_fc->changePattern = FindAttrPattern{};
        m_fc->changePattern.typeStyle = c.change;
        m_fc->changePattern.font = 5;
        EXPECT_EQ(m_fc->ScriptChangeAll("a", "e", kFindScopeAllStories, 0, 0, 0), 1);
        const lc::TypeSpec changed = TypeOf(1, 0, 1);   // "A" -> "E" at the start of story 1
        const std::uint16_t style = changed.styleBits;
        const std::int16_t font = changed.font;
        EXPECT_EQ(style, c.result) << std::hex << c.had << " with " << c.change;
        EXPECT_EQ(font, 5);
        const lc::TypeSpec untouched = TypeOf(1, 1, 2);   // the space after it
        const std::uint16_t kept = untouched.styleBits;
        EXPECT_EQ(kept, c.had);
        ASSERT_EQ(m_fc->ScriptChangeAll("e", "a", kFindScopeAllStories, 0, 0, 1), 1);
    }
}

TEST_F(FindChangeAttrTest, ParagraphAttributesApplyToTheWholeParagraph)
{
    WithStory(2, [](Story* story) {
        ASSERT_EQ(InsertIntoStory(story, 0, "First line\r", 11, 0), lc::kNoErr);
    });
    m_fc->changePattern.alignment = 2;   // right
    EXPECT_EQ(m_fc->ScriptChangeAll("felines", "", kFindScopeAllStories, 0, 0, 0), 1);
    EXPECT_EQ(Text(2), "First line\rNo felines here, cat");
    WithStory(2, [](Story* story) {
        lc::ParaSpec first{};
        lc::ParaSpec second{};
        ASSERT_EQ(GetParaSpecsAt(story->Storage(), 0, &first, nullptr), lc::kNoErr);
        ASSERT_EQ(GetParaSpecsAt(story->Storage(), 12, &second, nullptr), lc::kNoErr);
        const std::uint8_t a = first.alignment;
        const std::uint8_t b = second.alignment;
        EXPECT_NE(a, 2);
        EXPECT_EQ(b, 2);
    });
}

// The change pattern's paragraph style goes to the whole paragraph of each change (with an
// alignment given beside it winning over the style's own); the other paragraph keeps its.
TEST_F(FindChangeAttrTest, TheParagraphStyleOfTheChangePatternApplies)
{
    ASSERT_EQ(NewStoreList(m_ctx.store, kStyleRecordType, &m_ctx.styleListId), lc::kNoErr);
    m_fc->SetPublication(m_ctx);
    HSTORELIST styles = 0;
    ASSERT_EQ(OpenStoreList(m_ctx.store, m_ctx.styleListId, 1, &styles), lc::kNoErr);
    std::uint8_t* record = nullptr;
    ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &record), lc::kNoErr);
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
    lc::ParaSpec para{};
    para.styleKey = key;
    para.leftIndent = 360;
    para.alignment = 1;   // centred
    std::memcpy(record + kStyleParaSpecAt, &para, sizeof para);
    FSSetListChanged(styles);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(styles)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(styles), lc::kNoErr);
    ASSERT_EQ(CloseStoreList(&styles), lc::kNoErr);
    WithStory(2, [](Story* story) {
        ASSERT_EQ(InsertIntoStory(story, 0, "First line\r", 11, 0), lc::kNoErr);
    });
    struct Case {
        std::uint8_t alignment;   // beside the style: 0xFF none
        std::uint8_t expected;
    };
    for (const Case& c : {Case{0xFF, 1}, Case{2, 2}}) {
        m_fc->changePattern = FindAttrPattern{};
        m_fc->changePattern.styleKey = static_cast<std::uint32_t>(key);
        m_fc->changePattern.alignment = c.alignment;
        EXPECT_EQ(m_fc->ScriptChangeAll("felines", "", kFindScopeAllStories, 0, 0, 0), 1);
        EXPECT_EQ(m_fc->LastError(), lc::kNoErr);
        EXPECT_EQ(Text(2), "First line\rNo felines here, cat");
        WithStory(2, [&](Story* story) {
            lc::ParaSpec first{};
            lc::ParaSpec second{};
            ASSERT_EQ(GetParaSpecsAt(story->Storage(), 0, &first, nullptr), lc::kNoErr);
            ASSERT_EQ(GetParaSpecsAt(story->Storage(), 12, &second, nullptr), lc::kNoErr);
            const std::int32_t firstStyle = first.styleKey;
            const std::int32_t secondStyle = second.styleKey;
            const std::int16_t indent = second.leftIndent;
            const std::uint8_t alignment = second.alignment;
            EXPECT_NE(firstStyle, key);
            EXPECT_EQ(secondStyle, key);
            EXPECT_EQ(indent, 360);
            EXPECT_EQ(alignment, c.expected);
        });
    }
}

// Change All under the progress indicator: Cancel ends the walk, the changes made stay.
class FindChangeProgressTest : public FindChangeControllerTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        FindChangeControllerTest::SetUp();
        SetProgressActiveQuery([] { return true; });
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "FindChangeProgressMain";
        RegisterClassA(&wc);
        m_main = CreateWindowExA(0, "FindChangeProgressMain", "main", WS_OVERLAPPEDWINDOW, 0, 0,
                                 800, 600, 0, 0, 0, nullptr);
        SetDialogOwnerWindow(m_main);
    }
    void TearDown() override
    {
        EXPECT_EQ(ProgressStateHandle(), 0u) << "Change All left its progress indicator open";
        SetDialogOwnerWindow(0);
        DestroyWindow(m_main);
        SetProgressActiveQuery(nullptr);
        FindChangeControllerTest::TearDown();
    }
    static HWND ProgressDialog()
    {
        ProgressState state{};
        if (void* p = GlobalLock(ProgressStateHandle())) {
            std::memcpy(&state, p, sizeof state);
            GlobalUnlock(ProgressStateHandle());
        }
        return state.dialog;
    }

    lc::testres::ScopedResourceModule m_library;
    HWND m_main = 0;
};

TEST_F(FindChangeProgressTest, CancelEndsChangeAllAndKeepsWhatWasChanged)
{
    int changed = 0;
    std::string line;
    FindChangeHost host;
    host.storyChanged = [&](Story*) {
        // Each change takes over a second; Cancel is pressed after the second.
        lc::win::AdvanceClock(1100);
        char text[128] = {};
        GetDlgItemTextA(ProgressDialog(), kProgressLine1Item, text, sizeof text);
        line = text;
        if (++changed == 2) {
            const HWND dialog = ProgressDialog();
            ASSERT_NE(dialog, HWND{0});
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kProgressCancelItem, 0),
                         static_cast<LPARAM>(GetDlgItem(dialog, kProgressCancelItem)));
        }
    };
    m_fc->SetHost(host);
    std::int32_t count = 0;
    m_fc->findText = "cat";
    m_fc->changeText = "dog";
    m_fc->scope = kFindScopeAllStories;
    EXPECT_EQ(m_fc->ChangeAll(&count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Text(0), "The Dog sat on the dog mat.");
    EXPECT_EQ(Text(1), "A CAT and a dog.");
    EXPECT_NE(line.find('1'), std::string::npos) << line;   // the count after the first change
    // Without a cancel the rest is changed.
    m_fc->SetHost({});
    EXPECT_EQ(m_fc->ChangeAll(&count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Text(1), "A DOG and a dog.");
}

TEST(FindChangeMapTest, OffsetsInsideAMatchMapByCharacters)
{
    struct Case {
        const char* find;
        const char* change;
        std::uint32_t delta;
        std::uint32_t mapped;
    };
    const Case cases[] = {
        {"cat", "zebra", 0, 0}, {"cat", "zebra", 2, 2}, {"zebra", "ox", 4, 2},
        {"\xB0\xA1" "a", "xy", 2, 1},   // one double-byte character
        {"ab", "\xB0\xA1\xB3\xAA", 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindChangeController::MapChangedOffset(c.find, c.change, c.delta), c.mapped)
            << c.find << " -> " << c.change << " at " << c.delta;
}

}  // namespace
