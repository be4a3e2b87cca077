/*
 * Tests frames threaded into chains that a story's text flows through: linking, walking, cutting,
 * repairing after deletion, copying, and turning the page to reach a frame. The tests put records
 * straight into the lists of a PubFixture publication, run one operation, and read the records
 * back by key. The services above the store are doubles that write to one static log, cleared and
 * registered again after the fixture is built. ThreadsTest works mostly on one page's list, while
 * ThreadsAcrossPages adds more pages, masters and an event recorder. A link is stored at both of
 * its ends, so tests look at both directions and often let the integrity pass confirm that they
 * agree.
 */
#include "store/Threads.h"

#include "store/FrameContent.h"
#include "store/Integrity.h"
#include "store/Layers.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/plugmgr/EventRecorder.h"
#include "platform/store/Store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

// What the thread code asked of the folders above it.
struct ServiceLog {
    // Filled by both alert calls, so its size is the number of alerts shown; reasons grows only
    // with the second kind.
    std::vector<std::int16_t> alerts;
    std::vector<std::int16_t> reasons;   // beside each alert shown with a reason
    std::vector<std::int32_t> deletedStories;
    std::vector<std::int32_t> recomposedStories;
    // What the tools double answers when asked for the current state. States set through the
    // service go to toolStatesSet and do not change this value, so a test moves it by hand.
    std::int16_t toolState = 6;
    std::vector<std::int16_t> toolStatesSet;
    lc::ErrCode hyperlinkAnswer = lc::kNoErr;
    bool composeIntoFramesSeen = false;
    // Also the memory behind hasBlockEntry: an entry counts as present until its removal has been
    // logged here.
    std::vector<std::int32_t> entriesRemoved;
    // Composition into frames: the page current and the pending frame when it ran, and what
    // storing a text block there (storeWhileComposing) answered.
    std::int16_t pageAtCompose = 0;
    // Starts at -1, the key for no frame, so a composition that never ran cannot look like one
    // with a pending frame.
    std::int32_t pendingFrameAtCompose = -1;
    bool storeWhileComposing = false;
    // Starts as a refusal, so a test expecting success fails if the double never came to store a
    // block.
    lc::ErrCode storedAnswer = lc::kErrRefused;
    std::int32_t storedKey = -1;
    std::vector<std::int16_t> pagesAtBlockRecompose;
    // The edit folder's selectSegment: the key, and whether the context named the lists of
    // the page current then.
    std::int32_t selectedKey = -1;
    bool selectedWithCurrentLists = false;
};

// One log for the whole run, because the doubles are lambdas without captures. StartRecording
// replaces its contents for each test.
ServiceLog& Log()
{
    static ServiceLog log;
    return log;
}

void RegisterRecordingServices()
{
    // Each table starts from its quiet double and has only the entries replaced that the tests
    // look at; calls to the others stay without a trace in the log.
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlert = [](std::int16_t message) { Log().alerts.push_back(message); };
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        Log().alerts.push_back(message);
        Log().reasons.push_back(reason);
    };
    StoryServices stories = servicetest::QuietStories();
    stories.deleteStory = [](HSTORE, std::int32_t id) {
        Log().deletedStories.push_back(id);
        return lc::kNoErr;
    };
    ComposeServices compose = servicetest::QuietCompose();
    stories.removeBlockEntry = [](HSTORE, std::int32_t, std::int32_t block) {
        Log().entriesRemoved.push_back(block);
        return lc::kNoErr;
    };
    stories.hasBlockEntry = [](HSTORE, std::int32_t, std::int32_t block) {
        // The story and the store are ignored: the answer rests only on whether this block number
        // was removed before.
        const std::vector<std::int32_t>& gone = Log().entriesRemoved;
        return std::find(gone.begin(), gone.end(), block) == gone.end();
    };
    compose.recomposeStoryFrom = [](std::int32_t id, std::int32_t, PUBCONTEXT* ctx) {
        Log().recomposedStories.push_back(id);
        // These values are copied during the call because ThreadFrames puts the flow fields back
        // before it returns; looked at afterwards they would show nothing.
        Log().composeIntoFramesSeen = CurrentPub().flow.composeIntoFrames;
        Log().pageAtCompose = CurrentPub().settings.currentPage;
        Log().pendingFrameAtCompose = CurrentPub().flow.pendingFrame.key;
        // Only when a test asks for it. Otherwise the double just notes the call, and the frame
        // stays empty.
        if (Log().storeWhileComposing && ctx) {
            // Composition stores the story's first new block in the context's page list, and
            // the store puts it into the pending frame.
            SEGMENT block;
            std::memset(&block, 0, sizeof block);
            SetSegKind(&block, kSegKindText);
            block.bounds = ShortRect{0, 0, 50, 20};
            block.text.storyId = id;
            block.text.blockEntryId = 1;
            // Zeroed memory would give key 0 here; -1 is what says that the block belongs to no
            // group.
            block.groupKey = -1;
            block.layerKey = kDefaultLayerKey;
            SEGMENT* stored = nullptr;
            Log().storedAnswer = StoreNewSegment(ctx->pageObjects, &block, &stored);
            // The new record comes back locked in the page list, so once its key is noted it has
            // to be unlocked for the code that goes on using that list.
            if (stored) {
                Log().storedKey = stored->key;
                lc::IgnoreCode(UnlockListRecord(ctx->pageObjects), "the test's look");
            }
        }
        return lc::kNoErr;
    };
    compose.recomposeTextBlock = [](std::int32_t, std::int16_t, std::int16_t) {
        Log().pagesAtBlockRecompose.push_back(CurrentPub().settings.currentPage);
        return lc::kNoErr;
    };
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return Log().toolState; };
    tools.setToolState = [](std::int16_t state) { Log().toolStatesSet.push_back(state); };
    HyperlinkServices hyperlinks = servicetest::QuietHyperlinks();
    hyperlinks.updateObjectHyperlinks = [](SEGMENT*) { return Log().hyperlinkAnswer; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    EditServices edit = servicetest::QuietEdit();
    edit.selectSegment = [](const SEGREF* ref, PUBCONTEXT* ctx) {
        Log().selectedKey = ref->key;
        // Compared at the moment of the call, with 0 ruled out: a context taken before a page turn
        // would still name the lists of the page that was left.
        Log().selectedWithCurrentLists =
            ctx->pageObjects == CurrentPub().pageObjects && ctx->pageObjects != 0;
    };
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
}

// Changes the record with `key` in place and marks its block.
template <typename Change>
void Edit(HSTORELIST list, std::int32_t key, Change change)
{
    // The key is turned into an index on every call, since records shift as others come and go.
    // The element is marked before it is released. A failed assertion leaves only this helper, not
    // the test that called it.
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    ASSERT_NE(seg, nullptr);
    change(seg);
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
}

// A field of a packed record, copied: the test macros would bind a reference to it.
template <typename T>
T Val(T value)
{
    return value;
}

// A copy of the record as it is now, with no lock held afterwards. It does not follow later
// changes, so tests read the record again after each operation.
SEGMENT Record(HSTORELIST list, std::int32_t key)
{
    SEGMENT seg{};
    EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &seg), lc::kNoErr);
    return seg;
}

// FindSegByKey answers 0 when it finds the key. The reference holds list and index as well as the
// key, and those go stale when the object moves.
SEGREF RefOf(std::int32_t key)
{
    SEGREF ref{};
    EXPECT_EQ(FindSegByKey(key, &ref), 0);
    return ref;
}

// The key at the other end of the link, or -1 both when there is no link and when the stored
// reference is not usable. The reference starts cleared so that nothing left over can be taken for
// a link.
std::int32_t LinkKey(HSTORELIST list, std::int32_t key, bool next)
{
    SEGREF link = kClearedSegRef;
    const SEGMENT seg = Record(list, key);
    return GetFrameLinkRef(&seg, &link, next) && IsSegRefUsable(link) ? link.key : -1;
}

// Every record of the lists, for "nothing changed".
std::vector<std::uint8_t> Snapshot(std::initializer_list<HSTORELIST> lists)
{
    // The raw bytes of the records in list order, so an added, removed, moved or edited record
    // makes two snapshots differ.
    std::vector<std::uint8_t> bytes;
    for (const HSTORELIST list : lists) {
        const auto n = static_cast<std::int32_t>(FSGetListElementCount(list));
        for (std::int32_t i = 0; i < n; ++i) {
            SEGMENT seg{};
            EXPECT_EQ(FSReadBytes(list, i, 1, &seg), lc::kNoErr);
            const auto* p = reinterpret_cast<const std::uint8_t*>(&seg);
            bytes.insert(bytes.end(), p, p + sizeof seg);
        }
    }
    return bytes;
}

// The integrity pass finds no broken link, content or counterpart (the faults thread work could
// leave; the fixture's shortcuts elsewhere are not this file's business).
void ExpectLinksIntact()
{
    PubListIds lists;
    GetCurrentPubLists(&lists);
    std::vector<IntegrityFault> faults;
    // Succeeds even when it finds something wrong: the faults are in the vector, so the loop below
    // is what can fail the test.
    ASSERT_EQ(CheckPubIntegrity(CurrentPub().store, lists, &faults, nullptr), lc::kNoErr);
    for (const IntegrityFault& f : faults) {
        switch (f.kind) {
        case IntegrityFaultKind::ThreadLinkMissing:
        case IntegrityFaultKind::ThreadLinkNotBack:
        case IntegrityFaultKind::ThreadCycle:
        case IntegrityFaultKind::FrameContentMissing:
        case IntegrityFaultKind::FrameContentNotBack:
        case IntegrityFaultKind::ContentOrphan:
        case IntegrityFaultKind::CounterpartMissing:
        case IntegrityFaultKind::CounterpartNotBack:
            ADD_FAILURE() << IntegrityFaultName(f.kind) << ": " << f.text;
            break;
        default:
            break;
        }
    }
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        StartRecording();
    }
    // The recording services, over the quiet ones the fixture registers when it is built.
    static void StartRecording()
    {
        Log() = ServiceLog{};
        RegisterRecordingServices();
        // The suspension is not part of the fixture, so it would outlast a test that stopped while
        // it was on and change the results of the next one.
        SetCounterpartsSuspended(false);
    }

    HSTORELIST Page() const { return m_pub.PageObjects(); }
    HSTORELIST Contents() const { return m_pub.FrameContents(); }

    std::int32_t EmptyFrame(HSTORELIST list)
    {
        // ClearFrameLinks puts both link slots into the state that LinkKey reports as -1; the flag
        // is what makes this box a frame.
        return m_pub.AddObject(list, kSegKindBox, [](SEGMENT* s) {
            s->frameFlags = kFrameIsFrame;
            ClearFrameLinks(s);
        });
    }
    // A frame holding a content of `kind`; a text content gets story `story`, block `block`.
    std::int32_t FullFrame(std::uint8_t kind, std::int32_t story, std::int32_t block)
    {
        // AddFrame makes two records, the frame in the page list and its content in the frame
        // content list. The frame's key is returned, and the content is reached through its
        // contentKey. For a kind other than text, story and block are ignored.
        const auto [frame, content] = m_pub.AddFrame(Page(), kind);
        Edit(Page(), frame, [](SEGMENT* s) { ClearFrameLinks(s); });
        Edit(Contents(), content, [&](SEGMENT* s) {
            s->frameFlags = kFrameIsContent;
            if (kind == kSegKindText) {
                s->text.storyId = story;
                s->text.blockEntryId = block;
                // States that the content has no counterpart yet; tests that need one create it
                // themselves.
                s->text.counterpartListId = -1;
                s->text.counterpartKey = -1;
            }
        });
        return frame;
    }
    // Writes the links of a chain directly, first to last.
    void Chain(std::initializer_list<std::int32_t> keys)
    {
        const std::vector<std::int32_t> k(keys);
        // Comparing i + 1 with the size also holds for an empty list, where size() - 1 would wrap
        // round. For {a, b, c} the rounds write a to b and back, then b to c and back.
        for (std::size_t i = 0; i + 1 < k.size(); ++i) {
            const SEGREF earlier = RefOf(k[i]);
            const SEGREF later = RefOf(k[i + 1]);
            // Going round ThreadFrames means no checks, alerts or composition, so a test can start
            // from any chain and its log is still empty.
            Edit(Page(), k[i], [&](SEGMENT* s) { SetFrameLink(s, &later, nullptr, true); });
            Edit(Page(), k[i + 1], [&](SEGMENT* s) { SetFrameLink(s, &earlier, nullptr, false); });
        }
    }
    std::int32_t Next(std::int32_t key) { return LinkKey(Page(), key, true); }
    std::int32_t Prev(std::int32_t key) { return LinkKey(Page(), key, false); }

    // A new object list held by a new page record (masters: a master record); its id.
    std::int16_t ListOfNewPage(bool master, std::int32_t* recordId)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(m_pub.Store(), kSegmentRecordType, &id), lc::kNoErr);
        const DocumentState& g = CurrentPub();
        HSTORELIST records = 0;
        // Pages and masters are kept in separate record lists, so the list has to be chosen before
        // the new record can be found by its id.
        const std::int16_t recordsId = master ? g.settings.masterListId : g.settings.pageListId;
        EXPECT_EQ(FSOpenList(m_pub.Store(), recordsId, 1, &records), lc::kNoErr);
        if (master)
            *recordId = m_pub.AddMasters({kMasterKindSingle0}).at(0);
        else
            *recordId = m_pub.AddPages(1, kNoMasterPageId).at(0);
        // The record was added through the fixture, so it is looked up by id here instead of being
        // expected at a certain index.
        auto* p = FSLockElement(records, FSIndexOfId(records, *recordId), 0);
        EXPECT_NE(p, nullptr);
        // A master record carries its page part inside it, so the same field lies one level deeper
        // than in a page record.
        if (master)
            reinterpret_cast<MasterPageRecord*>(p)->page.objectListId = id;
        else
            reinterpret_cast<PageRecord*>(p)->objectListId = id;
        EXPECT_EQ(MarkListDirty(records), lc::kNoErr);
        EXPECT_EQ(FSCloseList(records), lc::kNoErr);
        return id;
    }

    PubFixture m_pub;
};

// ---- Links and cycles -------------------------------------------------------------------------

TEST_F(ThreadsTest, LinksAThenBAndRefusesRelinkingB)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    const std::int32_t c = EmptyFrame(Page());
    SEGREF refA = RefOf(a);
    SEGREF refB = RefOf(b);
    // The first reference is the frame that is to come later in the thread and the second is the
    // one in front of it, so this asks for a to b. ThreadFrames takes them in the same order.
    ASSERT_EQ(CanThreadFrames(&refB, &refA, true, false), lc::kNoErr);
    ASSERT_EQ(ThreadFrames(&refB, &refA), lc::kNoErr);
    EXPECT_EQ(Next(a), b);
    EXPECT_EQ(Prev(b), a);
    EXPECT_EQ(Prev(a), -1);
    EXPECT_EQ(Next(b), -1);
    EXPECT_TRUE(Log().alerts.empty());
    ExpectLinksIntact();

    // B already has a previous link: threading it behind C is refused when checked.
    const std::vector<std::uint8_t> before = Snapshot({Page(), Contents()});
    SEGREF refC = RefOf(c);
    // The answer is either kNoErr or the reason for the refusal, the same number that is shown
    // beside the alert.
    EXPECT_EQ(CanThreadFrames(&refB, &refC, true, false), kThreadReasonLinked);
    EXPECT_EQ(Log().alerts, std::vector<std::int16_t>{kAlertThreadRefused});
    EXPECT_EQ(Log().reasons, std::vector<std::int16_t>{kThreadReasonLinked});
    EXPECT_EQ(CanThreadFrames(&refB, &refC, true, true), kThreadReasonLinked);
    EXPECT_EQ(Log().alerts.size(), 1u) << "quiet shows no alert";
    EXPECT_EQ(Snapshot({Page(), Contents()}), before);
}

TEST_F(ThreadsTest, LinksClosingACircleAreRefusedWithNothingChanged)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    const std::int32_t c = EmptyFrame(Page());
    Chain({a, b, c});
    struct Case {
        // The chain is a, b, c, and `later` is to be hung behind `earlier`. The first case would
        // make c lead back to a; the second needs no other frame to close the circle.
        std::int32_t later, earlier;
        const char* what;
    };
    const Case cases[] = {
        {a, c, "last back to first"},
        {a, a, "a frame behind itself"},
        {b, c, "the middle behind the last"},
        {a, b, "the first behind the middle"},
    };
    const std::vector<std::uint8_t> before = Snapshot({Page(), Contents()});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SEGREF later = RefOf(k.later);
        SEGREF earlier = RefOf(k.earlier);
        // ThreadFrames is called without asking CanThreadFrames first and still has to find the
        // circle. The two answer in different terms, an error code here and a reason for the user
        // below.
        EXPECT_EQ(ThreadFrames(&later, &earlier), kErrThreadCycle);
        EXPECT_EQ(CanThreadFrames(&later, &earlier, false, true), kThreadReasonSameEnd);
        EXPECT_EQ(Snapshot({Page(), Contents()}), before);
    }
}

TEST_F(ThreadsTest, WalksStopOnADamagedCircleOfLinks)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    const std::int32_t c = EmptyFrame(Page());
    Chain({a, b});
    const SEGREF refA = RefOf(a);
    // Together with the previous link of a set below, this makes a circle of two in which each
    // link has its proper counterpart. Looking at one pair shows nothing wrong, so the walk itself
    // has to notice that it does not end.
    Edit(Page(), b, [&](SEGMENT* s) { SetFrameLink(s, &refA, nullptr, true); });   // b -> a
    Edit(Page(), a, [&](SEGMENT* s) {
        const SEGREF refB = RefOf(b);
        SetFrameLink(s, &refB, nullptr, false);
    });

    SEGREF ref = refA;
    SEGITER it;
    EXPECT_EQ(FindThreadEnd(&ref, &it, false, 0), nullptr);
    // The null result only says that no frame was found; the iterator's error tells damage from
    // other causes. EndSegIter follows a failed walk just as it follows a good one.
    EXPECT_EQ(it.error, kErrThreadDamaged);
    EndSegIter(&it);
    EXPECT_EQ(FindThreadStart(&ref, &it), nullptr);
    EXPECT_EQ(it.error, kErrThreadDamaged);
    EndSegIter(&it);
    // The end cannot be reached, so the answer is no, not an endless walk.
    EXPECT_FALSE(ThreadEndIsEmptyFrame(&ref));

    SEGREF later = RefOf(c);
    SEGREF earlier = RefOf(b);
    const std::vector<std::uint8_t> before = Snapshot({Page()});
    // Frame c is fine in itself, but hanging it behind b means finding the end of a damaged chain,
    // so the link is refused before a record is written.
    EXPECT_EQ(ThreadFrames(&later, &earlier), kErrThreadDamaged);
    EXPECT_EQ(CanThreadFrames(&later, &earlier, false, true), kThreadReasonNoEnd);
    EXPECT_EQ(Snapshot({Page()}), before);
}

// ---- Finding objects --------------------------------------------------------------------------

TEST_F(ThreadsTest, SegmentAtRefAnswersFramesOnly)
{
    // A box without the frame flag. GetSegKeyAtPos accepts it by position and key, so the null
    // from SegmentAtRef comes from its not being a frame.
    const std::int32_t plain = m_pub.AddObject(Page(), kSegKindBox, [](SEGMENT* s) {
        ClearFrameLinks(s);
    });
    SEGREF ref = RefOf(plain);
    EXPECT_EQ(GetSegKeyAtPos(&ref), plain) << "position and key match";
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    EXPECT_EQ(SegmentAtRef(&it, &ctx, &ref), nullptr);
    EndSegIter(&it);

    // A key that names no object: nothing found, the reference left as it was.
    SEGREF gone = ref;
    gone.key = 0x7FFF0000;
    const SEGREF kept = gone;
    EXPECT_EQ(SegmentAtRef(&it, &ctx, &gone), nullptr);
    EndSegIter(&it);
    EXPECT_EQ(std::memcmp(&gone, &kept, sizeof gone), 0);
    SEGREF out{};
    // Unlike SegmentAtRef, a failed FindSegByKey does write its output: the 5 has to be replaced
    // by zeros.
    out.key = 5;
    EXPECT_EQ(FindSegByKey(0x7FFF0000, &out), 0xFFFF);
    const SEGREF zero{SEGPOS{0, 0, 0}, 0};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
}

TEST_F(ThreadsTest, AnObjectMovedToAnotherListIsFoundByKeyAndTheReferenceRewritten)
{
    // Takes index 0, so the frame under test stands at 1 and its later index 0 in the other list
    // shows that the reference was rewritten.
    EmptyFrame(Page());
    const std::int32_t frame = EmptyFrame(Page());
    SEGREF ref = RefOf(frame);
    ASSERT_EQ(Val(ref.pos.index), 1);

    m_pub.AddPages(1, kNoMasterPageId);   // the current page, whose spread needs no turn
    std::int32_t pageId = 0;
    const std::int16_t other = ListOfNewPage(false, &pageId);
    HSTORELIST otherList = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), other, 1, &otherList), lc::kNoErr);
    const std::int32_t at = FSIndexOfId(Page(), frame);
    // Moves the record with its key into the other list. From here on ref names a list and an
    // index where the frame no longer is, and only its key still holds.
    ASSERT_EQ(FSChangeElements(Page(), 3, at, 1, otherList, -2), lc::kNoErr);
    ASSERT_EQ(FSCloseList(otherList), lc::kNoErr);

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    // The position does not lead to the key any more, so the object is searched for by key and ref
    // is corrected in place: list, index and state.
    const SEGMENT* found = SegmentAtRef(&it, &ctx, &ref);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Val(found->key), frame);
    EndSegIter(&it);
    EXPECT_EQ(Val(ref.pos.listId), other);
    EXPECT_EQ(Val(ref.pos.index), 0);
    EXPECT_EQ(Val(ref.pos.state), kRefStatePageList);
    EXPECT_EQ(Val(ref.key), frame);

    std::int32_t id = 0;
    // Starts at -1 so that the 0 expected below proves it was written.
    std::int32_t onMaster = -1;
    EXPECT_EQ(GetSegPageId(&ref, &id, &onMaster), 0);
    EXPECT_EQ(id, pageId);
    EXPECT_EQ(onMaster, 0);
    // Turning to that page: ThreadsAcrossPages below.
}

TEST_F(ThreadsTest, FindSegByKeyLooksInPageMasterAndInlineLists)
{
    std::int32_t pageId = 0;
    std::int32_t masterId = 0;
    const std::int16_t pageList = ListOfNewPage(false, &pageId);
    const std::int16_t masterList = ListOfNewPage(true, &masterId);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), pageList, 1, &list), lc::kNoErr);
    const std::int32_t onPage = m_pub.AddObject(list, kSegKindLine);
    // A real object of the page list with a valid key, so only its hidden flag can be the reason
    // that it is not found.
    const std::int32_t hidden = m_pub.AddObject(list, kSegKindGroup, [](SEGMENT* s) {
        s->group.hiddenFromKeySearch = 1;
    });
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), masterList, 1, &list), lc::kNoErr);
    // Fills index 0, so the object looked for has to be reported at index 1 and not merely at the
    // start of the list.
    m_pub.AddObject(list, kSegKindLine);
    const std::int32_t onMaster = m_pub.AddObject(list, kSegKindLine);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    const PubFixture::Story story =
        m_pub.AddStory({{3, false, 1, kInlinePlaced}, {2, true, 1, kInlinePlaced}});

    struct Case {
        std::int32_t key;
        std::uint16_t answer;
        SEGPOS pos;
        const char* what;
    };
    const Case cases[] = {
        {onPage, 0, {pageList, 0, kRefStatePageList}, "a page record's list"},
        {onMaster, 0, {masterList, 1, kRefStateMasterList}, "a master record's list"},
        {story.keys.at(0), 0, {story.inlineId, 1, kRefStateInline}, "a story's inline run"},
        {hidden, 0xFFFF, {0, 0, 0}, "a group hidden from key searches"},
        {-1, 0xFFFF, {0, 0, 0}, "no key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGREF out{};
        EXPECT_EQ(FindSegByKey(c.key, &out), c.answer);
        EXPECT_EQ(Val(out.pos.listId), Val(c.pos.listId));
        EXPECT_EQ(Val(out.pos.index), Val(c.pos.index));
        EXPECT_EQ(Val(out.pos.state), Val(c.pos.state));
        // A search that fails leaves key 0 in the reference, not the key that was asked for.
        EXPECT_EQ(Val(out.key), c.answer == 0 ? c.key : 0);
    }
    // Made by hand from list, index and state. GetSegPageId gives the id of the record that owns
    // the list and tells masters from pages through its last output.
    SEGREF ref{SEGPOS{masterList, 1, kRefStateMasterList}, onMaster};
    std::int32_t id = 0;
    std::int32_t master = 0;
    EXPECT_EQ(GetSegPageId(&ref, &id, &master), 0);
    EXPECT_EQ(id, masterId);
    EXPECT_EQ(master, 1);
}

// ---- Following and changing threads -----------------------------------------------------------

TEST_F(ThreadsTest, FindThreadEndStopsWhereWhichSays)
{
    const std::int32_t empty1 = EmptyFrame(Page());
    const std::int32_t empty2 = EmptyFrame(Page());
    const std::int32_t full = FullFrame(kSegKindText, 5, 50);
    Chain({empty1, empty2, full});
    struct Case {
        std::int16_t which;
        std::int32_t answer;
    };
    // The chain is empty1, empty2, full. With 0 and 1 the walk ends at the last frame, which is
    // full; with 2 it stops at empty2, the empty frame in front of it.
    const Case cases[] = {{0, full}, {1, full}, {2, empty2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        SEGREF ref = RefOf(empty1);
        SEGITER it;
        const SEGMENT* end = FindThreadEnd(&ref, &it, false, c.which);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(Val(end->key), c.answer);
        EndSegIter(&it);
        EXPECT_EQ(Val(ref.key), c.answer) << "the reference names the frame returned";
    }
    SEGREF ref = RefOf(full);
    SEGITER it;
    const SEGMENT* start = FindThreadStart(&ref, &it);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Val(start->key), empty1);
    EndSegIter(&it);
    const SEGREF first = RefOf(empty1);
    // Asked at the first, empty frame, the answer is about the end of the chain, which holds text.
    EXPECT_FALSE(ThreadEndIsEmptyFrame(&first));
    SEGREF found{};
    // The block belongs to the content of the third frame, so the search has to walk the chain
    // from the first. Block 51 is in none of its frames.
    EXPECT_TRUE(FindThreadFrameOfBlock(50, &first, &found));
    EXPECT_EQ(Val(found.key), full);
    EXPECT_FALSE(FindThreadFrameOfBlock(51, &first, &found));
}

TEST_F(ThreadsTest, RemovingTheMiddleFrameJoinsTheFirstAndTheThird)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    const std::int32_t c = EmptyFrame(Page());
    Chain({a, b, c});
    SEGREF ref = RefOf(b);
    // Three records change: a and c are joined to each other, and b loses both links. If either
    // neighbour were left alone, it would still name a frame outside the chain.
    ASSERT_EQ(RemoveFromThread(&ref, 0, false, nullptr), lc::kNoErr);
    EXPECT_EQ(Next(a), c);
    EXPECT_EQ(Prev(c), a);
    EXPECT_EQ(Prev(b), -1);
    EXPECT_EQ(Next(b), -1);
    const SEGMENT middle = Record(Page(), b);
    EXPECT_FALSE(IsThreaded(&middle));
    ExpectLinksIntact();
}

TEST_F(ThreadsTest, RepairAfterDeleteRelinksTheSurvivors)
{
    struct Case {
        // Survivors are listed in chain order, as each one's neighbours in this list are its
        // expected neighbours in the chain. With {1} deleted, a must lead to c and c back to a;
        // with {0, 1} deleted, c ends up with no links.
        std::vector<int> deleted;   // indexes into {a, b, c}
        std::vector<int> survivors;
        const char* what;
    };
    const Case cases[] = {
        {{1}, {0, 2}, "the middle frame"},
        {{2}, {0, 1}, "the last frame"},
        {{0}, {1, 2}, "the first frame"},
        {{0, 1}, {2}, "the first two"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::int32_t keys[] = {EmptyFrame(Page()), EmptyFrame(Page()), EmptyFrame(Page())};
        Chain({keys[0], keys[1], keys[2]});
        // The frames are only flagged and their records stay in the list, since the repair still
        // needs their links to find the frames beyond them.
        for (const int d : k.deleted)
            Edit(Page(), keys[d], [](SEGMENT* s) { s->flags |= kSegDeleted; });
        ASSERT_EQ(RepairThreadsAfterDelete(nullptr), lc::kNoErr);
        for (std::size_t i = 0; i < k.survivors.size(); ++i) {
            const std::int32_t key = keys[k.survivors[i]];
            EXPECT_EQ(Prev(key), i == 0 ? -1 : keys[k.survivors[i - 1]]);
            EXPECT_EQ(Next(key), i + 1 == k.survivors.size() ? -1 : keys[k.survivors[i + 1]]);
        }
        ExpectLinksIntact();
        // Takes the three records out again, so the flagged frames of one case are not repaired a
        // second time in the next.
        for (const std::int32_t key : keys)
            ASSERT_EQ(FSChangeElements(Page(), 1, FSIndexOfId(Page(), key), 1, 0, 0), lc::kNoErr);
    }
    EXPECT_TRUE(Log().deletedStories.empty()) << "empty frames hold no story";
}

TEST_F(ThreadsTest, DeletingEveryFrameOfAChainDeletesItsStory)
{
    // Two frames with different blocks of the same story. The story must be deleted once, not once
    // for each frame.
    const std::int32_t a = FullFrame(kSegKindText, 9, 90);
    const std::int32_t b = FullFrame(kSegKindText, 9, 91);
    Chain({a, b});
    for (const std::int32_t key : {a, b})
        Edit(Page(), key, [](SEGMENT* s) { s->flags |= kSegDeleted; });
    ASSERT_EQ(RepairThreadsAfterDelete(nullptr), lc::kNoErr);
    EXPECT_EQ(Log().deletedStories, std::vector<std::int32_t>{9});
    // The frames are flagged but still there, and they must not go on naming contents that
    // belonged to the deleted story.
    EXPECT_EQ(Val(Record(Page(), a).contentKey), -1);
    EXPECT_EQ(Val(Record(Page(), b).contentKey), -1);
    ExpectLinksIntact();
}

TEST_F(ThreadsTest, LinkingBehindTextFlowsTheStoryOn)
{
    const std::int32_t a = FullFrame(kSegKindText, 4, 40);
    const std::int32_t b = EmptyFrame(Page());
    SEGREF later = RefOf(b);
    SEGREF earlier = RefOf(a);
    // The empty frame b gives the text of story 4 more room, so the story is composed again. The
    // double stores nothing here, so this test checks only the request and the flow fields around
    // it.
    ASSERT_EQ(ThreadFrames(&later, &earlier), lc::kNoErr);
    EXPECT_EQ(Next(a), b);
    EXPECT_EQ(Log().recomposedStories, std::vector<std::int32_t>{4});
    EXPECT_TRUE(Log().composeIntoFramesSeen);
    // Set only while composition runs. If it stayed on, blocks composed later for other reasons
    // would be put into frames as well.
    EXPECT_FALSE(CurrentPub().flow.composeIntoFrames);
    EXPECT_EQ(Val(CurrentPub().flow.pendingFrame.key), -1) << "the pending frame is restored";
}

TEST_F(ThreadsTest, AHyperContentRefusalStopsTheLinkBeforeAnyChange)
{
    const std::int32_t a = FullFrame(kSegKindText, 1, 10);
    const std::int32_t b = EmptyFrame(Page());
    const std::int32_t c = FullFrame(kSegKindText, 2, 20);
    // Joining a in front of b would bring two stories into one chain, story 1 from a and story 2
    // from c.
    Chain({b, c});   // the end of b's chain holds the text of another story
    // Stands for hyperlink content that may not be merged. The answer has to be asked for before
    // the first record is written, as the snapshots show.
    Log().hyperlinkAnswer = kErrHyperContentRefused;
    const std::vector<std::uint8_t> before = Snapshot({Page(), Contents()});
    SEGREF later = RefOf(b);
    SEGREF earlier = RefOf(a);
    EXPECT_EQ(ThreadFrames(&later, &earlier), kErrHyperContentRefused);
    EXPECT_EQ(Snapshot({Page(), Contents()}), before);
    EXPECT_TRUE(Log().recomposedStories.empty());
}

// ---- The thread tool --------------------------------------------------------------------------

TEST_F(ThreadsTest, TheThreadToolStartsCompletesAndCutsALink)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    std::int16_t state = 0;
    SEGREF refA = RefOf(a);
    // With no link under way and none on this side of a, the click starts one: the frame is
    // remembered in the flow, with a mark in its state for the handle clicked, and the caller gets
    // the new tool state.
    ASSERT_EQ(ThreadToolClick(&refA, kThreadHandleNext, &state), lc::kNoErr);
    EXPECT_EQ(state, kToolStateThreadLinking);
    EXPECT_EQ(Val(CurrentPub().flow.threadLinkSource.key), a);
    EXPECT_NE(CurrentPub().flow.threadLinkSource.pos.state & kThreadLinkFromNext, 0);

    // The double does not take over the returned state, so the test sets it as the program would
    // between two clicks.
    Log().toolState = kToolStateThreadLinking;
    SEGREF refB = RefOf(b);
    // The second click, on the opposite kind of handle, completes a to b and clears the remembered
    // source, so the next click begins anew.
    ASSERT_EQ(ThreadToolClick(&refB, kThreadHandlePrev, &state), lc::kNoErr);
    EXPECT_EQ(state, kToolStateThread);
    EXPECT_EQ(Next(a), b);
    EXPECT_EQ(Prev(b), a);
    EXPECT_EQ(Val(CurrentPub().flow.threadLinkSource.key), -1);
    SEGREF stored = kClearedSegRef;
    const SEGMENT recordB = Record(Page(), b);
    GetFrameLinkRef(&recordB, &stored, false);
    EXPECT_EQ(stored.pos.state & kThreadLinkFromNext, 0) << "the tool's mark is not stored";
    ExpectLinksIntact();

    Log().toolState = kToolStateThread;
    // The same click as the first one, but now a has a next link and no linking is under way, so
    // the link is cut at both ends.
    ASSERT_EQ(ThreadToolClick(&refA, kThreadHandleNext, &state), lc::kNoErr);
    EXPECT_EQ(state, kToolStateThread);
    EXPECT_EQ(Next(a), -1);
    EXPECT_EQ(Prev(b), -1);
    ExpectLinksIntact();

    // A frame holding a graphic cannot start a link.
    SEGREF graphic = RefOf(FullFrame(kSegKindImage, -1, -1));
    // The refusal is returned as a reason and shown as an alert, and the state stays at the plain
    // thread tool, so no half-started link is left.
    EXPECT_EQ(ThreadToolClick(&graphic, kThreadHandleNext, &state), kThreadReasonNotText);
    EXPECT_EQ(state, kToolStateThread);
    EXPECT_EQ(Log().alerts, std::vector<std::int16_t>{kAlertThreadRefused});
    EXPECT_EQ(Log().reasons, std::vector<std::int16_t>{kThreadReasonNotText});
}

TEST_F(ThreadsTest, TheTextCursorFollowsLinksOnTheSamePage)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    Chain({a, b});
    SEGREF ref = RefOf(a);
    ASSERT_EQ(MoveCursorToLinkedFrame(&ref, true), lc::kNoErr);
    EXPECT_EQ(Val(ref.key), b);
    // At the end of the chain the reference stays on b, so the cursor still has a frame to be in.
    EXPECT_EQ(MoveCursorToLinkedFrame(&ref, true), kErrNoLinkedFrame);
    EXPECT_EQ(Val(ref.key), b);
    ASSERT_EQ(MoveCursorToLinkedFrame(&ref, false), lc::kNoErr);
    EXPECT_EQ(Val(ref.key), a);
}

// ---- Copies -----------------------------------------------------------------------------------

TEST_F(ThreadsTest, CopiedFramesLinkToTheCopiesAlongTheChain)
{
    const std::int32_t a = EmptyFrame(Page());
    const std::int32_t b = EmptyFrame(Page());
    const std::int32_t c = EmptyFrame(Page());
    Chain({a, b, c});
    // The middle frame b is left out, so the copy of a cannot be linked to a copy of its direct
    // neighbour.
    for (const std::int32_t key : {a, c})
        Edit(Page(), key, [](SEGMENT* s) { s->flags |= kSegSelected; });
    std::int16_t copyId = -1;
    HSTORELIST copy = 0;
    ASSERT_EQ(FSNewList(m_pub.Store(), kSegmentRecordType, &copyId), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), copyId, 1, &copy), lc::kNoErr);
    // Copied to the end of the new list one after the other, so copies[0] belongs to a and
    // copies[1] to c.
    for (const std::int32_t key : {a, c})
        ASSERT_EQ(FSChangeElements(Page(), 2, FSIndexOfId(Page(), key), 1, copy, -2), lc::kNoErr);
    const std::vector<std::int32_t> copies = m_pub.KeysOf(copy);
    ASSERT_EQ(copies.size(), 2u);

    // The predicate has to pick the same originals that were copied, because that is how a copy is
    // matched with its original. The chain is then followed from a past the unselected b to c.
    ASSERT_EQ(RemapCopiedThreadLinks(copy, Page(), &AsStorePredicate<ExpIsSegSelected>),
              lc::kNoErr);
    EXPECT_EQ(LinkKey(copy, copies[0], true), copies[1]) << "the link past b reaches c's copy";
    EXPECT_EQ(LinkKey(copy, copies[1], false), copies[0]);
    EXPECT_EQ(LinkKey(copy, copies[0], false), -1);
    EXPECT_EQ(LinkKey(copy, copies[1], true), -1);
    SEGREF link = kClearedSegRef;
    const SEGMENT first = Record(copy, copies[0]);
    GetFrameLinkRef(&first, &link, true);
    // The link names the new list and the index in it as well as the key, so it does not lead back
    // to the original on the page.
    EXPECT_EQ(Val(link.pos.listId), copyId);
    EXPECT_EQ(Val(link.pos.index), 1);

    // With b selected too, three originals stand against two copies and cannot be paired. The call
    // has to refuse before it rewrites a link.
    Edit(Page(), b, [](SEGMENT* s) { s->flags |= kSegSelected; });
    const std::vector<std::uint8_t> before = Snapshot({copy});
    EXPECT_EQ(RemapCopiedThreadLinks(copy, Page(), &AsStorePredicate<ExpIsSegSelected>),
              lc::kErrRefused)
        << "three selected frames against two copies";
    EXPECT_EQ(Snapshot({copy}), before);
    ASSERT_EQ(FSCloseList(copy), lc::kNoErr);
}

// ---- Composition ------------------------------------------------------------------------------

TEST_F(ThreadsTest, TrailingBlocksLeaveThePageAndTheStory)
{
    // A story whose block list holds three entries; the third one's text lies in a frame.
    constexpr std::uint8_t kBlockListType = 27;
    std::int16_t blocksId = -1;
    HSTORELIST blocks = 0;
    ASSERT_EQ(FSNewList(m_pub.Store(), kBlockListType, &blocksId), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), blocksId, 1, &blocks), lc::kNoErr);
    ASSERT_EQ(FSInsertElements(blocks, -2, 3, 0, nullptr), lc::kNoErr);
    // The store gives the entries their ids, so they are read back instead of assumed; text blocks
    // refer to entries by these ids and not by index.
    const std::int32_t entries[] = {FSIdAtIndex(blocks, 0), FSIdAtIndex(blocks, 1),
                                    FSIdAtIndex(blocks, 2)};
    HSTORELIST stories = 0;
    ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.storyListId, 1, &stories),
              lc::kNoErr);
    std::uint8_t* record = nullptr;
    ASSERT_EQ(FSInsertElements(stories, -2, 1, 1, &record), lc::kNoErr);
    // The story record is handled as bytes: the id of the block list goes into its first two, and
    // the story's own id is read from byte 36.
    std::memcpy(record, &blocksId, 2);
    std::int32_t story = 0;
    std::memcpy(&story, record + 36, 4);
    ASSERT_EQ(MarkListDirty(stories), lc::kNoErr);
    ASSERT_EQ(FSCloseList(stories), lc::kNoErr);

    const std::int32_t first = m_pub.AddTextBlock(Page(), story, entries[0], -1);
    const std::int32_t second = m_pub.AddTextBlock(Page(), story, entries[1], -1);
    // The same block entry number but another story, so a match on the entry alone would wrongly
    // remove it.
    const std::int32_t other = m_pub.AddTextBlock(Page(), story + 1, entries[1], -1);
    const std::int32_t frame = FullFrame(kSegKindText, story, entries[2]);
    const std::int32_t contentKey = Record(Page(), frame).contentKey;
    auto* content = reinterpret_cast<SEGMENT*>(
        FSLockElement(Contents(), FSIndexOfId(Contents(), contentKey), 0));
    ASSERT_NE(content, nullptr);
    // The third block lies in a frame, which spreads its text over two records, the content and
    // its counterpart on the page; both have to go.
    ASSERT_EQ(CreateSegCounterpart(content, nullptr), lc::kNoErr);
    const std::int32_t counterpart = content->text.counterpartKey;
    ASSERT_EQ(MarkListDirty(Contents()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(Contents()), lc::kNoErr);

    // Index 0 is the last entry that stays, so entries 1 and 2 go from the block list together
    // with the objects that show them.
    ASSERT_EQ(RemoveTrailingBlocks(story, 0, nullptr), lc::kNoErr);
    // Read through the handle opened before the call, which has to show the shortened list.
    EXPECT_EQ(FSGetListElementCount(blocks), 1u);
    EXPECT_EQ(FSIdAtIndex(blocks, 0), entries[0]);
    const std::vector<std::int32_t> left = m_pub.KeysOf(Page());
    EXPECT_EQ(left, (std::vector<std::int32_t>{first, other, frame}))
        << "the second block and the frame's counterpart went, another story's block stayed";
    EXPECT_EQ(FSIndexOfId(Page(), second), -1);
    EXPECT_EQ(FSIndexOfId(Page(), counterpart), -1);
    EXPECT_EQ(Val(Record(Page(), frame).contentKey), -1)
        << "no frame keeps a content whose block is gone";
    ExpectLinksIntact();
    ASSERT_EQ(FSCloseList(blocks), lc::kNoErr);
}

// ---- Counterparts -----------------------------------------------------------------------------

TEST_F(ThreadsTest, CounterpartsAreCreatedSyncedAndFound)
{
    const std::int32_t frame = FullFrame(kSegKindText, 3, 30);
    const std::int32_t contentKey = Record(Page(), frame).contentKey;
    // Looks the content up and locks it anew, so no pointer is carried over from before the calls
    // that work on the lists.
    auto lockContent = [&] {
        return reinterpret_cast<SEGMENT*>(
            FSLockElement(Contents(), FSIndexOfId(Contents(), contentKey), 0));
    };
    SEGMENT* content = lockContent();
    ASSERT_NE(content, nullptr);
    // Writes the new counterpart's list and key into the locked content, which is why the content
    // list is marked as changed next.
    ASSERT_EQ(CreateSegCounterpart(content, nullptr), lc::kNoErr);
    ASSERT_EQ(MarkListDirty(Contents()), lc::kNoErr);
    EXPECT_EQ(Val(content->text.counterpartListId), m_pub.PageObjectsId());
    const std::int32_t counterpartKey = content->text.counterpartKey;
    // The two records point at each other: the content names the page list and this key, and the
    // counterpart names the content list and contentKey.
    SEGMENT counterpart = Record(Page(), counterpartKey);
    EXPECT_NE(counterpart.flags & kSegCounterpart, 0);
    EXPECT_NE(counterpart.frameFlags & kFrameIsContent, 0);
    ExpectLinksIntact();
    EXPECT_EQ(Val(counterpart.text.counterpartListId), CurrentPub().settings.frameContentListId);
    EXPECT_EQ(Val(counterpart.text.counterpartKey), contentKey);
    EXPECT_EQ(Val(counterpart.text.storyId), 3);

    const SEGMENT* locked = LockSegCounterpart(content, Page());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(Val(locked->key), counterpartKey);
    // LockSegCounterpart leaves an element of the page list locked, so it is released before Edit
    // locks one there.
    ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);

    // The counterpart keeps its own bytes 32-71 but for 40, 41 and 46-47.
    Edit(Page(), counterpartKey, [](SEGMENT* s) { s->text.reserved50 = 0x5050; });
    content = lockContent();
    // These values differ from what the page record holds, so finding them there after the sync
    // proves that they were copied, while reserved50 must keep the value set above.
    content->bounds = ShortRect{100, 200, 300, 400};
    content->text.option40 = 7;
    content->text.inlineListId = 77;
    ASSERT_EQ(SyncSegCounterpart(content, Page(), false), lc::kNoErr);
    counterpart = Record(Page(), counterpartKey);
    EXPECT_EQ(Val(counterpart.key), counterpartKey);
    EXPECT_EQ(Val(counterpart.bounds.right), 300);
    EXPECT_EQ(Val(counterpart.text.option40), 7);
    EXPECT_EQ(Val(counterpart.text.inlineListId), 77);
    EXPECT_EQ(Val(counterpart.text.reserved50), 0x5050);
    EXPECT_NE(counterpart.flags & kSegCounterpart, 0);

    // Goes from the counterpart to the frame on the same page that holds its content.
    const SEGMENT* holder = LockTextBlockFrame(&counterpart, Page());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Val(holder->key), frame);
    ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);

    content = lockContent();
    ASSERT_EQ(SetCounterpartTextVertical(content, true), lc::kNoErr);
    counterpart = Record(Page(), counterpartKey);
    // The direction is set on the page's record, and that record is marked to be composed again,
    // since text laid out for the other direction no longer fits.
    EXPECT_NE(counterpart.flags2 & kSeg2VerticalText, 0);
    EXPECT_NE(counterpart.flags & kSegRecompose, 0);

    // Suspended, nothing is found or written.
    SetCounterpartsSuspended(true);
    content = lockContent();
    content->bounds = ShortRect{0, 0, 1, 1};
    EXPECT_EQ(LockSegCounterpart(content, Page()), nullptr);
    EXPECT_EQ(SyncSegCounterpart(content, Page(), false), lc::kNoErr);
    // Still 300 from the earlier sync and not the 1 just written to the content. The suspended
    // sync reports no error, so a caller cannot tell from its answer that nothing was written.
    EXPECT_EQ(Val(Record(Page(), counterpartKey).bounds.right), 300);
    SetCounterpartsSuspended(false);

    // A text block of the page list is no frame content: it gets no counterpart.
    const std::int32_t plain = m_pub.AddTextBlock(Page(), 3, 31, -1);
    SEGMENT block = Record(Page(), plain);
    EXPECT_EQ(CreateSegCounterpart(&block, nullptr), lc::kErrRefused);
    ASSERT_EQ(FSReleaseElement(Contents()), lc::kNoErr);
}

// ---- Across pages -----------------------------------------------------------------------------

// A single-sided publication of five pages applying the right one of a pair of masters (and a
// single master that no page applies), each page and master with an object list of its own,
// a shared pasteboard list and a defaults store for scratch master lists, entered on page 1 as
// the program enters a page. The test keeps handles of its own on every page's and master's
// list: the current page's handles come and go with the turns.
class ThreadsAcrossPages : public ThreadsTest {
protected:
    // The keys of the records that make up one framed text. Frame and counterpart lie in the list
    // of their page or master, the content in the frame content list; counterpart stays -1 when
    // none was made.
    struct TextFrame {
        std::int32_t frame = -1;
        std::int32_t content = -1;
        std::int32_t counterpart = -1;
    };

    void SetUp() override
    {
        // Replaces the base class's SetUp instead of calling it, as the publication is built in a
        // different way. Recording starts after the build here too.
        ASSERT_EQ(m_pub.BuildPaged({.masterKinds = {kMasterKindLeft, kMasterKindRight,
                                                    kMasterKindSingle1}}),
                  lc::kNoErr);
        StartRecording();
        m_masterIds = m_pub.MasterIds();
        m_pageIds = m_pub.PageIds();
        // The test's own handle on every page's and master's object list.
        for (auto [ids, handles] : {std::pair{&m_pub.PageObjectListIds(), &m_pages},
                                    std::pair{&m_pub.MasterObjectListIds(), &m_masters}})
            for (const std::int16_t id : *ids) {
                // Opened in mode 1, so Edit can change objects on a page that is not the current
                // one.
                HSTORELIST list = 0;
                ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
                handles->push_back(list);
            }
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_pub.PasteboardId(), 1, &m_pasteboard), lc::kNoErr);
        // Makes page 1 current. The recorder is created only after this, so entering the first
        // page is not among the events that tests see.
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        // The recorder has to know how large the event's data is in order to keep a copy for
        // GetData.
        m_events->SetDataSize(kEventBeforePageTurn, sizeof(ObjectPageEvent));
    }

    void TearDown() override
    {
        m_events.reset();
        // The vectors hold only handles that were really opened, so this also works after a SetUp
        // that stopped halfway.
        for (const std::vector<HSTORELIST>* lists : {&m_pages, &m_masters})
            for (const HSTORELIST list : *lists)
                lc::IgnoreCode(FSCloseList(list), "test teardown");
        if (m_pasteboard)
            lc::IgnoreCode(FSCloseList(m_pasteboard), "test teardown");
    }

    // Page numbers count from 1 and master indexes from 0, as the program's current page does in
    // the two cases; at() stops a test that asks for a page that is not there.
    HSTORELIST OnPage(int number) const { return m_pages.at(static_cast<std::size_t>(number - 1)); }
    HSTORELIST OnMaster(int index) const { return m_masters.at(static_cast<std::size_t>(index)); }

    // A box frame in `list` holding the text of block entry `block` of story `story`; with
    // `counterpart` the text's counterpart lies beside the frame in the same list.
    TextFrame AddTextFrame(HSTORELIST list, std::int32_t story, std::int32_t block,
                           bool counterpart)
    {
        TextFrame f;
        const std::pair<std::int32_t, std::int32_t> added = m_pub.AddFrame(list, kSegKindText);
        f.frame = added.first;
        f.content = added.second;
        Edit(list, f.frame, [](SEGMENT* s) { ClearFrameLinks(s); });
        Edit(Contents(), f.content, [&](SEGMENT* s) {
            s->frameFlags = kFrameIsContent;
            s->text.storyId = story;
            s->text.blockEntryId = block;
            s->text.counterpartListId = -1;
            s->text.counterpartKey = -1;
        });
        if (!counterpart)
            return f;
        // Taken after the edit above, so the counterpart made from it carries the same story and
        // block.
        const SEGMENT content = Record(Contents(), f.content);
        f.counterpart = m_pub.AddObject(list, kSegKindText);
        Edit(list, f.counterpart, [&](SEGMENT* s) {
            // Only the bytes in front of the key are copied: the rest would give the new record
            // the content's identity.
            std::memcpy(s, &content, offsetof(SEGMENT, key));   // the record keeps its key
            s->flags |= kSegCounterpart;
            s->text.counterpartListId = FSGetListId(Contents());
            s->text.counterpartKey = f.content;
        });
        // The way back. Both records must name each other, or the integrity pass would report the
        // pair.
        Edit(Contents(), f.content, [&](SEGMENT* s) {
            s->text.counterpartListId = FSGetListId(list);
            s->text.counterpartKey = f.counterpart;
        });
        return f;
    }

    // Writes the links earlier -> later directly.
    void Link(HSTORELIST earlierList, std::int32_t earlier, HSTORELIST laterList,
              std::int32_t later)
    {
        // Both references are looked up before either record is edited, so each end stores the
        // other's true position.
        const SEGREF e = RefOf(earlier);
        const SEGREF l = RefOf(later);
        Edit(earlierList, earlier, [&](SEGMENT* s) { SetFrameLink(s, &l, nullptr, true); });
        Edit(laterList, later, [&](SEGMENT* s) { SetFrameLink(s, &e, nullptr, false); });
    }

    static std::int16_t CurrentPage() { return CurrentPub().settings.currentPage; }
    static bool OnMasterPage()
    {
        return (CurrentPub().settings.options916 & kDefaultsOnMasterPage) != 0;
    }
    // The page-turn events heard, in order.
    std::vector<std::int32_t> Turns() const
    {
        std::vector<std::int32_t> turns;
        // Other events are left out, so a test can compare the exact order of the turn events
        // without knowing what else was sent.
        for (const std::int32_t event : m_events->EventNumbers())
            if (event == kEventBeforePageTurn || event == kEventAfterPageTurn)
                turns.push_back(event);
        return turns;
    }

    std::vector<std::int32_t> m_pageIds;
    std::vector<std::int32_t> m_masterIds;
    std::vector<HSTORELIST> m_pages;
    std::vector<HSTORELIST> m_masters;
    HSTORELIST m_pasteboard = 0;
    std::unique_ptr<lc::EventRecorder> m_events;
};

using testing::ElementsAre;

TEST_F(ThreadsAcrossPages, TurningToAnObjectsPageSendsBothEventsAroundTheSwitch)
{
    struct Case {
        bool master;
        // The third case starts from the master that the second one went to, so the cases depend
        // on their order.
        int where;   // a page number, or a master's index
        const char* what;
    };
    const Case cases[] = {
        {false, 3, "an ordinary page"},
        {true, 2, "a master no page applies, from a page"},
        {false, 5, "the last page, from a master"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t frame = EmptyFrame(c.master ? OnMaster(c.where) : OnPage(c.where));
        const auto at = static_cast<std::size_t>(c.master ? c.where : c.where - 1);
        const std::int32_t recordId = c.master ? m_masterIds.at(at) : m_pageIds.at(at);
        SEGREF ref = RefOf(frame);
        m_events->Clear();
        ASSERT_EQ(GoToObjectPage(&ref), lc::kNoErr);
        EXPECT_THAT(Turns(), ElementsAre(kEventBeforePageTurn, kEventAfterPageTurn));
        ObjectPageEvent block{};
        // The recorder was cleared just before, so event 0 is the one sent ahead of the turn. It
        // already tells which record is about to be shown and whether it is a master.
        ASSERT_TRUE(m_events->GetData(0, &block));
        EXPECT_EQ(Val(block.pageId), recordId);
        EXPECT_EQ(Val(block.onMaster), c.master ? 1 : 0);
        // On a master the current page number is the master's index, so it means something only
        // together with OnMasterPage.
        EXPECT_EQ(CurrentPage(), c.where);
        EXPECT_EQ(OnMasterPage(), c.master);
        EXPECT_EQ(Val(CurrentPub().page.id), recordId);
        SEGREF here{};
        ASSERT_EQ(FindSegByKey(frame, &here), 0);
        EXPECT_EQ(Val(here.pos.listId), FSGetListId(CurrentPub().pageObjects))
            << "found among the current page's objects";
    }
    EXPECT_TRUE(Log().toolStatesSet.empty()) << "no turn changed the pointer tool's state";
}

TEST_F(ThreadsAcrossPages, AVetoedTurnLeavesThePageAsItWas)
{
    SEGREF ref = RefOf(EmptyFrame(OnPage(3)));
    const SEGREF kept = ref;
    // Kept because leaving a page closes its handles: the same handle afterwards proves that the
    // page was not left and entered again.
    const HSTORELIST handle = CurrentPub().pageObjects;
    // An answer other than 0 to the event before the turn forbids it. It is given once, so later
    // turns would go through.
    m_events->AnswerOnce(kEventBeforePageTurn, 1);
    EXPECT_EQ(GoToObjectPage(&ref), lc::kErrRefused);
    EXPECT_THAT(Turns(), ElementsAre(kEventBeforePageTurn)) << "no event 42 after a veto";
    EXPECT_EQ(CurrentPage(), 1);
    EXPECT_EQ(CurrentPub().pageObjects, handle) << "the page was not left";
    EXPECT_EQ(std::memcmp(&ref, &kept, sizeof ref), 0);
}

TEST_F(ThreadsAcrossPages, ObjectsInViewNeedNoTurn)
{
    struct Case {
        HSTORELIST list;
        const char* what;
    };
    const Case cases[] = {
        {OnPage(1), "the current page"},
        {OnMaster(1), "the master behind it"},
        {m_pasteboard, "the shared pasteboard"},
    };
    const HSTORELIST handle = CurrentPub().pageObjects;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pasteboard's list is no list that FindSegByKey looks in: the reference is made.
        const std::int32_t key = EmptyFrame(c.list);
        // Position and key are both right, so the object can be accepted where the reference says
        // it is.
        SEGREF ref{SEGPOS{FSGetListId(c.list), FSIndexOfId(c.list, key), kRefStatePageList}, key};
        m_events->Clear();
        EXPECT_EQ(GoToObjectPage(&ref), lc::kNoErr);
        EXPECT_TRUE(m_events->Events().empty());
        EXPECT_EQ(CurrentPub().pageObjects, handle);
    }
    // The position names the list of page 3, but no list holds the key. The object's existence is
    // settled before a turn is announced, so no event is heard.
    SEGREF nowhere{SEGPOS{FSGetListId(OnPage(3)), 0, kRefStatePageList}, 0x7FFF0000};
    EXPECT_EQ(GoToObjectPage(&nowhere), lc::kErrRefused) << "an object no list holds";
    EXPECT_TRUE(m_events->Events().empty());
}

TEST_F(ThreadsAcrossPages, ATurnThatEndsTheThreadToolsLinkingHandsTheStateBack)
{
    Log().toolState = kToolStateThreadLinking;
    {
        // Half a link, as after the first click of the thread tool: the state is linking and the
        // source frame is remembered.
        CurrentPubChange()->flow.threadLinkSource = RefOf(EmptyFrame(OnPage(1)));
    }
    SEGREF ref = RefOf(EmptyFrame(OnMaster(2)));
    ASSERT_EQ(GoToObjectPage(&ref), lc::kNoErr);
    EXPECT_TRUE(OnMasterPage());
    // The turn to the master ends the linking. The tool state goes back through the service and
    // the source is cleared, so a later click cannot complete a link begun elsewhere.
    EXPECT_EQ(Log().toolStatesSet, std::vector<std::int16_t>{kToolStateThread});
    EXPECT_EQ(Val(CurrentPub().flow.threadLinkSource.key), -1);
}

TEST_F(ThreadsAcrossPages, TheEndOfAChainOnAnotherPageBecomesCurrentWhenAsked)
{
    const std::int32_t a = EmptyFrame(OnPage(1));
    const std::int32_t b = EmptyFrame(OnPage(3));
    const std::int32_t c = EmptyFrame(OnPage(5));
    // Frame c is not linked yet, so b is the end for the first half of the test.
    Link(OnPage(1), a, OnPage(3), b);
    SEGREF ref = RefOf(a);
    SEGITER it;
    const SEGMENT* end = FindThreadEnd(&ref, &it, false, 0);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Val(end->key), b);
    EndSegIter(&it);
    EXPECT_EQ(CurrentPage(), 1) << "no turn unless asked";
    EXPECT_TRUE(Turns().empty());

    // The first walk moved ref on to b, so it is set back to a; otherwise the second walk would
    // start at its own goal.
    ref = RefOf(a);
    // With true as the third argument the page of the frame found is made current, and the
    // reference then names that page's list.
    end = FindThreadEnd(&ref, &it, true, 0);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Val(end->key), b);
    EndSegIter(&it);
    EXPECT_EQ(CurrentPage(), 3);
    EXPECT_THAT(Turns(), ElementsAre(kEventBeforePageTurn, kEventAfterPageTurn));
    EXPECT_EQ(Val(ref.key), b);
    EXPECT_EQ(Val(ref.pos.listId), FSGetListId(CurrentPub().pageObjects));

    // A vetoed turn: no frame, the refusal in the iterator, the page as it was.
    Link(OnPage(3), b, OnPage(5), c);
    m_events->Clear();
    m_events->AnswerOnce(kEventBeforePageTurn, 1);
    ref = RefOf(b);
    EXPECT_EQ(FindThreadEnd(&ref, &it, true, 0), nullptr);
    EXPECT_EQ(it.error, lc::kErrRefused);
    EndSegIter(&it);
    EXPECT_EQ(CurrentPage(), 3);
}

TEST_F(ThreadsAcrossPages, GoingToALinkedFrameSelectsItOnItsOwnPage)
{
    const std::int32_t a = EmptyFrame(OnPage(1));
    const std::int32_t b = EmptyFrame(OnPage(3));
    Link(OnPage(1), a, OnPage(3), b);
    // The selection is the starting point: GoToLinkedFrame is given no reference and has to find a
    // through this flag.
    Edit(OnPage(1), a, [](SEGMENT* s) { s->flags |= kSegSelected; });
    std::int16_t state = 0;
    // The answer is the key of the frame reached. The tool state comes back through the last
    // argument.
    EXPECT_EQ(GoToLinkedFrame(true, true, &state), b);
    EXPECT_EQ(state, kToolStateThread);
    EXPECT_EQ(CurrentPage(), 3);
    EXPECT_EQ(Log().selectedKey, b);
    EXPECT_TRUE(Log().selectedWithCurrentLists) << "selected through the lists of its page";

    // The text cursor goes back the same way.
    SEGREF ref = RefOf(b);
    m_events->Clear();
    // Only the reference is given this time and no selection is needed; the page turns with the
    // same two events.
    ASSERT_EQ(MoveCursorToLinkedFrame(&ref, false), lc::kNoErr);
    EXPECT_EQ(Val(ref.key), a);
    EXPECT_EQ(CurrentPage(), 1);
    EXPECT_THAT(Turns(), ElementsAre(kEventBeforePageTurn, kEventAfterPageTurn));
}

TEST_F(ThreadsAcrossPages, LinkingBehindTextFlowsTheStoryIntoTheFrameOnItsPage)
{
    const TextFrame a = AddTextFrame(OnPage(1), 4, 40, true);
    const std::int32_t b = EmptyFrame(OnPage(3));
    // Lets the composition double store a block, so the way from the pending frame to a filled
    // frame is run for real.
    Log().storeWhileComposing = true;
    SEGREF later = RefOf(b);
    SEGREF earlier = RefOf(a.frame);
    ASSERT_EQ(ThreadFrames(&later, &earlier), lc::kNoErr);
    EXPECT_THAT(Turns(), ElementsAre(kEventBeforePageTurn, kEventAfterPageTurn));
    EXPECT_EQ(CurrentPage(), 3) << "the story is composed on the page of the chain's end";
    EXPECT_EQ(LinkKey(OnPage(1), a.frame, true), b);
    EXPECT_EQ(LinkKey(OnPage(3), b, false), a.frame);
    EXPECT_EQ(Log().recomposedStories, std::vector<std::int32_t>{4});
    EXPECT_TRUE(Log().composeIntoFramesSeen);
    EXPECT_EQ(Log().pageAtCompose, 3);
    // While composition runs, the pending frame is b, so a new block stored in the page list of
    // page 3 is taken into it.
    EXPECT_EQ(Log().pendingFrameAtCompose, b);
    ASSERT_EQ(Log().storedAnswer, lc::kNoErr) << "the new block went into the pending frame";
    const SEGMENT frame = Record(OnPage(3), b);
    ASSERT_NE(Val(frame.contentKey), -1);
    // The key noted by the double names a record on the page. The text itself went to the content
    // list, and frame.contentKey leads to it.
    const SEGMENT block = Record(OnPage(3), Log().storedKey);
    EXPECT_NE(block.flags & kSegCounterpart, 0) << "its counterpart stays on the frame's page";
    EXPECT_EQ(Val(Record(Contents(), frame.contentKey).frameKey), b);
    EXPECT_EQ(Val(Record(OnPage(1), a.frame).contentKey), -1) << "the old text went to be composed";
    // The turn has left page 1, so the old counterpart there is only flagged and its record is
    // still in the list.
    EXPECT_NE(Record(OnPage(1), a.counterpart).flags & kSegDeleted, 0);
    EXPECT_FALSE(CurrentPub().flow.composeIntoFrames);
}

TEST_F(ThreadsAcrossPages, AVetoOfTheTurnToTheChainsEndLeavesEveryFrameAsItWas)
{
    const TextFrame a = AddTextFrame(OnPage(1), 4, 40, true);
    const std::int32_t b = EmptyFrame(OnPage(3));
    // Covers both pages and the contents, so a link written at one end before the veto was heard
    // would show up.
    const std::vector<std::uint8_t> before = Snapshot({OnPage(1), OnPage(3), Contents()});
    m_events->AnswerOnce(kEventBeforePageTurn, 1);
    SEGREF later = RefOf(b);
    SEGREF earlier = RefOf(a.frame);
    EXPECT_EQ(ThreadFrames(&later, &earlier), lc::kErrRefused);
    EXPECT_EQ(Snapshot({OnPage(1), OnPage(3), Contents()}), before);
    EXPECT_THAT(Turns(), ElementsAre(kEventBeforePageTurn));
    EXPECT_EQ(CurrentPage(), 1);
    EXPECT_TRUE(Log().recomposedStories.empty());
}

TEST_F(ThreadsAcrossPages, TextLinkedOnAnotherPageIsReshapedThereAndThePageComesBack)
{
    const std::int32_t e = EmptyFrame(OnPage(1));
    // Text without a counterpart, on a page that is not current, so linking has to create the
    // missing record over there.
    const TextFrame l = AddTextFrame(OnPage(3), 7, 70, false);
    SEGREF later = RefOf(l.frame);
    SEGREF earlier = RefOf(e);
    ASSERT_EQ(ThreadFrames(&later, &earlier), lc::kNoErr);
    EXPECT_TRUE(Turns().empty()) << "a turn there and back is no page turn for plug-ins";
    EXPECT_EQ(CurrentPage(), 1);
    EXPECT_EQ(LinkKey(OnPage(1), e, true), l.frame);
    EXPECT_EQ(LinkKey(OnPage(3), l.frame, false), e);
    // The page was current for the composition, although no events were sent and page 1 is current
    // again at the end.
    EXPECT_EQ(Log().pagesAtBlockRecompose, std::vector<std::int16_t>{3})
        << "the text was recomposed while its page was current";
    const SEGMENT content = Record(Contents(), l.content);
    EXPECT_EQ(Val(content.text.counterpartListId), FSGetListId(OnPage(3)));
    EXPECT_GE(FSIndexOfId(OnPage(3), content.text.counterpartKey), 0)
        << "its counterpart is among the objects of its own page";
}

TEST_F(ThreadsAcrossPages, DeletingTheTextOfAThreadReachesItsFramesOnOtherPages)
{
    const TextFrame a = AddTextFrame(OnPage(1), 5, 50, true);
    const TextFrame b = AddTextFrame(OnPage(3), 5, 51, true);
    Link(OnPage(1), a.frame, OnPage(3), b.frame);
    // Only the frame on page 1 is selected; the second frame is reached through the thread alone.
    Edit(OnPage(1), a.frame, [](SEGMENT* s) { s->flags |= kSegSelected; });
    ASSERT_TRUE(DeleteSelFrameContent(true));
    EXPECT_TRUE(Turns().empty());
    EXPECT_EQ(CurrentPage(), 1);
    EXPECT_EQ(FSIndexOfId(Contents(), a.content), -1);
    EXPECT_EQ(FSIndexOfId(Contents(), b.content), -1);
    EXPECT_EQ(Val(Record(OnPage(1), a.frame).contentKey), -1);
    EXPECT_EQ(Val(Record(OnPage(3), b.frame).contentKey), -1);
    // Both block entries go, in either order, while the story is deleted only once.
    EXPECT_THAT(Log().entriesRemoved, testing::UnorderedElementsAre(50, 51));
    EXPECT_EQ(Log().deletedStories, std::vector<std::int32_t>{5});
    // Page 1 is current, so the counterpart there is removed at once.
    EXPECT_EQ(FSIndexOfId(OnPage(1), a.counterpart), -1);
    EXPECT_NE(Record(OnPage(3), b.counterpart).flags & kSegDeleted, 0)
        << "the counterpart on the other page is marked, to go when that page is entered";
    EXPECT_EQ(LinkKey(OnPage(3), b.frame, false), a.frame) << "the thread itself stays";

    std::int16_t state = 6;
    // Entering page 3 is the moment when the flagged record is really taken out of its list.
    ASSERT_EQ(SwitchPage(&state, 3, 0, 0, 0, 0), lc::kNoErr);
    EXPECT_EQ(FSIndexOfId(OnPage(3), b.counterpart), -1);
}

TEST_F(ThreadsAcrossPages, ANewBlockGoesOnlyIntoAPendingFrameOfItsOwnPage)
{
    // The pending frame lies on page 3 while the block is stored on page 1, which is current.
    SEGREF pending = RefOf(EmptyFrame(OnPage(3)));
    const std::int32_t block = m_pub.AddTextBlock(OnPage(1), 4, 41, -1);
    const std::vector<std::uint8_t> before = Snapshot({OnPage(1), OnPage(3), Contents()});
    HSTORELIST page = CurrentPub().pageObjects;
    // PlaceNewIntoFrame works on the locked record of the current page's own handle, so that
    // handle is used here instead of the test's.
    auto* stored = reinterpret_cast<SEGMENT*>(FSLockElement(page, FSIndexOfId(page, block), 0));
    ASSERT_NE(stored, nullptr);
    // Accepting the block would put text in a frame of page 3 and its counterpart on page 1. The
    // refusal comes before any change and without turning the page.
    EXPECT_EQ(PlaceNewIntoFrame(stored, &pending), lc::kErrRefused);
    lc::IgnoreCode(FSReleaseElement(page), "test");
    EXPECT_EQ(Snapshot({OnPage(1), OnPage(3), Contents()}), before);
    EXPECT_TRUE(Turns().empty());
}

}  // namespace
