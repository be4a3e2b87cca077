// File > Place while a story editor window is in front: a new story opens in a window of its
// own, and replace and insert put the file's text into the window's story at its selection,
// with the formatting in force there. The windows are the open story list's, over a story
// editor table that keeps each window's selection.
#include "exchange/place/tests/GraphicPlaceFixture.h"
#include "exchange/place/tests/PlaceTestHelpers.h"

#include "compose/Recompose.h"
#include "exchange/links/LinkRecords.h"

#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "platform/win/ModalResponder.h"
#include "store/FrameOptions.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/Autoflow.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TextSpecs.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The story editor's windows: numbers handed out in turn, each keeping its selection.
struct Windows {
    HWND next = 300;
    std::map<HWND, TextSelection*> selections;
    int forgotUndo = 0;
    int redrawn = 0;
};
Windows* g_windows = nullptr;

StoryEditorServices WindowTable()
{
    StoryEditorServices t = NeutralStoryEditor();
    t.makeStoryWindow = [](TextSelection* selection) {
        const HWND window = g_windows->next++;
        g_windows->selections[window] = selection;
        return window;
    };
    t.adoptStoryWindow = [](HWND) { return true; };
    t.destroyStoryWindow = [](HWND window) {
        delete g_windows->selections[window];
        g_windows->selections.erase(window);
    };
    t.storyWindowSelection = [](HWND window) {
        const auto at = g_windows->selections.find(window);
        return at != g_windows->selections.end() ? at->second : nullptr;
    };
    t.setStoryWindowSelection = [](HWND window, std::int32_t start, std::int32_t end,
                                   std::int16_t) -> lc::ErrCode {
        TextSelection* selection = g_windows->selections[window];
        TextPos at{};
        CopyTextPosBias(&at, selection->Start(), 1);
        SetTextPosOffset(&at, static_cast<std::uint32_t>(start));
        selection->CollapseTo(&at);
        ReleaseTextPos(&at);
        if (end > start)
            selection->ExtendBy(end - start);
        return lc::kNoErr;
    };
    t.redrawStoryWindow = [](HWND) { ++g_windows->redrawn; };
    t.forgetStoryEdUndo = [] { ++g_windows->forgotUndo; };
    return t;
}

class StoryEditorPlaceTest : public GraphicPlaceFixture {
protected:
    void SetUp() override
    {
        GraphicPlaceFixture::SetUp();
        GetPubContext(&m_ctx);
        ASSERT_NE(OpenPubEntryForStore(m_ctx.store, true), nullptr);
        g_windows = &m_windows;
        ASSERT_EQ(RegisterServices(WindowTable()), lc::kNoErr);
        m_list = new OpenStoryList;
        ASSERT_TRUE(m_list->IsConstructed());
        m_savedHooks = ThePlaceHooks();
        ThePlaceHooks().selection = [](PlaceSelection* out) { out->storyEditor = true; };
        CurrentToolState() = kToolPointer;
    }
    void TearDown() override
    {
        ThePlaceHooks() = m_savedHooks;
        while (!m_windows.selections.empty()) {
            const HWND window = m_windows.selections.begin()->first;
            m_list->LeaveStoryWindow(window);
            delete m_windows.selections.begin()->second;
            m_windows.selections.erase(window);
        }
        while (m_list->StoryCount() > 0)
            m_list->RemoveOpenStory(0);
        delete m_list;
        DestroyOpenPubList();
        ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
        g_windows = nullptr;
        GraphicPlaceFixture::TearDown();
    }
    // A story of `text` set in `size` tenths of a point, in a window with [start, end)
    // selected: the window.
    HWND OpenWindow(const std::string& text, std::uint16_t size, std::int32_t start,
                    std::int32_t end, std::int32_t* storyId = nullptr)
    {
        StoryStorage* storage = nullptr;
        EXPECT_EQ(CreateStory(&m_ctx, &storage), lc::kNoErr);
        if (!storage)
            return 0;
        const std::int32_t id = storage->storyId;
        if (storyId)
            *storyId = id;
        lc::TypeSpec type{};
        std::memcpy(&type, CurrentPub().settings.typeSpec, sizeof type);
        type.size = size;
        EXPECT_EQ(InsertStoryText(storage, -2, static_cast<std::uint16_t>(text.size()),
                                  text.data(), reinterpret_cast<const std::uint8_t*>(&type),
                                  CurrentPub().settings.paraSpec, CurrentPub().settings.tabSpec,
                                  nullptr, nullptr, nullptr, nullptr),
                  lc::kNoErr);
        EXPECT_EQ(CloseStoryStorage(storage), lc::kNoErr);
        EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, id, start, end), lc::kNoErr);
        const HWND window = GetCurrentStoryWindowIfAny();
        EXPECT_NE(window, HWND{0});
        return window;
    }
    lc::ErrCode Place(const std::string& path, std::uint16_t mode)
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        request.mode = mode;
        return PlaceFileIntoPub(&request);
    }
    static std::string Text(HWND window)
    {
        Story* story = g_windows->selections[window]->RangeStory();
        StoryCharReader reader(story->TextBuffer());
        std::string text;
        for (std::uint32_t i = 0; i < story->Length(); ++i)
            text += static_cast<char>(reader.Byte(i));
        return text;
    }
    static std::pair<std::int32_t, std::int32_t> Sel()
    {
        std::int32_t start = -1;
        std::int32_t end = -1;
        EXPECT_EQ(GetStoryEdSelection(&start, &end), lc::kNoErr);
        return {start, end};
    }
    // The type size of [start, end) of the front window's story.
    static std::uint16_t SizeOf(std::int32_t start, std::int32_t end)
    {
        EXPECT_EQ(SetStoryEdSelection(start, end, 0), lc::kNoErr);
        lc::TypeSpec type{};
        EXPECT_EQ(GetStoryEdTypeSpec(reinterpret_cast<std::uint8_t*>(&type)), lc::kNoErr);
        return type.size;
    }
    std::uint32_t StoryCount()
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(m_ctx.store, m_ctx.storyListId, 0, &list), lc::kNoErr);
        const std::uint32_t count = FSGetListElementCount(list);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return count;
    }

    PUBCONTEXT m_ctx{};
    Windows m_windows;
    OpenStoryList* m_list = nullptr;
    PlaceHooks m_savedHooks;
};

// Insert and replace: where the text goes, where the caret ends, the formatting the new text
// takes (the story's 24 pt, never the publication's default size) and that no imported story
// is left over.
TEST_F(StoryEditorPlaceTest, TextGoesInAtTheWindowsSelection)
{
    const struct {
        const char* what;
        std::uint16_t mode;
        std::int32_t start, end;
        const char* after;
        std::int32_t caret;
    } cases[] = {
        {"insert at the caret", kPlaceInsert, 4, 4, "One abc two\r", 8},
        {"insert over a range", kPlaceInsert, 4, 7, "One abc \r", 8},
        {"replace takes the whole story", kPlaceReplace, 4, 4, "abc ", 4},
        {"replace with a range takes the whole story", kPlaceReplace, 0, 3, "abc ", 4},
    };
    const std::string path = File("a.txt", "abc ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t defaultSize =
            reinterpret_cast<const lc::TypeSpec*>(CurrentPub().settings.typeSpec)->size;
        ASSERT_NE(defaultSize, 240);
        const HWND window = OpenWindow("One two\r", 240, c.start, c.end);
        ASSERT_NE(window, HWND{0});
        const std::uint32_t stories = StoryCount();
        const int forgot = m_windows.forgotUndo;
        ASSERT_EQ(Place(path, c.mode), lc::kNoErr);
        EXPECT_EQ(Text(window), c.after);
        EXPECT_EQ(Sel(), std::make_pair(c.caret, c.caret));
        EXPECT_EQ(StoryCount(), stories);
        EXPECT_GT(m_windows.forgotUndo, forgot);
        EXPECT_EQ(SizeOf(c.caret - 4, c.caret), 240);
        // The story editor keeps its tool; nothing waits in a place cursor.
        EXPECT_EQ(CurrentToolState(), kToolPointer);
        EXPECT_EQ(ThePendingPlace().storyId, -1);
    }
}

// A new item in the story editor is a new story in a window of its own, the caret at its
// start; a file that cannot be placed leaves no story and no window.
TEST_F(StoryEditorPlaceTest, ANewStoryOpensInAWindowOfItsOwn)
{
    const HWND first = OpenWindow("One\r", 240, 0, 0);
    ASSERT_NE(first, HWND{0});
    const std::uint32_t stories = StoryCount();
    ASSERT_EQ(Place(File("b.txt", "two\nthree"), kPlaceNewItem), lc::kNoErr);
    const HWND second = GetCurrentStoryWindowIfAny();
    ASSERT_NE(second, first);
    EXPECT_EQ(Text(second), "two\rthree");
    EXPECT_EQ(Text(first), "One\r");
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    EXPECT_EQ(StoryCount(), stories + 1);
    EXPECT_EQ(CurrentToolState(), kToolPointer);
    EXPECT_EQ(ThePendingPlace().storyId, -1);

    const std::size_t windows = m_windows.selections.size();
    EXPECT_NE(Place(File("c.txt", ""), kPlaceNewItem), lc::kNoErr);
    EXPECT_NE(Place(m_folder + "/missing.txt", kPlaceInsert), lc::kNoErr);
    EXPECT_EQ(m_windows.selections.size(), windows);
    EXPECT_EQ(StoryCount(), stories + 1);
    EXPECT_EQ(Text(second), "two\rthree");
}

// A story open in a story editor clicked into an empty frame: alert 8222 (5426) and no flow
// into the frame; the story is placed at the click instead.
TEST_F(StoryEditorPlaceTest, AStoryInAStoryWindowIsNotFlowedIntoAFrame)
{
    // The place composes for real.
    ToolsServices tools = servicetest::QuietTools();
    SetAutoflowEntries(&tools);
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    RegisterComposingServices();
    std::int32_t storyId = -1;
    ASSERT_NE(OpenWindow("In a window\r", 240, 0, 0, &storyId), HWND{0});
    const HSTORELIST list = CurrentPub().pageObjects;
    std::uint8_t* element = nullptr;
    ASSERT_EQ(FSInsertElements(list, -2, 1, 1, &element), lc::kNoErr);
    auto* seg = reinterpret_cast<SEGMENT*>(element);
    const std::int32_t frameKey = seg->key;
    SEGMENT frame = NewSegment(kSegKindBox);
    frame.bounds = ShortRect(1440, 2000, 8000, 9000);
    frame.frameFlags = kFrameIsFrame;
    frame.box.prevLink = kClearedSegRef;
    frame.box.nextLink = kClearedSegRef;
    std::memcpy(seg, &frame, offsetof(SEGMENT, key));
    lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(list)), "test");
    lc::IgnoreCode(FSReleaseElement(list), "test");
    ASSERT_EQ(EmptyFrameKeyAt(ShortPoint(3000, 3000)), frameKey);

    lc::win::ResetModalResponders();
    PendingPlace& pending = ThePendingPlace();
    pending.store = CurrentPub().store;
    pending.storyId = storyId;
    std::int16_t tool = kToolTextPlace;
    PlaceLoadedTextAt(ShortPoint(3000, 3000), nullptr, &tool);
    // The alert, and the story is no longer loaded: it went to the click, not the frame.
    const std::vector<std::string> log = lc::win::ModalLog();
    ASSERT_GE(log.size(), 1u);
    EXPECT_NE(log.front().find("DialogBox"), std::string::npos) << log.front();
    EXPECT_FALSE(PlaceCursorLoaded());
    SEGMENT after{};
    ASSERT_EQ(FSReadBytes(list, FSIndexOfId(list, frameKey), 1, &after), lc::kNoErr);
    EXPECT_EQ(+after.contentKey, -1) << "the frame stays empty";
}

}  // namespace

// Text that replaces a story links the story to its file: the story's own link goes, the new
// one keeps its options (here updated automatically), and no second link is left behind;
// inserted text makes no link and leaves the story's as it is.
TEST_F(StoryEditorPlaceTest, ReplacedTextLinksTheStoryToItsFile)
{
    std::int16_t links = -1;
    ASSERT_EQ(FSNewList(m_ctx.store, kLinkRecordType, &links), lc::kNoErr);
    CurrentPubChange()->settings.linkListId = links;
    GetPubContext(&m_ctx);
    const HWND window = OpenWindow("One two\r", 240, 0, 0);
    ASSERT_NE(window, HWND{0});
    const std::int32_t story = GetCurrentStoryId();
    auto linkOf = [&](std::int32_t id) {
        LINKINFO info{};
        EXPECT_EQ(GetStoryLink(&m_ctx, id, &info), lc::kNoErr);
        return info.rec;
    };
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, File("old.txt", "old").c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        options.update = 1;
        std::int32_t id = -1;
        ASSERT_EQ(CreateStoryLink(&m_ctx, story, &spec, &options, nullptr, &id), lc::kNoErr);
    }
    const std::string replacing = File("new.txt", "abc ");
    const struct {
        const char* what;
        std::string file;
        std::uint16_t mode;
        const char* text;
    } cases[] = {
        {"replace", replacing, kPlaceReplace, "abc "},
        {"insert", File("more.txt", "more"), kPlaceInsert, "abc more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t stories = StoryCount();
        ASSERT_EQ(Place(c.file, c.mode), lc::kNoErr);
        EXPECT_EQ(Text(window), c.text);
        EXPECT_EQ(StoryCount(), stories);
        const LINKREC rec = linkOf(story);
        const std::int32_t id = rec.id;
        ASSERT_NE(id, -1);
        EXPECT_EQ(std::string(rec.spec.path), replacing);
        const std::uint16_t flags = rec.flags;
        EXPECT_EQ(flags & kLinkSourceMask, kLinkSourceStory);
        EXPECT_NE(flags & kLinkAutoUpdate, 0) << "the story's own link's options";
        EXPECT_EQ(GetLinkCount(&m_ctx), 1);
    }
}
