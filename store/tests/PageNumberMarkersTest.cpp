// The page-number marker refresh over stories with character streams of their own, with the
// story storage, the marking and the recomposition recorded; and the current-spec refresh
// against a recorded style list.
#include "store/PageNumberMarkers.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/TextSpecSizes.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A one-character string, not a char, so the tests can join it into story text with + and count
// its position like that of any other character.
const std::string kMarker(1, static_cast<char>(kPageNumberChar));

// {story id, start, length} of one marking.
struct Mark {
    std::int32_t story;
    std::int32_t start;
    std::int32_t length;
    // Lets EXPECT_EQ compare whole vectors of marks, so a wrong order or an extra marking fails a
    // test just as a wrong position does.
    bool operator==(const Mark&) const = default;
};

// What the recording hooks saw and what they answer. The hooks capture nothing and reach this
// through Log(), so a test steers them by setting fields here before it calls the refresh.
struct MarkerLog {
    std::vector<std::string> events;   // "close", "reopen <id>", "mark", "recompose <flag>"
    std::vector<Mark> marks;
    // The id the currentStoryId hook reports. With -1 there is no current story, and the refresh
    // then neither closes nor reopens one.
    std::int32_t currentStory = -1;
    bool storyEditor = false;
    // Runs inside each marking, after it is recorded; its code is the marking's.
    std::function<lc::ErrCode(HSTORE, const Mark&)> onMark;
};
// One log for the whole test program, built on first use. It outlives each test, so the fixture
// has to reset it.
MarkerLog& Log()
{
    static MarkerLog log;
    return log;
}

// The story storage, the marking and the story editor as the log records them, over the
// quiet tables.
void RegisterRecordingStories()
{
    // Starts from the quiet table and replaces just the entries the tests watch; the other entries
    // keep their quiet behaviour.
    StoryServices stories = servicetest::QuietStories();
    stories.currentStoryId = [] { return Log().currentStory; };
    stories.closeCurrentStory = [] {
        Log().events.push_back("close");
        return lc::kNoErr;
    };
    stories.reopenCurrentStory = [](std::int32_t id) {
        Log().events.push_back("reopen " + std::to_string(id));
        return lc::kNoErr;
    };
    // ASSERT_EQ returns from this helper only. If the registration fails, the test is marked as
    // failed but its body still runs on.
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
}

void RegisterRecordingEdit()
{
    EditServices edit = servicetest::QuietEdit();
    edit.invalStoryRange = [](HSTORE store, std::int32_t story, std::int32_t start,
                              std::int32_t length) {
        const Mark mark{story, start, length};
        Log().events.push_back("mark");
        Log().marks.push_back(mark);
        // The mark is already in the log when onMark runs, so a hook can use marks.size() as the
        // number of the current marking: 1 during the first, 2 during the second.
        return Log().onMark ? Log().onMark(store, mark) : lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
}

void RegisterRecordingStoryEditor()
{
    StoryEditorServices storyEditor = servicetest::QuietStoryEditor();
    storyEditor.isStoryEditorActive = [] { return Log().storyEditor; };
    ASSERT_EQ(RegisterServices(storyEditor), lc::kNoErr);
}

void RegisterRecordingCompose()
{
    ComposeServices compose = servicetest::QuietCompose();
    compose.recomposeStories = [](std::int16_t flag) {
        // The flag becomes part of the event text, so "recompose 0" checks both the call and its
        // argument.
        Log().events.push_back("recompose " + std::to_string(flag));
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
}

void RegisterRecordingTables()
{
    RegisterRecordingStories();
    RegisterRecordingEdit();
    RegisterRecordingStoryEditor();
    RegisterRecordingCompose();
}

class PageNumberMarkersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Assigning a fresh log also drops an onMark left by an earlier test, before this test's
        // hooks are registered.
        Log() = MarkerLog{};
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterRecordingTables();
    }
    // Some tests put a lambda in onMark that captures the fixture. Resetting the log here drops it
    // before the fixture it points to is destroyed.
    void TearDown() override { Log() = MarkerLog{}; }

    // Reads the settings on each call, so the answer follows a test that swaps storyListId. Such a
    // test must save the old id first.
    static std::int16_t StoryListId() { return CurrentPub().settings.storyListId; }

    // A new character stream holding `text`; its list id.
    std::int16_t NewCharList(const std::string& text)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(m_pub.Store(), kStoryCharRecordType, &id), lc::kNoErr);
        HSTORELIST chars = 0;
        // The third argument is 1 wherever these tests open a list to change it, and 0 where they
        // only read.
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 1, &chars), lc::kNoErr);
        // Empty text leaves a stream that exists but holds no bytes. That is a different case from
        // a story whose stream word is -1, and the walk has to get past both.
        if (!text.empty()) {
            EXPECT_EQ(FSInsertBytes(chars, -2, static_cast<std::uint32_t>(text.size()), 0,
                                    text.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(chars), lc::kNoErr);
        return id;
    }
    // Writes the character-stream word of story `storyId`.
    void SetCharList(std::int32_t storyId, std::int16_t listId)
    {
        HSTORELIST stories = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), StoryListId(), 1, &stories), lc::kNoErr);
        // The story is looked up by its id on each call because its index moves when elements are
        // inserted or removed in front of it.
        std::uint8_t* story = FSLockElement(stories, FSIndexOfId(stories, storyId), 0);
        ASSERT_NE(story, nullptr);
        lc::StoreLE16(story + kStoryCharListAt, static_cast<std::uint16_t>(listId));
        // The word is written straight into the locked element's bytes, so the list has to be
        // marked as changed separately, before it is closed.
        EXPECT_EQ(MarkListDirty(stories), lc::kNoErr);
        EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
    }
    // A story whose character stream holds `text`; its id.
    std::int32_t AddTextStory(const std::string& text)
    {
        const PubFixture::Story story = m_pub.AddStory({});
        EXPECT_NE(story.id, -1);
        SetCharList(story.id, NewCharList(text));
        return story.id;
    }
    // A story without a character stream (-1).
    std::int32_t AddStoryWithoutText()
    {
        const PubFixture::Story story = m_pub.AddStory({});
        // Stored as 0xFFFF, which CharListOf reads back as -1 through its signed 16-bit cast.
        SetCharList(story.id, -1);
        return story.id;
    }
    std::int16_t CharListOf(std::int32_t storyId)
    {
        HSTORELIST stories = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), StoryListId(), 0, &stories), lc::kNoErr);
        const std::uint8_t* story = FSLockElement(stories, FSIndexOfId(stories, storyId), 0);
        // A story that is not found gives -1, the same answer as a story without a stream. The
        // cast to a signed type is what turns a stored 0xFFFF into -1.
        const auto id = story ? static_cast<std::int16_t>(lc::LoadLE16(story + kStoryCharListAt))
                              : std::int16_t{-1};
        EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
        return id;
    }

    PubFixture m_pub;
};

// Covers three kinds of story that yield no mark: text without a marker, no stream at all, and an
// empty stream. Recomposition depends on something having been marked, so no "recompose" event may
// appear.
TEST_F(PageNumberMarkersTest, WithoutPageNumbersNothingIsRecomposedAndTheStoryStaysOpen)
{
    AddTextStory("Chapter one");
    AddStoryWithoutText();
    AddTextStory("");
    struct Case {
        std::int32_t currentStory;
        std::vector<std::string> events;
        const char* what;
    };
    // The id 77 is simply what the hook reports. The refresh has to hand the same id back when it
    // reopens the story, even though there was nothing to mark.
    const Case cases[] = {
        {-1, {}, "no current story"},
        {77, {"close", "reopen 77"}, "the current story is closed and opened again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases run on the same publication and log, so the events of the first must go
        // before the second is compared.
        Log().events.clear();
        Log().currentStory = c.currentStory;
        EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
        EXPECT_EQ(Log().events, c.events);
        EXPECT_TRUE(Log().marks.empty());
    }
}

TEST_F(PageNumberMarkersTest, TwoMarkersOfOneStoryAreMarkedEachWithTheListsClosed)
{
    // "Page " fills positions 0 to 4, so the first marker is at 5. " of " fills 6 to 9, so the
    // second is at 10 and the text is 11 bytes long, the count the hook below reads back.
    const std::int32_t story = AddTextStory("Page " + kMarker + " of " + kMarker);
    // Inside a marking the walk holds neither list: story storage may rewrite the stream,
    // here by replacing it with a copy under a new list id.
    Log().onMark = [this](HSTORE store, const Mark& mark) {
        // Asked anew in each marking, because the marking before it gave the story another stream.
        const std::int16_t old = CharListOf(mark.story);
        std::string text(11, '\0');
        HSTORELIST chars = 0;
        EXPECT_EQ(FSOpenList(store, old, 0, &chars), lc::kNoErr);
        EXPECT_EQ(FSReadBytes(chars, 0, 11, text.data()), lc::kNoErr);
        EXPECT_EQ(FSCloseList(chars), lc::kNoErr);
        EXPECT_EQ(FSDeleteList(store, old), lc::kNoErr);   // kErrStoreBusy if still open
        // Points the story at the copy after the old list is gone. To go on to the marker at 10,
        // the walk must take the stream id from the story again and continue behind the position
        // it has just marked.
        SetCharList(mark.story, NewCharList(text));
        return lc::kNoErr;
    };
    Log().currentStory = story;
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{story, 5, 1}, {story, 10, 1}}));
    // The order matters: the current story is closed before the first marking, both markings share
    // one recomposition, and the story is reopened only after that.
    EXPECT_EQ(Log().events, (std::vector<std::string>{"close", "mark", "mark", "recompose 0",
                                                      "reopen " + std::to_string(story)}));
}

TEST_F(PageNumberMarkersTest, EveryStoryIsWalkedInListOrder)
{
    std::string longText(9001, 'x');
    // Positions 4095 and 4096 are neighbours and 9000 is the last of the 9001 bytes, so a marker
    // lost or reported twice where one read ends and the next begins shows up, as does a lost
    // tail.
    longText[4095] = longText[4096] = longText[9000] = static_cast<char>(kPageNumberChar);
    const std::int32_t a = AddTextStory(kMarker + "a");
    // Stories without a stream, without a marker or without text stand between the marked ones, to
    // show that the walk passes over them and does not stop there.
    AddStoryWithoutText();
    AddTextStory("no marker here");
    const std::int32_t b = AddTextStory(longText);   // markers on both sides of a read
    AddTextStory("");
    const std::int32_t c = AddTextStory("last " + kMarker);
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{a, 0, 1},
                                              {b, 4095, 1},
                                              {b, 4096, 1},
                                              {b, 9000, 1},
                                              {c, 5, 1}}));
    // With no current story there is no reopening, so the recomposition is the last event.
    EXPECT_EQ(Log().events.back(), "recompose 0");
}

TEST_F(PageNumberMarkersTest, TheWalkFindsItsStoryAgainWhenTheStoriesListChanged)
{
    // The markers of this story are at 0 and 2, with the "-" between them; the one in the next
    // story is at 1, behind the "b".
    const std::int32_t a = AddTextStory(kMarker + "-" + kMarker);
    const std::int32_t b = AddTextStory("b" + kMarker);
    // The first marking puts a new story in front: every index moves by one.
    Log().onMark = [this](HSTORE, const Mark&) {
        // The mark was recorded before this hook ran, so a size of 1 means the first marking.
        // Without the check, each further marking would insert another story.
        if (Log().marks.size() == 1) {
            HSTORELIST stories = 0;
            EXPECT_EQ(FSOpenList(m_pub.Store(), StoryListId(), 1, &stories), lc::kNoErr);
            // A walk that relied on its old index would now look at the element before its story.
            // It has to find the story by id and carry on from the index it has there.
            EXPECT_EQ(FSInsertElements(stories, 0, 1, 0, nullptr), lc::kNoErr);
            std::uint8_t* story = FSLockElement(stories, 0, 0);
            EXPECT_NE(story, nullptr);
            // 0xFFFF reads as -1, no character stream, so the inserted story adds no marks of its
            // own.
            if (story)
                lc::StoreLE16(story + kStoryCharListAt, 0xFFFF);
            EXPECT_EQ(MarkListDirty(stories), lc::kNoErr);
            EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
        }
        return lc::kNoErr;
    };
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    // The second marker of the first story is still found, the next story is reached, and no
    // marker is reported twice because of the shift.
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{a, 0, 1}, {a, 2, 1}, {b, 1, 1}}));
}

// The marked story is removed from the list during its own marking. Its second marker and the
// marker of the following story then stay unmarked, yet the refresh counts this as an early end
// and returns kNoErr.
TEST_F(PageNumberMarkersTest, AStoryThatWentAwayEndsTheWalk)
{
    const std::int32_t a = AddTextStory(kMarker + kMarker);
    AddTextStory(kMarker);
    Log().onMark = [this](HSTORE, const Mark& mark) {
        HSTORELIST stories = 0;
        EXPECT_EQ(FSOpenList(m_pub.Store(), StoryListId(), 1, &stories), lc::kNoErr);
        EXPECT_EQ(FSChangeElements(stories, 1, FSIndexOfId(stories, mark.story), 1, 0, 0),
                  lc::kNoErr);
        EXPECT_EQ(FSCloseList(stories), lc::kNoErr);
        return lc::kNoErr;
    };
    Log().currentStory = 5;
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{a, 0, 1}}));
    // What was marked is recomposed, and the user's story is open again.
    EXPECT_EQ(Log().events,
              (std::vector<std::string>{"close", "mark", "recompose 0", "reopen 5"}));
}

// The second of three markings fails. It is in the log because recording comes first, but the
// third is not tried and nothing is recomposed. The current story is reopened all the same, and
// the marking's code comes back unchanged.
TEST_F(PageNumberMarkersTest, AFailedMarkingEndsTheRefreshWithItsCode)
{
    const std::int32_t a = AddTextStory(kMarker + kMarker + kMarker);
    Log().onMark = [](HSTORE, const Mark&) {
        return Log().marks.size() == 2 ? lc::ErrCode{1234} : lc::kNoErr;
    };
    Log().currentStory = 9;
    EXPECT_EQ(RefreshPageNumberMarkers(), 1234);
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{a, 0, 1}, {a, 1, 1}}));
    EXPECT_EQ(Log().events, (std::vector<std::string>{"close", "mark", "mark", "reopen 9"}));
}

TEST_F(PageNumberMarkersTest, DamagedStoriesGiveAStoreErrorAndTheStoryIsOpenedAgain)
{
    struct Case {
        // Zero is a placeholder within this table; the loop replaces it with the id of the page's
        // object list.
        std::int16_t charList;   // 0: the page's object list (another record type)
        lc::ErrCode code;
        const char* what;
    };
    const Case cases[] = {
        {0, kErrStoreWrongType, "a character stream of another record type"},
        {0x7000, kErrStoreNoList, "a character stream that does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t story = AddTextStory("x");
        SetCharList(story, c.charList == 0 ? m_pub.PageObjectsId() : c.charList);
        Log().events.clear();
        Log().currentStory = 3;
        EXPECT_EQ(RefreshPageNumberMarkers(), c.code);
        // The error ends the walk before any marking, so there is no recomposition, but the story
        // closed at the start must still be reopened.
        EXPECT_EQ(Log().events, (std::vector<std::string>{"close", "reopen 3"}));
        // Takes the damaged id out of the story again. Otherwise the next case would meet this
        // story first and end with the previous case's error.
        SetCharList(story, -1);
    }
}

TEST_F(PageNumberMarkersTest, AStoriesListOfAnotherTypeIsRefused)
{
    // The story has to be added before the settings are changed, since the fixture's helpers open
    // the stories list through the same setting.
    AddTextStory(kMarker);
    const std::int16_t stories = StoryListId();
    CurrentPubChange()->settings.storyListId = m_pub.PageObjectsId();
    EXPECT_EQ(RefreshPageNumberMarkers(), kErrStoreWrongType);
    // Restores the real list id, so the rest of the fixture works on the proper stories list
    // again.
    CurrentPubChange()->settings.storyListId = stories;
    EXPECT_TRUE(Log().marks.empty());
}

// With the story editor reported as active, the refresh must still read the story's text and find
// its marker, with the same result as in the layout.
TEST_F(PageNumberMarkersTest, AStoryEditorFlushesTheOpenFilesFirst)
{
    const std::int32_t a = AddTextStory(kMarker);
    Log().storyEditor = true;
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{a, 0, 1}}));
}

// These preconditions are checked before anything is touched. A store of 0 gives kErrRefused; a
// missing compose or edit table gives kErrServiceMissing. In each case the event log stays empty,
// so the user's story was not closed.
TEST_F(PageNumberMarkersTest, NothingIsDoneWithoutThePublicationOrTheComposeOrEditTable)
{
    AddTextStory(kMarker);
    Log().currentStory = 4;
    const HSTORE store = CurrentPub().store;
    CurrentPubChange()->store = 0;
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kErrRefused);
    CurrentPubChange()->store = store;
    EXPECT_TRUE(Log().events.empty());

    struct Case {
        bool compose;
        bool edit;
        const char* what;
    };
    constexpr Case kCases[] = {
        {false, true, "no compose table"},
        {true, false, "no edit table"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Clears all tables, then puts back all but the one this case is about. The story table is
        // present, so a "close" event would appear if the refresh got that far.
        UnregisterAllServices();
        RegisterRecordingStories();
        RegisterRecordingStoryEditor();
        if (c.compose)
            RegisterRecordingCompose();
        if (c.edit)
            RegisterRecordingEdit();
        EXPECT_EQ(RefreshPageNumberMarkers(), kErrServiceMissing);
        EXPECT_TRUE(Log().events.empty()) << "the current story is not even closed";
    }
    // The last case leaves the tables incomplete; this restores a full quiet set before the
    // fixture is torn down.
    servicetest::RegisterQuietServices();
}

// Unlike the compose and edit tables, the story and story editor tables are optional. The log says
// that story 4 is current and the editor active, but no registered hook reports it, so the refresh
// treats both as absent and still marks and recomposes.
TEST_F(PageNumberMarkersTest, WithoutStoryStorageOrStoryEditorNoStoryIsOpenOrActive)
{
    const std::int32_t a = AddTextStory(kMarker);
    Log().currentStory = 4;
    Log().storyEditor = true;
    UnregisterAllServices();
    RegisterRecordingEdit();
    RegisterRecordingCompose();
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    EXPECT_EQ(Log().events, (std::vector<std::string>{"mark", "recompose 0"}))
        << "no story closed or opened again";
    EXPECT_EQ(Log().marks, (std::vector<Mark>{{a, 0, 1}}));
    servicetest::RegisterQuietServices();
}

TEST_F(PageNumberMarkersTest, TheQuietTablesMarkNothingWhereAPageNumberIsShown)
{
    servicetest::RegisterQuietServices();
    AddTextStory("plain text");
    EXPECT_EQ(RefreshPageNumberMarkers(), lc::kNoErr);
    AddTextStory("page " + kMarker);
    // The only thing added since the successful refresh is a story with a marker, so the missing
    // service is met only once there is something to mark.
    EXPECT_EQ(RefreshPageNumberMarkers(), kErrServiceMissing);
    EXPECT_TRUE(Log().events.empty());   // nothing recomposed
}

// ---- The current specs -----------------------------------------------------------------------

struct SpecLog {
    std::vector<std::string> events;
    // The defaults describe a plain case: the layout view in front and one uniform style, 5, that
    // matches the selection. Each test changes only what it is about.
    bool layoutFront = true;
    // Set by the layout type spec hook. A value of -1 after a refresh means the layout was not
    // asked.
    std::int16_t toolStateSeen = -1;
    // The selection the hooks report.
    std::int32_t key = 5;
    bool keyUniform = true;
    bool differs = false;
    // The style list's current selection. The hooks below update it, so it carries over from one
    // refresh to the next within a test.
    std::int32_t listSelection = kNoMarkedStyle;
    std::int32_t start = 3;
    std::int32_t end = 9;
    std::uint32_t storage = 41;
    // Answered by the type spec hooks of both the layout and the story range; the paragraph spec
    // hooks succeed in either case.
    lc::ErrCode specAnswer = lc::kNoErr;
    lc::ErrCode selectionAnswer = lc::kNoErr;
    lc::ErrCode flagsAnswer = lc::kNoErr;
    lc::ErrCode selectAnswer = lc::kNoErr;
};
SpecLog& Specs()
{
    static SpecLog log;
    return log;
}

// Fills the spec with a recognizable byte and the mask with 0xFF, which stands for a value shared
// by the whole selection. For a paragraph spec the style key is then written over the filler, and
// a mixed style is shown by zeroing the mask at the key.
void FillSpecs(std::uint8_t* spec, std::uint8_t* mask, std::size_t size, bool para)
{
    std::memset(spec, 0x11, size);
    std::memset(mask, 0xFF, size);
    if (para) {
        lc::StoreLE32(spec + kParaSpecStyleKeyAt, static_cast<std::uint32_t>(Specs().key));
        if (!Specs().keyUniform)
            lc::StoreLE32(mask + kParaSpecStyleKeyAt, 0);
    }
}

// The view, the text selection, the style list and the palettes as the format log (SpecLog)
// records them, over the quiet tables.
void RegisterRecordingView()
{
    ViewServices view = servicetest::QuietView();
    view.isLayoutViewFront = [] { return Specs().layoutFront; };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
}

void RegisterRecordingSelection()
{
    StoryServices h = servicetest::QuietStories();
    h.getLayoutTypeSpec = [](std::int16_t state, std::uint8_t* spec, std::uint8_t* mask) {
        Specs().toolStateSeen = state;
        FillSpecs(spec, mask, kTypeSpecSize, false);
        return Specs().specAnswer;
    };
    h.getLayoutParaSpec = [](std::int16_t, std::uint8_t* spec, std::uint8_t* mask) {
        FillSpecs(spec, mask, kParaSpecSize, true);
        return lc::kNoErr;
    };
    h.getStoryEdSelection = [](std::int32_t* start, std::int32_t* end) {
        *start = Specs().start;
        *end = Specs().end;
        // The outputs are filled even when the answer is an error, so the refresh has to go by the
        // code and not by the values.
        return Specs().selectionAnswer;
    };
    h.getCurrentStoryStorage = [](std::uint32_t* storage) {
        *storage = Specs().storage;
        return lc::kNoErr;
    };
    h.getRangeTypeSpec = [](std::uint32_t storage, std::int32_t start, std::int32_t end,
                            std::uint8_t* spec, std::uint8_t* mask) {
        // With the default log this gives "range 41 3-9", which shows that storage and both ends
        // of the selection were passed on in the right order.
        Specs().events.push_back("range " + std::to_string(storage) + " " +
                                 std::to_string(start) + "-" + std::to_string(end));
        FillSpecs(spec, mask, kTypeSpecSize, false);
        return Specs().specAnswer;
    };
    h.getRangeParaSpec = [](std::uint32_t, std::int32_t, std::int32_t, std::uint8_t* spec,
                            std::uint8_t* mask) {
        FillSpecs(spec, mask, kParaSpecSize, true);
        return lc::kNoErr;
    };
    h.selectionDiffersFromStyle = [](std::int32_t key, const std::uint8_t* typeSpec,
                                     const std::uint8_t*, const std::uint8_t* paraSpec,
                                     const std::uint8_t*, bool storyEditor) {
        // The specs read in step 1 are the ones compared.
        EXPECT_EQ(typeSpec[0], 0x11);
        EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(paraSpec + kParaSpecStyleKeyAt)), key);
        // The suffix records the storyEditor argument, so the tests can tell which of the two
        // views the comparison was made for.
        Specs().events.push_back("differs " + std::to_string(key) +
                                 (storyEditor ? " story" : " layout"));
        return Specs().differs;
    };
    ASSERT_EQ(RegisterServices(h), lc::kNoErr);
}

void RegisterRecordingStyleList()
{
    PaletteServices p = servicetest::QuietPalettes();
    p.selectedStyleKey = [] { return Specs().listSelection; };
    p.selectNameInList = [](std::int32_t key) {
        Specs().events.push_back("select " + std::to_string(key));
        // The selection moves only on success. After a refusal the list still reports its old
        // selection, as a real list that did not change would.
        if (Specs().selectAnswer == lc::kNoErr)
            Specs().listSelection = key;
        return Specs().selectAnswer;
    };
    p.selectNoneInNameList = [] {
        Specs().events.push_back("select none");
        Specs().listSelection = kNoMarkedStyle;
        return lc::kNoErr;
    };
    p.setNameListFlags = [](std::int32_t key, std::uint16_t bits, bool set) {
        // The event reads key, bits, on or off: "flags 5 4 on" sets bits 4 for style 5. The flags
        // are only logged, not kept.
        Specs().events.push_back("flags " + std::to_string(key) + " " + std::to_string(bits) +
                                 (set ? " on" : " off"));
        return Specs().flagsAnswer;
    };
    p.refreshSpecPalette = [] { Specs().events.push_back("palette"); };
    ASSERT_EQ(RegisterServices(p), lc::kNoErr);
}

void RegisterRecordingSpecTables()
{
    RegisterRecordingView();
    RegisterRecordingSelection();
    RegisterRecordingStyleList();
}

class CurrentSpecsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Specs() = SpecLog{};
        // The marked style is kept by the code under test and outlives a single refresh. It is
        // cleared before and after each test so that no test starts with another's mark.
        ForgetMarkedStyle();
        // The quiet set goes in first so that tables without a recording version, such as the
        // tools, are present too; the recording tables are then registered over it.
        servicetest::RegisterQuietServices();
        RegisterRecordingSpecTables();
    }
    void TearDown() override
    {
        ForgetMarkedStyle();
        UnregisterAllServices();
        Specs() = SpecLog{};
    }
};

// One refresh after another on the same style list: the selection the hooks report, and what
// the refresh must do to the list.
struct SpecStep {
    std::int32_t key;
    bool uniform;
    bool differs;
    std::vector<std::string> events;
    std::int32_t markedAfter;
    const char* what;
};

TEST_F(CurrentSpecsTest, TheStyleListFollowsTheSelectionAndMarksChangedStyles)
{
    // The steps build on each other and cannot be reordered. In the fifth, style 5 is selected and
    // marked: 7 is selected and compared, 5 loses its flag before 7 gets it, and 7 is selected
    // again after the flags changed. Mixed selections and key -1 skip the comparison, so "differs"
    // is absent there.
    const SpecStep steps[] = {
        {5, true, false, {"select 5", "differs 5 layout", "palette"}, kNoMarkedStyle,
         "a uniform style is selected"},
        {5, true, false, {"differs 5 layout", "palette"}, kNoMarkedStyle,
         "already selected: not selected again"},
        {5, true, true,
         {"differs 5 layout", "flags 5 4 on", "select 5", "palette"}, 5,
         "the selection differs from its style: the style gets the mark"},
        {5, true, true, {"differs 5 layout", "palette"}, 5, "still differing: nothing changes"},
        {7, true, true,
         {"select 7", "differs 7 layout", "flags 5 4 off", "flags 7 4 on", "select 7",
          "palette"},
         7, "another differing style takes the mark over"},
        {7, false, true, {"select none", "flags 7 4 off", "select none", "palette"},
         kNoMarkedStyle, "a mixed selection selects no style and clears the mark"},
        {-1, true, true, {"select -1", "palette"}, kNoMarkedStyle,
         "no style is never marked"},
        {7, true, true, {"select 7", "differs 7 layout", "flags 7 4 on", "select 7", "palette"},
         7, "marked again"},
        {7, true, false, {"differs 7 layout", "flags 7 4 off", "select 7", "palette"},
         kNoMarkedStyle, "the selection matches its style again"},
    };
    for (const SpecStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Only the events are cleared. The list's selection and the marked style stay, because
        // they are what the next step starts from.
        Specs().events.clear();
        Specs().key = step.key;
        Specs().keyUniform = step.uniform;
        Specs().differs = step.differs;
        EXPECT_EQ(RefreshCurrentSpecs(), lc::kNoErr);
        EXPECT_EQ(Specs().events, step.events);
        EXPECT_EQ(MarkedStyleKey(), step.markedAfter);
    }
}

TEST_F(CurrentSpecsTest, TheLayoutSpecsAreThoseOfTheCurrentToolState)
{
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return std::int16_t{5}; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    EXPECT_EQ(RefreshCurrentSpecs(), lc::kNoErr);
    EXPECT_EQ(Specs().toolStateSeen, 5);
}

// With the layout view not in front, the specs come from the range 3-9 of storage 41. From there
// the list is handled as for the layout, except that the comparison is told it is for the story
// editor.
TEST_F(CurrentSpecsTest, TheStoryEditorsSelectionIsReadFromItsStorage)
{
    Specs().layoutFront = false;
    Specs().differs = true;
    EXPECT_EQ(RefreshCurrentSpecs(), lc::kNoErr);
    EXPECT_EQ(Specs().events,
              (std::vector<std::string>{"range 41 3-9", "select 5", "differs 5 story",
                                        "flags 5 4 on", "select 5", "palette"}));
    EXPECT_EQ(Specs().toolStateSeen, -1);   // the layout view was not asked
}

struct StopCase {
    bool layout;
    lc::ErrCode spec;
    lc::ErrCode selection;
    std::uint32_t storage;
    lc::ErrCode answer;
    const char* what;
};

// Each case stops while the selection is being read. The differing selection set below would lead
// to a mark if the refresh went on, so an unchanged list shows that it stopped in time.
TEST_F(CurrentSpecsTest, ASelectionThatCannotBeReadChangesNothing)
{
    const StopCase cases[] = {
        {true, 8104, lc::kNoErr, 41, 8104, "the layout's specs fail"},
        {false, lc::kNoErr, 10625, 41, 10625, "no story window"},
        {false, lc::kNoErr, lc::kNoErr, 0, lc::kErrRefused, "no story storage"},
        {false, 8104, lc::kNoErr, 41, 8104, "the range's specs fail"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        Specs().events.clear();
        Specs().layoutFront = c.layout;
        Specs().specAnswer = c.spec;
        Specs().selectionAnswer = c.selection;
        Specs().storage = c.storage;
        Specs().differs = true;
        EXPECT_EQ(RefreshCurrentSpecs(), c.answer);
        // Only the last case logs anything, since its range is asked for and then answers 8104.
        // rfind with position 0 tests for the prefix, so a "select", "flags" or "palette" event
        // would fail here.
        for (const std::string& event : Specs().events)
            EXPECT_EQ(event.rfind("range", 0), 0u) << event;   // only the read itself
        EXPECT_EQ(MarkedStyleKey(), kNoMarkedStyle);
    }
}

TEST_F(CurrentSpecsTest, AListThatRefusesIsReportedAndThePaletteRefreshedAllTheSame)
{
    Specs().differs = true;
    Specs().flagsAnswer = 5513;
    // The refused flag change is returned only after the palette has been refreshed, and the style
    // does not count as marked, so a later refresh can try again.
    EXPECT_EQ(RefreshCurrentSpecs(), 5513);
    EXPECT_EQ(Specs().events.back(), "palette");
    EXPECT_EQ(MarkedStyleKey(), kNoMarkedStyle);   // the mark was not taken

    Specs().events.clear();
    Specs().flagsAnswer = lc::kNoErr;
    Specs().selectAnswer = 6504;
    // The first refresh left 5 selected in the list. Resetting it makes the second one select the
    // style again and so meet the refusal.
    Specs().listSelection = kNoMarkedStyle;
    EXPECT_EQ(RefreshCurrentSpecs(), 6504);
    EXPECT_EQ(Specs().events, (std::vector<std::string>{"select 5", "differs 5 layout",
                                                        "flags 5 4 on", "select 5", "palette"}));
    // Both selections are refused, but the flag was set between them. The mark therefore stands
    // although the refresh returns 6504.
    EXPECT_EQ(MarkedStyleKey(), 5);
}

TEST_F(CurrentSpecsTest, TheQuietTablesReadNoSelectionAndChangeNothing)
{
    servicetest::RegisterQuietServices();
    EXPECT_EQ(RefreshCurrentSpecs(), kErrServiceMissing);
    EXPECT_EQ(MarkedStyleKey(), kNoMarkedStyle);
    EXPECT_TRUE(Specs().events.empty());
}

// All four tables are needed, and they are checked before the first hook is called. Whichever is
// missing, the recording hooks of the others log nothing and no mark is taken.
TEST_F(CurrentSpecsTest, WithoutATableOfItsFoldersNothingIsAsked)
{
    struct Case {
        bool tools, view, selection, styleList;
        const char* what;
    };
    constexpr Case kCases[] = {
        {false, true, true, true, "no tools"},
        {true, false, true, true, "no view"},
        {true, true, false, true, "no story table"},
        {true, true, true, false, "no palettes"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        UnregisterAllServices();
        if (c.tools) {
            // The tools have no recording version here; the quiet table is enough to count as
            // present.
            ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
        }
        if (c.view)
            RegisterRecordingView();
        if (c.selection)
            RegisterRecordingSelection();
        if (c.styleList)
            RegisterRecordingStyleList();
        Specs().differs = true;
        // Set back for each case, so that a layout read in an earlier case could not be taken for
        // one in this case.
        Specs().toolStateSeen = -1;
        EXPECT_EQ(RefreshCurrentSpecs(), kErrServiceMissing);
        EXPECT_TRUE(Specs().events.empty());
        EXPECT_EQ(Specs().toolStateSeen, -1) << "no selection read";
        EXPECT_EQ(MarkedStyleKey(), kNoMarkedStyle);
    }
}

}  // namespace
