/*
 * Runs the commands that make, dissolve, gather, refresh and select groups of page objects, and
 * checks the records, events and service calls they leave. The service doubles write into one
 * static ServiceLog, which is reset before they are registered for a publication. A test adds
 * boxes, selects some, runs a command and reads the records back as copies. The doubles only store
 * undo and finalise functions, so a step is undone or made final when a test calls Undo or Commit.
 * ExpectSoundLayout holds the shape that a page list must keep. A second fixture covers committing
 * a publication stored in a file.
 */
#include "store/Groups.h"

#include "store/DefaultsRecord.h"
#include "store/LayoutEvent.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/PageSwitching.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include "platform/plugmgr/EventRecorder.h"
#include "platform/store/Store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testing::ElementsAre;

// ---- What the group code asked of the folders above --------------------------------------

struct ServiceLog {
    // One entry per invalSegment call, so a key can occur more than once; the bounds test counts
    // two entries for one end record.
    std::vector<std::int32_t> invalidated;      // keys
    std::vector<std::int32_t> wrapMarked;       // keys
    // Tests set this to zero before a command, to tell one recomputation for the whole call from
    // one per group, and from none when nothing changed.
    int wrapRecomputed = 0;
    // Counts only the calls that hide handles; calls that show them are ignored.
    int handlesErased = 0;
    // One setUndo call as the group code made it. The two functions are kept and not run, so the
    // test decides whether the step is undone or becomes final.
    struct Undo {
        std::int16_t kind;
        std::int16_t stringId;
        void (*undo)();
        void (*finalise)();
    };
    // Grows when an undo function runs, because undoing registers its own counterpart: one entry
    // after a command, two after the undo, three after the redo. Commit empties it.
    std::vector<Undo> undos;
    std::vector<std::pair<std::int16_t, std::int16_t>> dialogs;   // id, preset
    // What the dialog double writes back. The default equals the preset answer, as if the user had
    // accepted the dialog unchanged.
    std::int16_t dialogAnswer = kGroupDialogKeep;
    // Set to an error to make the hyperlink side refuse a grouping before it starts; updateAnswer
    // does the same for an ungrouping.
    lc::ErrCode prepareAnswer = lc::kNoErr;
    lc::ErrCode updateAnswer = lc::kNoErr;
    // Keys for which the hasHyperlink double answers yes; empty by default, so objects have no
    // hyperlink unless a test inserts their key.
    std::set<std::int32_t> withHyperlink;
    std::vector<std::int32_t> hyperlinksDeleted;
    // The data value from the prepare step, paired with the key of the group it was merged into.
    std::vector<std::pair<std::uint32_t, std::int32_t>> merged;
    std::vector<std::string> calls;   // the order of recording, marks and merging
};

// The doubles are lambdas without captures, so what they record must live where they can reach it
// without one. The object outlives a single test and therefore has to be reset by assignment in
// each set-up.
ServiceLog& Log()
{
    static ServiceLog log;
    return log;
}

// Starts from the quiet doubles and replaces just the entries whose calls some test checks. Tests
// that build a publication of their own reset the log and call this again. It returns void because
// ASSERT_EQ can only be used in such a function.
void RegisterRecordingServices()
{
    ToolsServices tools = servicetest::QuietTools();
    tools.invalSegment = [](const SEGMENT* s) { Log().invalidated.push_back(V(s->key)); };
    tools.markWrapAffectedBlocks = [](const SEGMENT* s) { Log().wrapMarked.push_back(V(s->key)); };
    tools.recomputePageTextWrap = [] { ++Log().wrapRecomputed; };
    tools.drawSegHandles = [](const SEGMENT*, std::int16_t show) {
        // A zero means the handles are taken off the screen, which is what a member loses when its
        // group takes over the selection.
        if (!show)
            ++Log().handlesErased;
    };
    tools.setUndo = [](std::int16_t kind, std::int16_t id, void (*undo)(), void (*finalise)()) {
        Log().undos.push_back({kind, id, undo, finalise});
    };
    ShellServices shell = servicetest::QuietShell();
    shell.runDialog = [](std::int16_t id, std::int16_t* answer) {
        // The value found in answer is the preset, so it has to be logged before the next
        // statement overwrites it.
        Log().dialogs.emplace_back(id, *answer);
        *answer = Log().dialogAnswer;
    };
    HyperlinkServices links = servicetest::QuietHyperlinks();
    // Hands out a recognisable value, so that a test can see the same value arrive at
    // mergeGroupHyperlinks later.
    links.prepareGroupHyperlinks = [](std::uint32_t* data) {
        *data = 0xABCD;
        // Logged before the answer is given, so a refused preparation appears in the log too,
        // while an empty log proves that the hyperlink side was not asked.
        Log().calls.push_back("prepare");
        return Log().prepareAnswer;
    };
    links.resetHyperlinkMarks = [] { Log().calls.push_back("reset"); };
    links.mergeGroupHyperlinks = [](std::uint32_t data, std::int32_t key) {
        Log().merged.emplace_back(data, key);
        Log().calls.push_back("merge");
        return lc::kNoErr;
    };
    links.hasHyperlink = [](const SEGMENT* s) { return Log().withHyperlink.count(V(s->key)) > 0; };
    links.updateObjectHyperlinks = [](SEGMENT*) { return Log().updateAnswer; };
    links.deleteObjectHyperlink = [](SEGMENT* s) { Log().hyperlinksDeleted.push_back(V(s->key)); };
    PluginServices plugins = servicetest::QuietPlugins();
    // Suspend and resume share one list with the hyperlink calls, which lets a test check how the
    // two kinds of call interleave.
    plugins.suspendScriptRecording = [] { Log().calls.push_back("suspend"); };
    plugins.resumeScriptRecording = [] { Log().calls.push_back("resume"); };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    ASSERT_EQ(RegisterServices(plugins), lc::kNoErr);
}

// ---- Reading and changing records ----------------------------------------------------------

SEGMENT Read(HSTORELIST list, std::int32_t key)
{
    // Cleared first, so that a failed lock gives a record of zeros and not uninitialised bytes.
    SEGMENT out;
    std::memset(&out, 0, sizeof out);
    // The record is found by key because commands move records and shift their indexes. The copy
    // stays usable after the element is released and after later commands change the list.
    if (const std::uint8_t* p = FSLockElement(list, FSIndexOfId(list, key), 0))
        std::memcpy(&out, p, sizeof out);
    lc::IgnoreCode(FSReleaseElement(list), "a test's read");
    return out;
}

// Changes one record in place: find it by key, lock it, apply the change, mark the list dirty,
// release it. A failed assertion leaves this helper only, so the calling test continues with the
// failure recorded.
template <typename Change>
void Edit(HSTORELIST list, std::int32_t key, Change change)
{
    auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    ASSERT_NE(seg, nullptr);
    change(seg);
    // The record was written through the locked pointer, so the list is told of the change
    // separately, while the element is still held.
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    lc::IgnoreCode(FSReleaseElement(list), "a test's edit");
}

// Copies the list in its order, with the records that are only marked deleted, so callers filter
// those out themselves. An element that cannot be locked stays zeroed in the result. The elements
// are released once, after the loop.
std::vector<SEGMENT> Snapshot(HSTORELIST list)
{
    std::vector<SEGMENT> all(FSGetListElementCount(list));
    for (std::size_t i = 0; i < all.size(); ++i)
        if (const std::uint8_t* p = FSLockElement(list, static_cast<std::int32_t>(i), 0))
            std::memcpy(&all[i], p, sizeof(SEGMENT));
    lc::IgnoreCode(FSReleaseElement(list), "a test's read");
    return all;
}

// Compares whole records byte for byte, so a command that should do nothing is also caught when it
// touches a field no test names. Order counts too. The check for empty lists keeps a possibly null
// data pointer away from memcmp.
bool SameRecords(const std::vector<SEGMENT>& a, const std::vector<SEGMENT>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SEGMENT)) == 0);
}

// True only when all the given bits are set. Expecting false for two bits together would therefore
// pass with one of them still set, which is why tests check kSegSelected and kSegHandlesShown
// apart when both must be gone.
bool Has(const SEGMENT& s, std::uint16_t flags) { return (s.flags & flags) == flags; }
bool Has2(const SEGMENT& s, std::uint16_t flags2) { return (s.flags2 & flags2) == flags2; }
bool IsDeleted(const SEGMENT& s) { return Has(s, kSegDeleted); }
// Tells the two kinds of group record apart: kGroupHeaderWord in a header, kGroupEndWord in an end
// record. Check that the kind is kSegKindGroup before relying on it.
std::uint16_t Word40(const SEGMENT& s) { return s.group.hiddenFromKeySearch; }

// Sets the bits of a single record and nothing else. For a group use SelectGroup, which also
// updates the members and the end record.
void Select(SEGMENT* s) { s->flags |= kSegSelected | kSegHandlesShown; }

// Takes the key of the record, not its index, and removes the element itself. The commands only
// set kSegDeleted at first and leave the removal to the finaliser, so this is how a test damages a
// list.
lc::ErrCode DeleteListElementAt(HSTORELIST list, std::int32_t key)
{
    return FSChangeElements(list, 1, FSIndexOfId(list, key), 1, 0, 0);
}

// Invariants of the layout after every sound sequence of commands: each live header is
// followed, before any other live header, by its end record; the live records in between
// carry its key and the member bit; no live record outside a group claims one.
void ExpectSoundLayout(HSTORELIST list)
{
    // Key of the header whose run is being walked, or -1 between groups. For [H, a, b, E, x] it is
    // H from the header up to E, and -1 again for x.
    std::int32_t open = -1;
    for (const SEGMENT& s : Snapshot(list)) {
        const bool group = GetSegKind(s) == kSegKindGroup;
        // A dissolved or undone group leaves its records in the list, marked deleted, until the
        // step becomes final. They must neither open nor close a run, so they are skipped before
        // any other check.
        if (IsDeleted(s))
            continue;
        if (group && Word40(s) == kGroupHeaderWord) {
            EXPECT_EQ(open, -1) << "header " << V(s.key) << " inside the run of " << open;
            // A header carries its own key as group key, just as its members do.
            EXPECT_EQ(V(s.groupKey), V(s.key));
            // In a header this field holds the key of its end record, which is how the tests find
            // the end.
            EXPECT_EQ(V(s.group.reserved32) != -1, true);
            open = s.key;
            continue;
        }
        if (group && Word40(s) == kGroupEndWord) {
            EXPECT_EQ(V(s.groupKey), open) << "an end record of no open group";
            // In an end record the same field holds the record's own key.
            EXPECT_EQ(V(s.group.reserved32), V(s.key));
            open = -1;
            continue;
        }
        if (group) {
            // A group record with neither of the two words belongs to no known shape.
            ADD_FAILURE() << "a stray live group record " << V(s.key);
            continue;
        }
        if (open != -1) {
            EXPECT_EQ(V(s.groupKey), open) << "member " << V(s.key);
            EXPECT_TRUE(Has2(s, kSeg2GroupMember)) << "member " << V(s.key);
        } else {
            // Outside a run, both signs of membership must be gone; a leftover key or bit would
            // make later commands take the object for a member.
            EXPECT_EQ(V(s.groupKey), -1) << "object " << V(s.key);
            EXPECT_FALSE(Has2(s, kSeg2GroupMember)) << "object " << V(s.key);
        }
    }
    // Catches a run that reaches the end of the list without being closed, which the loop cannot
    // see.
    EXPECT_EQ(open, -1) << "a header without its end record";
}

// Gives a test a fresh publication, a clean log and an event recorder, with helpers that name
// objects by key. Keys stay the same while grouping moves records, so tests should hold on to keys
// and look up an index only when they need one.
class GroupsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        // The log is static and still holds what the previous test recorded.
        Log() = ServiceLog{};
        RegisterRecordingServices();
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        // Gives the recorder the size of the data behind these two events, whose contents the
        // tests read back with GetData.
        m_events->SetDataSize(kEventObjectStored, sizeof(ObjectStoredEvent));
        m_events->SetDataSize(kEventGroupSelection, sizeof(GroupSelectionEvent));
    }

    HSTORELIST Page() const { return m_pub.PageObjects(); }
    std::vector<std::int32_t> Keys() const { return m_pub.KeysOf(Page()); }

    // Adds one box and returns its key. Bounds and selection are set in a single edit. Selecting
    // here sets only the box's own bits, as a click on a loose object would, and no group command
    // runs.
    std::int32_t Box(ShortRect bounds = MakeRect(0, 0, 10, 10), bool selected = false)
    {
        const std::int32_t key = m_pub.AddObject(Page(), kSegKindBox);
        Edit(Page(), key, [&](SEGMENT* s) {
            s->bounds = bounds;
            if (selected)
                Select(s);
        });
        return key;
    }
    SEGMENT Seg(std::int32_t key) const { return Read(Page(), key); }
    template <typename Changer>
    void Change(std::int32_t key, Changer change)
    {
        Edit(Page(), key, change);
    }
    // Makes the given keys the whole selection. The first pass clears the old selection on each
    // record; the second selects plain objects by their bits and group headers through
    // SelectGroup, so that members and end record agree with the header.
    void SelectOnly(std::initializer_list<std::int32_t> keys)
    {
        for (const std::int32_t key : Keys())
            Change(key, [](SEGMENT* s) {
                s->flags =
                    static_cast<std::uint16_t>(s->flags & ~(kSegSelected | kSegHandlesShown));
                // Members, loose objects and end records lose the bit that says they are selected
                // through their group. A header is left out: its selection is held in
                // kSegSelected, cleared just above.
                if (GetSegKind(*s) != kSegKindGroup || Word40(*s) == kGroupEndWord)
                    s->flags2 = static_cast<std::uint16_t>(s->flags2 & ~kSeg2GroupSelected);
            });
        for (const std::int32_t key : keys) {
            const SEGMENT s = Seg(key);
            if (GetSegKind(s) == kSegKindGroup) {
                // The context is read again for each group, just before it is used.
                PUBCONTEXT ctx{};
                GetPubContext(&ctx);
                SEGITER it;
                ASSERT_EQ(SelectGroup(&ctx, &it, key), lc::kNoErr);
            } else {
                Change(key, [](SEGMENT* seg) { Select(seg); });
            }
        }
    }
    // Groups the objects given (the only selection); the new header's key.
    std::int32_t Group(std::initializer_list<std::int32_t> keys)
    {
        SelectOnly(keys);
        // Passes 1, so a mixed selection is refused and no dialog is opened.
        EXPECT_EQ(GroupSelection(1), lc::kNoErr);
        // A new group goes behind the last object of the layer, so its header is the last live one
        // in the list. The result is -1 when there is no header at all.
        return HeaderKeys().empty() ? -1 : HeaderKeys().back();
    }
    // The keys of the live headers, in order.
    std::vector<std::int32_t> HeaderKeys() const
    {
        std::vector<std::int32_t> out;
        for (const SEGMENT& s : Snapshot(Page()))
            if (GetSegKind(s) == kSegKindGroup && Word40(s) == kGroupHeaderWord && !IsDeleted(s))
                out.push_back(V(s.key));
        return out;
    }
    // The keys of the live records of the page, in order.
    std::vector<std::int32_t> LiveKeys() const
    {
        std::vector<std::int32_t> out;
        for (const SEGMENT& s : Snapshot(Page()))
            if (!IsDeleted(s))
                out.push_back(V(s.key));
        return out;
    }
    // Commits the undo record, as the next command does.
    void Commit()
    {
        // Only the newest record is made final, because after an undo or redo that is the one
        // describing the current state. With an empty log nothing happens, so a test may call this
        // freely. The events sent by the finaliser are recorded as well.
        if (!Log().undos.empty() && Log().undos.back().finalise)
            Log().undos.back().finalise();
        Log().undos.clear();
    }
    void Undo()
    {
        // The record is not taken out of the log: the undo function registers its counterpart
        // behind it. Calling Undo twice therefore undoes the step and then does it again.
        ASSERT_FALSE(Log().undos.empty());
        Log().undos.back().undo();
    }

    PubFixture m_pub;
    // Declared after the publication and so destroyed before it.
    std::unique_ptr<lc::EventRecorder> m_events;
};

// ---- Predicates -------------------------------------------------------------------------------

TEST(GroupPredicates, IsGroupSegmentMarkedWantsMemberAndMark)
{
    // Both bits are needed for a yes. The rows with 0xFFFF show that the other bits neither help
    // nor hinder.
    struct Case {
        std::uint16_t flags2;
        int marked;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, "neither"},
        {kSeg2GroupMember, 0, "member without mark"},
        {kSeg2GroupMark, 0, "mark without member"},
        {kSeg2GroupMember | kSeg2GroupMark, 1, "both"},
        {0xFFFF, 1, "every bit"},
        {static_cast<std::uint16_t>(0xFFFF & ~kSeg2GroupMark), 0, "all but the mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        seg.flags2 = c.flags2;
        // Compared with exactly 1 or 0, so an answer that is merely the masked bits would fail.
        EXPECT_EQ(IsGroupSegmentMarked(&seg), c.marked);
    }
    // A null record counts as not marked.
    EXPECT_EQ(IsGroupSegmentMarked(nullptr), 0);
}

// ---- Grouping ----------------------------------------------------------------------------------

TEST_F(GroupsTest, GroupingTwoObjectsMakesHeaderMembersEnd)
{
    // The list starts as [before, a, b, after] and must become [before, after, H, a, b, E]. The
    // object behind the selection moves in front of the group, and the selected objects keep their
    // order.
    const std::int32_t before = Box(MakeRect(500, 500, 600, 600));
    const std::int32_t a = Box(MakeRect(0, 0, 10, 10), true);
    const std::int32_t b = Box(MakeRect(20, 30, 40, 50), true);
    const std::int32_t after = Box(MakeRect(700, 700, 800, 800));
    // Grouping has to work the bit out again from where the members lie; the checks further down
    // expect it to be clear.
    Change(a, [](SEGMENT* s) { s->flags2 |= kSeg2OnPasteboard; });   // a stale stored bit

    // Passes 0, so a dialog would be allowed. None may appear, because the two objects agree about
    // the shared bit.
    ASSERT_EQ(GroupSelection(0), lc::kNoErr);

    const std::vector<std::int32_t> keys = Keys();
    ASSERT_EQ(keys.size(), 6u);
    const SEGMENT header = Seg(keys[2]);
    const SEGMENT end = Seg(keys[5]);
    // The header goes after the layer's last object, the selection just after it.
    EXPECT_THAT(keys, ElementsAre(before, after, V(header.key), a, b, V(end.key)));
    EXPECT_EQ(GetSegKind(header), kSegKindGroup);
    EXPECT_EQ(Word40(header), kGroupHeaderWord);
    EXPECT_EQ(V(header.groupKey), V(header.key));
    // The two group records are tied by keys and not by distance, so the link survives when
    // records move.
    EXPECT_EQ(V(header.group.reserved32), V(end.key));
    // The header now carries the selection for the group. It does not get kSeg2GroupSelected,
    // which marks the records selected through it.
    EXPECT_TRUE(Has(header, kSegSelected | kSegHandlesShown));
    EXPECT_TRUE(Has2(header, kSeg2GroupMember));
    EXPECT_FALSE(Has2(header, kSeg2GroupSelected));
    // The smallest rectangle around both members: from (0, 0, 10, 10) and (20, 30, 40, 50) come
    // the lower starts 0, 0 and the higher ends 40, 50.
    EXPECT_TRUE(SameShortRect(header.bounds, MakeRect(0, 0, 40, 50)));
    EXPECT_EQ(V(header.wrapMode), 1);
    EXPECT_EQ(V(header.wrapOption), kGroupWrapOption);
    EXPECT_EQ(V(header.attr4), 0);
    EXPECT_EQ(V(header.group.transformRef), -1);
    EXPECT_EQ(V(header.contentKey), -1);
    EXPECT_EQ(V(header.frameKey), -1);
    EXPECT_EQ(V(header.layerKey), 1);

    EXPECT_EQ(GetSegKind(end), kSegKindGroup);
    EXPECT_EQ(Word40(end), kGroupEndWord);
    EXPECT_EQ(V(end.groupKey), V(header.key));
    EXPECT_EQ(V(end.group.reserved32), V(end.key));
    EXPECT_TRUE(Has2(end, kSeg2GroupMember | kSeg2GroupSelected));
    EXPECT_FALSE(IsDeleted(end));
    EXPECT_TRUE(SameShortRect(end.bounds, MakeRect(0, 0, 40, 50)));

    for (const std::int32_t key : {a, b}) {
        SCOPED_TRACE(key);
        const SEGMENT m = Seg(key);
        EXPECT_EQ(V(m.groupKey), V(header.key));
        EXPECT_TRUE(Has2(m, kSeg2GroupMember | kSeg2GroupSelected));
        // The members give up their own selection and handles when the header takes over. Leaving
        // either bit set would make them count as selected inside their own group, a state in
        // which grouping is refused.
        EXPECT_FALSE(Has(m, kSegSelected));
        EXPECT_FALSE(Has(m, kSegHandlesShown));
        EXPECT_FALSE(Has2(m, kSeg2OnPasteboard)) << "the members lie on the page";
        EXPECT_FALSE(Has2(m, kSeg2LeftPage)) << "the members lie on the right page";
    }
    EXPECT_FALSE(Has2(Seg(before), kSeg2GroupMember));
    ExpectSoundLayout(Page());

    // Recording suspended around the finishing, hyperlinks collected before and merged into the
    // new group.
    EXPECT_THAT(Log().calls, ElementsAre("prepare", "suspend", "reset", "merge", "resume"));
    // The value handed out by the prepare double arrives unchanged, together with the key of the
    // new header.
    EXPECT_THAT(Log().merged, ElementsAre(std::make_pair(std::uint32_t{0xABCD}, V(header.key))));
    ASSERT_EQ(Log().undos.size(), 1u);
    EXPECT_EQ(Log().undos[0].kind, kUndoKindGroup);
    EXPECT_EQ(Log().undos[0].stringId, kUndoStringGroup);
    EXPECT_NE(Log().undos[0].undo, nullptr);
    EXPECT_NE(Log().undos[0].finalise, nullptr);
    EXPECT_TRUE(Log().dialogs.empty());
}

TEST_F(GroupsTest, GroupingSendsEventsInOrder)
{
    Box(MakeRect(0, 0, 10, 10), true);
    Box(MakeRect(0, 0, 10, 10), true);
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    // The general notice comes first and carries no data. The stored event follows and describes
    // the new header.
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventGroupsChanged, kEventObjectStored));
    EXPECT_TRUE(m_events->Events()[0].dataWasNull);
    ObjectStoredEvent stored{};
    ASSERT_TRUE(m_events->GetData(1, &stored));
    const std::int32_t header = HeaderKeys().at(0);
    EXPECT_EQ(V(stored.listId), m_pub.PageObjectsId());
    // The index is the header's place after the records have been moved, so a receiver can use it
    // at once.
    EXPECT_EQ(V(stored.index), FSIndexOfId(Page(), header));
    EXPECT_EQ(V(stored.code), kGroupStoredCode);
    EXPECT_EQ(V(stored.key), header);
}

TEST_F(GroupsTest, GroupingObjectsAndAGroupMakesOneGroupOfAllMembers)
{
    // The list is [c, d, inner, a, b, innerEnd] after the first grouping. The second must give one
    // flat group of four members, since a header may not stand inside the run of another.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t d = Box();
    const std::int32_t inner = Group({a, b});
    const std::int32_t innerEnd = Seg(inner).group.reserved32;
    // Makes the first grouping final, as starting the next command would, so that the log then
    // holds only the second one.
    Commit();

    const std::int32_t outer = Group({inner, c, d});
    ASSERT_NE(outer, inner);
    EXPECT_THAT(HeaderKeys(), ElementsAre(outer));
    for (const std::int32_t key : {a, b, c, d}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(V(Seg(key).groupKey), outer);
        EXPECT_TRUE(Has2(Seg(key), kSeg2GroupMember | kSeg2GroupSelected));
    }
    // The old header and end are only marked at this point, which is what allows an undo to bring
    // the inner group back.
    EXPECT_TRUE(IsDeleted(Seg(inner)));
    EXPECT_TRUE(IsDeleted(Seg(innerEnd)));
    // A deleted header that stayed selected would still look like part of the selection.
    EXPECT_FALSE(Has(Seg(inner), kSegSelected));
    ExpectSoundLayout(Page());

    // The old group's records go when the undo record becomes final; its header is announced.
    m_events->Clear();
    Commit();
    EXPECT_EQ(FSIndexOfId(Page(), inner), -1);
    EXPECT_EQ(FSIndexOfId(Page(), innerEnd), -1);
    // Eight records shrink to six: the new header, four members and the new end.
    EXPECT_EQ(Keys().size(), 6u);
    // Two records are removed, but only the header is announced.
    ASSERT_EQ(m_events->Count(kEventGroupSelection), 1u);
    GroupSelectionEvent freed{};
    ASSERT_TRUE(m_events->GetData(0, &freed));
    EXPECT_EQ(V(freed.code), kGroupEventFreed);
    EXPECT_EQ(V(freed.key), inner);
    EXPECT_EQ(V(freed.pos.listId), m_pub.PageObjectsId());
    ExpectSoundLayout(Page());
}

TEST_F(GroupsTest, TheCommandIsRefusedOrDoesNothingWithoutASelectionToGroup)
{
    // After this set-up the list is [lone, group, a, b, end], with the first grouping already
    // final.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t lone = Box();
    const std::int32_t group = Group({a, b});
    Commit();
    // The same selection can give different answers: for a single group the command does nothing
    // when it may ask, and reports the alert when it may not.
    struct Case {
        std::vector<std::int32_t> selected;
        std::int16_t noAsk;
        lc::ErrCode expected;
        const char* what;
    };
    const Case cases[] = {
        {{}, 0, kAlertGroupNotAvailable, "nothing selected"},
        {{}, 1, kAlertGroupNotAvailable, "nothing selected, no asking"},
        {{group}, 0, lc::kNoErr, "a single group: nothing to do"},
        {{group}, 1, kAlertGroupNotAvailable, "a single group, no asking"},
        {{group, a}, 0, kAlertGroupNotAvailable, "a member selected inside its group"},
        {{lone, a}, 1, kAlertGroupNotAvailable, "a member selected inside an unselected group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectOnly({});
        for (const std::int32_t key : c.selected) {
            if (key == group) {
                PUBCONTEXT ctx{};
                GetPubContext(&ctx);
                SEGITER it;
                ASSERT_EQ(SelectGroup(&ctx, &it, group), lc::kNoErr);
            } else {
                // Set after SelectGroup when the group comes first in the row, because SelectGroup
                // clears a member's own selection. The order in the table therefore matters.
                Change(key, [](SEGMENT* s) { Select(s); });
            }
        }
        const std::vector<SEGMENT> was = Snapshot(Page());
        // Clears what the selecting above left behind, so that the checks below concern
        // GroupSelection alone.
        Log().undos.clear();
        m_events->Clear();
        EXPECT_EQ(GroupSelection(c.noAsk), c.expected);
        // A refusal must come before the first write, so even the selection bits have to be the
        // same as before.
        EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
        EXPECT_TRUE(Log().undos.empty());
        EXPECT_TRUE(m_events->Events().empty());
    }
}

TEST_F(GroupsTest, MixedSharedBitAsksOrRefuses)
{
    // Two objects that disagree about kSegCounterpart need a decision. Without asking, the command
    // is refused; with asking, Cancel stops it without an error, the preset sets the bit on the
    // header, and another answer leaves it clear.
    struct Case {
        std::int16_t noAsk;
        std::int16_t answer;
        lc::ErrCode expected;
        bool grouped;
        bool headerShared;
        const char* what;
    };
    const Case cases[] = {
        {1, 0, kAlertGroupMixedStates, false, false, "no asking: refused"},
        {0, kDialogCancel, lc::kNoErr, false, false, "Cancel stops"},
        {0, kGroupDialogKeep, lc::kNoErr, true, true, "the preset answer gives the bit"},
        {0, 1, lc::kNoErr, true, false, "another answer leaves it clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own publication. GroupSelection takes no publication argument, so it
        // works on the current one, and the checks read the result through pub.
        PubFixture pub;
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        Log() = ServiceLog{};
        RegisterRecordingServices();
        Log().dialogAnswer = c.answer;
        // One object with the bit and one without make the selection mixed.
        for (const bool shared : {true, false})
            Edit(pub.PageObjects(), pub.AddObject(pub.PageObjects(), kSegKindBox),
                 [&](SEGMENT* s) {
                     Select(s);
                     if (shared)
                         s->flags |= kSegCounterpart;
                 });
        const std::vector<SEGMENT> was = Snapshot(pub.PageObjects());
        m_events->Clear();
        EXPECT_EQ(GroupSelection(c.noAsk), c.expected);
        if (c.noAsk)
            EXPECT_TRUE(Log().dialogs.empty());
        else
            EXPECT_THAT(Log().dialogs,
                        ElementsAre(std::make_pair(kGroupMixedDialog, kGroupDialogKeep)));
        // The question comes before the hyperlink step, so a refusal or a Cancel must leave the
        // call log empty as well as the records unchanged.
        if (!c.grouped) {
            EXPECT_TRUE(SameRecords(Snapshot(pub.PageObjects()), was));
            EXPECT_TRUE(m_events->Events().empty());
            EXPECT_TRUE(Log().calls.empty()) << "nothing asked of the hyperlinks";
            continue;
        }
        const std::vector<std::int32_t> keys = pub.KeysOf(pub.PageObjects());
        ASSERT_EQ(keys.size(), 4u);
        // The header is the first of the four records, because both objects moved in behind it.
        // Only the header is checked; the members take over its bit when the step becomes final.
        EXPECT_EQ(Has(Read(pub.PageObjects(), keys[0]), kSegCounterpart), c.headerShared);
    }
}

TEST_F(GroupsTest, SharedBitOfAllOrNoneNeedsNoQuestion)
{
    // Asking is allowed here, so an empty dialog log proves that agreement among the objects
    // settles the matter. The header simply takes the common state.
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        PubFixture pub;
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        Log() = ServiceLog{};
        RegisterRecordingServices();
        for (int i = 0; i < 2; ++i)
            Edit(pub.PageObjects(), pub.AddObject(pub.PageObjects(), kSegKindBox),
                 [&](SEGMENT* s) {
                     Select(s);
                     if (shared)
                         s->flags |= kSegCounterpart;
                 });
        ASSERT_EQ(GroupSelection(0), lc::kNoErr);
        EXPECT_TRUE(Log().dialogs.empty());
        const std::int32_t header = pub.KeysOf(pub.PageObjects()).at(0);
        EXPECT_EQ(Has(Read(pub.PageObjects(), header), kSegCounterpart), shared);
    }
}

TEST_F(GroupsTest, HyperContentRefusalStopsGroupingAndUngroupingUnchanged)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    SelectOnly({a, b});
    // The error of the hyperlink side is passed on as it is, and the records must be unchanged
    // although preparing had already begun.
    Log().prepareAnswer = kErrHyperContentRefused;
    std::vector<SEGMENT> was = Snapshot(Page());
    EXPECT_EQ(GroupSelection(0), kErrHyperContentRefused);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
    EXPECT_TRUE(m_events->Events().empty());

    Log().prepareAnswer = lc::kNoErr;
    const std::int32_t group = Group({a, b});
    Commit();
    // Inserted after the grouping, so that only the ungrouping meets a group with a hyperlink.
    Log().withHyperlink.insert(group);
    Log().updateAnswer = kErrHyperContentRefused;
    was = Snapshot(Page());
    m_events->Clear();
    EXPECT_EQ(UngroupSelection(), kErrHyperContentRefused);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
    EXPECT_TRUE(m_events->Events().empty());
    // The earlier Commit emptied this list, so an entry here could only come from the refused
    // command.
    EXPECT_TRUE(Log().undos.empty());

    Log().updateAnswer = lc::kNoErr;
    // The refused attempt left the group selected, so the same call now succeeds without selecting
    // again.
    EXPECT_EQ(UngroupSelection(), lc::kNoErr);
    // Exactly one entry although ungrouping was tried twice: the refused attempt deleted nothing.
    EXPECT_THAT(Log().hyperlinksDeleted, ElementsAre(group));
}

TEST_F(GroupsTest, GroupingAGroupWithAHyperlinkRemovesItsOwn)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t inner = Group({a, b});
    Commit();
    // Only the header's key is marked, not the keys of its members, so the deletion expected below
    // belongs to the group that is taken in.
    Log().withHyperlink.insert(inner);
    Group({inner, c});
    EXPECT_THAT(Log().hyperlinksDeleted, ElementsAre(inner));
}

// ---- Ungrouping -----------------------------------------------------------------------------

TEST_F(GroupsTest, UngroupingSelectsTheFormerMembers)
{
    // Grouping leaves the new group selected, so the ungrouping below needs no selecting of its
    // own.
    const std::int32_t a = Box(MakeRect(0, 0, 10, 10));
    const std::int32_t b = Box(MakeRect(20, 20, 30, 30));
    const std::int32_t group = Group({a, b});
    const std::int32_t end = Seg(group).group.reserved32;
    Commit();
    m_events->Clear();
    // Taken before the command, because the event must name the place the header had. Ungrouping
    // only marks the header, so the place is still valid when the event is sent.
    const std::int32_t headerIndex = FSIndexOfId(Page(), group);

    ASSERT_EQ(UngroupSelection(), lc::kNoErr);

    for (const std::int32_t key : {a, b}) {
        SCOPED_TRACE(key);
        const SEGMENT m = Seg(key);
        EXPECT_TRUE(Has(m, kSegSelected | kSegHandlesShown));
        // Both signs of membership are removed and the objects get back a selection of their own,
        // the reverse of what grouping did to them.
        EXPECT_EQ(V(m.groupKey), -1);
        EXPECT_FALSE(Has2(m, kSeg2GroupMember));
        EXPECT_FALSE(Has2(m, kSeg2GroupSelected));
    }
    EXPECT_TRUE(IsDeleted(Seg(group)));
    // The selection moves from the header to the members, so it must not remain on the deleted
    // header.
    EXPECT_FALSE(Has(Seg(group), kSegSelected));
    EXPECT_TRUE(IsDeleted(Seg(end)));
    EXPECT_FALSE(Has2(Seg(end), kSeg2GroupMember));
    ExpectSoundLayout(Page());

    // The event naming the dissolved group precedes the general notice.
    EXPECT_THAT(m_events->EventNumbers(), ElementsAre(kEventGroupSelection, kEventGroupsChanged));
    GroupSelectionEvent ungrouped{};
    ASSERT_TRUE(m_events->GetData(0, &ungrouped));
    EXPECT_EQ(V(ungrouped.code), kGroupEventUngrouped);
    EXPECT_EQ(V(ungrouped.key), group);
    EXPECT_EQ(V(ungrouped.pos.listId), m_pub.PageObjectsId());
    EXPECT_EQ(V(ungrouped.pos.index), headerIndex);
    EXPECT_NE(V(ungrouped.pos.state), 0);
    ASSERT_EQ(Log().undos.size(), 1u);
    EXPECT_EQ(Log().undos[0].kind, kUndoKindUngroup);
    EXPECT_EQ(Log().undos[0].stringId, kUndoStringUngroup);
    // A lower bound: the page-wide text wrap must be recomputed, but the number of times is left
    // open.
    EXPECT_GE(Log().wrapRecomputed, 1);

    // The header's and the end record's places go when the undo record becomes final.
    Commit();
    // Only now do the records of the group leave the list, and the two objects remain in their
    // order.
    EXPECT_THAT(Keys(), ElementsAre(a, b));
}

TEST_F(GroupsTest, UngroupingLeavesKeptObjectsUnselectedUnlessTheStateRecordSays)
{
    // The same two objects are used for both settings, so the view option alone explains the
    // difference for the non-printing one. The plain object is selected again in both.
    for (const bool selectKept : {false, true}) {
        SCOPED_TRACE(selectKept);
        PubFixture pub;
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        Log() = ServiceLog{};
        RegisterRecordingServices();
        {
            // The inner braces end this change object before the commands below run.
            CurrentPubChange g;
            g->settings.options916 = selectKept ? kViewNonPrintingShown : 0;
        }
        const std::int32_t kept = pub.AddObject(pub.PageObjects(), kSegKindBox);
        const std::int32_t plain = pub.AddObject(pub.PageObjects(), kSegKindBox);
        Edit(pub.PageObjects(), kept, [](SEGMENT* s) {
            Select(s);
            s->flags2 |= kSeg2NonPrinting;
        });
        Edit(pub.PageObjects(), plain, [](SEGMENT* s) { Select(s); });
        ASSERT_EQ(GroupSelection(1), lc::kNoErr);
        ASSERT_EQ(UngroupSelection(), lc::kNoErr);
        EXPECT_EQ(Has(Read(pub.PageObjects(), kept), kSegSelected), selectKept);
        EXPECT_TRUE(Has(Read(pub.PageObjects(), plain), kSegSelected));
    }
}

TEST_F(GroupsTest, UngroupingWithoutASelectedGroupChangesNothing)
{
    // A loose selected object is not a group. The command then succeeds without an undo record, so
    // the step that could be undone before remains the latest one.
    Box(MakeRect(0, 0, 10, 10), true);
    const std::vector<SEGMENT> was = Snapshot(Page());
    EXPECT_EQ(UngroupSelection(), lc::kNoErr);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
    EXPECT_TRUE(m_events->Events().empty());
    EXPECT_TRUE(Log().undos.empty());
}

// ---- Frames as members -----------------------------------------------------------------------

TEST_F(GroupsTest, AFramesContentFollowsItIntoAndOutOfTheGroup)
{
    // The content of a frame is a record in another list. It has to follow its frame through
    // grouping and ungrouping, or the two would disagree about the group.
    const auto [frame, content] = m_pub.AddFrame(Page(), kSegKindImage);
    const std::int32_t other = Box();
    // The selection helpers change the page record only, so the content's note that its holder is
    // selected is set by hand.
    Edit(m_pub.FrameContents(), content,
         [](SEGMENT* s) { s->frameFlags |= kFrameHolderSelected; });
    const std::int32_t group = Group({frame, other});
    SEGMENT c = Read(m_pub.FrameContents(), content);
    EXPECT_EQ(V(c.groupKey), group);
    EXPECT_TRUE(Has2(c, kSeg2GroupMember | kSeg2GroupSelected));
    // The frame is no longer selected itself, since the group is, and the content has to say the
    // same. Ungrouping selects the frame again and sets the bit again.
    EXPECT_EQ(V(c.frameFlags) & kFrameHolderSelected, 0);
    Commit();

    ASSERT_EQ(UngroupSelection(), lc::kNoErr);
    c = Read(m_pub.FrameContents(), content);
    EXPECT_EQ(V(c.groupKey), -1);
    EXPECT_FALSE(Has2(c, kSeg2GroupMember));
    EXPECT_NE(V(c.frameFlags) & kFrameHolderSelected, 0);
}

// ---- Bounds ------------------------------------------------------------------------------

TEST_F(GroupsTest, AGroupWhoseMembersWereAllDeletedLosesItsEndRecord)
{
    // Two groups are made so that the second shows that a group with live members is left alone.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t kept1 = Box();
    const std::int32_t kept2 = Box();
    const std::int32_t emptied = Group({a, b});
    const std::int32_t kept = Group({kept1, kept2});
    Commit();
    const std::int32_t end = Seg(emptied).group.reserved32;
    // Marks the members as a deletion would, without touching the group records, so the group is
    // left with no live member.
    for (const std::int32_t key : {a, b})
        Change(key, [](SEGMENT* s) { s->flags |= kSegDeleted; });
    Log().wrapRecomputed = 0;

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool changed = false;
    ASSERT_EQ(UpdateGroupBounds(&ctx, 1, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    const SEGMENT e = Seg(end);
    EXPECT_TRUE(IsDeleted(e));
    EXPECT_FALSE(Has2(e, kSeg2GroupSelected));
    EXPECT_TRUE(Has2(e, kSeg2RememberedSelection));
    EXPECT_EQ(V(e.flags) & 0x0F00, 0);
    // A live header now stands without a live end record, so ExpectSoundLayout would not hold here
    // and is not called.
    EXPECT_FALSE(IsDeleted(Seg(emptied))) << "an undone deletion brings the members back";
    EXPECT_FALSE(IsDeleted(Seg(Seg(kept).group.reserved32)));
    // One recomputation for the whole call, although two groups were looked at.
    EXPECT_EQ(Log().wrapRecomputed, 1);

    // Nothing changes the second time.
    ASSERT_EQ(UpdateGroupBounds(&ctx, 1, &changed), lc::kNoErr);
    // A repeated call has to settle: the end record that is already deleted does not count as a
    // change again.
    EXPECT_FALSE(changed);
    EXPECT_EQ(Log().wrapRecomputed, 1);
    EXPECT_TRUE(IsDeleted(Seg(end)));
}

TEST_F(GroupsTest, TheEndRecordFollowsTheMembersBoundsAndTheHeaderKeepsItsOwn)
{
    const std::int32_t a = Box(MakeRect(0, 0, 10, 10));
    const std::int32_t b = Box(MakeRect(20, 20, 30, 30));
    const std::int32_t group = Group({a, b});
    const std::int32_t end = Seg(group).group.reserved32;
    // Enlarges one member directly, so the stored bounds of the end record are out of date. The
    // new extent is (0, 0, 90, 95), from the starts of a and the ends of b.
    Change(b, [](SEGMENT* s) { s->bounds = MakeRect(20, 20, 90, 95); });
    Log().invalidated.clear();

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool changed = false;
    ASSERT_EQ(UpdateGroupBounds(&ctx, 1, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(SameShortRect(Seg(end).bounds, MakeRect(0, 0, 90, 95)));
    // Updating touches the end record only. The header keeps (0, 0, 30, 30), the extent from when
    // the group was made, so the two records may differ from now on.
    EXPECT_TRUE(SameShortRect(Seg(group).bounds, MakeRect(0, 0, 30, 30)));
    // The end record is invalidated twice in one update; the log keeps keys only, not the areas.
    EXPECT_EQ(std::count(Log().invalidated.begin(), Log().invalidated.end(), end), 2);

    ASSERT_EQ(UpdateGroupBounds(&ctx, 1, &changed), lc::kNoErr);
    EXPECT_FALSE(changed);

    // Through RecalcGroupBounds directly: a copied header (a fresh key, the old one as group
    // key) gives its members and its end record its key.
    const std::int32_t fresh = group;   // the header's key stays; the others take a stale one
    // The members, the end record and the header all get the same key, one that names no record
    // here. Afterwards each of them must carry the header's own key.
    for (const std::int32_t key : {a, b, end})
        Change(key, [](SEGMENT* s) { s->groupKey = 424242; });
    Change(group, [](SEGMENT* s) { s->groupKey = 424242; });
    SEGITER it;
    ASSERT_EQ(RecalcGroupBounds(&it, &ctx, group, end, &changed, 0), lc::kNoErr);
    for (const std::int32_t key : {a, b, end, group})
        EXPECT_EQ(V(Seg(key).groupKey), fresh) << key;
    ExpectSoundLayout(Page());
}

TEST_F(GroupsTest, RecalcAndFinishRefuseKeysThatMakeNoGroup)
{
    // The list becomes [g1, a, b, e1, g2, c, d, e2]. Pairing g2 with e1 therefore puts the end
    // before the header, while g1 with e2 has the right order but records of two groups.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t d = Box();
    const std::int32_t g1 = Group({a, b});
    const std::int32_t g2 = Group({c, d});
    Commit();
    // The end keys are read from the headers, as the link between the records is stored there.
    const std::int32_t e1 = Seg(g1).group.reserved32;
    const std::int32_t e2 = Seg(g2).group.reserved32;
    struct Case {
        std::int32_t header;
        std::int32_t end;
        const char* what;
    };
    const Case cases[] = {
        {a, e1, "the header is a box"},
        {g1, b, "the end is a box"},
        {g1, g1, "the header as its own end"},
        {g2, e1, "an end record before the header"},
        {g1, e2, "the end record of another group"},
        {-1, e1, "no header"},
        {999999, e1, "an unknown key"},
    };
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken again for each row, so a row that changed the list would be named by its own
        // trace.
        const std::vector<SEGMENT> was = Snapshot(Page());
        SEGITER it;
        SEGPOS pos{};
        EXPECT_EQ(FinishGroup(&ctx, &it, c.header, c.end, &pos, false, false, 0, false),
                  lc::kErrRefused);
        // Starts as true to prove that a refusal also writes the result, and writes false.
        bool changed = true;
        EXPECT_EQ(RecalcGroupBounds(&it, &ctx, c.header, c.end, &changed, 0), lc::kErrRefused);
        EXPECT_FALSE(changed);
        EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
    }
}

// ---- Undo ------------------------------------------------------------------------------------

TEST_F(GroupsTest, UndoingAGroupBringsBackTheGroupsItTookInAndRedoMakesItAgain)
{
    // The steps are: group, undo, redo, undo, make final. It shows that a step becomes final in
    // the state it was left in, done or undone.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t inner = Group({a, b});
    const std::int32_t innerEnd = Seg(inner).group.reserved32;
    Commit();
    const std::int32_t outer = Group({inner, c});
    const std::int32_t outerEnd = Seg(outer).group.reserved32;

    // Undoing swaps the live records: the outer header and end are marked deleted, and those of
    // the inner group come back under their old keys.
    Undo();
    EXPECT_THAT(HeaderKeys(), ElementsAre(inner));
    EXPECT_TRUE(IsDeleted(Seg(outer)));
    EXPECT_TRUE(IsDeleted(Seg(outerEnd)));
    EXPECT_FALSE(IsDeleted(Seg(innerEnd)));
    // The selection returns to what it was before the command: the inner group and c, with the
    // members selected through their header only.
    EXPECT_TRUE(Has(Seg(inner), kSegSelected));
    for (const std::int32_t key : {a, b}) {
        EXPECT_EQ(V(Seg(key).groupKey), inner);
        EXPECT_TRUE(Has2(Seg(key), kSeg2GroupMember | kSeg2GroupSelected));
        EXPECT_FALSE(Has(Seg(key), kSegSelected));
    }
    EXPECT_TRUE(Has(Seg(c), kSegSelected));
    EXPECT_EQ(V(Seg(c).groupKey), -1);
    ExpectSoundLayout(Page());
    ASSERT_EQ(Log().undos.size(), 2u);
    // Undoing offers its reverse under the next string id; the redo goes back to the first id.
    EXPECT_EQ(Log().undos[1].stringId, kUndoStringGroup + 1);

    Undo();   // redo
    EXPECT_THAT(HeaderKeys(), ElementsAre(outer));
    for (const std::int32_t key : {a, b, c})
        EXPECT_EQ(V(Seg(key).groupKey), outer);
    // The redo uses the same outer header again and makes no new one, so keys noted earlier stay
    // valid.
    EXPECT_TRUE(IsDeleted(Seg(inner)));
    ExpectSoundLayout(Page());
    ASSERT_EQ(Log().undos.size(), 3u);
    EXPECT_EQ(Log().undos[2].stringId, kUndoStringGroup);

    Undo();
    Commit();   // undone and final: the new group's records go
    // In the undone state the outer records are the ones to be removed, and the inner group stays.
    // Had the step been left done, the inner records would have gone.
    EXPECT_EQ(FSIndexOfId(Page(), outer), -1);
    EXPECT_EQ(FSIndexOfId(Page(), outerEnd), -1);
    EXPECT_THAT(HeaderKeys(), ElementsAre(inner));
    ExpectSoundLayout(Page());
}

TEST_F(GroupsTest, UndoingAnUngroupMakesTheGroupAgainAndRedoTakesItApart)
{
    // The mirror of the grouping case: undoing an ungroup makes the group again, and the redo
    // takes it apart.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t group = Group({a, b});
    Commit();
    ASSERT_EQ(UngroupSelection(), lc::kNoErr);

    Undo();
    // The group comes back with the same key, because its header was only marked deleted in the
    // meantime.
    EXPECT_THAT(HeaderKeys(), ElementsAre(group));
    EXPECT_TRUE(Has(Seg(group), kSegSelected));
    for (const std::int32_t key : {a, b}) {
        EXPECT_EQ(V(Seg(key).groupKey), group);
        EXPECT_FALSE(Has(Seg(key), kSegSelected));
    }
    ExpectSoundLayout(Page());
    ASSERT_EQ(Log().undos.size(), 2u);
    EXPECT_EQ(Log().undos[1].stringId, kUndoStringUngroup + 1);

    Undo();   // redo
    EXPECT_TRUE(HeaderKeys().empty());
    EXPECT_TRUE(Has(Seg(a), kSegSelected));
    ASSERT_EQ(Log().undos.size(), 3u);
    EXPECT_EQ(Log().undos[2].stringId, kUndoStringUngroup);
    Commit();
    // Made final after the redo, so the group is gone and its header and end leave the list.
    EXPECT_THAT(Keys(), ElementsAre(a, b));
}

TEST_F(GroupsTest, TheFinaliserGivesSelectedMembersTheirHeadersSharedBit)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t group = Group({a, b});
    // Set on the header alone while the grouping is still pending. The members must not need a
    // command of their own to receive it; the finaliser copies it to them.
    Change(group, [](SEGMENT* s) { s->flags |= kSegCounterpart; });
    Commit();
    EXPECT_TRUE(Has(Seg(a), kSegCounterpart));
    EXPECT_TRUE(Has(Seg(b), kSegCounterpart));
}

// The press whose commit runs the finaliser names its object by place; the deleted records
// the finaliser takes out before that place move it up, for the kinds that name a page object.
TEST_F(GroupsTest, TheFinaliserKeepsThePressOnTheObjectItHit)
{
    // Static so that the lambda below can read it without a capture.
    static LayoutEvent* committing = nullptr;
    const ToolsServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    // Copies the table now registered and changes one entry, so the recording doubles of the
    // fixture stay in force.
    ToolsServices tools = *registered;
    tools.commitContext = []() -> void* { return committing; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    // The list a hit names decides first: a place in another list stays as it is even for a kind
    // that names a page object. On the page list the kind decides.
    struct Case {
        std::uint16_t kind;
        bool otherList;
        bool lowered;
    } cases[] = {
        {kHitBody, false, true},          {kHitHandle, false, true},
        {kHitSelectedBody, false, true},  {kHitWrapEdge, false, true},
        {kHitWrapVertex, false, true},    {kHitInline, false, true},
        {kHitNothing, false, false},      {kHitGuide, false, false},
        {kHitInlineHandle, false, false}, {kHitBody, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // In the first round grouping gives [gone1, gone2, hit, H, first, second, E]. The hit
        // object is at index 2 and moves to 0 when the two deleted records go. Later rounds start
        // with the groups and boxes of the earlier ones in front, so the index differs but the
        // step of 2 does not.
        const std::int32_t first = Box();
        const std::int32_t second = Box();
        const std::int32_t gone1 = Box();
        const std::int32_t gone2 = Box();
        const std::int32_t hit = Box();
        // Leaves a pending step, so that Commit has a finaliser to run.
        Group({first, second});
        for (const std::int32_t key : {gone1, gone2})
            Change(key, [](SEGMENT* s) { s->flags |= kSegDeleted; });
        const std::int32_t at = FSIndexOfId(Page(), hit);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        LayoutEvent event{};
        event.kind = c.kind;
        // Adding 1 to the page list's id names a different list, one in which the removals on the
        // page have no effect.
        event.pos = SEGPOS{static_cast<std::int16_t>(ctx.pageListId + (c.otherList ? 1 : 0)), at, 0};
        committing = &event;
        Commit();
        // The event lives in this loop only, so the pointer is cleared before it goes out of
        // scope.
        committing = nullptr;
        EXPECT_EQ(FSIndexOfId(Page(), gone1), -1);
        EXPECT_EQ(FSIndexOfId(Page(), hit), at - 2);
        const std::int32_t index = event.pos.index;   // packed: copied, not bound
        EXPECT_EQ(index, c.lowered ? at - 2 : at);
    }
}

// ---- Selecting -------------------------------------------------------------------------------

TEST_F(GroupsTest, SelectingAndDeselectingAGroup)
{
    const std::int32_t a = Box(MakeRect(0, 0, 10, 10));
    const std::int32_t b = Box(MakeRect(5, 5, 50, 60));
    const std::int32_t group = Group({a, b});
    Commit();
    const std::int32_t end = Seg(group).group.reserved32;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Grouping left the group selected, so the test starts from the opposite state.
    ASSERT_EQ(DeselectGroup(&ctx, group), lc::kNoErr);
    EXPECT_FALSE(Has(Seg(group), kSegSelected));
    EXPECT_FALSE(Has2(Seg(a), kSeg2GroupSelected));
    // Deselecting ends the selection through the group and not the membership.
    EXPECT_TRUE(Has2(Seg(a), kSeg2GroupMember));
    EXPECT_FALSE(Has2(Seg(end), kSeg2GroupSelected));

    // A member selected on its own, handles shown, joins the group's selection.
    Change(a, [](SEGMENT* s) { Select(s); });
    // A wrong extent, so that the check below can tell whether selecting works the bounds out
    // again. The members give (0, 0, 50, 60).
    Change(end, [](SEGMENT* s) { s->bounds = MakeRect(0, 0, 1, 1); });
    Log().handlesErased = 0;
    SEGITER it;
    ASSERT_EQ(SelectGroup(&ctx, &it, group), lc::kNoErr);
    EXPECT_TRUE(Has(Seg(group), kSegSelected | kSegHandlesShown));
    EXPECT_FALSE(Has(Seg(a), kSegSelected));
    EXPECT_FALSE(Has(Seg(a), kSegHandlesShown));
    // Only member a had handles of its own on show, so only its handles are taken away.
    EXPECT_EQ(Log().handlesErased, 1);
    EXPECT_TRUE(Has2(Seg(b), kSeg2GroupMember | kSeg2GroupSelected));
    EXPECT_TRUE(Has2(Seg(end), kSeg2GroupSelected));
    EXPECT_TRUE(SameShortRect(Seg(end).bounds, MakeRect(0, 0, 50, 60)));
    ExpectSoundLayout(Page());

    // A key that is not a header, an unknown key and a null context are refused before a record is
    // touched.
    const std::vector<SEGMENT> was = Snapshot(Page());
    EXPECT_EQ(SelectGroup(&ctx, &it, a), lc::kErrRefused);
    EXPECT_EQ(DeselectGroup(&ctx, 999999), lc::kErrRefused);
    EXPECT_EQ(SelectGroup(nullptr, &it, group), lc::kErrRefused);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
}

// ---- Damaged lists ---------------------------------------------------------------------------

// A group whose records were damaged: its header (at index 1 of [x, H, m1, m2, E, y]) and what
// was done to it.
enum class Damage { NoEnd, NoHeader, MemberOfNoGroup, EndBeforeHeader };

TEST_F(GroupsTest, DamagedGroupsAreWalkedWithoutHarm)
{
    // Each kind of damage breaks one rule that ExpectSoundLayout states. The commands must still
    // return, leave strangers alone, and allow the objects to be grouped again into a sound list.
    struct Case {
        Damage damage;
        const char* what;
    };
    const Case cases[] = {
        {Damage::NoEnd, "a header without its end record"},
        {Damage::NoHeader, "an end record without its header"},
        {Damage::MemberOfNoGroup, "a member whose group key names no header"},
        {Damage::EndBeforeHeader, "the end record before the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PubFixture pub;
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        Log() = ServiceLog{};
        RegisterRecordingServices();
        const HSTORELIST page = pub.PageObjects();
        const std::int32_t x = pub.AddObject(page, kSegKindBox);
        const std::int32_t m1 = pub.AddObject(page, kSegKindBox);
        const std::int32_t m2 = pub.AddObject(page, kSegKindBox);
        const std::int32_t y = pub.AddObject(page, kSegKindBox);
        for (const std::int32_t key : {m1, m2})
            Edit(page, key, [](SEGMENT* s) { Select(s); });
        ASSERT_EQ(GroupSelection(1), lc::kNoErr);
        std::vector<std::int32_t> keys = pub.KeysOf(page);
        ASSERT_EQ(keys.size(), 6u);   // x, y, H, m1, m2, E
        const std::int32_t header = keys[2];
        const std::int32_t end = keys[5];
        switch (c.damage) {
        case Damage::NoEnd:
            // Removes the element itself. A deletion mark would not do, as deleted records can
            // still be found by their key.
            ASSERT_EQ(DeleteListElementAt(page, end), lc::kNoErr);
            break;
        case Damage::NoHeader:
            ASSERT_EQ(DeleteListElementAt(page, header), lc::kNoErr);
            break;
        case Damage::MemberOfNoGroup:
            // No record has this key. The member is also moved out of its old place, so neither
            // its key nor its neighbours tie it to the group.
            Edit(page, m2, [](SEGMENT* s) { s->groupKey = 777777; });
            ASSERT_EQ(FSChangeElements(page, 3, FSIndexOfId(page, m2), 1, 0, 0), lc::kNoErr);
            break;
        case Damage::EndBeforeHeader:
            // The header still names this record as its end, but a walk forward from the header no
            // longer meets it.
            ASSERT_EQ(FSChangeElements(page, 3, FSIndexOfId(page, end), 1, 0, 0), lc::kNoErr);
            break;
        }
        // z, a stranger after the damage, is never taken into a group.
        const std::int32_t z = pub.AddObject(page, kSegKindBox);
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it;
        bool changed = false;
        // Runs the walks over the damaged list one after another. Each has to end and report
        // success, and what one changes is the input of the next.
        EXPECT_EQ(UpdateGroupBounds(&ctx, 1, &changed), lc::kNoErr);
        lc::IgnoreCode(SelectGroup(&ctx, &it, header), "refused where the header is gone");
        EXPECT_EQ(RefreshGroups(&ctx, nullptr, 2), lc::kNoErr);
        EXPECT_EQ(GatherGroupMembers(1), lc::kNoErr);
        EXPECT_EQ(SetGroupLeftPageBits(pub.Store(), pub.PageObjectsId()), lc::kNoErr);
        // The answer depends on the damage, so it is not checked; the call only has to return.
        static_cast<void>(CanGroupOrUngroup(kQueryCanGroup, 0));
        EXPECT_EQ(RememberSelection(), lc::kNoErr);
        EXPECT_EQ(RestoreRememberedSelection(), lc::kNoErr);
        // None of the walks may pull a neighbour into the broken group, wherever its missing end
        // would have been.
        for (const std::int32_t key : {x, y, z}) {
            EXPECT_EQ(V(Read(page, key).groupKey), -1) << key;
            EXPECT_FALSE(Has2(Read(page, key), kSeg2GroupMember)) << key;
        }

        // Taking apart what is left and grouping everything again gives a sound list.
        lc::IgnoreCode(UngroupSelection(), "whatever is selected");
        for (const std::int32_t key : pub.KeysOf(page))
            Edit(page, key, [](SEGMENT* s) {
                // Only real objects are selected. Group records left over from the damage are for
                // the commands to sort out.
                if (GetSegKind(*s) != kSegKindGroup)
                    Select(s);
            });
        EXPECT_EQ(GroupSelection(1), lc::kNoErr);
        ASSERT_FALSE(Log().undos.empty());
        // Removes the records that were only marked deleted, so the checks see the list that would
        // be kept.
        Log().undos.back().finalise();
        EXPECT_EQ(RefreshGroups(&ctx, nullptr, 1), lc::kNoErr);
        ExpectSoundLayout(page);
        // The strangers were selected too, so this time they belong in the new group along with m1
        // and m2.
        for (const std::int32_t key : {x, m1, m2, y, z})
            EXPECT_TRUE(Has2(Read(page, key), kSeg2GroupMember)) << key;
    }
}

TEST_F(GroupsTest, AHeaderWithoutEndOwnsOnlyTheRecordsThatCarryItsKey)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t group = Group({a, b});
    Commit();
    const std::int32_t end = Seg(group).group.reserved32;
    ASSERT_EQ(DeleteListElementAt(Page(), end), lc::kNoErr);
    // The list is now [group, a, b, stranger]. With the end record gone, only the group keys show
    // that the run stops after b.
    const std::int32_t stranger = Box();   // after the header's members
    Change(stranger, [](SEGMENT* s) { s->bounds = MakeRect(-9000, -9000, -8000, -8000); });

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    ASSERT_EQ(SelectGroup(&ctx, &it, group), lc::kNoErr);
    EXPECT_EQ(V(Seg(stranger).groupKey), -1);
    EXPECT_FALSE(Has2(Seg(stranger), kSeg2GroupSelected));
    EXPECT_TRUE(Has2(Seg(b), kSeg2GroupSelected));

    // Ungrouping has to find the same limit as selecting did, so the stranger is not selected as a
    // former member.
    ASSERT_EQ(UngroupSelection(), lc::kNoErr);
    EXPECT_TRUE(Has(Seg(a), kSegSelected));
    EXPECT_TRUE(Has(Seg(b), kSegSelected));
    EXPECT_FALSE(Has(Seg(stranger), kSegSelected));
}

TEST_F(GroupsTest, TheNewHeaderNeverLandsInsideAnotherGroup)
{
    // The layer's last object is a member of an unselected group whose end record was left in
    // another layer: its insertion index lies inside that group.
    const std::int32_t m1 = Box();
    const std::int32_t m2 = Box();
    const std::int32_t other = Group({m1, m2});
    Commit();
    const std::int32_t otherEnd = Seg(other).group.reserved32;
    // The end record no longer counts for the layer of its group, which makes m2 the last object
    // there. Inserting behind m2 would put the new group between m2 and otherEnd.
    Change(otherEnd, [](SEGMENT* s) { s->layerKey = 7; });
    SelectOnly({});
    // Two selected objects before the group in the list.
    std::uint8_t* p = nullptr;
    // Box adds at the end of the list, so the two objects that must stand before the group are
    // inserted at index 0 by hand.
    ASSERT_EQ(FSInsertElements(Page(), 0, 2, 0, &p), lc::kNoErr);
    const std::vector<std::int32_t> keys = Keys();
    const std::int32_t s1 = keys[0];
    const std::int32_t s2 = keys[1];
    // Gives the inserted records what a loose object needs: a kind, bounds, keys of -1 for no
    // group, content or frame, and the layer of the other members.
    for (const std::int32_t key : {s1, s2})
        Change(key, [](SEGMENT* s) {
            SetSegKind(s, kSegKindBox);
            s->bounds = MakeRect(0, 0, 5, 5);
            s->groupKey = -1;
            s->contentKey = -1;
            s->frameKey = -1;
            s->layerKey = 1;
            Select(s);
        });
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    const std::vector<std::int32_t> headers = HeaderKeys();
    ASSERT_EQ(headers.size(), 2u);
    // The new header may come first or second in the list, so it is recognised as the one that is
    // not the old group.
    const std::int32_t made = headers[0] == other ? headers[1] : headers[0];
    // The new group lies entirely in front of the old one, whose four records stay together in
    // their order.
    EXPECT_THAT(Keys(), ElementsAre(made, s1, s2, V(Seg(made).group.reserved32), other, m1, m2,
                                    otherEnd));
    ExpectSoundLayout(Page());
}

TEST_F(GroupsTest, ASelectedMemberOfNoGroupIsGroupedLikeAnyObject)
{
    const std::int32_t a = Box(MakeRect(0, 0, 10, 10), true);
    const std::int32_t b = Box(MakeRect(0, 0, 10, 10), true);
    // A member bit with a key that names no header. Taken at its word, the object would count as a
    // member selected inside a group, and grouping would be refused.
    Change(a, [](SEGMENT* s) {
        s->flags2 |= kSeg2GroupMember;
        s->groupKey = 31337;
    });
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    const std::int32_t group = HeaderKeys().at(0);
    EXPECT_EQ(V(Seg(a).groupKey), group);
    EXPECT_EQ(V(Seg(b).groupKey), group);
    ExpectSoundLayout(Page());
}

// ---- Sequences --------------------------------------------------------------------------------

TEST_F(GroupsTest, NoSequenceOfCommandsNestsGroupsOrLosesAnObject)
{
    // Runs commands in random order on one page and checks the shape of the list after each step.
    // Twelve boxes allow several groups and loose objects to exist side by side.
    constexpr int kObjects = 12;
    for (int i = 0; i < kObjects; ++i)
        Box(MakeRect(static_cast<std::int16_t>(i * 10), 0, static_cast<std::int16_t>(i * 10 + 5),
                     5));
    // The keys that must be live after each step, since none of the commands may delete an object.
    const std::set<std::int32_t> objects = [&] {
        const std::vector<std::int32_t> k = Keys();
        return std::set<std::int32_t>(k.begin(), k.end());
    }();
    // Thirty runs of 25 steps. The seeds are fixed and mt19937 gives the same sequence everywhere,
    // so a failure can be repeated. The page is not rebuilt between seeds: each run starts from
    // the list the previous one left.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        for (int step = 0; step < 25; ++step) {
            // Actions 0 to 2 group, 3 and 4 ungroup, 5 gathers, 6 undoes and 7 updates the bounds,
            // so grouping is tried most often.
            const int action = static_cast<int>(rng() % 8);
            SCOPED_TRACE(testing::Message() << "step " << step << " action " << action);
            // A new command makes the pending step final, while an undo needs it still pending.
            // Two undos in a row thus undo and redo the same step.
            if (action != 6)
                Commit();
            if (action <= 2) {
                // Select a few top-level items: loose objects and groups; now and then a
                // member inside its group too.
                std::vector<std::int32_t> choice;
                for (const SEGMENT& s : Snapshot(Page())) {
                    // Keeps about one live record in three. A member then needs a further chance
                    // of one in six, so about one member in eighteen is chosen, which keeps
                    // refused groupings from dominating.
                    if (IsDeleted(s) || rng() % 3 != 0)
                        continue;
                    const bool header =
                        GetSegKind(s) == kSegKindGroup && Word40(s) == kGroupHeaderWord;
                    const bool loose = GetSegKind(s) != kSegKindGroup && V(s.groupKey) == -1;
                    const bool member = GetSegKind(s) != kSegKindGroup && !loose;
                    if (header || loose || (member && rng() % 6 == 0))
                        choice.push_back(V(s.key));
                }
                SelectOnly({});
                PUBCONTEXT ctx{};
                GetPubContext(&ctx);
                for (const std::int32_t key : choice) {
                    // The choice follows the list, where a header precedes its members, so a
                    // member's own selection is set after SelectGroup and is not cleared by it.
                    if (GetSegKind(Seg(key)) == kSegKindGroup) {
                        SEGITER it;
                        ASSERT_EQ(SelectGroup(&ctx, &it, key), lc::kNoErr);
                    } else {
                        Change(key, [](SEGMENT* s) { Select(s); });
                    }
                }
                const lc::ErrCode err = GroupSelection(static_cast<std::int16_t>(rng() % 2));
                // Random selections may be empty or hold a member inside its group, so the alert
                // is a proper answer here. Other errors are not.
                EXPECT_TRUE(err == lc::kNoErr || err == kAlertGroupNotAvailable) << err;
            } else if (action <= 4) {
                EXPECT_EQ(UngroupSelection(), lc::kNoErr);
            } else if (action == 5) {
                EXPECT_EQ(GatherGroupMembers(static_cast<std::int16_t>(rng() % 2)), lc::kNoErr);
            } else if (action == 6) {
                // The log is empty when the last command changed nothing or registered no step,
                // and then there is nothing to undo.
                if (!Log().undos.empty())
                    Log().undos.back().undo();
            } else {
                PUBCONTEXT ctx{};
                GetPubContext(&ctx);
                // Passing null shows that a caller who does not need the result may leave it out.
                EXPECT_EQ(UpdateGroupBounds(&ctx, 1, nullptr), lc::kNoErr);
            }
            ExpectSoundLayout(Page());
            // Group records are left out, as their number changes with each command; only the
            // objects have to stay the same.
            std::set<std::int32_t> live;
            for (const SEGMENT& s : Snapshot(Page()))
                if (!IsDeleted(s) && GetSegKind(s) != kSegKindGroup)
                    live.insert(V(s.key));
            ASSERT_EQ(live, objects);
            // Stops at the first bad step, because the steps after it would only report the same
            // damage again.
            if (HasFatalFailure() || HasNonfatalFailure())
                return;
        }
    }
}

// ---- Keeping groups consistent ------------------------------------------------------------

TEST_F(GroupsTest, GatheringMovesSelectedMembersInsideTheirGroup)
{
    // Starts from [group, a, b, c, d, end], with a and c to be moved.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t d = Box();
    const std::int32_t group = Group({a, b, c, d});
    Commit();
    const std::int32_t end = Seg(group).group.reserved32;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Needed because members of a selected group are not moved, as the last part of this test
    // shows.
    ASSERT_EQ(DeselectGroup(&ctx, group), lc::kNoErr);
    Change(a, [](SEGMENT* s) { Select(s); });
    Change(c, [](SEGMENT* s) { Select(s); });

    ASSERT_EQ(GatherGroupMembers(1), lc::kNoErr);
    // With 1 the selected members go to the end of the run, just before the end record. Their
    // order among themselves and that of the others is kept.
    EXPECT_THAT(Keys(), ElementsAre(group, b, d, a, c, end));
    const std::vector<SEGMENT> settled = Snapshot(Page());
    ASSERT_EQ(GatherGroupMembers(1), lc::kNoErr);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), settled)) << "already at the top";

    ASSERT_EQ(GatherGroupMembers(0), lc::kNoErr);
    // With 0 they go to the front of the run, right behind the header.
    EXPECT_THAT(Keys(), ElementsAre(group, a, c, b, d, end));
    for (const SEGMENT& s : Snapshot(Page()))
        EXPECT_FALSE(Has2(s, kSeg2GroupMark));

    // A selected group's members are not moved.
    SEGITER it;
    ASSERT_EQ(SelectGroup(&ctx, &it, group), lc::kNoErr);
    // A member's own selection does not count while its group is selected.
    Change(d, [](SEGMENT* s) { Select(s); });
    const std::vector<std::int32_t> before = Keys();
    ASSERT_EQ(GatherGroupMembers(0), lc::kNoErr);
    EXPECT_EQ(Keys(), before);
}

TEST_F(GroupsTest, GatheringIgnoresStrayMarks)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t group = Group({a, b, c});
    Commit();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(DeselectGroup(&ctx, group), lc::kNoErr);
    const std::int32_t stranger = Box();
    // The mark and the member bit together pass IsGroupSegmentMarked, but the record belongs to no
    // group. Gathering must not take it for one of the members it has to move.
    Change(stranger, [](SEGMENT* s) { s->flags2 |= kSeg2GroupMember | kSeg2GroupMark; });
    Change(a, [](SEGMENT* s) { Select(s); });
    ASSERT_EQ(GatherGroupMembers(1), lc::kNoErr);
    EXPECT_EQ(Keys().back(), stranger);
    // The leftover mark is cleared, so it cannot mislead a later gathering.
    EXPECT_FALSE(Has2(Seg(stranger), kSeg2GroupMark));
}

TEST_F(GroupsTest, RefreshingDissolvesEmptyGroupsAndStoresThePasteboardBit)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box(MakeRect(20000, 0, 20100, 100));   // beyond the right page
    const std::int32_t d = Box(MakeRect(20200, 0, 20300, 100));
    const std::int32_t emptied = Group({a, b});
    const std::int32_t outside = Group({c, d});
    Commit();
    const std::int32_t emptiedEnd = Seg(emptied).group.reserved32;
    // Leaves the first group without a live member, while the second keeps both of its own.
    for (const std::int32_t key : {a, b})
        Change(key, [](SEGMENT* s) { s->flags |= kSegDeleted; });
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);

    Log().wrapRecomputed = 0;
    // With 1 the refresh dissolves groups that have no live member. Unlike UpdateGroupBounds,
    // which deletes only the end record, it deletes the header too.
    ASSERT_EQ(RefreshGroups(&ctx, nullptr, 1), lc::kNoErr);
    EXPECT_TRUE(IsDeleted(Seg(emptied)));
    EXPECT_TRUE(IsDeleted(Seg(emptiedEnd)));
    EXPECT_EQ(V(Seg(emptied).groupKey), -1);
    EXPECT_FALSE(IsDeleted(Seg(outside)));
    EXPECT_EQ(Log().wrapRecomputed, 1);

    // With 2 the refresh stores the pasteboard bit. Both members lie beyond the page, so they and
    // the header get it.
    ASSERT_EQ(RefreshGroups(&ctx, nullptr, 2), lc::kNoErr);
    for (const std::int32_t key : {c, d, outside})
        EXPECT_TRUE(Has2(Seg(key), kSeg2OnPasteboard)) << key;
    // One member back on the page is enough to clear the bit for the whole group, including c,
    // which is still outside.
    Change(d, [](SEGMENT* s) { s->bounds = MakeRect(100, 100, 200, 200); });
    ASSERT_EQ(RefreshGroups(&ctx, nullptr, 2), lc::kNoErr);
    for (const std::int32_t key : {c, d, outside})
        EXPECT_FALSE(Has2(Seg(key), kSeg2OnPasteboard)) << key;

    const std::vector<SEGMENT> was = Snapshot(Page());
    // A mode other than those used above and a missing context are refused without a change.
    EXPECT_EQ(RefreshGroups(&ctx, nullptr, 3), lc::kErrRefused);
    EXPECT_EQ(RefreshGroups(nullptr, nullptr, 1), lc::kErrRefused);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
}

TEST_F(GroupsTest, TheLeftPageBitIsWhetherAnyMemberLiesOnTheLeftPage)
{
    const std::int32_t a = Box(MakeRect(100, 100, 200, 200));
    const std::int32_t b = Box(MakeRect(300, 100, 400, 200));
    const std::int32_t group = Group({a, b});
    Commit();
    ASSERT_EQ(SetGroupLeftPageBits(m_pub.Store(), m_pub.PageObjectsId()), lc::kNoErr);
    for (const std::int32_t key : {a, b, group})
        EXPECT_FALSE(Has2(Seg(key), kSeg2LeftPage)) << key;
    // Only a moves. The bit is shared by the group, so b, the header and the end record must get
    // it although b stays where it was.
    Change(a, [](SEGMENT* s) { s->bounds = MakeRect(-500, 100, -400, 200); });
    ASSERT_EQ(SetGroupLeftPageBits(m_pub.Store(), m_pub.PageObjectsId()), lc::kNoErr);
    for (const std::int32_t key : {a, b, group, Seg(group).group.reserved32})
        EXPECT_TRUE(Has2(Seg(key), kSeg2LeftPage)) << key;

    // A list of another record type is refused before it is read.
    std::int16_t other = -1;
    // A list in the same store, but of page records, so only the record type can be the reason for
    // the refusal.
    ASSERT_EQ(FSNewList(m_pub.Store(), kPageRecordType, &other), lc::kNoErr);
    EXPECT_EQ(SetGroupLeftPageBits(m_pub.Store(), other), kErrStoreWrongType);
}

// ---- Availability ------------------------------------------------------------------------------

TEST_F(GroupsTest, AvailabilityFollowsTheSelection)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const std::int32_t d = Box();
    const std::int32_t loose = Box();
    const std::int32_t g1 = Group({a, b});
    const std::int32_t g2 = Group({c, d});
    Commit();
    // Makes the loose object the only one with the shared bit. Groups then offer to set it and the
    // loose object offers to clear it.
    Change(loose, [](SEGMENT* s) { s->flags |= kSegCounterpart; });
    struct Case {
        std::vector<std::int32_t> selected;
        bool group, ungroup, set, clear;
        const char* what;
    };
    // Setting is offered when something selected lacks the bit and clearing when something has it,
    // so a group together with the loose object offers both. A member selected inside its group
    // blocks grouping only.
    const Case cases[] = {
        {{}, false, false, false, false, "nothing selected"},
        {{loose}, true, false, false, true, "one object that has the bit"},
        {{g1}, false, true, true, false, "one group"},
        {{g1, g2}, true, true, true, false, "two groups"},
        {{g1, loose}, true, true, true, true, "a group and an object"},
        {{g1, a}, false, true, true, false, "a member selected inside its group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectOnly({});
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        for (const std::int32_t key : c.selected) {
            if (key == g1 || key == g2) {
                SEGITER it;
                ASSERT_EQ(SelectGroup(&ctx, &it, key), lc::kNoErr);
            } else {
                Change(key, [](SEGMENT* s) { Select(s); });
            }
        }
        EXPECT_EQ(CanGroupOrUngroup(kQueryCanGroup, 0), c.group);
        EXPECT_EQ(CanGroupOrUngroup(kQueryCanUngroup, 0), c.ungroup);
        EXPECT_EQ(CanGroupOrUngroup(kQueryCanSetSharedBit, kCommandSetSharedBit), c.set);
        EXPECT_EQ(CanGroupOrUngroup(kQueryCanSetSharedBit, kCommandClearSharedBit), c.clear);
        // A command id and a query number not among the named ones used above give no, not an
        // error.
        EXPECT_FALSE(CanGroupOrUngroup(kQueryCanSetSharedBit, 1551));
        EXPECT_FALSE(CanGroupOrUngroup(57, 0));
    }
}

TEST_F(GroupsTest, ATextBlockSelectedThroughItsGroupCounts)
{
    // The block is added unselected, and a selected box alone must not count as text.
    const std::int32_t text = m_pub.AddTextBlock(Page(), -1, -1, -1);
    const std::int32_t box = Box();
    EXPECT_FALSE(AnyTextBlockSelected());
    Change(box, [](SEGMENT* s) { Select(s); });
    EXPECT_FALSE(AnyTextBlockSelected());
    Change(text, [](SEGMENT* s) { Select(s); });
    EXPECT_TRUE(AnyTextBlockSelected());
    ASSERT_EQ(GroupSelection(1), lc::kNoErr);
    EXPECT_FALSE(Has(Seg(text), kSegSelected));
    // Grouping took the block's own selection away, so the answer must now come from the selection
    // through its group.
    EXPECT_TRUE(AnyTextBlockSelected());
}

// ---- Selection memory -----------------------------------------------------------------------

TEST_F(GroupsTest, TheRememberedSelectionComesBack)
{
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    const std::int32_t c = Box();
    const auto [frame, content] = m_pub.AddFrame(Page(), kSegKindImage);
    const std::int32_t group = Group({a, b});
    Commit();
    // The group is still selected from its creation, so the selection to remember is the group and
    // the frame.
    Change(frame, [](SEGMENT* s) { Select(s); });
    // Remembering has to clear old marks as well as set new ones, or c would be selected later.
    Change(c, [](SEGMENT* s) { s->flags2 |= kSeg2RememberedSelection; });   // stale

    ASSERT_EQ(RememberSelection(), lc::kNoErr);
    EXPECT_TRUE(Has2(Seg(group), kSeg2RememberedSelection));
    EXPECT_TRUE(Has2(Seg(frame), kSeg2RememberedSelection));
    EXPECT_FALSE(Has2(Seg(c), kSeg2RememberedSelection));
    // Members are not remembered one by one. The header stands for them, and restoring selects
    // them through it.
    EXPECT_FALSE(Has2(Seg(a), kSeg2RememberedSelection));

    SelectOnly({});
    ASSERT_EQ(RestoreRememberedSelection(), lc::kNoErr);
    EXPECT_TRUE(Has(Seg(group), kSegSelected | kSegHandlesShown));
    EXPECT_TRUE(Has(Seg(frame), kSegSelected | kSegHandlesShown));
    EXPECT_FALSE(Has(Seg(c), kSegSelected));
    for (const std::int32_t key : {a, b})
        EXPECT_TRUE(Has2(Seg(key), kSeg2GroupSelected)) << key;
    // Restoring reaches the frame's content in its own list as well as the page record.
    EXPECT_NE(V(Read(m_pub.FrameContents(), content).frameFlags) & kFrameHolderSelected, 0);
    for (const SEGMENT& s : Snapshot(Page()))
        EXPECT_FALSE(Has2(s, kSeg2RememberedSelection));

    // Forgetting clears the marks without restoring from them.
    ASSERT_EQ(RememberSelection(), lc::kNoErr);
    ASSERT_EQ(ForgetRememberedSelection(), lc::kNoErr);
    for (const SEGMENT& s : Snapshot(Page()))
        EXPECT_FALSE(Has2(s, kSeg2RememberedSelection));

    // A record deleted since it was remembered is not selected again.
    ASSERT_EQ(RememberSelection(), lc::kNoErr);
    // Deleted after the marks were set, so the record carries both the mark and the deletion. Its
    // own selection is cleared so that the check below can see a wrong restore.
    Change(frame, [](SEGMENT* s) {
        s->flags = static_cast<std::uint16_t>((s->flags | kSegDeleted) & ~kSegSelected);
    });
    ASSERT_EQ(RestoreRememberedSelection(), lc::kNoErr);
    EXPECT_FALSE(Has(Seg(frame), kSegSelected));
}

TEST_F(GroupsTest, APublicationOpenedWithASelectionKeepsItAndTheToolStateSaysSo)
{
    // A selection can arrive in two ways, as saved selection bits or as remembered marks, and both
    // must end as an ordinary selection.
    const std::int32_t a = Box();
    const std::int32_t b = Box();
    // Of the tool states used here only 6 changes, and only to 7, when something is selected.
    // State 2 stays although there is a selection.
    struct Case {
        const char* what;
        std::vector<std::int32_t> selected, remembered;
        std::int16_t stateBefore, stateAfter;
        std::uint16_t pageFlags;
    } cases[] = {
        {"saved selected, the pointer", {a}, {}, 6, 7, kPageHasSelection},
        {"kept by a commit's marks", {}, {b}, 6, 7, kPageHasSelection},
        {"nothing selected", {}, {}, 6, 6, 0},
        {"a text tool keeps its state", {a}, {}, 2, 2, kPageHasSelection},
        {"already acting", {a, b}, {}, 7, 7, kPageHasSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectOnly({});
        for (const std::int32_t key : c.selected)
            Change(key, [](SEGMENT* s) { Select(s); });
        for (const std::int32_t key : c.remembered)
            Change(key, [](SEGMENT* s) { s->flags2 |= kSeg2RememberedSelection; });
        // Flags left over from another page say nothing of this one.
        CurrentPubChange()->page.flags |= kPageSelectionFramed;
        std::int16_t state = c.stateBefore;
        // The state is both input and output: it is read to see whether it may change and is
        // written back through the pointer.
        ASSERT_EQ(AdoptOpenedSelection(&state), lc::kNoErr);
        EXPECT_EQ(state, c.stateAfter);
        // The framed flag was set on purpose before the call, so finding it gone shows that the
        // flags are worked out again for this page.
        EXPECT_EQ(CurrentPub().page.flags & (kPageHasSelection | kPageSelectionFramed), c.pageFlags);
        for (const std::int32_t key : c.remembered) {
            EXPECT_TRUE(Has(Seg(key), kSegSelected | kSegHandlesShown));
            EXPECT_FALSE(Has2(Seg(key), kSeg2RememberedSelection));
        }
    }
    EXPECT_EQ(AdoptOpenedSelection(nullptr), lc::kErrRefused);
}

// ---- Committing while keeping the selection ------------------------------------------------

// What the commit asked of the folders above.
struct CommitLog {
    int deselected = 0;   // leaving the page deselected every object
    int saves = 0;        // the commit saved the hyper-content, just before the store
    // Set to an error to make the commit fail after the page has been left.
    lc::ErrCode saveAnswer = lc::kNoErr;
};

// Static for the same reason as the service log: the doubles have no captures. SetUp resets it.
CommitLog& Commits()
{
    static CommitLog log;
    return log;
}

// A publication on a file with one page and a defaults store, entered on its page as the
// program enters one, under the pointer tool with a selection (tool state 7). The fixture's
// own handle on the page's object list reads and changes its objects.
class CommitKeepingSelectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        Commits() = CommitLog{};
        // The process id keeps test processes that run at the same time from using one another's
        // file.
        m_path = (std::filesystem::temp_directory_path() /
                  ("commit_keeping_" + std::to_string(::getpid()) + ".pub"))
                     .string();
        // A run that was cut short may have left a file with the same name.
        std::filesystem::remove(m_path);
        ASSERT_EQ(m_pub.BuildPaged({.pages = 0, .masterKinds = {}, .path = m_path}), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return std::int16_t{7}; };
        EditServices edit = servicetest::QuietEdit();
        // Clears the selection for real and does not just count the call. Otherwise the objects
        // would stay selected through the commit and the tests could not tell that the selection
        // was restored.
        edit.deselectSegments = [](std::int16_t*, std::int16_t, std::int32_t) {
            ++Commits().deselected;
            // Uses the handle of the current publication, not the fixture's own, because that is
            // the list being left.
            const HSTORELIST page = CurrentPub().pageObjects;
            const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
            for (std::int32_t i = 0; i < count; ++i) {
                auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, i, 0));
                if (!seg)
                    continue;
                seg->flags = static_cast<std::uint16_t>(seg->flags &
                                                        ~(kSegSelected | kSegHandlesShown));
                lc::IgnoreCode(MarkListDirty(page), "a double's deselection");
                lc::IgnoreCode(FSReleaseElement(page), "a double's deselection");
            }
        };
        HyperlinkServices links = servicetest::QuietHyperlinks();
        links.saveHyperContent = [] {
            ++Commits().saves;
            return Commits().saveAnswer;
        };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        ASSERT_EQ(RegisterServices(links), lc::kNoErr);
        // The services are registered first, so that they are in place when the page is entered.
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp. An empty path means that no file was named yet.
        if (!m_path.empty())
            std::filesystem::remove(m_path);
    }

    HSTORELIST Page() const { return m_pub.PageObjects(); }
    std::int32_t Box(bool selected)
    {
        const std::int32_t key = m_pub.AddObject(Page(), kSegKindBox);
        if (selected)
            Edit(Page(), key, [](SEGMENT* s) { Select(s); });
        return key;
    }
    // Both bits are required, so an object that got back its selection without its handles does
    // not pass.
    bool Selected(std::int32_t key) const
    {
        return Has(Read(Page(), key), kSegSelected | kSegHandlesShown);
    }
    bool Remembered(std::int32_t key) const
    {
        return Has2(Read(Page(), key), kSeg2RememberedSelection);
    }

    // The fixture's handle on the page's objects is a separate one, so records can be read and
    // changed whatever the commit does with the handle in CurrentPub.
    PubFixture m_pub;
    std::string m_path;
};

TEST_F(CommitKeepingSelectionTest, TheSelectionComesBackAfterTheCommit)
{
    // An unselected object stands between two selected ones, so restoring a whole range would be
    // noticed.
    const std::int32_t a = Box(true);
    const std::int32_t b = Box(false);
    const std::int32_t c = Box(true);
    ASSERT_EQ(CommitKeepingSelection(), lc::kNoErr);
    // One deselection shows that the page was really left, so the selection found below was
    // restored and had not merely survived.
    EXPECT_EQ(Commits().deselected, 1) << "the page was left";
    EXPECT_EQ(Commits().saves, 1) << "and the publication committed";
    EXPECT_NE(CurrentPub().pageObjects, 0u) << "the page is entered again";
    // The plus sign makes a copy of the value, so the macro binds to that copy and not to the
    // field.
    EXPECT_EQ(+CurrentPub().settings.currentPage, 1);
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));
    EXPECT_TRUE(Selected(c));
    for (const std::int32_t key : {a, b, c})
        EXPECT_FALSE(Remembered(key)) << key;
}

// The commit's later steps fail: the commit enters the page again itself, and the selection
// comes back with the commit's error.
TEST_F(CommitKeepingSelectionTest, AFailedCommitGivesItsErrorWithTheSelectionBack)
{
    const std::int32_t a = Box(true);
    const std::int32_t b = Box(false);
    // The error arises in the save, after the marks were set and the page was left, so giving the
    // selection back takes the same work as after a success.
    Commits().saveAnswer = kErrHyperContentRefused;
    EXPECT_EQ(CommitKeepingSelection(), kErrHyperContentRefused);
    EXPECT_EQ(Commits().deselected, 1);
    EXPECT_NE(CurrentPub().pageObjects, 0u);
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));
    // The marks must be gone after a failure too, or a later restore would select from an old
    // selection.
    EXPECT_FALSE(Remembered(a));
}

TEST_F(CommitKeepingSelectionTest, AMissingServiceIsAnsweredBeforeAnythingIsMarked)
{
    const std::int32_t a = Box(true);
    const std::vector<SEGMENT> was = Snapshot(Page());
    // Compared after the call: an unchanged handle shows that the page was not closed and opened
    // again.
    const HSTORELIST page = CurrentPub().pageObjects;
    // The services are looked for first, so the missing one is reported while the records are
    // still as they were.
    UnregisterAllServices();
    EXPECT_EQ(CommitKeepingSelection(), kErrServiceMissing);
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
    EXPECT_EQ(CurrentPub().pageObjects, page) << "the page was not left";
    EXPECT_FALSE(Remembered(a));
}

// ---- Missing services ------------------------------------------------------------------------

TEST_F(GroupsTest, MissingServicesAreAnsweredBeforeAnyChange)
{
    // Two selected boxes are a selection that could be grouped, so the missing services are the
    // only reason to fail.
    Box(MakeRect(0, 0, 10, 10), true);
    Box(MakeRect(0, 0, 10, 10), true);
    UnregisterAllServices();
    const std::vector<SEGMENT> was = Snapshot(Page());
    EXPECT_EQ(GroupSelection(1), kErrServiceMissing);
    EXPECT_EQ(UngroupSelection(), kErrServiceMissing);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    EXPECT_EQ(UpdateGroupBounds(&ctx, 0, nullptr), kErrServiceMissing);
    EXPECT_EQ(RefreshGroups(&ctx, nullptr, 1), kErrServiceMissing);
    // One comparison at the end covers the four calls, none of which may have written a record.
    EXPECT_TRUE(SameRecords(Snapshot(Page()), was));
}

}  // namespace
