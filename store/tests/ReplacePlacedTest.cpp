/*
 * Drives the replacement of an object on a page or in a frame by a newly placed graphic, and the
 * storing of that graphic as a new object or its handing to the text. The fixture builds a small
 * publication, registers service doubles that write into one shared log, and appends records whose
 * ids the tests keep as keys. A test then replaces or places, reads the record back from its list,
 * and checks the record, the lists it refers to and the log. The log is static, so SetUp has to
 * empty it before each test. The doubles must be registered before the first replacement for calls
 * to be recorded.
 */
#include "store/ReplacePlaced.h"

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/ObjectRecords.h"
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
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include "foundation/ItemTransform.h"
#include "platform/store/Store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// What the recording doubles saw. The vectors keep call order and are compared as whole sequences,
// so an extra or misplaced call fails a test as surely as a lacking one. Tests that loop over
// cases reset the fields they count, because entries pile up over a whole test.
struct ServiceLog {
    std::vector<std::int32_t> redrawn;
    int viewsInvalidated = 0;
    std::vector<std::int32_t> selected;
    int deselectAll = 0;
    int imageRecordsCopied = 0;
    int imageSettingsCopied = 0;
    std::vector<std::int32_t> linksDeleted;
    std::vector<std::int32_t> colorsReleased;
    // An input, unlike the other fields: the test sets it to the key for which hasHyperlink
    // answers yes. No key handed out here is expected to be -1, so by default no object has a
    // hyperlink.
    std::int32_t hyperlinkedKey = -1;
    std::vector<std::tuple<int, std::int32_t, int>> hyperlinksCopied;   // old kind, key, new kind
    std::vector<std::int32_t> gone;
    int undoCommits = 0;
    std::vector<SEGMENT> putInText;   // objects handed to the text as in-line graphics
};

// A function-local static, because the doubles are lambdas without captures and need a place they
// can reach without being handed one. It outlives each fixture, so what it holds must be reset
// between tests.
ServiceLog& Log()
{
    static ServiceLog log;
    return log;
}

// Starts from the quiet doubles for all services, then registers again the six tables whose calls
// matter, each a quiet table with a few entries replaced. The quiet registration has to come
// first, or it would put the silent tables back over the recording ones.
void RegisterRecordingServices()
{
    servicetest::RegisterQuietServices();
    ToolsServices tools = servicetest::QuietTools();
    tools.invalSegment = [](const SEGMENT* seg) { Log().redrawn.push_back(V(seg->key)); };
    tools.invalPubView = [] { ++Log().viewsInvalidated; };
    tools.commitUndo = [] { ++Log().undoCommits; };
    EditServices edit = servicetest::QuietEdit();
    edit.selectSegment = [](const SEGREF* ref, PUBCONTEXT*) {
        Log().selected.push_back(V(ref->key));
    };
    edit.deselectAll = [] {
        ++Log().deselectAll;
        Log().selected.push_back(-1);   // the order of selections and deselections shows
    };
    edit.insertInlineGraphic = [](const SEGMENT* seg, std::int16_t*) {
        // Stores a copy of the record, not the pointer, so a test can examine what was handed over
        // after the call has returned.
        Log().putInText.push_back(*seg);
        return lc::kNoErr;
    };
    LinkServices links = servicetest::QuietLinks();
    links.copyImageSegRecord = [](const SEGMENT*, SEGMENT*) {
        ++Log().imageRecordsCopied;
        return lc::kNoErr;
    };
    links.copyImageSettings = [](const SEGMENT*, SEGMENT*) { ++Log().imageSettingsCopied; };
    links.deleteLink = [](PUBCONTEXT*, std::int32_t id) {
        Log().linksDeleted.push_back(id);
        return lc::kNoErr;
    };
    ColorServices color = servicetest::QuietColor();
    color.releaseGraphicColors = [](SEGMENT* seg) { Log().colorsReleased.push_back(V(seg->key)); };
    HyperlinkServices hyperlinks = servicetest::QuietHyperlinks();
    hyperlinks.hasHyperlink = [](const SEGMENT* seg) { return seg->key == Log().hyperlinkedKey; };
    hyperlinks.copyObjectHyperlink = [](std::uint8_t kind, std::int32_t key, std::uint8_t to) {
        Log().hyperlinksCopied.emplace_back(kind, key, to);
        return lc::kNoErr;
    };
    PluginServices plugins = servicetest::QuietPlugins();
    plugins.notifyObjectGone = [](PUBCONTEXT*, std::int32_t key) { Log().gone.push_back(key); };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    ASSERT_EQ(RegisterServices(color), lc::kNoErr);
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
    ASSERT_EQ(RegisterServices(plugins), lc::kNoErr);
}

// A record of the import code: a graphic of `kind` with its two rectangles and a link id of
// its own.
SEGMENT NewGraphic(std::uint8_t kind, std::uint8_t imageFlags = 0)
{
    SEGMENT seg;
    // Zeroing comes before the kind and the fields are set. It also gives padding and unset fields
    // a fixed value, which the byte-for-byte comparisons of records depend on, and leaves
    // wrapListId at 0, different from the -1 that Append uses.
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    seg.graphic.rect32 = MakeRect(0, 0, 100, 200);
    // Differs from rect32 in both directions, half as wide and twice as high, so a crop mapped
    // with the axes or the two rectangles mixed up gives wrong numbers.
    seg.graphic.rect40 = MakeRect(0, 0, 50, 400);
    seg.graphic.dataListId = -1;
    seg.graphic.linkId = 77;
    // kImageFlagsAt counts from the start of the record, while kindBytes begins at
    // kSegKindPartOffset, hence the subtraction. The byte lies in the part shared by the kinds, so
    // it is written last, after the graphic's own fields.
    seg.kindBytes[kImageFlagsAt - kSegKindPartOffset] = imageFlags;
    return seg;
}

// A publication with a page, one layer (the default, current), a transform list, the
// pasteboard limit +-20000, and the view words that set the minimum size at 800 x 400.
class ReplacePlaced : public testing::Test {
protected:
    void SetUp() override
    {
        // Emptied before anything else, so calls logged by the previous test are not counted in
        // this one.
        Log() = ServiceLog{};
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterRecordingServices();
        {
            // The change object lives only in this block, so it is gone before the settings are
            // read back through CurrentPub() below to open the layer list.
            CurrentPubChange g;
            DEFAULTSREC& s = g->settings;
            ASSERT_EQ(FSNewList(m_pub.Store(), kLayerRecordType, &s.layerListId), lc::kNoErr);
            ASSERT_EQ(FSNewList(m_pub.Store(), kSegXformRecordType, &s.transformListId),
                      lc::kNoErr);
            s.pasteboardLimit = MakeRect(-20000, -20000, 20000, 20000);
            // The minimum size is eight times these words: 8 * 100 = 800 wide and 8 * 50 = 400
            // high. The words themselves also enter the limit near the pasteboard edge, so
            // changing them shifts the expected rectangles of the widening tests.
            s.viewWord2346 = 100;
            s.viewWord2348 = 50;
            s.textWrapOption = 3;
            s.textFlowOption = 4;
            // Four different standoffs, 100 to 103, so that a copy which mixes up the sides shows.
            for (int i = 0; i < 4; ++i)
                s.wrapStandoffs[i] = static_cast<std::int16_t>(100 + i);
            s.currentLayerKey = kDefaultLayerKey;
        }
        // The cache may still describe the layers of an earlier publication. It is dropped here,
        // and again in TearDown, so that no test looks up layers of a store that has gone.
        InvalidateLayerCache();
        LAYERREC a;
        std::memset(&a, 0, sizeof a);
        a.flags = kLayerShown;
        a.key = kDefaultLayerKey;
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.layerListId, 1, &layers),
                  lc::kNoErr);
        // Position -2 appends. The record carries the default layer's key, the same one that
        // currentLayerKey and every appended object name, so the objects lie on a layer that
        // exists and is shown.
        ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &a), lc::kNoErr);
        ASSERT_EQ(FSCloseList(layers), lc::kNoErr);
    }

    void TearDown() override { InvalidateLayerCache(); }

    PUBCONTEXT Context() const
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }

    std::int32_t Append(HSTORELIST list, std::uint8_t kind,
                        const std::function<void(SEGMENT&)>& fill = nullptr)
    {
        // Builds a record that refers to nothing: no wrap list, transform, group, content or
        // frame. The default bounds are 2000 x 2000, above the 800 x 400 minimum, so a test that
        // doesn't care about size sees its rectangle unchanged.
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kind);
        seg.bounds = MakeRect(1000, 1000, 3000, 3000);
        seg.wrapListId = -1;
        seg.transformRef = kNoTransform;
        seg.groupKey = -1;
        seg.layerKey = kDefaultLayerKey;
        seg.contentKey = -1;
        seg.frameKey = -1;
        // Runs after the defaults, so a test can override any of them, but before the insertion,
        // since the list takes the bytes as they are then.
        if (fill)
            fill(seg);
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, &seg), lc::kNoErr);
        // The id is assigned by the list and becomes known only after insertion; the appended
        // element is the last one, at count - 1. This id is what the tests use as the object's
        // key.
        return FSIdAtIndex(list, static_cast<std::int32_t>(FSGetListElementCount(list)) - 1);
    }

    static SEGMENT* Lock(HSTORELIST list, std::int32_t key)
    {
        // The pointer refers into the list's own storage. The caller has to pair this with
        // UnlockListRecord and must not use the pointer afterwards.
        return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    }

    static SEGMENT Read(HSTORELIST list, std::int32_t key)
    {
        SEGMENT seg;
        // Zeroed first so that a failed read yields a defined record instead of stack contents;
        // the EXPECT lets the test run on.
        std::memset(&seg, 0, sizeof seg);
        EXPECT_EQ(FSReadBytes(list, FSIndexOfId(list, key), 1, &seg), lc::kNoErr);
        return seg;
    }

    // Replaces the object `key` of the page by `graphic`.
    lc::ErrCode Replace(std::int32_t key, SEGMENT* graphic, bool keepCrop = false,
                        bool copySettings = false)
    {
        PUBCONTEXT ctx = Context();
        // The target is passed as a locked record and changed in place. The result is kept so that
        // the unlock happens on refusal and failure too; otherwise the next call in a loop of
        // cases would find the list still locked.
        const lc::ErrCode err = ReplaceWithPlaced(
            ReplaceRequest{Lock(m_pub.PageObjects(), key), graphic, &ctx, keepCrop, copySettings});
        lc::IgnoreCode(UnlockListRecord(m_pub.PageObjects()), "test");
        return err;
    }

    std::int16_t NewList()
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        // The list holds one point and is closed again, so nothing but its id refers to it.
        // Whether that id can still be opened later tells if the replacement freed it.
        EXPECT_EQ(NewPointList(m_pub.Store(), 1, &id, &list), lc::kNoErr);
        const ShortPoint p{1, 2};
        EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, &p), lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    bool ListExists(std::int16_t id) const
    {
        HSTORELIST list = 0;
        // Failure to open is taken as absence. The list is closed again at once, so asking does
        // not alter what the code under test finds.
        if (FSOpenList(m_pub.Store(), id, 0, &list) != lc::kNoErr)
            return false;
        lc::IgnoreCode(FSCloseList(list), "test");
        return true;
    }

    SEGPOS PosOf(HSTORELIST list, std::int32_t key, std::uint16_t state) const
    {
        // A position names the element by index, not by key, so it is valid only as long as no
        // element before it is inserted or removed. The state says whether it stands on a page
        // object or on the content of a frame.
        return SEGPOS{FSGetListId(list), FSIndexOfId(list, key), state};
    }

    PubFixture m_pub;
};

TEST_F(ReplacePlaced, RefusesNewRecordsOfOtherKinds)
{
    const std::int16_t wrap = NewList();
    const std::int32_t box = Append(m_pub.PageObjects(), kSegKindBox,
                                    [&](SEGMENT& s) { s.wrapListId = wrap; });
    const SEGMENT before = Read(m_pub.PageObjects(), box);
    // Kinds 2 and 6 are left out because they are the ones accepted; the other tests place them.
    // One box serves for all the refused kinds, since a refusal must leave it as it was.
    for (const std::uint8_t kind : {0, 1, 3, 4, 5, 7, 8, 12, 13, 14, 16}) {
        SCOPED_TRACE(static_cast<int>(kind));
        SEGMENT graphic = NewGraphic(kind);
        EXPECT_EQ(Replace(box, &graphic), lc::kErrRefused);
    }
    const SEGMENT after = Read(m_pub.PageObjects(), box);
    // The whole record is compared, so a refusal that comes after some field was already written
    // fails here. The wrap list and the empty list of notifications show that nothing was freed or
    // announced either.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(ListExists(wrap));
    EXPECT_THAT(Log().gone, IsEmpty());
    SEGMENT graphic = NewGraphic(2);
    EXPECT_EQ(ReplaceWithPlaced(ReplaceRequest{nullptr, &graphic, nullptr, false, false}),
              lc::kErrRefused);
}

TEST_F(ReplacePlaced, TheObjectKeepsItsIdentityAndTakesTheGraphic)
{
    // The fields get values that neither a zeroed record nor Append would supply. Those kept, such
    // as wrapMode 9 and reserved234 1234, can then have come only from the old object, while attr4
    // and attr224 must be seen to change.
    const std::int32_t box = Append(m_pub.PageObjects(), kSegKindBox, [](SEGMENT& s) {
        s.attr4 = 5;
        s.attr224 = 6;
        s.wrapMode = 9;
        s.maskKey = 0;
        s.reserved234 = 1234;
    });
    SEGMENT graphic = NewGraphic(2);
    ASSERT_EQ(Replace(box, &graphic), lc::kNoErr);
    const SEGMENT after = Read(m_pub.PageObjects(), box);
    EXPECT_EQ(GetSegKind(after), 2);
    EXPECT_EQ(V(after.key), box);
    // The entire kind part comes from the new record, while the part common to all kinds stays the
    // object's own. That split is what lets the object keep its key, bounds, layer and wrap.
    EXPECT_EQ(std::memcmp(after.kindBytes, graphic.kindBytes, kSegKindPartSize), 0);
    EXPECT_TRUE(SameShortRect(after.bounds, MakeRect(1000, 1000, 3000, 3000)));
    EXPECT_EQ(V(after.wrapMode), 9);
    EXPECT_EQ(V(after.layerKey), kDefaultLayerKey);
    EXPECT_EQ(V(after.reserved234), 1234);
    EXPECT_EQ(V(after.attr4), kPlacedAttr4);
    EXPECT_EQ(V(after.attr224), kPlacedAttr224);
    EXPECT_THAT(Log().gone, ElementsAre(box));
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 1u);
}

TEST_F(ReplacePlaced, AttributeWordsFollowWhetherTheResultIsAPlacedGraphic)
{
    struct Case {
        std::uint8_t targetKind;
        std::uint16_t attr4, attr224;
        std::uint8_t newFlags;   // byte 61 of the new image
        std::uint16_t attr4After, attr224After;
        const char* what;
    };
    // With bit 7 of the flags clear the image counts as placed, and the words become 0 and 0xEEEE.
    // With it set, a zero attr4 becomes 3 and a nonzero one, such as 7, stays. The word attr224
    // changes to 100 only in the last row, where the target was placed and the result is not; over
    // a box it stays 55.
    const Case cases[] = {
        {kSegKindBox, 0, 55, 0x00, 0, 0xEEEE, "a raster image is a placed graphic"},
        {kSegKindBox, 0, 55, 0x80, 3, 55, "a colourable image over a box: neither is placed"},
        {kSegKindBox, 7, 55, 0x80, 7, 55, "a nonzero word 4 stays"},
        {kSegKindImage, 0, 0xEEEE, 0x80, 3, 100, "a colourable image over a placed one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t key = Append(m_pub.PageObjects(), c.targetKind, [&](SEGMENT& s) {
            s.attr4 = c.attr4;
            s.attr224 = c.attr224;
            s.graphic.imageRef = -1;
        });
        SEGMENT graphic = NewGraphic(kSegKindImage, c.newFlags);
        ASSERT_EQ(Replace(key, &graphic), lc::kNoErr);
        const SEGMENT after = Read(m_pub.PageObjects(), key);
        EXPECT_EQ(V(after.attr4), c.attr4After);
        EXPECT_EQ(V(after.attr224), c.attr224After);
    }
}

TEST_F(ReplacePlaced, LinesAndShapesAreWidenedToTheMinimumSize)
{
    struct Case {
        std::uint8_t kind;
        ShortRect bounds;
        std::uint16_t flags;
        ShortRect after;
        const char* what;
    };
    // In the fifth row the right edge may reach at most 20000 - 100 - 800 = 19100 and the bottom
    // 20000 - 50 - 400 = 19550. Widened in place, the box would end at 19800 and 19900, so it
    // moves to 18300 and 19150 and keeps its 800 x 400. With kSegCounterpart set it is widened but
    // not moved.
    const Case cases[] = {
        {kSegKindBox, MakeRect(1000, 1000, 1010, 1010), 0, MakeRect(1000, 1000, 1800, 1400),
         "a small box grows from its left and top"},
        {kSegKindLine, MakeRect(0, 0, 10, 300), 0, MakeRect(0, 0, 800, 400), "a thin line"},
        {kSegKindEllipse, MakeRect(0, 0, 900, 10), 0, MakeRect(0, 0, 900, 400),
         "only the side that is too small"},
        {kSegKindPolygon, MakeRect(0, 0, 2000, 2000), 0, MakeRect(0, 0, 2000, 2000),
         "large enough already"},
        {kSegKindBox, MakeRect(19000, 19500, 19010, 19510), 0,
         MakeRect(18300, 19150, 19100, 19550),
         "moved back to the limit less the view word less the minimum"},
        {kSegKindBox, MakeRect(19000, 19500, 19010, 19510), kSegCounterpart,
         MakeRect(19000, 19500, 19800, 19900), "word 0 bit 13 keeps the place"},
        {kSegKindImage, MakeRect(0, 0, 10, 10), 0, MakeRect(0, 0, 10, 10),
         "a graphic keeps its geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t key = Append(m_pub.PageObjects(), c.kind, [&](SEGMENT& s) {
            s.bounds = c.bounds;
            // Or-ed in, so that flag bits already in the record are kept.
            s.flags = static_cast<std::uint16_t>(s.flags | c.flags);
            if (c.kind == kSegKindImage)
                s.graphic.imageRef = -1;
        });
        SEGMENT graphic = NewGraphic(2);
        ASSERT_EQ(Replace(key, &graphic), lc::kNoErr);
        const ShortRect b = Read(m_pub.PageObjects(), key).bounds;
        EXPECT_TRUE(SameShortRect(b, c.after))
            << b.left << ' ' << b.top << ' ' << b.right << ' ' << b.bottom;
    }
}

TEST_F(ReplacePlaced, ATransformedShapeIsWidenedAboutItsCentre)
{
    const std::int32_t key = Append(m_pub.PageObjects(), kSegKindBox, [](SEGMENT& s) {
        s.bounds = MakeRect(1000, 1000, 1100, 1010);
    });
    SEGMENT* box = Lock(m_pub.PageObjects(), key);
    SEGXFORM x;
    std::memset(&x, 0, sizeof x);
    x.rotation = 90000;
    // The stored base is the untransformed rectangle, 100 x 10, and it is this one that must grow
    // to the minimum. Widening the outer bounds instead would leave the base too small and the two
    // out of step.
    x.baseRect = box->bounds;
    x.refPoint = ShortPoint{1000, 1000};
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, box), lc::kNoErr);
    // The record had to stay locked while the transform was attached to it through the pointer. It
    // is unlocked here because Replace takes a lock of its own.
    lc::IgnoreCode(UnlockListRecord(m_pub.PageObjects()), "test");
    SEGMENT graphic = NewGraphic(2);
    ASSERT_EQ(Replace(key, &graphic), lc::kNoErr);

    const SEGMENT after = Read(m_pub.PageObjects(), key);
    ASSERT_TRUE(HasStoredTransform(after));
    SEGXFORM stored;
    ASSERT_EQ(GetSegXform(GetCurrentSegXformContext(), &stored, &after), lc::kNoErr);
    EXPECT_EQ(stored.baseRect.right - stored.baseRect.left, 800);
    EXPECT_EQ(stored.baseRect.bottom - stored.baseRect.top, 400);
    EXPECT_EQ(V(stored.rotation), 90000);
    // Turned a quarter, the widened base stands 400 wide and 800 high.
    EXPECT_NEAR(after.bounds.right - after.bounds.left, 400, 2);
    EXPECT_NEAR(after.bounds.bottom - after.bounds.top, 800, 2);
}

TEST_F(ReplacePlaced, KeepCropMapsTheOldCropIntoTheNewGraphic)
{
    struct Case {
        bool keepCrop;
        ShortRect crop;       // the target's rectangle at 32
        ShortRect r32, r40;   // the new record's
        ShortRect after;
        const char* what;
    };
    // Each edge is offset, scaled and offset again: left = r40.left + (crop.left - r32.left) *
    // width of r40 / width of r32. In the first row that is 10 * 50 / 100 = 5 across and 20 * 400
    // / 200 = 40 down; the second row adds 100 to each. In the third, 33 * 10 / 100 gives 3. The
    // last row has a width of 0 to divide by, so the new rectangle is left alone.
    const Case cases[] = {
        {true, MakeRect(10, 20, 30, 40), MakeRect(0, 0, 100, 200), MakeRect(0, 0, 50, 400),
         MakeRect(5, 40, 15, 80), "scaled edge by edge"},
        {true, MakeRect(10, 20, 30, 40), MakeRect(0, 0, 100, 200), MakeRect(100, 100, 150, 500),
         MakeRect(105, 140, 115, 180), "into an offset rectangle"},
        {true, MakeRect(-10, -10, 33, 33), MakeRect(0, 0, 100, 100), MakeRect(0, 0, 10, 10),
         MakeRect(-1, -1, 3, 3), "integer arithmetic, toward zero"},
        {false, MakeRect(10, 20, 30, 40), MakeRect(0, 0, 100, 200), MakeRect(0, 0, 50, 400),
         MakeRect(0, 0, 100, 200), "without keep crop the new rectangle stands"},
        {true, MakeRect(0, 0, 100, 200), MakeRect(0, 0, 100, 200), MakeRect(0, 0, 50, 400),
         MakeRect(0, 0, 100, 200), "the same rectangle is not mapped"},
        {true, MakeRect(10, 20, 30, 40), MakeRect(5, 0, 5, 200), MakeRect(0, 0, 50, 400),
         MakeRect(5, 0, 5, 200), "an empty new rectangle has no proportion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t key = Append(m_pub.PageObjects(), kSegKindImage, [&](SEGMENT& s) {
            s.graphic.rect32 = c.crop;
            s.graphic.imageRef = -1;
        });
        SEGMENT graphic = NewGraphic(2);
        graphic.graphic.rect32 = c.r32;
        graphic.graphic.rect40 = c.r40;
        ASSERT_EQ(Replace(key, &graphic, c.keepCrop), lc::kNoErr);
        const ShortRect r = Read(m_pub.PageObjects(), key).graphic.rect32;
        EXPECT_TRUE(SameShortRect(r, c.after))
            << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
        // Keeping the crop rewrites rect32 only; the new graphic's rect40 is the frame of
        // reference and has to arrive unchanged.
        EXPECT_TRUE(SameShortRect(Read(m_pub.PageObjects(), key).graphic.rect40, c.r40));
    }
}

TEST_F(ReplacePlaced, TheTargetsOwnContentsAreFreedButItsWrapAndTransformStay)
{
    const std::int16_t wrap = NewList();
    // Two lists of the same make but with different fates: the point list belongs to the polygon's
    // kind part, which is overwritten, so it would be orphaned if not freed. The wrap list hangs
    // on the common part and remains in use.
    const std::int16_t points = NewList();
    const std::int32_t polygon = Append(m_pub.PageObjects(), kSegKindPolygon, [&](SEGMENT& s) {
        s.wrapListId = wrap;
        s.polygon.pointListId = points;
    });
    SEGMENT graphic = NewGraphic(2);
    ASSERT_EQ(Replace(polygon, &graphic), lc::kNoErr);
    EXPECT_FALSE(ListExists(points));
    EXPECT_TRUE(ListExists(wrap));
    EXPECT_EQ(V(Read(m_pub.PageObjects(), polygon).wrapListId), wrap);
    // Checked before the second replacement, since the log is not cleared in between: a polygon
    // has no graphic colours to release.
    EXPECT_THAT(Log().colorsReleased, IsEmpty());

    const std::int16_t data = NewList();
    const std::int32_t builtIn = Append(m_pub.PageObjects(), kSegKindBuiltInGraphic,
                                        [&](SEGMENT& s) {
                                            s.builtIn.word48 = -1;
                                            s.builtIn.dataListId = data;
                                            s.builtIn.word52 = 61;
                                        });
    SEGMENT next = NewGraphic(2);
    ASSERT_EQ(Replace(builtIn, &next), lc::kNoErr);
    EXPECT_THAT(Log().colorsReleased, ElementsAre(builtIn));
    // Just the old link, 61, is deleted. The list covers both replacements, so it also shows that
    // the polygon caused no deletion and that link 77, which the object takes over, was spared.
    EXPECT_THAT(Log().linksDeleted, ElementsAre(61));
    EXPECT_FALSE(ListExists(data));
    // The new record's link is the object's now.
    EXPECT_EQ(V(Read(m_pub.PageObjects(), builtIn).graphic.linkId), 77);
    EXPECT_THAT(Log().gone, ElementsAre(polygon, builtIn));
}

TEST_F(ReplacePlaced, AHyperlinkFollowsAChangeOfKind)
{
    const std::int32_t box = Append(m_pub.PageObjects(), kSegKindBox);
    const std::int32_t image = Append(m_pub.PageObjects(), kSegKindImage,
                                      [](SEGMENT& s) { s.graphic.imageRef = -1; });
    Log().hyperlinkedKey = box;
    SEGMENT graphic = NewGraphic(2);
    ASSERT_EQ(Replace(box, &graphic), lc::kNoErr);
    ASSERT_EQ(Log().hyperlinksCopied.size(), 1u);
    // The hyperlink is looked up by kind as well as key, so when a box (4) becomes a graphic of
    // kind 2 it has to be copied under the new kind, though the key stays. With an unchanged kind,
    // as in the second half, the old entry still fits and no copy is made.
    EXPECT_EQ(Log().hyperlinksCopied[0], std::make_tuple(4, box, 2));

    Log().hyperlinksCopied.clear();
    Log().hyperlinkedKey = image;
    SEGMENT sameKind = NewGraphic(kSegKindImage);
    ASSERT_EQ(Replace(image, &sameKind), lc::kNoErr);
    EXPECT_THAT(Log().hyperlinksCopied, IsEmpty());
}

TEST_F(ReplacePlaced, CopyImageRecordIfCompatibleWantsTwoMatchingColourableImages)
{
    struct Case {
        std::uint8_t targetKind, targetFlags, newKind, newFlags;
        bool copied;
        const char* what;
    };
    // The record is copied only if both are images (kind 6), both have bit 7 set and bit 6 is the
    // same: 0x80 with 0xC0 fails on bit 6, 0x80 with 0x00 on bit 7. A mismatch is no error; the
    // call returns kNoErr and copies nothing.
    const Case cases[] = {
        {6, 0x80, 6, 0x80, true, "two colourable one-bit images"},
        {6, 0xC0, 6, 0xC0, true, "two colourable images of several bits"},
        {6, 0x80, 6, 0xC0, false, "bit 6 differs"},
        {6, 0x80, 6, 0x00, false, "the new image is a placed graphic"},
        {4, 0x00, 6, 0x80, false, "the target has no image record"},
        {6, 0x80, 2, 0x80, false, "the new record is no image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().imageRecordsCopied = 0;
        // Both records are plain locals here, not elements of a list, because the function is
        // called directly and needs no object on the page.
        SEGMENT target = NewGraphic(c.targetKind, c.targetFlags);
        SEGMENT graphic = NewGraphic(c.newKind, c.newFlags);
        EXPECT_EQ(CopyImageRecordIfCompatible(nullptr, &target, &graphic), lc::kNoErr);
        EXPECT_EQ(Log().imageRecordsCopied, c.copied ? 1 : 0);
    }
    EXPECT_EQ(CopyImageRecordIfCompatible(nullptr, nullptr, nullptr), lc::kErrRefused);
}

TEST_F(ReplacePlaced, CopySettingsHandsOnTheSettingsOfAPlacedTarget)
{
    struct Case {
        std::uint8_t targetKind, targetFlags;
        bool copySettings;
        int settings;
    };
    // Settings are handed on only when asked for and when the target is an image with bit 7 clear.
    // The third row fails on that bit, the fourth because a box has no image settings.
    const Case cases[] = {{6, 0x00, true, 1}, {6, 0x00, false, 0}, {6, 0x80, true, 0},
                          {kSegKindBox, 0x00, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.targetKind} << ' ' << int{c.targetFlags} << ' '
                                        << c.copySettings);
        Log().imageSettingsCopied = 0;
        const std::int32_t key = Append(m_pub.PageObjects(), c.targetKind, [&](SEGMENT& s) {
            s.kindBytes[kImageFlagsAt - kSegKindPartOffset] = c.targetFlags;
            s.graphic.imageRef = -1;
        });
        SEGMENT graphic = NewGraphic(kSegKindImage, 0x80);
        ASSERT_EQ(Replace(key, &graphic, false, c.copySettings), lc::kNoErr);
        EXPECT_EQ(Log().imageSettingsCopied, c.settings);
    }
}

TEST_F(ReplacePlaced, ReplaceTargetAtPosRedrawsAndSelectsTheObjectAgain)
{
    const HSTORELIST page = m_pub.PageObjects();
    // A first object puts the target at index 1, so a position wrongly taken as the start of the
    // list would change the wrong record.
    Append(page, kSegKindBox);
    const std::int32_t box = Append(page, kSegKindBox);
    SEGMENT graphic = NewGraphic(2);
    PUBCONTEXT ctx = Context();
    const SEGPOS pos = PosOf(page, box, kIterObject);
    ASSERT_EQ(ReplaceTargetAtPos(&graphic, &pos, &ctx, false, false, false), lc::kNoErr);
    EXPECT_EQ(GetSegKind(Read(page, box)), 2);
    EXPECT_THAT(Log().redrawn, ElementsAre(box, box));   // the old area, then the new
    EXPECT_THAT(Log().selected, ElementsAre(box));
    EXPECT_EQ(Log().viewsInvalidated, 0);
}

TEST_F(ReplacePlaced, ReplaceTargetAtPosWithoutRedrawRefreshesTheViews)
{
    const HSTORELIST page = m_pub.PageObjects();
    const std::int32_t box = Append(page, kSegKindBox);
    SEGMENT graphic = NewGraphic(2);
    PUBCONTEXT ctx = Context();
    const SEGPOS pos = PosOf(page, box, kIterObject);
    // The fourth argument turns off redrawing object by object. Neither the old nor the new area
    // is redrawn and the object is not selected; one invalidation of the views stands in for all
    // of it.
    ASSERT_EQ(ReplaceTargetAtPos(&graphic, &pos, &ctx, true, false, false), lc::kNoErr);
    EXPECT_THAT(Log().redrawn, IsEmpty());
    EXPECT_THAT(Log().selected, IsEmpty());
    EXPECT_EQ(Log().viewsInvalidated, 1);

    // Index 57 lies beyond the page's single object, so the position finds no target. It is
    // refused in the same way as a null position.
    const SEGPOS nothing{FSGetListId(page), 57, kIterObject};
    EXPECT_EQ(ReplaceTargetAtPos(&graphic, &nothing, &ctx, false, false, false), lc::kErrRefused);
    EXPECT_EQ(ReplaceTargetAtPos(&graphic, nullptr, &ctx, false, false, false), lc::kErrRefused);
}

TEST_F(ReplacePlaced, AReplacedFrameContentHasItsFrameRedrawn)
{
    const HSTORELIST page = m_pub.PageObjects();
    const HSTORELIST contents = m_pub.FrameContents();
    const std::int32_t frame = Append(page, kSegKindBox, [](SEGMENT& s) {
        s.frameFlags = kFrameIsFrame | kFrameContentNotText;
    });
    const std::int32_t content = Append(contents, kSegKindImage, [&](SEGMENT& s) {
        s.frameFlags = kFrameIsContent;
        s.frameKey = frame;
        s.graphic.imageRef = -1;
    });
    // The link back to the content can be set only now, because the content's key did not exist
    // when the frame was appended. Both directions are needed: the frame names its content and the
    // content names its frame.
    Lock(page, frame)->contentKey = content;
    lc::IgnoreCode(UnlockListRecord(page), "test");
    SEGMENT graphic = NewGraphic(2);
    PUBCONTEXT ctx = Context();
    const SEGPOS pos = PosOf(contents, content, kIterContent);
    ASSERT_EQ(ReplaceTargetAtPos(&graphic, &pos, &ctx, false, false, false), lc::kNoErr);
    EXPECT_EQ(GetSegKind(Read(contents, content)), 2);
    EXPECT_EQ(V(Read(contents, content).frameKey), frame);
    // Contains, not ElementsAre, since the redraw of the frame is what matters here and other
    // entries may stand beside it.
    EXPECT_THAT(Log().redrawn, Contains(frame));
}

TEST_F(ReplacePlaced, PlaceGraphicAtASelectedTargetReplacesIt)
{
    const HSTORELIST page = m_pub.PageObjects();
    const std::int32_t box = Append(page, kSegKindBox,
                                    [](SEGMENT& s) { s.flags |= kSegSelected | kSegHandlesShown; });
    PUBCONTEXT ctx = Context();
    const SEGPOS pos = PosOf(page, box, kIterObject);
    // The second round works on the object the first has already replaced, so it also relies on
    // the selected flag surviving a replacement. A selected target is replaced even when the
    // graphic is meant for the text.
    for (const bool inlineGraphic : {false, true}) {
        SCOPED_TRACE(inlineGraphic);
        Log().deselectAll = 0;
        Log().selected.clear();
        SEGMENT graphic = NewGraphic(2);
        ASSERT_EQ(PlaceGraphicAtTarget(&graphic, &pos, &ctx, inlineGraphic, false, false),
                  lc::kNoErr);
        EXPECT_EQ(GetSegKind(Read(page, box)), 2);
        EXPECT_EQ(Log().deselectAll, inlineGraphic ? 0 : 1);
        // The others let go, the replaced object ends selected.
        const std::vector<std::int32_t> selections =
            inlineGraphic ? std::vector<std::int32_t>{box} : std::vector<std::int32_t>{box, -1, box};
        EXPECT_EQ(Log().selected, selections);
    }
    EXPECT_EQ(FSGetListElementCount(page), 1u);
}

TEST_F(ReplacePlaced, PlaceGraphicElsewhereStoresANewObject)
{
    const HSTORELIST page = m_pub.PageObjects();
    const std::int32_t box = Append(page, kSegKindBox);   // not selected
    PUBCONTEXT ctx = Context();
    const SEGPOS pos = PosOf(page, box, kIterObject);
    SEGMENT graphic = NewGraphic(kSegKindImage, 0x80);
    // Leftover references that mean nothing in this publication. Stored as they are, they would
    // tie the new object to a transform, frame and wrap list that aren't its own, so each must
    // come back as none.
    graphic.transformRef = 55;
    graphic.frameKey = 9;
    graphic.wrapListId = 8;
    ASSERT_EQ(PlaceGraphicAtTarget(&graphic, &pos, &ctx, false, false, false), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(page), 2u);
    EXPECT_EQ(GetSegKind(Read(page, box)), kSegKindBox);
    const SEGMENT added = Read(page, FSIdAtIndex(page, 1));
    // The caller's record receives the key of the stored object, so it can be used to find that
    // object afterwards.
    EXPECT_EQ(V(graphic.key), V(added.key));
    EXPECT_EQ(GetSegKind(added), kSegKindImage);
    EXPECT_EQ(V(added.wrapMode), 3);
    EXPECT_EQ(V(added.wrapOption), 4);
    // The wrap values come from the publication's settings, not from the graphic: standoff 2 was
    // set to 100 + 2 = 102 in SetUp.
    EXPECT_EQ(V(added.wrapStandoffs[2]), 102);
    EXPECT_EQ(V(added.wrapListId), -1);
    EXPECT_EQ(V(added.attr4), kOtherPlacedAttr4);
    EXPECT_EQ(V(added.attr224), kOtherPlacedAttr224);
    EXPECT_EQ(V(added.transformRef), kNoTransform);
    EXPECT_EQ(V(added.frameKey), -1);
    EXPECT_EQ(added.flags & kSegSelected, kSegSelected);
}

TEST_F(ReplacePlaced, AnInlineGraphicGoesIntoTheTextNotOntoThePage)
{
    Log().putInText.clear();
    SEGMENT graphic = NewGraphic(2);
    PUBCONTEXT ctx = Context();
    // No position is needed, as the text takes the graphic. The page must stay empty, or the
    // graphic would exist twice.
    EXPECT_EQ(PlaceGraphicAtTarget(&graphic, nullptr, &ctx, true, false, false), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
    ASSERT_EQ(Log().putInText.size(), 1u);
    const SEGMENT handed = Log().putInText[0];
    EXPECT_EQ(GetSegKind(handed), GetSegKind(graphic));
    EXPECT_EQ(V(handed.wrapListId), -1) << "prepared as a new placed object";
    EXPECT_EQ(V(handed.transformRef), kNoTransform);
    // The other entry point leads to the text as well, and does so with nothing selected on the
    // page, a case that is refused when the graphic is not in-line.
    EXPECT_EQ(PlaceReplacingSelection(&graphic, 3, &ctx, true), lc::kNoErr);
    EXPECT_EQ(Log().putInText.size(), 2u);
    EXPECT_EQ(FSGetListElementCount(m_pub.PageObjects()), 0u);
}

TEST_F(ReplacePlaced, PlaceReplacingSelectionReplacesTheSelectedObject)
{
    const HSTORELIST page = m_pub.PageObjects();
    PUBCONTEXT ctx = Context();
    SEGMENT graphic = NewGraphic(2);
    // Not selected, and first in the list. It proves that being on the page is not enough to be
    // replaced, and later that the search passes over it to the selected ellipse.
    const std::int32_t plain = Append(page, kSegKindBox);
    EXPECT_EQ(PlaceReplacingSelection(&graphic, 6, &ctx, false), lc::kErrRefused);
    EXPECT_EQ(Log().undoCommits, 0) << "a refused placement leaves the undo record";
    const std::int32_t box =
        Append(page, kSegKindEllipse, [](SEGMENT& s) { s.flags |= kSegSelected; });
    ASSERT_EQ(PlaceReplacingSelection(&graphic, 6, &ctx, false), lc::kNoErr);
    EXPECT_EQ(Log().undoCommits, 1) << "the placement makes the undo record final";
    EXPECT_EQ(GetSegKind(Read(page, plain)), kSegKindBox);
    EXPECT_EQ(GetSegKind(Read(page, box)), 2);
}

}  // namespace
