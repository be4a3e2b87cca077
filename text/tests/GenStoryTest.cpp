// The generated-story builder on a publication file: failed runs go back to the state the run
// started from whatever step fails, long stories are built with their title and markers, and a
// finished story is placed, opened or poured into the story of the previous run.
#include "text/GenStory.h"

#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextServices.h"
#include "text/tests/GenStoryDoubles.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/Memory.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "store/BuiltInStyles.h"
#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Byte = std::uint8_t;

// What the services around the builder were asked.
struct Watch {
    std::vector<std::pair<std::int16_t, std::int16_t>> alerts;   // {alert, reason}
    std::vector<std::pair<std::int16_t, std::int16_t>> centred;
    std::vector<std::int32_t> linksDeleted;
    bool editorActive = false;
    HWND nextWindow = 100;
    std::map<HWND, TextSelection*> windows;
    std::vector<std::array<std::int32_t, 3>> selections;   // {window, start, end}
};
Watch* g_watch = nullptr;

void RegisterWatchingServices()
{
    ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
    ComposeServices compose = servicetest::QuietCompose();
    compose.addStyleRecord = &genstorytest::AppendStyle;
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    ASSERT_EQ(RegisterServices(NeutralTools()), lc::kNoErr);   // a settable tool state
    NeutralToolState() = kToolStatePubOpen;

    ShellServices shell = servicetest::QuietShell();
    shell.errorAlertWithReason = [](std::int16_t alert, std::int16_t reason) {
        g_watch->alerts.emplace_back(alert, reason);
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    ViewServices view = servicetest::QuietView();
    view.centerViewOnPagePoint = [](std::int16_t x, std::int16_t y) {
        g_watch->centred.emplace_back(x, y);
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    LinkServices links = servicetest::QuietLinks();
    links.deleteLink = [](PUBCONTEXT*, std::int32_t id) {
        g_watch->linksDeleted.push_back(id);
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);

    StoryEditorServices editor = NeutralStoryEditor();
    editor.isStoryEditorActive = [] { return g_watch->editorActive; };
    editor.makeStoryWindow = [](TextSelection* selection) {
        const HWND window = g_watch->nextWindow++;
        g_watch->windows[window] = selection;
        return window;
    };
    editor.adoptStoryWindow = [](HWND) { return true; };
    editor.setStoryWindowSelection = [](HWND window, std::int32_t start, std::int32_t end,
                                        std::int16_t) {
        g_watch->selections.push_back({static_cast<std::int32_t>(window), start, end});
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(editor), lc::kNoErr);
}

using genstorytest::PubImage;

// The ids of the lists that differ between the two, and whether the state records do.
std::string Differences(const PubImage& a, const PubImage& b)
{
    std::string out;
    for (const auto& [id, bytes] : a.lists) {
        const auto other = b.lists.find(id);
        if (other == b.lists.end() || other->second != bytes)
            out += " list " + std::to_string(id);
    }
    for (const auto& [id, bytes] : b.lists)
        if (!a.lists.contains(id))
            out += " list " + std::to_string(id) + " (new)";
    if (a.settings != b.settings)
        for (std::size_t i = 0; i < a.settings.size(); ++i)
            if (a.settings[i] != b.settings[i]) {
                out += " state byte " + std::to_string(i);
                break;
            }
    return out;
}

// A story's text and where its link markers stand, read from the store.
struct StoryText {
    std::string text;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> markers;   // {position, subtype}
};

StoryText ReadStory(std::int32_t storyId)
{
    StoryText out;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (OpenStoryStorage(&ctx, storyId, 0, &story) != lc::kNoErr)
        return out;
    out.text.resize(StoryCharCount(story));
    EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(out.text.size()),
                          out.text.data()),
              lc::kNoErr);
    EXPECT_EQ(CheckStoryStreams(story), lc::kNoErr);
    if (const HSTORELIST markers = story->lists[kSlotLinkMarkers]) {
        std::uint32_t at = 0;
        for (std::uint32_t i = 0; i < FSGetListElementCount(markers); ++i) {
            const Byte* run = FSLockElement(markers, static_cast<std::int32_t>(i), 0);
            if (!run)
                break;
            at += lc::LoadLE16(run);
            if (run[2] == 1)
                out.markers.emplace_back(at - 1, run[3]);
        }
        lc::IgnoreCode(FSReleaseElement(markers), "read");
    }
    lc::IgnoreCode(CloseStoryStorage(story), "read only");
    return out;
}

StoryRecord ReadStoryRecord(std::int32_t storyId)
{
    StoryRecord record{};
    HSTORELIST stories = 0;
    if (OpenStoreList(CurrentPub().store, CurrentPub().settings.storyListId, 0, &stories) ==
        lc::kNoErr) {
        const std::int32_t at = FSIndexOfId(stories, storyId);
        if (const Byte* r = at >= 0 ? FSLockElement(stories, at, 0) : nullptr)
            std::memcpy(&record, r, sizeof record);
        lc::IgnoreCode(CloseStoreList(&stories), "read");
    } else {
        record.id = -1;
    }
    return record;
}

bool StoryExists(std::int32_t storyId)
{
    return ReadStoryRecord(storyId).id == storyId && storyId != -1;
}

// The styles of the publication flagged new, and the names its style name list holds.
int CountNewStyles()
{
    int count = 0;
    HSTORELIST styles = 0;
    if (OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles) !=
        lc::kNoErr)
        return -1;
    for (std::uint32_t i = 0; i < FSGetListElementCount(styles); ++i)
        if (const Byte* r = FSLockElement(styles, static_cast<std::int32_t>(i), 0))
            count += (lc::LoadLE16(r) & kStyleNew) != 0;
    lc::IgnoreCode(CloseStoreList(&styles), "read");
    return count;
}

std::vector<std::string> StyleNames()
{
    std::vector<std::string> names;
    const HSTORELIST list = CurrentPub().tempListHandles[kTempStyleNames];
    for (std::uint32_t i = 0; list && i < FSGetListElementCount(list); ++i)
        if (const Byte* r = FSLockElement(list, static_cast<std::int32_t>(i), 0))
            names.emplace_back(reinterpret_cast<const char*>(r + kNameEntryNameAt));
    if (list)
        lc::IgnoreCode(FSReleaseElement(list), "read");
    return names;
}

// A run of the builder as the index command makes it.
struct BuilderRun {
    std::uint32_t titleStyle = kIndexTitleStyleString;
    const char* title = "Index";
    int paragraphs = 3;
    std::int16_t replace = 0;
    std::uint16_t placement = 0;
};

constexpr std::uint32_t kLevelStyles[] = {kIndexLevel1StyleString, kIndexLevel2StyleString,
                                          kIndexLevel3StyleString};

std::string ParagraphText(int i)
{
    return "Topic " + std::to_string(i) + ", " + std::to_string(3 * i + 1);
}

class GenStoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_watch = Watch{};
        g_watch = &m_watch;
        m_folder = testing::TempDir() + "/gen_story_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildPaged({.options = 0,
                                    .pages = 2,
                                    .path = m_folder + "/a.g65"}),
                  lc::kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        CurrentPubChange()->settings.firstPageNumber = 1;
        std::int16_t styles = -1;
        ASSERT_EQ(NewStoreList(m_pub.Store(), kStyleRecordType, &styles), lc::kNoErr);
        CurrentPubChange()->settings.styleListId = styles;
        RegisterWatchingServices();
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_NE(OpenPubEntryForStore(m_pub.Store(), true), nullptr);
        ASSERT_EQ(PreparePubForUse(0), lc::kNoErr);
        m_list = new OpenStoryList;
        ASSERT_TRUE(m_list->IsConstructed());
        Commit();
    }

    void TearDown() override
    {
        for (auto& [window, selection] : m_watch.windows)
            delete selection;   // before their Stories
        delete m_list;
        // A reopen leaves the publication on a store the fixture does not know: it goes first.
        const HSTORE now = CurrentPub().store;
        if (now != 0 && now != m_pub.Store() && now != CurrentPub().defaultsStore) {
            ReleasePageLists();
            lc::IgnoreCode(ClosePubEntry(now), "teardown");
            lc::IgnoreCode(FSCloseStore(now, 1), "teardown");
            CurrentPubChange()->store = m_pub.Store();
        }
        DestroyOpenPubList();
        ReleaseTempPubLists();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
        g_watch = nullptr;
        std::filesystem::remove_all(m_folder);
    }

    // The publication's state written into its file, as the last commit.
    void Commit()
    {
        ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    }

    PUBCONTEXT Context() const
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }

    // A story of `text` placed in `blocks` text blocks of the second page, the entries sharing
    // the text; optionally with an inline box anchored at its end. The index story slot names it.
    std::int32_t MakePlacedIndexStory(const std::string& text, int blocks, bool inlineBox)
    {
        PUBCONTEXT ctx = Context();
        StoryStorage* story = nullptr;
        EXPECT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
        if (!story)
            return -1;
        Byte type[kTypeSpecSize] = {};
        EXPECT_EQ(InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(text.size()),
                                     text.data(), type, nullptr, nullptr, nullptr, nullptr),
                  lc::kNoErr);
        if (inlineBox) {
            Byte run[294] = {};
            run[2] = 1;
            run[4] = kSegKindBox;
            lc::StoreLE16(run + 4 + 26, 0xFFFF);         // no wrap list
            lc::StoreLE32(run + 4 + 28, 0xFFFFFFFFu);    // no transform
            const char object = 21;
            EXPECT_EQ(InsertTextWithRuns(story, -2, 1, &object, nullptr, nullptr, nullptr, run,
                                         nullptr),
                      lc::kNoErr);
        }
        const std::int32_t id = story->storyId;
        const std::uint32_t total = StoryCharCount(story);
        const std::int32_t pageId = m_pub.PageIds()[1];
        std::vector<std::int32_t> entries;
        for (int b = 0; b < blocks; ++b) {
            Byte* e = nullptr;
            EXPECT_EQ(FSInsertElements(story->lists[kSlotBlocks], -2, 1, 1, &e), lc::kNoErr);
            const std::uint32_t share = total / blocks + (b == blocks - 1 ? total % blocks : 0);
            lc::StoreLE16(e + offsetof(BlockEntry, charCount), static_cast<std::uint16_t>(share));
            lc::StoreLE32(e + offsetof(BlockEntry, pageId), static_cast<std::uint32_t>(pageId));
            lc::StoreLE16(e + 14, 7);
            entries.push_back(static_cast<std::int32_t>(lc::LoadLE32(e + offsetof(BlockEntry, id))));
            FSSetListChanged(story->lists[kSlotBlocks]);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(story->lists[kSlotBlocks])), lc::kNoErr);
            EXPECT_EQ(FSReleaseElement(story->lists[kSlotBlocks]), lc::kNoErr);
        }
        EXPECT_EQ(SetStoryStateBits(story, 1, 0, 0), lc::kNoErr);
        const std::int16_t inlineId = story->lists[kSlotInlineObjects]
                                          ? FSGetListId(story->lists[kSlotInlineObjects])
                                          : std::int16_t{-1};
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);

        HSTORELIST page = 0;
        EXPECT_EQ(OpenStoreList(ctx.store, m_pub.PageObjectListIds()[1], 1, &page), lc::kNoErr);
        for (std::size_t b = 0; b < entries.size(); ++b) {
            const std::int32_t key = m_pub.AddTextBlock(page, id, entries[b], inlineId);
            m_blockKeys.push_back(key);
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, FSIndexOfId(page, key), 0));
            seg->bounds = ShortRect{static_cast<std::int16_t>(1000 + 100 * b), 2000,
                                    static_cast<std::int16_t>(3000 + 100 * b), 4000};
            FSSetListChanged(page);
            EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(page)), lc::kNoErr);
            EXPECT_EQ(FSReleaseElement(page), lc::kNoErr);
        }
        EXPECT_EQ(CloseStoreList(&page), lc::kNoErr);
        CurrentPubChange()->settings.indexStoryId = id;
        return id;
    }

    // Moves the box `key` of the current page to x = `x`.
    void MoveBox(std::int32_t key, int x)
    {
        const HSTORELIST list = CurrentPub().pageObjects;
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        seg->bounds = ShortRect{static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x + 10), 10};
        FSSetListChanged(list);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    }

    // The builder from start to finish; a failure of any step aborts the run.
    lc::ErrCode RunBuilder(const BuilderRun& run)
    {
        GENSTORY builder;
        PROGRESSREC progress;
        m_failedStep = Step::None;
        lc::ErrCode err = StartGeneratedStory(&builder, &progress, &m_toolState, 1,
                                              10 + run.replace, kIndexProgressString);
        if (err != lc::kNoErr)
            m_failedStep = Step::Start;
        if (err == lc::kNoErr) {
            err = BeginGeneratedStory(&builder, &progress, run.titleStyle, run.title);
            if (err != lc::kNoErr)
                m_failedStep = Step::Begin;
        }
        for (int i = 0; err == lc::kNoErr && i < run.paragraphs; ++i) {
            err = AppendGeneratedPara(&builder, builder.storage, kLevelStyles[i % 3],
                                      ParagraphText(i).c_str());
            if (err != lc::kNoErr)
                m_failedStep = Step::Append;
        }
        m_madeId = builder.storyId;
        if (err == lc::kNoErr) {
            const DEFAULTSREC& s = CurrentPub().settings;
            err = FinishGeneratedStory(&builder, &progress, &m_toolState, run.replace,
                                       s.pageListId, s.masterListId, run.placement,
                                       kIndexFinishString, GeneratedStorySlot::Index);
            if (err != lc::kNoErr)
                m_failedStep = Step::Finish;
        }
        if (err != lc::kNoErr)
            return AbortGeneratedStory(&builder, &progress, &m_toolState, err, kIndexFailedAlert);
        return lc::kNoErr;
    }

    // What a successful run of `run` wrote: the title paragraph, then the paragraphs, each
    // after its link marker of the index title's subtype.
    static std::string ExpectedText(const BuilderRun& run)
    {
        std::string text;
        if (run.title[0] != '\0')
            text += std::string("\x12") + run.title + "\r";
        for (int i = 0; i < run.paragraphs; ++i)
            text += "\x12" + ParagraphText(i) + "\r";
        return text;
    }

    PubFixture m_pub;
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
    Watch m_watch;
    std::string m_folder;
    OpenStoryList* m_list = nullptr;
    std::int16_t m_toolState = kToolStatePubOpen;
    std::int32_t m_madeId = -1;
    std::vector<std::int32_t> m_blockKeys;
    // The step of the last run that failed.
    enum class Step { None, Start, Begin, Append, Finish };
    Step m_failedStep = Step::None;
};

// ---- Failures --------------------------------------------------------------------------------

// Whichever store call of the run fails, the abort leaves every list and story of the
// publication, and its state, exactly as they were when the run started, an uncommitted change
// made just before it included; a run that meets no failure finishes whole. Every store call
// of the run fails in turn, which meets every step of the builder.
TEST_F(GenStoryTest, AFailedRunLeavesThePublicationAsItStarted)
{
    struct Case {
        const char* what;
        std::int16_t replace;
    };
    for (const Case c : {Case{"a new story", 0}, Case{"poured into the old one", 1}}) {
        const std::int32_t old = c.replace ? MakePlacedIndexStory("old index\r", 3, true) : -1;
        const std::int32_t box = m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox);
        CurrentPubChange()->flow.pendingStoryId = -1;
        Commit();
        std::set<Step> failedSteps;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << c.what << ", store call " << n);
            MoveBox(box, n);   // not committed yet
            m_watch.alerts.clear();
            const PubImage before = genstorytest::ImageOfPub();
            const BuilderRun run{.replace = c.replace};
            FSFaults().Arm(n, lc::FaultRepeat::Once);
            const lc::ErrCode err = RunBuilder(run);
            const int injected = FSFaults().Disarm();
            if (err != lc::kNoErr) {
                failedSteps.insert(m_failedStep);
                const PubImage after = genstorytest::ImageOfPub();
                EXPECT_TRUE(after == before) << Differences(before, after);
                ASSERT_EQ(m_watch.alerts.size(), 1u);
                EXPECT_EQ(m_watch.alerts[0].first, kIndexFailedAlert);
                EXPECT_EQ(m_watch.alerts[0].second, err);
                EXPECT_EQ(m_toolState, kToolStatePubOpen);
                EXPECT_EQ(CurrentPub().flow.pendingStoryId, -1);
                EXPECT_NE(CurrentPub().pageObjects, 0u);   // back on its page
            } else {
                EXPECT_TRUE(m_watch.alerts.empty());
                const std::int32_t index = CurrentPub().settings.indexStoryId;
                EXPECT_EQ(index, c.replace ? old : m_madeId);
                EXPECT_EQ(ReadStory(index).text, ExpectedText(run));
                EXPECT_EQ(CountNewStyles(), 0);
            }
            if (injected == 0)
                break;
            CurrentPubChange()->flow.pendingStoryId = -1;
            Commit();   // the next try starts from what this one left
        }
        EXPECT_EQ(failedSteps,
                  (std::set<Step>{Step::Start, Step::Begin, Step::Append, Step::Finish}));
    }
}

// A cancel in the progress indicator aborts without an alert; the start's progress record
// ends either way, and an abort after a start that failed before its commit takes back the
// story and the styles of the run without a reopen.
TEST_F(GenStoryTest, ACancelAbortsSilently)
{
    const PubImage before = genstorytest::ImageOfPub();
    GENSTORY builder;
    PROGRESSREC progress;
    ASSERT_EQ(StartGeneratedStory(&builder, &progress, &m_toolState, 1, 10, kIndexProgressString),
              lc::kNoErr);
    ASSERT_EQ(BeginGeneratedStory(&builder, &progress, kIndexTitleStyleString, "Index"),
              lc::kNoErr);
    const std::int32_t made = builder.storyId;
    EXPECT_TRUE(progress.active);
    EXPECT_EQ(AbortGeneratedStory(&builder, &progress, &m_toolState, kErrUserCancelled,
                                  kIndexFailedAlert),
              kErrUserCancelled);
    EXPECT_TRUE(m_watch.alerts.empty());
    EXPECT_FALSE(progress.active);
    EXPECT_FALSE(StoryExists(made));
    const PubImage after = genstorytest::ImageOfPub();
    EXPECT_TRUE(after == before) << Differences(before, after);
}

// ---- Building --------------------------------------------------------------------------------

// Thousands of paragraphs after the title, each opened by a link marker of the index title's
// subtype and set in its style; the styles made by the run enter the style name list; the
// loaded-text cursor gets the story for placing.
TEST_F(GenStoryTest, BuildsAStoryOfManyParagraphs)
{
    const BuilderRun run{.title = "Index", .paragraphs = 3000, .placement = 0};
    ASSERT_EQ(RunBuilder(run), lc::kNoErr);

    const std::int32_t id = CurrentPub().settings.indexStoryId;
    EXPECT_EQ(id, m_madeId);
    const StoryText story = ReadStory(id);
    EXPECT_EQ(story.text, ExpectedText(run));
    ASSERT_EQ(story.markers.size(), 3001u);
    std::uint32_t at = 0;
    for (const auto& [position, subtype] : story.markers) {
        EXPECT_EQ(position, at);
        EXPECT_EQ(subtype, kMarkerIndexTitle);
        at = static_cast<std::uint32_t>(story.text.find('\r', position)) + 1;
    }
    EXPECT_EQ(CountNewStyles(), 0);
    std::vector<std::string> names = StyleNames();
    for (const std::uint32_t style : {kIndexTitleStyleString, kIndexLevel1StyleString,
                                      kIndexLevel2StyleString, kIndexLevel3StyleString}) {
        char name[kStyleNameSize] = {};
        ASSERT_NE(lc::GetResString(0, style, name, sizeof name), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    EXPECT_EQ(m_toolState, kToolLoadingText1);
    EXPECT_EQ(NeutralToolState(), kToolLoadingText1);
    EXPECT_EQ(CurrentPub().flow.pendingStoryId, id);
}

// Each paragraph carries the specs of its style, the paragraph spec naming the style; the
// title marker's fields are the title's.
TEST_F(GenStoryTest, ParagraphsTakeTheirStyles)
{
    ASSERT_EQ(RunBuilder({.title = "Index", .paragraphs = 2}), lc::kNoErr);
    PUBCONTEXT ctx = Context();
    StoryStorage* story = nullptr;
    ASSERT_EQ(OpenStoryStorage(&ctx, m_madeId, 0, &story), lc::kNoErr);
    // Paragraph 0 is the title, 1 and 2 the two level paragraphs.
    const std::string text = ReadStory(m_madeId).text;
    std::vector<std::int32_t> starts = {0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r')
            starts.push_back(static_cast<std::int32_t>(i + 1));
    ASSERT_EQ(starts.size(), 3u);
    HSTORELIST styles = 0;
    ASSERT_EQ(OpenStoreList(ctx.store, ctx.styleListId, 0, &styles), lc::kNoErr);
    const std::uint32_t expected[] = {kIndexTitleStyleString, kIndexLevel1StyleString,
                                      kIndexLevel2StyleString};
    for (std::size_t p = 0; p < starts.size(); ++p) {
        SCOPED_TRACE(p);
        for (const std::int32_t at : {starts[p], starts[p] + 3}) {
            StoryRunRecords records{};
            std::uint32_t length = 0;
            ASSERT_EQ(GetRunSpecsAt(story, at, 1, &records, &length), lc::kNoErr);
            const auto key = static_cast<std::int32_t>(lc::LoadLE32(records.paraSpec + 6));
            const std::int32_t index = FSIndexOfId(styles, key);
            ASSERT_GE(index, 0);
            const Byte* style = FSLockElement(styles, index, 0);
            char name[kStyleNameSize] = {};
            ASSERT_NE(lc::GetResString(0, expected[p], name, sizeof name), 0);
            EXPECT_STREQ(reinterpret_cast<const char*>(style + kStyleNameAt), name);
            EXPECT_EQ(std::memcmp(records.typeSpec + 2, style + kStyleTypeSpecAt + 2,
                                  kTypeSpecSize - 2),
                      0);
            EXPECT_EQ(std::memcmp(records.tabSpec + 2, style + kStyleTabSpecAt + 2,
                                  kTabSpecSize - 2),
                      0);
            EXPECT_EQ(FSReleaseElement(styles), lc::kNoErr);
            if (at == starts[p]) {   // the marker
                EXPECT_TRUE(HasLinkMarker(records));
                EXPECT_EQ(records.linkMarker[3], kMarkerIndexTitle);
                EXPECT_EQ(lc::LoadLE16(records.linkMarker + kGenMarkerPageAt), 0xFFFF);
                EXPECT_EQ(lc::LoadLE16(records.linkMarker + kGenMarkerLevelAt), 0);
                EXPECT_EQ(lc::LoadLE32(records.linkMarker + kGenMarkerPubAt), 0xFFFFFFFFu);
            }
        }
    }
    EXPECT_EQ(CloseStoreList(&styles), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// The title style chooses the subtype of the title markers: 5 for an index, 2 for a table of
// contents; another style is refused and the run aborted.
TEST_F(GenStoryTest, TheTitleStyleChoosesTheMarkerSubtype)
{
    struct Case {
        std::uint32_t style;
        lc::ErrCode err;
        std::uint8_t subtype;
    };
    for (const Case c : {Case{kIndexTitleStyleString, lc::kNoErr, kMarkerIndexTitle},
                         Case{kTocTitleStyleString, lc::kNoErr, kMarkerTocTitle},
                         Case{kIndexLevel1StyleString, lc::kErrRefused, 0}}) {
        SCOPED_TRACE(c.style);
        ASSERT_EQ(RunBuilder({.titleStyle = c.style, .paragraphs = 1}), c.err);
        if (c.err != lc::kNoErr) {
            EXPECT_FALSE(StoryExists(m_madeId));
            continue;
        }
        const StoryText story = ReadStory(m_madeId);
        ASSERT_EQ(story.markers.size(), 2u);
        for (const auto& [position, subtype] : story.markers)
            EXPECT_EQ(subtype, c.subtype);
    }
}

// Where the finished new story goes: the loaded-text cursor of its placement mode, or the
// story editor when that is active. An empty title writes no title paragraph.
TEST_F(GenStoryTest, ANewStoryGoesToTheCursorOrTheStoryEditor)
{
    struct Case {
        const char* what;
        std::uint16_t placement;
        bool editor;
        std::int16_t toolState;
    };
    const Case cases[] = {
        {"placement mode 0", 0, false, kToolLoadingText1},
        {"placement mode 1", 1, false, kToolLoadingText2},
        {"placement mode 2", 2, false, kToolLoadingText1},
        {"in the story editor", 0, true, kToolStatePubOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_toolState = kToolStatePubOpen;
        NeutralToolState() = kToolStatePubOpen;
        CurrentPubChange()->flow.pendingStoryId = -1;
        m_watch.editorActive = c.editor;
        const std::size_t windows = m_watch.windows.size();
        const BuilderRun run{.title = "", .paragraphs = 1, .placement = c.placement};
        ASSERT_EQ(RunBuilder(run), lc::kNoErr);
        EXPECT_EQ(ReadStory(m_madeId).text, ExpectedText(run));
        EXPECT_EQ(m_toolState, c.toolState);
        EXPECT_EQ(CurrentPub().flow.pendingStoryId, c.editor ? -1 : m_madeId);
        EXPECT_EQ(m_watch.windows.size(), windows + (c.editor ? 1 : 0));
        EXPECT_TRUE(IsStoryInStoryEditor(CurrentPub().store, m_madeId) == c.editor);
    }
}

// ---- Pouring into the old story ----------------------------------------------------------------

// The index story placed in three text blocks of another page takes the new text: it keeps
// its id, record, blocks and inline-object list (its object released, runs that anchor nothing
// covering the new text), its entries are emptied for composition, its link record goes; the
// new story's record goes; the view turns to the first block's page and centres on it.
TEST_F(GenStoryTest, PouringReplacesTheOldStorysText)
{
    const std::int32_t old = MakePlacedIndexStory("old index text\r", 3, true);
    {
        HSTORELIST stories = 0;
        ASSERT_EQ(OpenStoreList(CurrentPub().store, CurrentPub().settings.storyListId, 1,
                                &stories),
                  lc::kNoErr);
        auto* r = reinterpret_cast<StoryRecord*>(FSLockElement(stories, FSIndexOfId(stories, old), 0));
        r->linkKey = 4321;
        FSSetListChanged(stories);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(stories)), lc::kNoErr);
        ASSERT_EQ(CloseStoreList(&stories), lc::kNoErr);
    }
    const StoryRecord before = ReadStoryRecord(old);
    Commit();

    const BuilderRun run{.title = "Index", .paragraphs = 5, .replace = 1};
    ASSERT_EQ(RunBuilder(run), lc::kNoErr);
    EXPECT_EQ(CurrentPub().settings.indexStoryId, old);
    EXPECT_FALSE(StoryExists(m_madeId));
    const StoryText story = ReadStory(old);
    EXPECT_EQ(story.text, ExpectedText(run));
    EXPECT_EQ(story.markers.size(), 6u);

    const StoryRecord after = ReadStoryRecord(old);
    EXPECT_EQ(after.listIds[kSlotBlocks], before.listIds[kSlotBlocks]);
    EXPECT_EQ(after.listIds[kSlotInlineObjects], before.listIds[kSlotInlineObjects]);
    EXPECT_NE(after.listIds[kSlotChars], before.listIds[kSlotChars]);
    EXPECT_EQ(after.flags & (kStoryPlaced | kStoryNeedsCompose), kStoryPlaced | kStoryNeedsCompose);
    const std::int32_t linkKey = after.linkKey;
    EXPECT_EQ(linkKey, -1);
    EXPECT_EQ(m_watch.linksDeleted, std::vector<std::int32_t>{4321});

    PUBCONTEXT ctx = Context();
    HSTORELIST blocks = 0;
    ASSERT_EQ(OpenStoreList(ctx.store, after.listIds[kSlotBlocks], 0, &blocks), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(blocks), 3u);
    for (std::int32_t i = 0; i < 3; ++i) {
        const Byte* e = FSLockElement(blocks, i, 0);
        EXPECT_EQ(lc::LoadLE16(e + offsetof(BlockEntry, charCount)), 0);
        EXPECT_EQ(lc::LoadLE16(e + offsetof(BlockEntry, lineRunCount)), 0);
        EXPECT_EQ(lc::LoadLE16(e + 14), 0);
        EXPECT_NE(lc::LoadLE16(e + offsetof(BlockEntry, flags)) & kBlockEntryRecompose, 0);
    }
    EXPECT_EQ(CloseStoreList(&blocks), lc::kNoErr);
    HSTORELIST inlines = 0;
    ASSERT_EQ(OpenStoreList(ctx.store, after.listIds[kSlotInlineObjects], 0, &inlines), lc::kNoErr);
    std::uint32_t covered = 0;
    for (std::uint32_t i = 0; i < FSGetListElementCount(inlines); ++i) {
        const Byte* r = FSLockElement(inlines, static_cast<std::int32_t>(i), 0);
        covered += lc::LoadLE16(r);
        EXPECT_EQ(r[2], 0);
        EXPECT_EQ(lc::LoadLE32(r + 262), 0xFFFFFFFFu);
    }
    EXPECT_EQ(covered, story.text.size());
    EXPECT_EQ(CloseStoreList(&inlines), lc::kNoErr);

    // The layout view on the blocks' page, centred on the first one; its blocks still there.
    EXPECT_EQ(FSGetListId(CurrentPub().pageObjects), m_pub.PageObjectListIds()[1]);
    EXPECT_EQ(m_watch.centred,
              (std::vector<std::pair<std::int16_t, std::int16_t>>{{2000, 2000}}));
    for (const std::int32_t key : m_blockKeys)
        EXPECT_GE(FSIndexOfId(CurrentPub().pageObjects, key), 0);
    EXPECT_EQ(m_toolState, kToolStatePubOpen);
}

// A long story poured into a placed story that anchors nothing: the inline-object list it
// lacks stays absent; the story editor, when active, opens on the poured story.
TEST_F(GenStoryTest, PouringInTheStoryEditorOpensTheOldStory)
{
    const std::int32_t old = MakePlacedIndexStory("old\r", 1, false);
    Commit();
    m_watch.editorActive = true;
    ASSERT_EQ(RunBuilder({.paragraphs = 2, .replace = 1}), lc::kNoErr);
    EXPECT_EQ(ReadStoryRecord(old).listIds[kSlotInlineObjects], -1);
    EXPECT_TRUE(IsStoryInStoryEditor(CurrentPub().store, old));
    EXPECT_TRUE(m_watch.centred.empty());
}

// Regenerating while a story editor window shows the index story: the window's story reads the
// new text and its selection goes to the start.
TEST_F(GenStoryTest, PouringRefreshesTheStoryEditorWindow)
{
    const std::int32_t old = MakePlacedIndexStory("old index text\r", 2, false);
    Commit();
    ASSERT_EQ(OpenStoryEditorAt(CurrentPub().store, old, 4, 4), lc::kNoErr);
    ASSERT_EQ(m_watch.windows.size(), 1u);
    const HWND window = m_watch.windows.begin()->first;
    const BuilderRun run{.paragraphs = 4, .replace = 1};
    ASSERT_EQ(RunBuilder(run), lc::kNoErr);
    Story* story = FindOpenStory(CurrentPub().store, old, false, nullptr);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->Length(), ExpectedText(run).size());
    ASSERT_EQ(m_watch.selections.size(), 1u);
    EXPECT_EQ(m_watch.selections[0], (std::array<std::int32_t, 3>{static_cast<std::int32_t>(window), 0, 0}));
    EXPECT_EQ(ReadStory(old).text, ExpectedText(run));
}

// A slot naming a story that was deleted makes a new story instead of failing the run.
TEST_F(GenStoryTest, AGoneIndexStoryMakesANewOne)
{
    const std::int32_t old = MakePlacedIndexStory("old\r", 1, false);
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(DeleteStory(&ctx, old), lc::kNoErr);
    CurrentPubChange()->settings.indexStoryId = old;   // still named, as the slot keeps it
    Commit();
    ASSERT_EQ(RunBuilder({.paragraphs = 1, .replace = 1}), lc::kNoErr);
    EXPECT_NE(m_madeId, old);
    EXPECT_EQ(CurrentPub().settings.indexStoryId, m_madeId);
    EXPECT_EQ(m_toolState, kToolLoadingText1);
}

// Deleting the generated story lets go of the slot that names it.
TEST_F(GenStoryTest, DeletingTheIndexStoryEmptiesItsSlot)
{
    const std::int32_t old = MakePlacedIndexStory("old\r", 1, false);
    CurrentPubChange()->settings.indexStoryId = old;
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(DeleteStory(&ctx, old), lc::kNoErr);
    EXPECT_EQ(CurrentPub().settings.indexStoryId, -1);
}

}  // namespace
