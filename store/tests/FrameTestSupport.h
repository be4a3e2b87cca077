// What the frame tests share: a publication with one layer and a transform list, records
// appended with the fields a test gives, frames with a content linked both ways (a text
// content with its counterpart), and doubles of the folders above that note what the frame
// code asked of them.
//
//   class FrameThing : public FrameTest {};
//   TEST_F(FrameThing, ...) {
//       const Framed f = FrameWithContent(kSegKindImage, MakeRect(0, 0, 200, 300), ...);
//       ... RefitFrameContent(...) ...
//       EXPECT_THAT(Calls().redrawn, Contains(f.frame));
//   }
#pragma once

#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include "foundation/ItemTransform.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace frametest {

// What the doubles were asked, and what they answer.
struct FrameCalls {
    // tools
    std::vector<std::int32_t> redrawn;
    // Counts calls, since the request has no argument worth keeping.
    int wrapRecomputed = 0;
    // The distances as they were asked for, before any halving.
    std::vector<std::array<std::int32_t, 2>> movesAsked;
    bool halveMoves = false;   // the pasteboard limit halves every move
    int outlinesAsked = 0;
    bool noOutline = false;   // the outline of a shape is not given
    // The rectangles that polygons were resized to, in call order.
    std::vector<ShortRect> polygonRects;
    // shell and palettes
    std::vector<std::int16_t> alerts;
    // A plain count, enough to tell whether a refresh was asked for and how often.
    int paletteRefreshed = 0;
    // edit
    std::vector<std::int32_t> selected;
    int deselectAll = 0;
    // compose and stories
    std::vector<std::int32_t> recomposed;   // page-list indexes
    // An answer and not a log: every story is said to have this many blocks until a test changes
    // it.
    std::int32_t blockCount = 1;
    std::vector<std::int32_t> storiesDeleted;
    std::vector<std::int32_t> entriesRemoved;
    // hyperlinks
    lc::ErrCode consent = lc::kNoErr;
    // Together with consent, lets a test make a hyperlink step fail by putting an error code here.
    lc::ErrCode update = lc::kNoErr;
    std::vector<std::int32_t> itemsRemoved;
    // view
    bool printing = false;
    // Full copies of the records, so a test can examine them as they were when drawn, whatever
    // happens to them later.
    std::vector<SEGMENT> drawn;
    std::vector<std::pair<ShortPoint, ShortPoint>> lines;
    std::vector<ShortRect> clips;
    // Compared with the size of clips, shows whether each pushed clip was popped again.
    int clipsPopped = 0;
    std::vector<std::int16_t> threadMarks;
    std::vector<ShortRect> offscreen;
    // Pairs with offscreen in the same way: one end is expected for each begin.
    int offscreenEnded = 0;
};

// The one log that the doubles write and the tests read. A static in an inline function is a
// single object for the whole program, so it outlives a test and SetUp has to clear it.
inline FrameCalls& Calls()
{
    static FrameCalls calls;
    return calls;
}

// A diamond inside the frame's rectangle, inset by its top inset: the outline the tools give.
inline lc::ErrCode DiamondOutline(const SEGMENT* frame, ShortPoint* points, std::int32_t capacity,
                                  std::int32_t* count)
{
    // Counted before the early return, so a test can tell that the outline was asked for even when
    // none was given.
    ++Calls().outlinesAsked;
    *count = 0;
    // No outline is reported as success with a count of 0, and the caller's buffer is left
    // untouched. A buffer for fewer than four points gets the same answer.
    if (Calls().noOutline || capacity < 4)
        return lc::kNoErr;
    const ShortRect b = frame->bounds;
    std::int16_t insets[4];
    // Box and polygon parts begin at the same offset in the record but keep their insets at
    // different places within it, so the kind decides where to read.
    std::memcpy(insets,
                reinterpret_cast<const std::uint8_t*>(frame) + kSegKindPartOffset +
                    (GetSegKind(*frame) == kSegKindPolygon ? offsetof(SegPolygonPart, insets)
                                                           : offsetof(SegBoxPart, insets)),
                sizeof insets);
    // One inset is applied on all four sides; the other three are ignored.
    const std::int16_t i = insets[1];
    // A frame of 0, 0, 200, 100 with an inset of 10 gives the centre 100, 50 and the points (100,
    // 10), (190, 50), (100, 90) and (10, 50): top, right, bottom, left.
    const auto cx = static_cast<std::int16_t>((b.left + b.right) / 2);
    const auto cy = static_cast<std::int16_t>((b.top + b.bottom) / 2);
    points[0] = ShortPoint(cx, static_cast<std::int16_t>(b.top + i));
    points[1] = ShortPoint(static_cast<std::int16_t>(b.right - i), cy);
    points[2] = ShortPoint(cx, static_cast<std::int16_t>(b.bottom - i));
    points[3] = ShortPoint(static_cast<std::int16_t>(b.left + i), cy);
    *count = 4;
    return lc::kNoErr;
}

// Starts from services that do nothing, then takes the quiet table of each service, replaces the
// entries the frame code is tested through and registers it. The replacements capture nothing and
// keep their state in Calls(), so resetting that log resets them all.
inline void RegisterFrameDoubles()
{
    servicetest::RegisterQuietServices();
    ToolsServices tools = servicetest::QuietTools();
    tools.invalSegment = [](const SEGMENT* seg) { Calls().redrawn.push_back(V(seg->key)); };
    tools.recomputePageTextWrap = [] { ++Calls().wrapRecomputed; };
    tools.limitMoveToPasteboard = [](const SEGMENT*, std::int32_t delta[2]) {
        // Logged before the halving: a move of 10, -6 is logged as such, and the caller gets back
        // 5, -3.
        Calls().movesAsked.push_back({delta[0], delta[1]});
        if (Calls().halveMoves) {
            delta[0] /= 2;
            delta[1] /= 2;
        }
    };
    tools.frameInteriorOutline = &DiamondOutline;
    tools.resizePolygonBase = [](SEGMENT* seg, const ShortRect* rect) {
        Calls().polygonRects.push_back(*rect);
        // Gives the polygon exactly the asked bounds; its points are not touched.
        seg->bounds = *rect;
    };
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlert = [](std::int16_t message) { Calls().alerts.push_back(message); };
    // Adds two entries to alerts, the message and then the reason, so the size of that list is not
    // the number of alerts.
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        Calls().alerts.push_back(message);
        Calls().alerts.push_back(reason);
    };
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.refreshControlPalette = [] { ++Calls().paletteRefreshed; };
    EditServices edit = servicetest::QuietEdit();
    edit.selectSegment = [](const SEGREF* ref, PUBCONTEXT*) {
        Calls().selected.push_back(V(ref->key));
    };
    edit.deselectAll = [] { ++Calls().deselectAll; };
    ComposeServices compose = servicetest::QuietCompose();
    // Keeps the index alone; the other two arguments are dropped.
    compose.recomposeTextBlock = [](std::int32_t index, std::int16_t, std::int16_t) {
        Calls().recomposed.push_back(index);
        return lc::kNoErr;
    };
    StoryServices stories = servicetest::QuietStories();
    stories.storyBlockCount = [](HSTORE, std::int32_t) { return Calls().blockCount; };
    stories.deleteStory = [](HSTORE, std::int32_t id) {
        Calls().storiesDeleted.push_back(id);
        return lc::kNoErr;
    };
    // Logs the block and not the story it is removed from.
    stories.removeBlockEntry = [](HSTORE, std::int32_t, std::int32_t block) {
        Calls().entriesRemoved.push_back(block);
        return lc::kNoErr;
    };
    HyperlinkServices hyperlinks = servicetest::QuietHyperlinks();
    hyperlinks.hyperContentConsent = [](const SEGMENT*, const SEGMENT*, std::int16_t, bool) {
        return Calls().consent;
    };
    hyperlinks.updateObjectHyperlinks = [](SEGMENT*) { return Calls().update; };
    hyperlinks.hyperContentRemoveItem = [](const SEGMENT* seg) {
        Calls().itemsRemoved.push_back(V(seg->key));
        return lc::kNoErr;
    };
    ViewServices view = servicetest::QuietView();
    view.isPrinting = [] { return Calls().printing; };
    view.drawSegment = [](const SEGMENT* seg) {
        // The record is copied because the log must not depend on the caller's pointer after this
        // call returns.
        SEGMENT copy;
        std::memcpy(&copy, seg, sizeof copy);
        Calls().drawn.push_back(copy);
    };
    view.drawLine = [](ShortPoint a, ShortPoint b) { Calls().lines.emplace_back(a, b); };
    view.pushClipRect = [](const ShortRect* r) { Calls().clips.push_back(*r); };
    view.popClip = [] { ++Calls().clipsPopped; };
    view.drawThreadMarks = [](const SEGMENT*, std::int16_t pattern) {
        Calls().threadMarks.push_back(pattern);
    };
    view.beginOffscreen = [](const ShortRect* r) { Calls().offscreen.push_back(*r); };
    view.endOffscreen = [] { ++Calls().offscreenEnded; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ASSERT_EQ(RegisterServices(compose), lc::kNoErr);
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
    ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
}

// A frame and its content.
struct Framed {
    // A key in the page list; -1 means there is no such record.
    std::int32_t frame = -1;
    // A key in the content list, so it has to be looked up in Contents() and not in Page().
    std::int32_t content = -1;
    std::int32_t counterpart = -1;   // a text content's, in the page list
};

// A publication with its first page open, one layer (the default, current), a transform list
// and a wide pasteboard; the doubles above registered.
class FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log is shared by all tests in the program, so whatever the last one left must go
        // first.
        Calls() = FrameCalls{};
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterFrameDoubles();
        {
            // The change ends with this block, before the settings are read again below to open
            // the layer list.
            CurrentPubChange g;
            DEFAULTSREC& s = g->settings;
            ASSERT_EQ(FSNewList(m_pub.Store(), kLayerRecordType, &s.layerListId), lc::kNoErr);
            ASSERT_EQ(FSNewList(m_pub.Store(), kSegXformRecordType, &s.transformListId),
                      lc::kNoErr);
            s.pasteboardLimit = MakeRect(-20000, -20000, 20000, 20000);
            s.textFlowOption = 4;
            s.currentLayerKey = kDefaultLayerKey;
        }
        // The list was just created for this publication, so layers remembered from another one no
        // longer apply.
        InvalidateLayerCache();
        LAYERREC layer;
        // The record is inserted as raw bytes, so everything not set below has to be zero.
        std::memset(&layer, 0, sizeof layer);
        layer.flags = kLayerShown;
        layer.key = kDefaultLayerKey;
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), CurrentPub().settings.layerListId, 1, &layers),
                  lc::kNoErr);
        // The layer brings its own key along. It must equal the current layer key set above and
        // the one Append gives each record, or the records would be on no known layer.
        ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &layer), lc::kNoErr);
        lc::IgnoreCode(FSCloseList(layers), "test");
        // Taken last, once the settings name the transform list.
        m_xctx = GetCurrentSegXformContext();
    }
    // Runs while m_pub still exists, so the next test does not start with layers of a publication
    // that is gone.
    void TearDown() override { InvalidateLayerCache(); }

    HSTORELIST Page() const { return m_pub.PageObjects(); }
    HSTORELIST Contents() const { return m_pub.FrameContents(); }
    // A copy taken at the time of the call; tests pass it on when they build references between
    // records.
    PUBCONTEXT Context() const
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }

    // Appends a record of `kind` with `bounds` (no transform, no frame, layer 1), adjusted by
    // `fill`; its key.
    std::int32_t Append(HSTORELIST list, std::uint8_t kind, ShortRect bounds,
                        const std::function<void(SEGMENT&)>& fill = nullptr)
    {
        SEGMENT seg = NewSegment(kind);
        seg.bounds = bounds;
        seg.layerKey = kDefaultLayerKey;
        // Lists and counterparts are marked absent with -1, because 0 could be read as an id.
        // FrameWithContent links the counterpart afterwards.
        if (kind == kSegKindText) {
            seg.text.storyId = 5;
            seg.text.blockEntryId = 50;
            seg.text.frameShapeListId = -1;
            seg.text.inlineListId = -1;
            seg.text.counterpartListId = -1;
            seg.text.counterpartKey = -1;
        }
        // The links are set by kind because the parts for different kinds share the same bytes;
        // clearing a link through the wrong part would overwrite other fields.
        if (kind == kSegKindBox || kind == kSegKindEllipse) {
            seg.box.prevLink = kClearedSegRef;
            seg.box.nextLink = kClearedSegRef;
        }
        if (kind == kSegKindPolygon) {
            seg.polygon.pointListId = -1;
            seg.polygon.prevLink = kClearedSegRef;
            seg.polygon.nextLink = kClearedSegRef;
        }
        // Runs after the defaults, so a test can override any of them.
        if (fill)
            fill(seg);
        std::uint8_t* element = nullptr;
        // An expectation and not an assertion, since an assertion cannot return from a function
        // that has a result. The caller gets -1 instead.
        EXPECT_EQ(FSInsertElements(list, -2, 1, 1, &element), lc::kNoErr);
        if (!element)
            return -1;
        // The list gives the new element its key, which is read before the element is released.
        const std::int32_t key = reinterpret_cast<SEGMENT*>(element)->key;
        // The copy stops short of the key, so the list's own key survives. Whatever fill writes to
        // the key or to fields after it is therefore lost.
        std::memcpy(element, &seg, offsetof(SEGMENT, key));
        lc::IgnoreCode(MarkListDirty(list), "test");
        lc::IgnoreCode(FSReleaseElement(list), "test");
        return key;
    }

    // An empty frame of `kind` with `bounds`.
    std::int32_t EmptyFrame(std::uint8_t kind, ShortRect bounds,
                            const std::function<void(SEGMENT&)>& fill = nullptr)
    {
        return Append(Page(), kind, bounds, [&](SEGMENT& s) {
            // Set before fill, which may add to the flags or replace them.
            s.frameFlags = kFrameIsFrame;
            if (fill)
                fill(s);
        });
    }

    // A frame with a content linked both ways; a text content gets its counterpart in the page
    // list, linked both ways too.
    Framed FrameWithContent(std::uint8_t contentKind, ShortRect frameBounds,
                            ShortRect contentBounds,
                            const std::function<void(SEGMENT&)>& fillFrame = nullptr,
                            const std::function<void(SEGMENT&)>& fillContent = nullptr)
    {
        // The order follows the keys: the content needs the frame's key, the counterpart needs the
        // content's, and the links back can be written only once those records exist.
        Framed f;
        f.frame = EmptyFrame(kSegKindBox, frameBounds, fillFrame);
        const bool text = contentKind == kSegKindText;
        f.content = Append(Contents(), contentKind, contentBounds, [&](SEGMENT& s) {
            s.frameFlags = kFrameIsContent;
            s.frameKey = f.frame;
            s.wrapMode = 1;
            if (fillContent)
                fillContent(s);
        });
        if (text) {
            // Read back from the list, so the counterpart also gets what fillContent changed.
            SEGMENT content = Read(Contents(), f.content);
            f.counterpart = Append(Page(), kSegKindText, content.bounds, [&](SEGMENT& s) {
                // Replaces the defaults from Append with the content's fields, including its frame
                // key and content flag; the lines after it set what differs.
                std::memcpy(&s, &content, offsetof(SEGMENT, key));
                s.flags |= kSegCounterpart;
                s.text.counterpartListId = FSGetListId(Contents());
                s.text.counterpartKey = f.content;
            });
            Change(Contents(), f.content, [&](SEGMENT& s) {
                s.text.counterpartListId = FSGetListId(Page());
                s.text.counterpartKey = f.counterpart;
            });
        }
        // Written after fillFrame has run, so a content key set there is replaced.
        Change(Page(), f.frame, [&](SEGMENT& s) {
            s.contentKey = f.content;
            if (!text)
                s.frameFlags |= kFrameContentNotText;
        });
        return f;
    }

    // A record that is returned stays locked until the caller releases it. Read and Change both do
    // so, and both check for null first.
    SEGMENT* Lock(HSTORELIST list, std::int32_t key)
    {
        return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    }
    SEGMENT Read(HSTORELIST list, std::int32_t key)
    {
        SEGMENT copy;
        // A missing key yields a zeroed record and a test failure, so the caller can go on without
        // using random bytes.
        std::memset(&copy, 0, sizeof copy);
        if (SEGMENT* seg = Lock(list, key)) {
            std::memcpy(&copy, seg, sizeof copy);
            lc::IgnoreCode(FSReleaseElement(list), "test");
        } else {
            ADD_FAILURE() << "no record " << key;
        }
        return copy;
    }
    void Change(HSTORELIST list, std::int32_t key, const std::function<void(SEGMENT&)>& change)
    {
        SEGMENT* seg = Lock(list, key);
        ASSERT_NE(seg, nullptr);
        SEGMENT copy;
        std::memcpy(&copy, seg, sizeof copy);
        // The function works on a copy while the element is locked, and the copy is then written
        // back whole, key included. It must leave the key as it is, or later lookups will not find
        // the record.
        change(copy);
        std::memcpy(seg, &copy, sizeof copy);
        lc::IgnoreCode(MarkListDirty(list), "test");
        lc::IgnoreCode(FSReleaseElement(list), "test");
    }
    // Depends on the lookup giving a negative index for an unknown key; index 0 is a valid first
    // element.
    bool Has(HSTORELIST list, std::int32_t key) const { return FSIndexOfId(list, key) >= 0; }
    std::uint32_t Count(HSTORELIST list) const { return FSGetListElementCount(list); }

    // Gives the record `key` a stored transform of `rotation` over `base` placed at `ref`,
    // with the bounds that follow.
    void Turn(HSTORELIST list, std::int32_t key, std::int32_t rotation, ShortRect base,
              ShortPoint ref)
    {
        SEGMENT* seg = Lock(list, key);
        ASSERT_NE(seg, nullptr);
        SEGXFORM x{};
        x.rotation = rotation;
        x.baseRect = base;
        x.refPoint = ref;
        // Works on the locked record itself, so the stored transform and the new bounds are both
        // in place before the release.
        ASSERT_EQ(CreateSegXformRecord(m_xctx, &x, seg), lc::kNoErr);
        FIXMATRIX m;
        BuildSegMatrix(x, m);
        ShortRect bounds;
        // Derives the bounds from the same transform that was stored, so the two agree. A quarter
        // turn of a base 100 wide and 40 high gives bounds 40 wide and 100 high.
        XformRectBounds(m, x.baseRect, bounds);
        seg->bounds = bounds;
        lc::IgnoreCode(MarkListDirty(list), "test");
        lc::IgnoreCode(FSReleaseElement(list), "test");
    }

    // Usable only after SetUp has built it; the list accessors above read from it.
    PubFixture m_pub;
    SegXformContext m_xctx;
};

// Compares side by side in the order MakeRect takes them, and goes on after a mismatch, so one
// failure reports all wrong sides.
inline void ExpectRect(const ShortRect& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

}   // namespace frametest
