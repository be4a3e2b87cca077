/*
 * Builds a small publication, breaks references in it by hand and checks what
 * RepairPublicationRefs mends, counts and signals by beeps. The fixture creates the lists,
 * registers services whose callbacks count beeps and edit the link list, and leaves one closed
 * story behind. Tests then plant and read raw bytes at fixed offsets through Append and Edit,
 * which open a list, touch one record and close the list again. A repair is judged three ways: by
 * its report, by the beep count and by reading the records back.
 */
#include "text/RepairRefs.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/StyleRecord.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The registered callbacks capture nothing, so they report through variables at file scope. SetUp
// resets both after registering, and a test that repairs twice zeroes the beeps in between.
int g_beeps = 0;
std::vector<std::int32_t> g_deletedLinks;

// Ids are signed with -1 for none while the byte helper is unsigned; the cast turns a stored
// 0xFFFFFFFF back into -1.
std::int32_t Load32(const std::uint8_t* at) { return static_cast<std::int32_t>(lc::LoadLE32(at)); }
void Store32(std::uint8_t* at, std::int32_t v) { lc::StoreLE32(at, static_cast<std::uint32_t>(v)); }

HSTORE StoreOf() { return CurrentPub().store; }

// A new record appended to list `id`, filled by `fill`; answers its id (0 without ids).
std::int32_t Append(std::int16_t id, const std::function<void(std::uint8_t*)>& fill = {})
{
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(StoreOf(), id, 1, &list), lc::kNoErr);
    std::uint8_t* r = nullptr;
    // Index -2 asks for the end of the list. The pointer handed back is the stored record itself,
    // so `fill` writes in place.
    EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &r), lc::kNoErr);
    if (fill)
        fill(r);
    // The bytes were changed through a raw pointer, so the block has to be marked by hand.
    EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
    // The inserted element is still the current one here, which is how its index is known; the id
    // must be read before the list is closed.
    const std::int32_t rid = FSIdAtIndex(list, FSCurrentIndex(list));
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return rid;
}

// Reads or edits element `index` of list `id` (edit: the change is kept).
void Edit(std::int16_t id, std::int32_t index, const std::function<void(std::uint8_t*)>& edit)
{
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(StoreOf(), id, 1, &list), lc::kNoErr);
    std::uint8_t* r = FSLockElement(list, index, 0);
    // ASSERT leaves the function at once, which googletest allows only where nothing is returned.
    // Append and CountOf return values and therefore use EXPECT.
    ASSERT_NE(r, nullptr);
    edit(r);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

std::size_t CountOf(std::int16_t id)
{
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(StoreOf(), id, 0, &list), lc::kNoErr);
    const std::size_t n = FSGetListElementCount(list);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return n;
}

class RepairRefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The publication comes first: StoreOf and the list calls below all go through it.
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ShellServices shell = NeutralShell();
        // The tests tell outcomes apart by this count: one beep for nothing to mend, two for a
        // mended publication, three for a failed run.
        shell.messageBeep = [](std::uint16_t) { ++g_beeps; };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        LinkServices links = NeutralLinks();
        // A new link record goes into the publication's link list; a deleted one comes out.
        links.createLink = [](std::int16_t, std::int32_t, std::uint8_t, std::int32_t* id) {
            *id = Append(CurrentPub().settings.linkListId);
            return lc::kNoErr;
        };
        links.deleteLink = [](PUBCONTEXT*, std::int32_t id) {
            // Noted before the removal, so a deletion that then fails is still seen by the tests.
            g_deletedLinks.push_back(id);
            HSTORELIST list = 0;
            EXPECT_EQ(FSOpenList(StoreOf(), CurrentPub().settings.linkListId, 1, &list),
                      lc::kNoErr);
            // Replaces one element by none. The service is given an id, and the index is looked up
            // on the spot because indexes shift as records go.
            const lc::ErrCode err = FSChangeElements(list, 1, FSIndexOfId(list, id), 1, 0, 0);
            EXPECT_EQ(FSCloseList(list), lc::kNoErr);
            return err;
        };
        ASSERT_EQ(RegisterServices(links), lc::kNoErr);
        g_beeps = 0;
        g_deletedLinks.clear();

        std::int16_t colors = -1, styles = -1, linkList = -1, topics = -1;
        ASSERT_EQ(FSNewList(StoreOf(), 21, &colors), lc::kNoErr);
        ASSERT_EQ(FSNewList(StoreOf(), kStyleRecordType, &styles), lc::kNoErr);
        ASSERT_EQ(FSNewList(StoreOf(), 16, &linkList), lc::kNoErr);
        ASSERT_EQ(FSNewList(StoreOf(), 31, &topics), lc::kNoErr);
        {
            // The braces end the life of the change object before the lists are filled below.
            CurrentPubChange change;
            change->settings.colorListId = colors;
            change->settings.styleListId = styles;
            change->settings.linkListId = linkList;
            change->settings.indexTopicListId = topics;
            change->settings.indexXrefListId = -1;
        }
        // Four records make 0 to 3 the valid colour indexes. The tests plant 50, 9, 77 and 60 and
        // expect each mended one to become 3, the last valid index.
        for (int i = 0; i < 4; ++i)
            Append(colors);
        // An existing topic, kept so that a mended marker can be shown to point at a different,
        // newly made one.
        m_topic = Append(topics, [](std::uint8_t* t) { t[0] = 0x02; });
        m_body = Append(styles,
                        [](std::uint8_t* s) { lc::StoreLE16(s + kStyleTypeSpecAt + 8, 2); });
        // A second step is needed because the style names itself as its paragraph key, and its id
        // is known only once Append has returned. The other style keys are set to -1 so that none
        // of them dangles.
        Edit(styles, 0, [this](std::uint8_t* s) {
            Store32(s + kStyleParaSpecAt + 6, m_body);
            for (std::size_t at : {kStyleBasedOnAt, kStyleNextAt, kStyleFirstBackupAt,
                                   kStylePendingBackupAt, kStyleReplacementAt})
                Store32(s + at, -1);
        });
        // Nothing refers to this link yet, so a repair deletes it unless the test first makes a
        // record use it.
        m_usedLink = Append(linkList);
        GetPubContext(&m_ctx);
        StoryStorage* story = nullptr;
        ASSERT_EQ(CreateStory(&m_ctx, &story), lc::kNoErr);
        // The id is copied out before the storage is closed; StoryIndex finds the record again by
        // it.
        m_story = story->storyId;
        ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
    }

    // The story's record (index in the stories list) and its stream `slot`.
    std::int32_t StoryIndex()
    {
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(StoreOf(), m_ctx.storyListId, 0, &list), lc::kNoErr);
        const std::int32_t index = FSIndexOfId(list, m_story);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return index;
    }
    std::int16_t StreamOf(int slot)
    {
        // Stays -1 if Edit gives up early, since a failed ASSERT leaves Edit but not this
        // function.
        std::int16_t id = -1;
        Edit(m_ctx.storyListId, StoryIndex(), [&](std::uint8_t* r) {
            // The story record starts with one 16-bit list id per slot, so slot 3 would be read at
            // byte 6.
            id = static_cast<std::int16_t>(lc::LoadLE16(r + 2 * slot));
        });
        return id;
    }

    PubFixture m_pub;
    PUBCONTEXT m_ctx{};
    std::int32_t m_topic = -1, m_body = -1, m_usedLink = -1, m_story = -1;
};

TEST_F(RepairRefsTest, APublicationWithoutProblemsBeepsOnceAndChangesNothing)
{
    RepairReport report;
    ASSERT_EQ(RepairPublicationRefs(&report), lc::kNoErr);
    // The one link record nothing names goes; the second run finds nothing.
    EXPECT_EQ(report.linksDeleted, 1);
    // The first run deleted a link, so its beeps are dropped and the idle run is counted alone.
    g_beeps = 0;
    report = {};
    ASSERT_EQ(RepairPublicationRefs(&report), lc::kNoErr);
    EXPECT_FALSE(report.Changed());
    EXPECT_EQ(g_beeps, 1);
}

TEST_F(RepairRefsTest, DanglingReferencesAreMendedAndReported)
{
    const DEFAULTSREC& state = CurrentPub().settings;
    // A style naming colours past the list (its type and an enabled rule), a missing style as
    // its paragraph key and as its next style.
    const std::int32_t head = Append(state.styleListId, [](std::uint8_t* s) {
        lc::StoreLE16(s + kStyleTypeSpecAt + 8, 50);
        s[kStyleParaSpecAt + 44] = 1;
        lc::StoreLE16(s + kStyleParaSpecAt + 52, 9);
        lc::StoreLE16(s + kStyleParaSpecAt + 70, 9);   // its rule is off: left alone
        // A missing paragraph key is expected to become the style's own id, whereas the missing
        // next style becomes -1.
        Store32(s + kStyleParaSpecAt + 6, 999);
        // The remaining keys are set to -1 so that the count of style keys comes from the two
        // planted ones alone.
        for (std::size_t at : {kStyleBasedOnAt, kStyleFirstBackupAt, kStylePendingBackupAt,
                               kStyleReplacementAt})
            Store32(s + at, -1);
        Store32(s + kStyleNextAt, 888);
    });
    // The story's runs: a colour past the list, a missing paragraph style, a rule colour.
    Edit(StreamOf(kSlotTypeSpecs), 0, [](std::uint8_t* r) { lc::StoreLE16(r + 8, 77); });
    Edit(StreamOf(kSlotParaSpecs), 0, [](std::uint8_t* r) {
        Store32(r + 6, 4444);
        // Byte 62 switches on the rule whose colour lies at 70. The style above switches on only
        // the other rule, by byte 44 with its colour at 52.
        r[62] = 1;
        lc::StoreLE16(r + 70, 60);
    });
    // An index page reference with no paragraphs, no reference kind, a missing topic and
    // style; a link key naming no link record; an anchored graphic using the one link.
    std::int16_t markers = -1, inlines = -1;
    ASSERT_EQ(FSNewList(StoreOf(), 33, &markers), lc::kNoErr);
    ASSERT_EQ(FSNewList(StoreOf(), kInlineRunRecordType, &inlines), lc::kNoErr);
    Append(markers, [](std::uint8_t* m) {
        m[2] = 1;
        m[3] = 1;
        // The words at 4 and 6 are not filled in here; the repair is expected to set them to 1 and
        // 0x0008. All the faults of this record together count as one marker.
        Store32(m + 8, 9999);
        Store32(m + 12, 5555);
    });
    const std::int32_t used = m_usedLink;
    Append(inlines, [used](std::uint8_t* r) {
        r[kInlineRunPresentAt] = 1;
        r[kInlineRunSegmentAt] = kSegKindImage;
        // The graphic's segment is embedded in the run, so its link key lies 52 bytes into the
        // segment, just as in the placed image below.
        Store32(r + kInlineRunSegmentAt + 52, used);
    });
    Edit(m_ctx.storyListId, StoryIndex(), [&](std::uint8_t* r) {
        // The new lists belong to the story only once their ids stand in its slots; the repair
        // reaches them from there.
        lc::StoreLE16(r + 2 * kSlotLinkMarkers, static_cast<std::uint16_t>(markers));
        lc::StoreLE16(r + 2 * kSlotInlineObjects, static_cast<std::uint16_t>(inlines));
        Store32(r + 26, 31337);
    });
    // A placed image whose link record is gone.
    const std::int32_t image =
        m_pub.AddObject(m_pub.PageObjects(), kSegKindImage, [](SEGMENT* seg) {
            lc::StoreLE32(reinterpret_cast<std::uint8_t*>(seg) + 52, 4242);
        });

    RepairReport report;
    ASSERT_EQ(RepairPublicationRefs(&report), lc::kNoErr);
    EXPECT_EQ(g_beeps, 2);
    // The counts match the planted values: colours 50 and 9 in the style, keys 999 and 888,
    // colours 77 and 60 in the runs, key 4444.
    EXPECT_EQ(report.styleColors, 2);
    EXPECT_EQ(report.styleKeys, 2);
    EXPECT_EQ(report.runColors, 2);
    EXPECT_EQ(report.runStyleKeys, 1);
    EXPECT_EQ(report.markers, 1);
    EXPECT_TRUE(report.defaultTopicMade);
    EXPECT_EQ(report.storyLinks, 1);
    EXPECT_EQ(report.objectLinks, 1);
    EXPECT_EQ(report.linksDeleted, 0);   // the anchored graphic keeps its link
    EXPECT_TRUE(g_deletedLinks.empty());

    // Index 1 is the style appended in this test, behind the body style at 0.
    Edit(state.styleListId, 1, [&](std::uint8_t* s) {
        EXPECT_EQ(lc::LoadLE16(s + kStyleTypeSpecAt + 8), 3);
        EXPECT_EQ(lc::LoadLE16(s + kStyleParaSpecAt + 52), 3);
        EXPECT_EQ(lc::LoadLE16(s + kStyleParaSpecAt + 70), 9);
        EXPECT_EQ(Load32(s + kStyleParaSpecAt + 6), head);
        EXPECT_EQ(Load32(s + kStyleNextAt), -1);
    });
    Edit(StreamOf(kSlotTypeSpecs), 0, [](std::uint8_t* r) { EXPECT_EQ(lc::LoadLE16(r + 8), 3); });
    Edit(StreamOf(kSlotParaSpecs), 0, [](std::uint8_t* r) {
        EXPECT_EQ(Load32(r + 6), -1);
        EXPECT_EQ(lc::LoadLE16(r + 70), 3);
    });
    // The topic from SetUp plus the default one made for the marker.
    ASSERT_EQ(CountOf(state.indexTopicListId), 2u);
    Edit(markers, 0, [&](std::uint8_t* m) {
        EXPECT_EQ(lc::LoadLE16(m + 4), 1);
        EXPECT_EQ(lc::LoadLE16(m + 6), 0x0008);
        EXPECT_NE(Load32(m + 8), 9999);
        EXPECT_NE(Load32(m + 8), m_topic);
        EXPECT_EQ(Load32(m + 12), -1);
    });
    Edit(m_ctx.storyListId, StoryIndex(), [](std::uint8_t* r) { EXPECT_EQ(Load32(r + 26), -1); });
    HSTORELIST objects = m_pub.PageObjects();
    const std::uint8_t* seg = FSLockElement(objects, FSIndexOfId(objects, image), 0);
    ASSERT_NE(seg, nullptr);
    // Copied out while the element is locked, because the pointer is not to be used after the
    // release.
    const std::int32_t newLink = Load32(seg + 52);
    ASSERT_EQ(FSReleaseElement(objects), lc::kNoErr);
    EXPECT_NE(newLink, 4242);
    // The story's dead link key is merely cleared, but the image receives a fresh record, which
    // joins the one the graphic uses.
    EXPECT_EQ(CountOf(state.linkListId), 2u);

    // Mended, the publication has nothing more to mend.
    g_beeps = 0;
    report = {};
    ASSERT_EQ(RepairPublicationRefs(&report), lc::kNoErr);
    EXPECT_EQ(report.Total(), 0);
    EXPECT_EQ(g_beeps, 1);
}

TEST_F(RepairRefsTest, AListOfTheWrongTypeFailsWithThreeBeeps)
{
    {
        CurrentPubChange change;
        // The id names a list that exists but holds link records, so the failure comes from the
        // type check and not from a missing list.
        change->settings.styleListId = change->settings.linkListId;
    }
    RepairReport report;
    EXPECT_EQ(RepairPublicationRefs(&report), kErrStoreWrongType);
    EXPECT_EQ(g_beeps, 3);
}

}  // namespace
