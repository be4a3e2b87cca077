/*
 * Checks how object records are created, measured and freed, by running the store code on a real
 * publication while its service tables are replaced by recording doubles. The doubles write each
 * request into one shared log, which also holds the answers they give back, so a test sets the
 * answers, makes the call and then compares the log. The base fixture builds the publication, its
 * layers and its defaults and empties the log before each test. Stored objects are read back from
 * their lists by key, and ids kept inside them are probed to see whether the list or transform
 * still exists. A derived fixture adds a separate object list for the deletion of whole lists.
 */
#include "store/ObjectRecords.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PointLists.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/LinkServices.h"
#include "store/services/PluginServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include "foundation/ItemTransform.h"
#include "platform/plugmgr/EventRecorder.h"
#include "platform/store/Store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// What the object code asked of the folders above it.
struct ServiceLog {
    std::vector<std::int32_t> redrawn;
    std::vector<std::int32_t> handles;
    // One request for a link, with the arguments as createLink got them. The id handed out is not
    // kept here because it follows from the position: the first entry after a clear gets 501, the
    // second 502.
    struct LinkCall {
        std::int16_t source;
        std::int32_t value;
        std::uint8_t kind;
    };
    std::vector<LinkCall> linksMade;
    // The answers in this struct are inputs: a test sets them before the call. This one is
    // returned by createLink, and any value but kNoErr makes the creation of a linked object fail.
    lc::ErrCode linkAnswer = lc::kNoErr;
    std::vector<std::int32_t> linksDeleted;
    int imageDataReleased = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> engineReleased;   // handle, profile
    std::vector<std::int32_t> gone;
    std::vector<std::int32_t> colorsReleased;
    // How many blocks any story is said to have. With 1 the block is the last of its story, so the
    // whole story is deleted; with 2 or more only the block's text is removed; with 0 there is no
    // story to change.
    std::int32_t blockCount = 1;
    // Handed out by removeBlockText as its "last block" answer, which RemoveTextBlockText passes
    // on to its own caller.
    std::int16_t wasLast = 0;
    std::vector<std::int32_t> storiesDeleted;
    // Pairs of story id and block entry id, in that order.
    std::vector<std::pair<std::int32_t, std::int32_t>> blockTextRemoved;
    std::vector<std::int32_t> storyHyperlinksDeleted;
    // The current tool as the doubles report it. States 30 and 31 keep a story from being deleted
    // when it is also the pending one; under the starting value 6 a pending story gets no such
    // protection.
    std::int16_t toolState = 6;
    // Compared with the page list of the context being changed. When the two are equal, the
    // story's hyperlinks are kept although the story itself is deleted.
    HSTORELIST clipboardList = 0;
    std::int32_t hyperlinkedKey = -1;          // the object that has a hyperlink
    std::int32_t refusingKey = -1;             // the object the hyper-content manager refuses
    std::vector<std::int32_t> objectHyperlinksDeleted;
    int pendingResets = 0;
    std::vector<std::string> events;           // the story changes, in their order
    lc::ErrCode deleteAnswer = lc::kNoErr;
};

// One log for the whole program. The service lambdas capture nothing, so this function is their
// only way to the state of the running test. SetUp assigns a fresh ServiceLog, and tests that loop
// over cases do the same at the start of a round.
ServiceLog& Log()
{
    static ServiceLog log;
    return log;
}

// Starts from the quiet table and replaces just the entries worth watching, so an entry that is
// not replaced keeps its quiet behaviour. The other Recording functions are built the same way.
ToolsServices RecordingTools()
{
    ToolsServices t = servicetest::QuietTools();
    t.toolState = [] { return Log().toolState; };
    t.invalSegment = [](const SEGMENT* seg) { Log().redrawn.push_back(V(seg->key)); };
    t.drawSegHandles = [](const SEGMENT* seg, std::int16_t) {
        Log().handles.push_back(V(seg->key));
    };
    return t;
}

LinkServices RecordingLinks()
{
    LinkServices t = servicetest::QuietLinks();
    // The call is logged before the id is worked out, so the size used for the id already counts
    // it: 500 + 1 = 501 for the first link. The id is written even when linkAnswer is an error, so
    // a caller has to go by the returned code and not by the id.
    t.createLink = [](std::int16_t source, std::int32_t value, std::uint8_t kind,
                      std::int32_t* id) {
        Log().linksMade.push_back({source, value, kind});
        *id = 500 + static_cast<std::int32_t>(Log().linksMade.size());
        return Log().linkAnswer;
    };
    t.deleteLink = [](PUBCONTEXT*, std::int32_t id) {
        Log().linksDeleted.push_back(id);
        return lc::kNoErr;
    };
    // Clears imageRef itself. The image test expects the field at -1 after a free and no further
    // release on a second free, and this line provides the first of these.
    t.releaseImageData = [](PUBCONTEXT*, SEGMENT* image) {
        ++Log().imageDataReleased;
        image->graphic.imageRef = -1;
        return lc::kNoErr;
    };
    return t;
}

ColorServices RecordingColor()
{
    ColorServices t = servicetest::QuietColor();
    t.releaseEngineHandle = [](std::uint32_t handle, std::uint32_t profile) {
        Log().engineReleased.emplace_back(handle, profile);
    };
    t.releaseGraphicColors = [](SEGMENT* seg) { Log().colorsReleased.push_back(V(seg->key)); };
    return t;
}

StoryServices RecordingStories()
{
    StoryServices t = servicetest::QuietStories();
    t.storyBlockCount = [](HSTORE, std::int32_t) { return Log().blockCount; };
    // Logs the request before giving the answer, so a deletion that fails still shows in events
    // and its place among the other story changes can be checked.
    t.deleteStory = [](HSTORE, std::int32_t story) {
        Log().storiesDeleted.push_back(story);
        Log().events.push_back("delete " + std::to_string(story));
        return Log().deleteAnswer;
    };
    t.removeBlockText = [](HSTORE, std::int32_t story, std::int32_t block, std::int16_t* last) {
        Log().blockTextRemoved.emplace_back(story, block);
        Log().events.push_back("remove " + std::to_string(story));
        *last = Log().wasLast;
        return lc::kNoErr;
    };
    return t;
}

HyperlinkServices RecordingHyperlinks()
{
    HyperlinkServices t = servicetest::QuietHyperlinks();
    t.deleteStoryHyperlinks = [](HSTORE, std::int32_t story) {
        Log().storyHyperlinksDeleted.push_back(story);
    };
    // The starting key is -1, the value these records use for "no object", so no stored object has
    // a hyperlink until a test names one. The refusal below works in the same way.
    t.hasHyperlink = [](const SEGMENT* seg) { return seg->key == Log().hyperlinkedKey; };
    t.deleteObjectHyperlink = [](SEGMENT* seg) {
        Log().objectHyperlinksDeleted.push_back(V(seg->key));
    };
    t.updateObjectHyperlinks = [](SEGMENT* seg) {
        return seg->key == Log().refusingKey ? kErrHyperContentRefused : lc::kNoErr;
    };
    t.resetHyperlinkPending = [] { ++Log().pendingResets; };
    return t;
}

// Registers a quiet table for every service first and then puts the recording ones over them, so
// the order matters: the other way round the quiet tables would replace the recorders. It returns
// void because the ASSERT macros leave the function with a plain return.
void RegisterRecordingServices()
{
    servicetest::RegisterQuietServices();
    EditServices edit = servicetest::QuietEdit();
    edit.clipboardObjectList = [] { return Log().clipboardList; };
    PluginServices plugins = servicetest::QuietPlugins();
    plugins.notifyObjectGone = [](PUBCONTEXT*, std::int32_t key) { Log().gone.push_back(key); };
    ASSERT_EQ(RegisterServices(RecordingTools()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(RecordingLinks()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(RecordingColor()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(RecordingStories()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(RecordingHyperlinks()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ASSERT_EQ(RegisterServices(plugins), lc::kNoErr);
}

// A publication with a page, two layers (A on top with the default key 1, B below it), a
// transform list, the pasteboard limit +-20000 and distinct defaults, current as if its page
// were open; every table registered, the ones watched recording; event 87 recorded.
class ObjectRecords : public testing::Test {
protected:
    void SetUp() override
    {
        // Cleared first, because the log outlives the fixture and would still hold the requests
        // and answers of the test before.
        Log() = ServiceLog{};
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterRecordingServices();
        {
            // The change object lives only in this block, so it is gone before the code below
            // reads the settings through CurrentPub().
            CurrentPubChange g;
            DEFAULTSREC& s = g->settings;
            ASSERT_EQ(FSNewList(m_pub.Store(), kLayerRecordType, &s.layerListId), lc::kNoErr);
            ASSERT_EQ(FSNewList(m_pub.Store(), kSegXformRecordType, &s.transformListId),
                      lc::kNoErr);
            s.pasteboardLimit = MakeRect(-20000, -20000, 20000, 20000);
            // Each default has its own number, so a value copied into the wrong field is noticed.
            // For example, a new box must show line style 11 in stroke32, fill style 12 in
            // stroke33 and line tint 88 in attr44.
            s.lineStyle = 11;
            s.fillStyle = 12;
            s.lineWeight = 640;
            s.fillMode = 13;
            s.cornerStyle = 14;
            s.fillColor = 15;
            s.lineColor = 16;
            s.textWrapOption = 3;
            s.textFlowOption = 4;
            for (int i = 0; i < 4; ++i)
                s.wrapStandoffs[i] = static_cast<std::int16_t>(100 + i);
            s.options1420 = 0x8000;
            s.options1422 = 0x0200;
            s.fillTint = 77;
            s.lineTint = 88;
            // The profile comes back as the second half of each pair in engineReleased, which
            // shows that handles are released against the publication's own profile.
            SetCmsProfile(&*g, 1234);
        }
        // Layers cached for an earlier publication must not answer for this one, whose layer list
        // has just been made. TearDown drops the cache again for the same reason.
        InvalidateLayerCache();
        LAYERREC a = MakeLayer("A");
        a.key = kDefaultLayerKey;
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.layerListId, 1, &layers),
                  lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &a), lc::kNoErr);
        ASSERT_EQ(FSCloseList(layers), lc::kNoErr);
        LAYERREC b = MakeLayer("B");
        // Position -2 appends, so B comes after A in the layer list. AddLayerRecord writes the new
        // key into the record passed to it, which is where m_layerB is taken from.
        ASSERT_EQ(AddLayerRecord(m_pub.Store(), CurrentPub().settings.layerListId, -2, &b, 0),
                  lc::kNoErr);
        m_layerB = b.key;
        SetCurrentLayer(kDefaultLayerKey);
        ASSERT_EQ(lc::EventRecorder::Create(&m_events), lc::kNoErr);
        // The recorder is told the size of the event data before any object is stored, so that
        // StoredEvents can read whole ObjectStoredEvent records back.
        m_events->SetDataSize(kEventObjectStored, sizeof(ObjectStoredEvent));
    }

    void TearDown() override { InvalidateLayerCache(); }

    static LAYERREC MakeLayer(const char* name)
    {
        LAYERREC rec;
        // Zeroing the record first matters for the name: strncpy copies at most one byte less than
        // the field holds, and the zero left in the last byte ends a name that fills it.
        std::memset(&rec, 0, sizeof rec);
        std::strncpy(rec.name, name, sizeof rec.name - 1);
        rec.flags = kLayerShown;
        return rec;
    }

    static void SetCurrentLayer(std::int32_t key)
    {
        // The change object is a temporary that ends with this statement, so the new current layer
        // is in place when the function returns.
        CurrentPubChange()->settings.currentLayerKey = key;
    }

    PUBCONTEXT Context() const
    {
        // The context is a copy. A test can clear its pageObjects to try a refusal without
        // touching the publication, but the list handles in it are the publication's own, so
        // objects made through it land on the real page.
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }

    // Appends an object of `kind` (bounds {0, 0, 10, 10}, layer A, no group, frame or
    // transform) after `fill` adjusted it; its key.
    std::int32_t Append(HSTORELIST list, std::uint8_t kind,
                        const std::function<void(SEGMENT&)>& fill = nullptr)
    {
        // Inserts straight into the list and not through StoreNewSegment. That raises no stored
        // event and no redraw, so the logs hold just what the function under test does, and it
        // lets a test store states that the creation code would change.
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kind);
        seg.bounds = MakeRect(0, 0, 10, 10);
        // The reference fields need their explicit "none" values, since the zero left by memset is
        // not one: -1 stands for no list or object, and transformRef has its own constant.
        seg.wrapListId = -1;
        seg.transformRef = kNoTransform;
        seg.groupKey = -1;
        seg.layerKey = kDefaultLayerKey;
        seg.contentKey = -1;
        seg.frameKey = -1;
        if (fill)
            fill(seg);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the plain
        // return inside ASSERT. The key is then looked up at the last index, as the list gives the
        // element its id on insertion.
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, &seg), lc::kNoErr);
        return FSIdAtIndex(list, static_cast<std::int32_t>(FSGetListElementCount(list)) - 1);
    }

    // Returns a copy taken from the list, so the result stays valid after later changes and leaves
    // no lock to undo. Use it to see what was really stored.
    static SEGMENT Read(HSTORELIST list, std::int32_t key)
    {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &seg), lc::kNoErr);
        return seg;
    }

    // Points into the list's own storage, so what FreeSegmentContents writes through it is in the
    // stored record when Read looks later. The caller releases it with UnlockListRecord on the
    // same list and must not use the pointer after that.
    static SEGMENT* Lock(HSTORELIST list, std::int32_t key)
    {
        return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    }

    // A new point list with one point; its id.
    std::int16_t NewList()
    {
        // The list is closed again before its id is returned, so no open handle stands in the way
        // when the code under test deletes it. The single point makes it a list with content.
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        const ShortPoint p{1, 2};
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, &p), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    bool ListExists(std::int16_t id) const
    {
        // Opening is the probe: once the list is deleted, its id can no longer be opened. A
        // successful open is closed at once, since a handle left open could block a later
        // deletion.
        HSTORELIST list = 0;
        if (FSOpenList(m_pub.Store(), id, 0, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(FSCloseList(list), "test");
        return true;
    }

    // A stored transform record (a turn of 45 degrees about the bounds); its id.
    std::int32_t NewTransform(SEGMENT* seg)
    {
        // CreateSegXformRecord stores the record and writes its id into the object's transformRef.
        // The object passed in should therefore be a locked list element; with a local copy the
        // stored object would not refer to the transform. Rotation counts thousandths of a degree,
        // so 45000 is 45 degrees.
        SEGXFORM x;
        std::memset(&x, 0, sizeof x);
        x.rotation = 45000;
        x.baseRect = seg->bounds;
        x.refPoint = ShortPoint{seg->bounds.left, seg->bounds.top};
        EXPECT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, seg), lc::kNoErr);
        return seg->transformRef;
    }

    bool TransformExists(std::int32_t id) const
    {
        // Transforms are records in one shared list and not lists of their own, so existence means
        // finding the id there. A negative index means that no record has it.
        HSTORELIST list = 0;
        if (FSOpenList(m_pub.Store(), CurrentPub().settings.transformListId, 0, &list) !=
            lc::kNoErr)
            return false;
        const bool found = FSIndexOfId(list, id) >= 0;
        lc::IgnoreCode(FSCloseList(list), "test");
        return found;
    }

    std::vector<ObjectStoredEvent> StoredEvents() const
    {
        // Keeps the order of recording and passes over other events and over entries whose data
        // cannot be read. A test that expects two stored events thus also fails when one of them
        // carries no data.
        std::vector<ObjectStoredEvent> out;
        for (std::size_t i = 0; i < m_events->Events().size(); ++i) {
            ObjectStoredEvent e{};
            if (m_events->Events()[i].event == kEventObjectStored && m_events->GetData(i, &e))
                out.push_back(e);
        }
        return out;
    }

    PubFixture m_pub;
    std::int32_t m_layerB = -1;
    std::unique_ptr<lc::EventRecorder> m_events;
};

// ---- NewSegmentRecord ------------------------------------------------------------------

TEST_F(ObjectRecords, NewSegmentRecordRefusesKindsAndContexts)
{
    // Each case breaks one condition and leaves the others valid, so a refusal can be put down to
    // that condition alone.
    struct Case {
        std::uint8_t kind;
        bool nullCtx;
        bool noPageList;
        bool nullBounds;
        const char* what;
    };
    const Case cases[] = {
        {0, false, false, false, "kind 0"},
        {kSegKindGroup, false, false, false, "a group (kind 14)"},
        {16, false, false, false, "kind 16"},
        {255, false, false, false, "kind 255"},
        {kSegKindBox, true, false, false, "no context"},
        {kSegKindBox, false, true, false, "a context without a page list"},
        {kSegKindBox, false, false, true, "no bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PUBCONTEXT ctx = Context();
        if (c.noPageList)
            ctx.pageObjects = 0;
        const ShortRect r = MakeRect(0, 0, 100, 100);
        // Starts with a pointer that is not null, so the check below proves that a refusal clears
        // the caller's pointer and does not merely leave it alone.
        SEGMENT* out = reinterpret_cast<SEGMENT*>(&ctx);
        EXPECT_EQ(NewSegmentRecord(c.nullCtx ? nullptr : &ctx, 0, c.kind,
                                   c.nullBounds ? nullptr : &r, &out),
                  lc::kErrRefused);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
    }
    // Checked once after the loop, so it covers all the cases: a refusal must come before a link
    // is made or an object is announced.
    EXPECT_THAT(StoredEvents(), IsEmpty());
    EXPECT_THAT(Log().linksMade, IsEmpty());
}

TEST_F(ObjectRecords, NewSegmentRecordTakesTheCommonDefaults)
{
    // The kinds from 1 to 15 without 14, the group, which NewSegmentRecord refuses. The final
    // count of page objects is compared with the length of this array.
    const std::uint8_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
    for (const std::uint8_t kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        PUBCONTEXT ctx = Context();
        const ShortRect r = MakeRect(100, 200, 300, 400);
        SEGMENT* out = nullptr;
        ASSERT_EQ(NewSegmentRecord(&ctx, 9, kind, &r, &out), lc::kNoErr);
        ASSERT_NE(out, nullptr);
        // The pointer given back refers to a locked element, so the record is copied before the
        // unlock and the checks work on the copy.
        const SEGMENT seg = *out;
        lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "test");
        // True for kinds 2, 6, 8, 9, 10, 11 and 15. These start with 0 in attr4, while the other
        // kinds take the default fill colour, 15.
        const bool placed = kind == 2 || (kind >= 6 && kind <= 11 && kind != 7) || kind == 15;
        // The low byte of flags is the kind and the four bits above it are all set on a new
        // object, so a kind 3 object has 0x0F03.
        EXPECT_EQ(V(seg.flags), kind | 0x0F00);
        EXPECT_EQ(V(seg.attr4), placed ? 0 : 15);
        EXPECT_EQ(V(seg.attr224), 77);
        // A line's bounds are worked out from its end points and stroke, so they differ from the
        // rectangle passed in. The next test checks them with numbers.
        if (kind != kSegKindLine) {
            EXPECT_TRUE(SameShortRect(seg.bounds, r));
        }
        EXPECT_EQ(V(seg.wrapMode), 3);
        EXPECT_EQ(V(seg.wrapOption), 4);
        EXPECT_EQ(V(seg.wrapStandoffs[0]), 100);
        EXPECT_EQ(V(seg.wrapStandoffs[3]), 103);
        EXPECT_EQ(V(seg.frameFlags), kFrameWrapOwnLayer);
        EXPECT_EQ(V(seg.wrapListId), -1);
        EXPECT_EQ(V(seg.transformRef), kNoTransform);
        EXPECT_EQ(V(seg.maskKey), 0);
        EXPECT_EQ(V(seg.groupKey), -1);
        EXPECT_EQ(V(seg.layerKey), kDefaultLayerKey);
        EXPECT_EQ(V(seg.contentKey), -1);
        EXPECT_EQ(V(seg.frameKey), -1);
        EXPECT_GE(FSIndexOfId(ctx.pageObjects, seg.key), 0);
    }
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), std::size(kinds));
}

TEST_F(ObjectRecords, NewSegmentRecordFillsEachKindsOwnFields)
{
    PUBCONTEXT ctx = Context();
    const ShortRect r = MakeRect(100, 200, 300, 400);
    // Makes an object of the given kind and returns a copy, with the list unlocked again before
    // the next object is made.
    auto make = [&](std::uint8_t kind) {
        SEGMENT* out = nullptr;
        EXPECT_EQ(NewSegmentRecord(&ctx, 0, kind, &r, &out), lc::kNoErr);
        SEGMENT seg;
        std::memcpy(&seg, out, sizeof seg);
        lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "test");
        return seg;
    };
    const SEGMENT text = make(kSegKindText);
    EXPECT_EQ(V(text.text.storyId), -1);
    EXPECT_EQ(V(text.text.blockEntryId), -1);
    EXPECT_EQ(V(text.text.frameShapeListId), -1);
    EXPECT_EQ(V(text.text.inlineListId), -1);
    EXPECT_EQ(V(text.text.counterpartListId), -1);
    EXPECT_EQ(V(text.text.counterpartKey), -1);

    for (const std::uint8_t kind : {kSegKindBox, kSegKindEllipse}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const SEGMENT box = make(kind);
        EXPECT_EQ(V(box.box.stroke32), 11);
        EXPECT_EQ(V(box.box.stroke33), 12);
        EXPECT_EQ(V(box.box.strokeWeight), 640u);
        EXPECT_EQ(V(box.box.fill), 13);
        EXPECT_EQ(V(box.box.corner), 14);
        EXPECT_EQ(V(box.box.attr40), 16);
        EXPECT_EQ(V(box.box.attr44), 88);
        EXPECT_EQ(V(box.box.word162), -1);
        EXPECT_EQ(V(box.box.prevLink.key), -1);
        EXPECT_EQ(V(box.box.nextLink.pos.listId), -1);
        EXPECT_EQ(V(box.box.nextLink.key), -1);
    }

    const SEGMENT polygon = make(kSegKindPolygon);
    EXPECT_EQ(V(polygon.polygon.stroke32), 11);
    EXPECT_EQ(V(polygon.polygon.strokeWeight), 640u);
    EXPECT_EQ(V(polygon.polygon.fill), 13);
    EXPECT_EQ(V(polygon.polygon.attr42), 1);
    EXPECT_EQ(V(polygon.polygon.attr44), 88);
    EXPECT_EQ(V(polygon.polygon.pointListId), -1);
    EXPECT_EQ(V(polygon.polygon.word182), -1);
    EXPECT_EQ(V(polygon.polygon.prevLink.key), -1);

    const SEGMENT line = make(kSegKindLine);
    EXPECT_EQ(V(line.line.stroke32), 11);
    EXPECT_EQ(V(line.line.stroke33), 12);
    // A line takes the rectangle's left top corner as its start and the right bottom corner as its
    // end.
    EXPECT_EQ(V(line.line.start.h), 100);
    EXPECT_EQ(V(line.line.start.v), 200);
    EXPECT_EQ(V(line.line.end.h), 300);
    EXPECT_EQ(V(line.line.end.v), 400);
    // Weight 640: half of 10 units around the slanted line, 5 * 200 / 200 along it.
    EXPECT_TRUE(SameShortRect(line.bounds, MakeRect(95, 195, 305, 405)));

    // Kind 11 is left out of this list because a built-in graphic keeps its data in fields of its
    // own, checked after the loop. createdKind repeats the kind the object was made with.
    for (const std::uint8_t kind : {2, 6, 8, 9, 10, 15}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const SEGMENT g = make(kind);
        EXPECT_EQ(V(g.graphic.dataListId), -1);
        EXPECT_EQ(V(g.graphic.createdKind), kind);
        EXPECT_EQ(V(g.graphic.byte63), 0);
        EXPECT_EQ(V(g.graphic.imageRef), -1);
    }
    const SEGMENT builtIn = make(kSegKindBuiltInGraphic);
    EXPECT_EQ(V(builtIn.builtIn.word48), -1);
    EXPECT_EQ(V(builtIn.builtIn.byte50), 0);
    EXPECT_EQ(V(builtIn.builtIn.word52), -1);
    EXPECT_EQ(V(builtIn.builtIn.dataListId), -1);
}

TEST_F(ObjectRecords, NewSegmentRecordMakesTheLinksOfLinkedKinds)
{
    struct Case {
        std::uint8_t kind;
        std::int16_t source;   // -1: no link made
    };
    // Kinds 2, 9, 10 and 15 ask for a link and the source number depends on the kind; kinds 2 and
    // 10 share source 3. The others must end with linkId -1, and the link service must not be
    // asked at all.
    const Case cases[] = {{2, 3}, {9, 2}, {10, 3}, {15, 6}, {6, -1}, {8, -1}, {11, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Emptied in each round because the double numbers its links by the length of this list.
        // Without it, the second linked kind would get 502 and not the 501 checked below.
        Log().linksMade.clear();
        PUBCONTEXT ctx = Context();
        const ShortRect r = MakeRect(0, 0, 50, 50);
        SEGMENT* out = nullptr;
        ASSERT_EQ(NewSegmentRecord(&ctx, 4242, c.kind, &r, &out), lc::kNoErr);
        const std::int32_t link = out->graphic.linkId;
        lc::IgnoreCode(UnlockListRecord(ctx.pageObjects), "test");
        if (c.source == -1) {
            EXPECT_THAT(Log().linksMade, IsEmpty());
            EXPECT_EQ(link, -1);
            continue;
        }
        ASSERT_EQ(Log().linksMade.size(), 1u);
        EXPECT_EQ(Log().linksMade[0].source, c.source);
        EXPECT_EQ(Log().linksMade[0].value, 4242);
        EXPECT_EQ(Log().linksMade[0].kind, c.kind);
        EXPECT_EQ(link, 501);
    }
}

TEST_F(ObjectRecords, NewSegmentRecordTakesTheElementOutWhenTheLinkFails)
{
    // An object that is already there shows that the undo removes the new element and leaves its
    // neighbour alone. The element is in the list before the link is asked for, so a failure has
    // to take it out again, and neither a redraw nor an event may tell of it.
    Append(m_pub.PageObjects(), kSegKindBox);
    const std::vector<std::int32_t> before = m_pub.KeysOf(m_pub.PageObjects());
    Log().linkAnswer = 16385;
    PUBCONTEXT ctx = Context();
    const ShortRect r = MakeRect(0, 0, 50, 50);
    SEGMENT* out = nullptr;
    EXPECT_EQ(NewSegmentRecord(&ctx, 0, 15, &r, &out), 16385);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_pub.KeysOf(m_pub.PageObjects()), before);
    EXPECT_THAT(StoredEvents(), IsEmpty());
    EXPECT_THAT(Log().redrawn, IsEmpty());
}

// A null last argument is allowed when the caller does not need the record, and the text block's
// key is then found by its index. The box is redrawn here although it was appended at the end,
// whereas StoreNewSegment leaves an appended box undrawn; the two functions differ on this point.
TEST_F(ObjectRecords, NewSegmentRecordRedrawsAndAnnouncesTheObject)
{
    PUBCONTEXT ctx = Context();
    const ShortRect r = MakeRect(0, 0, 50, 50);
    SEGMENT* out = nullptr;
    ASSERT_EQ(NewSegmentRecord(&ctx, 0, kSegKindBox, &r, &out), lc::kNoErr);
    const std::int32_t box = out->key;
    ASSERT_EQ(NewSegmentRecord(&ctx, 0, kSegKindText, &r, nullptr), lc::kNoErr);
    const std::int32_t text = FSIdAtIndex(ctx.pageObjects, 1);
    // A text block appended at the end is drawn when its text is composed.
    EXPECT_THAT(Log().redrawn, ElementsAre(box));
    const std::vector<ObjectStoredEvent> events = StoredEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(V(events[0].listId), m_pub.PageObjectsId());
    EXPECT_EQ(V(events[0].index), 0);
    EXPECT_EQ(V(events[0].code), kObjectStoredCode);
    EXPECT_EQ(V(events[0].key), box);
    EXPECT_EQ(V(events[1].index), 1);
    EXPECT_EQ(V(events[1].key), text);
}

// ---- StoreNewSegment --------------------------------------------------------------------

TEST_F(ObjectRecords, StoreNewSegmentRefusesInvalidAndDeletedRecords)
{
    struct Case {
        std::uint8_t kind;
        std::uint16_t flags;
        const char* what;
    };
    const Case cases[] = {
        {16, 0, "kind 16"},
        {0, 0, "kind 0"},
        {255, 0, "kind 255"},
        {kSegKindBox, kSegDeleted, "a deleted box"},
    };
    // A number that storing on the empty page would not produce, so the check after the loop shows
    // that a refusal leaves the last stored index untouched.
    CurrentPubChange()->flow.lastStoredIndex = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT source;
        std::memset(&source, 0, sizeof source);
        // The kind sits in the low byte of flags, so the kind and the deleted mark can be combined
        // in one word.
        source.flags = static_cast<std::uint16_t>(c.kind | c.flags);
        SEGMENT* out = &source;
        EXPECT_EQ(StoreNewSegment(m_pub.PageObjects(), &source, &out), lc::kErrRefused);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(StoreNewSegment(m_pub.PageObjects(), nullptr, nullptr), lc::kErrRefused);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
    EXPECT_EQ(CurrentPub().flow.lastStoredIndex, 7);
    EXPECT_THAT(StoredEvents(), IsEmpty());
}

TEST_F(ObjectRecords, StoreNewSegmentStoresAPreparedCopy)
{
    struct Case {
        std::uint8_t kind;
        const char* what;
    };
    const Case cases[] = {{kSegKindText, "text"}, {kSegKindImage, "image"},
                          {kSegKindEllipse, "ellipse"}, {kSegKindGroup, "group"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT source;
        // Filling with 0x5A gives each untouched field a recognisable value. The fields that the
        // store code must reset show up as -1 or another set value, and wrapMode, still 0x5A,
        // shows that the rest is copied unchanged.
        std::memset(&source, 0x5A, sizeof source);
        source.flags = c.kind;
        // The fill pattern would be a transform id that names nothing, so the field is set to 0.
        // The stored copy must turn this into kNoTransform. The key and layer below are wrong on
        // purpose: the list gives its own key and the current layer replaces 77.
        source.transformRef = 0;
        source.key = 999999;
        source.layerKey = 77;
        SEGMENT* out = nullptr;
        ASSERT_EQ(StoreNewSegment(m_pub.PageObjects(), &source, &out), lc::kNoErr);
        ASSERT_NE(out, nullptr);
        const SEGMENT seg = *out;
        lc::IgnoreCode(UnlockListRecord(m_pub.PageObjects()), "test");
        EXPECT_NE(V(seg.key), 999999);
        EXPECT_GE(FSIndexOfId(m_pub.PageObjects(), seg.key), 0);
        EXPECT_EQ(V(seg.flags), c.kind | kSegShown | kSegMarqueeSelectable);
        EXPECT_EQ(V(seg.transformRef), kNoTransform);
        EXPECT_EQ(V(seg.layerKey), kDefaultLayerKey);
        EXPECT_EQ(V(seg.frameKey), -1);
        EXPECT_EQ(V(seg.contentKey), -1);
        EXPECT_EQ(V(seg.wrapMode), 0x5A);   // everything else as the source had it
        if (c.kind == kSegKindText) {
            EXPECT_EQ(V(seg.text.inlineListId), -1);
        }
        if (c.kind == kSegKindImage) {
            EXPECT_EQ(V(seg.graphic.imageRef), -1);
        }
        // After an append the last stored index is the last place in the list, that is, the
        // element count less one.
        EXPECT_EQ(CurrentPub().flow.lastStoredIndex,
                  static_cast<std::int32_t>(FSGetListElementCount(m_pub.PageObjects())) - 1);
        // The caller's record is left as it was.
        EXPECT_EQ(V(source.key), 999999);
    }
}

TEST_F(ObjectRecords, StoreNewSegmentInALowerLayerLandsAboveThatLayersLastObject)
{
    // The page runs from bottom to top, so B's objects come first and A's object last. With B as
    // the current layer, the new box goes in at index 2, after b2 and before a1.
    const HSTORELIST page = m_pub.PageObjects();
    const std::int32_t b1 = Append(page, kSegKindBox, [&](SEGMENT& s) { s.layerKey = m_layerB; });
    const std::int32_t b2 = Append(page, kSegKindBox, [&](SEGMENT& s) { s.layerKey = m_layerB; });
    const std::int32_t a1 = Append(page, kSegKindBox);
    SetCurrentLayer(m_layerB);
    SEGMENT source;
    std::memset(&source, 0, sizeof source);
    SetSegKind(&source, kSegKindBox);
    SEGMENT* out = nullptr;
    ASSERT_EQ(StoreNewSegment(page, &source, &out), lc::kNoErr);
    const std::int32_t added = out->key;
    EXPECT_EQ(V(out->layerKey), m_layerB);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    EXPECT_THAT(m_pub.KeysOf(page), ElementsAre(b1, b2, added, a1));
    // Inserted below the top layer's objects, the box is drawn at once.
    EXPECT_THAT(Log().redrawn, ElementsAre(added));
    // With four objects this is 4 - 1 = 3, the end of the list, although the box went in at index
    // 2. The event carries the real position, so the two numbers must not be taken for each other.
    EXPECT_EQ(CurrentPub().flow.lastStoredIndex, 3);
    const std::vector<ObjectStoredEvent> events = StoredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(V(events[0].index), 2);
    EXPECT_EQ(V(events[0].key), added);
    EXPECT_EQ(V(events[0].listId), m_pub.PageObjectsId());
}

TEST_F(ObjectRecords, StoreNewSegmentRedrawsUnlessAppendedTextOrShapes)
{
    struct Case {
        std::uint8_t kind;
        bool redrawn;
    };
    // All the objects are appended in the top layer, so only the kind decides. Text, boxes and
    // ellipses are not drawn at this point, while lines, polygons and images are.
    const Case cases[] = {{kSegKindText, false}, {kSegKindBox, false}, {kSegKindEllipse, false},
                          {kSegKindLine, true},  {kSegKindPolygon, true}, {kSegKindImage, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Log().redrawn.clear();
        SEGMENT source;
        std::memset(&source, 0, sizeof source);
        SetSegKind(&source, c.kind);
        ASSERT_EQ(StoreNewSegment(m_pub.PageObjects(), &source, nullptr), lc::kNoErr);
        EXPECT_EQ(Log().redrawn.size(), c.redrawn ? 1u : 0u);
    }
}

TEST_F(ObjectRecords, StoreNewSegmentRecomputesALinesBounds)
{
    SEGMENT source;
    std::memset(&source, 0, sizeof source);
    SetSegKind(&source, kSegKindLine);
    source.line.start = ShortPoint{100, 100};
    source.line.end = ShortPoint{100, 400};
    source.line.strokeWeight = 640;
    // A rectangle that does not fit the line, so the result can only come from a new calculation.
    // Weight 640 is 10 units, and a vertical line with no side chosen grows to the right: from 100
    // to 110.
    source.bounds = MakeRect(0, 0, 1, 1);
    SEGMENT* out = nullptr;
    ASSERT_EQ(StoreNewSegment(m_pub.PageObjects(), &source, &out), lc::kNoErr);
    EXPECT_TRUE(SameShortRect(out->bounds, MakeRect(100, 100, 110, 400)));
    lc::IgnoreCode(UnlockListRecord(m_pub.PageObjects()), "test");
}

TEST_F(ObjectRecords, StoreNewSegmentTakesTheObjectBackWhenThePendingFrameCannotTakeIt)
{
    const std::int32_t existing = Append(m_pub.PageObjects(), kSegKindBox);
    {
        CurrentPubChange g;
        // Puts the store code into the state where new text goes into a waiting frame, but with a
        // reference that leads to none. The failure comes after the object was prepared for
        // storing, so both the list and the last stored index, 5, must be as they were before the
        // call.
        g->flow.composeIntoFrames = true;
        g->flow.pendingFrame = kClearedSegRef;   // names no frame
        g->flow.lastStoredIndex = 5;
    }
    SEGMENT source;
    std::memset(&source, 0, sizeof source);
    SetSegKind(&source, kSegKindText);
    SEGMENT* out = nullptr;
    EXPECT_NE(StoreNewSegment(m_pub.PageObjects(), &source, &out), lc::kNoErr);
    EXPECT_EQ(out, nullptr);
    EXPECT_THAT(m_pub.KeysOf(m_pub.PageObjects()), ElementsAre(existing));
    EXPECT_EQ(CurrentPub().flow.lastStoredIndex, 5);
    EXPECT_THAT(StoredEvents(), IsEmpty());
}

TEST_F(ObjectRecords, AddNewSegmentSelectsTheObjectAndGivesBackItsKey)
{
    SEGMENT source;
    std::memset(&source, 0, sizeof source);
    SetSegKind(&source, kSegKindBox);
    // Unlike StoreNewSegment, which leaves the caller's record alone, AddNewSegment writes the new
    // key into it. The -1 makes that visible.
    source.key = -1;
    ASSERT_EQ(AddNewSegment(&source), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(m_pub.PageObjects()), 1u);
    const std::int32_t key = FSIdAtIndex(m_pub.PageObjects(), 0);
    EXPECT_EQ(V(source.key), key);
    const SEGMENT stored = Read(m_pub.PageObjects(), key);
    EXPECT_EQ(stored.flags & (kSegSelected | kSegHandlesShown), kSegSelected | kSegHandlesShown);
    EXPECT_THAT(Log().handles, ElementsAre(key));
    EXPECT_EQ(StoredEvents().size(), 1u);
}

// ---- The text tool ----------------------------------------------------------------------

TEST_F(ObjectRecords, NewTextBlockSegmentStoresTheTextToolsBlock)
{
    const ShortRect r = MakeRect(10, 20, 300, 400);
    ASSERT_EQ(NewTextBlockSegment(31, 32, &r, 5, 4, 9, true), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(m_pub.PageObjects()), 1u);
    const std::int32_t key = FSIdAtIndex(m_pub.PageObjects(), 0);
    const SEGMENT seg = Read(m_pub.PageObjects(), key);
    EXPECT_EQ(GetSegKind(seg), kSegKindText);
    EXPECT_EQ(seg.flags & 0x0F00, 0x0F00);
    EXPECT_EQ(V(seg.attr4), 9);
    EXPECT_TRUE(SameShortRect(seg.bounds, r));
    // The text tool sets both wrap values to 2 and does not take the publication's defaults, which
    // are 3 and 4 here.
    EXPECT_EQ(V(seg.wrapMode), 2);
    EXPECT_EQ(V(seg.wrapOption), 2);
    EXPECT_EQ(V(seg.wrapListId), -1);
    EXPECT_EQ(V(seg.text.storyId), 31);
    EXPECT_EQ(V(seg.text.blockEntryId), 32);
    EXPECT_EQ(V(seg.text.option40), 5);
    EXPECT_EQ(V(seg.text.option41), 4);
    // Options 42 and 43 are set by the function itself, whereas 40 and 41 are the 5 and 4 passed
    // in.
    EXPECT_EQ(V(seg.text.option42), 1);
    EXPECT_EQ(V(seg.text.option43), 1);
    EXPECT_EQ(V(seg.text.frameShapeListId), -1);
    EXPECT_EQ(V(seg.text.counterpartKey), -1);
    EXPECT_EQ(V(seg.transformRef), kNoTransform);
    EXPECT_THAT(Log().handles, ElementsAre(key));
    ASSERT_EQ(StoredEvents().size(), 1u);
    EXPECT_EQ(V(StoredEvents()[0].key), key);
}

TEST_F(ObjectRecords, NewTextBlockSegmentInVerticalModeTurnsTheBlock)
{
    CurrentPubChange()->flow.verticalText = true;
    const ShortRect r = MakeRect(10, 20, 300, 400);
    ASSERT_EQ(NewTextBlockSegment(31, 32, &r, 0, 0, 0, false), lc::kNoErr);
    const SEGMENT seg = Read(m_pub.PageObjects(), FSIdAtIndex(m_pub.PageObjects(), 0));
    EXPECT_EQ(seg.flags2 & kSeg2VerticalText, kSeg2VerticalText);
    // A vertical block is marked with the implicit transform value and not with the id of a stored
    // transform. The last argument is false in this call, so the block is neither selected nor
    // given handles.
    EXPECT_EQ(V(seg.transformRef), kImplicitTransform);
    EXPECT_EQ(seg.flags & (kSegSelected | kSegHandlesShown), 0);
    EXPECT_THAT(Log().handles, IsEmpty());
}

TEST_F(ObjectRecords, NewTextBlockSegmentInAFrameThatIsGoneStoresNothing)
{
    SEGREF frame = kClearedSegRef;
    // The reference looks valid but its key belongs to no object, so the frame is looked for and
    // not found. The block must then be neither on the page nor among the frame contents.
    frame.key = 987654;   // no object has it
    CurrentPubChange()->flow.textToolFrame = frame;
    const ShortRect r = MakeRect(10, 20, 300, 400);
    EXPECT_NE(NewTextBlockSegment(31, 32, &r, 0, 0, 0, true), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
    EXPECT_EQ(FSGetListElementCount(m_pub.FrameContents()), 0u);
    EXPECT_THAT(StoredEvents(), IsEmpty());
}

// ---- SetLineSegBounds -------------------------------------------------------------------

TEST_F(ObjectRecords, SetLineSegBoundsFollowsTheEndPointsAndStroke)
{
    // The end points are inputs and outputs, because a line that would pass the pasteboard limit
    // is moved. byte38 puts the stroke of a horizontal line above it, and byte39 puts the stroke
    // of a vertical line to its left.
    struct Case {
        ShortPoint a, z;
        std::uint32_t weight;
        std::uint8_t byte38, byte39;
        ShortRect bounds;
        ShortPoint a2, z2;   // the end points afterwards
        const char* what;
    };
    // Weight counts 64ths of a unit: 640 gives 10, and 63 gives 0 after division. A slanted line
    // gets half, 5, across its longer direction and a share of it along that direction. From {0,
    // 0} to {300, 100} this is 5 up and down and 5 * 100 / 300 = 1 left and right, giving {-1, -5,
    // 301, 105}.
    const Case cases[] = {
        {{100, 100}, {100, 400}, 640, 0, 0, MakeRect(100, 100, 110, 400), {100, 100}, {100, 400},
         "vertical, growing right"},
        {{100, 100}, {100, 400}, 640, 0, 1, MakeRect(90, 100, 100, 400), {100, 100}, {100, 400},
         "vertical, growing left"},
        {{100, 200}, {400, 200}, 640, 0, 0, MakeRect(100, 200, 400, 210), {100, 200}, {400, 200},
         "horizontal, growing down"},
        {{100, 200}, {400, 200}, 640, 1, 0, MakeRect(100, 190, 400, 200), {100, 200}, {400, 200},
         "horizontal, growing up"},
        {{0, 0}, {300, 100}, 640, 0, 0, MakeRect(-1, -5, 301, 105), {0, 0}, {300, 100},
         "flat slant: half the stroke up and down"},
        {{0, 0}, {100, 300}, 640, 0, 0, MakeRect(-5, -1, 105, 301), {0, 0}, {100, 300},
         "steep slant: half the stroke left and right"},
        {{300, 100}, {0, 0}, 640, 0, 0, MakeRect(-1, -5, 301, 105), {300, 100}, {0, 0},
         "end points in either order"},
        {{10, 10}, {10, 90}, 63, 0, 0, MakeRect(10, 10, 10, 90), {10, 10}, {10, 90},
         "a hairline adds nothing"},
        {{0, -19995}, {50, -19995}, 640, 1, 0, MakeRect(0, -20000, 50, -19990), {0, -19990},
         {50, -19990}, "up against the top limit: the line moves down"},
        {{19995, 0}, {19995, 50}, 640, 0, 0, MakeRect(19990, 0, 20000, 50), {19990, 0},
         {19990, 50}, "against the right limit: the line moves left"},
        {{19900, 0}, {19998, 300}, 640, 0, 0, MakeRect(19895, -1, 20000, 301), {19900, 0},
         {19995, 300}, "slanted past the right limit: its right end moves in"},
        {{-19998, 0}, {-19900, 300}, 640, 0, 0, MakeRect(-20000, -1, -19895, 301), {-19995, 0},
         {-19900, 300}, "slanted past the left limit: its left end moves in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindLine);
        seg.line.start = c.a;
        seg.line.end = c.z;
        seg.line.strokeWeight = c.weight;
        seg.line.reserved38[0] = c.byte38;
        seg.line.reserved38[1] = c.byte39;
        // The limit cases move the line and not just the rectangle. At v -19995 growing up, the
        // top would be -20005, so the whole line moves down by 5. A slanted line moves one end
        // only: 19998 + 5 = 20003 is 3 too far, so that end goes to 19995 and the other stays at
        // 19900.
        SetLineSegBounds(&seg);
        EXPECT_TRUE(SameShortRect(seg.bounds, c.bounds))
            << seg.bounds.left << ' ' << seg.bounds.top << ' ' << seg.bounds.right << ' '
            << seg.bounds.bottom;
        EXPECT_EQ(V(seg.line.start.h), c.a2.h);
        EXPECT_EQ(V(seg.line.start.v), c.a2.v);
        EXPECT_EQ(V(seg.line.end.h), c.z2.h);
        EXPECT_EQ(V(seg.line.end.v), c.z2.v);
    }
}

TEST_F(ObjectRecords, SetLineSegBoundsLeavesOtherKindsAlone)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kSegKindBox);
    seg.bounds = MakeRect(1, 2, 3, 4);
    // The end points would give quite different bounds if the function used them, so the unchanged
    // rectangle shows that the kind is tested first. A null record is accepted and does nothing.
    seg.line.start = ShortPoint{100, 100};
    seg.line.end = ShortPoint{100, 400};
    SetLineSegBounds(&seg);
    EXPECT_TRUE(SameShortRect(seg.bounds, MakeRect(1, 2, 3, 4)));
    SetLineSegBounds(nullptr);
}

// ---- FreeSegmentContents ----------------------------------------------------------------

TEST_F(ObjectRecords, FreeingAnImageReleasesEverythingItOwns)
{
    const HSTORELIST page = m_pub.PageObjects();
    const std::int16_t wrap = NewList();
    const std::int16_t data = NewList();
    const std::int32_t key = Append(page, kSegKindImage, [&](SEGMENT& s) {
        s.wrapListId = wrap;
        s.graphic.dataListId = data;
        s.graphic.linkId = 41;
        s.graphic.imageRef = 99;
        s.graphic.cmsHandle68 = 5;
        s.graphic.cmsHandle72 = 6;
    });
    SEGMENT* seg = Lock(page, key);
    // The transform is made on the locked record, so its id is stored in the object that is freed
    // next.
    const std::int32_t xform = NewTransform(seg);
    ASSERT_TRUE(TransformExists(xform));
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(FreeSegmentContents(&ctx, seg, true, true), lc::kNoErr);
    lc::IgnoreCode(UnlockListRecord(page), "test");

    const SEGMENT after = Read(page, key);
    EXPECT_FALSE(ListExists(wrap));
    EXPECT_FALSE(ListExists(data));
    EXPECT_FALSE(TransformExists(xform));
    EXPECT_EQ(V(after.wrapListId), -1);
    EXPECT_EQ(V(after.graphic.dataListId), -1);
    EXPECT_EQ(V(after.graphic.linkId), -1);
    EXPECT_EQ(V(after.graphic.imageRef), -1);
    EXPECT_EQ(V(after.graphic.cmsHandle68), 0u);
    EXPECT_EQ(V(after.graphic.cmsHandle72), 0u);
    EXPECT_EQ(V(after.transformRef), kNoTransform);
    EXPECT_THAT(Log().linksDeleted, ElementsAre(41));
    EXPECT_EQ(Log().imageDataReleased, 1);
    using Release = std::pair<std::uint32_t, std::uint32_t>;
    // The two colour handles are released in reverse order, first cmsHandle72 with 6 and then
    // cmsHandle68 with 5. Both fields are set to 0 afterwards, so that the second free below does
    // not release them again.
    EXPECT_THAT(Log().engineReleased, ElementsAre(Release{6, 1234}, Release{5, 1234}));
    EXPECT_THAT(Log().gone, ElementsAre(key));

    // A second free finds nothing left to release.
    Log() = ServiceLog{};
    // Each reference was cleared as its target was released, which makes freeing repeatable.
    // Without the clearing, the second call would delete link 41 again or ask for the handles
    // twice.
    seg = Lock(page, key);
    ASSERT_EQ(FreeSegmentContents(&ctx, seg, true, true), lc::kNoErr);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    EXPECT_THAT(Log().linksDeleted, IsEmpty());
    EXPECT_THAT(Log().engineReleased, IsEmpty());
    EXPECT_EQ(Log().imageDataReleased, 0);
}

TEST_F(ObjectRecords, FreeingClearsIdsThatNameNothing)
{
    const HSTORELIST page = m_pub.PageObjects();
    const std::int32_t key = Append(page, kSegKindPolygon, [](SEGMENT& s) {
        // None of these ids was ever created. Freeing must still succeed and clear the fields, so
        // that one dangling id does not stop the removal of an object.
        s.wrapListId = 3210;
        s.polygon.pointListId = 3211;
        s.transformRef = 987654;
    });
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(FreeSegmentContents(&ctx, Lock(page, key), true, true), lc::kNoErr);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    const SEGMENT after = Read(page, key);
    EXPECT_EQ(V(after.wrapListId), -1);
    EXPECT_EQ(V(after.polygon.pointListId), -1);
    EXPECT_EQ(V(after.transformRef), kNoTransform);
    EXPECT_THAT(Log().gone, ElementsAre(key));
}

TEST_F(ObjectRecords, FreeingHonoursListsTooAndFull)
{
    struct Case {
        // The wrap list and the transform go only when both flags are set. A polygon's points need
        // full alone, as the second case shows: the points are gone while the wrap list and the
        // transform stay.
        bool listsToo, full;
        bool wrapGone, pointsGone, transformGone;
    };
    const Case cases[] = {
        {true, true, true, true, true},
        {false, true, false, true, false},
        {true, false, false, false, false},
        {false, false, false, false, false},
    };
    const HSTORELIST page = m_pub.PageObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "listsToo " << c.listsToo << " full " << c.full);
        Log() = ServiceLog{};
        const std::int16_t wrap = NewList();
        const std::int16_t points = NewList();
        const std::int16_t data48 = NewList();
        const std::int16_t data60 = NewList();
        const std::int32_t polygon = Append(page, kSegKindPolygon, [&](SEGMENT& s) {
            s.wrapListId = wrap;
            s.polygon.pointListId = points;
        });
        const std::int32_t builtIn = Append(page, kSegKindBuiltInGraphic, [&](SEGMENT& s) {
            s.builtIn.word48 = data48;
            s.builtIn.dataListId = data60;
            s.builtIn.word52 = 61;
        });
        const std::int32_t xform = NewTransform(Lock(page, polygon));
        PUBCONTEXT ctx = Context();
        ASSERT_EQ(FreeSegmentContents(&ctx, Lock(page, polygon), c.listsToo, c.full), lc::kNoErr);
        ASSERT_EQ(FreeSegmentContents(&ctx, Lock(page, builtIn), c.listsToo, c.full), lc::kNoErr);
        lc::IgnoreCode(UnlockListRecord(page), "test");
        EXPECT_EQ(!ListExists(wrap), c.wrapGone);
        EXPECT_EQ(!ListExists(points), c.pointsGone);
        EXPECT_EQ(!TransformExists(xform), c.transformGone);
        // A reference is cleared only if its list was deleted. When the list is kept, the object
        // must still name it, or the list would have no owner left.
        EXPECT_EQ(V(Read(page, polygon).wrapListId), c.wrapGone ? -1 : wrap);
        EXPECT_EQ(V(Read(page, polygon).polygon.pointListId), c.pointsGone ? -1 : points);
        // A built-in graphic's data and link go whatever the flags.
        EXPECT_FALSE(ListExists(data48));
        EXPECT_FALSE(ListExists(data60));
        EXPECT_THAT(Log().linksDeleted, ElementsAre(61));
        // The plug-ins are told about each object under all four combinations, so this notice does
        // not mean that the object's lists are gone.
        EXPECT_THAT(Log().gone, ElementsAre(polygon, builtIn));
    }
}

TEST_F(ObjectRecords, FreeingAGroupRemovesTheTransformItKeepsAtByte42)
{
    const HSTORELIST page = m_pub.PageObjects();
    // NewTransform needs an object to write the id into, and the helper serves for that. The group
    // holds the id in its own field while its common transformRef is empty, so the record can be
    // reached only through the group field.
    const std::int32_t helper = Append(page, kSegKindBox);
    const std::int32_t xform = NewTransform(Lock(page, helper));
    const std::int32_t group = Append(page, kSegKindGroup, [&](SEGMENT& s) {
        s.group.transformRef = xform;
        s.transformRef = kNoTransform;
    });
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(FreeSegmentContents(&ctx, Lock(page, group), true, true), lc::kNoErr);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    EXPECT_FALSE(TransformExists(xform));
    EXPECT_EQ(V(Read(page, group).group.transformRef), kNoTransform);
}

TEST_F(ObjectRecords, FreeingATextBlockRemovesItsTextFromTheStory)
{
    struct Case {
        std::int32_t blocks;
        std::uint16_t frameFlags;
        bool storyDeleted;
        bool textRemoved;
        const char* what;
    };
    const Case cases[] = {
        {1, 0, true, false, "the only block of its story: the story goes"},
        {2, 0, false, true, "one of two blocks: the story keeps the other"},
        {1, kFrameIsContent, false, false, "a counterpart: its content owns the text"},
        {0, 0, false, false, "a story that is not there"},
    };
    const HSTORELIST page = m_pub.PageObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log() = ServiceLog{};
        Log().blockCount = c.blocks;
        const std::int32_t key = Append(page, kSegKindText, [&](SEGMENT& s) {
            s.text.storyId = 70;
            s.text.blockEntryId = 71;
            s.frameFlags = c.frameFlags;
        });
        PUBCONTEXT ctx = Context();
        ASSERT_EQ(FreeSegmentContents(&ctx, Lock(page, key), true, true), lc::kNoErr);
        lc::IgnoreCode(UnlockListRecord(page), "test");
        EXPECT_EQ(Log().storiesDeleted.size(), c.storyDeleted ? 1u : 0u);
        EXPECT_EQ(Log().storyHyperlinksDeleted.size(), c.storyDeleted ? 1u : 0u);
        if (c.textRemoved) {
            EXPECT_THAT(Log().blockTextRemoved, ElementsAre(std::make_pair(70, 71)));
        } else {
            EXPECT_THAT(Log().blockTextRemoved, IsEmpty());
        }
        EXPECT_THAT(Log().gone, ElementsAre(key));
    }
}

TEST_F(ObjectRecords, RemoveTextBlockTextKeepsAStoryTheTextToolIsLoading)
{
    struct Case {
        std::int16_t toolState;
        std::int32_t pendingStory;
        bool deleted;
    };
    // The story is kept only if the tool is in state 30 or 31 and the pending story is the one
    // being removed. Story 70 under tool 30 with story 12 pending is deleted, and so is story 70
    // pending under tool 6.
    const Case cases[] = {{30, 70, false}, {31, 70, false}, {30, 12, true}, {6, 70, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.toolState << " pending " << c.pendingStory);
        Log() = ServiceLog{};
        Log().toolState = c.toolState;
        CurrentPubChange()->flow.pendingStoryId = c.pendingStory;
        PUBCONTEXT ctx = Context();
        // A value the function would not produce, so the 0 checked below must have been written by
        // it. It is written in both outcomes, whether the story was deleted or kept.
        int wasLast = -5;
        ASSERT_EQ(RemoveTextBlockText(&ctx, 70, 71, &wasLast), lc::kNoErr);
        EXPECT_EQ(wasLast, 0);
        EXPECT_EQ(Log().storiesDeleted.size(), c.deleted ? 1u : 0u);
    }
}

TEST_F(ObjectRecords, RemoveTextBlockTextKeepsTheHyperlinksOfTheClipboardsStories)
{
    PUBCONTEXT ctx = Context();
    // Makes the context's page list count as the clipboard's list. The story is deleted as usual,
    // but its hyperlinks are left in place.
    Log().clipboardList = ctx.pageObjects;
    ASSERT_EQ(RemoveTextBlockText(&ctx, 70, 71, nullptr), lc::kNoErr);
    EXPECT_THAT(Log().storiesDeleted, ElementsAre(70));
    EXPECT_THAT(Log().storyHyperlinksDeleted, IsEmpty());
}

TEST_F(ObjectRecords, RemoveTextBlockTextTellsWhetherTheLastBlockWent)
{
    for (const std::int16_t last : {0, 1}) {
        SCOPED_TRACE(last);
        Log() = ServiceLog{};
        // Three blocks lead to the removal of one block's text, the only path here that asks the
        // service whether the last block went. The context may be null on this path.
        Log().blockCount = 3;
        Log().wasLast = last;
        int wasLast = -5;
        ASSERT_EQ(RemoveTextBlockText(nullptr, 70, 72, &wasLast), lc::kNoErr);
        EXPECT_EQ(wasLast, last);
        EXPECT_THAT(Log().blockTextRemoved, ElementsAre(std::make_pair(70, 72)));
        EXPECT_THAT(Log().storiesDeleted, IsEmpty());
    }
}

// A story shown in a story editor window lets go of its storage while its text goes, and
// reads it again afterwards, also when the change fails.
TEST_F(ObjectRecords, RemovingBlockTextReleasesAndRefreshesAShownStory)
{
    // Replaces the story editor table in the middle of the test; the other recording tables stay
    // registered. Both calls write to the same events list as the story doubles, which makes their
    // order across services visible.
    StoryEditorServices editor = NeutralStoryEditor();
    editor.releaseShownStory = [](HSTORE, std::int32_t story) {
        Log().events.push_back("release " + std::to_string(story));
    };
    editor.refreshShownStory = [](HSTORE, std::int32_t story) {
        Log().events.push_back("refresh " + std::to_string(story));
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(editor), lc::kNoErr);
    struct Case {
        std::int32_t blocks;
        std::int16_t toolState;
        lc::ErrCode deleteAnswer;
        std::vector<std::string> events;
        lc::ErrCode result;
    };
    // The refresh has to follow even after a failure, because the window has already let go of the
    // story. The third case returns the deletion's 1234 and not the refresh's success. When
    // nothing is changed, the window is not disturbed at all.
    const Case cases[] = {
        {3, 6, lc::kNoErr, {"release 70", "remove 70", "refresh 70"}, lc::kNoErr},
        {1, 6, lc::kNoErr, {"release 70", "delete 70", "refresh 70"}, lc::kNoErr},
        {1, 6, 1234, {"release 70", "delete 70", "refresh 70"}, 1234},
        {1, 30, lc::kNoErr, {}, lc::kNoErr},   // the text tool is loading the story
        {0, 6, lc::kNoErr, {}, lc::kNoErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks, tool " << c.toolState);
        Log() = ServiceLog{};
        Log().blockCount = c.blocks;
        Log().toolState = c.toolState;
        Log().deleteAnswer = c.deleteAnswer;
        CurrentPubChange()->flow.pendingStoryId = 70;
        PUBCONTEXT ctx = Context();
        EXPECT_EQ(RemoveTextBlockText(&ctx, 70, 71, nullptr), c.result);
        EXPECT_EQ(Log().events, c.events);
    }
}

TEST_F(ObjectRecords, FreeingWithoutThePluginTableReleasesNothing)
{
    // Leaves only the tools, links and colour tables registered. The needed tables are checked
    // before anything is released, so the error leaves the data list and link 41 as they were and
    // the call can be made again later.
    UnregisterAllServices();
    ASSERT_EQ(RegisterServices(RecordingTools()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(RecordingLinks()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(RecordingColor()), lc::kNoErr);
    const HSTORELIST page = m_pub.PageObjects();
    const std::int16_t data = NewList();
    const std::int32_t key = Append(page, kSegKindImage, [&](SEGMENT& s) {
        s.graphic.dataListId = data;
        s.graphic.linkId = 41;
    });
    PUBCONTEXT ctx = Context();
    EXPECT_EQ(FreeSegmentContents(&ctx, Lock(page, key), true, true), kErrServiceMissing);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    EXPECT_TRUE(ListExists(data));
    EXPECT_THAT(Log().linksDeleted, IsEmpty());
    EXPECT_EQ(FreeSegmentContents(&ctx, nullptr, true, true), lc::kErrRefused);
}

// Passes through the frame code's DeleteFrameContentRec.
TEST_F(ObjectRecords, FreeingAFrameFreesItsContentAndRemovesTheContentRecord)
{
    const HSTORELIST page = m_pub.PageObjects();
    const HSTORELIST contents = m_pub.FrameContents();
    const std::int16_t wrap = NewList();
    const std::int16_t data = NewList();
    // Frame and content each need the other's key. The frame is stored first so that the content
    // can name it, and contentKey is filled in once the content has a key.
    const std::int32_t frame = Append(page, kSegKindBox, [](SEGMENT& s) {
        s.frameFlags = kFrameIsFrame | kFrameContentNotText;
    });
    const std::int32_t content = Append(contents, kSegKindImage, [&](SEGMENT& s) {
        s.frameFlags = kFrameIsContent;
        s.frameKey = frame;
        s.wrapListId = wrap;
        s.graphic.dataListId = data;
        s.graphic.linkId = 43;
    });
    const std::int32_t xform = NewTransform(Lock(contents, content));
    lc::IgnoreCode(UnlockListRecord(contents), "test");
    Lock(page, frame)->contentKey = content;
    PUBCONTEXT ctx = Context();
    EXPECT_EQ(FreeSegmentContents(&ctx, Lock(page, frame), true, true), lc::kNoErr);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    EXPECT_FALSE(ListExists(wrap));
    EXPECT_FALSE(ListExists(data));
    EXPECT_FALSE(TransformExists(xform));
    EXPECT_THAT(Log().linksDeleted, ElementsAre(43));
    // The content record is taken out of its list, while the frame's record stays with contentKey
    // reset to -1: freeing empties an object but does not remove it from the page.
    EXPECT_EQ(FSIndexOfId(contents, content), -1);
    EXPECT_EQ(V(Read(page, frame).contentKey), -1);
    EXPECT_THAT(Log().redrawn, ElementsAre(frame));
    // The content is finished before its frame, so the plug-ins hear of the content first.
    EXPECT_THAT(Log().gone, ElementsAre(content, frame));
}

// Passes through the thread code's DeleteTextFrameContent, which releases the frame shape.
TEST_F(ObjectRecords, FreeingAFrameWithTextRemovesTheContentAndItsFrameShape)
{
    const HSTORELIST page = m_pub.PageObjects();
    const HSTORELIST contents = m_pub.FrameContents();
    const std::int16_t shape = NewList();
    const std::int32_t frame = Append(page, kSegKindEllipse, [](SEGMENT& s) {
        // Without kFrameContentNotText the content counts as text, which sends the freeing down
        // another path than the image above. The frame shape list belongs to the text content and
        // must go with it.
        s.frameFlags = kFrameIsFrame;
    });
    const std::int32_t content = Append(contents, kSegKindText, [&](SEGMENT& s) {
        s.frameFlags = kFrameIsContent;
        s.frameKey = frame;
        s.text.storyId = 70;
        s.text.blockEntryId = 71;
        s.text.frameShapeListId = shape;
    });
    Lock(page, frame)->contentKey = content;
    lc::IgnoreCode(UnlockListRecord(page), "test");
    PUBCONTEXT ctx = Context();
    EXPECT_EQ(FreeSegmentContents(&ctx, Lock(page, frame), true, true), lc::kNoErr);
    lc::IgnoreCode(UnlockListRecord(page), "test");
    EXPECT_FALSE(ListExists(shape));
    EXPECT_EQ(FSIndexOfId(contents, content), -1);
    EXPECT_EQ(V(Read(page, frame).contentKey), -1);
}

// ---- DeletePageObjectList ---------------------------------------------------------------

class DeletingObjectLists : public ObjectRecords {
protected:
    void SetUp() override
    {
        // The base setup has to run first, since the store and the services it prepares are used
        // right below.
        ObjectRecords::SetUp();
        ASSERT_EQ(FSNewList(m_pub.Store(), kSegmentRecordType, &m_listId), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_listId, 1, &m_list), lc::kNoErr);
        m_data = NewList();
        m_wrap = NewList();
        // Each object owns something different, so the result shows which release ran: the image a
        // data list, the embedded object a wrap list and the text block a story. The last one is
        // text marked as frame content, whose story 80 must be left alone.
        m_image = Append(m_list, kSegKindImage, [&](SEGMENT& s) { s.graphic.dataListId = m_data; });
        m_embedded = Append(m_list, kSegKindEmbedded, [&](SEGMENT& s) { s.wrapListId = m_wrap; });
        m_text = Append(m_list, kSegKindText, [](SEGMENT& s) {
            s.text.storyId = 70;
            s.text.blockEntryId = 71;
        });
        m_proxy = Append(m_list, kSegKindText, [](SEGMENT& s) {
            s.frameFlags = kFrameIsContent;
            s.text.storyId = 80;
        });
        // The list has to be closed before the tests, because deleting a list that is still open
        // is answered with kErrStoreBusy.
        ASSERT_EQ(FSCloseList(m_list), lc::kNoErr);
        m_list = 0;
    }

    std::int16_t m_listId = -1;
    HSTORELIST m_list = 0;
    std::int16_t m_data = -1, m_wrap = -1;
    std::int32_t m_image = -1, m_embedded = -1, m_text = -1, m_proxy = -1;
};

TEST_F(DeletingObjectLists, DeletesEveryObjectsContentsAndTheList)
{
    Log().hyperlinkedKey = m_embedded;
    PUBCONTEXT ctx = Context();
    ASSERT_EQ(DeletePageObjectList(&ctx, m_listId), lc::kNoErr);
    EXPECT_FALSE(ListExists(m_listId));
    EXPECT_FALSE(ListExists(m_data));
    EXPECT_FALSE(ListExists(m_wrap));
    EXPECT_THAT(Log().storiesDeleted, ElementsAre(70));   // not the proxy's story
    EXPECT_THAT(Log().objectHyperlinksDeleted, ElementsAre(m_embedded));
    // The pending state is reset once for the whole list and not once for each object.
    EXPECT_EQ(Log().pendingResets, 1);
    EXPECT_THAT(Log().colorsReleased, ElementsAre(m_embedded));
    // The proxy is skipped altogether: neither its story nor a plug-in notice appears. The other
    // three follow the order of the list.
    EXPECT_THAT(Log().gone, ElementsAre(m_image, m_embedded, m_text));
}

TEST_F(DeletingObjectLists, AHyperContentRefusalDeletesNothing)
{
    // The refusing object is third in the list, with an image and an embedded object before it.
    // That their lists survive shows that all objects are asked before the first one is freed. The
    // manager's own error code is turned into kErrRefused for the caller.
    Log().refusingKey = m_text;
    PUBCONTEXT ctx = Context();
    EXPECT_EQ(DeletePageObjectList(&ctx, m_listId), lc::kErrRefused);
    EXPECT_TRUE(ListExists(m_listId));
    EXPECT_TRUE(ListExists(m_data));
    EXPECT_TRUE(ListExists(m_wrap));
    EXPECT_THAT(Log().storiesDeleted, IsEmpty());
    EXPECT_THAT(Log().colorsReleased, IsEmpty());
    EXPECT_THAT(Log().gone, IsEmpty());
    EXPECT_EQ(Log().pendingResets, 0);
}

TEST_F(DeletingObjectLists, TheContextsOwnOpenPageListIsRefusedBeforeAnythingIsFreed)
{
    const std::int16_t wrap = NewList();
    // An object with a wrap list on the open page would lose it if freeing began before the busy
    // check. The surviving list and the empty notice log show that the check comes first.
    Append(m_pub.PageObjects(), kSegKindBox, [&](SEGMENT& s) { s.wrapListId = wrap; });
    PUBCONTEXT ctx = Context();
    EXPECT_EQ(DeletePageObjectList(&ctx, m_pub.PageObjectsId()), kErrStoreBusy);
    EXPECT_TRUE(ListExists(wrap));
    EXPECT_THAT(Log().gone, IsEmpty());
    EXPECT_EQ(DeletePageObjectList(nullptr, m_listId), lc::kErrRefused);
    EXPECT_TRUE(ListExists(m_listId));
}

}  // namespace
