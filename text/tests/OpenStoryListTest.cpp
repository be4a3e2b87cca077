/*
 * Runs the list of open stories and their windows against a publication built on a file, with the
 * windowing side replaced by recording fakes. SetUp registers the fake editor's table before it
 * makes the list, and the list made there is the one TheOpenStoryList returns, so free functions
 * such as OpenStoryEditorAt and calls through m_list act on the same object. Windows come about in
 * two ways: OpenWithWindow enters a bare number that has no selection, while OpenStoryEditorAt
 * goes through makeStoryWindow and leaves a selection with the fake. The second fixture adds
 * recorders for the shell and tools services. The fakes reach their records through global
 * pointers that are set in SetUp and cleared at the end of TearDown.
 */
#include "text/OpenStoryList.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/NeutralServices.h"
#include "store/OpenPubList.h"
#include "store/PubContext.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The story editor as the list sees it: windows are numbers handed out in turn, each placed
// at a rectangle derived from its number, and every placement set on one is kept.
struct FakeEditor {
    // Shared by makeStoryWindow and OpenWithWindow, so numbers from the two never collide. It
    // starts above 0 because 0 stands for no window.
    HWND next = 100;
    // Makes makeStoryWindow return 0, the failure before a window exists; refuseAdoption fails one
    // step later, when the window has been made and has to be destroyed again.
    bool refuseWindows = false;
    bool refuseAdoption = false;
    // Filled only by setStoryWindowPlacement. Asking a window for its placement computes the
    // answer and records nothing here.
    std::map<HWND, std::array<std::int32_t, 6>> placed;   // rect, value1, value2
    std::map<HWND, TextSelection*> selections;            // owned by their windows
    std::map<HWND, std::string> titles;
    // Counts the calls to forgetStoryEdUndo, so a test can tell that closing a window dropped the
    // editor's undo state.
    int forgotUndo = 0;
};
// The service lambdas capture nothing, so they find the running test's FakeEditor here. It must be
// set before the list can call any of them.
FakeEditor* g_editor = nullptr;

// Starts from the neutral table and replaces only the entries these tests observe; the remaining
// ones keep their neutral behaviour.
StoryEditorServices FakeEditorTable()
{
    StoryEditorServices t = NeutralStoryEditor();
    t.makeStoryWindow = [](TextSelection* selection) {
        // A refusal records nothing and leaves the selection undeleted, so it stays with the
        // caller.
        if (g_editor->refuseWindows)
            return HWND{0};
        // From here the fake owns the selection: destroyStoryWindow deletes it, or TearDown does
        // for windows still standing at the end.
        const HWND window = g_editor->next++;
        g_editor->selections[window] = selection;
        return window;
    };
    t.destroyStoryWindow = [](HWND window) {
        // For a window without a selection the subscript inserts a null entry, the delete does
        // nothing and the erase takes the entry out again, so windows from OpenWithWindow may be
        // destroyed too.
        delete g_editor->selections[window];
        g_editor->selections.erase(window);
    };
    t.adoptStoryWindow = [](HWND) { return !g_editor->refuseAdoption; };
    t.setStoryWindowTitle = [](HWND w, const char* title) { g_editor->titles[w] = title; };
    t.storyWindowSelection = [](HWND w) {
        // Looks up with find, not the subscript, so that a question about an unknown window adds
        // no entry; a test relies on the map being empty after a refused window.
        const auto at = g_editor->selections.find(w);
        return at != g_editor->selections.end() ? at->second : nullptr;
    };
    t.getStoryWindowPlacement = [](HWND w, std::int32_t rect[4], std::int32_t* v1,
                                   std::int32_t* v2) {
        // The rectangle tells which window it came from: window 103 reports 103, 103, 113, 113. A
        // placement test can thus read the origin of a restored rectangle from its first number.
        const auto n = static_cast<std::int32_t>(w);
        rect[0] = n;
        rect[1] = n;
        rect[2] = n + 10;
        rect[3] = n + 10;
        *v1 = 0;
        *v2 = 0;
    };
    t.setStoryWindowPlacement = [](HWND w, const std::int32_t rect[4], std::int32_t v1,
                                   std::int32_t v2) {
        g_editor->placed[w] = {rect[0], rect[1], rect[2], rect[3], v1, v2};
    };
    t.forgetStoryEdUndo = [] { ++g_editor->forgotUndo; };
    return t;
}

// Owns the publication, the fake editor and the list. Tests change the fake's refusal flags and
// read its maps directly.
class OpenStoryListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep the folders of tests running at the same time apart.
        m_folder = testing::TempDir() + "/open_story_list_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        GetPubContext(&m_ctx);
        // The publication must have its entry in the list of open publications, made here on
        // demand; TearDown drops that list again.
        ASSERT_NE(OpenPubEntryForStore(m_ctx.store, true), nullptr);
        // Set before the table is registered and the list is made, so no service call can meet a
        // null pointer.
        g_editor = &m_editor;
        ASSERT_EQ(RegisterServices(FakeEditorTable()), lc::kNoErr);
        m_list = new OpenStoryList;
        ASSERT_TRUE(m_list->IsConstructed());
        ASSERT_EQ(TheOpenStoryList(), m_list);
    }
    void TearDown() override
    {
        // Only the selections are deleted and the map keeps its entries, so nothing may read a
        // selection through it after this loop.
        for (auto& [window, selection] : m_editor.selections)
            delete selection;   // before their Stories
        // The googletest framework runs TearDown even when an assertion in SetUp failed, so m_list
        // can still be null. Removing index 0 until the count is 0 also takes stories a test left
        // listed without a window.
        while (m_list && m_list->StoryCount() > 0)
            m_list->RemoveOpenStory(0);
        delete m_list;
        DestroyOpenPubList();
        g_editor = nullptr;
        // Last, once the stories and the open publication list that work on the file are gone.
        std::filesystem::remove_all(m_folder);
    }

    // A new story of the publication, open and listed, with one window on it.
    std::pair<Story*, HWND> OpenWithWindow(std::int32_t storyId = -1)
    {
        // An id of -1 adds a new story to the publication; any other id opens that existing story,
        // as the placement test does to reopen one.
        auto* story = new Story(new StoryRef(m_ctx, storyId));
        // EXPECT is used since the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(lc::toolbox::IsObjectConstructed(story));
        EXPECT_EQ(m_list->AddOpenStory(story), lc::kNoErr);
        // The number is taken straight from the counter and not through makeStoryWindow, so this
        // window has no selection in the fake.
        const HWND window = m_editor.next++;
        EXPECT_EQ(m_list->EnterStoryWindow(window, story), lc::kNoErr);
        return {story, window};
    }

    // Asks through a temporary StoryRef of its own, so the answer does not depend on a Story
    // pointer that may already be deleted.
    bool KeptForEditor(std::int32_t storyId)
    {
        StoryRef ref(m_ctx, storyId);
        return ref.IsStoryInBuffer();
    }

    // Declared before the members that depend on it; m_list is a plain pointer and is deleted in
    // TearDown, while m_pub still exists.
    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    std::string m_folder;
    FakeEditor m_editor;
    OpenStoryList* m_list = nullptr;
};

// Runs the load twice, without and with a resource library, and checks that a failed load leaves
// the built-in values untouched.
TEST_F(OpenStoryListTest, DefaultsComeFromTheResourceRecordWhenThereIsOne)
{
    // Without a resource library the built-in defaults stay.
    EXPECT_FALSE(m_list->LoadStoryEdDefaults());
    EXPECT_EQ(m_list->Defaults().fontSize, 9);
    EXPECT_STREQ(m_list->DisplayFontName(), "Helv");

    // Counted before the library is loaded and compared after the defaults are read: an equal
    // count shows that LoadStoryEdDefaults gave back the record it loaded.
    const std::uint32_t loadedBefore = ResGetLoadedResourceCount();
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    EXPECT_TRUE(m_list->LoadStoryEdDefaults());
    const StoryEdDefaults& d = m_list->Defaults();
    EXPECT_EQ(d.option, 5);
    EXPECT_EQ(d.fontSize, 10);
    EXPECT_EQ(d.tabWidth, 1440);
    EXPECT_EQ(d.styleColumn, 1440);
    EXPECT_EQ(d.displayValue, 1);
    EXPECT_STREQ(m_list->DisplayFontName(), "System");
    EXPECT_EQ(ResGetLoadedResourceCount(), loadedBefore);
    EXPECT_EQ(library.Release(), lc::kNoErr);
}

// A story that starts with no words titles its window with the library's word for untitled.
TEST_F(OpenStoryListTest, AnEmptyStorysWindowIsTitledUntitled)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    auto [story, window] = OpenWithWindow();
    ASSERT_EQ(m_list->SetStoryWindowTitle(story, window), lc::kNoErr);
    char untitled[64] = {};
    // The expected word is read from the same library instead of being spelled out, and a length
    // above 0 makes sure the comparison is not between two empty strings.
    ASSERT_GT(lc::GetResString(0, 640, untitled, sizeof untitled), 0);
    EXPECT_EQ(m_editor.titles[window], untitled);
    EXPECT_FALSE(m_editor.titles[window].empty());
    // The stories go while the library is still loaded; TearDown then finds the list empty.
    while (m_list->StoryCount() > 0)
        m_list->RemoveOpenStory(0);
    EXPECT_EQ(library.Release(), lc::kNoErr);
}

// A Story lives as long as one listed window shows it. Closing answers 1 for a listed window and 0
// for one no longer listed.
TEST_F(OpenStoryListTest, ASecondWindowKeepsTheStoryAndTheLastOneDestroysIt)
{
    auto [story, first] = OpenWithWindow();
    // Copied now because the Story is deleted with its last window, and the id is still needed
    // after that.
    const std::int32_t id = story->Ref()->StoryId();
    // Picked by hand, far above the numbers the counter reaches in this test.
    const HWND second = 900;
    ASSERT_EQ(m_list->EnterStoryWindow(second, story), lc::kNoErr);
    EXPECT_EQ(m_list->StoryWindowCount(story), 2);
    EXPECT_EQ(m_list->NthWindowOfStory(story, 1), second);

    EXPECT_EQ(m_list->CloseStoryWindowSlot(second), 1);
    EXPECT_EQ(m_list->FirstOpenStory(), story);
    EXPECT_EQ(m_list->StoryWindowCount(story), 1);
    EXPECT_TRUE(KeptForEditor(id));

    EXPECT_EQ(m_list->CloseStoryWindowSlot(first), 1);
    EXPECT_EQ(m_list->StoryCount(), 0);
    EXPECT_EQ(m_list->FirstOpenStory(), nullptr);
    EXPECT_FALSE(KeptForEditor(id));   // the Story is gone
    // One for each of the two successful closes.
    EXPECT_EQ(m_editor.forgotUndo, 2);
    EXPECT_EQ(m_list->CloseStoryWindowSlot(first), 0);
}

// Entering a window that is already listed reassigns it to the new story instead of adding a
// second slot, so the counts go from 1 and 1 to 0 and 2.
TEST_F(OpenStoryListTest, AWindowMovedToAnotherStoryTakesItsCountAlong)
{
    auto [a, window] = OpenWithWindow();
    auto [b, other] = OpenWithWindow();
    ASSERT_EQ(m_list->EnterStoryWindow(window, b), lc::kNoErr);
    EXPECT_EQ(m_list->StoryWindowCount(a), 0);
    EXPECT_EQ(m_list->StoryWindowCount(b), 2);
    EXPECT_EQ(m_list->StoryOfWindow(window), b);
    // Windows are numbered in list order, not in the order they joined the story: this one was
    // listed first and so comes before b's own window. An index past the last gives 0.
    EXPECT_EQ(m_list->NthWindowOfRef(b->Ref(), 0), window);
    EXPECT_EQ(m_list->NthWindowOfRef(b->Ref(), 1), other);
    EXPECT_EQ(m_list->NthWindowOfRef(b->Ref(), 2), HWND{0});
}

TEST_F(OpenStoryListTest, NoCurrentStoryWhileTheLayoutViewIsActive)
{
    auto [story, window] = OpenWithWindow();
    m_list->SetCurrentStoryWindow(window);
    EXPECT_EQ(m_list->GetCurrentStory(), story);
    EXPECT_EQ(GetCurrentStoryId(), story->Ref()->StoryId());

    // Window 0 clears the current window but keeps the listed ones, so one window still counts
    // while everything that needs a current story reports none.
    m_list->SetCurrentStoryWindow(0);   // the layout view became active
    EXPECT_EQ(CountStoryWindows(), 1);
    EXPECT_EQ(m_list->GetCurrentStory(), nullptr);
    EXPECT_EQ(GetCurrentStoryWindowIfAny(), HWND{0});
    EXPECT_EQ(GetCurrentStoryId(), -1);
    EXPECT_EQ(SetStoryEdSelection(0, 0, 0), kErrNoStoryWindowForSelection);
    EXPECT_EQ(ClearStoryEdSelection(), kErrNoStoryWindowForClear);
    // Starts as true so that the false below proves the call writes its result even when it fails.
    bool changed = true;
    EXPECT_EQ(SetStoryEdSelTint(50, &changed), kErrNoStoryWindowForTint);
    EXPECT_FALSE(changed);
}

// With false, GetCurrentStoryWindow only reports; with true it also chooses a window, makes it
// current and brings it to the front. The list starts as w1, w2, w3.
TEST_F(OpenStoryListTest, CurrentWindowOnDemandPrefersTheLastCurrentThenTheFrontOne)
{
    auto [s1, w1] = OpenWithWindow();
    auto [s2, w2] = OpenWithWindow();
    auto [s3, w3] = OpenWithWindow();
    // The last current window, still listed, comes back even when another is in front.
    ASSERT_EQ(m_list->MoveOpenStoryToFront(w2), lc::kNoErr);
    m_list->SetCurrentStoryWindow(w2);
    // The order is now w1, w2, w3 again, with w2 current but not in front, so the two rules would
    // give different answers: w2 for the last current one, w1 for the front one.
    ASSERT_EQ(m_list->MoveOpenStoryToFront(w1), lc::kNoErr);
    m_list->SetCurrentStoryWindow(0);
    EXPECT_EQ(m_list->GetCurrentStoryWindow(false), HWND{0});
    EXPECT_EQ(m_list->GetCurrentStoryWindow(true), w2);
    // Choosing w2 also moved it, so the order is now w2, w1, w3.
    EXPECT_EQ(m_list->FirstStoryWindow(), w2);
    EXPECT_EQ(m_list->GetCurrentStory(), s2);

    // After the current window closed: the front-most remaining one (order now w1, w3).
    EXPECT_EQ(m_list->CloseStoryWindowSlot(w2), 1);
    // Closing the current window leaves none current; a replacement is chosen only on demand.
    EXPECT_EQ(m_list->GetCurrentStoryWindow(false), HWND{0});
    ASSERT_EQ(m_list->FirstStoryWindow(), w1);
    EXPECT_EQ(m_list->GetCurrentStoryWindow(true), w1);
    EXPECT_EQ(m_list->GetCurrentStory(), s1);
    EXPECT_EQ(m_list->LastStoryWindow(), w3);
    (void)s3;
}

TEST_F(OpenStoryListTest, MovingToTheFront)
{
    auto [s1, w1] = OpenWithWindow();
    auto [s2, w2] = OpenWithWindow();
    // Walks the list as callers do, from the first window by NextStoryWindow until 0.
    const auto order = [this] {
        std::vector<HWND> windows;
        for (HWND w = m_list->FirstStoryWindow(); w != 0; w = m_list->NextStoryWindow(w))
            windows.push_back(w);
        return windows;
    };
    EXPECT_EQ(m_list->MoveOpenStoryToFront(w1), lc::kNoErr);   // already first
    EXPECT_EQ(order(), (std::vector<HWND>{w1, w2}));
    EXPECT_EQ(m_list->MoveOpenStoryToFront(w2), lc::kNoErr);
    EXPECT_EQ(order(), (std::vector<HWND>{w2, w1}));
    EXPECT_EQ(m_list->MoveOpenStoryToFront(12345), kErrStoryWindowNotListed);
    // Story slots are not windows.
    EXPECT_EQ(m_list->StoryCount(), 2);
    // Moving windows leaves the order of the stories alone: s1 keeps index 0 although w2 now
    // stands in front.
    EXPECT_EQ(m_list->NextOpenStory(m_list->FirstOpenStory()), s2);
    EXPECT_EQ(m_list->OpenStoryIndex(s1), 0);
}

// The list holds at most five placements. When it is full, a new one replaces the entry of a story
// that is open at the moment, and the last entry if there is none.
TEST_F(OpenStoryListTest, ASixthPlacementTakesAnOpenStorysEntryElseTheLast)
{
    // Five closed stories remember where their windows stood.
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 5; ++i) {
        auto [story, window] = OpenWithWindow();
        ids.push_back(story->Ref()->StoryId());
        // Must come before the close, which stores no placement itself. The windows are 100 to
        // 104, so the first story's rectangle starts at 100.
        m_list->RememberStoryPlacement(window, i, i);
        ASSERT_EQ(m_list->CloseStoryWindowSlot(window), 1);
    }
    EXPECT_EQ(m_list->PlacementCount(), 5);

    // Reopening a story puts its window where the last one stood.
    const auto restoredRect = [this](std::int32_t id) {
        auto* story = new Story(new StoryRef(m_ctx, id));
        // Probe numbers lie above 5000 and those of remembered windows far below, so the first
        // number of the rectangle tells a restored placement from the probe's own.
        const HWND probe = 5000 + m_editor.next++;
        m_list->RestoreStoryPlacement(story, probe);
        // A probe that was never placed would read as six zeros. A forgotten story therefore
        // passes the checks for 5000 or more only if the probe was placed at its own rectangle.
        const auto placed = m_editor.placed[probe];
        // The Story was never listed, so it is deleted here; the story is then free to be opened
        // again by a later call.
        delete story;
        return placed[0];
    };
    const std::int32_t firstRect = restoredRect(ids[0]);
    EXPECT_LT(firstRect, 5000);   // the remembered rectangle, not the new window's own

    // A sixth closing story takes the last entry.
    {
        auto [story, window] = OpenWithWindow();
        m_list->RememberStoryPlacement(window, 6, 6);
        ASSERT_EQ(m_list->CloseStoryWindowSlot(window), 1);
    }
    EXPECT_EQ(m_list->PlacementCount(), 5);
    EXPECT_GE(restoredRect(ids[4]), 5000);   // forgotten: the window stays where it was made
    // Only the last entry was replaced; the first story still has its rectangle.
    EXPECT_EQ(restoredRect(ids[0]), firstRect);

    // With the second story open again, the next closing story takes its entry instead.
    auto [reopened, reopenedWindow] = OpenWithWindow(ids[1]);
    {
        auto [story, window] = OpenWithWindow();
        m_list->RememberStoryPlacement(window, 7, 7);
        ASSERT_EQ(m_list->CloseStoryWindowSlot(window), 1);
    }
    // Closed without RememberStoryPlacement, so the second story gets no new entry, and before the
    // next check, which builds a Story on the same id.
    ASSERT_EQ(m_list->CloseStoryWindowSlot(reopenedWindow), 1);
    EXPECT_GE(restoredRect(ids[1]), 5000);
    EXPECT_LT(restoredRect(ids[2]), 5000);
    (void)reopened;

    // All entries belong to this one publication, so none are left.
    m_list->ForgetPubPlacements(m_ctx.store);
    EXPECT_EQ(m_list->PlacementCount(), 0);
}

// FindOpenStory returns the listed Story where there is one. Otherwise it builds one only when
// asked to, and sets created so that the caller knows it has to delete it.
TEST_F(OpenStoryListTest, FindOpenStoryFindsTheListedStoryAndBuildsOthers)
{
    auto [story, window] = OpenWithWindow();
    const std::int32_t id = story->Ref()->StoryId();
    // Starts as true so that the false below must come from the call.
    bool created = true;
    EXPECT_EQ(FindOpenStory(m_ctx.store, id, false, &created), story);
    EXPECT_FALSE(created);
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, id));
    EXPECT_EQ(FindOpenStory(m_ctx.store + 7, id, true, &created), nullptr);   // not open
    EXPECT_EQ(FindOpenStory(m_ctx.store, -1, false, &created), nullptr);

    // This story exists in the publication but has no Story on it, so only the build flag decides
    // between null and a new Story.
    StoryRef other(m_ctx, -1);
    ASSERT_TRUE(other.IsConstructed());
    EXPECT_EQ(FindOpenStory(m_ctx.store, other.StoryId(), false, &created), nullptr);
    Story* built = FindOpenStory(m_ctx.store, other.StoryId(), true, &created);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(m_list->OpenStoryIndex(built), -1);   // not listed until a window opens
    // The story is held by the built Story: a second build fails and leaves nothing.
    EXPECT_EQ(FindOpenStory(m_ctx.store, other.StoryId(), true, &created), nullptr);
    delete built;
    (void)window;
}

// Refused are a range past the end, a range whose start lies after its end, an insertion beyond
// the end and an unknown story id.
TEST_F(OpenStoryListTest, CharacterBookkeepingIsRefusedOutsideTheStory)
{
    auto [story, window] = OpenWithWindow();
    const std::int32_t id = story->Ref()->StoryId();
    // Read from the story, so the bounds below are exactly one past whatever length a new story
    // has.
    const auto length = static_cast<std::int32_t>(story->Length());
    EXPECT_EQ(DeleteStoryChars(m_ctx.store, id, 0, length + 1), kErrStoryCharsOutside);
    EXPECT_EQ(DeleteStoryChars(m_ctx.store, id, 2, 1), kErrStoryCharsOutside);
    EXPECT_EQ(InsertStoryChars(m_ctx.store, id, length + 1, 1), kErrStoryCharsOutside);
    EXPECT_EQ(InsertStoryChars(m_ctx.store, id + 1000, 0, 1), kErrStoryCharsOutside);
    EXPECT_EQ(NotifyStoryRangeFormat(m_ctx.store, id, 0, length + 1), kErrFormatRangeOutside);
    // The pair -1, -1 is accepted although both values lie outside the text, unlike the range one
    // character too long above.
    EXPECT_EQ(NotifyStoryRangeFormat(m_ctx.store, id, -1, -1), lc::kNoErr);
    (void)window;
}

TEST_F(OpenStoryListTest, OpeningAnEditorSelectsTheRangeClampedIntoTheStory)
{
    std::int32_t id = -1;
    {
        // The block ends the life of this Story before the editor opens the same id, since a story
        // held by one Story cannot be built a second time.
        Story story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(story.IsConstructed());
        ASSERT_EQ(InsertIntoStory(&story, 0, "Hello world", 11, 0), lc::kNoErr);
        id = story.Ref()->StoryId();
    }
    const auto offsets = [](TextSelection* sel) {
        return std::pair<std::uint32_t, std::uint32_t>{TextPosOffset(sel->Start()),
                                                       TextPosOffset(sel->End())};
    };
    // Goes the whole way: it builds and lists the Story, makes the window with its selection, sets
    // the title and makes the window current.
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, id, 2, 5), lc::kNoErr);
    const HWND first = m_list->FirstStoryWindow();
    ASSERT_NE(first, HWND{0});
    EXPECT_EQ(offsets(m_editor.selections[first]), (std::pair<std::uint32_t, std::uint32_t>{2, 5}));
    EXPECT_EQ(m_list->GetCurrentStoryWindow(false), first);
    EXPECT_EQ(m_editor.titles[first], "Hello world");

    // A second window on the same story, its start beyond the text.
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, id, 50, 60), lc::kNoErr);
    const HWND second = m_list->FirstStoryWindow();
    ASSERT_NE(second, first);
    // The text has 11 characters, so 50 and 60 both become 11 and the selection is an empty one at
    // the end.
    EXPECT_EQ(offsets(m_editor.selections[second]),
              (std::pair<std::uint32_t, std::uint32_t>{11, 11}));
    // The second window shares the Story of the first.
    EXPECT_EQ(m_list->StoryCount(), 1);
    EXPECT_EQ(m_list->StoryWindowCount(m_list->FirstOpenStory()), 2);

    // The current window's selection and formats.
    std::int32_t start = -1;
    std::int32_t end = -1;
    // Answers for the second window, which is now the current one, hence 11 and not 2 and 5.
    ASSERT_EQ(GetStoryEdSelection(&start, &end), lc::kNoErr);
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 11);
    std::uint8_t para[sizeof(lc::ParaSpec)] = {};
    EXPECT_EQ(GetStoryEdParaSpec(para), lc::kNoErr);
    ReleaseStoryStorage(m_ctx.store, id);
    EXPECT_FALSE(IsStoryStorageOpen(m_ctx.store, id));
    EXPECT_NE(GetCurrentStoryStorage(), nullptr);   // opened again on demand
    EXPECT_TRUE(IsStoryStorageOpen(m_ctx.store, id));
    EXPECT_EQ(RefreshStoryEdText(m_ctx.store, id + 1000, nullptr), kErrStoryTextNotReloaded);
    // With no window current, the same calls that worked above return their own error codes.
    m_list->SetCurrentStoryWindow(0);
    EXPECT_EQ(GetStoryEdSelection(&start, &end), kErrNoStoryWindowForSelection);
    EXPECT_EQ(GetStoryEdParaSpec(para), kErrNoStoryWindowForSpec);
    EXPECT_EQ(SetCurrentEndFormat(nullptr, para, nullptr), kErrNoStoryWindowForSpec);

    // Shown again: the front window of the story comes forward, no third window.
    EXPECT_EQ(ShowStoryInEditor(m_ctx.store, id), lc::kNoErr);
    EXPECT_EQ(CountStoryWindows(), 2);
}

// Opening undoes its steps when it fails, and how far depends on the story: a newly made one is
// deleted from the publication, an existing one only loses its Story.
TEST_F(OpenStoryListTest, ANewStoryWhoseWindowCannotBeMadeIsDeletedAgain)
{
    // A story kept throughout the test, through which the number of stories is read:
    // GetStoryListIndex returns the index and writes the count, which here includes the probe's
    // own story.
    StoryRef probe(m_ctx, -1);
    std::int32_t before = 0;
    ASSERT_GE(probe.GetStoryListIndex(&before), 0);
    m_editor.refuseWindows = true;
    EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, -1, 0, 0), kErrStoryWindowNotMade);
    std::int32_t after = 0;
    ASSERT_GE(probe.GetStoryListIndex(&after), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m_list->StoryCount(), 0);
    EXPECT_EQ(CountStoryWindows(), 0);

    // A window made but refused by the application goes, and the new story with it.
    m_editor.refuseWindows = false;
    m_editor.refuseAdoption = true;
    EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, -1, 0, 0), kErrStoryWindowNotMade);
    ASSERT_GE(probe.GetStoryListIndex(&after), 0);
    EXPECT_EQ(after, before);
    // Empty only if destroyStoryWindow was called for the window that had been made, which also
    // deleted its selection.
    EXPECT_TRUE(m_editor.selections.empty());
    EXPECT_EQ(m_list->StoryCount(), 0);
    EXPECT_EQ(CountStoryWindows(), 0);

    // An existing story is kept, only its Story goes.
    EXPECT_EQ(OpenStoryEditorAt(m_ctx.store, probe.StoryId(), 0, 0), kErrStoryWindowNotMade);
    EXPECT_GE(probe.GetStoryListIndex(nullptr), 0);
    EXPECT_FALSE(KeptForEditor(probe.StoryId()));
    // An unknown publication fails with a different code, before any window is asked for.
    EXPECT_EQ(OpenStoryEditorAt(m_ctx.store + 7, -1, 0, 0), kErrNoStoryToOpen);
}

// Three stories cover the cases: one open already, one unplaced and one marked as placed.
TEST_F(OpenStoryListTest, ResyncOpensUnplacedStoriesAndRefreshesOpenOnes)
{
    auto [open, window] = OpenWithWindow();
    StoryRef unplaced(m_ctx, -1);
    StoryRef placed(m_ctx, -1);
    ASSERT_TRUE(unplaced.IsConstructed() && placed.IsConstructed());
    {
        StoryStorage* storage = nullptr;
        // The state can only be set on open storage, and it is closed again before the resync
        // looks at the story.
        ASSERT_EQ(OpenStoryStorage(&m_ctx, placed.StoryId(), 1, &storage), lc::kNoErr);
        ASSERT_EQ(SetStoryStateBits(storage, 1, 0, 0), lc::kNoErr);
        ASSERT_EQ(CloseStoryStorage(storage), lc::kNoErr);
    }
    std::int32_t stories = 0;
    ASSERT_GE(unplaced.GetStoryListIndex(&stories), 0);

    ASSERT_EQ(m_list->ResyncPubStories(m_ctx.store), lc::kNoErr);
    // Every story of the publication not placed and not open got a window; the open one kept
    // its single window.
    EXPECT_TRUE(IsStoryInStoryEditor(m_ctx.store, unplaced.StoryId()));
    EXPECT_FALSE(IsStoryInStoryEditor(m_ctx.store, placed.StoryId()));
    EXPECT_EQ(m_list->StoryWindowCount(open), 1);
    EXPECT_EQ(m_list->NthWindowOfStory(open, 0), window);
    // At least the placed story gets no window. This is an upper bound because the publication may
    // hold other placed stories.
    EXPECT_LE(CountStoryWindows(), stories - 1);
}

// ---- What the application hears, and the text blocks of open stories ----------------------

struct ShellRecord {
    // Each vector keeps the calls in order, so tests compare whole sequences and also notice an
    // extra call.
    std::vector<HWND> madeCurrent;
    std::vector<HWND> menuItemsRemoved;
    std::vector<std::pair<HWND, HWND>> placedBehind;
    std::vector<std::int32_t> invalidated;
    int pubsActivated = 0;
};
ShellRecord* g_shell = nullptr;

// Adds the shell and tools recorders on top of the base fixture, whose SetUp has to run first
// because it makes the publication and the list.
class OpenStoryListShellTest : public OpenStoryListTest {
protected:
    void SetUp() override
    {
        OpenStoryListTest::SetUp();
        g_shell = &m_shell;
        ShellServices shell = NeutralShell();
        shell.storyWindowMadeCurrent = [](HWND w) { g_shell->madeCurrent.push_back(w); };
        shell.removeWindowMenuItem = [](HWND w) { g_shell->menuItemsRemoved.push_back(w); };
        shell.placeWindowBehind = [](HWND w, HWND after) {
            g_shell->placedBehind.push_back({w, after});
        };
        shell.activatePubWindow = [](HSTORE) {
            ++g_shell->pubsActivated;
            return true;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ToolsServices tools = NeutralTools();
        tools.invalSegment = [](const SEGMENT* seg) {
            // Keeps the segment's key, which a test compares with the key AddTextBlock returned.
            g_shell->invalidated.push_back(std::int32_t{seg->key});
        };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    }
    void TearDown() override
    {
        // The base goes first, since taking down stories and the list may still call the shell
        // lambdas, which dereference g_shell.
        OpenStoryListTest::TearDown();
        g_shell = nullptr;
    }
    ShellRecord m_shell;
};

// The application is told of a new current window only when the second argument is true. An
// unlisted window is reported as 0, and leaving one returns null and removes no menu item.
TEST_F(OpenStoryListShellTest, TheApplicationHearsOfTheCurrentWindowWhenAskedAndOfLeavingOnes)
{
    auto [story, window] = OpenWithWindow();
    m_list->SetCurrentStoryWindow(window);
    EXPECT_TRUE(m_shell.madeCurrent.empty());
    m_list->SetCurrentStoryWindow(window, true);
    m_list->SetCurrentStoryWindow(window + 50, true);   // not listed: none is current
    EXPECT_EQ(m_shell.madeCurrent, (std::vector<HWND>{window, 0}));

    EXPECT_EQ(m_list->LeaveStoryWindow(window + 50), nullptr);
    EXPECT_TRUE(m_shell.menuItemsRemoved.empty());
    EXPECT_EQ(m_list->LeaveStoryWindow(window), story);
    EXPECT_EQ(m_shell.menuItemsRemoved, std::vector<HWND>{window});
}

// Each chosen window goes behind its predecessor in the list, whether or not that one was chosen:
// without w2, w3 is still placed behind w2. The front window has no predecessor and is not moved.
TEST_F(OpenStoryListShellTest, RestackingPutsEachChosenWindowBehindTheOneBeforeIt)
{
    const HWND w1 = OpenWithWindow().second;
    const HWND w2 = OpenWithWindow().second;
    const HWND w3 = OpenWithWindow().second;
    ASSERT_EQ(m_list->FirstStoryWindow(), w1);
    m_list->RestackStoryWindows([&](HWND w) { return w != w2; });
    EXPECT_EQ(m_shell.placedBehind, (std::vector<std::pair<HWND, HWND>>{{w3, w2}}));
    m_shell.placedBehind.clear();
    m_list->RestackStoryWindows([](HWND) { return true; });   // the front one stays
    EXPECT_EQ(m_shell.placedBehind, (std::vector<std::pair<HWND, HWND>>{{w2, w1}, {w3, w2}}));
}

TEST_F(OpenStoryListShellTest, WithOnePublicationItsOpenStoriesBlocksAreRedrawnInPlace)
{
    auto [story, window] = OpenWithWindow();
    const std::int32_t block =
        m_pub.AddTextBlock(m_ctx.pageObjects, story->Ref()->StoryId(), 1, -1);
    // A block of a story that is not open, which must stay out of the invalidated list.
    m_pub.AddTextBlock(m_ctx.pageObjects, story->Ref()->StoryId() + 100, 1, -1);
    m_list->ActivateStoryPubs(true);   // not marked for composition: only invalidated
    EXPECT_EQ(m_shell.invalidated, std::vector<std::int32_t>{block});
    EXPECT_EQ(m_shell.pubsActivated, 0);
    (void)window;
}

// Calls the entries through the table, as the store does, first with no current story and then
// with one.
TEST_F(OpenStoryListShellTest, TheStoreReachesTheCurrentWindowsSelectionAndStorage)
{
    StoryServices table = NeutralStories();
    // Fills the open story entries into a local table that is not registered, so only the calls
    // made here go through it.
    SetOpenStoryListEntries(&table);
    std::int32_t start = -1;
    std::int32_t end = -1;
    // Starts at 9 so that the 0 below shows the failed call cleared it.
    std::uint32_t handle = 9;
    EXPECT_EQ(table.getStoryEdSelection(&start, &end), kErrNoStoryWindowForSelection);
    EXPECT_NE(table.getCurrentStoryStorage(&handle), lc::kNoErr);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(table.currentStoryId(), -1);
    EXPECT_NE(table.closeCurrentStory(), lc::kNoErr) << "no current story";

    std::int32_t id = -1;
    {
        Story story(new StoryRef(m_ctx, -1));
        ASSERT_TRUE(story.IsConstructed());
        ASSERT_EQ(InsertIntoStory(&story, 0, "Hello", 5, 0), lc::kNoErr);
        id = story.Ref()->StoryId();
    }
    ASSERT_EQ(OpenStoryEditorAt(m_ctx.store, id, 1, 4), lc::kNoErr);
    EXPECT_EQ(table.getStoryEdSelection(&start, &end), lc::kNoErr);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 4));
    ASSERT_EQ(table.getCurrentStoryStorage(&handle), lc::kNoErr);
    StoryStorage* storage = nullptr;
    // The store receives a handle instead of a pointer; looking it up must lead to the storage
    // with the five characters of Hello.
    ASSERT_EQ(FindStoryStorage(handle, &storage), lc::kNoErr);
    EXPECT_EQ(StoryCharCount(storage), 5u);

    // The current story's storage closed for the store's own edits, and open again after.
    EXPECT_EQ(table.currentStoryId(), id);
    EXPECT_TRUE(IsStoryStorageOpen(m_ctx.store, id));
    ASSERT_EQ(table.closeCurrentStory(), lc::kNoErr);
    EXPECT_FALSE(IsStoryStorageOpen(m_ctx.store, id));
    // Reopening takes the id as a check: another id is refused, and the storage opens only with
    // the id of the current story.
    EXPECT_NE(table.reopenCurrentStory(id + 1), lc::kNoErr) << "not the current story";
    ASSERT_EQ(table.reopenCurrentStory(id), lc::kNoErr);
    EXPECT_TRUE(IsStoryStorageOpen(m_ctx.store, id));
}

}  // namespace
